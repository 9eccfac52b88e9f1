#pragma once
// Separation of shared perturbations: geometries that the jiggle of the resolved list perturbed at the
// same counter position (the position is in their order words) would keep the same position relative
// to each other. Free circles get stepped radii, so that exactly coincident circles never reach the
// constructions; points, lines and equal-distance groups that would move together are perturbed again
// at the next position.

class ZRV2_g_node_list;
class ZRV2_cyclic_counter;
class ZRV2_flag;
class ZRV2_manager_globals;
class ZRV2_solve_state;

// Limits of one run: the radius step e and the most circles f that get a step at one position.
struct zrv2_spread_limits {
  double step = 0.0;
  long limit = 0;
};
// e is the larger of twice the linear resolution and the size tolerance; f the integer part of
// sqrt(size tolerance x linear resolution / eps) / (period x e), eps the context's relative tolerance.
// f is 0 when e or eps is not positive.
zrv2_spread_limits zrv2_spread_limits_of(int period, double linear_resolution, double size_tolerance,
                                         double relative_tolerance);

// Among the free application circles (kind CIRCLE, neither fixed nor frozen nor kit-made, such as a
// split copy; only those carrying `mark` when given) of
// `list` whose order word holds the same counter position (1 to the period; 0 means the jiggle did
// not perturb the node and such circles are left alone), the k-th one (k = 0, 1, 2 ... in list
// order) changes its radius by k e, e the larger of twice the linear resolution and the size
// tolerance, while k is below sqrt(size tolerance x linear resolution / eps) / (period x e) (eps the
// context's relative tolerance), truncated. Nothing without a context or a solve state.
// `factor` is the factor of the jiggle it follows; the radius step does not depend on it.
void zrv2_spread_circles(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double factor, ZRV2_flag* mark,
                         ZRV2_manager_globals* context, ZRV2_solve_state* state);

// The whole separation, run by the jiggle right after it perturbed every geometry of `list` (those
// carrying `mark` when given): the stepped radii above, then for each geometry of the list (marked
// ones only when `mark` is given)
// - a LINE PARALLEL to another line Q of the list that was split from a fixed or frozen application
//   geometry (not from a kit-made node): Q is perturbed at the position after the line's;
// - a POINT whose one active end link is a COINCIDENT to a LINE L and that is mirrored across an axis
//   perpendicular to L: perturbed at fraction 0.5; a POINT whose one active link is an angular
//   constraint to a LINE with one active link and the same position: moved to the next position and
//   perturbed there;
// - an equal-distance group whose leading member has both end links inactive between two POINTs at
//   one position that move alike: the second point goes to the next position and is perturbed there.
// The counter itself is not changed; copies of it are. Nothing without a context or a solve state.
void zrv2_separate_shared_positions(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double factor,
                                    ZRV2_flag* mark, ZRV2_manager_globals* context, ZRV2_solve_state* state);
