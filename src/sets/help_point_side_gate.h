#pragma once
// The help-point side gate of DISTANCE and EQUAL_DISTANCE constraints: whether every help point of
// the constraint lies on the side its half-space codes ask for.

class ZRV2_d_node;

// 0 when a help point lies on the wrong side; else 1. Mode and report as in the satisfaction test;
// with use_home_ends the home ends' geometries are tested.
int zrv2_help_point_side_gate(ZRV2_d_node* node, int mode, int report, int use_home_ends);
