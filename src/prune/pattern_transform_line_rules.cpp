// Position rules run from lines on linear patterns and relative transforms. Fixed points on two
// spline instances of a linear pattern at one curve parameter tie the pattern's step to its
// direction; fixed images of a line through equal relative transforms leave a star nothing to fix
// along the line. Nothing is moved.

#include <cmath>

#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_rule_steps.h"
#include "prune/recursion_budget_level.h"
#include "sets/pattern_node.h"

using namespace zrv2_position_rules;

namespace {

bool in_state_3(ZRV2_d_node* d) {
  return d != nullptr && d->star_in_state_2_or_3() != 0 && d->star_in_state_1_or_3() != 0;
}

bool one_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

// The relative transform node of a spoke: its star's third end.
ZRV2_g_node* transform_of(ZRV2_d_node* d) { return d != nullptr ? d->star_end_forward_3() : nullptr; }

using zrv2_node_reads::is_spline_node;

// Two help points stand at one curve parameter: both free with exactly equal parameters, or tied by
// one equal-parameter group.
bool same_parameter(ZRV2_p_node* a, ZRV2_p_node* b) {
  if (!a->is_fixed() && !b->is_fixed() && zrv2_p_node_parameter(a) == zrv2_p_node_parameter(b)) return true;
  return a->same_equal_parameter_group(b, 1) != 0;
}

}  // namespace

void zrv2_line_rule_pattern_spline_contacts(ZRV2_g_node* lp) {
  if (lp == nullptr || geometry_of(lp) == nullptr) return;
  const double l = lin(lp);
  const double w = ang(lp);
  zrv2_walk::for_active_links(lp->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_constraint(d, PATTERN)) return;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_g_node* const b = d->get_star_second_end();
    if (!is_spline_node(a) || !is_spline_node(b)) return;
    zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* on_a) {
      if (!is_constraint(constraint_of(on_a), COINCIDENT)) return;
      ZRV2_p_node* const pa = zrv2_find_p_node_of_link(a, on_a);
      if (pa == nullptr) return;
      zrv2_walk::for_active_links(b->end_links, [&](ZRV2_h_node* on_b) {
        // A release above may have closed this link since the walk began.
        if (!active(on_b) || !is_constraint(constraint_of(on_b), COINCIDENT)) return;
        ZRV2_p_node* const pb = zrv2_find_p_node_of_link(b, on_b);
        if (pb == nullptr || !same_parameter(pa, pb)) return;
        ZRV2_g_node* const p = far_node(on_a);
        ZRV2_g_node* const q = far_node(on_b);
        if (!is_kind(p, kGKindPoint) || !is_kind(q, kGKindPoint) || !p->is_fixed_direct() || !q->is_fixed_direct())
          return;
        const int steps = static_cast<int>(std::lround(d->pattern_value_between(a, b)));
        if (geometry_of(p) == nullptr || geometry_of(q) == nullptr) return;
        if (geometry_of(p)->is_pattern_member_image(geometry_of(q), geometry_of(lp), steps, l, w)) {
          ZRV2_stack<ZRV2_h_node> path;
          auto* const pattern = static_cast<ZRV2_pattern_node*>(lp->as_pattern_node());
          ZRV2_g_node* const direction_line = pattern != nullptr ? pattern->reference_node() : nullptr;
          if (direction_line != nullptr &&
              lp->find_relation_path_by_mask(direction_line, ZRV2_g_node::kPathDirection, &path) != 0 &&
              !path.empty()) {
            if (ZRV2_d_node* const on_path = constraint_of(path.at(0))) on_path->release_with_status(PRUNED);
          } else {
            constraint_of(on_b)->release_with_status(PRUNED);
          }
        } else {
          // Two fixed points at one parameter of two instances that are not images of each other:
          // the pattern cannot be met.
          lp->set_status(NOT_RESOLVABLE, 0);
          p->set_status(NOT_RESOLVABLE, 0);
          q->set_status(NOT_RESOLVABLE, 0);
        }
      });
    });
  });
}

ZRV2_d_node* zrv2_find_transform_witness(ZRV2_g_node* r3, ZRV2_g_node* r4, ZRV2_g_node** fixed_point,
                                         ZRV2_g_node** fixed_node) {
  if (r3 == nullptr || r4 == nullptr) return nullptr;
  const Links centres(r3, EQUAL_RELATIVE_TRANSFORM_CEN);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    ZRV2_d_node* const e = constraint_of(centres[i]);
    ZRV2_g_node* const first = e != nullptr ? e->get_star_first_end() : nullptr;
    if (!is_kind(first, kGKindPoint)) continue;
    ZRV2_g_node* fa = fixed_rep(first);
    ZRV2_g_node* eb = e->get_star_second_end();
    if (fa == nullptr) {
      fa = fixed_rep(eb);
      eb = first;
    }
    if (fa == nullptr || eb == nullptr) continue;
    const Links ends(eb, EQUAL_RELATIVE_TRANSFORM_END);
    if (ends.size() <= 1) continue;
    for (std::size_t j = 0; j < ends.size(); ++j) {
      if (transform_of(constraint_of(ends[j])) != r4) continue;
      ZRV2_g_node* const a = fixed_rep(ends[j]->star_partner());
      if (a == nullptr) continue;
      if (fixed_point != nullptr) *fixed_point = fa;
      if (fixed_node != nullptr) *fixed_node = a;
      return e;
    }
  }
  return nullptr;
}

// Two equal-relative-transform stars carry the fixed line N onto one image line through two
// transforms whose witness points lie along N: the first star has nothing left to fix across it.
void zrv2_line_rule_relative_transform_pair(ZRV2_g_node* n) {
  const ZRV2_model_statistics* const counts = counts_of(n);
  if (counts == nullptr || counts->relative_transforms <= 1) return;
  ZRV2_g_node* const nf = fixed_rep(n);
  if (geometry_of(nf) == nullptr) return;
  const V t = unit(line_direction(geometry_of(nf)));
  const double w = ang(n);
  const Links ends(nf, EQUAL_RELATIVE_TRANSFORM_END);
  if (ends.size() <= 1) return;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    ZRV2_g_node* const pi = ends[i]->star_partner();
    ZRV2_d_node* const s = constraint_of(ends[i]);
    if (pi == nullptr || pi->same_direction_class(nf) == 0 || !in_state_3(s)) continue;
    ZRV2_g_node* const r3 = transform_of(s);
    for (std::size_t j = i + 1; j < ends.size(); ++j) {
      ZRV2_d_node* const other = constraint_of(ends[j]);
      ZRV2_g_node* const r4 = transform_of(other);
      if (!one_identity(ends[j]->star_partner(), pi) || !in_state_3(other) || r4 == r3) continue;
      ZRV2_g_node* f = nullptr;
      ZRV2_g_node* g = nullptr;
      if (zrv2_find_transform_witness(r3, r4, &f, &g) == nullptr) continue;
      const V u = unit(sub(position(f), position(g)));
      if (std::fabs(cross(u, t)) <= w) {
        s->star_reduce_by_end_kind();
        break;
      }
    }
  }
}

void zrv2_line_rule_relative_transform_images(ZRV2_g_node* n) {
  const ZRV2_model_statistics* const counts = counts_of(n);
  if (counts == nullptr || counts->relative_transforms == 0) return;
  ZRV2_g_node* const nf = fixed_rep(n);
  if (geometry_of(nf) == nullptr) return;
  const V t = unit(line_direction(geometry_of(nf)));
  const Links on_line(nf, COINCIDENT);
  for (std::size_t i = 0; i < on_line.size(); ++i) {
    ZRV2_g_node* const x = far_node(on_line[i]);
    if (!is_kind(x, kGKindPoint) || fixed_rep(x) == nullptr) continue;
    ZRV2_auto_reset_flag mark(x);
    if (!zrv2_walk::usable(mark)) return;
    zrv2_reduce_image_stars(x, n, t, mark);
  }
}

void zrv2_reduce_image_stars(ZRV2_g_node* x, ZRV2_g_node* n, const ZRV2_vector_2d& t, ZRV2_flag& mark) {
  if (x == nullptr || n == nullptr) return;
  const ZRV2_recursion_budget_level level(x->dimension_system(), kImageStarLevelCost);
  if (!level.ok()) return;
  x->mark_identity_group(mark, nullptr, nullptr);
  n->mark_identity_group(mark, nullptr, nullptr);
  const Links lx(x, EQUAL_RELATIVE_TRANSFORM_END);
  const Links ln(n, EQUAL_RELATIVE_TRANSFORM_END);
  if (lx.empty() || ln.empty()) return;
  const double l = lin(x);
  for (std::size_t i = 0; i < lx.size(); ++i) {
    ZRV2_h_node* const a = lx[i];
    ZRV2_g_node* const x_image = a->star_partner();
    ZRV2_d_node* const a_spoke = constraint_of(a);
    if (x_image == nullptr || a_spoke == nullptr || mark.is_marked(x_image)) continue;
    ZRV2_g_node* const xf = fixed_rep(x_image);
    const bool x_first = one_identity(a_spoke->get_star_first_end(), x) || a_spoke->get_star_first_end() == x;
    for (std::size_t j = 0; j < ln.size(); ++j) {
      ZRV2_h_node* const b = ln[j];
      ZRV2_g_node* const n_image = b->star_partner();
      ZRV2_d_node* const b_spoke = constraint_of(b);
      if (n_image == nullptr || b_spoke == nullptr || mark.is_marked(n_image)) continue;
      if (n_image->same_direction_class(n) == 0 || b_spoke->star_in_state_1_or_3() == 0) continue;
      if (transform_of(b_spoke) != transform_of(a_spoke)) continue;
      const bool n_first = one_identity(b_spoke->get_star_first_end(), n) || b_spoke->get_star_first_end() == n;
      if (n_first != x_first) continue;
      if (xf != nullptr) {
        ZRV2_g_node* const nf = fixed_rep(n_image);
        if (geometry_of(nf) != nullptr) {
          // The image point must lie on the fixed image line; when it does not, the images part
          // and nothing further is looked at along this pair.
          if (std::fabs(cross(sub(position(xf), line_point(geometry_of(nf))), t)) > l) continue;
          b_spoke->star_reduce_by_end_kind();
        } else {
          const Links on_image(n_image, COINCIDENT);
          for (std::size_t k = 0; k < on_image.size(); ++k) {
            ZRV2_g_node* const other = far_node(on_image[k]);
            if (!is_kind(other, kGKindPoint) || one_identity(other, x_image)) continue;
            ZRV2_g_node* const u = fixed_rep(other);
            if (u == nullptr) continue;
            if (std::fabs(cross(sub(position(xf), position(u)), t)) <= l) {
              b_spoke->star_reduce_by_end_kind();
              break;
            }
          }
        }
      }
      zrv2_reduce_image_stars(x_image, n_image, t, mark);
    }
  }
}
