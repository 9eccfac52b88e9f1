// Singular tangent rows: residuals at and off the touching point, and every Jacobian column (the
// geometries' freedoms and the help parameters) against central difference quotients of the row's
// own residuals, for each pair of geometry kinds the rows know; tolerance tests and the record queries.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/containers/flag.h"
#include "foundation/newton/bound.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_row.h"
#include "numeric/row_help_parameter.h"
#include "numeric/singular_tangent_rows.h"
#include "rows_fixture.h"
#include "sets/set_g_node.h"

namespace rows_test {
namespace {

// Cases build geometry nodes, hand out Jacobian columns through free_record, construct a row into
// sub.rows and compare what the row reports with values obtained another way. First derivatives
// are held against differences of residuals, and second derivatives against differences of the
// Jacobian, so the first check carries the second. Geometries and parameter records are moved in
// place through shared state, which is why a probe has to put back what it moved before the next
// one starts. A few cases skip the row and call the residual or second-derivative function
// directly.
constexpr double kPi = 3.141592653589793;
using V = ZRV2_vector_2d;

// An ellipse that follows the moves of a solve (its current transform).
class MovingEllipse : public ZRV2_geometry {
 public:
  // The axis angle phi is turned into the unit vector u_ once here; afterwards only that vector is
  // used, so a turn of the ellipse comes solely from the transform.
  MovingEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  V& ellipse_center(V& out, int transformed) override {
    // The stored centre is the untransformed one. It is copied out first, and finish_point then
    // works on the copy, so c_ itself stays the same however often the geometry is moved.
    out = c_;
    return finish_point(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override {
    out = u_;
    return finish_direction(out, transformed);
  }
  // The radii ignore the transform flag and nothing changes them after construction, so a step in
  // a radius freedom could not show up in a difference quotient.
  double ellipse_major_radius(int) override { return a_; }
  double ellipse_minor_radius(int) override { return b_; }
  V& reference_point(V& out, int transformed) override { return ellipse_center(out, transformed); }
  V& reference_direction(V& out, int transformed) override { return ellipse_direction(out, transformed); }

 private:
  V c_, u_;
  double a_, b_;
};

// The parabola (t, k t^2) about an origin, following the moves of a solve. Its help points keep
// their parameters, so a coincidence's parameter on it stays put while the geometries move.
class MovingArc : public ZRV2_geometry {
 public:
  MovingArc(ZRV2_solve_state* state, ZRV2_manager_globals* context, V origin, double k)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), o_(origin), k_(k) {}
  // A null pointer skips that output. For k = 0.3 and t = 0.7 the values before the transform,
  // with the origin at (0, 0), are the point (0.7, 0.147), the first derivative (1, 0.42) and the
  // second (0, 0.6).
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(o_.x + t, o_.y + k_ * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) {
      *d1 = V(1.0, 2.0 * k_ * t);
      // Derivatives are directions, so they take only the rotation of the transform; the
      // translation that finish_point may give the point would falsify them.
      if (wants_transform(transformed)) rotate_direction(*d1);
    }
    if (d2 != nullptr) {
      *d2 = V(0.0, 2.0 * k_);
      if (wants_transform(transformed)) rotate_direction(*d2);
    }
  }
  // The maximum comes first in this signature. The curve runs from -4 to 4, which contains the
  // parameters 0.7 and 2.1 that the pair tests place on it.
  bool limits(double& maximum, double& minimum) override {
    maximum = 4.0;
    minimum = -4.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  // The reference point is the parabola's vertex, the same point evaluate gives at t = 0.
  V& reference_point(V& out, int transformed) override {
    out = o_;
    return finish_point(out, transformed);
  }

 private:
  V o_;
  double k_;
};

// Shared tools for the cases: makers for nodes and constraints, the column numbering, and the
// difference checks that move geometries through their records.
class SingularTangentRowTest : public RowsFixture {
 protected:
  // The residuals scale with this length: the line and circle case below expects 2.5 times the
  // sine of the angle. Changing it means changing that expected value too.
  SingularTangentRowTest() { state()->length_scale = 2.5; }

  ZRV2_solve_state* state() { return dimension_system.counts.state(); }
  // The node is reset for evaluation right after it is built, so that the caller gets one that can
  // be evaluated at its starting position.
  ZRV2_g_node* ellipse(double x, double y, double phi, double a, double b) {
    auto* geometry = new MovingEllipse(state(), context(), V(x, y), phi, a, b);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // The direction is passed as the cosine and sine of the angle, so it has unit length.
  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_g_node* arc(double x, double y, double k) {
    auto* geometry = new MovingArc(state(), context(), V(x, y), k);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // The dimension carries the value 0 and no help point is set on it here; a coincidence with an
  // ellipse or a parametric curve that needs a parameter has to come from coincidence() instead.
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, 0.0), a, b, &dims, kind, nullptr, 0);
  }
  // P coincident with a curve at the curve parameter t: the coincidence's help point there.
  ZRV2_d_node* coincidence(ZRV2_g_node* p, ZRV2_g_node* g, double t = 0.0) {
    // The holder is made for all kinds of curve, but only an ellipse or a parametric curve gets a
    // help point. For a line or a circle t is ignored, which is why callers can pass 0.7 and 2.1
    // without looking at the kind.
    auto* holder = new ZRV2_help_point_dimension(COINCIDENT);
    ZRV2_geometry* curve = g->geometry_object();
    const bool curve_end = g->kind() == kGKindEllipse || g->kind() == kGKindParametric;
    if (curve_end) {
      auto h = ZRV2_help_point::construct_on_geometry(curve, 0, context());
      h->set_parameter(t);
      h->set_lasting_mark(1);  // placed: its parameter is a constant of the step
      // release() ends this function's ownership, so the help point must be fully set up before
      // this line and not be touched through h afterwards.
      holder->set_help_point_b(h.release(), curve);
    }
    ZRV2_d_node* d = new ZRV2_d_node(holder, p, g, &dims, COINCIDENT, nullptr, 0);
    if (curve_end) {
      // Confirms that the node's dimension data really finds the help point on this curve before
      // the parameter is written through the same data. The value t is then stored a second time,
      // as the mapped parameter, so both places agree.
      EXPECT_NE(d->dimension_data()->has_help_point_on(curve), 0);
      d->dimension_data()->set_help_parameter_mapped_on(curve, t);
    }
    return d;
  }
  // Every freedom free in consecutive columns from `first` (an ellipse's radii stay fixed: the test
  // ellipse keeps them), rotations counted in units of 3.
  int free_record(ZRV2_g_node* g, int first) {
    // n is the number of freedoms in the record and used the number that get a column. An ellipse
    // has 5 with 3 used, a circle or parametric curve 3, and the remaining kinds 2.
    const int k = g->kind();
    const int n = k == kGKindEllipse ? 5 : k == kGKindCircle || k == kGKindParametric ? 3 : 2;
    const int used = k == kGKindEllipse ? 3 : n;
    // The last argument is the record's index in primary_records, so it must be computed before
    // the push below.
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      // Unused freedoms get column -1 and fixed code 2, used ones a column and code 0. The checks
      // rely on the negative column to skip the former.
      r->columns[static_cast<std::size_t>(i)] = i < used ? first + i : -1;
      r->set_fixed(i, i < used ? 0 : 2);
    }
    // This is the unit of rotation for the record and is a different number from the state's
    // length scale of 2.5.
    r->derivative_context->length_scale = 3.0;
    sub.primary_records.push_back(std::move(r));
    // Returning the next unused column lets calls be nested: a point from 0 takes 0 and 1, a line
    // then 2 and 3, a circle 4 to 6, and the result 7 is the column count.
    return first + used;
  }
  // Moves the geometry in place by h along one freedom, so successive steps add up. The freedom is
  // an index within the record, not a Jacobian column, and the geometry must already have a
  // record.
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    // Six entries cover the largest record made here, the five freedoms of an ellipse; the
    // freedoms not being stepped stay at zero.
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  // The row adds its residuals into the vector it is given, so a new one is used per call; reusing
  // one would sum two positions.
  zrv2_vector residual_vector(ZRV2_matrix_row* row, int n) {
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r;
  }
  // Every Jacobian column of the row against central differences of its residuals; the records
  // that have a column are stepped as parameters.
  void expect_jacobian_matches(ZRV2_matrix_row* row, std::initializer_list<ZRV2_g_node*> nodes,
                               std::initializer_list<ZRV2_row_help_parameter*> records, int equations, int columns,
                               const std::string& name) {
    zrv2_matrix j = jacobian(equations, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    // With a central difference the truncation error is of order h squared, about 1e-12, and
    // rounding adds roughly 1e-10 for residuals near 1, both far below the tolerance of 1e-5.
    const double h = 1e-6;
    for (ZRV2_g_node* g : nodes) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        const int k = r->free_column(f);
        if (k < 0) continue;
        // The sequence +h, -2h, +h samples both sides of the start and ends where it began.
        // Leaving out the last step would shift the position for all later columns.
        step(g, f, h);
        const zrv2_vector plus = residual_vector(row, equations);
        step(g, f, -2.0 * h);
        const zrv2_vector minus = residual_vector(row, equations);
        step(g, f, h);
        for (int e = 0; e < equations; ++e)
          EXPECT_NEAR(j(e, k), (plus[e] - minus[e]) / (2.0 * h), 1e-5)
              << name << ": equation " << e << ", freedom " << f << " of kind " << g->kind();
      }
    }
    for (ZRV2_row_help_parameter* p : records) {
      if (p->column < 0) continue;
      const double t = p->parameter;
      // The parameter is set from the saved t instead of being stepped, so it is restored exactly,
      // with no rounding left over.
      p->parameter = t + h;
      const zrv2_vector plus = residual_vector(row, equations);
      p->parameter = t - h;
      const zrv2_vector minus = residual_vector(row, equations);
      p->parameter = t;
      for (int e = 0; e < equations; ++e)
        EXPECT_NEAR(j(e, p->column), (plus[e] - minus[e]) / (2.0 * h), 1e-5)
            << name << ": equation " << e << ", help parameter column " << p->column;
    }
  }
  // The Hessian of every equation against central differences of the row's Jacobian, moving each
  // free geometry freedom and each record with a column.
  void expect_hessian_matches(ZRV2_matrix_row* row, std::initializer_list<ZRV2_g_node*> nodes,
                              std::initializer_list<ZRV2_row_help_parameter*> records, int equations, int columns,
                              const std::string& name) {
    // Builds a new matrix at the current position on each call, because add_jacobian adds into
    // what it is given.
    const auto jacobian_now = [&]() {
      zrv2_matrix j = jacobian(equations, columns);
      zrv2_vector l = limits(columns);
      row->add_jacobian(j, l);
      return j;
    };
    // Larger than the step for first derivatives; the tolerances below are looser to match.
    const double h = 1e-5;
    for (int e = 0; e < equations; ++e) {
      // Second derivatives are requested for one equation at a time, so a new zeroed matrix is
      // used for each; otherwise the second equation would contain the first one's entries.
      zrv2_matrix hessian(columns, columns);
      hessian.set_zero();
      zrv2_vector s = limits(columns);
      row->add_second_derivatives(hessian, s, e);
      // Guards against an empty success: a row that wrote no second derivatives would otherwise
      // pass wherever the quotients are close to zero.
      EXPECT_GT(hessian.max_abs(), 1e-3) << name << ": equation " << e;
      // Row k of the Hessian is compared with the change of Jacobian row e when column k moves.
      // The tolerance grows with the quotient: for q = 3 it is 4e-4, or 2e-2 for a parameter
      // against itself.
      const auto compare = [&](int k, const zrv2_matrix& plus, const zrv2_matrix& minus, const char* what) {
        for (int m = 0; m < columns; ++m) {
          const double q = (plus(e, m) - minus(e, m)) / (2.0 * h);
          // A parameter's own curvature of a tangent reads the curve's one-sided third-derivative
          // estimate, good to a few parts in a thousand.
          const double tolerance = (k == m && what[0] == 'p' ? 5e-3 : 1e-4) * (1.0 + std::fabs(q));
          EXPECT_NEAR(hessian(k, m), q, tolerance)
              << name << ": equation " << e << ", " << what << " column " << k << " against " << m;
        }
      };
      for (ZRV2_g_node* g : nodes) {
        ZRV2_subdiagram_g_record* r = sub.record_of(g);
        for (int f = 0; f < r->freedom_count; ++f) {
          const int k = r->free_column(f);
          if (k < 0) continue;
          // Goes through +h, -h and back to the start, so the geometry stands where the Hessian
          // was taken when the next column is tried.
          step(g, f, h);
          const zrv2_matrix plus = jacobian_now();
          step(g, f, -2.0 * h);
          const zrv2_matrix minus = jacobian_now();
          step(g, f, h);
          compare(k, plus, minus, "geometry");
        }
      }
      for (ZRV2_row_help_parameter* p : records) {
        if (p->column < 0) continue;
        const double t = p->parameter;
        p->parameter = t + h;
        const zrv2_matrix plus = jacobian_now();
        p->parameter = t - h;
        const zrv2_matrix minus = jacobian_now();
        p->parameter = t;
        compare(p->column, plus, minus, "parameter");
      }
    }
  }
  // A free record of the tangent's parameter on `curve`, in column `column`.
  std::unique_ptr<ZRV2_row_help_parameter> parameter_record(ZRV2_g_node* curve, double t, int column) {
    // The caller owns the record while a row keeps only a raw pointer to it, so it has to outlive
    // its use by the row.
    auto r = std::make_unique<ZRV2_row_help_parameter>();
    r->curve = curve->geometry_object();
    r->parameter = t;
    r->column = column;
    r->fixed = 0;
    return r;
  }
};

// ---- the plain row ----

struct PlainCase {
  // Also becomes the suffix of the generated test name, so it must be unique within a suite and
  // made of letters, digits or underscores.
  std::string name;
  char first, second;  // 'l' line, 'c' circle, 'a' curve, 'b' second curve, 'm' second line, 'd' second circle
  int analysis;        // the freedom analysis' forms
};

class SingularTangentPairs : public SingularTangentRowTest, public ::testing::WithParamInterface<PlainCase> {
 protected:
  // The positions are chosen so that pairs other than two lines start away from tangency at P; the
  // residual test demands a value above 1e-3 for them. Changing a number here can break that.
  ZRV2_g_node* make(char what) {
    switch (what) {
      case 'l':
        return line(-1.0, 6.0, 0.3);
      case 'm':
        return line(2.0, -1.0, 1.2);
      case 'c':
        return circle(6.0, 1.0, 0.8);
      case 'd':
        return circle(1.0, -3.0, 1.5);
      case 'a':
        return arc(1.0, 2.0, 0.3);
      // Takes 'b', and also any letter not listed above, so a mistyped code yields this curve
      // instead of an error.
      default:
        return arc(5.0, -1.0, -0.2);
    }
  }
};

TEST_P(SingularTangentPairs, ResidualAndJacobianAgreeWithDifferenceQuotients) {
  const PlainCase& c = GetParam();
  // The flag sits in the state shared by all nodes of the case and is set before the row exists,
  // so construction and evaluation see the same setting.
  state()->analysis_flags[1] = c.analysis;
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* a = make(c.first);
  ZRV2_g_node* b = make(c.second);
  // The innermost call runs first, so P takes columns 0 and 1, then a, then b. A line and a circle
  // give 2 + 2 + 3 = 7 columns, two curves 8.
  const int columns = free_record(b, free_record(a, free_record(p, 0)));
  auto* row = new ZRV2_singular_tangent_row(0, p, a, b, coincidence(p, a, 0.7), coincidence(p, b, 2.1),
                                            constraint(a, b, TANGENT), &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowSingularTangent);
  EXPECT_EQ(row->entry_count(), 1);
  const zrv2_vector r = residual_vector(row, 1);
  // Two lines at angles 0.3 and 1.2 are not parallel, yet the row must report exactly zero: it
  // states nothing for this pair. The Jacobian check that follows then demands zero columns as
  // well.
  const bool two_lines = c.first == 'l' && c.second == 'm';
  if (two_lines) {
    EXPECT_EQ(r[0], 0.0);
  } else {
    EXPECT_GT(std::fabs(r[0]), 1e-3) << c.name;
  }
  expect_jacobian_matches(row, {p, a, b}, {}, 1, columns, c.name);
  // The count is passed in and raised by the row, so it has to start at zero. The list has room
  // for 16 entries, and the largest pair here uses 8.
  int count = 0;
  int listed[16];
  row->collect_variables(&count, listed);
  EXPECT_EQ(count, columns) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SingularTangentPairs,
    ::testing::Values(PlainCase{"line_circle", 'l', 'c', 0}, PlainCase{"circle_line", 'c', 'l', 0},
                      PlainCase{"circle_circle", 'c', 'd', 0}, PlainCase{"line_curve", 'l', 'a', 0},
                      PlainCase{"line_curve_analysis", 'l', 'a', 1}, PlainCase{"curve_line", 'a', 'l', 0},
                      PlainCase{"curve_line_analysis", 'a', 'l', 1}, PlainCase{"circle_curve", 'c', 'a', 0},
                      PlainCase{"curve_circle", 'a', 'c', 0}, PlainCase{"curve_curve", 'a', 'b', 0},
                      PlainCase{"line_line", 'l', 'm', 0}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return info.param.name; });

// Second derivatives of the line and circle forms against central differences of the Jacobian.
class SingularTangentHessianPairs : public SingularTangentPairs {};

// Only lines and circles occur here, so the coincidences need no parameters and the Hessian has
// columns for geometry freedoms alone.
TEST_P(SingularTangentHessianPairs, SecondDerivativesMatchDifferencesOfTheJacobian) {
  const PlainCase& c = GetParam();
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* a = make(c.first);
  ZRV2_g_node* b = make(c.second);
  const int columns = free_record(b, free_record(a, free_record(p, 0)));
  auto* row = new ZRV2_singular_tangent_row(0, p, a, b, coincidence(p, a), coincidence(p, b), constraint(a, b, TANGENT),
                                            &sub.rows, pool());
  zrv2_matrix hessian(columns, columns);
  hessian.set_zero();
  zrv2_vector s = limits(columns);
  row->add_second_derivatives(hessian, s, 0);
  // At least one entry must be clearly nonzero, so a row that leaves the matrix untouched fails
  // here and not only through the quotients.
  EXPECT_GT(hessian.max_abs(), 1e-3) << c.name;
  const auto jacobian_row = [&]() {
    zrv2_matrix j = jacobian(1, columns);
    zrv2_vector l = limits(columns);
    row->add_jacobian(j, l);
    return j;
  };
  const double h = 1e-5;
  for (ZRV2_g_node* g : {p, a, b}) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    for (int f = 0; f < r->freedom_count; ++f) {
      const int k = r->free_column(f);
      if (k < 0) continue;
      step(g, f, h);
      const zrv2_matrix plus = jacobian_row();
      step(g, f, -2.0 * h);
      const zrv2_matrix minus = jacobian_row();
      step(g, f, h);
      for (int m = 0; m < columns; ++m) {
        // Entry (k, m) is the change of Jacobian column m while column k moves, so mixed entries
        // between two geometries are checked from both sides.
        const double q = (plus(0, m) - minus(0, m)) / (2.0 * h);
        EXPECT_NEAR(hessian(k, m), q, 1e-4 * (1.0 + std::fabs(q))) << c.name << ": columns " << k << ", " << m;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SingularTangentHessianPairs,
                         ::testing::Values(PlainCase{"line_circle", 'l', 'c', 0}, PlainCase{"circle_line", 'c', 'l', 0},
                                           PlainCase{"circle_circle", 'c', 'd', 0}),
                         [](const ::testing::TestParamInfo<PlainCase>& info) { return info.param.name; });

// With P on a circle's centre the unit vector towards P has no direction: the kernel gives it no
// curvature and no mixed entries with a line's rotation or the other circle, so every block is zero.
// A hair off the centre the same pairs have blocks.
TEST_F(SingularTangentRowTest, APointOnACircleCentreGivesNoSecondDerivatives) {
  struct Case {
    std::string name;
    char first, second;  // 'l' line, 'c' the circle P sits on, 'd' another circle
  };
  const Case cases[] = {{"line_circle", 'l', 'c'},
                        {"circle_line", 'c', 'l'},
                        {"circle_circle", 'c', 'd'},
                        {"circle_circle_second", 'd', 'c'}};
  for (const Case& k : cases) {
    for (double off : {0.0, 1e-3}) {
      const auto make = [&](char what) {
        return what == 'l' ? line(-1.0, 6.0, 0.3) : what == 'c' ? circle(6.0, 1.0, 0.8) : circle(1.0, -3.0, 1.5);
      };
      // Both 'c' circles are centred on (6, 1), so P lies exactly on the centre for off = 0 and
      // 0.001 beside it otherwise.
      ZRV2_g_node* p = point(6.0 + off, 1.0);
      ZRV2_g_node* a = make(k.first);
      ZRV2_g_node* b = make(k.second);
      // The contexts are built by hand and the second-derivative function is called directly, so
      // no record, column or row takes part in this case.
      ZRV2_derivative_context cp(p->geometry_object(), V(0.0, 0.0), 3.0);
      ZRV2_derivative_context ca(a->geometry_object(), V(0.5, 0.5), 3.0);
      ZRV2_derivative_context cb(b->geometry_object(), V(-0.5, 1.0), 3.0);
      // All blocks start at zero, so an entry the function never writes counts as zero in the
      // search for the largest one.
      double blocks[6][7][7] = {};
      zrv2_singular_tangent_second_derivatives(cp, ca, cb, blocks[0], blocks[1], blocks[2], blocks[3], blocks[4],
                                               blocks[5]);
      double largest = 0.0;
      for (const auto& block : blocks)
        for (int i = 0; i < 7; ++i)
          for (int j = 0; j < 7; ++j) largest = std::max(largest, std::fabs(block[i][j]));
      // The comparison is exact because the blocks are meant to be left empty, not merely small.
      // At distance 0.001 the derivatives of a unit vector grow like 1 / distance, about 1000, so
      // the bound of 1 is passed easily.
      if (off == 0.0) {
        EXPECT_EQ(largest, 0.0) << k.name;
      } else {
        EXPECT_GT(largest, 1.0) << k.name;
      }
    }
  }
}

// The circle's position depends on the set alone, so its curvature has to be turned into entries
// for the set's translation and turn, including those mixed with the point and the line.
TEST_F(SingularTangentRowTest, ACircleCarriedByASetGivesItsCurvatureToTheSetsFreedoms) {
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* l = line(-1.0, 6.0, 0.3);
  ZRV2_g_node* c = circle(6.0, 1.0, 0.8);
  auto* set = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  // Done before the records and the row are made, so both are set up for a circle that already
  // belongs to the set.
  ASSERT_TRUE(dimension_system.move_to_set(c, set));
  const int first = free_record(l, free_record(p, 0));
  // The circle's own record holds no freedoms: the set's translation and turn move it.
  ZRV2_subdiagram_g_record* member = record(c, {-1, -1, -1});
  member->own_code = 0;
  ZRV2_subdiagram_g_record* carrier = record(set, {first, first + 1, first + 2});
  ZRV2_derivative_context* sc = carrier->derivative_context.get();
  sc->centre = V(5.0, 0.0);
  sc->length_scale = 2.0;
  // The circle's context must use the same centre and rotation scale as the set's. The move
  // function below keeps the centres equal when the set is shifted.
  member->derivative_context->centre = sc->centre;
  member->derivative_context->length_scale = sc->length_scale;
  const int columns = first + 3;
  auto* row = new ZRV2_singular_tangent_row(0, p, l, c, coincidence(p, l), coincidence(p, c), constraint(l, c, TANGENT),
                                            &sub.rows, pool());
  // Column k moved by h: the point's and the line's own steps, or the set's translation and its
  // turn about its centre (clockwise, as the set's first derivatives of a point member take it) in
  // lengths of its rotation scale.
  const auto move = [&](int k, double h) {
    if (k < first) {
      for (ZRV2_g_node* g : {p, l}) {
        ZRV2_subdiagram_g_record* r = sub.record_of(g);
        for (int f = 0; f < r->freedom_count; ++f)
          if (r->free_column(f) == k) step(g, f, h);
      }
      return;
    }
    ZRV2_geometry* circle_geometry = c->geometry_object();
    if (k < first + 2) {
      // A translation of the set carries its centre along, as the set's step does.
      const V t(k == first ? h : 0.0, k == first + 1 ? h : 0.0);
      circle_geometry->translate(t, 0);
      sc->centre = V(sc->centre.x + t.x, sc->centre.y + t.y);
      member->derivative_context->centre = sc->centre;
      return;
    }
    V centre;
    circle_geometry->circle_center(centre, 1);
    // The step h is a length, so the angle is h divided by the scale, negative for clockwise. With
    // h = 1e-5 and scale 2 it is -5e-6, and the circle's centre, at (1, 1) from the set's, shifts
    // by about (5e-6, -5e-6).
    const double a = -h / sc->length_scale;
    const V w(centre.x - sc->centre.x, centre.y - sc->centre.y);
    const V turned(std::cos(a) * w.x - std::sin(a) * w.y, std::sin(a) * w.x + std::cos(a) * w.y);
    // A circle looks the same after turning about its own centre, so moving that centre along the
    // arc is the whole effect. The set's centre stays put, being the pivot.
    circle_geometry->translate(V(turned.x - w.x, turned.y - w.y), 0);
  };
  const auto jacobian_now = [&]() {
    zrv2_matrix j = jacobian(1, columns);
    zrv2_vector lim = limits(columns);
    row->add_jacobian(j, lim);
    return j;
  };
  zrv2_matrix hessian(columns, columns);
  hessian.set_zero();
  zrv2_vector s = limits(columns);
  // The analytic second derivatives and j0 are both taken before the first move, at the position
  // around which the differences are centred.
  row->add_second_derivatives(hessian, s, 0);
  const double h = 1e-5;
  const zrv2_matrix j0 = jacobian_now();
  for (int k = 0; k < columns; ++k) {
    move(k, h);
    // Residual and Jacobian are read at the same position, so one pair of moves serves both the
    // first-derivative and the second-derivative check.
    const double r_plus = residual_vector(row, 1)[0];
    const zrv2_matrix plus = jacobian_now();
    move(k, -2.0 * h);
    const double r_minus = residual_vector(row, 1)[0];
    const zrv2_matrix minus = jacobian_now();
    move(k, h);
    // The moves agree with the row's own first derivatives, so the second ones can be read off them.
    ASSERT_NEAR(j0(0, k), (r_plus - r_minus) / (2.0 * h), 1e-5) << "column " << k;
    for (int m = 0; m < columns; ++m) {
      const double q = (plus(0, m) - minus(0, m)) / (2.0 * h);
      EXPECT_NEAR(hessian(k, m), q, 1e-4 * (1.0 + std::fabs(q))) << "columns " << k << ", " << m;
    }
  }
  // The turn against itself must be nonzero: this entry exists only if the curvature of the
  // carried circle reaches the set's rotation.
  EXPECT_NE(hessian(first + 2, first + 2), 0.0);
  // Takes the circle out of the set again at the end of the case.
  dimension_system.move_to_set(c, nullptr);
}

TEST_F(SingularTangentRowTest, LineTangentToCircleVanishesAtTheTouchingPointAndGrowsAsTheSineOffIt) {
  // The line y = 3 touches the circle of radius 2 about (1, 1) at (1, 3).
  ZRV2_g_node* l = line(-4.0, 3.0, 0.0);
  ZRV2_g_node* c = circle(1.0, 1.0, 2.0);
  for (double angle : {0.0, 0.1, -0.3}) {
    // P stays on the circle and moves away from the touching point by the angle. For 0.1 it is
    // about (0.8003, 2.9900), and the expected magnitude is 2.5 * 0.0998 = 0.2496.
    ZRV2_g_node* p = point(1.0 - 2.0 * std::sin(angle), 1.0 + 2.0 * std::cos(angle));
    const double r = zrv2_singular_tangent_residual(p->geometry_object(), l->geometry_object(), c->geometry_object(),
                                                    nullptr, nullptr);
    // Only the magnitude is compared, so the case does not fix the sign of the residual.
    EXPECT_NEAR(std::fabs(r), 2.5 * std::fabs(std::sin(angle)), 1e-12) << angle;
  }
}

TEST_F(SingularTangentRowTest, TwoCirclesTouchingAtThePointVanishExternallyAndInternally) {
  ZRV2_g_node* c1 = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* p = point(2.0, 0.0);
  // The first circle touches from outside, with centre distance 5 = 2 + 3, the second from inside,
  // with distance 1 = 2 - 1. In both the centres and P lie on the x axis, so the residual must
  // vanish whichever side the centres are on.
  for (ZRV2_g_node* c2 : {circle(5.0, 0.0, 3.0), circle(1.0, 0.0, 1.0)}) {
    EXPECT_NEAR(zrv2_singular_tangent_residual(p->geometry_object(), c1->geometry_object(), c2->geometry_object(),
                                               nullptr, nullptr),
                0.0, 1e-15);
  }
  // Still on the first circle but not at the touching point: seen from the two centres it lies
  // along (0, 2) and (-5, 2), which are far from parallel.
  ZRV2_g_node* off = point(0.0, 2.0);
  EXPECT_GT(std::fabs(zrv2_singular_tangent_residual(off->geometry_object(), c1->geometry_object(),
                                                     circle(5.0, 0.0, 3.0)->geometry_object(), nullptr, nullptr)),
            1.0);
}

TEST_F(SingularTangentRowTest, ToleranceTestIsStrictAndAngular) {
  ZRV2_g_node* p = point(1.0, 3.0);
  // The constraint nodes may be null here, since the tolerance queries use only the residual
  // passed in.
  auto* row = new ZRV2_singular_tangent_row(0, p, line(0.0, 3.0, 0.0), circle(1.0, 1.0, 2.0), nullptr, nullptr, nullptr,
                                            &sub.rows, pool());
  zrv2_vector r = residuals(1);
  r[0] = 1e-4;
  // The second argument is the linear tolerance and the third the angular one. A residual of 1e-4
  // passes under 1e-3, fails at exactly 1e-4, and passes under 2e-4 even though the linear
  // tolerance is only 1e-9.
  EXPECT_EQ(row->is_satisfied(r, 1.0, 1e-3), 1);
  EXPECT_EQ(row->is_satisfied(r, 1.0, 1e-4), 0);
  EXPECT_EQ(row->is_satisfied(r, 1e-9, 2e-4), 1);
  EXPECT_EQ(row->is_required(3), 0);
  EXPECT_EQ(row->is_required(1), 1);
  EXPECT_EQ(row->is_driving(), 1);
}

TEST_F(SingularTangentRowTest, RowAnswersForTheFirstCoincidenceWithARecordAndInvolvesItsThreeGeometries) {
  ZRV2_g_node* p = point(1.0, 3.0);
  ZRV2_g_node* l = line(0.0, 3.0, 0.0);
  ZRV2_g_node* c = circle(1.0, 1.0, 2.0);
  ZRV2_d_node* on_line = constraint(p, l, COINCIDENT);
  ZRV2_d_node* on_circle = constraint(p, c, COINCIDENT);
  // Only the coincidence with the circle gets a record; the one with the line has none. The row
  // therefore has to pass over the first and attach itself to the second.
  ZRV2_subdiagram_c_record* record = c_record(on_circle, 3);
  auto* row =
      new ZRV2_singular_tangent_row(4, p, l, c, on_line, on_circle, constraint(l, c, TANGENT), &sub.rows, pool());
  EXPECT_EQ(record->row, row);
  EXPECT_EQ(record->state_count(), 1);
  // The first constructor argument is the row's starting equation, so its single entry has index
  // 4.
  EXPECT_EQ(row->equation_index(0), 4);
  EXPECT_EQ(row->involves_geometry(l), 1);
  EXPECT_EQ(row->involves_geometry(p), 1);
  EXPECT_EQ(row->involves_geometry(point(9.0, 9.0)), 0);
}

// An over-defined singular tangency also marks P's further incidence and A's further tangency that
// reach B's coincidence class (an identical circle), and leaves those to other classes alone.
TEST_F(SingularTangentRowTest, OverDefinedRowMarksTheFurtherConstraintsThatReachTheSecondGeometrysClass) {
  ZRV2_g_node* p = point(1.0, 3.0);
  ZRV2_g_node* l = line(0.0, 3.0, 0.0);
  ZRV2_g_node* c = circle(1.0, 1.0, 2.0);
  ZRV2_g_node* twin = circle(1.0, 1.0, 2.0);
  ZRV2_g_node* elsewhere = circle(6.0, 1.0, 2.0);
  ZRV2_g_node* q = point(1.0, 3.0);
  // What counts is this number, not the position: c and twin share class 5, elsewhere has 6, and q
  // is left unset although it lies exactly on P.
  c->identity_class = twin->identity_class = 5;
  elsewhere->identity_class = 6;
  // These five are the further constraints, three on P and two on the line. Only on_twin and
  // line_twin lead to class 5; the other three are there to show that they are left alone.
  ZRV2_d_node* on_other = constraint(p, elsewhere, COINCIDENT);
  ZRV2_d_node* on_twin = constraint(p, twin, COINCIDENT);
  ZRV2_d_node* on_q = constraint(p, q, COINCIDENT);
  ZRV2_d_node* line_elsewhere = constraint(l, elsewhere, TANGENT);
  ZRV2_d_node* line_twin = constraint(l, twin, TANGENT);
  ZRV2_d_node* on_line = constraint(p, l, COINCIDENT);
  ZRV2_d_node* on_circle = constraint(p, c, COINCIDENT);
  ZRV2_d_node* tangent = constraint(l, c, TANGENT);
  // The row takes its state count from this coincidence's record, and the count of 1 makes the
  // tangency over-defined when the nodes are marked.
  c_record(on_circle, 1);
  auto* row = new ZRV2_singular_tangent_row(0, p, l, c, on_line, on_circle, tangent, &sub.rows, pool());
  row->mark_nodes_solved();
  EXPECT_EQ(tangent->status, OVER_DEF);
  EXPECT_EQ(on_twin->status, OVER_DEF);
  // The second circle itself is marked too, not only the constraints that reach it.
  EXPECT_EQ(twin->status, OVER_DEF);
  EXPECT_EQ(line_twin->status, OVER_DEF);
  for (ZRV2_d_node* d : {on_other, on_q, line_elsewhere}) EXPECT_NE(d->status, OVER_DEF);
  for (ZRV2_g_node* g : {elsewhere, q}) EXPECT_NE(g->status, OVER_DEF);
}

// ---- one curve ----

TEST_F(SingularTangentRowTest, OneCurveRowAgreesWithDifferenceQuotientsAgainstALineACircleAndACurve) {
  struct Case {
    std::string name;
    char second;
  };
  for (const Case& k : {Case{"line", 'l'}, Case{"circle", 'c'}, Case{"curve", 'e'}}) {
    ZRV2_g_node* p = point(4.5, 5.0);
    ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
    ZRV2_g_node* b = k.second == 'l'   ? line(-1.0, 6.0, 0.3)
                     : k.second == 'c' ? circle(6.0, 1.0, 0.8)
                                       : ellipse(5.0, -1.0, 1.1, 2.0, 1.2);
    // P takes 2 columns, the first ellipse 3, and the second geometry 2 for a line or 3 for a
    // circle or ellipse, so there are 7 or 8 before the tangent parameter gets one.
    const int columns = free_record(b, free_record(e, free_record(p, 0)));
    // The tangent is no constraint of the subdiagram: the row keeps its own record.
    auto* row = new ZRV2_sing_tang_para_row(0, p, e, b, coincidence(p, e, 0.7), coincidence(p, b, 2.1),
                                            constraint(e, b, TANGENT), &sub.rows, pool());
    ASSERT_NE(row->tangent_parameter, nullptr) << k.name;
    EXPECT_EQ(row->owns_tangent_parameter, 1);
    // The row's own record starts out fixed, so by default the tangent parameter is a constant and
    // takes no column.
    EXPECT_EQ(row->tangent_parameter->fixed, 1u);
    EXPECT_EQ(row->find_help_parameter(), 1);
    EXPECT_EQ(row->help_parameter_of_node(e), row->tangent_parameter);
    // Only the first curve's tangent point is a parameter of this row, so the second geometry has
    // none, even when it is an ellipse.
    EXPECT_EQ(row->help_parameter_of_node(b), nullptr);
    // Let the parameter take a column to check its entry too.
    row->tangent_parameter->parameter = 1.3;
    // Unfixing alone is not enough: the record also needs a column. It takes the one after the
    // geometries' columns, so the matrices below are made one column wider.
    row->tangent_parameter->fixed = 0;
    row->tangent_parameter->column = columns;
    EXPECT_GT(std::fabs(residual_vector(row, 1)[0]), 1e-3) << k.name;
    expect_jacobian_matches(row, {p, e, b}, {row->tangent_parameter}, 1, columns + 1, k.name);
    // The rows are deleted before the next pass, which builds new nodes and records; neither the
    // row nor the parameter it owns may be used after this.
    sub.delete_rows();
  }
}

TEST_F(SingularTangentRowTest, OneCurveRowSecondDerivativesMatchDifferencesOfItsJacobian) {
  for (char second : {'l', 'c'}) {
    const std::string name = second == 'l' ? "line" : "circle";
    ZRV2_g_node* p = point(4.5, 5.0);
    ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
    ZRV2_g_node* b = second == 'l' ? line(-1.0, 6.0, 0.3) : circle(6.0, 1.0, 0.8);
    const int columns = free_record(b, free_record(e, free_record(p, 0)));
    auto* row = new ZRV2_sing_tang_para_row(0, p, e, b, coincidence(p, e, 0.7), coincidence(p, b, 2.1),
                                            constraint(e, b, TANGENT), &sub.rows, pool());
    ASSERT_NE(row->tangent_parameter, nullptr) << name;
    row->tangent_parameter->parameter = 1.3;
    row->tangent_parameter->fixed = 0;
    row->tangent_parameter->column = columns;
    // The parameter is checked together with the geometries, so its own curvature and its mixed
    // entries with P, the ellipse and the second geometry are covered.
    expect_hessian_matches(row, {p, e, b}, {row->tangent_parameter}, 1, columns + 1, name);
    // A held parameter stands still: it gets no curvature.
    row->tangent_parameter->placed = 1;
    zrv2_matrix held(columns + 1, columns + 1);
    held.set_zero();
    zrv2_vector s = limits(columns + 1);
    row->add_second_derivatives(held, s, 0);
    for (int m = 0; m < columns + 1; ++m) EXPECT_EQ(held(columns, m), 0.0) << name;
    // Lifts the hold again before the rows are deleted, so the record is left as it was for the
    // comparison above.
    row->tangent_parameter->placed = 0;
    sub.delete_rows();
  }
}

TEST_F(SingularTangentRowTest, OneCurveRowUsesTheLinearToleranceOnlyAgainstALine) {
  ZRV2_g_node* p = point(4.5, 5.0);
  ZRV2_g_node* e = ellipse(1.0, 2.0, 0.4, 3.0, 1.5);
  auto* with_line =
      new ZRV2_sing_tang_para_row(0, p, e, line(0.0, 0.0, 0.0), nullptr, nullptr, nullptr, &sub.rows, pool());
  auto* with_circle =
      new ZRV2_sing_tang_para_row(0, p, e, circle(0.0, 0.0, 1.0), nullptr, nullptr, nullptr, &sub.rows, pool());
  zrv2_vector r = residuals(1);
  r[0] = 1e-5;
  // The residual of 1e-5 lies between the two tolerances, so the answer shows which one was used:
  // the linear 1e-4 against the line, the angular 1e-6 against the circle. Swapping the tolerances
  // makes the circle row pass.
  EXPECT_EQ(with_line->is_satisfied(r, 1e-4, 1e-6), 1);
  EXPECT_EQ(with_circle->is_satisfied(r, 1e-4, 1e-6), 0);
  EXPECT_EQ(with_circle->is_satisfied(r, 1e-6, 1e-4), 1);
}

TEST_F(SingularTangentRowTest, OneCurveRowTakesTheTangentRowsRecordAndTheTangentRowReleasesItsSecondParameter) {
  ZRV2_g_node* p = point(4.0, 0.0);
  ZRV2_g_node* e = ellipse(0.0, 0.0, 0.0, 2.0, 1.0);
  ZRV2_g_node* f = ellipse(6.0, 0.0, 0.0, 2.0, 1.0);
  ZRV2_d_node* tangent = constraint(e, f, TANGENT);
  sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(tangent, 3));
  c_record(tangent, 3);
  // The tangent's own row must exist before the lookup below, because its records are what the
  // one-curve row is to find. It has three equations, 0 to 2, so the next row starts at 3.
  auto* tangent_row = new ZRV2_parametric_row(0, tangent, &sub.rows, pool());
  ASSERT_EQ(tangent_row->entry_count(), 3);
  ZRV2_d_node* on_f = coincidence(p, f, 2.5);
  auto* row = new ZRV2_sing_tang_para_row(3, p, e, f, coincidence(p, e, 0.3), on_f, tangent, &sub.rows, pool());
  // The tangent is a constraint of the subdiagram: its record comes from the tangent's own row.
  EXPECT_EQ(row->owns_tangent_parameter, 0);
  EXPECT_EQ(row->tangent_parameter, nullptr);
  // The record is not taken in the constructor but by this call; until then tangent_parameter is
  // null and must not be read.
  EXPECT_EQ(row->find_help_parameter(), 1);
  EXPECT_EQ(row->tangent_parameter, tangent_row->record(0));
  // The tangent's point on the second curve starts where P's coincidence touches it.
  double t = 0.0;
  // Recomputes the parameter from P's coincidence on the second ellipse independently, so that the
  // start value the lookup wrote into the tangent row's second record can be compared with it.
  ASSERT_EQ(zrv2_checked_help_parameter(t, f->geometry_object(), on_f->dimension_data(), p->geometry_object()), 1);
  EXPECT_NEAR(tangent_row->record(1)->parameter, t, 1e-12);

  // Numbering: the one-curve row marks the tangent and counts a use of the second curve; the
  // tangent's row then gives that curve's parameter up, with one equation.
  ZRV2_flag mark(pool());
  // Must run before the numbering: the mark on the tangent and the use count on f are what tell
  // the tangent's row to give up its second parameter.
  row->mark_help_nodes(mark);
  EXPECT_TRUE(mark.is_marked(tangent));
  EXPECT_EQ(f->order_number, 1);
  // Numbering starts at 0 and returns the next free equation, so 2 means the row has shrunk from
  // three equations to two.
  EXPECT_EQ(tangent_row->number_equations(mark, 0), 2);
  EXPECT_EQ(tangent_row->record(1)->fixed, 1u);
  EXPECT_EQ(tangent_row->record(0)->fixed, 0u);
  EXPECT_EQ(tangent_row->second_released, 1);
  // Numbering uses up what mark_help_nodes left behind: the count is back at zero and the
  // tangent's mark is gone, so neither affects a later numbering.
  EXPECT_EQ(f->order_number, 0);
  EXPECT_FALSE(mark.is_marked(f));
  EXPECT_FALSE(mark.is_marked(tangent));
  mark.release();
  sub.delete_rows();
}

// ---- two curves ----

TEST_F(SingularTangentRowTest, TwoCurveRowIsTheMidpointOffsetAndAgreesWithDifferenceQuotients) {
  ZRV2_g_node* e1 = ellipse(0.0, 0.0, 0.0, 2.0, 1.0);
  ZRV2_g_node* e2 = ellipse(4.0, 0.0, 0.0, 2.0, 1.0);
  // Both ellipses pass through (2, 0): at parameter 0 and pi.
  ZRV2_g_node* p = point(2.0, 0.0);
  // Eight geometry columns: 2 for P and 3 for each ellipse. The two tangent parameters follow as
  // columns 8 and 9.
  const int columns = free_record(e2, free_record(e1, free_record(p, 0)));
  auto* row = new ZRV2_singular_parametric_row(0, p, e1, e2, coincidence(p, e1), coincidence(p, e2),
                                               constraint(e1, e2, TANGENT), &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowSingularParametric);
  EXPECT_EQ(row->entry_count(), 2);
  EXPECT_EQ(row->find_help_parameter(), 0);  // no other row carries the tangent's records
  auto r1 = parameter_record(e1, 0.0, columns);
  auto r2 = parameter_record(e2, kPi, columns + 1);
  // The row is given raw pointers to records owned by this test. With both set, the lookup that
  // failed before succeeds without another row.
  row->first_tangent_parameter = r1.get();
  row->second_tangent_parameter = r2.get();
  EXPECT_EQ(row->find_help_parameter(), 1);
  zrv2_vector r = residual_vector(row, 2);
  EXPECT_NEAR(r[0], 0.0, 1e-12);
  EXPECT_NEAR(r[1], 0.0, 1e-12);
  // Moving the first tangent point by v = C1(0.5) - C1(0) moves the residual by -v / 2.
  r1->parameter = 0.5;
  r = residual_vector(row, 2);
  // The residual is P minus the midpoint of the two tangent points. At 0.5 the first point is
  // about (1.7552, 0.4794), so the residual becomes about (0.1224, -0.2397).
  EXPECT_NEAR(r[0], -0.5 * (2.0 * std::cos(0.5) - 2.0), 1e-12);
  EXPECT_NEAR(r[1], -0.5 * std::sin(0.5), 1e-12);
  // The residual is a distance, so only the linear tolerance decides: 0.1 is too small even with
  // an angular tolerance of 1, while 0.5 is enough with an angular one of 1e-9.
  EXPECT_EQ(row->is_satisfied(r, 0.1, 1.0), 0);
  EXPECT_EQ(row->is_satisfied(r, 0.5, 1e-9), 1);
  // Run with the first parameter still at 0.5, so the derivatives are checked away from the solved
  // position, where the residual is not zero.
  expect_jacobian_matches(row, {p, e1, e2}, {r1.get(), r2.get()}, 2, columns + 2, "two curves");
  expect_hessian_matches(row, {p, e1, e2}, {r1.get(), r2.get()}, 2, columns + 2, "two curves");
  // The row is deleted while r1 and r2 are still alive, so it never holds pointers to records that
  // are gone.
  sub.delete_rows();
}

}  // namespace
}  // namespace rows_test
