#include "playground_command.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace playground {

namespace {

constexpr bool is_blank(char character)
{
    return character == ' ' || character == '\t';
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && is_blank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && is_blank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

std::string hex_byte(unsigned char byte)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    return {'0', 'x', digits[byte / 16U], digits[byte % 16U]};
}

// The shape of each command: its name, how many numbers it takes and how
// they are called.
struct CommandShape {
    std::string_view name;
    CommandKind kind;
    std::size_t numbers;
    std::string_view usage;  // for "expected <usage>"
};

constexpr std::array<CommandShape, 9> shapes{{
    {"head", CommandKind::head, 1, "head VALUE"},
    {"tail", CommandKind::tail, 1, "tail VALUE"},
    {"at", CommandKind::at, 2, "at VALUE POSITION"},
    {"delete", CommandKind::delete_node, 1, "delete POSITION"},
    {"display", CommandKind::display, 0, "display"},
    {"clear", CommandKind::clear, 0, "clear"},
    {"demo", CommandKind::demo, 0, "demo"},
    {"help", CommandKind::help, 0, "help"},
    {"quit", CommandKind::quit, 0, "quit"},
}};

constexpr std::string_view command_names =
    "one of head, tail, at, delete, display, clear, demo, help, quit";

// The names of a command's numbers, in the order they are written.
std::array<std::string_view, 2> number_names(CommandKind kind)
{
    switch (kind) {
    case CommandKind::at:
        return {"VALUE", "POSITION"};
    case CommandKind::delete_node:
        return {"POSITION", ""};
    default:
        return {"VALUE", ""};
    }
}

ParsedLine error(std::string what)
{
    ParsedLine parsed;
    parsed.kind = ParsedLine::Kind::error;
    parsed.error = std::move(what);
    return parsed;
}

// Reads a decimal int: an optional '-', then one or more digits. Leading zeros
// are allowed. Returns the error text, or an empty string with `number` set.
std::string read_number(std::string_view name, std::string_view word, int& number)
{
    const bool negative = !word.empty() && word.front() == '-';
    const std::string_view digits = negative ? word.substr(1) : word;
    bool all_digits = !digits.empty();
    for (const char character : digits) {
        all_digits = all_digits && character >= '0' && character <= '9';
    }
    if (!all_digits) {
        return std::string(name) + ' ' + quoted(word) +
               " is not a whole number; expected digits with an optional leading '-'";
    }
    // The magnitude is capped just above the largest one allowed, so that any
    // number of digits is read without overflow.
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    const std::int64_t limit = negative ? largest + 1 : largest;
    std::int64_t magnitude = 0;
    for (const char character : digits) {
        magnitude = magnitude * 10 + (character - '0');
        if (magnitude > limit) {
            return std::string(name) + ' ' + quoted(word) +
                   " is out of range; expected a whole number from -2147483648 to 2147483647";
        }
    }
    number = static_cast<int>(negative ? -magnitude : magnitude);
    return {};
}

// Only printable ASCII and blanks: nothing else could be a command, and the
// messages can then quote words as they are. Returns the error text for the
// first other byte of `text`, whose first byte is at `first_column`; an empty
// string when there is none.
std::string unprintable_byte(std::string_view text, std::size_t first_column)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            continue;
        }
        return std::string(byte < 0x80 ? "control" : "non-ASCII") + " byte " + hex_byte(byte) +
               " at column " + std::to_string(first_column + index) +
               "; expected printable ASCII, spaces and tabs";
    }
    return {};
}

// The command word, its numbers and the first word too many, if any.
struct Words {
    std::array<std::string_view, 4> words{};
    std::size_t count = 0;
};

Words split(std::string_view text)
{
    Words words;
    while (!text.empty() && words.count < words.words.size()) {
        std::size_t end = 0;
        while (end < text.size() && !is_blank(text[end])) {
            ++end;
        }
        words.words.at(words.count++) = text.substr(0, end);
        text = trimmed(text.substr(end));
    }
    return words;
}

const CommandShape* shape_named(std::string_view name)
{
    for (const CommandShape& shape : shapes) {
        if (shape.name == name) {
            return &shape;
        }
    }
    return nullptr;
}

// Says which numbers are missing or which word is too many; an empty string
// when the count is right.
std::string count_problem(const CommandShape& shape, const Words& words)
{
    const std::array<std::string_view, 2> names = number_names(shape.kind);
    const std::size_t numbers = words.count - 1;
    if (numbers < shape.numbers) {
        std::string missing(names.at(numbers));
        if (shape.numbers - numbers == 2) {
            missing += " and " + std::string(names[1]);
        }
        return "missing " + missing + "; expected " + std::string(shape.usage);
    }
    if (numbers > shape.numbers) {
        return "extra word " + quoted(words.words.at(shape.numbers + 1)) + "; expected " +
               std::string(shape.usage);
    }
    return {};
}

}  // namespace

std::string quoted(std::string_view text, std::size_t max_length)
{
    const bool cut = text.size() > max_length;
    if (cut) {
        text = text.substr(0, max_length);
    }
    std::string result = "'";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7F) {
            result += character;
        } else {
            result += "\\x";
            result += hex_byte(byte).substr(2);
        }
    }
    if (cut) {
        result += "...";
    }
    result += '\'';
    return result;
}

ParsedLine parse_line(std::string_view line)
{
    if (line.size() > max_line_bytes) {
        return error(
            "the line is longer than " + std::to_string(max_line_bytes) +
            " bytes; expected a command of at most " + std::to_string(max_line_bytes) + " bytes");
    }
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') {
        return {};
    }
    std::string problem =
        unprintable_byte(text, static_cast<std::size_t>(text.data() - line.data()) + 1);
    if (!problem.empty()) {
        return error(std::move(problem));
    }

    const Words words = split(text);
    const CommandShape* shape = shape_named(words.words[0]);
    if (shape == nullptr) {
        return error(
            "unknown command " + quoted(words.words[0]) + "; expected " +
            std::string(command_names));
    }
    problem = count_problem(*shape, words);
    if (!problem.empty()) {
        return error(std::move(problem));
    }

    ParsedLine parsed;
    parsed.kind = ParsedLine::Kind::command;
    parsed.text = text;
    parsed.command.kind = shape->kind;
    const std::array<std::string_view, 2> names = number_names(shape->kind);
    for (std::size_t index = 0; index < shape->numbers; ++index) {
        const bool is_position = names.at(index) == "POSITION";
        int& number = is_position ? parsed.command.position : parsed.command.value;
        problem = read_number(names.at(index), words.words.at(index + 1), number);
        if (!problem.empty()) {
            return error(std::move(problem));
        }
    }
    return parsed;
}

std::string_view help_text()
{
    return "commands, one per line:\n"
           "  head VALUE          insert_at_head(head, VALUE)\n"
           "  tail VALUE          insert_at_tail(tail, VALUE)\n"
           "  at VALUE POSITION   insert_at_postion(head, VALUE, POSITION)\n"
           "  delete POSITION     deleteNode(POSITION, head)\n"
           "  display             display(head)\n"
           "  clear               delete head, then both handles null\n"
           "  demo                clear, then the demonstration's seven steps\n"
           "  help                this list\n"
           "  quit                end the session (so does the end of the input)\n"
           "VALUE and POSITION are whole numbers; positions count from 1 at the head.\n";
}

}  // namespace playground
