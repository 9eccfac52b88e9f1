#pragma once
// The pattern row: a star row whose equations say that B is the image of A under m steps of the
// linear or circular pattern X. The row moves A, B and the pattern (a linear pattern's step distance
// and direction, a circular pattern's centre and step angle).
//
// Linear codes: 0 B lies m steps from A along the direction, 1 A - B is parallel to the direction,
// 2 line B is line A shifted by m steps, 3 line directions (no residual), 4 equal curve directions.
// Circular codes: 0 equal distances from the centre, 1 B lies m step angles from A, 2 lines equally
// far from the centre, 3 line directions, 4 curve directions. Codes 1, 3, 4 are angles (lengths
// times the rotation scale).

#include "foundation/values/vector_2d.h"
#include "numeric/star_rows.h"

// The values a pattern equation reads besides the three geometries.
struct zrv2_pattern_terms {
  int half_space = 0;  // h, the constraint's half-space value
  int multiplier = 0;  // m, the steps from A to B
};

int zrv2_linear_pattern_equation_code(ZRV2_geometry* a, int star_state, int equation);
int zrv2_circular_pattern_equation_code(ZRV2_geometry* a, int star_state, int equation);
// Codes 1, 3 and 4, for both pattern kinds.
bool zrv2_pattern_equation_is_angular(int code);
// atan2-style polar angle reduced by the remainder with 2 pi into [-pi, pi).
double zrv2_wrap_angle(double t);

double zrv2_linear_pattern_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                    const zrv2_pattern_terms& terms, int star_state, int equation);
double zrv2_circular_pattern_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                      const zrv2_pattern_terms& terms, int star_state, int equation);
// First derivatives into the contexts (reset first; a null context is skipped). `shared_rotation`:
// A and B share their rotation column, so neither gets a rotation entry.
void zrv2_linear_pattern_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                     ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                     const zrv2_pattern_terms& terms, int star_state, int equation,
                                     int shared_rotation);
void zrv2_circular_pattern_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                       ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                       ZRV2_geometry* x, const zrv2_pattern_terms& terms, int star_state, int equation);

// Second derivatives of equation `equation` into zeroed blocks (A-A, B-B, X-X, A-B, A-X, B-X; rows
// of a cross block are its first geometry's freedoms). The contexts give the lines' turning points
// and the rotation scales.
void zrv2_circular_pattern_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                              ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                              const zrv2_pattern_terms& terms, int star_state, int equation,
                                              zrv2_hessian_block& aa, zrv2_hessian_block& bb, zrv2_hessian_block& xx,
                                              zrv2_hessian_block& ab, zrv2_hessian_block& ax, zrv2_hessian_block& bx);
void zrv2_linear_pattern_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                            const ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                            ZRV2_geometry* x, const zrv2_pattern_terms& terms, int star_state,
                                            int equation, zrv2_hessian_block& aa, zrv2_hessian_block& bb,
                                            zrv2_hessian_block& xx, zrv2_hessian_block& ab, zrv2_hessian_block& ax,
                                            zrv2_hessian_block& bx);

class ZRV2_pattern_row : public ZRV2_star_row {
 public:
  ZRV2_pattern_row(int first_equation, ZRV2_star_node* star, ZRV2_node_list* list, ZRV2_flag& flag)
      : ZRV2_star_row(first_equation, star, list, flag) {}
  int row_type() override { return kRowPattern; }
  int is_driving() override { return 1; }
  void collect_variables(int* count, int* columns) override { collect_three(count, columns); }
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  // The node G stands for is the one the first or the second end stands for.
  int involves_geometry(ZRV2_g_node* node) override;

  // The star's third geometry is a LINEAR_PATTERN.
  bool is_linear_pattern() const;

 protected:
  void equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                            int i) override;
  double equation_residual(int i) override;
  bool equation_is_angular(int i) override;
  // With pattern flag 2 the subdiagram's class representatives of the three nodes.
  void working_nodes(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const override;

 private:
  zrv2_pattern_terms terms() const;
  int shared_rotation(ZRV2_g_node* a, ZRV2_g_node* b) const;
};
