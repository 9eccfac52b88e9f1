#pragma once
// Non-rigid sets: set nodes whose members move as one body that may also change size. A scalable set
// (kind SCALABLE_SET 7) scales uniformly about its scaling centre; a uni-scalable set (kind
// UNI_SCALABLE_SET 8) stretches along its scaling direction. Both reuse the rigid set for the member
// list and the general paths; this family adds the scale: which constraints define it, when the set
// is resolvable, how scale, rotation and translation are solved, and how fixed members are taken out
// and tied back. The set owns `parked_members`, which is empty between subdiagram solves.

#include <cstdint>

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "sets/set_freedoms.h"
#include "sets/set_g_node.h"

class ZRV2_cyclic_counter;
class ZRV2_geometry;
class ZRV2_h_node;

// Answers of the scaling_centre callback kept by the set.
inline constexpr int kScalingCentreOrigin = 0;
inline constexpr int kScalingCentreDefault = 1;
inline constexpr int kScalingCentreSpecified = 2;

class ZRV2_non_rigid_set : public ZRV2_set_g_node {
 public:
  // The set part only; the most derived class builds the geometry-node part.
  ZRV2_non_rigid_set(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);
  ~ZRV2_non_rigid_set() override;

  // ---- own table ----
  // The perturbation of one jiggle step about the origin for the counter's current fraction.
  virtual void jiggle_transform(ZRV2_transform_2d& out, ZRV2_cyclic_counter& counter, double factor, int rotate,
                                int translate, int scale) = 0;

  // ---- ZRV2_node / ZRV2_g_node ----
  void erase() override;
  void release_working_data() override;
  void set_split_flag() override {}
  int freedom_split(int* open_freedoms) override;
  int rigid_freedoms() override;
  int is_non_rigid_set() override { return 1; }
  ZRV2_g_node* as_non_rigid_set() override { return this; }
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  int resolve(ZRV2_node_list* target = nullptr, ZRV2_node_list* queue = nullptr,
              ZRV2_node_list* constraints = nullptr) override;
  void update_neighbours(ZRV2_node_list* queue = nullptr) override;
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  using ZRV2_set_g_node::evaluate_constraints;
  int evaluate_constraints(evaluate_record& record) override;
  int count_attached_dofs() override;
  void accumulate_transform(const ZRV2_transform_2d& transform) override;
  using ZRV2_set_g_node::jiggle;
  int jiggle(ZRV2_cyclic_counter& counter, double factor) override;

  // ---- set-level operations ----
  // Asks the owner for the scaling centre and keeps the answer (and, for SPECIFIED, the node).
  int query_scaling_centre();
  // Open freedoms and freedoms taken by fixed members (either may be null); the taken total, or the
  // member total for a fixed set of public kind, or 0 when the members leave nothing.
  int freedom_balance(ZRV2_set_freedom_record* open, ZRV2_set_freedom_record* taken);
  // The set is not free, or freedom_split leaves no open freedom.
  int is_held();
  // Solves the scale part of `transform` against the set geometry's current scale and then against
  // the transform record of the current solve phase (tolerance 100 x angular resolution).
  void reconcile_scale(ZRV2_transform_2d& transform);
  // The direction of the first fixed LINE member; false without one.
  bool first_fixed_line_direction(ZRV2_vector_2d* out);
  // The reference point of the first fixed member of public kind; false without one.
  bool first_fixed_member_point(ZRV2_vector_2d* out);
  // Every member whose shape does not depend on other geometry takes the transform as its current
  // transform (ELLIPSE members with a subdiagram record also the set's reference point); then the
  // set's own transform.
  void push_transform_to_members(const ZRV2_transform_2d& transform);
  // The first SPLINE member in list order, or null.
  ZRV2_g_node* first_spline_member();
  // Re-queues around the open links of every member that has an unflagged open constraint.
  void requeue_member_links(ZRV2_node_list* queue);

  // ---- fixed members (set_fixed_members.cpp) ----
  // The scalable set's ties at resolution with method 4; 1 when it acted.
  int tie_fixed_members(ZRV2_node_list* list, ZRV2_node_list* constraints);
  // Detaches the member (fix node in the set, member into `list`) and ties the member to its fix
  // node by an internal constraint of `kind` in `constraints`; answers the fix node.
  ZRV2_g_node* tie_to_copy(ZRV2_g_node* member, ZRV2_node_list* list, int kind, ZRV2_node_list* constraints);
  void tie_points_and_lines(ZRV2_set_member_classes& classes, ZRV2_node_list* list, ZRV2_node_list* constraints);
  void tie_parallel_lines(ZRV2_set_member_classes& classes, ZRV2_node_list* list, ZRV2_node_list* constraints);
  // An internal POINT at `p`, or LINE through `p` along `direction`, filed in `list` (auxiliary node).
  ZRV2_g_node* make_auxiliary(int kind, const ZRV2_vector_2d& p, const ZRV2_vector_2d& direction, ZRV2_node_list* list);

  // ---- scale solving (non_rigid_set_scale.cpp) ----
  // Sources of scale, rotation and position (any out-parameter may be null); the number of distinct
  // constraints and value nodes met.
  int collect_scale_sources(ZRV2_d_node** internal_dimension, ZRV2_v_node** size_source, ZRV2_h_node** angle_source,
                            ZRV2_h_node** position_source);
  // The closed-form solve with the centre trial; 1 placed, 0 not.
  int solve_scale_closed_form(evaluate_record& record, int centre_held);
  // The solve of steps 2-9 (kind-specific); 1 placed, 0 not.
  virtual int solve_scale(evaluate_record& record, int centre_held) = 0;
  // The scalable-set subdiagram solve; 1 when it solved and the transform was applied.
  int solve_by_subdiagram(evaluate_record& record, int centre_held);
  void park_loose_members();
  void restore_parked_members();
  int scale_from_member_value(ZRV2_v_node* source, double* factor);
  int scale_from_internal_dimension(ZRV2_d_node* dimension, double* factor);
  int rotation_from_angle(ZRV2_h_node* link, double* rotation);
  int translation_from_coincidence(ZRV2_h_node* link, double rotation, double factor, ZRV2_vector_2d* translation);
  // Each active SET_SCALE_FACTOR value node of the set; the count, the last one in *last.
  int count_scale_values(ZRV2_v_node** last);

  // Smallest admissible scale factor or rotation: 100 x the angular resolution.
  double smallest_scale() const;
  double linear_resolution() const;
  double angular_resolution() const;
  double size_tolerance() const;
  // The centre is held: a scaling-centre node is named, option word 22 is not ORIGIN and the mode is
  // SPECIFIED.
  bool centre_is_held() const;
  // Transform record of the current solve phase (2, 5, 6 -> 2; 7, 8, 9 -> 3; 3 -> 1; else 0).
  int phase_record() const;

  // ---- fields, in order ----
  ZRV2_set_g_node_list* parked_members = nullptr;  // owned; members parked for a subdiagram solve
  ZRV2_g_node* scaling_centre_node = nullptr;      // not owned; the application's scaling centre
  std::int32_t scaling_centre_mode = kScalingCentreDefault;

 protected:
  // Resolvability (non_rigid_set_resolution.cpp), shared by both kinds.
  int resolvability(int uni);
  // The retry memory of the scalable set (bit 1 of the flag word).
  static constexpr std::uint32_t kRetryCollected = 0x2u;

 private:
  // The order of the members before parking; restored afterwards.
  ZRV2_g_node** parked_order = nullptr;
  int parked_order_count = 0;
};

class ZRV2_scalable_set_g_node : public ZRV2_non_rigid_set {
 public:
  // An application set (`geometry_option` 0: `geometry` is its pointer) or an internal one (1: a
  // kit geometry) of kind SCALABLE_SET in `list`.
  ZRV2_scalable_set_g_node(void* geometry, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                           ZRV2_manager_globals* context, int geometry_option);

  bool fixes_scale(ZRV2_d_node* constraint) override;
  bool accepts_member_constraint(ZRV2_d_node* constraint) override;
  void jiggle_transform(ZRV2_transform_2d& out, ZRV2_cyclic_counter& counter, double factor, int rotate, int translate,
                        int scale) override;

  void mark_not_consistent_region() override;
  void transform_to(const ZRV2_transform_2d& transform, int type) override;
  ZRV2_g_node* as_scalable_set() override { return this; }
  void apply_increment(const double* increments, int count) override;
  void set_current_transform(const ZRV2_transform_2d& transform) override;
  int solve_scale(evaluate_record& record, int centre_held) override;

  // Keeps the fixed members where they are under `transform` (see the freedom records).
  void hold_fixed_members(ZRV2_transform_2d& transform);
};

class ZRV2_uni_scalable_set_g_node : public ZRV2_non_rigid_set {
 public:
  ZRV2_uni_scalable_set_g_node(void* geometry, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                               ZRV2_manager_globals* context, int geometry_option);

  bool fixes_scale(ZRV2_d_node* constraint) override;
  bool accepts_member_constraint(ZRV2_d_node* constraint) override;
  void jiggle_transform(ZRV2_transform_2d& out, ZRV2_cyclic_counter& counter, double factor, int rotate, int translate,
                        int scale) override;

  int is_fixed_or_frozen() override;
  ZRV2_g_node* as_uni_scalable_set() override { return this; }
  void update_set_origin() override;
  void apply_increment(const double* increments, int count) override;
  int solve_scale(evaluate_record& record, int centre_held) override;

  // The set geometry's reference direction (unit; (1, 0) when it has none).
  ZRV2_vector_2d scaling_direction() const;
  // The first member that is not fixed and whose shape depends on other geometry gets the direction
  // of the set's scale transform turned by the set's rotation.
  void refresh_scaling_direction();
  // Stretch factors along the scaling direction for an internal dimension; 1 computed, 0 failure.
  int stretch_for_point_distance(ZRV2_d_node* dimension, double* factor);
  int stretch_for_line_distance(ZRV2_d_node* dimension, double* factor);
  int stretch_for_angle(ZRV2_d_node* dimension, double* factor);
  int stretch_for_dimension(ZRV2_d_node* dimension, double* factor);
};

// The non-rigid set behind a geometry node, or null.
ZRV2_non_rigid_set* zrv2_as_non_rigid_set(ZRV2_g_node* node);

// Geometry-level stretch computations behind the uni-scalable set (u the unit scaling direction;
// lin, size and rel the linear resolution, the size tolerance and the relative tolerance).
// Point distance: points p1, p2, required v, measured m.
int zrv2_stretch_for_point_distance(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& u,
                                    double v, double m, double lin, double size, double* factor);
// Line distance: line point o and unit direction t, point w, required v, measured m, signed target
// distance e (the renormalised dimension's), angular resolution ang.
int zrv2_stretch_for_line_distance(const ZRV2_vector_2d& o, const ZRV2_vector_2d& t, const ZRV2_vector_2d& w,
                                   const ZRV2_vector_2d& u, double v, double m, double e, double lin, double ang,
                                   double size, double* factor);
// Angle: placed line directions d1, d2, target line directions g1, g2, required v, measured m.
int zrv2_stretch_for_angle(ZRV2_vector_2d d1, ZRV2_vector_2d d2, ZRV2_vector_2d g1, ZRV2_vector_2d g2,
                           const ZRV2_vector_2d& u, double v, double m, double ang, double rel, double* factor);
// Whether a stretch along the unit direction u changes a constraint of `kind` between geometries a
// and b (the acceptance rules of the uni-scalable set; w the angular resolution).
bool zrv2_uni_stretch_changes(int kind, ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& u, double w);
// The scale factor from a required value v and a measured value m of a size constraint.
int zrv2_scale_from_constraint_values(double v, double m, double lin, double size, double* factor);
// The scale factor from a value node's dimension value v and measured value m.
int zrv2_scale_from_value_node(double v, double m, double lin, double* factor);

// Scoped set-state marks for the position passes: every SET, SCALABLE_SET or UNI_SCALABLE_SET node of
// the list (the list holding the set when the first node is a member) gets mark_set_state on entry
// and clear_set_state when the scope ends.
class zrv2_set_state_scope {
 public:
  explicit zrv2_set_state_scope(ZRV2_node_list* list);
  ~zrv2_set_state_scope();
  zrv2_set_state_scope(const zrv2_set_state_scope&) = delete;
  zrv2_set_state_scope& operator=(const zrv2_set_state_scope&) = delete;

  ZRV2_stack<ZRV2_g_node> nodes;
};
