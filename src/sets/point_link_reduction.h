#pragma once
// The reduction of three constraints on a point to one or two resolve records that place it in
// closed form. The one reduction made: two members of one equal-distance group to two distinct
// points say that the point is as far from one as from the other, so together they put it on the
// perpendicular bisector of those points (a line record of value 0); the third constraint keeps
// its own record.

class ZRV2_h_node;
class ZRV2_geometry;
class ZRV2_line;
class ZRV2_resolve_record;

// `moved` is the copy of the point that both records move; `work_line` is set to the derived line
// and must outlive the records. Answers the number of records filled (2: the bisector record and
// the third constraint's), or 0 when the three links do not reduce (the records are then left as
// they were). `ordered`, when given, receives the pair's two links in the order they came and then
// the third link (on success only).
int zrv2_reduce_point_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_geometry* moved,
                            ZRV2_line* work_line, ZRV2_resolve_record* first, ZRV2_resolve_record* second,
                            ZRV2_h_node** ordered = nullptr);
// Whether the three links of a POINT (all of one owner) reduce as above at the present positions,
// that is whether the closed-form placement of the point by three links takes them; `ordered` as
// above. Nothing is moved and nothing allocated.
bool zrv2_point_links_reducible(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node** ordered);
