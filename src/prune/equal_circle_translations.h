#pragma once
// Equal circles that touch one line from one side, and circles translated along a line: in linking
// mode (a constraint list given) the rules add what the figure implies (a member joining two groups,
// an EQUAL_RADIUS); in pruning mode (no list) they release what has become implied.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;

// One circle touching one line: the circle, its centre point, the point where they meet, the line,
// the circle's end link of the TANGENT and the circle's radius class. Owned by the record stack's
// user; zrv2_match_tangent_records frees every record.
struct zrv2_tangent_record {
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* centre = nullptr;
  ZRV2_g_node* touching_point = nullptr;
  ZRV2_g_node* line = nullptr;
  ZRV2_h_node* tangent_link = nullptr;
  std::int32_t radius_class = 0;
};

// Over every circle of the list: equal circles touching one line on one side have as long a segment
// between their centres as between their touching points. Linking mode ties the two segments into
// one group; pruning mode releases the touching-point member once they are in one group.
int zrv2_equal_circles_on_tangent(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list);
int zrv2_equal_circles_on_tangent_pruning(ZRV2_g_node_list* unknown);
void zrv2_collect_tangent_records(ZRV2_g_node* circle, ZRV2_stack<zrv2_tangent_record>& stack, int pruning);
int zrv2_match_tangent_records(ZRV2_stack<zrv2_tangent_record>& stack, ZRV2_d_node_list* list);

// A circle K (centre O, point A) and a circle D (centre u, point B), A and B on a line parallel to Ou,
// with O-u tied to A-B (A-B running the way O-u does in the current positions) or O-A to B-u by one
// group. Linking mode adds EQUAL_RADIUS K-D; pruning
// mode, once the radii are equal, releases B's coincidence with D and its mirror images. Answers the
// number of such figures.
int zrv2_translated_circles(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_translated_circles_pruning(ZRV2_g_node* circle);
