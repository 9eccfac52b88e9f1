#pragma once
// ZRV2_local_subdiagram: a small subdiagram built around one seed geometry node, asked whether the
// node can be resolved numerically around itself. Lives for one question; owns its working data.

class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_d_node;

class ZRV2_local_subdiagram {
 public:
  ZRV2_local_subdiagram(ZRV2_g_node* seed, ZRV2_manager_globals* context, ZRV2_model_statistics* statistics,
                        ZRV2_d_node* filter = nullptr);
  // 1 when the subdiagram solved; its measure goes to *out. `option`: the line balance variant.
  int solve(double* out, int option);
  // 16, 15 or 0 from the freedom balance of the subdiagram (0 when the balance fails).
  int resolution_verdict();

  ZRV2_g_node* seed;
  ZRV2_manager_globals* context;
  ZRV2_model_statistics* statistics;
  ZRV2_d_node* filter;
  int option = 0;
};
