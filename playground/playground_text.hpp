// Putting the playground's lines together without a stream.
#ifndef PLAYGROUND_TEXT_HPP
#define PLAYGROUND_TEXT_HPP

#include <array>
#include <charconv>
#include <string>

namespace playground {

// Appends `number` in decimal, as a stream writes it by default.
template <typename Number>
void append_number(std::string& out, Number number)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), end);
}

}  // namespace playground

#endif  // PLAYGROUND_TEXT_HPP
