// One step of a playground session as one value: how the line ended, every
// line that the step printed with its kind, the list as drawn afterwards, and
// what the list's code did, event by event, with its cost. Every front end
// shows a step from this record alone.
#ifndef PLAYGROUND_STEP_HPP
#define PLAYGROUND_STEP_HPP

#include "playground_command.hpp"
#include "playground_picture.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace playground {

enum class LineOutcome {
    valid,          // a command that ran, or a blank or comment line
    rejected,       // not a valid command: one error line, nothing changed
    quit,           // `quit`: the caller stops giving lines
    out_of_memory,  // memory ran out: one error line; nothing changed, or, in
                    // `demo`, the list is as its last whole step left it
};

enum class LineKind {
    echo,     // "> head 10": the command line, as a script shows it
    value,    // a value line that display wrote
    release,  // the release line that a node wrote as it was released
    note,     // "note: ...": a broken precondition, or the tail handle moved
    error,    // "list_playground: line N: ...": a rejected line, for standard error
    trace,    // "trace: ...": what the code just did, in trace mode
    cost,     // "cost: ...": what a list operation cost, in trace mode
    picture,  // one of the picture's two lines
    help,     // a line of the command table
    cut,      // "(N more lines not shown)": a call's output lines past kept_output_lines
};

// A node as an event names it.
struct NodeRef {
    enum class Place {
        none,      // no node: a null pointer
        listed,    // a node that was in the list when the step began
        new_node,  // a node allocated in this step
    };
    Place place = Place::none;
    std::size_t position = 0;  // listed: its position when the step began, from 1
    int value = 0;
};

enum class EventKind {
    // What a statement of linked_list.cpp did.
    started,     // `variable` starts a walk on `node`
    moved,       // `variable` moved along a next to `node` (one link followed)
    moved_back,  // `variable` moved along a next of the reversed chain (one link followed)
    allocated,   // `node` is new
    linked,      // `node`'s next now holds `target`
    took,        // `variable`, an owning pointer, took `node`
    handle,      // the handle `variable` now points to `node`
    unlinked,    // `owner` now points to `target`, past `node`, which is out of the chain
    released,    // `node` is released and has written its release line
    printed,     // display wrote `node`'s value line
    // Not the list's code.
    left_out,           // `left_out` events in the middle of a long call are not kept
    tail_on_first,      // the playground put the tail handle on the list's first node
    tail_off_released,  // the playground moved the tail handle off the node deleteNode released
};

struct TraceEvent {
    EventKind kind = EventKind::started;
    int line = 0;  // the statement's line in linked_list.cpp; 0 when not the list's code
    std::string_view variable;  // the pointer as the code names it ("predecessor")
    std::string_view owner;     // unlinked: the handle, or the pointer to the node before...
    NodeRef owner_node;         // ...which is this node (none for a handle)
    NodeRef node;
    NodeRef target;
    std::size_t left_out = 0;        // left_out: the events not kept...
    std::size_t left_out_moves = 0;  // ...and how many of them followed a link
};

// What one call of a list operation did, counted exactly.
struct Cost {
    std::size_t links_followed = 0;
    std::size_t nodes_allocated = 0;
    std::size_t nodes_released = 0;
};

// One call of a list operation: its cost and its events, step.events[first_event]
// onwards. A call keeps at most max_events_per_call events.
struct Call {
    Cost cost;
    std::size_t first_event = 0;
    std::size_t event_count = 0;
};

// A long call keeps its first events and its last, and one left_out event
// between them, so that a step costs no more with the trace than without.
constexpr std::size_t max_events_per_call = 64;

// A call keeps at most this many lines of the list's own output (value and
// release lines) in its step, so that a step's record, and the memory that it
// takes, stays bounded however long the list is. The lines after them go to
// the step's LineOutlet as they come, or, without one, are counted in one
// cut line.
constexpr std::size_t kept_output_lines = 1000;

struct Line {
    LineKind kind = LineKind::value;
    std::size_t begin = 0;  // in Step::text
    std::size_t size = 0;
    std::size_t message = 0;  // an error line: where its message begins, after error_prefix and N
};

// How an error line begins: "list_playground: line N: <message>".
constexpr std::string_view error_prefix = "list_playground: line ";

struct Step {
    LineOutcome outcome = LineOutcome::valid;
    std::size_t line_number = 0;  // the line's number in the input, from 1
    bool ran_command = false;  // whether the line held a command, which is then...
    Command command;           // ...this one
    std::string text;  // the lines' texts one after the other, without line ends
    std::vector<Line> lines;
    DrawnList list;  // the list after the step
    std::vector<Call> calls;
    std::vector<TraceEvent> events;

    [[nodiscard]] std::string_view line_text(const Line& line) const
    {
        return std::string_view(text).substr(line.begin, line.size);
    }
    void add_line(LineKind kind, std::string_view line_text);
    // Takes out the first `count` lines (a LineOutlet has shown them) and
    // their text, keeping the storage.
    void drop_first_lines(std::size_t count);
    // Empties the step and keeps its storage.
    void clear();
};

// Shows a step's lines while the step is still running: a front end that
// prints every line (the terminal) is given the first `count` lines of the
// step, which the step drops afterwards, each time it holds kept_output_lines
// of the list's output. It is called while std::cout writes to the step's
// record, so it writes through a stream of its own.
class LineOutlet {
public:
    LineOutlet() = default;
    virtual ~LineOutlet() = default;
    LineOutlet(const LineOutlet&) = delete;
    LineOutlet& operator=(const LineOutlet&) = delete;
    LineOutlet(LineOutlet&&) = delete;
    LineOutlet& operator=(LineOutlet&&) = delete;

    virtual void take_lines(const Step& step, std::size_t count) = 0;
};

// The event in plain words, naming the pointer and the node:
// "predecessor moves to node 2 [22]", "new node [5]", "[5].next takes node 3 [32]".
void append_description(std::string& out, const TraceEvent& event);

// "trace: linked_list.cpp:LINE: <description>", or "trace: playground: ..."
// for the playground's own moves of a handle.
void append_trace_line(std::string& out, const TraceEvent& event);

// "cost: links followed K, nodes allocated A, nodes released R"
void append_cost_line(std::string& out, const Cost& cost);

// The same figures as the page shows them, with thousands separators and
// `separator` between them: "links followed 1,024 / nodes allocated 1 / released 0"
void append_cost_figures(std::string& out, const Cost& cost, std::string_view separator);

// The cost's order in words, for what `command` cost on the list `before`:
// "constant time: ..." or "a walk, O(n): ...".
void append_order(
    std::string& out, const Command& command, const DrawnList& before, const Cost& cost);

// Which of write_step's two streams get colour. Without it a line is written
// as it is; with it the release lines, notes, errors, trace and cost lines,
// and the stale_tail_marker in a picture's tail line, are wrapped in SGR
// escapes, the colour's before them and a reset after, never across a line end.
struct Colours {
    bool out = false;     // every line but the errors
    bool errors = false;  // the error lines
};

// Writes the step as the terminal shows it: error lines to `errors`, every
// other line to `out`, each ended with '\n'; both streams are flushed.
void write_step(const Step& step, std::ostream& out, std::ostream& errors, Colours colours = {});

// Writes the step's first `count` lines as write_step does.
void write_lines(
    const Step& step,
    std::size_t count,
    std::ostream& out,
    std::ostream& errors,
    Colours colours = {});

// The names that the page's JSON uses.
std::string_view kind_name(LineKind kind);
std::string_view kind_name(EventKind kind);

}  // namespace playground

#endif  // PLAYGROUND_STEP_HPP
