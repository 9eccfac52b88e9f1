#pragma once
// Symmetry rules that other rules hand single SYMMETRY constraints to: a geometry on its own mirror
// axis is its own image.

class ZRV2_d_node;
class ZRV2_g_node;

// Whether a and b may be merged into one geometry: at least one can move (or both are fixed
// geometries of application kinds), and two fixed ones already lie at one place.
bool zrv2_may_become_one(ZRV2_g_node* a, ZRV2_g_node* b);
// A SYMMETRY spoke `d` between `a` and `b` (the star's other end for a): when a point of the pair is
// known to lie on the axis, the two are one geometry: IDENTICAL between them (unless already one
// class) and the star's spokes marked REDUNDANT. Returns the number of actions.
int zrv2_prune_symmetry_on_axis(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b);
// The second symmetry sub-rule on one SYMMETRY spoke; returns the number of actions.
int zrv2_prune_symmetry_link(ZRV2_d_node* d);
