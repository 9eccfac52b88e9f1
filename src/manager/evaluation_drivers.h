#pragma once
// Pieces shared by the evaluation drivers: walks over the manager's system list, the counting rule
// of incremental systems, and the carrier that lets the caller's matrix pointers travel through a
// call partition.

#include <cstddef>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/node.h"

class ZRV2_manager;
class ZRV2_transform_2d;

// Calls f(system) for every system of the list, from the head (first) to the tail (last).
template <class F>
void zrv2_for_each_system(const ZRV2_node_list* list, F&& f) {
  ZRV2_node* const head = list != nullptr ? list->head : nullptr;
  if (head == nullptr) return;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    f(static_cast<ZRV2_idimension_system*>(node));
    node = next;
  } while (node != nullptr && node != head);
}

// The same from the tail (last) to the head (first).
template <class F>
void zrv2_for_each_system_backwards(const ZRV2_node_list* list, F&& f) {
  ZRV2_node* const head = list != nullptr ? list->head : nullptr;
  if (head == nullptr) return;
  ZRV2_node* node = head->prev != nullptr ? head->prev : head;
  for (;;) {
    ZRV2_node* const previous = node->prev;
    f(static_cast<ZRV2_idimension_system*>(node));
    if (node == head || previous == nullptr) break;
    node = previous;
  }
}

// True when some system of the list satisfies the predicate.
template <class P>
bool zrv2_any_system(const ZRV2_node_list* list, P&& predicate) {
  bool found = false;
  zrv2_for_each_system(list, [&](ZRV2_idimension_system* s) { found = found || predicate(s); });
  return found;
}

// The counting rule of re-evaluation, dynamic evaluation and the older drivers: a system's result
// counts unless partitioning is on and the system is the root; the type is 0 when no counted system
// was incremental, 2 when every counted one was, 1 otherwise.
struct zrv2_incremental_count {
  int counted = 0;
  int incremental = 0;

  void add(const ZRV2_manager* manager, const ZRV2_idimension_system* system, int result);
  int type() const { return incremental == 0 ? 0 : (incremental >= counted ? 2 : 1); }
};

// The caller's matrices (one pointer to nine doubles per node) carried as the 8-byte transform
// entries of a call partition, and each system's slice turned back into matrix pointers. The buffers
// are sized once per call.
class zrv2_matrix_carrier {
 public:
  // Null when no matrix array is given or there are no nodes.
  ZRV2_transform_2d* const* carry(int count, const double* const* matrices);
  // Sizes the slice buffer for a partition of `entry_count` entries.
  void reserve(int entry_count);
  // The matrices of a slice of `count` entries; null for a null slice.
  const double* const* matrices(ZRV2_transform_2d* const* slice, int count);

 private:
  std::vector<ZRV2_transform_2d*> carried_;
  std::vector<const double*> slice_;
};

// One system's share of a dynamic evaluation: drags the system's k targets (nodes, goal matrices or
// null, first values, drag kinds), sets *status to ZRV_DRAG_FAILED when a target is missed, and gives
// the system's evaluation result.
struct zrv2_dynamic_system_step {
  virtual int run(ZRV2_idimension_system* system, int k, ZRV2_g_node* const* nodes, const double* const* matrices,
                  const double* values, const int* kinds, int* status) = 0;

 protected:
  ~zrv2_dynamic_system_step() = default;
};

// The dynamic evaluation driver: re-partitioning, the repeat checker of (targets, request, mode), the
// system order (the partition nodes' systems with `partitions`; on a repeat the dragged geometry's
// systems; else all), snapshots, the step of each system, output and the change-state settling. Gives
// the evaluation type (0, 1, 2) or ZRV_EVAL_ABORTED; the outcome, when given, is ZRV_DRAG_FAILED until
// every system has dragged, then ZRV_DRAG_FAILED when one missed a target, else ZRV_DRAG_SUCCEEDED.
int zrv2_run_dynamic_evaluation(ZRV2_manager* manager, int partitions, int np, ZRV2_g_node* const* partition_nodes,
                                int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                const double* values, const int* kinds, int request, int mode,
                                zrv2_dynamic_system_step& step, int* drag_outcome);
