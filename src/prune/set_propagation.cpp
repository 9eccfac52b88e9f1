// Propagation of known quantities into and through sets. A set moves as one body: what a member
// learns from a constraint to outside geometry the set learns, and once the set is known every
// member is known. Motions go into the set's transform (which moves every member), never into one
// member alone; a rotation of a set whose location is known turns about a member that is known, so
// the location stays.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "prune/position_transfer_rules.h"
#include "prune/set_rule_helpers.h"
#include "sets/non_rigid_set.h"
#include "zrv/zrv_enums.h"

using zrv2_set_rules::constraint_of;
using zrv2_set_rules::far_end;
using zrv2_set_rules::for_each_member;
using zrv2_set_rules::is_set_kind;
using zrv2_set_rules::rotation_about;

namespace {

std::uint32_t mask_of(const ZRV2_g_node* g) { return zrv2_known_mask(g); }
void add_mask(ZRV2_g_node* g, std::uint32_t bits, ZRV2_known_record* record) {
  zrv2_set_known_mask(g, mask_of(g) | bits, record);
}
bool knows(const ZRV2_g_node* g, std::uint32_t test) { return zrv2_mask_test(g, test) != 0; }

// A constraint the set step takes: not held, and either valueless or a rigid dimension.
bool considered(ZRV2_d_node* d) {
  if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return false;
  if (zrv2_is_valued_kind(d->kind) && zrv2_is_rigid_dimension(d) == 0) return false;
  return zrv2_constraint_consumed(d) == 0;
}

// Against a set that is already known a constraint is either implied (it holds) or contradicts it.
int judge(ZRV2_d_node* d) { return zrv2_constraint_holds_now(d) != 0 ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT; }

using zrv2_node_reads::geometry_of;

// A set fixed by the application, or holding fixed members.
bool set_is_fixed(ZRV2_g_node* set) { return set->is_fixed_direct() || set->is_fixed(); }

// The pivot of a rotation of the set: its anchor member's reference point when the set's location
// is known, else `fallback`.
ZRV2_vector_2d pivot_of(ZRV2_g_node* set, ZRV2_g_node* fallback) {
  ZRV2_vector_2d p;
  // Turning about a known member leaves its reference point where it is. With no location known,
  // or no member known yet, the member being turned serves as the pivot.
  ZRV2_g_node* const anchor = knows(set, kMaskTestLocation) ? zrv2_set_anchor_member(set) : nullptr;
  ZRV2_geometry* const g = geometry_of(anchor != nullptr ? anchor : fallback);
  if (g != nullptr) g->reference_point(p, 1);
  return p;
}

// Turns the set so that the member's direction runs along `target` (or against it, whichever is
// nearer). False when a direction is missing.
bool turn_set(ZRV2_g_node* set, ZRV2_g_node* member, const ZRV2_vector_2d& target) {
  ZRV2_geometry* const mg = geometry_of(member);
  if (mg == nullptr) return false;
  ZRV2_vector_2d u;
  mg->reference_direction(u, 1);
  const double lu = ZRV2_vector_2d::length(u);
  const double lt = ZRV2_vector_2d::length(target);
  // Written as !(x > 0.0) so that NaN is refused together with zero; the division below needs both
  // lengths positive and finite.
  if (!(lu > 0.0) || !(lt > 0.0) || !std::isfinite(lu) || !std::isfinite(lt)) return false;
  double c = ZRV2_vector_2d::dot(u, target) / (lu * lt);
  double s = ZRV2_vector_2d::cross(u, target) / (lu * lt);
  // The pair c, s is the cosine and sine of the turn from u to target. A negative cosine means the
  // opposite sense is nearer, and negating both adds half a turn, so the set turns by at most 90
  // degrees. A target 120 degrees from u gives c = -0.5, s = 0.87, which become 0.5 and -0.87, a
  // turn of 60 degrees the other way.
  if (c < 0.0) {
    c = -c;
    s = -s;
  }
  set->accumulate_transform(rotation_about(pivot_of(set, member), c, s));
  return true;
}

// The outside geometry a member's constraint leads to: a star spoke leads to the star's other ends,
// any other constraint to the solving node of its far end. Each that is not known is queued.
void queue_outside(ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& requeue) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return;
  const auto queue = [&](ZRV2_g_node* g) {
    if (g != nullptr && zrv2_is_known(g) == 0) requeue.push(g);
  };
  if (d->get_star_node() != nullptr) {
    // From the third end, both other ends are of interest. From the first or second end it is the
    // opposite one, represented by its set when it is in one, and the third end as it stands.
    ZRV2_g_node* const owner = link->owner_node();
    if (owner != nullptr && owner == d->get_star_third_end()) {
      queue(d->get_star_first_end());
      queue(d->get_star_second_end());
    } else {
      ZRV2_g_node* const partner = link->star_partner();
      if (partner != nullptr) queue(partner->containing_set(0) != nullptr ? partner->containing_set(0) : partner);
      queue(d->get_star_third_end());
    }
    return;
  }
  if (link->partner != nullptr) queue(link->partner->owner_solving_node());
}

void queue_around(ZRV2_g_node* member, ZRV2_stack<ZRV2_g_node>& requeue) {
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(member, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    // Constraints with a value are passed over, so a neighbour reached only through a dimension is
    // not queued from here.
    if (d != nullptr && !zrv2_is_valued_kind(d->kind)) queue_outside(links.at(i), requeue);
  }
}

bool member_line_known(ZRV2_g_node* g) {
  return g->kind() == kGKindLine && knows(g, kMaskTestLocation) && knows(g, kMaskTestDirection);
}

int count_known_member_lines(ZRV2_g_node* set) {
  int n = 0;
  for_each_member(set, [&](ZRV2_g_node* m) {
    if (member_line_known(m)) ++n;
  });
  return n;
}

// Sorts one member rule answer into the step's lists. False when the answer is a conflict.
bool file_answer(int answer, ZRV2_h_node* link, ZRV2_stack<ZRV2_d_node>& used, ZRV2_set_placement_lists& lists) {
  ZRV2_d_node* const d = constraint_of(link);
  switch (answer) {
    case ZRV2_TRANSFER_LEARNED:
      used.push(d);
      return true;
    case ZRV2_TRANSFER_IMPLIED:
      lists.prune.push(d);
      return true;
    case ZRV2_TRANSFER_STAR_ONCE:
      lists.star_reduce_once.push(d);
      return true;
    case ZRV2_TRANSFER_STAR_BY_KIND:
      lists.star_reduce_by_end_kind.push(d);
      return true;
    case ZRV2_TRANSFER_NOT_YET:
      lists.deferred.push(link);
      return true;
    case ZRV2_TRANSFER_CONFLICT:
      return false;
    // ZRV2_TRANSFER_NOTHING ends here: the link is not deferred, so the second round does not ask
    // it again.
    default:
      return true;
  }
}

}  // namespace

// ---- small set queries ----

void zrv2_forget_set(ZRV2_g_node* set, ZRV2_known_record* record) {
  // Drops knowledge only. Motions already accumulated in the set's transform during the step stay
  // there.
  if (set == nullptr) return;
  zrv2_set_known_mask(set, 0, record);
  for_each_member(set, [&](ZRV2_g_node* m) { zrv2_set_known_mask(m, 0, record); });
}

void zrv2_mark_member_lines_direction(ZRV2_g_node* set, ZRV2_known_record* record) {
  for_each_member(set, [&](ZRV2_g_node* m) {
    if (m->kind() == kGKindLine && !knows(m, kMaskTestDirection)) add_mask(m, KNOWN_DIRECTION, record);
  });
}

ZRV2_g_node* zrv2_set_anchor_member(ZRV2_g_node* set) {
  ZRV2_g_node* anchor = nullptr;
  for_each_member(set, [&](ZRV2_g_node* m) {
    if (anchor == nullptr && zrv2_is_known(m) != 0) anchor = m;
  });
  return anchor;
}

// Searches outward from `far` over identity and concentric constraints for a fixed, non-internal
// node outside `set`. Members of the set may be walked through but do not count as a find. Without
// a flag bit the search could not tell visited nodes apart, so it answers 0.
int zrv2_reaches_fixed_outside_set(ZRV2_g_node* far, ZRV2_g_node* set) {
  if (far == nullptr || set == nullptr) return 0;
  ZRV2_auto_reset_flag visited(far);
  if (visited.bit() == 0) return 0;
  ZRV2_stack<ZRV2_g_node> work;
  visited.mark(far);
  work.push(far);
  while (ZRV2_g_node* const g = work.pop()) {
    if (g->containing_set(0) != set && !zrv2_is_internal_kind(g->kind()) && g->is_fixed()) return 1;
    ZRV2_stack<ZRV2_h_node> links;
    g->collect_active_constraints(links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      if (d == nullptr || (!d->test_flag(ZRV2_d_node::kIdentity) && d->kind != CONCENTRIC)) continue;
      ZRV2_g_node* const next = far_end(links.at(i));
      if (next == nullptr || visited.is_marked(next)) continue;
      // Marked when pushed, not when popped, so a node reached along two paths enters the work
      // list once and a ring of constraints comes to an end.
      visited.mark(next);
      work.push(next);
    }
  }
  return 0;
}

// ---- seeding a fixed set ----

void zrv2_seed_fixed_set(ZRV2_g_node* set, ZRV2_known_record* record) {
  // Derives what the fixed members alone settle. One fixed point gives the set its location and
  // one fixed line its direction; a second point elsewhere, or a single ellipse or curve of the
  // kinds below, gives everything. Members not marked here get their bits at the end of
  // zrv2_propagate_set, once the set is known.
  if (set == nullptr || set->context == nullptr) return;
  const double linear = set->context->linear_resolution;
  const double angular = set->context->angular_resolution;
  ZRV2_g_node* first_point = nullptr;
  ZRV2_g_node* first_line = nullptr;
  bool all = false;
  for_each_member(set, [&](ZRV2_g_node* m) {
    if (all || zrv2_is_internal_kind(m->kind()) || !m->is_fixed()) return;
    switch (m->kind()) {
      case kGKindPoint:
      case kGKindCircle:
        if (first_point == nullptr) {
          // Later points and circles are compared with the first one only, by reference point and
          // within the linear resolution. Fixed points at (0, 0) and (5, 0) make the whole set
          // known, while a second one at (0, 0) adds nothing.
          first_point = m;
          add_mask(m, KNOWN_POSITION, record);
          add_mask(set, KNOWN_LOCATION, record);
        } else if (ZRV2_geometry* const a = geometry_of(first_point);
                   a != nullptr && geometry_of(m) != nullptr && !geometry_of(m)->reference_points_coincide(a, linear)) {
          all = true;
        }
        return;
      case kGKindLine:
        // Two fixed lines that cross pin a rigid SET. A set that can scale could still grow about
        // the crossing, so there the second line teaches nothing.
        if (first_line == nullptr) {
          first_line = m;
          add_mask(m, KNOWN_DIRECTION, record);
          add_mask(set, KNOWN_DIRECTION, record);
        } else if (set->kind() == kGKindSet && geometry_of(m) != nullptr && geometry_of(first_line) != nullptr &&
                   !geometry_of(m)->is_parallel_to(geometry_of(first_line), angular)) {
          all = true;
        }
        return;
      case kGKindEllipse:
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
      case kGKindOffsetParametric:
      case kGKindOffsetEllipse:
        all = true;
        return;
      default:
        return;
    }
  });
  if (all) add_mask(set, KNOWN_ALL, record);
}

// ---- the member rule ----

int zrv2_set_member_identity_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record) {
  ZRV2_d_node* const d = constraint_of(member_link);
  ZRV2_g_node* const m = member_link != nullptr ? member_link->owner_node() : nullptr;
  ZRV2_g_node* const f = far_end(member_link);
  if (d == nullptr || m == nullptr || f == nullptr || set == nullptr) return ZRV2_TRANSFER_NOTHING;
  for (ZRV2_g_node* const end : {m, f}) {
    const int k = end->kind();
    if ((k == kGKindParametric || k == kGKindSpline || k == kGKindConic) && end->has_dependent_shape())
      return ZRV2_TRANSFER_NOTHING;
  }
  if (zrv2_is_known(f) == 0) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(set) != 0) return judge(d);
  // Only a point member of a set with known direction and unknown location is settled here; other
  // cases are deferred. If this link is asked before a PARALLEL link of the same set, the first
  // round answers not yet, the parallel then gives the direction, and the second round makes the
  // move.
  if (knows(set, kMaskTestLocation) || !knows(set, kMaskTestDirection) || m->kind() != kGKindPoint)
    return ZRV2_TRANSFER_NOT_YET;
  ZRV2_geometry* const mg = geometry_of(m);
  ZRV2_geometry* const fg = geometry_of(f);
  if (mg == nullptr || fg == nullptr) return ZRV2_TRANSFER_NOTHING;
  ZRV2_transform_2d t;
  mg->transform_onto(fg, t);
  set->accumulate_transform(t);
  add_mask(set, KNOWN_LOCATION, record);
  // The point is fully known at once, but the set gains only its location. The other members are
  // marked in zrv2_propagate_set when the whole set is known.
  zrv2_set_known_mask(m, KNOWN_ALL, record);
  zrv2_mark_constraint_used(d, record);
  // The constraints that hold m rigidly to the rest of its cluster carried nothing new either.
  ZRV2_stack<ZRV2_h_node> rigid;
  zrv2_set_rules::collect_rigid_constraints(m, rigid);
  for (std::size_t i = 0; i < rigid.count(); ++i) zrv2_mark_constraint_used(constraint_of(rigid.at(i)), record);
  return ZRV2_TRANSFER_LEARNED;
}

int zrv2_set_member_symmetry_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record) {
  ZRV2_d_node* const d = constraint_of(member_link);
  ZRV2_g_node* const m = member_link != nullptr ? member_link->owner_node() : nullptr;
  if (d == nullptr || m == nullptr || set == nullptr || zrv2_star_on_dependent_curve(d)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_g_node* const partner = member_link->star_partner();
  ZRV2_g_node* const axis = d->get_star_third_end();
  if (partner == nullptr || axis == nullptr || zrv2_is_known(partner) == 0 || zrv2_is_known(axis) == 0)
    return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(set) != 0) return judge(d);
  if (!(d->star_in_state_2_or_3() && d->star_in_state_1_or_3())) return ZRV2_TRANSFER_NOT_YET;
  const int k = m->kind();
  const bool curve = k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
  // The motion below needs a direction as well as a point. Kinds not listed, such as points and
  // circles, are deferred.
  if (k != kGKindLine && k != kGKindEllipse && !curve && k != kGKindOffsetParametric && k != kGKindOffsetEllipse)
    return ZRV2_TRANSFER_NOT_YET;
  if (curve && (m->has_dependent_shape() || partner->has_dependent_shape())) return ZRV2_TRANSFER_NOTHING;
  ZRV2_geometry* const mg = geometry_of(m);
  ZRV2_geometry* const pg = geometry_of(partner);
  ZRV2_geometry* const ag = geometry_of(axis);
  if (mg == nullptr || pg == nullptr || ag == nullptr) return ZRV2_TRANSFER_NOTHING;
  // The partner's reference line mirrored in the axis.
  ZRV2_vector_2d p, u, a, w;
  pg->reference_point(p, 1);
  pg->reference_direction(u, 1);
  ag->line_point(a, 1);
  ag->line_direction(w, 1);
  const double lw = ZRV2_vector_2d::length(w);
  if (!(lw > 0.0) || !std::isfinite(lw)) return ZRV2_TRANSFER_NOTHING;
  const ZRV2_vector_2d n(w.x / lw, w.y / lw);
  // Mirrors a vector in a line through the origin with unit direction n, as 2(v.n)n - v. Points
  // therefore go in relative to the axis point a, while directions need no offset. With the axis y
  // = 1, a = (0, 1) and n = (1, 0), the point (3, 4) gives rel (3, 3), image (3, -3) and target
  // (3, -2).
  const auto reflect = [&](const ZRV2_vector_2d& v) {
    const double along = 2.0 * ZRV2_vector_2d::dot(v, n);
    return ZRV2_vector_2d(along * n.x - v.x, along * n.y - v.y);
  };
  const ZRV2_vector_2d rel(p.x - a.x, p.y - a.y);
  const ZRV2_vector_2d mirrored_rel = reflect(rel);
  const ZRV2_vector_2d target_point(a.x + mirrored_rel.x, a.y + mirrored_rel.y);
  const ZRV2_vector_2d target_direction = reflect(u);
  // Turn the set so m's direction runs along the image, then slide m's reference point onto it.
  if (!turn_set(set, m, target_direction)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_vector_2d q;
  // Read after the turn, which may have pivoted on another member and carried m's reference point
  // along. A slide computed from the earlier place would miss the target.
  mg->reference_point(q, 1);
  ZRV2_transform_2d slide;
  slide.set_translation_xy(target_point.x - q.x, target_point.y - q.y);
  set->accumulate_transform(slide);
  add_mask(set, KNOWN_ALL, record);
  zrv2_mark_star_direction(d, record);
  zrv2_mark_star_location(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// Answers what one outside constraint of a member means for the set. Identity, symmetry,
// concentric, parallel and perpendicular constraints can move the set at once. The others only
// sort themselves: nothing while the far side is unknown, a judgement when the set knows enough,
// and otherwise not yet, which leaves them to the second round and the placement step.
int zrv2_set_member_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record) {
  ZRV2_d_node* const d = constraint_of(member_link);
  ZRV2_g_node* const m = member_link != nullptr ? member_link->owner_node() : nullptr;
  ZRV2_g_node* const f = far_end(member_link);
  if (d == nullptr || m == nullptr || set == nullptr) return ZRV2_TRANSFER_NOTHING;
  const bool set_known = zrv2_is_known(set) != 0;
  switch (d->kind) {
    case DISTANCE:
      if (zrv2_is_rigid_dimension(d) == 0 || f == nullptr || zrv2_is_known(f) == 0) return ZRV2_TRANSFER_NOTHING;
      return set_known ? judge(d) : ZRV2_TRANSFER_NOT_YET;
    case ANGLE:
      // Directions are enough for an angle: neither the far end nor the set needs a known
      // location.
      if (zrv2_is_rigid_dimension(d) == 0 || f == nullptr || !knows(f, kMaskTestDirection))
        return ZRV2_TRANSFER_NOTHING;
      return knows(set, kMaskTestDirection) ? judge(d) : ZRV2_TRANSFER_NOT_YET;
    case CONCENTRIC: {
      // Besides being known, the far position must lead to fixed geometry outside the set;
      // otherwise the constraint moves nothing here.
      if (f == nullptr || m->is_fixed() || knows(m, kMaskTestPosition) || !knows(f, kMaskTestPosition) ||
          zrv2_reaches_fixed_outside_set(f, set) == 0)
        return ZRV2_TRANSFER_NOTHING;
      if (set_known) return judge(d);
      ZRV2_geometry* const mg = geometry_of(m);
      ZRV2_geometry* const fg = geometry_of(f);
      if (mg == nullptr || fg == nullptr) return ZRV2_TRANSFER_NOTHING;
      ZRV2_vector_2d a, b;
      mg->reference_point(a, 1);
      fg->reference_point(b, 1);
      ZRV2_transform_2d t;
      t.set_translation_xy(b.x - a.x, b.y - a.y);
      set->accumulate_transform(t);
      zrv2_flood_relation(m, kRelationPosition, zrv2_relation_snap(kRelationPosition), KNOWN_POSITION, record);
      // Runs before the set gains its location bit, so m takes over what the set knew until now,
      // such as its direction, plus its own new position.
      zrv2_set_known_mask(m, mask_of(set) | mask_of(m) | KNOWN_POSITION, record);
      add_mask(set, KNOWN_LOCATION, record);
      return ZRV2_TRANSFER_LEARNED;
    }
    case PARALLEL:
    case PERPENDICULAR: {
      if (f == nullptr || knows(set, kMaskTestDirection) || !knows(f, kMaskTestDirection)) return ZRV2_TRANSFER_NOTHING;
      ZRV2_geometry* const fg = geometry_of(f);
      if (fg == nullptr) return ZRV2_TRANSFER_NOTHING;
      ZRV2_vector_2d v;
      fg->reference_direction(v, 1);
      // Either quarter turn would do, since turn_set takes the nearer sense. With f along (1, 0)
      // the target is (0, 1), and a member along (0, -1) is left as it is.
      if (d->kind == PERPENDICULAR) v.turn_counterclockwise();
      if (!turn_set(set, m, v)) return ZRV2_TRANSFER_NOTHING;
      zrv2_flood_relation(m, kRelationDirection, zrv2_relation_snap(kRelationDirection), KNOWN_DIRECTION, record);
      add_mask(set, KNOWN_DIRECTION, record);
      zrv2_mark_member_lines_direction(set, record);
      return ZRV2_TRANSFER_LEARNED;
    }
    case COINCIDENT:
      if (d->test_flag(ZRV2_d_node::kIdentity)) return zrv2_set_member_identity_rule(member_link, set, record);
      // Without this test the constraint would drop out below, where a far end that is not wholly
      // known answers nothing. Deferring keeps it for the second round and the placement step.
      if (f != nullptr && knows(f, kMaskTestDirection) && !knows(f, kMaskTestLocation)) return ZRV2_TRANSFER_NOT_YET;
      [[fallthrough]];
    case TANGENT:
      if (f == nullptr || zrv2_is_known(f) == 0) return ZRV2_TRANSFER_NOTHING;
      return set_known ? judge(d) : ZRV2_TRANSFER_NOT_YET;
    case SYMMETRY:
      return zrv2_set_member_symmetry_rule(member_link, set, record);
    case AXIS_SYMMETRY: {
      ZRV2_g_node* const a = d->get_star_first_end();
      ZRV2_g_node* const b = d->get_star_second_end();
      if (a == nullptr || b == nullptr || zrv2_is_known(a) == 0 || zrv2_is_known(b) == 0) return ZRV2_TRANSFER_NOTHING;
      return set_known ? judge(d) : ZRV2_TRANSFER_NOT_YET;
    }
    default:
      return ZRV2_TRANSFER_NOTHING;
  }
}

// ---- jiggle and scalable placement ----

void zrv2_jiggle_set(ZRV2_g_node* set, double step, int scale, int rotation) {
  if (set == nullptr || !std::isfinite(step)) return;
  const int kind = set->kind();
  if (kind != kGKindScalableSet && kind != kGKindUniScalableSet) return;
  ZRV2_vector_2d about;
  ZRV2_g_node* line = nullptr;
  ZRV2_g_node* other = nullptr;
  for_each_member(set, [&](ZRV2_g_node* m) {
    ZRV2_geometry* const g = geometry_of(m);
    if (g == nullptr) return;
    if (line == nullptr && m->kind() == kGKindLine) line = m;
    if (other == nullptr && m->kind() != kGKindLine && !zrv2_is_internal_kind(m->kind()) &&
        (m->kind() == kGKindPoint || g->reference_kind() == 3 || g->reference_kind() == 1))
      other = m;
  });
  // The centre of the jiggle is taken from the set's own geometry: a line if there is one, else a
  // point or another member with one of the accepted reference kinds.
  if (line != nullptr) {
    geometry_of(line)->line_point(about, 1);
  } else if (other != nullptr) {
    geometry_of(other)->reference_point(about, 1);
  }
  ZRV2_jiggle j;
  j.rotate = rotation;
  j.translate = 1;
  j.scale = scale != 0 ? 1 : 0;
  j.context = set->context;
  j.solve_state = set->solve_state();
  ZRV2_transform_2d t;
  if (kind == kGKindScalableSet) {
    zrv2_jiggle_transform_about(j, t, step, about);
  } else {
    auto* const uni = dynamic_cast<ZRV2_uni_scalable_set_g_node*>(set);
    if (uni == nullptr) return;
    j.uni_scalable_transform_about(t, step, about, uni->scaling_direction());
    // When no rotation was asked for, any turn the call put into t is taken out before the set
    // moves.
    if (rotation == 0) t.set_rotation(0.0);
  }
  set->accumulate_transform(t);
}

int zrv2_place_scalable_set(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_d_node>& used,
                            ZRV2_set_placement_lists& lists, ZRV2_known_record* record) {
  if (set == nullptr || lists.deferred.empty() || reference_set != nullptr) return 0;
  // With neither direction nor location known, a single deferred constraint is too few to go on.
  // Once either is known, one is enough.
  if (!knows(set, kMaskTestDirection) && !knows(set, kMaskTestLocation) && lists.deferred.count() < 2) return 0;
  const int from_lines = zrv2_set_direction_from_lines(set, lists, used, record);
  // Comes before the jiggle, since a fixed or already located set must not be moved by it. The
  // lines have had their chance to give a direction just above.
  if (set_is_fixed(set) || knows(set, kMaskTestLocation)) return 0;
  zrv2_jiggle_set(set, 0.5, 1, 1);
  return zrv2_set_rules::solve_scalable_set_occurrence(set, from_lines, used, lists, record);
}

// ---- the set step ----

void zrv2_propagate_set(ZRV2_g_node* set, ZRV2_stack<ZRV2_g_node>& requeue, ZRV2_stack<ZRV2_d_node>& used,
                        ZRV2_g_node* reference_set, ZRV2_g_node* start, ZRV2_known_record* record) {
  // One step for one set: seed it from fixed members, ask the members' outside constraints, ask
  // the deferred ones again, try to place the set, then release what was settled and queue the
  // neighbours. A set that is already known is left alone.
  if (set == nullptr || !is_set_kind(set->kind()) || zrv2_is_known(set) != 0) return;
  if (reference_set == nullptr && start == nullptr && set_is_fixed(set)) zrv2_seed_fixed_set(set, record);
  // Counted after seeding, so lines known by then do not pass for gained ones in the comparison at
  // the end.
  const int lines_before = count_known_member_lines(set);

  ZRV2_set_placement_lists lists;
  bool conflict = false;
  for_each_member(set, [&](ZRV2_g_node* m) {
    if (conflict || zrv2_is_known(m) != 0 || m->end_links == nullptr) return;
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_set_rules::collect_active_links(m, links);
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_g_node* const f = far_end(link);
      // Constraints between two members belong to the set itself.
      if (f != nullptr && f->containing_set(0) == set) continue;
      if (!considered(constraint_of(link))) continue;
      if (!file_answer(zrv2_set_member_rule(link, set, record), link, used, lists)) {
        conflict = true;
        return;
      }
    }
  });
  // No constraint has been released so far. The lists go out of scope unused, and only the masks
  // are cleared.
  if (conflict) {
    zrv2_forget_set(set, record);
    return;
  }

  // The deferred links once more, newest first: what the first round taught may settle them.
  {
    // Popping reverses the list: the newest deferred link ends deepest in `again`.
    ZRV2_stack<ZRV2_h_node> again;
    while (ZRV2_h_node* const link = lists.deferred.pop()) again.push(link);
    // file_answer puts links that still have to wait back on lists.deferred. Working from a second
    // stack keeps this to one pass, and what is left in deferred afterwards is input for the
    // placement.
    for (std::size_t i = again.count(); i-- > 0;) {
      ZRV2_h_node* const link = again.at(i);
      if (!file_answer(zrv2_set_member_rule(link, set, record), link, used, lists)) {
        zrv2_forget_set(set, record);
        return;
      }
    }
  }

  const int placed = set->kind() == kGKindSet ? zrv2_place_rigid_set(set, reference_set, used, lists, record)
                                              : zrv2_place_scalable_set(set, reference_set, used, lists, record);
  // On -1 no constraint is released and no neighbour is queued. A result of 0 carries on, since
  // the two rounds may have filled the lists on their own.
  if (placed == -1) return;

  while (ZRV2_d_node* const d = lists.prune.pop()) d->release_with_status(PRUNED);
  while (ZRV2_d_node* const d = lists.star_reduce_once.pop()) d->star_reduce_once();
  while (ZRV2_d_node* const d = lists.star_reduce_by_end_kind.pop()) d->star_reduce_by_end_kind();

  if (zrv2_is_known(set) != 0) {
    // All members are marked before any neighbour is queued. queue_outside skips known nodes, so
    // members of this set do not land in requeue.
    for_each_member(set, [&](ZRV2_g_node* m) { zrv2_set_known_mask(m, KNOWN_ALL, record); });
    if (ZRV2_node_list* const members = set->member_list()) zrv2_seed_known_from_fixed(members, record, 1);
    for_each_member(set, [&](ZRV2_g_node* m) { queue_around(m, requeue); });
    for_each_member(set, [&](ZRV2_g_node* m) { zrv2_announce_known_contacts(m, used); });
    return;
  }
  // A set that is not wholly known can still help its neighbours through a line that is. With 1
  // such line before the step and 2 now, the surroundings of both are queued; with no gain,
  // nothing is, which avoids repeating the same work.
  if (knows(set, kMaskTestDirection) && count_known_member_lines(set) > lines_before) {
    for_each_member(set, [&](ZRV2_g_node* m) {
      if (member_line_known(m)) queue_around(m, requeue);
    });
  }
}
