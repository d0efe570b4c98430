// The TRACE lines of linked_list.cpp, and only of it. Built with
// LINKED_LIST_TRACE (the target linked_list::traced, the playground's), each
// reports what the statement on the line above it did (linked_list_trace.hpp);
// built without, as the library that programmers link, it is no code at all.
//
// TRACE(event, pointer) or TRACE(event, pointer, other) stands alone on the
// line after the statement that it reports (after the brace where a function
// starts or a loop ends, for those events), and names, as the code spells
// them, the pointers that the statement wrote: a local, a handle, `next` in
// ~Node() (the node's own), or `p->next`, the next of the node that `p` is on.
// So the lines can be taken out of the source mechanically: every line that
// holds nothing but a TRACE(...); statement, and the line that includes this
// header.
#ifndef LINKED_LIST_TRACE_POINTS_HPP
#define LINKED_LIST_TRACE_POINTS_HPP

#if defined(LINKED_LIST_TRACE)
#include "linked_list_trace.hpp"

// A macro, so that the statement's line, its function and the pointers'
// names come from the code itself.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): needs __LINE__, __func__ and the names
#define TRACE(event, ...)                                                                          \
    ::list_trace::report(                                                                          \
        ::list_trace::Event::event,                                                                \
        __LINE__ - 1,                                                                              \
        static_cast<const char*>(__func__),                                                        \
        #__VA_ARGS__,                                                                              \
        __VA_ARGS__)
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): must swallow the TRACE lines
#define TRACE(...) static_cast<void>(0)
#endif

#endif  // LINKED_LIST_TRACE_POINTS_HPP
