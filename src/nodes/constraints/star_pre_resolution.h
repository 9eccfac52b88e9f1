#pragma once
// Star pre-resolution helpers: the order of the work queue and the star-image tests. The pass
// itself is ZRV2_idimension_system::pre_resolve_stars.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;

// Order word of the nodes the skeleton walk reached.
inline constexpr int kSkeletonOrderWord = 1845;
// Recursion-budget units taken by one skeleton-walk step.
inline constexpr int kSkeletonWalkCost = 240;
// Instance step of a spoke whose ends match neither order.
inline constexpr int kNoInstanceStep = 666;

// True when q comes before s in the work queue.
bool zrv2_pre_resolve_order(ZRV2_g_node* q, ZRV2_g_node* s);
// The skeleton constraint at end link L (owned by A) is the star image of a relation that already
// holds between the images of its ends.
bool zrv2_is_star_image(ZRV2_h_node* link);
// 0 for SYMMETRY; the class order for an equal-relative-transform spoke; the pattern value between
// the star ends in the matching order for pattern spokes; kNoInstanceStep when no order matches.
int zrv2_spoke_instance_step(ZRV2_d_node* spoke, ZRV2_g_node* g, ZRV2_g_node* image);
// The two geometries the constraint relates at `node`: a spoke's outer geometry and its image, or
// the two ends; both written (null when unknown).
void zrv2_geometry_pair(ZRV2_d_node* d, ZRV2_g_node* node, ZRV2_g_node** a, ZRV2_g_node** b);
// The two constraints relate the same two geometries (either order) at `node`.
bool zrv2_same_geometry_pair(ZRV2_d_node* d, ZRV2_d_node* e, ZRV2_g_node* node);
