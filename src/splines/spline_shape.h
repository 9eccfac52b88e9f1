#pragma once
// Who decides a spline's shape.

class ZRV2_g_node;

// True when the solver decides the spline's shape itself (the spline can regenerate): the spline is
// not rigid, is internal or not fixed, has no fixed or frozen offset curve and no node derived from it
// with a dependent shape. False for null and for nodes that are no spline.
bool zrv2_spline_shape_is_solved(ZRV2_g_node* spline);
