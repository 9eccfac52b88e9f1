#pragma once
// ZRV2_ic_node: one interpolation condition of a spline: the curve takes a value (a point, a first or
// second derivative, a curvature, a tangent direction or length) at a parameter. The conditions of a
// spline live in a ZRV2_ic_node_list owned by the spline node; the list owns its conditions. A
// condition owns nothing: its g_node, variable nodes, auxiliary nodes and constraints belong to the
// dimension system's lists; it only keeps end links to them.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "nodes/d_node.h"
#include "nodes/node.h"
#include "splines/spline_knots.h"

class ZRV2_ap_node;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_solve_state;
class ZRV2_spline_g_node;
class ZRV2_idimension_system;

// Kind of the constraint that carries a condition type (COINCIDENT for unknown types).
int zrv2_interp_constraint_kind(int type);
// The help parameter t on `spline` of the constraint's end there, and whether its help point is
// driven (its help-parameter node fixed, state 0). False when the constraint has no end on the
// spline or no help point there.
bool zrv2_spline_help_parameter(ZRV2_d_node* d, ZRV2_g_node* spline, double* t, bool* driven);
// The left side of the condition of `type` evaluated on the curve at t: the point (COI, G_COI), C',
// C'', (curvature, 0), the unit tangent ((1, 0) for a zero derivative), (|C'|, 0); (0, 0) otherwise.
ZRV2_vector_2d zrv2_spline_value_for_type(ZRV2_geometry* curve, int type, double t);

class ZRV2_ic_node : public ZRV2_node {
 public:
  // An unlinked condition: type COI, duration ALWAYS, weight 1.
  ZRV2_ic_node() = default;
  // Linked at the head of `list` with the given index and type.
  ZRV2_ic_node(ZRV2_node_list* list, int index, int type);
  ~ZRV2_ic_node() override = default;
  // Clears the back-references of both variable nodes to this condition, then unlinks and deletes.
  void erase() override;

  // ---- Read accessors ----
  int type() const { return type_; }
  double parameter() const { return parameter_; }
  int duration() const { return duration_; }
  ZRV2_g_node* g_node() const { return g_node_; }
  double weight() const { return weight_; }
  // The list's owner.
  ZRV2_spline_g_node* spline() const;
  // The constraint of the constraint link, or null.
  ZRV2_d_node* d_node() const;
  // The node at the far end of the auxiliary link, or null.
  ZRV2_g_node* spline_g_node_link() const;
  // Variable nodes at the far end of the variable links (interpolation variables only), or null.
  ZRV2_g_node* first_v_node() const;
  ZRV2_g_node* second_v_node() const;
  // Null without a g_node; else the auxiliary node when there is one, else the g_node.
  ZRV2_g_node* effective_g_node() const;
  // A DERIV2 condition driven by two variables (its components).
  bool has_two_v_nodes() const { return second_variable_link != nullptr; }
  int constraint_kind() const { return zrv2_interp_constraint_kind(type_); }
  // Equations the condition's type contributes: 2 for types 0 to 3, 1 for 4 to 6, else 0.
  int equation_count() const { return zrv2_interp_equation_count(type_); }

  // ---- Values ----
  // The curve's value for the condition's own type at its parameter.
  ZRV2_vector_2d point_on_spline() const;
  // The current target: the auxiliary's (or the g_node's) point when there is a g_node and the solve
  // phase is not 0, else the stored vector.
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const;
  // The target as the auxiliary nodes hold it in the current solution.
  ZRV2_vector_2d linked_value(const ZRV2_solve_state* state) const;
  // The number the curve gives now for one of the condition's variables.
  double variable_value_for(ZRV2_g_node* variable) const;

  // ---- Updates ----
  // With a g_node: the node's point; without, when keep is 0 and CREATION_ONLY: the curve's value.
  void refresh_vector(int keep);
  // Stores v; a degenerate condition stores (0, 0) when |v| exceeds the tolerance.
  void set_vector(const ZRV2_vector_2d& v, double tolerance);
  void set_parameter(double t) {
    parameter_ = t;
    base_parameter = t;
  }
  // The chord-length parameterisation moves the parameter alone.
  void set_parameter_only(double t) { parameter_ = t; }
  void set_status(int status, int flag) override;
  // Public status bookkeeping: save (current to both copies, current := 0; the changed flag is set
  // when the evaluation kind is 8), commit (second copy := current), swaps, and changed against the
  // first copy (use_first_copy set) or the second (clears the flag when it answers changed because
  // of it).
  void save_public_status(int evaluation_kind);
  void commit_public_status() { public_status[1] = public_status[2]; }
  void swap_public_status_1();
  void swap_public_status_2();
  int public_status_changed(int use_first_copy);
  // Graph-node links cleared (the nodes stay in the system's lists).
  void clear_links();

  // ---- Constraint graph (splines/ic_node_graph.cpp) ----
  void build_graph_nodes();
  int is_degenerate_deriv2();
  void add_variable_constraints();
  int relate_identical(ZRV2_ic_node* other);
  int relate_symmetric(ZRV2_ic_node* other, ZRV2_g_node* axis);
  int relate_patterned(ZRV2_ic_node* other, ZRV2_g_node* pattern, double instance_value);
  int relate_equal(ZRV2_ic_node* other);
  void fix_in_set(ZRV2_g_node* set);
  void move_auxiliaries_to_targets();
  void move_point_to_target();
  int has_live_variable_constraint();

  // ---- Fields ----
  std::int32_t index = 0;  // position in the record's arrays
  std::int32_t type_ = 0;  // ZRV_BS_ITYPE_*
  double parameter_ = 0.0;
  double base_parameter = 0.0;            // parameter set as a whole (kept by chord-length moves)
  ZRV2_vector_2d vector;                  // target; for a g_node, its position as last refreshed
  ZRV2_g_node* g_node_ = nullptr;         // point of a G_COI condition; not owned
  ZRV2_g_node* first_variable = nullptr;  // application variable nodes (NUMBER); not owned
  ZRV2_g_node* second_variable = nullptr;
  double weight_ = 1.0;
  std::int32_t duration_ = 1;                   // ZRV_BS_IDURATION_*: ALWAYS by default
  ZRV2_ap_node* constraint_link = nullptr;      // link of the constraint carrying the condition
  ZRV2_ap_node* auxiliary_link = nullptr;       // DEPENDENCE link to the auxiliary point or line
  ZRV2_ap_node* first_variable_link = nullptr;  // DEPENDENCE links to solver-made variables
  ZRV2_ap_node* second_variable_link = nullptr;
  ZRV2_ap_node* coincidence_link = nullptr;   // COINCIDENT constraint of a (G_)COI condition
  std::int32_t status = 0;                    // ZRV_BS_ISTATUS_*
  std::int32_t public_status[3] = {0, 0, 0};  // two saved copies, then the current D_* value
  std::int32_t changed = 0;                   // forces the next change report
  std::int32_t degenerate = 0;                // a DERIV2 condition with a zero target
  std::int32_t solver_added = 0;              // made by the spline to complete a group
  ZRV2_ic_node* partner = nullptr;            // DERIV1_DIR <-> DERIV1_LEN at one parameter
};

// The condition list of a spline; its owner is the spline node.
class ZRV2_ic_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_ic_node_list(ZRV2_spline_g_node* owner) : spline(owner) {}
  ~ZRV2_ic_node_list() override = default;
  ZRV2_spline_g_node* spline = nullptr;  // not owned
};

// A constraint both of whose ends are the spline, carrying one condition (or tying a condition's
// variable to one derivative component).
class ZRV2_interp_d_node : public ZRV2_d_node {
 public:
  ZRV2_interp_d_node(ZRV2_ic_node* condition, ZRV2_g_node* spline, ZRV2_node_list* list, int kind);
  ~ZRV2_interp_d_node() override = default;
  int is_interp_d_node() override { return 1; }
  ZRV2_d_node* as_interp_d_node() override { return this; }
  ZRV2_ic_node* condition = nullptr;  // not owned
};
