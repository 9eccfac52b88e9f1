#pragma once
// Measures of one edge of a closed profile loop: its length, the area it sweeps about a reference
// point and a stretch measure along a direction. Lines and circle arcs in closed form; other curves
// by Gauss-Legendre quadrature split at knots and discontinuities and refined by halving (at most 20
// levels). All measures use the curve's current (transformed) position. The integrator holds the
// quadrature tables of its context (not owned) and the settings of the measure under way.

#include <vector>

#include "foundation/values/vector_2d.h"
#include "interface/tolerances.h"

struct ZRV2_gauss_legendre_tables;
class ZRV2_geometry;

class ZRV2_loop_segment_integrator {
 public:
  static constexpr int kMaxDepth = 20;
  // Refinement tolerance of an integrator before its first measure sets one.
  static constexpr double kInitialTolerance = 1e-13;
  enum Mode { kNone = 0, kLength = 1, kArea = 2, kStretch = 3 };

  explicit ZRV2_loop_segment_integrator(const ZRV2_gauss_legendre_tables* tables) : tables_(tables) {}

  // The sub-interval [lower, upper] mapped onto [-1, 1]: scale 2 / (upper - lower), offset
  // (lower + upper) / (lower - upper).
  void set_interval(double lower, double upper);
  // The curve and settings of a measure; the reference point is the area's (null keeps the origin).
  void configure(ZRV2_geometry* curve, int order, int mode, double tolerance, const ZRV2_vector_2d* reference);
  // Sets the stretch frame (a point and a unit direction).
  void set_frame(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction);
  // The quadrature of the current sub-interval; false when no curve is set.
  bool integrate_current(double& value);
  // The integrand at node x of [-1, 1]; the first node is evaluated from its upper side.
  double value_at(double x, bool first_node);
  // Halves [lower, upper] until the halves agree with the estimate within the tolerance; false when
  // a quadrature fails or 20 levels pass without agreement (the value is the sum reached).
  bool refine(double estimate, double lower, double upper, int depth, double& value);
  // Inner split parameters of [a, b] (knots of a spline, discontinuities of other curves), ascending,
  // without near-duplicates; a periodic curve's candidates are moved by whole periods into the range.
  // `out` keeps its capacity, so a reused list does not allocate once it has grown.
  void split_points(ZRV2_geometry* curve, double a, double b, std::vector<double>& out);
  // One measure over [a, b] with the given mode, order and tolerance, piece by piece between the
  // split points; false when a piece failed (the value is still the sum). The reference point is the
  // area's (null keeps the one set). The split list is the integrator's own and is reused.
  bool measure(ZRV2_geometry* curve, double a, double b, int mode, int order, bool skip_refinement, double tolerance,
               double& value, const ZRV2_vector_2d* reference = nullptr);
  // Stretch of the straight edge from start to end along the frame direction, which the integrator
  // keeps: with d = start - end, 0 when |d| is below the line's current linear tolerance, else
  // (d . d_perp) / |d|, d_perp = d - (d . u) u. Always true.
  bool line_stretch(ZRV2_geometry* line, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end,
                    const ZRV2_vector_2d& frame_point, const ZRV2_vector_2d& frame_direction, double& value);

  const ZRV2_vector_2d& frame_direction() const { return direction_; }

 private:
  const ZRV2_gauss_legendre_tables* tables_;  // not owned
  int order_ = 3;
  int mode_ = kNone;
  ZRV2_geometry* curve_ = nullptr;
  double lower_ = 0.0;
  double upper_ = 0.0;
  double scale_ = 1.0;
  double offset_ = 1.0;
  ZRV2_vector_2d reference_;
  ZRV2_vector_2d frame_point_;
  ZRV2_vector_2d direction_{1.0, 0.0};
  double tolerance_ = kInitialTolerance;
  // The zero-speed threshold of the stretch measure.
  double linear_tolerance_ = zrv2_tolerance::kDefaultLinearResolution;
  std::vector<double> cuts_;  // split list of the measure under way; its capacity is kept
};

// Curve measures (lengths by mode 1, areas about a reference point by mode 2, stretch along the frame
// direction by mode 3); 1 on success.
int zrv2_curve_segment_length(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                              double& length, double tolerance, double minimum_interval);
int zrv2_curve_segment_area(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                            const ZRV2_vector_2d& reference, double& area, double tolerance);
int zrv2_curve_segment_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                               const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, double& value,
                               double tolerance);

// Measures of a curve edge over [a, b] built on its length A (zrv2_curve_segment_length with the
// tolerance and minimum interval) and its chord c = C(b) - C(a), along the unit frame direction u;
// the tolerance argument is also the zero threshold for A and |c| (value 0 below it). False when the
// length (or, for the area stretch, the swept area) fails; the value is then 0.
//   arc stretch:   (c . c_perp) / |c| x (A / |c|) + (A - |c|)
//   arc excess:    A - |c|
//   chord stretch: (1 - ((c . u) / |c|)^2) A
//   area stretch:  (c . c_perp) / |c| x (S / |c|), S the area swept about the chord's midpoint, 0 when
//                  |S| is below the tolerance
bool zrv2_curve_arc_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                            const ZRV2_vector_2d& frame_point, const ZRV2_vector_2d& frame_direction, double& value,
                            double tolerance, double minimum_interval);
bool zrv2_curve_arc_excess(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                           const ZRV2_vector_2d& frame_point, const ZRV2_vector_2d& frame_direction, double& value,
                           double tolerance, double minimum_interval);
bool zrv2_curve_chord_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                              const ZRV2_vector_2d& frame_point, const ZRV2_vector_2d& frame_direction, double& value,
                              double tolerance, double minimum_interval);
bool zrv2_curve_area_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                             const ZRV2_vector_2d& frame_point, const ZRV2_vector_2d& frame_direction, double& value,
                             double tolerance, double minimum_interval);

// Closed forms on a circle (centre and radius from the geometry, transformed): the arc runs
// counter-clockwise from start to end, the end angle wrapped by 2 pi when below the start's.
bool zrv2_arc_length_between_points(ZRV2_geometry* circle, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end,
                                    double& length);
bool zrv2_arc_sector_area(ZRV2_geometry* circle, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end,
                          const ZRV2_vector_2d& reference, double& area);
bool zrv2_arc_segment_area(ZRV2_geometry* circle, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end, double& area);
bool zrv2_line_area(const ZRV2_vector_2d& start, const ZRV2_vector_2d& end, const ZRV2_vector_2d& reference,
                    double& area);
bool zrv2_chord_length(const ZRV2_vector_2d& start, const ZRV2_vector_2d& end, double& length);
// Stretch of a straight edge along the unit direction u: (d . d_perp) / |d|, 0 below tolerance.
bool zrv2_line_stretch(const ZRV2_vector_2d& start, const ZRV2_vector_2d& end, const ZRV2_vector_2d& u,
                       double tolerance, double& value);
// Arc stretch and excess of a circle arc (A the arc length, c the chord): 0 when A or |c| is below
// the tolerance; else (c . c_perp) / |c| x (A / |c|) + (A - |c|), and A - |c|.
bool zrv2_arc_stretch(ZRV2_geometry* circle, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end,
                      const ZRV2_vector_2d& u, double tolerance, double& value);
bool zrv2_arc_excess(ZRV2_geometry* circle, const ZRV2_vector_2d& start, const ZRV2_vector_2d& end, double tolerance,
                     double& value);
// a + tol < x < b - tol.
bool zrv2_strictly_inside(double a, double b, double tolerance, double x);
// Moves x by whole periods into [a + tol, b - tol]; false when impossible.
bool zrv2_wrap_into_open_range(double a, double b, double period, double tolerance, double& x);
