// Feeds arbitrary bytes to a playground session through its line reader, as
// the program does with a script, and checks every line against a
// std::vector<int> model: everything the step prints (the echo, the
// operation's lines, a note exactly when one is due, the picture), the list,
// its length and the tail's position; that a rejected line gets exactly one
// printable error line and changes nothing; that every step is flushed; and
// at the end the release lines and that every allocation was given back.
//
// An input holds up to thousands of lines, so the checks of one step cost no
// more than the step itself: the expected text is built in reused storage,
// and after each step only the nodes that a picture draws are compared with
// the model (the whole list where it is short, at the end, and through every
// `display`, whose lines are all checked).
#include "allocation_counter.hpp"
#include "linked_list.hpp"
#include "list_test_support.hpp"
#include "playground_command.hpp"
#include "playground_line_reader.hpp"
#include "playground_session.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using playground::CommandKind;
using playground::LineOutcome;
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
    text.append(digits.data(), end.ptr);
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

private:
    // Changes the model and appends the operation's lines; tells whether the
    // command draws a picture.
    bool change(const playground::Command& command, Expected& expected)
    {
        switch (command.kind) {
        case CommandKind::head:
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
            for (const int shown : values_) {
                append_number(expected.before, shown);
                expected.before += '\n';
            }
            return true;
        case CommandKind::clear:
            release(expected.before);
            return true;
        case CommandKind::demo:
            demo(expected);
            return false;
        case CommandKind::help:
            expected.before += playground::help_text();
            return false;
        case CommandKind::quit:
            return false;
        }
        return false;
    }

    void append(int value, Expected& expected)
    {
        if (tail_ == 0) {
            expected.note = true;
            return;
        }
        expected.note = tail_ != values_.size();  // walked on from a stale tail
        values_.push_back(value);
        tail_ = values_.size();
    }

    void insert(int value, int position, Expected& expected)
    {
        if (!in_range(position, values_.size() + 1)) {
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
        if (!in_range(position, values_.size())) {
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
        release(expected.before);
        for (const std::string_view step : demo_script) {
            const ParsedLine parsed = playground::parse_line(step);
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

void check_error(std::string_view error, std::size_t line_number, std::string_view parser_error)
{
    std::string prefix = "list_playground: line ";
    append_number(prefix, static_cast<long long>(line_number));
    prefix += ": ";
    check(
        starts_with(error, prefix) &&
            error.substr(prefix.size()) == std::string(parser_error) + "\n",
        "the error line is not the parser's");
    check(
        is_one_printable_line(error) && error.find("; expected ") != std::string_view::npos,
        "the error is not one printable line saying what was expected");
}

// A UTF-8 byte order mark, which the session skips before the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

void run_session(playground::LineReader& reader, list_test::FlushRecorder& output)
{
    list_test::FlushRecorder errors(step_text_capacity);
    std::ostream error_stream(&errors);
    Model model;
    Expected expected;
    {
        playground::Session session(error_stream, playground::Echo::on);
        std::size_t line_number = 0;
        while (const std::optional<std::string_view> line = reader.next()) {
            ++line_number;
            std::string_view text = *line;
            if (line_number == 1 && text.size() <= playground::max_line_bytes &&
                starts_with(text, byte_order_mark)) {
                text.remove_prefix(byte_order_mark.size());
            }
            const ParsedLine parsed = playground::parse_line(text);
            const FirstNodes nodes = first_nodes(session.head());
            const std::size_t length = session.length();
            const std::size_t tail = session.tail_position();

            output.clear();
            errors.clear();
            const LineOutcome outcome = session.run_line(*line);
            check(session.line_number() == line_number, "the line number is off");
            check(output.all_flushed(), "the step left output unflushed");

            if (parsed.kind == ParsedLine::Kind::command) {
                model.run(parsed.command, parsed.text, expected);
                check_output(output.text(), expected);
                check(errors.text().empty(), "a valid line wrote an error");
                check(
                    outcome == (parsed.command.kind == CommandKind::quit ? LineOutcome::quit
                                                                         : LineOutcome::valid),
                    "a valid line's outcome is wrong");
            } else {
                const bool rejected = parsed.kind == ParsedLine::Kind::error;
                check(
                    outcome == (rejected ? LineOutcome::rejected : LineOutcome::valid),
                    "a skipped or rejected line's outcome is wrong");
                check(output.text().empty(), "a skipped or rejected line printed something");
                check(
                    first_nodes(session.head()) == nodes && session.length() == length &&
                        session.tail_position() == tail,
                    "a skipped or rejected line changed the list");
                if (rejected) {
                    check_error(errors.text(), line_number, parsed.error);
                } else {
                    check(errors.text().empty(), "a skipped line wrote an error");
                }
            }
            check_list(session, model, false);
            if (outcome == LineOutcome::quit) {
                break;
            }
        }
        check_list(session, model, true);
        output.clear();
    }
    std::string released;
    model.release(released);
    check(output.text() == released, "the end released other lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t allocations_before = allocation_counter::allocations();
    const std::size_t releases_before = allocation_counter::deallocations();
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the fuzzer's interface
        std::stringbuf input(std::string(data, data + size), std::ios::in);
        playground::LineReader reader(input);
        list_test::FlushRecorder output(step_text_capacity);
        const list_test::CoutRedirect redirect(&output);
        run_session(reader, output);
    }
    check(
        allocation_counter::allocations() - allocations_before ==
            allocation_counter::deallocations() - releases_before,
        "allocations and releases do not balance");
    return 0;
}
