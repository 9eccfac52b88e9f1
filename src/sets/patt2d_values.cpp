/*
 * Finds the two step values of a two-dimensional pattern, from dimensions or from positions. One
 * path works out how many steps an instance distance spans and replaces one or two such distances
 * by value nodes on the pattern. Another marks the pattern and its values resolved, after pruning
 * equal rigid values so that they do not count as a conflict. The estimate stands apart: it solves
 * the relations at the current positions for candidate steps and stores one chosen value per
 * direction in the geometry.
 */
#include "sets/patt2d_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_setup.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/pattern_value.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

constexpr std::uint32_t kTurnedIntoValue = kPatt2dTurnedIntoValue;
constexpr std::uint32_t kRigidValue = ZRV2_r_node::kInactiveKind;  // r_node flag 4: made from a rigid dimension

double linear_resolution(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_resolution(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
double relative_tolerance(ZRV2_g_node* g) { return zrv2_relative_tolerance(g != nullptr ? g->context : nullptr); }

using zrv2_node_reads::geometry_of;

void values_through_transform(ZRV2_g_node* pattern, double* a, double* b) {
  *a = 0.0;
  *b = 0.0;
  if (ZRV2_geometry* const geo = geometry_of(pattern)) geo->patt2d_values(*a, *b, 1);
}

V reference_direction(ZRV2_g_node* g) {
  V d(0.0, 0.0);
  if (ZRV2_geometry* const geo = geometry_of(g)) geo->reference_direction(d, 1);
  return d;
}

V reference_point(ZRV2_g_node* g) {
  V p(0.0, 0.0);
  if (ZRV2_geometry* const geo = geometry_of(g)) geo->reference_point(p, 1);
  return p;
}

V line_point(ZRV2_g_node* g) {
  V p(0.0, 0.0);
  if (ZRV2_geometry* const geo = geometry_of(g)) geo->line_point(p, 1);
  return p;
}

V line_direction(ZRV2_g_node* g) {
  V d(0.0, 0.0);
  if (ZRV2_geometry* const geo = geometry_of(g)) geo->line_direction(d, 1);
  return d;
}

using zrv2_vec::minus;
using zrv2_vec::scaled;

bool has_active_value_of_kind_28_29(ZRV2_patt2d_g_node* p) {
  bool found = false;
  p->for_each_value_node(true, [&found](ZRV2_r_node* r) {
    if (r->kind == PATT2D_VALUE_1 || r->kind == PATT2D_VALUE_2) found = true;
  });
  return found;
}

// One relation of the estimate: its source, instance and multipliers.
struct relation_entry {
  ZRV2_g_node* source;
  ZRV2_g_node* instance;
  int m;
  int n;
};

// Takes the relation whose two reference points have the smallest sum of x, so the choice follows
// the geometry first and the list order only on a tie. Returns -1 for an empty list.
int pick_reference_relation(const std::vector<relation_entry>& list) {
  int best = -1;
  double best_x = 0.0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double x = reference_point(list[i].source).x + reference_point(list[i].instance).x;
    if (best < 0 || x < best_x) {
      best = static_cast<int>(i);
      best_x = x;
    }
  }
  return best;
}

// How far k unit steps along dir move a line of direction u sideways, with sign; 0 when dir runs
// along the line.
double dim(double k, const V& dir, const V& u) { return V::cross(scaled(dir, k), u); }

// Both values from the reference point relation alone: its offset along the first direction over
// the combined multiplier. Fails for an empty list, and for a zero combined multiplier (instances
// that the pattern would put on their source give no step to measure).
bool zrv2_patt2d_estimate_from_point_distance(const std::vector<relation_entry>& points, const V& dir_a, const V& dir_b,
                                              ZRV2_geometry* geo) {
  const int rp = pick_reference_relation(points);
  if (rp < 0) return false;
  const relation_entry& ep = points[static_cast<std::size_t>(rp)];
  // One equation cannot give two unknowns, so both steps are taken as equal. With m 2, n 1 and an
  // offset of 12 the divisor is 3 and both values are 4; for opposed directions s is -1, the
  // divisor 1 and both values 12.
  const double s = V::dot(dir_a, dir_b) > 0.0 ? 1.0 : -1.0;
  const double x = V::dot(minus(reference_point(ep.instance), reference_point(ep.source)), dir_a);
  const double divisor = s * ep.n + ep.m;
  if (divisor == 0.0) return false;
  geo->set_patt2d_values(x / divisor, x / divisor);
  return true;
}

}  // namespace

// ======================= values from distances =======================

int zrv2_patt2d_find_instance_distances(ZRV2_g_node* pattern, int* ma, int* na, int* mb, int* nb, ZRV2_d_node** first,
                                        ZRV2_d_node** second) {
  *ma = *na = *mb = *nb = 0;
  *first = *second = nullptr;
  // The multipliers returned count the lattice steps from a spoke's instance b to the far node y
  // of a distance, both placed relative to the same source a. The search ends at the second
  // distance independent of the first; with only one found, mb, nb and second stay zero.
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr) return 0;
  const double ang = angular_resolution(p);
  int found = 0;
  ZRV2_stack<ZRV2_h_node> spokes;
  p->collect_constraints_of_kind(PATT2D_INT, spokes);
  for (std::size_t i = spokes.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = constraint_of(spokes.at(i));
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_spoke(spoke);
    ZRV2_g_node* const a = zrv2_patt2d_spoke_source(spoke);
    ZRV2_g_node* const b = zrv2_patt2d_spoke_instance(spoke);
    if (relation == nullptr || a == nullptr || b == nullptr) continue;
    const int k = b->kind();
    // A distance between lines measures a step only when the lines stand across a pattern
    // direction, hence the extra test on the source line.
    const bool qualifies = k == kGKindPoint || k == kGKindCircle ||
                           (k == kGKindLine && (a->opposite_direction_class(p->first_reference) != 0 ||
                                                a->opposite_direction_class(p->second_reference) != 0));
    if (!qualifies) continue;
    int m_b = 0, n_b = 0;
    relation->own_multipliers(&m_b, &n_b);
    ZRV2_stack<ZRV2_h_node> distances;
    b->collect_constraints_of_kind(DISTANCE, distances);
    for (std::size_t j = distances.count(); j-- > 0;) {
      ZRV2_h_node* const link = distances.at(j);
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const y = far_node(link);
      if (d == nullptr || y == nullptr || y->kind() != k) continue;
      // A chosen distance is released later, so one with a variable link or in an equal group is
      // left alone.
      if (d->variable_link != nullptr || d->get_equal_group_node() != nullptr) continue;
      // A distance between help points equals the centre spacing only if both lie on the same side
      // of their centres. Circles of radius 2 with centres 10 apart have right-hand points 10
      // apart but facing points 6 apart; the dot product of the radial directions rejects the
      // second case.
      if (k == kGKindCircle) {
        ZRV2_dimension_data* const data = d->dimension_data();
        ZRV2_geometry* const gb = geometry_of(b);
        ZRV2_geometry* const gy = geometry_of(y);
        if (data == nullptr || gb == nullptr || gy == nullptr) continue;
        if (data->has_help_point_on(gb) == 0 || data->has_help_point_on(gy) == 0) continue;
        V hb, hy, cb, cy;
        data->help_point_position_on(hb, gb);
        data->help_point_position_on(hy, gy);
        gb->circle_center(cb, 1);
        gy->circle_center(cy, 1);
        V ub = minus(hb, cb), uy = minus(hy, cy);
        const double lb = std::hypot(ub.x, ub.y), ly = std::hypot(uy.x, uy.y);
        if (!(lb > 0.0) || !(ly > 0.0)) continue;
        if (V::dot(scaled(ub, 1.0 / lb), scaled(uy, 1.0 / ly)) < ang) continue;
      }
      int pm = 0, pn = 0;
      // The source itself sits at (0, 0). For other nodes the multipliers come for the pair (y, a)
      // and are negated to count from a. With b at (1, 0) and y at (3, 0) the distance spans (2,
      // 0).
      if (!zrv2_patt2d_match(y, a)) {
        int dm = 0, dn = 0;
        if (!zrv2_patt2d_relation_multipliers(y, a, p, &dm, &dn)) continue;
        pm = -dm;
        pn = -dn;
      }
      const int m = pm - m_b;
      const int n = pn - n_b;
      if (found == 0) {
        *ma = m;
        *na = n;
        *first = d;
        found = 1;
        continue;
      }
      // Compares the ratios |m / n| without dividing, in 64 bits to give the products room. After
      // (1, 1), both (2, 2) and (1, -1) are skipped, because the paired formula sees only squares
      // and would get determinant 0; (2, 1) gives 4 against 1 and is taken.
      const long long lhs = 1LL * m * m * (*na) * (*na);
      const long long rhs = 1LL * (*ma) * (*ma) * n * n;
      if (lhs == rhs) continue;
      *mb = m;
      *nb = n;
      *second = d;
      return 2;
    }
  }
  return found;
}

void zrv2_patt2d_add_int_value(ZRV2_g_node* pattern, ZRV2_node_list* r_list, int m, int n, ZRV2_d_node* distance) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr || r_list == nullptr || distance == nullptr) return;
  // Both multipliers 0 (two instances at one lattice position) give no value; both non-zero need a
  // pair of distances.
  if ((m != 0 && n != 0) || (m == 0 && n == 0)) return;
  // 1.
  distance->release_with_status(PRUNED);
  // Erasing the distance later looks for dependent values only if this flag is set.
  distance->d_flags |= kTurnedIntoValue;
  // 2-3.
  double va = 0.0, vb = 0.0;
  values_through_transform(p, &va, &vb);
  int kind = PATT2D_VALUE_2;
  int k = n;
  // The sign of k puts the value on the side where the pattern lies now, taking the distance as
  // positive. With n -2 and a current value of 5 the product is -10 and k becomes 2; with n 2 and
  // -5 it becomes -2, so the value stays negative.
  double test = k * vb;
  if (n == 0) {
    kind = PATT2D_VALUE_1;
    k = m;
    test = k * va;
  }
  if (test < 0.0) k = -k;
  // 4.
  auto* const r = new ZRV2_int_patt_val_r_node(p, distance, r_list, k, kind);
  if (distance->test_flag(ZRV2_d_node::kRigidDimension)) r->r_flags |= kRigidValue;
}

void zrv2_patt2d_add_paired_values(ZRV2_g_node* pattern, ZRV2_node_list* r_list, int ma, int na, int mb, int nb,
                                   ZRV2_d_node* first, ZRV2_d_node* second) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr || r_list == nullptr || first == nullptr || second == nullptr) return;
  const double da = first->required_value();
  const double db = second->required_value();
  // 1.
  for (ZRV2_d_node* d : {first, second}) {
    d->release_with_status(PRUNED);
    d->d_flags |= kTurnedIntoValue;
  }
  // 2.
  const int ma2 = ma * ma, na2 = na * na, mb2 = mb * mb, nb2 = nb * nb;
  // With perpendicular directions and steps A and B, da^2 = ma^2 A^2 + na^2 B^2 and db^2 = mb^2
  // A^2 + nb^2 B^2; this is the determinant of that system. For (1, 1) and (2, 1) with da^2 = 25
  // and db^2 = 52 it is -3, so A^2 = (25 - 52) / -3 = 9 and B^2 = (52 - 100) / -3 = 16.
  const int det = ma2 * nb2 - na2 * mb2;
  if (det == 0) return;
  // 3.
  if ((nb2 * da * da - na2 * db * db) / det < 0.0 || (ma2 * db * db - mb2 * da * da) / det < 0.0) return;
  // 4-5.
  double va = 0.0, vb = 0.0;
  values_through_transform(p, &va, &vb);
  // The root gives only a size, so the sign comes from the current value, with 0 counting as
  // negative. The coefficient of da^2 goes first, then that of db^2.
  auto* const r1 =
      new ZRV2_paired_int_patt_val(p, first, second, r_list, nb2, -na2, det, va > 0.0 ? 1 : -1, PATT2D_VALUE_1);
  r1->reset_for_evaluation(0);
  auto* const r2 =
      new ZRV2_paired_int_patt_val(p, first, second, r_list, -mb2, ma2, det, vb > 0.0 ? 1 : -1, PATT2D_VALUE_2);
  r2->reset_for_evaluation(0);
}

bool zrv2_patt2d_directions_perpendicular(ZRV2_g_node* pattern) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr || p->first_reference == nullptr || p->second_reference == nullptr) return false;
  if (p->first_reference->opposite_direction_class(p->second_reference) != 0) return true;
  // If the direction class does not settle it, fixed geometry tied to the references by identities
  // can still show the right angle; unless both sides have some, the answer is no.
  ZRV2_g_node* const f1 = p->first_reference->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_g_node* const f2 = p->second_reference->find_fixed_through_identities(nullptr, nullptr);
  if (f1 == nullptr || f2 == nullptr) return false;
  return std::fabs(V::dot(line_direction(f1), line_direction(f2))) < angular_resolution(p);
}

void zrv2_patt2d_values_from_distances(ZRV2_node_list* unknown, ZRV2_node_list* r_list) {
  if (unknown == nullptr || unknown->head == nullptr) return;
  ZRV2_stack<ZRV2_g_node> patterns;
  ZRV2_node* node = unknown->head;
  do {
    ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(node);
    if (ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(g)) patterns.push(p);
    node = node->next;
  } while (node != nullptr && node != unknown->head);
  for (std::size_t i = patterns.count(); i-- > 0;) {
    ZRV2_patt2d_g_node* const p = static_cast<ZRV2_patt2d_g_node*>(patterns.at(i));
    if (has_active_value_of_kind_28_29(p)) continue;
    int ma = 0, na = 0, mb = 0, nb = 0;
    ZRV2_d_node* da = nullptr;
    ZRV2_d_node* db = nullptr;
    const int count = zrv2_patt2d_find_instance_distances(p, &ma, &na, &mb, &nb, &da, &db);
    // A single distance helps only if it spans one direction; for (2, 1) the call returns before
    // it touches the distance.
    if (count == 1) {
      zrv2_patt2d_add_int_value(p, r_list, ma, na, da);
    } else if (count == 2) {
      // When the two distances run along different directions, each gives one step by plain
      // division and the angle between the directions does not matter. Other combinations rest on
      // Pythagoras, so without perpendicular directions both distances stay as they are.
      if (ma == 0 && nb == 0) {
        zrv2_patt2d_add_int_value(p, r_list, 0, na, da);
        zrv2_patt2d_add_int_value(p, r_list, mb, 0, db);
      } else if (na == 0 && mb == 0) {
        zrv2_patt2d_add_int_value(p, r_list, ma, 0, da);
        zrv2_patt2d_add_int_value(p, r_list, 0, nb, db);
      } else if (zrv2_patt2d_directions_perpendicular(p)) {
        zrv2_patt2d_add_paired_values(p, r_list, ma, na, mb, nb, da, db);
      }
    }
  }
}

// ======================= pre-resolution =======================

void zrv2_patt2d_prune_duplicate_values(ZRV2_g_node* pattern) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr) return;
  const double lin = linear_resolution(p);
  for (int group = 0; group < 2; ++group) {
    auto in_group = [group](ZRV2_r_node* r) {
      return (r->r_flags & kRigidValue) != 0 && ((r->kind == PATT2D_VALUE_1) == (group == 0));
    };
    ZRV2_r_node* first = nullptr;
    double reference = 0.0;
    bool all_agree = true;
    int flagged = 0;
    p->for_each_value_node(true, [&](ZRV2_r_node* r) {
      if (!in_group(r)) return;
      ++flagged;
      if (first == nullptr) {
        first = r;
        reference = r->required_value();
      } else if (!(std::fabs(r->required_value() - reference) < lin)) {
        all_agree = false;
      }
    });
    // All or nothing: rigid values 10, 10, 10 leave one, while 10, 10, 12 all stay, so that
    // zrv2_patt2d_pre_resolve_node still counts the contradiction.
    if (!all_agree || flagged < 2) continue;
    // The release waits until the walk is over, because it can change the links being walked.
    ZRV2_stack<ZRV2_r_node> duplicates;
    p->for_each_value_node(true, [&](ZRV2_r_node* r) {
      if (in_group(r) && r != first) duplicates.push(r);
    });
    for (std::size_t i = duplicates.count(); i-- > 0;) {
      ZRV2_r_node* const r = duplicates.at(i);
      r->release_with_status(PRUNED);
      r->set_status(PRUNED, 0);
    }
  }
}

void zrv2_patt2d_pre_resolve_node(ZRV2_g_node* pattern) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  if (p == nullptr) return;
  // 1.
  zrv2_pre_resolve_g_node(p);
  // 2.
  if (p->r_links == nullptr) return;
  // Has to come before the counts below, or equal rigid values would be taken for a conflict.
  zrv2_patt2d_prune_duplicate_values(p);
  int first_count = 0, second_count = 0;
  p->for_each_value_node(true, [&](ZRV2_r_node* r) { ++(r->kind == PATT2D_VALUE_1 ? first_count : second_count); });
  p->for_each_value_node(true, [&](ZRV2_r_node* r) {
    const int count = r->kind == PATT2D_VALUE_1 ? first_count : second_count;
    // Two or more values left for one direction all become NOT_RESOLVABLE, even equal ones when
    // not all of them are rigid.
    r->set_status(count >= 2 ? NOT_RESOLVABLE : RESOLVED, 0);
  });
}

// ======================= estimates from positions =======================

void zrv2_patt2d_estimate_values(ZRV2_patt2d_g_node* p) {
  ZRV2_geometry* const geo = geometry_of(p);
  if (p == nullptr || geo == nullptr) return;
  const double lin = linear_resolution(p);
  const double ang = angular_resolution(p);
  const double eps = relative_tolerance(p);
  // 1.
  std::vector<relation_entry> points, lines_one_zero, lines_other;
  int link_count = 0;
  zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) {
    ++link_count;
    ZRV2_d_node* const spoke = constraint_of(link);
    if (spoke == nullptr || spoke->as_patt2d_int_d_node() == nullptr) return;
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_spoke(spoke);
    ZRV2_g_node* const a = zrv2_patt2d_spoke_source(spoke);
    ZRV2_g_node* const b = zrv2_patt2d_spoke_instance(spoke);
    if (relation == nullptr || a == nullptr || b == nullptr) return;
    relation_entry e{a, b, 0, 0};
    relation->own_multipliers(&e.m, &e.n);
    // A point relation gives two equations, a line relation only one. A line with exactly one zero
    // multiplier fixes a step on its own; the others need a partner.
    if (a->kind() != kGKindLine) points.push_back(e);
    else if ((e.m == 0) != (e.n == 0)) lines_one_zero.push_back(e);
    else lines_other.push_back(e);
  });
  // 2.
  if (points.empty() && lines_one_zero.empty() && lines_other.empty()) {
    geo->set_patt2d_values(0.0, 0.0);
    return;
  }
  // 3.
  std::vector<double> va, vb;
  va.reserve(static_cast<std::size_t>(link_count));
  vb.reserve(static_cast<std::size_t>(link_count));
  const V dir_a = reference_direction(p->first_reference);
  const V dir_b = reference_direction(p->second_reference);
  // 4.
  const double t = V::cross(dir_a, dir_b);
  if (std::fabs(t) >= ang) {
    for (const relation_entry& e : points) {
      const V q = minus(reference_point(e.instance), reference_point(e.source));
      if (e.m != 0) va.push_back(V::cross(q, dir_b) / (e.m * t));
      if (e.n != 0) vb.push_back(V::cross(dir_a, q) / (e.n * t));
    }
  } else if (!points.empty()) {
    // Nearly parallel directions: pairs of relations with independent multipliers.
    const double s = V::dot(dir_a, dir_b) > 0.0 ? 1.0 : -1.0;
    const int r = pick_reference_relation(points);
    const relation_entry& er = points[static_cast<std::size_t>(r)];
    // Only the offset along dir_a counts here: f = m A + s n B, so two relations are needed. With
    // s 1, a reference (1, 0) at 3 and another (1, 1) at 7, k is 1, A is 3 and B is 7 - 3 = 4.
    // Proportional multipliers give k 0 and are skipped.
    const double f = V::dot(minus(reference_point(er.instance), reference_point(er.source)), dir_a);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (static_cast<int>(i) == r) continue;
      const relation_entry& ei = points[i];
      const double big_f = V::dot(minus(reference_point(ei.instance), reference_point(ei.source)), dir_a);
      const double k = static_cast<double>(ei.n) * er.m - static_cast<double>(ei.m) * er.n;
      if (std::fabs(k) < eps) continue;
      va.push_back((ei.n * f - er.n * big_f) / k);
      vb.push_back(s * (er.m * big_f - ei.m * f) / k);
    }
  }
  // 5.
  for (const relation_entry& e : lines_one_zero) {
    const V u = line_direction(e.source);
    // Crossing with the line direction cancels any shift along the line, so it does not matter
    // which point of a line is used. For u (1, 0), dir_b (0, 1), n 2 and offset (5, 6), j is -6, w
    // is -2 and the step 3.
    const double j = V::cross(minus(line_point(e.instance), line_point(e.source)), u);
    if (e.m == 0) {
      const double w = dim(e.n, dir_b, u);
      if (std::fabs(w) > eps) vb.push_back(j / w);
    } else {
      const double w = dim(e.m, dir_a, u);
      if (std::fabs(w) > eps) va.push_back(j / w);
    }
  }
  // 6.
  const int r = pick_reference_relation(lines_other);
  double jr = 0.0;
  V ur(0.0, 0.0);
  if (r >= 0) {
    const relation_entry& er = lines_other[static_cast<std::size_t>(r)];
    ur = line_direction(er.source);
    jr = V::cross(minus(line_point(er.instance), line_point(er.source)), ur);
    const double ar = dim(er.m, dir_a, ur);
    const double br = dim(er.n, dir_b, ur);
    for (std::size_t i = 0; i < lines_other.size(); ++i) {
      if (static_cast<int>(i) == r) continue;
      const relation_entry& ei = lines_other[i];
      const V ui = line_direction(ei.source);
      const double ji = V::cross(minus(line_point(ei.instance), line_point(ei.source)), ui);
      const double ai = dim(ei.m, dir_a, ui);
      const double bi = dim(ei.n, dir_b, ui);
      const double x = bi * ar - ai * br;
      // Near zero when both equations say the same, for instance for parallel lines with
      // proportional multipliers.
      if (std::fabs(x) < eps) continue;
      va.push_back((bi * jr - ji * br) / x);
      vb.push_back((ji * ar - ai * jr) / x);
    }
  }
  // 7.
  if (va.empty() && vb.empty()) {
    // From the reference line relation alone.
    if (r >= 0) {
      const relation_entry& er = lines_other[static_cast<std::size_t>(r)];
      // With no pair to solve, both steps are assumed equal, so the line's offset is divided by
      // the sum of its two contributions.
      const double w = dim(er.m, dir_a, ur) + dim(er.n, dir_b, ur);
      if (!(std::fabs(w) < ang)) {
        geo->set_patt2d_values(jr / w, jr / w);
        return;
      }
    }
    if (zrv2_patt2d_estimate_from_point_distance(points, dir_a, dir_b, geo)) return;
    geo->set_patt2d_values(0.0, 0.0);
    return;
  }
  // One list may still be empty here, when the relations tell something about one direction only;
  // the chooser then gets a count of 0.
  geo->set_patt2d_values(zrv2_choose_cluster_value(static_cast<int>(va.size()), va.data(), lin),
                         zrv2_choose_cluster_value(static_cast<int>(vb.size()), vb.data(), lin));
}
