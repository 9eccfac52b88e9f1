#pragma once
// Rows of two star-related constraints that are dimension rows rather than star rows.
//
// ZRV2_midstar_row: one equation of a midpoint star, the centre geometry X lies on the symmetry axis
// of the end geometries A and B: r = cross(x - p, d) with p, d the axis point and direction.
//
// ZRV2_angled_circular_pattern_row: an ANGLE between two lines that are instances of one circular
// pattern drives the pattern's step angle: N steps of the step angle equal the required angle.

#include <cstdint>

#include "numeric/dimension_row.h"

class ZRV2_flag;
class ZRV2_geometry;
class ZRV2_star_node;

// Residual of the midpoint-star equation; `mode` selects the bisector of two lines (the spoke's
// half-space value).
double zrv2_midstar_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int mode);
// Its first derivatives into the contexts of A, B and X (reset first; a null context is skipped).
void zrv2_midstar_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                              ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int mode);
// Unweighted second derivatives of the midpoint-star equation into zero blocks: A-A, B-B, A-B
// (freedoms of A by those of B), A-X and B-X; the X-X block is zero (r is linear in x). The diagonal
// blocks are filled in full. The contexts give the reference points, rotation scales and line senses.
void zrv2_midstar_second_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                     ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                     int mode, zrv2_hessian_block& haa, zrv2_hessian_block& hbb,
                                     zrv2_hessian_block& hab, zrv2_hessian_block& hax, zrv2_hessian_block& hbx);
// The step-angle residual phi - delta with phi = N v sigma and delta the required angle (turned by
// pi for `turned`), both brought into [-pi, pi] and onto one side; `tolerance` the angular resolution.
double zrv2_angled_pattern_residual(double required, int turned, int steps, double step_angle, double sigma,
                                    double tolerance);

class ZRV2_midstar_row : public ZRV2_dimension_row {
 public:
  // One equation on the spoke; the flag's bit goes onto the star's three spokes.
  ZRV2_midstar_row(int first_equation, ZRV2_d_node* spoke, ZRV2_node_list* list, ZRV2_flag& flag);
  ~ZRV2_midstar_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  // The columns of A, B and X.
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  // |r| below the linear tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowMidstar; }
  void clear_marks(ZRV2_flag& mark) override;

  ZRV2_star_node* star() const;
  void ends(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const;
  int mode() const;
};

class ZRV2_angled_circular_pattern_row : public ZRV2_dimension_row {
 public:
  ZRV2_angled_circular_pattern_row(int first_equation, ZRV2_d_node* angle, ZRV2_node_list* list, ZRV2_g_node* pattern,
                                   int steps, int first_flag, int second_flag);
  ~ZRV2_angled_circular_pattern_row() override = default;

  // sigma N / rs_P at the pattern's step-angle column when its centre and step angle are all free.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // The column of the pattern's step angle, where the row's only derivative lies.
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  // |r| strictly below the angular tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowAngledCircularPattern; }
  void clear_marks(ZRV2_flag& mark) override;

  std::int32_t steps = 0;               // N: pattern steps from the first line to the second
  ZRV2_g_node* pattern_node = nullptr;  // the CIRCULAR_PATTERN; not owned
  std::int32_t unused_word = -1;
  std::int32_t first_flag = 0;  // exactly one of the two set: the angle is turned by pi
  std::int32_t second_flag = 0;
};
