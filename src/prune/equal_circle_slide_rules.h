#pragma once
// Equal circles slid along a normal: a closed walk of equal distances carries a circle of X's radius
// along the direction of a line perpendicular to a tangent of X, so the tangent lines of both circles
// parallel to that line are one line. With a constraint list (linking mode) the two tangent lines
// are joined by a COINCIDENT; without one (pruning mode) the coincidence of the walk's last point with
// the second circle is released PRUNED once the two lines are one.

class ZRV2_d_node_list;
class ZRV2_g_node;

int zrv2_prune_equal_circle_slid_one_step(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_equal_circle_slid_two_steps(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_equal_circle_slid_one_step_pruning(ZRV2_g_node* circle);
int zrv2_prune_equal_circle_slid_two_steps_pruning(ZRV2_g_node* circle);
