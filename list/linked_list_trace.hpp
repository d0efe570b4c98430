// Trace points: what the list's code does, statement by statement, for a
// program that shows the operations at work (the playground).
//
// linked_list.cpp reports through TRACE lines, and only when it is compiled
// with LINKED_LIST_TRACE (the target linked_list::traced). Everywhere else a
// TRACE line is no code at all: the library that programmers link, and the
// demonstration program, hold nothing of this.
//
// A TRACE line stands alone on the line after the statement that it reports,
// so the event carries that statement's line, and the lines can be taken out
// of the source mechanically: every line that holds nothing but a TRACE(...);
// statement, and the block of linked_list.cpp that defines TRACE.
#ifndef LINKED_LIST_TRACE_HPP
#define LINKED_LIST_TRACE_HPP

#include "linked_list.hpp"

#include <memory>
#include <string_view>

namespace list_trace {

// What the statement just did. `node` is the node that the named pointer
// points to after the statement (null when it points to no node).
enum class Event {
    started,     // a pointer starts a walk on `node`; no link is followed yet
    moved,       // a pointer moved along a `next` to `node`: one link followed
    moved_back,  // a pointer moved along a `next` of a reversed chain: one link followed
    allocated,   // `node` is a new node
    linked,      // `node->next`, an owning link, now holds `node->next` (or null)
    took,        // an owning pointer took `node`
    handle,      // a caller's handle now points to `node`
    unlinked,    // `node` is out of the chain: `other`, a handle or the node
                 // before it, now points past it
    released,    // `node` is released; its release line has just been written
    printed,     // display has just written the value line of `node`
};

struct Point {
    Event event{};
    int line = 0;            // the statement's line in linked_list.cpp
    std::string_view names;  // the pointers as the code spells them: "predecessor", "removed, head"
    const Node* node = nullptr;
    const Node* other = nullptr;
};

class Observer {
public:
    virtual void record(const Point& point) = 0;

protected:
    Observer() = default;
    ~Observer() = default;
    Observer(const Observer&) = default;
    Observer& operator=(const Observer&) = default;
    Observer(Observer&&) = default;
    Observer& operator=(Observer&&) = default;
};

// Who hears the trace points: nobody until a program says so. There is one
// thread, so one observer at a time; the trace points reach it only here.
inline Observer*& observer()
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static Observer* current = nullptr;
    return current;
}

inline const Node* node_of(const Node* node)
{
    return node;
}

inline const Node* node_of(const std::unique_ptr<Node>& node)
{
    return node.get();
}

template <typename... Others>
void report(Event event, int line, std::string_view names, const Others&... pointers)
{
    if (Observer* const current = observer()) {
        current->record(Point{event, line, names, node_of(pointers)...});
    }
}

}  // namespace list_trace

// TRACE(event, pointer) or TRACE(unlinked, removed, owner), on the line after
// the statement. A macro, so that the statement's line and the pointers'
// names come from the code itself.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): needs __LINE__ and the names as written
#define TRACE(event, ...)                                                                          \
    ::list_trace::report(::list_trace::Event::event, __LINE__ - 1, #__VA_ARGS__, __VA_ARGS__)

#endif  // LINKED_LIST_TRACE_HPP
