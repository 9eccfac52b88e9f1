#pragma once
// The triconnected split of a stuck dimension system: splits the graph of the unresolved geometry
// into reducible pieces joined by one- and two-point split markers, so that constructive
// resolution can go on piece by piece.

class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_manager_globals;

// Splits the stuck graph; 1 when a split marker was accepted (its nodes are then back on `unknown`),
// 0 when none was (also on abort, with the lists restored).
int ZRV2_split_reducible(ZRV2_node_list* internal_d, ZRV2_node_list* internal_r, ZRV2_node_list* unresolved,
                         ZRV2_node_list* unknown, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable,
                         int final_flag, ZRV2_manager_globals* context);

// While a refusal lives, the stuck handler of `system` on this thread makes no split and goes on to
// numerical solving, as when no marker is usable. Refusals nest; each ends with its scope.
class ZRV2_split_refusal {
 public:
  explicit ZRV2_split_refusal(const ZRV2_idimension_system* system);
  ~ZRV2_split_refusal();
  ZRV2_split_refusal(const ZRV2_split_refusal&) = delete;
  ZRV2_split_refusal& operator=(const ZRV2_split_refusal&) = delete;

 private:
  const ZRV2_idimension_system* previous_;
};

// Whether splits of `system` are refused on this thread.
bool zrv2_split_refused(const ZRV2_idimension_system* system);

// How many times the split driver has accepted a marker on this thread: an evaluation compares the
// count before and after its resolution to learn whether it was split.
unsigned long zrv2_split_count();

// Whether the evaluation of `system` made a split since the split count was `splits_before` (and
// splits were not refused) and some checked constraint is unmet after its compute passes: such an
// evaluation is discarded and run again under a ZRV2_split_refusal. Nothing is reported.
bool zrv2_split_left_constraints_unmet(ZRV2_idimension_system* system, unsigned long splits_before);
