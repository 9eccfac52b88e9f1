// Closed-form placements in which a midpoint star takes part: a centre from its two ends, an end
// from the centre and the other end, either of them with one more constraint, and free-radius and
// three-link circles with a midpoint-star link. The centre lies on the symmetry axis of the ends.

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "resolve/level_one_value.h"
#include "resolve/record_frame.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/sized_circle.h"
#include "sets/closed_form_placement.h"
#include "sets/midpoint_axes.h"
#include "sets/midpoint_end_chooser.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

// True for an end spoke as well as a centre spoke of a midpoint star. Null counts as neither.
bool is_midstar(const ZRV2_d_node* d) { return d != nullptr && (d->kind == MIDSTAR_END || d->kind == MIDSTAR_CEN); }

// Tolerances come from the context of the geometry being placed; a null geometry asks with a null
// context.
double linear_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// Chains `step` onto the motion `out` already holds. The placements below solve a step on a copy
// that has already moved, so the step has to be added to `out`, not put in its place.
void compose(const ZRV2_transform_2d& step, ZRV2_transform_2d& out, const ZRV2_geometry* g) {
  step.compose_into(out, angular_of(g), ZRV2_manager_globals::kRelativeTolerance);
}

// Caps a result by the constraint's variable state: a placement of 2 under a state of 1 is
// reported as 1. Without a constraint the result passes through.
int with_state(int result, ZRV2_d_node* d) { return d != nullptr ? std::min(result, d->variable_state()) : result; }

// Whether the link is the constraint's first end link (a partial copy may carry it).
int end_flag_of(ZRV2_h_node* link, ZRV2_d_node*) { return zrv2_link_a_first(link); }

// False when there is no constraint or it gives no target value; the callers then answer 0. The
// kind that comes with the value is dropped.
bool read_target(ZRV2_d_node* d, double& value) {
  int kind = 0;
  return d != nullptr && d->target_value(&kind, &value) != 0;
}

// A work line on the geometry's state and context.
std::unique_ptr<ZRV2_line> work_line(ZRV2_geometry* like) {
  // Origin and x direction are mere start values that symmetry_axis_with overwrites. The caller
  // owns the line, and records take its raw pointer, so it has to outlive any record built on it.
  return ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0),
                                                   like->solve_state, like->context);
}

// The symmetry axis of a midpoint star's two ends into `line`; false when it does not exist.
bool star_axis(ZRV2_d_node* spoke, ZRV2_line* line) {
  // Works from either kind of spoke, since the spoke itself names both ends of its star. Its
  // alignment attribute goes along as the code for the axis, 0 when the spoke has no data.
  ZRV2_geometry* const e1 = geometry_of(spoke->get_star_first_end());
  ZRV2_geometry* const e2 = geometry_of(spoke->get_star_second_end());
  ZRV2_dimension_data* const data = spoke->dimension_data();
  if (e1 == nullptr || e2 == nullptr) return false;
  return e1->symmetry_axis_with(e2, data != nullptr ? data->alignment_attribute(2) : 0, line);
}

// Translation of g's reference point onto its foot on `line`, added to out. Always 2.
int project_onto(ZRV2_geometry* g, ZRV2_line* line, ZRV2_transform_2d& out) {
  ZRV2_vector_2d p, d, q;
  line->line_point(p, 1);
  line->line_direction(d, 1);
  g->reference_point(q, 1);
  // The direction is scaled to unit length so that s below is a true length. Line through (0, 0)
  // along (2, 0) and g at (3, 4): u = (1, 0), s = 3, the foot is (3, 0) and the translation (0,
  // -4).
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0.0)) return 0;
  const double ux = d.x / len, uy = d.y / len;
  const double s = (q.x - p.x) * ux + (q.y - p.y) * uy;
  out.translate(ZRV2_vector_2d(p.x + s * ux - q.x, p.y + s * uy - q.y));
  return 2;
}

// The centre geometry of a midpoint-star spoke and the star partner of an end spoke.
ZRV2_g_node* centre_of(ZRV2_d_node* spoke) { return spoke->star_end_forward(); }

// The record of a MIDSTAR_END link: A the moved copy, B the centre, the spoke's data with its
// alignment from the other end; value given.
void end_record(ZRV2_resolve_record& r, ZRV2_h_node* link, ZRV2_geometry* moved, double value) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_dimension_data* const data = d->dimension_data();
  zrv2_dimension_side_record_init(&r, moved, geometry_of(centre_of(d)), data, end_flag_of(link, d),
                                  zrv2_d_node_sense(d, 2), value);
  // The alignment is written into the spoke's own data, which the record shares, so it stays set
  // after the record is gone. Solve the record only after this call.
  if (data != nullptr) data->set_alignment_attribute(zrv2_midstar_alignment(d), 1, 2);
}

// Prior motion of a midpoint end: its own star's, halfway with the other link's when it has one.
void end_follow(ZRV2_h_node* l, ZRV2_h_node* k, ZRV2_geometry* moved, ZRV2_transform_2d& combined) {
  // Works out a start position, not a solution: the callers apply the combined motion to their
  // copies and then place exactly from there.
  ZRV2_d_node* const dl = constraint_of(l);
  ZRV2_geometry* const n = geometry_of(centre_of(dl));
  ZRV2_geometry* const e = geometry_of(l->star_partner());
  ZRV2_transform_2d t1;
  if (n != nullptr && e != nullptr) zrv2_midstar_prior_motion(0, moved, n, e, t1);
  ZRV2_d_node* const dk = constraint_of(k);
  ZRV2_transform_2d t2;
  bool found = false;
  if (dk != nullptr && dk->kind == MIDSTAR_END) {
    // When the second link is a star end too, its motion is worked out for the geometry on its own
    // node, which need not be `moved`.
    ZRV2_geometry* const kn = geometry_of(centre_of(dk));
    ZRV2_geometry* const ke = geometry_of(k->star_partner());
    ZRV2_geometry* const km = geometry_of(k->owner_node());
    if (kn != nullptr && ke != nullptr && km != nullptr) zrv2_midstar_prior_motion(0, km, kn, ke, t2);
    found = true;
  } else if (dk != nullptr && dk->kind != MIDSTAR_CEN) {
    found = zrv2_prior_motion_of_link(k, t2, 2) != 0;
  }
  if (!found) {
    combined = t2;
    return;
  }
  // Neither link's motion takes precedence: the end starts between the two, with the tolerances of
  // the moved geometry.
  combined.set_midway(t1, t2, ZRV2_manager_globals::kRelativeTolerance, angular_of(moved), linear_of(moved));
}

}  // namespace

// Puts g's reference point on the symmetry axis of e1 and e2 at the record's distance from its
// partner. The axis is written as p + s d with d of unit length, the partner gives values of s,
// and one of them is turned into a translation. `out` changes only when the answer is 2.
int zrv2_place_on_symmetry_axis_at_distance(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code,
                                            ZRV2_resolve_record& record, int solution, ZRV2_transform_2d& out,
                                            int /*mode*/) {
  if (g == nullptr || e1 == nullptr || e2 == nullptr || record.geometry_b == nullptr) return 0;
  std::unique_ptr<ZRV2_line> axis = work_line(g);
  if (!e1->symmetry_axis_with(e2, code, axis.get())) return 0;
  ZRV2_vector_2d p, d, q, b;
  axis->line_point(p, 1);
  axis->line_direction(d, 1);
  g->reference_point(q, 1);
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0.0)) return 0;
  d = ZRV2_vector_2d(d.x / len, d.y / len);
  // The roots below cover both signs of the distance, so its size is enough here; the sign matters
  // in the branch that reads the signed target.
  const double r = std::fabs(record.value);
  double s[2];
  int count = 0;
  ZRV2_geometry* const far = record.geometry_b;
  if (far->reference_kind() == 0) {
    // |p + s d - b| = r.
    far->reference_point(b, 1);
    // Quadratic in s with leading coefficient 1, because d is a unit vector. Axis p = (0, 0), d =
    // (1, 0), partner b = (3, 4), r = 5: half_b = -3, c = 0, disc = 9, so s is 0 or 6, and (0, 0)
    // and (6, 0) both lie 5 from b.
    const double wx = p.x - b.x, wy = p.y - b.y;
    const double half_b = wx * d.x + wy * d.y;
    const double c = wx * wx + wy * wy - r * r;
    const double disc = half_b * half_b - c;
    // disc equals r * r - h * h, with h the partner's distance from the axis. A miss within this
    // tolerance counts as touching and is clamped to 0 below, which gives a double root; with r =
    // 0 a partner within the linear resolution of the axis is thus still met.
    if (disc < -linear_of(g) * linear_of(g)) return 0;
    const double root = std::sqrt(std::max(disc, 0.0));
    s[count++] = -half_b - root;
    s[count++] = -half_b + root;
  } else if (far->kind() == kGKindLine) {
    // n . (p + s d - lp) = +-r, n the line's right-hand normal (the side convention of every
    // point-line distance record).
    ZRV2_vector_2d lp, ld;
    far->line_point(lp, 1);
    far->line_direction(ld, 1);
    const double ll = std::hypot(ld.x, ld.y);
    if (!(ll > 0.0)) return 0;
    const double nx = ld.y / ll, ny = -ld.x / ll;
    const double dn = d.x * nx + d.y * ny;
    // dn is the sine of the angle between axis and line. When they are nearly parallel the
    // distance hardly changes along the axis and the divisions by dn would blow up, so there is no
    // placement, even if the axis happens to run at the right distance.
    if (std::fabs(dn) <= angular_of(g)) return 0;
    const double base = (p.x - lp.x) * nx + (p.y - lp.y) * ny;
    if (record.data != nullptr && record.non_negative_distance != 0) {
      // The distance keeps the side of the line its record holds (the side the geometry stood on, or
      // the one the user fixed): the axis crosses that offset line once, whatever the solution word.
      const double side = zrv2_record_signed_target(&record);
      out.translate(ZRV2_vector_2d(p.x + (side - base) / dn * d.x - q.x, p.y + (side - base) / dn * d.y - q.y));
      return 2;
    }
    // Line through (0, 0) along (0, 1), so n = (1, 0); axis p = (2, 0), d = (1, 0), r = 5: base =
    // 2, dn = 1, s is -7 or 3, the places x = -5 and x = 5. The first root is the place at -r
    // along n whichever way the axis runs, while for a point partner it is the lower s. Keep this
    // order, as the solution word counts on it.
    s[count++] = (-r - base) / dn;
    s[count++] = (r - base) / dn;
  } else {
    return 0;
  }
  // The solution word picks a root (1 the first, 2 the second); otherwise the nearer one.
  const double here = (q.x - p.x) * d.x + (q.y - p.y) * d.y;
  // Nearness is measured along the axis from the foot of g's present position, and a tie goes to
  // the first root. With roots 0 and 6 and the foot at 4 the second is taken.
  int pick = std::fabs(s[0] - here) <= std::fabs(s[1] - here) ? 0 : 1;
  if (solution == 1) pick = 0;
  if (solution == 2) pick = 1;
  out.translate(ZRV2_vector_2d(p.x + s[pick] * d.x - q.x, p.y + s[pick] * d.y - q.y));
  return 2;
}

// The axis is a distance of 0 that holds; the geometry then comes as near the record's partner as the
// axis lets it (the minimum distance).
int zrv2_place_on_symmetry_axis_minimum(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code,
                                        ZRV2_resolve_record& record, int solution, ZRV2_transform_2d& out) {
  if (g == nullptr || e1 == nullptr || e2 == nullptr || record.geometry_b == nullptr) return 0;
  std::unique_ptr<ZRV2_line> axis = work_line(g);
  if (!e1->symmetry_axis_with(e2, code, axis.get())) return 0;
  ZRV2_resolve_record on_axis(g, axis.get(), nullptr);
  zrv2_dimension_side_record_init(&on_axis, g, axis.get(), nullptr, 1, 0, 0.0);
  ZRV2_geometry* const own = record.geometry_a;
  // The caller's record is borrowed: its A is swapped for g during the solve and put back
  // afterwards. A return added between the swap and the restore would leave the record pointing at
  // the wrong geometry.
  record.geometry_a = g;
  const int result = on_axis.translate_with_nearest(&record, solution, out);
  record.geometry_a = own;
  return result;
}

// Combines the spoke's own alignment with the side the other end stands on now: an own value of 1
// takes over the other's value, any other own value swaps 1 and 2. With the other end at 2, an own
// value of 1 gives 2 and an own value of 2 gives 1.
int zrv2_midstar_alignment(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return 0;
  ZRV2_dimension_data* const own = spoke->dimension_data();
  // Read before the chooser runs below: without a second end spoke the chooser works on this very
  // spoke and may change the value.
  const int mine = own != nullptr ? own->alignment_attribute(2) : 0;
  // The star's other MIDSTAR_END spoke: at the star partner, a MIDSTAR_END of the same star.
  ZRV2_d_node* other = nullptr;
  ZRV2_g_node* const star = spoke->get_star_node();
  ZRV2_g_node* const ends[2] = {spoke->get_star_first_end(), spoke->get_star_second_end()};
  for (ZRV2_g_node* e : ends) {
    if (e == nullptr || e->end_links == nullptr) continue;
    // The walk cannot be stopped from inside, so the null test on `other` keeps the first match.
    // The spoke itself hangs on one of these ends and has to be left out.
    zrv2_walk::for_all_links(e->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const d = constraint_of(l);
      if (other == nullptr && d != nullptr && d != spoke && d->kind == MIDSTAR_END && d->get_star_node() == star)
        other = d;
    });
  }
  if (other == nullptr) other = spoke;
  // The other end's side of the centre as the geometry stands now, not as an earlier choice left it;
  // the chooser's record on the other spoke is read and then undone.
  int theirs = 0;
  {
    // The read has to stay inside this block, because the choice is undone when `keep` goes out of
    // scope.
    zrv2_sense_saver keep(other);
    zrv2_choose_midpoint_end(other->first_link(), nullptr);
    ZRV2_dimension_data* const od = other->dimension_data();
    theirs = od != nullptr ? od->alignment_attribute(2) : 0;
  }
  return mine == 1 ? theirs : 3 - theirs;
}

// Moves the star's centre, the owner of `link`, onto the symmetry axis of the two ends. The work
// is done on a copy and the motion gathers in `out`. With `follow` set and mode 0 the centre first
// takes over its prior motion, so the projection starts from there.
int zrv2_resolve_midpoint_by_ends(ZRV2_h_node* link, int follow, int mode, ZRV2_transform_2d& out) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const centre = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_geometry* const c = geometry_of(centre);
  if (d == nullptr || c == nullptr) return 0;
  ZRV2_geometry* const e1 = geometry_of(d->get_star_first_end());
  ZRV2_geometry* const e2 = geometry_of(d->get_star_second_end());
  if (e1 == nullptr || e2 == nullptr) return 0;
  ZRV2_copy_geometry m(*c);
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d t;
    zrv2_midstar_prior_motion(1, e1, c, e2, t);
    // The copy and `out` take the same motion; the step found on the copy can then be chained onto
    // `out`.
    m.apply_transform(t, 0);
    compose(t, out, c);
  }
  // The first end has to be a point or a line. This comes after the follow, so a 0 from here on
  // can leave the prior motion in `out`.
  if (e1->kind() != kGKindPoint && e1->kind() != kGKindLine) return 0;
  std::unique_ptr<ZRV2_line> axis = work_line(c);
  if (!star_axis(d, axis.get())) return 0;
  ZRV2_transform_2d step;
  const int result = project_onto(&m, axis.get(), step);
  if (result != 0) compose(step, out, c);
  return with_state(result, d);
}

// Places one end of the star, the owner of `link`, from the centre and the other end. The centre
// is held fixed and the end is set at a measured distance from it.
int zrv2_resolve_midpoint_end(ZRV2_h_node* link, int follow, int mode, ZRV2_transform_2d& out) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const moved = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_geometry* const a = geometry_of(moved);
  ZRV2_geometry* const n = d != nullptr ? geometry_of(centre_of(d)) : nullptr;
  ZRV2_geometry* const e = link != nullptr ? geometry_of(link->star_partner()) : nullptr;
  if (d == nullptr || a == nullptr || n == nullptr || e == nullptr) return 0;
  ZRV2_copy_geometry m(*a);
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d t;
    zrv2_midstar_prior_motion(0, a, n, e, t);
    m.apply_transform(t, 0);
    compose(t, out, a);
  }
  ZRV2_vector_2d np;
  n->reference_point(np, 1);
  ZRV2_resolve_record r(&m, n, d->dimension_data());
  // The target is the distance between the centre and the other end as they stand, not the spoke's
  // target value: with the centre at (0, 0) and the other end a point at (3, 0), this end goes 3
  // from the centre.
  end_record(r, link, &m, zrv2_distance_point_to_geometry(np, e));
  // Set after end_record, which hands the link's own end flag to the record.
  r.a_first = 1;
  int result = 0;
  if (a->kind() == kGKindPoint) result = r.place_point_point_distance(out);
  else if (a->kind() == kGKindLine) result = r.place_line_point_distance(out);
  return with_state(result, d);
}

// Places a star's centre that has one more link. The star puts it on the symmetry axis of its
// ends, and the other link picks the place on that axis: a crossing with a second star's axis, a
// distance, or a minimum distance.
int zrv2_resolve_midpoint_with_link(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int mode, ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  // The links may come in either order. If neither is a centre spoke, r_link falls to l2 and the
  // kind test below refuses the pair; if both are, l1 supplies the first axis.
  ZRV2_h_node* const r_link = d1->kind == MIDSTAR_CEN ? l1 : l2;
  ZRV2_h_node* const q_link = r_link == l1 ? l2 : l1;
  ZRV2_d_node* const r = constraint_of(r_link);
  ZRV2_d_node* const q = constraint_of(q_link);
  if (r->kind != MIDSTAR_CEN || q->kind == MIDSTAR_END) return 0;
  ZRV2_geometry* const g = geometry_of(r_link->owner_node());
  ZRV2_geometry* const e1 = geometry_of(r->get_star_first_end());
  ZRV2_geometry* const e2 = geometry_of(r->get_star_second_end());
  if (g == nullptr || e1 == nullptr || e2 == nullptr) return 0;
  const int b = r->dimension_data() != nullptr ? r->dimension_data()->alignment_attribute(2) : 0;
  int result = 0;
  // The centre of two stars at once: it belongs where the two axes meet, each taken with its own
  // spoke's alignment. The solution word is not used here.
  if (q->kind == MIDSTAR_CEN) {
    const int qb = q->dimension_data() != nullptr ? q->dimension_data()->alignment_attribute(2) : 0;
    result = zrv2_place_on_two_symmetry_axes(g, e1, e2, b, geometry_of(q->get_star_first_end()),
                                             geometry_of(q->get_star_second_end()), qb, out);
  } else {
    double value = 0.0;
    if (!read_target(q, value)) return 0;
    ZRV2_geometry* const far = geometry_of(far_node(q_link));
    if (far == nullptr) return 0;
    ZRV2_resolve_record rec(g, far, q->dimension_data());
    zrv2_dimension_side_record_init(&rec, g, far, q->dimension_data(), end_flag_of(q_link, q), zrv2_d_node_sense(q, 2),
                                    value);
    // By the measured kind: a point held on a line by a COINCIDENT lies at distance 0 from it.
    const int cls = zrv2_classify_link(q_link);
    // Other classes, such as an angle, leave the result at 0.
    if (cls == kClassDistance) result = zrv2_place_on_symmetry_axis_at_distance(g, e1, e2, b, rec, solution, out, mode);
    else if (cls == kClassMinimum) result = zrv2_place_on_symmetry_axis_minimum(g, e1, e2, b, rec, solution, out);
  }
  return std::min(with_state(result, r), q->variable_state());
}

// Places an end of a star that has one more link. `rl` holds the star as a distance from its
// centre, a second record holds the link k, and the two are solved together from the followed
// position.
int zrv2_resolve_midpoint_end_with_link(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                                        ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  ZRV2_h_node* const l = d1->kind == MIDSTAR_END ? l1 : l2;
  ZRV2_h_node* const k = l == l1 ? l2 : l1;
  ZRV2_d_node* const dl = constraint_of(l);
  ZRV2_d_node* const dk = constraint_of(k);
  ZRV2_g_node* const moved = l->owner_node();
  ZRV2_geometry* const a = geometry_of(moved);
  ZRV2_geometry* const n = geometry_of(centre_of(dl));
  ZRV2_geometry* const e = geometry_of(l->star_partner());
  if (dl->kind != MIDSTAR_END || a == nullptr || n == nullptr || e == nullptr) return 0;
  // 1. K's reference.
  const bool k_star = is_midstar(dk);
  ZRV2_geometry* const k_ref = geometry_of(k_star ? dk->star_end_forward() : far_node(k));
  ZRV2_geometry* const k_own = geometry_of(k->owner_node());
  if (k_ref == nullptr || k_own == nullptr) return 0;
  // By the measured kind: an end held on a line by a COINCIDENT is class 0 with the value 0.
  const int k_class = k_star ? kClassDistance : zrv2_classify_link(k);
  ZRV2_copy_geometry m(*a);
  // k may hang on another node than l, so its owner gets a copy of its own. Both copies take the
  // same follow motion, which keeps the two records consistent.
  ZRV2_copy_geometry km(*k_own);
  // 2. Follow.
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d combined;
    end_follow(l, k, a, combined);
    m.apply_transform(combined, 0);
    km.apply_transform(combined, 0);
    compose(combined, out, a);
  }
  // 3.
  double lv = 0.0;
  if (!read_target(dl, lv)) return 0;
  ZRV2_resolve_record rl(&m, n, dl->dimension_data());
  end_record(rl, l, &m, lv);
  // 4.
  if (dk->kind == MIDSTAR_CEN) {
    // Here the end is also the centre of another star. Lying on that star's axis is expressed as
    // distance 0 from a work line, which has to stay alive until the two records are solved.
    std::unique_ptr<ZRV2_line> axis = work_line(a);
    if (!star_axis(dk, axis.get())) return 0;
    ZRV2_resolve_record second(&m, axis.get(), nullptr);
    zrv2_dimension_side_record_init(&second, &m, axis.get(), nullptr, 1, 0, 0.0);
    const int result = rl.place_by_two_records(&second, solution, out, mode, 0, nullptr);
    return std::min(with_state(result, dl), dk->variable_state());
  }
  // 5.
  double kv = 0.0;
  if (!read_target(dk, kv)) return 0;
  ZRV2_resolve_record rk(&km, k_ref, dk->dimension_data());
  zrv2_dimension_side_record_init(&rk, &km, k_ref, dk->dimension_data(), end_flag_of(k, dk), zrv2_d_node_sense(dk, 2),
                                  kv);
  // The same alignment step that end_record does for l. It has to come before the solve, which
  // reads the data through `rk`.
  if (dk->kind == MIDSTAR_END && dk->dimension_data() != nullptr)
    dk->dimension_data()->set_alignment_attribute(zrv2_midstar_alignment(dk), 1, 2);
  switch (k_class) {
    case kClassAngle:
      return rl.rigid_transform_by_class(&rk, out);
    case kClassMinimum:
      // The end keeps its distance from the centre and comes as near K's partner as that lets it.
      return rl.translate_with_nearest(&rk, solution, out);
    case kClassDistance: {
      double distance = 0.0;
      // With both ends on one line, the places at equal distance from the centre are the other
      // end's own position and its mirror image. A plain distance solve could pick the first and
      // put the two ends on top of each other, so the mirror image is computed directly and the
      // solution word is ignored.
      if (k_ref->kind() == kGKindLine && a->kind() == kGKindPoint && std::fabs(kv) <= linear_of(a) &&
          k_ref->is_coincident_with(e, &distance, linear_of(a), angular_of(a))) {
        // The other end lies on the same line: mirror through the centre's projection.
        ZRV2_vector_2d lp, ld, np, ep, here;
        k_ref->line_point(lp, 1);
        k_ref->line_direction(ld, 1);
        n->reference_point(np, 1);
        e->reference_point(ep, 1);
        m.reference_point(here, 1);
        const double len = std::hypot(ld.x, ld.y);
        if (!(len > 0.0)) return 0;
        const double ux = ld.x / len, uy = ld.y / len;
        // s runs from the other end to the centre's foot on the line, and going twice as far gives
        // the mirror image. Line along the x axis, other end (1, 0), centre (4, 2): s = 3 and the
        // end goes to (7, 0), as far from the centre as (1, 0) is.
        const double s = (np.x - ep.x) * ux + (np.y - ep.y) * uy;
        out.translate(ZRV2_vector_2d(ep.x + 2.0 * s * ux - here.x, ep.y + 2.0 * s * uy - here.y));
        return 2;
      }
      return rl.place_by_two_records(&rk, solution, out, mode, 0, nullptr);
    }
    default:
      return 0;
  }
}

// Places a circle of free radius whose centre is the centre of a star and which has one more link.
// If that link acts on the rim, the star fixes the centre and the link then sets the radius; if it
// acts on the centre, the pair is solved as for a plain star centre.
int zrv2_resolve_free_circle_by_midpoint_centre(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                                ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_geometry* const c = geometry_of(circle);
  if (d1 == nullptr || d2 == nullptr || c == nullptr) return 0;
  ZRV2_h_node* const s_link = d1->kind == MIDSTAR_CEN ? l1 : l2;
  ZRV2_h_node* const r_link = s_link == l1 ? l2 : l1;
  ZRV2_d_node* const s = constraint_of(s_link);
  ZRV2_d_node* const r = constraint_of(r_link);
  if (s->kind != MIDSTAR_CEN || is_midstar(r)) return 0;
  ZRV2_geometry* const far = geometry_of(far_node(r_link));
  if (far == nullptr) return 0;
  // A link belongs to the centre when it hangs on a node outside the circle's identity class, or
  // when it says itself that it acts on the centre.
  const bool on_centre =
      !zrv2_walk::same_identity_class(r_link->owner_node(), circle) || r_link->acts_on_circle_centre() != 0;
  double rv = 0.0;
  // A mere check that the value exists; zrv2_resolve_midpoint_with_link reads it again. The rim
  // branch takes the cached value of the data instead.
  if (on_centre && !read_target(r, rv)) return 0;
  // One number for partner kind and place of action: a line (kind 1) gives 1 for a rim link and 24
  // for a centre link. Keys not listed below leave the result at 0.
  const int key = far->reference_kind() + (on_centre ? 23 : 0);
  int result = 0;
  if (key == 0 || key == 1) {
    ZRV2_copy_geometry copy(*c);
    std::unique_ptr<ZRV2_line> axis = work_line(c);
    if (!star_axis(s, axis.get())) return 0;
    ZRV2_transform_2d t;
    result = project_onto(&copy, axis.get(), t);
    if (result != 0) {
      // The copy has to stand at its new centre before the record is built, since the radius that
      // meets the distance depends on where the centre is.
      copy.apply_transform(t, 0);
      compose(t, out, c);
      ZRV2_dimension_data* const data = r->dimension_data();
      ZRV2_resolve_record rr(&copy, far, data);
      zrv2_dimension_side_record_init(&rr, &copy, far, data, end_flag_of(r_link, r), zrv2_d_node_sense(r, 2),
                                      data != nullptr ? data->cached_value() : 0.0);
      ZRV2_transform_2d resize;
      // Without a radius that meets the link the answer is 0, even though the centre was placed.
      if (zrv2_resize_for_distance(&copy, &rr, resize) == 0) result = 0;
      else compose(resize, out, c);
    }
  } else if (key == 3 || key == 23 || key == 24 || key == 26) {
    out = ZRV2_transform_2d();
    result = zrv2_resolve_midpoint_with_link(r_link, s_link, solution, 0, out);
  }
  return std::min(with_state(result, s), r->variable_state());
}

// The counterpart for a circle whose centre is an end of the star. A rim link again splits the
// work: first the centre goes to its distance from the star's centre, then the radius follows from
// the link.
int zrv2_resolve_free_circle_by_midpoint_end(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                             int follow, int mode, ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_geometry* const c = geometry_of(circle);
  if (d1 == nullptr || d2 == nullptr || c == nullptr) return 0;
  ZRV2_h_node* const l = d1->kind == MIDSTAR_END ? l1 : l2;
  ZRV2_h_node* const k = l == l1 ? l2 : l1;
  ZRV2_d_node* const dl = constraint_of(l);
  ZRV2_d_node* const dk = constraint_of(k);
  if (dl->kind != MIDSTAR_END || is_midstar(dk)) return 0;
  ZRV2_geometry* const far = geometry_of(far_node(k));
  ZRV2_geometry* const n = geometry_of(centre_of(dl));
  if (far == nullptr || n == nullptr) return 0;
  ZRV2_copy_geometry copy(*c);
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d combined;
    end_follow(l, k, c, combined);
    copy.apply_transform(combined, 0);
    compose(combined, out, c);
  }
  const bool on_centre = !zrv2_walk::same_identity_class(k->owner_node(), circle) || k->acts_on_circle_centre() != 0;
  const int key = far->reference_kind() + (on_centre ? 23 : 0);
  int result = 0;
  if (key == 0 || key == 1) {
    double lv = 0.0;
    if (!read_target(dl, lv)) return 0;
    ZRV2_resolve_record rl(&copy, n, dl->dimension_data());
    end_record(rl, l, &copy, lv);
    ZRV2_transform_2d t;
    // Treats the circle as the point at its centre; the radius is left to the resize below.
    result = rl.place_point_point_distance(t);
    if (result != 0) {
      copy.apply_transform(t, 0);
      compose(t, out, c);
      ZRV2_dimension_data* const data = dk->dimension_data();
      ZRV2_resolve_record rk(&copy, far, data);
      zrv2_dimension_side_record_init(&rk, &copy, far, data, end_flag_of(k, dk), zrv2_d_node_sense(dk, 2),
                                      data != nullptr ? data->cached_value() : 0.0);
      ZRV2_transform_2d resize;
      // The resize is measured on the copy after both the follow and the centre's placement, so
      // the order of the steps in `out` has to match.
      if (zrv2_resize_for_distance(&copy, &rk, resize) == 0) result = 0;
      else compose(resize, out, c);
    }
  } else if (key == 3 || key == 23 || key == 24 || key == 26) {
    // The call below starts again from the geometry of the nodes and does its own follow. The
    // follow already composed into `out` has to be dropped, or it would count twice.
    out = ZRV2_transform_2d();
    result = zrv2_resolve_midpoint_end_with_link(l, k, solution, follow, 0, out);
  }
  // The weaker of the two constraints' states limits the answer, whichever branch produced it.
  return std::min(with_state(result, dl), dk->variable_state());
}
