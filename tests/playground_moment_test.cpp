// The memory that each moment of a step shows: for each operation's main,
// boundary and no-op paths, what changed, what the head no longer reaches
// and where every pointer is; and that the moments, applied to the list
// before the step, give the list after it.
#include "moment_check.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using playground::Change;
using playground::NodeKey;
using playground::Session;
using playground::Step;

namespace {

// One moment in a line: "allocated +n1=5 det:n1 | node=n1".
std::string moment_line(const Step& step, const playground::TraceEvent& event)
{
    const playground::Moment& moment = event.moment;
    std::string line(playground::kind_name(event.kind));
    for (std::size_t index = 0; index < moment.change_count; ++index) {
        const Change& change = step.changes.at(moment.first_change + index);
        switch (change.kind) {
        case Change::Kind::added:
            line += " +" + moment_check::key_name(change.node) + "=" + std::to_string(change.value);
            break;
        case Change::Kind::link:
            line += " " + moment_check::key_name(change.node) + ">" +
                    moment_check::key_name(change.next);
            break;
        case Change::Kind::released:
            line += " -" + moment_check::key_name(change.node);
            break;
        }
    }
    for (std::size_t index = 0; index < moment.detached_count; ++index) {
        line += (index == 0 ? " det:" : ",") +
                moment_check::key_name(step.detached.at(moment.first_detached + index));
    }
    line += " |";
    // The handles are in every moment: only where they are not where the
    // step began is worth a word.
    for (std::size_t index = 0; index < moment.pointer_count; ++index) {
        const playground::MomentPointer& pointer = step.pointers.at(moment.first_pointer + index);
        line += " " + std::string(pointer.name) + "=" + moment_check::key_name(pointer.node);
        if (pointer.whose == playground::Whose::playground) {
            line += "(playground)";
        }
    }
    return line;
}

struct MomentCase {
    const char* name;
    std::vector<std::string> set_up;
    std::string line;
    std::vector<std::string> moments;
};

class StepMoments : public testing::TestWithParam<MomentCase> {};

const std::vector<std::string> one_to_four{"head 4", "head 3", "head 2", "head 1"};

// A list that the page draws cut short: the tail's node is one of those past
// the drawn ones.
std::vector<std::string> one_to(int length)
{
    std::vector<std::string> lines;
    for (int value = length; value > 0; --value) {
        lines.push_back("head " + std::to_string(value));
    }
    return lines;
}

}  // namespace

TEST_P(StepMoments, ShowTheMemoryAfterEachEvent)
{
    Session session;
    session.set_moments(true);
    for (const std::string& line : GetParam().set_up) {
        session.run_line(line);
    }
    const playground::DrawnList before = session.run_line("").list;
    const Step& step = session.run_line(GetParam().line);
    std::vector<std::string> moments;
    for (const playground::TraceEvent& event : step.events) {
        moments.push_back(moment_line(step, event));
    }
    EXPECT_EQ(moments, GetParam().moments);
    EXPECT_EQ(moment_check::problems(before, step), "");
}

INSTANTIATE_TEST_SUITE_P(
    EachPath,
    StepMoments,
    testing::Values(
        MomentCase{
            "AtTheMiddle",
            one_to_four,
            "at 5 3",
            {"started | head=p1 tail=p4 predecessor=p1",
             "moved | head=p1 tail=p4 predecessor=p2",
             "stopped | head=p1 tail=p4 predecessor=p2",
             "set | head=p1 tail=p4 predecessor=p2",
             "allocated +n1=5 det:n1 | head=p1 tail=p4 predecessor=p2 node=n1",
             "linked n1>p3 p2>null det:p3,p4,n1 | head=p1 tail=p4 predecessor=p2 node=n1",
             "linked p2>n1 | head=p1 tail=p4 predecessor=p2 node=null"}},
        MomentCase{
            "AtOneOnAnEmptyList",
            {},
            "at 7 1",
            {"allocated +n1=7 det:n1 | head=null tail=null node=n1",
             "linked n1>null det:n1 | head=null tail=null node=n1",
             "handle | head=n1 tail=null node=null",
             "tail_on_first | head=n1 tail=n1(playground)"}},
        MomentCase{
            "AtPastTheEndReturns",
            {"head 1"},
            "at 9 9",
            {"started | head=p1 tail=p1 predecessor=p1",
             "moved | head=p1 tail=p1 predecessor=null",
             "stopped | head=p1 tail=p1 predecessor=null",
             "set | head=p1 tail=p1 predecessor=null",
             "returned | head=p1 tail=p1 predecessor=null"}},
        MomentCase{"TailOnAnEmptyListReturns", {}, "tail 5", {"returned | head=null tail=null"}},
        MomentCase{
            "TailWalksOnFromAStaleNode",
            {"head 1", "at 2 2"},
            "tail 3",
            {"allocated +n1=3 det:n1 | head=p1 tail=p1 node=n1",
             "set det:n1 | head=p1 tail=p1 node=n1 appended=n1",
             "moved det:n1 | head=p1 tail=p2 node=n1 appended=n1",
             "stopped det:n1 | head=p1 tail=p2 node=n1 appended=n1",
             "linked p2>n1 | head=p1 tail=p2 node=null appended=n1",
             "handle | head=p1 tail=n1 node=null appended=n1"}},
        MomentCase{
            "TailPastTheDrawnNodes",
            one_to(21),
            "tail 22",
            {"allocated +n1=22 det:n1 | head=p1 tail=more node=n1",
             "set det:n1 | head=p1 tail=more node=n1 appended=n1",
             "stopped det:n1 | head=p1 tail=more node=n1 appended=n1",
             "linked more>n1 | head=p1 tail=more node=null appended=n1",
             "handle | head=p1 tail=n1 node=null appended=n1"}},
        MomentCase{
            "DeleteTheTailsNode",
            one_to_four,
            "delete 4",
            {"started | head=p1 tail=p4 predecessor=p1",
             "moved | head=p1 tail=p4 predecessor=p2",
             "moved | head=p1 tail=p4 predecessor=p3",
             "stopped | head=p1 tail=p4 predecessor=p3",
             "set | head=p1 tail=p4 predecessor=p3",
             "took p3>null det:p4 | head=p1 tail=p4 predecessor=p3 removed=p4",
             "unlinked p3>null p4>null det:p4 | head=p1 tail=p4 predecessor=p3 removed=p4",
             "entered det:p4 | head=p1 tail=p4 predecessor=p3 removed=p4 next=null",
             "stopped det:p4 | head=p1 tail=p4 predecessor=p3 removed=p4 next=null",
             "released -p4 | head=p1 tail=p4 predecessor=p3 removed=p4",
             "tail_off_released | head=p1 tail=p3(playground)"}},
        MomentCase{
            "DeleteTheFirstNode",
            {"head 2", "head 1"},
            "delete 1",
            {"took | head=p1 tail=p2 removed=p1",
             "unlinked p1>null det:p1 | head=p2 tail=p2 removed=p1",
             "entered det:p1 | head=p2 tail=p2 removed=p1 next=null",
             "stopped det:p1 | head=p2 tail=p2 removed=p1 next=null",
             "released -p1 | head=p2 tail=p2 removed=p1"}},
        MomentCase{"DeleteZeroReturns", {"head 1"}, "delete 0", {"returned | head=p1 tail=p1"}},
        MomentCase{
            "ClearTwoNodes",
            {"head 2", "head 1"},
            "clear",
            {"entered | head=p1 tail=p2 next=p2",
             "took p2>null | head=p1 tail=p2 next=p2 following=null",
             "linked p2>null | head=p1 tail=p2 next=p2 following=null reversed=null",
             "took p1>null det:p2 | head=p1 tail=p2 next=null following=null reversed=p2",
             "moved p1>null det:p2 | head=p1 tail=p2 next=null following=null reversed=p2",
             "stopped det:p2 | head=p1 tail=p2 next=null following=null reversed=p2",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
             "entered p2>null det:p2 | head=p1 tail=p2 next=null following=null reversed=null "
             "next=null",
             "stopped det:p2 | head=p1 tail=p2 next=null following=null reversed=null next=null",
             "released -p2 | head=p1 tail=p2 next=null following=null reversed=null",
             "moved_back | head=p1 tail=p2 next=null following=null reversed=null",
             "released -p1 | head=p1 tail=p2",
             "handles_null | head=null(playground) tail=null(playground)"}}),
    [](const testing::TestParamInfo<MomentCase>& test) { return std::string(test.param.name); });

namespace {

// What is wrong with the moments of `line` on the list 1 to `length`, its
// tail handle left on the last node or, when `stale_tail`, one short of it.
std::string problems_of(std::size_t length, bool stale_tail, const std::string& line)
{
    Session session;
    session.set_moments(true);
    for (std::size_t value = length; value > 0; --value) {
        session.run_line("head " + std::to_string(value));
    }
    if (stale_tail && length > 0) {
        session.run_line("at 0 " + std::to_string(length + 1));
    }
    const playground::DrawnList before = session.run_line("").list;
    return moment_check::problems(before, session.run_line(line));
}

}  // namespace

// Every path of every command, and lists long enough that the page draws
// them cut short and a long call leaves events out: the moments, applied to
// the list before, give the list after.
TEST(StepMoments, GiveTheListAfterTheStepOnEveryPath)
{
    const std::vector<std::string> lines{
        "head 5",
        "tail 6",
        "at 7 1",
        "at 8 2",
        "at 9 3",
        "at 9 40",
        "at 9 41",
        "at 9 99",
        "at 9 0",
        "delete 1",
        "delete 2",
        "delete 3",
        "delete 40",
        "delete 41",
        "delete 0",
        "display",
        "clear",
        "demo",
        "tail 1"};
    for (const std::size_t length : {0U, 1U, 2U, 3U, 20U, 21U, 40U}) {
        for (const std::string& line : lines) {
            for (const bool stale_tail : {false, true}) {
                EXPECT_EQ(problems_of(length, stale_tail, line), "")
                    << line << " on " << length << " nodes" << (stale_tail ? ", tail stale" : "");
            }
        }
    }
}

// A tail handle left among the drawn nodes of a list drawn cut short: its
// walk passes through them, which the moments must know from the step's start.
TEST(StepMoments, GiveTheListAfterATailInsertionFromAmongTheDrawnNodes)
{
    Session session;
    session.set_moments(true);
    for (const char* line : {"head 3", "head 2", "head 1"}) {
        session.run_line(line);
    }
    for (int value = 4; value <= 24; ++value) {
        session.run_line("at " + std::to_string(value) + " " + std::to_string(value));
    }
    const playground::DrawnList before = session.run_line("").list;
    const Step& step = session.run_line("tail 25");
    ASSERT_FALSE(step.events.empty());
    EXPECT_EQ(
        moment_line(step, step.events.front()),
        "allocated +n1=25 det:n1 | head=p1 tail=p3 node=n1");
    EXPECT_EQ(moment_check::problems(before, step), "");
}

// The end of the session is no command's step: its release records no
// events or moments, only its lines and its cost, and the lines after it
// record them again.
TEST(StepMoments, AreLeftOutOfTheEndOfTheSession)
{
    Session session;
    session.set_moments(true);
    session.run_line("head 1");
    const Step& finished = session.finish();
    EXPECT_TRUE(finished.events.empty());
    ASSERT_EQ(finished.calls.size(), 1U);
    EXPECT_EQ(finished.calls.front().cost.nodes_released, 1U);
    EXPECT_TRUE(finished.changes.empty());
    EXPECT_TRUE(finished.pointers.empty());
    EXPECT_FALSE(session.run_line("head 2").changes.empty());
}

// A tail insertion from past the drawn nodes never walks them; the release
// at the end of the session that follows, which records no moments, must
// not walk them either, from a head that the release is taking apart.
TEST(StepMoments, LeaveTheEndOfTheSessionWholeAfterATailInsertionPastTheDrawnNodes)
{
    Session session;
    session.set_moments(true);
    session.run_line("head 1");
    for (int value = 2; value <= 25; ++value) {
        session.run_line("tail " + std::to_string(value));
    }
    const Step& finished = session.finish();
    std::size_t released = 0;
    for (const playground::Line& line : finished.lines) {
        released += line.kind == playground::LineKind::release ? 1U : 0U;
    }
    EXPECT_EQ(released, 25U);
}
