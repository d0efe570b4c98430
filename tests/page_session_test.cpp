#include "page_session.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" const char* page_run_line(const char* line, std::size_t length);
extern "C" const char* page_list();

namespace {

struct ListCase {
    const char* name;
    std::vector<std::string> lines;
    std::string list;
};

std::string list_after(const std::vector<std::string>& lines)
{
    page::PageSession session;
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
            R"({"length":0,"values":[],"tail":0,"tail_value":null,)"
            R"("picture":"head -> null\ntail -> null\n"})"},
        ListCase{
            "AfterTheDemo",
            {"demo"},
            R"({"length":3,"values":[10,1,32],"tail":3,"tail_value":32,)"
            R"("picture":"head -> [10] -> [1] -> [32] -> null\ntail -> [32] (node 3 of 3)\n"})"},
        ListCase{
            "StaleTail",
            {"head -1", "at 2147483647 2"},
            R"({"length":2,"values":[-1,2147483647],"tail":1,"tail_value":-1,)"
            R"("picture":"head -> [-1] -> [2147483647] -> null\n)"
            R"(tail -> [-1] (node 1 of 2, not the last node)\n"})"},
        ListCase{
            "TwentyNodesWhole",
            with_head(lines_for_list(1, 19), 0),
            R"({"length":20,"values":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19],)"
            R"("tail":20,"tail_value":19,"picture":"head -> [0] -> [1] -> [2] -> [3] -> [4] -> )"
            R"([5] -> [6] -> [7] -> [8] -> [9] -> [10] -> [11] -> [12] -> [13] -> [14] -> )"
            R"([15] -> [16] -> [17] -> [18] -> [19] -> null\ntail -> [19] (node 20 of 20)\n"})"},
        ListCase{
            "TailBeyondTheDrawnNodes",
            with_head(lines_for_list(1, 20), 0),
            R"({"length":21,"values":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],)"
            R"("tail":21,"tail_value":20,"picture":"head -> [0] -> [1] -> [2] -> [3] -> [4] -> )"
            R"([5] -> [6] -> [7] -> [8] -> [9] -> [10] -> [11] -> [12] -> [13] -> [14] -> )"
            R"([15] -> (5 more) -> null\ntail -> [20] (node 21 of 21)\n"})"}),
    [](const testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

TEST(PageSession, ReportsWhatEachStreamReceivedForALine)
{
    page::PageSession session;
    const std::string list_of_5 =
        R"({"length":1,"values":[5],"tail":1,"tail_value":5,)"
        R"("picture":"head -> [5] -> null\ntail -> [5] (node 1 of 1)\n"})";
    EXPECT_EQ(
        session.run_line("head 5"),
        R"({"outcome":"valid","printed":"head -> [5] -> null\ntail -> [5] (node 1 of 1)\n",)"
        R"("errors":"","list":)" +
            list_of_5 + "}");
    EXPECT_EQ(
        session.run_line("frobnicate"),
        R"({"outcome":"rejected","printed":"","errors":"list_playground: line 2: unknown )"
        R"(command 'frobnicate'; expected one of head, tail, at, delete, display, clear, )"
        R"(demo, help, quit\n","list":)" +
            list_of_5 + "}");
}

TEST(PageSession, PassesEveryByteOnAndAnswersInPrintableAscii)
{
    page::PageSession session;
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"tail \"\\", R"(line 1: VALUE '\"\\' is not a whole number)"},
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
    page::PageSession session;
    session.run_line("head 1");
    session.run_line("head 2");
    EXPECT_EQ(
        session.run_line("quit"),
        R"({"outcome":"quit","printed":" memory is free for node with data 1\n)"
        R"( memory is free for node with data 2\n","errors":"","list":)"
        R"({"length":0,"values":[],"tail":0,"tail_value":null,)"
        R"("picture":"head -> null\ntail -> null\n"}})");
    const std::string step = session.run_line("x");
    EXPECT_NE(step.find(R"("errors":"list_playground: line 1: )"), std::string::npos) << step;
}

TEST(PageExports, RunTheLineOfTheGivenLengthInOneSessionForThePage)
{
    const std::string line("head 7\0 and more", 16);
    const std::string step = page_run_line(line.data(), 6);
    EXPECT_NE(step.find(R"("outcome":"valid")"), std::string::npos) << step;
    EXPECT_NE(std::string(page_list()).find(R"("values":[7])"), std::string::npos);
    page_run_line("quit", 4);
    EXPECT_NE(std::string(page_list()).find(R"("values":[])"), std::string::npos);
}
