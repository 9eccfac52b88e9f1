#pragma once
// Rows that replace the distance or coincidence equation of two points by one through a third
// geometry both points are tied to, where the plain equation is degenerate or badly conditioned:
//  - ZRV2_pp_on_l_row: a DISTANCE between two points on one line, measured along the line with the
//    sign of the dimension's half space (smooth where the points meet);
//  - ZRV2_dragged_pp_on_l_row: a dragged point on a line tangent to a curve at a second point; the
//    direction between the points must be the line's direction (an angle);
//  - ZRV2_zero_pp_dist_row: a zero DISTANCE between two points on one circle; the first point must lie
//    on the ray from the centre through the points' midpoint.
// Each row has one equation; every reference is non-owning.

#include <cstdint>

#include "numeric/dimension_row.h"
#include "numeric/matrix_row.h"

class ZRV2_d_node;
class ZRV2_dimension_data;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_node_list;
class ZRV2_subdiagram;

class ZRV2_pp_on_l_row : public ZRV2_matrix_row {
 public:
  // One equation from the distance's constraint record (an inactive state gives -1); attached to it.
  ZRV2_pp_on_l_row(int first_equation, ZRV2_g_node* first_point, ZRV2_g_node* second_point, ZRV2_g_node* line_node,
                   ZRV2_d_node* distance_constraint, int restore_half_space, int saved_half_space, ZRV2_node_list* list,
                   std::uint32_t* mark_pool);
  // Gives the dimension its saved half space back when asked.
  ~ZRV2_pp_on_l_row() override;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  void finish_solve() override;
  void mark_nodes_solved() override;
  int row_type() override { return kRowPpOnL; }
  void report_value(ZRV2_g_node* variable) override;
  int equal_state() override;
  int is_required(int mode) override;
  int is_removable(int mode) override;
  void deactivate_equation(int position, int deactivate, int code) override;
  int is_driving() override;
  ZRV2_d_node* d_node() override { return distance_constraint; }

  ZRV2_g_node* first_point = nullptr;
  ZRV2_g_node* second_point = nullptr;
  ZRV2_g_node* line_node = nullptr;
  ZRV2_d_node* distance_constraint = nullptr;
  std::int32_t restore_half_space = 0;
  std::int32_t saved_half_space = 0;

 private:
  // The target of the residual: an equal distance's group value, a renormalising node's required
  // value, else the dimension's value.
  double target() const;
};

class ZRV2_dragged_pp_on_l_row : public ZRV2_dimension_row {
 public:
  // The dimension row of the tangent constraint; the two points are ordered so that the first lies
  // ahead of the second along the line's direction.
  ZRV2_dragged_pp_on_l_row(int first_equation, ZRV2_g_node* dragged_point, ZRV2_g_node* tangent_point,
                           ZRV2_g_node* line_node, ZRV2_d_node* tangent_constraint, ZRV2_node_list* list,
                           std::uint32_t* mark_pool);
  ~ZRV2_dragged_pp_on_l_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Reports nothing; the caller's count stays as it was.
  void collect_variables(int*, int*) override {}
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowDraggedPpOnL; }
  int is_removable(int) override { return 0; }

  ZRV2_g_node* dragged_point = nullptr;
  ZRV2_g_node* first_point = nullptr;
  ZRV2_g_node* second_point = nullptr;
  ZRV2_g_node* line_node = nullptr;
  int fixed_direction = 0;  // the line's direction is no column of the solve (set by the preparation)
};

class ZRV2_zero_pp_dist_row : public ZRV2_dimension_row {
 public:
  ZRV2_zero_pp_dist_row(int first_equation, ZRV2_d_node* distance_constraint, ZRV2_g_node* circle_node,
                        ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_zero_pp_dist_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Reports nothing; the caller's count stays as it was.
  void collect_variables(int*, int*) override {}
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowZeroPpDist; }

  ZRV2_g_node* circle_node = nullptr;
};

// s x dot(A - B, d): A, B the points' positions, d the line's unit direction, s -1 for half space
// RIGHT (else +1), negated again when the dimension data carries bit 17.
double zrv2_pp_on_l_measure(ZRV2_geometry* first_point, ZRV2_geometry* second_point, ZRV2_geometry* line,
                            ZRV2_dimension_data* data, int half_space);
// The same measure with the dimension's own half space and without bit 17.
double zrv2_signed_along_line_distance(ZRV2_geometry* first_point, ZRV2_geometry* second_point, ZRV2_geometry* line,
                                       ZRV2_dimension_data* data);

// Once the columns are numbered, every dragged point-on-line row of the subdiagram's row list notes
// whether its line's direction (freedom 1 of the line's record) is a column of the solve.
void zrv2_note_dragged_line_directions(ZRV2_subdiagram* subdiagram);
