// The row base: numbering from the constraint record, the equation-index codes, the base tolerance
// test, deactivation and re-admission, and the row lists of a subdiagram.

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/containers/flag.h"
#include "numeric/row_list.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using ZRV2_row = ZRV2_matrix_row;

// Reads the row's codes back in position order, negative ones included, so that one comparison
// checks which positions hold a number and why the others do not.
std::vector<int> entries(const ZRV2_row& row) {
  std::vector<int> out;
  for (int i = 0; i < row.entry_count(); ++i) out.push_back(row.equation_index(i));
  return out;
}

class MatrixRowTest : public RowsFixture {};

TEST_F(MatrixRowTest, ConstructionNumbersActiveStatesOnly) {
  ZRV2_subdiagram_c_record record(nullptr);
  record.states = {2, 1, 2};
  // Only positions in state 2 take a number, and an inactive one uses none up: starting at 7,
  // states 2, 1, 2 give 7, -1, 8, so the last index is 8 rather than 9.
  auto* with = new ZRV2_row(&record, 7, &sub.rows, pool(), 3);
  EXPECT_EQ(entries(*with), (std::vector<int>{7, -1, 8}));
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{2, 1, 2}));  // same count: states kept
  EXPECT_EQ(with->active_equation_count(), 2);
  EXPECT_EQ(with->inactive_equation_count(), 1);
  EXPECT_EQ(with->last_equation_index(), 8);
  EXPECT_EQ(with->chain_flag, 1);

  // With no record there are no states to consult, so each position counts as active.
  auto* without = new ZRV2_row(nullptr, 7, &sub.rows, pool(), 3);
  EXPECT_EQ(entries(*without), (std::vector<int>{7, 8, 9}));

  // Another count replaces the states with 2s.
  auto* other = new ZRV2_row(&record, 0, &sub.rows, pool(), 2);
  // The record came in with three states and the row asks for two, so the old 1 in the middle is
  // lost and both positions get numbers.
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(entries(*other), (std::vector<int>{0, 1}));
  EXPECT_EQ(record.row, nullptr);  // the base never attaches itself
}

TEST_F(MatrixRowTest, NewRowsBecomeTheHeadAndLeaveTheirListWhenErased) {
  auto* first = new ZRV2_row(nullptr, 0, &sub.rows, pool(), 1);
  auto* second = new ZRV2_row(nullptr, 1, &sub.rows, pool(), 1);
  // Insertion is at the front, so the row built first ends up as the tail.
  EXPECT_EQ(sub.rows.head, second);
  EXPECT_EQ(sub.rows.tail(), first);
  EXPECT_EQ(second->subdiagram(), &sub);
  EXPECT_EQ(second->mark_pool, pool());
  second->erase();
  EXPECT_EQ(sub.rows.head, first);
  EXPECT_EQ(sub.rows.count(), 1);
  sub.delete_rows();
  EXPECT_EQ(sub.rows.head, nullptr);
}

TEST_F(MatrixRowTest, NumberEquationsSkipsNegativeEntries) {
  ZRV2_row row(nullptr, 0, nullptr, pool(), 3);
  row.set_equation_index(0, 5);
  row.set_equation_index(1, -1);
  row.set_equation_index(2, 9);
  ZRV2_flag mark(pool());
  // Numbering looks only at the sign of an entry: 5 and 9 are overwritten with 0 and 1, while -1
  // stays and uses no number.
  EXPECT_EQ(row.number_equations(mark, 0), 2);
  EXPECT_EQ(entries(row), (std::vector<int>{0, -1, 1}));
  // This form also revives the negative entry. The 3 returned is how many equations were numbered,
  // not the next free number, which would be 7.
  EXPECT_EQ(row.number_all_equations(4), 3);
  EXPECT_EQ(entries(row), (std::vector<int>{4, 5, 6}));
  row.unlink();
}

TEST_F(MatrixRowTest, EquationIndexCodes) {
  ZRV2_row row(nullptr, 0, &sub.rows, pool(), 3);
  // Position -1 addresses all entries at once, whereas other negative positions are rejected, as
  // -7 is below.
  row.set_equation_indices(-1, -1);
  EXPECT_EQ(entries(row), (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(row.has_parked_equation(), 0);
  // ~1 is -2. A parked equation is told apart from a plainly inactive one by a code below -1, so
  // -1 alone does not count as parked.
  row.set_equation_indices(1, ~1);  // set aside by analysis mode 1
  EXPECT_EQ(entries(row), (std::vector<int>{-1, -2, -1}));
  EXPECT_EQ(row.has_parked_equation(), 1);
  EXPECT_EQ(row.set_all_equation_indices(3), 3);
  EXPECT_EQ(row.has_parked_equation(), 0);
  // Out-of-range positions change nothing.
  row.set_equation_index(3, 99);
  row.set_equation_indices(-7, 99);
  EXPECT_EQ(entries(row), (std::vector<int>{3, 3, 3}));
  // The row is on the stack yet linked into sub.rows, which outlives it, so it has to leave the
  // list before the scope ends.
  row.unlink();
}

TEST_F(MatrixRowTest, BaseToleranceTest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int entry;
    double residual;
    int satisfied;
  };
  // The bound is inclusive and applies to the magnitude; 0.5 is exact in binary, so the equality
  // cases are reliable. NaN compares false with everything, so the test must be phrased to pass
  // only on a true comparison.
  const Case cases[] = {
      {"inactive entry ignores the vector", -1, 5.0, 1},
      {"residual at the tolerance passes", 0, 0.5, 1},
      {"negative residual at the tolerance passes", 0, -0.5, 1},
      {"residual above the tolerance fails", 0, 0.5000001, 0},
      {"a NaN residual fails", 0, nan, 0},
      {"an entry beyond the vector fails", 4, 0.0, 0},
  };
  for (const Case& c : cases) {
    ZRV2_row row(nullptr, c.entry, nullptr, pool(), 1);
    zrv2_vector r = residuals(2);
    r[0] = c.residual;
    EXPECT_EQ(row.is_satisfied(r, 0.5, 1e-12), c.satisfied) << c.name;
  }
  // A row without equations has nothing to violate, so it passes even with zero tolerances, and
  // its first index is -1 although numbering was to start at 0.
  ZRV2_row empty(nullptr, 0, nullptr, pool(), 0);
  EXPECT_EQ(empty.is_satisfied(residuals(0), 0.0, 0.0), 1);
  EXPECT_EQ(empty.first_equation_index(), -1);
}

TEST_F(MatrixRowTest, DeactivationAndReadmission) {
  ZRV2_subdiagram_c_record record(nullptr);
  record.states = {2, 2, 2};
  ZRV2_row row(&record, 0, nullptr, pool(), 3);
  zrv2_deactivate_equations(&row, &record, 1, 1, 7, 1);
  // The entry becomes -4 whichever state is passed (7 here, 5 further down); the state goes to the
  // record alone.
  EXPECT_EQ(entries(row), (std::vector<int>{0, -4, 2}));
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{2, 7, 2}));
  EXPECT_EQ(record.inactive_count, 1);
  // Re-admission: state 2, entry -1, the count keeps its deactivated value.
  zrv2_deactivate_equations(&row, &record, 1, 0, 7, 1);
  // The old number 1 does not come back. The entry stays at -1, which number_equations skips, so
  // the equation needs a fresh numbering before it has an index again. The 7 passed in is ignored
  // in favour of state 2.
  EXPECT_EQ(entries(row), (std::vector<int>{0, -1, 2}));
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{2, 2, 2}));
  EXPECT_EQ(record.inactive_count, 1);
  // Position -1 deactivates every equation; a bad position changes nothing.
  zrv2_deactivate_equations(&row, &record, -1, 1, 5, 1);
  EXPECT_EQ(entries(row), (std::vector<int>{-4, -4, -4}));
  // The count goes from the leftover 1 to 3, not to 4: it is not added to the earlier value.
  EXPECT_EQ(record.inactive_count, 3);
  zrv2_deactivate_equations(&row, &record, 3, 0, 0, 1);
  EXPECT_EQ(entries(row), (std::vector<int>{-4, -4, -4}));
}

TEST_F(MatrixRowTest, BaseAnswersOfTheVirtualOperations) {
  ZRV2_row row(nullptr, 0, nullptr, pool(), 1);
  zrv2_vector step(2);
  // Starting from 9 shows that the base writes the zero itself rather than leaving the count
  // alone.
  int count = 9;
  row.collect_variables(&count, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(row.row_type(), kRowMatrix);
  EXPECT_EQ(row.parameter_step_factor(step), 2.0);
  EXPECT_EQ(row.find_help_parameter(), 1);
  EXPECT_EQ(row.is_required(0), 1);
  EXPECT_EQ(row.is_driving(), 0);
  EXPECT_EQ(row.is_removable(1), 0);
  EXPECT_EQ(row.check_alignment(), 1);
  EXPECT_EQ(row.check_parameter_sides(0), 1);
  EXPECT_EQ(row.row_scale(0, 0, 1), 1.0);
  EXPECT_EQ(row.help_parameter(0), nullptr);
  EXPECT_EQ(row.subdiagram(), nullptr);
  row.set_first_equation(5);  // ignored by the base
  EXPECT_EQ(row.first_equation_index(), 0);
}

TEST_F(MatrixRowTest, RowListChainFlags) {
  auto* a = new ZRV2_row(nullptr, 0, &sub.rows, pool(), 1);
  auto* b = new ZRV2_row(nullptr, 1, &sub.rows, pool(), 1);
  // Rows are built with the flag already set, so it is cleared first; otherwise the check after
  // set_chain_flags would prove nothing.
  sub.rows.clear_chain_flags();
  EXPECT_EQ(a->chain_flag + b->chain_flag, 0);
  sub.rows.set_chain_flags();
  EXPECT_EQ(a->chain_flag + b->chain_flag, 2);
  std::vector<ZRV2_matrix_row*> seen;
  sub.rows.for_each([&](ZRV2_matrix_row* r) { seen.push_back(r); });
  EXPECT_EQ(seen, (std::vector<ZRV2_matrix_row*>{b, a}));
}

TEST_F(MatrixRowTest, RecordLookupFollowsTheContainingSetAndRejectsBadIndices) {
  ZRV2_g_node* p = point(1, 2);
  // The first coordinate takes column 3 and the second is fixed; freedom_count still reports 2,
  // since it includes fixed entries.
  ZRV2_subdiagram_g_record* r = record(p, {3, -1});
  EXPECT_EQ(sub.record_of(p), r);
  EXPECT_EQ(sub.record_of(nullptr), nullptr);
  EXPECT_EQ(sub.freedom_count(p), 2);
  EXPECT_EQ(sub.contains_g_node(p, 0, 1), 1);
  EXPECT_EQ(sub.contains_g_node(p, 1, 0), 0);
  EXPECT_EQ(r->free_column(0), 3);
  EXPECT_EQ(r->free_column(1), -1);
  EXPECT_EQ(r->free_column(5), -1);
  // A bad index reads as column -1 but not as fixed, so the two answers cannot be swapped for one
  // another outside the valid range.
  EXPECT_EQ(r->is_fixed(9), 0);
  // A bad index falls back to the first entry's address, not null, so a write through it would
  // change entry 0.
  EXPECT_EQ(r->column_ptr(9), r->column_ptr(0));
  EXPECT_NE(zrv2_g_node_derivative_context(&sub, p), nullptr);
  // This new point has no record in the subdiagram, and the lookup answers null for it, which
  // callers have to check.
  EXPECT_EQ(zrv2_g_node_derivative_context(&sub, point(0, 0)), nullptr);
}

}  // namespace
}  // namespace rows_test
