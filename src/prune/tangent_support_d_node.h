#pragma once
// The internal TANGENT constraint that the curve rules of the over-definition pass make to support a
// tangency they have recognised. It is an ordinary TANGENT in every collection, class test and rule;
// only it measures its own error between its two ends, where a plain constraint answers 0. Made on
// the list its creator names (the internal constraint list), released and erased like any other.

#include "nodes/d_node.h"

class ZRV2_tangent_support_d_node : public ZRV2_d_node {
 public:
  // A TANGENT from a to b on the list with the value holder (owned from here on; typically a help
  // point dimension of kind TANGENT), no third geometry, creation flag 0. Ends must not be null.
  ZRV2_tangent_support_d_node(ZRV2_dimension* dimension, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list);
  ~ZRV2_tangent_support_d_node() override = default;

  // The tangency's current value between the geometries of its first and second ends, measured
  // through the constraint's dimension data with its stored alignment (nothing trusted, no given
  // value). The direction is not used; `out_point` is left alone. 1 when it could measure, else 0
  // with *out = 0.
  int directed_error(double* out, const ZRV2_vector_2d* direction, ZRV2_vector_2d* out_point) override;
};
