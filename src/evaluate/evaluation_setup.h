#pragma once
// The set-up steps around the resolution of one dimension system: the pre-resolve set-up (analysis
// passes, the over-definition pass, evaluation levels, balance or drag supports, chains), the analysis
// set-up it runs first, the post-resolve step, and the choice of the centres of scalable sets. Every
// step answering an int answers 0 only on abort; the caller then discards the evaluation.

#include <cstddef>
#include <cstdint>

class ZRV2_idimension_system;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node_list;
class ZRV2_r_node_list;

// Pre-resolve set-up: the `count` given geometries `nodes` (may be null when count is 0), the prune
// mode of the over-definition pass and the jiggle flag. The dragged nodes of the drag set-up are read
// from the system. 1, or 0 on abort.
int zrv2_pre_resolve_setup(ZRV2_idimension_system* system, int count, ZRV2_g_node* const* nodes, int prune_mode,
                           int jiggle);
// Every pending chirality request (f node) flips its constraint when the change is possible now. Run
// by the pre-resolve set-up once the side flags of the constraints were reset for the evaluation and
// the equal-distance members exist, so the resolution that follows solves for the other solution.
void zrv2_apply_chirality_requests(ZRV2_idimension_system* system);
// Analysis set-up; also run by the constraint balance. Nothing for a null system.
void zrv2_analysis_setup(ZRV2_idimension_system* system);
// Post-resolve step: chain nodes re-attached, pending direction bits applied, f nodes (applied at
// the set-up) erased outside a profile evaluation. Answers 1.
int zrv2_post_resolve_step(ZRV2_idimension_system* system);
// Chooses the centre of every scalable set of `list` whose scale record is in state 1; nothing when
// the option ZRV_OP_SCALING_CENTRE_ORIGIN is set.
void zrv2_choose_scaling_centres(ZRV2_idimension_system* system, ZRV2_g_node_list* list);
// The choice over the unknown list, only when the model has scalable or uni-scalable sets; 1 when it
// ran.
int zrv2_choose_scaling_centres_if_sets(ZRV2_idimension_system* system);

// ---- Steps of the analysis set-up and the pre-resolve set-up ----
// Flag 0x1000 (r nodes: 4) and the counts record's rigid_dimensions from the application's
// dimension_rigid answer, for DISTANCE and ANGLE constraints of d_list and flag-4 dimensions of
// r_list that no variable drives.
void zrv2_mark_rigid_dimensions(ZRV2_idimension_system* system);
// One-geometry dimensions of `list` on geometry that is not free or lies in a rigid set: PRUNED, then
// BETWEEN_SET_MEMBERS (rigid set) or BETWEEN_FIXED.
void zrv2_release_fixed_one_geometry_dimensions(ZRV2_r_node_list* list);
// The centre points of scalable sets whose scale record is not in state 1, and the geometry
// coincident with them, get the value state (2, 0.0); valued_geometries counts each.
void zrv2_give_scaling_centre_values(ZRV2_idimension_system* system);
// Internal DEPENDENCEs that carry a DEPENDENCE on an offset node over to its root curve.
void zrv2_add_offset_dependences(ZRV2_idimension_system* system);
// Copy nodes of the list (set member lists included): RESOLVING_DEPENDENCE to the copy source,
// NOT_RESOLVABLE where the copy transform or the copy's resolution fails.
void zrv2_prepare_copy_nodes(ZRV2_idimension_system* system, ZRV2_g_node_list* list);
// Evaluation levels from the application constraints that are targets of f nodes or unsatisfied,
// and from unsatisfied one-geometry dimensions.
void zrv2_levels_of_unsatisfied_constraints(ZRV2_idimension_system* system);
// Level offset of the move-and-evaluate numbering by geometry kind: points and lines 10, circles 20,
// chains 0, other kinds 30.
int zrv2_move_level_offset(int geometry_kind);

// ---- Scaling-centre choice over the POINT members of one set, in member order ----
struct zrv2_centre_candidate {
  bool anchored = false;  // fixed, frozen, with a support mode, or coincident with such a point
  bool biased = false;    // the application gives the point (or a coincident one) a bias
  double bias = 0.0;
  int constraint_count = 0;
  double x = 0.0;
  double y = 0.0;
};
// The index of the chosen centre among `count` candidates (-1 when count is 0). `spline_based`: the
// first choice of the final filter is taken without the leftmost comparison.
int zrv2_pick_scaling_centre(const zrv2_centre_candidate* candidates, std::size_t count, double linear_resolution,
                             bool spline_based);
