#pragma once
// Freedoms of a scalable or uni-scalable set that its members take away: the freedom record, the
// classification of members by shape and the two rules (uniform scale; stretch along one direction)
// that turn the classes into a configuration code. The records are plain values; the classes hold
// unowned node pointers on work stacks that are read from the top (the member pushed last first).

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "manager/stack.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_node_list;

// Freedoms taken (or left open), with the configuration code 1-9 that explains them.
struct ZRV2_set_freedom_record {
  std::int32_t scale = 0;          // 1 when the scale is fixed
  std::int32_t rotation = 0;       // 1 when the rotation is fixed
  std::int32_t translations = 0;   // fixed translations, 0-2
  std::int32_t configuration = 1;  // 1 nothing fixed ... 9 everything fixed

  std::int32_t total() const { return scale + rotation + translations; }
  bool is_empty() const { return scale == 0 && rotation == 0 && translations == 0; }
};

// The record of a configuration code (1-9); any other code gives the empty record with code 1.
ZRV2_set_freedom_record zrv2_set_freedom_record_for(int configuration);
// first -= second on the three counts; the configuration of `first` stays.
void zrv2_set_freedom_subtract(ZRV2_set_freedom_record& first, const ZRV2_set_freedom_record& second);

// Members sorted by shape onto four stacks: points (and circles of radius below the tolerance),
// lines, circles, others.
class ZRV2_set_member_classes {
 public:
  ZRV2_set_member_classes() = default;
  ZRV2_set_member_classes(const ZRV2_set_member_classes&) = delete;
  ZRV2_set_member_classes& operator=(const ZRV2_set_member_classes&) = delete;

  // Pops the points, lines and circles stacks in turn and makes a fix node for each popped node in
  // `list` (ZRV2_g_node::make_member_fix_node).
  void make_fix_nodes(ZRV2_node_list* list);

  ZRV2_stack<ZRV2_g_node> points;
  ZRV2_stack<ZRV2_g_node> lines;
  ZRV2_stack<ZRV2_g_node> circles;
  ZRV2_stack<ZRV2_g_node> others;
};

// Pushes the node on its class stack; a null node is ignored.
void zrv2_classify_member(ZRV2_set_member_classes& classes, ZRV2_g_node* node, double tolerance);
// Classifies every node of the list, or with `fixed_only` only its fixed nodes of public kind.
void zrv2_classify_members(ZRV2_set_member_classes& classes, ZRV2_node_list* list, double tolerance, int fixed_only);

// The scalable rule on the classes (circles looked at).
ZRV2_set_freedom_record zrv2_scalable_freedoms(ZRV2_set_member_classes& classes);
// The uni-scalable rule on the classes with the scaling direction `direction` (circles not looked
// at); the direction need not be of unit length, a zero direction gives code 9 unless nothing is there.
ZRV2_set_freedom_record zrv2_uni_scalable_freedoms(ZRV2_set_member_classes& classes, const ZRV2_vector_2d& direction);

// 100 times the resolution: the smallest admissible absolute scale factor of a non-rigid set.
double zrv2_scale_lower_bound(double resolution);
// The node's effective fixity is free (2).
bool zrv2_is_free(ZRV2_g_node* node);
// A LINE, or a node that can anchor a one-point cut (with the angular flag).
bool zrv2_line_or_one_point_anchor(ZRV2_g_node* node, int angular);
bool zrv2_is_point_or_line(ZRV2_g_node* node);
// Some node of the list is neither POINT, LINE, CIRCLE nor FIXED_RADIUS_CIRCLE.
bool zrv2_has_other_kind(ZRV2_node_list* list);

// ---- member-level steps of the set analysis (sets/set_fixed_members.cpp) ----
// A fix node for the member: its links to other members of its set move to the fix node, which stays
// in the set; the member moves into `list`. The fix node, or null for a node in no set.
ZRV2_g_node* zrv2_make_member_fix_node(ZRV2_g_node* member, ZRV2_node_list* list);
// The renormalise DISTANCE or DIRECTED_DISTANCE (or, in a uni-scalable set, ANGLE) on an open link of
// the member whose far end is another member of the same non-rigid set; null without one.
ZRV2_d_node* zrv2_set_scale_dimension(ZRV2_g_node* member);
