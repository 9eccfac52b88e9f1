#pragma once
// Residual of an equal-dimension constraint (equal distances, equal angles).

class ZRV2_d_node;

// The difference of the quantities of the constraint's two members (zrv2_equal_dimension_residual);
// 0 before the constraint was expanded into its members.
double zrv2_equality_residual(ZRV2_d_node* node);
