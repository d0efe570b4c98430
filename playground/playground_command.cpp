#include "playground_command.hpp"

#include "playground_line_reader.hpp"

#include <algorithm>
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

// How an argument is called in messages and in the usage.
std::string_view argument_name(Argument argument)
{
    switch (argument) {
    case Argument::value:
        return "VALUE";
    case Argument::position:
        return "POSITION";
    case Argument::on_off:
        return "on|off";
    }
    return "";
}

// "one of head, tail, ..., exit", from the table.
std::string command_names()
{
    std::string names = "one of ";
    for (const CommandSpec& command : commands) {
        names += command.name;
        names += &command == &commands.back() ? "" : ", ";
    }
    return names;
}

constexpr std::size_t longest_name = 8;

// The longest of one text field over the whole table.
constexpr std::size_t longest(std::string_view CommandSpec::*field)
{
    std::size_t longest_size = 0;
    for (const CommandSpec& command : commands) {
        longest_size = std::max(longest_size, (command.*field).size());
    }
    return longest_size;
}

static_assert(
    longest(&CommandSpec::name) <= longest_name,
    "edit_distance keeps rows as long as the longest name");

char lower_case(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// How many single-character edits (insert, delete, replace, swap of two
// neighbours) turn `typed`, read without case, into `name`.
std::size_t edit_distance(std::string_view typed, std::string_view name)
{
    // Three rows of the table: two rows back for a swap, the last and this one.
    std::array<std::array<std::size_t, longest_name + 1>, 3> rows{};
    for (std::size_t column = 0; column <= name.size(); ++column) {
        rows[1].at(column) = column;
    }
    for (std::size_t row = 1; row <= typed.size(); ++row) {
        std::array<std::size_t, longest_name + 1>& current = rows.at((row + 1) % 3);
        const std::array<std::size_t, longest_name + 1>& above = rows.at(row % 3);
        const std::array<std::size_t, longest_name + 1>& two_above = rows.at((row + 2) % 3);
        current[0] = row;
        const char from = lower_case(typed[row - 1]);
        const char before = row > 1 ? lower_case(typed[row - 2]) : '\0';
        for (std::size_t column = 1; column <= name.size(); ++column) {
            const std::size_t replace = above.at(column - 1) + (from == name[column - 1] ? 0 : 1);
            std::size_t best =
                std::min(std::min(above.at(column), current.at(column - 1)) + 1, replace);
            if (row > 1 && column > 1 && from == name[column - 2] && before == name[column - 1]) {
                best = std::min(best, two_above.at(column - 2) + 1);
            }
            current.at(column) = best;
        }
    }
    return rows.at((typed.size() + 1) % 3).at(name.size());
}

// The command that `typed` most likely meant: one that it begins, else the
// nearest within two edits (never as many edits as it has characters); an
// empty view when there is none.
std::string_view nearest_command(std::string_view typed)
{
    constexpr std::size_t longest_typo = 12;
    if (typed.empty() || typed.size() > longest_typo) {
        return {};
    }
    std::string_view nearest;
    std::size_t nearest_distance = 3;
    for (const CommandSpec& command : commands) {
        const bool begins_it = typed.size() < command.name.size() &&
                               std::equal(
                                   typed.begin(),
                                   typed.end(),
                                   command.name.begin(),
                                   [](char typed_char, char name_char) {
                                       return lower_case(typed_char) == name_char;
                                   });
        if (begins_it) {
            return command.name;
        }
        // The distance is at least the difference in length: a name too much
        // longer or shorter cannot be nearer, and its table is not worth filling.
        const std::size_t length_gap = typed.size() > command.name.size()
                                           ? typed.size() - command.name.size()
                                           : command.name.size() - typed.size();
        if (length_gap >= nearest_distance) {
            continue;
        }
        const std::size_t distance = edit_distance(typed, command.name);
        if (distance < nearest_distance && distance < typed.size()) {
            nearest = command.name;
            nearest_distance = distance;
        }
    }
    return nearest;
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

// Reads one argument of `command` into `parsed`; returns the error text, or
// an empty string.
std::string
read_argument(const CommandSpec& command, Argument argument, std::string_view word, Command& parsed)
{
    switch (argument) {
    case Argument::value:
        return read_number(argument_name(argument), word, parsed.value);
    case Argument::position:
        return read_number(argument_name(argument), word, parsed.position);
    case Argument::on_off:
        if (word == "on" || word == "off") {
            parsed.on = word == "on";
            return {};
        }
        return quoted(word) + " is neither on nor off; expected " + std::string(command.usage);
    }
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

// The command word, its arguments and the first word too many, if any.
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

const CommandSpec* command_named(std::string_view name)
{
    for (const CommandSpec& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// Says which arguments are missing or which word is too many; an empty string
// when the count is right.
std::string count_problem(const CommandSpec& command, const Words& words)
{
    const std::size_t given = words.count - 1;
    if (given < command.argument_count) {
        std::string missing(argument_name(command.arguments.at(given)));
        if (command.argument_count - given == 2) {
            missing += " and " + std::string(argument_name(command.arguments[1]));
        }
        return "missing " + missing + "; expected " + std::string(command.usage);
    }
    if (given > command.argument_count) {
        return "extra word " + quoted(words.words.at(command.argument_count + 1)) + "; expected " +
               std::string(command.usage);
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

const CommandSpec& spec_of(CommandKind kind)
{
    return *std::find_if(commands.begin(), commands.end(), [kind](const CommandSpec& command) {
        return command.kind == kind;
    });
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
    const CommandSpec* command = command_named(words.words[0]);
    if (command == nullptr) {
        const std::string_view nearest = nearest_command(words.words[0]);
        return error(
            "unknown command " + quoted(words.words[0]) +
            (nearest.empty() ? "" : " (did you mean " + std::string(nearest) + "?)") +
            "; expected " + command_names());
    }
    problem = count_problem(*command, words);
    if (!problem.empty()) {
        return error(std::move(problem));
    }

    ParsedLine parsed;
    parsed.kind = ParsedLine::Kind::command;
    parsed.text = text;
    parsed.command.kind = command->kind;
    for (std::size_t index = 0; index < command->argument_count; ++index) {
        problem = read_argument(
            *command, command->arguments.at(index), words.words.at(index + 1), parsed.command);
        if (!problem.empty()) {
            return error(std::move(problem));
        }
    }
    return parsed;
}

// `help` pads the usages to this width, so that the descriptions line up.
constexpr std::size_t usage_width = 20;

static_assert(longest(&CommandSpec::usage) < usage_width);

void append_help_line(std::string& out, const CommandSpec& command)
{
    out += "  ";
    out += command.usage;
    out.append(usage_width - command.usage.size(), ' ');
    out += command.description;
}

std::string help_text()
{
    std::string help(help_heading);
    help += '\n';
    for (const CommandSpec& command : commands) {
        append_help_line(help, command);
        help += '\n';
    }
    help += help_closing;
    help += '\n';
    return help;
}

}  // namespace playground
