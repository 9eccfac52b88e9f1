// Closed-form placement by three constraints and by midpoint stars.

#include <algorithm>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/level_one_value.h"
#include "prune/star_spoke_pairs.h"
#include "resolve/resolve_record.h"
#include "sets/circle_three_fit.h"
#include "sets/closed_form_placement.h"
#include "sets/midpoint_axes.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

ZRV2_geometry* geometry_of(ZRV2_g_node* g) { return g != nullptr ? g->geometry_object() : nullptr; }

bool is_midstar_spoke(const ZRV2_d_node* d) { return d->kind == MIDSTAR_END || d->kind == MIDSTAR_CEN; }

// A link acts on the circle's centre unless the placement runs for a star set, or its owner shares
// the circle's positive identity class and the link does not reach the centre.
bool acts_on_centre(ZRV2_g_node* circle, ZRV2_h_node* link, ZRV2_g_node* star_set) {
  if (star_set != nullptr) return false;
  ZRV2_g_node* const owner = link->owner_node();
  if (owner != nullptr && owner->identity_class > 0 && owner->identity_class == circle->identity_class &&
      link->acts_on_circle_centre() == 0)
    return false;
  return true;
}

}  // namespace

// PROVISIONAL: the reduction of three point links to one or two records is not built yet, so no
// point is placed by three links.
int zrv2_resolve_point_by_three_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, ZRV2_transform_2d&,
                                      ZRV2_idimension_system*, ZRV2_manager_globals*) {
  return 0;
}

int zrv2_resolve_circle_by_three_links(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                       int solution, int follow, ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  (void)solution;
  (void)follow;
  ZRV2_geometry* const cg = geometry_of(circle);
  if (cg == nullptr || l1 == nullptr || l2 == nullptr || l3 == nullptr) return 0;
  if (cg->kind() != CIRCLE && cg->kind() != FIXED_RADIUS_CIRCLE) return 0;
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  ZRV2_d_node* d[3];
  ZRV2_geometry* far[3];
  int ref[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = constraint_of(links[i]);
    far[i] = geometry_of(far_node(links[i]));
    if (d[i] == nullptr || far[i] == nullptr) return 0;
    ref[i] = far[i]->reference_kind();
  }
  // PROVISIONAL: the help-point (PARAMETER_VALUE) and midpoint-star forms are not built.
  if (d[2]->kind == PARAMETER_VALUE) return 0;
  for (int i = 0; i < 3; ++i)
    if (is_midstar_spoke(d[i])) return 0;
  // Frame-like geometry with a non-point partner goes to the numerical fallback.
  int frames = 0;
  int non_points = 0;
  for (int i = 0; i < 3; ++i) {
    frames += ref[i] == 3 ? 1 : 0;
    non_points += ref[i] != 0 ? 1 : 0;
  }
  // PROVISIONAL: the local numerical solve of the fallback is not built; no placement.
  if (frames > 0 && non_points > 1) return 0;
  int key = 0;
  bool centre[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] = acts_on_centre(circle, links[i], star_set);
    if (frames > 0) {
      if (ref[i] == 3) key = 64 + i;
    } else {
      if (ref[i] == 1) key += 4 >> i;
      if (centre[i]) key += 8 << i;
    }
  }
  ZRV2_resolve_record r[3] = {{cg, far[0], nullptr}, {cg, far[1], nullptr}, {cg, far[2], nullptr}};
  for (int i = 0; i < 3; ++i) {
    if (zrv2_dimension_side_record(links[i], &r[i], 1) == 0) return 0;
    r[i].geometry_a = cg;
    r[i].geometry_b = far[i];
  }
  int result = 0;
  if (key >= 0 && key <= 7) {
    const int lines = (ref[0] == 1) + (ref[1] == 1) + (ref[2] == 1);
    // Points first.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int x, int y) { return ref[x] < ref[y]; });
    ZRV2_resolve_record& a = r[order[0]];
    ZRV2_resolve_record& b = r[order[1]];
    ZRV2_resolve_record& c = r[order[2]];
    if (lines == 0) result = zrv2_circle_fit_ppp(a, b, c, out);
    else if (lines == 1) result = zrv2_circle_fit_ppl(a, b, c, out);
    else if (lines == 2) result = zrv2_circle_fit_pll(a, b, c, out);
    else result = zrv2_circle_fit_lll(a, b, c, out);
  }
  const int centre_links = centre[0] + centre[1] + centre[2];
  if (frames == 0 && centre_links == 1) {
    // Two curve links (points first), the centre link last.
    int curve[2];
    int n = 0;
    int c = 0;
    for (int i = 0; i < 3; ++i) {
      if (centre[i]) c = i;
      else curve[n++] = i;
    }
    if (ref[curve[0]] > ref[curve[1]]) std::swap(curve[0], curve[1]);
    if (ref[curve[0]] == 0 && ref[curve[1]] == 0) result = zrv2_circle_fit_pp_centre(r[curve[0]], r[curve[1]], r[c], out);
    // PROVISIONAL: a centre link with a line among the curve links is not fitted.
  }
  // PROVISIONAL: two centre links (24 to 55) and frame-like curves (64 to 66) have no fit yet.
  if (result == 0) return 0;
  for (int i = 0; i < 3; ++i) result = std::min(result, d[i]->variable_state());
  return result;
}

// PROVISIONAL: the ellipse three-link placement is not built.
int zrv2_resolve_ellipse_by_three_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_transform_2d&) {
  return 0;
}
int zrv2_resolve_point_by_two_midpoint_stars(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node* l4,
                                             ZRV2_transform_2d& out) {
  ZRV2_h_node* const links[4] = {l1, l2, l3, l4};
  for (ZRV2_h_node* link : links)
    if (link == nullptr || constraint_of(link) == nullptr) return 0;
  ZRV2_h_node* pairs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!zrv2_match_star_spokes(links, pairs)) return 0;
  ZRV2_g_node* const moved = l1->owner_node();
  ZRV2_geometry* const g = geometry_of(moved);
  if (g == nullptr) return 0;
  const int w = moved->solution_choice;
  int result = zrv2_place_on_two_symmetry_axes(g, geometry_of(far_node(pairs[0])), geometry_of(far_node(pairs[1])),
                                               w & 0xF, geometry_of(far_node(pairs[2])),
                                               geometry_of(far_node(pairs[3])), (w >> 4) & 0xF, out);
  if (result == 0) return 0;
  for (ZRV2_h_node* link : links) result = std::min(result, constraint_of(link)->variable_state());
  return result;
}
// PROVISIONAL: the resolved-set placements of the set resolvers are not built.
int zrv2_resolved_set_place_three(int, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, int, ZRV2_g_node*,
                                  ZRV2_transform_2d&) {
  return 0;
}
