// Reading the input line by line, in bounded memory.
#include "allocation_counter.hpp"
#include "playground_command.hpp"
#include "playground_line_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

using playground::LineReader;

namespace {

// Drains a LineReader over an in-memory buffer until next() gives an empty optional. An empty line
// is still an engaged optional, so it does not stop the loop.
std::vector<std::string> lines_of(const std::string& input)
{
    std::stringbuf buffer(input, std::ios::in);
    LineReader reader(buffer);
    std::vector<std::string> lines;
    while (const std::optional<std::string_view> line = reader.next()) {
        // The string_view owns no bytes, so each line is copied into a string that outlives the
        // reader and its buffer.
        lines.emplace_back(*line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(LineReader, SplitsAtLineFeeds)
{
    EXPECT_EQ(lines_of(""), Lines{});
    // A final LF ends a line and starts no other: one empty line here, not two.
    EXPECT_EQ(lines_of("\n"), Lines{""});
    EXPECT_EQ(lines_of("head 1\n\ntail 2\n"), (Lines{"head 1", "", "tail 2"}));
    EXPECT_EQ(lines_of("head 1\ntail 2"), (Lines{"head 1", "tail 2"}));
}

TEST(LineReader, ReadsCarriageReturnLineFeedLikeLineFeed)
{
    EXPECT_EQ(lines_of("head 1\r\n\r\ntail 2\r\n"), (Lines{"head 1", "", "tail 2"}));
    EXPECT_EQ(lines_of("head 1\r\ntail 2\n"), (Lines{"head 1", "tail 2"}));
    // At the end of the input a CR is dropped even with no LF after it.
    EXPECT_EQ(lines_of("tail 2\r"), Lines{"tail 2"});
    // Only one CR, and only at the end, belongs to the line end.
    EXPECT_EQ(lines_of("a\r\r\n"), Lines{"a\r"});
    EXPECT_EQ(lines_of("a\rb\n"), Lines{"a\rb"});
}

TEST(LineReader, KeepsEveryOtherByte)
{
    // The length is given because the literal begins with a NUL, which would otherwise end the
    // string at once.
    const std::string bytes("\0\x1A\x04\xFF\x7F", 5);
    EXPECT_EQ(lines_of(bytes + "\n" + bytes), (Lines{bytes, bytes}));
}

TEST(LineReader, KeepsOneByteMoreOfAnOverLongLine)
{
    const std::size_t longest = playground::max_line_bytes;
    const std::string exact(longest, 'x');
    // The line end does not count towards the limit: max_line_bytes bytes come back whole before
    // LF, CR LF or a lone CR.
    EXPECT_EQ(lines_of(exact + "\n"), Lines{exact});
    EXPECT_EQ(lines_of(exact + "\r\n"), Lines{exact});
    EXPECT_EQ(lines_of(exact + "\r"), Lines{exact});

    // One byte past the limit is kept, so a caller can tell an over-long line by its size; the
    // rest up to the LF is dropped, and quit is still read as its own line.
    const std::string kept(longest + 1, 'x');
    EXPECT_EQ(lines_of(kept + "\nquit\n"), (Lines{kept, "quit"}));
    EXPECT_EQ(lines_of(kept + "yyyy\nquit\n"), (Lines{kept, "quit"}));
    EXPECT_EQ(lines_of(kept + "yyyy"), Lines{kept});
    // A CR after the kept bytes is no line end when more bytes follow it.
    EXPECT_EQ(lines_of(exact + "\ry\n"), Lines{exact + "\r"});
    EXPECT_EQ(lines_of(kept + "\r\n"), Lines{kept});
}

namespace {

// Gives `size` bytes of 'x' and then "\nquit\n", a block at a time, without
// ever holding more than one block.
class LongInput : public std::streambuf {
public:
    explicit LongInput(std::size_t size) : left_(size) {}

protected:
    int_type underflow() override
    {
        if (left_ > 0) {
            const std::size_t count = left_ < block_.size() ? left_ : block_.size();
            left_ -= count;
            block_.fill('x');
            setg(block_.data(), block_.data(), block_.data() + count);
        } else if (!ended_) {
            ended_ = true;
            constexpr std::string_view end = "\nquit\n";
            std::copy(end.begin(), end.end(), block_.begin());
            setg(block_.data(), block_.data(), block_.data() + end.size());
        } else {
            return traits_type::eof();
        }
        // underflow() returns the current byte without consuming it; to_int_type keeps it distinct
        // from eof().
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t left_;
    bool ended_ = false;
    // Held inside the object, so refilling it makes no allocation that the test would count.
    std::array<char, 65536> block_{};
};

}  // namespace

TEST(LineReader, SkipsAHugeLineWithoutStoringIt)
{
    constexpr std::size_t size = std::size_t{64} * 1024 * 1024;
    LongInput input(size);
    LineReader reader(input);

    // Counted only after the reader exists, so whatever its construction allocates is left out.
    const std::size_t allocations = allocation_counter::allocations();
    const std::optional<std::string_view> huge = reader.next();
    EXPECT_EQ(allocation_counter::allocations(), allocations);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->size(), playground::max_line_bytes + 1);

    const std::optional<std::string_view> quit = reader.next();
    ASSERT_TRUE(quit);
    EXPECT_EQ(*quit, "quit");
    EXPECT_FALSE(reader.next());
}
