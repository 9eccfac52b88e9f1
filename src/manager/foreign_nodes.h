#pragma once
// Nodes of another manager. A handle names a node of some dimension system; a call on one system that
// is handed a node of another (its own manager, context and lists) must refuse it before anything
// changes, since the work would read, join or erase records that the other manager keeps. A handle
// that is not one of the manager's live handles (never handed out by it, or its node erased) counts
// as foreign without being read; a live one is followed to its system's manager.

class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_p_node;
class ZRV2_v_node;

// True when the node is no live handle of the manager or lies in a system of another manager. A null
// node, or a live node in no system, is not foreign. One overload per handle type, so that callers need not see the
// node classes.
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_s_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_g_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_d_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_r_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_e_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_p_node* node);
bool zrv2_foreign_node(const ZRV2_manager* manager, ZRV2_v_node* node);

// True when one of the nodes given is foreign.
template <class... T>
bool zrv2_any_foreign_of(const ZRV2_manager* manager, T*... nodes) {
  return (zrv2_foreign_node(manager, nodes) || ...);
}

// True when one of the first `count` entries of `nodes` is foreign (nothing is read for a null array
// or a count below 1; null entries are not foreign).
template <class T>
bool zrv2_any_foreign(const ZRV2_manager* manager, int count, T* const* nodes) {
  if (nodes == nullptr) return false;
  for (int i = 0; i < count; ++i)
    if (zrv2_foreign_node(manager, nodes[i])) return true;
  return false;
}

// Enters the first `count` non-null entries of `nodes` (an enquiry's answer) among the manager's
// handles: a node the application learnt of from an enquiry is one it may hand back.
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_g_node* const* nodes);
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_d_node* const* nodes);
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_r_node* const* nodes);
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_e_node* const* nodes);
void zrv2_hand_out_all(ZRV2_manager* manager, int count, ZRV2_p_node* const* nodes);
// Application pointers answered beside the nodes are no handles.
inline void zrv2_hand_out_all(ZRV2_manager*, int, void* const*) {}

// The node when it lies in a system of the manager that works with `context`; null otherwise (also
// for a null node or a node in no system). Used on nodes the application hands back in callback
// answers.
ZRV2_g_node* zrv2_node_of_context(ZRV2_g_node* node, const ZRV2_manager_globals* context);
