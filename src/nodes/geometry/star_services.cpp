#include "nodes/geometry/star_services.h"
#include "nodes/geometry/star_node.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

ZRV2_g_node* zrv2_star_first_end(ZRV2_g_node* star) {
  ZRV2_star_node* const s = zrv2_as_star(star);
  return s != nullptr ? s->first_end() : nullptr;
}

ZRV2_g_node* zrv2_star_second_end(ZRV2_g_node* star) {
  ZRV2_star_node* const s = zrv2_as_star(star);
  return s != nullptr ? s->second_end() : nullptr;
}

ZRV2_g_node* zrv2_star_other_end(ZRV2_g_node* star, ZRV2_g_node* node) {
  ZRV2_star_node* const s = zrv2_as_star(star);
  return s != nullptr ? s->other_end(node) : nullptr;
}

int zrv2_star_line_through_ends(ZRV2_g_node* star, ZRV2_g_node** line) {
  if (line != nullptr) *line = nullptr;
  ZRV2_star_node* const s = zrv2_as_star(star);
  ZRV2_g_node* const a = s != nullptr ? s->first_end() : nullptr;
  ZRV2_g_node* const b = s != nullptr ? s->second_end() : nullptr;
  if (a == nullptr || b == nullptr || a->kind() == kGKindLine) return 0;
  // A LINE coincident with the first end whose identity class holds a COINCIDENT partner of the
  // second end.
  ZRV2_g_node* const found = zrv2_common_coincident_line(a, b, nullptr, nullptr);
  if (found == nullptr) return 0;
  if (line != nullptr) *line = found;
  return 1;
}

ZRV2_d_node* zrv2_star_constraint(ZRV2_g_node* star) {
  ZRV2_star_node* const s = zrv2_as_star(star);
  return s != nullptr ? s->first_spoke : nullptr;
}

int zrv2_star_all_spokes_active(ZRV2_g_node* star) {
  ZRV2_star_node* const s = zrv2_as_star(star);
  return s != nullptr ? s->all_spokes_active() : 0;
}

ZRV2_g_node* zrv2_find_reference_node(ZRV2_g_node* /*node*/, ZRV2_g_node* /*pattern*/, double /*value*/) {
  // PROVISIONAL: pattern node kinds and their instance search are not built; no instance is found.
  return nullptr;
}

ZRV2_g_node* zrv2_find_mirror_image(ZRV2_g_node* node, ZRV2_g_node* axis, ZRV2_d_node** constraint, int axis_test) {
  if (constraint != nullptr) *constraint = nullptr;
  if (node == nullptr || axis == nullptr) return nullptr;
  ZRV2_g_node* image = nullptr;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (image != nullptr || d == nullptr || d->kind != SYMMETRY) return;
    ZRV2_g_node* const star_axis = d->star_end_forward();
    if (star_axis == nullptr || (star_axis != axis && !same_identity_class(star_axis, axis))) return;
    ZRV2_g_node* const partner = d->get_star_other_end(node);
    if (partner == nullptr) return;
    image = partner;
    if (constraint != nullptr) *constraint = d;
  });
  if (image != nullptr || axis_test == 0) return image;
  // A geometry on the axis is its own mirror image.
  ZRV2_geometry* const g = node->geometry_object();
  ZRV2_geometry* const line = axis->geometry_object();
  if (g == nullptr || line == nullptr || node->context == nullptr) return nullptr;
  return g->is_symmetric_position(g, line, node->context->linear_resolution) ? node : nullptr;
}

int ZRV2_g_node::lies_on_pattern_axis(ZRV2_g_node* pattern) {
  if (pattern == nullptr) return 0;
  const int k = kind();
  if (pattern->kind() == kGKindLinearPattern) return k == kGKindLine && same_direction_class(pattern) != 0 ? 1 : 0;
  if (pattern->kind() == kGKindCircularPattern)
    return (k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle) && same_location_class(pattern) != 0
               ? 1
               : 0;
  return 0;
}

int ZRV2_g_node::find_constraint_path(ZRV2_g_node* /*other*/, int* length) {
  if (length != nullptr) *length = 0;
  // PROVISIONAL: the pattern constraint-path search of the node kinds is not built; no path is found.
  return 0;
}
