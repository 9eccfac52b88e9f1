#pragma once
// Placement of a record's moved geometry from two records, chosen by the reference class of the
// first record's reference geometry (geometry B): point-like, line-like and frame-like references
// take the rigid two-record placement of their classes; every other class (patterns, sets) has no
// placement. The motion goes into the caller's transform, which the caller discards on 0.

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// 2 placed, 1 placed where the alternatives coincide, 0 nothing placed (also for a missing record or
// a reference of another class). `code` picks among the alternatives as in the two-record placement.
int zrv2_place_by_reference_class(ZRV2_resolve_record* first, ZRV2_resolve_record* second, int code,
                                  ZRV2_transform_2d& t);
