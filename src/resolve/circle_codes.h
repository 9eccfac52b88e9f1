#pragma once
// Solution codes of a circle placed by three records (contacts and centre records), and the record
// sign helpers shared by the side-recording routines. Each code routine answers a code or -1.

#include "resolve/record_services.h"

class ZRV2_resolve_record;

// Bit that a two-points-and-a-line code carries when its quadratic fell to a linear equation.
constexpr int kCircleCodeLinearCase = 512;

// Three points: an order code (0, 2 or 4) plus bit 1 for the second root of the three-point circle.
int zrv2_classify_circle_ppp(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, ZRV2_resolve_record* r3);
int zrv2_circle_code_two_points_line(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, ZRV2_resolve_record* line,
                                     int coincident_sense);
int zrv2_circle_code_point_two_lines(ZRV2_resolve_record* point, ZRV2_resolve_record* line1,
                                     ZRV2_resolve_record* line2);
int zrv2_circle_code_centre_two_points(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, ZRV2_resolve_record* centre);
int zrv2_circle_code_centre_point_line(ZRV2_resolve_record* point, ZRV2_resolve_record* line,
                                       ZRV2_resolve_record* centre);
int zrv2_circle_code_centre_line_two_points(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2,
                                            ZRV2_resolve_record* centre);
int zrv2_circle_code_centre_line_point_line(ZRV2_resolve_record* point, ZRV2_resolve_record* line,
                                            ZRV2_resolve_record* centre);
int zrv2_circle_code_centre_two_lines(ZRV2_resolve_record* line1, ZRV2_resolve_record* line2,
                                      ZRV2_resolve_record* centre);
int zrv2_circle_code_parameter_value(ZRV2_resolve_record* x, ZRV2_resolve_record* y);
