#pragma once
// Level-1 value of a geometry node: how well the loci of the constraints that place it cross, so
// that the best-conditioned pending node is resolved first (near 0 nearly tangent loci, 1 loci at
// right angles). Fixed answers: 1.0 always good, 2.0 not measurable, -1.0 impossible. Also the
// measuring-record constructors that the resolvers share. ZRV2_g_node::method_weight is the entry.

#include <cstdint>

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_resolve_record;
class ZRV2_h_node;
class ZRV2_d_node;
class ZRV2_g_node;
template <class T>
class ZRV2_stack;

// Fills `record`: value, reserved 0, A, B, data, first-end flag, help-point flags, geometry C null;
// half-space usable 1, except 0 for a DISTANCE or DIRECTED_DISTANCE whose data value is below minus
// A's linear resolution.
void zrv2_dimension_side_record_init(ZRV2_resolve_record* record, ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                     ZRV2_dimension_data* data, int a_first, std::uint32_t help_point_flags,
                                     double value);
// The record of one end link: A the offset root of the link's own node, B that of the partner.
// Without target: value 0, help-point flags the constraint's alignment. With target: the target
// value and no help-point flags; 0 when the constraint gives no target value, else 1.
int zrv2_dimension_side_record(ZRV2_h_node* link, ZRV2_resolve_record* record, int with_target);

// 1 when the two inputs run to one location, so that their loci cannot be told apart.
int zrv2_inputs_share_location(ZRV2_h_node* l1, ZRV2_h_node* l2);
// The plain form outside freedom analysis: a point coincident with a circle and a line through the
// circle's centre point.
int zrv2_inputs_share_location_plain(ZRV2_h_node* l1, ZRV2_h_node* l2);
// Value of two inputs of which one is a star spoke.
double zrv2_star_pair_weight(ZRV2_h_node* l1, ZRV2_h_node* l2);
// Equation count `equations` and angular flag `angular` of one star-pair input; 1 when it
// classifies.
int zrv2_star_spoke_measure(ZRV2_h_node* link, int* equations, int* angular);
// Value of two inputs of which one belongs to a midpoint star.
double zrv2_midstar_pair_weight(ZRV2_h_node* l1, ZRV2_h_node* l2);
// Value of a POINT with four inputs forming two spoke pairs; 0.0 when they do not pair.
double zrv2_two_spoke_pairs_weight(ZRV2_stack<ZRV2_h_node>& links);
// Value of a point between a symmetric spoke pair (method 20).
double zrv2_equal_pair_weight(ZRV2_g_node* node);
