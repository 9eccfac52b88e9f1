/*
 * Implements two one-equation rows that hold a scale freedom in place. The first works directly on
 * two column numbers obtained from the subdiagram. The second reads its two point nodes afresh at
 * each call, stores first derivatives in their derivative contexts and then scatters them to the
 * solver columns.
 */
#include "numeric/scale_rows.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"

ZRV2_vector_2d zrv2_row_point_position(ZRV2_g_node* point) {
  ZRV2_vector_2d p(0.0, 0.0);
  ZRV2_geometry* const geometry = point != nullptr ? point->geometry_object() : nullptr;
  if (geometry != nullptr) geometry->point_position(p, 1);
  return p;
}

// ---- ZRV2_scale_row ----

ZRV2_scale_row::ZRV2_scale_row(int first_equation, ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, 1) {}

void ZRV2_scale_row::add_residuals(zrv2_vector& residuals) {
  zrv2_set_residual(residuals, first_equation_index(), 0.0);
}

// With a zero residual, two equal entries say that the changes of k1 and k2 must cancel: a step of
// +0.2 in one asks for -0.2 in the other.
void ZRV2_scale_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  ZRV2_subdiagram* const s = subdiagram();
  int k1 = -1, k2 = -1;
  if (s == nullptr || s->scale_columns(&k1, &k2) == 0) return;
  const int i = first_equation_index();
  zrv2_add_jacobian_entry(jacobian, i, k1, 1.0);
  zrv2_add_jacobian_entry(jacobian, i, k2, 1.0);
}

// ---- ZRV2_pp_scale_row ----

ZRV2_pp_scale_row::ZRV2_pp_scale_row(ZRV2_g_node* first, ZRV2_g_node* second, int first_equation, ZRV2_node_list* list,
                                     std::uint32_t* mark_pool)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, 1), first_point(first), second_point(second) {
  // The distance is measured once, here, so later residuals show the drift from it: 5.0 at the
  // start and 5.3 now gives 0.3.
  const ZRV2_vector_2d a = zrv2_row_point_position(first_point);
  const ZRV2_vector_2d b = zrv2_row_point_position(second_point);
  distance = std::hypot(b.x - a.x, b.y - a.y);
}

void ZRV2_pp_scale_row::add_residuals(zrv2_vector& residuals) {
  const ZRV2_vector_2d a = zrv2_row_point_position(first_point);
  const ZRV2_vector_2d b = zrv2_row_point_position(second_point);
  zrv2_set_residual(residuals, first_equation_index(), std::hypot(b.x - a.x, b.y - a.y) - distance);
}

void ZRV2_pp_scale_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (first_point == nullptr || second_point == nullptr) return;
  const ZRV2_vector_2d a = zrv2_row_point_position(first_point);
  const ZRV2_vector_2d b = zrv2_row_point_position(second_point);
  // The gradient of |a - b| by a is (a - b) / |a - b|. For a = (3, 4) and b = (0, 0) it is (0.6,
  // 0.8), and b receives the opposite.
  double ux = a.x - b.x, uy = a.y - b.y;
  const double length = std::hypot(ux, uy);
  const double eps = zrv2_relative_tolerance(first_point->context);
  if (length > eps) {
    ux /= length;
    uy /= length;
  }
  scatter_point(jacobian, step_limits, first_point, ux, uy);
  scatter_point(jacobian, step_limits, second_point, -ux, -uy);
}

void ZRV2_pp_scale_row::scatter_point(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, ZRV2_g_node* point,
                                      double ux, double uy) {
  ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), point);
  if (c == nullptr) return;
  c->derivatives[0] = ux;
  c->derivatives[1] = uy;
  zrv2_scatter_jacobian(this, jacobian, step_limits, first_equation_index(), point,
                        zrv2_row_solving_context(this, point, c));
}
