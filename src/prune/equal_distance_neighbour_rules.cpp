// Rules of the equal-distance family whose configuration tests are not built yet. Each answers 0,
// "no change", so the model is solved with every constraint it was given.

#include "prune/equal_distance_neighbour_rules.h"

// PROVISIONAL: the coincidence rule of one circle is not built; it changes nothing.
int zrv2_circle_coincidence_rule(ZRV2_g_node* /*circle*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: the first coincidence pass of one circle is not built; it changes nothing.
int zrv2_circle_coincidence_pass_one(ZRV2_g_node* /*circle*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: the second coincidence pass of one circle is not built; it changes nothing.
int zrv2_circle_coincidence_pass_two(ZRV2_g_node* /*circle*/, ZRV2_d_node_list* /*internal*/) { return 0; }
