// Jacobian assembly of a subdiagram's row lists: the entries of every active row, from the main and
// the inequality list, against difference quotients of the residual vector.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/r_node.h"
#include "numeric/equation_rows.h"
#include "numeric/radius_rows.h"
#include "numeric/row_list.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

int upper_bound_of_one(double* out, void*) {
  *out = 1.0;
  return 1;
}
int no_bound(double*, void*) { return 0; }

class SubdiagramJacobianTest : public RowsFixture {
 protected:
  SubdiagramJacobianTest() {
    app.table().inequality_maximum = upper_bound_of_one;
    app.table().inequality_minimum = no_bound;
    app.register_with(system);
  }
  ZRV2_r_node* radius(ZRV2_g_node* g, double value) {
    return new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, value), g, &dims, RADIUS, nullptr);
  }
  // The residuals of every active row of the lists the Jacobian reads. The radius row measures the
  // stored radius, so its equation is taken from the transformed geometry here.
  zrv2_vector residual_vector(int n, ZRV2_g_node* circle_node) {
    zrv2_vector r = residuals(n);
    sub.rows.for_each([&](ZRV2_matrix_row* row) {
      if (row->active_equation_count() > 0) row->add_residuals(r);
    });
    sub.inequalities.for_each([&](ZRV2_matrix_row* row) {
      if (row->active_equation_count() > 0) row->add_residuals(r);
    });
    r[0] = circle_node->geometry_object()->circle_radius(1);
    return r;
  }
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  int token = 0;
};

TEST_F(SubdiagramJacobianTest, AssemblyOfAllListsMatchesDifferenceQuotients) {
  // Columns: the circle's centre and radius 0-2, then the variables p (3) and q (4).
  ZRV2_g_node* c = circle(1.0, 2.0, 3.0);
  ZRV2_variable_g_node* p = variable(0.5);
  ZRV2_variable_g_node* q = variable(4.0);
  record(c, {0, 1, 2});
  record(p, {3});
  record(q, {4});
  // Equation 0: radius of c = 2.5; equation 1: 2 p - q + 3 = 0; equation 2: the active inequality
  // q <= 1 (an inequality bounds one variable).
  ZRV2_r_node* r = radius(c, 2.5);
  c_record(r);
  new ZRV2_radius_row(0, r, &sub.rows, pool());
  ZRV2_e_node* e = linear(3.0);
  p->add_equation_term(e, 2.0);
  q->add_equation_term(e, -1.0);
  c_record(e);
  new ZRV2_equation_row(1, e, &sub.rows, pool());
  auto* active = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
  q->add_equation_term(active, 1.0);
  auto* on = new ZRV2_inequality_row(active, &sub.inequalities, pool());
  on->equation_count = 1;
  on->set_first_equation(2);
  // An inactive inequality stays out, although its stale first entry still reads 0: it would add
  // its 1 at equation 0 of p's column.
  auto* idle = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
  p->add_equation_term(idle, 7.0);
  new ZRV2_inequality_row(idle, &sub.inequalities, pool());

  zrv2_matrix j = jacobian(3, 5);
  zrv2_vector s = limits(5);
  zrv2_add_row_jacobians(sub.rows, sub.inequalities, sub.dependences, j, s);

  const double h = 1e-6;
  const zrv2_vector r0 = residual_vector(3, c);
  auto check_column = [&](int k, const zrv2_vector& moved) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(j(i, k), (moved[i] - r0[i]) / h, 1e-5) << "entry " << i << ", " << k;
  };
  for (int f = 0; f < 3; ++f) {
    step(c, f, h);
    check_column(f, residual_vector(3, c));
    step(c, f, -h);
  }
  for (auto [v, k] : {std::pair{p, 3}, std::pair{q, 4}}) {
    v->value += h;
    check_column(k, residual_vector(3, c));
    v->value -= h;
  }
  // The entries themselves, so that a fault in both the rows and the residuals still shows.
  EXPECT_DOUBLE_EQ(j(1, 3), 2.0);
  EXPECT_DOUBLE_EQ(j(2, 4), 1.0);
  EXPECT_DOUBLE_EQ(j(0, 3), 0.0);
  EXPECT_DOUBLE_EQ(j(0, 2), 1.0);
}

TEST_F(SubdiagramJacobianTest, ColumnScaleFollowsTheGroupAndItsFixedReferences) {
  sub.context = context();
  const double ratio = context()->linear_resolution / context()->angular_resolution;
  ASSERT_GT(ratio, 80.0);  // the cases below stay under the resolution ratio
  ZRV2_g_node* moving = point(1.0, 1.0);
  record(moving, {0, 1});
  sub.tolerance_size = 3.0;
  sub.largest_dimension_value = 5.0;
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> fixed;  // secondary points
    double expected;
  };
  const Case cases[] = {
      {"no fixed geometry: twice the larger of size and dimension value", {}, 10.0},
      {"one fixed point does not pin the group", {{400.0, 0.0}}, 10.0},
      {"two fixed points: their box with the origin", {{40.0, 0.0}, {0.0, 30.0}}, 80.0},
      {"two fixed points inside the group's size", {{1.0, 0.0}, {0.0, 2.0}}, 10.0},
  };
  for (const Case& c : cases) {
    int index = 0;
    for (auto [x, y] : c.fixed)
      sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(point(x, y), 2, ~index++));
    zrv2_matrix j = jacobian(1, 2);
    j(0, 0) = 7.0;  // cleared first
    zrv2_vector s = limits(2);
    sub.form_jacobian(j, s);
    EXPECT_DOUBLE_EQ(s[0], c.expected) << c.name;
    EXPECT_DOUBLE_EQ(s[1], c.expected) << c.name;
    EXPECT_EQ(j.max_abs(), 0.0) << c.name;
    sub.secondary_records.clear();
  }
}

}  // namespace
}  // namespace rows_test
