// Putting the playground's lines together without a stream.
#ifndef PLAYGROUND_TEXT_HPP
#define PLAYGROUND_TEXT_HPP

#include <array>
#include <charconv>
#include <cstddef>
#include <string>

namespace playground {

// Appends `number` in decimal, as a stream writes it by default.
template <typename Number>
void append_number(std::string& out, Number number)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    // A pointer and a count: append's iterator pair goes the long way, through replace().
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace playground

#endif  // PLAYGROUND_TEXT_HPP
