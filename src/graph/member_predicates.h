#pragma once
// Graph predicates over equality-group members.

class ZRV2_d_node;

// For a member between two POINT geometries: true when the first point has an ordinary DISTANCE
// constraint (not an equality member, not absorbed into a proxy, not variable-driven, not rigid) to
// a point of the second point's equivalence class. False for null and for other members.
bool zrv2_member_has_plain_distance(ZRV2_d_node* member);
