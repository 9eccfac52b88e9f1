#include "graph/drag_relaxation.h"

// The drag supports of the graph analysis are not built yet: support records, minimum-move and
// translation supports, and the relaxation steps of circles, ellipses, curves, splines, sets and
// offsets.

// PROVISIONAL: the relaxation steps per geometry kind are not built; nothing is released.
int zrv2_relax_given_kind_step(ZRV2_g_node*, int, int, ZRV2_node_list*) { return 0; }
// PROVISIONAL: minimum-move support records are not built; no support is attached.
void zrv2_attach_minimum_move_support(ZRV2_g_node*) {}
// PROVISIONAL: translation support records are not built; none is rebuilt.
int zrv2_rebuild_translation_support(ZRV2_g_node*) { return 0; }
// PROVISIONAL: support records are not built; no support constraint is found.
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node*, int) { return nullptr; }
