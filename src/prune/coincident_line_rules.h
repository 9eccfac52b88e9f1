#pragma once
// Coincident lines (tail rule T42): free lines through two fixed points at different places, and the
// mirrored incidences on them that the places imply. The passes release constraints PRUNED; none
// returns a result the rule uses.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// The collected lines, their defining incidence links (two per line, to the first point and then to
// the second) and the mark on their identity groups; owned by one rule call.
struct zrv2_two_point_lines;

// Pushes the two defining links of the collected line of L's class (first point, then second);
// false when L is not of one class with a collected line.
bool zrv2_defining_links_of_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks, ZRV2_stack<ZRV2_h_node>& out);

// A free point on a two-point line mirrored, about an axis with a fixed reference, onto another
// two-point line that is the line's mirror image: the mirrored incidence is released.
void zrv2_prune_mirrored_point_on_fixed_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks);
// The same with an axis of fixed direction, the line parallel or perpendicular to it, and the other
// line identical with it; the mirror images of the released incidence go too.
void zrv2_prune_mirrored_point_on_same_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks);
// Two equal circles with mirrored centres cut by two-point lines: the last incidence of the chord
// figure is released.
void zrv2_prune_symmetric_circle_chords(ZRV2_g_node* line, const zrv2_two_point_lines& stacks);
