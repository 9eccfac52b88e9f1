#include "numeric/local_subdiagram.h"

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, int kind_, ZRV2_manager_globals* context_,
                                             ZRV2_idimension_system* system_, int option_1_, int option_2_)
    : ZRV2_subdiagram(seed_, 1, context_, nullptr), kind(kind_), system(system_), option_1(option_1_),
      option_2(option_2_) {}

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_,
                                             ZRV2_model_statistics* statistics_, ZRV2_d_node* filter_)
    : ZRV2_subdiagram(seed_, 1, context_, statistics_), filter(filter_) {}

// PROVISIONAL: the subdiagram numerical solver is not built; the local subdiagram gathers no records.
void ZRV2_local_subdiagram::collect_nodes() {}

// PROVISIONAL: the subdiagram numerical solver is not built; there are no records to drop.
void ZRV2_local_subdiagram::remove_inactive_nodes(int) {}

// PROVISIONAL: the subdiagram numerical solver is not built; a local solve never succeeds (0) and
// leaves the result field as it was.
int ZRV2_local_subdiagram::solve(double*, int option) {
  local_option = option;
  return 0;
}

// PROVISIONAL: the freedom balance of the local subdiagram is not built; a failed balance answers 0.
int ZRV2_local_subdiagram::resolution_verdict() { return 0; }
