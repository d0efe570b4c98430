#include "page_session.hpp"

#include "playground_command.hpp"
#include "playground_picture.hpp"
#include "playground_text.hpp"

#include <algorithm>
#include <array>
#include <new>

namespace page {

namespace {

using playground::append_number;

// Between the cost's figures: a middle dot, escaped as the JSON is ASCII.
constexpr std::string_view cost_separator = R"( \u00b7 )";

// The most bytes that each part of a step takes as JSON, from the bounds of a
// step: at most max_events_per_call events and as many trace lines for each
// call of a list operation, at most eight calls (`demo`'s seven and its
// release of the list), one value or release line for each node, and a few
// lines of the playground's own. Every line of a step is printable ASCII (the
// session quotes the learner's other bytes as \xHH), which JSON escaping
// keeps as it is but for '"' and '\': it at most doubles.
constexpr std::size_t escaped_bytes(std::size_t text_bytes)
{
    return 2 * text_bytes + 2;  // and the quotes
}

constexpr std::size_t number_bytes = 20;  // a std::size_t; an int takes 11
constexpr std::size_t int_bytes = 11;     // -2147483648
constexpr std::size_t most_calls = 8;
constexpr std::size_t most_events = most_calls * playground::max_events_per_call;
constexpr std::size_t longest_line = playground::longest_line_bytes;
constexpr std::size_t longest_trace = playground::longest_trace_bytes;
constexpr std::size_t longest_node_line = playground::longest_node_line_bytes;
constexpr std::size_t longest_name = 32;  // a pointer's name in linked_list.cpp
constexpr std::size_t longest_kind = 17;  // "tail_off_released"
// Beside its trace lines, a call writes at most an echo, a note, a cost line
// and the picture; `help` writes its heading, the table and a closing line,
// and a rejected line its error.
constexpr std::size_t lines_per_call = 8;
constexpr std::size_t other_lines = most_calls * lines_per_call + playground::commands.size() + 3;
// `demo` writes eight value and release lines of its own.
constexpr std::size_t demo_node_lines = 8;

constexpr std::size_t line_json_bytes(std::size_t text_json_bytes)
{
    return std::string_view(R"({"kind":"picture","text":},)").size() + text_json_bytes;
}

constexpr std::size_t node_json_bytes =
    std::string_view(R"({"position":,"value":,"new":false})").size() + number_bytes + int_bytes;

// A moment's key: "p20", "more", "n32", or null.
constexpr std::size_t key_bytes = 6;

// The cost so far: three figures and the words between them.
constexpr std::size_t cost_text_bytes = 3 * (number_bytes + 4) + 64;

constexpr std::size_t pointer_json_bytes =
    std::string_view(R"({"name":,"whose":,"node":},)").size() + escaped_bytes(longest_name) +
    escaped_bytes(playground::longest_whose_bytes) + key_bytes;

constexpr std::size_t moment_json_bytes =
    std::string_view(R"({"added":[],"links":[],"released":[],"detached":[],"pointers":[],)"
                     R"("cost_text":""})")
        .size() +
    playground::max_detached_per_moment * (key_bytes + 1) +
    playground::max_pointers_per_moment * pointer_json_bytes + cost_text_bytes;

// A change is one of {"key":K,"value":V}, {"from":K,"to":K} or K.
constexpr std::size_t change_json_bytes =
    std::string_view(R"({"key":,"value":},)").size() + key_bytes + int_bytes;

constexpr std::size_t event_json_bytes =
    std::string_view(R"({"kind":"","line":,"node":,"left_out":,"left_out_moves":,"text":,)"
                     R"("moment":},)")
        .size() +
    longest_kind + int_bytes + node_json_bytes + 2 * number_bytes + escaped_bytes(longest_trace) +
    moment_json_bytes;

constexpr std::size_t call_json_bytes =
    std::string_view(R"({"cost":{"links_followed":,"nodes_allocated":,"nodes_released":},)"
                     R"("events":[]},)")
        .size() +
    3 * number_bytes + playground::max_changes_per_call * change_json_bytes;

// The page draws no more than the picture of a script does.
constexpr std::size_t list_json_bytes =
    std::string_view(R"({"length":,"values":[],"more":,"tail":,"tail_value":,)"
                     R"("tail_on_last":false,"picture":[,]})")
        .size() +
    3 * number_bytes + int_bytes + playground::picture_whole_up_to * (int_bytes + 1) +
    2 * escaped_bytes(longest_line);

// The summed cost's figures and the order's words.
constexpr std::size_t summary_bytes = cost_text_bytes + longest_trace;

constexpr std::size_t step_json_bytes =
    std::string_view(R"({"outcome":"out_of_memory","lines":[],"list":,"calls":[],)"
                     R"("cost_text":"","order":""})")
        .size() +
    list_json_bytes + summary_bytes;

// A value or release line is digits, letters and spaces, kept as they are.
constexpr std::size_t node_line_json_bytes = line_json_bytes(longest_node_line + 2);

// An error line holds its text, then its line's number and its message again.
constexpr std::size_t error_line_json_bytes =
    line_json_bytes(2 * escaped_bytes(longest_line)) +
    std::string_view(R"(,"line_number":,"message":)").size() + number_bytes;

// The longest answer: a call keeps at most kept_output_lines of its value or
// release lines, then a cut line, shorter than they are, so that no step's
// answer is longer, however long the list is.
constexpr std::size_t answer_bytes =
    step_json_bytes + (playground::kept_output_lines + 1 + demo_node_lines) * node_line_json_bytes +
    most_events * line_json_bytes(escaped_bytes(longest_trace)) +
    other_lines * error_line_json_bytes + most_calls * call_json_bytes +
    most_events * event_json_bytes;

// A refused line's answer: its error line and the list.
constexpr std::size_t refusal_bytes = step_json_bytes + error_line_json_bytes;

const char* outcome_name(playground::LineOutcome outcome)
{
    switch (outcome) {
    case playground::LineOutcome::valid:
        return "valid";
    case playground::LineOutcome::rejected:
        return "rejected";
    case playground::LineOutcome::quit:
        return "quit";
    case playground::LineOutcome::out_of_memory:
        return "out_of_memory";
    }
    return "valid";
}

// Each of these appends to `out` within the storage it holds already.

void append_node(std::string& out, const playground::NodeRef& node)
{
    if (node.place == playground::NodeRef::Place::none) {
        out += "null";
        return;
    }
    out += R"({"position":)";
    append_number(out, node.position);
    out += R"(,"value":)";
    append_number(out, node.value);
    out += R"(,"new":)";
    out += node.place == playground::NodeRef::Place::new_node ? "true}" : "false}";
}

// "p3", "more", "n1", or null.
void append_key(std::string& out, const playground::NodeKey& key)
{
    switch (key.kind) {
    case playground::NodeKey::Kind::none:
        out += "null";
        return;
    case playground::NodeKey::Kind::drawn:
        out += R"("p)";
        break;
    case playground::NodeKey::Kind::beyond:
        out += R"("more")";
        return;
    case playground::NodeKey::Kind::added:
        out += R"("n)";
        break;
    }
    append_number(out, key.number);
    out += '"';
}

void append_moment(
    std::string& out,
    const playground::Step& step,
    const playground::Moment& moment,
    std::string& scratch)
{
    using Kind = playground::Change::Kind;
    const auto changes = [&](Kind kind, auto append) {
        bool first = true;
        for (std::size_t index = 0; index < moment.change_count; ++index) {
            const playground::Change& change = step.changes[moment.first_change + index];
            if (change.kind == kind) {
                out += first ? "" : ",";
                first = false;
                append(change);
            }
        }
    };
    out += R"({"added":[)";
    changes(Kind::added, [&](const playground::Change& change) {
        out += R"({"key":)";
        append_key(out, change.node);
        out += R"(,"value":)";
        append_number(out, change.value);
        out += '}';
    });
    out += R"(],"links":[)";
    changes(Kind::link, [&](const playground::Change& change) {
        out += R"({"from":)";
        append_key(out, change.node);
        out += R"(,"to":)";
        append_key(out, change.next);
        out += '}';
    });
    out += R"(],"released":[)";
    changes(
        Kind::released, [&](const playground::Change& change) { append_key(out, change.node); });
    out += R"(],"detached":[)";
    for (std::size_t index = 0; index < moment.detached_count; ++index) {
        out += index > 0 ? "," : "";
        append_key(out, step.detached[moment.first_detached + index]);
    }
    out += R"(],"pointers":[)";
    for (std::size_t index = 0; index < moment.pointer_count; ++index) {
        const playground::MomentPointer& pointer = step.pointers[moment.first_pointer + index];
        out += index > 0 ? "," : "";
        out += R"({"name":)";
        append_json_string(out, pointer.name);
        out += R"(,"whose":)";
        scratch.clear();
        playground::append_whose(scratch, pointer);
        append_json_string(out, scratch);
        out += R"(,"node":)";
        append_key(out, pointer.node);
        out += '}';
    }
    out += R"(],"cost_text":")";
    playground::append_cost_figures(out, moment.cost, cost_separator);
    out += R"("})";
}

void append_event(
    std::string& out,
    const playground::Step& step,
    const playground::TraceEvent& event,
    std::string& scratch)
{
    out += R"({"kind":")";
    out += playground::kind_name(event.kind);
    out += R"(","line":)";
    append_number(out, event.line);
    out += R"(,"node":)";
    append_node(out, event.node);
    if (event.kind == playground::EventKind::left_out) {
        out += R"(,"left_out":)";
        append_number(out, event.left_out);
        out += R"(,"left_out_moves":)";
        append_number(out, event.left_out_moves);
    }
    out += R"(,"text":)";
    scratch.clear();
    playground::append_description(scratch, event);
    append_json_string(out, scratch);
    out += R"(,"moment":)";
    append_moment(out, step, event.moment, scratch);
    out += '}';
}

// The step's lines, after `written` lines of the same array.
void append_lines(std::string& out, const playground::Step& step, std::size_t written)
{
    for (const playground::Line& line : step.lines) {
        if (written++ > 0) {
            out += ',';
        }
        out += R"({"kind":")";
        out += playground::kind_name(line.kind);
        out += R"(","text":)";
        append_json_string(out, step.line_text(line));
        if (line.kind == playground::LineKind::error) {
            out += R"(,"line_number":)";
            append_number(out, step.line_number);
            out += R"(,"message":)";
            append_json_string(out, step.line_text(line).substr(line.message));
        }
        out += '}';
    }
}

void append_calls(std::string& out, const playground::Step& step, std::string& scratch)
{
    for (const playground::Call& call : step.calls) {
        if (&call != step.calls.data()) {
            out += ',';
        }
        out += R"({"cost":{"links_followed":)";
        append_number(out, call.cost.links_followed);
        out += R"(,"nodes_allocated":)";
        append_number(out, call.cost.nodes_allocated);
        out += R"(,"nodes_released":)";
        append_number(out, call.cost.nodes_released);
        out += R"(},"events":[)";
        for (std::size_t index = 0; index < call.event_count; ++index) {
            if (index > 0) {
                out += ',';
            }
            append_event(out, step, step.events[call.first_event + index], scratch);
        }
        out += "]}";
    }
}

void write_list(std::string& out, const playground::DrawnList& list, std::string& scratch)
{
    out.clear();
    out += R"({"length":)";
    append_number(out, list.length);
    out += R"(,"values":[)";
    for (const int& value : list.values) {
        if (&value != list.values.data()) {
            out += ',';
        }
        append_number(out, value);
    }
    out += R"(],"more":)";
    append_number(out, list.more);
    out += R"(,"tail":)";
    append_number(out, list.tail_position);
    out += R"(,"tail_value":)";
    if (list.tail_position == 0) {
        out += "null";
    } else {
        append_number(out, list.tail_value);
    }
    out += R"(,"tail_on_last":)";
    out += list.tail_on_last ? "true" : "false";
    out += R"(,"picture":[)";
    scratch.clear();
    playground::append_head_line(scratch, list);
    append_json_string(out, scratch);
    out += ',';
    scratch.clear();
    playground::append_tail_line(scratch, list);
    append_json_string(out, scratch);
    out += "]}";
}

// The step's cost, its calls summed, and its order in words; both empty
// when the step called no list operation.
void append_summary(
    std::string& out, const playground::Step& step, const Session::ListFacts& before)
{
    out += R"(,"cost_text":")";
    if (step.calls.empty()) {
        out += R"(","order":"")";
        return;
    }
    playground::Cost total;
    for (const playground::Call& call : step.calls) {
        total.links_followed += call.cost.links_followed;
        total.nodes_allocated += call.cost.nodes_allocated;
        total.nodes_released += call.cost.nodes_released;
    }
    // Digits and words only, and the escaped middle dot.
    playground::append_cost_figures(out, total, cost_separator);
    out += R"(","order":")";
    playground::DrawnList facts;
    facts.length = before.length;
    facts.tail_on_last = before.tail_on_last;
    playground::append_order(out, step.command, facts, total);
    out += '"';
}

// A session whose steps hold their moments, which the page draws.
std::unique_ptr<playground::Session> drawing_session()
{
    auto session = std::make_unique<playground::Session>();
    session->set_moments(true);
    return session;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text)
{
    constexpr std::array<char, 16> hex_digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += '"';
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (character == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\u00";
            out += hex_digits.at(byte / 16);
            out += hex_digits.at(byte % 16);
        } else {
            out += character;
        }
    }
    out += '"';
}

Session::Session() : session_(drawing_session()), next_session_(drawing_session())
{
    answer_.reserve(answer_bytes);
    refusal_.reserve(refusal_bytes);
    list_.reserve(list_json_bytes);
    scratch_.reserve(longest_line);
    write_list(list_, playground::DrawnList{}, scratch_);
}

void Session::make_next_session()
{
    if (!next_session_) {
        next_session_ = drawing_session();
    }
}

const std::string& Session::run_line(std::string_view line)
{
    try {
        make_next_session();
    } catch (const std::bad_alloc&) {
        write_step(refusal_, list_, session_->refuse_line());
        return refusal_;
    }
    const playground::Step& step = session_->run_line(line);
    if (step.outcome == playground::LineOutcome::quit) {
        return quit(step);
    }
    write_step(answer_, list_, step);
    before_ = {step.list.length, step.list.tail_on_last};
    return answer_;
}

const std::string& Session::try_line(std::string_view line)
{
    try {
        if (!trial_) {
            trial_ = drawing_session();
        }
        trial_->copy_from(*session_);
        // The trial's list goes into scratch storage, so that list_json()
        // still gives the session's own.
        trial_list_.reserve(list_json_bytes);
        write_step(answer_, trial_list_, trial_->run_line(line));
    } catch (const std::bad_alloc&) {
        // Nothing ran: the page asks nothing and runs the line for real.
        trial_.reset();
        answer_.clear();
        answer_ += R"({"outcome":"out_of_memory","lines":[],"list":)";
        answer_ += list_;
        answer_ += R"(,"calls":[],"cost_text":"","order":""})";
    }
    return answer_;
}

std::string Session::demo_json() const
{
    std::string json = "[";
    if (session_->demo_clears_first()) {
        append_json_string(json, playground::spec_of(playground::CommandKind::clear).name);
    }
    for (const std::string_view line : playground::demo_script) {
        json += json.size() == 1 ? "" : ",";
        append_json_string(json, line);
    }
    json += ']';
    return json;
}

void Session::write_step(std::string& out, std::string& list, const playground::Step& step)
{
    write_list(list, step.list, scratch_);
    out.clear();
    out += R"({"outcome":")";
    out += outcome_name(step.outcome);
    out += R"(","lines":[)";
    append_lines(out, step, 0);
    out += R"(],"list":)";
    out += list;
    out += R"(,"calls":[)";
    append_calls(out, step, scratch_);
    out += "]";
    append_summary(out, step, before_);
    out += "}";
}

// The release lines belong to the quit step: the finished session's lines
// follow the quit's own. The session's step is reused by finish(), so the
// quit's lines are written first.
const std::string& Session::quit(const playground::Step& step)
{
    answer_.clear();
    answer_ += R"({"outcome":"quit","lines":[)";
    append_lines(answer_, step, 0);
    const std::size_t quit_lines = step.lines.size();
    const playground::Step& finished = session_->finish();
    append_lines(answer_, finished, quit_lines);
    write_list(list_, finished.list, scratch_);
    // `quit` calls no list operation, and the release at the end of a
    // session is no command's.
    answer_ += R"(],"list":)";
    answer_ += list_;
    answer_ += R"(,"calls":[],"cost_text":"","order":""})";
    session_ = std::move(next_session_);
    before_ = {};
    return answer_;
}

std::string commands_json()
{
    std::string json = "[";
    for (const playground::CommandSpec& command : playground::commands) {
        json += json.size() == 1 ? "" : ",";
        json += R"({"name":)";
        append_json_string(json, command.name);
        json += R"(,"usage":)";
        append_json_string(json, command.usage);
        json += R"(,"description":)";
        append_json_string(json, command.description);
        json += R"(,"changes_list":)";
        json += command.changes_list ? "true}" : "false}";
    }
    json += ']';
    return json;
}

std::string parsed_line_json(std::string_view line)
{
    const playground::ParsedLine parsed = playground::parse_line(line);
    if (parsed.kind == playground::ParsedLine::Kind::skip) {
        return R"({"kind":"skip"})";
    }
    if (parsed.kind == playground::ParsedLine::Kind::error) {
        return R"({"kind":"error"})";
    }
    // The command's name as the table gives it first: `exit` reads as `quit`.
    std::string json = R"({"kind":"command","command":)";
    append_json_string(json, playground::spec_of(parsed.command.kind).name);
    json += R"(,"value":)";
    append_number(json, parsed.command.value);
    json += R"(,"position":)";
    append_number(json, parsed.command.position);
    json += '}';
    return json;
}

}  // namespace page
