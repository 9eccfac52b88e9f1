// The support record of a geometry node as the evaluation phases read it.

#include "nodes/geometry_node.h"

// PROVISIONAL: the support record (drag supports of the graph analysis and the geometry node kinds)
// is not built and no node carries one, so every node answers "no support": mode 0, no partner,
// second node or target, value 0; the setters have no record to write.
int ZRV2_g_node::support_mode() const { return 0; }
ZRV2_g_node* ZRV2_g_node::support_partner() const { return nullptr; }
ZRV2_g_node* ZRV2_g_node::support_second_node() const { return nullptr; }
double ZRV2_g_node::support_value() const { return 0.0; }
void ZRV2_g_node::set_support_value(double) {}
void ZRV2_g_node::set_support_flag(int) {}
ZRV2_g_node* ZRV2_g_node::support_target() const { return nullptr; }
void ZRV2_g_node::clear_support_target() {}
