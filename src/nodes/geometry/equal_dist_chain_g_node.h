#pragma once
// The equal-distance chain: a row of points spaced evenly along a carrier line or circle, consecutive
// points joined by DISTANCE constraints of one equal-distance group, every inner point COINCIDENT with
// the carrier. The chain search finds it for the group; the group then resolves as a chain and hands
// it to a ZRV2_equal_dist_chain_g_node (kind NOT_GEOMETRY, resolving-group code 1), which in the
// compute pass places the inner points evenly between the two end points: at equal fractions of the
// segment on a line, at equal angles on a circle. The node keeps (does not own) its links.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"

class ZRV2_h_node;
class ZRV2_transform_2d;

class ZRV2_equal_dist_chain_g_node : public ZRV2_g_node {
 public:
  // Copies both stacks (their oldest entry first = chain order) in `list`; counter-clockwise unless
  // the first two points turn clockwise (beyond the angular resolution) about a circular carrier.
  ZRV2_equal_dist_chain_g_node(ZRV2_node_list* list, const ZRV2_stack<ZRV2_h_node>& chain_links_,
                               const ZRV2_stack<ZRV2_h_node>& carrier_links_, ZRV2_model_statistics* statistics,
                               ZRV2_manager_globals* context);
  ~ZRV2_equal_dist_chain_g_node() override = default;

  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 1; }
  void set_not_consistent_status() override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  int choose_solution(int* code_valid = nullptr) override;
  int evaluate_constraints(evaluate_record& record) override;
  // Only the equality-group notices come back on; the status stays.
  void mark_under_defined() override;
  void notify_constraints() override;
  void notify_equal_groups_1() override;
  void notify_equal_groups_2() override;
  void release_chain_nodes() override;
  void reattach_chain_nodes() override;
  int collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                        ZRV2_stack<ZRV2_g_node>& visited, int start, ZRV2_stack<ZRV2_h_node>* links) override;
  int collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_stack<ZRV2_h_node>* links) override;
  bool is_collectable() override { return true; }
  // The chain's interior points: the seed is the far end of the first chain link.
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  // The not-consistent marking of the identity paths between the chain's points with `code`; UNKNOWN
  // 15 works the code out as the base does. Answers the code.
  int set_not_consistent_code(int code);
  // 1 when `constraint` is the constraint of a chain link or of a carrier link.
  int holds_chain_constraint(ZRV2_v_node* constraint);

  // Number of chain links n; point k (0 .. n) of the chain; the carrier; link k in chain order.
  int link_count() const { return static_cast<int>(chain_links.count()); }
  ZRV2_g_node* point(int k) const;
  ZRV2_g_node* carrier() const;
  ZRV2_h_node* chain_link(int k) const;
  ZRV2_h_node* carrier_link(int k) const;

  ZRV2_stack<ZRV2_h_node> chain_links;    // entry k (chain order) at point k; not owned
  ZRV2_stack<ZRV2_h_node> carrier_links;  // one per inner point, at that point; not owned
  std::int32_t counter_clockwise = 1;
};

// The chain search of one equal-distance group (a work record on the stack).
class ZRV2_equal_distance_chain_search {
 public:
  // A search of `group_`'s members with a visit mark from `pool`.
  ZRV2_equal_distance_chain_search(ZRV2_g_node* group_, std::uint32_t* pool);

  // Runs the search over the group's `member_count` members; 1 when a chain covering them all was found
  // (the stacks then hold it in chain order, oldest entry first).
  int run(int member_count);
  // A POINT with exactly one constraint of the group among its equality constraints.
  int is_chain_end(ZRV2_g_node* point);
  // One step of the walk from `x`; 0 when the walk ends.
  int walk(ZRV2_g_node* x);
  // Marks x's identity cluster; 1 when a node of it is fixed, frozen or has curve-function nodes.
  int visit_cluster(ZRV2_g_node* x);

  ZRV2_g_node* first_end = nullptr;
  ZRV2_g_node* last_end = nullptr;
  ZRV2_g_node* carrier = nullptr;
  ZRV2_g_node* group = nullptr;
  std::int32_t found = 0;
  ZRV2_auto_reset_flag flag;
  ZRV2_stack<ZRV2_h_node> carrier_links;
  ZRV2_stack<ZRV2_h_node> chain_links;
  ZRV2_stack<ZRV2_h_node> work;
};

// The member constraints of an equality group node, in the order of its end links.
void zrv2_equal_group_member_constraints(ZRV2_g_node* group, ZRV2_stack<ZRV2_d_node>& out);
// The equal-distance group's find_common_set: 19 with the chain in the stacks (and the group in
// *out_group when given) when the group forms an equal-distance chain, else 0.
int zrv2_equal_dist_find_common_set(ZRV2_g_node* group, ZRV2_g_node** out_group, ZRV2_stack<ZRV2_h_node>* chain_links,
                                    ZRV2_stack<ZRV2_h_node>* carrier_links);
// The equal-distance group's resolve_chain: the group resolves and its chain node is made in
// `resolved`; 1, or 0 when the group forms no chain.
int zrv2_equal_dist_resolve_chain(ZRV2_g_node* group, ZRV2_node_list* resolved, ZRV2_node_list* unknown);
// Moves `node` and, recursively, every partner across an identity-flagged constraint whose link pair
// is not both inactive, by `transform` (each node once, under `mark`).
void zrv2_move_with_identity_cluster(ZRV2_g_node* node, const ZRV2_transform_2d& transform, ZRV2_flag& mark);
