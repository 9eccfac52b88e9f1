#pragma once
// Spline condition rows: the rows of constraints that hold a spline's derivative quantity (first or
// second derivative, one of their components, the direction or length of the first derivative, the
// curvature) at the parameter of one of its interpolation conditions to a target. The target is the
// constraint's value variable when it has one, else the condition's current position.
//
// A spline that is not uni-scalable (rigidity other than SCALABLE) keeps a row of the spline
// interpolation system, which gives the derivatives with respect to the control points; they are
// scattered into the columns of the control-point nodes (chained into the set that carries a control
// point). A scalable spline has no such row: its derivatives go to the condition's linked node (its
// rotation turns the derivative vector) and to the condition's variable nodes.
//
// A flexible spline defined by its conditions has no control-point nodes either: the interpolation
// makes its derivative at a condition's parameter what the condition's auxiliary nodes say (the
// direction of the auxiliary line, the length, components or curvature in the variables), whatever
// the interpolation points are. Its rows write their derivatives into the columns of those nodes as a
// scalable spline's do (the points' columns are zero), and measure the curve that the solve places
// again from its points and conditions after every step.
//
// The rows live in one row list of their subdiagram, which owns them; a row owns its system row. The
// row factory makes one only for a constraint whose condition and spline exist.

#include <cstdint>
#include <memory>

#include "numeric/dimension_row.h"

class ZRV2_ic_node;
class ZRV2_spline_solver_row;
struct ZRV2_vector_2d;

// True for a flexible spline defined by its interpolation conditions: its rows write into the columns
// of the conditions' auxiliary nodes rather than of control points.
bool zrv2_spline_follows_condition_nodes(ZRV2_g_node* spline);

// The interpolation condition a spline condition row can be built on: the condition of `constraint`
// when it is an interpolation constraint whose condition belongs to a spline node with a geometry;
// null otherwise.
ZRV2_ic_node* zrv2_spline_condition_of(ZRV2_d_node* constraint);

class ZRV2_spline_constraint_row : public ZRV2_dimension_row {
 public:
  ~ZRV2_spline_constraint_row() override;

  // A condition of a spline defined by its conditions whose auxiliary nodes (and value variable)
  // have no free freedom in the group is held by them: the curve is made from those nodes, so the
  // row numbers no equation (it would be a row without entries) and puts those nodes back on the
  // condition's target. The solve's set-up freezes the auxiliary nodes of conditions that always
  // hold; the analysis leaves their turns and values free.
  int number_equations(ZRV2_flag& mark, int first) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void add_residuals(zrv2_vector& residuals) override;
  // The direction row against the angular tolerance, all others against the linear one; every
  // active equation strictly below it.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override = 0;
  // The conditions never take part in the staged activation.
  int is_required(int) override { return 1; }
  int involves_geometry(ZRV2_g_node*) override { return 0; }

  ZRV2_ic_node* condition = nullptr;                   // not owned
  std::unique_ptr<ZRV2_spline_solver_row> system_row;  // null for a scalable spline

 protected:
  // The measured quantity of a row.
  enum class quantity : std::int32_t {
    deriv1,     // D1 (two equations)
    deriv2,     // D2 (two equations)
    direction,  // angle of D1
    length,     // |D1|
    curvature,  // cross(D1, D2) / |D1|^3
    deriv1x,
    deriv1y,
    deriv2x,
    deriv2y,
  };

  ZRV2_spline_constraint_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                             std::uint32_t* mark_pool, quantity measured);

  // The derivatives of the system row scattered into the control points' columns.
  void add_control_point_columns(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits);
  // J(e0, value variable's column) -= 1 for the single-equation rows.
  void add_value_variable_column(zrv2_jacobian_sink jacobian);
  // The entries of a scalable spline, or of a flexible one defined by its conditions
  // (`interpolated`): the linked node's turn and the variables' columns. The interpolated spline's
  // direction and curvature entries carry the residual's scale.
  void add_linked_columns(zrv2_jacobian_sink jacobian, bool interpolated);

 private:
  ZRV2_g_node* spline_node() const;
  // True when the row's condition is held by auxiliary nodes without a free freedom (above).
  bool held_by_condition_nodes() const;
  // D1 and D2 of the spline at the condition's parameter; false without a spline geometry.
  bool derivatives(ZRV2_vector_2d& d1, ZRV2_vector_2d& d2) const;
  // The target: the value variable's value, or the given fallback.
  double target_or(double fallback) const;

  quantity measured_;
};

// One class per condition kind; they add nothing but the kind.
class ZRV2_deriv1_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv1_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv1) {}
  int row_type() override { return kRowDeriv1; }
};
class ZRV2_deriv2_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv2_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv2) {}
  int row_type() override { return kRowDeriv2; }
};
class ZRV2_deriv1_dir_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv1_dir_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::direction) {}
  int row_type() override { return kRowDeriv1Dir; }
};
class ZRV2_deriv1_len_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv1_len_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::length) {}
  int row_type() override { return kRowDeriv1Len; }
};
class ZRV2_curvature_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_curvature_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::curvature) {}
  int row_type() override { return kRowCurvature; }
};
class ZRV2_deriv1x_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv1x_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv1x) {}
  int row_type() override { return kRowDeriv1x; }
};
class ZRV2_deriv1y_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv1y_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv1y) {}
  int row_type() override { return kRowDeriv1y; }
};
class ZRV2_deriv2x_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv2x_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv2x) {}
  int row_type() override { return kRowDeriv2x; }
};
class ZRV2_deriv2y_row : public ZRV2_spline_constraint_row {
 public:
  ZRV2_deriv2y_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_spline_constraint_row(e, d, list, pool, quantity::deriv2y) {}
  int row_type() override { return kRowDeriv2y; }
};

// The row of a spline condition constraint of the given kind (DERIV1_DIR ... DERIVATIVE2Y); null for
// another kind or when the constraint has no condition on a spline.
ZRV2_spline_constraint_row* zrv2_make_spline_condition_row(int first_equation, ZRV2_d_node* constraint,
                                                           ZRV2_node_list* list, std::uint32_t* mark_pool);
