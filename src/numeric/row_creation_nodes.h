#pragma once
// The node stack that row creation registers with a kit context: while the rows of a subdiagram
// are made, each dimension row appends the curves at its ends that depend on other geometry, with
// the curves that in turn depend on them, so that every such curve is walked once per creation.
// The registration is scoped; the previous one comes back when it ends. The stack is not owned.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_subdiagram;
struct ZRV2_manager_globals;

class ZRV2_row_creation_registration {
 public:
  ZRV2_row_creation_registration(ZRV2_manager_globals* context, ZRV2_stack<ZRV2_g_node>* nodes);
  ~ZRV2_row_creation_registration();
  ZRV2_row_creation_registration(const ZRV2_row_creation_registration&) = delete;
  ZRV2_row_creation_registration& operator=(const ZRV2_row_creation_registration&) = delete;

 private:
  ZRV2_manager_globals* context_;
  ZRV2_stack<ZRV2_g_node>* previous_;
};

// The stack registered for `context`, or null outside row creation.
ZRV2_stack<ZRV2_g_node>* zrv2_row_creation_nodes(const ZRV2_manager_globals* context);

// Registers `g` for dependent updates: when it is a primary curve of `sub` that is the first end of
// a dependence and the context has a registered stack not holding it yet, `g` and the curves that
// depend on it (the walk of the solved-geometry hand-back, each once) are appended to that stack.
void zrv2_register_dependee_curve(ZRV2_subdiagram* sub, ZRV2_g_node* g);
