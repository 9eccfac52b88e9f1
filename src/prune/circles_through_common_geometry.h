#pragma once
// Circles through common geometry: two distinct circles meet in at most two points, on opposite
// sides of the line through their centres. Two geometries both circles pass through, standing on
// one side of that line, are one geometry; three such geometries make the circles one circle.

class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_resolve_record;

// Examines the circle K against every other circle coincident with the same geometries; circles
// carrying `flag` are not taken as partners. Answers the number of internal constraints added.
int zrv2_prune_circles_through_common_geometry(ZRV2_g_node* k, ZRV2_d_node_list* kit_list, ZRV2_flag& flag);

// (K, Y1), (K, Y2), (Z, Y1), (Z', Y2) described from the circles' side: true when the two shared
// geometries stand on one side of the line of centres.
bool zrv2_circles_two_point_side_test(const ZRV2_resolve_record& k1, const ZRV2_resolve_record& k2,
                                      const ZRV2_resolve_record& z1, const ZRV2_resolve_record& z2);
// (K, Y1), (Z, Y1), (K, Y2), (Z', Y2), (K, Y3), (Z'', Y3): true when the three shared places are
// three distinct points on both circles, which only one circle passes through.
bool zrv2_circles_three_point_test(const ZRV2_resolve_record* records);

// Y1 and Y2 may be made one geometry: movable enough, not held apart by distances, and not the
// crossings of two lines through a centre of c or z.
bool zrv2_can_be_made_identical(ZRV2_g_node* y1, ZRV2_g_node* y2, ZRV2_g_node* c, ZRV2_g_node* z);
// A POINT and another geometry joined by a DISTANCE, or by lines through them that reach each other
// through COINCIDENT and DISTANCE chains.
bool zrv2_distance_linked(ZRV2_g_node* a, ZRV2_g_node* b);
