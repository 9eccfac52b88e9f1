// Drag support of dragged geometry.

#include "graph/drag_support.h"

#include "nodes/geometry_node.h"

// PROVISIONAL: drag-support records are not built, so there is no support to withdraw.
void ZRV2_g_node::drop_drag_support(int) {}

void ZRV2_g_node::refresh_dragged_shape() {
  if (has_dependent_shape()) {
    reload_geometry(0, 1);
    return;
  }
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) return;
    if (attached->has_dependent_shape()) {
      attached->reload_geometry(0, 1);
      return;
    }
  }
}


// PROVISIONAL: support modes of drag supports are not built; nothing is propagated.
void zrv2_propagate_drag_support(ZRV2_g_node*, int) {}
