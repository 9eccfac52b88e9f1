#pragma once
// Steps of the offset-curve rules. An offset shares its normals and its parameterisation with its
// base curve, so a normal line at a contact point of the curve is the normal of every offset at the
// same parameter. Each step answers 1 when it changed the graph (added or released a constraint),
// else 0; the T11 steps answer nothing.

#include <vector>

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;

// The (tangent line, normal line) pairs at k's contact points: a LINE tangent to k through a point on
// k, and another line through that point that is not tangent to k nor parallel by class to the
// tangent. With `coincidences`, also the COINCIDENT of the point with the normal line.
void zrv2_collect_tangent_normal_pairs(ZRV2_g_node* k, std::vector<ZRV2_g_node*>& tangents,
                                       std::vector<ZRV2_g_node*>& normals, std::vector<ZRV2_d_node*>* coincidences);
// L56 (list): the PERPENDICULAR a shared normal implies; T60 (no list): the coincidence of the
// offset's contact point with the shared normal goes.
int zrv2_prune_offset_normals(ZRV2_g_node* k, ZRV2_d_node_list* list);
int zrv2_prune_offset_point_circles(ZRV2_g_node* k);
int zrv2_prune_offset_normal_tangents(ZRV2_g_node* k);
int zrv2_prune_offset_radius_circles(ZRV2_g_node* k);
int zrv2_prune_offset_equal_distances(ZRV2_d_node* e);

// T11 steps.
void zrv2_prune_offset_normal_points(ZRV2_g_node* k);
void zrv2_prune_offset_equal_distance_circles(ZRV2_d_node* e);
void zrv2_prune_offset_circle_tangents(ZRV2_d_node* t);
void zrv2_prune_offset_tangent_normals(ZRV2_d_node* t);
void zrv2_prune_offset_pair_circles(ZRV2_g_node* k);
