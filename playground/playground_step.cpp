/*
 * Puts a step's record into words and writes it to streams. Step's own methods keep one text
 * buffer and a vector of lines that index it by offset, so lines and text have to change together.
 * The append functions add to the end of the caller's string without clearing it or ending the
 * line, and the larger phrases are built from the small ones for values, nodes and pointers.
 * Output goes the other way: write_lines cuts each line out of the buffer, picks its stream, and
 * leaves the colour and the line end to write_line.
 */
#include "playground_step.hpp"

#include "playground_text.hpp"

#include <algorithm>
#include <cstddef>

namespace playground {

namespace {

// "[22]"
void append_value(std::string& out, int value)
{
    out += '[';
    append_number(out, value);
    out += ']';
}

// "node 3 [22]", "the new node [5]" or "null".
void append_node(std::string& out, const NodeRef& node)
{
    // A new node gets no number, because positions count the nodes that were listed when the call
    // began. The null case returns early, as it has no value to show; the other two fall through
    // to the shared value below.
    switch (node.place) {
    case NodeRef::Place::none:
        out += "null";
        return;
    case NodeRef::Place::listed:
        out += "node ";
        append_number(out, node.position);
        out += ' ';
        break;
    case NodeRef::Place::new_node:
        out += "the new node ";
        break;
    }
    append_value(out, node.value);
}

// "predecessor moves to node 2 [22]"
void append_pointer(
    std::string& out, std::string_view variable, std::string_view verb, const NodeRef& node)
{
    // The verb brings its own spaces on both sides, as in " starts at ", since nothing is put
    // between the three parts here.
    out += variable;
    out += verb;
    append_node(out, node);
}

// The SGR escapes of the colours, and the reset that ends each coloured span.
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view sgr_yellow = "\x1b[33m";
constexpr std::string_view sgr_green = "\x1b[32m";

// The colour of a whole line of `kind`, or none.
std::string_view line_colour(LineKind kind)
{
    // An empty result means that the line has no colour as a whole, which write_line takes as the
    // sign to write it plain. Picture lines are among these because write_line colours only a part
    // of them.
    switch (kind) {
    case LineKind::release:
        return "\x1b[35m";  // magenta
    case LineKind::note:
        return sgr_yellow;
    case LineKind::error:
        return "\x1b[31m";  // red
    case LineKind::trace:
        return "\x1b[90m";  // grey
    case LineKind::cost:
        return "\x1b[36m";  // cyan
    case LineKind::echo:
    case LineKind::value:
    case LineKind::picture:
    case LineKind::help:
    case LineKind::cut:
        break;
    case LineKind::challenge:
        return sgr_green;
    }
    return {};
}

void write_coloured(std::ostream& stream, std::string_view colour, std::string_view text)
{
    // The reset comes before the line end that write_line adds, so a colour never runs into the
    // next line.
    stream << colour << text << sgr_reset;
}

// Writes one line and its line end, in colour when `colour`: a picture's tail
// line colours its stale_tail_marker as the notes, which say the same.
void write_line(std::ostream& stream, LineKind kind, std::string_view text, bool colour)
{
    if (!colour) {
        stream << text << '\n';
        return;
    }
    if (kind == LineKind::picture) {
        // Only a picture line that contains the marker is split in three: the text before it, the
        // marker in yellow, and the rest. Without the marker the line is written whole and gets no
        // escapes.
        const std::size_t marker = text.find(stale_tail_marker);
        if (marker != std::string_view::npos) {
            stream << text.substr(0, marker);
            write_coloured(stream, sgr_yellow, stale_tail_marker);
            // This shortens the view, not the step's text, so that the shared write below
            // continues just after the marker.
            text.remove_prefix(marker + stale_tail_marker.size());
        }
        stream << text;
    } else if (const std::string_view line = line_colour(kind); !line.empty()) {
        write_coloured(stream, line, text);
    } else {
        stream << text;
    }
    stream << '\n';
}

}  // namespace

void Step::add_line(LineKind kind, std::string_view line_text)
{
    // The offset has to be taken before the text grows: with 10 bytes stored, a line of 4 is
    // recorded as begin 10, size 4, and the buffer then ends at 14. The message offset stays 0
    // here, so an error line's has to be filled in by whoever adds it.
    lines.push_back({kind, text.size(), line_text.size()});
    text += line_text;
}

void Step::drop_first_lines(std::size_t count)
{
    // Trace lines merged in late have their text after the lines around
    // them, so the text kept begins where the earliest kept line's does.
    std::size_t kept_from = text.size();
    // `count` must not exceed the number of lines. When it equals that number the loop does not
    // run, kept_from stays at the end of the text, and everything is erased. With lines beginning
    // at 0, 12 and 5 and a count of 2, kept_from is 5: the dropped second line's text stays in the
    // buffer, but no line refers to it.
    for (std::size_t index = count; index < lines.size(); ++index) {
        kept_from = std::min(kept_from, lines[index].begin);
    }
    text.erase(0, kept_from);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
    for (Line& line : lines) {
        // This cannot wrap below zero, as kept_from is the smallest begin among the lines that are
        // left.
        line.begin -= kept_from;
    }
}

void Step::clear()
{
    // The line number, the command and the drawn list are not reset and hold the previous step's
    // values until they are assigned. The command means something only while ran_command is true.
    outcome = LineOutcome::valid;
    ran_command = false;
    challenge_set = false;
    challenge_end = ChallengeEnd::none;
    challenge_links = 0;
    text.clear();
    lines.clear();
    calls.clear();
    events.clear();
    changes.clear();
    pointers.clear();
    detached.clear();
}

namespace {

// "predecessor", or "node 2 [22].next" for a next.
void append_subject(std::string& out, std::string_view name, const NodeRef& owner)
{
    // An owner of kind none marks a plain variable or handle, which is called by its name. With an
    // owner the name is not used, since the pointer is that node's next.
    if (owner.place == NodeRef::Place::none) {
        out += name;
        return;
    }
    append_node(out, owner);
    out += ".next";
}

// "; node is now null": what a move left behind.
void append_emptied(std::string& out, const TraceEvent& event)
{
    // Events that emptied no second pointer leave `other` empty and get no extra clause, so
    // callers can append this without a test.
    if (event.other.empty()) {
        return;
    }
    out += "; ";
    append_subject(out, event.other, event.other_owner);
    out += " is now null";
}

}  // namespace

void append_description(std::string& out, const TraceEvent& event)
{
    switch (event.kind) {
    case EventKind::entered:
        // The text is compared with the exact words that the event carries, so changing "delete
        // head" where events are recorded would send it to the next branch. An empty variable
        // means that nothing is named as having run the destructor.
        if (event.variable == "delete head") {
            out += "delete head runs ~Node() on ";
        } else if (!event.variable.empty()) {
            out += event.variable;
            out += " lets go of its node: ~Node() runs on ";
        } else {
            out += "~Node() runs on ";
        }
        append_node(out, event.node);
        return;
    case EventKind::started:
        append_pointer(out, event.variable, " starts at ", event.node);
        return;
    case EventKind::moved:
        append_subject(out, event.variable, event.owner_node);
        out += " moves to ";
        append_node(out, event.node);
        append_emptied(out, event);
        return;
    case EventKind::moved_back:
        append_pointer(out, event.variable, " moves back to ", event.node);
        return;
    case EventKind::stopped:
        out += "the loop stops: ";
        append_subject(out, event.variable, event.owner_node);
        if (event.node.place == NodeRef::Place::none) {
            out += " is null";
        } else {
            out += " is on ";
            append_node(out, event.node);
        }
        return;
    case EventKind::set:
        append_pointer(out, event.variable, " points to ", event.node);
        return;
    case EventKind::allocated:
        out += event.variable;
        out += " holds a new node ";
        // Only the value is added: append_node would say "the new node" a second time.
        append_value(out, event.node.value);
        return;
    // The three kinds differ in what receives the node, a next, an owner or a handle, but
    // append_subject already expresses that, so they share one wording.
    case EventKind::linked:
    case EventKind::took:
    case EventKind::handle:
        append_subject(out, event.variable, event.owner_node);
        out += " takes ";
        append_node(out, event.node);
        append_emptied(out, event);
        return;
    // Two nodes are named here: the one now pointed to and the one skipped. Removing the second of
    // three nodes can read "node 1 [10].next takes node 3 [30], past node 2 [20], which is
    // unlinked".
    case EventKind::unlinked:
        append_subject(out, event.variable, event.owner_node);
        out += " takes ";
        append_node(out, event.node);
        out += ", past ";
        append_node(out, event.target);
        out += ", which is unlinked";
        append_emptied(out, event);
        return;
    case EventKind::returned:
        out += "the condition holds, so ";
        out += event.function;
        out += " returns at once: nothing changes";
        return;
    case EventKind::released:
        append_node(out, event.node);
        out += " is released";
        return;
    case EventKind::printed:
        out += "the value line of ";
        append_node(out, event.node);
        out += " is written";
        return;
    // The second figure is a part of the first, not an addition to it.
    case EventKind::left_out:
        append_number(out, event.left_out);
        out += " events left out here, ";
        append_number(out, event.left_out_moves);
        out += " of them links followed";
        return;
    case EventKind::tail_on_first:
        out += "the playground puts the tail handle on ";
        append_node(out, event.node);
        out += ", the first node";
        return;
    case EventKind::tail_off_released:
        // No node to move to means that the released node was the last one left, so the reason
        // given is the empty list.
        if (event.node.place == NodeRef::Place::none) {
            out += "the tail handle was on the released node; the playground sets it to null, "
                   "as the list is empty";
            return;
        }
        out += "the tail handle was on the released node; the playground moves it to ";
        append_node(out, event.node);
        out += ", the new last node";
        return;
    case EventKind::handles_null:
        out += "the playground sets both handles to null: the list is empty";
        return;
    }
}

void append_whose(std::string& out, const MomentPointer& pointer)
{
    switch (pointer.whose) {
    case Whose::caller:
        out += "the caller's handle";
        return;
    case Whose::local:
        out += "a local of ";
        out += pointer.function;
        return;
    case Whose::node_next:
        out += "the next of ";
        // The owner is stored in the pointer as separate small fields, so a NodeRef is rebuilt for
        // append_node. For a new owner the position is passed along but not printed.
        append_node(
            out,
            {pointer.owner_is_new ? NodeRef::Place::new_node : NodeRef::Place::listed,
             pointer.owner_position,
             pointer.owner_value});
        out += ", which ~Node() releases";
        return;
    case Whose::playground:
        out += "the caller's handle, moved by the playground";
        return;
    }
}

void append_trace_line(std::string& out, const TraceEvent& event)
{
    // The prefix says where the event comes from. The playground's own moves have no statement in
    // the list's code, and a left_out event stands for many statements, so neither shows a line
    // number.
    out += "trace: ";
    switch (event.kind) {
    case EventKind::tail_on_first:
    case EventKind::tail_off_released:
    case EventKind::handles_null:
        out += "playground: ";
        break;
    case EventKind::left_out:
        out += "linked_list.cpp: ";
        break;
    default:
        out += "linked_list.cpp:";
        append_number(out, event.line);
        out += ": ";
        break;
    }
    append_description(out, event);
}

void append_cost_line(std::string& out, const Cost& cost)
{
    out += "cost: links followed ";
    append_number(out, cost.links_followed);
    out += ", nodes allocated ";
    append_number(out, cost.nodes_allocated);
    out += ", nodes released ";
    append_number(out, cost.nodes_released);
}

namespace {

// "1,024"
void append_grouped(std::string& out, std::size_t number)
{
    std::string digits;
    append_number(digits, number);
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma goes in where the digits still to come are a multiple of three: in "1024", at
        // index 1, three are left. The test for index 0 keeps a number such as 100000 from
        // starting with a comma.
        if (index > 0 && (digits.size() - index) % 3 == 0) {
            out += ',';
        }
        out += digits[index];
    }
}

}  // namespace

void append_links(std::string& out, std::size_t links)
{
    append_grouped(out, links);
    // Zero takes the plural: "0 links".
    out += links == 1 ? " link" : " links";
}

namespace {

void append_walk_to(std::string& out, int position, std::size_t links)
{
    // The caller has already dealt with positions below 2. Position 2 needs no walk because its
    // predecessor is the first node; beyond that the figure is the links counted in the call, not
    // one worked out from the position.
    if (position == 2) {
        out += "constant time: the node before position 2 is the first node";
        return;
    }
    out += "a walk, O(position): ";
    append_links(out, links);
    out += " towards the node before position ";
    append_number(out, position);
}

}  // namespace

void append_cost_figures(std::string& out, const Cost& cost, std::string_view separator)
{
    out += "links followed ";
    append_grouped(out, cost.links_followed);
    out += separator;
    out += "nodes allocated ";
    append_grouped(out, cost.nodes_allocated);
    out += separator;
    out += "released ";
    append_grouped(out, cost.nodes_released);
}

void append_order(
    std::string& out, const Command& command, const DrawnList& before, const Cost& cost)
{
    const int position = command.position;
    // The command's table entry decides which kind of walk applies, and `before` or the position
    // then picks the case. `before` has to be the list as it was ahead of the command, because
    // afterwards its length and tail may differ.
    switch (spec_of(command.kind).walk) {
    case Walk::none:
        out += "constant time: a head insertion follows no link";
        return;
    case Walk::stale_tail:
        // The empty list is tested first, so that a null tail handle is not described as a walk.
        if (before.length == 0) {
            out += "nothing to do: the tail handle is null";
        } else if (before.tail_on_last) {
            out += "constant time: the tail handle is on the last node";
        } else {
            out += "a walk, O(n): the tail handle followed ";
            append_links(out, cost.links_followed);
            out += " to the last node";
        }
        return;
    case Walk::to_predecessor:
        // An empty list rules out only a deletion: inserting at position 1 is valid there and goes
        // on to the next branch. This test has to come before the one for position 1, or deleting
        // from an empty list would be said to unlink a first node.
        if (position < 1 || (command.kind == CommandKind::delete_node && before.length == 0)) {
            out += "nothing to do: no node has that position";
        } else if (position == 1) {
            out += command.kind == CommandKind::at
                       ? "constant time: a head insertion follows no link"
                       : "constant time: the first node is unlinked from the head";
        } else {
            append_walk_to(out, position, cost.links_followed);
        }
        return;
    case Walk::every_node:
        out += "a walk, O(n): ";
        append_links(out, cost.links_followed);
        out += command.kind == CommandKind::clear ? " followed, every node released"
                                                  : ", one for each node";
        return;
    case Walk::sum_of_its_steps:
        out += "the sum of its steps";
        return;
    }
}

void write_step(const Step& step, std::ostream& out, std::ostream& errors, Colours colours)
{
    write_lines(step, step.lines.size(), out, errors, colours);
}

void write_lines(
    const Step& step, std::size_t count, std::ostream& out, std::ostream& errors, Colours colours)
{
    // `count` must not exceed the step's lines, as the index is not checked. Lines keep their
    // order within each stream, and the flush comes once after the loop rather than per line.
    for (std::size_t index = 0; index < count; ++index) {
        const Line& line = step.lines[index];
        if (line.kind == LineKind::error) {
            write_line(errors, line.kind, step.line_text(line), colours.errors);
        } else {
            write_line(out, line.kind, step.line_text(line), colours.out);
        }
    }
    out.flush();
    errors.flush();
}

std::string_view kind_name(LineKind kind)
{
    // These strings are data for the page, so a changed spelling here has to be matched where the
    // page reads them. The empty string after the switch is reached only by a value outside the
    // enumeration.
    switch (kind) {
    case LineKind::echo:
        return "echo";
    case LineKind::value:
        return "value";
    case LineKind::release:
        return "release";
    case LineKind::note:
        return "note";
    case LineKind::error:
        return "error";
    case LineKind::trace:
        return "trace";
    case LineKind::cost:
        return "cost";
    case LineKind::picture:
        return "picture";
    case LineKind::help:
        return "help";
    case LineKind::cut:
        return "cut";
    case LineKind::challenge:
        return "challenge";
    }
    return "";
}

std::string_view kind_name(EventKind kind)
{
    // The names follow the enumerators' spelling, underscores included, and are separate from the
    // wording in append_description, which can change without touching the JSON.
    switch (kind) {
    case EventKind::entered:
        return "entered";
    case EventKind::stopped:
        return "stopped";
    case EventKind::set:
        return "set";
    case EventKind::returned:
        return "returned";
    case EventKind::started:
        return "started";
    case EventKind::moved:
        return "moved";
    case EventKind::moved_back:
        return "moved_back";
    case EventKind::allocated:
        return "allocated";
    case EventKind::linked:
        return "linked";
    case EventKind::took:
        return "took";
    case EventKind::handle:
        return "handle";
    case EventKind::unlinked:
        return "unlinked";
    case EventKind::released:
        return "released";
    case EventKind::printed:
        return "printed";
    case EventKind::left_out:
        return "left_out";
    case EventKind::tail_on_first:
        return "tail_on_first";
    case EventKind::tail_off_released:
        return "tail_off_released";
    case EventKind::handles_null:
        return "handles_null";
    }
    return "";
}

}  // namespace playground
