// Contacts of a spline mirrored onto its mirror image. Two splines of one definition mirrored about
// an axis run with the same parameter at mirrored points, so a tangency or coincidence of the one at
// some parameter, mirrored through the symmetries of the other geometry, is met by the image at the
// same parameter: the image contact is implied.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/analysis/curve_mirror_pair.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/p_node.h"
#include "prune/axis_symmetry_heap.h"
#include "prune/symmetry_chain_steps.h"
#include "splines/spline_definition.h"

using namespace zrv2_symmetry_chain_steps;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Answers of the spline definition test: different definitions, and agreement with the parameter
// running the other way.
constexpr int kDefinitionsDiffer = 0;
constexpr int kDefinitionsReversed = 2;

bool contact_kind(ZRV2_g_node* n) {
  return is_kind(n, kGKindPoint) || is_kind(n, kGKindLine) || zrv2_pattern_rules::is_circle_kind(n) ||
         (n != nullptr && zrv2_is_curve_node(n) != 0);
}

bool defining_child(ZRV2_g_node* spline, ZRV2_g_node* n) {
  int index = -1;
  return spline->get_child_index(n, &index) != 0 && index >= 0;
}

ZRV2_help_point* help_point_of(ZRV2_d_node* d, ZRV2_g_node* g) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return data != nullptr && geometry != nullptr ? data->help_point_on(geometry) : nullptr;
}

}  // namespace

int zrv2_mirrored_tangent_parameters_coincide(ZRV2_geometry* g, ZRV2_geometry* g2, const ZRV2_help_point* p1,
                                              const ZRV2_help_point* p2) {
  if (g == nullptr || g2 == nullptr || p1 == nullptr || p2 == nullptr) return 1;
  std::unique_ptr<ZRV2_help_point> on_g2(g2->create_help_point_impl(1));
  std::unique_ptr<ZRV2_help_point> on_g(g->create_help_point_impl(1));
  if (on_g == nullptr || on_g2 == nullptr) return 1;
  if (g->locate_tangent_help_points(g2, p1, nullptr, on_g.get(), on_g2.get()) == 0) return 1;
  const double a = on_g->parameter(g->solve_state, 1);
  if (g->locate_tangent_help_points(g2, p2, nullptr, on_g.get(), on_g2.get()) == 0) return 1;
  const double b = on_g->parameter(g->solve_state, 1);
  return g->parameters_coincide(a, b) ? 1 : 0;
}

void zrv2_prune_spline_mirror_contacts(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  if (x == nullptr || y == nullptr || axis == nullptr) return;
  ZRV2_g_node* sx = x;
  ZRV2_g_node* sy = y;
  const bool offsets = x->as_spline_g_node() == nullptr;
  if (offsets) {
    sx = x->get_offset_base();
    sy = y->get_offset_base();
  }
  const int definition = zrv2_spline_same_definition(sx, sy);
  if (definition == kDefinitionsDiffer || definition == kDefinitionsReversed) return;
  if (offsets && !zrv2_offset_start_mirrored(sx->geometry_object(), x->geometry_object(), sy->geometry_object(),
                                             y->geometry_object(), axis->geometry_object()))
    return;
  ZRV2_geometry* const curve = x->geometry_object();
  if (curve == nullptr) return;
  ZRV2_stack<ZRV2_h_node> cluster;
  zrv2_collect_cluster_constraints(x, cluster);
  for (ZRV2_h_node* link : in_order(cluster)) {
    ZRV2_d_node* const e = constraint_of(link);
    ZRV2_g_node* const n = far_node(link);
    if (e == nullptr || (e->kind != TANGENT && e->kind != COINCIDENT)) continue;
    if (!contact_kind(n) || one_class(n, x) || one_class(n, y) || defining_child(x, n)) continue;
    // N must have an image through a symmetry: a geometry on the axis (its own image) is left.
    ZRV2_d_node* image_spoke = nullptr;
    ZRV2_g_node* const m = zrv2_find_mirror_image(n, axis, 1, &image_spoke);
    if (m == nullptr || image_spoke == nullptr || one_class(m, x) || one_class(m, y)) continue;
    ZRV2_g_node* const gx = link->owner_node();
    ZRV2_p_node* const he = zrv2_find_p_node(gx, e);
    for (ZRV2_h_node* at_m : links_of(m, e->kind)) {
      ZRV2_d_node* const h = constraint_of(at_m);
      ZRV2_g_node* const at_y = far_node(at_m);
      if (h == nullptr || !one_class(at_y, y)) continue;
      ZRV2_p_node* const hh = zrv2_find_p_node(at_y, h);
      const bool both_free = he != nullptr && hh != nullptr && !he->is_fixed() && !hh->is_fixed();
      if (both_free) {
        if (std::fabs(zrv2_p_node_parameter(he) - zrv2_p_node_parameter(hh)) <= curve->parameter_tolerance())
          h->release_with_status(PRUNED);
        continue;
      }
      if (hh != nullptr && hh->fixing_constraint() != nullptr) continue;
      ZRV2_g_node* const gm = at_m->owner_node();
      ZRV2_help_point* const p1 = help_point_of(e, gx);
      ZRV2_help_point* const p2 = help_point_of(h, at_y);
      if (zrv2_mirrored_tangent_parameters_coincide(gx->geometry_object(), n->geometry_object(), p1, p2) != 0 &&
          zrv2_mirrored_tangent_parameters_coincide(at_y->geometry_object(), gm->geometry_object(), p1, p2) != 0)
        h->release_with_status(PRUNED);
    }
  }
}
