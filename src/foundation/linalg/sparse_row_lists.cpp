/*
 * Builds sparse rows as sorted linked lists and uses them to form the table of dot products
 * between the rows of a dense array. A lookup that misses links in a zero node from the pool, and
 * adding accumulates into the node found. Nodes are released only with the whole object, so a
 * pointer to one stays good until then. The product routine counts non-zeros first, then either
 * multiplies dense rows directly or loads them into lists and merges these in pairs.
 */
#include "foundation/linalg/sparse_row_lists.h"

#include <cstdint>
#include <new>

#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

sparse_row_lists::sparse_row_lists(int rows, int cols) : rows_(rows < 0 ? 0 : rows), cols_(cols) {
  if (rows_ > 0 && rows_ > max_block_elements) throw std::bad_alloc();
  // The trailing () nulls every head, which marks the row as empty.
  heads_ = new sparse_row_entry*[rows_ > 0 ? rows_ : 1]();
  pool_ = new pool();
}

sparse_row_lists::~sparse_row_lists() {
  // Frees only the table of heads; the nodes belong to the pool's blocks.
  delete[] heads_;
  block* b = pool_->blocks;
  while (b != nullptr) {
    block* next = b->next;
    delete[] b->entries;
    delete b;
    b = next;
  }
  delete pool_;
}

sparse_row_entry* sparse_row_lists::allocate(double value, int column, sparse_row_entry* next) {
  if (pool_->free_count == 0) {
    block* b = new block{pool_->blocks, nullptr};
    b->entries = new sparse_row_entry[pool_->block_size];
    pool_->blocks = b;
    pool_->next_free = b->entries;
    pool_->free_count = pool_->block_size;
    // Growth stops at 2^30 entries, since doubling that would overflow a 32-bit int.
    if (pool_->block_size <= (1 << 29)) pool_->block_size *= 2;
  }
  sparse_row_entry* e = pool_->next_free++;
  --pool_->free_count;
  e->value = value;
  e->column = column;
  e->next = next;
  return e;
}

sparse_row_entry* sparse_row_lists::entry(int row, int column) {
  if (row < 0 || row >= rows_) return nullptr;
  sparse_row_entry* e = heads_[row];
  if (e == nullptr || e->column > column) {
    heads_[row] = allocate(0.0, column, e);
    return heads_[row];
  }
  for (;;) {
    if (e->column == column) return e;
    // Here e->column < column holds. With columns 2 and 7 stored, a request for 5 stops at 2 and
    // links the new node between them.
    if (e->next == nullptr || e->next->column > column) {
      e->next = allocate(0.0, column, e->next);
      return e->next;
    }
    e = e->next;
  }
}

void sparse_row_lists::add(int row, int column, double x) {
  if (x == 0.0) return;
  sparse_row_entry* e = entry(row, column);
  if (e != nullptr) e->value += x;
}

void sparse_row_lists::clear_values() {
  for (int i = 0; i < rows_; ++i)
    for (sparse_row_entry* e = heads_[i]; e != nullptr; e = e->next) e->value = 0.0;
}

bool row_gram(const double* p, int rows, int cols, double* g) {
  if (p == nullptr || g == nullptr || rows < 0 || cols < 0) return false;
  checked_block_count(rows, cols);
  checked_block_count(rows, rows);
  std::int64_t nonzero = 0;
  std::int64_t total = static_cast<std::int64_t>(rows) * cols;
  for (std::int64_t k = 0; k < total; ++k)
    if (p[k] != 0.0) ++nonzero;  // a NaN counts as non-zero
  auto out = [&](int i, int j, double v) {
    g[j + static_cast<std::int64_t>(i) * rows] = v;
    g[i + static_cast<std::int64_t>(j) * rows] = v;
  };
  // For 20 x 50, 101 non-zeros go the dense way and 100 go through the lists.
  if (static_cast<double>(nonzero) > 0.1 * static_cast<double>(rows) * cols) {
    for (int i = 0; i < rows; ++i) {
      const double* ri = p + static_cast<std::int64_t>(i) * cols;
      for (int j = i; j < rows; ++j) {
        const double* rj = p + static_cast<std::int64_t>(j) * cols;
        double s = 0.0;
        for (int k = 0; k < cols; ++k) s += ri[k] * rj[k];
        out(i, j, s);
      }
    }
    return true;
  }
  sparse_row_lists lists(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) lists.add(i, k, p[k + static_cast<std::int64_t>(i) * cols]);
  for (int i = 0; i < rows; ++i)
    for (int j = i; j < rows; ++j) {
      double s = 0.0;
      const sparse_row_entry* a = lists.row_head(i);
      const sparse_row_entry* b = lists.row_head(j);
      while (a != nullptr && b != nullptr) {
        // The lower column advances, as its partner there is zero. Columns {1, 4} against {4, 9}
        // give one product, at 4.
        if (a->column < b->column) {
          a = a->next;
        } else if (b->column < a->column) {
          b = b->next;
        } else {
          s += a->value * b->value;
          a = a->next;
          b = b->next;
        }
      }
      out(i, j, s);
    }
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
