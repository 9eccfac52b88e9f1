// Deferred constraints of the position propagation: a node whose waiting constraints are at least its
// freedoms is placed in closed form from the best of them, becomes fully known, and the constraints
// not needed for the placement are judged again; a linear pattern node takes its direction and step
// from pairs of known instances.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/closed_form_codes.h"
#include "prune/position_transfer_common.h"
#include "prune/solve_state_guard.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_transfer;
using V = ZRV2_vector_2d;

namespace {

// The constraint status that stands an equality group aside while one of its members places a node.
constexpr int kStatusResolved = 10;

// The per-node step's constraint order (priority, then the ids of the members and far ends); ties
// keep the order in which the links waited, oldest first.
void order_by_priority(ZRV2_h_node** links, int count) {
  for (int i = 1; i < count; ++i) {
    ZRV2_h_node* const x = links[i];
    int j = i - 1;
    while (j >= 0 && zrv2_compare_constraint_order(x, links[j]) > 0) {
      links[j + 1] = links[j];
      --j;
    }
    links[j + 1] = x;
  }
}

// Notes the status of each placing constraint's equality group and holds the group RESOLVED for the
// time of a placement; the destructor puts the statuses back.
class equal_group_hold {
 public:
  equal_group_hold(ZRV2_h_node* const* links, int count) {
    for (int i = 0; i < count && i < 3; ++i) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(links[i]);
      ZRV2_g_node* const group = d != nullptr ? d->get_equal_group_owner() : nullptr;
      if (group == nullptr) continue;
      groups_[held_] = group;
      statuses_[held_] = group->status;
      ++held_;
      group->set_status(kStatusResolved, 0);
    }
  }
  ~equal_group_hold() {
    for (int i = held_ - 1; i >= 0; --i) groups_[i]->set_status(statuses_[i], 0);
  }
  equal_group_hold(const equal_group_hold&) = delete;
  equal_group_hold& operator=(const equal_group_hold&) = delete;

 private:
  ZRV2_g_node* groups_[3] = {nullptr, nullptr, nullptr};
  int statuses_[3] = {0, 0, 0};
  int held_ = 0;
};

// Each placing constraint forgets the help points it placed on its two ends (internal ends skipped).
void forget_help_points(ZRV2_h_node* const* links, int count) {
  for (int i = 0; i < count; ++i) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(links[i]);
    ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
    if (data == nullptr) continue;
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
      if (end != nullptr && !zrv2_is_internal_kind(end->kind()))
        if (ZRV2_geometry* const g = geometry_of(end)) data->forget_help_point_on(g);
  }
}

// The two-link placement: the closed-form solution code of the pair picks the alternative that the
// current positions realise; 1 when placed.
int place_from_two(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_transform_2d& t) {
  int code_valid = 1;
  const int code = zrv2_node_solution_code_two(l1, l2, 1, &code_valid);
  if (code < 0) return 0;
  return zrv2_resolve_by_two_links(l1, l2, code > 0 ? code : 1, 0, 0, t, nullptr) != 0 ? 1 : 0;
}

// The three-link placement of a circle: closed form when the three links have a solution code, else
// a numerical solve of a subdiagram over the circle (which moves the circle itself; t stays the
// identity). The masks that the order words hold are set aside around the numerical solve.
int place_from_three(ZRV2_g_node* n, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_transform_2d& t) {
  int code_valid = 1;
  const int code = zrv2_node_solution_code_three(l1, l2, l3, &code_valid);
  if (code >= 0) {
    int placed = 0;
    // A circle's code 0 names a solution of its own (the first root of three points, three lines):
    // it goes to the placement as recorded, as the governing placement hands it over.
    if (is_circle(n)) placed = zrv2_resolve_circle_by_three_links(n, l1, l2, l3, code, 0, t, nullptr);
    else if (is_kind(n, kGKindPoint))
      placed = zrv2_resolve_point_by_three_links(l1, l2, l3, code > 0 ? code : 1, t, n->dimension_system(), n->context);
    if (placed != 0) return 1;
    t = ZRV2_transform_2d();
  }
  if (!is_circle(n)) return 0;
  zrv2_solve_state_guard guard(n->dimension_system());
  return zrv2_resolve_by_local_subdiagram(n, l1, l2, l3, 0) != 0 ? 1 : 0;
}

// Two COINCIDENT constraints of a point to lines that are one line within the resolutions.
bool coincident_to_identical_lines(ZRV2_g_node* n, ZRV2_h_node* l1, ZRV2_h_node* l2) {
  if (!is_kind(n, kGKindPoint)) return false;
  ZRV2_d_node* const d1 = zrv2_walk::constraint_of(l1);
  ZRV2_d_node* const d2 = zrv2_walk::constraint_of(l2);
  ZRV2_g_node* const f1 = zrv2_walk::far_node(l1);
  ZRV2_g_node* const f2 = zrv2_walk::far_node(l2);
  if (d1 == nullptr || d2 == nullptr || d1->kind != COINCIDENT || d2->kind != COINCIDENT) return false;
  if (!is_kind(f1, kGKindLine) || !is_kind(f2, kGKindLine)) return false;
  ZRV2_geometry* const g1 = geometry_of(f1);
  ZRV2_geometry* const g2 = geometry_of(f2);
  return g1 != nullptr && g2 != nullptr && g1->is_identical_to(g2, linear_of(n), angular_of(n));
}

// Removes the link from the deferred stack (order of the others kept).
void take_off(ZRV2_stack<ZRV2_h_node>& deferred, ZRV2_h_node* link) {
  ZRV2_stack<ZRV2_h_node> kept;
  while (!deferred.empty()) {
    ZRV2_h_node* const l = deferred.pop();
    if (l != link) kept.push(l);
  }
  while (!kept.empty()) deferred.push(kept.pop());
}

bool pattern_pair_passes(ZRV2_g_node* g, ZRV2_d_node* spoke, int phase) {
  // A line instance is placed by its location: it counts once that is known.
  const std::uint32_t placed = is_kind(g, kGKindLine) ? KNOWN_ALL | KNOWN_LOCATION : KNOWN_ALL | KNOWN_POSITION;
  if (!has(g, placed)) return false;
  return phase == 0 ? !zrv2_star_direction_settled(spoke) : !zrv2_star_location_settled(spoke);
}

// The pattern's direction turned onto w (any length) about the origin, composed into t.
bool turn_pattern_onto(ZRV2_g_node* pattern, const V& w, ZRV2_transform_2d& t) {
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr) return false;
  V d;
  gp->pattern_direction(d, 1);
  const double ld = std::hypot(d.x, d.y);
  const double lw = std::hypot(w.x, w.y);
  if (!(ld > 0.0) || !(lw > 0.0) || !std::isfinite(lw)) return false;
  const double c = (d.x * w.x + d.y * w.y) / (ld * lw);
  // The transform turns by (sine, cosine) = (w x d, w . d) over the lengths.
  const double sn = (w.x * d.y - w.y * d.x) / (ld * lw);
  t.rotate_about(V(0.0, 0.0), sn, c, linear_of(pattern), angular_of(pattern), 0.0);
  return true;
}

// The pattern's step changed to `step` (a pattern's value moves through the first radius change).
bool step_pattern_to(ZRV2_g_node* pattern, double step, ZRV2_transform_2d& t) {
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr || !std::isfinite(step) || !(std::fabs(step) > linear_of(pattern))) return false;
  t.add_radius_change(step - gp->pattern_value(1), 0.0);
  return true;
}

// The pattern's unit direction as it stands.
V pattern_unit(ZRV2_g_node* pattern) {
  V d;
  if (ZRV2_geometry* const gp = geometry_of(pattern)) gp->pattern_direction(d, 1);
  const double l = std::hypot(d.x, d.y);
  return l > 0.0 ? V(d.x / l, d.y / l) : V(0.0, 0.0);
}

// Unit normal of a line, and the offset of b's line from a's along it.
bool line_offset(ZRV2_g_node* a, ZRV2_g_node* b, V& normal, double& offset) {
  const V u = direction_of(a);
  const double l = std::hypot(u.x, u.y);
  if (!(l > 0.0)) return false;
  normal = V(-u.y / l, u.x / l);
  const V pa = point_of(a);
  const V pb = point_of(b);
  offset = (pb.x - pa.x) * normal.x + (pb.y - pa.y) * normal.y;
  return true;
}

}  // namespace

void zrv2_flood_known_geometry(ZRV2_g_node* n, ZRV2_known_record* record, ZRV2_stack<ZRV2_g_node>* learned) {
  if (n == nullptr) return;
  flood(n, kRelationIdentity, KNOWN_ALL, record);
  if (zrv2_has_centre_kind(n)) flood(n, kRelationPosition, KNOWN_POSITION, record, learned);
  if (n->has_direction(0)) flood(n, kRelationDirection, KNOWN_DIRECTION, record, learned);
  if (is_circle(n)) flood(n, kRelationRadius, KNOWN_RADIUS, record);
  if (is_kind(n, kGKindEllipse)) {
    flood(n, kRelationMajorRadius, KNOWN_MAJOR_RADIUS, record);
    flood(n, kRelationMinorRadius, KNOWN_MINOR_RADIUS, record);
  }
}

int zrv2_place_from_deferred(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& deferred, ZRV2_stack<ZRV2_g_node>& cluster,
                             ZRV2_stack<ZRV2_d_node>& used, ZRV2_stack<ZRV2_d_node>& prune,
                             ZRV2_stack<ZRV2_d_node>& reduce_once, ZRV2_stack<ZRV2_d_node>& reduce_by_end_kind,
                             ZRV2_stack<ZRV2_g_node>& requeue, ZRV2_known_record* record) {
  if (n == nullptr) return 0;
  if (is_kind(n, kGKindLinearPattern))
    return zrv2_place_linear_pattern(n, cluster, used, reduce_once, reduce_by_end_kind, record);
  const int e = static_cast<int>(deferred.count());
  if (e == 0) return 0;
  int f = n->freedom_count;
  switch (n->kind()) {
    case kGKindPoint:
    case kGKindLine:
      if (mask_of(n) != 0) return 0;
      break;
    case kGKindCircle:
      if (has(n, 3)) return 0;
      if (has(n, 9)) --f;
      break;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return 0;
    default:
      break;
  }
  if (f <= 0 || e < f) return 0;

  // The deferred links, oldest first, then in priority order; the first f place, the rest wait.
  const int count = e;
  ZRV2_h_node* inline_links[128];
  ZRV2_h_node** links = inline_links;
  std::unique_ptr<ZRV2_h_node*[]> heap_links;
  if (count > 128) {
    heap_links = std::make_unique<ZRV2_h_node*[]>(static_cast<std::size_t>(count));
    links = heap_links.get();
  }
  for (int i = 0; i < count; ++i) links[i] = deferred[static_cast<std::size_t>(count - 1 - i)];
  if (e > f) order_by_priority(links, count);

  ZRV2_transform_2d t;
  bool placed = false;
  {
    equal_group_hold hold(links, f);
    if (f == 2) {
      if (coincident_to_identical_lines(n, links[0], links[1])) {
        // The second line repeats the first: the point is not placed, one COINCIDENT is implied.
        ZRV2_d_node* const first = zrv2_walk::constraint_of(links[0]);
        take_off(deferred, links[0]);
        prune.push(first);
        return 0;
      }
      placed = place_from_two(links[0], links[1], t) != 0;
    } else if (f == 3) {
      placed = place_from_three(n, links[0], links[1], links[2], t) != 0;
    }
  }
  if (!placed) {
    forget_help_points(links, f);
    return -1;
  }

  // Placed: the cluster moves, n becomes fully known, and whatever learned from it is queued again.
  zrv2_transform_cluster(cluster, t);
  ZRV2_stack<ZRV2_g_node> learned;
  zrv2_flood_known_geometry(n, record, &learned);
  while (!learned.empty()) {
    ZRV2_g_node* const g = learned.pop();
    if (g != n && !zrv2_walk::same_identity_class(g, n)) requeue.push(g);
  }
  for (int i = 0; i < f; ++i) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(links[i]);
    if (d == nullptr) continue;
    zrv2_mark_constraint_used(d, record);
    used.push(d);
  }
  for (int i = f; i < count; ++i) {
    switch (zrv2_apply_constraint(links[i], cluster, record)) {
      case ZRV2_TRANSFER_IMPLIED:
        prune.push(zrv2_walk::constraint_of(links[i]));
        break;
      case ZRV2_TRANSFER_STAR_ONCE:
        reduce_once.push(zrv2_walk::constraint_of(links[i]));
        break;
      case ZRV2_TRANSFER_STAR_BY_KIND:
        reduce_by_end_kind.push(zrv2_walk::constraint_of(links[i]));
        break;
      case ZRV2_TRANSFER_CONFLICT:
        // The placement contradicts a waiting constraint: the cluster forgets what it learned.
        for (std::size_t k = 0; k < cluster.count(); ++k) zrv2_set_known_mask(cluster[k], 0, record);
        forget_help_points(links, f);
        return -1;
      default:
        break;
    }
  }
  return 1;
}

int zrv2_collect_pattern_pairs(ZRV2_g_node* pattern, int phase, ZRV2_pattern_pair* pairs, int capacity) {
  if (pattern == nullptr || pairs == nullptr || capacity <= 0) return 0;
  // The instances are walked from the ends of each star of the pattern, star to star, under a scoped
  // mark (each instance once, so the walk ends); each carries its step count from where its walk
  // began, and each instance that passes the filter is paired with the last one that passed.
  ZRV2_auto_reset_flag mark(pattern);
  struct entry {
    ZRV2_g_node* node;
    ZRV2_d_node* via;  // the spoke by which the walk reached the node
    double steps;
  };
  std::vector<entry> walk;
  int found = 0;
  ZRV2_g_node* anchor = nullptr;
  double anchor_steps = 0.0;
  const auto visit = [&](const entry& e) {
    if (!pattern_pair_passes(e.node, e.via, phase)) return;
    const double k = e.steps - anchor_steps;
    if (anchor != nullptr && found < capacity && std::isfinite(k) && std::lround(k) != 0) {
      pairs[found].anchor = anchor;
      pairs[found].instance = e.node;
      pairs[found].spoke = e.via;
      pairs[found].multiplier = static_cast<int>(std::lround(k));
      ++found;
    }
    anchor = e.node;
    anchor_steps = e.steps;
  };
  zrv2_walk::for_active_links(pattern->end_links, [&](ZRV2_h_node* pl) {
    ZRV2_d_node* const star_spoke = zrv2_walk::constraint_of(pl);
    if (star_spoke == nullptr || star_spoke->kind != PATTERN) return;
    for (ZRV2_g_node* end : {star_spoke->get_star_first_end(), star_spoke->get_star_second_end()}) {
      if (end == nullptr || end == pattern || mark.is_marked(end)) continue;
      mark.mark(end);
      walk.push_back(entry{end, star_spoke, 0.0});
      while (!walk.empty()) {
        const entry e = walk.back();
        walk.pop_back();
        visit(e);
        zrv2_walk::for_active_links(e.node->end_links, [&](ZRV2_h_node* l) {
          ZRV2_d_node* const spoke = zrv2_walk::constraint_of(l);
          if (spoke == nullptr || spoke->kind != PATTERN || zrv2_link_pattern_node(l) != pattern) return;
          ZRV2_g_node* const next = spoke->get_star_other_end(e.node);
          if (next == nullptr || next == pattern || mark.is_marked(next)) return;
          mark.mark(next);
          walk.push_back(entry{next, spoke, e.steps + spoke->pattern_value_between(e.node, next)});
        });
      }
    }
  });
  return found;
}

int zrv2_pattern_direction_rule(ZRV2_g_node* pattern, const ZRV2_pattern_pair& pair, ZRV2_stack<ZRV2_g_node>& cluster,
                                ZRV2_known_record* record) {
  if (pattern == nullptr || pair.anchor == nullptr || pair.instance == nullptr) return ZRV2_TRANSFER_NOTHING;
  if (!is_kind(pair.anchor, kGKindPoint) && !is_circle(pair.anchor)) return ZRV2_TRANSFER_NOTHING;
  const bool first = has(pair.anchor, 3);
  const bool second = has(pair.instance, 3);
  if (!first && !second) return ZRV2_TRANSFER_NOTHING;
  if (!first || !second) return ZRV2_TRANSFER_NOT_YET;
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr) return ZRV2_TRANSFER_CONFLICT;
  if (has(pattern, 5))
    return gp->is_pattern_image(geometry_of(pair.anchor), geometry_of(pair.instance), pair.multiplier,
                                linear_of(pattern), angular_of(pattern))
               ? ZRV2_TRANSFER_STAR_ONCE
               : ZRV2_TRANSFER_CONFLICT;
  // The instance lies `multiplier` steps from the anchor: the pattern runs along their join.
  const V p = point_of(pair.anchor);
  const V q = point_of(pair.instance);
  const double sign = pair.multiplier < 0 ? -1.0 : 1.0;
  ZRV2_transform_2d t;
  if (pair.multiplier == 0 || !turn_pattern_onto(pattern, V(sign * (q.x - p.x), sign * (q.y - p.y)), t))
    return ZRV2_TRANSFER_CONFLICT;
  zrv2_transform_cluster(cluster, t);
  flood(pattern, kRelationDirection, KNOWN_DIRECTION, record);
  zrv2_mark_star_direction(pair.spoke, record);
  return ZRV2_TRANSFER_LEARNED;
}

int zrv2_pattern_step_rule(ZRV2_g_node* pattern, const ZRV2_pattern_pair& pair, ZRV2_stack<ZRV2_g_node>& cluster,
                           ZRV2_known_record* record) {
  if (pattern == nullptr || pair.anchor == nullptr || pair.instance == nullptr) return ZRV2_TRANSFER_NOTHING;
  bool first = false;
  bool second = false;
  if (is_kind(pair.anchor, kGKindPoint) || is_circle(pair.anchor)) {
    first = has(pair.anchor, 3);
    second = has(pair.instance, 3);
  } else if (is_kind(pair.anchor, kGKindLine)) {
    if (!has(pair.anchor, 5) || !has(pair.instance, 5) || !has(pattern, 5)) return ZRV2_TRANSFER_NOTHING;
    first = has(pair.anchor, 65);
    second = has(pair.instance, 65);
  } else {
    return ZRV2_TRANSFER_NOTHING;
  }
  if (!first && !second) return ZRV2_TRANSFER_NOTHING;
  if (!first || !second) return ZRV2_TRANSFER_NOT_YET;
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr) return ZRV2_TRANSFER_CONFLICT;
  if (has(pattern, 129))
    return gp->pattern_distance_check(geometry_of(pair.anchor), geometry_of(pair.instance), pair.multiplier,
                                      linear_of(pattern), angular_of(pattern))
               ? ZRV2_TRANSFER_STAR_BY_KIND
               : ZRV2_TRANSFER_CONFLICT;
  if (pair.multiplier == 0) return ZRV2_TRANSFER_CONFLICT;
  double step = 0.0;
  if (is_kind(pair.anchor, kGKindLine)) {
    // Parallel lines: the step along the pattern direction that carries one line onto the other.
    V normal;
    double offset = 0.0;
    const V d = pattern_unit(pattern);
    if (!line_offset(pair.anchor, pair.instance, normal, offset)) return ZRV2_TRANSFER_CONFLICT;
    const double across = d.x * normal.x + d.y * normal.y;
    if (!(std::fabs(across) > angular_of(pattern))) return ZRV2_TRANSFER_CONFLICT;
    step = offset / (across * pair.multiplier);
  } else {
    const V p = point_of(pair.anchor);
    const V q = point_of(pair.instance);
    // Along the pattern's direction when it is known, else the plain distance per step.
    if (has(pattern, 5)) {
      const V d = pattern_unit(pattern);
      step = ((q.x - p.x) * d.x + (q.y - p.y) * d.y) / pair.multiplier;
    } else {
      step = std::hypot(q.x - p.x, q.y - p.y) / std::abs(pair.multiplier);
    }
  }
  ZRV2_transform_2d t;
  if (!step_pattern_to(pattern, step, t)) return ZRV2_TRANSFER_CONFLICT;
  zrv2_transform_cluster(cluster, t);
  zrv2_set_known_mask(pattern, mask_of(pattern) | KNOWN_VALUE, record);
  zrv2_mark_star_location(pair.spoke, record);
  return ZRV2_TRANSFER_LEARNED;
}

int zrv2_pattern_from_two_line_pairs(ZRV2_g_node* pattern, const ZRV2_pattern_pair& first,
                                     const ZRV2_pattern_pair& second, ZRV2_stack<ZRV2_g_node>& cluster,
                                     ZRV2_known_record* record) {
  if (pattern == nullptr || first.multiplier == 0 || second.multiplier == 0) return 0;
  // One step v of the pattern carries each pair's first line 1/k of the way to its second:
  // n1 . v = s1 / k1 and n2 . v = s2 / k2, two lines of different directions.
  V n1;
  V n2;
  double s1 = 0.0;
  double s2 = 0.0;
  if (!line_offset(first.anchor, first.instance, n1, s1) || !line_offset(second.anchor, second.instance, n2, s2))
    return 0;
  const double det = n1.x * n2.y - n1.y * n2.x;
  if (!(std::fabs(det) > angular_of(pattern))) return 0;
  const double b1 = s1 / first.multiplier;
  const double b2 = s2 / second.multiplier;
  const V v((b1 * n2.y - b2 * n1.y) / det, (n1.x * b2 - n2.x * b1) / det);
  ZRV2_transform_2d t;
  if (!turn_pattern_onto(pattern, v, t) || !step_pattern_to(pattern, std::hypot(v.x, v.y), t)) return 0;
  zrv2_transform_cluster(cluster, t);
  flood(pattern, kRelationDirection, KNOWN_DIRECTION, record);
  zrv2_set_known_mask(pattern, mask_of(pattern) | KNOWN_VALUE, record);
  zrv2_mark_star_location(first.spoke, record);
  zrv2_mark_star_location(second.spoke, record);
  return 1;
}

int zrv2_place_linear_pattern(ZRV2_g_node* pattern, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_d_node>& used,
                              ZRV2_stack<ZRV2_d_node>& reduce_once, ZRV2_stack<ZRV2_d_node>& reduce_by_end_kind,
                              ZRV2_known_record* record) {
  if (pattern == nullptr) return 0;
  constexpr int kPairs = 64;
  ZRV2_pattern_pair pairs[kPairs];
  // Direction phase.
  int count = zrv2_collect_pattern_pairs(pattern, 0, pairs, kPairs);
  for (int i = 0; i < count; ++i) {
    switch (zrv2_pattern_direction_rule(pattern, pairs[i], cluster, record)) {
      case ZRV2_TRANSFER_LEARNED:
        used.push(pairs[i].spoke);
        break;
      case ZRV2_TRANSFER_STAR_ONCE:
        reduce_once.push(pairs[i].spoke);
        break;
      case ZRV2_TRANSFER_CONFLICT:
        return -1;
      default:
        break;
    }
  }
  // Step phase; pairs with one known end are kept for the two-pair placement.
  count = zrv2_collect_pattern_pairs(pattern, 1, pairs, kPairs);
  ZRV2_pattern_pair kept[kPairs];
  int kept_count = 0;
  for (int i = 0; i < count; ++i) {
    switch (zrv2_pattern_step_rule(pattern, pairs[i], cluster, record)) {
      case ZRV2_TRANSFER_LEARNED:
        used.push(pairs[i].spoke);
        break;
      case ZRV2_TRANSFER_STAR_BY_KIND:
        reduce_by_end_kind.push(pairs[i].spoke);
        break;
      case ZRV2_TRANSFER_CONFLICT:
        return -1;
      case ZRV2_TRANSFER_NOT_YET:
        kept[kept_count++] = pairs[i];
        break;
      default:
        break;
    }
  }
  if (zrv2_is_known(pattern) || kept_count < 2) return 0;
  for (int j = 1; j < kept_count; ++j) {
    if (!is_kind(kept[j].anchor, kGKindLine) || kept[0].anchor->same_direction_class(kept[j].anchor) != 0) continue;
    if (zrv2_pattern_from_two_line_pairs(pattern, kept[0], kept[j], cluster, record) == 0) continue;
    used.push(kept[0].spoke);
    used.push(kept[j].spoke);
    for (int i = 1; i < kept_count; ++i) {
      if (i == j) continue;
      const int answer = zrv2_pattern_step_rule(pattern, kept[i], cluster, record);
      if (answer == ZRV2_TRANSFER_STAR_BY_KIND) reduce_by_end_kind.push(kept[i].spoke);
      if (answer == ZRV2_TRANSFER_CONFLICT) return -1;
    }
    break;
  }
  return 0;
}
