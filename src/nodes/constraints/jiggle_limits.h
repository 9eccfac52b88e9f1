#pragma once
// Jiggle limits: a point perturbed to escape a singular configuration must not be thrown onto a
// neighbouring point or far round a small circle it lies on. These routines shorten the planned move
// of a POINT node (other kinds are left alone).

class ZRV2_g_node;
struct ZRV2_jiggle;
class ZRV2_transform_2d;
struct ZRV2_vector_2d;

// Halves the distance to each point that shares a COINCIDENT neighbour (not a curve) with the point,
// in turn; true when the transform's translation was shortened.
bool zrv2_limit_point_jiggle_near_coincidences(ZRV2_g_node* point, ZRV2_transform_2d& transform);
// The move limit of a point on circles (0.1 radius) and next to other points on them (half the
// distance): when it is below 0.99 of the planned move the settings' factor is scaled down and the
// answer is true.
bool zrv2_jiggle_factor_for_point(ZRV2_jiggle& settings, ZRV2_g_node* point, const ZRV2_transform_2d& planned);
// The jiggle transform of step n about the centre, rebuilt with the reduced factor when the point's
// limit requires it.
ZRV2_transform_2d& zrv2_point_jiggle_transform(const ZRV2_jiggle& settings, ZRV2_transform_2d& out, ZRV2_g_node* point,
                                               const ZRV2_vector_2d& centre, double n);
// The same, also reporting the size steps (first, second, third; each may be null).
ZRV2_transform_2d& zrv2_point_jiggle_transform_with_steps(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                          ZRV2_g_node* point, const ZRV2_vector_2d& centre, double n,
                                                          double* first, double* second, double* third);
// The same two about the origin.
ZRV2_transform_2d& zrv2_point_jiggle_transform_at_origin(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                         ZRV2_g_node* point, double n);
ZRV2_transform_2d& zrv2_point_jiggle_transform_with_steps_at_origin(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                                    ZRV2_g_node* point, double n, double* first,
                                                                    double* second, double* third);
