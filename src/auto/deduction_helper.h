#pragma once
// The constraint-deduction helper of a dimension system: two geometry lists of that system in which
// deduction parks geometry, and the manager's deduction table. Owned by its system.

#include "nodes/typed_node_lists.h"

// Deduction builds its classes afresh on every call and parks no geometry here; the helper keeps its
// lists, the table link (null until a table is installed) and the run word that an evaluation sets.
class ZRV2_deduction_helper {
 public:
  explicit ZRV2_deduction_helper(ZRV2_idimension_system* system) : first_list(system), second_list(system) {}
  ZRV2_deduction_helper(const ZRV2_deduction_helper&) = delete;
  ZRV2_deduction_helper& operator=(const ZRV2_deduction_helper&) = delete;

  ZRV2_ds_g_node_list first_list;
  ZRV2_ds_g_node_list second_list;
  void* table = nullptr;  // the manager's deduction table; not owned
  int run_word = 0;       // set to 1 by every full evaluation
};
