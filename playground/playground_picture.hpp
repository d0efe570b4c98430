// The two-line picture of a list and its handles that the playground draws
// after every step:
//
//   head -> [10] -> [1] -> [22] -> [32] -> null
//   tail -> [32] (node 4 of 4)
#ifndef PLAYGROUND_PICTURE_HPP
#define PLAYGROUND_PICTURE_HPP

#include "linked_list.hpp"

#include <cstddef>
#include <ostream>

namespace playground {

// A list of more nodes than this is drawn cut short...
constexpr std::size_t picture_whole_up_to = 20;
// ...to this many nodes, then "(K more)".
constexpr std::size_t picture_cut_to = 16;

// How many nodes the picture of a list of `length` nodes draws.
constexpr std::size_t nodes_drawn(std::size_t length)
{
    return length > picture_whole_up_to ? picture_cut_to : length;
}

// Writes both lines, each ended with '\n'. The caller gives the list's length
// and the tail handle's position (1 to length), which it keeps as it goes:
// the picture walks at most picture_whole_up_to nodes, never the whole list.
// A null `tail` is drawn "tail -> null"; a tail handle that is not on the last
// node is marked "not the last node".
void draw_picture(
    std::ostream& out,
    const Node* head,
    std::size_t length,
    const Node* tail,
    std::size_t tail_position);

}  // namespace playground

#endif  // PLAYGROUND_PICTURE_HPP
