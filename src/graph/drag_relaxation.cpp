#include "graph/drag_relaxation.h"

#include "graph/drag_holds.h"

// The support constraints are the drag holds'; the translation supports and the relaxation steps of
// circles, ellipses, curves, splines, sets and offsets are not built yet.

// PROVISIONAL: the relaxation steps per geometry kind are not built; nothing is released.
int zrv2_relax_given_kind_step(ZRV2_g_node*, int, int, ZRV2_node_list*) { return 0; }
// The released first dragged geometry still follows the drag: a minimum-distance support pulls it
// toward its help point at the drag target.
void zrv2_attach_minimum_move_support(ZRV2_g_node* node) { zrv2_add_minimum_distance_support(node, nullptr); }
// PROVISIONAL: translation support records are not built; none is rebuilt.
int zrv2_rebuild_translation_support(ZRV2_g_node*) { return 0; }
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node* partner, int kind) {
  return zrv2_support_constraint_of(partner, kind);
}
