// One table over the row classes: for each row, at a few generic configurations, every Jacobian
// entry the row writes is compared with the central difference of the row's own residuals when the
// column is stepped the way a Newton step moves it (the subdiagram's apply_step, which moves the
// geometry and the rows' help parameters alike). A row whose residual and derivative disagree
// makes Newton stall or wander, so a mismatch here is a fault in the row.
//
// Row classes not in the table and why:
// - scale row: a bare pair of scale columns with a constant Jacobian and no residual to differ.
// - inequality and non-linear equation rows: their residual comes from the application's callbacks
//   (bounds, evaluated expressions), which the stand-in application answers with constants.
// - dependence and control-point dependence rows: they chain other rows' derivatives through a
//   dependent geometry refreshed by the manager's evaluation, not by a step of their own columns.
// - fixed, variable, equal and interpolated parameter rows: they tie help parameters owned by a
//   carrying row; their entries are plus and minus one on those columns (covered by their own tests).
// - angled circular pattern row: its one column is the pattern's step angle, and the stand-in pattern
//   geometry does not follow moves of its own freedoms (for the same reason the pattern row's table
//   entries check the points' columns only).
// - scale-factor, diagonal set tangent and fixed line tangent rows: they need a scalable or rigid set
//   with members, built by the set resolution, not by a unit fixture.
// - offset rows: they need offset curves with offset freedoms of their own (the offset curve ends of
//   the parametric rows are in the table).
// - the end-tangent row in end form, the two-curve singular parametric row and the tangent
//   parameters of the one-curve singular row: their parameters are records of other rows (the
//   singular rows' own tests step them directly).
// - the equal-relative-transform row: it needs a relative transform set up by the resolution pass.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers/flag.h"
#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/solve_state.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "nodes/r_node.h"
#include "geometry/objects/geometry.h"
#include "geometry/curves/offset_curve.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/curve_length_row.h"
#include "numeric/dimension_row.h"
#include "numeric/equal_derivative_rows.h"
#include "numeric/equation_rows.h"
#include "numeric/loop_dimension_row.h"
#include "numeric/midstar_rows.h"
#include "numeric/offset_rows.h"
#include "numeric/parametric_row.h"
#include "numeric/pattern_row.h"
#include "numeric/point_pair_rows.h"
#include "numeric/radius_rows.h"
#include "numeric/scale_rows.h"
#include "numeric/set_tangent_rows.h"
#include "numeric/singular_tangent_rows.h"
#include "numeric/spline_condition_rows.h"
#include "numeric/star_rows.h"
#include "numeric/tangency_rows.h"
#include "nodes/constraints/pattern_star.h"
#include "profile/hxb_loop_hub.h"
#include "prune/midpoint_star.h"
#include "rows_fixture.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "support/pattern_nodes.h"

namespace rows_test {
namespace {

enum class Row {
  DistancePointPoint,
  DistancePointLine,
  DistancePointCircle,
  DistanceLineCircle,
  DistanceCircleCircle,
  Angle,
  Parallel,
  Perpendicular,
  CoincidentPointPoint,
  CoincidentPointLine,
  CoincidentPointCircle,
  TangentLineCircle,
  TangentCircleCircle,
  Concentric,
  DirectedDistance,
  EqualRadius,
  CoincidentCircleCircle,
  CoincidentLineLine,
  DistanceLineLine,
  AngleAcrossTheHalfTurn,
  Radius,
  RadiusCarriedByAVariable,
  PointPairScale,
  LinearEquation,
  PointPairOnLine,
  DraggedPointPairOnLine,
  ZeroPointPairDistance,
  ScalableSetTangent,
  SymmetryOfPoints,
  SymmetryOfLines,
  Midstar,
  LinearPatternOfPoints,
  CircularPatternOfPoints,
  ParametricPointEllipse,
  ParametricLineEllipse,
  ParametricEllipseEllipse,
  TangentEllipseEllipse,
  CurveLengthOfEllipse,
  CommonDependeeTangent,
  SetTangent,
  EndTangentAwayFromTheEnds,
  ControlPointParametric,
  SingularTangentLineCircle,
  SingularTangentCircleCircle,
  SingularTangentEllipseLine,
  SingularTangentEllipseCircle,
  SplineFirstDerivative,
  SplineSecondDerivative,
  SplineDirection,
  SplineSpeed,
  SplineCurvature,
  SplineFirstDerivativeX,
  SplineFirstDerivativeY,
  SplineSecondDerivativeX,
  SplineSecondDerivativeY,
  EqualDirectionOnEllipse,
  EqualDirectionOnEllipseOpposite,
  EqualDirectionOnLine,
  EqualCurvatureOnCircle,
  EqualCurvatureOnEllipse,
  EqualRadiusOfCurvatureOnEllipse,
  EqualFirstDerivativeOnEllipse,
  EqualFirstDerivativeOnEllipseOpposite,
  EqualSecondDerivativeOnEllipse,
  LoopLength,
  LoopArea,
  LoopLengthWithArc,
  LoopAreaWithArc,
  ParametricPointOffsetEllipse,
  ParametricPointOffsetOfDrivenCurve,
  ParametricLineOffsetEllipse,
  TangentEllipseOffsetEllipse,
  ParametricPointOffsetInScalableSet,
  ParametricLineOffsetInScalableSet,
  ParametricEllipseOffsetInScalableSet,
  ControlPointParametricOffsetInScalableSet,
};

struct RowCase {
  const char* name;
  Row row;
  double tolerance = 1e-5;  // relative to the larger of 1 and the quotient
};

using V = ZRV2_vector_2d;

// An ellipse with its own data that follows the moves of a solve, its radii included.
class SizableEllipse : public ZRV2_geometry {
 public:
  SizableEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, V c, double phi, double a, double b)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, 0), c_(c), u_(std::cos(phi), std::sin(phi)), a_(a), b_(b) {}
  V& ellipse_center(V& out, int transformed) override {
    out = c_;
    return finish_point(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override {
    out = u_;
    return finish_direction(out, transformed);
  }
  double ellipse_major_radius(int transformed) override {
    double r = a_;
    if (wants_transform(transformed)) add_radius_change_to(r);
    return r;
  }
  double ellipse_minor_radius(int transformed) override {
    double r = b_;
    if (wants_transform(transformed)) add_radius2_change_to(r);
    return r;
  }
  V& reference_point(V& out, int transformed) override { return ellipse_center(out, transformed); }
  V& reference_direction(V& out, int transformed) override { return ellipse_direction(out, transformed); }

 private:
  V c_, u_;
  double a_, b_;
};

// A parabola (x, k x^2 + c) over [-10, 10], the root of an offset curve whose own shape no column
// moves (only a scaling set, when it lies in one).
class Parabola : public ZRV2_geometry {
 public:
  Parabola(ZRV2_solve_state* state, ZRV2_manager_globals* context, double k, double c)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), k_(k), c_(c) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(z.x + f * (t - z.x), z.y + f * (k_ * t * t + c_ - z.y));
    if (d1 != nullptr) *d1 = V(f, f * 2.0 * k_ * t);
    if (d2 != nullptr) *d2 = V(0.0, f * 2.0 * k_);
  }
  // The curve is scaled by f about z (as a scalable set that holds it scales it).
  V z;
  double f = 1.0;
  bool limits(double& maximum, double& minimum) override {
    maximum = 10.0;
    minimum = -10.0;
    return true;
  }
  V& reference_point(V& out, int) override { return out = V(0.0, c_); }

 private:
  double k_, c_;
};

// A seeded source of small offsets: each configuration moves every coordinate of the case a little,
// so the table samples generic positions rather than the hand-picked ones.
class Jitter {
 public:
  explicit Jitter(int configuration) : engine_(static_cast<unsigned>(1234 + 77 * configuration)) {}
  double operator()(double x, double spread = 0.2) {
    return x + spread * std::uniform_real_distribution<double>(-1.0, 1.0)(engine_);
  }

 private:
  std::mt19937 engine_;
};

class RowJacobianTable : public RowsFixture, public ::testing::WithParamInterface<std::tuple<RowCase, int>> {
 protected:
  ~RowJacobianTable() override {
    sub.delete_rows();
    while (set_members.head != nullptr) static_cast<ZRV2_g_node*>(set_members.head)->erase();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    while (ZRV2_node* n = dimension_system.hxb_d_list.head) n->erase();
  }

  struct Built {
    Built() = default;
    Built(ZRV2_matrix_row* row_, int equations_, int columns_, std::function<void(int, double)> move_ = {})
        : row(row_), equations(equations_), columns(columns_), move(std::move(move_)) {}
    ZRV2_matrix_row* row = nullptr;
    int equations = 1;
    int columns = 0;
    // How column k moves by h when a Newton step alone does not reach what the row measures (a
    // spline's curve follows its control-point nodes through the manager's update); empty: apply_step.
    std::function<void(int, double)> move;
  };

  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), a, b, &dims, kind, nullptr, 0);
  }
  // Every freedom of every node free, in consecutive columns; returns the column count.
  int free_records(std::initializer_list<ZRV2_g_node*> nodes) {
    int next = 0;
    for (ZRV2_g_node* g : nodes) {
      const int n = dynamic_cast<ZRV2_variable_g_node*>(g) != nullptr ? 1 : zrv2_geometry_freedom_count(g->kind());
      auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
      for (int i = 0; i < n; ++i) {
        r->columns[static_cast<std::size_t>(i)] = next + i;
        r->set_fixed(i, 0);
      }
      sub.primary_records.push_back(std::move(r));
      next += n;
    }
    return next;
  }
  ZRV2_g_node* ellipse(double x, double y, double phi, double a, double b) {
    auto* geometry = new SizableEllipse(dimension_system.counts.state(), context(), V(x, y), phi, a, b);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // An offset of `base` at the given distance that follows the moves of a solve (its distance too).
  ZRV2_g_node* offset_of(ZRV2_g_node* base, double distance) {
    const int kind = ZRV2_offset_g_node::kind_over(base);
    ZRV2_orig_offset_curve* geometry = nullptr;
    if (kind == kGKindOffsetEllipse)
      geometry = new ZRV2_offset_ellipse(nullptr, dimension_system.counts.state(), context());
    else geometry = new ZRV2_offset_parametric(nullptr, dimension_system.counts.state(), context());
    auto* g = new ZRV2_offset_g_node(base, geometry, &unknowns, kind, &dimension_system.counts, context(), 1, 0, 0, 0);
    geometry->set_offset_data(distance, kind == kGKindOffsetEllipse ? 3 : 1);
    g->reset_for_evaluation(0);
    return g;
  }
  // An offset record over a free root: the root's columns shared (as the offset numbering does), the
  // offset distance in one column of its own after `next`.
  void offset_record(ZRV2_g_node* offset, ZRV2_g_node* root, int next) {
    ZRV2_subdiagram_g_record* const q = sub.linked_record(root);
    const int n = q != nullptr ? q->freedom_count : 0;
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(offset, n + 1, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) r->columns[static_cast<std::size_t>(i)] = q->columns[static_cast<std::size_t>(i)];
    r->columns[static_cast<std::size_t>(n)] = next;
    for (int i = 0; i <= n; ++i) r->set_fixed(i, 0);
    sub.primary_records.push_back(std::move(r));
  }
  // A parametric row between `a` and an offset of a free ellipse, or (`driven`) of a parabola whose
  // shape a dependence drives: the subdiagram does not solve the parabola, so the offset record holds
  // its distance alone and reads it behind the curve's three entries.
  Built offset_parametric(ZRV2_g_node* a, int kind, double value, bool driven, Jitter& j) {
    ZRV2_g_node* root = nullptr;
    int columns = 0;
    if (driven) {
      root = new ZRV2_g_node(new Parabola(dimension_system.counts.state(), context(), j(0.15, 0.05), j(1.0)), &unknowns,
                             kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
      root->reset_for_evaluation(0);
      constraint(root, point(j(-3.0), j(-3.0)), DEPENDENCE, 0.0);
      columns = free_records({a});
    } else {
      root = ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5));
      columns = free_records({a, root});
    }
    ZRV2_g_node* o = offset_of(root, j(0.6, 0.1));
    offset_record(o, root, columns++);
    ZRV2_d_node* d = constraint(a, o, kind, value);
    c_record(d, 3);
    auto* r = new ZRV2_parametric_row(0, d, &sub.rows, pool());
    columns += r->number_parameters(columns, nullptr);
    for (int end = 0; end < 2; ++end) r->record(end)->parameter = j(r->record(end)->parameter + 0.3, 0.1);
    return {r, r->entry_count(), columns};
  }
  // A parametric row between `a` and an offset of a parabola held by a scalable set: only the set's
  // scale is free (about the set's reference point, in units of its rotation scale), and it moves
  // the offset with the parabola while the offset keeps its distance.
  Built offset_in_scalable_set(ZRV2_g_node* a, int kind, double value, Jitter& j,
                               const std::function<ZRV2_parametric_row*(ZRV2_d_node*)>& make = {}) {
    ZRV2_g_node* set =
        new ZRV2_g_node(new ZRV2_geometry(kGKindScalableSet, nullptr, dimension_system.counts.state(), context(), 0),
                        &unknowns, kGKindScalableSet, &dimension_system.counts, context(), 1, 0, 0, 0);
    set_members.owner = set;
    auto* parabola = new Parabola(dimension_system.counts.state(), context(), j(0.15, 0.05), j(1.0));
    ZRV2_g_node* root =
        new ZRV2_g_node(parabola, &set_members, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    root->reset_for_evaluation(0);
    int columns = free_records({a});
    const int scale = columns++;
    ZRV2_subdiagram_g_record* const set_record = record(set, {-1, -1, -1, scale});
    ZRV2_derivative_context* const set_context = set_record->derivative_context.get();
    set_context->centre = V(j(-2.0), j(0.5));
    set_context->length_scale = 2.5;
    parabola->z = set_context->centre;
    ZRV2_g_node* o = offset_of(root, j(0.6, 0.1));
    record(o, {-1, -1, -1, columns++});
    ZRV2_d_node* d = constraint(a, o, kind, value);
    c_record(d, 3);
    ZRV2_parametric_row* r = make ? make(d) : new ZRV2_parametric_row(0, d, &sub.rows, pool());
    columns += r->number_parameters(columns, nullptr);
    for (int end = 0; end < 2; ++end) r->record(end)->parameter = j(r->record(end)->parameter + 0.3, 0.1);
    const double length = set_context->length_scale;
    return {r, r->entry_count(), columns, [this, scale, parabola, length, columns](int k, double h) {
              if (k == scale) {
                parabola->f *= 1.0 + h / length;
                return;
              }
              zrv2_vector s(columns);
              s.set_zero();
              s[k] = h;
              sub.apply_step(s);
            }};
  }
  // A parametric row with its help parameters numbered after the geometry and moved off their start.
  Built parametric(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value, Jitter& j) {
    int columns = free_records({a, b});
    ZRV2_d_node* d = constraint(a, b, kind, value);
    c_record(d, 3);
    auto* r = new ZRV2_parametric_row(0, d, &sub.rows, pool());
    columns += r->number_parameters(columns, nullptr);
    for (int end = 0; end < 2; ++end) r->record(end)->parameter = j(r->record(end)->parameter + 0.3, 0.1);
    return {r, r->entry_count(), columns};
  }
  // A coincidence of a point with a geometry; on an ellipse its help point sits at parameter t.
  ZRV2_d_node* coincidence(ZRV2_g_node* p, ZRV2_g_node* g, double t = 0.0) {
    auto* holder = new ZRV2_help_point_dimension(COINCIDENT);
    ZRV2_geometry* curve = g->geometry_object();
    const bool curve_end = g->kind() == kGKindEllipse;
    if (curve_end) {
      auto h = ZRV2_help_point::construct_on_geometry(curve, 0, context());
      h->set_parameter(t);
      h->set_lasting_mark(1);
      holder->set_help_point_b(h.release(), curve);
    }
    ZRV2_d_node* d = new ZRV2_d_node(holder, p, g, &dims, COINCIDENT, nullptr, 0);
    if (curve_end) d->dimension_data()->set_help_parameter_mapped_on(curve, t);
    return d;
  }
  // A tangency row between two ellipses, its help parameters numbered and moved off their start.
  template <typename Make>
  Built tangency(Jitter& j, Make make_row) {
    ZRV2_g_node* a = ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5));
    ZRV2_g_node* b = ellipse(j(5.0), j(-1.0), j(1.1), j(2.0), j(1.2));
    int columns = free_records({a, b});
    ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
    c_record(d, 3);
    ZRV2_parametric_row* r = make_row(d);
    columns += r->number_parameters(columns, nullptr);
    r->record(0)->parameter = j(0.7, 0.1);
    r->record(1)->parameter = j(2.3, 0.1);
    return {r, r->entry_count(), columns};
  }
  // A cubic Bezier over four control-point nodes with one ALWAYS condition of `type` at parameter 0.4
  // and the given target; the control points take columns 2j and 2j + 1, and stepping a column moves
  // that coordinate of the curve's control point.
  ZRV2_d_node* spline_condition(int type, double tx, double ty, Jitter& j) {
    for (int k = 0; k < 8; ++k) cp[k] = j(cp[k], 0.3);
    for (int k = 0; k < 4; ++k) cps[k] = ZRV_add_g(system, app.add_point(cp[2 * k], cp[2 * k + 1]));
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cp;
    r.knots = knots;
    r.cp_g_nodes = cps;
    int status = -1;
    spline = zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status));
    if (spline == nullptr) return nullptr;
    int types[1] = {type};
    int durations[1] = {ZRV_BS_IDURATION_ALWAYS};
    double parameters[1] = {0.4};
    double targets[2] = {tx, ty};
    ZRV_spline_data c{};
    c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_DURATIONS;
    c.interp_n = 1;
    c.interp_types = types;
    c.interp_durations = durations;
    c.interp_parameters = parameters;
    c.interp_vectors = targets;
    {
      zrv2_spline_data_mask_guard guard(&c);
      spline->rebuild_interp_conditions(&guard, 0);
    }
    spline->get_interp_condition(0, 0)->build_graph_nodes();
    for (int k = 0; k < 4; ++k) record(cps[k], {2 * k, 2 * k + 1});
    spline->solve_state()->angle_scale = 3.0;
    spline->solve_state()->squared_size_tolerance = 0.25;
    return spline->get_interp_condition(0, 0)->d_node();
  }
  Built spline_row(ZRV2_matrix_row* row, int equations) {
    ZRV2_bspline_curve* curve = spline->get_spline_geometry()->as_spline()->active_curve();
    return {row, equations, 8, [curve](int k, double h) {
              ZRV2_homogeneous_point& q = curve->control_points()[k / 2];
              (k % 2 == 0 ? q.x : q.y) += h;
            }};
  }
  // Every freedom of `g` fixed.
  void fixed_record(ZRV2_g_node* g) {
    const int n = zrv2_geometry_freedom_count(g->kind());
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      r->columns[static_cast<std::size_t>(i)] = -1;
      r->set_fixed(i, 2);
    }
    sub.primary_records.push_back(std::move(r));
  }
  Built dimension(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value) {
    const int columns = free_records({a, b});
    ZRV2_d_node* d = constraint(a, b, kind, value);
    const int count = zrv2_d_node_equation_count(kind, a, b);
    const int equations = count > 0 ? count : 1;
    c_record(d, equations);
    return {new ZRV2_dimension_row(0, d, &sub.rows, equations, pool()), equations, columns};
  }
  ZRV2_star_node* symmetry(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    s->prepare_for_resolution();
    ZRV2_star_node* star = zrv2_as_star(s->symmetry_star);
    if (star != nullptr)
      for (ZRV2_d_node* d : {star->first_spoke, star->second_spoke, star->third_spoke}) c_record(d, 2);
    return star;
  }

  // One member of an equal-derivative group between `curve` and `other`, with its row: the curve's
  // freedoms, the group's value (one or two columns) and the member's help parameter are the columns.
  // The scales are set apart from 1 and from each other, as the subdiagram sets them, so that a
  // scale used in the wrong place shows as a mismatch.
  Built equal_derivative(ZRV2_g_node* curve, ZRV2_g_node* other, int kind, bool opposite, Jitter& j,
                         bool radius_mode = false) {
    auto* user = new ZRV2_equal_derivative_d_node(curve, other, &dims, kind, nullptr);
    if (radius_mode) user->curvature_flag = 0;
    ZRV2_equal_size* group = nullptr;
    const bool vector = kind == EQUAL_FIRST_DERIVATIVE || kind == EQUAL_SECOND_DERIVATIVE;
    switch (kind) {
      case EQUAL_DIRECTION:
        group = new ZRV2_equal_dir(&unknowns, 1, &dimension_system.counts, context());
        group->common_value = j(0.6);
        break;
      case EQUAL_CURVATURE:
        group = new ZRV2_equal_cur(&unknowns, 1, &dimension_system.counts, context());
        group->common_value = radius_mode ? j(2.5) : j(0.4);
        break;
      case EQUAL_FIRST_DERIVATIVE:
        group = new ZRV2_equal_first(&unknowns, 1, &dimension_system.counts, context());
        static_cast<ZRV2_equal_der*>(group)->common_vector = V(j(-1.0), j(2.0));
        break;
      default:
        group = new ZRV2_equal_second(&unknowns, 1, &dimension_system.counts, context());
        static_cast<ZRV2_equal_der*>(group)->common_vector = V(j(1.5), j(-0.5));
        break;
    }
    group->reset_for_evaluation(0);
    user->equality_group = group;
    ZRV2_equal_der_d_node* member = zrv2_make_equal_derivative_member(
        curve, kind, static_cast<ZRV2_ap_node*>(user->first_link()), nullptr, group, &unknowns, &dims, user);
    if (member == nullptr) return {};
    if (opposite && member->dimension_data() != nullptr) member->dimension_data()->clear_flag(kEqualDerivativeAligned);
    int columns = free_records({curve});
    if (vector) record(group, {columns, columns + 1});
    else record(group, {columns});
    columns += vector ? 2 : 1;
    ZRV2_derivative_context* cc = zrv2_g_node_derivative_context(&sub, curve);
    ZRV2_derivative_context* gc = zrv2_g_node_derivative_context(&sub, group);
    cc->length_scale = 1.7;
    cc->parameter_scale = 1.3;
    gc->length_scale = 2.2;
    gc->value_scale = gc->curvature_scale = 0.8;
    group->numerical_scale = kind == EQUAL_DIRECTION ? gc->length_scale : kind == EQUAL_CURVATURE ? 0.8 : 1.0;
    // Radius mode holds only while the radii of curvature stay within 1% of the group's size.
    sub.size = radius_mode ? 1000.0 : 1.0;
    c_record(member, vector ? 2 : 1);
    ZRV2_equal_derivative_row* r = zrv2_make_equal_derivative_row(0, member, &sub.rows, pool());
    if (r == nullptr) return {};
    columns += r->number_parameters(columns, nullptr);
    if (r->parameter != nullptr) r->parameter->parameter = j(0.7, 0.1);
    return {r, vector ? 2 : 1, columns};
  }

  // A profile loop over the edges (start, curve, end; sense 1) with its hub and edge sets, the
  // loop dimension row on it, and every geometry free. Areas are divided by the size, set apart
  // from 1 so that a missing division shows.
  Built loop_row(bool area, const std::vector<std::array<ZRV2_g_node*, 3>>& edges, double target) {
    auto* loop = static_cast<ZRV2_hxb_loop_d_node*>(area ? dimension_system.new_hxb_loop_area(nullptr)
                                                         : dimension_system.new_hxb_loop_length(nullptr));
    std::vector<char> senses(edges.size(), 1);
    std::vector<ZRV2_g_node*> starts, curves, ends;
    for (const auto& e : edges) {
      starts.push_back(e[0]);
      curves.push_back(e[1]);
      ends.push_back(e[2]);
    }
    if (!dimension_system.set_loop_geometry(loop, 1, 1, 0, static_cast<int>(edges.size()), senses.data(), starts.data(),
                                            ends.data(), curves.data(), nullptr))
      return {};
    loop->set_loop_value(target);
    zrv2_set_up_loop_hub(&dimension_system, loop);
    ZRV2_hxb_loop_hub_g_node* hub = zrv2_as_loop_hub(loop->hub);
    if (hub == nullptr || !hub->rebuild_edges()) return {};
    std::vector<ZRV2_g_node*> nodes;
    for (const auto& e : edges)
      for (ZRV2_g_node* g : {e[0], e[1]})
        if (g != nullptr && std::find(nodes.begin(), nodes.end(), g) == nodes.end()) nodes.push_back(g);
    int columns = 0;
    for (ZRV2_g_node* g : nodes) {
      const int n = zrv2_geometry_freedom_count(g->kind());
      auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
      for (int i = 0; i < n; ++i) {
        r->columns[static_cast<std::size_t>(i)] = columns + i;
        r->set_fixed(i, 0);
      }
      sub.primary_records.push_back(std::move(r));
      columns += n;
    }
    sub.size = area ? 2.5 : 1.0;
    return {new ZRV2_hxb_loop_dimension_row(0, hub, &sub.rows, pool()), 1, columns};
  }
  // A quadrilateral near the unit square, anticlockwise.
  Built loop_quad(bool area, Jitter& j) {
    const double xs[4] = {j(0.0), j(2.0), j(2.0), j(0.0)};
    const double ys[4] = {j(0.0), j(0.0), j(1.5), j(1.5)};
    ZRV2_g_node* corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = point(xs[i], ys[i]);
    std::vector<std::array<ZRV2_g_node*, 3>> edges;
    for (int i = 0; i < 4; ++i) {
      const int k = (i + 1) % 4;
      edges.push_back({corners[i], line(xs[i], ys[i], std::atan2(ys[k] - ys[i], xs[k] - xs[i])), corners[k]});
    }
    return loop_row(area, edges, 3.0);
  }
  // A half disc: an arc from p to q over the top of a circle, closed by the chord from q to p.
  Built loop_arc(bool area, Jitter& j) {
    ZRV2_g_node* c = circle(j(0.0), j(0.0), j(1.5));
    ZRV2_g_node* p = point(j(1.5, 0.1), j(0.0, 0.1));
    ZRV2_g_node* q = point(j(-1.5, 0.1), j(0.0, 0.1));
    ZRV2_g_node* chord = line(-1.5, 0.0, 0.0);
    return loop_row(area, {{p, c, q}, {q, chord, p}}, 2.0);
  }

  Built make(Row row, Jitter& j) {
    switch (row) {
      case Row::DistancePointPoint:
        return dimension(point(j(0.3), j(-0.4)), point(j(2.1), j(1.7)), DISTANCE, 1.5);
      case Row::DistancePointLine:
        return dimension(point(j(0.3), j(-0.4)), line(j(1.0), j(-1.0), j(1.3)), DISTANCE, 0.5);
      case Row::DistancePointCircle:
        return dimension(point(j(2.6), j(0.4)), circle(j(-0.5), j(0.25), j(1.2)), DISTANCE, 0.4);
      case Row::DistanceLineCircle:
        return dimension(line(j(0.0), j(2.5), j(0.2)), circle(j(-0.5), j(0.25), j(1.2)), DISTANCE, 0.4);
      case Row::DistanceCircleCircle:
        return dimension(circle(j(-0.5), j(0.25), j(1.2)), circle(j(2.5), j(1.0), j(0.7)), DISTANCE, 0.5);
      case Row::Angle:
        return dimension(line(j(0.0), j(0.5), j(0.2)), line(j(1.0), j(-1.0), j(1.3)), ANGLE, 0.6);
      case Row::Parallel:
        return dimension(line(j(0.0), j(0.5), j(0.2)), line(j(1.0), j(-1.0), j(0.6)), PARALLEL, 0.0);
      case Row::Perpendicular:
        return dimension(line(j(0.0), j(0.5), j(0.2)), line(j(1.0), j(-1.0), j(1.3)), PERPENDICULAR, 0.0);
      case Row::CoincidentPointPoint:
        return dimension(point(j(0.3), j(-0.4)), point(j(0.9), j(0.2)), COINCIDENT, 0.0);
      case Row::CoincidentPointLine:
        return dimension(point(j(0.3), j(-0.4)), line(j(1.0), j(-1.0), j(1.3)), COINCIDENT, 0.0);
      case Row::CoincidentPointCircle:
        return dimension(point(j(1.3), j(0.9)), circle(j(-0.5), j(0.25), j(1.2)), COINCIDENT, 0.0);
      case Row::TangentLineCircle:
        return dimension(line(j(0.0), j(0.5), j(0.2)), circle(j(2.5), j(1.0), j(0.7)), TANGENT, 0.0);
      case Row::TangentCircleCircle:
        return dimension(circle(j(-0.5), j(0.25), j(1.2)), circle(j(2.5), j(1.0), j(0.7)), TANGENT, 0.0);
      case Row::Concentric:
        return dimension(circle(j(-0.5), j(0.25), j(1.2)), circle(j(0.5), j(1.0), j(0.7)), CONCENTRIC, 0.0);
      case Row::DirectedDistance:
        return dimension(point(j(0.3), j(-0.4)), point(j(2.1), j(1.7)), DIRECTED_DISTANCE, 1.5);
      case Row::EqualRadius:
        return dimension(circle(j(-0.5), j(0.25), j(1.2)), circle(j(2.5), j(1.0), j(0.7)), EQUAL_RADIUS, 0.0);
      case Row::CoincidentCircleCircle:
        return dimension(circle(j(-0.5), j(0.25), j(1.2)), circle(j(0.5), j(1.0), j(0.7)), COINCIDENT, 0.0);
      case Row::CoincidentLineLine:
        return dimension(line(j(0.0), j(0.5), j(0.2)), line(j(1.0), j(-1.0), j(0.5)), COINCIDENT, 0.0);
      case Row::DistanceLineLine:
        return dimension(line(j(0.0), j(0.5), j(0.2)), line(j(1.0), j(-1.0), j(0.25)), DISTANCE, 0.8);
      case Row::AngleAcrossTheHalfTurn:
        // The lines differ by nearly a half turn while the target is small and negative: the residual
        // is taken the short way round, and its derivative must follow it there.
        return dimension(line(j(0.0), j(0.5), j(0.1, 0.05)), line(j(1.0), j(-1.0), j(3.0, 0.05)), ANGLE, -3.0);
      case Row::Radius: {
        ZRV2_g_node* c = circle(j(1.0), j(1.0), j(2.0));
        const int columns = free_records({c});
        auto* r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.5), c, &dims, RADIUS, nullptr);
        c_record(r);
        return {new ZRV2_radius_row(0, r, &sub.rows, pool()), 1, columns};
      }
      case Row::RadiusCarriedByAVariable: {
        ZRV2_g_node* c = circle(j(1.0), j(1.0), j(2.0));
        auto* r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.5), c, &dims, RADIUS, nullptr);
        auto* v = new ZRV2_variable_g_node(nullptr, &unknowns, r, &dimension_system.counts, context());
        v->start_sign = 0;
        v->value = j(2.5);
        const int columns = free_records({c, v});
        c_record(r);
        return {new ZRV2_radius_row(0, r, &sub.rows, pool()), 1, columns};
      }
      case Row::PointPairScale: {
        ZRV2_g_node* a = point(j(0.0), j(0.0));
        ZRV2_g_node* b = point(j(3.0), j(4.0));
        const int columns = free_records({a, b});
        auto* row = new ZRV2_pp_scale_row(a, b, 0, &sub.rows, pool());
        // Away from the stored distance, so the residual is not at its minimum.
        row->distance *= 0.8;
        return {row, 1, columns};
      }
      case Row::LinearEquation: {
        ZRV2_variable_g_node* p = variable(j(0.5));
        ZRV2_variable_g_node* q = variable(j(4.0));
        const int columns = free_records({p, q});
        ZRV2_e_node* e = linear(3.0);
        p->add_equation_term(e, 2.0);
        q->add_equation_term(e, -1.0);
        c_record(e);
        return {new ZRV2_equation_row(0, e, &sub.rows, pool()), 1, columns};
      }
      case Row::PointPairOnLine: {
        ZRV2_g_node* a = point(j(2.3), j(0.7));
        ZRV2_g_node* b = point(j(-0.4), j(1.9));
        ZRV2_g_node* l = line(j(0.5), j(-0.5), j(0.4));
        const int columns = free_records({a, b, l});
        ZRV2_d_node* d = constraint(a, b, DISTANCE, 1.0);
        c_record(d);
        return {new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool()), 1, columns};
      }
      case Row::DraggedPointPairOnLine: {
        ZRV2_g_node* l = line(j(0.0), j(0.0), j(0.3));
        ZRV2_g_node* circ = circle(2, 2, 1);
        ZRV2_g_node* dragged = point(j(3.0), j(1.6));
        ZRV2_g_node* touch = point(j(0.5), j(0.1));
        const int columns = free_records({dragged, touch, l});
        ZRV2_d_node* d = constraint(l, circ, TANGENT, 0.0);
        c_record(d);
        return {new ZRV2_dragged_pp_on_l_row(0, dragged, touch, l, d, &sub.rows, pool()), 1, columns};
      }
      case Row::ZeroPointPairDistance: {
        ZRV2_g_node* circ = circle(j(0.2), j(-0.3), j(1.5));
        ZRV2_g_node* p1 = point(j(1.4), j(0.6));
        ZRV2_g_node* p2 = point(j(0.1), j(1.3));
        const int columns = free_records({p1, p2, circ});
        ZRV2_d_node* d = constraint(p1, p2, DISTANCE, 0.0);
        c_record(d);
        return {new ZRV2_zero_pp_dist_row(0, d, circ, &sub.rows, pool()), 1, columns};
      }
      case Row::ScalableSetTangent: {
        ZRV2_g_node* circ = circle(j(0.3), j(0.2), j(1.0));
        ZRV2_g_node* l = line(j(0.0), j(1.1), j(0.2));
        ZRV2_g_node* touch = point(j(0.9), j(1.2));
        // The row varies only the circle (the line and the touch point move with their own rows).
        const int columns = free_records({circ});
        fixed_record(l);
        fixed_record(touch);
        ZRV2_d_node* d = constraint(circ, l, TANGENT, 0.0);
        c_record(d);
        return {new ZRV2_scalable_set_tangent_row(d->first_link(), touch, 0, &sub.rows, pool()), 1, columns};
      }
      case Row::SymmetryOfPoints:
      case Row::SymmetryOfLines: {
        const bool points = row == Row::SymmetryOfPoints;
        ZRV2_g_node* a = points ? point(j(-1.0), j(0.5)) : line(j(-1.0), j(0.5), j(1.2));
        ZRV2_g_node* b = points ? point(j(2.0), j(0.0)) : line(j(2.0), j(0.0), j(2.1));
        ZRV2_g_node* axis = line(j(0.0), j(0.0), j(1.5));
        ZRV2_star_node* s = symmetry(a, b, axis);
        if (s == nullptr) return {};
        const int columns = free_records({a, b, axis});
        ZRV2_flag flag(pool());
        auto* r = new ZRV2_symmetry_row(0, s, &sub.rows, flag);
        r->clear_marks(flag);
        flag.release();
        return {r, 2, columns};
      }
      case Row::LinearPatternOfPoints:
      case Row::CircularPatternOfPoints: {
        const bool circular = row == Row::CircularPatternOfPoints;
        ZRV2_g_node* a = point(j(1.0), j(0.2));
        ZRV2_g_node* b = point(j(circular ? 0.1 : 6.0), j(circular ? 1.1 : 0.5));
        pattern_node.reset(test_patterns::make_pattern_node(&dimension_system.counts, context(), circular ? 1 : 0, 4));
        pattern_node->geometry_object()->set_pattern_value_data(circular ? j(1.4, 0.1) : j(2.0));
        auto* p = new ZRV2_patterned_d_node(nullptr, a, b, pattern_node.get(), &dims, nullptr, 0);
        p->prepare_for_resolution();
        ZRV2_star_node* s = p->star;
        if (s == nullptr) return {};
        for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) c_record(d, 2);
        // The stand-in pattern does not follow moves of its own freedoms: only the points are columns.
        const int columns = free_records({a, b});
        fixed_record(pattern_node.get());
        ZRV2_flag flag(pool());
        auto* r = new ZRV2_pattern_row(0, s, &sub.rows, flag);
        r->clear_marks(flag);
        flag.release();
        return {r, 2, columns};
      }
      case Row::Midstar: {
        ZRV2_g_node* a = point(j(0.0), j(0.0));
        ZRV2_g_node* b = point(j(2.0), j(0.5));
        ZRV2_g_node* m = point(j(3.0), j(-0.4));
        auto* d = new ZRV2_midpoint_d_node(nullptr, a, b, m, &dims, nullptr, 0);
        d->reset_for_evaluation(0);
        zrv2_build_midpoint_star(d, &dimension_system.unknown_list, &dimension_system.internal_d_list);
        ZRV2_star_node* s = d->star;
        if (s == nullptr) return {};
        const int columns = free_records({a, b, m});
        c_record(s->third_spoke, 1);
        ZRV2_flag flag(pool());
        auto* r = new ZRV2_midstar_row(0, s->third_spoke, &sub.rows, flag);
        r->clear_marks(flag);
        flag.release();
        return {r, 1, columns};
      }
      case Row::ParametricPointEllipse:
        return parametric(point(j(4.5), j(5.0)), ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)), DISTANCE, 0.75, j);
      case Row::ParametricLineEllipse:
        return parametric(line(j(-1.0), j(6.0), j(0.3)), ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)), DISTANCE,
                          0.75, j);
      case Row::ParametricEllipseEllipse:
        return parametric(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                          ellipse(j(5.0), j(-1.0), j(1.1), j(2.0), j(1.2)), DISTANCE, 0.75, j);
      case Row::TangentEllipseEllipse:
        return parametric(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                          ellipse(j(5.0), j(-1.0), j(1.1), j(2.0), j(1.2)), TANGENT, 0.0, j);
      case Row::ParametricPointOffsetEllipse:
        return offset_parametric(point(j(6.5), j(5.0)), DISTANCE, 0.75, false, j);
      case Row::ParametricPointOffsetOfDrivenCurve:
        return offset_parametric(point(j(1.5), j(4.0)), DISTANCE, 0.75, true, j);
      case Row::ParametricLineOffsetEllipse:
        return offset_parametric(line(j(-1.0), j(7.0), j(0.3)), DISTANCE, 0.75, false, j);
      case Row::TangentEllipseOffsetEllipse:
        return offset_parametric(ellipse(j(7.0), j(-1.0), j(1.1), j(2.0), j(1.2)), TANGENT, 0.0, false, j);
      case Row::ParametricPointOffsetInScalableSet:
        return offset_in_scalable_set(point(j(1.5), j(4.0)), DISTANCE, 0.75, j);
      case Row::ParametricLineOffsetInScalableSet:
        return offset_in_scalable_set(line(j(-1.0), j(7.0), j(0.3)), DISTANCE, 0.75, j);
      case Row::ParametricEllipseOffsetInScalableSet:
        return offset_in_scalable_set(ellipse(j(1.0), j(5.0), j(0.4), j(1.0), j(0.5)), DISTANCE, 0.75, j);
      case Row::ControlPointParametricOffsetInScalableSet:
        return offset_in_scalable_set(
            ellipse(j(1.0), j(5.0), j(0.4), j(1.0), j(0.5)), TANGENT, 0.0, j, [&](ZRV2_d_node* d) {
              return new ZRV2_cp_parametric_row(0, d, &sub.rows, pool(), 0.4, 0.7, nullptr, nullptr);
            });
      case Row::CurveLengthOfEllipse: {
        ZRV2_g_node* g = ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5));
        int columns = free_records({g});
        auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(CURVE_LENGTH, 1.0), g, g, &dims, CURVE_LENGTH,
                                  nullptr, 0);
        c_record(d, 1);
        auto* r = new ZRV2_curve_length_row(0, d, &sub.rows, pool());
        columns += r->number_parameters(columns, nullptr);
        r->record(0)->parameter = j(0.3);
        r->record(1)->parameter = j(1.9);
        return {r, 1, columns};
      }
      case Row::CommonDependeeTangent:
        return tangency(j,
                        [&](ZRV2_d_node* d) { return new ZRV2_common_dependee_tangent_row(0, d, &sub.rows, pool()); });
      case Row::SetTangent:
        return tangency(j, [&](ZRV2_d_node* d) { return new ZRV2_set_tangent_row(0, d, &sub.rows, pool()); });
      case Row::EndTangentAwayFromTheEnds:
        // Closed curves have no ends to move to: the row keeps the parametric form.
        return tangency(
            j, [&](ZRV2_d_node* d) { return new ZRV2_end_tangent_row(0, d, &sub.rows, pool(), 0, 2, 0.7, 2.3); });
      case Row::ControlPointParametric:
        return tangency(j, [&](ZRV2_d_node* d) {
          return new ZRV2_cp_parametric_row(0, d, &sub.rows, pool(), 0.4, 2.0, nullptr, nullptr);
        });
      case Row::SplineFirstDerivative:
        return spline_row(
            zrv2_make_spline_condition_row(0, spline_condition(ZRV_BS_ITYPE_DERIV1, 1, 1, j), &sub.rows, pool()), 2);
      case Row::SplineSecondDerivative:
        return spline_row(
            zrv2_make_spline_condition_row(0, spline_condition(ZRV_BS_ITYPE_DERIV2, -2, 3, j), &sub.rows, pool()), 2);
      case Row::SplineDirection:
        return spline_row(
            zrv2_make_spline_condition_row(0, spline_condition(ZRV_BS_ITYPE_DERIV1_DIR, 0, 1, j), &sub.rows, pool()),
            1);
      case Row::SplineSpeed:
        return spline_row(
            zrv2_make_spline_condition_row(0, spline_condition(ZRV_BS_ITYPE_DERIV1_LEN, 2, 0, j), &sub.rows, pool()),
            1);
      case Row::SplineCurvature:
        return spline_row(
            zrv2_make_spline_condition_row(0, spline_condition(ZRV_BS_ITYPE_CURVATURE, 0.5, 0, j), &sub.rows, pool()),
            1);
      case Row::SplineFirstDerivativeX:
        return spline_row(new ZRV2_deriv1x_row(0, spline_condition(ZRV_BS_ITYPE_DERIV1, 1, 1, j), &sub.rows, pool()),
                          1);
      case Row::SplineFirstDerivativeY:
        return spline_row(new ZRV2_deriv1y_row(0, spline_condition(ZRV_BS_ITYPE_DERIV1, 1, 1, j), &sub.rows, pool()),
                          1);
      case Row::SplineSecondDerivativeX:
        return spline_row(new ZRV2_deriv2x_row(0, spline_condition(ZRV_BS_ITYPE_DERIV2, -2, 3, j), &sub.rows, pool()),
                          1);
      case Row::SplineSecondDerivativeY:
        return spline_row(new ZRV2_deriv2y_row(0, spline_condition(ZRV_BS_ITYPE_DERIV2, -2, 3, j), &sub.rows, pool()),
                          1);
      case Row::EqualDirectionOnEllipse:
      case Row::EqualDirectionOnEllipseOpposite:
        return equal_derivative(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                                ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2), EQUAL_DIRECTION,
                                row == Row::EqualDirectionOnEllipseOpposite, j);
      case Row::EqualDirectionOnLine:
        return equal_derivative(line(j(0.0), j(0.5), j(0.2)), ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2),
                                EQUAL_DIRECTION, false, j);
      case Row::EqualCurvatureOnCircle:
        return equal_derivative(circle(j(-0.5), j(0.25), j(1.2)), ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2),
                                EQUAL_CURVATURE, false, j);
      case Row::EqualCurvatureOnEllipse:
      case Row::EqualRadiusOfCurvatureOnEllipse:
        return equal_derivative(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                                ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2), EQUAL_CURVATURE, false, j,
                                row == Row::EqualRadiusOfCurvatureOnEllipse);
      case Row::EqualFirstDerivativeOnEllipse:
      case Row::EqualFirstDerivativeOnEllipseOpposite:
        return equal_derivative(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                                ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2), EQUAL_FIRST_DERIVATIVE,
                                row == Row::EqualFirstDerivativeOnEllipseOpposite, j);
      case Row::EqualSecondDerivativeOnEllipse:
        return equal_derivative(ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5)),
                                ellipse(j(5.0), j(-1.0), j(1.1), 2.0, 1.2), EQUAL_SECOND_DERIVATIVE, false, j);
      case Row::LoopLength:
        return loop_quad(false, j);
      case Row::LoopArea:
        return loop_quad(true, j);
      case Row::LoopLengthWithArc:
        return loop_arc(false, j);
      case Row::LoopAreaWithArc:
        return loop_arc(true, j);
      case Row::SingularTangentEllipseLine:
      case Row::SingularTangentEllipseCircle: {
        ZRV2_g_node* p = point(j(4.5), j(5.0));
        ZRV2_g_node* e = ellipse(j(1.0), j(2.0), j(0.4), j(3.0), j(1.5));
        ZRV2_g_node* b =
            row == Row::SingularTangentEllipseLine ? line(j(-1.0), j(6.0), j(0.3)) : circle(j(6.0), j(1.0), j(0.8));
        const int columns = free_records({p, e, b});
        auto* r = new ZRV2_sing_tang_para_row(0, p, e, b, coincidence(p, e, 0.7), coincidence(p, b),
                                              constraint(e, b, TANGENT, 0.0), &sub.rows, pool());
        // The row's own record of the tangent's parameter stays fixed (no other row steps it); the
        // point, the ellipse with its radii and the other end are the columns.
        if (r->tangent_parameter == nullptr) return {};
        return {r, 1, columns};
      }
      case Row::SingularTangentLineCircle:
      case Row::SingularTangentCircleCircle: {
        ZRV2_g_node* p = point(j(4.5), j(5.0));
        ZRV2_g_node* a =
            row == Row::SingularTangentLineCircle ? line(j(-1.0), j(6.0), j(0.3)) : circle(j(1.0), j(-3.0), j(1.5));
        ZRV2_g_node* b = circle(j(6.0), j(1.0), j(0.8));
        const int columns = free_records({p, a, b});
        auto* r = new ZRV2_singular_tangent_row(0, p, a, b, coincidence(p, a), coincidence(p, b),
                                                constraint(a, b, TANGENT, 0.0), &sub.rows, pool());
        return {r, 1, columns};
      }
    }
    return {};
  }

  ZRV2_set_g_node_list set_members;  // the members of a scalable set made by a case
  test_patterns::pattern_holder pattern_node;
  double cp[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV2_g_node* cps[4] = {};
  ZRV2_spline_g_node* spline = nullptr;

  zrv2_vector residual_vector(ZRV2_matrix_row* row, int n) {
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r;
  }
  // Moves column k by h the way a Newton step does.
  void step(const Built& built, int k, double h) {
    if (built.move) {
      built.move(k, h);
      return;
    }
    zrv2_vector s(built.columns);
    s.set_zero();
    s[k] = h;
    sub.apply_step(s);
  }
};

TEST_P(RowJacobianTable, EntriesAgreeWithCentralDifferencesOfTheResidual) {
  const RowCase& c = std::get<0>(GetParam());
  Jitter jitter(std::get<1>(GetParam()));
  const Built built = make(c.row, jitter);
  ASSERT_NE(built.row, nullptr) << c.name;
  ASSERT_GT(built.columns, 0);
  ZRV2_matrix_row* row = built.row;
  const int n = built.equations;
  zrv2_matrix jac = jacobian(n, built.columns);
  zrv2_vector lim = limits(built.columns);
  row->add_jacobian(jac, lim);
  // A row that writes nothing would pass trivially.
  EXPECT_GT(jac.max_abs(), 0.01) << c.name;
  const double h = 1e-6;
  for (int k = 0; k < built.columns; ++k) {
    step(built, k, h);
    const zrv2_vector plus = residual_vector(row, n);
    step(built, k, -2.0 * h);
    const zrv2_vector minus = residual_vector(row, n);
    step(built, k, h);
    for (int e = 0; e < n; ++e) {
      const double quotient = (plus[e] - minus[e]) / (2.0 * h);
      EXPECT_NEAR(jac(e, k), quotient, c.tolerance * std::max(1.0, std::fabs(quotient)))
          << c.name << ": equation " << e << ", column " << k;
    }
  }
}

const RowCase kCases[] = {
    {"distance_point_point", Row::DistancePointPoint},
    {"distance_point_line", Row::DistancePointLine},
    {"distance_point_circle", Row::DistancePointCircle},
    {"distance_line_circle", Row::DistanceLineCircle},
    {"distance_circle_circle", Row::DistanceCircleCircle},
    {"angle", Row::Angle},
    {"parallel", Row::Parallel},
    {"perpendicular", Row::Perpendicular},
    {"coincident_point_point", Row::CoincidentPointPoint},
    {"coincident_point_line", Row::CoincidentPointLine},
    {"coincident_point_circle", Row::CoincidentPointCircle},
    {"tangent_line_circle", Row::TangentLineCircle},
    {"tangent_circle_circle", Row::TangentCircleCircle},
    {"concentric", Row::Concentric},
    {"directed_distance", Row::DirectedDistance},
    {"equal_radius", Row::EqualRadius},
    {"coincident_circle_circle", Row::CoincidentCircleCircle},
    {"coincident_line_line", Row::CoincidentLineLine},
    {"distance_line_line", Row::DistanceLineLine},
    {"angle_across_the_half_turn", Row::AngleAcrossTheHalfTurn},
    {"radius", Row::Radius},
    {"radius_carried_by_a_variable", Row::RadiusCarriedByAVariable},
    {"point_pair_scale", Row::PointPairScale},
    {"linear_equation", Row::LinearEquation},
    {"point_pair_on_line", Row::PointPairOnLine},
    {"dragged_point_pair_on_line", Row::DraggedPointPairOnLine},
    {"zero_point_pair_distance", Row::ZeroPointPairDistance},
    {"scalable_set_tangent", Row::ScalableSetTangent},
    {"symmetry_of_points", Row::SymmetryOfPoints},
    {"symmetry_of_lines", Row::SymmetryOfLines},
    {"midpoint_star", Row::Midstar},
    {"linear_pattern_of_points", Row::LinearPatternOfPoints},
    {"circular_pattern_of_points", Row::CircularPatternOfPoints},
    {"parametric_point_ellipse", Row::ParametricPointEllipse},
    {"parametric_line_ellipse", Row::ParametricLineEllipse},
    {"parametric_ellipse_ellipse", Row::ParametricEllipseEllipse},
    {"tangent_ellipse_ellipse", Row::TangentEllipseEllipse},
    // The radius columns are forward differences with the linear resolution as step.
    {"curve_length_of_ellipse", Row::CurveLengthOfEllipse, 1e-4},
    {"common_dependee_tangent", Row::CommonDependeeTangent},
    {"set_tangent", Row::SetTangent},
    {"end_tangent_away_from_the_ends", Row::EndTangentAwayFromTheEnds},
    {"control_point_parametric", Row::ControlPointParametric},
    {"singular_tangent_line_circle", Row::SingularTangentLineCircle},
    {"singular_tangent_circle_circle", Row::SingularTangentCircleCircle},
    {"singular_tangent_ellipse_line", Row::SingularTangentEllipseLine},
    {"singular_tangent_ellipse_circle", Row::SingularTangentEllipseCircle},
    {"spline_first_derivative", Row::SplineFirstDerivative},
    {"spline_second_derivative", Row::SplineSecondDerivative},
    {"spline_direction", Row::SplineDirection},
    {"spline_speed", Row::SplineSpeed},
    {"spline_curvature", Row::SplineCurvature},
    {"spline_first_derivative_x", Row::SplineFirstDerivativeX},
    {"spline_first_derivative_y", Row::SplineFirstDerivativeY},
    {"spline_second_derivative_x", Row::SplineSecondDerivativeX},
    {"spline_second_derivative_y", Row::SplineSecondDerivativeY},
    {"equal_direction_on_ellipse", Row::EqualDirectionOnEllipse},
    {"equal_direction_on_ellipse_opposite", Row::EqualDirectionOnEllipseOpposite},
    {"equal_direction_on_line", Row::EqualDirectionOnLine},
    {"equal_curvature_on_circle", Row::EqualCurvatureOnCircle},
    // The help parameter's entry uses the curve's one-sided estimate of the third derivative, whose
    // step is 100 parameter tolerances: it agrees to a few parts in ten thousand.
    {"equal_curvature_on_ellipse", Row::EqualCurvatureOnEllipse, 1e-3},
    {"equal_radius_of_curvature_on_ellipse", Row::EqualRadiusOfCurvatureOnEllipse, 1e-3},
    {"equal_first_derivative_on_ellipse", Row::EqualFirstDerivativeOnEllipse},
    {"equal_first_derivative_on_ellipse_opposite", Row::EqualFirstDerivativeOnEllipseOpposite},
    {"equal_second_derivative_on_ellipse", Row::EqualSecondDerivativeOnEllipse, 1e-3},
    // The row's own differences step by ten angular resolutions (times the size): a few parts in
    // a hundred thousand of rounding.
    {"loop_length", Row::LoopLength, 1e-4},
    {"loop_area", Row::LoopArea, 1e-4},
    {"loop_length_with_arc", Row::LoopLengthWithArc, 1e-4},
    {"loop_area_with_arc", Row::LoopAreaWithArc, 1e-4},
    {"parametric_point_offset_ellipse", Row::ParametricPointOffsetEllipse},
    {"parametric_point_offset_of_driven_curve", Row::ParametricPointOffsetOfDrivenCurve},
    {"parametric_line_offset_ellipse", Row::ParametricLineOffsetEllipse},
    {"tangent_ellipse_offset_ellipse", Row::TangentEllipseOffsetEllipse},
    {"parametric_point_offset_in_scalable_set", Row::ParametricPointOffsetInScalableSet},
    {"parametric_line_offset_in_scalable_set", Row::ParametricLineOffsetInScalableSet},
    {"parametric_ellipse_offset_in_scalable_set", Row::ParametricEllipseOffsetInScalableSet},
    {"control_point_parametric_offset_in_scalable_set", Row::ControlPointParametricOffsetInScalableSet},
};

INSTANTIATE_TEST_SUITE_P(Rows, RowJacobianTable,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<RowCase, int>>& info) {
                           std::ostringstream name;
                           name << std::get<0>(info.param).name << "_at_" << std::get<1>(info.param);
                           return name.str();
                         });

}  // namespace
}  // namespace rows_test
