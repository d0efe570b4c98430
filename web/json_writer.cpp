#include "json_writer.hpp"

namespace page {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when its first byte does not begin one: a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF or a sequence cut
// short.
std::size_t utf8_sequence_length(std::string_view text)
{
    const auto byte = [&text](std::size_t index) {
        return static_cast<unsigned char>(text[index]);
    };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (byte(index) < 0x80 || byte(index) > 0xbf) {
            return 0;
        }
    }
    return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text)
{
    constexpr std::array<char, 16> hex_digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD
    // Printable ASCII other than the quote and the backslash goes as it is:
    // most text is one such run, appended at once rather than byte by byte.
    const auto as_it_is = [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 0x20 && byte < 0x7f && character != '"' && character != '\\';
    };
    out += '"';
    for (std::size_t index = 0; index < text.size();) {
        std::size_t run_end = index;
        while (run_end < text.size() && as_it_is(text[run_end])) {
            ++run_end;
        }
        if (run_end > index) {
            out.append(text, index, run_end - index);
            index = run_end;
            continue;
        }
        const char character = text[index];
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x80) {
            // Well-formed UTF-8 as it is; each byte of anything else as U+FFFD,
            // which is no longer than the \u00XX that it was written as.
            const std::size_t length = utf8_sequence_length(text.substr(index));
            if (length == 0) {
                out += replacement;
                ++index;
            } else {
                out += text.substr(index, length);
                index += length;
            }
            continue;
        }
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (character == '\n') {
            out += "\\n";
        } else {
            out += "\\u00";
            out += hex_digits.at(byte / 16);
            out += hex_digits.at(byte % 16);
        }
        ++index;
    }
    out += '"';
}

}  // namespace page
