// Reading command lines: a table of valid lines and of every kind of invalid one.
#include "playground_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

using playground::CommandKind;
using playground::ParsedLine;

namespace {

// Names each case of a table by its `name` field.
constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// One row for each line to be read. `kind` decides which other fields count: `command`, `value`
// and `position` are compared for a command only, and `text` is either the echo or the error.
struct ParseCase {
    const char* name;
    std::string line;
    ParsedLine::Kind kind;
    CommandKind command;  // when kind is command
    int value;
    int position;
    std::string text;  // the echo text of a command, or the error text
};

// Value and position come last and default to 0, so commands without numbers leave them out, and
// those rows also check that the parser leaves both at 0. `delete` takes a position alone and has
// to pass 0 for the value first.
ParseCase valid(
    const char* name,
    std::string line,
    CommandKind command,
    std::string text,
    int value = 0,
    int position = 0)
{
    return {
        name,
        std::move(line),
        ParsedLine::Kind::command,
        command,
        value,
        position,
        std::move(text)};
}

// `CommandKind::help` only fills the field here and in `invalid`; `described` leaves the command
// out for both kinds.
ParseCase skipped(const char* name, std::string line)
{
    return {name, std::move(line), ParsedLine::Kind::skip, CommandKind::help, 0, 0, ""};
}

// The error goes into `text`, and the test moves it to the error side before comparing.
ParseCase invalid(const char* name, std::string line, std::string error)
{
    return {
        name, std::move(line), ParsedLine::Kind::error, CommandKind::help, 0, 0, std::move(error)};
}

// The ends shared by many expected errors. A row puts the argument's name and the quoted word in
// front, as in "VALUE 'abc'" followed by this text.
const std::string not_a_number =
    " is not a whole number; expected digits with an optional leading '-'";
const std::string out_of_range =
    " is out of range; expected a whole number from -2147483648 to 2147483647";
const std::string not_ascii = "; expected printable ASCII, spaces and tabs";
const std::string too_long =
    "the line is longer than 4096 bytes; expected a command of at most 4096 bytes";

// A valid command padded with spaces to `size` bytes.
std::string padded(std::string command, std::size_t size)
{
    // `resize` would cut a command longer than `size`, so callers must ask for at least its
    // length.
    command.resize(size, ' ');
    return command;
}

class ParseLine : public testing::TestWithParam<ParseCase> {};

// One comparable line for what a parse gave, or should give.
std::string described(
    ParsedLine::Kind kind,
    CommandKind command,
    int value,
    int position,
    std::string_view text,
    std::string_view error)
{
    // What a kind leaves out here is not checked for it: the echo text is compared for commands
    // only. A command and a skipped line show their error as well, so a stray message on either
    // makes the row fail.
    switch (kind) {
    case ParsedLine::Kind::command:
        return "command " + std::to_string(static_cast<int>(command)) + " value " +
               std::to_string(value) + " position " + std::to_string(position) + " text [" +
               std::string(text) + "] error [" + std::string(error) + "]";
    case ParsedLine::Kind::error:
        return "error [" + std::string(error) + "]";
    // No row expects a challenge, so a line wrongly read as one differs from every expected
    // description.
    case ParsedLine::Kind::challenge:
        return "challenge";
    case ParsedLine::Kind::skip:
        break;
    }
    return "skip error [" + std::string(error) + "]";
}

}  // namespace

TEST_P(ParseLine, ReadsTheCommandOrSaysWhatIsWrong)
{
    const ParseCase& test = GetParam();
    const ParsedLine parsed = playground::parse_line(test.line);
    // `ParseCase` has one text field where `ParsedLine` has two, so this chooses the side on which
    // the expected text goes; the other side is expected to be empty.
    const bool is_error = test.kind == ParsedLine::Kind::error;

    // Both sides become one string, so a failure prints all the fields that differ at once.
    EXPECT_EQ(
        described(
            parsed.kind,
            parsed.command.kind,
            parsed.command.value,
            parsed.command.position,
            parsed.text,
            parsed.error),
        described(
            test.kind,
            test.command,
            test.value,
            test.position,
            is_error ? "" : test.text,
            is_error ? test.text : ""));
    // Holds for rows without an error too, since `all_of` is true for an empty range. For the
    // bad-byte rows it shows that the byte is named in hexadecimal and not copied into the
    // message.
    EXPECT_TRUE(std::all_of(parsed.error.begin(), parsed.error.end(), [](char character) {
        // Bytes from 0x80 up fail whether `char` is signed or not: as negative numbers they are
        // below the space, as positive ones above '~'.
        return character >= ' ' && character <= '~';
    })) << "unprintable byte in the error";
}

// The echo text loses the blanks around the command but keeps everything inside as typed:
// "at\t1\t\t2" keeps its tabs and "head 007" its zeros, though the value is 7. The smallest number
// has to be read with its sign, because 2147483648 alone does not fit an int, and the long row of
// zeros shows that the number of digits does not decide the range. `LongestLine` has exactly 4096
// bytes, the most that is accepted.
INSTANTIATE_TEST_SUITE_P(
    Valid,
    ParseLine,
    testing::Values(
        valid("Head", "head 10", CommandKind::head, "head 10", 10),
        valid("HeadNegative", "head -7", CommandKind::head, "head -7", -7),
        valid("HeadSmallest", "head -2147483648", CommandKind::head, "head -2147483648", INT_MIN),
        valid("HeadLargest", "head 2147483647", CommandKind::head, "head 2147483647", INT_MAX),
        valid("LeadingZeros", "head 007", CommandKind::head, "head 007", 7),
        valid(
            "ManyLeadingZeros",
            "head -000000000000000000000000000002147483648",
            CommandKind::head,
            "head -000000000000000000000000000002147483648",
            INT_MIN),
        valid("MinusZero", "head -0", CommandKind::head, "head -0", 0),
        valid("Tail", "tail 22", CommandKind::tail, "tail 22", 22),
        valid("At", "at 1 2", CommandKind::at, "at 1 2", 1, 2),
        valid(
            "AtExtremes",
            "at 2147483647 -2147483648",
            CommandKind::at,
            "at 2147483647 -2147483648",
            INT_MAX,
            INT_MIN),
        valid("Delete", "delete 3", CommandKind::delete_node, "delete 3", 0, 3),
        valid("DeleteNegative", "delete -1", CommandKind::delete_node, "delete -1", 0, -1),
        valid("Display", "display", CommandKind::display, "display"),
        valid("Clear", "clear", CommandKind::clear, "clear"),
        valid("Demo", "demo", CommandKind::demo, "demo"),
        valid("Help", "help", CommandKind::help, "help"),
        valid("Quit", "quit", CommandKind::quit, "quit"),
        valid("SurroundingBlanks", " \t head 5 \t ", CommandKind::head, "head 5", 5),
        valid("TabsBetweenWords", "at\t1\t\t2", CommandKind::at, "at\t1\t\t2", 1, 2),
        valid("LongestLine", padded("tail 1", 4096), CommandKind::tail, "tail 1", 1)),
    case_name);

// A hash sign begins a comment even after blanks. The last row is 11 bytes long: its first 10 are
// given with a count, and a NUL byte is added with `+`, since a plain literal would end there. The
// same kinds of byte outside a comment are errors.
INSTANTIATE_TEST_SUITE_P(
    Skipped,
    ParseLine,
    testing::Values(
        skipped("Empty", ""),
        skipped("Blanks", " \t  \t"),
        skipped("Comment", "# a comment"),
        skipped("IndentedComment", " \t# head 5"),
        skipped("HashAlone", "#"),
        // A comment is skipped whatever it holds.
        skipped("CommentWithAnyBytes", std::string("# caf\xC3\xA9 \x01\x7F", 10) + '\0')),
    case_name);

// Columns count bytes from 1 and include leading blanks: in "  head\x7F" the bad byte is at column
// 7. Strings with a NUL inside are given their length, since they would otherwise end at it. The
// literal in `NonAscii` is split because the letters a and d after \xA9 would be read as more
// hexadecimal digits. Among extra words the first is named: `quit now please` complains of 'now'.
// The over-long comment and blank line show that length is checked before a line is skipped, with
// 4097 bytes the shortest that fails.
INSTANTIATE_TEST_SUITE_P(
    Invalid,
    ParseLine,
    testing::Values(
        invalid(
            "UnknownCommand",
            "push 5",
            "unknown command 'push'; expected one of head, tail, at, delete, display, clear, "
            "demo, trace, help, quit, exit"),
        invalid(
            "CommandInCapitals",
            "HEAD 5",
            "unknown command 'HEAD' (did you mean head?); expected one of head, tail, at, delete, "
            "display, clear, "
            "demo, trace, help, quit, exit"),
        invalid(
            "LongUnknownWordIsCut",
            std::string(40, 'x'),
            "unknown command 'xxxxxxxxxxxxxxxxxxxxxxxx...'; expected one of head, tail, at, "
            "delete, display, clear, demo, trace, help, quit, exit"),
        invalid("HeadWithoutValue", "head", "missing VALUE; expected head VALUE"),
        invalid("TailWithoutValue", "tail  ", "missing VALUE; expected tail VALUE"),
        invalid("AtWithoutNumbers", "at", "missing VALUE and POSITION; expected at VALUE POSITION"),
        invalid("AtWithoutPosition", "at 5", "missing POSITION; expected at VALUE POSITION"),
        invalid("DeleteWithoutPosition", "delete", "missing POSITION; expected delete POSITION"),
        invalid("HeadWithTwoValues", "head 1 2", "extra word '2'; expected head VALUE"),
        invalid("AtWithThreeNumbers", "at 1 2 3", "extra word '3'; expected at VALUE POSITION"),
        invalid("DisplayWithAWord", "display all", "extra word 'all'; expected display"),
        invalid("TraceWithoutSwitch", "trace", "missing on|off; expected trace on|off"),
        invalid("TraceInCapitals", "trace ON", "'ON' is neither on nor off; expected trace on|off"),
        invalid("TraceWithANumber", "trace 1", "'1' is neither on nor off; expected trace on|off"),
        invalid("TraceOnAndOff", "trace on off", "extra word 'off'; expected trace on|off"),
        invalid("QuitWithWords", "quit now please", "extra word 'now'; expected quit"),
        invalid("TrailingComment", "head 5 # five", "extra word '#'; expected head VALUE"),
        invalid("Letters", "head abc", "VALUE 'abc'" + not_a_number),
        invalid("Decimal", "head 1.5", "VALUE '1.5'" + not_a_number),
        invalid("TwoMinuses", "head --3", "VALUE '--3'" + not_a_number),
        invalid("PlusAlone", "head +", "VALUE '+'" + not_a_number),
        invalid("PlusSign", "head +5", "VALUE '+5'" + not_a_number),
        invalid("MinusAlone", "tail -", "VALUE '-'" + not_a_number),
        invalid("Hexadecimal", "head 0x10", "VALUE '0x10'" + not_a_number),
        invalid("Exponent", "head 1e3", "VALUE '1e3'" + not_a_number),
        invalid("MinusAfterDigits", "head 5-", "VALUE '5-'" + not_a_number),
        invalid("BadPosition", "delete two", "POSITION 'two'" + not_a_number),
        invalid("BadPositionOfAt", "at 1 x", "POSITION 'x'" + not_a_number),
        invalid("BadValueOfAt", "at x 1", "VALUE 'x'" + not_a_number),
        invalid("AboveLargest", "head 2147483648", "VALUE '2147483648'" + out_of_range),
        invalid("BelowSmallest", "head -2147483649", "VALUE '-2147483649'" + out_of_range),
        invalid("PositionAboveLargest", "at 1 2147483648", "POSITION '2147483648'" + out_of_range),
        invalid(
            "ManyDigits",
            "head 99999999999999999999999999999999",
            "VALUE '999999999999999999999999...'" + out_of_range),
        invalid(
            "NulByte", std::string("head \0 1", 8), "control byte 0x00 at column 6" + not_ascii),
        invalid(
            "NulFirst", std::string("\0head 1", 7), "control byte 0x00 at column 1" + not_ascii),
        invalid("ControlByte", "head 1\x01", "control byte 0x01 at column 7" + not_ascii),
        invalid("CtrlZ", "\x1A", "control byte 0x1A at column 1" + not_ascii),
        invalid("VerticalTab", "head\v1", "control byte 0x0B at column 5" + not_ascii),
        invalid("CarriageReturnInside", "head 1\r2", "control byte 0x0D at column 7" + not_ascii),
        invalid("Delete0x7F", "  head\x7F", "control byte 0x7F at column 7" + not_ascii),
        invalid(
            "NonAscii",
            "h\xC3\xA9"
            "ad 5",
            "non-ASCII byte 0xC3 at column 2" + not_ascii),
        invalid("NonAsciiDigit", "head \xD9\xA1", "non-ASCII byte 0xD9 at column 6" + not_ascii),
        invalid("OverLong", padded("tail 1", 4097), too_long),
        invalid("OverLongComment", padded("#", 4097), too_long),
        invalid("OverLongBlank", std::string(5000, ' '), too_long)),
    case_name);

// `exit` has no kind of its own, so whatever acts on `quit` covers both words.
TEST(ParseLine, ReadsExitAsQuit)
{
    EXPECT_EQ(playground::parse_line("exit").command.kind, CommandKind::quit);
}

namespace {

// `typed` must not be the name of a command, because the test expects the error for an unknown
// one.
struct SuggestionCase {
    const char* name;
    const char* typed;
    const char* suggested;  // empty: none
};

class Suggestion : public testing::TestWithParam<SuggestionCase> {};

}  // namespace

// An unknown command names the command it most likely meant, when one is near.
TEST_P(Suggestion, NamesTheNearestCommand)
{
    const SuggestionCase& test = GetParam();
    // A number follows the word, as after a real command. The unknown word must be reported first,
    // even where the suggested command, such as `display`, takes no argument.
    const std::string error = playground::parse_line(std::string(test.typed) + " 5").error;
    // Built for each row, but used only when the row names a suggestion.
    const std::string suggestion = std::string(" (did you mean ") + test.suggested + "?)";
    // Ends at "; expected ", which leaves out the list of commands but still catches an unwanted
    // suggestion: for `push` the semicolon must follow the closing quote at once.
    const std::string expected_start = std::string("unknown command '") + test.typed + "'" +
                                       (*test.suggested == '\0' ? "" : suggestion) + "; expected ";
    EXPECT_EQ(error.substr(0, expected_start.size()), expected_start);
}

// The near words are the right one in another case, its beginning, or a few letters away:
// `dispaly` swaps two letters and `hlpe` needs two edits. The last three rows guard the other
// side, where a guess would be of no help: `push` is near nothing, `x` begins no command, and
// `displaydisplaydisplay` begins with a command but is far too long for it.
INSTANTIATE_TEST_SUITE_P(
    Typos,
    Suggestion,
    testing::Values(
        SuggestionCase{"WrongCase", "Head", "head"},
        SuggestionCase{"AllCapitals", "DEMO", "demo"},
        SuggestionCase{"Beginning", "q", "quit"},
        SuggestionCase{"BeginningOfTwo", "dis", "display"},
        SuggestionCase{"SwappedLetters", "dispaly", "display"},
        SuggestionCase{"MissingLetter", "delte", "delete"},
        SuggestionCase{"ExtraLetter", "taill", "tail"},
        SuggestionCase{"TwoEdits", "hlpe", "help"},
        SuggestionCase{"Far", "push", ""},
        SuggestionCase{"OneUnknownLetter", "x", ""},
        SuggestionCase{"Long", "displaydisplaydisplay", ""}),
    case_name);

TEST(ParseLine, ReadsTheTraceSwitch)
{
    // The tab in front and the blank behind are dropped from the echo text, while the two blanks
    // between the words stay.
    const ParsedLine switched_on = playground::parse_line("\ttrace  on ");
    // Stops the test when the line was not read as a command, since the fields checked next say
    // something only for one.
    ASSERT_EQ(switched_on.kind, ParsedLine::Kind::command);
    EXPECT_EQ(switched_on.command.kind, CommandKind::trace);
    EXPECT_TRUE(switched_on.command.on);
    EXPECT_EQ(switched_on.text, "trace  on");
    const ParsedLine switched_off = playground::parse_line("trace off");
    ASSERT_EQ(switched_off.kind, ParsedLine::Kind::command);
    // `on` starts a command's switch either way, so the kind is asserted first here too; a
    // rejected line might also leave it false.
    EXPECT_FALSE(switched_off.command.on);
}

namespace {

// How the parser reads a command's name alone: the command, or that its
// arguments are missing.
std::string read_alone(const playground::CommandSpec& command)
{
    // The name is parsed without arguments. A command that needs some gives an error such as
    // "missing VALUE; expected head VALUE", whose first word is returned. A name that the parser
    // does not know gives "unknown", and one read as another command gives an empty text, as no
    // error is set; neither matches what the test expects.
    const ParsedLine parsed = playground::parse_line(command.name);
    if (parsed.kind == ParsedLine::Kind::command && parsed.command.kind == command.kind) {
        return "command";
    }
    return parsed.error.substr(0, parsed.error.find(' '));
}

}  // namespace

// Each command of the table is found by its name, and its usage starts with it.
TEST(Commands, AreReadAsTheTableSays)
{
    // Goes through the parser's own table, so a command added there is checked without a change
    // here.
    for (const playground::CommandSpec& command : playground::commands) {
        // A command that takes no arguments is complete with its name alone; any other must say
        // that something is missing.
        EXPECT_EQ(read_alone(command), command.argument_count == 0 ? "command" : "missing")
            << command.name;
        EXPECT_EQ(command.usage.substr(0, command.name.size()), command.name);
    }
}

// The limit counts the bytes of the text, not the quotes or the dots: with a limit of 3, "abcdef"
// is cut to 'abc...' but "abc" fits and gets no dots.
TEST(Quoted, KeepsPrintableTextEscapesTheRestAndCutsLongText)
{
    EXPECT_EQ(playground::quoted("abc"), "'abc'");
    EXPECT_EQ(playground::quoted(""), "''");
    // The length 5 is needed to carry the text past its NUL byte. The three unprintable bytes come
    // out as a backslash, x and two capital hexadecimal digits, and the letters between them stay
    // as they are.
    EXPECT_EQ(playground::quoted(std::string("a\0b\n\xFF", 5)), "'a\\x00b\\x0A\\xFF'");
    EXPECT_EQ(playground::quoted("abcdef", 3), "'abc...'");
    EXPECT_EQ(playground::quoted("abc", 3), "'abc'");
}

// The usages are written out here and not taken from the table, so a command missing from the help
// is noticed even if the table lacks it too.
TEST(HelpText, NamesEveryCommandOnItsOwnLine)
{
    const std::string help(playground::help_text());
    // The line end and two blanks in front pin each usage to the start of its own line, so a
    // mention inside another description does not count. The blank behind it stops a longer word
    // from matching.
    for (const char* command :
         {"\n  head VALUE ",
          "\n  tail VALUE ",
          "\n  at VALUE POSITION ",
          "\n  delete POSITION ",
          "\n  display ",
          "\n  clear ",
          "\n  demo ",
          "\n  trace on|off ",
          "\n  help ",
          "\n  exit ",
          "\n  quit "}) {
        EXPECT_NE(help.find(command), std::string::npos) << command;
    }
    EXPECT_EQ(help.back(), '\n');
}
