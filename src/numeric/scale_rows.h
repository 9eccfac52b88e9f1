#pragma once
// Rows that the subdiagram adds on its own to pin a scale freedom that no constraint fixes:
// ZRV2_scale_row keeps the sum of two scale columns from moving, ZRV2_pp_scale_row keeps the distance
// between two points at its starting value. Also ZRV2_geometry_scalability, the descriptor with which
// the parametric rows describe how a curve scales with the set that carries it.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "numeric/matrix_row.h"

class ZRV2_scale_row : public ZRV2_matrix_row {
 public:
  // One equation numbered `first_equation`; no owning node.
  ZRV2_scale_row(int first_equation, ZRV2_node_list* list, std::uint32_t* mark_pool);

  // R := 0.
  void add_residuals(zrv2_vector& residuals) override;
  // +1 at each of the subdiagram's two scale columns; nothing unless it names exactly two.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  int is_required(int mode) override { return mode != 0 ? 1 : 0; }
  int is_driving() override { return 1; }
  int row_type() override { return kRowScale; }
};

class ZRV2_pp_scale_row : public ZRV2_matrix_row {
 public:
  // Over two point geometries of the subdiagram; the distance is their current distance.
  ZRV2_pp_scale_row(ZRV2_g_node* first, ZRV2_g_node* second, int first_equation, ZRV2_node_list* list,
                    std::uint32_t* mark_pool);

  // |position(B) - position(A)| - distance.
  void add_residuals(zrv2_vector& residuals) override;
  // The unit direction from B to A for A, its negation for B (the difference itself when shorter
  // than the relative tolerance), carried to the set's freedoms for a set member, then scattered.
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  int is_required(int mode) override { return mode != 0 ? 1 : 0; }
  int is_driving() override { return 1; }
  int row_type() override { return kRowPpScale; }

  ZRV2_g_node* first_point = nullptr;   // A; not owned
  ZRV2_g_node* second_point = nullptr;  // B; not owned
  double distance = 0.0;                // |B - A| when the row was built

 private:
  void scatter_point(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, ZRV2_g_node* point, double ux, double uy);
};

// How a geometry scales with the set that carries it: mode 0 it does not, 1 uniformly about its
// context's reference point, 2 along `direction` (a unit vector).
class ZRV2_geometry_scalability {
 public:
  ZRV2_geometry_scalability() = default;
  virtual ~ZRV2_geometry_scalability() = default;

  std::int32_t mode = 0;
  ZRV2_vector_2d direction;  // (0, 0) until filled
};

// The current position of a point geometry node; (0, 0) without geometry.
ZRV2_vector_2d zrv2_row_point_position(ZRV2_g_node* point);
