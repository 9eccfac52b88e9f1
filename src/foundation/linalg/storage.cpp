/*
 * Refuses a bad element count with std::bad_alloc before anything reaches the allocator, and
 * answers a count of zero with null.
 */
#include "foundation/linalg/storage.h"

#include <new>

namespace Tarnis::zrv2::matrix::v1 {

std::int64_t checked_block_count(std::int64_t rows, std::int64_t cols) {
  if (rows < 0 || cols < 0) throw std::bad_alloc();
  // Dividing the limit keeps the test from overflowing: 3 rows allow up to 2147483647 / 3 =
  // 715827882 columns.
  if (rows != 0 && cols > max_block_elements / rows) throw std::bad_alloc();
  return rows * cols;
}

double* allocate_doubles(std::int64_t count) {
  if (count < 0 || count > max_block_elements) throw std::bad_alloc();
  if (count == 0) return nullptr;
  return new double[static_cast<std::size_t>(count)]();
}

int* allocate_ints(std::int64_t count) {
  if (count < 0 || count > max_block_elements) throw std::bad_alloc();
  if (count == 0) return nullptr;
  return new int[static_cast<std::size_t>(count)]();
}

}  // namespace Tarnis::zrv2::matrix::v1
