#pragma once
// Which cut vertices of the triconnected split stand at a conic with freedoms of its own.

class ZRV2_g_node;

// True when `cut` is a conic, or a set holding one (a rigid conic is made one rigid set with its
// control points). A piece cut off at such a vertex alone would be placed on a split copy of the
// conic, and that placement is not sound yet, so such a cut is folded back and the conic stays whole
// in one piece. Traced with the fold lifted, on two braced triangles with their corners on one conic:
// - rigid conic: from starts moved by 0.3 and 0.8 the pieces solve and the marker lands the copy on
//   the conic (once a copy geometry answers for the conic's rho and control points, which the landing
//   test compares); from the start moved by 1.2 the piece holding the original conic does not
//   converge, the rho that a rigid conic keeps ends at the low end of its range and that triangle's
//   corners end off the conic (not consistent);
// - flexible conic on the corners of the other triangle: the triangle on the copy is reported
//   over-defined from every start, its bars and incidences not held. Not traced further; the copy
//   shares the original's rho variable and equation and its control point nodes, which both pieces
//   would then solve, and that is the first place to look.
// Cuts at two points around a conic are not affected.
bool zrv2_split_cut_at_a_conic(ZRV2_g_node* cut);
