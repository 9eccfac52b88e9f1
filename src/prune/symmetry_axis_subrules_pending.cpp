// The prune-mode sub-rules of the symmetry dispatcher on AXIS_SYMMETRY constraints are built with the
// dispatcher's parallel-row and tangent-pair rules; until then they release nothing.

#include "prune/symmetry_axis_subrules.h"

void zrv2_prune_symmetry_coincident_lines(ZRV2_d_node*) {
  // PROVISIONAL: mirrored pairs on lines parallel to the pair's line are not recognised; releases nothing.
}
void zrv2_prune_symmetry_tangent_circle_centres(ZRV2_d_node*) {
  // PROVISIONAL: circles tangent to the pair's line are not recognised; releases nothing.
}
void zrv2_prune_symmetry_ellipse_tangents(ZRV2_d_node*) {
  // PROVISIONAL: implied ellipse tangents are not recognised; releases nothing.
}
void zrv2_prune_symmetry_concentric_tangent_pairs(ZRV2_d_node*) {
  // PROVISIONAL: concentric tangent pairs are not recognised; releases nothing.
}
void zrv2_prune_symmetry_crossing_axes(ZRV2_d_node*) {
  // PROVISIONAL: pairs mirrored about a second axis through the crossing are not recognised; releases nothing.
}
