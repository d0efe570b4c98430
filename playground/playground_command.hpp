// Reading and checking one command line of the playground, and the table of
// its commands that the parser, `help` and every front end take their words
// from.
//
// A line holds one command and its arguments, separated by spaces or tabs,
// with leading and trailing blanks ignored. VALUE and POSITION are decimal
// ints (-2147483648 to 2147483647) with an optional leading '-'. Empty lines
// and lines whose first non-blank character is '#' are skipped, except a
// lesson's challenge, "# challenge: reach 3 8 5 within 2 links".
#ifndef PLAYGROUND_COMMAND_HPP
#define PLAYGROUND_COMMAND_HPP

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace playground {

enum class CommandKind { head, tail, at, delete_node, display, clear, demo, trace, help, quit };

// What a word after the command's name must be.
enum class Argument {
    value,     // VALUE, a whole number
    position,  // POSITION, a whole number
    on_off,    // the word on or off
};

// How far the list's code walks for a command.
enum class Walk {
    none,             // no list operation, or one that follows no link
    stale_tail,       // on from the tail handle, only when it is not on the last node
    to_predecessor,   // to the node before POSITION, from position 3 on
    every_node,       // over the whole list
    sum_of_its_steps  // the commands that it runs
};

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
    std::size_t argument_count;
    std::array<Argument, 2> arguments;
    std::string_view usage;        // as `help` writes it: "at VALUE POSITION"
    std::string_view description;  // what it runs: "insert_at_postion(head, VALUE, POSITION)"
    bool changes_list = false;     // whether it can change the list
    Walk walk = Walk::none;
};

// Every command, in the order that `help` lists them.
constexpr std::array<CommandSpec, 11> commands{{
    {"head",
     CommandKind::head,
     1,
     {Argument::value},
     "head VALUE",
     "insert_at_head(head, VALUE)",
     true,
     Walk::none},
    {"tail",
     CommandKind::tail,
     1,
     {Argument::value},
     "tail VALUE",
     "insert_at_tail(tail, VALUE)",
     true,
     Walk::stale_tail},
    {"at",
     CommandKind::at,
     2,
     {Argument::value, Argument::position},
     "at VALUE POSITION",
     "insert_at_postion(head, VALUE, POSITION)",
     true,
     Walk::to_predecessor},
    {"delete",
     CommandKind::delete_node,
     1,
     {Argument::position},
     "delete POSITION",
     "deleteNode(POSITION, head)",
     true,
     Walk::to_predecessor},
    {"display", CommandKind::display, 0, {}, "display", "display(head)", false, Walk::every_node},
    {"clear",
     CommandKind::clear,
     0,
     {},
     "clear",
     "delete head, then both handles null",
     true,
     Walk::every_node},
    {"demo",
     CommandKind::demo,
     0,
     {},
     "demo",
     "clear, then the demonstration's seven steps",
     true,
     Walk::sum_of_its_steps},
    {"trace",
     CommandKind::trace,
     1,
     {Argument::on_off},
     "trace on|off",
     "show (on) or hide (off) what the list's code does and costs"},
    {"help", CommandKind::help, 0, {}, "help", "this list"},
    {"quit", CommandKind::quit, 0, {}, "quit", "end the session (so does the end of the input)"},
    {"exit", CommandKind::quit, 0, {}, "exit", "the same as quit"},
}};

// The demonstration program's script, as playground commands: what `demo`
// runs after clearing the list.
constexpr std::array<std::string_view, 7> demo_script{
    "head 10", "tail 22", "tail 32", "at 1 2", "display", "delete 3", "display"};

struct Command {
    CommandKind kind = CommandKind::help;
    int value = 0;     // head, tail, at
    int position = 0;  // at, delete
    bool on = false;   // trace
};

// A lesson's target: the list holding `values`, from the head, reached with
// at most `budget` links followed from the challenge's line on.
struct Challenge {
    static constexpr std::size_t max_values = 20;
    std::array<int, max_values> values{};
    std::size_t value_count = 0;
    std::size_t budget = 0;
};

// How a challenge line is written, for its error messages and the docs.
constexpr std::string_view challenge_form = "# challenge: reach VALUE... within N links";

struct ParsedLine {
    enum class Kind { skip, command, challenge, error };

    Kind kind = Kind::skip;
    Command command;        // when kind is command
    Challenge challenge;    // when kind is challenge
    std::string_view text;  // when kind is command: the line without its surrounding blanks
    std::string error;      // when kind is error: "<what is wrong>; expected <what>", one
                            // line of printable ASCII
};

// The table's entry for a command (the first, for a kind that two names run).
const CommandSpec& spec_of(CommandKind kind);

// Reads one line (without its line end). The result's `text` points into `line`.
ParsedLine parse_line(std::string_view line);
// The same, into `parsed`, whose error storage is kept for the next message:
// for a caller that reads many lines.
void parse_line(std::string_view line, ParsedLine& parsed);

// The words of a comment line, what follows its '#' and the blanks after
// it ("" for a lone '#'); false for any other line. A lesson's comments are
// the teacher's words for the command that follows them.
bool comment_words(std::string_view line, std::string_view& words);

// `text` in single quotes for a message: printable ASCII is kept, every other
// byte is written as \xHH, and a text longer than `max_length` is cut there
// and ends in "...".
std::string quoted(std::string_view text, std::size_t max_length = 24);
// The same, appended to `out`.
void append_quoted(std::string& out, std::string_view text, std::size_t max_length = 24);

// What `help` prints: a heading, one line per command from the table, and a
// closing line.
constexpr std::string_view help_heading = "commands, one per line:";
constexpr std::string_view help_closing =
    "VALUE and POSITION are whole numbers; positions count from 1 at the head.";
// The command's line, without its line end: "  at VALUE POSITION   insert_at_postion(...)".
void append_help_line(std::string& out, const CommandSpec& command);
// All of it, each line ended.
std::string help_text();

}  // namespace playground

#endif  // PLAYGROUND_COMMAND_HPP
