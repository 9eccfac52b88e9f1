// Position readings and help-point frames of the under-defined freedom code.

#include "auto/freedom_geometry.h"

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/curve_kinds.h"
#include "nodes/geometry_node.h"

namespace zrv2_freedom {

bool is_point_like(int kind) { return zrv2_kinds::is_point_circle_or_ellipse_kind(kind); }

// Kinds that have a reference direction to read besides their reference point.
bool is_line_like(int kind) { return kind == kGKindLine || kind == kGKindEllipse; }

bool is_curve_like(ZRV2_g_node* g) { return g != nullptr && zrv2_is_curve_geometry_kind(g->kind()); }

// The node must not be null, but it may lack a system: the context and the solve state are then
// passed on as null.
tolerances tolerances_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const s = g->dimension_system();
  ZRV2_manager_globals* const ctx = s != nullptr ? s->context() : nullptr;
  return {zrv2_linear_resolution(ctx), zrv2_angular_resolution(ctx),
          zrv2_size_tolerance(s != nullptr ? &s->statistics.solve_state : nullptr)};
}

// Reads the reference point, and for line-like kinds the direction, as they stand in the given
// phase. The direction is not normalised here, unlike in line_frame. A false return for a point
// that is not finite comes after out has been written.
bool read_frame(ZRV2_g_node* g, int phase, frame& out) {
  ZRV2_geometry* const geometry = g->geometry_object();
  ZRV2_idimension_system* const s = g->dimension_system();
  if (geometry == nullptr || s == nullptr) return false;
  ZRV2_scoped_phase scope(phase, &s->statistics.solve_state, 1);
  geometry->reference_point(out.point, 1);
  if (is_line_like(g->kind())) geometry->reference_direction(out.direction, 1);
  return std::isfinite(out.point.x) && std::isfinite(out.point.y);
}

}  // namespace zrv2_freedom

bool ZRV2_g_node::reference_point_in_phase(int phase, ZRV2_vector_2d& point) {
  // The reading goes into a local frame, so the caller's point changes only on success.
  zrv2_freedom::frame f;
  if (!zrv2_freedom::is_point_like(kind()) || !zrv2_freedom::read_frame(this, phase, f)) return false;
  point = f.point;
  return true;
}

bool ZRV2_g_node::reference_frame_in_phase(int phase, ZRV2_vector_2d& point, ZRV2_vector_2d& direction) {
  if (!zrv2_freedom::is_line_like(kind())) return false;
  return zrv2_freedom::line_frame(this, phase, point, direction);
}

namespace zrv2_freedom {

V reference_point(ZRV2_g_node* g, int phase) {
  frame f;
  // The success flag is not passed on; reference_point_in_phase is the variant that reports it.
  read_frame(g, phase, f);
  return f.point;
}

bool line_frame(ZRV2_g_node* g, int phase, V& point, V& direction) {
  ZRV2_geometry* const geometry = g->geometry_object();
  ZRV2_idimension_system* const s = g->dimension_system();
  if (geometry == nullptr || s == nullptr) return false;
  // The phase must be set before the geometry is read, since both reference calls below are meant
  // to answer for that phase.
  ZRV2_scoped_phase scope(phase, &s->statistics.solve_state, 1);
  geometry->reference_point(point, 1);
  geometry->reference_direction(direction, 1);
  direction = unit(direction);
  return std::isfinite(point.x) && std::isfinite(point.y);
}

V line_direction(ZRV2_g_node* g, int phase) {
  V p;
  // This default is what the caller gets when the node has no geometry or no system, because
  // line_frame then returns before touching d.
  V d(1.0, 0.0);
  line_frame(g, phase, p, d);
  return d;
}

// Finds where the constraint's help point lies on the geometry in the given phase: its parameter,
// the curve point there and the unit tangent. Each output may be null, and none is written unless
// every check has passed.
bool help_point_frame(ZRV2_g_node* g, ZRV2_d_node* k, int phase, double* parameter, V* point, V* tangent) {
  if (g == nullptr || k == nullptr) return false;
  ZRV2_geometry* const geometry = g->geometry_object();
  ZRV2_idimension_system* const s = g->dimension_system();
  ZRV2_dimension_data* const data = k->dimension_data();
  if (geometry == nullptr || s == nullptr || data == nullptr) return false;
  ZRV2_scoped_phase scope(phase, &s->statistics.solve_state, 1);
  if (data->has_help_point_on(geometry) == 0) return false;
  double t = 0.0;
  data->help_parameter_on(geometry, &t);
  // The parameter is normalised and tested for being finite before the curve is evaluated at it.
  t = geometry->normalise_parameter(t);
  if (!std::isfinite(t)) return false;
  V at;
  V d1;
  geometry->evaluate(t, &at, &d1, nullptr, 1, 2);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  if (parameter != nullptr) *parameter = t;
  if (point != nullptr) *point = at;
  if (tangent != nullptr) *tangent = unit(d1);
  return true;
}

// Lists the constraints in the order they were collected. Nothing removes repeats, so a constraint
// reached through two links appears twice.
std::vector<ZRV2_d_node*> active_constraints(ZRV2_g_node* g, bool contacts_only) {
  std::vector<ZRV2_d_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_active_constraints(links);
  // The stack hands its newest entry first; the oldest is the first collected.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(links.at(i));
    if (d == nullptr) continue;
    if (contacts_only) {
      ZRV2_dimension_data* const data = d->dimension_data();
      // With contacts_only, a constraint is kept only if it has dimension data and that data does
      // not report a single geometry.
      if (data == nullptr || data->is_single_geometry() != 0) continue;
    }
    out.push_back(d);
  }
  return out;
}

}  // namespace zrv2_freedom
