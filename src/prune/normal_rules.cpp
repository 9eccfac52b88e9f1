// The NORMAL rules that open the over-definition loop (first pass only): duplicate NORMALs released
// (L01), NORMALs of circles implied by a line through the centre (L02), and the expansion of every
// remaining active NORMAL into foot points, tangent lines and support constraints (L03).

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/newton/bound_status.h"
#include "foundation/values/vector_values.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/free_p_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/resolve_record.h"
#include "prune/constraint_link_record.h"
#include "prune/duplicate_rules.h"
#include "prune/help_point_places.h"
#include "prune/normal_rules.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Samples of the monotonic-turn test.
constexpr int kTurnSamples = 10;
// Reference kind of the ellipse family (frame-like geometry).
constexpr int kFrameLike = kReferenceFrameLike;

using zrv2_node_reads::geometry_of;
double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

bool skipped_kind(int k) { return zrv2_is_internal_kind(k); }
using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_set_kind;
// Kinds for which normals_equivalent cannot decide by kind alone: such a curve can have several
// separate feet for one partner, so the help points have to be compared.
bool is_curve_kind(int k) {
  return k == kGKindEllipse || k == kGKindParametric || k == kGKindSpline || k == kGKindConic ||
         k == kGKindOffsetParametric || k == kGKindOffsetEllipse;
}
using zrv2_node_reads::is_line;
bool same_class(ZRV2_g_node* a, ZRV2_g_node* b) { return same_identity_class(a, b); }

// A zero vector comes back unchanged instead of being divided by its length; (3, 4) has length 5
// and gives (0.6, 0.8).
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::cross;
using zrv2_vec::perp;

V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->reference_point(p, 1);
  return p;
}
V help_position(const ZRV2_help_point* h, ZRV2_geometry* g) {
  V p;
  if (h != nullptr && g != nullptr) h->position(p, g->solve_state, 1);
  return p;
}

template <class F>
void for_each_in(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    // The successor is read before f runs, because f may release or relink the node it is given.
    // The walk ends at the head or at null, so it serves ring lists and null-ended lists alike.
    ZRV2_node* const next = node->next;
    f(node);
    node = next;
  } while (node != list->head && node != nullptr);
}

// Two NORMAL links act at one spot: their described help points fall on the same places. The
// comparison only reads the help points (the data's where given, else closest points), so none of
// them moves during the test and nothing needs pinning around it.
int same_help_point_places(ZRV2_h_node* s, ZRV2_h_node* t) {
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  // A describe call that returns 0 is still accepted when it filled in geometry_a. With geometry_a
  // null the links are reported as different, so that neither NORMAL is released on missing data.
  if (zrv2_describe_constraint_link(s, &first) == 0 && first.geometry_a == nullptr) return 0;
  if (zrv2_describe_constraint_link(t, &second) == 0 && second.geometry_a == nullptr) return 0;
  return zrv2_same_help_point_places(first, second);
}

// The choice between two equivalent constraints by their keep ranks. 1 when the first was
// released, 2 the second, 0 none.
int release_duplicate_constraint(ZRV2_d_node* first, ZRV2_d_node* second) {
  zrv2_duplicate_pair pair;
  pair.first_owner = first->first_end_node();
  pair.second_owner = second->first_end_node();
  pair.second_far = second->second_end_node();
  pair.first = first;
  pair.second = second;
  return zrv2_release_duplicate_of_pair(pair);
}

// Decides whether two NORMALs between the same two sides say the same thing. s was collected
// around one side and t around the other, so k1 and k2 are the kinds of the two sides. A line
// normal to a circle must pass through its centre, and two circles share the line of their
// centres, so these pairs are equivalent wherever their help points are. Where a curve takes part,
// the help points must coincide. Two lines give 0.
int normals_equivalent(ZRV2_h_node* s, ZRV2_h_node* t) {
  const int k1 = s->owner_node() != nullptr ? s->owner_node()->kind() : -1;
  const int k2 = t->owner_node() != nullptr ? t->owner_node()->kind() : -1;
  if (k1 == kGKindLine) {
    if (is_circle_kind(k2)) return 1;
    return is_curve_kind(k2) ? same_help_point_places(s, t) : 0;
  }
  if (is_circle_kind(k1)) {
    if (k2 == kGKindLine || is_circle_kind(k2)) return 1;
    return is_curve_kind(k2) ? same_help_point_places(s, t) : 0;
  }
  if (is_curve_kind(k1) && (k2 == kGKindLine || is_circle_kind(k2) || is_curve_kind(k2)))
    return same_help_point_places(s, t);
  return 0;
}

// Finds a second NORMAL by going out and back: from g over s to the far node f, then from f over t
// to b. If the offset roots of g and b are in one identity class, s and t join the same two sides
// and one of them may go. Offsets are followed to their roots because a curve and its offset share
// their normals.
void prune_redundant_normals_at(ZRV2_g_node* g, ZRV2_flag& mark) {
  if (g == nullptr || mark.is_marked(g) || skipped_kind(g->kind())) return;
  ZRV2_g_node* const r = g->get_offset_root();
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(g, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const s = links.at(i);
    ZRV2_normal_d_node* const n1 = zrv2_as_normal(constraint_of(s));
    ZRV2_g_node* const f = far_node(s);
    // A marked far node has had its own turn, with the same pairs seen from the other side.
    if (!s->is_active() || n1 == nullptr || f == nullptr || mark.is_marked(f)) continue;
    ZRV2_stack<ZRV2_h_node> others;
    zrv2_collect_cluster_constraints(f, others);
    for (std::size_t j = 0; j < others.count(); ++j) {
      ZRV2_h_node* const t = others.at(j);
      ZRV2_normal_d_node* const n2 = zrv2_as_normal(constraint_of(t));
      // The partner of s is the same NORMAL seen from f. The state of s is asked again on each
      // turn, because an earlier t may have led to the release of n1, and a released constraint
      // must not be used to release another.
      if (t == s->partner || !t->is_active() || n2 == nullptr || n2 == n1 || !s->is_active()) continue;
      ZRV2_g_node* const b = far_node(t);
      ZRV2_g_node* const d = b != nullptr ? b->get_offset_root() : nullptr;
      // Class numbers of 0 or below count as no class, so two nodes without a class are not taken
      // for one geometry.
      if (r == nullptr || d == nullptr || r->identity_class <= 0 || r->identity_class != d->identity_class) continue;
      if (normals_equivalent(s, t) == 0) continue;
      ZRV2_normal_d_node* first = n1;
      ZRV2_normal_d_node* second = n2;
      // If g is outside its root's class while b is inside it, the constraint at the root goes
      // first. After the swap the results 1 and 2 refer to the new order, no longer to n1 and n2.
      if (!same_class(g, r) && same_class(d, b)) std::swap(first, second);
      const int released = release_duplicate_constraint(first, second);
      // The released constraint keeps a pointer to the one that stands in for it: without a swap,
      // result 1 makes n2 the primary of n1.
      if (released == 1) first->primary = second;
      if (released == 2) second->primary = first;
    }
  }
}

// A line through the centre of a circle meets it at right angles, so a NORMAL between c and a line
// already COINCIDENT with the centre point adds nothing. Without a centre point the circle is left
// alone. The links are gathered before the loop, so a release does not disturb the iteration.
void prune_circle_normals_at(ZRV2_g_node* c) {
  ZRV2_g_node* const p = c->find_centre_point(0);
  if (p == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  c->collect_constraints_of_kind(NORMAL, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const n = constraint_of(links.at(i));
    if (n == nullptr) continue;
    ZRV2_g_node* x = n->first_end_node();
    if (same_class(x, c) || x == c) x = n->second_end_node();
    if (is_line(x) && x->find_coincident_constraint(p, nullptr, nullptr) != 0) n->release_with_status(PRUNED);
  }
}

// Gathers the active NORMALs first and expands them afterwards, because expand adds nodes to the
// system's lists and releases the NORMAL it works on, which must not happen during the walk. The
// result counts the NORMALs found, including those whose expansion gives up early.
int expand_list(ZRV2_node_list* list, ZRV2_idimension_system* system) {
  if (list == nullptr || list->head == nullptr) return 0;
  ZRV2_stack<ZRV2_normal_d_node> found;
  for_each_in(list, [&](ZRV2_node* node) {
    ZRV2_normal_d_node* const n = zrv2_as_normal(node->as_d_node());
    if (n != nullptr && n->first_link() != nullptr && n->first_link()->is_active()) found.push(n);
  });
  for (std::size_t i = found.count(); i-- > 0;) found.at(i)->expand(&system->unknown_list, system->kit_made_list);
  return static_cast<int>(found.count());
}

// ---- expansion helpers ----

// A help-point dimension of `kind` with one help point on `end`: at `position` (help vectors) or at
// the parameter of `h` (help parameters).
ZRV2_dimension* help_point_holder(int kind, ZRV2_geometry* end, const ZRV2_help_point* h, const V& position) {
  // The holder takes the help point over through release(). If none can be constructed on this
  // geometry, the holder is returned without one.
  auto* const holder = new ZRV2_help_point_dimension(kind);
  std::unique_ptr<ZRV2_help_point> point =
      ZRV2_help_point::construct_on_geometry(end, h != nullptr ? h->parameter_flag() : 0, end->context);
  if (point != nullptr) {
    if (zrv2_normal_help_on_parameter(point.get()) && zrv2_normal_help_on_parameter(h))
      point->set_parameter(h->parameter(end->solve_state, 1));
    else point->set_position(position, end->solve_state);
    holder->set_help_point_a(point.release(), end);
  }
  return holder;
}

// A support of the NORMAL between a and b; with a holder, its data's help point on a placed as given.
ZRV2_d_node* new_support(ZRV2_normal_d_node* normal, int kind, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list,
                         const ZRV2_help_point* h = nullptr, const V* position = nullptr) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_dimension* const holder =
      position != nullptr && ga != nullptr ? help_point_holder(kind, ga, h, *position) : nullptr;
  auto* const support = new ZRV2_normal_support_d_node(holder, a, b, list, kind, normal, nullptr);
  if (ZRV2_dimension_data* const data = support->dimension_data();
      data != nullptr && position != nullptr && ga != nullptr && data->has_help_point_on(ga) != 0) {
    if (zrv2_normal_help_on_parameter(h)) data->set_help_parameter_on(ga, h->parameter(ga->solve_state, 1));
    else data->set_help_point_position_on(ga, *position);
  }
  support->reset_for_evaluation(0);
  return support;
}

// A temporary help point on g taking over a constraint's help point there, else the point of g
// closest to `towards`; null when the pair is not handled.
std::unique_ptr<ZRV2_help_point> help_point_from(ZRV2_g_node* g, ZRV2_d_node* constraint, ZRV2_g_node* towards,
                                                 const ZRV2_help_point* model) {
  ZRV2_geometry* const geometry = geometry_of(g);
  ZRV2_dimension_data* const data = constraint != nullptr ? constraint->dimension_data() : nullptr;
  ZRV2_help_point* const given = data != nullptr ? data->help_point_on(geometry) : nullptr;
  std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(
      geometry, given != nullptr ? given->parameter_flag() : 0, geometry != nullptr ? geometry->context : nullptr);
  if (h == nullptr) return h;
  if (given != nullptr) {
    h->copy_current_from(geometry->solve_state, *given);
  } else {
    int unsupported = 0;
    V on_other;
    V on_g;
    zrv2_closest_points(on_other, on_g, geometry, geometry_of(towards), &unsupported);
    if (unsupported != 0) return nullptr;
    h->set_position(on_g, geometry->solve_state);
  }
  if (model != nullptr && model->lasting_mark() != 0) h->set_lasting_mark(model->lasting_mark());
  return h;
}

bool frame_like(ZRV2_g_node* g) { return geometry_of(g) != nullptr && geometry_of(g)->reference_kind() == kFrameLike; }

}  // namespace

// ---- the monotonic-turn test and the foot searches ----

int zrv2_curve_turns_monotonically(ZRV2_g_node* e, ZRV2_g_node* l, const ZRV2_help_point* h,
                                   const ZRV2_help_point* h1) {
  if (!frame_like(e) || !is_line(l) || h == nullptr || h1 == nullptr) return 0;
  ZRV2_geometry* const curve = geometry_of(e);
  const double ang = angular_of(e);
  const double lin = linear_of(e);
  V direction;
  geometry_of(l)->reference_direction(direction, 1);
  // n is square to the line, so its cross product with a derivative is, up to sign, the component
  // of that derivative along the line. It is zero where the curve runs square to the line.
  const V n = perp(unit(direction));
  const double a = curve->map_parameter_out(h->parameter(curve->solve_state, 1));
  const double b = curve->map_parameter_out(h1->parameter(curve->solve_state, 1));
  double hi = std::max(a, b);
  double lo = std::min(a, b);
  double s0 = 0.0;
  double s1 = 0.0;
  double bound_max = 0.0;
  double bound_min = 0.0;
  curve->limits(s1, s0);
  // On a curve without bounds there are two ways round between the parameters, and the shorter is
  // sampled. With limits 0 to 6.28 and parameters 0.5 and 5.5, the direct way is 5.0 and the other
  // 6.28 + 0.5 - 5.5 = 1.28, so the range becomes 5.5 to 6.78. The angular resolution keeps the
  // direct way when both are about equal.
  if (!curve->bounded_limits(bound_max, bound_min) && hi - lo - ang > (s1 - s0 + lo) - hi) {
    const double old_lo = lo;
    lo = hi;
    hi = s1 - s0 + old_lo;
  }
  double previous = 0.0;
  int rises = 0;
  for (int i = 0; i < kTurnSamples; ++i) {
    const double t = curve->map_parameter_in(lo + i * (hi - lo) / (kTurnSamples - 1));
    V point;
    V derivative;
    curve->evaluate(t, &point, &derivative, nullptr, 1, 2);
    const double v = cross(n, derivative);
    // A rise within the linear resolution is not counted, so noise on a flat stretch does not pass
    // for a turn.
    if (i > 0 && v > previous + lin) ++rises;
    previous = v;
  }
  // Ten samples make nine steps. Nine rises mean steady growth and none means no growth; a count
  // between them, say 4, means that the value changed its course on the way.
  return rises == 0 || rises == kTurnSamples - 1 ? 1 : 0;
}

ZRV2_g_node* zrv2_find_normal_foot_point(ZRV2_normal_d_node* normal, ZRV2_g_node* e, ZRV2_g_node* o,
                                         const ZRV2_help_point* h, ZRV2_d_node** c1, ZRV2_d_node** c2) {
  // Tries the points COINCIDENT with e in collection order and returns the first that also lies on
  // o and agrees with the foot at h. c1 and c2 are written only on success, so the caller's values
  // survive a null result. The work is done on temporary help points, not on those of the
  // constraints.
  if (normal == nullptr || e == nullptr || o == nullptr || h == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  e->collect_constraints_of_kind(COINCIDENT, links);
  const double lin = linear_of(e);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const on_e = constraint_of(links.at(i));
    ZRV2_g_node* const f = far_node(links.at(i));
    ZRV2_d_node* on_o = nullptr;
    if (on_e == nullptr || on_e->kind != COINCIDENT || f == nullptr || f->kind() != kGKindPoint) continue;
    if (f->find_coincident_constraint(o, &on_o, nullptr) == 0 || on_o == nullptr) continue;
    std::unique_ptr<ZRV2_help_point> h1 = help_point_from(e, on_e, f, h);
    std::unique_ptr<ZRV2_help_point> h2 = help_point_from(o, on_o, f, nullptr);
    if (h1 == nullptr || h2 == nullptr) continue;
    const bool frame_on_line = frame_like(e) && is_line(o);
    // For an ellipse-like curve against a line, a candidate is dropped early if the curve turns
    // back between h and it, since it then belongs to another foot.
    if (frame_on_line && zrv2_curve_turns_monotonically(e, o, h, h1.get()) == 0) continue;
    bool accepted = false;
    // Both temporary help points are handed over to be completed to a foot of the NORMAL, and the
    // candidate counts only if h1 then lies within the linear resolution of h. Where this gives no
    // result, an ellipse-like curve against a line can still be accepted by the turn test, asked
    // again with h1 as the call left it.
    if (zrv2_normal_finish_help_points(geometry_of(e), h1.get(), geometry_of(o), h2.get(), 2,
                                       normal->is_rotation_normal(), normal->dimension_data(), nullptr) != 0) {
      const V d(help_position(h1.get(), geometry_of(e)).x - help_position(h, geometry_of(e)).x,
                help_position(h1.get(), geometry_of(e)).y - help_position(h, geometry_of(e)).y);
      accepted = std::hypot(d.x, d.y) < lin;
    } else {
      accepted = frame_on_line && zrv2_curve_turns_monotonically(e, o, h, h1.get()) != 0;
    }
    if (!accepted) continue;
    if (c1 != nullptr) *c1 = on_e;
    if (c2 != nullptr) *c2 = on_o;
    return f;
  }
  return nullptr;
}

ZRV2_g_node* zrv2_find_normal_foot_on_curve(ZRV2_normal_d_node* normal, ZRV2_g_node* e, ZRV2_g_node* o,
                                            ZRV2_d_node** c1) {
  // The fallback when no point lies on both ends by constraint. It needs help parameters on the
  // NORMAL and an o whose identities lead to a fixed curve, because the place on o must be known
  // in numbers before points on e can be compared with it.
  if (normal == nullptr || e == nullptr || o == nullptr) return nullptr;
  const int k = o->kind();
  if (k != kGKindParametric && k != kGKindSpline && k != kGKindConic) return nullptr;
  if (!normal->test_flag(ZRV2_d_node::kHasHelpParameters)) return nullptr;
  ZRV2_g_node* const fixed_o = o->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_p_node* const at_o = zrv2_find_p_node(o, normal);
  if (fixed_o == nullptr || at_o == nullptr) return nullptr;
  ZRV2_p_node* const free_node = zrv2_find_free_p_node(at_o, 0);
  const double u = free_node != nullptr ? free_node->current_parameter() : at_o->current_parameter();
  V on_curve;
  V derivative;
  geometry_of(fixed_o)->evaluate(u, &on_curve, &derivative, nullptr, 1, 2);
  ZRV2_stack<ZRV2_h_node> links;
  e->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const f = far_node(links.at(i));
    if (f == nullptr || f->kind() != kGKindPoint) continue;
    ZRV2_g_node* const fixed_f = f->find_fixed_through_identities(nullptr, nullptr);
    if (fixed_f == nullptr) continue;
    const V p = position_of(fixed_f);
    if (std::hypot(p.x - on_curve.x, p.y - on_curve.y) >= linear_of(e)) return nullptr;
    if (c1 != nullptr) *c1 = constraint_of(links.at(i));
    return f;
  }
  return nullptr;
}

// ---- building one end ----

namespace {

// What one built end gives back to expand. foot stays null for a line, whose own node is then the
// tangent; both stay null if the end could not be built. found_on_curve tells expand to move the
// other end's foot support to this foot.
struct BuiltEnd {
  ZRV2_g_node* foot = nullptr;
  ZRV2_g_node* tangent = nullptr;
  bool found_on_curve = false;
};

// Builds the foot, the tangent line and their supports for end e against the other end o. v is 1
// for the first end and 0 for the second, which becomes the slot offset i of 0 or 1, so the two
// ends fill separate slots of one NORMAL.
BuiltEnd zrv2_normal_build_end(ZRV2_normal_d_node* normal, ZRV2_g_node* e, ZRV2_g_node* o, const ZRV2_help_point* h,
                               int v, bool at_bound, ZRV2_node_list* g_list, ZRV2_node_list* d_list) {
  BuiltEnd out;
  const int i = v == 1 ? 0 : 1;
  ZRV2_g_node* const root = e->get_offset_root();
  // The root is tested but e itself is returned, so an offset of a line serves as its own tangent
  // and gets no foot.
  if (is_line(root)) {
    out.tangent = e;
    return out;
  }
  ZRV2_geometry* const ge = geometry_of(e);
  ZRV2_idimension_system* const system = e->dimension_system();
  if (ge == nullptr || system == nullptr) return out;
  ZRV2_p_node* const p_e = zrv2_find_p_node(e, normal);
  // 3. Foot position and tangent direction.
  V p;
  V t;
  if (!zrv2_normal_help_on_parameter(h)) {
    p = help_position(h, ge);
    if (is_circle_kind(e->kind())) {
      // The tangent of a circle is square to the radius: with the centre at (0, 0) and the foot at
      // (5, 0), the radius direction is (1, 0) and the tangent is vertical.
      t = perp(unit(V(p.x - position_of(e).x, p.y - position_of(e).y)));
    } else {
      ZRV2_geometry::tangent_direction_towards(t, ge, p);
      t = unit(t);
    }
  } else {
    V d;
    ge->evaluate(h->parameter(ge->solve_state, 1), &p, &d, nullptr, 1,
                 p_e != nullptr ? zrv2_p_node_help_point_state(p_e) : 2);
    t = unit(d);
    // At a bound the curve's derivative need not be square to the line o. The direction is then
    // taken from the line, so that the PERPENDICULAR added later by expand starts from directions
    // that agree with it.
    if (at_bound && is_line(o)) {
      V od;
      geometry_of(o)->reference_direction(od, 1);
      t = perp(unit(od));
    }
  }
  // 4-5. An existing foot.
  ZRV2_d_node* c1 = nullptr;
  ZRV2_d_node* c2 = nullptr;
  ZRV2_g_node* foot = zrv2_find_normal_foot_point(normal, e, o, h, &c1, &c2);
  if (foot == nullptr) {
    foot = zrv2_find_normal_foot_on_curve(normal, e, o, &c1);
    out.found_on_curve = foot != nullptr;
  }
  ZRV2_d_node* foot_support = nullptr;
  if (foot != nullptr) {
    // An existing foot is adopted together with its constraints, so these slots may point to
    // constraints that the NORMAL did not create.
    normal->set_slot(ZRV2_normal_d_node::kFootOnEnd + i, c1);
    normal->set_slot(ZRV2_normal_d_node::kFeetMeet, c2);
    foot_support = c1;
  } else {
    // 6. A new foot point.
    std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(p, e->solve_state(), e->context);
    foot =
        new ZRV2_g_node(made.release(), g_list, kGKindPoint, &system->counts, e->context, ZRV2_g_node::kGivenGeometry,
                        ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
    foot->reset_for_evaluation(0);
    foot->level = e->level;
    foot->internal_geometry = new ZRV2_ig_normal_point(normal, v);
    // A class number of its own keeps the new foot apart from existing points until a constraint,
    // such as the meeting of the feet in expand, joins the classes.
    foot->identity_class = system->new_class_number();
    zrv2_cache_geometry_position(foot->geometry_object());
    foot_support = new_support(normal, COINCIDENT, e, foot, d_list, h, &p);
    normal->set_slot(ZRV2_normal_d_node::kFootOnEnd + i, foot_support);
  }
  out.foot = foot;
  // 7. The tangent line.
  auto line_geometry = std::make_unique<ZRV2_line>(p, t, e->solve_state(), e->context);
  auto* const line = new ZRV2_g_node(line_geometry.release(), g_list, kGKindLine, &system->counts, e->context,
                                     ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                     ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  line->level = e->level;
  line->internal_geometry = new ZRV2_ig_normal_line(normal, v);
  line->identity_class = system->new_class_number();
  // For a rotation NORMAL between a circle and a line, the tangent takes over the line's value
  // lowered by one linear resolution: 5 with a resolution of 0.001 gives 4.999. The count of
  // valued geometries has to grow with it.
  if (normal->is_rotation_normal() != 0 && is_circle_kind(e->kind()) && is_line(o)) {
    double value = 0.0;
    const int state = o->get_value_state(&value);
    if (state == 1 || state == 2) {
      line->set_value_state(2, value - linear_of(e));
      ++system->counts.valued_geometries;
    }
  }
  zrv2_cache_geometry_position(line->geometry_object());
  out.tangent = line;
  // 8. The tangency support.
  ZRV2_d_node* const tangency = new_support(normal, TANGENT, e, line, d_list, h, &p);
  normal->set_slot(ZRV2_normal_d_node::kTangentOfEnd + i, tangency);
  // 9-10. The foot on the tangent line, directly or through the help parameters.
  ZRV2_dimension_data* const foot_data = foot_support != nullptr ? foot_support->dimension_data() : nullptr;
  // Here the foot and the tangency both have a help point on e, so equal parameters already put
  // the foot on the tangent line. This way returns without a COINCIDENT between them, and the
  // kFootOnTangent slot stays null as expand set it.
  if (zrv2_normal_help_on_parameter(h) && foot_data != nullptr && foot_data->has_help_point_on(ge) != 0) {
    ZRV2_p_node* p_f = nullptr;
    ZRV2_p_node* p_t = nullptr;
    zrv2_find_help_point(e, foot_support, &p_f);
    // The tangency's help parameter follows the NORMAL's own where it has one there.
    if (p_e != nullptr) p_t = zrv2_attach_help_parameter(e, tangency, p_e, nullptr, 0, d_list, e->context);
    if (p_t == nullptr) {
      zrv2_find_help_point(e, tangency, &p_t);
      if (p_t != nullptr) p_t->prepare_help_parameter(system, e->context);
    }
    if (p_f != nullptr && p_t != nullptr) {
      // Tied whenever either slides, two held ones must already give one point. This turns round the
      // stated test (tie when either is driven, that is held): left untied, two sliding help
      // parameters let the foot and the tangency drift apart, and the NORMAL no longer holds.
      if (!p_f->is_fixed() || !p_t->is_fixed()) {
        auto* const equal = new ZRV2_equal_parameter_d_node(p_t, p_f, d_list, nullptr);
        equal->reset_for_evaluation(0);
        equal->merge_into_group(&system->unknown_list, d_list);
      } else if (!ge->parameters_coincide(p_f->current_parameter(), p_t->current_parameter())) {
        // Two held parameters that differ cannot give one point, and no equation can repair that,
        // so the tangency, the foot support and the NORMAL are all marked.
        tangency->set_status(NOT_RESOLVABLE, 0);
        foot_support->set_status(NOT_RESOLVABLE, 0);
        normal->set_status(NOT_RESOLVABLE, 0);
      }
      // At a discontinuity of the curve the foot takes the side the tangency's help point is on.
      p_f->update_discontinuity_side(p_t);
    }
    return out;
  }
  // Without the tie of parameters the foot is put on the tangent line by an explicit COINCIDENT.
  normal->set_slot(ZRV2_normal_d_node::kFootOnTangent + i, new_support(normal, COINCIDENT, foot, line, d_list));
  if (p_e != nullptr) zrv2_attach_help_parameter(e, tangency, p_e, nullptr, 0, d_list, e->context);
  return out;
}

}  // namespace

// ---- the NORMAL node's expansion ----

void ZRV2_normal_d_node::expand(ZRV2_node_list* g_list, ZRV2_node_list* d_list) {
  // Replaces the NORMAL by simpler constraints: a foot and a tangent line at each end that is not
  // a line, the tangents PERPENDICULAR, the feet COINCIDENT. The NORMAL is released last, because
  // the builders still read its help points and parameters and fill its slots. An early return
  // leaves it unreleased, so the relation is not lost.
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  if (a == nullptr || b == nullptr || ga == nullptr || gb == nullptr || g_list == nullptr || d_list == nullptr) return;
  // 1.
  delete[] supports;
  // The empty parentheses set the slots to null, which move_foot_support relies on to recognise an
  // unused slot. Freeing the old array frees the pointers, not the constraints they name.
  supports = new ZRV2_d_node*[kSlotCount]();
  // 2.
  std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(ga, 0, ga->context);
  std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(gb, 0, gb->context);
  if (ha == nullptr || hb == nullptr) return;
  ZRV2_bound_status bounds;
  locate_help_points(ha.get(), hb.get(), &bounds, 1);
  // 3.
  const BuiltEnd end_a =
      zrv2_normal_build_end(this, a, b, ha.get(), 1, bounds.bound_for(ga) != nullptr, g_list, d_list);
  const BuiltEnd end_b =
      zrv2_normal_build_end(this, b, a, hb.get(), 0, bounds.bound_for(gb) != nullptr, g_list, d_list);
  // 4.
  if (end_a.tangent != nullptr && end_b.tangent != nullptr)
    set_slot(kPerpendicular, new_support(this, PERPENDICULAR, end_a.tangent, end_b.tangent, d_list));
  // 5.
  ZRV2_g_node* const x = end_a.foot != nullptr ? end_a.foot : end_a.tangent;
  ZRV2_g_node* const y = end_b.foot != nullptr ? end_b.foot : end_b.tangent;
  // For a line end the line stands in for the missing foot, so a circle and a line give a foot
  // COINCIDENT with the line. If both ends adopted the same point, or the two are already
  // COINCIDENT, one more constraint would be redundant.
  if (x != nullptr && y != nullptr && !same_class(x, y) && x->find_coincident_constraint(y, nullptr, nullptr) == 0) {
    ZRV2_d_node* const meet = new_support(this, COINCIDENT, x, y, d_list);
    set_slot(kFeetMeet, meet);
    // If the new constraint makes the two identical, x takes the class number of y at once; tests
    // that compare class numbers would otherwise still see two geometries.
    if (meet->test_flag(kIdentity)) x->set_identity_class(y->identity_class, 0, meet);
  }
  // 6.
  if (end_a.foot != nullptr && end_b.foot != nullptr) {
    // The ends cross here: a foot that the first end found on the fixed curve of b belongs on b as
    // well, so b's support, at slot offset 1, is moved to it. The second end does the same with a.
    if (end_a.found_on_curve) move_foot_support(kFootOnEnd + 1, end_a.foot, b);
    if (end_b.found_on_curve) move_foot_support(kFootOnEnd, end_b.foot, a);
  }
  // 7.
  release_with_status(REDUNDANT);
}

void ZRV2_normal_d_node::move_foot_support(int i, ZRV2_g_node* foot, ZRV2_g_node* end) {
  // Puts the given foot on the end at the parameter the old support had. The old support is
  // released only after its parameter node has been read and attached to the new one, so the place
  // on the curve is kept.
  ZRV2_d_node* const old = slot(i);
  ZRV2_geometry* const ge = geometry_of(end);
  if (old == nullptr || foot == nullptr || ge == nullptr) return;
  ZRV2_p_node* const p_old = zrv2_find_p_node(end, old);
  std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(ge, 0, ge->context);
  if (h == nullptr) return;
  if (p_old != nullptr) h->set_parameter(p_old->current_parameter());
  const V at = help_position(h.get(), ge);
  // The replacement is a support like the others, on the internal list: the slot may hold an
  // adopted constraint of the application's list, which must not gain a node the host never made.
  ZRV2_idimension_system* const system = end->dimension_system();
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : old->owner_list;
  ZRV2_d_node* const moved = new_support(this, COINCIDENT, end, foot, list, h.get(), &at);
  if (p_old != nullptr) zrv2_attach_help_parameter(end, moved, p_old, nullptr, 0, list, end->context);
  old->release_with_status(REDUNDANT);
  set_slot(i, moved);
}

// ---- the rules ----

int zrv2_prune_redundant_normals(ZRV2_g_node_list* unknown, int normal_count) {
  if (normal_count == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr || first->context == nullptr) return 0;
  ZRV2_auto_reset_flag mark(first);
  // The group is marked after the pruning, because prune_redundant_normals_at returns at once for
  // a marked node. From then on the members of the group are passed over, both as starting node
  // and as far node.
  const auto visit = [&](ZRV2_g_node* g) {
    if (g == nullptr || mark.is_marked(g) || skipped_kind(g->kind())) return;
    prune_redundant_normals_at(g, mark);
    g->mark_identity_group(mark, nullptr, nullptr);
  };
  for_each_in(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const g = node->as_g_node();
    if (g == nullptr) return;
    const bool set = is_set_kind(g->kind());
    visit(g);
    if (set) for_each_in(g->member_list(), [&](ZRV2_node* member) { visit(member->as_g_node()); });
  });
  return 0;
}

int zrv2_prune_circle_normals(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->circles == 0 || counts->normals == 0) return 0;
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr) return 0;
  ZRV2_auto_reset_flag mark(first);
  const auto visit = [&](ZRV2_g_node* g) {
    if (g == nullptr || mark.is_marked(g) || !is_circle_kind(g->kind())) return;
    prune_circle_normals_at(g);
    g->mark_identity_group(mark, nullptr, nullptr);
  };
  for_each_in(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const g = node->as_g_node();
    if (g == nullptr || mark.is_marked(g)) return;
    // The set itself is not handed to visit, just its members.
    if (is_set_kind(g->kind())) for_each_in(g->member_list(), [&](ZRV2_node* m) { visit(m->as_g_node()); });
    else visit(g);
  });
  return 0;
}

int zrv2_prune_normal_helpers(ZRV2_idimension_system* system) {
  if (system == nullptr || system->counts.normals == 0) return 0;
  // The NORMALs of both lists are expanded before a group is examined, since a later expansion may
  // still add parameters to it. The result is 1 as soon as an active NORMAL was found, even if its
  // expansion gave up early.
  const int c1 = expand_list(&system->d_list, system);
  const int c2 = expand_list(&system->candidate_d_list, system);
  if (c1 + c2 == 0) return 0;
  for_each_in(&system->unknown_list, [](ZRV2_node* node) {
    ZRV2_g_node* const g = node->as_g_node();
    ZRV2_g_node* const group = g != nullptr ? g->as_equal_para() : nullptr;
    // The group is re-examined with the help parameters the expansion added: more than one free
    // member, or tangent lines of fixed crossing directions, make it NOT_RESOLVABLE.
    if (group != nullptr) static_cast<ZRV2_equal_size*>(group)->check_consistency();
  });
  return 1;
}
