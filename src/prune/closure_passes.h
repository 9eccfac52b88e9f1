#pragma once
// Closure passes of the over-definition tail: closed figures of points, lines and circles joined by
// COINCIDENT and TANGENT constraints (and by their classes) in which the last incidence follows from
// the others. Each pass marks that incidence PRUNED and answers how many it released; none adds a
// constraint and none moves a geometry.

#include <cstdint>
#include <vector>

class ZRV2_g_node;
namespace zrv2_closure {
class incidence_memo;
}

// Point passes: a hexagon whose opposite sides and main diagonals come in three directions, and a
// ladder of rungs parallel to one line closed back to its start.
int zrv2_prune_hexagon_closure(ZRV2_g_node* p0);
int zrv2_prune_ladder_closure(ZRV2_g_node* p0);

// Line passes: tangent circles touch on the line of their centres; the three altitudes of a
// triangle meet in one point (1 when it released anything).
int zrv2_prune_contact_on_centre_line(ZRV2_g_node* line);
int zrv2_prune_orthocentre(ZRV2_g_node* line);
// The same with the COINCIDENT incidences taken from `at`, a memo the caller shares between calls
// and tells of every change other passes make between them; the pass tells it of its own releases.
int zrv2_prune_contact_on_centre_line(ZRV2_g_node* line, zrv2_closure::incidence_memo& at);
int zrv2_prune_orthocentre(ZRV2_g_node* line, zrv2_closure::incidence_memo& at);

// Circle passes, in the order the tail runs them.
int zrv2_prune_rhombus_diagonal(ZRV2_g_node* circle);
int zrv2_prune_parallel_chords(ZRV2_g_node* circle);
int zrv2_prune_symmetric_chords(ZRV2_g_node* circle);
int zrv2_prune_inscribed_polygon(ZRV2_g_node* circle);
int zrv2_prune_collinear_centre_contact(ZRV2_g_node* circle);

// Helpers of the circle passes.
// x and y are symmetric through the circle's centre: on one line through it, mirror images of each
// other about two perpendicular lines through it, or mirror images about one line through it at
// equal distances from it on one side. False when the circle has no centre point.
bool zrv2_centre_symmetric_pair(ZRV2_g_node* circle, ZRV2_g_node* x, ZRV2_g_node* y);
// The mirror image m of x about k is not of y's class, and k-m and k-y are distances of one
// equality group on the same side of k.
bool zrv2_equal_offset_mirror(ZRV2_g_node* k, ZRV2_g_node* x, ZRV2_g_node* y);
// Mirroring x about k1 and then about k2 gives a geometry of g's identity class.
bool zrv2_double_mirror_in_class(ZRV2_g_node* k1, ZRV2_g_node* k2, ZRV2_g_node* x, ZRV2_g_node* g);
// `out` receives the points in their order round the circle on the current positions: the first
// point stays first, the points on its one side follow by falling dot product with it, then those on
// the other side by rising dot product. Points within the angular resolution of one another keep
// their given order. A circle whose radius is below the linear resolution is taken as of radius 1.
void zrv2_order_points_around_circle(ZRV2_g_node* circle, const std::vector<ZRV2_g_node*>& points,
                                     std::vector<ZRV2_g_node*>& out, double linear_resolution,
                                     double angular_resolution);
// The order word of a line, else that of the first geometry of its identity cluster that has one; 0
// when none has.
std::int32_t zrv2_cluster_order_word(ZRV2_g_node* line);

// Budget one level of the ladder walk spends (given back when the level returns). A level keeps some
// 3 KB of work lists on the call stack, so the cost bounds a walk along a ladder as long as a host
// likes to about 220 levels of the system's budget of 400000, as the equal-distance ladders are.
inline constexpr std::int32_t kLadderWalkBudget = 1800;
