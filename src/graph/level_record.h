#pragma once
// The evaluation-level record of one given geometry: for a POINT, the LINEs joined to the point's
// identity cluster by COINCIDENT whose direction reaches fixed geometry (each line's identity group
// marked once with the caller's mark). Made for one level assignment and destroyed after it.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_flag;

class ZRV2_level_record {
 public:
  // Gathers the lines for `given` (nothing for a null node or a node that is no POINT); lines whose
  // identity group already carries `mark` are skipped. A null mark gathers without marking.
  ZRV2_level_record(ZRV2_g_node* given, ZRV2_flag* mark);
  ZRV2_level_record(const ZRV2_level_record&) = delete;
  ZRV2_level_record& operator=(const ZRV2_level_record&) = delete;

  // For a POINT, CIRCLE or FIXED_RADIUS_CIRCLE `node`: the smaller of `start` and the distance to
  // each gathered line that node is TANGENT (in the line's identity class) or COINCIDENT to; other
  // kinds answer `start`.
  double nearest_line_distance(ZRV2_g_node* node, double start);

  ZRV2_g_node* given;             // not owned
  ZRV2_stack<ZRV2_g_node> lines;  // the lines gathered, newest first
};

// The record of the level walk as the drag set-up names it.
using ZRV2_point_line_record = ZRV2_level_record;

// Starts the record afresh for `node`: its lines are gathered under a visit mark of their own,
// cleared and released before the answer.
void zrv2_point_line_record_init(ZRV2_point_line_record& record, ZRV2_g_node* node);
