// Trace points: what the list's code does, statement by statement, for a
// program that shows the operations at work (the playground). Only the
// playground's recorder includes this; linked_list.cpp reports through the
// TRACE lines of linked_list_trace_points.hpp.
#ifndef LINKED_LIST_TRACE_HPP
#define LINKED_LIST_TRACE_HPP

#include "linked_list.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace list_trace {

// What the statement just did. Each names the pointers that it wrote, with
// where they point after it.
enum class Event {
    entered,     // ~Node() begins on `this`
    started,     // a pointer starts a walk; no link is followed yet
    moved,       // a pointer moved along a `next`: one link followed
    moved_back,  // a pointer moved along a `next` of a reversed chain: one link followed
    stopped,     // a loop ends (a walk's, or ~Node()'s): the pointer that ended it
    set,         // a pointer of the code takes a node without following a link
    allocated,   // an owner holds a new node
    linked,      // a node's `next` takes a node (or null)
    took,        // an owner takes a node
    handle,      // a caller's handle takes a node
    unlinked,    // a handle or a `next` takes the node after the one that the
                 // second pointer's node is, which is out of the chain
    returned,    // the condition on the line holds: the function returns early
    released,    // `this` is released; its release line has just been written
    printed,     // display has just written the value line of the pointer's node
};

// A pointer as the code names it, and the node it points to after the statement.
struct Written {
    std::string_view name;  // "predecessor", "next", "node->next"
    const Node* node = nullptr;
};

struct Point {
    Event event{};
    int line = 0;               // the statement's line in linked_list.cpp
    std::string_view function;  // as __func__ names it: "insert_at_postion", "~Node"
    std::array<Written, 2> pointers{};
    std::size_t pointer_count = 0;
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

// `names` is the pointers as the TRACE line spells them: "tail->next, node".
template <typename... Pointers>
void report(
    Event event,
    int line,
    std::string_view function,
    std::string_view names,
    const Pointers&... pointers)
{
    static_assert(sizeof...(Pointers) <= 2, "a statement writes at most two pointers");
    Observer* const current = observer();
    if (current == nullptr) {
        return;
    }
    Point point{event, line, function, {}, 0};
    for (const Node* const node : {node_of(pointers)...}) {
        const std::size_t comma = names.find(',');
        point.pointers.at(point.pointer_count++) = {names.substr(0, comma), node};
        names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 2);
    }
    current->record(point);
}

}  // namespace list_trace

#endif  // LINKED_LIST_TRACE_HPP
