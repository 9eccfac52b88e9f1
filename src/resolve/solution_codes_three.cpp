// Solution codes of nodes governed by three or four end links, and the entries of sets and star sets.
#include "resolve/solution_codes.h"

// PROVISIONAL: not built yet
int zrv2_solution_code_ellipse_three_links(ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_point_four_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet
int zrv2_take_coincident_sense(ZRV2_d_node*, ZRV2_d_node*, ZRV2_resolve_record*, ZRV2_resolve_record*) { return 0; }
// PROVISIONAL: not built yet
int zrv2_solution_code_one_for_set(int, ZRV2_h_node*, int, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_two_for_set(int, ZRV2_h_node*, ZRV2_h_node*, int, ZRV2_g_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_three_for_set(int, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_g_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_star_set_solution_code_one(ZRV2_star_set_base*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_star_set_solution_code_two(ZRV2_star_set_base*, ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, int, int*) {
  return -1;
}
// PROVISIONAL: not built yet
int zrv2_star_set_solution_code_three(ZRV2_star_set_base*, ZRV2_g_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*,
                                      int*) {
  return -1;
}
