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

  ZRV2_g_node* given;               // not owned
  ZRV2_stack<ZRV2_g_node> lines;    // the lines gathered, newest first
};
