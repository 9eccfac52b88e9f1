#pragma once
// Accumulator of sparse rows: each row is a singly linked list of entries sorted by ascending
// column, at most one entry per column. Entries come from a pool of blocks whose size doubles
// (256, 512, ...) and are released all at once with the lists.

namespace Tarnis::zrv2::matrix::v1 {

struct sparse_row_entry {
  sparse_row_entry* next;  // next entry of the row, higher column
  int column;
  double value;
};

class sparse_row_lists {
 public:
  sparse_row_lists(int rows, int cols);
  ~sparse_row_lists();
  sparse_row_lists(const sparse_row_lists&) = delete;
  sparse_row_lists& operator=(const sparse_row_lists&) = delete;

  // The entry at (row, column), inserted with value 0 at its sorted place when missing; null for
  // a row outside the lists.
  sparse_row_entry* entry(int row, int column);
  // Adds x to the entry at (row, column); nothing when x is exactly 0 (a NaN is added).
  void add(int row, int column, double x);
  // Every value becomes 0; the structure stays.
  void clear_values();
  // A fresh entry from the pool, a new block first when the current one is used up.
  sparse_row_entry* allocate(double value, int column, sparse_row_entry* next);

  int row_count() const { return rows_; }
  int column_count() const { return cols_; }
  // First entry of a row, null for an empty row or a row outside the lists.
  const sparse_row_entry* row_head(int row) const { return row >= 0 && row < rows_ ? heads_[row] : nullptr; }

 private:
  struct block {
    block* next;
    sparse_row_entry* entries;
  };
  struct pool {
    int block_size = 256;
    int free_count = 0;
    block* blocks = nullptr;  // newest first
    sparse_row_entry* next_free = nullptr;
  };

  int rows_;
  int cols_;  // kept for the users
  sparse_row_entry** heads_;
  pool* pool_;
};

// G(i, j) = dot product of rows i and j of P, for a row-major rows x cols array P and a row-major
// rows x rows array G. Sparse P (at most a tenth non-zero) goes through row lists. False (G untouched)
// for null arrays or negative sizes.
bool row_gram(const double* p, int rows, int cols, double* g);

}  // namespace Tarnis::zrv2::matrix::v1
