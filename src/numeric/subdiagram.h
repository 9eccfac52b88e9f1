#pragma once
// A subdiagram of the numerical solver: the geometry records and constraints of one numerical solve.
// The node model asks it only whether it holds a geometry node (as a primary or secondary record)
// or a constraint node; the numerical fallback of a dimension system grows one around a stuck seed
// node, solves it and hands it to a numerical node (which then owns it) or releases it again.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node_list;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Outcomes of analyse_and_solve.
enum zrv2_subdiagram_outcome : int {
  kSubdiagramNotSolved = 0,
  kSubdiagramSolved = 1,
  kSubdiagramPartlyOverDefined = 2,
  kSubdiagramSolvedOverDefinedAnalysed = 3,
};

// PROVISIONAL: the subdiagram numerical solver is not built. Its records are not kept here yet, so
// the base answers that it holds nothing; a subdiagram made around a seed holds that seed alone
// (it is not grown), never solves (outcome 0) and hands the seed back when released or given up.
class ZRV2_subdiagram {
 public:
  ZRV2_subdiagram() = default;
  // The subdiagram around `seed`, for the first try or a later one, in the context and counts record.
  ZRV2_subdiagram(ZRV2_g_node* seed_, int first_try_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_)
      : seed(seed_), first_try(first_try_), context(context_), counts(counts_) {}
  virtual ~ZRV2_subdiagram() = default;
  ZRV2_subdiagram(const ZRV2_subdiagram&) = delete;
  ZRV2_subdiagram& operator=(const ZRV2_subdiagram&) = delete;

  // 1 when `g` is the node of one of the searched geometry records (secondary and/or primary).
  virtual int contains_g_node(ZRV2_g_node* /*g*/, int /*search_secondary*/, int /*search_primary*/) { return 0; }
  // 1 when the subdiagram holds the constraint node.
  virtual int contains_d_node(ZRV2_d_node* /*node*/) { return 0; }

  // Solves the subdiagram: a zrv2_subdiagram_outcome. `flag` is 1 from the numerical fallback.
  virtual int analyse_and_solve(int partial, int analyse_unsolved, int analyse_over_defined, int flag);
  // Moves the subdiagram's geometries, and its constraint nodes that are not fixed, onto `list`.
  virtual void release_to_list(ZRV2_node_list* list);
  // 1 when the subdiagram holds geometry or constraints that only numerical solving places.
  virtual int requires_numerical_node();
  // Its geometries become RESOLVED and move to `resolved`; its constraints are marked and re-queue
  // their other ends on `unknown`.
  virtual void commit_solution(ZRV2_node_list* resolved, ZRV2_node_list* unknown);
  // Its geometries and their help points become NON_ALGEBRAIC and move to `unresolvable`; the
  // neighbours of its constraints are re-queued on `unknown`.
  virtual void give_up(ZRV2_node_list* unresolvable, ZRV2_node_list* unknown);
  // Freedoms that its active constraints remove.
  virtual int removed_freedoms();

  ZRV2_g_node* seed = nullptr;              // the node it was grown around; not owned
  int first_try = 0;
  ZRV2_manager_globals* context = nullptr;  // not owned
  ZRV2_model_statistics* counts = nullptr;  // not owned
};
