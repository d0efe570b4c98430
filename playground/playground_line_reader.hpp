// Reads the playground's input one line at a time, in bounded memory.
#ifndef PLAYGROUND_LINE_READER_HPP
#define PLAYGROUND_LINE_READER_HPP

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace playground {

// The longest line accepted, in bytes, without its line end.
constexpr std::size_t max_line_bytes = 4096;

class LineReader {
public:
    // Reads from `input`, which must outlive the reader. The input is read as
    // bytes: nothing but LF ends a line, and no byte ends the input early.
    explicit LineReader(std::streambuf& input);

    // The next line without its line end, or nothing at the end of the input.
    // A line ends at LF or at the end of the input; a CR just before its end
    // is dropped too, so CR LF reads like LF. A line longer than
    // max_line_bytes comes back as its first
    // max_line_bytes + 1 bytes, which parse_line rejects, and the rest of it
    // is skipped without being stored: no line costs more memory than that.
    // The view is valid until the next call.
    std::optional<std::string_view> next();

private:
    std::streambuf* input_;
    std::string line_;
};

}  // namespace playground

#endif  // PLAYGROUND_LINE_READER_HPP
