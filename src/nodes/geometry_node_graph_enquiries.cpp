// Geometry-node graph algorithms: enquiries on a node and its neighbours, configuration tests of the
// pruning rules, link ordering and the one-node predicates.

#include <cmath>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/whole_turns.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/derivative_kinds.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Tested by is_right_angle before the value is read: a constraint without this bit is never a
// right angle, even when its value happens to be a quarter turn.
constexpr std::uint32_t kRightAngleFlag = 0x1000u;
// Has two uses below: points_on_side_of_line reads record 0 instead of record 1 for a node that
// carries it, and may_move_in_evaluation refuses to move such a node.
constexpr std::uint32_t kPositionReadFlag = 0x20u;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }
bool is_fixed_public(const ZRV2_g_node* g) { return zrv2_is_public_kind(g->kind()) && g->fixity == kFixityFixed; }
using zrv2_node_reads::is_circle_kind;

// The size of the equality group a constraint belongs to; 0 outside a group.
int equal_group_size(ZRV2_d_node* d) {
  // Both steps can give null, for a constraint without an owner or an owner that is not an
  // equal-size node. Either way the answer is 0, which find_constraint_to_class compares with the
  // group size its caller asks for.
  ZRV2_g_node* const owner = d->get_equal_group_owner();
  ZRV2_g_node* const group = owner != nullptr ? owner->as_equal_size() : nullptr;
  return group != nullptr ? static_cast<ZRV2_equal_size*>(group)->member_count() : 0;
}

// The far nodes of the node's constraints of one kind, in stack order.
template <class F>
void for_each_partner_of_kind(ZRV2_g_node* g, int kind, F&& f) {
  // The links are gathered before the first callback, and each call has its own stack, so calls
  // can be nested. The callback cannot end the loop, which is why callers keep a found or result
  // variable and test it first. Links without a far node are skipped.
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(kind, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const far = far_node(links.at(i))) f(far, links.at(i));
}

// Applies the same filter as radius_dimension_value but reads no value, so it answers only whether
// such a node is linked actively.
bool main_list_r_node(ZRV2_g_node* g) {
  bool found = false;
  zrv2_walk::for_active_links<ZRV2_ap_node>(g->r_links, [&](ZRV2_ap_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r != nullptr && !zrv2_r_node_not_in_main_list(r)) found = true;
  });
  return found;
}

}  // namespace

// ---- Coincidence, identity and position ----

ZRV2_d_node* ZRV2_g_node::find_constraint_to_class(ZRV2_g_node* other, int constraint_kind, int group_size) {
  // Links are popped, so the last one collected is tried first and decides between several
  // matches. A group_size of 0 accepts only constraints outside an equality group; any other
  // number must equal the member count exactly. The pointer comparison accepts the given node
  // itself whatever the class test says.
  if (other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  collect_constraints_of_kind(constraint_kind, links);
  while (ZRV2_h_node* const link = links.pop()) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || equal_group_size(d) != group_size) continue;
    if (zrv2_walk::same_identity_class(far_node(link), other) || far_node(link) == other) return d;
  }
  return nullptr;
}

// One active end is enough for a link to count here; it is passed over only when both are
// inactive. The far node must be the given node itself, not merely one of its identity class. The
// first match in link order is kept while the walk runs on.
ZRV2_d_node* ZRV2_g_node::find_coincident_constraint_to(ZRV2_g_node* other) {
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr || zrv2_walk::both_links_inactive(link)) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT && far_node(link) == other) found = d;
  });
  return found;
}

// This node wins over its attached nodes, which are tried by index until the first null. When the
// caller passes a set pointer it is written on failure too, with null, so it never keeps an old
// value.
ZRV2_g_node* ZRV2_g_node::find_copy_in_set(ZRV2_g_node** set) {
  ZRV2_g_node* found = containing_set(0) != nullptr ? this : nullptr;
  for (int i = 0; found == nullptr; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) break;
    if (attached->containing_set(0) != nullptr) found = attached;
  }
  if (set != nullptr) *set = found != nullptr ? found->containing_set(0) : nullptr;
  return found;
}

// Unlike find_copy_in_set, the set is given here, and a copy that lies in some other set is passed
// over.
ZRV2_g_node* ZRV2_g_node::find_copy_in(ZRV2_g_node* set) {
  if (set == nullptr) return nullptr;
  if (containing_set(0) == set) return this;
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) return nullptr;
    if (attached->containing_set(0) == set) return attached;
  }
}

// Identities are tried first. Only if they lead to no fixed node are the concentric partners
// taken, one concentric step away, each searched through its own identities. On a 0 return the
// output is left untouched.
int ZRV2_g_node::fixed_centre_position(ZRV2_vector_2d& out) {
  ZRV2_g_node* fixed = find_fixed_through_identities(nullptr, nullptr);
  if (fixed == nullptr) {
    ZRV2_stack<ZRV2_h_node> links;
    collect_constraints_of_kind(CONCENTRIC, links);
    for (std::size_t i = 0; i < links.count() && fixed == nullptr; ++i)
      if (ZRV2_g_node* const far = far_node(links.at(i))) fixed = far->find_fixed_through_identities(nullptr, nullptr);
  }
  ZRV2_geometry* const g = fixed != nullptr ? fixed->geometry_object() : nullptr;
  if (g == nullptr) return 0;
  g->reference_point(out, 1);
  return 1;
}

// The first accepted dimension in link order gives the value; later ones are ignored. A null
// output turns the call into a plain presence test, which is how has_radius_partner uses it.
int ZRV2_g_node::radius_dimension_value(double* out) {
  int found = 0;
  zrv2_walk::for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (found != 0 || r == nullptr || zrv2_r_node_not_in_main_list(r)) return;
    if (out != nullptr) *out = r->required_value();
    found = 1;
  });
  return found;
}

// Takes the candidate with the smallest non-zero identifier: from 0, 12 and 7 it picks 7, since 0
// is skipped. The unrestricted cluster is searched only when the restricted one holds no
// candidate, so a smaller identifier found only there does not win over a restricted match.
int ZRV2_g_node::first_created_in_cluster(ZRV2_g_node** out) {
  for (const int restricted : {1, 0}) {
    ZRV2_stack<ZRV2_g_node> cluster;
    collect_identity_cluster(cluster, nullptr, restricted);
    ZRV2_g_node* best = nullptr;
    for (std::size_t i = 0; i < cluster.count(); ++i) {
      ZRV2_g_node* const g = cluster.at(i);
      const int k = g->kind();
      // Being internal does not exclude a node by itself. It only closes the second way to
      // qualify, through geometry with a profile owner; a node that counts as application geometry
      // passes whatever its kind.
      const bool internal =
          (k >= kGKindNumber && k <= kGKindStarNode) || k == kGKindNotGeometry || k == kGKindHxbLoopHubNode;
      ZRV2_geometry* const geometry = g->geometry_object();
      const bool candidate =
          !g->is_not_application_geometry() || (!internal && geometry != nullptr && geometry->has_profile_owner());
      const int id = g->get_id();
      if (!candidate || id == 0) continue;
      if (best == nullptr || id < best->get_id()) best = g;
    }
    if (best != nullptr) {
      if (out != nullptr) *out = best;
      return 1;
    }
  }
  return 0;
}

namespace {

// The outside-partner search, depth first along identity links in link order. Every node entered is
// marked, so identity links that close a cycle end the walk instead of leading round it again; the
// levels live on a work stack (an identity chain is as long as the host makes it).
ZRV2_g_node* outside_set_partner_step(ZRV2_g_node* n, ZRV2_g_node* set, ZRV2_h_node* excluded, ZRV2_flag& entered) {
  struct level {
    zrv2_walk::active_link_cursor<ZRV2_h_node_list> links;
    // The link on this level's node that leads back to where the search came from; it is skipped
    // so that the walk does not turn round.
    ZRV2_h_node* excluded;
  };
  ZRV2_inline_vector<level> levels;
  // Answers whether the node ends the search (it is the partner); else opens its level.
  auto enter = [&](ZRV2_g_node* g, ZRV2_h_node* came_by) {
    // Marked before the tests, so a node is entered at most once. The search ends at a fixed
    // public node or at a node in a set other than the given one. With a null set, membership of
    // any set ends it.
    entered.mark(g);
    if (is_fixed_public(g)) return true;
    ZRV2_g_node* const own = g->containing_set(0);
    if (own != nullptr && own != set) return true;
    levels.push_back({zrv2_walk::active_link_cursor<ZRV2_h_node_list>(g->end_links), came_by});
    return false;
  };
  // The start node can be the answer itself. If it lies in the given set and is not fixed, the
  // search goes on through its links.
  if (enter(n, excluded)) return n;
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    if (link == levels.back().excluded || !zrv2_walk::is_identity(constraint_of(link))) continue;
    ZRV2_g_node* const far = far_node(link);
    // Members of the given set are never entered, so the walk can leave the set from the start
    // node but cannot pass through another of its members.
    if (far == nullptr || entered.is_marked(far) || (set != nullptr && far->is_member_of(set))) continue;
    // The partner is the same constraint's link as seen from the far node, so it becomes that
    // level's excluded link.
    if (enter(far, link->partner)) return far;
  }
  return nullptr;
}

}  // namespace

ZRV2_g_node* ZRV2_g_node::find_outside_set_partner(ZRV2_g_node* set, ZRV2_h_node* excluded) {
  ZRV2_auto_reset_flag entered(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(entered)) {
    // No mark bit is free: only this node itself is answered.
    if (is_fixed_public(this)) return this;
    // The same two tests that the search applies to each node it enters, here without following a
    // link.
    ZRV2_g_node* const own = containing_set(0);
    return own != nullptr && own != set ? this : nullptr;
  }
  return outside_set_partner_step(this, set, excluded, entered);
}

// The measured distance may be negative, so its size is compared, and strictly: with a resolution
// of 0.001, a distance of -0.0005 is on the geometry and one of 0.001 is not. Missing geometry or
// a failed measurement gives 0.
int ZRV2_g_node::point_on_own_geometry(ZRV2_g_node* q) {
  if (q == nullptr || q->kind() != kGKindPoint) return 0;
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const point = q->geometry_object();
  if (own == nullptr || point == nullptr) return 0;
  double distance = 0.0;
  if (zrv2_measure_distance_or_angle(0, distance, point, own) == 0) return 0;
  return std::fabs(distance) < linear_of(this) ? 1 : 0;
}

// ---- Configuration tests ----

int ZRV2_g_node::has_radius_partner() {
  // A dimension on the node itself settles the answer. Otherwise a plain distance to a circle of
  // the same location class will do, provided that circle has a dimension of its own. The far
  // circle is asked for its dimension and not for its partner, so two circles cannot send the
  // question back and forth.
  if (main_list_r_node(this)) return 1;
  int found = 0;
  for_each_partner_of_kind(this, DISTANCE, [&](ZRV2_g_node* far, ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != 0 || d == nullptr || zrv2_walk::is_equal_distance_member(d) || d->is_renormalise() != 0 ||
        d->variable_link != nullptr)
      return;
    // A location class of 0 or less matches nothing here, so two unclassed circles are not taken
    // as concentric.
    if (!is_circle_kind(far) || far->location_class != location_class || location_class <= 0) return;
    if (far->radius_dimension_value(nullptr) != 0) found = 1;
  });
  return found;
}

// The answer is 0 only if a circle coincident with this node and one coincident with the other
// share a location class, are not identical, and both have a radius partner. A missing other node,
// or one with no coincidences, gives 1.
int ZRV2_g_node::coincident_circles_free(ZRV2_g_node* other) {
  if (other == nullptr) return 1;
  ZRV2_stack<ZRV2_h_node> of_other;
  other->collect_constraints_of_kind(COINCIDENT, of_other);
  if (of_other.count() == 0) return 1;
  int result = 1;
  for_each_partner_of_kind(this, COINCIDENT, [&](ZRV2_g_node* k, ZRV2_h_node*) {
    if (result == 0 || !is_circle_kind(k) || k->has_radius_partner() == 0) return;
    for (std::size_t i = 0; i < of_other.count() && result != 0; ++i) {
      ZRV2_g_node* const m = far_node(of_other.at(i));
      if (!is_circle_kind(m) || m->location_class != k->location_class) continue;
      if (!zrv2_walk::same_identity_class(k, m) && m->has_radius_partner() != 0) result = 0;
    }
  });
  return result;
}

// At least one of the two must be a point, and they must not be identical. A direct distance
// answers at once; otherwise each line through this node is paired with each different line
// through the other, and one pair joined by a line chain is enough.
int ZRV2_g_node::distance_implied_by_lines(ZRV2_g_node* other) {
  if (other == nullptr) return 0;
  if (kind() != kGKindPoint && other->kind() != kGKindPoint) return 0;
  if (zrv2_walk::same_identity_class(this, other)) return 0;
  if (find_constraint(DISTANCE, other, 0) != nullptr) return 1;
  ZRV2_stack<ZRV2_h_node> own_lines;
  ZRV2_stack<ZRV2_h_node> other_lines;
  collect_constraints_of_kind(COINCIDENT, own_lines);
  other->collect_constraints_of_kind(COINCIDENT, other_lines);
  for (std::size_t i = 0; i < own_lines.count(); ++i) {
    ZRV2_g_node* const l = far_node(own_lines.at(i));
    if (l == nullptr || l->kind() != kGKindLine) continue;
    for (std::size_t j = 0; j < other_lines.count(); ++j) {
      ZRV2_g_node* const m = far_node(other_lines.at(j));
      if (m == nullptr || m->kind() != kGKindLine || zrv2_walk::same_identity_class(l, m) || l == m) continue;
      if (l->line_chain_reaches(m, nullptr)) return 1;
    }
  }
  return 0;
}

// Looks for two right-angle steps, from this line to a middle line and on to a far line: turning
// 90 degrees twice gives a parallel direction. A shared non-zero direction class answers first,
// without any walk.
int ZRV2_g_node::parallel_by_two_right_angles(ZRV2_g_node* other) {
  if (other == nullptr) return 0;
  if (direction_class != 0 && direction_class == other->direction_class) return 1;
  int found = 0;
  for_each_partner_of_kind(this, ANGLE, [&](ZRV2_g_node* middle, ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != 0 || d == nullptr || d->is_right_angle() == 0 || middle->kind() != kGKindLine) return;
    for_each_partner_of_kind(middle, ANGLE, [&](ZRV2_g_node* far, ZRV2_h_node* second) {
      ZRV2_d_node* const e = constraint_of(second);
      if (found != 0 || e == nullptr || e->is_right_angle() == 0 || far->kind() != kGKindLine) return;
      // The far line need only be identical to the other line, not the same node. Excluding this
      // line's own class keeps the step back along the first angle from counting.
      if (far->identity_class > 0 && far->identity_class != identity_class &&
          far->identity_class == other->identity_class)
        found = 1;
    });
  });
  return found;
}

// The value is reduced before it is compared, and its sign is dropped, so a reduced value of minus
// half pi counts like plus half pi. The tolerance comes from the first end node; without one it is
// 0 and only an exact match passes.
int ZRV2_d_node::is_right_angle() {
  if (!test_flag(kRightAngleFlag)) return 0;
  double value = required_value();
  if (!std::isfinite(value)) return 0;
  value = zrv2_numeric::reduced_angle(value);
  ZRV2_g_node* const end = first_end_node();
  const double angular = end != nullptr ? angular_of(end) : 0.0;
  return std::fabs(std::fabs(value) - zrv2_numeric::kHalfPi) <= angular ? 1 : 0;
}

// Restricts only scalable sets; any other kind, or missing geometry, gives 1. For unit directions
// the other node must lie parallel or perpendicular to the scaling direction, and a spline is
// refused in both cases.
int ZRV2_g_node::allows_scaling_direction(ZRV2_g_node* other) {
  if (kind() != kGKindUniScalableSet || other == nullptr) return 1;
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const og = other->geometry_object();
  if (own == nullptr || og == nullptr) return 1;
  ZRV2_vector_2d u;
  ZRV2_vector_2d r;
  own->scaling_direction(u, 1);
  og->reference_direction(r, 1);
  const double angular = angular_of(other);
  const bool spline = other->kind() == kGKindSpline;
  // Not parallel, so only a perpendicular direction is left to accept. At 45 degrees cross and dot
  // are both about 0.707 and the answer is 0; at 90 degrees the dot is 0 and the answer is 1
  // unless it is a spline.
  if (std::fabs(ZRV2_vector_2d::cross(u, r)) > angular)
    return std::fabs(ZRV2_vector_2d::dot(u, r)) > angular || spline ? 0 : 1;
  return spline ? 0 : 1;
}

int ZRV2_g_node::points_on_side_of_line(ZRV2_g_node* q, ZRV2_g_node* line, int flag) {
  if (q == nullptr || line == nullptr || kind() != kGKindPoint || q->kind() != kGKindPoint ||
      line->kind() != kGKindLine)
    return 1;
  const bool read_this = (flags & kPositionReadFlag) != 0;
  const bool read_q = (q->flags & kPositionReadFlag) != 0;
  const bool read_line = (line->flags & kPositionReadFlag) != 0;
  // With no flag set, both calls of side below would read the same records and could show no
  // change, so the answer is known already.
  if (!read_this && !read_q && !read_line) return 1;
  ZRV2_geometry* const pg = geometry_object();
  ZRV2_geometry* const qg = q->geometry_object();
  ZRV2_geometry* const lg = line->geometry_object();
  if (pg == nullptr || qg == nullptr || lg == nullptr) return 1;
  // Gives the cosine between the direction from q to this point and the line direction, which is
  // turned a quarter first when flag is 0. So flag 0 compares sides across the line and any other
  // value the order along it. Points that nearly coincide have no direction and give 0, which
  // passes the final test.
  auto side = [&](int p_record, int q_record, int l_record) {
    ZRV2_vector_2d p, u, l;
    pg->reference_point(p, p_record);
    qg->reference_point(u, q_record);
    lg->line_direction(l, l_record);
    if (flag == 0) l.turn_clockwise();
    ZRV2_vector_2d d(p.x - u.x, p.y - u.y);
    const double length = ZRV2_vector_2d::length(d);
    if (length < zrv2_zero_length()) return 0.0;
    return ZRV2_vector_2d::dot(ZRV2_vector_2d(d.x / length, d.y / length), l);
  };
  // The first value uses record 1 throughout; the second uses record 0 for the flagged nodes only,
  // so a node without the flag contributes the same position to both.
  const double x = side(1, 1, 1);
  const double y = side(read_this ? 0 : 1, read_q ? 0 : 1, read_line ? 0 : 1);
  // A negative product means the side has changed: 0.6 and -0.5 give -0.3 and the answer 0, while
  // 0.6 and 0.1 pass. The tolerance lets through a point that lies almost on the dividing
  // direction.
  return x * y < -angular_of(this) ? 0 : 1;
}

int ZRV2_g_node::has_angular_constraint_to(ZRV2_g_node* other) {
  if (other == nullptr) return 0;
  for (int kind : {ANGLE, PARALLEL, PERPENDICULAR})
    if (find_constraint(kind, other, 0) != nullptr) return 1;
  return 0;
}

// The cheap refusals come first. Then a line on this node and a line on the other, differing in
// direction and tied by an angular constraint, are searched for a common point in the location
// class of p or q; one such point gives 0. If none is found, the circle and symmetry tests must
// both pass as well.
int ZRV2_g_node::tangent_lines_distinct(ZRV2_g_node* other, ZRV2_g_node* p, ZRV2_g_node* q) {
  if (other == nullptr) return 0;
  if (all_fixed_or_any_movable(other) == 0 || distance_implied_by_lines(other) != 0) return 0;
  ZRV2_stack<ZRV2_h_node> of_other;
  other->collect_constraints_of_kind(COINCIDENT, of_other);
  // A null p or q is left out of the test. With both null no point qualifies, and the search below
  // cannot refuse the pair.
  auto in_pair_class = [&](ZRV2_g_node* point) {
    return (p != nullptr && point->same_location_class(p) != 0) || (q != nullptr && point->same_location_class(q) != 0);
  };
  int result = 1;
  for_each_partner_of_kind(this, COINCIDENT, [&](ZRV2_g_node* l, ZRV2_h_node*) {
    if (result == 0 || l->kind() != kGKindLine) return;
    for (std::size_t i = 0; i < of_other.count() && result != 0; ++i) {
      ZRV2_g_node* const m = far_node(of_other.at(i));
      if (m == nullptr || m->kind() != kGKindLine || l->same_direction_class(m) != 0 ||
          l->has_angular_constraint_to(m) == 0)
        continue;
      for_each_partner_of_kind(l, COINCIDENT, [&](ZRV2_g_node* point, ZRV2_h_node*) {
        if (result != 0 && point->kind() == kGKindPoint && point->find_coincident_constraint(m, nullptr, nullptr) != 0 &&
            in_pair_class(point))
          result = 0;
      });
    }
  });
  if (result == 0) return 0;
  return coincident_circles_free(other) != 0 && symmetric_tangent_free(other) != 0 ? 1 : 0;
}

// Starts from a symmetry between this node and the other, and goes from its axis to a point on the
// axis, to a dimensioned circle concentric with that point, and to a line tangent to the circle
// and parallel to the axis. If that tangent is tied by a plain distance to a parallel line
// coincident with either end, the answer is 0.
int ZRV2_g_node::symmetric_tangent_free(ZRV2_g_node* other) {
  if (other == nullptr) return 1;
  int result = 1;
  // A line at a distance from the tangent t along the axis x that is coincident with either end.
  auto tangent_tied = [&](ZRV2_g_node* t, ZRV2_g_node* x) {
    bool tied = false;
    for_each_partner_of_kind(t, DISTANCE, [&](ZRV2_g_node* u, ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (tied || d == nullptr || zrv2_walk::is_equal_distance_member(d) || d->is_renormalise() != 0 ||
          d->variable_link != nullptr)
        return;
      if (u->kind() != kGKindLine || u->same_direction_class(x) == 0) return;
      if (u->find_coincident_constraint(this, nullptr, nullptr) != 0 ||
          u->find_coincident_constraint(other, nullptr, nullptr) != 0)
        tied = true;
    });
    return tied;
  };
  for_each_partner_of_kind(this, SYMMETRY, [&](ZRV2_g_node* partner, ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (result == 0 || d == nullptr || !zrv2_walk::same_identity_class(partner, other)) return;
    ZRV2_g_node* const x = d->star_end_forward();
    if (x == nullptr || x->kind() != kGKindLine) return;
    for_each_partner_of_kind(x, COINCIDENT, [&](ZRV2_g_node* point, ZRV2_h_node*) {
      // The two symmetric nodes themselves, or nodes identical to them, do not count as the point
      // on the axis.
      if (result == 0 || point->kind() != kGKindPoint || zrv2_walk::same_identity_class(point, this) ||
          zrv2_walk::same_identity_class(point, other))
        return;
      ZRV2_stack<ZRV2_g_node> group;
      point->collect_concentric_group(1, group);
      for (std::size_t i = 0; i < group.count() && result != 0; ++i) {
        ZRV2_g_node* const circle = group.at(i);
        if (!is_circle_kind(circle) || !main_list_r_node(circle)) continue;
        for_each_partner_of_kind(circle, TANGENT, [&](ZRV2_g_node* t, ZRV2_h_node*) {
          if (result != 0 && t->kind() == kGKindLine && t->same_direction_class(x) != 0 && tangent_tied(t, x))
            result = 0;
        });
      }
    });
  });
  return result;
}

// Compares the direction from this node's end to that of a, mirrored about the line, with the
// direction from b to c. The answer is 0 only when they clearly oppose each other; missing nodes
// or geometry, or a mirrored direction of almost no length, give 1.
int ZRV2_g_node::crossing_orientation_kept(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* line) {
  if (a == nullptr || b == nullptr || c == nullptr || line == nullptr) return 1;
  ZRV2_geometry* const axis = line->geometry_object();
  // Each geometry at the second of its parameter limits.
  auto far_end = [](ZRV2_g_node* g, ZRV2_vector_2d& out) {
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) return false;
    double upper = 0.0;
    double lower = 0.0;
    geometry->limits(upper, lower);
    geometry->evaluate(lower, &out, nullptr, nullptr, 1, 2);
    return true;
  };
  ZRV2_vector_2d own, pa, pb, pc;
  if (axis == nullptr || !far_end(this, own) || !far_end(a, pa) || !far_end(b, pb) || !far_end(c, pc)) return 1;
  const ZRV2_vector_2d d1(pa.x - own.x, pa.y - own.y);
  const ZRV2_vector_2d d2(pc.x - pb.x, pc.y - pb.y);
  ZRV2_vector_2d m;
  zrv2_mirror_direction_about_line(m, d1, axis);
  const double length = ZRV2_vector_2d::length(m);
  if (length < zrv2_zero_length()) return 1;
  // Only the mirrored direction is scaled to unit length, so the product is a length and is held
  // against the linear resolution. With a unit mirrored direction of (1, 0), a d2 of (-2, 1) gives
  // -2 and the answer 0, while (2, 1) gives 2 and passes.
  return ZRV2_vector_2d::dot(d2, ZRV2_vector_2d(m.x / length, m.y / length)) < -linear_of(this) ? 0 : 1;
}

// ---- Ordering ----

void ZRV2_g_node::sort_links_by_activity() {
  // The links are gathered first because moving one changes the very list that is being walked.
  ZRV2_stack<ZRV2_h_node> moved;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // These links are not moved, so they end up behind the moved ones together with the inactive
    // links.
    if (d != nullptr && d->as_patt2d_int_d_node() != nullptr) return;
    moved.push(link);
  });
  // The last collected goes first, so the moved links end at the front in their former order.
  for (std::size_t i = 0; i < moved.count(); ++i) moved.at(i)->move_to_front();
}

// ---- One-node predicates ----

int ZRV2_g_node::has_curve_length_partner() {
  if (kind() == kGKindPoint) return 0;
  int found = 0;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == CURVE_LENGTH) found = 1;
  });
  return found;
}

int ZRV2_g_node::has_spline_derivative_constraint() {
  if (kind() == kGKindPoint) return 0;
  int found = 0;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && zrv2_is_derivative_kind(d->kind)) found = 1;
  });
  return found;
}

// Answers for copies only, and only when this node is the first end; being the second end of such
// a dependence does not count. Inactive links are included.
int ZRV2_g_node::has_resolving_dependence() {
  if (is_copy_g_node() == 0) return 0;
  int found = 0;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == RESOLVING_DEPENDENCE && d->first_end_node() == this) found = 1;
  });
  return found;
}

int ZRV2_g_node::is_profile_only_geometry() {
  if (!zrv2_is_public_kind(kind())) return 0;
  ZRV2_geometry* const g = geometry_object();
  return g != nullptr && g->application_handle() == nullptr && g->profile_handle() != nullptr ? 1 : 0;
}

// The line must be fixed, in no set, without cf links, and without a dependence of either kind.
// The walk covers all links, so an inactive dependence also rules the line out.
int ZRV2_g_node::is_fixed_standalone_line() {
  if (kind() != kGKindLine || fixity != kFixityFixed || containing_set(0) != nullptr) return 0;
  if (cf_links != nullptr && cf_links->total_count > 0) return 0;
  int dependence = 0;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE)) dependence = 1;
  });
  return dependence == 0 ? 1 : 0;
}

int ZRV2_g_node::may_move_in_evaluation() {
  // The context's pass switch (set while the compute passes jiggle and while the model is dumped)
  // forbids moving nodes.
  if (context != nullptr && context->pass_switch != 0) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  // Without a dimension system the mode is 0, which falls outside the accepted range of 1 to 3, so
  // the node may not move.
  const int mode = system != nullptr ? system->evaluation_mode() : 0;
  if (mode < 1 || mode > 3) return 0;
  return support_mode() == 0 && (flags & kPositionReadFlag) == 0 ? 1 : 0;
}

int ZRV2_g_node::is_curve_like_kind() {
  const int k = kind();
  // The range test depends on the numbering of the kinds: a kind given a number from 1 to 6 is
  // accepted here without being named.
  return (k >= 1 && k <= 6) || k == kGKindFixedRadiusCircle || k == kGKindOffsetParametric || k == kGKindOffsetEllipse
             ? 1
             : 0;
}

// Any dependency, attachment, equation, set membership or constraint link makes the answer 0. The
// list calls get null outputs because only their counts matter, and a missing link list is treated
// like an empty one.
int ZRV2_g_node::is_unconstrained_free_node() {
  if (count_dependencies_flagged(0, nullptr, nullptr) != 0) return 0;
  if (list_attached_nodes(0, nullptr, nullptr) != 0 || list_attached_nodes_2(0, nullptr, nullptr) != 0 ||
      list_dependency_equations(0, nullptr, nullptr) != 0 || get_attached_range(nullptr, nullptr) != 0)
    return 0;
  if (containing_set(0) != nullptr) return 0;
  return end_links == nullptr || end_links->total_count == 0 ? 1 : 0;
}

// A node without a split original matches trivially, but missing geometry on either side is a
// mismatch. If either node is angle-resolved only the directions are compared; otherwise the
// geometries must be identical within both resolutions.
int ZRV2_g_node::split_matches_original() {
  ZRV2_g_node* const original = get_split_original();
  if (original == nullptr) return 1;
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const og = original->geometry_object();
  if (own == nullptr || og == nullptr) return 0;
  if (is_angle_resolved() == 0 && original->is_angle_resolved() == 0)
    return own->is_identical_to(og, linear_of(this), angular_of(this)) ? 1 : 0;
  return own->is_parallel_to(og, angular_of(this)) ? 1 : 0;
}
