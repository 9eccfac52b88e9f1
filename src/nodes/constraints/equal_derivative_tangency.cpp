// Tangencies that stand in for equal-direction constraints.

#include "nodes/constraints/equal_derivative_d_node.h"

// PROVISIONAL: not built yet; the alignment stays as it is.
void ZRV2_d_node::derive_tangent_alignment(ZRV2_d_node*) {}
