// When memory runs out: each allocation that a step makes is failed in turn,
// and the step must leave the list, its handles, its length and its picture
// as they were, say so in one error line, leak nothing, and leave a session
// that goes on. And when the list itself has filled the heap, showing and
// releasing it still work, since they need no memory of their own.
#include "allocation_counter.hpp"
#include "list_test_support.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using list_test::values_of;
using playground::LineKind;
using playground::LineOutcome;
using playground::Session;
using playground::Step;

namespace {

constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// What a step must leave as it was.
struct State {
    std::vector<int> values;
    std::size_t length = 0;
    std::size_t tail_position = 0;
    const Node* tail = nullptr;
    std::vector<int> drawn;

    bool operator==(const State& other) const
    {
        return values == other.values && length == other.length &&
               tail_position == other.tail_position && tail == other.tail && drawn == other.drawn;
    }
};

State state_of(const Session& session, const Step& step)
{
    return {
        values_of(session.head()),
        session.length(),
        session.tail_position(),
        session.tail(),
        step.list.values};
}

std::vector<std::string> lines_of(const Step& step)
{
    std::vector<std::string> lines;
    for (const playground::Line& line : step.lines) {
        lines.emplace_back(step.line_text(line));
    }
    return lines;
}

struct MemoryCase {
    const char* name;
    std::vector<std::string> set_up;
    std::string line;
    bool echoed = true;     // a command is echoed; a rejected line is not
    bool allocates = true;  // whether the step allocates at all
};

class OutOfMemory : public testing::TestWithParam<MemoryCase> {};

// Runs the set-up and the line once more with its `failing`-th allocation
// failed; tells whether that allocation was reached.
bool fail_one_allocation(const MemoryCase& test, playground::Trace trace, std::size_t failing)
{
    Session session(playground::Echo::on, trace);
    const Step* before = nullptr;
    for (const std::string& line : test.set_up) {
        before = &session.run_line(line);
    }
    const State unchanged = before == nullptr ? State{} : state_of(session, *before);
    const std::size_t line_number = session.line_number() + 1;

    allocation_counter::fail_allocation(failing);
    const Step& step = session.run_line(test.line);
    allocation_counter::fail_allocation(0);
    if (step.outcome != LineOutcome::out_of_memory) {
        return false;
    }
    EXPECT_EQ(state_of(session, step), unchanged) << "allocation " << failing;
    std::vector<std::string> expected{
        "list_playground: line " + std::to_string(line_number) +
        ": out of memory; nothing changed"};
    if (test.echoed) {
        expected.insert(expected.begin(), "> " + test.line);
    }
    EXPECT_EQ(lines_of(step), expected) << "allocation " << failing;
    EXPECT_TRUE(step.calls.empty() && step.events.empty());
    // The session goes on.
    EXPECT_EQ(session.run_line("head 99").outcome, LineOutcome::valid);
    return true;
}

}  // namespace

TEST_P(OutOfMemory, ChangesNothingAndLeaksNothing)
{
    for (const playground::Trace trace : {playground::Trace::off, playground::Trace::on}) {
        const std::size_t allocations = allocation_counter::allocations();
        const std::size_t deallocations = allocation_counter::deallocations();
        std::size_t failed = 0;
        while (fail_one_allocation(GetParam(), trace, failed + 1)) {
            ++failed;
        }
        EXPECT_EQ(failed > 0, GetParam().allocates);
        EXPECT_EQ(
            allocation_counter::allocations() - allocations,
            allocation_counter::deallocations() - deallocations);
    }
}

const std::vector<std::string> three_nodes{"head 10", "tail 22", "tail 32"};
const std::vector<std::string> long_list = [] {
    std::vector<std::string> lines{"head 0"};
    for (int value = 1; value < 300; ++value) {
        lines.push_back("tail " + std::to_string(value));
    }
    return lines;
}();

INSTANTIATE_TEST_SUITE_P(
    EachOperation,
    OutOfMemory,
    testing::Values(
        MemoryCase{"HeadOnAnEmptyList", {}, "head 5"},
        MemoryCase{"Head", three_nodes, "head 5"},
        MemoryCase{"Tail", three_nodes, "tail 5"},
        MemoryCase{"TailFromAStaleNode", {"head 1", "at 2 2", "at 3 3"}, "tail 4"},
        MemoryCase{"AtTheMiddle", three_nodes, "at 5 2"},
        MemoryCase{"AtTheEnd", three_nodes, "at 5 4"},
        MemoryCase{"DeleteTheTailsNode", three_nodes, "delete 3", true, false},
        MemoryCase{"DisplayALongList", long_list, "display", true, false},
        MemoryCase{"ClearALongList", long_list, "clear", true, false},
        MemoryCase{"ALineTooLong", {}, std::string(5000, 'x'), false},
        MemoryCase{"AnUnknownCommand", three_nodes, "push 5", false}),
    case_name);

namespace {

// What a demo that ran out of memory at one of its allocations left.
struct DemoFailure {
    bool failed = false;
    std::string message;    // after "list_playground: line N"
    std::size_t step = 0;   // the step of demo that failed; 0 before any
    std::vector<int> list;  // the list after it
};

DemoFailure fail_in_demo(std::size_t failing)
{
    Session session(playground::Echo::off);
    session.run_line("head 5");
    allocation_counter::fail_allocation(failing);
    const Step& step = session.run_line("demo");
    allocation_counter::fail_allocation(0);
    DemoFailure failure;
    failure.failed = step.outcome == LineOutcome::out_of_memory;
    if (!failure.failed) {
        return failure;
    }
    const std::string error(step.line_text(step.lines.back()));
    failure.message = error.substr(error.find(": out of memory"));
    const std::size_t step_at = error.find("at step ");
    if (step_at != std::string::npos) {
        failure.step = std::stoul(error.substr(step_at + 8));
    }
    failure.list = values_of(session.head());
    return failure;
}

}  // namespace

// In `demo` each of its steps is whole: the message says which ran, and the
// list is as the last whole one left it (as it was, when demo's release of
// it failed).
TEST(OutOfMemory, InDemoSaysWhichStepsRan)
{
    const std::vector<std::vector<int>> after_step{
        {5}, {}, {10}, {10, 22}, {10, 22, 32}, {10, 1, 22, 32}, {10, 1, 22, 32}, {10, 1, 32}};
    std::vector<std::string> wrong;
    std::vector<std::string> messages;
    for (std::size_t failing = 1;; ++failing) {
        const DemoFailure failure = fail_in_demo(failing);
        if (!failure.failed) {
            break;
        }
        if (failure.step >= after_step.size() || failure.list != after_step.at(failure.step)) {
            wrong.push_back(failure.message);
        }
        messages.push_back(failure.message);
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    for (const char* expected :
         {": out of memory at step 1 of demo; the list was released, and nothing else ran",
          ": out of memory at step 6 of demo; the list is as its step 5 left it"}) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
            << expected;
    }
}

namespace {

// The heap that the tests below fill: room for some thousands of nodes.
constexpr std::size_t heap_bytes = std::size_t{512} * 1024;

// Counts what an outlet is given, without taking memory.
class CountingOutlet final : public playground::LineOutlet {
public:
    void take_lines(const Step& step, std::size_t count) override
    {
        for (std::size_t index = 0; index < count; ++index) {
            const playground::Line& line = step.lines[index];
            if (line.kind == LineKind::release) {
                ++releases;
                all_release_lines_of_1 =
                    all_release_lines_of_1 &&
                    step.line_text(line) == " memory is free for node with data 1";
            }
            ++lines;
        }
    }

    std::size_t lines = 0;
    std::size_t releases = 0;
    bool all_release_lines_of_1 = true;
};

std::size_t count_kind(const Step& step, LineKind kind)
{
    return static_cast<std::size_t>(
        std::count_if(step.lines.begin(), step.lines.end(), [&](const playground::Line& line) {
            return line.kind == kind;
        }));
}

class HeapFilledByTheList : public testing::TestWithParam<playground::Trace> {
protected:
    void TearDown() override { allocation_counter::limit_bytes_in_use(0); }

    // Adds `head 1` until memory runs out; gives the number of nodes added.
    std::size_t fill_the_heap(Session& session)
    {
        limit_ = allocation_counter::bytes_in_use() + heap_bytes;
        allocation_counter::limit_bytes_in_use(limit_);
        std::size_t nodes = 0;
        while (session.run_line("head 1").outcome == LineOutcome::valid) {
            ++nodes;
        }
        EXPECT_GT(nodes, playground::kept_output_lines + 2);
        return nodes;
    }

    // The test's own checks take memory: the limit is lifted while they run,
    // and they give it all back.
    template <typename Checks>
    void check(Checks checks)
    {
        allocation_counter::limit_bytes_in_use(0);
        checks();
        allocation_counter::limit_bytes_in_use(limit_);
    }

private:
    std::size_t limit_ = 0;
};

}  // namespace

namespace {

// A step that wrote `lines` lines of `kind` and kept kept_output_lines of
// them, then one cut line with the count of the rest.
void expect_cut(const Step& step, LineKind kind, std::size_t lines)
{
    ASSERT_EQ(step.outcome, LineOutcome::valid);
    EXPECT_EQ(count_kind(step, kind), playground::kept_output_lines);
    const std::vector<std::string> texts = lines_of(step);
    const std::string cut =
        "(" + std::to_string(lines - playground::kept_output_lines) + " more lines not shown)";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), cut), 1);
    EXPECT_EQ(count_kind(step, LineKind::cut), 1U);
}

// After the heap was filled and the list cleared, a new list.
void expect_a_new_list(Session& session)
{
    for (const char* line : {"head 75", "tail -2147483648", "display"}) {
        EXPECT_EQ(session.run_line(line).outcome, LineOutcome::valid) << line;
    }
    EXPECT_EQ(values_of(session.head()), (std::vector<int>{75, -2147483648}));
    EXPECT_EQ(count_kind(session.finish(), LineKind::release), 2U);
}

}  // namespace

// Once memory has run out, a line that adds a node is refused, while
// display, delete and clear work, each keeping kept_output_lines of its
// lines and counting the rest; after clear a new list grows, and every node
// is released once.
TEST_P(HeapFilledByTheList, ShowsAndReleasesItWithoutMemoryOfItsOwn)
{
    const std::size_t in_use = allocation_counter::bytes_in_use();
    {
        Session session(playground::Echo::on, GetParam());
        const std::size_t nodes = fill_the_heap(session);
        EXPECT_EQ(session.run_line("head -2147483648").outcome, LineOutcome::out_of_memory);
        EXPECT_EQ(session.length(), nodes);

        const Step& display = session.run_line("display");
        check([&] { expect_cut(display, LineKind::value, nodes); });
        EXPECT_EQ(session.run_line("delete 2").outcome, LineOutcome::valid);
        const Step& clear = session.run_line("clear");
        check([&] {
            expect_cut(clear, LineKind::release, nodes - 1);
            EXPECT_EQ(clear.calls.at(0).cost.nodes_released, nodes - 1);
        });
        expect_a_new_list(session);
    }
    EXPECT_EQ(allocation_counter::bytes_in_use(), in_use);
}

// With an outlet, as at a terminal, every line reaches it or stays in the
// step, in order, and the step holds no more than kept_output_lines of them.
TEST_P(HeapFilledByTheList, GivesAnOutletEveryReleaseLine)
{
    CountingOutlet outlet;
    Session session(playground::Echo::on, GetParam());
    session.set_line_outlet(&outlet);
    const std::size_t nodes = fill_the_heap(session);

    const Step& clear = session.run_line("clear");
    allocation_counter::limit_bytes_in_use(0);
    ASSERT_EQ(clear.outcome, LineOutcome::valid);
    EXPECT_LE(count_kind(clear, LineKind::release), playground::kept_output_lines);
    EXPECT_EQ(count_kind(clear, LineKind::cut), 0U);
    outlet.take_lines(clear, clear.lines.size());
    EXPECT_EQ(outlet.releases, nodes);
    EXPECT_TRUE(outlet.all_release_lines_of_1);
    // The echo, the release lines, in trace mode a trace line for each event
    // kept and the cost line, and the picture.
    const bool traced = GetParam() == playground::Trace::on;
    EXPECT_EQ(outlet.lines, 1 + nodes + (traced ? clear.calls.at(0).event_count + 1 : 0) + 2);
}

INSTANTIATE_TEST_SUITE_P(
    TraceOffAndOn,
    HeapFilledByTheList,
    testing::Values(playground::Trace::off, playground::Trace::on),
    [](const testing::TestParamInfo<playground::Trace>& test) {
        return test.param == playground::Trace::on ? std::string("Traced") : std::string("Plain");
    });
