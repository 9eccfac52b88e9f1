// The support target of a geometry node as the evaluation phases read it. The support record and its
// accessors are in resolve/support_record.cpp.

#include "nodes/geometry_node.h"

// The support target (the geometry a released support keeps its node on) belongs to the drag support
// release of the graph analysis, which is not built yet.

// PROVISIONAL: drag support release is not built; no node has a support target.
ZRV2_g_node* ZRV2_g_node::support_target() const { return nullptr; }
// PROVISIONAL: drag support release is not built; there is no support target to clear.
void ZRV2_g_node::clear_support_target() {}
