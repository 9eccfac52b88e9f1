#pragma once
// Residual of a member of an equality group (equal distances, equal angles).

class ZRV2_d_node;

// The member's difference from its group's common value; NaN when it cannot be worked out, so that
// every tolerance test fails on it.
double zrv2_equality_residual(ZRV2_d_node* node);
