#pragma once
// The geometry node of a conic (kind CONIC): a rational quadratic Bezier arc whose three control
// points are g_nodes of their own and whose rho becomes a variable node while an evaluation runs.
// Invariant: the conic and each non-null control point node are in each other's attached-node arrays,
// so erasing a control point erases the conic. The node owns its conic geometry and the control point
// array; the control point nodes, the rho variable and the rho equation live in the system's lists.

#include <cstdint>
#include <string>

#include "nodes/geometry_node.h"

class ZRV2_conic;
class ZRV2_e_node;
class ZRV2_node_list;
struct ZRV_conic_data;

class ZRV2_conic_g_node : public ZRV2_g_node {
 public:
  // From the application's record: kind CONIC over a new conic geometry owned by `pointer`, linked at
  // the head of `list`; *status receives apply_conic_data's result. `internal_flag` makes a kit-owned
  // conic.
  ZRV2_conic_g_node(void* pointer, const ZRV_conic_data* record, int* status, ZRV2_node_list* list,
                    ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, int internal_flag);
  // Over another conic node's geometry (a copy) in `list`: the conic fields and a copy of the control
  // point array.
  ZRV2_conic_g_node(ZRV2_conic_g_node& other, ZRV2_node_list* list);
  ~ZRV2_conic_g_node() override;

  // ---- ZRV2_g_node overrides ----
  void erase() override;
  void collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) override;
  void release_working_data() override;
  void detach_node(ZRV2_g_node* node) override;
  int check_dependence_group(int* out, int arg) override;
  void mark_tangent_partners(ZRV2_flag& flag, int group = 0) override;
  void unmark_tangent_partners(ZRV2_flag& flag, int group = 0) override;
  ZRV2_g_node* as_conic_g_node() override { return this; }
  const ZRV2_g_node* as_conic_g_node_const() const override { return this; }
  void reset_for_evaluation(int argument) override;
  int apply_transform_records(int with_phase_switch) override;
  void propagate_transform() override;
  int get_geometry_value_1() override;
  int get_geometry_value_2() override;
  // 1 (nothing) for a conic whose shape is held; else writes rho and control points into the geometry
  // and reloads it; with `mode` non-zero the free help points of derived nodes are written back.
  int regenerate(int mode, int undo) override;
  void register_dependence_partners() override {}
  int is_conic() override { return 1; }
  ZRV2_geometry* get_conic_geometry() override;
  int is_rigidity_0() override;
  int is_rigidity_1() override;
  int is_rigidity_3() override;
  int control_point_total() override;
  // The node of control point `index` as the conic holds it; null out of range or where the conic
  // has no node of its own for it.
  ZRV2_g_node* get_control_point_node(int index) override;
  void update_control_points() override;
  int has_under_defined_control_point() override;
  int get_child_index(ZRV2_g_node* child, int* index) override;
  void replace_control_point(ZRV2_g_node* old_node, ZRV2_g_node* new_node) override;
  int notify_conic_update(int report, int current) override;

  // Removes each control point from the conic's attached nodes and, unless it is `except`, the conic
  // from the control point's.
  virtual void detach_control_points(ZRV2_g_node* except);

  // ---- Conic data ----
  // Takes the record's items into the node and geometry; 0.
  int apply_conic_data(const ZRV_conic_data* record);
  // Fills the record's items: 0 when all were given, BAD_DATA 3 for a missing array, NOT_SOLVED 6 for
  // derived data the geometry does not hold (report bits name what was not given).
  int enquire_conic_data(ZRV_conic_data* record);
  // Builds a transform from the row-major 3 x 3 matrix, applies it to the conic and rebuilds it.
  void transform_conic(const double* matrix);
  // ZRV_CONIC_BEZIER_RHO for BEZIER, FIXED_RHO_BEZIER and a non-parabolic FIXED_SHAPE_BEZIER; else 0.
  std::uint32_t rho_update_mask();
  // Calls the application's conic_update when the conic qualifies (whole data: every supplied item;
  // else rho only).
  // 1 when reported.
  int notify_conic_update(int whole_data);
  // Rho from the rho variable and control points from their nodes (inside a non-rigid set the node
  // of the same set) into the geometry, then rebuilds it.
  void update_from_control_points();
  // Writes rho and control points into the geometry after a solve; with `whole` also asks the owner
  // to regenerate a changed conic and writes back derived help points.
  void refresh_after_solve(int whole);
  // Asks the owner to regenerate the conic when a control point, rho or the geometry moved.
  void regenerate_if_changed();
  // Asks the scaling_centre question and keeps the answer (and the node for answer 2).
  void query_scaling_centre();
  // Same type, shape (fixed shape), rho (fixed rho, within the angular resolution) and count.
  bool same_definition(ZRV2_conic_g_node* other);
  // Not RIGID, not fixed public, no fixed offset, no dependent shape in the attached group.
  bool is_free_flexible();
  // Some node attached (recursively) to the conic's original, other than the conic, has a dependent
  // shape.
  bool group_has_dependent_shape();
  // The conic geometry.
  ZRV2_conic* conic_geometry() const;

  // ---- Evaluation set-up (nodes/geometry/conic_setup.cpp) ----
  void prepare_for_evaluation(ZRV2_node_list* member_list, ZRV2_node_list* constraint_list, int top_level);
  void add_end_coincidences(ZRV2_node_list* constraint_list);
  void add_control_point_coincidence(int index, double parameter, ZRV2_node_list* constraint_list);
  void propagate_dependences(ZRV2_node_list* constraint_list);
  // Replaces control point `index` by `node`, moving the conic's DEPENDENCE link onto it.
  void set_control_point_node(int index, ZRV2_g_node* node);
  void release_held_derivative_equalities();
  // An equation that makes the two conics share rho (or fixes the one variable at the other's rho).
  void add_rho_equation(ZRV2_conic_g_node* other);
  void sync_control_points_in_set();
  int count_identified_control_points(ZRV2_conic_g_node* other);

  std::uint32_t conic_mask = 0;                // ZRV_CONIC_* items the application supplied
  std::int32_t rigidity = 0;                   // ZRV_CONIC_RIGIDITY_*
  ZRV2_g_node* rho_variable = nullptr;         // the evaluation's rho variable node; not owned
  ZRV2_e_node* rho_equation = nullptr;         // the equation fixing rho; not owned
  ZRV2_g_node** control_points = nullptr;      // owned array of control_point_total() entries (null: vector)
  ZRV2_g_node* scaling_centre_node = nullptr;  // node named by scaling_centre answer 2; not owned
  std::int32_t scaling_centre_answer = 1;      // last scaling_centre answer code

 private:
  void free_control_points();
  int control_count() const { return control_count_; }
  int control_count_ = 0;          // length of control_points
  std::uint32_t made_points_ = 0;  // bit i: control point i was made by the set-up (dropped with the lists)
};

// The conic node behind a g_node, or null.
ZRV2_conic_g_node* zrv2_as_conic_node(ZRV2_g_node* node);

// ZRV_enquire_conic: BAD_DATA 3 for a null node or record, NOT_A_CONIC 1 for another kind, else the
// node's enquiry.
int zrv2_enquire_conic(ZRV2_g_node* node, ZRV_conic_data* record);
// ZRV_conic_evaluator: point and `derivatives` derivatives as (x, y) pairs; BAD_DATA 3 without node or
// when the conic cannot evaluate, NOT_A_CONIC 1 for another kind, else 0.
int zrv2_evaluate_conic(ZRV2_g_node* node, double parameter, int derivatives, double* values);
// ZRV_transform_conic: BAD_DATA 3 for null node or matrix, NOT_A_CONIC 1 for another kind, else 0.
int zrv2_transform_conic(ZRV2_g_node* node, const double* matrix);
// The names of the set mask bits joined by "|", lowest first, lines wrapped before 80 characters with
// "\n " (so a wrapped line ends with "|"). `buffer` is emptied first.
void zrv2_write_conic_mask(std::string& buffer, std::uint32_t mask);
// Every required bit is in the mask.
bool zrv2_mask_contains(std::uint32_t required, std::uint32_t mask);
// Whether a spline or conic may take a new shape from its owner: not rigid, internal or not fixed,
// no offset of it fixed or frozen, and no other node of its dependence group of dependent shape.
bool zrv2_takes_new_shape(ZRV2_g_node* curve);
// Some node attached (recursively) to the curve's original, other than the curve and the original,
// has a dependent shape. The walk ends by its visit mark; false when no mark is free.
bool zrv2_group_has_dependent_shape(ZRV2_g_node* curve);
