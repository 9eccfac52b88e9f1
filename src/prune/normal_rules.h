#pragma once
// Searches of the NORMAL expansion (the rules themselves are declared with the rule library).

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_help_point;
class ZRV2_normal_d_node;

// An ellipse-family curve `e` turns one way against line `l` between help points h and h1: the
// cross product of l's normal with the derivative, sampled ten times, rises at every step or at none.
// 0 for other kinds.
int zrv2_curve_turns_monotonically(ZRV2_g_node* e, ZRV2_g_node* l, const ZRV2_help_point* h, const ZRV2_help_point* h1);
// A POINT already COINCIDENT with e and with o that can serve as the foot of the NORMAL at h; its
// COINCIDENT constraints to e and o go to c1 and c2. Null when none.
ZRV2_g_node* zrv2_find_normal_foot_point(ZRV2_normal_d_node* normal, ZRV2_g_node* e, ZRV2_g_node* o,
                                         const ZRV2_help_point* h, ZRV2_d_node** c1, ZRV2_d_node** c2);
// A POINT COINCIDENT with e whose fixed identity lies where the fixed curve reached from o stands at
// the NORMAL's free help parameter on o; its COINCIDENT to e goes to c1. Null when none.
ZRV2_g_node* zrv2_find_normal_foot_on_curve(ZRV2_normal_d_node* normal, ZRV2_g_node* e, ZRV2_g_node* o,
                                            ZRV2_d_node** c1);
