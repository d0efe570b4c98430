// Feeds arbitrary bytes to a playground session through its line reader, as
// the program does with a script, writes each step as the program does, and
// checks every line against a std::vector<int> model: everything the step
// prints (the echo, the operation's lines, a note exactly when one is due,
// the picture), the list, its length and the tail's position; that a
// rejected line gets exactly one printable error line and changes nothing;
// that every step is flushed; and at the end the release lines and that
// every allocation was given back. Half of the inputs run in trace mode, and
// half, across those, record the moments that the page draws. Every call's
// cost is checked against the model's, its events against the bound, the
// nodes they name against the list before the step, its moments when
// recorded (applied to the list before the step as the page draws it, they
// give the list after it, and every key and pointer names a node of the
// step), and in trace mode its trace and cost lines. Without the trace or
// the moments, and at the end, a step keeps no events.
//
// An input holds up to thousands of lines, so the checks of one step cost no
// more than the step itself: the expected text is built in reused storage,
// and after each step only the nodes that a picture draws are compared with
// the model (the whole list where it is short, at the end, and through every
// `display`, whose lines are all checked).
#include "allocation_counter.hpp"
#include "linked_list.hpp"
#include "list_test_support.hpp"
#include "moment_check.hpp"
#include "playground_command.hpp"
#include "playground_line_reader.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using playground::CommandKind;
using playground::LineKind;
using playground::LineOutcome;
using playground::NodeRef;
using playground::ParsedLine;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::cerr << "list_playground_fuzzer: " << what << '\n';
        std::abort();
    }
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// `text` without the spaces and tabs around it, as a command's echo shows it.
std::string_view without_blanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of printable ASCII, ended.
bool is_one_printable_line(std::string_view text)
{
    if (text.empty() || text.back() != '\n') {
        return false;
    }
    text.remove_suffix(1);
    return std::all_of(text.begin(), text.end(), [](char character) {
        return character >= ' ' && character <= '~';
    });
}

void append_number(std::string& text, long long number)
{
    std::array<char, 24> digits{};
    const std::to_chars_result end =
        std::to_chars(digits.data(), digits.data() + digits.size(), number);
    text.append(digits.data(), static_cast<std::size_t>(end.ptr - digits.data()));
}

void append_release_line(std::string& text, int value)
{
    text += " memory is free for node with data ";
    append_number(text, value);
    text += '\n';
}

// Storage for what a step prints, kept from step to step.
constexpr std::size_t step_text_capacity = std::size_t{64} * 1024;

// What a step must print: `before`, then a note line when `note`, then `after`.
struct Expected {
    std::string before;
    bool note = false;
    std::string after;

    void clear()
    {
        before.clear();
        note = false;
        after.clear();
    }
};

// The list as a vector and the tail handle as a position (0: null), with the
// playground's rules written out again independently of the session.
class Model {
public:
    // Forgets the costs of the line before.
    void begin_line() { costs_.clear(); }

    // Runs a command on the model and writes what the session must print.
    void run(const playground::Command& command, std::string_view text, Expected& expected)
    {
        expected.clear();
        expected.before += "> ";
        expected.before += text;
        expected.before += '\n';
        if (change(command, expected)) {
            draw(expected.after);
        }
    }

    // Empties the list; appends its release lines, last node first.
    void release(std::string& lines)
    {
        for (auto value = values_.rbegin(); value != values_.rend(); ++value) {
            append_release_line(lines, *value);
        }
        values_.clear();
        tail_ = 0;
    }

    [[nodiscard]] const std::vector<int>& values() const { return values_; }
    [[nodiscard]] std::size_t tail() const { return tail_; }
    // What each list operation of the line must cost, in order.
    [[nodiscard]] const std::vector<playground::Cost>& costs() const { return costs_; }

private:
    // Links followed by a walk to the node before `position` (2 or more):
    // position - 2, unless the list ends first.
    [[nodiscard]] std::size_t walk_to_predecessor(int position) const
    {
        return std::min(static_cast<std::size_t>(position) - 2, values_.size());
    }

    // Releasing the chain reverses it, then releases it from its far end.
    void cost_release()
    {
        const std::size_t length = values_.size();
        costs_.push_back({length > 1 ? 2 * (length - 1) : 0, 0, length});
    }

    // Changes the model and appends the operation's lines; tells whether the
    // command draws a picture.
    bool change(const playground::Command& command, Expected& expected)
    {
        switch (command.kind) {
        case CommandKind::head:
            costs_.push_back({0, 1, 0});
            values_.insert(values_.begin(), command.value);
            ++tail_;  // from null onto the only node, or along with its node
            return true;
        case CommandKind::tail:
            append(command.value, expected);
            return true;
        case CommandKind::at:
            insert(command.value, command.position, expected);
            return true;
        case CommandKind::delete_node:
            remove(command.position, expected);
            return true;
        case CommandKind::display:
            costs_.push_back({values_.size(), 0, 0});
            for (const int shown : values_) {
                append_number(expected.before, shown);
                expected.before += '\n';
            }
            return true;
        case CommandKind::clear:
            cost_release();
            release(expected.before);
            return true;
        case CommandKind::demo:
            demo(expected);
            return false;
        case CommandKind::trace:
            return false;
        case CommandKind::help:
            if (help_.empty()) {
                help_ = playground::help_text();
            }
            expected.before += help_;
            return false;
        case CommandKind::quit:
            return false;
        }
        return false;
    }

    void append(int value, Expected& expected)
    {
        if (tail_ == 0) {
            costs_.push_back({});
            expected.note = true;
            return;
        }
        costs_.push_back({values_.size() - tail_, 1, 0});
        expected.note = tail_ != values_.size();  // walked on from a stale tail
        values_.push_back(value);
        tail_ = values_.size();
    }

    void insert(int value, int position, Expected& expected)
    {
        const bool fits = in_range(position, values_.size() + 1);
        costs_.push_back(
            {position >= 2 ? walk_to_predecessor(position) : 0, fits ? std::size_t{1} : 0, 0});
        if (!fits) {
            expected.note = true;
            return;
        }
        const auto place = static_cast<std::size_t>(position);
        values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(place - 1), value);
        if (values_.size() == 1 || place <= tail_) {
            ++tail_;
        }
    }

    void remove(int position, Expected& expected)
    {
        const bool fits = in_range(position, values_.size());
        costs_.push_back(
            {position >= 2 && !values_.empty() ? walk_to_predecessor(position) : 0,
             0,
             fits ? std::size_t{1} : 0});
        if (!fits) {
            expected.note = true;
            return;
        }
        const auto place = static_cast<std::size_t>(position);
        append_release_line(expected.before, values_.at(place - 1));
        values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place - 1));
        if (place == tail_) {
            expected.note = true;  // the tail handle moves
            tail_ = values_.size();
        } else if (place < tail_) {
            --tail_;
        }
    }

    void demo(Expected& expected)
    {
        if (!values_.empty()) {
            cost_release();
        }
        release(expected.before);
        if (demo_lines_.front().kind != ParsedLine::Kind::command) {
            for (std::size_t index = 0; index < demo_script.size(); ++index) {
                playground::parse_line(demo_script.at(index), demo_lines_.at(index));
            }
        }
        for (const ParsedLine& parsed : demo_lines_) {
            run(parsed.command, parsed.text, step_);
            check(!step_.note, "the demonstration broke a precondition");
            expected.before += step_.before;
            expected.before += step_.after;
        }
    }

    // The picture, drawn from the model.
    void draw(std::string& text) const
    {
        const std::size_t drawn = values_.size() > 20 ? 16 : values_.size();
        text += "head";
        for (std::size_t index = 0; index < drawn; ++index) {
            text += " -> [";
            append_number(text, values_[index]);
            text += ']';
        }
        if (drawn < values_.size()) {
            text += " -> (";
            append_number(text, static_cast<long long>(values_.size() - drawn));
            text += " more)";
        }
        text += " -> null\ntail -> ";
        if (tail_ == 0) {
            text += "null\n";
            return;
        }
        text += '[';
        append_number(text, values_.at(tail_ - 1));
        text += "] (node ";
        append_number(text, static_cast<long long>(tail_));
        text += " of ";
        append_number(text, static_cast<long long>(values_.size()));
        if (tail_ != values_.size()) {
            text += ", not the last node";
        }
        text += ")\n";
    }

    static bool in_range(int position, std::size_t last)
    {
        return position >= 1 && static_cast<std::size_t>(position) <= last;
    }

    static constexpr std::array<std::string_view, 7> demo_script{
        "head 10", "tail 22", "tail 32", "at 1 2", "display", "delete 3", "display"};

    std::vector<int> values_;
    std::size_t tail_ = 0;
    Expected step_;  // the output of one step of the demonstration
    std::vector<playground::Cost> costs_;
    // Read once an input needs them.
    std::string help_;
    std::array<ParsedLine, demo_script.size()> demo_lines_;
};

// parse_line for the lines that ran no command, with their errors kept:
// fuzzed inputs repeat their lines, and an error costs the parser its message
// (and, for an unknown command, the search for the nearest name), which the
// session has paid for the line already.
class Parser {
public:
    // What parse_line reads in `line`; valid until the next call.
    const ParsedLine& parse(std::string_view line)
    {
        const std::size_t hash = std::hash<std::string_view>{}(line);
        Rejected& kept = rejected_.at(hash % rejected_.size());
        if (kept.parsed.kind == ParsedLine::Kind::error && kept.hash == hash && kept.line == line) {
            return kept.parsed;
        }
        playground::parse_line(line, last_);
        if (last_.kind != ParsedLine::Kind::error) {
            return last_;
        }
        kept.hash = hash;
        kept.line = line;
        std::swap(kept.parsed, last_);  // each keeps its storage for a later message
        return kept.parsed;
    }

private:
    struct Rejected {
        std::size_t hash = 0;
        std::string line;
        ParsedLine parsed;  // an error, or nothing kept yet
    };

    std::array<Rejected, 64> rejected_;  // by the line's hash; a later line takes the place
    ParsedLine last_;
};

// As many nodes as a picture draws at most.
constexpr std::size_t checked_nodes = 20;

struct FirstNodes {
    std::array<const Node*, checked_nodes> nodes{};
    std::size_t count = 0;

    bool operator==(const FirstNodes& other) const
    {
        return count == other.count &&
               std::equal(nodes.begin(), nodes.begin() + count, other.nodes.begin());
    }
};

FirstNodes first_nodes(const Node* head)
{
    FirstNodes first;
    for (; head != nullptr && first.count < checked_nodes; head = head->next.get()) {
        first.nodes.at(first.count++) = head;
    }
    return first;
}

// Compares the list with the model: its first nodes after every step, the
// whole of it while it is short and when `whole`.
void check_list(const playground::Session& session, const Model& model, bool whole)
{
    const std::vector<int>& values = model.values();
    check(session.length() == values.size(), "length differs from the model");
    check(session.tail_position() == model.tail(), "tail differs from the model");
    const std::size_t compared = whole ? values.size() : std::min(values.size(), 2 * checked_nodes);
    const Node* node = session.head();
    for (std::size_t index = 0; index < compared; ++index, node = node->next.get()) {
        check(node != nullptr && node->data == values[index], "list differs from the model");
    }
    if (compared == values.size()) {
        check(node == nullptr, "list is longer than the model");
    }
}

void check_output(std::string_view actual, const Expected& expected)
{
    check(starts_with(actual, expected.before), "the step printed other lines");
    actual.remove_prefix(expected.before.size());
    if (expected.note) {
        const std::size_t end = actual.find('\n');
        check(end != std::string_view::npos, "the note is missing");
        const std::string_view note = actual.substr(0, end + 1);
        check(
            starts_with(note, "note: ") && is_one_printable_line(note), "the note is no note line");
        actual.remove_prefix(note.size());
    }
    check(actual == expected.after, "the step printed another picture");
}

// A node named by an event: where it was when its call began.
void check_node(const NodeRef& node, const std::vector<int>& values)
{
    if (node.place == NodeRef::Place::listed) {
        check(
            node.position >= 1 && node.position <= values.size() &&
                values[node.position - 1] == node.value,
            "an event names a node that was not there");
    }
}

// What the list's code did in the step: each call within the bound and at the
// model's cost, its events naming nodes of the list as it was (`values`, the
// model before the step, when given; not for demo, whose calls each begin
// afresh), and in trace mode a trace line for each event and a cost line for
// each call, counting `passed_on`, the lines that the step passed on.
void check_calls(
    const playground::Step& step,
    const Model& model,
    const std::vector<int>* values,
    bool traced,
    const std::vector<LineKind>& passed_on)
{
    const std::vector<playground::Cost>& costs = model.costs();
    check(step.calls.size() == costs.size(), "the step made other calls");
    std::size_t events = 0;
    for (std::size_t index = 0; index < costs.size(); ++index) {
        const playground::Call& call = step.calls[index];
        check(
            call.cost.links_followed == costs[index].links_followed &&
                call.cost.nodes_allocated == costs[index].nodes_allocated &&
                call.cost.nodes_released == costs[index].nodes_released,
            "a call cost other than the model says");
        check(call.event_count <= playground::max_events_per_call, "a call kept too many events");
        check(call.first_event == events, "a call's events are not where it says");
        events += call.event_count;
    }
    check(events == step.events.size(), "the step holds events of no call");
    for (const playground::TraceEvent& event : step.events) {
        if (values == nullptr) {
            break;
        }
        const bool playground_move = event.kind == playground::EventKind::tail_on_first ||
                                     event.kind == playground::EventKind::tail_off_released;
        if (playground_move) {
            // Where the tail handle is after the step.
            check(
                event.node.position == model.tail() &&
                    (model.tail() == 0 || model.values()[model.tail() - 1] == event.node.value),
                "the playground's move names another node");
            continue;
        }
        check_node(event.node, *values);
        check_node(event.target, *values);
        check_node(event.owner_node, *values);
    }
    std::size_t trace_lines = 0;
    std::size_t cost_lines = 0;
    const auto count = [&](LineKind kind) {
        trace_lines += kind == LineKind::trace ? 1 : 0;
        cost_lines += kind == LineKind::cost ? 1 : 0;
    };
    std::for_each(passed_on.begin(), passed_on.end(), count);
    for (const playground::Line& line : step.lines) {
        count(line.kind);
    }
    check(trace_lines == (traced ? step.events.size() : 0), "the trace lines are not the events");
    check(cost_lines == (traced ? step.calls.size() : 0), "the cost lines are not the calls");
}

// Appends the step's first `count` lines as the program writes them to
// standard output, without the trace's own lines, and to standard error.
void append_without_trace(
    const playground::Step& step, std::size_t count, std::string& output, std::string& errors)
{
    for (std::size_t index = 0; index < count; ++index) {
        const playground::Line& line = step.lines[index];
        if (line.kind == LineKind::trace || line.kind == LineKind::cost) {
            continue;
        }
        std::string& text = line.kind == LineKind::error ? errors : output;
        text += step.line_text(line);
        text += '\n';
    }
}

// Takes `part` off the front of `text` when it is there.
bool take_prefix(std::string_view& text, std::string_view part)
{
    if (!starts_with(text, part)) {
        return false;
    }
    text.remove_prefix(part.size());
    return true;
}

// Compared piece by piece: many lines of a fuzzed input are rejected, and
// building the expected line would allocate for each of them.
void check_error(std::string_view error, std::size_t line_number, std::string_view parser_error)
{
    std::array<char, 24> digits{};
    const std::to_chars_result end =
        std::to_chars(digits.data(), digits.data() + digits.size(), line_number);
    const std::string_view number(digits.data(), static_cast<std::size_t>(end.ptr - digits.data()));
    std::string_view rest = error;
    check(
        take_prefix(rest, "list_playground: line ") && take_prefix(rest, number) &&
            take_prefix(rest, ": ") && take_prefix(rest, parser_error) && rest == "\n",
        "the error line is not the parser's");
    check(
        is_one_printable_line(error) && error.find("; expected ") != std::string_view::npos,
        "the error is not one printable line saying what was expected");
}

// A UTF-8 byte order mark, which the session skips before the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// What a session and its model hold as the input goes on. As the program
// does, the session passes a long step's lines on while it runs, and they
// are written and checked with the rest of the step.
struct Run final : playground::LineOutlet {
    Run(bool traced, bool moments, std::ostream& written_out, std::ostream& written_errors)
        : session(playground::Echo::on, traced ? playground::Trace::on : playground::Trace::off),
          trace_on(traced), out(written_out), error_stream(written_errors)
    {
        session.set_line_outlet(this);
        session.set_moments(moments);
    }

    void take_lines(const playground::Step& step, std::size_t count) override
    {
        playground::write_lines(step, count, out, error_stream);
        append_without_trace(step, count, output, errors);
        for (std::size_t index = 0; index < count; ++index) {
            passed_on.push_back(step.lines[index].kind);
        }
    }

    // Writes the rest of the step.
    void write_step(const playground::Step& step)
    {
        playground::write_step(step, out, error_stream);
        append_without_trace(step, step.lines.size(), output, errors);
    }

    playground::Session session;
    Model model;
    Parser parser;
    Expected expected;
    bool trace_on;
    std::ostream& out;
    std::ostream& error_stream;
    std::string output;  // what the step wrote to standard output, but the trace's lines
    std::string errors;  // what it wrote to standard error
    std::vector<LineKind> passed_on;  // the kinds of the lines passed on in the step
    std::vector<int> before;
    playground::DrawnList drawn;  // the list before the step, as the page draws it
};

// A line that ran `command`, whose text without its surrounding blanks is
// `text`: the echo, checked against `text`, shows that the session read the
// line that the model runs.
void check_command(
    Run& run,
    const playground::Step& step,
    const playground::Command& command,
    std::string_view text,
    bool positions_known)
{
    run.model.run(command, text, run.expected);
    check_output(run.output, run.expected);
    check(run.errors.empty(), "a valid line wrote an error");
    check(
        step.outcome ==
            (command.kind == CommandKind::quit ? LineOutcome::quit : LineOutcome::valid),
        "a valid line's outcome is wrong");
    const bool single_call = command.kind != CommandKind::demo;
    check_calls(
        step,
        run.model,
        positions_known && single_call ? &run.before : nullptr,
        run.trace_on,
        run.passed_on);
    if (command.kind == CommandKind::trace) {
        run.trace_on = command.on;
    }
}

// A skipped or rejected line: no output but its one error line, no change.
void check_no_command(
    const Run& run,
    const playground::Step& step,
    const ParsedLine& parsed,
    std::size_t line_number,
    const FirstNodes& nodes,
    std::size_t length,
    std::size_t tail)
{
    const bool rejected = parsed.kind == ParsedLine::Kind::error;
    check(
        step.outcome == (rejected ? LineOutcome::rejected : LineOutcome::valid),
        "a skipped or rejected line's outcome is wrong");
    check(run.output.empty(), "a skipped or rejected line printed something");
    check(step.calls.empty(), "a skipped or rejected line called the list");
    check(
        first_nodes(run.session.head()) == nodes && run.session.length() == length &&
            run.session.tail_position() == tail,
        "a skipped or rejected line changed the list");
    if (rejected) {
        check_error(run.errors, line_number, parsed.error);
    } else {
        check(run.errors.empty(), "a skipped line wrote an error");
    }
}

void check_end(Run& run)
{
    check_list(run.session, run.model, true);
    run.output.clear();
    run.errors.clear();
    run.passed_on.clear();
    const playground::Step& finished = run.session.finish();
    run.write_step(finished);
    std::string released;
    run.model.release(released);
    check(run.output == released, "the end released other lines");
    check(
        run.passed_on.size() + finished.lines.size() ==
            static_cast<std::size_t>(std::count(released.begin(), released.end(), '\n')),
        "the end wrote lines of the trace");
    check(finished.events.empty(), "the end kept events that nothing shows");
}

// Standard error as the steps write it: Run::errors holds each step's error
// lines for the checks, so the written copy is not kept, where it would grow
// with every rejected line of the input.
class Discard final : public std::streambuf {
protected:
    int_type overflow(int_type character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

void run_session(
    playground::LineReader& reader, bool traced, bool moments, list_test::FlushRecorder& written)
{
    std::ostream out(&written);
    Discard discarded;
    std::ostream error_stream(&discarded);
    Run run(traced, moments, out, error_stream);
    std::size_t line_number = 0;
    while (const std::optional<std::string_view> line = reader.next()) {
        ++line_number;
        std::string_view text = *line;
        if (line_number == 1 && text.size() <= playground::max_line_bytes &&
            starts_with(text, byte_order_mark)) {
            text.remove_prefix(byte_order_mark.size());
        }
        const FirstNodes nodes = first_nodes(run.session.head());
        const std::size_t length = run.session.length();
        const std::size_t tail = run.session.tail_position();
        // The list before the step, to check the nodes that the events name:
        // for short lists only, so that a check costs no more than the step.
        const bool positions_known = run.model.values().size() <= 2 * checked_nodes;
        if (positions_known) {
            run.before = run.model.values();
        }

        written.clear();
        run.output.clear();
        run.errors.clear();
        run.passed_on.clear();
        const playground::Step& step = run.session.run_line(*line);
        run.write_step(step);
        check(
            run.trace_on || moments || step.events.empty(),
            "a step kept events that neither its trace nor its moments show");
        check(
            !moments || moment_check::problems(run.drawn, step).empty(),
            "the moments, applied to the list before, do not give the list after");
        if (moments) {
            run.drawn = step.list;
        }
        check(written.all_flushed(), "the step left output unflushed");
        check(run.session.line_number() == line_number, "the line number is off");

        run.model.begin_line();
        // The line is parsed again only when the session ran no command: a
        // command's parse is the session's, which its echo vouches for, and
        // most lines of an input are commands.
        if (step.ran_command) {
            check_command(run, step, step.command, without_blanks(text), positions_known);
        } else {
            const ParsedLine& parsed = run.parser.parse(text);
            check(parsed.kind != ParsedLine::Kind::command, "a command was not run");
            check_no_command(run, step, parsed, line_number, nodes, length, tail);
        }
        check_list(run.session, run.model, false);
        if (step.outcome == LineOutcome::quit) {
            break;
        }
    }
    check_end(run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What the steps print is recorded in storage kept for the whole run,
    // taken before the first input's allocations are counted: under
    // AddressSanitizer, a new 64 KB for every input took a fifth of a run.
    static list_test::FlushRecorder written(step_text_capacity);
    written.clear();
    const std::size_t allocations_before = allocation_counter::allocations();
    const std::size_t releases_before = allocation_counter::deallocations();
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the fuzzer's interface
        std::stringbuf input(std::string(data, data + size), std::ios::in);
        playground::LineReader reader(input);
        // Half of the inputs, as the fuzzer varies their length, in trace
        // mode, and half, across those, with the moments that the page draws.
        run_session(reader, size % 2 == 1, size % 4 >= 2, written);
    }
    check(
        allocation_counter::allocations() - allocations_before ==
            allocation_counter::deallocations() - releases_before,
        "allocations and releases do not balance");
    return 0;
}
