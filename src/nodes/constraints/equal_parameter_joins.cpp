// Joining help parameters into equal-parameter groups, and the point relations the prune rules ask.

#include "nodes/geometry_node.h"
#include "nodes/p_node.h"

// PROVISIONAL: not built yet; nothing is joined or related.
int ZRV2_g_node::join_equal_parameters(ZRV2_p_node*, ZRV2_p_node*, std::int32_t*, ZRV2_node_list*, ZRV2_node_list*) {
  return 0;
}
bool ZRV2_g_node::find_point_relation(ZRV2_g_node*, ZRV2_d_node** out_coincidence, ZRV2_d_node** out_symmetry,
                                      int* out_code) {
  if (out_coincidence != nullptr) *out_coincidence = nullptr;
  if (out_symmetry != nullptr) *out_symmetry = nullptr;
  if (out_code != nullptr) *out_code = 0;
  return false;
}
