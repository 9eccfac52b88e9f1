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
// - flexible conic on the corners of the other triangle (its rho free or held): the triangle on the
//   conic and the conic are reported over-defined from every start ({11,11,11,3,3,3,3}), that
//   triangle's bars and incidences off by up to 0.6. What the cut leaves: the split copy shares the
//   original's rho variable and equation and names the same three control point nodes; it takes the
//   three dependences on them, so the copy stands in the control points' piece, while the original
//   keeps the dependence on its rho variable and the three incidences, and stands in the other
//   piece. So the rho is solved in one piece only (the copy has no link to it), not in both. Two
//   things the original keeps are wrong: the coincidences of its end control points with the
//   PARAMETER_VALUE holding their help parameter are implied by the dependences, make no edge of the
//   split graph and so stay on the original, tying its piece to points of the other piece; moved to
//   the copy with the dependence (tried), the verdict and residuals stay the same. The original also
//   keeps its control point array, naming points of the other piece, and its three freedoms with no
//   dependence left: how that piece's numerical group counts and moves such a conic (its curve
//   still computed from points it does not hold) is the next place to look.
// Cuts at two points around a conic are not affected.
bool zrv2_split_cut_at_a_conic(ZRV2_g_node* cut);
