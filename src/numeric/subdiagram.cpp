// The seed-only stand-in of the numerical subdiagram (see the header).

#include "numeric/subdiagram.h"

#include "nodes/geometry_node.h"
#include "nodes/node_status.h"

namespace {
constexpr int kNonAlgebraic = 0;
constexpr int kResolved = 10;
}  // namespace

// PROVISIONAL: the strategy cascade of the numerical solver is not built; nothing is solved.
int ZRV2_subdiagram::analyse_and_solve(int, int, int, int) { return kSubdiagramNotSolved; }

void ZRV2_subdiagram::release_to_list(ZRV2_node_list* list) {
  if (seed != nullptr && list != nullptr) seed->move_to_list(list, nullptr);
}

// PROVISIONAL: the subdiagram holds no constraints yet, so none asks for a numerical node.
int ZRV2_subdiagram::requires_numerical_node() { return 0; }

void ZRV2_subdiagram::commit_solution(ZRV2_node_list* resolved, ZRV2_node_list*) {
  if (seed == nullptr) return;
  seed->set_status(kResolved, 0);
  if (resolved != nullptr) seed->move_to_list(resolved, nullptr);
}

void ZRV2_subdiagram::give_up(ZRV2_node_list* unresolvable, ZRV2_node_list*) {
  if (seed == nullptr) return;
  seed->set_status(kNonAlgebraic, 0);
  if (unresolvable != nullptr) seed->move_to_list(unresolvable, nullptr);
}

// PROVISIONAL: the subdiagram holds no constraints yet.
int ZRV2_subdiagram::removed_freedoms() { return 0; }

// PROVISIONAL: the graph walk that grows the records from the seed is not built; the seed-only
// stand-in gathers nothing more.
void ZRV2_subdiagram::collect_nodes(int, int) {}

// PROVISIONAL: the records carry no activity state yet; nothing is dropped.
void ZRV2_subdiagram::remove_inactive_nodes(int) {}

// PROVISIONAL: variables and rows are not built; there is nothing to size.
void ZRV2_subdiagram::compute_size() {}

// PROVISIONAL: constraint records cannot ask for minimisation yet; the flag stays as it is.
void ZRV2_subdiagram::detect_minimise() {}
