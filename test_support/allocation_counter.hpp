#ifndef ALLOCATION_COUNTER_HPP
#define ALLOCATION_COUNTER_HPP

#include <cstddef>

// Counts the calls of the global operator new and operator delete in the
// program that links allocation_counter.cpp, which replaces them, and fails
// one of them on request.
namespace allocation_counter {

std::size_t allocations();
std::size_t deallocations();

// Makes the `count`-th allocation from now fail, once, as when memory runs
// out (1: the next one); 0 fails none.
void fail_allocation(std::size_t count);

}  // namespace allocation_counter

#endif  // ALLOCATION_COUNTER_HPP
