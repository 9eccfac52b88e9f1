#include "nodes/geometry/star_services.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

// PROVISIONAL: the star node kind is not built; no node answers as a star.
ZRV2_g_node* zrv2_star_first_end(ZRV2_g_node*) { return nullptr; }
// PROVISIONAL: the star node kind is not built; no node answers as a star.
ZRV2_g_node* zrv2_star_second_end(ZRV2_g_node*) { return nullptr; }
// PROVISIONAL: the star node kind is not built; no node answers as a star.
ZRV2_g_node* zrv2_star_other_end(ZRV2_g_node*, ZRV2_g_node*) { return nullptr; }
// PROVISIONAL: the star node kind is not built; no line is found.
int zrv2_star_line_through_ends(ZRV2_g_node*, ZRV2_g_node** line) {
  if (line != nullptr) *line = nullptr;
  return 0;
}
// PROVISIONAL: the star node kind is not built; no node answers as a star.
ZRV2_d_node* zrv2_star_constraint(ZRV2_g_node*) { return nullptr; }

int zrv2_star_all_spokes_active(ZRV2_g_node* /*star*/) {
  // PROVISIONAL: star node kinds are not built, so a star's spokes cannot be read; a star counts as
  // not fully active and the chain search does not cross it.
  return 0;
}
