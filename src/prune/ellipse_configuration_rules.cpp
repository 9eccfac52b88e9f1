// Configurations around the four axis ends of an ellipse (the points at parameters 0, pi/2, pi and
// 3 pi/2). Points known to sit there make many constraints around them follow from the ellipse's
// shape: a line through both ends of an axis is that axis (parallel or perpendicular to the
// ellipse), a line tangent at an axis end is perpendicular (first axis) or parallel (second axis)
// to it, a circle through both ends of an axis and tangent to the ellipse shares its centre, and
// concentric ellipses through one axis end have equal radii. In the loop (a list given) the rule adds
// the implied internal constraints; in the tail (no list) it releases, PRUNED, the constraints the
// known relations already imply.

#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/ellipse_configuration_rules.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_numeric::kHalfPi;
// Bits 0 to 3 all set (1 + 2 + 4 + 8), meaning every axis end has a point. It ends the collection
// early and gates the chord tests, which need all four ends.
constexpr unsigned kAllQuarters = 15u;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_ellipse_or_offset;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }
// Null nodes give false here and in opposite_direction, so a failed lookup can be passed in
// directly and reads as "relation not known".
bool same_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
bool opposite_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
// Either relation counts as a known direction, whichever kind the caller would add. This keeps a
// line from receiving a second direction constraint against the same ellipse.
bool aligned(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_direction(a, b) || opposite_direction(a, b); }

// The active constraint links of g of one kind, in stack order (last collected first).
std::vector<ZRV2_h_node*> links_of_kind(ZRV2_g_node* g, int kind) {
  // The result is a snapshot: constraints added later do not show up in it, and released ones are
  // not taken out. Most callers therefore return straight after a release.
  std::vector<ZRV2_h_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  // The test comes before the decrement, so the unsigned index never wraps: a count of 3 visits 2,
  // 1, 0 and a count of 0 visits nothing.
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));
  return out;
}

// Null when either node is null or no COINCIDENT joins the two, so it serves both as a test and as
// a way to get the constraint to release.
ZRV2_d_node* coincident_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}
ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}

}  // namespace

// ---- the record ----

void ZRV2_ellipse_quarter_points::fill(ZRV2_g_node* e, ZRV2_d_node_list* added) {
  // The centre is looked up on the offset root, not on e itself, because e may be an offset
  // ellipse. A null e leaves the centre null, and the collector then finds nothing.
  ellipse = e;
  ZRV2_g_node* const root = e != nullptr ? e->get_offset_root() : nullptr;
  centre = root != nullptr ? root->find_centre_point(0) : nullptr;
  list = added;
  clear();
}

// Only the slots and the mask are reset. The ellipse, centre and list stay, so the collector can
// clear a filled record at its start and again when it rejects the result.
void ZRV2_ellipse_quarter_points::clear() {
  mask = 0;
  for (int i = 0; i < 4; ++i) {
    points[i] = nullptr;
    parameters[i] = nullptr;
  }
}

// Derives the mask from the points alone. It has to be called after slots are moved by hand, since
// the sub-rules test the mask rather than the pointers.
void ZRV2_ellipse_quarter_points::recompute_mask() {
  mask = 0;
  for (int i = 0; i < 4; ++i)
    if (points[i] != nullptr) mask |= 1u << i;
}

void zrv2_collect_ellipse_quarter_points(ZRV2_ellipse_quarter_points& r) {
  r.clear();
  ZRV2_geometry* const curve = r.ellipse != nullptr ? r.ellipse->geometry_object() : nullptr;
  if (curve == nullptr) return;
  for (ZRV2_h_node* link : links_of_kind(r.ellipse, COINCIDENT)) {
    if (r.mask == kAllQuarters) break;
    ZRV2_g_node* const p = far_node(link);
    if (!is_point(p)) continue;
    // The parameter belongs to this particular COINCIDENT. It is kept beside the point because the
    // shared-axis rule later reaches the constraint to release through it.
    ZRV2_p_node* const parameter = zrv2_find_p_node(link->owner_node(), constraint_of(link));
    if (parameter == nullptr || parameter->is_fixed()) continue;
    const double t = parameter->current_parameter();
    for (int i = 0; i < 4; ++i) {
      // A parameter near pi fails against 0 and pi/2 and matches i = 2, which sets bit value 4.
      // The comparison uses the curve's own tolerance. The first point found keeps a slot; later
      // points at the same end are passed over.
      if ((r.mask & (1u << i)) != 0 || !curve->parameters_coincide(t, i * kHalfPi)) continue;
      r.points[i] = p;
      r.parameters[i] = parameter;
      r.mask |= 1u << i;
      break;
    }
  }
  // One clash discards the whole record, not just the two points involved, so no sub-rule works on
  // this ellipse during the call.
  if (!zrv2_ellipse_quarter_points_valid(r)) r.clear();
}

// Different axis ends, and an end and the centre, are different places on a real ellipse. If two
// of them are one class, the deductions from its shape no longer hold. An empty record counts as
// valid.
bool zrv2_ellipse_quarter_points_valid(const ZRV2_ellipse_quarter_points& r) {
  if (r.mask == 0) return true;
  for (int i = 0; i < 4; ++i) {
    if (r.points[i] == nullptr) continue;
    if (r.centre != nullptr && one_class(r.points[i], r.centre)) return false;
    for (int j = i + 1; j < 4; ++j)
      if (r.points[j] != nullptr && one_class(r.points[i], r.points[j])) return false;
  }
  return true;
}

// ---- releases ----

namespace {

// Releases an implied constraint PRUNED; with `mirrors`, also its mirror images.
void prune(ZRV2_ellipse_quarter_points& r, ZRV2_d_node* d, bool mirrors) {
  // The mirror images are tried only when the release itself reports success. The constraint is
  // still passed to the mirror searches after its release, as their starting point.
  if (d == nullptr || d->release_with_status(PRUNED) == 0 || !mirrors) return;
  ZRV2_manager_globals* const context = r.ellipse->context;
  zrv2_mirror_prune_same_kind_at(d, context, nullptr, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, nullptr);
}

// Goes to the record's list, so it is meant for adding mode only. Callers count a non-null result
// as one added constraint and treat null as nothing added.
ZRV2_d_node* add(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* from, int kind, ZRV2_g_node* to) {
  return from->add_constraint(kind, to, r.list, nullptr, nullptr);
}

// The third geometry of the first SYMMETRY star of p whose partner is in q's class.
ZRV2_g_node* symmetry_axis_of_pair(ZRV2_g_node* p, ZRV2_g_node* q) { return zrv2_symmetry_axis_of_pair(p, q); }

}  // namespace

// The first matching star decides; further axes of the same pair are not looked at. Partners are
// compared by class, so q may be any member of its identity cluster.
ZRV2_g_node* zrv2_symmetry_axis_of_pair(ZRV2_g_node* p, ZRV2_g_node* q) {
  for (ZRV2_h_node* link : links_of_kind(p, SYMMETRY)) {
    ZRV2_d_node* const spoke = constraint_of(link);
    if (spoke != nullptr && one_class(link->star_partner(), q)) return spoke->star_end_forward();
  }
  return nullptr;
}

int zrv2_ellipse_axis_end_tangent_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int kind, int* flag) {
  // Gathered before Q is examined because the answer holds for the whole ellipse: with no TANGENT
  // at all the flag goes to 0 and the caller skips the remaining axis ends.
  const std::vector<ZRV2_h_node*> tangents = links_of_kind(r.ellipse, TANGENT);
  *flag = tangents.empty() ? 0 : 1;
  if (tangents.empty()) return 0;
  ZRV2_g_node* const root = r.ellipse->get_offset_root();
  for (ZRV2_h_node* on_q : links_of_kind(q, COINCIDENT)) {
    ZRV2_g_node* const l = far_node(on_q);
    if (!is_line(l)) continue;
    for (ZRV2_h_node* t : tangents) {
      if (!one_class(far_node(t), l)) continue;
      if (r.list != nullptr) {
        // When the add yields nothing the search goes on with the next tangent or line, so one
        // refused pair does not end the rule.
        if (!aligned(l, root) && add(r, l, kind, root) != nullptr) return 1;
      } else if (aligned(l, root)) {
        // The ellipse has one tangent at Q, so a line through Q with that direction already is the
        // tangent. The TANGENT is released, while the COINCIDENT and the direction that imply it
        // stay.
        prune(r, constraint_of(t), true);
        return 0;
      }
    }
  }
  return 0;
}

// The caller passes PARALLEL for the axis through ends 0 and 2 and PERPENDICULAR for the one
// through 1 and 3. X may be the opposite end or the centre, since either fixes the same line
// together with P.
int zrv2_ellipse_axis_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* p, ZRV2_g_node* x, int kind) {
  ZRV2_g_node* const root = r.ellipse->get_offset_root();
  const std::vector<ZRV2_h_node*> at_x = links_of_kind(x, COINCIDENT);
  for (ZRV2_h_node* on_p : links_of_kind(p, COINCIDENT)) {
    ZRV2_g_node* const l = far_node(on_p);
    if (!is_line(l)) continue;
    for (ZRV2_h_node* on_x : at_x) {
      if (!one_class(far_node(on_x), l)) continue;
      if (!aligned(l, root)) {
        if (r.list != nullptr && add(r, l, kind, root) != nullptr) return 1;
      } else if (r.list == nullptr) {
        // A line through X with the axis direction passes through P anyway, so P's COINCIDENT is
        // the redundant one and X's must stay. The 0 returned keeps releases out of the count of
        // additions.
        prune(r, constraint_of(on_p), true);
        return 0;
      }
    }
  }
  return 0;
}

// Tangents matter only when adding. Pruning starts from a circle already known to be concentric,
// so it does not need them.
int zrv2_ellipse_axis_circle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* x, ZRV2_g_node* y) {
  std::vector<ZRV2_h_node*> tangents;
  if (r.list != nullptr) {
    tangents = links_of_kind(r.ellipse, TANGENT);
    if (tangents.empty()) return 0;
  }
  ZRV2_g_node* const root = r.ellipse->get_offset_root();
  for (ZRV2_h_node* on_x : links_of_kind(x, COINCIDENT)) {
    ZRV2_g_node* const a = far_node(on_x);
    if (!is_circle(a)) continue;
    ZRV2_d_node* const c = coincident_between(a, y);
    if (c == nullptr) continue;
    const bool concentric = a->same_location_class(root) != 0;
    if (r.list == nullptr) {
      // Both ends of an axis are equally far from the centre. A concentric circle through X
      // therefore passes through Y too, and Y's COINCIDENT can go.
      if (concentric) {
        prune(r, c, true);
        return 0;
      }
      continue;
    }
    if (concentric) continue;
    // Passing through both ends only puts the circle's centre somewhere on their perpendicular
    // bisector, so CONCENTRIC is added only when the circle is also tangent to the ellipse.
    for (ZRV2_h_node* t : tangents)
      if (one_class(far_node(t), a) && add(r, a, CONCENTRIC, root) != nullptr) return 1;
  }
  return 0;
}

// Candidates come by three routes: members of the identity cluster, ellipses directly CONCENTRIC
// with this one, and ellipses CONCENTRIC with a point that this one is CONCENTRIC with. An ellipse
// reached twice is simply handled twice, with its known relations read afresh each time.
int zrv2_ellipse_shared_axis_points(ZRV2_ellipse_quarter_points& r) {
  ZRV2_g_node* const e = r.ellipse;
  std::vector<ZRV2_g_node*> candidates;
  {
    ZRV2_stack<ZRV2_g_node> cluster;
    e->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t i = 0; i < cluster.count(); ++i) candidates.push_back(cluster.at(i));
  }
  for (ZRV2_h_node* link : links_of_kind(e, CONCENTRIC)) {
    ZRV2_g_node* const other = far_node(link);
    if (is_kind(other, kGKindEllipse) && !one_class(other, e)) candidates.push_back(other);
    if (!is_point(other)) continue;
    for (ZRV2_h_node* around : links_of_kind(other, CONCENTRIC)) {
      ZRV2_g_node* const f = far_node(around);
      if (is_kind(f, kGKindEllipse) && !one_class(f, e)) candidates.push_back(f);
    }
  }
  int added = 0;
  for (ZRV2_g_node* f : candidates) {
    if (f == e) continue;
    ZRV2_ellipse_quarter_points r2;
    r2.fill(f, r.list);
    zrv2_collect_ellipse_quarter_points(r2);
    if (r2.mask == 0) continue;
    const auto shared_bits = [&]() {
      // Slots are compared index by index. Points shared at parameters 0 and pi give 1 + 4 = 5.
      unsigned shared = 0;
      for (int i = 0; i < 4; ++i)
        if (r.points[i] != nullptr && r2.points[i] != nullptr && one_class(r.points[i], r2.points[i]))
          shared |= 1u << i;
      return shared;
    };
    unsigned shared = shared_bits();
    if (shared == 0) {
      // The other ellipse may run the other way: its parameter pi sits at this one's 0.
      std::swap(r2.points[0], r2.points[2]);
      // Swapping 0 with 2 and 1 with 3 is a half turn, so each point stays on its own axis and the
      // even/odd test for major and minor below still holds. A point in slot 0 here and slot 2
      // there now matches with shared = 1.
      std::swap(r2.points[1], r2.points[3]);
      std::swap(r2.parameters[0], r2.parameters[2]);
      std::swap(r2.parameters[1], r2.parameters[3]);
      // The pruning branch tests r2.mask, which would otherwise still describe the slots before
      // the swap.
      r2.recompute_mask();
      shared = shared_bits();
      if (shared == 0) continue;
    }
    const bool same = one_class(e, f);
    // Equal radii place the axis ends together only if the axes point the same way. Pruning
    // therefore gives up on a pair not known to be parallel, while adding mode supplies the
    // PARALLEL and goes on.
    if (!same_direction(e, f) && !same) {
      if (r.list == nullptr) continue;
      if (add(r, e, PARALLEL, f) != nullptr) ++added;
    }
    bool major = e->same_radius_class(f) != 0 || same;
    bool minor = e->same_minor_radius_class(f) != 0 || same;
    for (int i = 0; i < 4; ++i) {
      if ((shared & (1u << i)) == 0) continue;
      bool& known = i % 2 == 0 ? major : minor;
      if (r.list != nullptr) {
        if (!known && add(r, e, i % 2 == 0 ? EQUAL_MAJOR_RADIUS : EQUAL_MINOR_RADIUS, f) != nullptr) {
          ++added;
          // Both ends of one axis can be shared. With shared = 5 the radius is added at i = 0, and
          // this flag stops i = 2 from adding it again.
          known = true;
        }
      } else if (known && (r2.mask & (1u << i)) != 0 && r2.parameters[i] != nullptr) {
        // The point is released from the other ellipse, not from this one. With a common centre,
        // direction and radius, the other ellipse's axis end already falls on the point.
        if (ZRV2_v_node* const on = r2.parameters[i]->constraint()) on->release_with_status(PRUNED);
        r2.points[i] = nullptr;
        r2.parameters[i] = nullptr;
        r2.mask &= ~(1u << i);
      }
    }
  }
  return added;
}

// ---- pruning-mode tests on complete sets of axis ends ----

void zrv2_ellipse_parallel_chords(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                  ZRV2_g_node* d) {
  // The four axis ends form a rhombus, so the chords a-b and c-d, which the caller picks as
  // opposite sides, are parallel by shape. Only a PARALLEL directly between the two lines is
  // released, and without its mirror images.
  ZRV2_g_node* const first = line_through(a, b);
  ZRV2_g_node* const second = line_through(c, d);
  if (first == nullptr || second == nullptr || !same_direction(first, second)) return;
  for (ZRV2_h_node* link : links_of_kind(first, PARALLEL))
    if (one_class(far_node(link), second)) {
      prune(r, constraint_of(link), false);
      return;
    }
}

void zrv2_ellipse_equal_chords(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q0, ZRV2_g_node* q1, ZRV2_g_node* q2,
                               ZRV2_g_node* q3) {
  // The sides of the rhombus in order around the ellipse. All have the same length: with half axes
  // 4 and 3 each side is 5.
  ZRV2_g_node* const ends[4][2] = {{q0, q1}, {q1, q2}, {q2, q3}, {q3, q0}};
  ZRV2_d_node* chord[4];
  int found = 0;
  for (int j = 0; j < 4; ++j) {
    chord[j] = zrv2_find_equal_d_node_between(ends[j][0], ends[j][1]);
    if (chord[j] != nullptr) ++found;
  }
  if (found < 2) return;
  for (int j = 0; j < 3; ++j) {
    if (chord[j] == nullptr) continue;
    ZRV2_g_node* const group = chord[j]->get_equal_group_node();
    for (int k = j + 1; k < 4; ++k) {
      // Only sides already in the same equality group are redundant. The first one stays as the
      // group's representative and later ones are released: with sides 0, 2 and 3 in one group, 2
      // and 3 go.
      if (chord[k] == nullptr || group == nullptr || chord[k]->get_equal_group_node() != group) continue;
      prune(r, chord[k], true);
      // Emptied so that a released side is neither used as the reference in a later pass nor
      // released twice.
      chord[k] = nullptr;
    }
  }
}

void zrv2_ellipse_chord_crossing_symmetry(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* c, ZRV2_g_node* d) {
  if (r.centre == nullptr) return;
  ZRV2_g_node* const first = line_through(a, b);
  ZRV2_g_node* const second = line_through(c, d);
  if (first == nullptr || second == nullptr) return;
  ZRV2_stack<ZRV2_h_node> at_centre;
  zrv2_collect_active_constraints_of_kind(r.centre, COINCIDENT, at_centre);
  for (std::size_t i = 0; i < at_centre.count(); ++i) {
    ZRV2_g_node* const through = far_node(at_centre.at(i));
    if (!is_line(through)) continue;
    // A line through the centre meets opposite sides at points equally far from it. With ends
    // (4,0), (0,3), (-4,0), (0,-3), the line y = x meets them at (12/7, 12/7) and (-12/7, -12/7).
    ZRV2_g_node* const p = through->common_coincident_point(first);
    ZRV2_g_node* const q = through->common_coincident_point(second);
    if (p == nullptr || q == nullptr) continue;
    // The stars are walked here instead of taking the first axis of the pair, because the axis
    // must also pass through the centre and a later star may be the one that does.
    for (ZRV2_h_node* link : links_of_kind(p, SYMMETRY)) {
      ZRV2_d_node* const spoke = constraint_of(link);
      ZRV2_g_node* const axis = spoke != nullptr ? spoke->star_end_forward() : nullptr;
      if (!one_class(link->star_partner(), q) || axis == nullptr || coincident_between(axis, r.centre) == nullptr)
        continue;
      // Q on the second chord, mirrored about an axis through the centre, already puts P on the
      // first chord. Only P's COINCIDENT is released; Q's is what implies it.
      if (ZRV2_d_node* const on = coincident_between(p, first)) {
        prune(r, on, true);
        return;
      }
    }
  }
}

void zrv2_ellipse_chord_midpoint_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                      ZRV2_g_node* d) {
  if (r.centre == nullptr) return;
  ZRV2_g_node* const first = line_through(a, b);
  ZRV2_g_node* const second = line_through(c, d);
  // A chord's symmetry axis crosses the chord at its midpoint, so a point on both the chord and
  // this axis is that midpoint.
  ZRV2_g_node* const m1 = symmetry_axis_of_pair(a, b);
  ZRV2_g_node* const m2 = symmetry_axis_of_pair(c, d);
  if (first == nullptr || second == nullptr || m1 == nullptr || m2 == nullptr) return;
  for (ZRV2_h_node* link : links_of_kind(r.centre, COINCIDENT)) {
    ZRV2_g_node* const e = far_node(link);
    if (!is_line(e)) continue;
    ZRV2_g_node* const p = e->common_coincident_point(first);
    ZRV2_g_node* const q = e->common_coincident_point(second);
    if (p == nullptr || q == nullptr || coincident_between(p, m1) == nullptr || coincident_between(q, m2) == nullptr)
      continue;
    // Midpoints of opposite sides lie in line with the centre: (2, 1.5) and (-2, -1.5) have (0, 0)
    // between them. The line through both midpoints therefore passes through the centre without
    // its own COINCIDENT.
    prune(r, constraint_of(link), true);
    return;
  }
}

void zrv2_ellipse_chord_axis_symmetry(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                      ZRV2_g_node* d) {
  // Works from points on the two symmetry axes, so unlike the midpoint test it does not need lines
  // along the chords themselves.
  if (r.centre == nullptr) return;
  ZRV2_g_node* const m1 = symmetry_axis_of_pair(a, b);
  ZRV2_g_node* const m2 = symmetry_axis_of_pair(c, d);
  if (m1 == nullptr || m2 == nullptr) return;
  for (ZRV2_h_node* on_m1 : links_of_kind(m1, COINCIDENT)) {
    ZRV2_g_node* const p = far_node(on_m1);
    if (!is_point(p) || line_through(p, r.centre) == nullptr) continue;
    for (ZRV2_h_node* link : links_of_kind(p, SYMMETRY)) {
      ZRV2_g_node* const partner = link->star_partner();
      ZRV2_d_node* const spoke = constraint_of(link);
      ZRV2_g_node* const e = spoke != nullptr ? spoke->star_end_forward() : nullptr;
      if (!is_point(partner) || coincident_between(partner, m2) == nullptr || !is_line(e)) continue;
      if (ZRV2_d_node* const on = coincident_between(r.centre, e)) {
        prune(r, on, true);
        return;
      }
    }
  }
}

void zrv2_ellipse_axis_parallel_tangent(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z,
                                        int* flag) {
  const std::vector<ZRV2_h_node*> tangents = links_of_kind(r.ellipse, TANGENT);
  *flag = tangents.empty() ? 0 : 1;
  ZRV2_g_node* const axis = line_through(x, y);
  if (tangents.empty() || axis == nullptr) return;
  for (ZRV2_h_node* t : tangents) {
    ZRV2_g_node* const a = far_node(t);
    // X and Y end one axis and Z ends the other, where the tangent runs parallel to X-Y. With ends
    // (-4,0) and (4,0), the tangent at (0,3) is y = 3. A line through Z with that direction needs
    // no TANGENT.
    if (!is_line(a) || coincident_between(a, z) == nullptr || !same_direction(a, axis)) continue;
    prune(r, constraint_of(t), true);
    return;
  }
}

void zrv2_ellipse_concentric_tangent_circle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int* flag) {
  const std::vector<ZRV2_h_node*> tangents = links_of_kind(r.ellipse, TANGENT);
  *flag = tangents.empty() ? 0 : 1;
  ZRV2_g_node* const root = r.ellipse->get_offset_root();
  for (ZRV2_h_node* t : tangents) {
    ZRV2_g_node* const c = far_node(t);
    // A circle about the ellipse's centre through an axis end touches the ellipse there: radius 4
    // at (4,0), for instance. The shared centre and the COINCIDENT with Q then imply the TANGENT.
    if (!is_circle(c) || c->same_location_class(root) == 0 || coincident_between(c, q) == nullptr) continue;
    prune(r, constraint_of(t), true);
    return;
  }
}

void zrv2_ellipse_equal_distance_rectangle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int* flag) {
  *flag = 0;
  if (r.centre == nullptr || !zrv2_has_equal_constraints(r.centre)) return;
  *flag = 1;
  // The flag stays 1 here, because only this axis end lacks equal distances and another may have
  // them. A missing centre, or a centre without them, rules out all four ends.
  if (!zrv2_has_equal_constraints(q)) return;
  ZRV2_g_node* const root = r.ellipse->get_offset_root();
  for (ZRV2_h_node* on_q : links_of_kind(q, COINCIDENT)) {
    ZRV2_g_node* const l = far_node(on_q);
    if (!is_line(l) || !aligned(l, root)) continue;
    for (ZRV2_h_node* on_centre : links_of_kind(r.centre, COINCIDENT)) {
      ZRV2_g_node* const m = far_node(on_centre);
      if (!is_line(m) || !same_direction(m, l)) continue;
      for (ZRV2_h_node* on_l : links_of_kind(l, COINCIDENT)) {
        ZRV2_g_node* const d = far_node(on_l);
        if (!is_point(d) || one_class(d, q)) continue;
        // Looks for the rectangle Q, D, P, centre, whose sides Q-D and centre-P are equal by
        // shape. With Q = (4,0), D = (4,2) and P = (0,2), both are 2 long.
        ZRV2_g_node* const p = zrv2_equal_group_partner(q, d, r.centre);
        if (!is_point(p) || coincident_between(p, m) == nullptr) continue;
        ZRV2_g_node* const across = line_through(d, p);
        if (across == nullptr || !opposite_direction(across, l)) continue;
        prune(r, zrv2_find_equal_d_node_between(r.centre, p), false);
        // This search goes on after a release, since other rectangles may share the centre. It
        // stops once the centre has no equal distances left.
        if (!zrv2_has_equal_constraints(r.centre)) return;
      }
    }
  }
}

// ---- one ellipse, both modes ----

int zrv2_prune_ellipse_configurations_at(ZRV2_ellipse_quarter_points& r) {
  if (r.mask == 0) return 0;
  ZRV2_g_node* const* const q = r.points;
  const auto has = [&r](int i) { return (r.mask & (1u << i)) != 0; };
  if (r.list == nullptr) {
    // Both flags start at 1 and are cleared by the sub-rules when the ellipse lacks the
    // constraints they need, which spares the remaining axis ends the same search.
    int tangent_flag = 1;
    int rectangle_flag = 1;
    for (int i = 0; i < 4 && (tangent_flag != 0 || rectangle_flag != 0); ++i) {
      if (!has(i)) continue;
      if (tangent_flag != 0) zrv2_ellipse_concentric_tangent_circle(r, q[i], &tangent_flag);
      if (rectangle_flag != 0) zrv2_ellipse_equal_distance_rectangle(r, q[i], &rectangle_flag);
    }
    // One flag serves all four tangent tests, as they all depend on whether the ellipse has any
    // TANGENT.
    int e = 1;
    if (has(0) && has(2)) {
      if (has(1)) zrv2_ellipse_axis_parallel_tangent(r, q[0], q[2], q[1], &e);
      if (has(3) && e != 0) zrv2_ellipse_axis_parallel_tangent(r, q[0], q[2], q[3], &e);
    }
    if (has(1) && has(3)) {
      if (has(0) && e != 0) zrv2_ellipse_axis_parallel_tangent(r, q[1], q[3], q[0], &e);
      if (has(2) && e != 0) zrv2_ellipse_axis_parallel_tangent(r, q[1], q[3], q[2], &e);
    }
    if (r.mask == kAllQuarters) {
      // The two argument orders cover the two pairs of opposite sides: 0-1 with 2-3, then 0-3 with
      // 2-1. The other pairwise chord tests below are called the same way.
      zrv2_ellipse_parallel_chords(r, q[0], q[1], q[2], q[3]);
      zrv2_ellipse_parallel_chords(r, q[0], q[3], q[2], q[1]);
      zrv2_ellipse_equal_chords(r, q[0], q[1], q[2], q[3]);
      zrv2_ellipse_chord_midpoint_line(r, q[0], q[1], q[2], q[3]);
      zrv2_ellipse_chord_midpoint_line(r, q[0], q[3], q[2], q[1]);
      zrv2_ellipse_chord_crossing_symmetry(r, q[0], q[1], q[2], q[3]);
      zrv2_ellipse_chord_crossing_symmetry(r, q[0], q[3], q[2], q[1]);
      zrv2_ellipse_chord_axis_symmetry(r, q[0], q[1], q[2], q[3]);
      zrv2_ellipse_chord_axis_symmetry(r, q[0], q[3], q[2], q[1]);
    }
  }
  // From here on the sub-rules serve both modes. They return 0 when pruning, so the sum counts
  // additions only.
  int sum = 0;
  int flag = 1;
  for (int i = 0; i < 4 && flag != 0; ++i)
    if (has(i)) sum += zrv2_ellipse_axis_end_tangent_line(r, q[i], i % 2 == 0 ? PERPENDICULAR : PARALLEL, &flag);
  for (int axis = 0; axis < 2; ++axis) {
    const int kind = axis == 0 ? PARALLEL : PERPENDICULAR;
    const int lo = axis;
    const int hi = axis + 2;
    if (has(lo) && has(hi))
      sum += zrv2_ellipse_axis_line(r, q[lo], q[hi], kind) + zrv2_ellipse_axis_circle(r, q[lo], q[hi]);
    // One known end is enough together with the centre, so an axis with a single point still gets
    // its line rule.
    if ((has(lo) || has(hi)) && r.centre != nullptr) {
      if (has(lo)) sum += zrv2_ellipse_axis_line(r, q[lo], r.centre, kind);
      if (has(hi)) sum += zrv2_ellipse_axis_line(r, q[hi], r.centre, kind);
    }
  }
  sum += zrv2_ellipse_shared_axis_points(r);
  return sum;
}

int zrv2_prune_ellipse_configurations(ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* counts,
                                      ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (counts == nullptr || counts->ellipses == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr) return 0;
  // The nodes are copied out first, so the rules do not run while the list is being walked. The
  // loop ends at a null link or back at the head, which covers both open and circular lists.
  std::vector<ZRV2_g_node*> nodes;
  ZRV2_node* node = unknown->head;
  do {
    if (ZRV2_g_node* const g = node->as_g_node()) nodes.push_back(g);
    node = node->next;
  } while (node != nullptr && node != unknown->head);
  ZRV2_auto_reset_flag mark(first);
  // Without a mark bit, nodes already handled could not be recognised, so the rule does nothing in
  // this call.
  if (mark.bit() == 0) return 0;
  int sum = 0;
  for (ZRV2_g_node* g : nodes) {
    if (mark.is_marked(g)) continue;
    if (!is_ellipse_or_offset(g)) {
      mark.mark(g);
      continue;
    }
    ZRV2_geometry* const curve = g->geometry_object();
    // Ellipses with an end extension on either side are left out entirely, before any point is
    // collected.
    if (curve == nullptr || curve->min_end_extension() != nullptr || curve->max_end_extension() != nullptr) continue;
    ZRV2_ellipse_quarter_points r;
    r.fill(g, internal);
    zrv2_collect_ellipse_quarter_points(r);
    sum += zrv2_prune_ellipse_configurations_at(r);
    mark.mark(g);
  }
  // Tells only whether constraints were added. Pruning mode gives 0 even when it released some.
  return sum > 0 ? 1 : 0;
}
