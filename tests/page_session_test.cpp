#include "page_session.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" const char* page_run_line(const char* line, std::size_t length);
extern "C" const char* page_list();
extern "C" const char* page_commands();

namespace {

struct ListCase {
    const char* name;
    std::vector<std::string> lines;
    std::string list;
};

std::string list_after(const std::vector<std::string>& lines)
{
    page::Session session;
    for (const std::string& line : lines) {
        session.run_line(line);
    }
    return session.list_json();
}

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
    lines.insert(lines.begin(), "head " + std::to_string(value));
    return lines;
}

}  // namespace

class PageList : public testing::TestWithParam<ListCase> {};

TEST_P(PageList, IsDrawnAsThePictureShowsIt)
{
    EXPECT_EQ(list_after(GetParam().lines), GetParam().list);
}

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
    const std::string list_of_5 =
        R"~({"length":1,"values":[5],"more":0,"tail":1,"tail_value":5,"tail_on_last":true,)~"
        R"~("picture":["head -> [5] -> null","tail -> [5] (node 1 of 1)"]})~";
    EXPECT_EQ(
        session.run_line("head 5"),
        R"~({"outcome":"valid","lines":[)~"
        R"~({"kind":"picture","text":"head -> [5] -> null"},)~"
        R"~({"kind":"picture","text":"tail -> [5] (node 1 of 1)"}],"list":)~" +
            list_of_5 +
            R"~(,"calls":[{"cost":{"links_followed":0,"nodes_allocated":1,"nodes_released":0},)~"
            R"~("events":[)~"
            R"~({"kind":"allocated","line":58,"variable":"node","owner":"",)~"
            R"~("node":{"position":0,"value":5,"new":true},"target":null,"owner_node":null,)~"
            R"~("text":"new node [5]"},)~"
            R"~({"kind":"linked","line":60,"variable":"node","owner":"",)~"
            R"~("node":{"position":0,"value":5,"new":true},"target":null,"owner_node":null,)~"
            R"~("text":"[5].next takes null"},)~"
            R"~({"kind":"handle","line":62,"variable":"head","owner":"",)~"
            R"~("node":{"position":0,"value":5,"new":true},"target":null,"owner_node":null,)~"
            R"~("text":"head takes the new node [5]"},)~"
            R"~({"kind":"tail_on_first","line":0,"variable":"tail","owner":"",)~"
            R"~("node":{"position":1,"value":5,"new":false},"target":null,"owner_node":null,)~"
            R"~("text":"the tail handle goes on node 1 [5], the first node"}]}]})~");
    EXPECT_EQ(session.list_json(), list_of_5);
    EXPECT_EQ(
        session.run_line("frobnicate"),
        R"~({"outcome":"rejected","lines":[{"kind":"error","text":"list_playground: line 2: )~"
        R"~(unknown command 'frobnicate'; expected one of head, tail, at, delete, display, )~"
        R"~(clear, demo, trace, help, quit, exit"}],"list":)~" +
            list_of_5 + R"~(,"calls":[]})~");
}

// The kinds come from the session, not from the text: a value line that looks
// like a note is still a value line.
TEST(PageSession, GivesEveryLineItsKind)
{
    page::Session session;
    session.run_line("trace on");
    const std::string step = session.run_line("demo");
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

TEST(PageSession, PassesEveryByteOnAndAnswersInPrintableAscii)
{
    page::Session session;
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"tail \"\\", R"~(line 1: VALUE '\"\\' is not a whole number)~"},
        {std::string_view("tail 1\0x", 8), "line 2: control byte 0x00 at column 7"},
        {"tail \xff", "line 3: non-ASCII byte 0xFF at column 6"},
    };
    for (const auto& [line, error] : cases) {
        const std::string step = session.run_line(line);
        EXPECT_NE(step.find(error), std::string::npos) << step;
        for (const char byte : step) {
            EXPECT_TRUE(byte >= 0x20 && byte <= 0x7e) << static_cast<int>(byte);
        }
    }
}

TEST(PageSession, QuitReleasesTheListAndStartsAnewAtLineOne)
{
    page::Session session;
    session.run_line("head 1");
    session.run_line("head 2");
    EXPECT_EQ(
        session.run_line("quit"),
        R"~({"outcome":"quit","lines":[)~"
        R"~({"kind":"release","text":" memory is free for node with data 1"},)~"
        R"~({"kind":"release","text":" memory is free for node with data 2"}],"list":)~"
        R"~({"length":0,"values":[],"more":0,"tail":0,"tail_value":null,"tail_on_last":true,)~"
        R"~("picture":["head -> null","tail -> null"]},"calls":[]})~");
    const std::string step = session.run_line("x");
    EXPECT_NE(step.find(R"~("text":"list_playground: line 1: )~"), std::string::npos) << step;
}

TEST(PageExports, RunTheLineOfTheGivenLengthInOneSessionForThePage)
{
    const std::string line("head 7\0 and more", 16);
    const std::string step = page_run_line(line.data(), 6);
    EXPECT_NE(step.find(R"~("outcome":"valid")~"), std::string::npos) << step;
    EXPECT_NE(std::string(page_list()).find(R"~("values":[7])~"), std::string::npos);
    page_run_line("quit", 4);
    EXPECT_NE(std::string(page_list()).find(R"~("values":[])~"), std::string::npos);
    const std::string commands = page_commands();
    EXPECT_NE(
        commands.find(R"~({"name":"at","usage":"at VALUE POSITION",)~"
                      R"~("description":"insert_at_postion(head, VALUE, POSITION)"})~"),
        std::string::npos)
        << commands;
}
