#pragma once
// Symmetry rules that other rules hand single SYMMETRY constraints to: a geometry on its own mirror
// axis is its own image.

class ZRV2_d_node;
class ZRV2_g_node;

// Whether a and b may be merged into one geometry: at least one can move (or both are fixed
// geometries of application kinds), and two fixed ones already lie at one place.
bool zrv2_may_become_one(ZRV2_g_node* a, ZRV2_g_node* b);
