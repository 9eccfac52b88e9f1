#pragma once
// Free routines of the pattern placements: k-step images, the pattern angle rotation of a member and
// the step angle measured between two members. Results 2 placed, 1 placed (where stated), 0 not.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_transform_2d;
class ZRV2_resolve_record;

// Turns a so that its direction is b's turned anticlockwise by k steps of circular pattern c
// (reversed when the data's half space is 2); k = multiplier(b, a). 1 placed, 0 when k is 0.
int zrv2_rotate_to_pattern_angle(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data,
                                 ZRV2_transform_2d& t);
// The k-step image of a point under circular pattern c (rotation about its centre) or linear pattern
// c (translation k s d).
ZRV2_vector_2d zrv2_circular_image_point(const ZRV2_vector_2d& point, ZRV2_geometry* c, int k);
ZRV2_vector_2d zrv2_linear_image_point(const ZRV2_vector_2d& point, ZRV2_geometry* c, int k);
// Step angle of circular pattern c between the directions of g1 and g2 over k steps; code 1 or 3
// keeps g1's direction, others reverse it; codes from 3 treat lines through the centre apart.
// 1 written, 0 when k is 0.
int zrv2_pattern_angle_between_directions(ZRV2_geometry* g1, ZRV2_geometry* g2, int code, int k, ZRV2_geometry* c,
                                          double& out, int flag);
// Step angle of circular pattern c that carries p1 to p2 about z in k steps; 0 when either point lies
// within the linear resolution of z or k is 0.
int zrv2_pattern_angle_between_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& z,
                                      int k, ZRV2_geometry* c, double& out);
// A resolver that places nothing: 0.
int zrv2_resolve_nothing(ZRV2_resolve_record* record, ZRV2_transform_2d& t);
