// Axis lines placed by fixed mirrored pairs. When both geometries of a star are identified with fixed
// geometry, the star's axis has one place: the perpendicular bisector of two fixed points, circles or
// ellipses, or the bisector of two fixed lines. The place is computed in closed form from the fixed
// counterparts' current positions, so no geometry of the model is moved to find it. Axis lines found
// at one place are one line; an axis parallel or perpendicular to a fixed directed geometry is given
// that relation.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/objects/distances.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/symmetric_geometry_rule.h"

using namespace zrv2_eqd;

namespace {

V unit_or_zero(const V& v) {
  const double l = std::hypot(v.x, v.y);
  return l > zrv2_zero_length() ? V(v.x / l, v.y / l) : V(0.0, 0.0);
}
V centre_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}
V direction_of(ZRV2_g_node* g) {
  V d(1.0, 0.0);
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_direction(d, 1);
  return unit_or_zero(d);
}
bool is_centred_kind(const ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindEllipse;
}
V aligned_with(const V& v, const V& reference) { return dot(v, reference) < 0.0 ? V(-v.x, -v.y) : v; }

// The mirror axis of two fixed point-like geometries (points, circles, ellipses): the perpendicular
// bisector of their centres, as a point and a unit direction turned towards the trial direction d.
// Coincident centres define no axis and leave (p, d) as they are.
void zrv2_place_mirror_axis(ZRV2_g_node* fa, ZRV2_g_node* fb, V& p, V& d) {
  const V a = centre_of(fa);
  const V b = centre_of(fb);
  const V ab = unit_or_zero(minus(b, a));
  if (ab.x == 0.0 && ab.y == 0.0) return;
  p = V(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
  d = aligned_with(V(-ab.y, ab.x), d);
}

// The mirror axis of two fixed lines: the mid-parallel of parallel lines; of crossing lines, the
// bisector through the crossing nearer the trial direction d.
void zrv2_place_mirror_axis_of_lines(ZRV2_g_node* fa, ZRV2_g_node* fb, V& p, V& d) {
  const V pa = line_point_of(fa);
  const V pb = line_point_of(fb);
  const V da = unit_or_zero(line_direction_of(fa));
  const V db = aligned_with(unit_or_zero(line_direction_of(fb)), da);
  const double s = cross(da, db);
  if (std::fabs(s) <= angular_of(fa)) {
    const double h = cross(minus(pb, pa), da);
    p = V(pa.x - 0.5 * h * da.y, pa.y + 0.5 * h * da.x);
    d = aligned_with(da, d);
    return;
  }
  const double t = cross(minus(pb, pa), db) / s;
  p = V(pa.x + t * da.x, pa.y + t * da.y);
  const V u = unit_or_zero(V(da.x + db.x, da.y + db.y));
  const V w(-u.y, u.x);
  d = std::fabs(dot(u, d)) >= std::fabs(dot(w, d)) ? aligned_with(u, d) : aligned_with(w, d);
}

// The mirror axis of the fixed pair (fa, fb); the trial line (p, d) stays where it is for pairs of
// other kinds.
void mirror_axis_of(ZRV2_g_node* fa, ZRV2_g_node* fb, V& p, V& d) {
  if (is_centred_kind(fa) && is_centred_kind(fb)) {
    zrv2_place_mirror_axis(fa, fb, p, d);
  } else if (is_line(fa) && is_line(fb)) {
    zrv2_place_mirror_axis_of_lines(fa, fb, p, d);
  }
}

std::unique_ptr<ZRV2_line> line_at(const V& p, const V& d, ZRV2_g_node* owner) {
  ZRV2_geometry* const g = owner->geometry_object();
  return ZRV2_line::construct_from_point_direction(p, d, g != nullptr ? g->solve_state : nullptr, owner->context);
}

// The direction from `second` to `first` against the line's direction (turned by a right angle in
// mode 0) keeps its sign between the positions without and with the current transforms.
bool keeps_side_of_line(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* line, int mode) {
  if (first == nullptr || second == nullptr || line == nullptr) return true;
  if (!is_point(first) || !is_point(second) || !is_line(line)) return true;
  ZRV2_geometry* const a = first->geometry_object();
  ZRV2_geometry* const b = second->geometry_object();
  ZRV2_geometry* const l = line->geometry_object();
  if (a == nullptr || b == nullptr || l == nullptr) return true;
  auto side = [&](int transformed) {
    V pa;
    V pb;
    V dl;
    a->point_position(pa, transformed);
    b->point_position(pb, transformed);
    l->reference_direction(dl, transformed);
    dl = unit_or_zero(dl);
    if (mode == 0) dl = V(-dl.y, dl.x);
    return dot(unit_or_zero(minus(pa, pb)), dl);
  };
  const double before = side(0);
  const double now = side(1);
  const double angular = angular_of(line);
  return !((before > angular && now < -angular) || (before < -angular && now > angular));
}

using zrv2_node_reads::is_public;

}  // namespace

ZRV2_line* zrv2_axis_from_fixed_mirror_pairs(ZRV2_g_node* l, ZRV2_g_node** fa_out, ZRV2_g_node** fb_out) {
  if (fa_out != nullptr) *fa_out = nullptr;
  if (fb_out != nullptr) *fb_out = nullptr;
  if (!is_line(l)) return nullptr;
  const V p0 = line_point_of(l);
  const V d0 = unit_or_zero(line_direction_of(l));
  std::unique_ptr<ZRV2_line> found;
  for (const Link& s : links_of(l, AXIS_SYMMETRY)) {
    ZRV2_g_node* const a = s.d->get_star_first_end();
    ZRV2_g_node* const b = s.d->get_star_second_end();
    if (a == nullptr || b == nullptr) continue;
    ZRV2_g_node* const fa = a->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_g_node* const fb = b->find_fixed_through_identities(nullptr, nullptr);
    if (fa == nullptr || fb == nullptr) continue;
    V p = p0;
    V d = d0;
    mirror_axis_of(fa, fb, p, d);
    std::unique_ptr<ZRV2_line> trial = line_at(p, d, l);
    if (trial == nullptr) return nullptr;
    if (found != nullptr) {
      // Fixed pairs that disagree leave the axis without a place.
      if (!found->is_identical_to(trial.get(), linear_of(l), angular_of(l))) return nullptr;
      continue;
    }
    found = std::move(trial);
    if (fa_out != nullptr) *fa_out = fa;
    if (fb_out != nullptr) *fb_out = fb;
  }
  if (found == nullptr) {
    if (fa_out != nullptr) *fa_out = nullptr;
    if (fb_out != nullptr) *fb_out = nullptr;
  }
  return found.release();
}

void zrv2_orient_axis_line_by_fixed_direction(ZRV2_geometry* g, ZRV2_g_node* l, ZRV2_g_node* fa, ZRV2_g_node* fb,
                                              ZRV2_d_node_list* list) {
  if (g == nullptr || l == nullptr || l->owner_list == nullptr || l->owner_list->head == nullptr) return;
  V d;
  g->reference_direction(d, 1);
  d = unit_or_zero(d);
  const double angular = angular_of(l);
  ZRV2_g_node* parallel_candidate = nullptr;
  ZRV2_g_node* perpendicular_candidate = nullptr;
  ZRV2_node* const head = l->owner_list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_g_node* const f = node->as_g_node();
    node = node->next;
    if (f == nullptr || !is_public(f) || f->effective_fixity() != kFixityFixed || f->support_mode() != 0 ||
        f->has_direction(1) == 0)
      continue;
    // The axis already has a known direction relation to fixed geometry.
    if (parallel(f, l) || perpendicular(f, l)) return;
    const V e = direction_of(f);
    if (std::fabs(cross(e, d)) < angular) parallel_candidate = f;
    else if (std::fabs(dot(e, d)) < angular) perpendicular_candidate = f;
  } while (node != nullptr && node != head);
  if (parallel_candidate != nullptr && keeps_side_of_line(fa, fb, parallel_candidate, 0)) {
    l->add_constraint(PARALLEL, parallel_candidate, list, nullptr, nullptr);
  } else if (perpendicular_candidate != nullptr && keeps_side_of_line(fa, fb, perpendicular_candidate, 1)) {
    l->add_constraint(PERPENDICULAR, perpendicular_candidate, list, nullptr, nullptr);
  }
}

int zrv2_prune_symmetric_geometry_axis_lines(ZRV2_stack<ZRV2_g_node>& lines, ZRV2_d_node_list* list) {
  const std::size_t n = lines.count();
  struct Slot {
    std::unique_ptr<ZRV2_line> axis;
    ZRV2_g_node* fa = nullptr;
    ZRV2_g_node* fb = nullptr;
  };
  std::vector<Slot> slots(n);
  bool any = false;
  for (std::size_t j = 0; j < n; ++j) {
    slots[j].axis.reset(zrv2_axis_from_fixed_mirror_pairs(lines.at(j), &slots[j].fa, &slots[j].fb));
    any = any || slots[j].axis != nullptr;
  }
  if (!any) return 0;
  int result = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (slots[j].axis == nullptr) continue;
    ZRV2_g_node* const lj = lines.at(j);
    zrv2_orient_axis_line_by_fixed_direction(slots[j].axis.get(), lj, slots[j].fa, slots[j].fb, list);
    for (std::size_t k = j + 1; k < n; ++k) {
      if (slots[k].axis == nullptr) continue;
      ZRV2_g_node* const lk = lines.at(k);
      if (one_class(lj, lk) || lj->all_fixed_or_any_movable(lk) == 0) continue;
      const double linear = linear_of(lj);
      const double angular = angular_of(lj);
      if (slots[j].axis->is_identical_to(slots[k].axis.get(), linear, angular)) {
        if (lj->add_constraint(IDENTICAL, lk, list, nullptr, nullptr) != nullptr) result = 1;
        continue;
      }
      V dj;
      V dk;
      if (lj->implied_fixed_direction(&dj) != 0 && lk->implied_fixed_direction(&dk) != 0 &&
          std::fabs(cross(dj, dk)) > angular)
        continue;
      const Slot& sj = slots[j];
      const Slot& sk = slots[k];
      if (sj.fa == nullptr || sj.fb == nullptr || sk.fa == nullptr || sk.fb == nullptr) continue;
      if (!is_point(sj.fa) || !is_point(sk.fa)) continue;
      const V a = point_of(sj.fa);
      const V b = point_of(sj.fb);
      const V c = point_of(sk.fa);
      const V e = point_of(sk.fb);
      const V mid(0.5 * (c.x + e.x), 0.5 * (c.y + e.y));
      // Parallel fixed segments whose midpoints share the computed axis: one perpendicular bisector.
      if (std::fabs(cross(unit_or_zero(minus(a, b)), minus(c, e))) <= linear &&
          zrv2_distance_point_to_geometry(mid, sj.axis.get()) <= linear) {
        if (lj->add_constraint(IDENTICAL, lk, list, nullptr, nullptr) != nullptr) result = 1;
      }
    }
  }
  return result;
}
