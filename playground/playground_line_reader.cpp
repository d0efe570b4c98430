/*
 * Pulls bytes one by one from a stream buffer into a single reused string, so each call to next()
 * overwrites what the previous view showed.
 */
#include "playground_line_reader.hpp"

namespace playground {

namespace {

// Kept: enough to tell a line of max_line_bytes and a CR from a longer line.
constexpr std::size_t kept_bytes = max_line_bytes + 1;

}  // namespace

LineReader::LineReader(std::streambuf& input) : input_(&input)
{
    line_.reserve(kept_bytes);
}

std::optional<std::string_view> LineReader::next()
{
    using traits = std::streambuf::traits_type;
    line_.clear();
    bool too_long = false;
    bool any_byte = false;
    for (;;) {
        const traits::int_type byte = input_->sbumpc();
        if (traits::eq_int_type(byte, traits::eof())) {
            if (!any_byte) {
                return std::nullopt;
            }
            break;
        }
        any_byte = true;
        const char character = traits::to_char_type(byte);
        if (character == '\n') {
            break;
        }
        // Once kept_bytes are stored, reading still goes on to the LF, so the next call starts on
        // a fresh line.
        if (line_.size() < kept_bytes) {
            line_ += character;
        } else {
            too_long = true;
        }
    }
    // A cut line keeps all 4097 bytes, even a final CR, so its length still shows it as too long.
    if (!too_long && !line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    return std::string_view(line_);
}

}  // namespace playground
