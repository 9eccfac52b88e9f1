#pragma once
// Helpers of the partial resolutions that hand constraints to copy nodes, and of the collecting
// operations of the resolution state machine.

class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// 1 when two links of the stack belong to the same non-null equality group.
int zrv2_links_share_equal_group(ZRV2_stack<ZRV2_h_node>& links);
