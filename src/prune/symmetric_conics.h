#pragma once
// Whether the two conics of a symmetry star can be mirror images of each other.

class ZRV2_d_node;

// By their conic types, shapes and rho values: two conics without rho always can; a conic with rho
// and one without when either shape is the general one (1) or the shapes agree; two with rho when
// the rho values agree within the angular resolution or one lies in the other's rho range.
bool zrv2_symmetric_conics_compatible(ZRV2_d_node* spoke);
