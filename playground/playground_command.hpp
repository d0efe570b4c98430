// Reading and checking one command line of the playground.
//
// A line holds one command and its numbers, separated by spaces or tabs, with
// leading and trailing blanks ignored. VALUE and POSITION are decimal ints
// (-2147483648 to 2147483647) with an optional leading '-'. Empty lines and
// lines whose first non-blank character is '#' are skipped.
#ifndef PLAYGROUND_COMMAND_HPP
#define PLAYGROUND_COMMAND_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace playground {

// The longest line accepted, in bytes, without its line end.
constexpr std::size_t max_line_bytes = 4096;

enum class CommandKind { head, tail, at, delete_node, display, clear, demo, help, quit };

struct Command {
    CommandKind kind = CommandKind::help;
    int value = 0;     // head, tail, at
    int position = 0;  // at, delete
};

struct ParsedLine {
    enum class Kind { skip, command, error };

    Kind kind = Kind::skip;
    Command command;        // when kind is command
    std::string_view text;  // when kind is command: the line without its surrounding blanks
    std::string error;      // when kind is error: "<what is wrong>; expected <what>", one
                            // line of printable ASCII
};

// Reads one line (without its line end). The result's `text` points into `line`.
ParsedLine parse_line(std::string_view line);

// `text` in single quotes for a message: printable ASCII is kept, every other
// byte is written as \xHH, and a text longer than `max_length` is cut there
// and ends in "...".
std::string quoted(std::string_view text, std::size_t max_length = 24);

// The command table that `help` prints, one line per command, each line ended.
std::string_view help_text();

}  // namespace playground

#endif  // PLAYGROUND_COMMAND_HPP
