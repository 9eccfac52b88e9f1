// Rules of the equal-distance family whose configuration tests are not built yet. Each answers 0,
// "no change", so the model is solved with every constraint it was given.

#include "prune/equal_distance_neighbour_rules.h"

// PROVISIONAL: the equal-radius rule of one circle is not built; it changes nothing.
int zrv2_circle_equal_radius_rule(ZRV2_g_node* /*circle*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: the set rule over the circles of a list is not built; it changes nothing.
int zrv2_circle_equal_distance_set_rule(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: the group-merging rule of one point is not built; it changes nothing.
int zrv2_point_group_merge_rule(ZRV2_g_node* /*point*/, ZRV2_d_node_list* /*internal*/) { return 0; }
