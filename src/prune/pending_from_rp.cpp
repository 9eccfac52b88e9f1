// Temporary bodies for the direction and congruence tests the member passes call; each answers the
// neutral result the passes already cope with (no direction, no match, no release).

#include "foundation/values/vector_2d.h"
#include "prune/equal_distance_groups.h"
#include "prune/redundancy_direction_tests.h"

// PROVISIONAL: built by the direction and congruence tests rules
int zrv2_measuring_direction(ZRV2_d_node* /*member*/, int* /*out_class*/, ZRV2_vector_2d* /*out_unit*/) { return 0; }
// PROVISIONAL: built by the direction and congruence tests rules
bool zrv2_find_collinear_member_in_group(ZRV2_g_node*, ZRV2_g_node*, int, ZRV2_g_node*, ZRV2_g_node**) { return false; }
// PROVISIONAL: built by the direction and congruence tests rules
bool zrv2_find_collinear_member(ZRV2_g_node*, ZRV2_g_node*, int, ZRV2_g_node**, ZRV2_g_node**) { return false; }
// PROVISIONAL: built by the direction and congruence tests rules
bool zrv2_is_collinear_triple(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return false; }
// PROVISIONAL: built by the direction and congruence tests rules (only members without help parameters match)
bool zrv2_equal_members_compatible(ZRV2_d_node* first, ZRV2_d_node* second) {
  return zrv2_d_node_has_help_parameter_data(first) == 0 && zrv2_d_node_has_help_parameter_data(second) == 0;
}
