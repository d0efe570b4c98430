// The session: what each command prints, the handle rules, rejected lines and
// the release at the end.
#include "allocation_counter.hpp"
#include "list_test_support.hpp"
#include "playground_command.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using list_test::release_line;
using list_test::values_of;
using playground::Echo;
using playground::LineOutcome;
using playground::Session;
using playground::Trace;
using Values = std::vector<int>;

namespace {

// Names each case of a table by its `name` field.
constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// A session whose steps are written as the terminal writes them, into
// recorded streams.
class Driver {
public:
    // The defaults match the expected texts below: with the echo on, a line's output starts with
    // "> " and the line, and with the trace off no trace or cost lines come between.
    explicit Driver(Echo echo = Echo::on, Trace trace = Trace::off)
    {
        // The session is built in place inside the optional. It is the last member declared, so it
        // is also the first one destroyed, before the streams and counts above it.
        session_.emplace(echo, trace);
    }

    // Runs one line; returns what its step wrote to standard output, checking
    // that all of it was flushed.
    std::string run(std::string_view line)
    {
        // The counter is read right before and right after run_line, so the strings that written()
        // builds for the test are not charged to the line.
        const std::size_t allocations = allocation_counter::allocations();
        const playground::Step& step = session_->run_line(line);
        allocations_ = allocation_counter::allocations() - allocations;
        // Outcome and allocations are stored before the text is returned, so a test calls run()
        // first and then asks outcome(), errors() or allocations() about that same line.
        outcome_ = step.outcome;
        return written(step);
    }

    // Runs lines whose output does not matter to the test.
    void set_up(std::initializer_list<std::string_view> lines)
    {
        // The outcome of each line is checked, so a mistyped line shows up here with its text. A
        // line that breaks a precondition, such as "delete 9" on a short list, still counts as
        // valid and passes this check.
        for (const std::string_view line : lines) {
            run(line);
            EXPECT_EQ(outcome_, LineOutcome::valid) << line;
        }
    }

    // Ends the session; returns what its release wrote.
    std::string end() { return written(session_->finish()); }

    [[nodiscard]] const Session& session() const { return *session_; }
    // Non-const access, needed because set_picture_columns changes the session.
    Session& session_for_width() { return *session_; }
    [[nodiscard]] LineOutcome outcome() const { return outcome_; }
    // Holds the error text of the last step only, since written() empties the stream before each
    // step.
    [[nodiscard]] std::string errors() const { return errors_.str(); }
    // What the last line allocated (the session's own storage is taken up
    // front, so these are the list's own).
    [[nodiscard]] std::size_t allocations() const { return allocations_; }

private:
    // Shared by run() and end(). Both recorders are emptied first, so the result and errors()
    // belong to this one step and not to the ones before it.
    std::string written(const playground::Step& step)
    {
        output_.clear();
        errors_.str("");
        // A new stream over the same buffer for each step, so no formatting or error state carries
        // over from the step before.
        std::ostream out(&output_);
        playground::write_step(step, out, errors_);
        // Text still waiting for a flush means that write_step ended without flushing what it
        // wrote; the test fails even if the text itself is right.
        EXPECT_EQ(output_.unflushed(), "");
        return std::string(output_.text());
    }

    list_test::FlushRecorder output_;
    std::ostringstream errors_;
    LineOutcome outcome_ = LineOutcome::valid;
    std::size_t allocations_ = 0;
    std::optional<Session> session_;
};

// The list, its length, the tail's position and the node it is on, as the
// session reports them.
void expect_list(const Session& session, const Values& values, std::size_t tail_position)
{
    // The values come from walking the nodes, while length and tail position are what the session
    // keeps for itself. Checking them against each other shows when the kept numbers drift from
    // the real chain.
    EXPECT_EQ(values_of(session.head()), values);
    EXPECT_EQ(session.length(), values.size());
    EXPECT_EQ(session.tail_position(), tail_position);
    // Walks to the node that should hold the tail, counting from 1: for position 3 it follows two
    // links. The null check ends the walk when the list is shorter than expected, so a wrong list
    // fails a check and does not crash.
    const Node* node_at_tail_position = session.head();
    for (std::size_t position = 1; node_at_tail_position != nullptr && position < tail_position;
         ++position) {
        node_at_tail_position = node_at_tail_position->next.get();
    }
    // Position 0 stands for a null tail, so the node found by the walk is ignored then. Otherwise
    // the addresses are compared, which catches a tail on another node that happens to hold the
    // same value.
    EXPECT_EQ(session.tail(), tail_position == 0 ? nullptr : node_at_tail_position);
}

// The full output of the script with the echo on. "at 1 2" puts value 1 at position 2, giving 10,
// 1, 22, 32, so "delete 3" releases 22 and not 32. The release line comes from the shared helper,
// which is why the literal is split there.
const std::string demonstration = "> head 10\n"
                                  "head -> [10] -> null\n"
                                  "tail -> [10] (node 1 of 1)\n"
                                  "> tail 22\n"
                                  "head -> [10] -> [22] -> null\n"
                                  "tail -> [22] (node 2 of 2)\n"
                                  "> tail 32\n"
                                  "head -> [10] -> [22] -> [32] -> null\n"
                                  "tail -> [32] (node 3 of 3)\n"
                                  "> at 1 2\n"
                                  "head -> [10] -> [1] -> [22] -> [32] -> null\n"
                                  "tail -> [32] (node 4 of 4)\n"
                                  "> display\n"
                                  "10\n1\n22\n32\n"
                                  "head -> [10] -> [1] -> [22] -> [32] -> null\n"
                                  "tail -> [32] (node 4 of 4)\n"
                                  "> delete 3\n" +
                                  release_line(22) +
                                  "head -> [10] -> [1] -> [32] -> null\n"
                                  "tail -> [32] (node 3 of 3)\n"
                                  "> display\n"
                                  "10\n1\n32\n"
                                  "head -> [10] -> [1] -> [32] -> null\n"
                                  "tail -> [32] (node 3 of 3)\n";

}  // namespace

// The same seven lines typed one by one must give the text that the single "demo" command prints
// in the next test.
TEST(PlaygroundSession, RunsTheDemonstrationScriptStepByStep)
{
    Driver driver;
    std::string output;
    for (const char* line :
         {"head 10", "tail 22", "tail 32", "at 1 2", "display", "delete 3", "display"}) {
        output += driver.run(line);
        EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    }
    EXPECT_EQ(output, demonstration);
    expect_list(driver.session(), {10, 1, 32}, 3);
    EXPECT_EQ(driver.errors(), "");
    // The end releases the list from the last node to the first: 10, 1, 32 gives the lines for 32,
    // 1 and 10.
    EXPECT_EQ(driver.end(), release_line(32) + release_line(1) + release_line(10));
}

// Two "head" lines leave 6, 5, so the release from the last node gives 5 and then 6. "demo" itself
// is not echoed with the echo off, but the steps of its script are, and its list replaces the old
// one.
TEST(PlaygroundSession, DemoReleasesTheListThenEchoesItsStepsEvenWithoutEcho)
{
    Driver driver(Echo::off);
    driver.set_up({"head 5", "head 6"});
    EXPECT_EQ(driver.run("demo"), release_line(5) + release_line(6) + demonstration);
    expect_list(driver.session(), {10, 1, 32}, 3);
}

TEST(PlaygroundSession, EchoesOnlyWhenAskedTo)
{
    Driver echoing(Echo::on);
    EXPECT_TRUE(echoing.session().echo());
    // Blanks around the line are dropped from the echo, while the tab between command and value is
    // kept as typed.
    EXPECT_EQ(
        echoing.run("  head\t5 "), "> head\t5\nhead -> [5] -> null\ntail -> [5] (node 1 of 1)\n");

    Driver quiet(Echo::off);
    EXPECT_FALSE(quiet.session().echo());
    EXPECT_EQ(quiet.run("head 5"), "head -> [5] -> null\ntail -> [5] (node 1 of 1)\n");
}

// Both lines are echoed but draw no head or tail line. "quit" only reports its outcome; the list
// is still there afterwards, and releasing it is left to finish().
TEST(PlaygroundSession, HelpAndQuitDrawNoPicture)
{
    Driver driver;
    driver.set_up({"head 5"});
    EXPECT_EQ(driver.run("help"), "> help\n" + playground::help_text());
    EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    EXPECT_EQ(driver.run("quit"), "> quit\n");
    EXPECT_EQ(driver.outcome(), LineOutcome::quit);
    expect_list(driver.session(), {5}, 1);
}

TEST(PlaygroundSession, ClearReleasesTheListAndNullsBothHandles)
{
    Driver driver;
    driver.set_up({"head 1", "head 2"});
    // The list is 2, 1, so node 1 is released first. A second "clear" on the empty list writes no
    // release line but still draws both null handles.
    EXPECT_EQ(
        driver.run("clear"),
        "> clear\n" + release_line(1) + release_line(2) + "head -> null\ntail -> null\n");
    expect_list(driver.session(), {}, 0);
    EXPECT_EQ(driver.run("clear"), "> clear\nhead -> null\ntail -> null\n");
}

TEST(PlaygroundSession, SkipsBlankAndCommentLinesButCountsThem)
{
    Driver driver;
    // The echo is on here, yet nothing is printed: a skipped line has neither echo nor picture,
    // and it counts as valid, not as rejected.
    EXPECT_EQ(driver.run(""), "");
    EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    EXPECT_EQ(driver.run(" # head 5"), "");
    EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    // Skipped lines are counted, so that the line numbers in error messages match the input as it
    // was typed.
    EXPECT_EQ(driver.session().line_number(), 2U);
    EXPECT_EQ(driver.errors(), "");
    expect_list(driver.session(), {}, 0);
}

TEST(PlaygroundSession, RejectsAnInvalidLineWithItsNumberAndChangesNothing)
{
    Driver driver;
    driver.set_up({"head 1", "tail 2", "", "at 3 3"});  // the tail is stale: node 2 of 3
    // Kept to compare addresses later; equal values alone would not show that the list was left
    // alone and not rebuilt.
    const Node* const head = driver.session().head();

    // Even with the echo on, a rejected line writes nothing to standard output; its message goes
    // to the error stream.
    EXPECT_EQ(driver.run("at 1.5 2"), "");
    EXPECT_EQ(driver.outcome(), LineOutcome::rejected);
    EXPECT_EQ(
        driver.errors(),
        "list_playground: line 5: VALUE '1.5' is not a whole number; expected digits with an "
        "optional leading '-'\n");
    expect_list(driver.session(), {1, 2, 3}, 2);
    EXPECT_EQ(driver.session().head(), head);

    // The length 6 is given because a string made from the bare literal would end at the zero
    // byte. "tail " fills columns 1 to 5, so the byte stands in column 6.
    EXPECT_EQ(driver.run(std::string("tail \0", 6)), "");
    EXPECT_EQ(
        driver.errors(),
        "list_playground: line 6: control byte 0x00 at column 6; expected printable ASCII, spaces "
        "and tabs\n");
    expect_list(driver.session(), {1, 2, 3}, 2);
}

TEST(PlaygroundSession, SkipsAByteOrderMarkBeforeTheFirstLineOnly)
{
    Driver driver;
    // The first nine characters are exactly "> head 5" and its newline, so the three mark bytes
    // must be missing from the echo too.
    EXPECT_EQ(driver.run("\xEF\xBB\xBFhead 5").substr(0, 9), "> head 5\n");
    EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    // On the second line the same bytes are ordinary input and get the line rejected; the list
    // keeps its single 5.
    driver.run("\xEF\xBB\xBFhead 6");
    EXPECT_EQ(driver.outcome(), LineOutcome::rejected);
    expect_list(driver.session(), {5}, 1);
}

// The handle rules.

TEST(PlaygroundSession, PutsTheTailOnTheFirstNodeOfAnEmptyList)
{
    // Both ways to insert into an empty list must set the tail: "head 5" and "at 5 1". The one
    // allocation is the node itself, so the step takes no other memory.
    Driver by_head;
    EXPECT_EQ(by_head.run("head 5"), "> head 5\nhead -> [5] -> null\ntail -> [5] (node 1 of 1)\n");
    EXPECT_EQ(by_head.allocations(), 1U);
    expect_list(by_head.session(), {5}, 1);

    Driver by_position;
    EXPECT_EQ(
        by_position.run("at 5 1"), "> at 5 1\nhead -> [5] -> null\ntail -> [5] (node 1 of 1)\n");
    expect_list(by_position.session(), {5}, 1);
}

TEST(PlaygroundSession, TailOnAnEmptyListChangesNothing)
{
    Driver driver;
    // The line is well formed and counts as valid; only a note says that nothing was done. Zero
    // allocations show that no node was made and thrown away.
    EXPECT_EQ(
        driver.run("tail 5"),
        "> tail 5\n"
        "note: the tail handle is null on an empty list; nothing changed\n"
        "head -> null\ntail -> null\n");
    EXPECT_EQ(driver.allocations(), 0U);
    expect_list(driver.session(), {}, 0);
}

// "at 5 3" on two nodes inserts at length + 1, behind the tail. The tail handle stays on node 2,
// and the picture says that this is not the last node.
TEST(PlaygroundSession, LeavesTheTailBehindAfterAnInsertionAtTheEnd)
{
    Driver driver;
    driver.set_up({"head 10", "tail 22"});
    EXPECT_EQ(
        driver.run("at 5 3"),
        "> at 5 3\n"
        "head -> [10] -> [22] -> [5] -> null\n"
        "tail -> [22] (node 2 of 3, not the last node)\n");
    expect_list(driver.session(), {10, 22, 5}, 2);

    // A later tail walks on to the end first.
    EXPECT_EQ(
        driver.run("tail 7"),
        "> tail 7\n"
        "note: the tail handle was on node 2 of 3, not the last node; insert_at_tail walked on "
        "to node 3 first\n"
        "head -> [10] -> [22] -> [5] -> [7] -> null\n"
        "tail -> [7] (node 4 of 4)\n");
    expect_list(driver.session(), {10, 22, 5, 7}, 4);
}

TEST(PlaygroundSession, MovesTheTailOffADeletedLastNode)
{
    Driver driver;
    driver.set_up({"head 10", "tail 22", "tail 32"});
    EXPECT_EQ(
        driver.run("delete 3"),
        "> delete 3\n" + release_line(32) +
            "note: deleteNode left the tail handle dangling on the node it released; the "
            "playground moved it to the new last node\n"
            "head -> [10] -> [22] -> null\n"
            "tail -> [22] (node 2 of 2)\n");
    // The tail goes from node 3 to node 2, and the "tail 40" that follows shows that the handle
    // points to a live node that can be appended to.
    expect_list(driver.session(), {10, 22}, 2);
    // The moved tail handle works.
    driver.run("tail 40");
    expect_list(driver.session(), {10, 22, 40}, 3);
}

// The list is 10, 22, 32, 40 with the tail on 22. When 22 goes, the tail moves to the last node,
// 40, and not to a neighbour of the deleted node.
TEST(PlaygroundSession, MovesAStaleTailOffItsDeletedNodeToTheLastNode)
{
    Driver driver;
    driver.set_up({"head 10", "tail 22", "at 32 3", "at 40 4"});  // tail on node 2 of 4
    EXPECT_EQ(
        driver.run("delete 2"),
        "> delete 2\n" + release_line(22) +
            "note: deleteNode left the tail handle dangling on the node it released; the "
            "playground moved it to the new last node\n"
            "head -> [10] -> [32] -> [40] -> null\n"
            "tail -> [40] (node 3 of 3)\n");
    expect_list(driver.session(), {10, 32, 40}, 3);
    driver.run("tail 50");
    expect_list(driver.session(), {10, 32, 40, 50}, 4);
}

TEST(PlaygroundSession, NullsTheTailWhenItsNodeWasTheOnlyOne)
{
    Driver driver;
    driver.set_up({"head 10"});
    EXPECT_EQ(
        driver.run("delete 1"),
        "> delete 1\n" + release_line(10) +
            "note: deleteNode left the tail handle dangling on the node it released; the "
            "playground set it to null (the list is empty)\n"
            "head -> null\ntail -> null\n");
    expect_list(driver.session(), {}, 0);
}

// Follows one tail through changes before, on and behind it. Changes before it shift its position
// by one: 3, then 2 after "delete 1", 3 after "at 7 2" and 4 after "head 1". Changes behind it
// leave the position at 3.
TEST(PlaygroundSession, KeepsTheTailsPositionAsNodesComeAndGoBeforeIt)
{
    Driver driver;
    driver.set_up({"head 10", "tail 22", "tail 32"});
    driver.run("delete 1");
    expect_list(driver.session(), {22, 32}, 2);
    driver.run("at 7 2");
    expect_list(driver.session(), {22, 7, 32}, 3);
    driver.run("head 1");
    expect_list(driver.session(), {1, 22, 7, 32}, 4);
    driver.run("delete 4");  // the tail's own node
    expect_list(driver.session(), {1, 22, 7}, 3);
    driver.run("at 9 4");  // behind the tail
    expect_list(driver.session(), {1, 22, 7, 9}, 3);
    driver.run("delete 4");  // behind the tail, which becomes the last node again
    expect_list(driver.session(), {1, 22, 7}, 3);
    // Only the text from "tail ->" on is compared, which skips the value lines and the head line.
    const std::string shown = driver.run("display");
    EXPECT_EQ(shown.substr(shown.find("tail ->")), "tail -> [7] (node 3 of 3)\n");
}

namespace {

// The line is both the input and the expected echo. The note is the text between "note: " and ";
// nothing changed", which the test adds itself.
struct BrokenPreconditionCase {
    const char* name;
    const char* line;
    const char* note;
};

class BrokenPrecondition : public testing::TestWithParam<BrokenPreconditionCase> {};

}  // namespace

// On the list 10, 22, 32 with the tail on 32.
TEST_P(BrokenPrecondition, SaysWhichAndChangesNothing)
{
    const BrokenPreconditionCase& test = GetParam();
    Driver driver;
    driver.set_up({"head 10", "tail 22", "tail 32"});
    EXPECT_EQ(
        driver.run(test.line),
        std::string("> ") + test.line + "\nnote: " + test.note +
            "; nothing changed\n"
            "head -> [10] -> [22] -> [32] -> null\n"
            "tail -> [32] (node 3 of 3)\n");
    EXPECT_EQ(driver.outcome(), LineOutcome::valid);
    // The position is refused before a node is made, so even the "at" cases allocate nothing.
    EXPECT_EQ(driver.allocations(), 0U);
    expect_list(driver.session(), {10, 22, 32}, 3);
}

// With three nodes "at" takes positions 1 to 4 and "delete" 1 to 3, so the cases sit one step
// outside each end. The smallest and largest int still parse as numbers and must be refused by the
// range check, not as malformed lines.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    BrokenPrecondition,
    testing::Values(
        BrokenPreconditionCase{
            "AtZero", "at 5 0", "position 0 lies outside 1 to 4 (the length + 1)"},
        BrokenPreconditionCase{
            "AtPastTheEnd", "at 5 5", "position 5 lies outside 1 to 4 (the length + 1)"},
        BrokenPreconditionCase{
            "AtSmallest",
            "at 5 -2147483648",
            "position -2147483648 lies outside 1 to 4 (the length + 1)"},
        BrokenPreconditionCase{
            "AtLargest",
            "at 5 2147483647",
            "position 2147483647 lies outside 1 to 4 (the length + 1)"},
        BrokenPreconditionCase{
            "DeleteZero", "delete 0", "position 0 lies outside 1 to 3 (the length)"},
        BrokenPreconditionCase{
            "DeletePastTheEnd", "delete 4", "position 4 lies outside 1 to 3 (the length)"},
        BrokenPreconditionCase{
            "DeleteLargest",
            "delete 2147483647",
            "position 2147483647 lies outside 1 to 3 (the length)"}),
    case_name);

TEST(PlaygroundSession, DeleteOnAnEmptyListChangesNothing)
{
    Driver driver;
    EXPECT_EQ(
        driver.run("delete 1"),
        "> delete 1\n"
        "note: the list is empty, so no position can be deleted; nothing changed\n"
        "head -> null\ntail -> null\n");
    // On an empty list the only place to insert is 1, so the range in the note shrinks to "1 to
    // 1".
    EXPECT_EQ(
        driver.run("at 5 2"),
        "> at 5 2\n"
        "note: position 2 lies outside 1 to 1 (the length + 1); nothing changed\n"
        "head -> null\ntail -> null\n");
    expect_list(driver.session(), {}, 0);
}

TEST(PlaygroundSession, KeepsTheLengthWithoutWalkingALongList)
{
    Driver driver;
    driver.set_up({"head 0"});
    // Values 0 to 999 make node n hold n - 1, so the expected numbers below can be worked out from
    // positions.
    for (int value = 1; value < 1000; ++value) {
        driver.run("tail " + std::to_string(value));
    }
    Values values(1000);
    std::iota(values.begin(), values.end(), 0);
    expect_list(driver.session(), values, 1000);
    const std::string output = driver.run("delete 1000");
    // After the deletion 999 nodes are left. The picture shows 0 to 15, which is 16 nodes, and
    // counts the other 983. The tail has moved to node 999, which holds 998.
    EXPECT_NE(output.find("-> [15] -> (983 more) -> null\n"), std::string::npos) << output;
    EXPECT_NE(output.find("tail -> [998] (node 999 of 999)\n"), std::string::npos) << output;
}

TEST(PlaygroundSession, ReleasesWhatIsLeftAtTheEndAndNothingLeaks)
{
    // Both counters are read before the driver exists and again after its block has closed, so its
    // session and streams are counted in full. Only the differences are compared, as earlier tests
    // have moved the totals.
    const std::size_t allocations = allocation_counter::allocations();
    const std::size_t deallocations = allocation_counter::deallocations();
    {
        Driver driver;
        // "demo" replaces 1, 2, 3 with 10, 1, 32. Then "at 4 4" appends 4 and "delete 1" removes
        // 10, which leaves 1, 32, 4 to be released from the last node.
        driver.set_up({"head 1", "tail 2", "tail 3", "demo", "at 4 4", "delete 1"});
        EXPECT_EQ(driver.end(), release_line(4) + release_line(32) + release_line(1));
    }
    EXPECT_EQ(
        allocation_counter::allocations() - allocations,
        allocation_counter::deallocations() - deallocations);
}

TEST(PlaygroundSession, EndsAnEmptySessionQuietly)
{
    Driver driver;
    EXPECT_EQ(driver.end(), "");
}

TEST(PlaygroundSession, DrawsToTheWidthItIsGiven)
{
    Driver driver(Echo::off);
    driver.set_up({"head 1", "tail 2", "tail 3"});
    // The shortened line "head -> [1] -> (3 more) -> null" is exactly 31 columns wide, so it just
    // fits; the four nodes in full would need 40.
    driver.session_for_width().set_picture_columns(31);
    EXPECT_EQ(driver.run("tail 4"), "head -> [1] -> (3 more) -> null\ntail -> [4] (node 4 of 4)\n");
    // With a width of 0 the same four nodes are drawn in full, so 0 does not mean that there is no
    // room.
    driver.session_for_width().set_picture_columns(0);
    EXPECT_EQ(
        driver.run("display"),
        "1\n2\n3\n4\nhead -> [1] -> [2] -> [3] -> [4] -> null\ntail -> [4] (node 4 of 4)\n");
}
