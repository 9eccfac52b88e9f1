#pragma once
// Symmetry queries of the pruning rules: coincidence with an axis, mirror images, the symmetry that
// relates two geometries, and the symmetry links around a node. They read the graph only (identity,
// direction and location classes, SYMMETRY spokes, identity links) and change nothing but their own
// visit marks and, for the cluster label, the nodes' order words. Optional out-parameters are set to
// null when the answer is the node itself or nothing is found. The g_node members
// (is_coincident_with, mirrors_through, find_symmetry_constraint) are declared with the node.

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// Whether `node` reaches `target`'s identity class through a COINCIDENT of a POINT (its far end not
// resolved directly) or through concentric relations; under a fresh visit mark of its own. The
// COINCIDENT that decided goes to *out (may be null).
int zrv2_coincidence_search(ZRV2_g_node* node, ZRV2_g_node* target, int all_links, ZRV2_d_node** out);
// The mirror image of `node` about `axis`: the node itself when it lies on the axis, else the
// partner through the first SYMMETRY spoke whose axis is in `axis`'s class (the node's active spokes
// with `active_only`, else the spokes of its identity cluster); the spoke to *spoke. Null when none.
ZRV2_g_node* zrv2_find_mirror_image(ZRV2_g_node* node, ZRV2_g_node* axis, int active_only, ZRV2_d_node** spoke);
// Whether the star of a SYMMETRY spoke maps one mirrored end onto the other, so that images of
// positions and of constraints at them may be read through it. A star of points or circles must be
// whole for that: with one part given up (its midpoint on the axis, or its joining line across it,
// now stated by other constraints) the partner is free along a line, and what states that part may
// be a constraint whose image is asked for. Stars of other kinds keep their positional part in
// states 1 and 3. False for anything that is not a spoke of a star.
bool zrv2_star_carries_images(ZRV2_d_node* spoke);
// Whether ZRV2_g_node::find_symmetry_constraint finds a spoke.
int zrv2_has_symmetry_between(ZRV2_g_node* node, ZRV2_g_node* partner, ZRV2_g_node* axis);
// Over the node's active SYMMETRIC constraints (not decomposed into a star): one has its other end in
// `partner`'s class and its axis in `axis`'s class.
int zrv2_mirrors_through_symmetric(ZRV2_g_node* node, ZRV2_g_node* partner, ZRV2_g_node* axis);
// Writes `label` into the order word of every node tied to `node` by active identity links and
// SYMMETRY spokes (never through `excluded`).
void zrv2_label_mirror_cluster(ZRV2_g_node* node, int label, ZRV2_d_node* excluded);
// The active SYMMETRY spoke links of the node's cluster (identity links and CONCENTRIC between
// point-like ends followed); a node is marked only while it is being walked.
void zrv2_collect_cluster_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag);
// The same walk, pushing the SYMMETRY spoke links in the inactive tail of each node's link list.
void zrv2_collect_released_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag);
// The active SYMMETRY spoke links of the node's identity cluster whose partner is not in the node's
// class and whose axis (when `axis` is given) has `axis`'s direction class.
void zrv2_collect_parallel_axis_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis,
                                               ZRV2_d_node* excluded);
// For a LINE: the lines that get their direction from it through symmetries about axes parallel to
// `axis` (each once, on `lines` when given), with the spoke that led to each (on `spokes`).
void zrv2_collect_mirrored_directions(ZRV2_g_node* line, ZRV2_stack<ZRV2_g_node>* lines,
                                      ZRV2_stack<ZRV2_h_node>* spokes, ZRV2_g_node* axis);
