/*
 * Builds a TANGENT constraint between two nodes and answers its error by measuring the geometry
 * that its end nodes hold at the time of the call.
 */
#include "prune/tangent_support_d_node.h"

#include "geometry/queries/measure.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_tangent_support_d_node::ZRV2_tangent_support_d_node(ZRV2_dimension* dimension, ZRV2_g_node* a, ZRV2_g_node* b,
                                                         ZRV2_node_list* list)
    : ZRV2_d_node(dimension, a, b, list, TANGENT, nullptr, 0) {}

int ZRV2_tangent_support_d_node::directed_error(double* out, const ZRV2_vector_2d* /*direction*/,
                                                ZRV2_vector_2d* /*out_point*/) {
  double value = 0.0;
  ZRV2_g_node* const first = first_end_node();
  ZRV2_g_node* const second = second_end_node();
  ZRV2_geometry* const a = first != nullptr ? first->geometry_object() : nullptr;
  ZRV2_geometry* const b = second != nullptr ? second->geometry_object() : nullptr;
  // The null tests come first, so measuring needs both geometries; a missing end is answered just
  // like a failed measurement, with 0.
  const bool measured =
      a != nullptr && b != nullptr && zrv2_measure_dimension_value(value, a, b, dimension_data(), alignment, 0, 0.0);
  if (out != nullptr) *out = measured ? value : 0.0;
  return measured ? 1 : 0;
}
