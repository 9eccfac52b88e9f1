// Constraints implied by a B-spline's own definition. Where a knot value repeats degree times the
// curve passes through the control point before the run, and at a clamped end its tangent is the line
// through the end control point and the next one. In the loop (adding mode) a point held on the curve
// there is made one with the control point, and a tangent at a clamped end is carried by the control
// points' line; in the tail (pruning mode) the constraints that this makes redundant are released.

#include "prune/spline_point_rules.h"

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/short_list.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "resolve/resolve_record.h"
#include "sets/split_copies.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using namespace zrv2_walk;

namespace {

// Flag bits of a constraint read here: bit 5, its help parameters carry ties that go with it (a
// held help parameter's value tie); bit 6, it takes part in an equal-parameter relation. Bit 6 of
// the dimension data's flags marks a tangency these rules leave.
constexpr std::uint32_t kHelpParameterTied = ZRV2_d_node::kHelpParameterLinks;
constexpr std::uint32_t kParameterRelation = ZRV2_d_node::kParameterValueMember;
constexpr std::uint32_t kDataBit6 = 0x40u;
constexpr int kInterpolationDefined = ZRV_BS_DEPENDENCE_INTERP;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }
bool has_flag(const ZRV2_d_node* d, std::uint32_t bit) { return d != nullptr && (d->d_flags & bit) != 0; }
bool data_bit6(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr && (data->flags() & kDataBit6) != 0;
}

ZRV2_spline_g_node* spline_of(ZRV2_g_node* g) { return is_kind(g, kGKindSpline) ? zrv2_as_spline_node(g) : nullptr; }
bool interpolated(ZRV2_g_node* s) {
  ZRV2_spline_g_node* const sn = spline_of(s);
  return sn != nullptr && sn->dependence == kInterpolationDefined;
}
double tolerance_of(ZRV2_geometry* curve) { return curve != nullptr ? curve->parameter_tolerance() : 0.0; }
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
// An end extension alone is enough to count as bounded. The rules that work at a spline's ends
// answer 0 for a curve that is not bounded, and so does the scan of its knots.
bool bounded(ZRV2_geometry* curve) {
  return curve != nullptr &&
         (curve->has_bounds() || curve->min_end_extension() != nullptr || curve->max_end_extension() != nullptr);
}

// Copies the links from the collecting stack into a vector, from the highest index down to 0.
// Callers add and release constraints while they loop, so they walk this snapshot: a constraint
// made during the loop is not met until the links are collected again.
std::vector<ZRV2_h_node*> links_of_kind(ZRV2_g_node* g, int kind) {
  std::vector<ZRV2_h_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));
  return out;
}
// Answers null for a null argument as well as for no constraint, so a far end or a star partner
// can be passed in without a test of its own.
ZRV2_d_node* coincident_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

// The help parameter of d at the spline, free (or also driven with `driven_too`), within tol of t.
bool help_parameter_at(ZRV2_g_node* s, ZRV2_d_node* d, double t, double tol, bool driven_too) {
  // No help parameter at the spline means false, as there is no place on the curve to compare with
  // t.
  ZRV2_p_node* const p = zrv2_find_p_node(s, d);
  if (p == nullptr || (!driven_too && p->is_fixed())) return false;
  return std::fabs(p->current_parameter() - t) <= tol;
}

// Released with PRUNED while flag bit 6 is held clear for the call.
int release_plain(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  // Only the old state of the bit is saved and put back with OR, so a constraint that did not
  // carry it does not gain it. The node is still written to after the release.
  const std::uint32_t kept = d->d_flags & kParameterRelation;
  d->d_flags &= ~kParameterRelation;
  const int released = d->release_with_status(PRUNED);
  d->d_flags |= kept;
  return released;
}

// A null list makes nothing and answers null. Callers that test the result then see no change.
ZRV2_d_node* add(ZRV2_g_node* from, int kind, ZRV2_g_node* to, ZRV2_d_node_list* list) {
  return list != nullptr ? from->add_constraint(kind, to, list, nullptr, nullptr) : nullptr;
}

}  // namespace

// The index is checked against the curve's control point count and against the number of control
// point nodes, as the two are kept apart. Callers rely on null for an index outside the range: for
// a curve with one control point, `m - 2` gives -1 and ends here.
ZRV2_g_node* zrv2_spline_control_point(ZRV2_g_node* spline, int index) {
  ZRV2_spline_g_node* const sn = spline_of(spline);
  ZRV2_geometry* const curve = spline != nullptr ? spline->geometry_object() : nullptr;
  if (sn == nullptr || curve == nullptr) return nullptr;
  if (index < 0 || index >= curve->spline_control_point_count() || index >= sn->cp_node_count()) return nullptr;
  return sn->cp_node(index);
}

// Decides whether an IDENTICAL or a COINCIDENT may be added between a and b; b may also be a line
// or the spline itself. The tests run from cheap to dear: same class, coincidence already there,
// nothing movable, and last the positions.
bool zrv2_points_may_join(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  // Class 0 does not count as a shared class, so two geometries that both have 0 go on to the
  // other tests.
  if (a->identity_class == b->identity_class && a->identity_class != 0) return false;
  if (coincident_between(a, b) != nullptr || a->all_fixed_or_any_movable(b) == 0) return false;
  if (zrv2_is_internal_kind(a->kind()) || zrv2_is_internal_kind(b->kind()) || !a->is_fixed() || !b->is_fixed())
    return true;
  // Both fixed public geometries: only when they stand at one place already.
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return false;
  V pa;
  V pb;
  ga->reference_point(pa, 1);
  gb->reference_point(pb, 1);
  // The distance must be strictly below the linear resolution taken from a's context; at exactly
  // that distance the two are kept apart.
  return std::hypot(pa.x - pb.x, pa.y - pb.y) < linear_of(a);
}

// True while the point has at most one identity and at most m other constraints, its CP_DEPENDENCE
// links not counted. With m = 0, one identity passes and one added COINCIDENT fails; with m = 1
// that COINCIDENT passes and a second one fails. An internal point skips the test for fixed,
// supported or curve function points.
bool zrv2_control_point_lightly_constrained(ZRV2_g_node* c, int m) {
  if (c == nullptr) return false;
  if (!c->is_internal() && (c->is_fixed_or_frozen() != 0 || c->support_mode() != 0 || c->has_curve_function_list()))
    return false;
  int identities = 0;
  int others = 0;
  bool light = true;
  for_all_links(c->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // The walk has no early exit here, so once `light` is false the remaining links are passed
    // over.
    if (d == nullptr || !light) return;
    if (is_identity(d)) {
      if (++identities > 1) light = false;
    } else if (d->kind != CP_DEPENDENCE && ++others > m) {
      light = false;
    }
  });
  return light;
}

// Looks for the incidence in three places, in this order: a direct COINCIDENT, the star partner of
// a symmetry, and the instances of a linear pattern. `out` is written only in the first two cases,
// so a caller must set it to null beforehand and expect it to stay null after a true answer.
bool zrv2_point_on_line_known(ZRV2_g_node* p, ZRV2_g_node* l, ZRV2_d_node** out) {
  if (p == nullptr || l == nullptr) return false;
  if (ZRV2_d_node* const on = coincident_between(p, l)) {
    if (out != nullptr) *out = on;
    return true;
  }
  // The partner's incidence with l stands in for p's own when the axis passes the direction class
  // test against l. `out` then names a constraint of the partner, so a caller that releases it
  // releases one that p itself does not carry.
  for (ZRV2_h_node* link : links_of_kind(p, SYMMETRY)) {
    ZRV2_d_node* const spoke = constraint_of(link);
    ZRV2_g_node* const axis = spoke != nullptr ? spoke->star_end_forward() : nullptr;
    if (axis == nullptr || axis->opposite_direction_class(l) == 0) continue;
    if (ZRV2_d_node* const on = coincident_between(link->star_partner(), l)) {
      if (out != nullptr) *out = on;
      return true;
    }
  }
  ZRV2_auto_reset_flag visited(p);
  // Without a free mark bit the patterns are not searched and the incidence counts as not known.
  if (visited.bit() == 0) return false;
  for (ZRV2_h_node* link : links_of_kind(p, PATTERN)) {
    ZRV2_g_node* const pattern = zrv2_link_pattern_node(link);
    if (!is_kind(pattern, kGKindLinearPattern) || visited.is_marked(pattern)) continue;
    // Several PATTERN links of p can lead to the same pattern; the mark makes sure its instances
    // are collected once.
    visited.mark(pattern);
    ZRV2_auto_reset_flag instances_mark(p);
    ZRV2_stack<ZRV2_g_node> instances;
    p->collect_pattern_instances(instances, pattern, instances_mark, 0, 0, nullptr);
    bool found = false;
    for (std::size_t i = 0; i < instances.count() && !found; ++i) {
      ZRV2_g_node* const instance = instances.at(i);
      if (one_class(instance, p)) continue;
      // The instance's order number picks the counterpart of l in the pattern. If the instance
      // lies on that counterpart, p lies on l by the same step of the pattern.
      ZRV2_g_node* const reference = zrv2_find_reference_node(l, pattern, instance->order_number);
      for (ZRV2_h_node* on : links_of_kind(instance, COINCIDENT))
        if (is_line(far_node(on)) && one_class(far_node(on), reference)) found = true;
    }
    // The order numbers served only this search. They are cleared for all the collected instances,
    // also after a hit, which is why the return waits until after this loop.
    for (std::size_t i = 0; i < instances.count(); ++i) instances.at(i)->order_number = 0;
    if (found) return true;
  }
  return false;
}

// ---- control points on the curve ----

namespace {

// The spline's COINCIDENT links whose other end is not one of its control points (marked once).
std::vector<ZRV2_h_node*> coincidences_off_control_points(ZRV2_g_node* s, int control_points) {
  std::vector<ZRV2_h_node*> kept;
  // Marking the control points first lets each link be tested by one look at its far end instead
  // of a pass over all control points.
  ZRV2_auto_reset_flag control(s);
  if (control.bit() != 0)
    for (int i = 0; i < control_points; ++i)
      if (ZRV2_g_node* const c = zrv2_spline_control_point(s, i)) control.mark(c);
  // Without a free mark bit each far end is compared with the control points instead.
  auto is_control_point = [&](ZRV2_g_node* g) {
    if (control.bit() != 0) return control.is_marked(g);
    for (int i = 0; i < control_points; ++i)
      if (zrv2_spline_control_point(s, i) == g) return true;
    return false;
  };
  for (ZRV2_h_node* link : links_of_kind(s, COINCIDENT))
    if (!is_control_point(far_node(link))) kept.push_back(link);
  return kept;
}

}  // namespace

// Handles one knot at which the curve passes through control point `control`. Mode 1 releases what
// this makes redundant, the other mode adds. The case is chosen in order: a spline inside a
// containing set, an interpolated spline, the tail, and last the numbered steps for a plain
// spline. `kept` may carry the coincidences gathered by a caller that visits many knots; with null
// they are gathered here. The knot index must lie below order plus control point count: order 4
// with 7 control points allows 0 to 10.
int zrv2_spline_control_point_on_curve(ZRV2_g_node* s, int knot, int control, ZRV2_g_node_list* /*geometry*/,
                                       ZRV2_d_node_list* internal, int mode, const std::vector<ZRV2_h_node*>* kept) {
  ZRV2_g_node* const c = zrv2_spline_control_point(s, control);
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (c == nullptr || curve == nullptr || knot < 0 ||
      knot >= curve->spline_order() + curve->spline_control_point_count())
    return 0;
  const double tol = tolerance_of(curve);
  const double t = curve->spline_knot(knot);
  ZRV2_spline_g_node* const sn = spline_of(s);
  ZRV2_g_node* const set = s->containing_set(0);
  int result = 0;
  if (set != nullptr) {
    // An interpolated spline in a set, or a containing set of kind kGKindSet, is left alone. For
    // other containers only the points that already lie on the curve are treated; no coincidence
    // for the control point itself is made, as step 4 would do.
    if (interpolated(s) || is_kind(set, kGKindSet)) return 0;
    for (ZRV2_h_node* link : links_of_kind(s, COINCIDENT)) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const p = far_node(link);
      if (!has_flag(d, kHelpParameterTied) || has_flag(d, ZRV2_d_node::kHeld) || !is_point(p) ||
          !help_parameter_at(s, d, t, tol, false))
        continue;
      if (mode == 1) {
        // The point shares the control point's class, so its incidence at this knot already
        // follows from the spline's definition and can go.
        if (one_class(p, c) && d->release_with_status(PRUNED) != 0) result = 1;
      } else if (!one_class(p, c)) {
        ZRV2_g_node* const c_set = c->containing_set(0);
        // Two points held by the same containing set are not joined from here.
        if (c_set != nullptr && c_set == p->containing_set(0)) continue;
        if (zrv2_points_may_join(c, p) && add(c, IDENTICAL, p, internal) != nullptr) result = 1;
      }
    }
    return result;
  }
  // An interpolated spline finds its points through its conditions instead of its COINCIDENT
  // links.
  if (interpolated(s)) {
    for (int i = 0; i < sn->condition_count && sn->conditions_in_order != nullptr; ++i) {
      ZRV2_ic_node* const condition = sn->conditions_in_order[i];
      // The conditions are read in rising order of parameter: those below the tolerance band
      // around t are skipped and the first one above it ends the loop. With t = 0.5 and tol =
      // 0.01, a condition at 0.48 is skipped, 0.505 is used and 0.52 stops. The break is right
      // only while the array stays sorted.
      if (condition == nullptr || condition->parameter() < t - tol) continue;
      if (condition->parameter() > t + tol) break;
      ZRV2_g_node* const p = condition->spline_g_node_link();
      if (!is_point(p)) continue;
      if (mode == 1 && one_class(p, c)) {
        // Once the interpolation point and the control point are one, the spline's CP_DEPENDENCE
        // on this control point is what becomes redundant. Links of c to other splines are passed
        // over by the test of the far end.
        for (ZRV2_h_node* link : links_of_kind(c, CP_DEPENDENCE))
          if (far_node(link) == s && constraint_of(link)->release_with_status(PRUNED) != 0) result = 1;
      } else if (mode == 0 && !one_class(p, c) && add(p, IDENTICAL, c, internal) != nullptr) {
        result = 1;
      }
    }
    return result;
  }
  if (mode == 1) {
    // Driven help parameters are accepted here, unlike in the set case, because the coincidence
    // that step 4 makes carries a driven one and must be found again in the tail.
    for (ZRV2_h_node* link : links_of_kind(c, COINCIDENT)) {
      ZRV2_d_node* const d = constraint_of(link);
      if (!one_class(far_node(link), s) || !has_flag(d, kHelpParameterTied) || !help_parameter_at(s, d, t, tol, true))
        continue;
      if (release_plain(d) != 0) result = 1;
    }
    return result;
  }
  // 1. A point held on the curve at the knot is the control point (not another control point of it).
  const std::vector<ZRV2_h_node*> gathered =
      kept == nullptr ? coincidences_off_control_points(s, curve->spline_control_point_count())
                      : std::vector<ZRV2_h_node*>();
  for (ZRV2_h_node* link : kept != nullptr ? *kept : gathered) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const p = far_node(link);
    // p may already be c, or share its class, when the links come from a caller's list gathered
    // before earlier knots were handled; there is nothing to join then.
    if (!has_flag(d, kHelpParameterTied) || !is_point(p) || one_class(p, c) || p == c) continue;
    ZRV2_p_node* const at_s = zrv2_find_p_node(s, d);
    if (at_s == nullptr || std::fabs(at_s->current_parameter() - t) > tol || !zrv2_points_may_join(c, p)) continue;
    // The control point's own coincidence goes before the join, since p brings its coincidence
    // with the curve into the shared class. The first point that fits ends the call, so further
    // points at this knot wait for a later pass.
    if (ZRV2_d_node* const old = coincident_between(c, s)) old->release_with_status(PRUNED);
    return add(c, IDENTICAL, p, internal) != nullptr ? 1 : 0;
  }
  // 2. The control point's own COINCIDENT with the curve, one carrying a free help parameter first.
  ZRV2_d_node* old = nullptr;
  for (ZRV2_h_node* link : links_of_kind(c, COINCIDENT)) {
    if (!one_class(far_node(link), s)) continue;
    ZRV2_d_node* const d = constraint_of(link);
    if (old == nullptr) old = d;
    else if (!has_flag(old, kHelpParameterTied) && has_flag(d, kHelpParameterTied)) old = d;
  }
  // With no coincidence to replace, a new one is made only where c and the curve may be joined.
  if (old == nullptr && !zrv2_points_may_join(c, s)) return 0;
  ZRV2_p_node* const old_parameter = old != nullptr ? zrv2_find_p_node(s, old) : nullptr;
  // 3. A COINCIDENT whose driven help parameter already stands at the knot is the one step 4 would
  // make: replacing it again would start the loop over for ever.
  if (old != nullptr && ((old_parameter != nullptr && !old_parameter->is_fixed()) || has_flag(old, ZRV2_d_node::kHeld)))
    return 0;
  // Past the test above, the parameter is driven or there is none. With the knot at 0.5, a driven
  // parameter at 0.5 ends here, while one at 0.2 goes on and is replaced.
  if (old_parameter != nullptr && std::fabs(old_parameter->current_parameter() - t) <= tol) return 0;
  // 4. A COINCIDENT held at the knot's parameter takes its place.
  ZRV2_d_node* const made = zrv2_new_constraint_at_parameter(COINCIDENT, s, c, t, internal);
  if (made == nullptr) return 0;
  // A driven parameter of the old coincidence is attached to the new one. Otherwise the new
  // constraint's own help parameter is switched over and prepared, so that step 3 can recognise it
  // on the next pass.
  if (old_parameter != nullptr && old_parameter->is_fixed()) {
    zrv2_attach_help_parameter(s, made, old_parameter, nullptr, 0, internal, s->context);
  } else {
    ZRV2_p_node* p = nullptr;
    if (zrv2_find_help_point(s, made, &p) != 0 && p != nullptr) {
      p->toggle_help_parameter();
      p->prepare_help_parameter(s->dimension_system(), s->context);
    }
  }
  // The old coincidence is released last: if the new one could not be made it stays in force, and
  // its help parameter was still needed just above.
  if (old != nullptr) old->release_with_status(PRUNED);
  return 1;
}

// ---- tangents at clamped ends ----

namespace {

// Compares the contacts that two links describe. A link whose record gets no geometry matches
// nothing, so two such links do not count as the same contact.
bool zrv2_same_contact_point(ZRV2_h_node* a, ZRV2_h_node* b) {
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(a, &first);
  zrv2_describe_constraint_link(b, &second);
  return first.geometry_a != nullptr && second.geometry_a != nullptr && first.same_curve_contact(second) != 0;
}

}  // namespace

// For each line tangent to the spline at the clamped end t, mode 0 puts the neighbour control
// point b on the line, and mode 1 releases the tangency once b is known to lie there. The line
// through the end point e and b is the tangent, so e and b on the line say the same as the
// tangency.
int zrv2_spline_end_tangent_line(ZRV2_g_node* s, int end_index, int neighbour_index, double t,
                                 ZRV2_d_node_list* internal, int mode) {
  ZRV2_spline_g_node* const sn = spline_of(s);
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (sn == nullptr || curve == nullptr) return 0;
  if (!interpolated(s) && s->containing_set(0) != nullptr) return 0;
  ZRV2_g_node* e = zrv2_spline_control_point(s, end_index);
  ZRV2_g_node* const b = zrv2_spline_control_point(s, neighbour_index);
  if (e == nullptr) {
    if (b == nullptr) return 0;
    // If the end control point has no node, the interpolation point at t stands in for it. The
    // neighbour has no such substitute, so without it the call ends.
    e = sn->interp_point_node_at(t);
  }
  if (e == nullptr || b == nullptr) return 0;
  // Stays true for a spline that is not interpolated. For an interpolated one it tells whether
  // some control point carries more than light constraints; if none does, the adding mode has
  // nothing to do and the tangency is kept as it is.
  bool busy = true;
  if (interpolated(s)) {
    busy = false;
    for (int i = 0; i < sn->cp_node_count() && !busy; ++i) {
      ZRV2_g_node* const ci = zrv2_spline_control_point(s, i);
      // In the tail b is allowed one more constraint, which leaves room for the coincidence with
      // the line that the adding mode gave it. Without this, that coincidence alone would make the
      // spline look busy.
      if (ci != nullptr && !zrv2_control_point_lightly_constrained(ci, mode == 1 && one_class(ci, b) ? 1 : 0))
        busy = true;
    }
    if (mode == 0 && !busy) return 0;
  }
  const double tol = tolerance_of(curve);
  // Set only when a coincidence with the line is made; releases alone leave the answer at 0.
  int result = 0;
  for (ZRV2_h_node* tangent : links_of_kind(s, TANGENT)) {
    ZRV2_d_node* const td = constraint_of(tangent);
    ZRV2_g_node* const l = far_node(tangent);
    if (!is_line(l) || td == nullptr || data_bit6(td)) continue;
    ZRV2_d_node* on_b = nullptr;
    const bool on = zrv2_point_on_line_known(b, l, &on_b);
    // Adding is pointless when b is already on the line, and releasing is allowed only when it is:
    // without b on the line the tangency is still needed to give the end its direction.
    if ((mode == 0 && on) || (mode == 1 && !on)) continue;
    ZRV2_p_node* first = nullptr;
    ZRV2_p_node* second = nullptr;
    zrv2_d_node_end_p_nodes(td, &first, &second);
    // With a help parameter, its value decides whether the tangency sits at t. Without one, the
    // end point must be known to lie on the line, as a tangency elsewhere on the curve must not be
    // taken for one at the end.
    ZRV2_p_node* const h = first != nullptr ? first : second;
    const bool at_end =
        h != nullptr ? curve->parameters_coincide(h->current_parameter(), t) : zrv2_point_on_line_known(e, l, nullptr);
    if (!at_end) continue;
    // The tangency's help points must not stand clearly away from the end.
    ZRV2_dimension_data* const data = td->dimension_data();
    ZRV2_geometry* const line = l->geometry_object();
    if (data != nullptr && line != nullptr && data->has_help_point_on(curve) != 0) {
      std::unique_ptr<ZRV2_help_point> on_s = ZRV2_help_point::construct_on_geometry(curve, 1, curve->context);
      std::unique_ptr<ZRV2_help_point> on_l = ZRV2_help_point::construct_on_geometry(line, 0, line->context);
      if (on_s != nullptr && on_l != nullptr) {
        ZRV2_geometry::update_help_point(curve, data, on_s.get());
        if (data->has_help_point_on(line) != 0) ZRV2_geometry::update_help_point(line, data, on_l.get());
        double lo = 0.0;
        double hi = 0.0;
        // The parameter window is asked for only when the spline's help point is not already at t.
        // With a window of 0.2 to 0.3, t = 0 and tol = 0.001, t lies below 0.199 and the tangency
        // is skipped; a window of 0 to 0.05 keeps it.
        if (!curve->parameters_coincide(on_s->parameter(curve->solve_state, 1), t) &&
            curve->parameter_window(on_s.get(), line, on_l.get(), lo, hi) != 0 && (t < lo - tol || t > hi + tol))
          continue;
      }
    }
    if (mode == 0) {
      if (zrv2_points_may_join(b, l) && b->new_constraint(l, COINCIDENT, internal, nullptr, 1, nullptr) != nullptr)
        result = 1;
      continue;
    }
    // An interpolated spline with light control points goes the other way round: the tangency
    // stays and b's coincidence with the line is released. `on_b` is null when the incidence was
    // known only through a pattern, and then there is nothing to release.
    if (!busy) {
      if (on_b != nullptr) on_b->release_with_status(PRUNED);
      continue;
    }
    for (ZRV2_h_node* at_s : links_of_kind(s, COINCIDENT)) {
      ZRV2_d_node* const d = constraint_of(at_s);
      ZRV2_g_node* const p = far_node(at_s);
      // Looks for further points that mark the same contact: on the curve and on the line, at the
      // tangency's place, but neither e nor b. Such a point is the end point, so it is joined with
      // e and its two incidences go. Points with a tied help parameter, a parameter relation or a
      // variable parameter are left, since those say more than the incidence.
      if (!is_point(p) || one_class(p, e) || one_class(p, b)) continue;
      ZRV2_d_node* const c2 = coincident_between(p, l);
      if (c2 == nullptr || !zrv2_same_contact_point(at_s, tangent) || has_flag(d, kHelpParameterTied) ||
          has_flag(d, kParameterRelation) || d->get_var_para_node() != nullptr)
        continue;
      add(p, IDENTICAL, e, internal);
      d->release_with_status(PRUNED);
      c2->release_with_status(PRUNED);
    }
    td->release_with_status(PRUNED);
    // With the tangency gone, b alone does not fix the line's direction at the end. If the contact
    // had a free help parameter and e is not yet known to be on the line, e is put there.
    if (h != nullptr && !h->is_fixed() && zrv2_points_may_join(e, l) && !zrv2_point_on_line_known(e, l, nullptr) &&
        internal != nullptr && e->new_constraint(l, COINCIDENT, internal, nullptr, 1, nullptr) != nullptr)
      result = 1;
  }
  return result;
}

// Answers 1 for the lower end of the curve, 2 for the upper end and 0 for neither. A free help
// parameter decides alone: one inside the range gives 0 even if an end control point lies on k.
// Without one, the first end control point found among the points on k decides.
int zrv2_spline_tangent_end(ZRV2_g_node* s, ZRV2_g_node* k, ZRV2_d_node* t) {
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (!bounded(curve) || k == nullptr || t == nullptr) return 0;
  ZRV2_p_node* const h = zrv2_find_p_node(s, t);
  if (h != nullptr && !h->is_fixed()) {
    double upper = 0.0;
    double lower = 0.0;
    // The upper limit is the first argument; swapping the two would swap the ends answered below.
    curve->limits(upper, lower);
    if (curve->parameters_coincide(h->current_parameter(), lower)) return 1;
    if (curve->parameters_coincide(h->current_parameter(), upper)) return 2;
    return 0;
  }
  ZRV2_g_node* const first = zrv2_spline_control_point(s, 0);
  ZRV2_g_node* const last = zrv2_spline_control_point(s, curve->spline_control_point_count() - 1);
  for (ZRV2_h_node* link : links_of_kind(k, COINCIDENT)) {
    ZRV2_g_node* const p = far_node(link);
    if (!is_point(p)) continue;
    // Compared by node, not by identity class: a point merely identical to the end control point
    // does not count here.
    if (p == first) return 1;
    if (p == last) return 2;
  }
  return 0;
}

// Tests whether the first or the last k knots coincide, where k is the order. With order 4 and 7
// control points there are 11 knots: end 1 compares knots 1 to 3 with knot 0, and end 2 compares
// knots 8 to 10 with knot 7.
bool zrv2_spline_end_clamped(ZRV2_g_node* s, int end) {
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (curve == nullptr || (end != 1 && end != 2)) return false;
  const int k = curve->spline_order();
  const int n = curve->spline_control_point_count();
  if (k < 1 || n < 1) return false;
  const int base = end == 1 ? 0 : n;
  for (int i = 1; i < k; ++i)
    if (!curve->parameters_coincide(curve->spline_knot(base + i), curve->spline_knot(base))) return false;
  return true;
}

// Replaces a tangency between a clamped spline end and a circle by three simpler facts: a line
// through the last two control points at that end, that line tangent to the circle, and the end
// point on the circle. It works only in the adding mode and needs a list for the new constraints.
int zrv2_spline_end_tangent_circle(ZRV2_g_node* s, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal, int mode) {
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (mode == 1 || !bounded(curve) || internal == nullptr) return 0;
  ZRV2_idimension_system* const system = s->dimension_system();
  int result = 0;
  for (ZRV2_h_node* tangent : links_of_kind(s, TANGENT)) {
    ZRV2_d_node* const td = constraint_of(tangent);
    ZRV2_g_node* const k = far_node(tangent);
    if (!is_circle(k) || td == nullptr || data_bit6(td) || !td->first_link()->is_active()) continue;
    const int end = zrv2_spline_tangent_end(s, k, td);
    if ((end != 1 && end != 2) || !zrv2_spline_end_clamped(s, end)) continue;
    const int m = curve->spline_control_point_count();
    ZRV2_g_node* const e = zrv2_spline_control_point(s, end == 1 ? 0 : m - 1);
    // The neighbour is the next control point inwards, index 1 or m - 2. With 7 control points,
    // end 2 uses 6 for e and 5 for b.
    ZRV2_g_node* const b = zrv2_spline_control_point(s, end == 1 ? 1 : m - 2);
    if (e == nullptr || b == nullptr || b->support_mode() == 0) continue;
    // A line that already holds both points is used before a new one is made, so a second pass
    // does not pile up lines.
    ZRV2_g_node* l = zrv2_common_coincident_line(e, b, nullptr, nullptr);
    if (l == nullptr) {
      ZRV2_geometry* const ge = e->geometry_object();
      ZRV2_geometry* const gb = b->geometry_object();
      if (system == nullptr || geometry == nullptr || ge == nullptr || gb == nullptr) continue;
      V pe;
      V pb;
      ge->reference_point(pe, 1);
      gb->reference_point(pb, 1);
      const double length = std::hypot(pb.x - pe.x, pb.y - pe.y);
      // Two points in one place give no direction for the line; written this way, the test also
      // turns away a length that is not a number.
      if (!(length > 0.0)) continue;
      // The direction is divided by the length to make a unit vector: from (1, 2) to (4, 6) the
      // length is 5 and the direction (0.6, 0.8).
      auto made = std::make_unique<ZRV2_line>(pe, V((pb.x - pe.x) / length, (pb.y - pe.y) / length), e->solve_state(),
                                              e->context);
      // The new node receives the line by `release()`, so the unique pointer no longer deletes it.
      l = new ZRV2_g_node(made.release(), geometry, kGKindLine, &system->counts, e->context,
                          ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                          ZRV2_g_node::kNoCurveCopy);
      l->reset_for_evaluation(0);
      zrv2_cache_geometry_position(l->geometry_object());
      l->level = e->level;
      // The line gets a class number of its own so that it is not taken as identical to another
      // geometry, and it takes over the level of the end point.
      l->identity_class = system->new_class_number();
      l->new_constraint(e, COINCIDENT, internal, nullptr, 1, nullptr);
      l->new_constraint(b, COINCIDENT, internal, nullptr, 1, nullptr);
    } else if (zrv2_find_tangent_in_class(l, k, nullptr, nullptr) != 0) {
      // The line is already tangent to this circle, so nothing is added and the spline's own
      // tangency is left in place.
      continue;
    }
    l->new_constraint(k, TANGENT, internal, nullptr, 1, nullptr);
    if (coincident_between(e, k) == nullptr) e->new_constraint(k, COINCIDENT, internal, nullptr, 1, nullptr);
    // The tangency is released only after the constraints that replace it have been asked for.
    td->release_with_status(PRUNED);
    result = 1;
  }
  return result;
}

// ---- one spline ----

int zrv2_prune_spline_control_points_at(ZRV2_g_node* s, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal,
                                        int mode) {
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (spline_of(s) == nullptr || !bounded(curve)) return 0;
  const int k = curve->spline_order();
  const int n = curve->spline_control_point_count();
  if (k < 2 || n < 1) return 0;
  // Gathered once and handed to each knot below, so that the spline's links are not collected
  // again for every control point.
  const std::vector<ZRV2_h_node*> kept = coincidences_off_control_points(s, n);
  int result = 0;
  // At order 2 the curve passes through every control point, the i-th at knot i + 1: with 3
  // control points these are knots 1, 2 and 3. It needs its own loop because the scan below tests
  // the run after adding a repeat, and a run of length 1 would never be reported.
  if (k == 2) {
    for (int i = 0; i < n; ++i)
      result |= zrv2_spline_control_point_on_curve(s, i + 1, i, geometry, internal, mode, &kept);
    return result != 0 ? 1 : 0;
  }
  const int knots = k + n;
  const double tol = tolerance_of(curve);
  // Scans the knots without the first and the last one for runs of k - 1 equal values. Take order
  // 4 and knots 0 0 0 0 1 2 3 4 4 4 4: the run starting at 1 is full at j = 3 and gives control
  // point 0, and the run starting at 7 is full at j = 9 and gives control point 6.
  double e = curve->spline_knot(1);
  int run = 1;
  int start = 1;
  for (int j = 2; j <= knots - 2; ++j) {
    const double u = curve->spline_knot(j);
    if (std::fabs(u - e) < tol) {
      // Equality, not "at least", makes a run report once: a longer run passes k - 1 a single
      // time.
      if (++run != k - 1) continue;
      result |= zrv2_spline_control_point_on_curve(s, start, start - 1, geometry, internal, mode, &kept);
      // The place of the run picks the neighbour for the tangent: the following control point near
      // the start, the preceding one near the end. In the example these are 1 beside 0 and 5
      // beside 6. A full run in the middle of the knots gets no tangent line.
      if (start < k) result |= zrv2_spline_end_tangent_line(s, start - 1, start, e, internal, mode);
      else if (j >= knots - k) result |= zrv2_spline_end_tangent_line(s, start - 1, start - 2, e, internal, mode);
    } else {
      e = u;
      run = 1;
      start = j;
    }
  }
  return result != 0 ? 1 : 0;
}

// Treats a point p that lies on s and on another spline r where the two are tangent. With a list
// of constraints, p's parameter on s is made equal to the tangency's. With a null `internal`, and
// once the two are in one group, p's links to s are moved to a split copy of p. The null list, not
// a mode argument, selects the second case.
int zrv2_prune_spline_tangents_at(ZRV2_g_node* s, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal) {
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (curve == nullptr) return 0;
  // The links are copied first because the body adds relations and moves links while it loops.
  std::vector<ZRV2_h_node*> links;
  for_all_links(s->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  int result = 0;
  for (ZRV2_h_node* tangent : links) {
    ZRV2_d_node* const td = constraint_of(tangent);
    ZRV2_g_node* const r = far_node(tangent);
    if (td == nullptr || td->kind != TANGENT || !has_flag(td, kHelpParameterTied) || !is_kind(r, kGKindSpline) ||
        !tangent->is_active())
      continue;
    // Both are help parameters of the tangency: the first is its place on s, the second its place
    // on r. Both must be free. The one on r serves to find points at the contact, the one on s is
    // what gets tied.
    ZRV2_p_node* const r_at_s = zrv2_find_p_node(s, td);
    ZRV2_p_node* const s_at_r = zrv2_find_p_node(r, td);
    ZRV2_geometry* const other = r->geometry_object();
    if (r_at_s == nullptr || s_at_r == nullptr || r_at_s->is_fixed() || s_at_r->is_fixed() || other == nullptr)
      continue;
    std::vector<ZRV2_h_node*> at_r;
    for_all_links(r->end_links, [&](ZRV2_h_node* link) { at_r.push_back(link); });
    for (ZRV2_h_node* on_r : at_r) {
      ZRV2_d_node* const d = constraint_of(on_r);
      ZRV2_g_node* const p = far_node(on_r);
      if (d == nullptr || d->kind != COINCIDENT || !has_flag(d, kHelpParameterTied) || !is_point(p) ||
          !on_r->is_active())
        continue;
      ZRV2_d_node* const c = coincident_between(p, s);
      ZRV2_p_node* const p_at_r = zrv2_find_p_node(r, d);
      if (c == nullptr || p_at_r == nullptr || p_at_r->is_fixed() ||
          !other->parameters_coincide(p_at_r->current_parameter(), s_at_r->current_parameter()))
        continue;
      // p's help parameter on s. In the adding case a free one is passed over, and so is one
      // already in the tangency's group, which keeps the relation from being added again on each
      // pass.
      ZRV2_p_node* g = zrv2_find_p_node(s, c);
      if (internal != nullptr) {
        if (g != nullptr && (!g->is_fixed() || g->same_equal_parameter_group(r_at_s, 0) != 0)) continue;
        if (g == nullptr) {
          // With no help parameter for p on s one is created from the help point. If the dimension
          // data keeps a help point on this curve, the parameter is stored there too, before the
          // node is prepared.
          if (zrv2_find_help_point(s, c, &g) == 0 || g == nullptr) continue;
          if (ZRV2_dimension_data* const data = c->dimension_data())
            if (data->has_help_point_on(curve) != 0) data->set_help_parameter_on(curve, g->current_parameter());
          g->prepare_help_parameter(s->dimension_system(), s->context);
        }
        auto* const equal = new ZRV2_equal_parameter_d_node(r_at_s, g, internal, nullptr);
        equal->reset_for_evaluation(0);
        // The new relation is merged with the system's unknown list where there is a system, and
        // otherwise with the list it was created in.
        ZRV2_idimension_system* const system = s->dimension_system();
        equal->merge_into_group(system != nullptr ? static_cast<ZRV2_node_list*>(&system->unknown_list) : internal,
                                internal);
        result = 1;
      } else if (g != nullptr && g->same_equal_parameter_group(r_at_s, 0) != 0 && geometry != nullptr) {
        // The split copy of a point is a point (a copy node's split copy would be a parametric one).
        ZRV2_g_node* const copy = zrv2_make_split_copy(p, geometry);
        if (copy == nullptr) continue;
        // Collected before any is moved, since moving a link changes the list being walked. p
        // keeps its remaining links, among them the coincidence with r, while the copy takes those
        // to s or to a geometry of s's class.
        std::vector<ZRV2_h_node*> moving;
        for_all_links(p->end_links, [&](ZRV2_h_node* link) {
          if (one_class(far_node(link), s) || far_node(link) == s) moving.push_back(link);
        });
        for (ZRV2_h_node* link : moving) link->move_to_g_node(copy);
        result = 1;
      }
    }
  }
  return result;
}

// ---- entries ----

int zrv2_prune_spline_control_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int tail) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  // Only splines have control points: a system whose counts record holds none has nothing here.
  if (const ZRV2_idimension_system* const system = unknown->system_owner();
      system != nullptr && system->counts.splines == 0)
    return 0;
  // Depth first through the member lists of sets, in list order, on a work stack (sets can nest as
  // deep as the host makes them); each list is read when it is reached and entered once.
  struct Frame {
    ZRV2_g_node_list* list;
    std::vector<ZRV2_g_node*> nodes;
    std::size_t next;
  };
  const auto frame_of = [](ZRV2_g_node_list* list) {
    Frame f{list, {}, 0};
    // Copies the nodes, so lines that a rule appends to the list are not visited in this walk. The
    // loop ends at a null link or on coming back to the head, which covers open and closed lists.
    ZRV2_node* node = list->head;
    while (node != nullptr) {
      if (ZRV2_g_node* const g = node->as_g_node()) f.nodes.push_back(g);
      node = node->next;
      if (node == list->head) break;
    }
    return f;
  };
  std::vector<Frame> stack;
  // The starting list counts as entered, so a list that is reached again, even from within itself,
  // is not walked twice.
  std::unordered_set<const ZRV2_node_list*> entered{unknown};
  stack.push_back(frame_of(unknown));
  int result = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.nodes.size()) {
      stack.pop_back();
      continue;
    }
    ZRV2_g_node* const g = top.nodes[top.next++];
    // The node and its list are read out before a frame is pushed: `push_back` can move the frames
    // and leave `top` dangling.
    ZRV2_g_node_list* const list = top.list;
    if (ZRV2_node_list* const members = g->member_list()) {
      if (members->head != nullptr && entered.insert(members).second)
        stack.push_back(frame_of(static_cast<ZRV2_g_node_list*>(members)));
    } else if (is_kind(g, kGKindSpline)) {
      // New geometry goes into the list in which the spline was found, not into the outermost one.
      result |= zrv2_prune_spline_control_points_at(g, list, internal, tail);
      result |= zrv2_spline_end_tangent_circle(g, list, internal, tail);
    }
  }
  return result != 0 ? 1 : 0;
}

// Handles only the interpolated splines that stand directly in `unknown`; member lists of sets are
// not entered. A null `internal` selects the splitting case.
int zrv2_prune_spline_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  // The nodes are copied because split copies are made into this same list during the loop.
  ZRV2_short_list<ZRV2_g_node*> nodes;
  ZRV2_node* node = unknown->head;
  do {
    if (ZRV2_g_node* const g = node->as_g_node()) nodes.push_back(g);
    node = node->next;
  } while (node != nullptr && node != unknown->head);
  int result = 0;
  for (ZRV2_g_node* g : nodes)
    if (interpolated(g) && zrv2_prune_spline_tangents_at(g, unknown, internal) != 0) result = 1;
  return result;
}
