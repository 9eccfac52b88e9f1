#pragma once
// Rigid-motion test of a group of geometry nodes between transform records 0 and 2.

class ZRV2_g_node;
template <class T>
class ZRV2_stack;

// 1 when the nodes moved as one rigid body between records 0 and 2 (an empty stack answers 1).
int zrv2_rigid_motion_kept(ZRV2_stack<ZRV2_g_node>& nodes);
