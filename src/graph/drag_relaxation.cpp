#include "graph/drag_relaxation.h"

// PROVISIONAL: the drag supports of the graph analysis (support records, minimum-move and
// translation supports, and the relaxation steps of circles, ellipses, curves, splines, sets and
// offsets) are not built. Nothing is released, no support is attached, none is found.
int zrv2_relax_given_kind_step(ZRV2_g_node*, int, int, ZRV2_node_list*) { return 0; }
void zrv2_attach_minimum_move_support(ZRV2_g_node*) {}
int zrv2_rebuild_translation_support(ZRV2_g_node*) { return 0; }
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node*, int) { return nullptr; }
