#pragma once
// ZRV2_local_subdiagram: a small subdiagram built around one seed geometry node, solved to measure how
// well the seed's constraints place it, and destroyed after use. Lives on its caller's stack.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Constraint filter of a local subdiagram: non-zero keeps the constraint.
using zrv2_subdiagram_filter = int (*)(ZRV2_d_node* constraint);

class ZRV2_local_subdiagram {
 public:
  ZRV2_local_subdiagram(ZRV2_g_node* seed, ZRV2_manager_globals* context, ZRV2_model_statistics* counts,
                        zrv2_subdiagram_filter filter);
  ZRV2_local_subdiagram(const ZRV2_local_subdiagram&) = delete;
  ZRV2_local_subdiagram& operator=(const ZRV2_local_subdiagram&) = delete;

  // Stores the option and runs the analysis and solve; 1 when solved, with its measure in *value.
  int solve(double* value, int option);

  ZRV2_g_node* seed;                 // not owned
  ZRV2_manager_globals* context;     // not owned
  ZRV2_model_statistics* counts;     // not owned
  zrv2_subdiagram_filter filter;     // null: every constraint
  int local_kind = 1;
  int option = 0;
};
