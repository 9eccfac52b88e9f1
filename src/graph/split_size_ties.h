#pragma once
// Relations between the sizes of two circles make no edge of the split graph, so a cut may leave the
// two circles in different pieces. A size that one piece cannot settle alone must not be split so:
// see zrv2_piece_cuts_a_size_tie. The graph is left without such an edge on purpose (a size relation
// couples no positions; an edge would also hide sound cuts, where the other circle's size is given); nothing
// else in the split keeps the two circles together, so this check is the one place that does.

class ZRV2_split;
class ZRV2_split_component;
class ZRV2_split_vertex;
class ZRV2_g_node;
class ZRV2_auto_reset_flag;
template <class T>
class ZRV2_stack;

// The piece of a candidate cut: a vertex is a cut end when it is one of the two ends or the split's
// ground.
bool zrv2_is_piece_end(const ZRV2_split& split, const ZRV2_split_vertex* v, const ZRV2_split_vertex* end_a,
                       const ZRV2_split_vertex* end_b);
// The piece's own vertices: those its real edges touch, the cut ends left out; each is marked with
// `inside` and pushed on `own` once.
void zrv2_piece_own_vertices(const ZRV2_split& split, ZRV2_split_component* c, const ZRV2_split_vertex* end_a,
                             const ZRV2_split_vertex* end_b, ZRV2_auto_reset_flag& inside,
                             ZRV2_stack<ZRV2_split_vertex>& own);
// The split vertex of a geometry: that of its set when it is a member.
ZRV2_split_vertex* zrv2_piece_vertex_of(ZRV2_g_node* g);

// Whether the piece of a candidate cut (component `c`, cut ends `end_a` and `end_b`, either may be
// null) would separate two circles of free size tied by EQUAL_RADIUS: one of them in the piece and
// the other outside it, or either of them at a cut end (its copy would take a size of its own in
// the piece). A circle has a free size when no RADIUS of a given value (not driven by a variable)
// holds it; a tie with a circle of given size carries that size into whichever piece holds the
// other circle and is no reason to refuse the cut. Judged before anything is copied.
bool zrv2_piece_cuts_a_size_tie(ZRV2_split& split, ZRV2_split_component* c, const ZRV2_split_vertex* end_a,
                                const ZRV2_split_vertex* end_b);

// Whether a CIRCLE holds a RADIUS of a given value of its own (not driven by a variable).
bool zrv2_has_given_radius(ZRV2_g_node* g);
