#pragma once
// The last-chance subdiagram: a numerical subdiagram grown around one resolved node whose position
// the compute pass could not find, solved once more before the node is given up. Made on the
// caller's stack and destroyed before the caller returns; it owns nothing of the model.

class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Result record of a last-chance attempt: {reserved, outcome, give-up flag}. The outcome is 0 solved,
// 2 partly solved, 3 gave up, any other value asks for another attempt.
struct zrv2_last_chance_result {
  int reserved = 0;
  int outcome = 3;
  int give_up = 0;
};

class ZRV2_last_chance_subdiag {
 public:
  ZRV2_last_chance_subdiag(ZRV2_g_node* node_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_)
      : node(node_), context(context_), counts(counts_) {}
  ZRV2_last_chance_subdiag(const ZRV2_last_chance_subdiag&) = delete;
  ZRV2_last_chance_subdiag& operator=(const ZRV2_last_chance_subdiag&) = delete;

  // Grows and solves the subdiagram with the node computation's three arguments and `mode` (1 the
  // first attempt, 0 the second); writes outcome and give-up flag into `result`.
  void run(int second_pass, int choice, int pass_argument, int mode, zrv2_last_chance_result* result);

  ZRV2_g_node* node;               // not owned
  ZRV2_manager_globals* context;   // not owned
  ZRV2_model_statistics* counts;   // not owned
};
