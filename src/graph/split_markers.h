#pragma once
// Split markers: internal NOT_GEOMETRY nodes on the resolved list that stand for one cut of the
// triconnected split. A one-point marker holds the split copy of the geometry at a cut vertex; a
// two-point marker holds the two ends of a separation pair (split copies where they were split) and
// the renormalise constraint that carries the distance or angle between them to the originals'
// side. When the resolution reaches a marker it moves the separated piece so that the copies land on
// their originals; discarding a marker undoes its split (copies merged back, renormalise constraints
// erased). A marker owns its renormalise constraints; the copies belong to the geometry lists.

#include <cstdint>

#include "nodes/geometry/marker_g_node.h"

class ZRV2_d_node;
class ZRV2_renormalise_d_node;
class ZRV2_transform_2d;

class ZRV2_split_marker_g_node : public ZRV2_marker_g_node {
 public:
  // A marker of the split that made it (`ignores_angles` is its value) in `list`, with the counts
  // record and kit context of `like`.
  ZRV2_split_marker_g_node(ZRV2_g_node* like, ZRV2_node_list* list, int ignores_angles);

  // ---- marker operations ----
  // Moves the piece so its copies meet their originals; 1 when every copy coincides afterwards.
  virtual int place_piece(int look_ahead, int mark_modified, ZRV2_transform_2d* out) = 0;
  // Whether the piece can be resolved; with a list, the geometry concerned moves to its head.
  virtual int is_usable(ZRV2_node_list* list) = 0;
  // 0 keep, 1 keep and search again from the piece, 2 discard.
  virtual int re_check() { return 0; }
  // Undoes the split and erases the marker.
  virtual void discard() = 0;
  // The node a later search starts from, and the renormalise constraint to leave it by (or null).
  virtual ZRV2_g_node* piece_start(ZRV2_d_node** renormalise_out) = 0;
  virtual ZRV2_g_node* first_split_end() = 0;
  virtual ZRV2_g_node* split_end_a() = 0;
  virtual ZRV2_g_node* split_end_b() { return nullptr; }
  virtual int is_two_point() { return 0; }
  virtual ZRV2_d_node* renormalise_node() = 0;
  virtual ZRV2_g_node* end_node(int i) = 0;
  virtual int end_is_split(int i) = 0;
  virtual int end_count() = 0;

  // ---- geometry-node overrides ----
  int is_split_marker() override { return 1; }
  ZRV2_g_node* as_split_marker() override { return this; }
  const ZRV2_g_node* as_split_marker_const() const override { return this; }
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int evaluate_constraints(evaluate_record& record) override;
  void add_flagged_statistic(int index) override;

  std::int32_t pass = 0;             // 1 when made by a split that ignores angles; 2 for line-set pairs
  ZRV2_g_node* owner_set = nullptr;  // the set whose cut made the marker; null for the graph split; not owned
};

class ZRV2_one_point_marker : public ZRV2_split_marker_g_node {
 public:
  ZRV2_one_point_marker(ZRV2_g_node* copy, ZRV2_node_list* list, int ignores_angles, ZRV2_d_node* renormalise);

  int place_piece(int look_ahead, int mark_modified, ZRV2_transform_2d* out) override;
  int is_usable(ZRV2_node_list* list) override;
  void discard() override;
  ZRV2_g_node* piece_start(ZRV2_d_node** renormalise_out) override;
  ZRV2_g_node* first_split_end() override { return copy; }
  ZRV2_g_node* split_end_a() override { return copy; }
  ZRV2_d_node* renormalise_node() override;
  ZRV2_g_node* end_node(int) override { return copy; }
  int end_is_split(int) override { return 1; }
  int end_count() override { return 1; }

  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  void clear_partner_split_flag() override;
  int split_flag_set() override;
  void mark_under_defined() override;

  ZRV2_g_node* copy;                     // not owned (a geometry of the lists)
  ZRV2_renormalise_d_node* renormalise;  // owned; null unless the cut node is an offset
};

class ZRV2_two_point_marker : public ZRV2_split_marker_g_node {
 public:
  ZRV2_two_point_marker(ZRV2_d_node* renormalise, ZRV2_g_node* end_a, int a_split, ZRV2_g_node* end_b, int b_split,
                        ZRV2_node_list* list, int ignores_angles);

  int place_piece(int look_ahead, int mark_modified, ZRV2_transform_2d* out) override;
  int is_usable(ZRV2_node_list* list) override;
  int re_check() override;
  void discard() override;
  ZRV2_g_node* piece_start(ZRV2_d_node** renormalise_out) override;
  ZRV2_g_node* first_split_end() override;
  ZRV2_g_node* split_end_a() override { return a_split != 0 ? end_a : nullptr; }
  ZRV2_g_node* split_end_b() override { return b_split != 0 ? end_b : nullptr; }
  int is_two_point() override { return 1; }
  ZRV2_d_node* renormalise_node() override;
  ZRV2_g_node* end_node(int i) override;
  int end_is_split(int i) override { return i == 0 ? a_split : i == 1 ? b_split : 0; }
  int end_count() override { return 2; }

  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  void notify_equal_groups_1() override;
  void clear_partner_split_flag() override;
  int split_flag_set() override;
  void mark_under_defined() override;
  // A failed marker starts a last-chance group from its first split end, collected in its place.
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  ZRV2_renormalise_d_node* renormalise;  // owned with its chain partner
  ZRV2_g_node* end_a;                    // the split copy, or the end itself when not split
  ZRV2_g_node* end_b;
  std::int32_t a_split;
  std::int32_t b_split;
};

// Whether the piece at a copy and its original can be resolved by construction.
int zrv2_piece_resolvable(ZRV2_g_node* copy, ZRV2_g_node* original);
// 1 when copy and original (both non-null) coincide in the sense the marker needs: point-like
// reference points together, lines parallel, frames identical; set members pass.
int zrv2_copies_coincide(ZRV2_g_node* copy, ZRV2_g_node* original, ZRV2_g_node* marker);
// Moves the node and its centre-merged group to the head of `list`.
void zrv2_requeue_group(ZRV2_g_node* node, ZRV2_node_list* list);
// The newest split copy made of `node`, or null.
ZRV2_g_node* zrv2_newest_split_copy(ZRV2_g_node* node);
