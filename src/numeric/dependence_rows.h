#pragma once
// Rows of dependence constraints. ZRV2_dependence_row adds no equation: after the other rows wrote
// their Jacobian entries it perturbs each free freedom of the driver, lets the closed-form placement
// move the dependents, and adds the difference quotients of the rows that involve them at the
// driver's columns (one ZRV2_row_ref per such row). ZRV2_cp_dependence_row is the two-equation row
// of a point that coincides with one control point of a spline.
//
// Both belong under the dimension row of the class tree; until that row exists they derive from
// the matrix row and carry the owning d_node themselves.

#include <cstdint>
#include <vector>

#include "foundation/containers/inline_vector.h"

#include "manager/stack.h"
#include "numeric/matrix_row.h"
#include "numeric/row_reference.h"

class ZRV2_auto_reset_flag;

class ZRV2_dependence_row : public ZRV2_matrix_row {
 public:
  // In the dependence list, with one equation that stays -1, on the d_node's constraint record.
  // The dependent is the constraint's first end, the driver its second; every node of `drivers`
  // other than the driver moves with it.
  ZRV2_dependence_row(ZRV2_d_node* constraint, ZRV2_node_list* list, const std::vector<ZRV2_g_node*>& drivers);
  ~ZRV2_dependence_row() override;

  // The chained difference quotients at the driver's columns; the driver and its dependents are
  // back where they started when the call returns.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  int is_satisfied(const zrv2_vector&, double, double) override { return 1; }
  int row_type() override { return kRowDependence; }
  // Passes the word on to every referenced row that has an active equation and its chain flag.
  void dependence_info(int side_word) override;
  ZRV2_d_node* d_node() override { return constraint; }

  // Depth-first walk through dependence constraints from `node` to its dependents; each node is
  // pushed after everything walked from it.
  void collect_dependents(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_auto_reset_flag& mark);
  // One reference per row of the main and the third list that involves a collected dependent.
  void collect_row_refs();
  // 1 when a reference to the row exists (given back through `out`).
  int find_row_ref(ZRV2_matrix_row* row, ZRV2_row_ref** out);
  // For a CONIC dependent: zeroes the direct entries of referenced distances between the driver's
  // and the dependent's identity classes at the driver's columns.
  void prepare_jacobian(zrv2_jacobian_sink jacobian);
  // Moves the driver (and the further drivers) by `step` and places the dependents again; 1 when
  // every placement succeeded.
  int apply_driver_step(const ZRV2_inline_vector<ZRV2_g_node*, 4>& special, ZRV2_stack<ZRV2_g_node>& dependents,
                        const double* step);
  // Places one dependent again under a tightened placement tolerance; 0 when it fails.
  int replace_dependent(ZRV2_g_node* node);
  // Column k of every valid reference: (perturbed - base) / h, with tiny differences made 0.
  void store_difference_column(const zrv2_vector& perturbed, const zrv2_vector& base, int k, double h);
  // The row qualifies for chaining: an active equation and the chain flag.
  static bool qualifies(const ZRV2_matrix_row* row);

  ZRV2_d_node* constraint = nullptr;          // the dependence d_node; not owned
  ZRV2_g_node* dependent = nullptr;           // not owned
  ZRV2_g_node* driver = nullptr;              // not owned
  ZRV2_row_ref_list references;               // owned
  std::vector<ZRV2_g_node*> further_drivers;  // not owned
  double angular_step = 0.0;                  // difference step of the driver's rotational freedom
  double linear_step = 0.0;                   // difference step of every other freedom

 private:
  int driver_freedoms();
  bool needs_chain();
  // The residuals of the qualifying, valid references into a zero vector of `size` entries.
  void reference_residuals(zrv2_vector& out, int size);
  // Moves one node by the step through its record's context (variables and sets by their own
  // increment operation).
  void move_node(ZRV2_g_node* node, const double* step, int count);
};

class ZRV2_cp_dependence_row : public ZRV2_matrix_row {
 public:
  // Two equations (x and y) on the d_node's constraint record.
  ZRV2_cp_dependence_row(int first_equation, ZRV2_d_node* constraint_, ZRV2_node_list* list);

  // Point minus the spline's control point, x and y.
  void add_residuals(zrv2_vector& residuals) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // Each active equation below the linear tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowCpDependence; }
  // 1 for the spline (the second end), not for the point.
  int involves_geometry(ZRV2_g_node* node) override;
  int is_removable(int) override { return 0; }
  ZRV2_d_node* d_node() override { return constraint; }

  ZRV2_d_node* constraint = nullptr;  // CP_DEPENDENCE; not owned
};
