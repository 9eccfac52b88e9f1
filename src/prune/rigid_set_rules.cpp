// Tail rules over rigid sets. Two rigid bodies (or a body and fixed geometry) that are identical at
// two points whose distances agree have no relative turn left, so one of the identities adds only a
// redundant equation: it is released and a PARALLEL between the two chord lines keeps the turn held
// where the identities no longer do. Circles of equal radius need only their centres tied, a
// spline member's point contacts become points of the set, and a midpoint star whose three points
// are placed by rigid bodies is implied.

#include "prune/rigid_set_rules.h"

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/short_list.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "resolve/contact_configuration.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using namespace zrv2_walk;

namespace {

// Relation bit index of identity constraints (d_node relation_bits).
constexpr int kIdentityRelation = ZRV2_d_node::kRelationIdentity;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_point;
bool is_rigid_set(const ZRV2_g_node* g) { return is_kind(g, kGKindSet); }
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
// A null node or one without a context counts as option off, so the rules that test this do
// nothing for it.
bool over_rigid_on(const ZRV2_g_node* g) {
  return g != nullptr && g->context != nullptr &&
         g->context->option(ZRV2_option_table::SOLVE_ALL_OVER_RIGID) == ZRV_OP_SOLVE_ALL_OVER_RIGID_ON;
}
// A fixed geometry of the application (not one the solver made).
bool public_fixed(ZRV2_g_node* g) { return g != nullptr && g->is_fixed() && !g->is_internal(); }

// The second argument of V is filled only when the node has a geometry object. A null or bare node
// gives back a default-constructed V, so callers that depend on a real place check the geometry
// first.
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
double gap(ZRV2_g_node* a, ZRV2_g_node* b) {
  const V p = position_of(a);
  const V q = position_of(b);
  return std::hypot(p.x - q.x, p.y - q.y);
}

// The members of a node list, taken before a rule adds to it (inline for short lists: the rules
// run at every pass).
ZRV2_short_list<ZRV2_g_node*> nodes_of(ZRV2_node_list* list) {
  // The snapshot keeps list order and drops entries that are not g nodes. The walk ends either at
  // null or on coming back to the head, so it copes with a ring as well as an open chain; a null
  // or empty list gives an empty result.
  ZRV2_short_list<ZRV2_g_node*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* node = list->head;
  do {
    if (ZRV2_g_node* const g = node->as_g_node()) out.push_back(g);
    node = node->next;
  } while (node != nullptr && node != list->head);
  return out;
}
ZRV2_short_list<ZRV2_g_node*> members_of(ZRV2_g_node* set) {
  return nodes_of(set != nullptr ? set->member_list() : nullptr);
}

// Copies the collected stack into a vector, so callers can go on looping over it while they
// release constraints or add nodes. The result is a picture of the moment: after a release it has
// to be collected again. g must not be null.
std::vector<ZRV2_g_node*> cluster_of(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_g_node> stack;
  g->collect_identity_cluster(stack, nullptr, 0);
  std::vector<ZRV2_g_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}

// The links of g's active constraints of one kind, in stack order (last collected first).
std::vector<ZRV2_h_node*> links_of_kind(ZRV2_g_node* g, int kind) {
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  std::vector<ZRV2_h_node*> out;
  // The test reads i before it is lowered, so the body sees count - 1 down to 0 and an empty stack
  // gives no pass at all.
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));
  return out;
}

// A null result means to the callers that no line joins the two points yet, and they then build a
// chord line of their own.
ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b) {
  return zrv2_common_coincident_line(a, b, nullptr, nullptr);
}

ZRV2_d_node* add_parallel(ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_d_node_list* list) {
  return from->add_constraint(PARALLEL, to, list, nullptr, nullptr);
}

}  // namespace

// ---- building blocks ----

ZRV2_g_node* zrv2_find_anchor_outside_set(ZRV2_g_node* z, ZRV2_g_node* set) {
  // Looks for something that holds z from outside `set`: first z itself, then the nodes identical
  // to it. A node counts when it is fixed or sits in another containing set. A free node in no set
  // does not count, since nothing there would take over what the caller releases.
  if (z == nullptr) return nullptr;
  const auto anchored = [set](ZRV2_g_node* g) {
    ZRV2_g_node* const holder = g->containing_set(0);
    return g->is_fixed() || (holder != nullptr && holder != set);
  };
  if (anchored(z)) return z;
  for (ZRV2_g_node* g : cluster_of(z))
    if (g != z && anchored(g)) return g;
  return nullptr;
}

// Finds the node identical to `other` that lives in the same containing set as `node`. When `node`
// is in no set the answer is null at once; otherwise two loose nodes would match merely because
// both report a null set.
ZRV2_g_node* zrv2_find_identical_in_set(ZRV2_g_node* node, ZRV2_g_node* other) {
  ZRV2_g_node* const own_set = node != nullptr ? node->containing_set(0) : nullptr;
  if (own_set == nullptr || other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(other, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (cluster.at(i)->containing_set(0) == own_set) return cluster.at(i);
  return nullptr;
}

// Measures from x, not from the circle's own centre, so x has to be a node that stands where the
// centre is. With radius 5, x at (0,0) and b at (3,4) the gap is 5 and the test holds within the
// linear resolution.
bool zrv2_circle_through_point(ZRV2_g_node* circle, ZRV2_g_node* x, ZRV2_g_node* b) {
  ZRV2_geometry* const c = circle != nullptr ? circle->geometry_object() : nullptr;
  if (c == nullptr || x == nullptr || b == nullptr) return false;
  return std::fabs(gap(x, b) - c->circle_radius(1)) <= linear_of(circle);
}

// Builds a line node from a towards b. From (1,1) to (4,5) the length is 5 and the direction (0.6,
// 0.8). The node is entered in the system's unknown list and its counts, and is not yet tied to
// either point.
ZRV2_g_node* zrv2_new_pp_line_node(ZRV2_g_node* a, ZRV2_g_node* b, int level) {
  ZRV2_idimension_system* const system = a != nullptr ? a->dimension_system() : nullptr;
  if (system == nullptr || b == nullptr) return nullptr;
  const V p = position_of(a);
  const V q = position_of(b);
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  // The direction is divided by this length, so points closer than the linear resolution give no
  // line. Writing the test as a negation also turns away a length that is not a number.
  if (!(length > linear_of(a))) return nullptr;
  auto geometry =
      std::make_unique<ZRV2_line>(p, V((q.x - p.x) / length, (q.y - p.y) / length), a->solve_state(), a->context);
  // The node constructor receives the raw pointer from release(), so the unique_ptr no longer
  // frees the geometry after this.
  auto* const line = new ZRV2_g_node(geometry.release(), &system->unknown_list, kGKindLine, &system->counts, a->context,
                                     ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                     ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  line->level = level;
  // A new class number keeps the line from being taken as identical to a line that exists already;
  // its place is cached once the node is set up.
  line->identity_class = system->new_class_number();
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

// Evaluates the spline at t and makes a free point node there, in the unknown list with a class of
// its own. It records no link to the spline or to t; callers put the point into the spline's set
// so that it moves with the body.
ZRV2_g_node* zrv2_new_spline_point_node(ZRV2_g_node* spline, double t, int level) {
  ZRV2_idimension_system* const system = spline != nullptr ? spline->dimension_system() : nullptr;
  ZRV2_geometry* const curve = spline != nullptr ? spline->geometry_object() : nullptr;
  if (system == nullptr || curve == nullptr) return nullptr;
  V at;
  curve->evaluate(t, &at, nullptr, nullptr, 1, 2);
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(at, spline->solve_state(), spline->context);
  auto* const point = new ZRV2_g_node(made.release(), &system->unknown_list, kGKindPoint, &system->counts,
                                      spline->context, ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                      ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  point->level = level;
  point->identity_class = system->new_class_number();
  zrv2_cache_geometry_position(point->geometry_object());
  return point;
}

// Joins a and b with a line that belongs to their body. Only a is asked for its set and level, so
// both ends should come from the same body, or both be fixed geometry. Null comes back when the
// points are too close to give a direction.
ZRV2_g_node* zrv2_new_chord_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_g_node* const line = zrv2_new_pp_line_node(a, b, a->level);
  if (line == nullptr) return nullptr;
  // The two incidences define the line; they are protected so that no later rule takes them out,
  // and they stay in the solve like any other internal constraint.
  for (ZRV2_g_node* end : {a, b})
    if (ZRV2_d_node* const on = end->new_constraint(line, COINCIDENT, list, nullptr, 1, nullptr))
      on->d_flags |= ZRV2_d_node::kHeld;
  // Moving the line into the set makes it turn with the body, so a PARALLEL put on it holds the
  // whole body. Without a set the ends are fixed geometry, and the line is marked fixed to match.
  if (ZRV2_g_node* const set = a->containing_set(0)) line->move_to_list(set->member_list(), nullptr);
  else line->fixity = kFixityFixed;
  return line;
}

// For a circular pattern the ends are ordered by where they lie about the centre, not by argument
// order. That measure does not change under a turn about the centre, so a chord and its patterned
// copy get matching directions.
ZRV2_g_node* zrv2_pattern_chord_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, ZRV2_d_node_list* list) {
  ZRV2_geometry* const p = pattern != nullptr ? pattern->geometry_object() : nullptr;
  if (p != nullptr && is_kind(pattern, kGKindCircularPattern) && a != nullptr && b != nullptr) {
    V c;
    p->pattern_centre(c, 1);
    const V pa = position_of(a);
    const V pb = position_of(b);
    const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
    const double tolerance = zrv2_size_tolerance(a->solve_state());
    // The left side is the centre-to-a vector measured along the chord. With the centre at (0,0),
    // a at (2,0) and b at (5,0) it is 2, so the ends are swapped and the line runs from b towards
    // the centre. With a at (-1,0) and b at (3,0) it is -1 and the order stays.
    if (length > 0.0 && ((pa.x - c.x) * (pb.x - pa.x) + (pa.y - c.y) * (pb.y - pa.y)) / length > tolerance)
      std::swap(a, b);
  }
  return zrv2_new_chord_line(a, b, list);
}

// ---- T50 ----

int zrv2_replace_identity_by_parallel(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_g_node* y,
                                      ZRV2_d_node_list* list) {
  // In the plane two bodies have three relative freedoms, while two point identities give four
  // equations. After the swap one identity gives two and the PARALLEL one, which makes three. The
  // identity between a and x is the one that stays; the caller must have established it.
  if (a == nullptr || b == nullptr || x == nullptr || y == nullptr) return 0;
  // Different chord lengths mean the two identities cannot both hold, so the second is not
  // redundant and must stay for the solver to judge.
  if (std::fabs(gap(a, b) - gap(x, y)) > linear_of(a)) return 0;
  ZRV2_stack<ZRV2_d_node> path;
  {
    // The mark lives only in this block, so its flag is given back before constraints are released
    // or lines are made. A zero bit means no flag was to be had, and the rule gives up with
    // nothing changed.
    ZRV2_auto_reset_flag mark(b);
    if (mark.bit() == 0 || b->find_relation_path(y, kIdentityRelation, path, mark, nullptr, 0, 0) == 0) return 0;
  }
  // The identity that reaches y goes; when it cannot (protected), nothing is replaced, so the turn
  // is never held twice.
  if (path.count() > 0 && path.at(path.count() - 1)->release_with_status(PRUNED) == 0) return 0;
  ZRV2_g_node* l1 = line_through(a, b);
  const bool l1_new = l1 == nullptr;
  if (l1_new) l1 = zrv2_new_chord_line(a, b, list);
  // The answer is still 1, because the identity has gone already and the caller must count this
  // pair as replaced.
  if (l1 == nullptr) return 1;
  if (ZRV2_g_node* const l2 = line_through(x, y)) {
    // Two lines that both stood before and share a direction class hold the turn already, and one
    // more PARALLEL would be redundant. A line made just now has no such relation yet and gets
    // one.
    if (l1_new || l1->same_direction_class(l2) == 0) add_parallel(l1, l2, list);
  } else if (ZRV2_g_node* const made = zrv2_new_chord_line(x, y, list)) {
    add_parallel(l1, made, list);
  }
  return 1;
}

// Takes each pair of member points a and b, and looks among their identical nodes for x and y on
// one common partner: another rigid set, or the application's fixed geometry. The first pair whose
// swap succeeds ties that partner.
int zrv2_rigid_sets_two_shared_points(ZRV2_g_node* set, ZRV2_d_node_list* list) {
  ZRV2_auto_reset_flag used(set);
  if (used.bit() == 0) return 0;
  const ZRV2_short_list<ZRV2_g_node*> members = members_of(set);
  const double linear = linear_of(set);
  // Fixed geometry has no set node that could carry the mark, so this flag plays the same part for
  // it: one replacement against the fixed side for each call.
  bool done_fixed = false;
  int result = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    ZRV2_g_node* const a = members[i];
    if (!is_point(a)) continue;
    for (ZRV2_g_node* x : cluster_of(a)) {
      ZRV2_g_node* const g = x->containing_set(0);
      // Two cases are told apart by g. With a set, it must be a rigid one, not this one, and not
      // tied yet. Without a set, x must be the application's fixed geometry and the fixed side
      // must still be open.
      if (g != nullptr ? (!is_rigid_set(g) || g == set || used.is_marked(g)) : (!public_fixed(x) || done_fixed))
        continue;
      if (public_fixed(x) && (a->is_fixed() || x->support_mode() != 0)) continue;
      bool replaced = false;
      // Starting at i + 1 visits each unordered pair once.
      for (std::size_t j = i + 1; j < members.size() && !replaced; ++j) {
        ZRV2_g_node* const b = members[j];
        // Points that are identical or closer than the resolution span no chord, so they could
        // carry no direction.
        if (!is_point(b) || one_class(a, b) || gap(a, b) < linear) continue;
        for (ZRV2_g_node* y : cluster_of(b)) {
          // y must belong to the same partner as x, otherwise the two identities would not
          // restrain one and the same pair of bodies.
          if (g != nullptr ? y->containing_set(0) != g : (!public_fixed(y) || y->containing_set(0) != nullptr))
            continue;
          if (public_fixed(y) && (b->is_fixed() || y->support_mode() != 0)) continue;
          if (zrv2_replace_identity_by_parallel(a, b, x, y, list) == 0) continue;
          result = 1;
          replaced = true;
          if (g == nullptr) done_fixed = true;
          else used.mark(g);  // a pair of bodies is tied once
          break;
        }
      }
      // The cluster of a was copied before the release, so the walk over it ends here and the next
      // member starts from a freshly collected one.
      if (replaced) break;
    }
  }
  return result;
}

// Replaces an identity between a member circle or ellipse and an equal curve held elsewhere by
// weaker ties. The radii are settled by what holds each curve, so the part of the identity that
// equates them adds nothing.
int zrv2_rigid_set_circle_identity(ZRV2_g_node* set, ZRV2_d_node_list* list) {
  int result = 0;
  const double linear = linear_of(set);
  for (ZRV2_g_node* c : members_of(set)) {
    if (!is_circle(c) && !is_kind(c, kGKindEllipse)) continue;
    // The links are gathered before any is released, because the loop below changes the
    // constraints that the link walk would be standing on.
    std::vector<ZRV2_h_node*> identities;
    for_all_links(c->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && link->is_active() && is_identity(d) && !d->test_flag(ZRV2_d_node::kHeld))
        identities.push_back(link);
    });
    for (std::size_t k = identities.size(); k-- > 0;) {
      ZRV2_d_node* const d = constraint_of(identities[k]);
      ZRV2_g_node* const z = far_node(identities[k]);
      // z itself may be loose; what counts is that it, or a node identical to it, is fixed or held
      // by another set. That holder's geometry supplies the radii to compare.
      ZRV2_g_node* const w = zrv2_find_anchor_outside_set(z, set);
      ZRV2_geometry* const gc = c->geometry_object();
      ZRV2_geometry* const gw = w != nullptr ? w->geometry_object() : nullptr;
      if (gw == nullptr || gc == nullptr || !gc->equal_radii(gw, linear)) continue;
      // A refused release leaves the identity standing, so nothing is added beside it.
      if (d->release_with_status(PRUNED) == 0) continue;
      // An identity of circles is three equations, two for the centre and one for the radius;
      // CONCENTRIC keeps the first two. An ellipse also has an axis direction, which the PARALLEL
      // below keeps.
      c->add_constraint(CONCENTRIC, z, list, nullptr, nullptr);
      if (is_kind(c, kGKindEllipse)) add_parallel(c, z, list);
      // z is no longer one with c: its own identity cluster takes a class of its own.
      if (ZRV2_idimension_system* const system = set->dimension_system()) {
        // The cluster is read after the release, so it no longer passes through the identity just
        // removed. One number serves the whole cluster, which keeps its members identical to each
        // other.
        const int fresh = system->new_class_number();
        for (ZRV2_g_node* g : cluster_of(z)) g->identity_class = fresh;
      }
      result = 1;
    }
  }
  return result;
}

namespace {

// The two pattern steps reach the same instance of pattern p: equal steps, or for a circular pattern
// of known instance count steps that agree modulo that count (a step of -1 is a step of n - 1).
bool same_step(ZRV2_g_node* p, double f, double h) {
  // Steps are rounded to the nearest whole number before comparing, so 2.9999 counts as 3. Without
  // a pattern node the rounded steps must be equal outright.
  const auto a = static_cast<std::int32_t>(std::lround(f));
  const auto b = static_cast<std::int32_t>(std::lround(h));
  ZRV2_g_node* const node = p != nullptr ? p->as_pattern_node() : nullptr;
  return node != nullptr ? static_cast<ZRV2_pattern_node*>(node)->same_step(a, b) : a == b;
}

}  // namespace

// The patterned form of the two-point rule: a and b of this set have pattern partners x and y in
// one other rigid set g, by the same pattern and the same step. The spoke at a stays to hold the
// position, the lines hold the turn, and the spoke at b can go.
int zrv2_rigid_sets_patterned_pairs(ZRV2_g_node* set, ZRV2_d_node_list* list) {
  int result = 0;
  const ZRV2_short_list<ZRV2_g_node*> members = members_of(set);
  const double linear = linear_of(set);
  for (std::size_t i = 0; i < members.size(); ++i) {
    ZRV2_g_node* const a = members[i];
    if (!is_point(a)) continue;
    for (ZRV2_h_node* s : links_of_kind(a, PATTERN)) {
      ZRV2_g_node* const x = s->star_partner();
      ZRV2_g_node* const g = x != nullptr ? x->containing_set(0) : nullptr;
      ZRV2_g_node* const p = zrv2_link_pattern_node(s);
      ZRV2_d_node* const spoke_a = constraint_of(s);
      if (!is_rigid_set(g) || g == set || p == nullptr || spoke_a == nullptr) continue;
      // For each spoke at a, the first matching pair sets up the relation between the lines. Later
      // pairs with the same partner only release their own spoke, since the turn is held by then.
      bool first = true;
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        ZRV2_g_node* const b = members[j];
        if (!is_point(b) || one_class(a, b)) continue;
        for (ZRV2_h_node* c : links_of_kind(b, PATTERN)) {
          ZRV2_g_node* const y = c->star_partner();
          ZRV2_d_node* const spoke_b = constraint_of(c);
          if (y == nullptr || spoke_b == nullptr || y->containing_set(0) != g || zrv2_link_pattern_node(c) != p)
            continue;
          const double f = spoke_a->pattern_value_between(a, x);
          const double h = spoke_b->pattern_value_between(b, y);
          // Both pairs must be copies by the same step and have equal chord lengths; otherwise the
          // second spoke says something the first does not.
          if (!same_step(p, f, h) || std::fabs(gap(a, b) - gap(x, y)) > linear) continue;
          if (first) {
            ZRV2_g_node* l1 = line_through(a, b);
            if (l1 == nullptr) l1 = zrv2_pattern_chord_line(a, b, p, list);
            ZRV2_g_node* l2 = line_through(x, y);
            if (l2 == nullptr) l2 = zrv2_pattern_chord_line(x, y, p, list);
            // Leaving here comes before the release below, so the spoke at b survives when no line
            // could be made to replace it.
            if (l1 == nullptr || l2 == nullptr) continue;
            // A linear pattern shifts without turning, so the chord and its copy stay parallel.
            // For other patterns the two directions differ by the step, so the lines are joined by
            // a spoke of the same pattern, unless a constraint path links them already.
            if (is_kind(p, kGKindLinearPattern)) {
              if (l1->same_direction_class(l2) == 0) add_parallel(l1, l2, list);
            } else if (l1->find_constraint_path(l2, nullptr) == 0) {
              if (ZRV2_d_node* const spoke =
                      zrv2_add_patterned_d_node(l1, l2, p, static_cast<int>(std::lround(f)), list))
                spoke->star_reduce_by_end_kind();
            }
            result = 1;
            first = false;
          }
          spoke_b->release_with_status(PRUNED);
        }
      }
    }
  }
  return result;
}

// Handles two rigid sets whose splines meet at two shared points. p lies on spline s of this set
// and on s2 of set g, and t lies on both as well. When the chords match, p's incidence on s is
// released and a PARALLEL between the chords takes its place. Only internal sets are treated.
int zrv2_rigid_set_spline_pairs(ZRV2_g_node* set, ZRV2_d_node_list* list, int* out) {
  if (set == nullptr || !set->is_internal()) return 0;
  ZRV2_auto_reset_flag used(set);
  if (used.bit() == 0) return 0;
  int result = 0;
  const double linear = linear_of(set);
  for (ZRV2_g_node* s : members_of(set)) {
    if (!is_kind(s, kGKindSpline)) continue;
    ZRV2_geometry* const curve = s->geometry_object();
    if (curve == nullptr) continue;
    for (ZRV2_h_node* on_s : links_of_kind(s, COINCIDENT)) {
      ZRV2_g_node* const p = far_node(on_s);
      ZRV2_d_node* const outer = constraint_of(on_s);
      if (!is_point(p) || outer == nullptr || !on_s->is_active()) continue;
      ZRV2_p_node* const q_node = zrv2_find_p_node(s, outer);
      ZRV2_stack<ZRV2_h_node> at_p;
      zrv2_collect_active_constraints_of_kind(p, COINCIDENT, at_p);
      bool moved_on = false;
      for (std::size_t k = 0; k < at_p.count() && !moved_on; ++k) {
        ZRV2_g_node* const s2 = far_node(at_p.at(k));
        ZRV2_g_node* const g = s2 != nullptr ? s2->containing_set(0) : nullptr;
        ZRV2_geometry* const curve2 = s2 != nullptr ? s2->geometry_object() : nullptr;
        if (!is_kind(s2, kGKindSpline) || one_class(s2, s) || !is_rigid_set(g) || g == set || used.is_marked(g) ||
            curve2 == nullptr)
          continue;
        // The chord on the far side must belong to g to turn with it, so p needs an identical node
        // inside that set.
        ZRV2_g_node* p_in_g = nullptr;
        for (ZRV2_g_node* n : cluster_of(p))
          if (n->containing_set(0) == g) {
            p_in_g = n;
            break;
          }
        ZRV2_p_node* const u_node = zrv2_find_p_node(s2, constraint_of(at_p.at(k)));
        // The parameters are compared as numbers below, so the pair is passed over when p lacks a
        // help parameter on either spline, or when the one on s2 is fixed.
        if (p_in_g == nullptr || u_node == nullptr || u_node->is_fixed() || q_node == nullptr) continue;
        const double u = u_node->current_parameter();
        for (ZRV2_h_node* on_s2 : links_of_kind(s2, COINCIDENT)) {
          ZRV2_g_node* const t = far_node(on_s2);
          ZRV2_p_node* const v_node = zrv2_find_p_node(s2, constraint_of(on_s2));
          if (!is_point(t) || one_class(t, p) || v_node == nullptr || v_node->is_fixed()) continue;
          const double v = v_node->current_parameter();
          // w is t's node in this set and vv its node in g, the first found of each. Both are
          // needed as the second ends of the two chords.
          ZRV2_g_node* w = nullptr;
          ZRV2_g_node* vv = nullptr;
          for (ZRV2_g_node* n : cluster_of(t)) {
            if (n->containing_set(0) == set && w == nullptr) w = n;
            if (n->containing_set(0) == g && vv == nullptr) vv = n;
          }
          if (w == nullptr || vv == nullptr) continue;
          // T's own place on S: an active incidence with a free help parameter there. Only an
          // incidence puts T at S(w); a distance from T to S with a help parameter leaves T off the
          // curve, and the chord below would not be T's.
          ZRV2_stack<ZRV2_h_node> at_t_links;
          zrv2_collect_active_constraints_of_kind(t, COINCIDENT, at_t_links);
          for (std::size_t it = at_t_links.count(); it-- > 0;) {
            ZRV2_h_node* const at_t = at_t_links.at(it);
            if (far_node(at_t) != s) continue;
            ZRV2_p_node* const w_node = zrv2_find_p_node(s, constraint_of(at_t));
            if (w_node == nullptr || w_node->is_fixed() || !curve->parameters_coincide(w_node->current_parameter(), v))
              continue;
            V su;
            V sw;
            V s2u;
            V s2v;
            curve->evaluate(u, &su, nullptr, nullptr, 1, 2);
            curve->evaluate(w_node->current_parameter(), &sw, nullptr, nullptr, 1, 2);
            curve2->evaluate(u, &s2u, nullptr, nullptr, 1, 2);
            curve2->evaluate(v, &s2v, nullptr, nullptr, 1, 2);
            // Compares the chord on s between u and w's parameter with the chord on s2 between u
            // and v. Only when the lengths agree within the resolution do the two curves match at
            // both points, as with the gaps in the point rule.
            if (std::fabs(std::hypot(su.x - sw.x, su.y - sw.y) - std::hypot(s2u.x - s2v.x, s2u.y - s2v.y)) > linear)
              continue;
            if (zrv2_point_projects_to_parameter(curve2, position_of(p_in_g), q_node->current_parameter(), u) == 0)
              continue;
            ZRV2_g_node* const n = zrv2_new_spline_point_node(s, u, s->level);
            if (n == nullptr) continue;
            // The point was made in the unknown list; it has to be in the set before the chord
            // line is built, since that line takes its set from its first end.
            n->move_to_list(set->member_list(), nullptr);
            ZRV2_g_node* l1 = line_through(n, w);
            const bool l1_new = l1 == nullptr;
            if (l1_new) l1 = zrv2_new_chord_line(n, w, list);
            ZRV2_g_node* l2 = line_through(p_in_g, vv);
            const bool l2_new = l2 == nullptr;
            if (l2_new) l2 = zrv2_new_chord_line(p_in_g, vv, list);
            // A PARALLEL is left out only when both lines stood before and already share a
            // direction class. `out` is set just when one is really added.
            if (l1 != nullptr && l2 != nullptr && (l2_new || l1_new || l1->same_direction_class(l2) == 0)) {
              add_parallel(l1, l2, list);
              if (out != nullptr) *out = 1;
            }
            // The mirror pruning follows only a release that succeeded.
            if (outer->release_with_status(PRUNED) != 0)
              zrv2_mirror_prune_same_kind_at(outer, set->context, nullptr, nullptr);
            // Marks g so that it is tied to this set once in a call, and `moved_on` ends the
            // search for this p, whose incidence has been dealt with.
            used.mark(g);
            result = 1;
            moved_on = true;
            break;
          }
          if (moved_on) break;
        }
      }
    }
  }
  return result;
}

// ---- T43 and T46 ----

void zrv2_rigid_set_circle_points(ZRV2_g_node* set) {
  // Looks for a point on a member circle that is held at the radius by another body. If g holds
  // both a node identical to the circle's centre and b, and their distance is the radius, b lies
  // on the circle anyway and its COINCIDENT is redundant.
  ZRV2_idimension_system* const system = set != nullptr ? set->dimension_system() : nullptr;
  if (system == nullptr || system->counts.circles == 0) return;
  for (ZRV2_g_node* c : members_of(set)) {
    if (!is_circle(c)) continue;
    // The first point concentric with the circle stands for its centre; a circle without one is
    // passed over.
    ZRV2_g_node* k = nullptr;
    for (ZRV2_h_node* link : links_of_kind(c, CONCENTRIC))
      if (is_point(far_node(link))) {
        k = far_node(link);
        break;
      }
    if (k == nullptr) continue;
    for (ZRV2_g_node* x : cluster_of(k)) {
      ZRV2_g_node* const g = x->containing_set(0);
      if (!is_rigid_set(g) || g == set) continue;
      for (ZRV2_h_node* link : links_of_kind(c, COINCIDENT)) {
        ZRV2_g_node* const b = far_node(link);
        ZRV2_d_node* const on = constraint_of(link);
        if (!is_point(b) || b->containing_set(0) != g || on == nullptr || !zrv2_circle_through_point(c, x, b)) continue;
        if (on->release_with_status(PRUNED) != 0) zrv2_mirror_prune_same_kind_at(on, set->context, nullptr, nullptr);
        // Ends after the first fitting point, so one centre node x leads to at most one release.
        break;
      }
    }
  }
}

// Releases the midpoint constraint when one rigid body holds nodes identical to both ends and to
// the middle point, and the middle already lies halfway. The body keeps that relation as it moves.
void zrv2_set_midstar_implied(ZRV2_d_node* midstar) {
  if (midstar == nullptr) return;
  ZRV2_g_node* const e1 = midstar->get_star_first_end();
  ZRV2_g_node* const e2 = midstar->get_star_second_end();
  ZRV2_g_node* const z = midstar->get_star_third_end();
  if (!is_point(e1) || !is_point(e2) || !is_point(z) || !over_rigid_on(z)) return;
  const std::vector<ZRV2_g_node*> z_cluster = cluster_of(z);
  // A lone z has no identical node in another body, so nothing else could hold it in the middle.
  if (z_cluster.size() < 2) return;
  ZRV2_g_node* const z_outer = z->outer_node();
  const double linear = linear_of(z);
  for (ZRV2_g_node* x : cluster_of(e1)) {
    ZRV2_g_node* const s = x->outer_node();
    // A node that is its own outer node is in no set. The set that holds z itself is passed over
    // too, so the match has to come through a node identical to z.
    if (s == x || !is_rigid_set(s) || s == z_outer) continue;
    for (ZRV2_g_node* y : cluster_of(e2)) {
      if (y->outer_node() != s) continue;
      const V px = position_of(x);
      const V py = position_of(y);
      const V c((px.x + py.x) * 0.5, (px.y + py.y) * 0.5);
      for (ZRV2_g_node* m : z_cluster) {
        if (m->outer_node() != s) continue;
        const V pm = position_of(m);
        // With x at (0,0) and y at (4,2) the middle is (2,1); m within the linear resolution of
        // that point makes the star implied. One hit is enough, so the search stops there.
        if (std::hypot(pm.x - c.x, pm.y - c.y) <= linear) {
          midstar->release_with_status(PRUNED);
          return;
        }
      }
    }
  }
}

namespace {

// The held help parameter of `d` on `curve`: a parameter node tied where it is by its PARAMETER_VALUE.
bool held_on(ZRV2_g_node* curve, ZRV2_d_node* d) {
  ZRV2_p_node* const t = zrv2_find_p_node(curve, d);
  return t != nullptr && t->is_fixed();
}

// O also sits, at a held parameter, on another spline that `spline` touches: the join that the
// derivative-condition rule reads from these two standing incidences (it releases the TANGENT).
bool joins_tangent_spline(ZRV2_g_node* spline, ZRV2_g_node* o, ZRV2_d_node* own) {
  // The link walks have no early exit, so `found` is tested in both callbacks and the remaining
  // links are passed over once it is set.
  bool found = false;
  for_all_links(o->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const r = far_node(link);
    if (found || d == nullptr || d == own || d->kind != COINCIDENT || !link->is_active() || !is_kind(r, kGKindSpline) ||
        r == spline || one_class(r, spline) || !held_on(r, d))
      return;
    for_all_links(spline->end_links, [&](ZRV2_h_node* t) {
      ZRV2_d_node* const tangent = constraint_of(t);
      if (!found && tangent != nullptr && tangent->kind == TANGENT && t->is_active() && one_class(far_node(t), r))
        found = true;
    });
  });
  return found;
}

}  // namespace

// Turns incidences on a rigid spline at a held parameter into plain incidences with a point of the
// set. The place on the curve is then carried by the body itself and no longer needs the help
// parameter.
int zrv2_set_spline_coincidences_at(ZRV2_g_node* spline, ZRV2_g_node* set, ZRV2_d_node_list* list) {
  if (spline == nullptr || set == nullptr || list == nullptr) return 0;
  // Collected first, because the loop makes new nodes and constraints while it runs.
  std::vector<ZRV2_h_node*> links;
  for_all_links(spline->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  std::vector<ZRV2_d_node*> replaced;
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const o = far_node(link);
    if (d == nullptr || o == nullptr || d->kind != COINCIDENT || !link->is_active()) continue;
    ZRV2_p_node* const t = zrv2_find_p_node(spline, d);
    // Only a help parameter held by its PARAMETER_VALUE marks one place of the rigid spline; a sliding
    // one stays, since a set point at its start value would pin the geometry there.
    if (t == nullptr || !t->is_fixed()) continue;
    // Kept where the point also joins a touching spline at a held parameter: the derivative-condition
    // rule later releases that TANGENT from the two standing incidences, which a set point would hide.
    if (joins_tangent_spline(spline, o, d)) continue;
    ZRV2_g_node* const n = zrv2_new_spline_point_node(spline, t->current_parameter(), spline->level);
    if (n == nullptr) continue;
    n->move_to_list(set->member_list(), nullptr);
    auto* const plain = new ZRV2_d_node(nullptr, n, o, list, COINCIDENT, nullptr, 0);
    plain->reset_for_evaluation(0);
    // The new point and o are at one place, so n takes over o's classes; with the fresh number it
    // was made with, later class tests would treat them as different.
    n->identity_class = o->identity_class;
    n->location_class = o->location_class;
    replaced.push_back(d);
  }
  // Released only after the loop, so every link is judged while the incidences being replaced
  // still stand. The result tells that points were added, whatever each release returned.
  for (ZRV2_d_node* d : replaced) d->release_with_status(PRUNED);
  return replaced.empty() ? 0 : 1;
}

// ---- entries ----

int zrv2_prune_rigid_set_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int* out) {
  // Cleared before the early return, so the caller reads 0 when the option is off too. The option
  // is taken from the first node and applies to the whole list.
  if (out != nullptr) *out = 0;
  const ZRV2_short_list<ZRV2_g_node*> nodes = nodes_of(unknown);
  if (nodes.empty() || !over_rigid_on(nodes[0])) return 0;
  int result = 0;
  // Runs over the snapshot, so lines and points the rules add to the unknown list are not visited
  // in this pass.
  for (ZRV2_g_node* g : nodes) {
    if (!is_rigid_set(g)) continue;
    // Each rule is called whatever the earlier ones returned, as |= does not cut short. The order
    // matters, since a rule sees the constraints its predecessors have already released or added.
    result |= zrv2_rigid_sets_two_shared_points(g, internal);
    result |= zrv2_rigid_set_circle_identity(g, internal);
    result |= zrv2_rigid_sets_patterned_pairs(g, internal);
    result |= zrv2_rigid_set_spline_pairs(g, internal, out);
  }
  return result;
}

int zrv2_prune_set_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  const ZRV2_short_list<ZRV2_g_node*> nodes = nodes_of(unknown);
  // The circle rule runs before the option is tested and so applies in either case; only the
  // midpoint part below depends on it.
  for (ZRV2_g_node* g : nodes)
    if (is_rigid_set(g)) zrv2_rigid_set_circle_points(g);
  if (nodes.empty() || !over_rigid_on(nodes[0]) || internal == nullptr || internal->head == nullptr) return 0;
  // The stars are gathered before any is released, so the walk along the constraint list is over
  // before its members change status. Stars whose first link is inactive are left out.
  std::vector<ZRV2_d_node*> stars;
  ZRV2_node* node = internal->head;
  do {
    ZRV2_d_node* const d = node->as_d_node();
    if (d != nullptr && d->kind == MIDSTAR_CEN && d->first_link() != nullptr && d->first_link()->is_active())
      stars.push_back(d);
    node = node->next;
  } while (node != nullptr && node != internal->head);
  for (ZRV2_d_node* d : stars) zrv2_set_midstar_implied(d);
  // The result is 0 on every path; releases made here are not reported through it.
  return 0;
}

// Does not test the over-rigid option. Members are taken as a snapshot for each set, so the points
// added to it along the way do not disturb the loop, and a null constraint list makes the inner
// call return 0.
int zrv2_prune_set_spline_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  int result = 0;
  for (ZRV2_g_node* g : nodes_of(unknown)) {
    ZRV2_g_node* const set = g->as_set_g_node();
    if (set == nullptr || !is_rigid_set(set)) continue;
    for (ZRV2_g_node* m : members_of(set))
      if (is_kind(m, kGKindSpline)) result |= zrv2_set_spline_coincidences_at(m, set, internal);
  }
  return result;
}
