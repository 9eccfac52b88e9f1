#include "numeric/local_subdiagram.h"

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_,
                                             ZRV2_model_statistics* counts_, zrv2_subdiagram_filter filter_)
    : seed(seed_), context(context_), counts(counts_), filter(filter_) {}

int ZRV2_local_subdiagram::solve(double* /*value*/, int option_) {
  option = option_;
  // PROVISIONAL: the local subdiagram analysis and solve of the numerical solver are not built; it
  // reports "not solved" (0) and writes no measure.
  return 0;
}
