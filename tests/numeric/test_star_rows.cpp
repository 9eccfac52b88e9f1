// Star, pattern and midpoint-star equations: residuals on hand-made configurations and every first
// derivative against central differences of the residual, moving each geometry along its freedoms
// (point coordinates; a line's offset along its left normal and anticlockwise turn about its
// context's reference point; a linear pattern's step and direction turn; a circular pattern's centre
// and step angle).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "foundation/values/transform_2d.h"
#include "interface/solve_state.h"
#include "numeric/straight_curve.h"
#include "nodekinds/terms_fixture.h"
#include "numeric/derivative_context.h"
#include "numeric/midstar_rows.h"
#include "numeric/pattern_row.h"
#include "numeric/star_rows.h"
#include "numeric/symmetry_axis_terms.h"
#include "resolve/reference_class_placement.h"
#include "resolve/resolve_record.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Pairs a geometry with the derivative context that the kernels write its first derivatives into.
// The context is built from the raw pointer in g. Since g is declared first it is destroyed last,
// so the geometry outlives the context.
struct Shape {
  std::unique_ptr<ZRV2_geometry> g;
  ZRV2_derivative_context ctx;
};

// Shared ground for the tests. A test builds shapes with the helpers, runs a derivative kernel so
// that the contexts hold its results, and then calls expect_derivatives or expect_blocks, which
// nudge the shapes with move and compare slopes. The kernel has to run before expect_derivatives,
// which reads whatever the contexts hold at that moment. GoogleTest builds a new fixture for each
// test, so changes to state or shapes do not carry over.
class StarTermsTest : public terms_test::TermsFixture {
 protected:
  StarTermsTest() {
    // A rotation scale other than 1 makes a missing or doubled factor R visible. With R = 1 an
    // angle equation that forgot the factor would still pass.
    state.angle_scale = 3.0;  // R
    state.size_tolerance = 1e-9;
  }
  Shape* make(std::unique_ptr<ZRV2_geometry> g) {
    // The vector holds pointers to shapes rather than the shapes themselves, so a Shape* handed
    // out earlier stays valid when the vector grows. Tests rely on this when they create several
    // shapes inside one argument list.
    shapes.push_back(std::make_unique<Shape>());
    Shape* s = shapes.back().get();
    s->g = std::move(g);
    // The context can be built only after the geometry has been moved into the shape, because it
    // takes the pointer from there. The incoming g is empty by this point.
    s->ctx = ZRV2_derivative_context(s->g.get(), context()->linear_resolution, context()->angular_resolution);
    // The reference point is off the origin and the length scale is not 1, so a kernel that
    // ignored either would disagree with the differences. Both values are also used by move, which
    // turns lines about this centre and divides turns by this scale.
    s->ctx.centre = ZRV2_vector_2d(0.3, -0.7);
    s->ctx.length_scale = 2.5;
    return s;
  }
  Shape* pt(double x, double y) { return make(std::make_unique<ZRV2_point>(ZRV2_vector_2d(x, y), &state, context())); }
  // Accepts a direction of any length and normalises it, so tests can write slopes such as (1, 2),
  // which becomes about (0.447, 0.894). The direction must not be zero, since n is a divisor.
  Shape* ln(double px, double py, double dx, double dy) {
    const double n = std::hypot(dx, dy);
    return make(std::make_unique<ZRV2_line>(ZRV2_vector_2d(px, py), ZRV2_vector_2d(dx / n, dy / n), &state, context()));
  }
  Shape* linear_pattern(double ux, double uy, double v) {
    Shape* s = make(std::make_unique<ZRV2_linear_pattern>(nullptr, ZRV2_vector_2d(ux, uy), &state, context()));
    const double n = std::hypot(ux, uy);
    // The constructor receives the direction as given. This call then stores the unit direction
    // together with the step v, so ux and uy must not both be zero.
    s->g->set_linear_pattern_data(ZRV2_vector_2d(ux / n, uy / n), v);
    return s;
  }
  Shape* circular_pattern(double cx, double cy, double v, int sense = 1) {
    auto c = std::make_unique<ZRV2_circular_pattern>(nullptr, ZRV2_vector_2d(cx, cy), &state, context());
    // The sense is set through the concrete pattern pointer before make takes ownership and the
    // shape holds it as a plain geometry. With sense -1 the steps run clockwise.
    c->set_sense(sense);
    Shape* s = make(std::move(c));
    s->g->set_circular_pattern_data(ZRV2_vector_2d(cx, cy), v);
    return s;
  }

  // Moves the shape by t along freedom j (see the file comment).
  static void move(Shape* s, int j, double t) {
    ZRV2_geometry* g = s->g.get();
    // Turns are measured as a length, so the angle is t divided by this scale. With the fixture's
    // 2.5, a move of t = 0.25 turns by 0.1 radian. The tested derivatives of turn freedoms
    // therefore carry a factor of 1 / 2.5 compared with derivatives by angle.
    const double rs = s->ctx.length_scale;
    const ZRV2_vector_2d c = s->ctx.centre;
    const auto turn = [](ZRV2_vector_2d v, double a) {
      return ZRV2_vector_2d(std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y);
    };
    ZRV2_vector_2d p, d;
    switch (g->kind()) {
      case kGKindPoint:
        g->point_position(p, 1);
        (j == 0 ? p.x : p.y) += t;
        g->set_point_data(p);
        break;
      case kGKindLine:
        g->line_point(p, 1);
        g->line_direction(d, 1);
        if (j == 0) {
          // The left normal of direction d is (-d.y, d.x). For d = (1, 0) and t = 0.1 the line's
          // point rises by 0.1 in y, while the direction stays as it was.
          p = ZRV2_vector_2d(p.x - t * d.y, p.y + t * d.x);
        } else {
          // A line turns as a rigid whole: its point swings about the context's centre and its
          // direction turns by the same angle. Turning the direction alone would rotate the line
          // about its own point and give a different derivative for any equation that depends on
          // position.
          const ZRV2_vector_2d q = turn(ZRV2_vector_2d(p.x - c.x, p.y - c.y), t / rs);
          p = ZRV2_vector_2d(c.x + q.x, c.y + q.y);
          d = turn(d, t / rs);
        }
        g->set_line_data(p.x, p.y, d.x, d.y);
        break;
      case kGKindLinearPattern: {
        g->pattern_direction(d, 1);
        double v = g->pattern_value(1);
        // Freedom 0 lengthens the step, and the other freedom turns the pattern direction. A
        // linear pattern has no position, so no centre enters the turn.
        if (j == 0) v += t;
        else d = turn(d, t / rs);
        g->set_linear_pattern_data(d, v);
        break;
      }
      case kGKindCircularPattern: {
        g->pattern_centre(p, 1);
        double v = g->pattern_value(1);
        // Freedom 2 is the step angle and is scaled like the turns of lines, while freedoms 0 and
        // 1 shift the centre by plain lengths. This order has to match the order of the entries in
        // the context's derivatives.
        if (j == 2) v += t / rs;
        else (j == 0 ? p.x : p.y) += t;
        g->set_circular_pattern_data(p, v);
        break;
      }
      default:
        // FAIL returns from the function it stands in, which GoogleTest permits only in functions
        // returning void. That is why move reports an unsupported kind here and has no result to
        // pass back.
        FAIL() << "no mover for kind " << g->kind();
    }
  }
  // Sets the loop bounds of expect_derivatives and expect_blocks, so it has to agree with the
  // cases in move. A kind that falls to the default gives 0, which makes those loops skip the
  // shape without a failure; a new kind needs an entry in both places.
  static int freedoms(Shape* s) {
    switch (s->g->kind()) {
      case kGKindPoint:
      case kGKindLine:
      case kGKindLinearPattern:
        return 2;
      case kGKindCircularPattern:
        return 3;
      default:
        return 0;
    }
  }
  // Every derivative the kernel wrote for the shapes against central differences of `residual`.
  static void expect_derivatives(const std::string& label, const std::vector<Shape*>& list,
                                 const std::function<double()>& residual, double tol = 1e-6) {
    // The step balances two errors. For values near one, the truncation error of a central
    // difference is of the order of h squared, about 1e-12, and the rounding error is around 1e-16
    // / 1e-6 = 1e-10. Both lie well below the default tolerance of 1e-6.
    const double h = 1e-6;
    for (std::size_t k = 0; k < list.size(); ++k)
      for (int j = 0; j < freedoms(list[k]); ++j) {
        // The three moves of +h, -2h and +h bring the shape back to its start up to rounding, so
        // the next freedom is tested at the same configuration. The residual closure must read the
        // live geometries, as it is given no arguments.
        move(list[k], j, h);
        const double up = residual();
        move(list[k], j, -2.0 * h);
        const double down = residual();
        move(list[k], j, h);
        EXPECT_NEAR(list[k]->ctx.derivatives[j], (up - down) / (2.0 * h), tol)
            << label << ": geometry " << k << " freedom " << j;
      }
  }

  // The six blocks of a three-geometry kernel; at(p, q, j, k) is the second derivative by freedom j of
  // geometry p and freedom k of geometry q (0 = A, 1 = B, 2 = X).
  struct Blocks {
    // Only the diagonal and upper blocks are stored. All of them start at zero, so an entry that a
    // kernel leaves unwritten reads as no curvature and is still compared with the differences.
    zrv2_hessian_block aa = {}, bb = {}, xx = {}, ab = {}, ax = {}, bx = {};
    double at(int p, int q, int j, int k) const {
      if (p == q) return (p == 0 ? aa : p == 1 ? bb : xx)[j][k];
      // Mixed second derivatives are symmetric, so a request below the diagonal is answered from
      // the transposed entry. For example, at(2, 0, 1, 0) becomes ax[0][1]. The arguments are
      // passed by value, so the swap stays local.
      if (p > q) std::swap(p, q), std::swap(j, k);
      return (p == 0 ? (q == 1 ? ab : ax) : bx)[j][k];
    }
  };
  // Every block entry against central differences of the first derivatives that `first` writes into
  // the shapes' contexts.
  static void expect_blocks(const std::string& label, const std::vector<Shape*>& list, const Blocks& h,
                            const std::function<void()>& first, double tol = 1e-6) {
    const double step = 1e-6;
    // Runs the first-derivative kernel again at the shapes' present position before reading one
    // entry. Without that call both readings would return the same stale number and each
    // difference would come out as zero.
    auto derivative = [&](int q, int k) {
      first();
      return list[static_cast<std::size_t>(q)]->ctx.derivatives[k];
    };
    // The loops visit all nine ordered pairs of geometries, so an off-diagonal block is checked
    // from both sides: moving A and reading X tests the same stored entry as moving X and reading
    // A. Afterwards the contexts hold derivatives from the last nudged position, so a caller that
    // needs them must run the kernel again.
    for (int p = 0; p < 3; ++p)
      for (int j = 0; j < freedoms(list[static_cast<std::size_t>(p)]); ++j)
        for (int q = 0; q < 3; ++q)
          for (int k = 0; k < freedoms(list[static_cast<std::size_t>(q)]); ++k) {
            Shape* moved = list[static_cast<std::size_t>(p)];
            move(moved, j, step);
            const double up = derivative(q, k);
            move(moved, j, -2.0 * step);
            const double down = derivative(q, k);
            move(moved, j, step);
            EXPECT_NEAR(h.at(p, q, j, k), (up - down) / (2.0 * step), tol)
                << label << ": geometries " << p << "/" << q << " freedoms " << j << "/" << k;
          }
  }

  // The geometries are given the address of this object, so a test can change angle_scale and have
  // later kernel calls see it. It is declared before shapes and is therefore destroyed after them.
  ZRV2_solve_state state;
  std::vector<std::unique_ptr<Shape>> shapes;
};

// ---- symmetry ----

TEST_F(StarTermsTest, SymmetryCodesFollowTheFirstGeometryAndTheStarState) {
  Shape* p = pt(0, 0);
  Shape* l = ln(0, 0, 1, 0);
  auto e = ZRV2_geometry::construct_internal(kGKindEllipse, &state, context());
  struct Case {
    ZRV2_geometry* a;
    int s;
    int i;
    int code;
  };
  const Case cases[] = {
      {p->g.get(), 3, 0, 0}, {p->g.get(), 3, 1, 1},  {p->g.get(), 1, 0, 0},  {p->g.get(), 2, 0, 1},
      {l->g.get(), 3, 0, 2}, {l->g.get(), 3, 1, 3},  {l->g.get(), 1, 0, 3},  {l->g.get(), 2, 0, 2},
      {e.get(), 3, 0, 0},    {e.get(), 3, 1, 1},     {e.get(), 3, 2, 4},     {e.get(), 2, 0, 4},
      {e.get(), 1, 1, 1},    {p->g.get(), 0, 0, -1}, {p->g.get(), 3, 2, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_symmetry_equation_code(c.a, c.s, c.i), c.code) << "state " << c.s << " equation " << c.i;
}

TEST_F(StarTermsTest, SymmetryOfTwoPointsVanishesForMirrorImagesAndHasExactDerivatives) {
  Shape* axis = ln(1, 0.5, 1, 2);
  // (-1, 1) mirrored in the line through (1, 0.5) along (1, 2).
  const double dx = 1 / std::sqrt(5.0), dy = 2 / std::sqrt(5.0);
  const double qx = -2, qy = 0.5;  // (-1, 1) - (1, 0.5)
  // Projects the vector from the axis point to A onto the axis: (-2 * 1 + 0.5 * 2) / sqrt(5) = -1
  // / sqrt(5). The mirror image is the axis point plus twice this projection minus the vector
  // itself, which puts B at (2.6, -0.8). The midpoint of A and B is then (0.8, 0.1), which lies on
  // the axis.
  const double along = qx * dx + qy * dy;
  Shape* a = pt(-1, 1);
  Shape* b = pt(1 + 2 * along * dx - qx, 0.5 + 2 * along * dy - qy);
  const ZRV2_vector_2d centre(0, 0);
  for (int normalised : {0, 1})
    for (int i : {0, 1})
      EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, centre, 3, i, normalised), 0.0,
                  1e-12);
  // Off the mirror position, every equation form against finite differences.
  move(b, 0, 0.4);
  move(b, 1, -0.3);
  // Equation 1 without normalisation is (a - b) . d. The moves take B from (2.6, -0.8) to (3.0,
  // -1.1), so a - b = (-4, 2.1) and the value is (-4 + 4.2) / sqrt(5), about 0.089. The expected
  // expression is written out from the inputs so that it does not depend on the kernel.
  EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, centre, 3, 1, 0),
              (-1 - (1 + 2 * along * dx - qx + 0.4)) * dx + (1 - (0.5 + 2 * along * dy - qy - 0.3)) * dy, 1e-12);
  for (int normalised : {0, 1})
    for (int i : {0, 1}) {
      // The kernel fills the three contexts for one equation form, and the comparison must follow
      // before the next pass overwrites them. The residual closure gets the same equation index
      // and normalisation flag, since a mismatch would compare two different functions.
      zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, centre, 3, i,
                                normalised);
      expect_derivatives(
          "points, equation " + std::to_string(i) + " normalised " + std::to_string(normalised), {a, b, axis},
          [&] { return zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, centre, 3, i, normalised); });
    }
}

TEST_F(StarTermsTest, SymmetrySecondDerivativesOfTwoPointsMatchDifferencesOfTheFirst) {
  Shape* axis = ln(1, 0.5, 1, 2);
  Shape* a = pt(-1, 1);
  // The segment from A to B is perpendicular to the axis, since (-3.5, 1.75) . (1, 2) = 0, but its
  // midpoint (0.75, 0.125) lies off the axis. The curvature is thus tested away from an exact
  // mirror image, where the midpoint equation is not zero.
  Shape* b = pt(2.5, -0.75);
  const ZRV2_vector_2d centre(0, 0);
  Shape* list[3] = {a, b, axis};
  for (int normalised : {0, 1})
    for (int i : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "equation " << i << " normalised " << normalised);
      zrv2_hessian_block aa = {}, bb = {}, xx = {}, ab = {}, ax = {}, bx = {};
      zrv2_symmetry_second_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, centre,
                                       3, i, normalised, aa, bb, xx, ab, ax, bx);
      // block(p, q)[j][k]: the second derivative by freedom j of geometry p and freedom k of q.
      auto block = [&](int p, int q, int j, int k) {
        if (p == q) return (p == 0 ? aa : p == 1 ? bb : xx)[j][k];
        if (p > q) std::swap(p, q), std::swap(j, k);
        return (p == 0 ? (q == 1 ? ab : ax) : bx)[j][k];
      };
      // Recomputes the first derivatives of all three shapes at their current positions and
      // returns the one asked for. The indices follow the block lookup above: q picks the shape
      // and k its freedom.
      auto first = [&](int q, int k) {
        zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, centre, 3, i,
                                  normalised);
        return list[q]->ctx.derivatives[k];
      };
      const double h = 1e-6;
      for (int p = 0; p < 3; ++p)
        for (int j = 0; j < 2; ++j)
          for (int q = 0; q < 3; ++q)
            for (int k = 0; k < 2; ++k) {
              move(list[p], j, h);
              const double up = first(q, k);
              move(list[p], j, -2.0 * h);
              const double down = first(q, k);
              move(list[p], j, h);
              EXPECT_NEAR(block(p, q, j, k), (up - down) / (2.0 * h), 1e-6)
                  << "geometries " << p << "/" << q << " freedoms " << j << "/" << k;
            }
    }
}

// The equation index counts within what the state keeps. Index 0 therefore means the midpoint
// equation in state 1 and the perpendicularity equation in state 2, although both calls pass the
// same index.
TEST_F(StarTermsTest, SymmetryStatesKeepOnlyTheirEquation) {
  Shape* axis = ln(0, 0, 0, 1);
  Shape* a = pt(-1, 0);
  Shape* b = pt(3, 2);  // midpoint (1, 1) off the axis; a - b = (-4, -2)
  const ZRV2_vector_2d m(0, 0);
  // State 1: the midpoint equation only, cross(a + b - 2p, d) = cross((2, 2), (0, 1)) = 2.
  EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, m, 1, 0, 0), 2.0, 1e-12);
  // State 2: the perpendicularity equation only, (a - b) . d = -2.
  EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, m, 2, 0, 0), -2.0, 1e-12);
}

TEST_F(StarTermsTest, SymmetryOfLinesMirrorsDirectionsWithTheHalfSpaceSense) {
  Shape* axis = ln(0, 0, 1, 0);
  const double R = state.angle_scale;
  const ZRV2_vector_2d m(0, 0);
  struct Case {
    const char* name;
    double ax, ay, bx, by;
    int h;
    double expected;
  };
  // The last case turns A to 0.6 radian and leaves B at -0.5, so the pair misses a same-sense
  // mirror by 0.1. With h = 2 the opposite sense is wanted, and the expected residual is 0.1 - pi,
  // times R = 3 about -9.12. The exact same-sense mirror is expected to give 0 even with h = 2, so
  // the value jumps between these two cases.
  const double delta = 0.1;
  const Case cases[] = {
      {"same-sense mirror", 1, 1, 1, -1, 0, 0.0},
      {"opposite-sense mirror, h = 2", 1, 1, -1, 1, 2, 0.0},
      {"exact same-sense mirror, h = 2", 1, 1, 1, -1, 2, 0.0},
      {"same-sense mirror up to delta, h = 2", std::cos(0.5 + delta), std::sin(0.5 + delta), std::cos(0.5),
       -std::sin(0.5), 2, (delta - kPi)},
  };
  for (const Case& c : cases) {
    Shape* a = ln(0, 1, c.ax, c.ay);
    Shape* b = ln(0, -1, c.bx, c.by);
    EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), c.h, m, 3, 0, 1), c.expected * R, 1e-9)
        << c.name;
  }
}

TEST_F(StarTermsTest, SymmetryLinePositionsMeetTheAxisAtMirrorPoints) {
  Shape* axis = ln(0, 0, 1, 0);
  Shape* a = ln(0, 1, 1, 0);
  // The foot of (5, 3) on the x axis is (5, 0), and the signed heights of the two lines are
  // compared there. Line A is at +1. B at -1 cancels it, while B at -2 leaves 1 - 2 = -1.
  const ZRV2_vector_2d m(5, 3);
  Shape* b1 = ln(0, -1, 1, 0);
  Shape* b2 = ln(0, -2, 1, 0);
  EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b1->g.get(), axis->g.get(), 0, m, 3, 1, 1), 0.0, 1e-12);
  EXPECT_NEAR(zrv2_symmetry_residual(a->g.get(), b2->g.get(), axis->g.get(), 0, m, 3, 1, 1), -1.0, 1e-12);
}

TEST_F(StarTermsTest, SymmetryLineEquationsHaveExactDerivativesForBothHalfSpaces) {
  Shape* axis = ln(0.5, -0.2, 1, 0.3);
  Shape* a = ln(1, 2, 1, 0.7);
  Shape* b = ln(-2, -1, 0.6, -1);
  const ZRV2_vector_2d m(1.5, 2.5);
  for (int h : {0, 2})
    for (int i : {0, 1}) {
      zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), h, m, 3, i, 1);
      expect_derivatives("lines, h " + std::to_string(h) + " equation " + std::to_string(i), {a, b, axis},
                         [&] { return zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), h, m, 3, i, 1); });
    }
  // A reversed line sense negates the offset entries.
  b->ctx.line_sense_reversed = 1;
  zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, m, 3, 1, 1);
  // The value has to be saved before the kernel runs again, because both runs write to the same
  // context. The reversed sense is tested by comparing signs and not by differences, since move
  // shifts a line along the normal of its stored direction and takes no notice of the flag.
  const double reversed = b->ctx.derivatives[0];
  b->ctx.line_sense_reversed = 0;
  zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, m, 3, 1, 1);
  EXPECT_DOUBLE_EQ(reversed, -b->ctx.derivatives[0]);
}

// Lines mirrored in an axis: the direction equation (code 2) is linear in the turns; the position
// equation (code 3, measured at the foot of the centre point on the axis) has curvature in the lines'
// turns and the axis's offset and turn, for both half spaces. A reversed axis sense turns the sign of
// its offset entries only.
TEST_F(StarTermsTest, SymmetryLineSecondDerivativesMatchDifferencesOfTheFirst) {
  Shape* axis = ln(0.5, -0.2, 1, 0.3);
  Shape* a = ln(1, 2, 1, 0.7);
  Shape* b = ln(-2, -1, 0.6, -1);
  const ZRV2_vector_2d m(1.5, 2.5);
  const auto blocks_of = [&](int h, int i) {
    Blocks blocks;
    zrv2_symmetry_second_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), h, m, 3, i, 1,
                                     blocks.aa, blocks.bb, blocks.xx, blocks.ab, blocks.ax, blocks.bx);
    return blocks;
  };
  for (int h : {0, 2})
    for (int i : {0, 1}) {
      const Blocks blocks = blocks_of(h, i);
      const std::string label = "lines, h " + std::to_string(h) + " equation " + std::to_string(i);
      expect_blocks(label, {a, b, axis}, blocks, [&] {
        zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), h, m, 3, i, 1);
      });
      if (i == 1) {
        // These three checks make sure the configuration really has curvature in the turns and in
        // the axis's offset. Without them the comparison would also pass for a layout in which all
        // these entries and their differences were zero.
        EXPECT_NE(blocks.xx[1][1], 0.0) << label;
        EXPECT_NE(blocks.aa[1][1], 0.0) << label;
        EXPECT_NE(blocks.bx[1][0], 0.0) << label;
      }
    }
  const Blocks plain = blocks_of(2, 1);
  axis->ctx.line_sense_reversed = 1;
  const Blocks reversed = blocks_of(2, 1);
  axis->ctx.line_sense_reversed = 0;
  // Freedom 0 of the axis is its offset and freedom 1 its turn. An entry with one offset index
  // changes sign with the axis sense, as ax[1][0] and xx[0][1] do, while the entries built from
  // turns alone, xx[1][1] and ax[1][1], stay equal. The flag was reset before these lines, but
  // both block sets were already held by value.
  EXPECT_EQ(reversed.ax[1][0], -plain.ax[1][0]);
  EXPECT_EQ(reversed.bx[1][0], -plain.bx[1][0]);
  EXPECT_EQ(reversed.xx[0][1], -plain.xx[0][1]);
  EXPECT_EQ(reversed.xx[1][1], plain.xx[1][1]);
  EXPECT_EQ(reversed.ax[1][1], plain.ax[1][1]);
}

TEST_F(StarTermsTest, MissingContextsAreSkippedAndEquationsWithoutCodeWriteNothing) {
  Shape* axis = ln(0, 0, 0, 1);
  Shape* a = pt(-1, 0.5);
  Shape* b = pt(2, 0);
  zrv2_symmetry_derivatives(&a->ctx, nullptr, nullptr, a->g.get(), b->g.get(), axis->g.get(), 0, {}, 3, 0, 1);
  EXPECT_NE(a->ctx.derivatives[0], 0.0);
  // Plants a stale value before asking for equation 5, which has no code. The zeros expected below
  // show that the call clears the contexts it is given, so a caller does not pick up derivatives
  // left from an earlier equation.
  a->ctx.derivatives[0] = 7.0;
  zrv2_symmetry_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0, {}, 3, 5, 1);
  for (Shape* s : {a, b, axis})
    for (double d : s->ctx.derivatives) EXPECT_EQ(d, 0.0);
  EXPECT_EQ(zrv2_symmetry_residual(a->g.get(), b->g.get(), axis->g.get(), 0, {}, 3, 5, 1), 0.0);
}

// ---- linear pattern ----

TEST_F(StarTermsTest, LinearPatternResidualsOfPointsAndLines) {
  Shape* x = linear_pattern(1, 0, 2);
  const double R = state.angle_scale;
  // The first number is the half-space flag h and the second the count of pattern steps between
  // the two instances. Three steps of length 2 along (1, 0) require a distance of 6, which is how
  // far B lies from A.
  const zrv2_pattern_terms three{0, 3};
  Shape* a = pt(0, 0);
  Shape* b = pt(6, 0);
  EXPECT_NEAR(zrv2_linear_pattern_residual(a->g.get(), b->g.get(), x->g.get(), three, 3, 0), 0.0, 1e-12);
  EXPECT_NEAR(zrv2_linear_pattern_residual(a->g.get(), b->g.get(), x->g.get(), three, 3, 1), 0.0, 1e-12);
  // One unit off the pattern direction. The direction equation gives R times the sine of the angle
  // between the separation (6, 1) and the pattern direction, so 3 / sqrt(37), about 0.493.
  Shape* c = pt(6, 1);
  EXPECT_NEAR(zrv2_linear_pattern_residual(a->g.get(), c->g.get(), x->g.get(), three, 3, 1), R / std::sqrt(37.0),
              1e-12);
  const zrv2_pattern_terms one{0, 1};
  Shape* la = ln(0, 0, 0, 1);
  Shape* lb = ln(2, 5, 0, 1);
  EXPECT_NEAR(zrv2_linear_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), one, 3, 0), 0.0, 1e-12);
  // In state 2 a line's index 0 selects code 3, the direction equation. Both lines run along (0,
  // 1), so its residual below is exactly zero.
  EXPECT_EQ(zrv2_linear_pattern_equation_code(la->g.get(), 2, 0), 3);
  EXPECT_EQ(zrv2_linear_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), one, 2, 0), 0.0);
}

TEST_F(StarTermsTest, LinearPatternDerivativesMatchFiniteDifferences) {
  Shape* x = linear_pattern(0.8, 0.3, 1.7);
  // Two steps of 1.7 ask for a distance of 3.4. The points and lines are placed so that they do
  // not fit the pattern, because an error in a term multiplied by the residual would not show at a
  // solution.
  const zrv2_pattern_terms t{0, 2};
  Shape* a = pt(0.2, -0.4);
  Shape* b = pt(3.1, 1.2);
  for (int i : {0, 1}) {
    zrv2_linear_pattern_derivatives(&a->ctx, &b->ctx, &x->ctx, a->g.get(), b->g.get(), x->g.get(), t, 3, i, 0);
    expect_derivatives("points, equation " + std::to_string(i), {a, b, x},
                       [&] { return zrv2_linear_pattern_residual(a->g.get(), b->g.get(), x->g.get(), t, 3, i); });
  }
  Shape* la = ln(0.5, 1, 1, 2);
  Shape* lb = ln(3, 0, 1.2, 2);
  zrv2_linear_pattern_derivatives(&la->ctx, &lb->ctx, &x->ctx, la->g.get(), lb->g.get(), x->g.get(), t, 3, 0, 0);
  expect_derivatives("lines", {la, lb, x},
                     [&] { return zrv2_linear_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), t, 3, 0); });
}

// Two curve instances whose rotations share one column turn together, so the distance along the
// pattern gives them no rotation entries; their translations keep theirs.
TEST_F(StarTermsTest, LinearPatternOfCurvesWithASharedRotationGetsNoRotationEntries) {
  Shape* x = linear_pattern(1, 0, 2);
  const zrv2_pattern_terms t{0, 1};
  Shape* a = make(std::make_unique<numeric_test::StraightCurve>(&state, context()));
  Shape* b = make(std::make_unique<numeric_test::StraightCurve>(&state, context()));
  for (int shared : {0, 1}) {
    zrv2_linear_pattern_derivatives(&a->ctx, &b->ctx, &x->ctx, a->g.get(), b->g.get(), x->g.get(), t, 3, 0, shared);
    // Along (1, 0), shifting the first instance forward shortens the distance between the two and
    // shifting the second lengthens it, hence -1 and +1. Entry 2 is the rotation, the one that the
    // shared flag must clear.
    EXPECT_DOUBLE_EQ(a->ctx.derivatives[0], -1.0) << shared;
    EXPECT_DOUBLE_EQ(b->ctx.derivatives[0], 1.0) << shared;
    if (shared != 0) {
      EXPECT_EQ(a->ctx.derivatives[2], 0.0);
      EXPECT_EQ(b->ctx.derivatives[2], 0.0);
    } else {
      EXPECT_NE(a->ctx.derivatives[2], 0.0);
      EXPECT_NE(b->ctx.derivatives[2], 0.0);
    }
  }
}

// ---- circular pattern ----

TEST_F(StarTermsTest, CircularPatternResidualsOfPointsAndLines) {
  const double R = state.angle_scale;
  const zrv2_pattern_terms one{0, 1};
  Shape* x = circular_pattern(0, 0, kPi / 2);
  Shape* a = pt(1, 0);
  Shape* b = pt(0, 1);
  EXPECT_NEAR(zrv2_circular_pattern_residual(a->g.get(), b->g.get(), x->g.get(), one, 3, 0), 0.0, 1e-12);
  EXPECT_NEAR(zrv2_circular_pattern_residual(a->g.get(), b->g.get(), x->g.get(), one, 3, 1), 0.0, 1e-12);
  // The same points against a pattern that turns clockwise. B lies a quarter turn anticlockwise
  // from A while a quarter turn clockwise is required, so the pair is half a turn off. The test
  // fixes the sign as negative: -pi * R, about -9.42.
  Shape* reversed = circular_pattern(0, 0, kPi / 2, -1);
  EXPECT_NEAR(zrv2_circular_pattern_residual(a->g.get(), b->g.get(), reversed->g.get(), one, 3, 1), -kPi * R, 1e-9);
  // A point on the centre gives no angle equation.
  Shape* c = pt(0, 0);
  // The direction from the centre to a point on the centre is undefined, so the angle equation has
  // to return zero here and not an arbitrary angle.
  EXPECT_EQ(zrv2_circular_pattern_residual(c->g.get(), b->g.get(), x->g.get(), one, 3, 1), 0.0);
  // Lines: the image direction reversed for h = 2 still satisfies the direction equation.
  Shape* la = ln(2, 0, 0, 1);
  Shape* lb = ln(0, 2, 1, 0);  // (0, 1) turned by pi/2 is (-1, 0); reversed (1, 0)
  const zrv2_pattern_terms opposite{2, 1};
  EXPECT_NEAR(zrv2_circular_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), opposite, 3, 1), 0.0, 1e-9);
  // With h = 0 the image direction (-1, 0) and the actual (1, 0) are half a turn apart. Rounding
  // can put such an angle at +pi or -pi, so only the size is compared.
  EXPECT_NEAR(std::fabs(zrv2_circular_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), one, 3, 1)), kPi * R,
              1e-9);
}

TEST_F(StarTermsTest, CircularPatternDerivativesMatchFiniteDifferences) {
  // The clockwise sense and a step of 1.1 mean that two steps ask for a turn of -2.2 radians. The
  // sense therefore enters the derivative by the step angle, which a pattern of sense 1 would not
  // reveal.
  Shape* x = circular_pattern(0.4, -0.3, 1.1, -1);
  struct Case {
    const char* name;
    int h;
  };
  for (const Case c : {Case{"h 0", 0}, Case{"h 2", 2}}) {
    const zrv2_pattern_terms t{c.h, 2};
    Shape* a = pt(2, 1);
    Shape* b = pt(-1, 2.5);
    for (int i : {0, 1}) {
      zrv2_circular_pattern_derivatives(&a->ctx, &b->ctx, &x->ctx, a->g.get(), b->g.get(), x->g.get(), t, 3, i);
      expect_derivatives(std::string("points ") + c.name + " equation " + std::to_string(i), {a, b, x},
                         [&] { return zrv2_circular_pattern_residual(a->g.get(), b->g.get(), x->g.get(), t, 3, i); });
    }
    Shape* la = ln(1, 2, 1, 0.2);
    Shape* lb = ln(-2, 0.5, 0.3, 1);
    for (int i : {0, 1}) {
      zrv2_circular_pattern_derivatives(&la->ctx, &lb->ctx, &x->ctx, la->g.get(), lb->g.get(), x->g.get(), t, 3, i);
      expect_derivatives(std::string("lines ") + c.name + " equation " + std::to_string(i), {la, lb, x},
                         [&] { return zrv2_circular_pattern_residual(la->g.get(), lb->g.get(), x->g.get(), t, 3, i); });
    }
  }
}

TEST_F(StarTermsTest, PatternSecondDerivativesMatchDifferencesOfTheFirst) {
  // Linear pattern: points (codes 0 and 1) and lines (code 2, and code 3 with no curvature).
  {
    Shape* x = linear_pattern(0.8, 0.3, 1.7);
    const zrv2_pattern_terms t{0, 2};
    Shape* a = pt(0.2, -0.4);
    Shape* b = pt(3.1, 1.2);
    Shape* la = ln(0.5, 1, 1, 2);
    Shape* lb = ln(3, 0, 1.2, 2);
    const struct {
      const char* name;
      Shape *a, *b;
      int i;
    } cases[] = {{"points, distance along", a, b, 0},
                 {"points, direction", a, b, 1},
                 {"lines, shift", la, lb, 0},
                 {"lines, direction", la, lb, 1}};
    for (const auto& c : cases) {
      Blocks h;
      zrv2_linear_pattern_second_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), t,
                                             3, c.i, h.aa, h.bb, h.xx, h.ab, h.ax, h.bx);
      expect_blocks(std::string("linear ") + c.name, {c.a, c.b, x}, h, [&] {
        zrv2_linear_pattern_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), t, 3,
                                        c.i, 0);
      });
    }
  }
  // Circular pattern, turning clockwise: points (codes 0 and 1) and lines for both half spaces.
  {
    Shape* x = circular_pattern(0.4, -0.3, 1.1, -1);
    Shape* a = pt(2, 1);
    Shape* b = pt(-1, 2.5);
    Shape* la = ln(1, 2, 1, 0.2);
    Shape* lb = ln(-2, 0.5, 0.3, 1);
    const struct {
      const char* name;
      Shape *a, *b;
      int h, i;
    } cases[] = {{"points, distance", a, b, 0, 0},
                 {"points, angle", a, b, 0, 1},
                 {"lines, distance", la, lb, 0, 0},
                 {"lines, distance h 2", la, lb, 2, 0},
                 {"lines, direction", la, lb, 0, 1}};
    for (const auto& c : cases) {
      const zrv2_pattern_terms t{c.h, 2};
      Blocks h;
      // No context is passed for the pattern here, unlike in the first-derivative call below. The
      // pattern has three freedoms, so expect_blocks also checks the rows and columns of the step
      // angle in the X blocks.
      zrv2_circular_pattern_second_derivatives(&c.a->ctx, &c.b->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), t, 3, c.i,
                                               h.aa, h.bb, h.xx, h.ab, h.ax, h.bx);
      expect_blocks(std::string("circular ") + c.name, {c.a, c.b, x}, h, [&] {
        zrv2_circular_pattern_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), t, 3,
                                          c.i);
      });
    }
  }
}

// Moving an instance and the pattern centre together changes neither a distance to the centre nor
// an angle about it, so A-A + A-X and B-B + B-X vanish entry by entry; the angle's blocks carry the
// rotation scale R, the distance's do not. Two mirrored points have curvature only in the axis's turn.
TEST_F(StarTermsTest, PatternBlocksCancelAgainstTheCentreAndScaleWithR) {
  Shape* x = circular_pattern(0.4, -0.3, 1.1, -1);
  Shape* a = pt(2, 1);
  Shape* b = pt(-1, 2.5);
  const zrv2_pattern_terms t{0, 2};
  for (int code : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    Blocks at3, at6;
    zrv2_circular_pattern_second_derivatives(&a->ctx, &b->ctx, a->g.get(), b->g.get(), x->g.get(), t, 3, code, at3.aa,
                                             at3.bb, at3.xx, at3.ab, at3.ax, at3.bx);
    // The scale is changed in place between two otherwise equal calls and put back before the next
    // pass, so that each code starts from R = 3. Doubling R should double the angle blocks and
    // leave the distance blocks as they were, which is what ratio expresses.
    state.angle_scale = 6.0;
    zrv2_circular_pattern_second_derivatives(&a->ctx, &b->ctx, a->g.get(), b->g.get(), x->g.get(), t, 3, code, at6.aa,
                                             at6.bb, at6.xx, at6.ab, at6.ax, at6.bx);
    state.angle_scale = 3.0;
    const double ratio = code == 1 ? 2.0 : 1.0;
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(at3.aa[j][k] + at3.ax[j][k], 0.0, 1e-12);
        EXPECT_NEAR(at3.bb[j][k] + at3.bx[j][k], 0.0, 1e-12);
        // Each equation combines a term of A and the centre with a term of B and the centre. No
        // term contains both instances, so their mixed block is exactly zero.
        EXPECT_EQ(at3.ab[j][k], 0.0);
        EXPECT_NEAR(at6.aa[j][k], ratio * at3.aa[j][k], 1e-12);
        EXPECT_NEAR(at6.xx[j][k], ratio * at3.xx[j][k], 1e-12);
        EXPECT_NEAR(at6.bx[j][k], ratio * at3.bx[j][k], 1e-12);
      }
    // Guards against an empty pass: blocks full of zeros would satisfy all the sums and ratios
    // above.
    EXPECT_GT(std::fabs(at3.aa[0][0]) + std::fabs(at3.aa[0][1]), 1e-3);
  }
  Shape* axis = ln(1, 0.5, 1, 2);
  Blocks mirror;
  zrv2_symmetry_second_derivatives(&a->ctx, &b->ctx, &axis->ctx, a->g.get(), b->g.get(), axis->g.get(), 0,
                                   ZRV2_vector_2d(0, 0), 3, 0, 1, mirror.aa, mirror.bb, mirror.xx, mirror.ab, mirror.ax,
                                   mirror.bx);
  for (int p = 0; p < 3; ++p)
    for (int q = p; q < 3; ++q)
      for (int j = 0; j < 7; ++j)
        for (int k = 0; k < 7; ++k) {
          // Marks the entries that may be nonzero: the axis's turn against a point's x or y, and
          // the turn against itself. The other entries over the full 7 by 7 range must be zero,
          // including the axis's offset against its turn. Since q starts at p, the stored blocks
          // are visited without their transposes.
          const bool turn = (q == 2 && k == 1 && (p < 2 ? j < 2 : j == 1));
          if (!turn) {
            EXPECT_EQ(mirror.at(p, q, j, k), 0.0) << p << "/" << q << " " << j << k;
          }
        }
  EXPECT_NE(mirror.xx[1][1], 0.0);
  EXPECT_NE(mirror.ax[0][1], 0.0);
  EXPECT_NE(mirror.bx[1][1], 0.0);
}

// Covers the configurations where a length that curvature divides by becomes zero. An instance on
// the centre has no angle about it, and two coinciding instances have no direction between them.
// The blocks are expected to stay at zero there and not turn into infinities or NaN, which would
// also fail these comparisons.
TEST_F(StarTermsTest, APatternInstanceOnTheCentreOrOnTheOtherGivesNoCurvature) {
  Shape* x = circular_pattern(0.4, -0.3, 1.1);
  Shape* centre = pt(0.4, -0.3);
  Shape* b = pt(-1, 2.5);
  const zrv2_pattern_terms t{0, 2};
  Blocks angle;
  zrv2_circular_pattern_second_derivatives(&centre->ctx, &b->ctx, centre->g.get(), b->g.get(), x->g.get(), t, 3, 1,
                                           angle.aa, angle.bb, angle.xx, angle.ab, angle.ax, angle.bx);
  Blocks distance;
  zrv2_circular_pattern_second_derivatives(&centre->ctx, &b->ctx, centre->g.get(), b->g.get(), x->g.get(), t, 3, 0,
                                           distance.aa, distance.bb, distance.xx, distance.ab, distance.ax,
                                           distance.bx);
  Shape* line = linear_pattern(1, 0, 2);
  Shape* same = pt(-1, 2.5);
  Blocks direction;
  zrv2_linear_pattern_second_derivatives(&b->ctx, &same->ctx, &line->ctx, b->g.get(), same->g.get(), line->g.get(), t,
                                         3, 1, direction.aa, direction.bb, direction.xx, direction.ab, direction.ax,
                                         direction.bx);
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
          EXPECT_EQ(angle.at(p, q, j, k), 0.0);
          EXPECT_EQ(direction.at(p, q, j, k), 0.0);
          // The instance at the centre has no distance curvature; the other keeps its own.
          if (p == 0 || q == 0 || (p == 2 && q == 2)) {
            EXPECT_EQ(distance.at(p, q, j, k), 0.0);
          }
        }
  EXPECT_NE(distance.bb[0][0], 0.0);
}

// ---- midpoint star and symmetry axis ----

TEST_F(StarTermsTest, SymmetryAxisOfPointsAndLines) {
  struct Case {
    const char* name;
    Shape* a;
    Shape* b;
    int mode;
    double px, py, dx, dy;
  };
  // For lines along (1, 0) and (0, 1) the mode picks one of two perpendicular bisectors: mode 1
  // gives (-r, r), the second direction minus the first, and mode 0 gives (r, r), their sum. For
  // points the direction is the separation turned clockwise, so (2, 0) gives (0, -1). Coincident
  // points are expected to yield (0, -1) as well.
  const double r = 1 / std::sqrt(2.0);
  const Case cases[] = {
      {"points along x", pt(0, 0), pt(2, 0), 0, 1, 0, 0, -1},
      {"points along y", pt(0, 0), pt(0, 2), 0, 0, 1, 1, 0},
      {"coincident points", pt(1, 1), pt(1, 1), 0, 1, 1, 0, -1},
      {"crossing lines, mode 1", ln(0, 0, 1, 0), ln(0, 0, 0, 1), 1, 0, 0, -r, r},
      {"crossing lines, other mode", ln(0, 0, 1, 0), ln(0, 0, 0, 1), 0, 0, 0, r, r},
      {"parallel lines", ln(0, 0, 1, 0), ln(0, 2, 1, 0), 1, 0, 1, 1, 0},
      {"anti-parallel lines", ln(0, 0, 1, 0), ln(0, 2, -1, 0), 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    ZRV2_vector_2d p, d;
    // A failed assertion ends the test here, since p and d below have no meaning without an axis.
    ASSERT_TRUE(zrv2_symmetry_axis(c.a->g.get(), c.b->g.get(), c.mode, p, d)) << c.name;
    EXPECT_NEAR(d.x, c.dx, 1e-12) << c.name;
    EXPECT_NEAR(d.y, c.dy, 1e-12) << c.name;
    // The axis point may lie anywhere on the axis for parallel lines: compare the line, not the point.
    EXPECT_NEAR((p.x - c.px) * d.y - (p.y - c.py) * d.x, 0.0, 1e-12) << c.name;
  }
}

TEST_F(StarTermsTest, MidpointStarResidualAndDerivatives) {
  Shape* a = pt(0, 0);
  Shape* b = pt(2, 0);
  EXPECT_NEAR(zrv2_midstar_residual(a->g.get(), b->g.get(), pt(1, 5)->g.get(), 0), 0.0, 1e-12);
  // The axis of (0, 0) and (2, 0) passes through (1, 0) along (0, -1). The point (3, 0) is offset
  // by (2, 0), whose cross product with that direction is 2 * -1 = -2, so the sign tells the side
  // of the axis.
  EXPECT_NEAR(zrv2_midstar_residual(a->g.get(), b->g.get(), pt(3, 0)->g.get(), 0), -2.0, 1e-12);
  Shape* x = pt(0.7, 2.2);
  Shape* c = pt(-0.5, 0.4);
  zrv2_midstar_derivatives(&a->ctx, &c->ctx, &x->ctx, a->g.get(), c->g.get(), x->g.get(), 0);
  expect_derivatives("points", {a, c, x}, [&] { return zrv2_midstar_residual(a->g.get(), c->g.get(), x->g.get(), 0); });
  for (int mode : {0, 1}) {
    Shape* la = ln(0.5, 1, 1, 0.4);
    Shape* lb = ln(-1, 2, 0.3, 1);
    zrv2_midstar_derivatives(&la->ctx, &lb->ctx, &x->ctx, la->g.get(), lb->g.get(), x->g.get(), mode);
    expect_derivatives("crossing lines mode " + std::to_string(mode), {la, lb, x},
                       [&] { return zrv2_midstar_residual(la->g.get(), lb->g.get(), x->g.get(), mode); });
  }
}

TEST_F(StarTermsTest, MidpointStarSecondDerivativesMatchDifferencesOfTheFirst) {
  Shape* x = pt(0.7, 2.2);
  struct Case {
    const char* name;
    Shape* a;
    Shape* b;
    int mode;
  };
  const Case cases[] = {
      {"points", pt(0.2, -0.3), pt(-0.5, 0.4), 0},
      {"crossing lines, mode 1", ln(0.5, 1, 1, 0.4), ln(-1, 2, 0.3, 1), 1},
      {"crossing lines, other mode", ln(0.5, 1, 1, 0.4), ln(-1, 2, 0.3, 1), 0},
  };
  const double h = 1e-6;
  for (const Case& c : cases) {
    // There is no block for X with itself: while A and B stay put the axis is fixed, and the
    // signed distance of a point from a fixed line is linear in the point.
    zrv2_hessian_block haa = {}, hbb = {}, hab = {}, hax = {}, hbx = {};
    zrv2_midstar_second_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), c.mode, haa,
                                    hbb, hab, hax, hbx);
    // Column u of the block of (row shape, column shape) against differences of row shape's entries.
    const auto check = [&](const char* block, Shape* rows, Shape* cols, zrv2_hessian_block& m) {
      for (int u = 0; u < 2; ++u) {
        move(cols, u, h);
        zrv2_midstar_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), c.mode);
        // Both entries are taken out before the second kernel run overwrites the context. For the
        // A-A and B-B blocks the moved shape and the one being read are the same.
        const double up[2] = {rows->ctx.derivatives[0], rows->ctx.derivatives[1]};
        move(cols, u, -2.0 * h);
        zrv2_midstar_derivatives(&c.a->ctx, &c.b->ctx, &x->ctx, c.a->g.get(), c.b->g.get(), x->g.get(), c.mode);
        const double down[2] = {rows->ctx.derivatives[0], rows->ctx.derivatives[1]};
        move(cols, u, h);
        for (int s = 0; s < 2; ++s)
          EXPECT_NEAR(m[s][u], (up[s] - down[s]) / (2.0 * h), 1e-5)
              << c.name << " block " << block << " (" << s << ", " << u << ")";
      }
    };
    check("A-A", c.a, c.a, haa);
    check("B-B", c.b, c.b, hbb);
    check("A-B", c.a, c.b, hab);
    check("A-X", c.a, x, hax);
    check("B-X", c.b, x, hbx);
  }
}

TEST_F(StarTermsTest, PlacementsOnSymmetryAxes) {
  Shape* g = pt(5, 7);
  // Axes x = 1 (of (0, 0), (2, 0)) and y = 3 (of (0, 2), (0, 4)) cross at (1, 3).
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_move_to_axes_intersection(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, pt(0, 2)->g.get(),
                                           pt(0, 4)->g.get(), 0, t),
            2);
  // The transform carries a displacement, not a target: from (5, 7) to the crossing at (1, 3) is
  // (-4, -4).
  EXPECT_NEAR(t.tx, -4.0, 1e-12);
  EXPECT_NEAR(t.ty, -4.0, 1e-12);
  // Parallel axes leave the transform alone.
  ZRV2_transform_2d u;
  // The second pair has the axis x = 2, parallel to x = 1, so there is no crossing. The result is
  // then 0, in contrast to the 2 expected when a placement exists.
  EXPECT_EQ(zrv2_move_to_axes_intersection(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, pt(0, 5)->g.get(),
                                           pt(4, 5)->g.get(), 0, u),
            0);
  EXPECT_EQ(u.tx, 0.0);
  EXPECT_EQ(u.ty, 0.0);
  // The foot on the axis x = 1.
  ZRV2_transform_2d w;
  EXPECT_EQ(zrv2_move_point_onto_axis(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), w), 2);
  // The foot of (5, 7) on x = 1 is (1, 7), so the point moves in x alone.
  EXPECT_NEAR(w.tx, -4.0, 1e-12);
  EXPECT_NEAR(w.ty, 0.0, 1e-12);
}

TEST_F(StarTermsTest, PlacementAgainstASymmetryAxisWithASecondRecord) {
  // G on the axis x = 1 of (0, 0) and (2, 0), at 5 from (1, 0): (1, 5) or (1, -5).
  Shape* g = pt(5, 7);
  Shape* q = pt(1, 0);
  ZRV2_resolve_record second(g->g.get(), q->g.get(), nullptr, 1, 5.0, nullptr);
  for (int translate_only : {0, 1}) {
    ZRV2_transform_2d t;
    EXPECT_EQ(
        zrv2_place_against_axis(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, &second, 1, t, translate_only), 2)
        << translate_only;
    const double x = 5.0 + t.tx, y = 7.0 + t.ty;
    EXPECT_NEAR(x, 1.0, 1e-9) << translate_only;
    // Both places at distance 5 satisfy the two conditions, so the test accepts either by
    // comparing the size of y. It does not pin down which of them the placement picks.
    EXPECT_NEAR(std::fabs(y), 5.0, 1e-9) << translate_only;
  }
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_place_against_axis(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, nullptr, 1, t, 0), 0);
  // Three reference classes have no placement of their own.
  EXPECT_EQ(zrv2_triple_class_dispatch(t, g->g.get(), q->g.get(), ln(0, 0, 1, 0)->g.get(), 0, 0, 0), 0);
  EXPECT_EQ(t.tx, 0.0);
  ZRV2_vector_2d p;
  EXPECT_NEAR(zrv2_line_point_into(ln(0, 3, 1, 0)->g.get(), p, 1).y, 3.0, 1e-12);
}

// The placement by the reference class of the axis record: the axis is a line, so the point goes to
// where the axis meets what the second record asks, whether its reference is a point or a line.
TEST_F(StarTermsTest, PlacementAgainstASymmetryAxisByReferenceClass) {
  struct Case {
    const char* name;
    bool line_reference;  // else a point at (1, 0)
    double value;
    double y1, y2;  // the two places on the axis x = 1
  };
  const Case cases[] = {
      {"at 5 from the point (1, 0)", false, 5.0, 5.0, -5.0},
      {"at 2 from the line y = 3", true, 2.0, 1.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape* g = pt(5, 7);
    // For the line y = 3 a distance of 2 allows y = 1 or y = 5 on the axis, and for the point (1,
    // 0) a distance of 5 allows y = 5 or y = -5. The same record constructor serves both kinds of
    // reference.
    Shape* q = c.line_reference ? ln(0, 3, 1, 0) : pt(1, 0);
    ZRV2_resolve_record second(g->g.get(), q->g.get(), nullptr, 1, c.value, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_against_axis_by_class(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, &second, 1, t), 2);
    const double x = 5.0 + t.tx, y = 7.0 + t.ty;
    EXPECT_NEAR(x, 1.0, 1e-9);
    EXPECT_TRUE(std::fabs(y - c.y1) < 1e-9 || std::fabs(y - c.y2) < 1e-9) << y;
  }
  // Two crossing lines have the bisector of the mode as their axis: y = x for lines along (1, 0)
  // and (0, 1) through the origin; the point goes there at 2 from the x axis.
  Shape* g = pt(4, 1);
  ZRV2_resolve_record second(g->g.get(), ln(0, 0, 1, 0)->g.get(), nullptr, 1, 2.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(
      zrv2_place_against_axis_by_class(g->g.get(), ln(0, 0, 1, 0)->g.get(), ln(0, 0, 0, 1)->g.get(), 0, &second, 1, t),
      2);
  const double x = 4.0 + t.tx, y = 1.0 + t.ty;
  // The bisector y = x at 2 from the x axis allows (2, 2) or (-2, -2), so x must equal y and the
  // size of y must be 2.
  EXPECT_NEAR(x, y, 1e-9);
  EXPECT_NEAR(std::fabs(y), 2.0, 1e-9);
  // No second record, or an axis reference of another class: nothing placed.
  ZRV2_transform_2d u;
  EXPECT_EQ(zrv2_place_against_axis_by_class(g->g.get(), pt(0, 0)->g.get(), pt(2, 0)->g.get(), 0, nullptr, 1, u), 0);
  // A linear pattern is not a reference that the placement by class can use, so the result is 0
  // even though a usable second record is supplied. The zero translation checked below covers this
  // call and the one without a second record, as both write to u.
  ZRV2_resolve_record pattern_first(g->g.get(), linear_pattern(1, 0, 2)->g.get(), nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(zrv2_place_by_reference_class(&pattern_first, &second, 1, u), 0);
  EXPECT_EQ(u.tx, 0.0);
  EXPECT_EQ(u.ty, 0.0);
}

TEST_F(StarTermsTest, AngledCircularPatternResidual) {
  const double tol = 1e-9;
  struct Case {
    const char* name;
    double required;
    int turned;
    int steps;
    double v;
    double expected;
  };
  // The residual compares the required angle with steps times v. Two steps of pi / 3 meet 2 pi / 3
  // exactly, and the turned flag shifts the same case by half a turn, with the sign fixed at -pi.
  // Four quarter turns add up to 2 pi, which must count as 0, so whole turns are removed.
  const Case cases[] = {
      {"two steps of pi/3", 2 * kPi / 3, 0, 2, kPi / 3, 0.0},
      {"turned by pi", 2 * kPi / 3, 1, 2, kPi / 3, -kPi},
      {"four quarter turns", 0.0, 0, 4, kPi / 2, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(zrv2_angled_pattern_residual(c.required, c.turned, c.steps, c.v, 1.0, tol), c.expected, 1e-9) << c.name;
}

}  // namespace
