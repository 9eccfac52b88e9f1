#pragma once
// A CHAIN node (kind CHAIN, resolving-group code 10): the internal geometry node that stands for a
// path of points joined one to the next by DISTANCE constraints, whose inner points carry nothing
// else, so that the path is placed in closed form. Made by chain detection before resolution; when it
// resolves it makes an internal end-to-end DISTANCE, resolves its ends against it and claims its inner
// points; in the compute pass it clamps the end distance to what the chain can reach, places the ends
// and then the inner points by circle intersections. Keeps (does not own) its members and links;
// erased at the list reset.

#include <vector>

#include "nodes/geometry_node.h"

class ZRV2_d_node;
class ZRV2_transform_2d;
struct ZRV2_vector_2d;
struct zrv2_chain_record;

class ZRV2_chain_g_node : public ZRV2_g_node {
 public:
  // A node of kind CHAIN linked at the head of `list`, with a geometry of that kind; no members yet,
  // both end choices -1.
  ZRV2_chain_g_node(ZRV2_node_list* list, ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);

  // Members and links in push order (the i-th pushed entry first): ends flagged and registered, the
  // identity clusters of inner members flagged and registered, the chain's level lowered to its ends'.
  void build(const ZRV2_stack<ZRV2_d_node>& constraints, const ZRV2_stack<ZRV2_g_node>& nodes);
  // build from a chain-detection record (its stacks hold the walk's first entry at the bottom).
  void take_chain(const zrv2_chain_record& record);

  void erase() override;
  int resolving_group_kind() override { return 10; }
  // 4 when the chain can be resolved now, else 0.
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  int collect_resolution_inputs(ZRV2_stack<ZRV2_node>& stack) override;
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  // 3 (immediate) for an empty chain or a free single-constraint end, 1 (level 1), -1 not now.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // The chain's total length.
  double method_weight() override;
  int evaluate_constraints(evaluate_record& record) override;
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  // get_system_or_move of a chain: the members move first (the base dispatches here for CHAIN nodes).
  ZRV2_idimension_system* chain_system_or_move(ZRV2_node_list* list, int flag);
  // One evaluation with both end choices set aside (the last-chance solver's call).
  int evaluate_without_end_choices(int pass_flag, int level);
  // The representative end of the rigid-collection step; null when neither end has a level.
  ZRV2_g_node* collection_representative();

  ZRV2_g_node* first_member() const { return member_count > 0 ? members[0] : nullptr; }
  ZRV2_g_node* last_member() const { return member_count > 0 ? members[member_count - 1] : nullptr; }
  // The other end for an end member; null for any other node.
  ZRV2_g_node* other_end(ZRV2_g_node* end) const;
  // Every member is still there (none was erased).
  bool complete() const;
  // A node being erased: no member or registered entry names it any more.
  void forget_node(ZRV2_g_node* node);

  const std::vector<ZRV2_d_node*>& links() const { return links_; }
  const std::vector<ZRV2_g_node*>& points() const { return members; }

  int member_count = 0;
  std::vector<ZRV2_g_node*> members;  // chain order; not owned
  std::vector<ZRV2_d_node*> links_;   // link i joins member i and i + 1; not owned
  int first_end_choice = -1;
  int last_end_choice = -1;
  ZRV2_d_node* end_to_end_constraint = nullptr;  // kit-made; owned by the constraint list
  std::vector<ZRV2_g_node*> registered;          // nodes whose chain list names this chain; not owned

 private:
  int place_inner_members(const evaluate_record& record, double linear_resolution);
};

// Reach of links s .. e - 1 of the chain (absolute link values): their sum, and the shortest end
// distance they allow, max(0, 2 x the largest - the sum); 0 for an empty range.
double zrv2_chain_max_reach(ZRV2_chain_g_node* chain, int s, int e);
double zrv2_chain_min_reach(ZRV2_chain_g_node* chain, int s, int e);
// Evaluates `end` against the end-to-end constraint with solution choice `choice`; the evaluation's
// answer.
int zrv2_chain_place_end(int choice, ZRV2_g_node* end, ZRV2_d_node* end_to_end);
// The translation that moves `current` onto the intersection of the circles (c1, x) and (c2, y)
// nearer to it (the first on a tie); the identity when the circles do not meet within the context's
// linear resolution (a null context: 0).
void zrv2_place_on_two_circles(ZRV2_transform_2d& out, const ZRV2_vector_2d& c1, double x, const ZRV2_vector_2d& c2,
                               double y, const ZRV2_vector_2d& current, ZRV2_manager_globals* context);
