#pragma once
// Contact configuration tests: predicates over constraint records that compare where constraints touch
// their geometries, on which side of a line or of a line of centres those touch points lie, and whether
// distances agree. They never move geometry nor change a record; 1 yes, 0 no. Tolerances come from
// the context of the first geometry. The ZRV2_resolve_record and ZRV2_geometry members of this family
// are declared with their classes.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_resolve_record;

// Contact point of the record on A: the data's help point on A in the current solve phase, else the
// point of A nearest B. On B likewise with A and B exchanged.
ZRV2_vector_2d& zrv2_record_contact_on_a(const ZRV2_resolve_record& record, ZRV2_vector_2d& out);
ZRV2_vector_2d& zrv2_record_contact_on_b(const ZRV2_resolve_record& record, ZRV2_vector_2d& out);

// X the crossing of the reference lines of g1 and g2 (0 when parallel): 1 when k1, k2 or k3, k4 lie
// on opposite sides of X.
int zrv2_pairs_straddle_intersection(ZRV2_geometry* g1, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* g2,
                                     ZRV2_geometry* k3, ZRV2_geometry* k4);
// 1 when the point of curve c nearest p, searched from t0, has a parameter that coincides with t1.
int zrv2_point_projects_to_parameter(ZRV2_geometry* c, const ZRV2_vector_2d& p, double t0, double t1);
// 1 when |pos(g) - pos(k1)| equals |pos(k3) - pos(k2)| within lin; 0 when a geometry is missing.
int zrv2_equal_point_distances(ZRV2_geometry* g, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* k3);
// 1 when the angle (k1, g, k2) and the angle (k4, k3, k5) are mirror images: equal dot products,
// opposite cross products, non-zero legs.
int zrv2_mirror_angle_pair(ZRV2_geometry* g, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* k3, ZRV2_geometry* k4,
                           ZRV2_geometry* k5);
