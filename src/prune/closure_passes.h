#pragma once
// Closure passes of the over-definition tail: closed figures of points, lines and circles joined by
// COINCIDENT and TANGENT constraints (and by their classes) in which the last incidence follows from
// the others. Each pass marks that incidence PRUNED and answers how many it released; none adds a
// constraint and none moves a geometry.

#include <cstdint>

class ZRV2_g_node;

// Point passes: a hexagon whose opposite sides and main diagonals come in three directions, and a
// ladder of rungs parallel to one line closed back to its start.
int zrv2_prune_hexagon_closure(ZRV2_g_node* p0);
int zrv2_prune_ladder_closure(ZRV2_g_node* p0);

// Line passes: tangent circles touch on the line of their centres; the three altitudes of a
// triangle meet in one point (1 when it released anything).
int zrv2_prune_contact_on_centre_line(ZRV2_g_node* line);
int zrv2_prune_orthocentre(ZRV2_g_node* line);

// Circle passes, in the order the tail runs them.
int zrv2_prune_rhombus_diagonal(ZRV2_g_node* circle);
int zrv2_prune_parallel_chords(ZRV2_g_node* circle);
int zrv2_prune_symmetric_chords(ZRV2_g_node* circle);
int zrv2_prune_inscribed_polygon(ZRV2_g_node* circle);
int zrv2_prune_collinear_centre_contact(ZRV2_g_node* circle);

// Budget one level of the ladder walk spends (given back when the level returns).
inline constexpr std::int32_t kLadderWalkBudget = 40;
