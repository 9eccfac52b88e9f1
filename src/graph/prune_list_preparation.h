#pragma once
// The list preparations of the over-definition pass: each reorders the unknown list by support mode,
// kind and fixity (set members included) and puts the held constraints that the fixed geometry
// implies into the given temporary constraint list: identities (first), incidences and tangencies
// (second, which empties the list too), directions and centres (third), equal radii (fourth). They
// report nothing.

class ZRV2_g_node_list;
class ZRV2_d_node_list;

enum zrv2_prune_list_step : int {
  kPruneListsFirst = 0,   // flag 1; the temporary list is emptied first
  kPruneListsSecond = 1,  // flags 1 and 1
  kPruneListsThird = 2,   // with the pass mode
  kPruneListsFourth = 3,  // the list alone
};

// Runs preparation `step` over `unknown` with `temporary` as its output list; `argument` is the flag
// of the first two steps and the pass mode of the third. Nothing for a null list.
void zrv2_prepare_prune_lists(ZRV2_g_node_list* unknown, ZRV2_d_node_list* temporary, int step, int argument);
