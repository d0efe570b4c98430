// One playground session: a list of the learner's own, driven one command line
// at a time through the five list operations, with its picture after each step.
#ifndef PLAYGROUND_SESSION_HPP
#define PLAYGROUND_SESSION_HPP

#include "linked_list.hpp"
#include "playground_command.hpp"
#include "playground_step.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace playground {

class Recorder;

// Whether each command line is written back before its output ("> head 10"),
// as in a script; a terminal shows what was typed already.
enum class Echo { off, on };

// Whether a step shows what the list's code did (trace lines) and what it
// cost (a cost line); the step record holds both either way.
enum class Trace { off, on };

// Keeps the head and tail handles (both null at the start), calls the list
// operations on them and gives back each step as a record (playground_step.hpp):
// the echo, the operation's own lines, a "note: " line when a precondition was
// broken or the tail handle had to move, in trace mode the trace lines and
// one cost line, then the picture. Nothing is written anywhere: the list's
// output is captured while it runs, and a front end writes the record.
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
    explicit Session(Echo echo = Echo::off, Trace trace = Trace::off);

    // Releases what is left without a word: finish() gives its release lines.
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    // Runs one line (without its line end) as the next line of the input. A
    // UTF-8 byte order mark that some editors put before the first line is
    // skipped there. A rejected line is reported as one error line,
    // "list_playground: line N: <what is wrong>; expected <what>". The record
    // is valid until the next call.
    //
    // A step is all or nothing: the storage that recording it needs is taken
    // before the list operation runs, and the operations allocate before they
    // change anything, so when memory runs out the list stays as it was and
    // the step holds its echo and "list_playground: line N: out of memory;
    // nothing changed" (outcome out_of_memory). `demo` says which of its
    // steps ran.
    //
    // Every step that adds a node also takes the storage that a step on the
    // longer list needs, and a step keeps at most kept_output_lines of an
    // operation's output, so `display`, `delete`, `clear` and finish() need
    // no memory of their own: they work on a heap that the list has filled.
    // When memory runs out the session also gives back a spare block, so that
    // the front end can still read and show the next lines, and takes it
    // again at a later line when there is room; until then no command adds a
    // node, so the list never takes the spare's place.
    const Step& run_line(std::string_view line);

    // Refuses the next line unread, as run_line does when memory runs out:
    // for a front end that could not take the memory that showing it needs.
    const Step& refuse_line();

    // Ends the session: releases what is left with `delete head`, whose
    // release lines (last node first) the step holds, and leaves the list
    // empty; no front end draws the end, so the step holds no moments.
    // Should there be no memory to record the lines, they go straight to
    // std::cout as the list writes them and the step holds none.
    const Step& finish();

    // Draws the picture to fit a terminal `columns` wide; 0, as at the start,
    // for the rule of scripts (picture_whole_up_to). Without the memory that
    // a wider picture needs, it stays as wide as it was.
    void set_picture_columns(std::size_t columns) noexcept;

    // Where a step's output lines past kept_output_lines go as they come
    // (the terminal prints them all); without an outlet, as at the start,
    // the step counts them in one cut line. The outlet must outlive its use.
    void set_line_outlet(LineOutlet* outlet);

    // Whether each event of a step also holds its moment (TraceEvent::moment
    // and the step's changes, pointers and detached nodes): off at the
    // start, as the terminal shows no moments; on for a front end that draws
    // them. Takes effect from the next line.
    void set_moments(bool recorded);

    [[nodiscard]] const Node* head() const { return head_; }
    [[nodiscard]] std::size_t length() const { return length_; }
    // The node the tail handle is on, or null.
    [[nodiscard]] const Node* tail() const { return tail_; }
    // The tail handle's node counted from 1 at the head; 0 when it is null.
    [[nodiscard]] std::size_t tail_position() const { return tail_position_; }
    [[nodiscard]] bool echo() const { return echo_ == Echo::on; }
    [[nodiscard]] bool trace() const { return trace_ == Trace::on; }
    // Lines run so far, so also the number of the last one.
    [[nodiscard]] std::size_t line_number() const { return line_number_; }
    // Counts `lines` lines as run so far, so that the next is numbered
    // lines + 1: for a front end that runs lines of its own among a file's,
    // which keep the numbers that they have in the file.
    void set_line_number(std::size_t lines) noexcept { line_number_ = lines; }
    // Whether the next lines are echoed: for a front end that runs a file's
    // lines, echoed, among lines typed at a terminal, which are not.
    void set_echo(Echo echo) noexcept { echo_ = echo; }

    // Whether `demo` releases a list first: only when there is one.
    [[nodiscard]] bool demo_clears_first() const { return head_ != nullptr; }

    // Becomes a copy of `other` as it stands: its list (new nodes with the
    // same values, the tail handle on the same position), its line count and
    // its trace and echo, so that a front end can see what a line would do
    // without running it. Throws std::bad_alloc, leaving this session empty,
    // when memory runs out.
    void copy_from(const Session& other);

private:
    // Where the step stood: what an operation that ran out of memory gives back.
    struct Mark {
        std::size_t lines = 0;
        std::size_t text = 0;
        std::size_t events = 0;
        std::size_t calls = 0;
        std::size_t changes = 0;
        std::size_t pointers = 0;
        std::size_t detached = 0;
    };

    void run_parsed(std::string_view line);
    void run(const Command& command, std::string_view text, bool echo);
    void roll_back_out_of_memory();
    // Takes the storage that recording a call and the rest of its step needs
    // on a list of `nodes` nodes.
    void reserve_for_call(std::size_t nodes);
    // Before a command adds a node: throws std::bad_alloc while the spare is
    // given back, and takes what any step on the longer list will need.
    void make_room_for_a_node();
    // Calls a list operation with std::cout and the trace points going to the
    // recorder; the caller ends the call with recorder_.end().
    template <typename Operation>
    void call(Operation operation);
    void insert_head(int value);
    void put_tail_on_first_node();
    void insert_tail(int value);
    void insert_at(int value, int position);
    void remove(int position);
    void release_all();
    void demo();
    void add_line(LineKind kind, std::string_view text);
    // "list_playground: line N: <message>"
    void add_error_line(std::string_view message);
    void add_picture();
    // A lesson's challenge (playground_command.hpp): set by its line, and
    // ended by the first step whose list is its target, by a new challenge,
    // or by the end of the session.
    void set_challenge(const Challenge& challenge);
    [[nodiscard]] bool challenge_reached() const;
    void end_challenge(ChallengeEnd end);
    void append_challenge_values();

    Echo echo_;
    Trace trace_;
    // Enough for a line editor to read a line of max_line_bytes and keep it
    // in its history, many times over.
    using Spare = std::array<std::byte, std::size_t{64} * 1024>;
    std::unique_ptr<Spare> spare_;  // null while given back
    Step step_;
    std::unique_ptr<Recorder> recorder_;
    std::string scratch_;  // a line being put together
    ParsedLine parsed_;    // the line being run, its error's storage kept from line to line
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* last_ = nullptr;  // the last node, so that the tail handle can move there at once
    std::size_t length_ = 0;
    std::size_t tail_position_ = 0;
    std::size_t line_number_ = 0;
    std::size_t picture_columns_ = 0;
    Mark mark_;                        // the step after its last echo
    std::size_t demo_steps_done_ = 0;  // while `demo` runs
    bool in_demo_ = false;
    bool moments_ = false;
    Challenge challenge_;
    bool challenge_open_ = false;
    std::size_t challenge_links_ = 0;  // followed since the challenge was set
};

}  // namespace playground

#endif  // PLAYGROUND_SESSION_HPP
