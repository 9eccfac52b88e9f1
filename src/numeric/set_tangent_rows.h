#pragma once
// Tangent rows of set members:
//  - ZRV2_scalable_set_tangent_row: a TANGENT between a circle of a SCALABLE_SET and a line where a
//    point coincident with the circle already lies on the line; the radius to that point must be
//    perpendicular to the line (the plain tangency equation is degenerate there);
//  - ZRV2_diag_set_tangent_row: a TANGENT between curves of two rigid sets; the dimension row's
//    residual, but when two identical points of the sets sit at the tangent point, a Jacobian of the
//    curves' turning tangents.
// One equation each; references are non-owning.

#include <cstdint>

#include "numeric/dimension_row.h"

class ZRV2_dimension_data;
class ZRV2_geometry;
class ZRV2_h_node;
class ZRV2_manager_globals;

class ZRV2_scalable_set_tangent_row : public ZRV2_dimension_row {
 public:
  // The dimension row of the link's constraint.
  ZRV2_scalable_set_tangent_row(ZRV2_h_node* circle_end, ZRV2_g_node* touch_point, int first_equation,
                                ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_scalable_set_tangent_row() override = default;

  void add_residuals(zrv2_vector& residuals) override;
  // Only the circle's centre entries, carried to its set's freedoms.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Reports nothing; the caller's count stays as it was.
  void collect_variables(int*, int*) override {}
  int row_type() override { return kRowScalableSetTangent; }

  ZRV2_g_node* touch_point = nullptr;
  ZRV2_h_node* circle_end = nullptr;

 private:
  ZRV2_g_node* circle() const;
  ZRV2_g_node* line() const;
};

class ZRV2_diag_set_tangent_row : public ZRV2_dimension_row {
 public:
  // The dimension row, then the search for an identity constraint between point members of the two
  // ends' sets that sits at the tangent point.
  ZRV2_diag_set_tangent_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                            ZRV2_manager_globals* kit, std::uint32_t* mark_pool);
  ~ZRV2_diag_set_tangent_row() override = default;

  // The dimension row's without a shared point.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  int row_type() override { return kRowDiagSetTangent; }

  ZRV2_h_node* shared_point_link = nullptr;
};

// Residual of the scalable-set tangent: dot(Q - P, d) without bit 6 of the data's flags, else the
// angle of d against Q - P turned by a quarter (sign by bit 4) in (-pi, pi] times the angle scale.
double zrv2_scalable_set_tangent_residual(ZRV2_geometry* circle, ZRV2_geometry* line, ZRV2_geometry* touch_point,
                                          ZRV2_dimension_data* data);
// Each point lies closer than 5.0 to its curve's point at the tangent's help parameter.
bool zrv2_tangent_point_near_shared_points(ZRV2_geometry* first_curve, ZRV2_geometry* second_curve,
                                           ZRV2_geometry* first_point, ZRV2_geometry* second_point,
                                           ZRV2_dimension_data* data);
