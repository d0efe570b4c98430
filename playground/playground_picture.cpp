/*
 * Turns a list into a snapshot, and the snapshot into text. draw_list copies the values to be
 * drawn and derives the count of the rest and the tail's state; the two append functions read only
 * that snapshot, never the nodes. The width sums here must match the punctuation that
 * append_head_line writes, or a line would overrun its columns.
 */
#include "playground_picture.hpp"

#include "playground_text.hpp"

namespace playground {

namespace {

std::size_t digits(long long number)
{
    // The minus sign takes a column too: -42 starts at 2 and ends at 3, while 0 skips the loop and
    // stays 1.
    std::size_t count = number < 0 ? 2 : 1;
    for (number /= 10; number != 0; number /= 10) {
        ++count;
    }
    return count;
}

// The width of the first line's end after the drawn nodes: " -> (K more)"
// when `more` nodes are not drawn, and " -> null".
std::size_t ending_width(std::size_t more)
{
    constexpr std::size_t arrow_and_null = 8;  // " -> null"
    constexpr std::size_t more_around = 11;    // " -> (" and " more)"
    return arrow_and_null + (more == 0 ? 0 : more_around + digits(static_cast<long long>(more)));
}

}  // namespace

void draw_list(
    DrawnList& list,
    const Node* head,
    std::size_t length,
    const Node* tail,
    std::size_t tail_position,
    std::size_t columns)
{
    list.values.clear();
    if (columns == 0) {
        const std::size_t drawn = length > picture_whole_up_to ? picture_cut_to : length;
        for (const Node* node = head; node != nullptr && list.values.size() < drawn;
             node = node->next.get()) {
            list.values.push_back(node->data);
        }
    } else {
        constexpr std::size_t head_width = 4;   // "head"
        constexpr std::size_t node_around = 6;  // " -> [" and "]"
        std::size_t width = head_width;
        for (const Node* node = head; node != nullptr; node = node->next.get()) {
            const std::size_t node_width = node_around + digits(node->data);
            const std::size_t more = length - list.values.size() - 1;
            // The ending is counted before a node is accepted. For 10, 20, 30 in 32 columns, the
            // first needs 4 + 8 + 20 = 32 and fits; the second needs 12 + 8 + 20 = 40 and stops.
            if (width + node_width + ending_width(more) > columns) {
                break;
            }
            width += node_width;
            list.values.push_back(node->data);
        }
    }
    list.length = length;
    list.more = length - list.values.size();
    list.tail_position = tail == nullptr ? 0 : tail_position;
    list.tail_value = tail == nullptr ? 0 : tail->data;
    // An empty list with a null tail compares 0 with 0 and counts as on the last node.
    list.tail_on_last = list.tail_position == length;
}

void append_head_line(std::string& out, const DrawnList& list)
{
    out += "head";
    for (const int value : list.values) {
        out += " -> [";
        append_number(out, value);
        out += ']';
    }
    if (list.more > 0) {
        out += " -> (";
        append_number(out, list.more);
        out += " more)";
    }
    out += " -> null";
}

void append_tail_line(std::string& out, const DrawnList& list)
{
    out += "tail -> ";
    if (list.tail_position == 0) {
        out += "null";
        return;
    }
    out += '[';
    append_number(out, list.tail_value);
    out += "] (node ";
    append_number(out, list.tail_position);
    out += " of ";
    append_number(out, list.length);
    if (!list.tail_on_last) {
        out += ", ";
        out += stale_tail_marker;
    }
    out += ')';
}

}  // namespace playground
