/*
 * Feeds text command lines to page::Session, directly or through the C exports, and compares the
 * JSON answers, whole or by a fragment. Most tests first run set-up lines to bring a session's
 * list into a known state, then check the answer to one further line. A session numbers its lines
 * until quit, so the order and count of the set-up lines show up in the expected error texts. The
 * memory tests replay such steps with one allocation failed at a time or with the heap limited,
 * through the hooks of allocation_counter.
 */
#include "allocation_counter.hpp"
#include "json_writer.hpp"
#include "page_session.hpp"
#include "playground_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A line is passed as a pointer and a length, so it needs no terminator and may contain a null
// byte; the answers are read back as null-terminated strings.
extern "C" const char* page_run_line(const char* line, std::size_t length);
extern "C" const char* page_list();
extern "C" const char* page_commands();
extern "C" const char* page_demo();
extern "C" const char* page_parse_line(const char* line, std::size_t length);

namespace {

struct ListCase {
    // Used as the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores, and which must be unique within the suite.
    const char* name;
    std::vector<std::string> lines;
    std::string list;
};

// Starts from a fresh session each time and drops the answers of the single lines, so just the
// final state of the list counts.
std::string list_after(const std::vector<std::string>& lines)
{
    page::Session session;
    for (const std::string& line : lines) {
        session.run_line(line);
    }
    return session.list_json();
}

// Gives "tail" lines for first to first + count - 1. On an empty list the tail command does
// nothing, because the tail handle is null, so these lines need a list that already has a node;
// with_head supplies it.
std::vector<std::string> lines_for_list(int first, int count)
{
    std::vector<std::string> lines;
    for (int value = first; value < first + count; ++value) {
        lines.push_back("tail " + std::to_string(value));
    }
    return lines;
}

std::vector<std::string> with_head(std::vector<std::string> lines, int value)
{
    // The head line has to run before the tail lines. With lines_for_list(1, 19) and value 0 the
    // result is twenty lines that build the list 0 to 19.
    lines.insert(lines.begin(), "head " + std::to_string(value));
    return lines;
}

}  // namespace

class PageList : public testing::TestWithParam<ListCase> {};

TEST_P(PageList, IsDrawnAsThePictureShowsIt)
{
    EXPECT_EQ(list_after(GetParam().lines), GetParam().list);
}

// The cases lie on both sides of the drawing limit. Twenty nodes are drawn whole; with twenty-one,
// the first sixteen are drawn and the other 21 - 16 = 5 become "more", while the tail is still
// reported with its own value and position. In StaleTail, "at" appends a second node without
// moving the tail handle, so the handle stays on node 1 of 2 and tail_on_last is false.
INSTANTIATE_TEST_SUITE_P(
    Lists,
    PageList,
    testing::Values(
        ListCase{
            "Empty",
            {},
            R"~({"length":0,"values":[],"more":0,"tail":0,"tail_value":null,"tail_on_last":true,)~"
            R"~("picture":["head -> null","tail -> null"]})~"},
        ListCase{
            "AfterTheDemo",
            {"demo"},
            R"~({"length":3,"values":[10,1,32],"more":0,"tail":3,"tail_value":32,)~"
            R"~("tail_on_last":true,"picture":["head -> [10] -> [1] -> [32] -> null",)~"
            R"~("tail -> [32] (node 3 of 3)"]})~"},
        ListCase{
            "StaleTail",
            {"head -1", "at 2147483647 2"},
            R"~({"length":2,"values":[-1,2147483647],"more":0,"tail":1,"tail_value":-1,)~"
            R"~("tail_on_last":false,"picture":["head -> [-1] -> [2147483647] -> null",)~"
            R"~("tail -> [-1] (node 1 of 2, not the last node)"]})~"},
        ListCase{
            "TwentyNodesWhole",
            with_head(lines_for_list(1, 19), 0),
            R"~({"length":20,"values":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19],)~"
            R"~("more":0,"tail":20,"tail_value":19,"tail_on_last":true,"picture":["head -> [0] -> )~"
            R"~([1] -> [2] -> [3] -> [4] -> [5] -> [6] -> [7] -> [8] -> [9] -> [10] -> [11] -> )~"
            R"~([12] -> [13] -> [14] -> [15] -> [16] -> [17] -> [18] -> [19] -> null",)~"
            R"~("tail -> [19] (node 20 of 20)"]})~"},
        ListCase{
            "TailBeyondTheDrawnNodes",
            with_head(lines_for_list(1, 20), 0),
            R"~({"length":21,"values":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],)~"
            R"~("more":5,"tail":21,"tail_value":20,"tail_on_last":true,"picture":["head -> [0] -> )~"
            R"~([1] -> [2] -> [3] -> [4] -> [5] -> [6] -> [7] -> [8] -> [9] -> [10] -> [11] -> )~"
            R"~([12] -> [13] -> [14] -> [15] -> (5 more) -> null","tail -> [20] (node 21 of 21)"]})~"}),
    [](const testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

TEST(PageSession, ReportsEachLineWithItsKindTheListAndWhatTheCodeDid)
{
    page::Session session;
    // Serves three checks: the list inside the first answer, list_json afterwards, and the list
    // inside the answer to the rejected line, which must leave it as it was.
    const std::string list_of_5 =
        R"~({"length":1,"values":[5],"more":0,"tail":1,"tail_value":5,"tail_on_last":true,)~"
        R"~("picture":["head -> [5] -> null","tail -> [5] (node 1 of 1)"]})~";
    // The whole answer is pinned, so a change to an event's text, its "line" value or the order of
    // the keys fails here. The four events follow one insertion: node n1 is allocated and stands
    // detached, its next link is set to null, head takes it and the local pointer becomes null,
    // and last the playground itself puts the tail handle on it. "added", "links" and "released"
    // hold what changed at that moment; "pointers", "chain" and "positions" hold the state
    // reached.
    EXPECT_EQ(
        session.run_line("head 5"),
        R"~({"outcome":"valid","lines":[)~"
        R"~({"kind":"picture","text":"head -> [5] -> null"},)~"
        R"~({"kind":"picture","text":"tail -> [5] (node 1 of 1)"}],"list":)~" +
            list_of_5 +
            R"~(,"calls":[{"cost":{"links_followed":0,"nodes_allocated":1,"nodes_released":0},"events":[)~"
            R"~({"kind":"allocated","line":55,"node":{"position":0,"value":5,"new":true},"text":"node ho)~"
            R"~(lds a new node [5]","moment":{"added":[{"key":"n1","value":5}],"links":[],"released":[],)~"
            R"~("detached":["n1"],"pointers":[{"name":"head","whose":"the caller's handle","node":null},)~"
            R"~({"name":"tail","whose":"the caller's handle","node":null},{"name":"node","whose":"a loca)~"
            R"~(l of insert_at_head","node":"n1"}],"chain":[],"positions":[],"cost_text":"links followed 0 )~"
            R"~(\u00b7 nodes allocated )~"
            R"~(1 \u00b7 released 0"}},{"kind":"linked","line":57,"node":null,"text":"the new node [5].n)~"
            R"~(ext takes null","moment":{"added":[],"links":[{"from":"n1","to":null}],"released":[],"de)~"
            R"~(tached":["n1"],"pointers":[{"name":"head","whose":"the caller's handle","node":null},{"n)~"
            R"~(ame":"tail","whose":"the caller's handle","node":null},{"name":"node","whose":"a local o)~"
            R"~(f insert_at_head","node":"n1"}],"chain":[],"positions":[],"cost_text":"links followed 0 )~"
            R"~(\u00b7 nodes allocated 1 \)~"
            R"~(u00b7 released 0"}},{"kind":"handle","line":59,"node":{"position":0,"value":5,"new":true)~"
            R"~(},"text":"head takes the new node [5]; node is now null","moment":{"added":[],"links":[])~"
            R"~(,"released":[],"detached":[],"pointers":[{"name":"head","whose":"the caller's handle","n)~"
            R"~(ode":"n1"},{"name":"tail","whose":"the caller's handle","node":null},{"name":"node","who)~"
            R"~(se":"a local of insert_at_head","node":null}],"chain":["n1"],"positions":[1],)~"
            R"~("cost_text":"links followed 0 \u00b7 nodes)~"
            R"~( allocated 1 \u00b7 released 0"}},{"kind":"tail_on_first","line":0,"node":{"position":1,)~"
            R"~("value":5,"new":false},"text":"the playground puts the tail handle on node 1 [5], the fi)~"
            R"~(rst node","moment":{"added":[],"links":[],"released":[],"detached":[],"pointers":[{"name)~"
            R"~(":"head","whose":"the caller's handle","node":"n1"},{"name":"tail","whose":"the caller's)~"
            R"~( handle, moved by the playground","node":"n1","playground":true}],"chain":["n1"],)~"
            R"~("positions":[1],)~"
            R"~("cost_text":"links followed 0 \u00b7 nod)~"
            R"~(es allocated 1 \u00b7 released 0"}}]}],"cost_text":"links followed 0 \u00b7 nodes alloca)~"
            R"~(ted 1 \u00b7 released 0","order":"constant time: a head insertion follows no link","challenge":{"set":false,"end":"none"}})~");
    EXPECT_EQ(session.list_json(), list_of_5);
    // A rejected line still uses up a line number, here 2, and answers with no calls and empty
    // cost and order texts. The error text appears twice: with the program and line prefix in
    // "text", and bare in "message".
    EXPECT_EQ(
        session.run_line("frobnicate"),
        R"~({"outcome":"rejected","lines":[{"kind":"error","text":"list_playground: line 2: )~"
        R"~(unknown command 'frobnicate'; expected one of head, tail, at, delete, display, )~"
        R"~(clear, demo, trace, help, quit, exit","line_number":2,"message":"unknown command )~"
        R"~('frobnicate'; expected one of head, tail, at, delete, display, clear, demo, trace, )~"
        R"~(help, quit, exit"}],"list":)~" +
            list_of_5 +
            R"~(,"calls":[],"cost_text":"","order":"","challenge":{"set":false,"end":"none"}})~");
}

// Each moment's chain, from the head, with each node's position in the list
// at that moment: a new node counted where it is linked, the nodes after a
// deleted head counted again from 1, and a node past the box of nodes not
// drawn counted past all of them, or at no position when it is among them.
struct ChainCase {
    const char* name;
    std::vector<std::string> lines;  // the list before the step
    std::string line;
    std::string moment;  // a moment's chain and positions, as the step gives them
};

class PageChain : public testing::TestWithParam<ChainCase> {};

TEST_P(PageChain, GivesEachNodeOfTheChainItsPositionAtThatMoment)
{
    page::Session session;
    for (const std::string& line : GetParam().lines) {
        session.run_line(line);
    }
    // The fragment is searched for in the whole answer, so it is enough that one moment of the
    // step shows this chain with these positions.
    EXPECT_NE(session.run_line(GetParam().line).find(GetParam().moment), std::string::npos);
}

// Gives "1,2,...,16," with the trailing comma kept, so that a case can append the entries for the
// undrawn box and the new node directly.
std::string sixteen_positions()
{
    std::string positions;
    for (int position = 1; position <= 16; ++position) {
        positions += std::to_string(position) + ",";
    }
    return positions;
}

// The keys that match sixteen_positions, "p1" to "p16" in quotes, also with a trailing comma.
std::string sixteen_keys()
{
    std::string keys;
    for (int position = 1; position <= 16; ++position) {
        keys += "\"p" + std::to_string(position) + "\",";
    }
    return keys;
}

// A key names a node by its place before the step and does not change, while positions are those
// of the moment: after "at 5 3" the node p3 stands at position 4. The two box cases start from 25
// nodes, of which 16 are drawn and 17 to 25 fall under "more", which has no position itself. A
// node added by "tail" comes after them all and gets 26; one inserted at 20 lies among them and
// gets null.
INSTANTIATE_TEST_SUITE_P(
    Moments,
    PageChain,
    testing::Values(
        ChainCase{
            "NewNodeLinkedAtItsPlace",
            with_head(lines_for_list(2, 3), 1),
            "at 5 3",
            R"~("chain":["p1","p2","n1","p3","p4"],"positions":[1,2,3,4,5])~"},
        ChainCase{
            "NodesAfterANewHead",
            {"head 1", "head 2"},
            "delete 1",
            R"~("chain":["p2"],"positions":[1])~"},
        ChainCase{
            "UnlinkedNodeLeftOut",
            with_head(lines_for_list(2, 3), 1),
            "delete 4",
            R"~("chain":["p1","p2","p3"],"positions":[1,2,3])~"},
        ChainCase{
            "NodeAfterTheBox",
            with_head(lines_for_list(1, 24), 0),
            "tail 99",
            R"~("chain":[)~" + sixteen_keys() + R"~("more","n1"],"positions":[)~" +
                sixteen_positions() + "null,26]"},
        ChainCase{
            "NodeAmongThoseOfTheBox",
            with_head(lines_for_list(1, 24), 0),
            "at 99 20",
            R"~("chain":[)~" + sixteen_keys() + R"~("more","n1"],"positions":[)~" +
                sixteen_positions() + "null,null]"}),
    [](const testing::TestParamInfo<ChainCase>& test) { return std::string(test.param.name); });

// The kinds come from the session, not from the text: a value line that looks
// like a note is still a value line.
TEST(PageSession, GivesEveryLineItsKind)
{
    page::Session session;
    // The echo, trace and cost lines are looked for in the demo's answer, so tracing is turned on
    // before it runs.
    session.run_line("trace on");
    const std::string step = session.run_line("demo");
    // Each fragment starts at the kind, which ties the kind to its text. The trace fragment stops
    // after the file name and leaves the string open, so the rest of that line may vary.
    for (
        const char* kind :
        {R"~({"kind":"echo","text":"> head 10"})~",
         R"~({"kind":"value","text":"22"})~",
         R"~({"kind":"release","text":" memory is free for node with data 22"})~",
         R"~({"kind":"trace","text":"trace: linked_list.cpp:)~",
         R"~({"kind":"cost","text":"cost: links followed 4, nodes allocated 0, nodes released 0"})~",
         R"~({"kind":"picture","text":"tail -> [32] (node 3 of 3)"})~"}) {
        EXPECT_NE(step.find(kind), std::string::npos) << kind;
    }
    EXPECT_NE(
        session.run_line("help").find(R"~({"kind":"help","text":"commands, one per line:"})~"),
        std::string::npos);
}

TEST(PageSession, PassesEveryByteOnAndAnswersInValidUtf8)
{
    page::Session session;
    // The lines run in one session, hence the rising line numbers. The second is built with an
    // explicit length of 8, since a plain literal would end at its null byte; that byte follows
    // the six characters of "tail 1" and so is at column 7.
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"tail \"\\", R"~(line 1: VALUE '\"\\' is not a whole number)~"},
        {std::string_view("tail 1\0x", 8), "line 2: control byte 0x00 at column 7"},
        {"tail \xff", "line 3: non-ASCII byte 0xFF at column 6"},
    };
    for (const auto& [line, error] : cases) {
        const std::string step = session.run_line(line);
        EXPECT_NE(step.find(error), std::string::npos) << step;
        for (const char byte : step) {
            // JSON allows no raw control byte inside a string. The cast matters where char is
            // signed: without it, bytes of 0x80 and above would be negative and fail the
            // comparison.
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << step;
        }
        // The byte 0xFF occurs nowhere in valid UTF-8, so it may be reported in words but not
        // passed through.
        EXPECT_EQ(step.find('\xff'), std::string::npos) << step;
    }
}

TEST(JsonString, PassesWellFormedUtf8OnAndReplacesEveryOtherByte)
{
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string replacement = "\xef\xbf\xbd";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"caf\xc3\xa9, \xe2\x82\xac, \xf0\x9f\x98\x80",
         "caf\xc3\xa9, \xe2\x82\xac, \xf0\x9f\x98\x80"},
        {"a \xff b", "a " + replacement + " b"},
        {"\xa9", replacement},                    // a continuation byte alone
        {"\xc3", replacement},                    // cut short at the end
        {"\xc3 ", replacement + " "},             // cut short by another character
        {"\xc0\xaf", replacement + replacement},  // overlong '/'
        {"\xed\xa0\x80", replacement + replacement + replacement},  // a surrogate
        {"\xf4\x90\x80\x80",
         replacement + replacement + replacement + replacement},  // past U+10FFFF
        {"\"\\\n\x01\x7f", R"(\"\\\n\u0001\u007f)"},
    };
    for (const auto& [text, json] : cases) {
        std::string out;
        page::append_json_string(out, text);
        // The function adds the surrounding quotes itself, so they are not part of the expected
        // texts.
        EXPECT_EQ(out, '"' + json + '"') << text;
    }
    // A lesson's words come as the teacher wrote them.
    const std::string words = "# Voil\xc3\xa0 le n\xc5\x93ud";
    EXPECT_STREQ(
        page_parse_line(words.data(), words.size()),
        "{\"kind\":\"skip\",\"words\":\"Voil\xc3\xa0 le n\xc5\x93ud\"}");
}

TEST(PageSession, QuitReleasesTheListAndStartsAnewAtLineOne)
{
    page::Session session;
    session.run_line("head 1");
    session.run_line("head 2");
    // The list is 2, 1 at this point and is released from its last node, so the line for 1 comes
    // before the line for 2. The answer already shows the empty list.
    EXPECT_EQ(
        session.run_line("quit"),
        R"~({"outcome":"quit","lines":[)~"
        R"~({"kind":"release","text":" memory is free for node with data 1"},)~"
        R"~({"kind":"release","text":" memory is free for node with data 2"}],"list":)~"
        R"~({"length":0,"values":[],"more":0,"tail":0,"tail_value":null,"tail_on_last":true,)~"
        R"~("picture":["head -> null","tail -> null"]},"calls":[],"cost_text":"","order":"","challenge":{"set":false,"end":"none"}})~");
    // A line that is sure to be rejected brings out the session's line number, which is back at 1.
    const std::string step = session.run_line("x");
    EXPECT_NE(step.find(R"~("text":"list_playground: line 1: )~"), std::string::npos) << step;
}

TEST(PageSession, SaysWhenAChallengeIsSetAndHowItEnds)
{
    page::Session session;
    // The challenge is the last member of an answer, so the text from its key to the end is
    // compared. That is why the expected strings close with two braces, one for the challenge and
    // one for the answer.
    const auto challenge_of = [](const std::string& step) {
        return step.substr(step.rfind(R"("challenge":)"));
    };
    const std::string set = session.run_line("# challenge: reach 2 1 within 0 links");
    EXPECT_NE(
        set.find(R"({"kind":"challenge","text":"challenge: reach 2 1 within 0 links"})"),
        std::string::npos)
        << set;
    // Setting a challenge reports no end yet; "set" goes back to false once it is solved or the
    // session quits.
    EXPECT_EQ(challenge_of(set), R"("challenge":{"set":true,"end":"none"}})");
    session.run_line("head 1");
    EXPECT_EQ(
        challenge_of(session.run_line("head 2")),
        R"("challenge":{"set":false,"end":"solved","links":0}})");
    // The list is still 2, 1 from the first challenge. Inserting at position 3 has to walk from
    // node 1 to node 2, which follows one link: the goal is reached, but over the budget of 0.
    session.run_line("# challenge: reach 2 1 3 within 0 links");
    EXPECT_EQ(
        challenge_of(session.run_line("at 3 3")),
        R"("challenge":{"set":false,"end":"solved_over_budget","links":1}})");
    // Quitting ends an open challenge as not solved.
    session.run_line("# challenge: reach 5 within 0 links");
    EXPECT_EQ(
        challenge_of(session.run_line("quit")),
        R"("challenge":{"set":false,"end":"not_solved","links":0}})");
}

TEST(PageExports, RunTheLineOfTheGivenLengthInOneSessionForThePage)
{
    // The buffer goes on after the six characters of the command with a null byte and more text.
    // Passing 6 as the length must keep all of that out of the line.
    const std::string line("head 7\0 and more", 16);
    const std::string step = page_run_line(line.data(), 6);
    EXPECT_NE(step.find(R"~("outcome":"valid")~"), std::string::npos) << step;
    EXPECT_NE(std::string(page_list()).find(R"~("values":[7])~"), std::string::npos);
    // The exports share one session, so quitting also leaves an empty list for a later test in the
    // same process.
    page_run_line("quit", 4);
    EXPECT_NE(std::string(page_list()).find(R"~("values":[])~"), std::string::npos);
    const std::string commands = page_commands();
    EXPECT_NE(
        commands.find(R"~({"name":"at","usage":"at VALUE POSITION",)~"
                      R"~("description":"insert_at_postion(head, VALUE, POSITION)",)~"
                      R"~("changes_list":true})~"),
        std::string::npos)
        << commands;
}

TEST(PageExports, GiveTheDemoScriptAndReadALineWithoutRunningIt)
{
    // The script has no leading "clear"; demo_json puts one there only when the session has a
    // list.
    EXPECT_STREQ(
        page_demo(), R"(["head 10","tail 22","tail 32","at 1 2","display","delete 3","display"])");
    struct Case {
        std::string line;
        std::string json;
    };
    // Parsing drops surrounding blanks, turns the alias exit into quit and gives 0 for an argument
    // the command does not take. Words are present only for a line with a comment sign, even when
    // nothing follows it; a malformed challenge is an error but keeps its words. The last case has
    // a null byte after a valid command, which makes the line an error instead of ending it early.
    const std::vector<Case> cases{
        {"  at 5 3 ", R"({"kind":"command","command":"at","value":5,"position":3})"},
        {"delete -2", R"({"kind":"command","command":"delete","value":0,"position":-2})"},
        {"exit", R"({"kind":"command","command":"quit","value":0,"position":0})"},
        {"# a comment", R"({"kind":"skip","words":"a comment"})"},
        {"  #", R"({"kind":"skip","words":""})"},
        {"# challenge: reach 1 2 within 3 links",
         R"({"kind":"challenge","words":"challenge: reach 1 2 within 3 links"})"},
        {"# challenge: reach", R"({"kind":"error","words":"challenge: reach"})"},
        {"", R"({"kind":"skip"})"},
        {"at 5", R"({"kind":"error"})"},
        {std::string("head 1\0", 7), R"({"kind":"error"})"},
    };
    // Copied into a string, so the comparison at the end is between texts and not between two
    // pointers to what may be the same storage.
    const std::string before = page_list();
    for (const Case& parse_case : cases) {
        EXPECT_STREQ(
            page_parse_line(parse_case.line.data(), parse_case.line.size()),
            parse_case.json.c_str())
            << parse_case.line;
    }
    EXPECT_EQ(page_list(), before);
}

// When memory runs out: each allocation that a step makes through the page's
// session is failed in turn. The answer must be whole JSON: the step as it
// runs with memory to spare (an allocation that may fail, such as a string's
// request to shrink, changes nothing), or out_of_memory with the session's
// error line and the list as it was (in `demo`, as its last whole step left
// it, and as the answer draws it). The session must go on, and nothing may
// leak.
namespace {

// One step to run under failing allocations. The set_up lines run with memory to spare; only the
// allocations of `line` are failed.
struct PageMemoryCase {
    const char* name;
    std::vector<std::string> set_up;
    std::string line;
    bool whole = true;      // false: `demo`, whose steps that ran are kept
    bool allocates = true;  // whether the step allocates at all
};

// Every brace and bracket outside the strings closed in order, and the text
// ends with the outermost brace.
bool is_whole_json(std::string_view json)
{
    // The brackets still open, innermost last, so a closing one must match the back.
    std::string open;
    bool in_string = false;
    bool escaped = false;
    for (const char character : json) {
        if (in_string) {
            in_string = escaped || character != '"';
            escaped = !escaped && character == '\\';
            continue;
        }
        if (character == '"') {
            in_string = true;
        } else if (character == '{' || character == '[') {
            open += character;
        } else if (character == '}' || character == ']') {
            if (open.empty() || open.back() != (character == '}' ? '{' : '[')) {
                return false;
            }
            open.pop_back();
        }
    }
    return !in_string && open.empty() && !json.empty() && json.back() == '}';
}

// The answer's list, as the text between its keys.
std::string answer_list(const std::string& answer)
{
    // The 9 is the length of the key searched for, including the bracket that closes the lines.
    // Quotes inside a line's text are escaped, so such a text cannot be mistaken for the key.
    const std::size_t begin = answer.find(R"(],"list":)") + 9;
    return answer.substr(begin, answer.rfind(R"(,"calls":[)") - begin);
}

// The number that the session gives the case's line.
std::size_t line_number_of(const PageMemoryCase& test)
{
    // Searching backwards gives the number of lines after the last quit, or all of them if there
    // is none. For {"head 1", "quit"} that is 0, so the case's line is number 1; for three lines
    // without a quit it is number 4.
    const auto last_quit = std::find(test.set_up.rbegin(), test.set_up.rend(), "quit");
    return static_cast<std::size_t>(last_quit - test.set_up.rbegin()) + 1;
}

void set_up(page::Session& session, const PageMemoryCase& test)
{
    for (const std::string& line : test.set_up) {
        session.run_line(line);
    }
}

// An answer that says memory ran out: a refused line changes nothing; `demo`
// may have run some of its steps.
void expect_out_of_memory(
    const PageMemoryCase& test,
    const std::string& answer,
    const std::string& before,
    const page::Session& session,
    std::size_t failing)
{
    const std::string error =
        "list_playground: line " + std::to_string(line_number_of(test)) + ": out of memory";
    // The complete answer of a refused line: a single error line, the list from before and no
    // calls.
    const std::string unchanged =
        R"({"outcome":"out_of_memory","lines":[{"kind":"error","text":")" + error +
        R"(; nothing changed","line_number":)" + std::to_string(line_number_of(test)) +
        R"(,"message":"out of memory; nothing changed"}],"list":)" + before +
        R"(,"calls":[],"cost_text":"","order":"","challenge":{"set":false,"end":"none"}})";
    // A demo can also fail before any of its steps has been kept, and then it must answer exactly
    // like any other refused line.
    if (test.whole || answer == unchanged) {
        EXPECT_EQ(answer, unchanged) << "allocation " << failing;
        EXPECT_EQ(session.list_json(), before) << "allocation " << failing;
        return;
    }
    // rfind with position 0 tests just the start of the answer. The error of a demo that got
    // further names the step where memory ran out.
    EXPECT_TRUE(
        answer.rfind(R"({"outcome":"out_of_memory","lines":[)", 0) == 0 &&
        answer.find(error + " at step ") != std::string::npos)
        << answer;
    // Some steps may have changed the list, so it is compared with the session's present list and
    // not with `before`.
    EXPECT_EQ(answer_list(answer), session.list_json()) << "allocation " << failing;
}

// Runs the case with its `failing`-th allocation failed, `whole` being its
// answer with none failed; tells whether memory ran out.
bool fail_one_allocation(const PageMemoryCase& test, std::size_t failing, const std::string& whole)
{
    // Each failure gets a new session, so nothing that an earlier failure left behind can
    // influence it.
    page::Session session;
    set_up(session, test);
    const std::string before = session.list_json();

    // The failure is armed only around the step and disarmed with 0 before the checks, which
    // allocate themselves. For the same reason `before` is read earlier.
    allocation_counter::fail_allocation(failing);
    const std::string answer = session.run_line(test.line);
    allocation_counter::fail_allocation(0);

    EXPECT_TRUE(is_whole_json(answer)) << answer;
    // An allocation whose failure does no harm gives the same answer as an undisturbed run, so a
    // different answer is taken to mean that memory ran out.
    const bool out_of_memory = answer != whole;
    if (out_of_memory) {
        expect_out_of_memory(test, answer, before, session, failing);
    }
    // The session goes on.
    EXPECT_NE(session.run_line("head 99").find(R"("outcome":"valid")"), std::string::npos);
    // The bracket is left open because nodes from before the step may follow 99.
    EXPECT_NE(session.list_json().find(R"("values":[99)"), std::string::npos);
    return out_of_memory;
}

}  // namespace

class PageOutOfMemory : public testing::TestWithParam<PageMemoryCase> {};

TEST_P(PageOutOfMemory, AnswersWholeChangesNothingAndLeaksNothing)
{
    // The first run also makes what a process makes only once (under node
    // each test is a process of its own): the second is counted.
    std::size_t step_allocations = 0;
    std::string whole;
    for (int run = 0; run < 2; ++run) {
        page::Session session;
        set_up(session, GetParam());
        // Read after the set-up, so only the allocations of the step are counted.
        const std::size_t before = allocation_counter::allocations();
        whole = session.run_line(GetParam().line);
        step_allocations = allocation_counter::allocations() - before;
    }
    // The baseline for the leak check. The sessions and strings made in the loop below are gone
    // when it ends, so from here on both counters must grow by the same amount.
    const std::size_t allocations = allocation_counter::allocations();
    const std::size_t deallocations = allocation_counter::deallocations();
    // A step that allocates nothing shows that its answer is written into
    // storage taken before.
    EXPECT_EQ(step_allocations > 0, GetParam().allocates);
    bool ran_out = false;
    for (std::size_t failing = 1; failing <= step_allocations; ++failing) {
        // The call stands on the left of ||, so it runs for every allocation even after one has
        // already run out.
        ran_out = fail_one_allocation(GetParam(), failing, whole) || ran_out;
    }
    EXPECT_EQ(ran_out, GetParam().allocates);
    EXPECT_EQ(
        allocation_counter::allocations() - allocations,
        allocation_counter::deallocations() - deallocations);
}

namespace {

std::vector<std::string> long_list()
{
    // Three hundred nodes with the values 0 to 299.
    return with_head(lines_for_list(1, 299), 0);
}

// Nineteen nodes of the widest value: one more makes the longest picture.
std::vector<std::string> nearly_widest_list()
{
    std::vector<std::string> lines(playground::picture_whole_up_to - 1, "head -2147483648");
    return lines;
}

std::vector<std::string> traced(std::vector<std::string> lines)
{
    // Tracing comes first, so the set-up lines are traced as well. It also counts as a line, which
    // line_number_of takes into account because it sees the finished set-up.
    lines.insert(lines.begin(), "trace on");
    return lines;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    EachStep,
    PageOutOfMemory,
    testing::Values(
        PageMemoryCase{"HeadOnAnEmptyList", {}, "head 5"},
        PageMemoryCase{"HeadOnAOneNodeList", {"head 1"}, "head 5"},
        PageMemoryCase{"HeadToTheWidestPicture", nearly_widest_list(), "head -2147483648"},
        PageMemoryCase{"AtTheMiddle", {"head 1", "tail 2", "tail 3"}, "at 5 2"},
        PageMemoryCase{"DisplayALongListTraced", traced(long_list()), "display", true, false},
        PageMemoryCase{"ClearALongListTraced", traced(long_list()), "clear", true, false},
        PageMemoryCase{"DemoTraced", traced({"head 5"}), "demo", false},
        PageMemoryCase{"Help", {}, "help", true, false},
        PageMemoryCase{"AnUnknownCommandWithQuotes", {"head 1"}, R"(push "\ 5)"},
        PageMemoryCase{"ALineTooLong", {"head 1"}, std::string(5000, 'x')},
        PageMemoryCase{"TheFirstLineAfterQuit", {"head 1", "quit"}, "head 5"}),
    [](const testing::TestParamInfo<PageMemoryCase>& test) {
        return std::string(test.param.name);
    });

namespace {

// The line that stands for `count` lines cut.
std::string cut_line(std::size_t count)
{
    // The second raw string needs its own delimiter, since its text contains a parenthesis
    // followed by a quote, which would end a plain one.
    return R"({"kind":"cut","text":"()" + std::to_string(count) +
           R"json( more lines not shown)"})json";
}

std::string outcome_of(const std::string& answer)
{
    // Takes the text between the key and the next quote.
    const std::string key = R"("outcome":")";
    const std::size_t begin = answer.find(key) + key.size();
    return answer.substr(begin, answer.find('"', begin) - begin);
}

}  // namespace

// Once the list has filled the heap, every line that adds a node is refused,
// while `clear` and a new list work, and an answer stays bounded however long
// the list is: a call's value or release lines are cut with a count.
TEST(PageSession, WorksOnAHeapThatTheListFilled)
{
    // Taken before the session exists and compared after the inner block, when the session and the
    // answers kept there are gone, so a byte still held shows up.
    const std::size_t in_use = allocation_counter::bytes_in_use();
    {
        page::Session session;
        // Leaves 1.5 MiB on top of what is in use once the session has been made.
        const std::size_t limit = allocation_counter::bytes_in_use() + std::size_t{1536} * 1024;
        // The answers are checked with the limit lifted, as checking takes memory.
        const auto run = [&](const char* line) {
            allocation_counter::limit_bytes_in_use(limit);
            // Bound by reference, so that this line asks for no copy while the limit is on; the
            // copy is made after it is lifted.
            const std::string& answer = session.run_line(line);
            allocation_counter::limit_bytes_in_use(0);
            return std::string(answer);
        };
        std::size_t nodes = 0;
        // Every valid answer stands for one more node, and the loop ends at the first refusal.
        while (outcome_of(run("head 1")) == "valid") {
            ++nodes;
        }
        // Must stop the test on failure: the unsigned subtraction below would wrap round if there
        // were fewer nodes than kept lines.
        ASSERT_GT(nodes, playground::kept_output_lines);

        const std::string display = run("display");
        EXPECT_NE(display.find(cut_line(nodes - playground::kept_output_lines)), std::string::npos);
        // The bound depends on the number of kept lines alone, not on the number of nodes.
        EXPECT_LT(display.size(), 100 * playground::kept_output_lines);
        // The full count of released nodes must be reported, although the release lines themselves
        // are cut.
        EXPECT_NE(
            run("clear").find(R"("nodes_released":)" + std::to_string(nodes)), std::string::npos);
        EXPECT_NE(run("head 75").find(R"("values":[75])"), std::string::npos);
    }
    EXPECT_EQ(allocation_counter::bytes_in_use(), in_use);
}

TEST(PageSession, TriesALineOnACopyAndChangesNothing)
{
    page::Session session;
    session.run_line("head 1");
    session.run_line("tail 2");
    session.run_line("tail 3");
    const std::string list = session.list_json();
    // The answer describes the list after the deletion, release line included, although the
    // session's own list keeps all three nodes.
    const std::string tried = session.try_line("delete 2");
    EXPECT_NE(tried.find(R"("values":[1,3])"), std::string::npos) << tried;
    EXPECT_NE(
        tried.find(R"({"kind":"release","text":" memory is free for node with data 2"})"),
        std::string::npos)
        << tried;
    EXPECT_EQ(session.list_json(), list);
    // The copy keeps the line count, and the session goes on where it was.
    EXPECT_NE(session.try_line("oops").find(R"("line_number":4)"), std::string::npos);
    // Three lines have run, so both are number 4; if trying a line used up a number, this one
    // would be higher.
    EXPECT_NE(session.run_line("oops").find(R"("line_number":4)"), std::string::npos);
    // Value 2 is still displayed, so the tried deletion did not reach the real nodes.
    EXPECT_NE(session.run_line("display").find(R"("text":"2")"), std::string::npos);
}

TEST(PageSession, SaysTheCostAndItsOrderInWords)
{
    struct Case {
        std::vector<std::string> set_up;
        std::string line;
        std::string cost_and_order;
    };
    // In the second case "at 9 4" appends behind the tail handle, which stays on the third node,
    // so the tail insertion has one link to follow. In the third, position 3 needs the node at
    // position 2, one link from the head. A help line makes no list call and leaves both texts
    // empty.
    const std::vector<Case> cases{
        {{},
         "tail 5",
         R"("cost_text":"links followed 0 \u00b7 nodes allocated 0 \u00b7 released 0",)"
         R"("order":"nothing to do: the tail handle is null")"},
        {{"head 3", "head 2", "head 1", "at 9 4"},
         "tail 5",
         R"("order":"a walk, O(n): the tail handle followed 1 link to the last node")"},
        {{"head 3", "head 2", "head 1"},
         "at 5 3",
         R"("order":"a walk, O(position): 1 link towards the node before position 3")"},
        {{"head 1"}, "delete 0", R"("order":"nothing to do: no node has that position")"},
        {{"head 2", "head 1"},
         "clear",
         R"("cost_text":"links followed 2 \u00b7 nodes allocated 0 \u00b7 released 2",)"
         R"("order":"a walk, O(n): 2 links followed, every node released")"},
        {{}, "help", R"("cost_text":"","order":"")"},
    };
    for (const Case& test : cases) {
        page::Session session;
        for (const std::string& line : test.set_up) {
            session.run_line(line);
        }
        const std::string step = session.run_line(test.line);
        EXPECT_NE(step.find(test.cost_and_order), std::string::npos) << test.line << "\n" << step;
    }
}

TEST(PageSession, GivesTheDemoLinesWithClearOnlyForAList)
{
    page::Session session;
    EXPECT_EQ(session.demo_json().find("clear"), std::string::npos);
    session.run_line("head 1");
    // The script must begin with "clear", so that the demo starts from an empty list; rfind with
    // position 0 tests just the start.
    EXPECT_EQ(session.demo_json().rfind(R"(["clear","head 10",)", 0), 0U) << session.demo_json();
}
