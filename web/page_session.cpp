#include "page_session.hpp"

#include "playground_command.hpp"

#include <array>

namespace page {

namespace {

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

std::string node_json(const playground::NodeRef& node)
{
    if (node.place == playground::NodeRef::Place::none) {
        return "null";
    }
    const bool is_new = node.place == playground::NodeRef::Place::new_node;
    return R"({"position":)" + std::to_string(node.position) + R"(,"value":)" +
           std::to_string(node.value) + R"(,"new":)" + (is_new ? "true" : "false") + "}";
}

std::string event_json(const playground::TraceEvent& event)
{
    std::string text;
    playground::append_description(text, event);
    std::string json = R"({"kind":")" + std::string(playground::kind_name(event.kind)) +
                       R"(","line":)" + std::to_string(event.line) + R"(,"variable":)" +
                       json_string(event.variable) + R"(,"owner":)" + json_string(event.owner) +
                       R"(,"node":)" + node_json(event.node) + R"(,"target":)" +
                       node_json(event.target) + R"(,"owner_node":)" + node_json(event.owner_node);
    if (event.kind == playground::EventKind::left_out) {
        json += R"(,"left_out":)" + std::to_string(event.left_out) + R"(,"left_out_moves":)" +
                std::to_string(event.left_out_moves);
    }
    return json + R"(,"text":)" + json_string(text) + "}";
}

std::string step_json(const playground::Step& step, const std::string& list)
{
    std::string json =
        R"({"outcome":")" + std::string(outcome_name(step.outcome)) + R"(","lines":[)";
    for (const playground::Line& line : step.lines) {
        json += &line == step.lines.data() ? "" : ",";
        json += R"({"kind":")" + std::string(playground::kind_name(line.kind)) + R"(","text":)" +
                json_string(step.line_text(line)) + "}";
    }
    json += R"(],"list":)" + list + R"(,"calls":[)";
    for (const playground::Call& call : step.calls) {
        json += &call == step.calls.data() ? "" : ",";
        json += R"({"cost":{"links_followed":)" + std::to_string(call.cost.links_followed) +
                R"(,"nodes_allocated":)" + std::to_string(call.cost.nodes_allocated) +
                R"(,"nodes_released":)" + std::to_string(call.cost.nodes_released) +
                R"(},"events":[)";
        for (std::size_t index = 0; index < call.event_count; ++index) {
            json += index == 0 ? "" : ",";
            json += event_json(step.events.at(call.first_event + index));
        }
        json += "]}";
    }
    return json + "]}";
}

std::string drawn_list_json(const playground::DrawnList& list)
{
    std::string values;
    for (const int value : list.values) {
        values += (values.empty() ? "" : ",") + std::to_string(value);
    }
    std::string head_line;
    playground::append_head_line(head_line, list);
    std::string tail_line;
    playground::append_tail_line(tail_line, list);
    return R"({"length":)" + std::to_string(list.length) + R"(,"values":[)" + values +
           R"(],"more":)" + std::to_string(list.more) + R"(,"tail":)" +
           std::to_string(list.tail_position) + R"(,"tail_value":)" +
           (list.tail_position == 0 ? "null" : std::to_string(list.tail_value)) +
           R"(,"tail_on_last":)" + (list.tail_on_last ? "true" : "false") + R"(,"picture":[)" +
           json_string(head_line) + "," + json_string(tail_line) + "]}";
}

}  // namespace

std::string json_string(std::string_view text)
{
    constexpr std::array<char, 16> hex_digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string json = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            json += '\\';
            json += character;
        } else if (character == '\n') {
            json += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            json += "\\u00";
            json += hex_digits.at(byte / 16);
            json += hex_digits.at(byte % 16);
        } else {
            json += character;
        }
    }
    json += '"';
    return json;
}

Session::Session()
    : session_(std::make_unique<playground::Session>()),
      list_(drawn_list_json(playground::DrawnList{}))
{
}

std::string Session::run_line(std::string_view line)
{
    const playground::Step& step = session_->run_line(line);
    if (step.outcome != playground::LineOutcome::quit) {
        list_ = drawn_list_json(step.list);
        return step_json(step, list_);
    }
    // The release lines belong to the quit step: the finished session's lines
    // follow the quit's own.
    playground::Step quit = step;
    const playground::Step& finished = session_->finish();
    for (const playground::Line& finished_line : finished.lines) {
        quit.add_line(finished_line.kind, finished.line_text(finished_line));
    }
    quit.list = finished.list;
    session_ = std::make_unique<playground::Session>();
    list_ = drawn_list_json(quit.list);
    return step_json(quit, list_);
}

std::string commands_json()
{
    std::string json = "[";
    for (const playground::CommandSpec& command : playground::commands) {
        json += json.size() == 1 ? "" : ",";
        json += R"({"name":)" + json_string(command.name) + R"(,"usage":)" +
                json_string(command.usage) + R"(,"description":)" +
                json_string(command.description) + "}";
    }
    return json + "]";
}

}  // namespace page
