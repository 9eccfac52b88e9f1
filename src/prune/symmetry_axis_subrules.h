#pragma once
// Prune-mode sub-rules of the symmetry dispatcher on one AXIS_SYMMETRY constraint: further mirrored
// pairs on lines parallel to the pair's line, circles tangent to that line, ellipse tangents,
// concentric tangent pairs and crossing axes. Each releases the COINCIDENT constraints its
// configuration implies (PRUNED); none answers a result.

class ZRV2_d_node;

void zrv2_prune_symmetry_coincident_lines(ZRV2_d_node* axis_spoke);
void zrv2_prune_symmetry_tangent_circle_centres(ZRV2_d_node* axis_spoke);
void zrv2_prune_symmetry_ellipse_tangents(ZRV2_d_node* axis_spoke);
void zrv2_prune_symmetry_concentric_tangent_pairs(ZRV2_d_node* axis_spoke);
void zrv2_prune_symmetry_crossing_axes(ZRV2_d_node* axis_spoke);
