// The list as drawn, and its two-line picture.
#include "linked_list.hpp"
#include "list_test_support.hpp"
#include "playground_picture.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <string>
#include <vector>

using list_test::OwnedList;

namespace {

// Draws the list into a DrawnList and then writes both lines from that alone. The append functions
// add no line feed, so it is added here. The length and tail position are the caller's word and
// must suit the chain, except where a test makes them differ on purpose.
std::string
picture(const Node* head, std::size_t length, const Node* tail, std::size_t tail_position)
{
    playground::DrawnList list;
    playground::draw_list(list, head, length, tail, tail_position);
    std::string text;
    playground::append_head_line(text, list);
    text += '\n';
    playground::append_tail_line(text, list);
    text += '\n';
    return text;
}

// Positions count from 1, so position 4 takes three steps. The chain must hold at least that many
// nodes, or the walk goes through a null pointer. The result is borrowed: the list still owns the
// node.
const Node* node_at(const Node* head, std::size_t position)
{
    for (std::size_t step = 1; step < position; ++step) {
        head = head->next.get();
    }
    return head;
}

// Gives 0 to length - 1, so the node at position p holds p - 1 and a wrong position shows up as a
// wrong value.
std::vector<int> counting(std::size_t length)
{
    std::vector<int> values(length);
    std::iota(values.begin(), values.end(), 0);
    return values;
}

}  // namespace

TEST(Picture, OfAnEmptyList)
{
    EXPECT_EQ(picture(nullptr, 0, nullptr, 0), "head -> null\ntail -> null\n");
}

TEST(Picture, OfTheDemonstrationList)
{
    const OwnedList list({10, 1, 22, 32});
    EXPECT_EQ(
        picture(list.head, 4, node_at(list.head, 4), 4),
        "head -> [10] -> [1] -> [22] -> [32] -> null\n"
        "tail -> [32] (node 4 of 4)\n");
}

TEST(Picture, MarksAStaleTail)
{
    // The tail is on node 3 of 4, so its line must add that it is not the last.
    const OwnedList list({10, 1, 22, 32});
    EXPECT_EQ(
        picture(list.head, 4, node_at(list.head, 3), 3),
        "head -> [10] -> [1] -> [22] -> [32] -> null\n"
        "tail -> [22] (node 3 of 4, not the last node)\n");
}

TEST(Picture, PrintsValuesAsTheListDoes)
{
    const OwnedList list({INT_MIN, 0, INT_MAX});
    EXPECT_EQ(
        picture(list.head, 3, node_at(list.head, 3), 3),
        "head -> [-2147483648] -> [0] -> [2147483647] -> null\n"
        "tail -> [2147483647] (node 3 of 3)\n");
}

TEST(Picture, DrawsANullTailOfAListAsNull)
{
    // A null tail is drawn without a position or a note, even though the list has a node.
    const OwnedList list({5});
    EXPECT_EQ(picture(list.head, 1, nullptr, 0), "head -> [5] -> null\ntail -> null\n");
}

TEST(Picture, DrawsTwentyNodesWhole)
{
    // Twenty nodes is the longest list drawn whole when no width is given.
    const OwnedList list(counting(20));
    EXPECT_EQ(
        picture(list.head, 20, node_at(list.head, 20), 20),
        "head -> [0] -> [1] -> [2] -> [3] -> [4] -> [5] -> [6] -> [7] -> [8] -> [9] -> [10] -> "
        "[11] -> [12] -> [13] -> [14] -> [15] -> [16] -> [17] -> [18] -> [19] -> null\n"
        "tail -> [19] (node 20 of 20)\n");
}

TEST(Picture, CutsTwentyOneNodesToSixteen)
{
    // One node more and only 16 are drawn, leaving 21 - 16 = 5 to count. The tail's value still
    // shows, though its node is among those cut.
    const OwnedList list(counting(21));
    EXPECT_EQ(
        picture(list.head, 21, node_at(list.head, 21), 21),
        "head -> [0] -> [1] -> [2] -> [3] -> [4] -> [5] -> [6] -> [7] -> [8] -> [9] -> [10] -> "
        "[11] -> [12] -> [13] -> [14] -> [15] -> (5 more) -> null\n"
        "tail -> [20] (node 21 of 21)\n");
}

// The picture walks only the nodes it draws: told of 100 nodes while the chain
// holds 16, it draws them and counts the rest from the length it was given.
TEST(Picture, WalksOnlyTheNodesItDraws)
{
    const OwnedList list(counting(16));
    // This node is not linked into the chain, so its value can only come through the tail pointer.
    const Node tail(99);
    EXPECT_EQ(
        picture(list.head, 100, &tail, 100),
        "head -> [0] -> [1] -> [2] -> [3] -> [4] -> [5] -> [6] -> [7] -> [8] -> [9] -> [10] -> "
        "[11] -> [12] -> [13] -> [14] -> [15] -> (84 more) -> null\n"
        "tail -> [99] (node 100 of 100)\n");
}

TEST(DrawnList, HoldsWhatThePictureShows)
{
    const OwnedList list(counting(25));
    playground::DrawnList drawn;
    // 25 nodes leave 25 - 16 = 9 undrawn; the tail on node 24 holds 23 and is one short of the
    // last.
    playground::draw_list(drawn, list.head, 25, node_at(list.head, 24), 24);
    EXPECT_EQ(drawn.values, counting(16));
    EXPECT_EQ(drawn.more, 9U);
    EXPECT_EQ(drawn.length, 25U);
    EXPECT_EQ(drawn.tail_position, 24U);
    EXPECT_EQ(drawn.tail_value, 23);
    EXPECT_FALSE(drawn.tail_on_last);

    // Drawn again, shorter, in the same storage.
    playground::draw_list(drawn, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(drawn.values.empty());
    EXPECT_EQ(drawn.more, 0U);
    EXPECT_EQ(drawn.tail_position, 0U);
    EXPECT_TRUE(drawn.tail_on_last);
}

namespace {

// Gives the first line for a terminal of that many columns. The tail is null because only the head
// line is looked at. Whatever the width, each node must be either drawn or counted in more.
std::string head_line_in(std::size_t columns, std::size_t length)
{
    const OwnedList list(counting(length));
    playground::DrawnList drawn;
    playground::draw_list(drawn, list.head, length, nullptr, 0, columns);
    std::string line;
    playground::append_head_line(line, drawn);
    EXPECT_EQ(drawn.values.size() + drawn.more, length);
    return line;
}

}  // namespace

// At a terminal the first line draws as many nodes as fit its width, "(K
// more)" included, however many that is.
TEST(Picture, FitsTheTerminalsWidth)
{
    // This line is 39 columns wide: 4 for head, 7 for each one-digit node, 13 for the count and 8
    // for the final null. It fits 40 and 39 exactly as it stands, while at 38 one node has to go.
    EXPECT_EQ(head_line_in(40, 25), "head -> [0] -> [1] -> (23 more) -> null");
    EXPECT_EQ(head_line_in(39, 25), "head -> [0] -> [1] -> (23 more) -> null");
    EXPECT_EQ(head_line_in(38, 25), "head -> [0] -> (24 more) -> null");
    EXPECT_EQ(head_line_in(1000, 25).size(), 4U + 10 * 7 + 15 * 8 + 8);  // all 25 fit
    EXPECT_EQ(head_line_in(200, 3), "head -> [0] -> [1] -> [2] -> null");
    // Too narrow for any node: the count alone.
    EXPECT_EQ(head_line_in(10, 25), "head -> (25 more) -> null");
}
