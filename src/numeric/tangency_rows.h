#pragma once
// Tangency rows on curves: subclasses of the parametric row for TANGENT constraints in special
// situations, each changing which equations the row carries. The cp row holds two curves touching at
// a common point (equal tangent directions, the help parameters kept at that point's parameters);
// the end-tangent row moves a tangency to the end of a bounded curve; the common-dependee row keeps
// only the parallel-tangent condition. Rows are owned by their subdiagram's row list.

#include <cstdint>
#include <memory>

#include "numeric/parametric_row.h"

class ZRV2_ap_node;
class ZRV2_h_node;
class ZRV2_ic_node;
class ZRV2_help_point;

// A tangency between two curves that are members of sets. It may lock a fixed help parameter onto a
// point member of its set that lies on the curve: with a touching link (a constraint tying that point
// to the other curve's side) both parameters are held at the feet of the two points; with only a
// touching point that parameter is kept where it stands.
class ZRV2_set_tangent_row : public ZRV2_parametric_row {
 public:
  ZRV2_set_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void add_residuals(zrv2_vector& residuals) override;
  int find_touching_points() override;
  // Never satisfied while a touching point is known without a touching link.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowSetTangent; }

  ZRV2_h_node* touching_link = nullptr;    // end link at the touching point; not owned
  ZRV2_g_node* touching_point0 = nullptr;  // POINT member on curve 0 at its fixed parameter; not owned
  ZRV2_g_node* touching_point1 = nullptr;  // the same on curve 1

 private:
  bool touching_form() const {
    return touching_link != nullptr || touching_point0 != nullptr || touching_point1 != nullptr;
  }
  // The geometries the two foot residuals measure against (the link's own end, its other end).
  ZRV2_geometry* link_geometry(int end) const;
};

// Two curves touching at a common point: the angle between the tangents at the point's parameters,
// and each free help parameter held at that point's parameter on its curve.
class ZRV2_cp_parametric_row : public ZRV2_parametric_row {
 public:
  ZRV2_cp_parametric_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool,
                         double target0_, double target1_, ZRV2_ap_node* link0_, ZRV2_ap_node* link1_);
  ~ZRV2_cp_parametric_row() override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowCpParametric; }

  // The angle between the unit tangents at the targets, in [-pi, pi] (see the source).
  double tangent_angle();

  double target0 = 0.0;           // the common point's parameter on curve 0
  double target1 = 0.0;           // and on curve 1
  ZRV2_ap_node* link0 = nullptr;  // end links at the curves of the constraints placing the point; not owned
  ZRV2_ap_node* link1 = nullptr;
  std::unique_ptr<ZRV2_help_point> help_point0;  // made on demand for re-placing the targets (on a curve)
  std::unique_ptr<ZRV2_help_point> help_point1;  // and on the common point's geometry

  // A target on a spline that is re-placed point by point while it is solved follows the common
  // point: it becomes the parameter of the point's foot on the curve, searched from the old target.
  // 0 when a placement failed (that target stays), else 1.
  int replace_targets();
};

// A tangency moved to the end of a bounded curve. In end form the row measures the end tangency and
// pins each curve parameter at its end; otherwise it is a parametric row.
class ZRV2_end_tangent_row : public ZRV2_parametric_row {
 public:
  // `code0`, `code1`: the end of each curve (1 lower limit, 2 upper limit); h0, h1 the current
  // parameters the end test starts from.
  ZRV2_end_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool,
                       int code0, int code1, double h0, double h1);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void add_residuals(zrv2_vector& residuals) override;
  int check_parameter_bounds(zrv2_vector& step, int mode) override;
  int end_state() override;
  int row_type() override { return kRowEndTangent; }

  // Whether the tangency at h on `curve` belongs at its end parameter x against `other`.
  static bool end_test(ZRV2_geometry* curve, ZRV2_geometry* other, double h, double x);

  int end_form = 0;
  int at_end0 = 0;
  int at_end1 = 0;
  int end_code0 = 0;  // 1 lower limit, 2 upper limit
  int end_code1 = 0;

 private:
  // The end parameter of `end`'s curve for its end code; false for an unbounded curve.
  bool end_parameter(int end, double& x) const;
  bool curve_at_end(int end) const;
  void enter_end_form();
};

// A spline touching a fixed LINE at one of its interpolation conditions, whose point is held on the
// line: the end-tangency measure (the curve's tangent along the line) and each free curve parameter
// pinned at the condition's interpolation parameter. The contact point itself is already held by the
// fixed point, so no distance equation is written (it would have a double root at the touch).
class ZRV2_fixed_pl_tangent_row : public ZRV2_parametric_row {
 public:
  // `condition_` is the spline's interpolation condition at the contact; not owned.
  ZRV2_fixed_pl_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool,
                            ZRV2_ic_node* condition_);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowFixedPlTangent; }

  ZRV2_ic_node* condition = nullptr;  // the interpolation condition at the contact; not owned

 private:
  // A curve end whose parameter is a column and is pinned by its own equation.
  bool pinned(int end);
  double condition_parameter() const;
};

// Two curves with free help points sharing a common dependee: one equation, the parallel-tangent
// condition of parameter 1 against curve 0; both parameters remain columns.
class ZRV2_common_dependee_tangent_row : public ZRV2_parametric_row {
 public:
  ZRV2_common_dependee_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                   std::uint32_t* mark_pool);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void add_residuals(zrv2_vector& residuals) override;
  int end_state() override { return 2; }
  int row_type() override { return kRowCommonDependeeTangent; }
};
