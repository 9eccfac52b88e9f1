/*
 * Null-tolerant entry points for callers that hold a star only as a generic geometry node. Each
 * one converts its argument with zrv2_as_star and falls back to null or 0 when that gives null, so
 * callers need no kind test first. The line query starts from the same two ends and searches for a
 * line coincident with both.
 */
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
  // A LINE as first end is turned away before the search. *line was already nulled at the top, so
  // a 0 return cannot leave the caller holding an old pointer.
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
