#pragma once
// A circle of free size held by two contact records and a record on its centre, where the centre
// record is at a distance from a point with a point and a line on the circle, or at a distance from
// a line with two points, or a point and a line, on the circle (circle_three_records.cpp). Kept
// apart from the record's own members so that adding them does not touch the widely included record
// header.

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// The configuration code of the current circle: 1 + [cross(O - Q, w) > 0] + 2 [(P - O) . w > 0],
// O the centre, w the line's direction; -1 when a record does not fit.
int zrv2_classify_circle_pl_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre);
// Places the circle the code names (code 0: the one the current circle's code names); adds to t and
// answers 2 placed with a second solution, 1 placed alone, 0 none (t untouched).
int zrv2_place_circle_pl_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre,
                                int code, ZRV2_transform_2d& t);
// At their values from the points of r1 and r2, the centre at r3's value from its line, on the side
// and at the crossing the code names (zrv2_circle_code_centre_line_two_points; code 0 or below: the
// current circle's code). Answers as above; 0 also when the two points coincide.
int zrv2_place_circle_ppl_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code,
                                 ZRV2_transform_2d& t);
// At its value from r1's point and from r2's line, the centre at r3's value from its line, on the
// side and at the root the code names (zrv2_circle_code_centre_line_point_line). Answers as above.
int zrv2_place_circle_pll_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre,
                                 int code, ZRV2_transform_2d& t);
