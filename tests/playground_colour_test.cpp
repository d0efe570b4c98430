// write_step in colour: each kind of line in its colour on the stream it goes
// to, every coloured span closed before the line ends, and without colour
// the bytes as they always were.
#include "playground_picture.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

using playground::Colours;
using playground::LineKind;

namespace {

// Names each case of a table by its `name` field.
constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// For a kind that takes no colour, `coloured` is the same as `text`; such rows check that colour
// adds nothing to pictures, echoes, values and help.
struct ColourCase {
    std::string_view name;
    LineKind kind;
    std::string_view text;
    std::string_view coloured;  // as written with colour, without the line end
};

// Used by the table and by the test of the picture's marker, which ties the wording in the table
// to what the picture really writes.
constexpr std::string_view tail_line = "tail -> [22] (node 2 of 3, not the last node)";

class ColourTest : public testing::TestWithParam<ColourCase> {};

struct Written {
    std::string out;
    std::string errors;
};

// Builds a step of one line by hand, without a session, so a row can test any kind of line with
// any text. Each stream is caught in its own string, which lets a test see a line that went to the
// wrong one.
Written write_line(LineKind kind, std::string_view text, Colours colours)
{
    playground::Step step;
    step.add_line(kind, text);
    std::ostringstream out;
    std::ostringstream errors;
    playground::write_step(step, out, errors, colours);
    return {out.str(), errors.str()};
}

// The stream that a line of `kind` goes to, and the other one.
std::string& own(Written& written, LineKind kind)
{
    // Returns a reference into `written`, so the caller has to keep that object alive; taking it
    // by non-const reference stops a temporary from being passed.
    return kind == LineKind::error ? written.errors : written.out;
}
std::string& other(Written& written, LineKind kind)
{
    return kind == LineKind::error ? written.out : written.errors;
}

// Whether every escape that `line` opens is reset before it ends; false
// for a line without escapes.
bool colour_ends_on_the_line(std::string_view line)
{
    constexpr std::string_view reset = "\x1b[0m";
    // The first and the last escape must differ, since a lone one would be a colour never reset or
    // a reset without a colour. In the stale tail line the first is at offset 27 and the last at
    // 49, where the reset stands; the closing bracket after it is allowed.
    const std::size_t opened = line.find("\x1b[");
    const std::size_t last_escape = line.rfind("\x1b[");
    // The test for `npos` has to come first: on a line without escapes `last_escape` is `npos`
    // too, and `substr` would throw.
    return opened != std::string_view::npos && opened != last_escape &&
           line.substr(last_escape, reset.size()) == reset;
}

}  // namespace

TEST_P(ColourTest, IsWrittenInItsColourOnItsOwnStream)
{
    const ColourCase& line = GetParam();
    Written written = write_line(line.kind, line.text, Colours{true, true});
    // The line end is added after the coloured text, so the reset must come before it and not
    // after.
    EXPECT_EQ(own(written, line.kind), std::string(line.coloured) + '\n');
    EXPECT_EQ(other(written, line.kind), "");
}

TEST_P(ColourTest, IsWrittenAsItIsWithoutColour)
{
    const ColourCase& line = GetParam();
    // Colours made without arguments must mean the same as both switched off.
    for (const Colours colours : {Colours{}, Colours{false, false}}) {
        Written written = write_line(line.kind, line.text, colours);
        EXPECT_EQ(own(written, line.kind), std::string(line.text) + '\n');
        EXPECT_EQ(other(written, line.kind), "");
    }
}

// The first flag of `Colours` belongs to the output stream and the second to the error stream.
// With only one on, an error line is coloured by the second alone, and a line of another kind by
// the first alone.
TEST_P(ColourTest, TakesTheColourOfItsOwnStreamOnly)
{
    const ColourCase& line = GetParam();
    const bool error = line.kind == LineKind::error;
    Written only_out = write_line(line.kind, line.text, Colours{true, false});
    Written only_errors = write_line(line.kind, line.text, Colours{false, true});
    EXPECT_EQ(own(only_out, line.kind), std::string(error ? line.text : line.coloured) + '\n');
    EXPECT_EQ(own(only_errors, line.kind), std::string(error ? line.coloured : line.text) + '\n');
}

// Release, note, error, trace and cost lines are coloured from end to end. In the stale tail line
// only the words "not the last node" are, with the bracket left outside, and a tail line without
// those words stays plain although it is the same kind, `picture`.
INSTANTIATE_TEST_SUITE_P(
    Kinds,
    ColourTest,
    testing::Values(
        ColourCase{
            "release",
            LineKind::release,
            " memory is free for node with data 22",
            "\x1b[35m memory is free for node with data 22\x1b[0m"},
        ColourCase{
            "note",
            LineKind::note,
            "note: position 9 lies outside 1 to 3 (the length); nothing changed",
            "\x1b[33mnote: position 9 lies outside 1 to 3 (the length); nothing changed\x1b[0m"},
        ColourCase{
            "error",
            LineKind::error,
            "list_playground: line 2: unknown command 'x'; expected a command",
            "\x1b[31mlist_playground: line 2: unknown command 'x'; expected a command\x1b[0m"},
        ColourCase{
            "trace",
            LineKind::trace,
            "trace: linked_list.cpp:58: new node [10]",
            "\x1b[90mtrace: linked_list.cpp:58: new node [10]\x1b[0m"},
        ColourCase{
            "cost",
            LineKind::cost,
            "cost: links followed 1, nodes allocated 1, nodes released 0",
            "\x1b[36mcost: links followed 1, nodes allocated 1, nodes released 0\x1b[0m"},
        ColourCase{
            "stale_tail",
            LineKind::picture,
            tail_line,
            "tail -> [22] (node 2 of 3, \x1b[33mnot the last node\x1b[0m)"},
        ColourCase{
            "tail", LineKind::picture, "tail -> [5] (node 3 of 3)", "tail -> [5] (node 3 of 3)"},
        ColourCase{
            "head",
            LineKind::picture,
            "head -> [10] -> [22] -> [5] -> null",
            "head -> [10] -> [22] -> [5] -> null"},
        ColourCase{"echo", LineKind::echo, "> head 10", "> head 10"},
        ColourCase{"value", LineKind::value, "22", "22"},
        ColourCase{
            "help",
            LineKind::help,
            "  display             display(head)",
            "  display             display(head)"}),
    case_name);

// The table writes `tail_line` from a constant, so it would go on passing if the picture changed
// its wording. Here the real line is drawn for a tail at node 2 of 3, compared with that constant,
// and searched for the marker.
TEST(ColourSession, FindsTheMarkerThatThePictureWrites)
{
    playground::DrawnList list;
    list.length = 3;
    list.tail_position = 2;
    list.tail_value = 22;
    list.tail_on_last = false;
    std::string drawn;
    playground::append_tail_line(drawn, list);
    EXPECT_EQ(drawn, tail_line);
    EXPECT_NE(drawn.find(playground::stale_tail_marker), std::string::npos);
}

// No colour runs on into the next line, whatever a session writes.
TEST(ColourSession, NoColourCrossesALineEnd)
{
    // Echo and trace are switched on so that their lines are among those checked.
    playground::Session session(playground::Echo::on, playground::Trace::on);
    std::ostringstream out;
    std::ostringstream errors;
    for (const std::string_view line : {"demo", "at 5 4", "delete 9", "tail 7", "head x", "help"}) {
        // Each step is written out before the next line is run.
        playground::write_step(session.run_line(line), out, errors, Colours{true, true});
    }
    playground::write_step(session.finish(), out, errors, Colours{true, true});

    // Counted so that the loop cannot pass by finding no coloured line at all.
    std::size_t coloured_lines = 0;
    // The two outputs are joined and then split at line ends. A colour left open at the end of a
    // line shows up as a line whose last escape is not the reset.
    std::istringstream lines(out.str() + errors.str());
    for (std::string line; std::getline(lines, line);) {
        // Lines without an escape are passed over, because the helper returns false for them.
        if (line.find('\x1b') != std::string::npos) {
            ++coloured_lines;
            EXPECT_TRUE(colour_ends_on_the_line(line)) << line;
        }
    }
    // The release, trace, cost and note lines, the stale tail and the error.
    EXPECT_GT(coloured_lines, 20U);
    EXPECT_NE(out.str().find("\x1b[33mnot the last node\x1b[0m)"), std::string::npos);
    // `rfind` with position 0 looks only at the start of the text, so this asks that the error
    // stream begin with the error colour, with nothing before it.
    EXPECT_EQ(errors.str().rfind("\x1b[31m", 0), 0U);
}
