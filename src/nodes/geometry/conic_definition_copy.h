#pragma once
// Copying one conic's definition onto another: what a mirror image of a conic shares with it beyond
// its control points. Used where a symmetry between two conics on mirrored control points is released
// as implied: the second conic then takes the first one's definition, so the released symmetry's
// remaining content is carried by the conics themselves.

class ZRV2_g_node;

// Gives `to` the conic type, shape, admissible rho range and rho of `from`. When both conics have a
// rho variable (while an evaluation runs), an equation ties the two variables, so rho stays shared
// through the solve; when only `to` has one, it is held at `from`'s rho (a variable of `from` alone
// stays free). Control
// points are not touched. 1 when copied; 0 (nothing changed) for null, a geometry that is not a
// conic, or one conic given twice.
int zrv2_copy_conic_definition(ZRV2_g_node* from, ZRV2_g_node* to);
