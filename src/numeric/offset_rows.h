#pragma once
// ZRV2_offset_row: a DISTANCE carrying flag bit 2 between two offset curves, measured as the
// difference of their offset distances signed by the dimension's half space. One equation; the
// rest is the dimension row's.

#include <cstdint>

#include "numeric/dimension_row.h"

class ZRV2_offset_row : public ZRV2_dimension_row {
 public:
  ZRV2_offset_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_offset_row() override = default;

  // (o2 - o1) - T for half space LEFT, -(o2 - o1) - T otherwise; not scaled.
  void add_residuals(zrv2_vector& residuals) override;
  // -1 / +1 (LEFT; the opposite otherwise) at the offset freedoms of the two ends.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Strictly below the linear tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowOffset; }
  int involves_geometry(ZRV2_g_node*) override { return 0; }
};
