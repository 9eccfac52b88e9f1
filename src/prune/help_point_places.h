#pragma once
// Where two described constraint links put their help points, compared place by place: the test the
// duplicate rules use to tell whether two constraints between the same curves act at one spot.

class ZRV2_resolve_record;

// 1 when the two described constraints (zrv2_describe_constraint_link) put their help points at the
// same places: each record's point on its geometry A and on its geometry B (the data's help point on
// that geometry where it has one, else the closest points between A and B) meet the other record's
// two points, in either pairing, within the linear resolution. 0 when a record lacks a geometry or a
// pair of closest points is not supported.
int zrv2_same_help_point_places(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);
