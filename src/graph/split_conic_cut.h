#pragma once
// Which cut vertices of the triconnected split stand at a conic with freedoms of its own.

class ZRV2_g_node;

// True when `cut` is a conic, or a set holding one (a rigid conic is made one rigid set with its
// control points). A piece cut off at such a vertex alone would be placed on a split copy of the
// conic; that placement is not made sound (the piece of points on the copy was left unplaced or off
// the conic), so such a cut is folded back and the conic stays whole in one piece. Cuts at two points
// around a conic are not affected.
bool zrv2_split_cut_at_a_conic(ZRV2_g_node* cut);
