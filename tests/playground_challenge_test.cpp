// A lesson's challenge: "# challenge: reach VALUES within N links" sets a
// target list and a budget of links followed, counted from its line; the
// first step whose list is the target solves it, within the budget or over
// it, and the end of the session, or a new challenge, leaves it not solved.
#include "playground_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using playground::ChallengeEnd;
using playground::LineKind;
using playground::Session;

namespace {

// Names each case of a table by its `name` field.
constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

// The challenge and error lines of each step, one a line, then "end:" and
// those of the session's end.
std::string challenge_lines(const playground::Step& step)
{
    std::string lines;
    for (const playground::Line& line : step.lines) {
        // Echo, picture, value and cost lines are dropped, so an expected transcript holds nothing
        // but what the challenge says. Error lines stay in because a wrong challenge line answers
        // with one instead of a challenge line.
        if (line.kind == LineKind::challenge || line.kind == LineKind::error) {
            lines += step.line_text(line);
            lines += '\n';
        }
    }
    return lines;
}

// Feeds the whole script to one session, in order, so a line number in an expected error is the
// place of that line in the script, counted from 1.
std::string run(const std::vector<std::string_view>& script)
{
    Session session;
    std::string transcript;
    for (const std::string_view line : script) {
        // The text is copied out of each step before the next line is run, so the transcript does
        // not depend on how long a step stays as it was.
        transcript += challenge_lines(session.run_line(line));
    }
    // The session is finished once, after the last line. The "end:" mark separates a challenge
    // that was settled by a command from one that the end of the session left unsolved.
    return transcript + "end:\n" + challenge_lines(session.finish());
}

// `lines` is the whole expected transcript, compared byte for byte: each line carries its line
// end, and "end:\n" is there even when the session's end says nothing.
struct ChallengeCase {
    const char* name;
    std::vector<std::string_view> script;
    std::string lines;
};

class Challenges : public testing::TestWithParam<ChallengeCase> {};

}  // namespace

TEST_P(Challenges, SaySetSolvedOrNotSolvedOnOneLine)
{
    EXPECT_EQ(run(GetParam().script), GetParam().lines);
}

// In the over-budget row the three `head` lines build 1 2 3 before the challenge, so they add
// nothing; `display` and `at 4 4` together follow the 5 links reported against a budget of 0. In
// the row for earlier links, `display` comes before the challenge, and the count is still 0 when
// `head 0` makes the list 0 1. `SolvedOnlyOnce` reaches 7 a second time after `clear` and expects
// no second line. The row with wrong lines shows that a rejected challenge neither replaces nor
// ends the open one: `head 5` still solves it.
INSTANTIATE_TEST_SUITE_P(
    Lessons,
    Challenges,
    testing::Values(
        ChallengeCase{
            "SolvedWithinTheBudget",
            {"head 1", "at 4 2", "# challenge: reach 1 4 9 within 1 link", "tail 9"},
            "challenge: reach 1 4 9 within 1 link\n"
            "challenge: solved: 1 4 9 reached with 1 link followed, within the budget of 1\n"
            "end:\n"},
        ChallengeCase{
            "SolvedOverBudgetWithTheLinksOfEveryStepSinceItsLine",
            {"head 3",
             "head 2",
             "head 1",
             "# challenge: reach 1 2 3 4 within 0 links",
             "display",
             "at 4 4"},
            "challenge: reach 1 2 3 4 within 0 links\n"
            "challenge: solved over budget: 1 2 3 4 reached with 5 links followed, over the "
            "budget of 0\n"
            "end:\n"},
        ChallengeCase{
            "LinksBeforeItsLineDoNotCount",
            {"head 1", "display", "# challenge: reach 0 1 within 0 links", "head 0"},
            "challenge: reach 0 1 within 0 links\n"
            "challenge: solved: 0 1 reached with 0 links followed, within the budget of 0\n"
            "end:\n"},
        ChallengeCase{
            "SolvedOnlyOnce",
            {"# challenge: reach 7 within 0 links", "head 7", "clear", "head 7"},
            "challenge: reach 7 within 0 links\n"
            "challenge: solved: 7 reached with 0 links followed, within the budget of 0\n"
            "end:\n"},
        ChallengeCase{
            "NotSolvedAtTheEnd",
            {"# challenge: reach 1 2 within 3 links", "head 2", "head 9"},
            "challenge: reach 1 2 within 3 links\n"
            "end:\n"
            "challenge: not solved: the list never became 1 2\n"},
        ChallengeCase{
            "NotSolvedWhenANewOneComes",
            {"# challenge: reach 1 within 0 links",
             "# challenge: reach 2 within 0 links",
             "head 2"},
            "challenge: reach 1 within 0 links\n"
            "challenge: not solved: the list never became 1\n"
            "challenge: reach 2 within 0 links\n"
            "challenge: solved: 2 reached with 0 links followed, within the budget of 0\n"
            "end:\n"},
        ChallengeCase{
            "AWrongLineLeavesTheOpenOneAsItWas",
            {"# challenge: reach 5 within 0 links",
             "# challenge: reach 5 within -1 links",
             "# challenge: reach 6 within 0 links please",
             "head 5"},
            "challenge: reach 5 within 0 links\n"
            "list_playground: line 2: N '-1' is below 0; expected # challenge: reach VALUE... "
            "within N links\n"
            "list_playground: line 3: the challenge goes on after its budget; expected # "
            "challenge: reach VALUE... within N links\n"
            "challenge: solved: 5 reached with 0 links followed, within the budget of 0\n"
            "end:\n"},
        ChallengeCase{
            "OneThatTheListMeetsAlreadyIsRejected",
            {"head 5", "# challenge: reach 5 within 3 links"},
            "list_playground: line 2: the list is 5 already; expected a challenge that the list "
            "does not meet yet\n"
            "end:\n"},
        ChallengeCase{
            "DemoCountsTheLinksOfAllItsSteps",
            {"# challenge: reach 10 1 32 within 2 links", "demo"},
            "challenge: reach 10 1 32 within 2 links\n"
            "challenge: solved over budget: 10 1 32 reached with 8 links followed, over the "
            "budget of 2\n"
            "end:\n"},
        ChallengeCase{
            "OtherCommentsAreWordsOnly",
            {"# challenges are set by a line that begins with challenge:", "#", "head 1"},
            "end:\n"}),
    case_name);

namespace {

// `message` is the error without the program name and line number that come before it in the
// written line, so rows need not repeat them.
struct BadChallengeCase {
    const char* name;
    std::string_view line;
    std::string_view message;
};

class BadChallenge : public testing::TestWithParam<BadChallengeCase> {};

}  // namespace

TEST_P(BadChallenge, IsOneErrorLineAndSetsNothing)
{
    // Each row gets a session of its own; a challenge left open by another row would otherwise
    // show up when the session is finished.
    Session session;
    // The step is read in full before `finish` is called below, so these checks hold whether or
    // not a later call changes it.
    const playground::Step& step = session.run_line(GetParam().line);
    EXPECT_EQ(step.outcome, playground::LineOutcome::rejected);
    EXPECT_FALSE(step.challenge_set);
    // An assertion that stops the test, unlike the expectations around it: `front()` on an empty
    // vector is undefined, and the next check calls it.
    ASSERT_EQ(step.lines.size(), 1U);
    EXPECT_EQ(
        step.line_text(step.lines.front()).substr(step.lines.front().message), GetParam().message);
    // The second proof that nothing was set: an open challenge would write its "not solved" line
    // here, whatever `challenge_set` said above.
    EXPECT_EQ(challenge_lines(session.finish()), "");
}

// The rows break the form at one point each, from the word `reach` to the bytes after `links`.
// `TooManyValues` names 21 values, one more than the limit of 20. `NonAscii` ends in bytes that a
// plain comment may hold, but a challenge line may not; its first 35 columns are the valid
// challenge, so the first bad byte is at column 36.
INSTANTIATE_TEST_SUITE_P(
    Lessons,
    BadChallenge,
    testing::Values(
        BadChallengeCase{
            "NoReach",
            "# challenge: get 1 within 2 links",
            "a challenge begins with reach; expected # challenge: reach VALUE... within N links"},
        BadChallengeCase{
            "NoValues",
            "# challenge: reach within 2 links",
            "the challenge names no values; expected # challenge: reach VALUE... within N links"},
        BadChallengeCase{
            "NoBudget",
            "# challenge: reach 1 2",
            "the challenge gives no budget; expected # challenge: reach VALUE... within N links"},
        BadChallengeCase{
            "NotAValue",
            "# challenge: reach 1 two within 2 links",
            "VALUE 'two' is not a whole number; expected digits with an optional leading '-'"},
        BadChallengeCase{
            "TooManyValues",
            "# challenge: reach 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 within 9 "
            "links",
            "a challenge names at most 20 values; expected # challenge: reach VALUE... within N "
            "links"},
        BadChallengeCase{
            "NotLinks",
            "# challenge: reach 1 within 2 steps",
            "the budget is counted in links; expected # challenge: reach VALUE... within N links"},
        BadChallengeCase{
            "NonAscii",
            "# challenge: reach 1 within 2 links\xC2\xA0",
            "non-ASCII byte 0xC2 at column 36; expected printable ASCII, spaces and tabs"}),
    case_name);

// Checks the fields of the step instead of its text. One session runs throughout, so each
// challenge depends on the list that the lines before it left.
TEST(ChallengeSteps, TheStepSaysHowEachEnded)
{
    Session session;
    EXPECT_TRUE(session.run_line("# challenge: reach 1 within 0 links").challenge_set);
    const playground::Step& replaced = session.run_line("# challenge: reach 2 within 0 links");
    // One step can report two things: the new challenge is set, and the one it replaced ended
    // unsolved. Both fields are read before the next line runs.
    EXPECT_TRUE(replaced.challenge_set);
    EXPECT_EQ(replaced.challenge_end, ChallengeEnd::not_solved);
    EXPECT_EQ(session.run_line("head 2").challenge_end, ChallengeEnd::solved);
    // The list is 2 from the step before, so this target is not met yet and is accepted; `head 3`
    // then puts 3 in front and makes it 3 2.
    session.run_line("# challenge: reach 3 2 within 0 links");
    EXPECT_EQ(session.run_line("head 3").challenge_end, ChallengeEnd::solved);
    session.run_line("# challenge: reach 4 within 0 links");
    // The list is still 3 2 and 4 was never reached, so the end of the session has to close this
    // challenge.
    EXPECT_EQ(session.finish().challenge_end, ChallengeEnd::not_solved);
}

// After the copy the two sessions go their own ways: solving the challenge in one must not close
// it in the other.
TEST(ChallengeSteps, ACopyOfTheSessionHasTheSameChallenge)
{
    Session session;
    session.run_line("# challenge: reach 1 within 0 links");
    Session copy;
    copy.copy_from(session);
    EXPECT_EQ(copy.run_line("head 1").challenge_end, ChallengeEnd::solved);
    // The original never ran `head 1`, so its challenge is still open here. If the two shared
    // their challenge or their list, this would not be `not_solved`.
    EXPECT_EQ(session.finish().challenge_end, ChallengeEnd::not_solved);
}
