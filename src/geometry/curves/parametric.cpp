// PROVISIONAL: the curve classes (parameter map, limit handler, end extensions, discontinuity data
// and evaluation cache) are not built; the base has no map to rebuild and owns none of those parts.

#include "geometry/curves/parametric.h"

ZRV2_parametric::~ZRV2_parametric() = default;

void ZRV2_parametric::rebuild_parameter_map() {}

ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g) { return dynamic_cast<ZRV2_parametric*>(g); }
