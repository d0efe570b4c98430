#ifndef ALLOCATION_COUNTER_HPP
#define ALLOCATION_COUNTER_HPP

#include <cstddef>

// Counts the calls of the global operator new and operator delete in the
// program that links allocation_counter.cpp, which replaces them, and fails
// one of them, or all past a limit, on request.
namespace allocation_counter {

std::size_t allocations();
std::size_t deallocations();

// Makes the `count`-th allocation from now fail, once, as when memory runs
// out (1: the next one); 0 fails none.
void fail_allocation(std::size_t count);

// The bytes that the operators have given out and not yet had back.
std::size_t bytes_in_use();

// Fails every allocation that would take bytes_in_use() past `limit`, as a
// heap of that size does once it is full; 0 lifts the limit.
void limit_bytes_in_use(std::size_t limit);

}  // namespace allocation_counter

#endif  // ALLOCATION_COUNTER_HPP
