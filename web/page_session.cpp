#include "page_session.hpp"

#include "json_writer.hpp"

#include "playground_command.hpp"
#include "playground_picture.hpp"
#include "playground_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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
    std::string_view(R"({"name":,"whose":,"node":,"playground":true},)").size() +
    escaped_bytes(longest_name) + escaped_bytes(playground::longest_whose_bytes) + key_bytes;

// The chain holds each tracked node at most once, and the box of the rest.
constexpr std::size_t most_chain_keys = playground::max_tracked_nodes + 1;

constexpr std::size_t moment_json_bytes =
    std::string_view(R"({"added":[],"links":[],"released":[],"detached":[],"pointers":[],)"
                     R"("chain":[],"positions":[],"cost_text":""})")
        .size() +
    playground::max_detached_per_moment * (key_bytes + 1) +
    most_chain_keys * (key_bytes + 1 + number_bytes + 1) +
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
                     R"("cost_text":"","order":"",)"
                     R"("challenge":{"set":false,"end":"solved_over_budget","links":}})")
        .size() +
    number_bytes + list_json_bytes + summary_bytes;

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

const char* challenge_end_name(playground::ChallengeEnd end)
{
    switch (end) {
    case playground::ChallengeEnd::none:
        return "none";
    case playground::ChallengeEnd::solved:
        return "solved";
    case playground::ChallengeEnd::solved_over_budget:
        return "solved_over_budget";
    case playground::ChallengeEnd::not_solved:
        return "not_solved";
    }
    return "none";
}

// Each of these writes within the storage that the answer holds already.

void write_challenge(JsonWriter& json, bool set, playground::ChallengeEnd end, std::size_t links)
{
    json.key("challenge")
        .begin_object()
        .key("set")
        .boolean(set)
        .key("end")
        .plain_string(challenge_end_name(end));
    if (end != playground::ChallengeEnd::none) {
        json.key("links").number(links);
    }
    json.end_object();
}

void write_node(JsonWriter& json, const playground::NodeRef& node)
{
    if (node.place == playground::NodeRef::Place::none) {
        json.null();
        return;
    }
    json.begin_object()
        .key("position")
        .number(node.position)
        .key("value")
        .number(node.value)
        .key("new")
        .boolean(node.place == playground::NodeRef::Place::new_node)
        .end_object();
}

// "p3", "more", "n1", or null.
void write_key(JsonWriter& json, const playground::NodeKey& key, std::string& scratch)
{
    scratch.clear();
    switch (key.kind) {
    case playground::NodeKey::Kind::none:
        json.null();
        return;
    case playground::NodeKey::Kind::drawn:
        scratch += 'p';
        break;
    case playground::NodeKey::Kind::beyond:
        json.plain_string("more");
        return;
    case playground::NodeKey::Kind::added:
        scratch += 'n';
        break;
    }
    append_number(scratch, key.number);
    json.plain_string(scratch);
}

// The chain of each moment of a step, from the head along the links, and
// each of its nodes' positions in the list at that moment, for the words and
// the drawing. The moments' changes are applied in order to the list before
// the step. The box that stands for the nodes not drawn ("more") has no
// position; a node after it is as many places further on as the box stands
// for, unless its next leads back into the box: then it is somewhere among
// those nodes, and its position is null.
class MomentChain {
public:
    MomentChain(std::size_t drawn, std::size_t more) : more_(more)
    {
        using Kind = playground::NodeKey::Kind;
        for (std::uint32_t position = 1; position <= drawn && count_ < nodes_.size(); ++position) {
            add({Kind::drawn, position});
        }
        if (more > 0 && count_ < nodes_.size()) {
            add({Kind::beyond, 0});
        }
        for (std::size_t index = 0; index + 1 < count_; ++index) {
            nodes_.at(index).next = nodes_.at(index + 1).key;
        }
    }

    void apply(const playground::Step& step, const playground::Moment& moment)
    {
        using Kind = playground::Change::Kind;
        for (std::size_t index = 0; index < moment.change_count; ++index) {
            const playground::Change& change = step.changes[moment.first_change + index];
            if (change.kind == Kind::added) {
                add(change.node);
            } else if (Entry* const node = find(change.node); node != nullptr) {
                if (change.kind == Kind::link) {
                    node->next = change.next;
                } else {
                    node->released = true;
                }
            }
        }
        for (std::size_t index = 0; index < count_; ++index) {
            nodes_.at(index).detached = false;
        }
        for (std::size_t index = 0; index < moment.detached_count; ++index) {
            if (Entry* const node = find(step.detached[moment.first_detached + index])) {
                node->detached = true;
            }
        }
        playground::NodeKey head;
        for (std::size_t index = 0; index < moment.pointer_count; ++index) {
            const playground::MomentPointer& pointer = step.pointers[moment.first_pointer + index];
            if (pointer.name == "head") {
                head = pointer.node;
                break;
            }
        }
        follow(head);
    }

    // "chain": [key, ...], "positions": [position or null, ...]
    void write(JsonWriter& json, std::string& scratch) const
    {
        json.key("chain").begin_array();
        std::size_t box = length_;  // where the box is in the chain, if it is there
        for (std::size_t index = 0; index < length_; ++index) {
            const playground::NodeKey& key = chain_.at(index)->key;
            write_key(json, key, scratch);
            if (key.kind == playground::NodeKey::Kind::beyond && box == length_) {
                box = index;
            }
        }
        json.end_array().key("positions").begin_array();
        for (std::size_t index = 0; index < length_; ++index) {
            if (index < box) {
                json.number(index + 1);
            } else if (index == box || leads_into_box(*chain_.at(index), box)) {
                json.null();
            } else {
                json.number(index + more_);
            }
        }
        json.end_array();
    }

private:
    struct Entry {
        playground::NodeKey key;
        playground::NodeKey next;
        bool released = false;
        bool detached = false;
        bool in_chain = false;
    };

    void add(const playground::NodeKey& key)
    {
        if (count_ < nodes_.size()) {
            nodes_.at(count_++) = Entry{key, {}};
        }
    }

    Entry* find(const playground::NodeKey& key)
    {
        for (std::size_t index = 0; index < count_; ++index) {
            if (nodes_.at(index).key == key) {
                return &nodes_.at(index);
            }
        }
        return nullptr;
    }

    [[nodiscard]] bool leads_into_box(const Entry& entry, std::size_t box) const
    {
        for (std::size_t index = 0; index <= box; ++index) {
            if (chain_.at(index)->key == entry.next) {
                return true;
            }
        }
        return false;
    }

    // The chain ends at null, at a node apart from it (detached or
    // released), at a node not drawn, or where it comes back to itself.
    void follow(const playground::NodeKey& head)
    {
        for (std::size_t index = 0; index < count_; ++index) {
            nodes_.at(index).in_chain = false;
        }
        length_ = 0;
        for (Entry* node = find(head);
             node != nullptr && !node->released && !node->detached && !node->in_chain;
             node = find(node->next)) {
            node->in_chain = true;
            chain_.at(length_++) = node;
        }
    }

    std::array<Entry, most_chain_keys> nodes_{};
    std::size_t count_ = 0;
    std::array<const Entry*, most_chain_keys> chain_{};
    std::size_t length_ = 0;
    std::size_t more_ = 0;
};

void write_moment(
    JsonWriter& json,
    const playground::Step& step,
    const playground::Moment& moment,
    MomentChain& chain,
    std::string& scratch)
{
    using Kind = playground::Change::Kind;
    const auto changes = [&](Kind kind, auto write) {
        json.begin_array();
        for (std::size_t index = 0; index < moment.change_count; ++index) {
            const playground::Change& change = step.changes[moment.first_change + index];
            if (change.kind == kind) {
                write(change);
            }
        }
        json.end_array();
    };
    json.begin_object().key("added");
    changes(Kind::added, [&](const playground::Change& change) {
        json.begin_object().key("key");
        write_key(json, change.node, scratch);
        json.key("value").number(change.value).end_object();
    });
    json.key("links");
    changes(Kind::link, [&](const playground::Change& change) {
        json.begin_object().key("from");
        write_key(json, change.node, scratch);
        json.key("to");
        write_key(json, change.next, scratch);
        json.end_object();
    });
    json.key("released");
    changes(Kind::released, [&](const playground::Change& change) {
        write_key(json, change.node, scratch);
    });
    json.key("detached").begin_array();
    for (std::size_t index = 0; index < moment.detached_count; ++index) {
        write_key(json, step.detached[moment.first_detached + index], scratch);
    }
    json.end_array().key("pointers").begin_array();
    for (std::size_t index = 0; index < moment.pointer_count; ++index) {
        const playground::MomentPointer& pointer = step.pointers[moment.first_pointer + index];
        json.begin_object().key("name").string(pointer.name).key("whose");
        scratch.clear();
        playground::append_whose(scratch, pointer);
        json.string(scratch).key("node");
        write_key(json, pointer.node, scratch);
        if (pointer.whose == playground::Whose::playground) {
            json.key("playground").boolean(true);
        }
        json.end_object();
    }
    json.end_array();
    chain.apply(step, moment);
    chain.write(json, scratch);
    scratch.clear();
    playground::append_cost_figures(scratch, moment.cost, cost_separator);
    json.key("cost_text").plain_string(scratch).end_object();
}

void write_event(
    JsonWriter& json,
    const playground::Step& step,
    const playground::TraceEvent& event,
    MomentChain& chain,
    std::string& scratch)
{
    json.begin_object()
        .key("kind")
        .plain_string(playground::kind_name(event.kind))
        .key("line")
        .number(event.line)
        .key("node");
    write_node(json, event.node);
    if (event.kind == playground::EventKind::left_out) {
        json.key("left_out")
            .number(event.left_out)
            .key("left_out_moves")
            .number(event.left_out_moves);
    }
    scratch.clear();
    playground::append_description(scratch, event);
    json.key("text").string(scratch).key("moment");
    write_moment(json, step, event.moment, chain, scratch);
    json.end_object();
}

// The step's lines, as elements of the array open.
void write_lines(JsonWriter& json, const playground::Step& step)
{
    for (const playground::Line& line : step.lines) {
        json.begin_object()
            .key("kind")
            .plain_string(playground::kind_name(line.kind))
            .key("text")
            .string(step.line_text(line));
        if (line.kind == playground::LineKind::error) {
            json.key("line_number")
                .number(step.line_number)
                .key("message")
                .string(step.line_text(line).substr(line.message));
        }
        json.end_object();
    }
}

void write_calls(
    JsonWriter& json,
    const playground::Step& step,
    const Session::ListFacts& before,
    std::string& scratch)
{
    MomentChain chain(before.drawn, before.more);
    json.begin_array();
    for (const playground::Call& call : step.calls) {
        json.begin_object()
            .key("cost")
            .begin_object()
            .key("links_followed")
            .number(call.cost.links_followed)
            .key("nodes_allocated")
            .number(call.cost.nodes_allocated)
            .key("nodes_released")
            .number(call.cost.nodes_released)
            .end_object()
            .key("events")
            .begin_array();
        for (std::size_t index = 0; index < call.event_count; ++index) {
            write_event(json, step, step.events[call.first_event + index], chain, scratch);
        }
        json.end_array().end_object();
    }
    json.end_array();
}

void write_list(std::string& out, const playground::DrawnList& list, std::string& scratch)
{
    out.clear();
    JsonWriter json(out);
    json.begin_object().key("length").number(list.length).key("values").begin_array();
    for (const int value : list.values) {
        json.number(value);
    }
    json.end_array().key("more").number(list.more).key("tail").number(list.tail_position);
    json.key("tail_value");
    if (list.tail_position == 0) {
        json.null();
    } else {
        json.number(list.tail_value);
    }
    json.key("tail_on_last").boolean(list.tail_on_last).key("picture").begin_array();
    scratch.clear();
    playground::append_head_line(scratch, list);
    json.string(scratch);
    scratch.clear();
    playground::append_tail_line(scratch, list);
    json.string(scratch).end_array().end_object();
}

// The step's cost, its calls summed, and its order in words; both empty
// when the step called no list operation.
void write_summary(
    JsonWriter& json,
    const playground::Step& step,
    const Session::ListFacts& before,
    std::string& scratch)
{
    if (step.calls.empty()) {
        json.key("cost_text").plain_string("").key("order").plain_string("");
        return;
    }
    playground::Cost total;
    for (const playground::Call& call : step.calls) {
        total.links_followed += call.cost.links_followed;
        total.nodes_allocated += call.cost.nodes_allocated;
        total.nodes_released += call.cost.nodes_released;
    }
    scratch.clear();
    playground::append_cost_figures(scratch, total, cost_separator);
    json.key("cost_text").plain_string(scratch);
    playground::DrawnList facts;
    facts.length = before.length;
    facts.tail_on_last = before.tail_on_last;
    scratch.clear();
    playground::append_order(scratch, step.command, facts, total);
    json.key("order").string(scratch);
}

// A session whose steps hold their moments, which the page draws.
std::unique_ptr<playground::Session> drawing_session()
{
    auto session = std::make_unique<playground::Session>();
    session->set_moments(true);
    return session;
}

}  // namespace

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
    before_ = {step.list.length, step.list.tail_on_last, step.list.values.size(), step.list.more};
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
        JsonWriter json(answer_);
        json.begin_object()
            .key("outcome")
            .plain_string("out_of_memory")
            .key("lines")
            .begin_array()
            .end_array()
            .key("list")
            .json(list_)
            .key("calls")
            .begin_array()
            .end_array()
            .key("cost_text")
            .plain_string("")
            .key("order")
            .plain_string("")
            .end_object();
    }
    return answer_;
}

std::string Session::demo_json() const
{
    std::string text;
    JsonWriter json(text);
    json.begin_array();
    if (session_->demo_clears_first()) {
        json.string(playground::spec_of(playground::CommandKind::clear).name);
    }
    for (const std::string_view line : playground::demo_script) {
        json.string(line);
    }
    json.end_array();
    return text;
}

void Session::write_step(std::string& out, std::string& list, const playground::Step& step)
{
    write_list(list, step.list, scratch_);
    out.clear();
    JsonWriter json(out);
    json.begin_object()
        .key("outcome")
        .plain_string(outcome_name(step.outcome))
        .key("lines")
        .begin_array();
    write_lines(json, step);
    json.end_array().key("list").json(list).key("calls");
    write_calls(json, step, before_, scratch_);
    write_summary(json, step, before_, scratch_);
    write_challenge(json, step.challenge_set, step.challenge_end, step.challenge_links);
    json.end_object();
}

// The release lines belong to the quit step: the finished session's lines
// follow the quit's own. The session's step is reused by finish(), so the
// quit's lines are written first.
const std::string& Session::quit(const playground::Step& step)
{
    answer_.clear();
    JsonWriter json(answer_);
    json.begin_object().key("outcome").plain_string("quit").key("lines").begin_array();
    write_lines(json, step);
    const playground::Step& finished = session_->finish();
    write_lines(json, finished);
    write_list(list_, finished.list, scratch_);
    // `quit` calls no list operation, and the release at the end of a
    // session is no command's.
    json.end_array().key("list").json(list_).key("calls").begin_array().end_array();
    json.key("cost_text").plain_string("").key("order").plain_string("");
    write_challenge(json, false, finished.challenge_end, finished.challenge_links);
    json.end_object();
    session_ = std::move(next_session_);
    before_ = {};
    return answer_;
}

std::string commands_json()
{
    std::string text;
    JsonWriter json(text);
    json.begin_array();
    for (const playground::CommandSpec& command : playground::commands) {
        json.begin_object()
            .key("name")
            .string(command.name)
            .key("usage")
            .string(command.usage)
            .key("description")
            .string(command.description)
            .key("changes_list")
            .boolean(command.changes_list)
            .end_object();
    }
    json.end_array();
    return text;
}

std::string parsed_line_json(std::string_view line)
{
    const playground::ParsedLine parsed = playground::parse_line(line);
    std::string text;
    JsonWriter json(text);
    json.begin_object().key("kind");
    switch (parsed.kind) {
    case playground::ParsedLine::Kind::skip:
        json.plain_string("skip");
        break;
    case playground::ParsedLine::Kind::error:
        json.plain_string("error");
        break;
    case playground::ParsedLine::Kind::challenge:
        json.plain_string("challenge");
        break;
    case playground::ParsedLine::Kind::command:
        // The command's name as the table gives it first: `exit` reads as `quit`.
        json.plain_string("command")
            .key("command")
            .string(playground::spec_of(parsed.command.kind).name)
            .key("value")
            .number(parsed.command.value)
            .key("position")
            .number(parsed.command.position);
        break;
    }
    std::string_view words;
    if (playground::comment_words(line, words)) {
        json.key("words").string(words);
    }
    json.end_object();
    return text;
}

}  // namespace page
