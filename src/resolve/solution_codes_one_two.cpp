// Solution codes of nodes governed by one or two end links.
#include "resolve/solution_codes.h"

// PROVISIONAL: not built yet
int zrv2_solution_code_one_link(ZRV2_h_node*, int, ZRV2_star_set_base*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_two_links(ZRV2_h_node*, ZRV2_h_node*, int, ZRV2_star_set_base*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_ellipse_two_links(ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_with_midstar_centre(ZRV2_h_node*, ZRV2_h_node*, int, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_with_midstar_end(ZRV2_h_node*, ZRV2_h_node*, int, int*) { return -1; }
// PROVISIONAL: not built yet
int zrv2_solution_code_midstar_end_one(ZRV2_h_node*, int) { return -1; }
// PROVISIONAL: not built yet
int zrv2_link_solution_class(ZRV2_h_node*) { return 10; }
// PROVISIONAL: not built yet
ZRV2_geometry* zrv2_centre_line_reference(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return nullptr; }
// PROVISIONAL: not built yet
void zrv2_record_star_spoke_sides(ZRV2_g_node*) {}
// PROVISIONAL: not built yet
int zrv2_half_space_relation(ZRV2_d_node*, ZRV2_d_node*) { return 2; }
