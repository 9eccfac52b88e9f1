// Small geometry-node services the search visitors ask: mode level, candidate tests of
// the scalable and affine set searches, and the node a partial copy stands for.

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "nodes/scale_candidate.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A pattern holds the geometry its steps are taken from (the direction of a linear pattern, the
// centre of a circular one); the pattern is attached to that geometry.
bool held_by_pattern(ZRV2_g_node* g) {
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = g->attached_node(i);
    if (attached == nullptr) return false;
    if (attached->as_pattern_node() == nullptr) continue;
    ZRV2_g_node* const hub = attached->as_pin_hub();
    if (hub != nullptr && static_cast<ZRV2_pin_hub*>(hub)->reference_node() == g) return true;
  }
}

}  // namespace

void ZRV2_g_node::lower_mode_level(int mode_level) { lower_change_state(mode_level); }

int ZRV2_g_node::is_scalable_candidate() {
  if (is_fixed_or_frozen() != 0 || status == NOT_RESOLVABLE || containing_set(0) != nullptr) return 0;
  if (held_by_pattern(this)) return 0;
  return zrv2_is_scalable_search_kind(kind()) ? 1 : 0;
}

int ZRV2_g_node::is_affine_candidate() {
  if (is_fixed_or_frozen() != 0 || status == NOT_RESOLVABLE || containing_set(0) != nullptr) return 0;
  return zrv2_is_affine_search_kind(kind()) ? 1 : 0;
}

namespace {

bool outside_set_searches(ZRV2_g_node* g) {
  const bool public_anchored = !zrv2_is_internal_kind(g->kind()) && g->is_fixed_or_frozen() != 0;
  return public_anchored || g->status == NOT_RESOLVABLE || g->containing_set(0) != nullptr;
}

}  // namespace

int ZRV2_g_node::affine_search_candidate() {
  if (outside_set_searches(this)) return 0;
  return zrv2_is_affine_search_kind(kind()) ? 1 : 0;
}

int ZRV2_g_node::scalable_search_candidate() {
  if (outside_set_searches(this) || on_hxb_loop()) return 0;
  return zrv2_is_scalable_search_kind(kind()) ? 1 : 0;
}

ZRV2_g_node* ZRV2_g_node::partial_copy_source() { return get_base_node(); }

// ---- Constraint and value-node services ----

int ZRV2_d_node::translation_keeps(const ZRV2_vector_2d& translation) {
  ZRV2_g_node* line = nullptr;
  for (ZRV2_g_node* const end : {first_end_node(), second_end_node()})
    if (line == nullptr && end != nullptr && end->kind() == kGKindLine) line = end;
  if (line == nullptr) return 0;
  if (is_angular() != 0) return 1;
  ZRV2_geometry* const geometry = line->geometry_object();
  const double length = std::hypot(translation.x, translation.y);
  if (geometry == nullptr || length == 0.0) return 1;
  ZRV2_vector_2d u;
  geometry->line_direction(u, 1);
  const double u_length = std::hypot(u.x, u.y);
  if (u_length == 0.0) return 0;
  const double cross = (translation.x * u.y - translation.y * u.x) / (length * u_length);
  const double angular = zrv2_angular_resolution(line->context);
  return std::fabs(cross) < angular ? 1 : 0;
}

int ZRV2_d_node::is_renormalise_within_set() { return is_renormalise() != 0 && is_within_one_set() != 0 ? 1 : 0; }

int ZRV2_v_node::is_angular_value() {
  ZRV2_d_node* const d = to_d_node();
  return d != nullptr && d->kind == ANGLE ? 1 : 0;
}
