// Curve-length dimensions solved through the interface: the dimension's two help parameters start
// away from the wanted length and the solve moves them; the test measures the length between the
// reported parameters with its own quadrature.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <vector>
#include <algorithm>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// Tests arc-length dimensions on two curves that are fixed in place, an ellipse and a rigid cubic
// spline, so the length can be met only by moving the two parameters. Each test builds a System,
// adds and fixes one curve, starts the dimension's parameters too close together and evaluates
// once. It then reads the parameters back from the FakeDimension and integrates the curve's speed
// between them with its own formulas.
constexpr double kPi = 3.141592653589793;

// Composite Simpson rule with weights 1, 4, 2, ..., 4, 1, so panels must be even and above zero.
// With b below a the result is negative, which is why callers sort their limits.
double simpson(const std::function<double(double)>& f, double a, double b, int panels = 20000) {
  const double h = (b - a) / panels;
  double sum = f(a) + f(b);
  for (int i = 1; i < panels; ++i) sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// The ellipse the application holds: centre (2, 1), major axis along (0.6, 0.8), radii 4 and 1.5.
constexpr double kCentre[2] = {2.0, 1.0};
constexpr double kAxis[2] = {0.6, 0.8};
constexpr double kMajor = 4.0;
constexpr double kMinor = 1.5;

// These four callbacks ignore their argument, so the ellipse's shape comes from the constants and
// not from the FakeGeometry's coordinates.
void centre(double* p, void*) {
  p[0] = kCentre[0];
  p[1] = kCentre[1];
}
void axis(double* d, void*) {
  d[0] = kAxis[0];
  d[1] = kAxis[1];
}
double major(void*) { return kMajor; }
double minor(void*) { return kMinor; }

struct System {
  System() {
    // Built in the struct's own aligned buffer, so it is ended with ZRV_delete_dimension_system
    // and not with delete.
    h = new (memory) ZRV_dimension_system(nullptr);
    app.table().ellipse_center = centre;
    app.table().ellipse_direction = axis;
    app.table().ellipse_major_radius = major;
    app.table().ellipse_minor_radius = minor;
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  // Runs before the members are destroyed, so app and memory still exist while the system is torn
  // down.
  ~System() { ZRV_delete_dimension_system(h); }
  // A copy would hold the same h and delete the system twice.
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// Cubic B-spline with clamped uniform knots: point by de Boor's algorithm, written here for the check.
struct Cubic {
  std::vector<double> knots;
  std::vector<double> xy;  // control points, x y pairs
  double point(double u, int c) const {
    const int p = 3;
    const int n = static_cast<int>(xy.size() / 2);
    // k becomes the knot span holding u, capped at n - 1 so the end of the curve uses the last
    // non-empty span. With knots 0,0,0,0,1,2,3,3,3,3 and u = 1.2, k stops at 4 and control points
    // 1 to 4 are blended.
    int k = p;
    while (k < n - 1 && u >= knots[static_cast<size_t>(k + 1)]) ++k;
    double d[4];
    for (int j = 0; j <= p; ++j) d[j] = xy[static_cast<size_t>(2 * (j + k - p) + c)];
    // j runs downwards because d[j - 1] must still hold the previous round's value.
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const double lo = knots[static_cast<size_t>(j + k - p)];
        const double hi = knots[static_cast<size_t>(j + 1 + k - r)];
        const double alpha = (u - lo) / (hi - lo);
        d[j] = (1.0 - alpha) * d[j - 1] + alpha * d[j];
      }
    return d[p];
  }
  double speed(double u) const {
    // Central difference; just past either end, point() extends the end span's polynomial, so no
    // special case is needed.
    const double h = 1e-6;
    return std::hypot(point(u + h, 0) - point(u - h, 0), point(u + h, 1) - point(u - h, 1)) / (2.0 * h);
  }
  double length(double a, double b) const {
    double sum = 0.0;
    // Integrates span by span, as the speed is smooth only between knots. From 0.3 to 1.2 it adds
    // 0.3 to 1 and 1 to 1.2; repeated knots give empty pieces and are skipped.
    for (size_t j = 1; j < knots.size(); ++j) {
      const double s = std::max(a, knots[j - 1]), e = std::min(b, knots[j]);
      if (e > s) sum += simpson([this](double u) { return speed(u); }, s, e, 4000);
    }
    return sum;
  }
};

// The help parameters the application holds for a dimension (the solver's updates are stored there).
void last_parameters(const zrv_test::FakeDimension* d, double out[2]) {
  out[0] = d->parameters[0];
  out[1] = d->parameters[1];
}

}  // namespace

TEST(CurveLengthSketch, EllipseArcLengthDimensionMovesItsParameters) {
  System s;
  zrv_test::FakeGeometry* const g = s.app.add_point(0, 0, "ellipse");
  g->type = ZRV_ELLIPSE;
  ZRV2_g_node* const ellipse = ZRV_add_g(s.h, g);
  ASSERT_NE(ellipse, nullptr);
  ZRV_fix(s.h, ellipse);
  // Speed of (a cos t, b sin t); centre and axis direction do not affect length.
  const auto speed = [](double t) { return std::hypot(kMajor * std::sin(t), kMinor * std::cos(t)); };
  const double wanted = 5.0;
  zrv_test::FakeDimension* const length = s.app.add_dimension(ZRV_CURVE_LENGTH, wanted, g, g, "length");
  length->has_parameters = true;
  length->parameters[0] = 0.4;
  length->parameters[1] = 1.1;  // far short of the wanted length
  // The speed never exceeds 4, so the starting arc is at most 0.7 * 4 = 2.8 long.
  ASSERT_GT(wanted - simpson(speed, 0.4, 1.1), 2.0);
  ASSERT_NE(ZRV_add_d(s.h, length, ellipse, ellipse), nullptr);
  ZRV2_g_node* all[] = {ellipse};
  const int result = ZRV_evaluate(s.h, 1, all, ZRV_STANDARD_SOLVE);
  EXPECT_NE(result, ZRV_NOT_EVAL);
  double t[2];
  last_parameters(length, t);
  ASSERT_FALSE(s.app.parameter_reports.empty());
  // Either parameter may end up the larger.
  const double lo = std::min(t[0], t[1]), hi = std::max(t[0], t[1]);
  EXPECT_NEAR(simpson(speed, lo, hi), wanted, 1e-7) << t[0] << " " << t[1];
}

TEST(CurveLengthSketch, SplineArcLengthDimensionMovesItsParameters) {
  System s;
  Cubic c;
  c.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  // Six control points of degree 3 need 6 + 3 + 1 = 10 knots.
  c.xy = {0, 0, 1, 2, 3, 2.5, 4, 0, 6, -1, 7, 1};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_RIGID;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 6;
  r.cp_vectors = c.xy.data();
  r.knots = c.knots.data();
  zrv_test::FakeGeometry* const g = s.app.add_point(0, 0, "spline");
  g->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(s.h, g, &r, &status);
  ASSERT_NE(spline, nullptr) << status;
  ZRV_fix(s.h, spline);
  const double wanted = 4.0;
  zrv_test::FakeDimension* const length = s.app.add_dimension(ZRV_CURVE_LENGTH, wanted, g, g, "length");
  length->has_parameters = true;
  length->parameters[0] = 0.3;
  length->parameters[1] = 1.2;
  ASSERT_GT(wanted - c.length(0.3, 1.2), 1.5);  // the stretch must grow past a knot
  ASSERT_NE(ZRV_add_d(s.h, length, spline, spline), nullptr);
  ZRV2_g_node* all[] = {spline};
  const int result = ZRV_evaluate(s.h, 1, all, ZRV_STANDARD_SOLVE);
  EXPECT_NE(result, ZRV_NOT_EVAL);
  double t[2];
  last_parameters(length, t);
  ASSERT_FALSE(s.app.parameter_reports.empty());
  const double lo = std::min(t[0], t[1]), hi = std::max(t[0], t[1]);
  // Looser than the ellipse's 1e-7, since the speed here is a finite difference and not a closed
  // form.
  EXPECT_NEAR(c.length(lo, hi), wanted, 1e-6) << t[0] << " " << t[1];
}
