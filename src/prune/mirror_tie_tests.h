#pragma once
// Current-position tests of what two mirrored geometries tied to a third allow: whether the third
// (or its centre) may lie on the axis. They read positions through the geometry model only and
// change nothing.

class ZRV2_g_node;

// A and B are mirror images about X and both are tied to C: whether that allows C (a point, line,
// circle or ellipse) on the axis, or its centre for a circle or ellipse.
bool zrv2_mirror_tie_forces_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* x);
// C, a circle, is tied to the mirrored pair A, B and to a geometry b that is its own mirror image.
bool zrv2_mirror_self_tie_centre_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* self, ZRV2_g_node* c,
                                         ZRV2_g_node* x);
// C, a circle or ellipse, is tied to the mirrored pair A, B and to the mirrored pair b, c.
bool zrv2_mirror_pair_ties_centre_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* first, ZRV2_g_node* second,
                                          ZRV2_g_node* c, ZRV2_g_node* x);
