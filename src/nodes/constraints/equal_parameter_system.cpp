// The dimension system's equal-parameter operations.

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_parameter_d_node.h"

// PROVISIONAL: not built yet; nothing is added or grouped.
ZRV2_d_node* ZRV2_idimension_system::add_equal_parameter(void*, ZRV2_p_node*, ZRV2_p_node*) { return nullptr; }
void ZRV2_idimension_system::group_equal_parameters_if_any() {}
bool ZRV2_idimension_system::group_equal_parameters(ZRV2_d_node_list*) { return false; }
