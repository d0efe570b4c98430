#include "json_writer.hpp"

namespace page {

void append_json_string(std::string& out, std::string_view text)
{
    constexpr std::array<char, 16> hex_digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += '"';
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (character == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\u00";
            out += hex_digits.at(byte / 16);
            out += hex_digits.at(byte % 16);
        } else {
            out += character;
        }
    }
    out += '"';
}

}  // namespace page
