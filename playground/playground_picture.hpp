// The list as the playground draws it after every step, and its two-line
// picture:
//
//   head -> [10] -> [1] -> [22] -> [32] -> null
//   tail -> [32] (node 4 of 4)
#ifndef PLAYGROUND_PICTURE_HPP
#define PLAYGROUND_PICTURE_HPP

#include "linked_list.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace playground {

// A list of more nodes than this is drawn cut short...
constexpr std::size_t picture_whole_up_to = 20;
// ...to this many nodes, then "(K more)".
constexpr std::size_t picture_cut_to = 16;

// What the picture shows of a list and its handles.
struct DrawnList {
    std::vector<int> values;        // the nodes drawn, first node first
    std::size_t more = 0;           // the nodes after them, counted but not drawn
    std::size_t length = 0;         // all nodes
    std::size_t tail_position = 0;  // the tail handle's node counted from 1; 0 when it is null
    int tail_value = 0;             // that node's value, when there is one
    bool tail_on_last = true;       // whether that node is the last one (or both are null)
};

// Fills `list`, reusing its storage. The caller gives the list's length and
// the tail handle's position (1 to length), which it keeps as it goes. With
// `columns` 0 (a script, a pipe) a list of more than picture_whole_up_to
// nodes is cut to picture_cut_to; otherwise (a terminal that wide) the
// picture's first line draws as many nodes as fit in `columns`, its
// "(K more)" included. Either way this walks only the nodes it draws, never
// the whole list.
void draw_list(
    DrawnList& list,
    const Node* head,
    std::size_t length,
    const Node* tail,
    std::size_t tail_position,
    std::size_t columns = 0);

// The words of the tail line that say the tail handle is not on the last
// node, so that a front end can find them there.
constexpr std::string_view stale_tail_marker = "not the last node";

// Append the picture's first line ("head -> ... -> null") and its second
// ("tail -> ..."), without line ends. A null tail is drawn "tail -> null"; a
// tail handle that is not on the last node is marked "not the last node"
// (stale_tail_marker).
void append_head_line(std::string& out, const DrawnList& list);
void append_tail_line(std::string& out, const DrawnList& list);

}  // namespace playground

#endif  // PLAYGROUND_PICTURE_HPP
