// Solution codes of free circles governed by two or three end links.
#include "nodes/geometry_node.h"
#include "resolve/solution_codes.h"

// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_circle_two_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_star_set_base*, int*) { return -1; }
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_circle_midstar_centre(ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_circle_midstar_end(ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_circle_three_links(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, ZRV2_star_set_base*, int,
                                                  int*) {
  return -1;
}
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_three_with_midstar_centre(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_three_with_midstar_end(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int, int*) {
  return -1;
}
// PROVISIONAL: not built yet
int ZRV2_g_node::solution_code_with_parameter_value(ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
