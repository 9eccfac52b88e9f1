/*
 * Passes the equality residual request on to the equal-dimension constraint code.
 */
#include "nodes/constraints/equality_residual.h"

#include "nodes/constraints/equal_dimension_d_node.h"

double zrv2_equality_residual(ZRV2_d_node* node) { return zrv2_equal_dimension_residual(node); }
