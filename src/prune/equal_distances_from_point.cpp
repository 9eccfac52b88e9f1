// Equal distances from one point: two distances from P in one equality group, with the lines
// through P and their known directions, force a perpendicular, a coincidence of points or lines, a
// symmetry or a midpoint. Distances are read in work-stack order; "later" means further down.

#include <cmath>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/distances.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/typed_node_lists.h"
#include "prune/class_link_search.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_geometry_tests.h"
#include "prune/equal_distance_rules.h"
#include "prune/midpoint_star.h"

using namespace zrv2_eqd;

namespace {

bool is_fixed_point(ZRV2_g_node* g) {
  return is_point(g) && g->find_fixed_through_identities(nullptr, nullptr) != nullptr;
}

// The first LINE through p (p's COINCIDENT ends in order) outside t's class and known parallel to t.
ZRV2_g_node* first_parallel_line_through(ZRV2_g_node* p, ZRV2_g_node* t) {
  for (const Link& k : links_of(p, COINCIDENT))
    if (is_line(k.far) && !one_class(k.far, t) && parallel(k.far, t)) return k.far;
  return nullptr;
}

}  // namespace

// ---- foot of the perpendicular ----

int zrv2_point_foot_perpendiculars_at(ZRV2_g_node* p, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = links_of(p, DISTANCE);
  if (distances.size() < 2) return 0;
  int result = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const Link& di = distances[i];
    if (!is_member(di.d) || !is_point(di.far)) continue;
    ZRV2_g_node* const q = di.far;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    for (std::size_t j = 0; j < distances.size(); ++j) {
      if (j == i) continue;
      const Link& dj = distances[j];
      if (!is_active(dj.link) || !is_member(dj.d) || number_of(dj.d) != number_of(di.d)) continue;
      ZRV2_g_node* const m = dj.far;
      if (!is_line(m) || zrv2_find_constraint_to_class(m, q, COINCIDENT) == nullptr) continue;
      if (perpendicular(l, m) || !gate(l, m)) continue;
      // |PQ| is the distance from P to M and Q lies on M: Q is the foot of the perpendicular.
      if (l->add_constraint(PERPENDICULAR, m, internal, nullptr, nullptr) == nullptr) continue;
      dj.d->release_with_status(PRUNED);
      result = 1;
    }
  }
  return result;
}

int zrv2_prune_point_foot_perpendiculars(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr) return 0;
  int result = 0;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_point(g) && zrv2_point_foot_perpendiculars_at(g, internal) != 0) result = 1;
  });
  return result;
}

// ---- collinear equal distances ----

bool zrv2_same_side_along_line(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z, ZRV2_g_node* w) {
  ZRV2_geometry* const line = w != nullptr ? w->geometry_object() : nullptr;
  if (x == nullptr || y == nullptr || z == nullptr || line == nullptr) return false;
  V px, py, pz;
  zrv2_project_point_to_geometry(px, point_of(x), line, nullptr);
  zrv2_project_point_to_geometry(py, point_of(y), line, nullptr);
  zrv2_project_point_to_geometry(pz, point_of(z), line, nullptr);
  return dot(minus(py, px), minus(pz, px)) > linear_of(x);
}

int zrv2_collinear_equal_distances_at(ZRV2_g_node* p, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = links_of(p, DISTANCE);
  if (distances.size() < 2) return 0;
  int result = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const Link& di = distances[i];
    ZRV2_g_node* const g = group_of(di.d);
    ZRV2_g_node* const q = di.far;
    if (g == nullptr || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    for (std::size_t j = i + 1; j < distances.size(); ++j) {
      const Link& dj = distances[j];
      ZRV2_g_node* const r = dj.far;
      if (group_of(dj.d) != g || !is_point(r) || one_class(r, q) || !lies_on(r, l)) continue;
      for (const Link& ko : links_of(r, COINCIDENT)) {
        ZRV2_g_node* const o = ko.far;
        if (!is_line(o) || !perpendicular(o, l)) continue;
        for (const Link& ku : links_of(o, COINCIDENT)) {
          ZRV2_g_node* const u = ku.far;
          if (!is_point(u) || one_class(u, r)) continue;
          for (const Link& ub : links_of(u, DISTANCE)) {
            ZRV2_g_node* const b = ub.far;
            if (!is_member(ub.d) || !is_point(b)) continue;
            ZRV2_g_node* const c = line_through(u, b);
            if (c == nullptr || !parallel(c, l) || count_of(b, DISTANCE) < 2) continue;
            for (const Link& be : links_of(b, DISTANCE)) {
              ZRV2_g_node* const e = be.far;
              // |BE| must equal |uB| for E to be u: the two distances must share a group.
              if (!is_member(be.d) || !same_group(be.d, ub.d)) continue;
              if (!is_point(e) || one_class(e, u) || !lies_on(e, c)) continue;
              ZRV2_g_node* const gl = line_through(q, e);
              if (gl == nullptr || !parallel(gl, o) || one_class(gl, o)) continue;
              // Q and R are one point, and so are u and E: the line through Q and E is o.
              if (!zrv2_same_side_along_line(p, q, r, l) || !zrv2_same_side_along_line(b, e, u, c)) continue;
              if (o->add_constraint(IDENTICAL, gl, internal, nullptr, nullptr) != nullptr) result = 1;
            }
          }
        }
      }
    }
  }
  return result;
}

// ---- symmetric point pairs ----

int zrv2_symmetric_point_pairs_at(ZRV2_g_node* p, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = links_of(p, DISTANCE);
  if (distances.size() < 2 || count_of(p, COINCIDENT) < 3) return 0;
  int result = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const Link& di = distances[i];
    ZRV2_g_node* const q = di.far;
    if (!is_member(di.d) || !is_point(q)) continue;
    ZRV2_g_node* const l1 = line_through(p, q);
    if (l1 == nullptr) continue;
    bool made = false;
    for (std::size_t j = i + 1; j < distances.size() && !made; ++j) {
      const Link& dj = distances[j];
      ZRV2_g_node* const r = dj.far;
      if (!is_member(dj.d) || number_of(dj.d) != number_of(di.d) || !is_point(r)) continue;
      ZRV2_g_node* const l2 = line_through(p, r);
      if (l2 == nullptr || !perpendicular(l2, l1)) continue;
      // P is the right-angle corner of the isosceles right triangle PQR.
      for (const Link& qs : links_of(q, DISTANCE)) {
        if (made) break;
        ZRV2_g_node* const s = qs.far;
        if (!is_member(qs.d) || !is_point(s) || one_class(s, p) || one_class(s, r)) continue;
        ZRV2_g_node* const t = line_through(q, s);
        if (t == nullptr) continue;
        ZRV2_g_node* const u = first_parallel_line_through(p, t);
        if (u == nullptr || q->mirrors_through(r, u) != 0 || !gate(q, r, u)) continue;
        for (const Link& rd : links_of(r, DISTANCE)) {
          ZRV2_g_node* const d = rd.far;
          if (number_of(rd.d) != number_of(qs.d) || d == nullptr) continue;
          if (one_class(d, p) || one_class(d, q) || one_class(d, s)) continue;
          ZRV2_g_node* const f = line_through(r, d);
          if (f == nullptr || !parallel(f, t)) continue;
          ZRV2_g_node* const sd = line_through(s, d);
          if (sd == nullptr || !perpendicular(sd, f)) continue;
          if (q->new_constraint(r, SYMMETRIC, internal, u, 1, nullptr) == nullptr) continue;
          if (q->global_data != nullptr) q->global_data->count_constraint(SYMMETRIC);
          result = 1;
          made = true;
          break;
        }
      }
    }
  }
  return result;
}

// ---- degenerate right isosceles corner ----

int zrv2_degenerate_right_isosceles_at(ZRV2_g_node* p, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = links_of(p, DISTANCE);
  if (distances.size() < 2) return 0;
  const double half_root_two = 1.0 / std::sqrt(2.0);
  int result = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const Link& di = distances[i];
    ZRV2_g_node* const q = di.far;
    if (!is_member(di.d) || !is_point(q)) continue;
    ZRV2_g_node* const l1 = line_through(p, q);
    V u1;
    if (l1 == nullptr || l1->implied_fixed_direction(&u1) == 0) continue;
    for (std::size_t j = i + 1; j < distances.size(); ++j) {
      const Link& dj = distances[j];
      ZRV2_g_node* const r = dj.far;
      // The legs PQ and PR must be equal, so the two distances must share a group.
      if (!is_member(dj.d) || !same_group(dj.d, di.d)) continue;
      if (!is_point(r) || one_class(r, q)) continue;
      ZRV2_g_node* const l2 = line_through(p, r);
      if (l2 == nullptr || !perpendicular(l2, l1)) continue;
      ZRV2_g_node* const l3 = line_through(q, r);
      V u2;
      if (l3 == nullptr || l3->implied_fixed_direction(&u2) == 0) continue;
      // Equal legs at a right angle put QR at 45 degrees to PQ; fixed directions that say otherwise
      // leave only the degenerate triangle.
      if (std::fabs(std::fabs(cross(u1, u2)) - half_root_two) < angular_of(p)) continue;
      if (!one_class(p, q) && p->add_constraint(IDENTICAL, q, internal, nullptr, nullptr) != nullptr) result = 1;
      if (!one_class(p, r) && p->add_constraint(IDENTICAL, r, internal, nullptr, nullptr) != nullptr) result = 1;
      break;
    }
  }
  return result;
}

// ---- midpoints of fixed pairs ----

int zrv2_add_midpoint_if_free(ZRV2_g_node* p, ZRV2_g_node* q1, ZRV2_g_node* q2, ZRV2_g_node_list* unknown,
                              ZRV2_d_node_list* internal) {
  if (p == nullptr || q1 == nullptr || q2 == nullptr) return 0;
  if (one_class(q1, q2) || p->is_midpoint_of(q1, q2)) return 0;
  {
    ZRV2_auto_reset_flag mark(p);
    for (const Link& k : links_of(p, COINCIDENT)) {
      if (!is_line(k.far) || mark.is_marked(k.far)) continue;
      k.far->mark_identity_group(mark, nullptr, nullptr);
      if (zrv2_has_symmetry_between(q1, q2, k.far) != 0) return 0;
    }
  }
  ZRV2_midpoint_d_node* const made = zrv2_as_midpoint(p->new_constraint(q1, MIDPOINT, internal, q2, 0, nullptr));
  if (made == nullptr) return 0;
  zrv2_build_midpoint_star(made, unknown, internal);
  return 1;
}

int zrv2_fixed_pair_midpoints_at(ZRV2_g_node* p, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = links_of(p, DISTANCE);
  if (distances.size() < 2) return 0;
  std::vector<Link> kept;
  for (const Link& k : distances)
    if (is_member(k.d) && is_fixed_point(k.far)) kept.push_back(k);
  if (kept.size() < 2) return 0;
  // Exchange sort by group number, ascending.
  for (std::size_t a = 0; a < kept.size(); ++a)
    for (std::size_t b = a + 1; b < kept.size(); ++b)
      if (number_of(kept[b].d) < number_of(kept[a].d)) std::swap(kept[a], kept[b]);
  // P on the symmetry axis of Q1 and Q2 says |PQ1| = |PQ2|: once the midpoint holds it, the member
  // from P to Q2 repeats it and is released, so the group keeps one equation less.
  int result = 0;
  const auto midpoint = [&](const Link& first, const Link& second) {
    if (zrv2_add_midpoint_if_free(p, first.far, second.far, unknown, internal) == 0) return;
    second.d->release_with_status(PRUNED);
    result = 1;
  };
  for (std::size_t start = 0; start < kept.size();) {
    std::size_t end = start + 1;
    while (end < kept.size() && number_of(kept[end].d) == number_of(kept[start].d)) ++end;
    const std::size_t run = end - start;
    if (run == 3) {
      midpoint(kept[start + 1], kept[start + 2]);
      midpoint(kept[start], kept[start + 1]);
    } else if (run == 2) {
      midpoint(kept[start], kept[start + 1]);
    }
    start = end;
  }
  return result;
}

// ---- coincidences on a line through two points ----

int zrv2_equal_distance_coincidences_at(ZRV2_g_node* p, ZRV2_d_node_list* internal) {
  if (!is_point(p)) return 0;
  const Links distances = equality_links_of(p);
  if (distances.size() < 2) return 0;
  int result = 0;
  for (const Link& e : distances) {
    ZRV2_g_node* const q = e.far;
    if (!is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    ZRV2_g_node* const owner = group_of(e.d);
    ZRV2_equal_size* const group = owner != nullptr ? static_cast<ZRV2_equal_size*>(owner->as_equal_size()) : nullptr;
    if (l == nullptr || group == nullptr) continue;
    // The member list is walked once: its length bounds the walk whatever the links say.
    const int bound = group->member_count();
    ZRV2_hes_node* link = group->first_member_link();
    for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link)) {
      if (!link->is_active()) break;
      ZRV2_d_node* const m = link->member();
      if (m == nullptr || m == e.d) continue;
      ZRV2_g_node* const a = m->first_end_node();
      ZRV2_g_node* const b = m->second_end_node();
      ZRV2_g_node* x = nullptr;
      ZRV2_g_node* near = nullptr;
      ZRV2_g_node* far = nullptr;
      if (one_class(a, q) || one_class(b, q)) {
        x = one_class(a, q) ? b : a;
        near = q;
        far = p;
      } else if (one_class(a, p) || one_class(b, p)) {
        x = one_class(a, p) ? b : a;
        near = p;
        far = q;
      } else {
        continue;
      }
      // |near X| = |near far| on one ray from near: X and far are one point.
      if (!is_point(x) || one_class(x, far) || !lies_on(x, l) || !zrv2_same_ray_from_point(near, x, far)) continue;
      if (x->new_constraint(far, COINCIDENT, internal, nullptr, 1, nullptr) == nullptr) continue;
      // The member now joins near and far again, as e does in the same group: it repeats e.
      m->release_with_status(PRUNED);
      result = 1;
    }
  }
  return result;
}
