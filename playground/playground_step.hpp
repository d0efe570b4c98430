// One step of a playground session as one value: how the line ended, every
// line that the step printed with its kind, the list as drawn afterwards, and
// what the list's code did, event by event, with its cost. Every front end
// shows a step from this record alone.
#ifndef PLAYGROUND_STEP_HPP
#define PLAYGROUND_STEP_HPP

#include "playground_command.hpp"
#include "playground_picture.hpp"

#include <cstddef>
#include <cstdint>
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
    echo,       // "> head 10": the command line, as a script shows it
    value,      // a value line that display wrote
    release,    // the release line that a node wrote as it was released
    note,       // "note: ...": a broken precondition, or the tail handle moved
    error,      // "list_playground: line N: ...": a rejected line, for standard error
    trace,      // "trace: ...": what the code just did, in trace mode
    cost,       // "cost: ...": what a list operation cost, in trace mode
    picture,    // one of the picture's two lines
    help,       // a line of the command table
    cut,        // "(N more lines not shown)": a call's output lines past kept_output_lines
    challenge,  // "challenge: ...": a lesson's challenge set, solved or not solved
};

// How a lesson's challenge ended at a step, if it did.
enum class ChallengeEnd {
    none,
    solved,              // the list became the target within the budget
    solved_over_budget,  // the list became the target past the budget
    not_solved,          // the script ended, or a new challenge came, first
};

// What one call of a list operation did, counted exactly.
struct Cost {
    std::size_t links_followed = 0;
    std::size_t nodes_allocated = 0;
    std::size_t nodes_released = 0;
};

// One call of a list operation: its cost and its events, step.events[first_event]
// onwards. A call keeps at most max_events_per_call events, and none when
// neither the trace nor the moments show them (nor at the session's end).
struct Call {
    Cost cost;
    std::size_t first_event = 0;
    std::size_t event_count = 0;
};

// A node as an event's words name it.
struct NodeRef {
    enum class Place {
        none,      // no node: a null pointer
        listed,    // a node that was in the list when the call began
        new_node,  // a node allocated in this call
    };
    Place place = Place::none;
    std::size_t position = 0;  // listed: its position when the call began, from 1
    int value = 0;
};

// A node as the moments of a step name it, the same for the whole step, so
// that a front end can draw it: the node at a position when the step began,
// among those that the list's picture draws; any node past those; or the
// step's k-th new node.
// Eight bytes, as a step holds many: a step draws some tens of nodes and
// adds few.
struct NodeKey {
    enum class Kind : unsigned char { none, drawn, beyond, added };
    Kind kind = Kind::none;
    std::uint32_t number = 0;  // drawn: the position; added: k, from 1
    friend bool operator==(const NodeKey& left, const NodeKey& right)
    {
        return left.kind == right.kind && left.number == right.number;
    }
    friend bool operator!=(const NodeKey& left, const NodeKey& right) { return !(left == right); }
};

// What a moment changed in memory.
struct Change {
    enum class Kind : unsigned char {
        added,     // `node` is new, with `value`
        link,      // `node`'s next now holds `next`
        released,  // `node` is released
    };
    Kind kind = Kind::link;
    NodeKey node;
    NodeKey next;
    int value = 0;
};

// Whose a pointer of a moment is.
enum class Whose : unsigned char {
    caller,      // a handle that the caller keeps, passed by reference
    local,       // a local of `function`
    node_next,   // the `next` of the node that ~Node() releases (`owner`)
    playground,  // a handle that the playground itself has just moved
};

// A pointer that the code uses at a moment, and the node it points to. A
// step holds a few for each moment, so it is kept small: a node_next's owner
// is a NodeRef in eight bytes and two flags.
struct MomentPointer {
    std::string_view name;
    std::string_view function;  // local: whose local it is
    NodeKey node;
    // node_next: the node whose next it is, as an event's words name it: new
    // in the call, or listed at this position, with this value
    std::uint32_t owner_position = 0;
    int owner_value = 0;
    Whose whose = Whose::local;
    bool owner_is_new = false;
};

// The memory after one event: its changes, every pointer in use, the nodes
// that the list has let go of (not reachable from the head, not released),
// and what the call has cost so far. The ranges index the step's vectors.
struct Moment {
    Cost cost;
    std::size_t first_change = 0;
    std::size_t change_count = 0;
    std::size_t first_pointer = 0;
    std::size_t pointer_count = 0;
    std::size_t first_detached = 0;
    std::size_t detached_count = 0;
};

enum class EventKind {
    // What a statement of linked_list.cpp did.
    entered,     // ~Node() begins on `node`; `variable` says what ran it ("delete head")
    started,     // `variable` starts a walk on `node`
    moved,       // `variable` moved along a next to `node` (one link followed)
    moved_back,  // `variable` moved along a next of the reversed chain (one link followed)
    stopped,     // the loop ends, `variable` being on `node`
    set,         // `variable` takes `node`, following no link
    allocated,   // `variable` holds `node`, which is new
    linked,      // `variable` (a next) takes `node`; `other` is emptied
    took,        // `variable`, an owner, takes `node`; `other` is emptied
    handle,      // the handle `variable` takes `node`; `other` is emptied
    unlinked,    // `variable` takes `node`, past `target`, which is out of the chain
    returned,    // the condition holds: `function` returns early; nothing changes
    released,    // `node` is released and has written its release line
    printed,     // display wrote `node`'s value line
    // Not the list's code.
    left_out,           // `left_out` events in the middle of a long call are not kept
    tail_on_first,      // the playground put the tail handle on the list's first node
    tail_off_released,  // the playground moved the tail handle off the node deleteNode released
    handles_null,       // the playground set both handles to null after `delete head`
};

struct TraceEvent {
    EventKind kind = EventKind::started;
    int line = 0;  // the statement's line in linked_list.cpp; 0 when not the list's code
    std::string_view function;  // the function of the statement
    std::string_view variable;  // the pointer written, as the code names it ("predecessor")
    std::string_view other;     // the second pointer written, emptied by a move, if any
    NodeRef owner_node;         // the node whose next `variable` is, if it is one
    NodeRef other_owner;        // the node whose next `other` is, if it is one
    NodeRef node;
    NodeRef target;
    std::size_t left_out = 0;        // left_out: the events not kept...
    std::size_t left_out_moves = 0;  // ...and how many of them followed a link
    Moment moment;
};

// A long call keeps its first events and its last, and one left_out event
// between them, so that a step costs no more with the trace than without.
constexpr std::size_t max_events_per_call = 64;

// The most nodes that the moments of one step tell apart (the nodes that the
// picture draws and the step's new nodes; the nodes past those are one).
constexpr std::size_t max_tracked_nodes = 32;
// The most locals that a moment shows, and the most functions running (the
// list's code runs at most three deep: deleteNode, ~Node() and the ~Node()
// that that runs).
constexpr std::size_t max_locals = 6;
constexpr std::size_t max_frames = 4;
// Bounds on a moment's pointers (the two handles, each ~Node()'s next and
// the locals) and detached nodes (the tracked ones and the rest as one), and
// on a call's changes: an event makes at most one node, writes two links and
// releases one node; the left-out events' moment changes each tracked node
// at most thrice.
constexpr std::size_t max_pointers_per_moment = 2 + max_frames + max_locals;
constexpr std::size_t max_detached_per_moment = max_tracked_nodes + 1;
constexpr std::size_t max_changes_per_call = 4 * max_events_per_call + 3 * max_tracked_nodes + 1;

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

// The most bytes of the lines of a step, by kind, that the storage reserved
// for a step, and for its record as JSON, is measured by: a note, an error, a
// help or picture line; a trace line (or an event's words); the value or
// release line of a node (the literal and -2147483648); whose a pointer is.
constexpr std::size_t longest_line_bytes = 512;
constexpr std::size_t longest_trace_bytes = 256;
constexpr std::size_t longest_node_line_bytes = 46;
constexpr std::size_t longest_whose_bytes = 96;

// How an error line begins: "list_playground: line N: <message>".
constexpr std::string_view error_prefix = "list_playground: line ";

struct Step {
    LineOutcome outcome = LineOutcome::valid;
    std::size_t line_number = 0;  // the line's number in the input, from 1
    bool ran_command = false;     // whether the line held a command, which is then...
    Command command;              // ...this one
    bool challenge_set = false;   // whether the line set a challenge
    ChallengeEnd challenge_end = ChallengeEnd::none;
    std::size_t challenge_links = 0;  // when one ended: the links followed from its line
    std::string text;                 // the lines' texts one after the other, without line ends
    std::vector<Line> lines;
    DrawnList list;  // the list after the step
    std::vector<Call> calls;
    std::vector<TraceEvent> events;
    // What the events' moments hold.
    std::vector<Change> changes;
    std::vector<MomentPointer> pointers;
    std::vector<NodeKey> detached;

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

// The event in plain words, naming the pointers and the nodes:
// "predecessor moves to node 2 [22]", "node 2 [22].next takes the new node [5]".
void append_description(std::string& out, const TraceEvent& event);

// "trace: linked_list.cpp:LINE: <description>", or "trace: playground: ..."
// for the playground's own moves of a handle.
void append_trace_line(std::string& out, const TraceEvent& event);

// "1 link", "1,024 links"
void append_links(std::string& out, std::size_t links);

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

// "the caller's handle", "a local of insert_at_postion", "the next of node 1 [10]".
void append_whose(std::string& out, const MomentPointer& pointer);

}  // namespace playground

#endif  // PLAYGROUND_STEP_HPP
