#pragma once
// Who decides a spline's shape.

class ZRV2_g_node;

// True when the solver decides the spline's shape itself: the spline is not rigid, is of an internal
// kind or not fixed, and has no fixed offset curve. False for null and for nodes that are no spline.
bool zrv2_spline_shape_is_solved(ZRV2_g_node* spline);
