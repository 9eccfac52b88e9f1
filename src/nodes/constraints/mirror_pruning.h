#pragma once
// Mirror pruning: after a rule has released a constraint PRUNED, its images under the model's
// symmetries (and patterns and equal relative transforms) are released too. From the source's two
// geometries the walk goes pair by pair to the mirror images of the pair, looks at each new pair for
// a constraint of the source's kind that agrees with the source, and prunes it. A second walk follows
// chains of equal distances between parallel lines and between lines and circles. Nodes given as
// start nodes are marked handled at once and so are never released. Each call owns one context,
// which lives on the caller's stack; every mark it sets is cleared when it ends.

#include <cstdint>

#include "foundation/containers/flag.h"
#include "foundation/containers/rbtree.h"
#include "manager/stack.h"
#include "nodes/ptr_stack.h"

class ZRV2_auto_reset_flag;
class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_node;

struct zrv2_mirror_prune_context {
  // One optional start node, mode 1.
  zrv2_mirror_prune_context(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_node* start);
  // A start list (may be null) and a mode.
  zrv2_mirror_prune_context(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_stack<ZRV2_node>* start_list,
                            int mode);
  // Clears the handled mark from everything on the handled stack and returns the mark.
  ~zrv2_mirror_prune_context();
  zrv2_mirror_prune_context(const zrv2_mirror_prune_context&) = delete;
  zrv2_mirror_prune_context& operator=(const zrv2_mirror_prune_context&) = delete;

  // Marks a start node handled (null ignored).
  void mark_start_nodes(ZRV2_node* node);
  // Marks a node handled and keeps it for clean-up (nothing when already marked).
  void mark_handled(ZRV2_node* node);
  bool is_handled(const ZRV2_node* node) const { return handled_mark.is_marked(node); }

  // Visits the pair (a null first node: the source's ends): records it, walks its symmetries (the
  // mirror images of the pair under the symmetry stars that map both geometries), then its images
  // under patterns and equal relative transforms other than `owner`; each new pair met is visited
  // whole, in the same way, before the walk goes on. The pairs wait on a work list (a chain of
  // mirror images is as long as the host makes it).
  void visit_pair(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* owner, ZRV2_auto_reset_flag* flag);
  // True (and the pair recorded) when the pair of identity classes was not walked yet.
  bool pair_is_new(ZRV2_g_node* p, ZRV2_g_node* q);
  // Over p's constraints of the source's kind (identity cluster): the first in the source's equality
  // group size whose other end is in q's identity class; null when none.
  ZRV2_d_node* find_image_constraint(ZRV2_g_node* p, ZRV2_g_node* q);
  // The partner of `node` through the first spoke of `side` (scope entries) whose axis is in the
  // class of `axis`; the spoke to *spoke. Null when none.
  ZRV2_g_node* find_partner_image(ZRV2_g_node* node, zrv2_ptr_stack& side, ZRV2_g_node* axis, ZRV2_d_node** spoke);
  // zrv2_same_solution_choice of the source and the image.
  bool same_solution_choice(ZRV2_d_node* image);
  // From scope index *index on: the first spoke of the side's scope whose axis `node` is coincident
  // with (all links); the partner through it to *partner, the coincidence constraint to *witness and
  // the index after it to *index. Null when none is left.
  ZRV2_d_node* next_axis_image(ZRV2_g_node* node, zrv2_ptr_stack& side, std::int64_t* index, ZRV2_g_node** partner,
                               ZRV2_d_node** witness);
  // Step 4 of the symmetry walk for one candidate pair and its two witnesses; true when the pair is
  // to be visited next.
  bool take_candidate(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_d_node* first_witness, ZRV2_d_node* second_witness);
  // The equal-distance walk from a pair, or (null first) from the source's ends.
  void walk_equal_distances(ZRV2_g_node* first, ZRV2_g_node* second);

  ZRV2_d_node* source;                  // the constraint whose images are sought; not owned
  ZRV2_flag handled_mark;               // start nodes and every constraint already handled
  ZRV2_stack<ZRV2_node> handled_stack;  // everything marked handled, for clean-up
  ZRV2_g_node* first_node = nullptr;    // the current pair; not owned
  ZRV2_g_node* second_node = nullptr;
  R8K_rbtree<ZRV2_int_pair, int> visited_pairs;  // (smaller, larger identity class) -> 1
  std::int32_t mode = 1;                         // all-links flag of the second node's coincidence test
  zrv2_ptr_stack first_side;                     // SYMMETRY spoke links at the first node of the pair
  zrv2_ptr_stack second_side;                    // the same at the second node
};

// Prunes the images of `source` (nothing for an EQUAL_DISTANCE source); the start list's nodes are
// left alone.
void zrv2_mirror_prune_same_kind(ZRV2_d_node* source, ZRV2_stack<ZRV2_node>* start_list, ZRV2_manager_globals* context,
                                 int mode);
// The same with one optional start node and mode 1; the flag (may be null) marks what the
// transform-image step prunes.
void zrv2_mirror_prune_same_kind_at(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_node* start,
                                    ZRV2_auto_reset_flag* flag);
// The equal-distance walk from the source's two end geometries.
void zrv2_mirror_prune_equal_distances(ZRV2_d_node* source, ZRV2_stack<ZRV2_node>* start_list,
                                       ZRV2_manager_globals* context);
void zrv2_mirror_prune_equal_distances_at(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_node* start);
// For help parameters on ellipses: whether the image's help point sits where the source's does
// (mirrored by the witnesses); the constraint on the image's help point is then released.
int zrv2_mirror_help_parameters_agree(ZRV2_d_node* source, ZRV2_d_node* image, ZRV2_d_node* first_witness,
                                      ZRV2_d_node* second_witness);
// One equal-distance walk from (a, b) for the context's source, under a visit flag of its own.
void zrv2_equal_distance_walk(zrv2_mirror_prune_context& context, ZRV2_g_node* a, ZRV2_g_node* b);
