#include "playground_picture.hpp"

#include "playground_text.hpp"

namespace playground {

void draw_list(
    DrawnList& list,
    const Node* head,
    std::size_t length,
    const Node* tail,
    std::size_t tail_position)
{
    const std::size_t drawn = length > picture_whole_up_to ? picture_cut_to : length;
    list.values.clear();
    for (const Node* node = head; node != nullptr && list.values.size() < drawn;
         node = node->next.get()) {
        list.values.push_back(node->data);
    }
    list.length = length;
    list.more = length - list.values.size();
    list.tail_position = tail == nullptr ? 0 : tail_position;
    list.tail_value = tail == nullptr ? 0 : tail->data;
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
        out += ", not the last node";
    }
    out += ')';
}

}  // namespace playground
