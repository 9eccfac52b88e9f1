#pragma once
// Symmetry stars that have degenerated: a geometry that is its own mirror image, a pair at one place,
// a geometry on its axis or parallel to it. Each rule states the simpler fact as an internal
// constraint in the list it is given and retires the spoke that the fact replaces (REDUNDANT).
// Every rule answers nonzero when it changed the graph, so the rule loop starts again.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_model_statistics;

// The star body for one live AXIS_SYMMETRY spoke (its first end is the axis X, the star mirrors A to
// B): a line that is its own image lies on X (or across it), two lines of one direction across X are
// one line, two circles or ellipses at one place are one with their centre on X. 1 when it changed
// something.
int zrv2_prune_implied_axis_symmetry_star(ZRV2_d_node* spoke, ZRV2_d_node_list* internal);

// For one SYMMETRY spoke at g1 (partner g2): a pair with one geometry on the axis is one geometry
// (IDENTICAL, spoke REDUNDANT); a line pair that is one line parallel to the axis is the axis; a
// directed pair of which one geometry is parallel to the axis makes the other parallel to it too.
// 1 when it added a constraint or released the spoke.
int zrv2_prune_symmetry_spoke_on_axis(ZRV2_d_node* spoke, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_d_node_list* list);

// Two lines across the axis (perpendicular to it) that carry mirrored contacts of the spoke's pair
// are one line: a line across the axis is its own mirror image. Answers the number of IDENTICAL
// constraints added.
int zrv2_join_mirrored_perpendicular_lines(ZRV2_d_node* spoke, ZRV2_d_node_list* list);

// Lines q1 and q2, both across the axis, carry mirrored contacts of g1 and g2: 1 for points; for
// circles 1 when the circles lie on mirror-consistent sides of their lines; 0 for other kinds.
int zrv2_mirror_side_test(ZRV2_g_node* q1, ZRV2_g_node* q2, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* axis);
