#include "playground_session.hpp"

#include "playground_picture.hpp"

#include <array>
#include <iostream>

namespace playground {

namespace {

// The demonstration program's script, as playground commands.
constexpr std::array<std::string_view, 7> demo_script{
    "head 10", "tail 22", "tail 32", "at 1 2", "display", "delete 3", "display"};

// A UTF-8 byte order mark, which some editors put before the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

Session::Session(std::ostream& errors, Echo echo) : errors_(errors), echo_(echo) {}

Session::~Session()
{
    delete head_;
}

LineOutcome Session::run_line(std::string_view line)
{
    ++line_number_;
    if (line_number_ == 1 && line.size() <= max_line_bytes &&
        line.substr(0, byte_order_mark.size()) == byte_order_mark) {
        line.remove_prefix(byte_order_mark.size());
    }
    const ParsedLine parsed = parse_line(line);
    switch (parsed.kind) {
    case ParsedLine::Kind::skip:
        return LineOutcome::valid;
    case ParsedLine::Kind::error:
        errors_ << "list_playground: line " << line_number_ << ": " << parsed.error << std::endl;
        return LineOutcome::rejected;
    case ParsedLine::Kind::command:
        break;
    }
    run(parsed.command, parsed.text, echo_ == Echo::on);
    return parsed.command.kind == CommandKind::quit ? LineOutcome::quit : LineOutcome::valid;
}

void Session::run(const Command& command, std::string_view text, bool echo)
{
    if (echo) {
        std::cout << "> " << text << '\n';
    }
    switch (command.kind) {
    case CommandKind::head:
        insert_head(command.value);
        break;
    case CommandKind::tail:
        insert_tail(command.value);
        break;
    case CommandKind::at:
        insert_at(command.value, command.position);
        break;
    case CommandKind::delete_node:
        remove(command.position);
        break;
    case CommandKind::display:
        display(head_);
        break;
    case CommandKind::clear:
        clear();
        break;
    case CommandKind::demo:
        // Each of its steps draws its own picture; the last one is the list's.
        demo();
        return;
    case CommandKind::help:
        std::cout << help_text() << std::flush;
        return;
    case CommandKind::quit:
        std::cout.flush();
        return;
    }
    draw_picture(std::cout, head_, length_, tail_, tail_position_);
    std::cout.flush();
}

void Session::insert_head(int value)
{
    const bool was_empty = head_ == nullptr;
    insert_at_head(head_, value);
    ++length_;
    if (was_empty) {
        tail_ = head_;
        last_ = head_;
        tail_position_ = 1;
    } else {
        ++tail_position_;
    }
}

void Session::insert_tail(int value)
{
    if (tail_ == nullptr) {
        insert_at_tail(tail_, value);  // does nothing
        std::cout << "note: the tail handle is null on an empty list; nothing changed\n";
        return;
    }
    const std::size_t from = tail_position_;
    insert_at_tail(tail_, value);
    ++length_;
    last_ = tail_;
    tail_position_ = length_;
    if (from != length_ - 1) {
        std::cout << "note: the tail handle was on node " << from << " of " << length_ - 1
                  << ", not the last node; insert_at_tail walked on to node " << length_ - 1
                  << " first\n";
    }
}

void Session::insert_at(int value, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) > length_ + 1) {
        insert_at_postion(head_, value, position);  // does nothing
        std::cout << "note: position " << position << " lies outside 1 to " << length_ + 1
                  << " (the length + 1); nothing changed\n";
        return;
    }
    const bool was_empty = head_ == nullptr;
    const auto place = static_cast<std::size_t>(position);
    insert_at_postion(head_, value, position);
    ++length_;
    if (was_empty) {
        tail_ = head_;
        last_ = head_;
        tail_position_ = 1;
        return;
    }
    if (place == length_) {
        last_ = last_->next.get();  // the new node went in behind the last one
    }
    if (place <= tail_position_) {
        ++tail_position_;
    }
}

void Session::remove(int position)
{
    if (head_ == nullptr) {
        deleteNode(position, head_);  // does nothing
        std::cout << "note: the list is empty, so no position can be deleted; nothing changed\n";
        return;
    }
    if (position < 1 || static_cast<std::size_t>(position) > length_) {
        deleteNode(position, head_);  // does nothing
        std::cout << "note: position " << position << " lies outside 1 to " << length_
                  << " (the length); nothing changed\n";
        return;
    }
    const auto place = static_cast<std::size_t>(position);
    // Removing the last node makes its predecessor the last: deleteNode walks
    // as far to find it, so finding it here costs no more than the operation.
    Node* new_last = last_;
    if (place == length_) {
        new_last = nullptr;
        if (place >= 2) {
            new_last = head_;
            for (std::size_t step = 2; step < place; ++step) {
                new_last = new_last->next.get();
            }
        }
    }
    const bool removes_tail = place == tail_position_;
    if (removes_tail) {
        tail_ = new_last;  // moved before its node goes, so it never dangles
    }
    deleteNode(position, head_);
    --length_;
    last_ = new_last;
    if (removes_tail) {
        tail_position_ = length_;
        if (tail_ != nullptr) {
            std::cout << "note: the tail handle was on the deleted node, so it moves to the "
                         "new last node\n";
        } else {
            std::cout << "note: the tail handle was on the deleted node, so it becomes null "
                         "(the list is empty)\n";
        }
    } else if (place < tail_position_) {
        --tail_position_;
    }
}

void Session::clear()
{
    delete head_;
    head_ = nullptr;
    tail_ = nullptr;
    last_ = nullptr;
    length_ = 0;
    tail_position_ = 0;
}

void Session::demo()
{
    clear();
    for (const std::string_view step : demo_script) {
        const ParsedLine parsed = parse_line(step);
        run(parsed.command, parsed.text, true);
    }
}

}  // namespace playground
