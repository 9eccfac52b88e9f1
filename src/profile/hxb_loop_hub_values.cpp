// The loop hub's loop value: edge lengths and signed areas, their sums and the target value.

#include <cmath>

#include "geometry/curves/gl_integral.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/node_reads.h"
#include "nodes/v_node.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_provider.h"
#include "profile/hxb_loop_hub_copies.h"
#include "profile/hxb_loop_hub_math.h"
#include "profile/hxb_loop_values.h"

using namespace zrv2_hub;

namespace {

constexpr int kIntegralOrder = 5;

// Context handed to the integrator through a void pointer. ref matters only when area is set.
struct CurveSample {
  ZRV2_geometry* curve;
  V ref;
  bool area;
};

double integrand(void* context, double t) {
  const auto* const c = static_cast<const CurveSample*>(context);
  V p, d;
  c->curve->evaluate(t, &p, &d, nullptr, 1, 2);
  // By Green's theorem, half the cross product of position and derivative integrates to signed
  // area. For length the integrand is the speed. Over a closed loop the contribution of ref
  // cancels out, but the share of a single edge depends on it.
  if (c->area) return 0.5 * cross(sub(p, c->ref), d);
  return len(d);
}

using zrv2_node_reads::geometry_of;

// Leaves *out untouched on failure, so callers must test the result or set a default beforehand.
bool position_of(ZRV2_g_node* node, V* out) {
  ZRV2_geometry* const g = geometry_of(node);
  if (g == nullptr) return false;
  g->point_position(*out, 1);
  return true;
}

// The current parameter of the help point that a COINCIDENT link keeps on `curve`.
bool help_parameter(ZRV2_d_node* link, ZRV2_geometry* curve, double* out) {
  if (link == nullptr || curve == nullptr) return false;
  ZRV2_dimension_data* const data = link->dimension_data();
  ZRV2_help_point* const help = data != nullptr ? data->help_point_on(curve) : nullptr;
  // On failure the caller's value stays as it was; edge_parameters relies on this to keep its
  // default limits.
  if (help == nullptr) return false;
  *out = help->parameter(curve->solve_state, 1);
  return true;
}

}  // namespace

// ---- Curve integrals ----

double zrv2_sweep(const V& centre, const V& p, const V& q) {
  // Counter-clockwise angle from p to q, never negative. With p at 90 degrees and q at -90, the
  // difference of -180 becomes 180 after adding a full turn. Equal angles give 0.
  const double ap = std::atan2(p.y - centre.y, p.x - centre.x);
  const double aq = std::atan2(q.y - centre.y, q.x - centre.x);
  double sweep = aq - ap;
  if (ap > aq) sweep += zrv2_numeric::kTwoPi;
  return sweep;
}

// Closed form of the area integral along a counter-clockwise arc: a chord term for the offset of
// the centre from ref, plus the sector. For a unit circle with centre and ref at the origin, from
// (1, 0) to (0, 1), the chord term is 0 and the result is pi/4.
double zrv2_circle_arc_area(const V& centre, double r, const V& p, const V& q, const V& ref) {
  return 0.5 * (cross(sub(centre, ref), sub(q, p)) + r * r * zrv2_sweep(centre, p, q));
}

double zrv2_curve_integral(ZRV2_geometry* curve, double a, double b, const V& ref, bool area, double tolerance) {
  if (curve == nullptr || a == b) return 0.0;
  CurveSample sample{curve, ref, area};
  // A tolerance of zero or less selects the default one.
  return zrv2_adaptive_gl_integral(integrand, &sample, a, b, kIntegralOrder,
                                   tolerance > 0.0 ? tolerance : kIntegralTolerance);
}

namespace {

// Context for rate_integrand, passed through the integrator in the same way as CurveSample.
struct RateSample {
  ZRV2_geometry* curve;
  V direction;
};

double rate_integrand(void* context, double t) {
  const auto* const c = static_cast<const RateSample*>(context);
  V p, d;
  c->curve->evaluate(t, &p, &d, nullptr, 1, 2);
  const double speed = len(d);
  // A point with zero derivative contributes nothing; this also avoids dividing 0 by 0.
  if (speed == 0.0) return 0.0;
  const double across = cross(c->direction, d);
  return across * across / speed;
}

}  // namespace

// For a unit direction this is the first-order change in length when the curve is stretched at
// right angles to that direction. A straight piece of length 10 yields 10 if it lies across the
// direction and 0 if it runs along it.
double zrv2_curve_length_rate(ZRV2_geometry* curve, double a, double b, const V& direction, double tolerance) {
  if (curve == nullptr || a == b) return 0.0;
  RateSample sample{curve, direction};
  return zrv2_adaptive_gl_integral(rate_integrand, &sample, a, b, kIntegralOrder,
                                   tolerance > 0.0 ? tolerance : kIntegralTolerance);
}

double zrv2_ellipse_parameter_of_point(const V& point, ZRV2_geometry* ellipse) {
  V c, d;
  ellipse->ellipse_center(c, 1);
  ellipse->ellipse_direction(d, 1);
  d = unit(d);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  const V rel = sub(point, c);
  // Dividing by the radii before atan2 gives the ellipse's own parameter, not the polar angle.
  // With radii 4 and 2 and the major axis along x, the point (2.83, 1.41) gives x = y = 0.71 and
  // so 45 degrees, although its polar angle is about 27. The result is brought into the range from
  // 0 to a full turn.
  const double x = a > 0.0 ? dot(rel, d) / a : 0.0;
  const double y = b > 0.0 ? cross(d, rel) / b : 0.0;
  double t = std::atan2(y, x);
  if (t < 0.0) t += zrv2_numeric::kTwoPi;
  return t;
}

// ---- Reference point ----

ZRV2_vector_2d& ZRV2_hxb_loop_hub_g_node::compute_reference_point(ZRV2_vector_2d& out) {
  V sum(0.0, 0.0);
  int count = 0;
  // Averages the reference points of the geometry on the loop's spokes. Point geometry is used if
  // there is any; the second pass, over all kinds that are not internal, runs only when the first
  // found nothing.
  for (int pass = 0; pass < 2 && count == 0; ++pass) {
    zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
      if (link->node() == nullptr || link->node()->is_loop_spoke() == 0) return;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      ZRV2_geometry* const g = geometry_of(far);
      if (g == nullptr) return;
      const int k = g->kind();
      const bool take = pass == 0 ? k == kGKindPoint : !zrv2_is_internal_kind(k);
      if (!take) return;
      V p;
      g->reference_point(p, 1);
      sum = add(sum, p);
      ++count;
    });
  }
  // Without usable geometry the reference is the origin. The member is updated as well as out, and
  // sum_edge_values passes the member itself as out.
  reference_point = count > 0 ? mul(sum, 1.0 / count) : V(0.0, 0.0);
  out = reference_point;
  return out;
}

// ---- Edge values ----

bool ZRV2_hxb_loop_hub_g_node::edge_parameters(ZRV2_hxb_loop_edge* edge, double* first, double* second) {
  // Yields the parameter interval in ascending order (within the tolerance) whichever way the edge
  // runs, so a caller that needs a signed result must apply the sense itself.
  ZRV2_geometry* const g = edge != nullptr ? geometry_of(edge->curve()) : nullptr;
  if (g == nullptr) return false;
  const bool along = edge->sense() != 0;
  const double eps = g->parameter_tolerance();
  double a = 0.0, b = 0.0;
  if (g->kind() == kGKindEllipse) {
    V s, e;
    a = 0.0;
    b = zrv2_numeric::kTwoPi;
    // The end link's help point takes precedence over a parameter computed from the end point's
    // position. With neither, the defaults 0 and a full turn describe the whole ellipse.
    if (!help_parameter(edge->start_link(), g, &a) && position_of(edge->start_point(), &s))
      a = zrv2_ellipse_parameter_of_point(s, g);
    if (!help_parameter(edge->end_link(), g, &b) && position_of(edge->end_point(), &e))
      b = zrv2_ellipse_parameter_of_point(e, g);
    // An interval crossing the parameter's zero is extended by one turn. Running forward from 5.5
    // to 1 becomes 5.5 to 7.28; running backward from 1 to 5.5 raises the start to 7.28, and the
    // swap gives the same interval.
    if (along) {
      if (a > b + eps) b += zrv2_numeric::kTwoPi;
    } else {
      if (b - eps > a) a += zrv2_numeric::kTwoPi;
      std::swap(a, b);
    }
  } else {
    double upper = 0.0, lower = 0.0;
    g->limits(upper, lower);
    a = along ? lower : upper;
    b = along ? upper : lower;
    // The curve's own limits stand wherever a link has no help point.
    help_parameter(edge->start_link(), g, &a);
    help_parameter(edge->end_link(), g, &b);
    // Only a curve without bounds may run past its period, so a bounded one gets no wrap here.
    if (!g->has_bounds()) {
      const double p = g->period();
      if (along && a > b + eps) b += p;
      if (!along && b - eps > a) a += p;
    }
    if (!along) std::swap(a, b);
  }
  *first = a;
  *second = b;
  return true;
}

double ZRV2_hxb_loop_hub_g_node::edge_value(ZRV2_hxb_loop_edge* edge) {
  if (edge == nullptr) return 0.0;
  ZRV2_geometry* const g = geometry_of(edge->curve());
  if (g == nullptr) return 0.0;
  const bool area = is_area();
  const bool along = edge->sense() != 0;
  V s, e;
  const bool has_s = position_of(edge->start_point(), &s);
  const bool has_e = position_of(edge->end_point(), &e);
  const V ref = reference_point;
  double value = 0.0;
  switch (g->kind()) {
    case kGKindLine:
      if (!has_s || !has_e) return 0.0;
      // Signed area of the triangle formed by the reference point and the two ends: with ref at
      // the origin, (2, 0) to (2, 2) gives 2, and the reverse direction gives -2.
      value = area ? 0.5 * cross(sub(s, ref), sub(e, ref)) : dist(s, e);
      break;
    case kGKindCircle: {
      V c;
      g->circle_center(c, 1);
      const double r = g->circle_radius(1);
      // Without a start point the edge is taken as the full circle.
      if (!has_s) {
        value = area ? zrv2_numeric::kPi * r * r : zrv2_numeric::kTwoPi * r;
        break;
      }
      if (!has_e) e = s;
      // The sweep is measured counter-clockwise, so an edge against the curve's sense swaps its
      // ends first. Its area is then negated, while its length stays positive.
      const V p = along ? s : e;
      const V q = along ? e : s;
      if (area) {
        value = zrv2_circle_arc_area(c, r, p, q, ref);
        if (!along) value = -value;
      } else {
        value = r * zrv2_sweep(c, p, q);
      }
      break;
    }
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic: {
      double first = 0.0, second = 0.0;
      edge_parameters(edge, &first, &second);
      value = zrv2_curve_integral(g, first, second, ref, area, size_tolerance());
      // edge_parameters has put the interval in ascending order, which loses the direction; the
      // sign is restored here.
      if (area && !along) value = -value;
      break;
    }
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse: {
      // The provider measures offset edges; a copy edge (edge set 2) passes the handle of the edge
      // it copies, which stands at the same index.
      int i = edge_index(edge);
      if (i < 0)
        for (std::size_t k = 0; k < edges_2.size(); ++k)
          if (edges_2[k] == edge) i = static_cast<int>(k);
      ZRV2_hxb_provider* const p = provider();
      // The index is checked against edge_data, and a missing handle, provider or measurement
      // counts as 0.
      void* const handle = loop != nullptr && i >= 0 && static_cast<std::size_t>(i) < loop->edge_data.size()
                               ? loop->edge_data[static_cast<std::size_t>(i)]
                               : nullptr;
      double measured = 0.0;
      value = p != nullptr && handle != nullptr && p->edge_value(handle, &measured) ? measured : 0.0;
      break;
    }
    default:
      return 0.0;
  }
  // Flips the sign for every edge of the loop alike, so the edge areas still add up consistently.
  if (area && orientation() == 0) value = -value;
  return value;
}

double ZRV2_hxb_loop_hub_g_node::edge_value_by_set(int i, int set) {
  if (set < 0 || set > 2) return 0.0;
  return edge_value(edge_at(set, i));
}

double ZRV2_hxb_loop_hub_g_node::sum_edge_values(int set) {
  if (set < 0 || set > 2) return 0.0;
  // The reference point is refreshed once before the loop because every area in a sum must refer
  // to the same point. A direct call to edge_value uses whatever point was stored last.
  if (is_area()) compute_reference_point(reference_point);
  double sum = 0.0;
  for (int i = 0;; ++i) {
    ZRV2_hxb_loop_edge* const e = edge_at(set, i);
    if (e == nullptr) break;
    sum += edge_value(e);
  }
  return sum;
}

namespace {

double sum_by_order(ZRV2_hxb_loop_hub_g_node* hub, int set, bool later) {
  // Splits the edges by edge_resolved_later, judged against the resolving owner or, without one,
  // the hub itself. Each index falls into exactly one of the two sums. A group whose resolve_index
  // is below 1 has no order to split by, so both sums are 0.
  ZRV2_g_node* const group = hub->resolving_owner != nullptr ? hub->resolving_owner : hub;
  if (group->resolve_index < 1 || set < 0 || set > 2) return 0.0;
  if (hub->is_area()) hub->compute_reference_point(hub->reference_point);
  double sum = 0.0;
  for (int i = 0; i < hub->edge_count(); ++i)
    if (hub->edge_resolved_later(group, i) == later) sum += hub->edge_value(hub->edge_at(set, i));
  return sum;
}

}  // namespace

double ZRV2_hxb_loop_hub_g_node::sum_edge_values_resolved_no_later(int set) { return sum_by_order(this, set, false); }

double ZRV2_hxb_loop_hub_g_node::sum_edge_values_resolved_later(int set) { return sum_by_order(this, set, true); }

namespace {

// Whether the hub's system is committing its evaluation output.
bool committing_output(ZRV2_g_node* hub) { return hub->context != nullptr && hub->context->output_commit != 0; }

}  // namespace

// Must be paired with end_copy_evaluation, which needs the activated result. The hub's own builder
// is activated only if its system has no active builder yet, so a builder somebody else activated
// is left for them to close. The evaluating_value flag is set even when nothing was activated.
bool ZRV2_hxb_loop_hub_g_node::begin_copy_evaluation(bool* activated) {
  bool result = true;
  bool did = false;
  ZRV2_ds_builder* const own = zrv2_hub_own_builder(this);
  // Not while the system commits its output: the copies are then left as they are.
  if (own != nullptr && !zrv2_hub_system_has_active_builder(own) && !committing_output(this)) {
    result = zrv2_hub_activate(own);
    // Set even when the activation reports failure, so the end call deactivates in that case too.
    did = true;
  }
  if (activated != nullptr) *activated = did;
  evaluating_value = 1;
  return result;
}

bool ZRV2_hxb_loop_hub_g_node::end_copy_evaluation(bool activated) {
  ZRV2_ds_builder* const own = zrv2_hub_own_builder(this);
  // Undoes only an activation made by the matching begin call.
  if (activated && own != nullptr && !committing_output(this)) zrv2_hub_deactivate(own, 1);
  evaluating_value = 0;
  return true;
}

namespace {

// Runs `f` inside a copy evaluation of the hub.
template <class F>
double in_copy_evaluation(ZRV2_hxb_loop_hub_g_node* hub, F&& f) {
  bool activated = false;
  // The begin result is ignored, so f runs even if activation failed. Its value is read before the
  // end call deactivates the builder.
  hub->begin_copy_evaluation(&activated);
  const double value = f();
  hub->end_copy_evaluation(activated);
  return value;
}

}  // namespace

double ZRV2_hxb_loop_hub_g_node::sum_copy_values_resolved_no_later() {
  return in_copy_evaluation(this, [&] { return sum_edge_values_resolved_no_later(2); });
}

double ZRV2_hxb_loop_hub_g_node::sum_copy_values_resolved_later() {
  return in_copy_evaluation(this, [&] { return sum_edge_values_resolved_later(2); });
}

// Set 2 holds the copy edges, which are measured here while the builder is active, unlike a plain
// sum_edge_values(2).
double ZRV2_hxb_loop_hub_g_node::value_of_copies() {
  return in_copy_evaluation(this, [&] { return sum_edge_values(2); });
}

namespace {

// The provider's value of the hub's loop; 0 without a provider or a value.
double provider_loop_value(ZRV2_hxb_loop_hub_g_node* hub) {
  ZRV2_hxb_provider* const p = hub->provider();
  double value = 0.0;
  // A result of 0 can mean a real zero or that no value could be had.
  if (p == nullptr || hub->loop == nullptr || !p->loop_value(hub->loop->profile_handle, &value)) return 0.0;
  return value;
}

}  // namespace

// The provider is asked inside a copy evaluation, so evaluating_value is 1 during the query; the
// direct variant below leaves both flag and builder alone.
double ZRV2_hxb_loop_hub_g_node::profile_loop_value() {
  return in_copy_evaluation(this, [&] { return provider_loop_value(this); });
}

double ZRV2_hxb_loop_hub_g_node::profile_loop_value_direct(double, double) {
  // The provider's query takes the loop alone; the caller's two arguments have no slot there.
  return provider_loop_value(this);
}

double ZRV2_hxb_loop_hub_g_node::target_value() {
  // An active first link whose node has a variable supplies the target, so a change of that
  // variable takes effect at the next solve. Only the head of r_links is looked at; otherwise the
  // loop's stored value applies, or 0 without a loop.
  if (r_links != nullptr && r_links->head != nullptr) {
    auto* const link = static_cast<ZRV2_ap_node*>(r_links->head);
    if (link->is_active() && link->node() != nullptr)
      if (ZRV2_g_node* const variable = link->node()->variable_g_node()) return zrv2_variable_value(variable);
  }
  return loop != nullptr ? loop->loop_value : 0.0;
}
