// Four tail rules of the over-definition pass that release nothing: directed constraints refresh
// their checks against fixed references; arc lengths that repeat or close on themselves, stars of
// one relative transform between fixed geometries that the transform cannot carry onto each other,
// and tangents or incidences that contradict fixed geometry are marked NOT_RESOLVABLE, so that
// closed-form resolution leaves them to the numerical solver or reports them.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/fixed_support_rules.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;

namespace {

using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

double linear_of(const ZRV2_manager_globals* c) { return zrv2_linear_resolution(c); }
double angular_of(const ZRV2_manager_globals* c) { return zrv2_angular_resolution(c); }

void mark_not_resolvable(ZRV2_node* node) {
  if (node != nullptr) node->set_status(NOT_RESOLVABLE, 0);
}

bool fixed_application_geometry(ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed;
}

using zrv2_kinds::is_circle_kind;

// Visits every node of a circular list once, from the head; the callback may change statuses but
// not the list.
template <class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// The current angle of an arc length: the signed angle at its curve's reference point from the
// direction to its first end to the direction to its second.
double zrv2_arc_current_angle(ZRV2_d_node* arc) {
  const V c = position_of(arc->get_arc_length_node());
  const V a = position_of(arc->first_end_node());
  const V b = position_of(arc->second_end_node());
  const double ux = a.x - c.x, uy = a.y - c.y, vx = b.x - c.x, vy = b.y - c.y;
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

// The current angle moved by the whole turns that bring it nearest the value: the difference is
// first moved towards zero by the angular resolution, then rounded, halves away from zero.
double zrv2_wind_angle(ZRV2_d_node* arc, double current, double value) {
  const double epsilon = angular_of(arc != nullptr ? arc->kit_context() : nullptr);
  double d = value - current;
  d = d > 0.0 ? d - epsilon : d + epsilon;
  const double k = std::round(d / kTwoPi);  // std::round rounds halves away from zero
  return k * kTwoPi + current;
}

int zrv2_prune_directed_updates(ZRV2_d_node_list* internal) {
  for_each_member(internal, [](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr || d->is_directed() == 0) return;
    ZRV2_h_node* const link = d->first_link();
    if (link != nullptr && zrv2_walk::both_links_inactive(link)) return;
    d->directed_update();
  });
  return 0;
}

int zrv2_prune_arc_lengths(ZRV2_d_node_list* constraints) {
  for_each_member(constraints, [](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr || d->status == NOT_RESOLVABLE || d->has_variable_link() != 0) return;
    ZRV2_d_node* const arc = d->as_arc_length_d_node();
    if (arc == nullptr) return;
    ZRV2_g_node* const p = arc->first_end_node();
    ZRV2_g_node* const q = arc->second_end_node();
    ZRV2_g_node* const s = arc->get_arc_length_node();
    if (p == nullptr || q == nullptr || s == nullptr) return;
    const double epsilon = angular_of(arc->kit_context());
    const double v = arc->arc_length_value();
    auto mark_arc = [&] {
      mark_not_resolvable(arc);
      mark_not_resolvable(p);
      mark_not_resolvable(q);
      mark_not_resolvable(s);
    };
    // An arc between two points of one class that is not a whole turn closes on itself.
    if (same_identity_class(p, q) && -kPi + epsilon < v && v < kPi - epsilon) {
      mark_arc();
      return;
    }
    const double g = zrv2_wind_angle(arc, zrv2_arc_current_angle(arc), v);
    ZRV2_stack<ZRV2_h_node> others;
    zrv2_collect_active_constraints_of_kind(p, ARC_LENGTH, others);
    for (std::size_t i = 0; i < others.count(); ++i) {
      ZRV2_d_node* const m0 = zrv2_walk::constraint_of(others.at(i));
      if (m0 == nullptr || m0 == d || m0->has_variable_link() != 0 || m0->status == NOT_RESOLVABLE) continue;
      ZRV2_d_node* const m = m0->as_arc_length_d_node();
      if (m == nullptr) continue;
      ZRV2_g_node* const sm = m->get_arc_length_node();
      if (!same_identity_class(sm, s)) continue;
      ZRV2_g_node* const pm = m->first_end_node();
      ZRV2_g_node* const qm = m->second_end_node();
      const bool forward = same_identity_class(pm, p) && same_identity_class(qm, q);
      const bool reversed = same_identity_class(pm, q) && same_identity_class(qm, p);
      if (forward || reversed) {
        double gm = zrv2_wind_angle(m, zrv2_arc_current_angle(m), m->arc_length_value());
        if (reversed) gm = -gm;
        if (std::fabs(g - gm) <= epsilon) {
          mark_not_resolvable(m);
          mark_arc();
        }
      } else if (zrv2_same_equal_group(p, q, pm, qm)) {
        // Equal chords of one circle give equal arcs: two arc lengths over them fight.
        mark_not_resolvable(m);
        mark_not_resolvable(pm);
        mark_not_resolvable(qm);
        mark_not_resolvable(sm);
        mark_arc();
      }
    }
  });
  return 0;
}

namespace {

// The rigid motion that turns a's reference direction onto b's and then carries a's reference
// point onto b's.
ZRV2_transform_2d rigid_motion_onto(ZRV2_geometry* a, ZRV2_geometry* b) {
  V da, db, pa, pb;
  a->reference_direction(da, 1);
  b->reference_direction(db, 1);
  a->reference_point(pa, 1);
  b->reference_point(pb, 1);
  const double na = std::hypot(da.x, da.y), nb = std::hypot(db.x, db.y);
  double c = 1.0, s = 0.0;
  if (na > 0.0 && nb > 0.0) {
    c = (da.x * db.x + da.y * db.y) / (na * nb);
    s = (da.x * db.y - da.y * db.x) / (na * nb);
  }
  const V t(pb.x - (c * pa.x - s * pa.y), pb.y - (s * pa.x + c * pa.y));
  return ZRV2_transform_2d(0.0, 0.0, c, s, t);
}

// True when the transform of the star's pin hub cannot carry its first end onto its second.
bool star_ends_disagree(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_manager_globals* context) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return false;
  const double linear = linear_of(context);
  switch (a->kind()) {
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle: {
      ZRV2_transform_2d t;
      ga->transform_onto(gb, t);
      return std::fabs(t.tx) > linear || std::fabs(t.ty) > linear;
    }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic: {
      const ZRV2_transform_2d t = rigid_motion_onto(ga, gb);
      ZRV2_copy_geometry copy(*ga);
      copy.apply_transform(t, 0);
      return !copy.is_identical_to(gb, linear, angular_of(context));
    }
    default:
      return false;
  }
}

}  // namespace

int zrv2_prune_star_intersections(ZRV2_g_node_list* unknown) {
  // Gated by the system's count of relative-transform geometries.
  ZRV2_idimension_system* const system = unknown != nullptr ? unknown->system_owner() : nullptr;
  if (system == nullptr || system->counts.relative_transforms == 0) return 0;
  for_each_member(unknown, [](ZRV2_node* n) {
    ZRV2_g_node* const node = n->as_g_node();
    ZRV2_g_node* const star_node = node != nullptr ? node->as_ert_star() : nullptr;
    if (star_node == nullptr) return;
    auto* const star = static_cast<ZRV2_star_node*>(star_node);
    ZRV2_g_node* const a = star->first_end();
    ZRV2_g_node* const b = star->second_end();
    if (a == nullptr || b == nullptr) return;
    ZRV2_g_node* const set_a = a->containing_set(0);
    const bool both_fixed = fixed_application_geometry(a) && fixed_application_geometry(b);
    const bool one_set = set_a != nullptr && set_a == b->containing_set(0);
    if (!both_fixed && !one_set) return;
    if (!star_ends_disagree(a, b, star->context)) return;
    mark_not_resolvable(star);
    mark_not_resolvable(star->first_spoke);
    mark_not_resolvable(star->second_spoke);
    mark_not_resolvable(star->third_spoke);
  });
  return 0;
}

namespace {

// A fixed circle: a free tangent line through a fixed point of the circle whose direction is fixed
// elsewhere must be perpendicular to the radius there; when it cannot be, the line and the
// constraints that fix its direction are marked.
void check_fixed_circle(ZRV2_g_node* q) {
  ZRV2_stack<ZRV2_h_node> tangents;
  q->collect_constraints_of_kind(TANGENT, tangents);
  if (tangents.empty()) return;
  ZRV2_geometry* const circle = q->geometry_object();
  if (circle == nullptr) return;
  const double linear = linear_of(q->context);
  V centre;
  circle->circle_center(centre, 1);
  ZRV2_stack<ZRV2_h_node> coincidences;
  q->collect_constraints_of_kind(COINCIDENT, coincidences);
  for (std::size_t i = 0; i < coincidences.count(); ++i) {
    ZRV2_g_node* const p = far_node(coincidences.at(i));
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    ZRV2_g_node* const f = p->find_fixed_through_identities(nullptr, nullptr);
    if (f == nullptr) continue;
    const V pf = position_of(f);
    const V v(pf.x - centre.x, pf.y - centre.y);
    if (std::hypot(v.x, v.y) < linear) continue;
    for (std::size_t j = 0; j < tangents.count(); ++j) {
      ZRV2_g_node* const l = far_node(tangents.at(j));
      if (l == nullptr || l->kind() != kGKindLine || l->fixity == kFixityFixed) continue;
      if (l->find_coincident_constraint(f, nullptr, nullptr) == 0) continue;
      ZRV2_stack<ZRV2_d_node> path;
      ZRV2_g_node* const r = l->find_fixed_direction_reference(&path, 0);
      ZRV2_geometry* const rg = r != nullptr ? r->geometry_object() : nullptr;
      if (rg == nullptr) continue;
      V dir;
      rg->reference_direction(dir, 1);
      const double n = std::hypot(dir.x, dir.y);
      if (n > 0.0) dir = V(dir.x / n, dir.y / n);
      bool contradicts = true;
      if (r->same_direction_class(l) != 0) contradicts = std::fabs(v.x * dir.x + v.y * dir.y) >= linear;
      else if (r->opposite_direction_class(l) != 0) contradicts = std::fabs(v.x * dir.y - v.y * dir.x) >= linear;
      if (!contradicts) continue;
      mark_not_resolvable(l);
      for (std::size_t k = 0; k < path.count(); ++k) mark_not_resolvable(path.at(k));
      break;
    }
  }
}

// A fixed line: a free point on it that also lies on a line identified with another fixed line,
// parallel to the first and apart from it, cannot be placed.
void check_fixed_line(ZRV2_g_node* l) {
  ZRV2_geometry* const line = l->geometry_object();
  if (line == nullptr) return;
  const double linear = linear_of(l->context), angular = angular_of(l->context);
  ZRV2_stack<ZRV2_h_node> points;
  l->collect_constraints_of_kind(COINCIDENT, points);
  for (std::size_t i = 0; i < points.count(); ++i) {
    ZRV2_g_node* const p = far_node(points.at(i));
    if (p == nullptr || p->kind() != kGKindPoint || p->fixity == kFixityFixed) continue;
    ZRV2_stack<ZRV2_h_node> lines;
    p->collect_constraints_of_kind(COINCIDENT, lines);
    for (std::size_t j = 0; j < lines.count(); ++j) {
      ZRV2_g_node* const l2 = far_node(lines.at(j));
      if (l2 == nullptr || l2->kind() != kGKindLine || l2 == l || same_identity_class(l2, l)) continue;
      ZRV2_g_node* const f = l2->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_geometry* const fg = f != nullptr ? f->geometry_object() : nullptr;
      if (fg == nullptr || f == l) continue;
      if (!line->is_parallel_to(fg, angular) || line->is_identical_to(fg, linear, angular)) continue;
      mark_not_resolvable(p);
      mark_not_resolvable(zrv2_walk::constraint_of(points.at(i)));
      mark_not_resolvable(zrv2_walk::constraint_of(lines.at(j)));
    }
  }
}

}  // namespace

int zrv2_prune_circle_line_supports(ZRV2_g_node_list* unknown) {
  for_each_member(unknown, [](ZRV2_node* n) {
    ZRV2_g_node* const g = n->as_g_node();
    if (!fixed_application_geometry(g)) return;
    if (is_circle_kind(g->kind())) check_fixed_circle(g);
    else if (g->kind() == kGKindLine) check_fixed_line(g);
  });
  return 0;
}
