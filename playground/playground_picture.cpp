#include "playground_picture.hpp"

namespace playground {

void draw_picture(
    std::ostream& out,
    const Node* head,
    std::size_t length,
    const Node* tail,
    std::size_t tail_position)
{
    const std::size_t drawn = nodes_drawn(length);
    out << "head";
    const Node* node = head;
    for (std::size_t index = 0; index < drawn && node != nullptr; ++index) {
        out << " -> [" << node->data << ']';
        node = node->next.get();
    }
    if (length > drawn) {
        out << " -> (" << length - drawn << " more)";
    }
    out << " -> null\n";

    out << "tail -> ";
    if (tail == nullptr) {
        out << "null\n";
        return;
    }
    out << '[' << tail->data << "] (node " << tail_position << " of " << length;
    if (tail_position != length) {
        out << ", not the last node";
    }
    out << ")\n";
}

}  // namespace playground
