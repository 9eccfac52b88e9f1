// The support target of a geometry node as the evaluation phases read it. The support record and its
// accessors are in resolve/support_record.cpp.

#include "nodes/geometry_node.h"
#include "resolve/support_record.h"

// The target a held node is kept toward is the help geometry of its support record (the partner):
// a release step that lets the help geometry go clears it, so a later step finds nothing to hold to.
ZRV2_g_node* ZRV2_g_node::support_target() const { return support != nullptr ? support->partner : nullptr; }

void ZRV2_g_node::clear_support_target() {
  if (support != nullptr) support->partner = nullptr;
}
