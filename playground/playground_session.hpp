// One playground session: a list of the learner's own, driven one command line
// at a time through the five list operations, with its picture after each step.
#ifndef PLAYGROUND_SESSION_HPP
#define PLAYGROUND_SESSION_HPP

#include "linked_list.hpp"
#include "playground_command.hpp"

#include <cstddef>
#include <ostream>
#include <string_view>

namespace playground {

// Whether each command line is written back before its output ("> head 10"),
// as in a script; a terminal shows what was typed already.
enum class Echo { off, on };

enum class LineOutcome {
    valid,     // a command that ran, or a blank or comment line
    rejected,  // not a valid command: one error line, nothing changed
    quit,      // `quit`: the caller stops giving lines
};

// Keeps the head and tail handles (both null at the start), calls the list
// operations on them and writes what a step prints to std::cout, where the
// operations write too: the echo, the operation's own lines, a "note: " line
// when a precondition was broken or the tail handle had to move, then the
// picture (playground_picture.hpp). std::cout is flushed after every step.
//
// The tail handle never dangles: when a command makes an empty list non-empty
// it goes on the first node, and when `delete` removes the node it is on it
// moves to the new last node (or to null), with a note. Otherwise it stays
// where the operations leave it, so `at` at length + 1 leaves it one node short.
//
// The length and the tail's position are kept as the session goes, so that a
// step costs what its operation costs and no more.
class Session {
public:
    // Rejected lines are reported on `errors`, which must outlive the session,
    // as "list_playground: line N: <what is wrong>; expected <what>".
    explicit Session(std::ostream& errors, Echo echo = Echo::off);

    // Releases what is left with `delete head`: the release lines of the
    // remaining nodes, last node first.
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    // Runs one line (without its line end) as the next line of the input. A
    // UTF-8 byte order mark that some editors put before the first line is
    // skipped there.
    LineOutcome run_line(std::string_view line);

    [[nodiscard]] const Node* head() const { return head_; }
    [[nodiscard]] std::size_t length() const { return length_; }
    // The node the tail handle is on, or null.
    [[nodiscard]] const Node* tail() const { return tail_; }
    // The tail handle's node counted from 1 at the head; 0 when it is null.
    [[nodiscard]] std::size_t tail_position() const { return tail_position_; }
    [[nodiscard]] bool echo() const { return echo_ == Echo::on; }
    // Lines run so far, so also the number of the last one.
    [[nodiscard]] std::size_t line_number() const { return line_number_; }

private:
    void run(const Command& command, std::string_view text, bool echo);
    void insert_head(int value);
    void insert_tail(int value);
    void insert_at(int value, int position);
    void remove(int position);
    void clear();
    void demo();

    std::ostream& errors_;
    Echo echo_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* last_ = nullptr;  // the last node, so that the tail handle can move there at once
    std::size_t length_ = 0;
    std::size_t tail_position_ = 0;
    std::size_t line_number_ = 0;
};

}  // namespace playground

#endif  // PLAYGROUND_SESSION_HPP
