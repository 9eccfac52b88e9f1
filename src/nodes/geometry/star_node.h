#pragma once
// ZRV2_star_node: the internal geometry node (kind STAR_NODE) that stands in the middle of a relation
// of three geometries (symmetry, pattern instance, midpoint, equal relative transform, 2-D pattern
// link). Three spoke constraints run from the outer geometries to it: the first two to the related
// pair, the third to the governing geometry. Each spoke's first end is the outer geometry and its
// second end the star. The star state is a two-bit part mask (2 directional, 1 positional part
// still carried); it only ever goes down. Owned by the geometry list it is built in.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_subdiagram;

class ZRV2_star_node : public ZRV2_g_node {
 public:
  // A STAR_NODE in `list` (builders pass the system's unknown list): no spokes yet, freedom count 0,
  // class id -1, the given initial state (1 midpoint stars, 3 the others).
  ZRV2_star_node(ZRV2_node_list* list, ZRV2_idimension_system* system, ZRV2_manager_globals* context,
                 int initial_state);
  ~ZRV2_star_node() override;

  // ---- overrides ----
  ZRV2_g_node* as_star_node() override { return this; }
  // 0 while a link in the star's list is active; else 4 (stored) with the star as the node-out.
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  // Level 3 when the method search finds one, else -1.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // RESOLVED becomes UNDER_DEF; the change code of the mode drops to that of each active partner. 1.
  // A star places nothing: the compute passes take the same step (a trial answers 1 without it).
  int evaluate_constraints() override;
  int evaluate_constraints(evaluate_record& record) override;
  // Joins only when the three end geometries, then the spokes, then the node itself pass.
  // The spoke geometries (first and second spoke, first end of the third) join, then the three spokes,
  // then the star itself by the base step.
  int visit_for_rigid_collection(ZRV2_lc_collection_context& context) override;
  // A star has no freedom-analysis record.
  void* create_foa_data(ZRV2_foa_processor* processor) override;

  // ---- added operations ----
  virtual ZRV2_star_node* as_symmetry_star_node() { return nullptr; }
  // The constraint the star stands for (null once it was erased).
  virtual ZRV2_d_node* source_constraint() = 0;

  void set_spokes(ZRV2_d_node* first, ZRV2_d_node* second, ZRV2_d_node* third);
  // A spoke that goes (its constraint erased with a geometry it reaches) leaves the star first: the
  // star answers as one missing that spoke (no end there, not all spokes active) until it goes too.
  void drop_spoke(ZRV2_d_node* spoke);
  // The geometry at a spoke: the owner of the list holding the spoke's first link.
  static ZRV2_g_node* spoke_end(ZRV2_d_node* spoke);
  ZRV2_g_node* first_end() const { return spoke_end(first_spoke); }
  ZRV2_g_node* second_end() const { return spoke_end(second_spoke); }
  ZRV2_g_node* third_end() const { return spoke_end(third_spoke); }
  // The other of the first two end geometries / spokes; null for anything else.
  ZRV2_g_node* other_end(ZRV2_g_node* node) const;
  ZRV2_d_node* other_spoke(ZRV2_d_node* spoke) const;
  // The end whose partner shares the node's positive class id (first end tested first); else null.
  ZRV2_g_node* other_end_by_class(ZRV2_g_node* node) const;

  int get_state() const { return star_state; }
  int in_state_2_or_3() const { return (star_state & 2) != 0 ? 1 : 0; }
  int in_state_1_or_3() const { return (star_state & 1) != 0 ? 1 : 0; }
  // None of the six end links of the three spokes is inactive (false while a spoke is missing).
  int all_spokes_active() const;

  // Releases the three spokes with `status` (node-model release); on a refusal every spoke touched
  // gets back the status and link activity it had before and 0 is answered, the state unchanged.
  // 1: state 0.
  int release_spokes(int status);
  // Removes the directional part: 3 -> 1, 2 -> released; counts lowered by 1. 0 otherwise.
  int reduce_once();
  // Removes the positional part by the first end's kind (point, circle, line, ellipse); 0 when
  // nothing is left to remove.
  int reduce_by_end_kind();
  // The line-split variant; 1 unchanged for the kinds it does not handle.
  int state_test();

  // Every active spoke RESOLVED; each spoke's outer link is deactivated unless its outer geometry is
  // solved by the same node as the geometry at the star's last link.
  void resolve_spokes();
  // RESOLVED, to the resolved list with the next order number; the partners' solving nodes re-queued.
  void resolve_and_requeue(ZRV2_node_list* queue);
  // After a numerical subdiagram: resolved unless a primary geometry of it; every partner's solving
  // node that is not a primary geometry re-queued.
  void resolve_after_subdiagram(ZRV2_subdiagram* subdiagram, ZRV2_node_list* queue);

  // Status RESOLVED, the given list (the resolved list when null), the next order number.
  void resolve_in_list(ZRV2_node_list* list);

  // Plain pointers, cleared by drop_spoke when a spoke is erased before its star.
  ZRV2_d_node* first_spoke = nullptr;   // not owned (internal constraint list)
  ZRV2_d_node* second_spoke = nullptr;  // not owned
  ZRV2_d_node* third_spoke = nullptr;   // not owned
  std::int32_t star_state = 0;          // 3 both parts, 2 directional, 1 positional, 0 released
  // The right angle that took over the directional part when a shared line was found along the
  // pair's joining line (null while the star keeps that part); not owned (internal constraint list).
  ZRV2_d_node* handed_direction = nullptr;

 private:
  // Lowers the three spokes' equation counts by n.
  void lower_counts(int n);
  // The shared tail of reduce_by_end_kind and state_test: 3 -> 2, 1 -> released, counts lowered by n.
  int drop_positional_part(int n);
};

// Lowers the constraint's equation count by n, never below 0 (nothing for null).
void zrv2_lower_equation_count(ZRV2_d_node* constraint, int n);
// Resolution of a node that needs no placement of its own (stars, relative-transform hubs): RESOLVED
// with its dimensions, moved to `resolved` (null: the system's resolved list), numbered, and its
// neighbours re-queued on `unknown`. Answers 1.
int zrv2_resolve_without_placement(ZRV2_g_node* node, ZRV2_node_list* resolved, ZRV2_node_list* unknown);
// The star view of a node; null for any other node.
ZRV2_star_node* zrv2_as_star(ZRV2_g_node* node);
