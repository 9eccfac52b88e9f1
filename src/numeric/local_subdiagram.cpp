// The local subdiagram around one seed node.

#include "numeric/local_subdiagram.h"

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_,
                                             ZRV2_model_statistics* statistics_, ZRV2_d_node* filter_)
    : seed(seed_), context(context_), statistics(statistics_), filter(filter_) {}

// PROVISIONAL: the local subdiagram analysis and solve of the numerical solver are not built; it
// never reports a solve.
int ZRV2_local_subdiagram::solve(double*, int option_) {
  option = option_;
  return 0;
}

// PROVISIONAL: the freedom balance of the local subdiagram is not built; a failed balance answers 0.
int ZRV2_local_subdiagram::resolution_verdict() { return 0; }
