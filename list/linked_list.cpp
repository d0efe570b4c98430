#include "linked_list.hpp"

#include "linked_list_trace_points.hpp"

#include <iostream>

Node::~Node()
{
    TRACE(entered, this);
    // Reverse the chain behind this node, then release it from the front of the
    // reversed chain: each node is detached before it is deleted, so no release
    // recurses and the lines still come last node first.
    std::unique_ptr<Node> reversed;
    while (next) {
        std::unique_ptr<Node> following = std::move(next->next);
        TRACE(took, following, next->next);
        next->next = std::move(reversed);
        TRACE(linked, next->next, reversed);
        reversed = std::move(next);
        TRACE(took, reversed, next);
        next = std::move(following);
        TRACE(moved, next, following);
    }
    TRACE(stopped, next);
    while (reversed) {
        // The move takes the successor out before the old front node is deleted.
        reversed = std::move(reversed->next);
        TRACE(moved_back, reversed);
    }
    std::cout << " memory is free for node with data " << data << std::endl;
    TRACE(released, this);
}

namespace {

// The node before `position` (2 or more): position - 2 links on from the
// first node, or null when the chain ends first. Walks at most the length of
// the chain, whatever `position` is.
Node* predecessor_of(Node* head, int position)
{
    Node* predecessor = head;
    TRACE(started, predecessor);
    for (int links = position - 2; predecessor != nullptr && links > 0; --links) {
        predecessor = predecessor->next.get();
        TRACE(moved, predecessor);
    }
    TRACE(stopped, predecessor);
    return predecessor;
}

}  // namespace

void insert_at_head(Node*& head, int value)
{
    auto node = std::make_unique<Node>(value);
    TRACE(allocated, node);
    node->next.reset(head);
    TRACE(linked, node->next);
    head = node.release();
    TRACE(handle, head, node);
}

void insert_at_tail(Node*& tail, int value)
{
    if (tail == nullptr) {
        TRACE(returned, tail);
        return;
    }
    // Allocating before the walk leaves nothing between finding the last node
    // and linking to it, so the link needs no check for a node to release.
    auto node = std::make_unique<Node>(value);
    TRACE(allocated, node);
    Node* const appended = node.get();
    TRACE(set, appended);
    while (tail->next) {
        tail = tail->next.get();
        TRACE(moved, tail);
    }
    TRACE(stopped, tail);
    tail->next = std::move(node);
    TRACE(linked, tail->next, node);
    tail = appended;
    TRACE(handle, tail);
}

void insert_at_postion(Node*& head, int value, int position)
{
    if (position == 1) {
        insert_at_head(head, value);
        return;
    }
    if (position < 2) {
        TRACE(returned, head);
        return;
    }
    Node* const predecessor = predecessor_of(head, position);
    TRACE(set, predecessor);
    if (predecessor == nullptr) {
        TRACE(returned, predecessor);
        return;
    }
    auto node = std::make_unique<Node>(value);
    TRACE(allocated, node);
    node->next = std::move(predecessor->next);
    TRACE(linked, node->next, predecessor->next);
    predecessor->next = std::move(node);
    TRACE(linked, predecessor->next, node);
}

void deleteNode(int position, Node*& head)
{
    if (head == nullptr || position < 1) {
        TRACE(returned, head);
        return;
    }
    if (position == 1) {
        // The first node is owned through the head handle itself.
        const std::unique_ptr<Node> removed(head);
        TRACE(took, removed);
        head = removed->next.release();
        TRACE(unlinked, head, removed->next);
        return;
    }
    Node* const predecessor = predecessor_of(head, position);
    TRACE(set, predecessor);
    if (predecessor == nullptr || !predecessor->next) {
        TRACE(returned, predecessor);
        return;
    }
    // Detach the node from its successor first, so that it is released alone.
    const std::unique_ptr<Node> removed = std::move(predecessor->next);
    TRACE(took, removed, predecessor->next);
    predecessor->next = std::move(removed->next);
    TRACE(unlinked, predecessor->next, removed->next);
}

void display(Node* const& head)
{
    const Node* current = head;
    TRACE(started, current);
    while (current != nullptr) {
        std::cout << current->data << std::endl;
        TRACE(printed, current);
        current = current->next.get();
        TRACE(moved, current);
    }
    TRACE(stopped, current);
}
