// A std::cout that discards, for benchmarks that pay for formatting and
// flushing but for no device.
#ifndef DISCARDING_BUFFER_HPP
#define DISCARDING_BUFFER_HPP

#include "list_test_support.hpp"

#include <array>
#include <streambuf>

namespace list_bench {

// Accepts everything and keeps nothing; flushing is a no-op.
class DiscardingBuffer : public std::streambuf {
public:
    DiscardingBuffer() { setp(space_.data(), space_.data() + space_.size()); }

protected:
    int_type overflow(int_type character) override
    {
        setp(space_.data(), space_.data() + space_.size());
        return traits_type::not_eof(character);
    }

private:
    std::array<char, 256> space_{};
};

// Sends std::cout to a DiscardingBuffer for as long as it lives.
class DiscardedCout {
    DiscardingBuffer buffer_;
    list_test::CoutRedirect redirect_{&buffer_};
};

}  // namespace list_bench

#endif  // DISCARDING_BUFFER_HPP
