/*
 * Tells whether a node belongs to a given manager, and records nodes as handles that the manager
 * has given out. The typed overloads convert their node to the common base and share one test,
 * which asks the manager's handle table first and follows the node to its system only afterwards.
 * Nodes entered by the hand-out functions are found live by that test later. The context lookup is
 * separate and does not consult the handles.
 */
#include "manager/foreign_nodes.h"

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/s_node.h"
#include "nodes/v_node.h"

// With a null manager the handle check is skipped, and a node in a system that has a manager
// counts as foreign.
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_s_node* node) {
  if (node == nullptr) return false;
  // A handle this manager never gave out, or whose node is gone, is refused before the node is read.
  if (manager != nullptr && !manager->handles.is_live(node)) return true;
  const ZRV2_idimension_system* const system = node->dimension_system();
  return system != nullptr && system->manager != manager;
}

bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_g_node* node) {
  // The cast selects the base overload; without it the call would pick this same function and
  // recurse without end.
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_d_node* node) {
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_r_node* node) {
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_e_node* node) {
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_p_node* node) {
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_v_node* node) {
  return zrv2_foreign_node(manager, static_cast<ZRV2_s_node*>(node));
}

namespace {
template <class Node>
void hand_out_all(ZRV2_manager* manager, int count, Node* const* nodes) {
  if (manager == nullptr || nodes == nullptr) return;
  // A count of zero or less enters nothing.
  for (int i = 0; i < count; ++i)
    if (nodes[i] != nullptr) manager->handles.enter(nodes[i]);
}
}  // namespace

void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_g_node* const* nodes) {
  hand_out_all(manager, count, nodes);
}
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_d_node* const* nodes) {
  hand_out_all(manager, count, nodes);
}
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_r_node* const* nodes) {
  hand_out_all(manager, count, nodes);
}
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_e_node* const* nodes) {
  hand_out_all(manager, count, nodes);
}
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_p_node* const* nodes) {
  hand_out_all(manager, count, nodes);
}

// Reads the node without a liveness check, so the pointer must be null or name an existing node.
ZRV2_g_node* zrv2_node_of_context(ZRV2_g_node* node, const ZRV2_manager_globals* context) {
  if (node == nullptr || context == nullptr) return nullptr;
  const ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->manager == nullptr || system->manager->context != context) return nullptr;
  return node;
}
