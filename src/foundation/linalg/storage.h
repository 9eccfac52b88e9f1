#pragma once
// Heap blocks of the linear algebra: element counts are checked before the allocator is asked, so
// a negative or oversized count fails with std::bad_alloc instead of wrapping around.

#include <cstdint>

namespace Tarnis::zrv2::matrix::v1 {

// Largest element count of one block: counts are 32-bit signed throughout the linear algebra.
constexpr std::int64_t max_block_elements = 2147483647;

// Element count of a rows x cols block; throws std::bad_alloc when either is negative or the
// product exceeds max_block_elements.
std::int64_t checked_block_count(std::int64_t rows, std::int64_t cols);

// A zeroed block of count doubles (null for 0); throws std::bad_alloc for a bad count.
double* allocate_doubles(std::int64_t count);

// A block of count 32-bit integers, zeroed (null for 0); throws std::bad_alloc for a bad count.
int* allocate_ints(std::int64_t count);

}  // namespace Tarnis::zrv2::matrix::v1
