// Tangencies that stand in for equal-direction constraints.

#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_derivative_d_node.h"

void ZRV2_d_node::derive_tangent_alignment(ZRV2_d_node* source) {
  using D = ZRV2_dimension_data;
  ZRV2_dimension_data* const data = dimension_data_;
  ZRV2_dimension_data* const from = source != nullptr ? source->dimension_data() : nullptr;
  if (data == nullptr || from == nullptr) return;
  // The equal-direction flag says whether the directions agree: an explicit EQUAL or OPPOSITE.
  if (from->test_flag(D::kDirectionsAgree))
    data->set_flag(D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit);
  else {
    data->clear_flag(D::kAlignmentAlign);
    data->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
  }
}
