#pragma once
// Symmetry within patterns: geometries that are instances of a linear or circular pattern and are
// mirrored by symmetry stars, where the pattern already implies a symmetry, a coincidence or a
// pattern step. Each sub-rule answers 1 when it released something.

class ZRV2_g_node;

// A circular pattern of exactly five lines with mirrored points on adjacent instances: the
// coincidences with the centre of the lines through the far instances' points along the mirror's
// direction are released.
int zrv2_prune_pattern_symmetry_five_fold(ZRV2_g_node* pattern);
// Lines of one chain of a circular pattern mirrored onto instances about axes through instance
// points at the same step: the later line's star gives up one degree.
int zrv2_prune_pattern_symmetry_line_stars(ZRV2_g_node* pattern);
// Two mirrors and two perpendicular linear patterns closing a loop on the point: the closing pattern
// star is released.
int zrv2_prune_pattern_symmetry_point_loop(ZRV2_g_node* point);
// A linear pattern running across the axis of the point's symmetry, repeated by a mirrored line
// through the point at the same step: the pattern star is released.
int zrv2_prune_pattern_symmetry_point_stars(ZRV2_g_node* point);
// A point and its mirror image about an axis that are also instances of one linear pattern running
// across the axis: the mirror states where the image lies across the pattern's line, so the pattern
// star keeps only its step (it gives up its image part once).
int zrv2_prune_pattern_symmetry_point_partner(ZRV2_g_node* point);
// Pattern instances of a circle whose centre is mirrored: the image's pattern step, coincidence or
// crossing line that the pattern already gives is released.
int zrv2_prune_pattern_symmetry_circle(ZRV2_g_node* circle);
