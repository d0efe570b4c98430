#include "allocation_counter.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The global operators count here, so the counters are global too.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> allocation_count{0};
std::atomic<std::size_t> deallocation_count{0};
std::atomic<std::size_t> allocations_until_failure{0};  // 0: none fails
std::atomic<std::size_t> bytes_in_use{0};
std::atomic<std::size_t> bytes_in_use_limit{0};  // 0: none
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Each block starts with its size, so that a release knows what it gives
// back; the header keeps the caller's memory aligned as malloc's is.
constexpr std::size_t header_bytes = alignof(std::max_align_t);

// This is the allocator itself, so it manages memory by hand.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-pro-bounds-pointer-arithmetic)
void* allocate(std::size_t size) noexcept
{
    if (allocations_until_failure.load() > 0 && --allocations_until_failure == 0) {
        return nullptr;
    }
    const std::size_t limit = bytes_in_use_limit.load();
    if (limit != 0 && (size > limit || bytes_in_use.load() > limit - size)) {
        return nullptr;
    }
    auto* const block = static_cast<std::byte*>(std::malloc(header_bytes + size));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    bytes_in_use += size;
    ++allocation_count;
    return block + header_bytes;
}

void release(void* memory) noexcept
{
    if (memory != nullptr) {
        std::byte* const block = static_cast<std::byte*>(memory) - header_bytes;
        std::size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        bytes_in_use -= size;
        ++deallocation_count;
        std::free(block);
    }
}
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-pro-bounds-pointer-arithmetic)

}  // namespace

std::size_t allocation_counter::allocations()
{
    return allocation_count.load();
}

std::size_t allocation_counter::deallocations()
{
    return deallocation_count.load();
}

void allocation_counter::fail_allocation(std::size_t count)
{
    allocations_until_failure = count;
}

std::size_t allocation_counter::bytes_in_use()
{
    return ::bytes_in_use.load();
}

void allocation_counter::limit_bytes_in_use(std::size_t limit)
{
    bytes_in_use_limit = limit;
}

// Every form of the unaligned global operators is replaced, so that no memory
// from another allocator is ever given back here.
void* operator new(std::size_t size)
{
    void* memory = allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete[](void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    release(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept
{
    release(memory);
}

void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept
{
    release(memory);
}

void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept
{
    release(memory);
}
