#pragma once
// Chain detection: paths of points joined one to the next by DISTANCE constraints whose inner points
// carry nothing else. A walk fills a chain record; the detection pass replaces each open chain of
// four or more points by one CHAIN node.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;

// The record one walk builds: the DISTANCE links in walking order and the points, starting with
// the chain end the walk began at. The record owns neither.
struct zrv2_chain_record {
  ZRV2_stack<ZRV2_d_node> links;  // index 0 is the newest
  ZRV2_stack<ZRV2_g_node> points;
  int point_count() const { return static_cast<int>(points.count()); }
};
