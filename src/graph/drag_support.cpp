// Drag support of dragged geometry.

#include "graph/drag_support.h"

#include "nodes/geometry_node.h"

namespace {

constexpr int kStatusResolved = 10;  // the lowest solved internal status

bool unsolved(const ZRV2_g_node* g) { return g != nullptr && g->status < kStatusResolved; }

}  // namespace

bool ZRV2_g_node::drag_blocked(int /*code*/) {
  if (unsolved(this)) return true;
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) break;
    if (unsolved(attached)) return true;
  }
  // PROVISIONAL: drag-support nodes (the radius follower of a size drag) and the split-node
  // exception are not built; only the node and its attached nodes are tested.
  return false;
}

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
