#pragma once
// A local subdiagram: a small numerical group built around one seed geometry node for a trial solve
// and destroyed after use. Its measure tells how well the group is conditioned; its freedom balance
// tells whether the seed can be resolved numerically around itself.

#include "numeric/subdiagram.h"

class ZRV2_idimension_system;
class ZRV2_d_node;

class ZRV2_local_subdiagram : public ZRV2_subdiagram {
 public:
  // Around `seed_`, of local kind `kind_` (the seed's support relation or 0), with two options.
  ZRV2_local_subdiagram(ZRV2_g_node* seed_, int kind_, ZRV2_manager_globals* context_,
                        ZRV2_idimension_system* system_, int option_1_, int option_2_);
  // Around `seed_` with the counts record and an optional constraint filter.
  ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_, ZRV2_model_statistics* statistics_,
                        ZRV2_d_node* filter_ = nullptr);
  ~ZRV2_local_subdiagram() override = default;

  // Gathers the geometry and constraint records around the seed.
  void collect_nodes() override;
  // Drops excluded geometry and constraint records.
  void remove_inactive_nodes(int flag) override;
  // Stores the option and solves; 1 when it solved, writing its measure into `result`.
  int solve(double* result, int option);
  // 16, 15 or 0 from the freedom balance of the subdiagram (0 when the balance fails).
  int resolution_verdict();

  int kind = 0;
  ZRV2_idimension_system* system = nullptr;  // not owned
  ZRV2_d_node* filter = nullptr;             // not owned
  int option_1 = 0;
  int option_2 = 0;
  int local_option = 0;
};
