#pragma once
// Compound resolvers for geometry placed through symmetry and pattern stars: the symmetric pair
// (resolution method 6: a geometry and its mirror image, placed from up to three members) and the
// symmetric-pattern resolved set (methods 7 and 8: a chain joined by symmetry spokes and spokes of
// non-circular patterns, placed from its first two members). Both are internal g_nodes of kind
// NOT_GEOMETRY built in a node list; the constraints and stars they name belong to the dimension
// system and outlive them. A failed resolution is erased at once by the creator.

#include <cstdint>

#include "sets/star_set_base.h"

class ZRV2_transform_2d;

template <class T>
class ZRV2_stack;

class ZRV2_symmetric_pair : public ZRV2_star_set_base {
 public:
  // Takes the candidate links (oldest first): an EQUAL_RADIUS joining the two symmetric geometries is
  // kept apart, every other link becomes a member; then the member-between and line-triple orders.
  ZRV2_symmetric_pair(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* star, ZRV2_node_list* list,
                      ZRV2_idimension_system* system, ZRV2_manager_globals* context);

  // Chooses a solution, resolves the two geometries, the star and the members and re-queues their
  // neighbours on `list`; 1 on success, 0 when no solution index can be chosen.
  int resolve_pair(ZRV2_node_list* list);

  // The two symmetric geometries (first: the representative) and the axis, from the star.
  ZRV2_g_node* first_geometry() const;
  ZRV2_g_node* second_geometry() const;
  ZRV2_g_node* axis_geometry() const;
  // Half-space attribute of the star's user dimension (0 when unknown).
  int half_space() const;
  // With a member between the two geometries: the members that place the pair, in member order (an
  // EQUAL_RADIUS member at index 1 or 2 only hands over its radius and is left out); their number.
  // More than three members are not counted past the third.
  int members_between_counted(ZRV2_h_node* counted[3]) const;

  // ---- star set operations ----
  void map_partner_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) override;
  void map_partner_dimension(ZRV2_h_node* link, ZRV2_geometry* copy, double* value) override;
  void map_moved_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) override;
  void take_radius_from(ZRV2_g_node* node) override;

  // ---- g_node overrides ----
  void erase() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 6; }
  ZRV2_g_node* as_symmetric_pair() override { return this; }
  int choose_solution(int* code_valid = nullptr) override;
  int evaluate_constraints(evaluate_record& record) override;
  using ZRV2_g_node::evaluate_constraints;
  void mark_under_defined() override;
  int apply_r_node_value() override;
  int count_solution_choices() override;
  void reset_transforms() override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void mark_not_consistent_region() override;
  void deactivate_constraint_ends() override;
  void activate_constraint_ends() override;
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  ZRV2_h_node** members = nullptr;  // owned array; the links are not owned
  std::int32_t member_count = 0;
  ZRV2_g_node* star = nullptr;               // the symmetry star; not owned
  ZRV2_d_node* equal_radius = nullptr;       // EQUAL_RADIUS between the two geometries, not a member
  std::int32_t member_between = 0;           // a member joins the two symmetric geometries directly
  std::int32_t line_triple = 0;              // members[0] is on a LINE and there are exactly 3 members
  std::int32_t radius_free = 0;              // circles without attached freedoms: radius left to the placement
  ZRV2_idimension_system* system = nullptr;  // not owned
  std::int32_t resolution_order = -1;
};

class ZRV2_symmpatt_res_set : public ZRV2_star_set_base {
 public:
  // Pops every member link, then every spoke link (flipping odd_symmetry for SYMMETRY spokes and
  // making a support for each).
  ZRV2_symmpatt_res_set(ZRV2_stack<ZRV2_h_node>& member_links, ZRV2_stack<ZRV2_h_node>& spoke_links, int support_kind,
                        ZRV2_node_list* list, ZRV2_idimension_system* system, ZRV2_manager_globals* context);

  // Chooses a solution and resolves the stars, the members and the chain; re-queues neighbours on
  // `list` (`second` is not used); 1 on success, 0 when no solution index can be chosen.
  virtual int resolve_set(ZRV2_node_list* list, ZRV2_node_list* second);

  // ---- star set operations ----
  void map_partner_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) override;
  void map_partner_dimension(ZRV2_h_node* link, ZRV2_geometry* copy, double* value) override;
  void map_moved_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) override;

  // ---- g_node overrides ----
  void erase() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 7; }
  ZRV2_g_node* as_symmpatt_res_set() override { return this; }
  int choose_solution(int* code_valid = nullptr) override;
  int evaluate_constraints(evaluate_record& record) override;
  using ZRV2_g_node::evaluate_constraints;
  void mark_under_defined() override;
  int count_solution_choices() override;
  void reset_transforms() override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void mark_not_consistent_region() override;
  void deactivate_constraint_ends() override;
  void activate_constraint_ends() override;
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;
  // 1 when the constraint is a member's or one of the three spokes of one of the set's stars.
  int prepare_chain_for(ZRV2_d_node* constraint);
  // The set places its members by its member links and spokes after the members themselves, in
  // every compute pass (it re-activates them after each one), so a member does not count them as
  // governing links of its own: 1 for those (prepare_chain_for), else 0.
  int holds_constraint(ZRV2_v_node* constraint) override;
  // Every partner placed from its chain neighbour (last support first), its region moved at `level`.
  void place_partners(int level);

  std::int32_t odd_symmetry = 0;  // 1 when the set holds an odd number of mirrorings
  std::int32_t support_kind = 0;  // 0 point-like chains, 3 line chains
  std::int32_t member_count = 0;
  std::int32_t spoke_count = 0;
  ZRV2_h_node** members = nullptr;           // owned array; links not owned
  ZRV2_star_support** supports = nullptr;    // owned array and objects; one per spoke link
  ZRV2_idimension_system* system = nullptr;  // not owned
  std::int32_t resolution_order = -1;
};

// The region reached from `from` (a resolved-set search in relation `relation`) moved by t at
// mode level `level`.
void zrv2_move_region(ZRV2_g_node* from, const ZRV2_transform_2d& t, int relation, int level);

// Resolution of two mirrored POINTs whose far geometries are LINEs, one of them COINCIDENT: A is
// placed by its own constraint, B goes where the mirror direction through A's new place meets B's
// line. 1 placed (both regions moved), 0 not applicable or impossible.
int zrv2_place_mirrored_coincident_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* a_line, ZRV2_g_node* b_line,
                                          ZRV2_d_node* a_constraint, ZRV2_d_node* b_constraint, ZRV2_d_node* spoke,
                                          int support_kind);
