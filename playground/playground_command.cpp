#include "playground_command.hpp"

#include "playground_line_reader.hpp"
#include "playground_text.hpp"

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

// Appends the byte's two hexadecimal digits.
void append_hex_digits(std::string& out, unsigned char byte)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    out += digits[byte / 16U];
    out += digits[byte % 16U];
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

// Appends "one of head, tail, ..., exit", from the table.
void append_command_names(std::string& out)
{
    out += "one of ";
    for (const CommandSpec& command : commands) {
        out += command.name;
        if (&command != &commands.back()) {
            out += ", ";
        }
    }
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

// The most edits that a suggestion may be from what was typed.
constexpr std::size_t most_edits = 2;
// Anything longer is more than most_edits from every name, and begins none.
constexpr std::size_t longest_typo = longest_name + most_edits;

// How many single-character edits (insert, delete, replace, swap of two
// neighbours) turn `typed`, already in lower case, into `name`; any count
// above `bound` comes back as bound + 1. Every count is at least the gap
// between the two positions, and a row's smallest never shrinks further
// down: only a band of each row is filled, and a row all above the bound
// ends the search.
std::size_t edit_distance(std::string_view typed, std::string_view name, std::size_t bound)
{
    const std::size_t over = bound + 1;
    using Row = std::array<std::size_t, longest_name + 1>;
    // Three rows of the table: two rows back for a swap, the last and this one.
    std::array<Row, 3> rows{};
    for (std::size_t column = 0; column <= name.size(); ++column) {
        rows[1].at(column) = std::min(column, over);
    }
    for (std::size_t row = 1; row <= typed.size(); ++row) {
        Row& current = rows.at((row + 1) % 3);
        const Row& above = rows.at(row % 3);
        const Row& two_above = rows.at((row + 2) % 3);
        const std::size_t first = row > bound ? row - bound : 1;
        const std::size_t last = std::min(name.size(), row + bound);
        std::fill(current.begin(), current.end(), over);
        current[0] = std::min(row, over);
        std::size_t row_best = current[0];
        const char from = typed[row - 1];
        for (std::size_t column = first; column <= last; ++column) {
            const std::size_t replace = above.at(column - 1) + (from == name[column - 1] ? 0 : 1);
            std::size_t best =
                std::min(std::min(above.at(column), current.at(column - 1)) + 1, replace);
            if (row > 1 && column > 1 && from == name[column - 2] &&
                typed[row - 2] == name[column - 1]) {
                best = std::min(best, two_above.at(column - 2) + 1);
            }
            current.at(column) = std::min(best, over);
            row_best = std::min(row_best, current.at(column));
        }
        if (row_best > bound) {
            return over;
        }
    }
    return rows.at((typed.size() + 1) % 3).at(name.size());
}

// How many characters, counted with repeats, one of the two words has and
// the other lacks: an edit changes that by at most two (a swap not at all),
// so it is at most twice the distance, and far cheaper to count than that.
std::size_t characters_apart(std::string_view typed, std::string_view name)
{
    std::array<std::uint8_t, 256> unmatched{};
    for (const char character : name) {
        ++unmatched.at(static_cast<unsigned char>(character));
    }
    std::size_t typed_only = 0;
    for (const char character : typed) {
        std::uint8_t& count = unmatched.at(static_cast<unsigned char>(character));
        if (count > 0) {
            --count;
        } else {
            ++typed_only;
        }
    }
    // The name's unmatched characters are as many more than the typed ones
    // as the name is longer.
    return 2 * typed_only + name.size() - typed.size();
}

// The command that `typed` most likely meant: one that it begins, else the
// nearest within most_edits (never as many edits as it has characters); an
// empty view when there is none.
std::string_view nearest_command(std::string_view typed)
{
    if (typed.empty() || typed.size() > longest_typo) {
        return {};
    }
    std::array<char, longest_typo> lower{};
    std::transform(typed.begin(), typed.end(), lower.begin(), lower_case);
    const std::string_view lowered(lower.data(), typed.size());
    std::string_view nearest;
    std::size_t nearest_distance = most_edits + 1;
    for (const CommandSpec& command : commands) {
        if (lowered.size() < command.name.size() &&
            command.name.substr(0, lowered.size()) == lowered) {
            return command.name;
        }
        // The distance is at least the difference in length and half the
        // characters apart: a name that is further by either cannot be
        // nearer, and its table is not worth filling.
        const std::size_t length_gap = typed.size() > command.name.size()
                                           ? typed.size() - command.name.size()
                                           : command.name.size() - typed.size();
        const std::size_t beaten = std::min(nearest_distance, typed.size());
        if (length_gap >= beaten || characters_apart(lowered, command.name) > 2 * (beaten - 1)) {
            continue;
        }
        const std::size_t distance = edit_distance(lowered, command.name, beaten - 1);
        if (distance < beaten) {
            nearest = command.name;
            nearest_distance = distance;
        }
    }
    return nearest;
}

// Each reader of a part of the line appends what is wrong to `error` and
// returns false, or returns true: a rejected line's message is built in the
// storage of the one before it, not from pieces each in storage of its own.

// More than the longest message: room taken at once, before a first message,
// which would otherwise grow its storage several times.
constexpr std::size_t message_room = 256;

std::string& new_message(std::string& error)
{
    if (error.capacity() < message_room) {
        error.reserve(message_room);
    }
    return error;
}

// Reads a decimal int: an optional '-', then one or more digits. Leading zeros
// are allowed.
bool read_number(std::string_view name, std::string_view word, int& number, std::string& error)
{
    const bool negative = !word.empty() && word.front() == '-';
    const std::string_view digits = negative ? word.substr(1) : word;
    bool all_digits = !digits.empty();
    for (const char character : digits) {
        all_digits = all_digits && character >= '0' && character <= '9';
    }
    if (!all_digits) {
        new_message(error) += name;
        error += ' ';
        append_quoted(error, word);
        error += " is not a whole number; expected digits with an optional leading '-'";
        return false;
    }
    // The magnitude is capped just above the largest one allowed, so that any
    // number of digits is read without overflow.
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    const std::int64_t limit = negative ? largest + 1 : largest;
    std::int64_t magnitude = 0;
    for (const char character : digits) {
        magnitude = magnitude * 10 + (character - '0');
        if (magnitude > limit) {
            new_message(error) += name;
            error += ' ';
            append_quoted(error, word);
            error += " is out of range; expected a whole number from -2147483648 to 2147483647";
            return false;
        }
    }
    number = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// Reads one argument of `command` into `parsed`.
bool read_argument(
    const CommandSpec& command,
    Argument argument,
    std::string_view word,
    Command& parsed,
    std::string& error)
{
    switch (argument) {
    case Argument::value:
        return read_number(argument_name(argument), word, parsed.value, error);
    case Argument::position:
        return read_number(argument_name(argument), word, parsed.position, error);
    case Argument::on_off:
        if (word == "on" || word == "off") {
            parsed.on = word == "on";
            return true;
        }
        append_quoted(new_message(error), word);
        error += " is neither on nor off; expected ";
        error += command.usage;
        return false;
    }
    return true;
}

// Only printable ASCII and blanks: nothing else could be a command, and the
// messages can then quote words as they are. Finds the first other byte of
// `text`, whose first byte is at `first_column`.
bool printable(std::string_view text, std::size_t first_column, std::string& error)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            continue;
        }
        new_message(error) += byte < 0x80 ? "control" : "non-ASCII";
        error += " byte 0x";
        append_hex_digits(error, byte);
        error += " at column ";
        append_number(error, first_column + index);
        error += "; expected printable ASCII, spaces and tabs";
        return false;
    }
    return true;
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

// Whether the count of arguments is right; else says which are missing or
// which word is too many.
bool count_right(const CommandSpec& command, const Words& words, std::string& error)
{
    const std::size_t given = words.count - 1;
    if (given < command.argument_count) {
        new_message(error) += "missing ";
        error += argument_name(command.arguments.at(given));
        if (command.argument_count - given == 2) {
            error += " and ";
            error += argument_name(command.arguments[1]);
        }
    } else if (given > command.argument_count) {
        new_message(error) += "extra word ";
        append_quoted(error, words.words.at(command.argument_count + 1));
    } else {
        return true;
    }
    error += "; expected ";
    error += command.usage;
    return false;
}

void unknown_command(std::string_view name, std::string& error)
{
    new_message(error) += "unknown command ";
    append_quoted(error, name);
    const std::string_view nearest = nearest_command(name);
    if (!nearest.empty()) {
        error += " (did you mean ";
        error += nearest;
        error += "?)";
    }
    error += "; expected ";
    append_command_names(error);
}

constexpr std::string_view challenge_prefix = "challenge:";

// Ends a challenge's error message with the form that it takes.
bool challenge_error(std::string& error, std::string_view what)
{
    new_message(error) += what;
    error += "; expected ";
    error += challenge_form;
    return false;
}

// Reads what follows "challenge:": "reach VALUE... within N links".
bool read_challenge(std::string_view rest, Challenge& challenge, std::string& error)
{
    challenge = {};
    const auto next_word = [&rest]() {
        rest = trimmed(rest);
        std::size_t end = 0;
        while (end < rest.size() && !is_blank(rest[end])) {
            ++end;
        }
        const std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        return word;
    };
    if (next_word() != "reach") {
        return challenge_error(error, "a challenge begins with reach");
    }
    std::string_view word = next_word();
    while (!word.empty() && word != "within") {
        if (challenge.value_count == challenge.values.size()) {
            append_number(
                new_message(error) += "a challenge names at most ", challenge.values.size());
            return challenge_error(error, " values");
        }
        if (!read_number("VALUE", word, challenge.values.at(challenge.value_count), error)) {
            return false;
        }
        ++challenge.value_count;
        word = next_word();
    }
    if (challenge.value_count == 0) {
        return challenge_error(error, "the challenge names no values");
    }
    if (word != "within") {
        return challenge_error(error, "the challenge gives no budget");
    }
    const std::string_view budget = next_word();
    int links = 0;
    if (!read_number("N", budget, links, error)) {
        return false;
    }
    if (links < 0) {
        append_quoted(new_message(error) += "N ", budget);
        return challenge_error(error, " is below 0");
    }
    challenge.budget = static_cast<std::size_t>(links);
    const std::string_view unit = next_word();
    if (unit != "links" && unit != "link") {
        return challenge_error(error, "the budget is counted in links");
    }
    if (!next_word().empty()) {
        return challenge_error(error, "the challenge goes on after its budget");
    }
    return true;
}

// Reads the line into `parsed`, whose kind is skip and error empty; false
// when it is rejected, with the message in parsed.error.
bool read_line(std::string_view line, ParsedLine& parsed)
{
    std::string& error = parsed.error;
    if (line.size() > max_line_bytes) {
        new_message(error) += "the line is longer than ";
        append_number(error, max_line_bytes);
        error += " bytes; expected a command of at most ";
        append_number(error, max_line_bytes);
        error += " bytes";
        return false;
    }
    const std::string_view text = trimmed(line);
    std::string_view comment;
    if (comment_words(text, comment)) {
        if (comment.substr(0, challenge_prefix.size()) != challenge_prefix) {
            return true;
        }
        if (!printable(text, static_cast<std::size_t>(text.data() - line.data()) + 1, error) ||
            !read_challenge(comment.substr(challenge_prefix.size()), parsed.challenge, error)) {
            return false;
        }
        parsed.kind = ParsedLine::Kind::challenge;
        return true;
    }
    if (text.empty()) {
        return true;
    }
    if (!printable(text, static_cast<std::size_t>(text.data() - line.data()) + 1, error)) {
        return false;
    }
    const Words words = split(text);
    const CommandSpec* command = command_named(words.words[0]);
    if (command == nullptr) {
        unknown_command(words.words[0], error);
        return false;
    }
    if (!count_right(*command, words, error)) {
        return false;
    }
    for (std::size_t index = 0; index < command->argument_count; ++index) {
        if (!read_argument(
                *command,
                command->arguments.at(index),
                words.words.at(index + 1),
                parsed.command,
                error)) {
            return false;
        }
    }
    parsed.kind = ParsedLine::Kind::command;
    parsed.text = text;
    parsed.command.kind = command->kind;
    return true;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, std::size_t max_length)
{
    const bool cut = text.size() > max_length;
    if (cut) {
        text = text.substr(0, max_length);
    }
    out += '\'';
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7F) {
            out += character;
        } else {
            out += "\\x";
            append_hex_digits(out, byte);
        }
    }
    if (cut) {
        out += "...";
    }
    out += '\'';
}

bool comment_words(std::string_view line, std::string_view& words)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() != '#') {
        return false;
    }
    words = trimmed(text.substr(1));
    return true;
}

std::string quoted(std::string_view text, std::size_t max_length)
{
    std::string result;
    append_quoted(result, text, max_length);
    return result;
}

const CommandSpec& spec_of(CommandKind kind)
{
    return *std::find_if(commands.begin(), commands.end(), [kind](const CommandSpec& command) {
        return command.kind == kind;
    });
}

void parse_line(std::string_view line, ParsedLine& parsed)
{
    parsed.kind = ParsedLine::Kind::skip;
    parsed.command = {};
    parsed.challenge = {};
    parsed.text = {};
    parsed.error.clear();
    if (!read_line(line, parsed)) {
        parsed.kind = ParsedLine::Kind::error;
        parsed.command = {};
    }
}

ParsedLine parse_line(std::string_view line)
{
    ParsedLine parsed;
    parse_line(line, parsed);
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
