#include "nodes/geometry/star_services.h"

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
