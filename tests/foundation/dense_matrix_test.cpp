/*
 * Checks a small linear algebra library with hand-computed numbers: a vector and a matrix that
 * keep small contents inline and larger ones on the heap, two heap-only block types, and per-row
 * sorted entry lists. Tests build operands from raw arrays or index formulas such as 10 * i + j,
 * so a misplaced element shows up as a wrong value. Several tests reuse one object from step to
 * step, so the order of statements matters: later expectations rest on the values and storage left
 * by earlier calls. Bad input is covered too, and the expected answer is usually an unchanged
 * target, zeros or a false result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_row_lists.h"

namespace m = Tarnis::zrv2::matrix::v1;

TEST(DenseVectorTest, StorageFollowsTheInlineAndDoublingRules) {
  m::vector empty;
  EXPECT_EQ(empty.data(), nullptr);
  m::vector zero(0);
  EXPECT_EQ(zero.data(), nullptr);
  m::vector negative(-3);
  EXPECT_EQ(negative.size(), 0);

  // A vector without storage goes to the heap even for a small size.
  empty.resize(3);
  EXPECT_FALSE(empty.is_inline());
  EXPECT_EQ(empty.capacity(), 3);

  // A vector built with a size starts inline and stays there up to at least 8 elements. Capacity
  // counts the heap block, so it reads 0 while the values are inline.
  m::vector small(3);
  small[2] = 7.0;
  small.resize(8);
  EXPECT_TRUE(small.is_inline());
  EXPECT_EQ(small.capacity(), 0);
  EXPECT_EQ(small[2], 7.0);
  EXPECT_EQ(small[7], 0.0);

  // Ten elements still fit inline, which is why the step to 11 gives a first heap block of exactly
  // 11. The step to 12 then outgrows that block and doubles it, 2 * 11 = 22.
  m::vector ten(10);
  ten[9] = 4.0;
  ten.resize(11);
  EXPECT_EQ(ten.capacity(), 11);
  EXPECT_EQ(ten[9], 4.0);
  ten.resize(12);
  EXPECT_EQ(ten.capacity(), 22);

  // A negative size counts as 0, and shrinking neither frees nor moves the block, so pointers from
  // data() survive it. The old values must not reappear on regrowth: ten[4] has to read 0.
  const double* block = ten.data();
  ten.resize(-4);
  EXPECT_EQ(ten.size(), 0);
  EXPECT_EQ(ten.capacity(), 22);
  EXPECT_EQ(ten.data(), block);
  ten.resize(5);  // regrown values are zero, storage kept
  EXPECT_EQ(ten.data(), block);
  EXPECT_EQ(ten[4], 0.0);
}

TEST(DenseVectorTest, CopiesAndAssignment) {
  double raw[12];
  for (int i = 0; i < 12; ++i) raw[i] = i + 1.0;
  m::vector big(raw, 12);
  m::vector copy(big);
  EXPECT_EQ(copy.capacity(), 12);
  EXPECT_EQ(copy[11], 12.0);

  // Copying into a longer vector keeps the two source values and fills positions 2 and 3 with
  // zeros.
  m::vector padded(m::vector(raw, 2), 4);
  ASSERT_EQ(padded.size(), 4);
  EXPECT_EQ(padded[1], 2.0);
  EXPECT_EQ(padded[3], 0.0);

  m::vector target(3);
  target = big;
  ASSERT_EQ(target.size(), 12);
  EXPECT_EQ(target[11], 12.0);
  // Self-assignment must leave the values readable, so an assignment that released its storage
  // before copying would fail here.
  target = target;
  EXPECT_EQ(target[0], 1.0);

  m::vector from_null(nullptr, 3);  // bad input: zeros, not a crash
  EXPECT_EQ(from_null[2], 0.0);
}

TEST(DenseVectorTest, ArithmeticAndReductions) {
  double a_raw[] = {3.0, -1.0, 2.0, -1.0};
  double b_raw[] = {1.0, 1.0, 1.0};
  m::vector a(a_raw, 4), b(b_raw, 3);

  // For a = (3, -1, 2, -1), the squares add up to 9 + 1 + 4 + 1 = 15. Passing true sums absolute
  // values, 3 + 1 + 2 + 1 = 7, and the mean divides that by 4 to give 1.75. The dot product runs
  // over the three common elements: 3 - 1 + 2 = 4.
  EXPECT_DOUBLE_EQ(a.norm_squared(), 15.0);
  EXPECT_DOUBLE_EQ(a.max_abs(), 3.0);
  EXPECT_DOUBLE_EQ(a.sum_elements(), 3.0);
  EXPECT_DOUBLE_EQ(a.sum_elements(true), 7.0);
  EXPECT_DOUBLE_EQ(a.mean(true), 1.75);
  EXPECT_DOUBLE_EQ(m::dot(a, b), 4.0);

  m::vector s = m::sum(a, b);  // b shorter: only the common part changes
  EXPECT_EQ(s.size(), 4);
  EXPECT_DOUBLE_EQ(s[2], 3.0);
  EXPECT_DOUBLE_EQ(s[3], -1.0);
  EXPECT_DOUBLE_EQ(m::negated(a)[0], -3.0);
  m::vector c = m::concatenated(a, b);
  ASSERT_EQ(c.size(), 7);
  EXPECT_DOUBLE_EQ(c[4], 1.0);

  // At offset 1 the three ones of b land on elements 1 to 3, so t[3] goes from -1 to 0. At offset
  // 2 they would need five elements; the whole call is then dropped rather than clipped, otherwise
  // t[3] would become 1.
  m::vector t(a);
  t.add_at(b, 1);
  EXPECT_DOUBLE_EQ(t[3], 0.0);
  t.add_at(b, 2);  // does not fit: nothing
  EXPECT_DOUBLE_EQ(t[3], 0.0);

  m::vector sorted(a);
  sorted.sort_ascending();
  EXPECT_EQ(sorted[0], -1.0);
  EXPECT_EQ(sorted[1], -1.0);
  EXPECT_EQ(sorted[3], 3.0);
  sorted.sort_descending();
  EXPECT_EQ(sorted[0], 3.0);
  EXPECT_EQ(sorted[3], -1.0);
}

TEST(DenseMatrixTest, StorageAndReshape) {
  // The inline limit lies at 25 elements: 5 x 5 fits, while 2 x 13 = 26 goes to the heap.
  m::matrix five(5, 5);
  EXPECT_TRUE(five.is_inline());
  m::matrix wide(2, 13);
  EXPECT_FALSE(wide.is_inline());
  five(3, 4) = 9.0;
  EXPECT_EQ(five.data()[3 + 4 * 5], 9.0);  // column-major
  // Reshaping to the current shape must keep the contents.
  five.reshape(5, 5);
  EXPECT_EQ(five(3, 4), 9.0);

  m::matrix copy(wide);
  copy(1, 12) = 2.0;
  wide = copy;
  EXPECT_EQ(wide(1, 12), 2.0);

  m::matrix t = wide.transposed();
  EXPECT_EQ(t.rows(), 13);
  EXPECT_EQ(t(12, 1), 2.0);

  // Impossible shapes fail with the allocation exception, not a wrap-around.
  EXPECT_THROW(m::matrix(-1, 3), std::bad_alloc);
  EXPECT_THROW(m::matrix(INT_MAX, INT_MAX), std::bad_alloc);
}

TEST(DenseMatrixTest, BlockOperationsRespectShapes) {
  m::matrix target(2, 3);
  target.set_identity();
  m::matrix tall(3, 2);
  tall.set_identity();
  target.copy_block(tall);  // larger in one direction, smaller in the other: nothing
  EXPECT_EQ(target(0, 0), 1.0);
  EXPECT_EQ(target(1, 1), 1.0);

  // A source smaller in both directions is copied into the top left corner and the rest of the
  // target is zeroed, so the 1 that set_identity left at (1, 1) becomes 0.
  m::matrix square(2, 2);
  square.set_identity();
  m::matrix one(1, 1);
  one(0, 0) = 5.0;
  square.copy_block(one);
  EXPECT_EQ(square(0, 0), 5.0);
  EXPECT_EQ(square(1, 1), 0.0);

  m::matrix big(3, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) big(i, j) = 10 * i + j;
  square.copy_block(big);  // leading block of a larger source
  EXPECT_EQ(square(1, 1), 11.0);

  // A 2 x 2 block placed at (1, 1) would run past the 2 x 2 target, so nothing is added. The
  // single element of one does fit there: 11 + 5 = 16. A negative row offset is refused as well,
  // leaving (0, 0) at the 0 copied from big.
  m::matrix before(square);
  square.add_block(square, 1, 1);
  EXPECT_EQ(square(1, 1), before(1, 1));
  square.add_block(one, 1, 1);
  EXPECT_EQ(square(1, 1), 16.0);
  square.subtract_block(one, -1, 0);
  EXPECT_EQ(square(0, 0), 0.0);

  m::matrix other(3, 2);
  square.add(other);  // shape mismatch: nothing
  EXPECT_EQ(square(1, 1), 16.0);
}

TEST(DenseMatrixTest, ProductsAndRowTests) {
  // Filled row by row, a is (1 2 3; 4 5 6). With x = (1, 0, -1) each row gives first minus last: 1
  // - 3 and 4 - 6, both -2.
  m::matrix a(2, 3);
  double v = 1.0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = v++;
  double x_raw[] = {1.0, 0.0, -1.0};
  m::vector x(x_raw, 3);
  m::vector ax = m::multiply_vector(a, x);
  EXPECT_DOUBLE_EQ(ax[0], -2.0);
  EXPECT_DOUBLE_EQ(ax[1], -2.0);

  // With y all ones the transposed product is the column sums 5, 7 and 9.
  m::vector y(2);
  y[0] = 1.0;
  y[1] = 1.0;
  m::vector aty;  // too short: grown rather than overrun
  a.transposed_multiply_into(y, aty);
  ASSERT_EQ(aty.size(), 3);
  EXPECT_DOUBLE_EQ(aty[2], 9.0);

  // Entry (i, j) is the dot product of columns i and j of a: 1 * 1 + 4 * 4 = 17 and 2 * 3 + 5 * 6
  // = 36.
  m::matrix ata = m::multiply(a.transposed(), a);
  EXPECT_DOUBLE_EQ(ata(0, 0), 17.0);
  EXPECT_DOUBLE_EQ(ata(1, 2), 36.0);

  // The two values bracket the tolerance of the row test: 2e-15 still counts as zero, 3e-15 does
  // not. scales[0] is left at its initial zero, so scaling wipes row 0, while doubling row 1 is
  // exact in binary and can be compared with EXPECT_EQ.
  m::matrix r(2, 2);
  r(0, 1) = 2e-15;
  r(1, 0) = 3e-15;
  EXPECT_TRUE(r.row_is_negligible(0));
  EXPECT_FALSE(r.row_is_negligible(1));
  m::vector scales(2);
  scales[1] = 2.0;
  r.scale_rows(scales);
  EXPECT_EQ(r(0, 1), 0.0);
  EXPECT_EQ(r(1, 0), 6e-15);
}

TEST(DenseMatrixTest, HeapBlocksRoundTrip) {
  m::matrix a(2, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) a(i, j) = 10 * i + j;
  // The matrix is column-major, so the copy has to reorder: data[1] is a(0, 1) = 1, where a plain
  // memory copy would give a(1, 0) = 10.
  m::row_major_matrix p(a);
  EXPECT_EQ(p.data[1], 1.0);  // (0, 1) by rows
  EXPECT_EQ(*p.at(1, 2), 12.0);
  m::matrix back;
  p.export_to(back);
  EXPECT_EQ(back(1, 2), 12.0);

  // The transposed export gives an empty target the swapped shape 3 x 2, and a(1, 2) = 12 arrives
  // at (2, 1).
  m::heap_matrix h(a);
  EXPECT_EQ(*h.at(1, 2), 12.0);
  m::matrix t;
  h.export_transposed_to(t);
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(t(2, 1), 12.0);
  h.resize_zero(2, 2);
  EXPECT_EQ(*h.at(1, 1), 0.0);
}

TEST(SparseRowListsTest, EntriesStaySortedAndSum) {
  m::sparse_row_lists lists(3, 10);
  // Adding zero creates no entry, so the row stays empty.
  lists.add(1, 5, 0.0);
  EXPECT_EQ(lists.row_head(1), nullptr);
  lists.add(1, 5, 2.0);
  lists.add(1, 2, 1.0);
  lists.add(1, 7, 1.0);
  lists.add(1, 5, 3.0);
  const m::sparse_row_entry* e = lists.row_head(1);
  // The bound on k protects the array. A null e afterwards proves that the list ended after three
  // entries, so the second add at column 5 was merged, 2 + 3 = 5, and not linked in as a
  // duplicate.
  int columns[3], k = 0;
  for (; e != nullptr && k < 3; e = e->next) columns[k++] = e->column;
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(k, 3);
  EXPECT_EQ(columns[0], 2);
  EXPECT_EQ(columns[1], 5);
  EXPECT_EQ(columns[2], 7);
  EXPECT_EQ(lists.entry(1, 5)->value, 5.0);
  EXPECT_EQ(lists.entry(7, 1), nullptr);

  // Enough entries to need several pool blocks.
  m::sparse_row_lists many(1000, 1000);
  for (int i = 0; i < 1000; ++i) many.add(i, (i * 7) % 1000, 1.0);
  // Clearing keeps the entries linked and zeroes their values, so row_head(999) can still be
  // dereferenced.
  many.clear_values();
  EXPECT_EQ(many.row_head(999)->value, 0.0);
}

// row_gram multiplies a row-major matrix by its own transpose, so each result is a dot product of
// two rows. Both rows have their value in column 3, giving 2 * 2 = 4, 2 * 5 = 10 and 5 * 5 = 25.
// The -1 fill shows that results overwrite the output instead of adding to it.
TEST(SparseRowListsTest, RowGramSparseBranchMatchesDense) {
  // 2 x 10 with exactly 2 non-zero values: the sparse branch.
  double p[20] = {};
  p[3] = 2.0;
  p[10 + 3] = 5.0;
  double g[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(m::row_gram(p, 2, 10, g));
  EXPECT_EQ(g[0], 4.0);
  EXPECT_EQ(g[1], 10.0);
  EXPECT_EQ(g[2], 10.0);
  EXPECT_EQ(g[3], 25.0);

  // Dense branch on the same values plus filler that cancels in the products.
  double q[20] = {};
  for (int k = 0; k < 20; ++k) q[k] = p[k];
  // Each filler sits in a column where the other row is zero, so the mixed product stays 10. The
  // diagonal does grow: 4 + 1 + 1 = 6 for row 0 and 25 + 1 = 26 for row 1.
  q[0] = 1.0;
  q[11] = 1.0;
  q[2] = 1.0;
  double h[4];
  ASSERT_TRUE(m::row_gram(q, 2, 10, h));
  EXPECT_EQ(h[0], 6.0);
  EXPECT_EQ(h[1], 10.0);
  EXPECT_EQ(h[3], 26.0);

  EXPECT_FALSE(m::row_gram(nullptr, 2, 10, h));
  EXPECT_FALSE(m::row_gram(p, -2, 10, h));
}
