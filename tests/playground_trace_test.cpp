// What the trace reports of each list operation: every event in order, named
// as the code names its pointers, with the exact cost; the bound on a long
// call; the trace lines among the other lines; and that each event's line in
// linked_list.cpp is the statement that its trace point stands under.
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using playground::Cost;
using playground::EventKind;
using playground::LineKind;
using playground::Session;
using playground::Step;
using playground::TraceEvent;

namespace {

// GoogleTest builds the test's name from this, and such names may hold only letters, digits and
// underscores; a case name with a space would be refused.
constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// Only the list that the lines leave behind matters, so the steps are dropped. Outcomes are not
// checked: a mistyped set-up line shows up as wrong events or a wrong cost in the case itself.
void run_all(Session& session, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        session.run_line(line);
    }
}

std::vector<std::string> descriptions(const Step& step)
{
    std::vector<std::string> described;
    for (const TraceEvent& event : step.events) {
        // append_description adds to the string it is given, so each event gets its own empty one
        // first.
        described.emplace_back();
        playground::append_description(described.back(), event);
    }
    return described;
}

// What the step wrote to standard output.
std::string printed(const Step& step)
{
    // The error text goes to a second stream that is dropped, so a rejected line prints as an
    // empty string here.
    std::ostringstream out;
    std::ostringstream errors;
    playground::write_step(step, out, errors);
    return out.str();
}

std::size_t lines_of_kind(const Step& step, LineKind kind)
{
    // count_if returns a signed count; the cast lets it be compared with the sizes of the calls
    // and events without mixing signs.
    return static_cast<std::size_t>(
        std::count_if(step.lines.begin(), step.lines.end(), [kind](const playground::Line& line) {
            return line.kind == kind;
        }));
}

// What the step wrote to standard output but its trace and cost lines.
std::string printed_without_trace(const Step& step)
{
    std::string text;
    for (const playground::Line& line : step.lines) {
        // Error lines are skipped as well because they do not go to standard output. What is left
        // can be compared directly with printed() from a session without the trace.
        if (line.kind != LineKind::trace && line.kind != LineKind::cost &&
            line.kind != LineKind::error) {
            text += std::string(step.line_text(line)) + '\n';
        }
    }
    return text;
}

// The trace lines that follow a value line without reporting it. A kept event
// right after a value line is the one that reports it, unless the events
// between them were left out.
std::vector<std::string> misplaced_value_reports(const Step& step)
{
    std::vector<std::string> misplaced;
    // Holds the text of the line just before if that was a value line and is empty otherwise, so
    // only a trace line directly after a value is judged.
    std::string_view previous_value;
    for (const playground::Line& line : step.lines) {
        const std::string_view text = step.line_text(line);
        // For value 15 this is "[15] is written", which is how "the value line of node 16 [15] is
        // written" ends. Comparing the end leaves out the file, the line number and the node's
        // position.
        const std::string reported = "[" + std::string(previous_value) + "] is written";
        // The size is checked first: on a shorter text the subtraction would wrap around and
        // substr would throw.
        const bool reports_it = text.size() >= reported.size() &&
                                text.substr(text.size() - reported.size()) == reported;
        // The line that counts the left-out events may follow a value whose own report was
        // dropped, so it is let through.
        if (line.kind == LineKind::trace && !previous_value.empty() && !reports_it &&
            text.find("left out") == std::string_view::npos) {
            misplaced.emplace_back(text);
        }
        // A line of another kind resets the value. Without this a later trace line, such as the
        // next move, would be held against a value already reported.
        previous_value = line.kind == LineKind::value ? text : std::string_view();
    }
    return misplaced;
}

// The set-up lines run first and are not checked; the cost and events describe only what `line`
// does. A cost such as {2, 1, 0} reads as links followed, nodes allocated, nodes released.
struct TraceCase {
    const char* name;
    std::vector<std::string> set_up;
    const char* line;
    Cost cost;
    std::vector<std::string> events;
};

class TracedCall : public testing::TestWithParam<TraceCase> {};

// What the case's line did, after its set-up, in a session with `trace`.
struct CallSeen {
    // Kept apart from the cost because a step without a call also yields a cost of zeros; the
    // number of calls tells the two apart.
    std::size_t calls = 0;
    Cost cost;  // of the first call
    std::vector<std::string> events;
};

CallSeen run_case(const TraceCase& test, playground::Trace trace)
{
    Session session(playground::Echo::off, trace);
    run_all(session, test.set_up);
    const Step& step = session.run_line(test.line);
    // The results are copied out, since the session and its step end with this function. front()
    // must not be used on an empty vector, so a step without calls gives a zero cost.
    return {
        step.calls.size(),
        step.calls.empty() ? Cost{} : step.calls.front().cost,
        descriptions(step)};
}

void expect_cost(const Cost& cost, const Cost& expected)
{
    // The counts are compared one by one, so a failure names the one that is off.
    EXPECT_EQ(cost.links_followed, expected.links_followed);
    EXPECT_EQ(cost.nodes_allocated, expected.nodes_allocated);
    EXPECT_EQ(cost.nodes_released, expected.nodes_released);
}

}  // namespace

TEST_P(TracedCall, ReportsEachEventAndTheExactCost)
{
    const TraceCase& test = GetParam();
    const CallSeen seen = run_case(test, playground::Trace::on);
    // Needed above all for "ClearAnEmptyList", which expects zero cost and no events: without this
    // check the case would also pass if no call had been made.
    ASSERT_EQ(seen.calls, 1U);
    expect_cost(seen.cost, test.cost);
    EXPECT_EQ(seen.events, test.events);
}

// Without the trace or moments to show them a call keeps no events, and its
// cost is the same.
TEST_P(TracedCall, KeepsTheExactCostWithoutTheTrace)
{
    const TraceCase& test = GetParam();
    const CallSeen seen = run_case(test, playground::Trace::off);
    ASSERT_EQ(seen.calls, 1U);
    // The event list is empty here, so the cost cannot be a sum over kept events; it has to be
    // counted while the call runs.
    expect_cost(seen.cost, test.cost);
    EXPECT_TRUE(seen.events.empty());
}

// Leaves 10, 22, 32 with the tail on node 3, the last one. The cases that start from it can
// therefore be compared with each other.
const std::vector<std::string> three_nodes{"head 10", "tail 22", "tail 32"};

// The walks cover each end of the loops. On three nodes "at 5 3" follows one link and "at 5 5"
// follows three and stops at null; the largest int costs the same three, as the walk ends with the
// list. "delete 4" stops on node 3, which has nothing after it, while "delete 9" runs off to null.
// "clear" on three nodes costs 4 links: two moves of node 1's next while the chain is reversed and
// two moves of `reversed` back. Events on the playground's own handles come last and add no cost.
INSTANTIATE_TEST_SUITE_P(
    Operations,
    TracedCall,
    testing::Values(
        TraceCase{
            "HeadOnAnEmptyList",
            {},
            "head 10",
            {0, 1, 0},
            {"node holds a new node [10]",
             "the new node [10].next takes null",
             "head takes the new node [10]; node is now null",
             "the playground puts the tail handle on node 1 [10], the first node"}},
        TraceCase{
            "HeadOnAList",
            {"head 10"},
            "head 5",
            {0, 1, 0},
            {"node holds a new node [5]",
             "the new node [5].next takes node 1 [10]",
             "head takes the new node [5]; node is now null"}},
        TraceCase{
            "TailOnTheLastNode",
            {"head 10"},
            "tail 22",
            {0, 1, 0},
            {"node holds a new node [22]",
             "appended points to the new node [22]",
             "the loop stops: tail is on node 1 [10]",
             "node 1 [10].next takes the new node [22]; node is now null",
             "tail takes the new node [22]"}},
        TraceCase{
            "TailWalksOnFromAStaleNode",
            {"head 10", "tail 22", "at 5 3", "at 7 4"},
            "tail 9",
            {2, 1, 0},
            {"node holds a new node [9]",
             "appended points to the new node [9]",
             "tail moves to node 3 [5]",
             "tail moves to node 4 [7]",
             "the loop stops: tail is on node 4 [7]",
             "node 4 [7].next takes the new node [9]; node is now null",
             "tail takes the new node [9]"}},
        TraceCase{
            "TailOnAnEmptyList",
            {},
            "tail 5",
            {0, 0, 0},
            {"the condition holds, so insert_at_tail returns at once: nothing changes"}},
        TraceCase{
            "AtOneIsAHeadInsertion",
            {"head 10"},
            "at 5 1",
            {0, 1, 0},
            {"node holds a new node [5]",
             "the new node [5].next takes node 1 [10]",
             "head takes the new node [5]; node is now null"}},
        TraceCase{
            "AtTwoFollowsNoLink",
            three_nodes,
            "at 5 2",
            {0, 1, 0},
            {"predecessor starts at node 1 [10]",
             "the loop stops: predecessor is on node 1 [10]",
             "predecessor points to node 1 [10]",
             "node holds a new node [5]",
             "the new node [5].next takes node 2 [22]; node 1 [10].next is now null",
             "node 1 [10].next takes the new node [5]; node is now null"}},
        TraceCase{
            "AtTheMiddle",
            three_nodes,
            "at 5 3",
            {1, 1, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "the loop stops: predecessor is on node 2 [22]",
             "predecessor points to node 2 [22]",
             "node holds a new node [5]",
             "the new node [5].next takes node 3 [32]; node 2 [22].next is now null",
             "node 2 [22].next takes the new node [5]; node is now null"}},
        TraceCase{
            "AtTheEnd",
            three_nodes,
            "at 5 4",
            {2, 1, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "predecessor moves to node 3 [32]",
             "the loop stops: predecessor is on node 3 [32]",
             "predecessor points to node 3 [32]",
             "node holds a new node [5]",
             "the new node [5].next takes null; node 3 [32].next is now null",
             "node 3 [32].next takes the new node [5]; node is now null"}},
        TraceCase{
            "AtPastTheEndWalksOffTheList",
            three_nodes,
            "at 5 5",
            {3, 0, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "predecessor moves to node 3 [32]",
             "predecessor moves to null",
             "the loop stops: predecessor is null",
             "predecessor points to null",
             "the condition holds, so insert_at_postion returns at once: nothing changes"}},
        TraceCase{
            "AtTheLargestPositionWalksTheLengthOnly",
            three_nodes,
            "at 5 2147483647",
            {3, 0, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "predecessor moves to node 3 [32]",
             "predecessor moves to null",
             "the loop stops: predecessor is null",
             "predecessor points to null",
             "the condition holds, so insert_at_postion returns at once: nothing changes"}},
        TraceCase{
            "AtZero",
            three_nodes,
            "at 5 0",
            {0, 0, 0},
            {"the condition holds, so insert_at_postion returns at once: nothing changes"}},
        TraceCase{
            "AtTwoOnAnEmptyList",
            {},
            "at 5 2",
            {0, 0, 0},
            {"predecessor starts at null",
             "the loop stops: predecessor is null",
             "predecessor points to null",
             "the condition holds, so insert_at_postion returns at once: nothing changes"}},
        TraceCase{
            "DeleteTheFirstNode",
            three_nodes,
            "delete 1",
            {0, 0, 1},
            {"removed takes node 1 [10]",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
             "head takes node 2 [22], past node 1 [10], which is unlinked; node 1 [10].next is now "
             "null",
             "removed lets go of its node: ~Node() runs on node 1 [10]",
             "the loop stops: node 1 [10].next is null",
             "node 1 [10] is released"}},
        TraceCase{
            "DeleteTheOnlyNode",
            {"head 10"},
            "delete 1",
            {0, 0, 1},
            {"removed takes node 1 [10]",
             "head takes null, past node 1 [10], which is unlinked; node 1 [10].next is now null",
             "removed lets go of its node: ~Node() runs on node 1 [10]",
             "the loop stops: node 1 [10].next is null",
             "node 1 [10] is released",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
             "the tail handle was on the released node; the playground sets it to null, as the "
             "list is empty"}},
        TraceCase{
            "DeleteTheSecondNodeFollowsNoLink",
            three_nodes,
            "delete 2",
            {0, 0, 1},
            {"predecessor starts at node 1 [10]",
             "the loop stops: predecessor is on node 1 [10]",
             "predecessor points to node 1 [10]",
             "removed takes node 2 [22]; node 1 [10].next is now null",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
             "node 1 [10].next takes node 3 [32], past node 2 [22], which is unlinked; node 2 "
             "[22].next is now null",
             "removed lets go of its node: ~Node() runs on node 2 [22]",
             "the loop stops: node 2 [22].next is null",
             "node 2 [22] is released"}},
        TraceCase{
            "DeleteTheLastNode",
            three_nodes,
            "delete 3",
            {1, 0, 1},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "the loop stops: predecessor is on node 2 [22]",
             "predecessor points to node 2 [22]",
             "removed takes node 3 [32]; node 2 [22].next is now null",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
             "node 2 [22].next takes null, past node 3 [32], which is unlinked; node 3 [32].next "
             "is now null",
             "removed lets go of its node: ~Node() runs on node 3 [32]",
             "the loop stops: node 3 [32].next is null",
             "node 3 [32] is released",
             "the tail handle was on the released node; the playground moves it to node 2 [22], "
             "the new last node"}},
        TraceCase{
            "DeleteJustPastTheEnd",
            three_nodes,
            "delete 4",
            {2, 0, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "predecessor moves to node 3 [32]",
             "the loop stops: predecessor is on node 3 [32]",
             "predecessor points to node 3 [32]",
             "the condition holds, so deleteNode returns at once: nothing changes"}},
        TraceCase{
            "DeleteFarPastTheEnd",
            three_nodes,
            "delete 9",
            {3, 0, 0},
            {"predecessor starts at node 1 [10]",
             "predecessor moves to node 2 [22]",
             "predecessor moves to node 3 [32]",
             "predecessor moves to null",
             "the loop stops: predecessor is null",
             "predecessor points to null",
             "the condition holds, so deleteNode returns at once: nothing changes"}},
        TraceCase{
            "DeleteOnAnEmptyList",
            {},
            "delete 1",
            {0, 0, 0},
            {"the condition holds, so deleteNode returns at once: nothing changes"}},
        TraceCase{
            "Display",
            {"head 10", "tail 22"},
            "display",
            {2, 0, 0},
            {"current starts at node 1 [10]",
             "the value line of node 1 [10] is written",
             "current moves to node 2 [22]",
             "the value line of node 2 [22] is written",
             "current moves to null",
             "the loop stops: current is null"}},
        TraceCase{
            "DisplayAnEmptyList",
            {},
            "display",
            {0, 0, 0},
            {"current starts at null", "the loop stops: current is null"}},
        TraceCase{
            "ClearReversesTheChainThenReleasesItLastNodeFirst",
            three_nodes,
            "clear",
            {4, 0, 3},
            {"delete head runs ~Node() on node 1 [10]",
             "following takes node 3 [32]; node 2 [22].next is now null",
             "node 2 [22].next takes null; reversed is now null",
             "reversed takes node 2 [22]; node 1 [10].next is now null",
             "node 1 [10].next moves to node 3 [32]; following is now null",
             "following takes null; node 3 [32].next is now null",
             "node 3 [32].next takes node 2 [22]; reversed is now null",
             "reversed takes node 3 [32]; node 1 [10].next is now null",
             "node 1 [10].next moves to null; following is now null",
             "the loop stops: node 1 [10].next is null",
             "reversed lets go of its node: ~Node() runs on node 3 [32]",
             "the loop stops: node 3 [32].next is null",
             "node 3 [32] is released",
             "reversed moves back to node 2 [22]",
             "reversed lets go of its node: ~Node() runs on node 2 [22]",
             "the loop stops: node 2 [22].next is null",
             "node 2 [22] is released",
             "reversed moves back to null",
             "node 1 [10] is released",
             "the playground sets both handles to null: the list is empty"}},
        TraceCase{
            "ClearOneNode",
            {"head 5"},
            "clear",
            {0, 0, 1},
            {"delete head runs ~Node() on node 1 [5]",
             "the loop stops: node 1 [5].next is null",
             "node 1 [5] is released",
             "the playground sets both handles to null: the list is empty"}},
        TraceCase{"ClearAnEmptyList", {}, "clear", {0, 0, 0}, {}}),
    case_name);

// A walk of 198 links keeps its first events and its last, with one event
// that counts the rest; the cost stays exact.
TEST(Trace, KeepsALongWalkWithinTheBound)
{
    Session session(playground::Echo::off, playground::Trace::on);
    session.run_line("head 0");
    // Node n holds n - 1, so a description such as "node 48 [47]" can be checked by its numbers.
    // 200 nodes make the walk far longer than the bound on events.
    for (int value = 1; value < 200; ++value) {
        session.run_line("tail " + std::to_string(value));
    }
    // Inserting at 200 needs the node before it, so the predecessor goes from node 1 to node 199,
    // which is 198 links.
    const Step& step = session.run_line("at 7 200");
    ASSERT_EQ(step.calls.size(), 1U);
    const Cost& cost = step.calls.front().cost;
    // The cost must be exact although most of the moves are left out of the events, which shows
    // that the bound limits only what is kept.
    EXPECT_EQ(
        std::vector<std::size_t>({cost.links_followed, cost.nodes_allocated}),
        std::vector<std::size_t>({198, 1}));
    // started, 198 moves, the loop's end and the predecessor set, the
    // allocation and two links: 204 events, of which the first 48 and the
    // last 15 are kept.
    const std::vector<std::string> described = descriptions(step);
    // 48 first events, one that counts the rest and 15 last ones make 64, so 204 - 63 = 141 events
    // are left out. This check also stops the test before the indexes below are read from a
    // shorter list.
    ASSERT_EQ(described.size(), playground::max_events_per_call);
    // Index 0 is the start, so index 47 is the 47th move, to node 48. Index 48 holds the count.
    // Index 49 is event 190 of 204, the 189th move, to node 190. Index 60 is event 201, where the
    // predecessor is set, and index 63 is the last link.
    EXPECT_EQ(
        std::vector<std::string>(
            {described.at(47),
             described.at(48),
             described.at(49),
             described.at(60),
             described.at(63)}),
        std::vector<std::string>(
            {"predecessor moves to node 48 [47]",
             "141 events left out here, 141 of them links followed",
             "predecessor moves to node 190 [189]",
             "predecessor points to node 199 [198]",
             "node 199 [198].next takes the new node [7]; node is now null"}));
}

// The events past the first ones come back to their places among the
// operation's own lines, each line once, in order.
TEST(Trace, PutsTheTraceLinesOfALongDisplayAmongItsValueLines)
{
    // Two sessions get the same lines and differ only in the trace, so the plain one supplies the
    // expected text for the other.
    Session traced(playground::Echo::on, playground::Trace::on);
    Session plain(playground::Echo::on, playground::Trace::off);
    for (int value = 0; value < 100; ++value) {
        const std::string line = (value == 0 ? "head " : "tail ") + std::to_string(value);
        traced.run_line(line);
        plain.run_line(line);
    }
    // The step and the views taken from it are used to the end of the test, so no further line may
    // run in `traced` after this one.
    const Step& step = traced.run_line("display");
    EXPECT_EQ(misplaced_value_reports(step), std::vector<std::string>{});
    // Collected in the order in which the step holds its lines, so an index here is also the
    // event's place in the trace.
    std::vector<std::string_view> trace_lines;
    std::for_each(step.lines.begin(), step.lines.end(), [&](const playground::Line& line) {
        if (line.kind == LineKind::trace) {
            trace_lines.push_back(step.line_text(line));
        }
    });
    // Once its trace and cost lines are taken out, the long display must equal the plain one, so
    // no value line is lost or repeated where events were left out.
    EXPECT_EQ(printed_without_trace(step), printed(plain.run_line("display")));
    ASSERT_EQ(trace_lines.size(), playground::max_events_per_call);
    // The display has 202 events: the start, 100 values, 100 moves and the end. 63 are kept, so
    // events 49 to 187 are left out, which is 139. Values and moves take turns and the moves are
    // the odd ones, which makes 70 of them. The line stands for many statements and carries no
    // line number.
    EXPECT_EQ(
        trace_lines.at(48),
        "trace: linked_list.cpp: 139 events left out here, 70 of them links followed");
    // "trace: " is seven characters long, so the search from 7 skips its colon and finds the one
    // after the line number. What follows is the bare description, and the test does not depend on
    // where the statement stands in the source.
    EXPECT_EQ(
        trace_lines.back().substr(trace_lines.back().find(": ", 7) + 2),
        "the loop stops: current is null");
}

// Trace mode adds trace and cost lines and changes no other line.
TEST(Trace, OnlyAddsLines)
{
    // Mixes plain operations with the special paths. "delete 2" releases the node that the tail is
    // on, "at 1 9" and "delete 4" lie outside the three nodes, "demo" makes several calls in one
    // step, "delete 1" and "tail 3" meet an empty list, "x" is rejected and "help" touches no
    // list.
    const std::initializer_list<std::string_view> script{
        "head 10",
        "tail 22",
        "at 5 3",
        "delete 2",
        "tail 9",
        "display",
        "at 1 9",
        "delete 4",
        "demo",
        "clear",
        "delete 1",
        "tail 3",
        "x",
        "help"};
    Session traced(playground::Echo::on, playground::Trace::on);
    Session plain(playground::Echo::on, playground::Trace::off);
    // Collects the script lines that differ, so that one run shows them together and not just the
    // first.
    std::vector<std::string> differences;
    for (const std::string_view line : script) {
        const Step& traced_step = traced.run_line(line);
        // The plain session runs the same line inside this comparison, so both lists stay in step
        // through the script.
        const bool same_lines = printed_without_trace(traced_step) == printed(plain.run_line(line));
        // A cost line for each call, not for each step: "demo" needs several, and "help" or the
        // rejected "x" must have none.
        const bool a_cost_line_a_call =
            lines_of_kind(traced_step, LineKind::cost) == traced_step.calls.size();
        // The event that counts left-out events is an event too and gets its own line, so the two
        // numbers match for long calls as well.
        const bool a_trace_line_an_event =
            lines_of_kind(traced_step, LineKind::trace) == traced_step.events.size();
        if (!same_lines || !a_cost_line_a_call || !a_trace_line_an_event) {
            differences.emplace_back(line);
        }
    }
    EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(Trace, IsSwitchedByItsCommand)
{
    // Built without arguments, the session neither echoes nor traces, as the first output below
    // shows: it starts directly with the head line.
    Session session;
    EXPECT_FALSE(session.trace());
    EXPECT_EQ(
        printed(session.run_line("head 1")), "head -> [1] -> null\ntail -> [1] (node 1 of 1)\n");
    session.run_line("trace on");
    EXPECT_TRUE(session.trace());
    // The output is copied into a string before the next command runs, so both searches below look
    // at the same step.
    const std::string traced = printed(session.run_line("head 2"));
    EXPECT_NE(traced.find("trace: linked_list.cpp:"), std::string::npos) << traced;
    // The match runs across the newline into "head -> [2]", so it also fixes the order: the cost
    // line comes directly before the picture.
    EXPECT_NE(
        traced.find("cost: links followed 0, nodes allocated 1, nodes released 0\nhead -> [2]"),
        std::string::npos)
        << traced;
    session.run_line("trace off");
    EXPECT_FALSE(session.trace());
    // Comparing the whole output shows that no trace or cost line is left after "trace off". The
    // tail is on node 2 because "head 2" pushed its node back by one.
    EXPECT_EQ(
        printed(session.run_line("display")),
        "2\n1\nhead -> [2] -> [1] -> null\ntail -> [1] (node 2 of 2)\n");
}

namespace {

std::vector<std::string> source_lines()
{
    // The path comes from a macro set outside this code. If the file cannot be opened, the loop
    // reads nothing and the result is empty, which the caller checks for.
    std::ifstream source(LINKED_LIST_SOURCE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(source, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string_view trimmed(std::string_view line)
{
    // On a line that is empty or all spaces find_first_not_of returns npos; min turns that into
    // the length, so the result is empty and remove_prefix stays within bounds. Only spaces are
    // removed, not tabs.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    return line;
}

}  // namespace

// How the trace point that reports `event` begins: "TRACE(<kind>, ".
std::string trace_point(const TraceEvent& event)
{
    // The comma belongs to the text, so a kind whose name is only the start of a longer one does
    // not match that longer one.
    return "TRACE(" + std::string(playground::kind_name(event.kind)) + ", ";
}

// Where an event's line is not a statement with its trace point right under
// it, says so.
std::string misplaced(const TraceEvent& event, const std::vector<std::string>& source)
{
    const auto statement = static_cast<std::size_t>(event.line);  // the next line, from 0
    // Lines below 1 are ruled out first, as the cast would turn a negative one into a huge index.
    // The last line of the source is refused too, because no trace point can follow it.
    if (event.line < 1 || statement >= source.size()) {
        return "line " + std::to_string(event.line) + " is not in the source";
    }
    // Two conditions must hold: the reported line is not itself a trace point, and the line below
    // begins with the one for this event's kind. rfind from position 0 looks only at the start, so
    // a match further along the line does not count.
    if (trimmed(source.at(statement - 1)).substr(0, 6) == "TRACE(" ||
        trimmed(source.at(statement)).rfind(trace_point(event), 0) != 0) {
        return "line " + std::to_string(event.line) + " is not followed by " + trace_point(event);
    }
    // An empty string means that the line is in order; the caller collects only the others.
    return {};
}

// Each event's line is the statement right above the trace point that
// reported it, which names the event and the pointers.
TEST(Trace, NamesTheLineOfTheStatementThatDidIt)
{
    const std::vector<std::string> source = source_lines();
    // An unreadable or very short source stops the test here, with its path in the message;
    // otherwise each event would be reported as lying outside the source.
    ASSERT_GT(source.size(), 100U) << "cannot read " << LINKED_LIST_SOURCE;
    Session session(playground::Echo::off, playground::Trace::on);
    std::vector<std::string> wrong;
    std::size_t checked = 0;
    // The lines reach both insertions in the middle and at the end, the walk of a stale tail and
    // all three deletions. After "at 7 4" the tail is still on 22, so "tail 9" has links to
    // follow. "delete 3" then takes the last node of 22, 7, 9, and "clear" finds two nodes to
    // reverse.
    for (const std::string_view line :
         {"head 10",
          "tail 22",
          "at 5 3",
          "at 7 4",
          "tail 9",
          "delete 1",
          "delete 2",
          "delete 3",
          "display",
          "clear"}) {
        for (const TraceEvent& event : session.run_line(line).events) {
            if (event.line == 0) {
                continue;  // the playground's own
            }
            ++checked;
            if (std::string problem = misplaced(event, source); !problem.empty()) {
                // The command is put in front, since the same statement can be reached by several
                // of the lines above.
                wrong.push_back(std::string(line) + ": " + problem);
            }
        }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // Guards against an empty success: if the steps kept no events, or only the playground's own,
    // the list of wrong lines would be empty as well.
    EXPECT_GT(checked, 40U);
}
