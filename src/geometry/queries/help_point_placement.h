#pragma once
// Placing help points for a pair of geometries: where a dimension touches each geometry (closest
// points, tangent points, the owner's stored help points) and on which side its alignment asks for.
// The placement works on temporary help points that the caller makes and destroys; a dimension's own
// help points change only through ZRV2_geometry::update_dimension_help_points and
// zrv2_set_help_parameter. The ZRV2_geometry members of this family are declared with the class.
//
// Also the cyclic counter that drives jiggle steps.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_dimension_data;

// Placement codes answered by the placement functions (measurements treat 1 and 2 alike).
enum ZRV2_placement_code : int {
  kPlacementFailed = 0,       // nothing placed
  kPlacementNoAgreement = 1,  // placed; no configuration agrees with the alignment
  kPlacementOpposite = 2,     // placed; the geometries lie on the side opposite to the alignment's
  kPlacementConsistent = 3,   // placed consistently
};

// Cyclic counter: runs 1, 2, ..., period, 1, ...
class ZRV2_cyclic_counter {
 public:
  std::int32_t position = 1;
  std::int32_t period = 10;
  std::int32_t restart_position = 1;
};

// Position and restart position 1; the period as given, 10 when 0.
void zrv2_cycle_counter_init(ZRV2_cyclic_counter& counter, int period);
// Position 1 and the period as given.
void zrv2_cycle_counter_set(ZRV2_cyclic_counter& counter, int period);
// Position + 1, less the period when beyond it; answers the new position.
int zrv2_cycle_counter_next(ZRV2_cyclic_counter& counter);
// Position / period (0 for a period of 0).
double zrv2_cycle_counter_fraction(const ZRV2_cyclic_counter& counter);
// Position and restart position := value; answers the old restart position.
int zrv2_cycle_counter_restart(ZRV2_cyclic_counter& counter, int value);
// Position := restart position.
void zrv2_cycle_counter_reset(ZRV2_cyclic_counter& counter);
// Period := period, position := value modulo period (1 when that is 0, or when the period is not
// positive); answers 1.
int zrv2_cycle_counter_set_position(ZRV2_cyclic_counter& counter, int period, int value);

// Sets h1 to parameter a and h2 to b (null help points are skipped); answers 3.
int zrv2_set_two_help_parameters(ZRV2_help_point* h1, ZRV2_help_point* h2, double a, double b);

// Whether two help points on the geometry stand for the same place: a LINE always; a circle when the
// directions from the centre to the two positions are within one degree; an ELLIPSE when the
// parameters are within one degree, directly or across 2 pi; any other kind (or null input) no.
bool zrv2_help_points_agree(ZRV2_geometry* geometry, const ZRV2_help_point* h1, const ZRV2_help_point* h2);

// Sets the parameter of the data's help point on the geometry when it has one; else nothing.
void zrv2_set_help_parameter(ZRV2_geometry* geometry, ZRV2_dimension_data* data, double parameter);

// The position of the data's help point on the geometry (the reference point when it has none),
// read through a temporary help point.
ZRV2_vector_2d& zrv2_dimension_point_position(ZRV2_vector_2d& out, ZRV2_geometry* geometry, ZRV2_dimension_data* data);

// Places the help points of data1 between g0 and g1, of data2 between g1 and g3 and of data3 between
// g2 and g3; true when all three placements are consistent (code 3) and the two help points on g1, on
// g3, and on g0 and g2 (judged by g0's kind; g2 stands where g0 stands) agree.
bool zrv2_three_tangencies_consistent(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                      ZRV2_dimension_data* data1, ZRV2_dimension_data* data2,
                                      ZRV2_dimension_data* data3, int flags1, int flags2, int flags3);
