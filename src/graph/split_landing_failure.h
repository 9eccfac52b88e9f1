#pragma once
// What a split marker that could not land its piece leaves behind: the piece's geometry and the
// relations inside it are reported not consistent, not solved.

class ZRV2_g_node;

// Gives `code` (a NOT_CONSISTENT status) to every geometry of the piece that hangs on the split
// ends `starts` (nulls are passed over) and lowers the relations of that geometry to it. The piece
// is what the active relations reach from the split ends without crossing a renormalise constraint
// (which joins a piece to the other side of its cut), fixed or frozen geometry other than the split
// ends (ground that every piece shares) or a node of `stops` (the originals of the cut, and an end
// the cut did not split, which both sides share). Fixed geometry and nodes already at a failure
// status keep their status.
void zrv2_mark_piece_not_consistent(ZRV2_g_node* const* starts, int start_count, ZRV2_g_node* const* stops,
                                    int stop_count, int code);
