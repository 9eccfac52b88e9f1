#pragma once
// The circle spreading of a jiggle: free circles that the jiggle moved by the same counter position
// would keep the same position relative to each other; changing their radii by different amounts
// keeps exactly coincident circles from reaching the constructions.

class ZRV2_g_node_list;
class ZRV2_cyclic_counter;
class ZRV2_flag;
class ZRV2_manager_globals;
class ZRV2_solve_state;

// Among the circles (kind CIRCLE, neither fixed nor frozen; only those carrying `mark` when given) of
// `list` whose order word holds the same counter position, the k-th one (k = 0, 1, 2 ... in list
// order) changes its radius by k e, e the larger of twice the linear resolution and the size
// tolerance, while k is below sqrt(size tolerance x linear resolution / eps) / (period x e) (eps the
// relative tolerance 2.220446049250313e-15), truncated. Nothing without a context or a solve state.
// `factor` is the factor of the jiggle it follows; the radius step does not depend on it.
void zrv2_spread_circles(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double factor, ZRV2_flag* mark,
                         ZRV2_manager_globals* context, ZRV2_solve_state* state);
