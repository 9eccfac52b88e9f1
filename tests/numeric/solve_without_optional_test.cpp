// The analysis entry's fallback solve: with the optional rows switched off, the required rows are
// solved again from the snapshot, and the attempt counts only when it solves.

#include <cmath>
#include <memory>

#include "geometry/dimensions/value_holders.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "numeric/equation_rows.h"
#include "numeric/subdiagram_snapshot.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// An equation row that stands for a dimension: the fallback may switch it off, and afterwards asks
// the dimension whether it holds anyway.
class DimensionEquationRow : public ZRV2_equation_row {
 public:
  DimensionEquationRow(ZRV2_e_node* e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_equation_row(0, e, list, pool), dimension(d) {}
  ZRV2_d_node* d_node() override { return dimension; }
  ZRV2_d_node* dimension;
};

class SolveWithoutOptional : public RowsFixture {
 protected:
  SolveWithoutOptional() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
    x = variable(0.0);
    y = variable(0.0);
    record(x, {0});
    record(y, {1});
    sub.seed = x;
  }
  // sum(coefficient x variable) + constant = 0 as equation `index`. A plain equation row is required;
  // with `dimension` the row stands for a DISTANCE between two points `gap` apart, and is optional. The
  // fixture's dimension has no application value (it measures against 0): it holds when gap is 0.
  ZRV2_matrix_row* equation(double cx, double cy, double constant, int index, bool dimension, double gap = 3.0) {
    ZRV2_e_node* e = linear(constant);
    x->add_equation_term(e, cx);
    y->add_equation_term(e, cy);
    c_record(e);
    ZRV2_matrix_row* row = nullptr;
    if (dimension) {
      auto* d = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 0.0), point(0.0, 0.0), point(gap, 0.0), &dims, DISTANCE,
                                nullptr, 0);
      row = new DimensionEquationRow(e, d, &sub.rows, pool());
    } else {
      row = new ZRV2_equation_row(0, e, &sub.rows, pool());
    }
    row->set_equation_index(0, index);
    return row;
  }
  void counts(int equations) {
    sub.numbered_equation_count = sub.equation_count = equations;
    sub.variable_count = 2;
    sub.matrix_size = std::max(equations, 2);
  }

  ZRV2_variable_g_node* x = nullptr;
  ZRV2_variable_g_node* y = nullptr;
};

// x + y = 3 must hold; x + y = 5 contradicts it and is optional. The fallback switches the optional
// row off for its attempt, puts the variables back where the snapshot took them (not where a failed attempt left
// them) and solves x + y = 3 alone by the smallest step from there (up to the start's jiggle).
TEST_F(SolveWithoutOptional, SolvesTheRequiredRowsFromTheSnapshot) {
  ZRV2_matrix_row* optional = equation(1.0, 1.0, -5.0, 0, true);
  ZRV2_matrix_row* required = equation(1.0, 1.0, -3.0, 1, false);
  counts(2);
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  x->value = 7.0;  // where a failed attempt might have left it
  EXPECT_EQ(sub.solve_without_optional_constraints(&snapshot), 1);
  EXPECT_NEAR(x->value + y->value, 3.0, 1e-9);
  EXPECT_NEAR(x->value, 1.5, 1e-4);
  EXPECT_NEAR(y->value, 1.5, 1e-4);
  // The entry's own numbering is given back for its rank test over every equation.
  EXPECT_EQ(optional->equation_index(0), 0);
  EXPECT_EQ(required->equation_index(0), 1);
  EXPECT_EQ(sub.equation_count, 2);
}

// A given-up dimension that holds anyway after the solve (its two points coincide): the group did not
// need to give it up, and the attempt does not count.
TEST_F(SolveWithoutOptional, AGivenUpDimensionThatHoldsAnywayDoesNotCount) {
  ZRV2_matrix_row* held = equation(1.0, 1.0, -5.0, 0, true, 0.0);
  equation(1.0, 1.0, -3.0, 1, false);
  counts(2);
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  EXPECT_EQ(sub.solve_without_optional_constraints(&snapshot), 0);
  double error = -1.0;
  ASSERT_NE(held->d_node()->constraint_error(&error), 0);
  EXPECT_EQ(error, 0.0);
}

// Nothing to give up, no seed, or a group too large for the fallback: no attempt, nothing moved.
TEST_F(SolveWithoutOptional, DeclinesWhenThereIsNothingToGiveUpOrNoSeed) {
  enum class Case { AllRequired, NoSeed, TooLarge };
  for (Case k : {Case::AllRequired, Case::NoSeed, Case::TooLarge}) {
    SCOPED_TRACE(static_cast<int>(k));
    sub.delete_rows();
    x->value = 0.25;
    y->value = 0.0;
    sub.seed = k == Case::NoSeed ? nullptr : x;
    sub.size = k == Case::TooLarge ? 20.0 * context()->linear_resolution / context()->angular_resolution : 1.0;
    equation(1.0, 1.0, -3.0, 0, false);
    equation(1.0, -1.0, -1.0, 1, k != Case::AllRequired);
    counts(2);
    ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
    EXPECT_EQ(sub.solve_without_optional_constraints(&snapshot), 0);
    EXPECT_EQ(x->value, 0.25);
    EXPECT_EQ(y->value, 0.0);
  }
}

}  // namespace
}  // namespace rows_test
