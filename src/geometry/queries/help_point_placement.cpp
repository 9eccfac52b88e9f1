#include "geometry/queries/help_point_placement.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOneDegree = 0.017453292519943295;  // radians

}  // namespace

// ---- Cyclic counter ----------------------------------------------------------------------------

void zrv2_cycle_counter_init(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.restart_position = 1;
  counter.period = period != 0 ? period : 10;
}

void zrv2_cycle_counter_set(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.period = period;
}

int zrv2_cycle_counter_next(ZRV2_cyclic_counter& counter) {
  counter.position += 1;
  if (counter.position > counter.period) counter.position -= counter.period;
  return counter.position;
}

double zrv2_cycle_counter_fraction(const ZRV2_cyclic_counter& counter) {
  if (counter.period == 0) return 0.0;
  return static_cast<double>(counter.position) / static_cast<double>(counter.period);
}

int zrv2_cycle_counter_restart(ZRV2_cyclic_counter& counter, int value) {
  const int old = counter.restart_position;
  counter.position = value;
  counter.restart_position = value;
  return old;
}

void zrv2_cycle_counter_reset(ZRV2_cyclic_counter& counter) { counter.position = counter.restart_position; }

int zrv2_cycle_counter_set_position(ZRV2_cyclic_counter& counter, int period, int value) {
  counter.period = period;
  // A period that is not positive has no residues; the position then starts over at 1.
  const int residue = period > 0 ? value % period : 0;
  counter.position = residue != 0 ? residue : 1;
  return 1;
}

// ---- Small placement helpers -------------------------------------------------------------------

int zrv2_set_two_help_parameters(ZRV2_help_point* h1, ZRV2_help_point* h2, double a, double b) {
  if (h1 != nullptr) h1->set_parameter(a);
  if (h2 != nullptr) h2->set_parameter(b);
  return kPlacementConsistent;
}

bool zrv2_help_points_agree(ZRV2_geometry* geometry, const ZRV2_help_point* h1, const ZRV2_help_point* h2) {
  if (geometry == nullptr || h1 == nullptr || h2 == nullptr) return false;
  const int kind = geometry->kind();
  const ZRV2_solve_state* state = geometry->solve_state;
  if (kind == LINE) return true;
  if (zrv2_is_circle_kind(kind)) {
    ZRV2_vector_2d centre, p1, p2;
    geometry->circle_center(centre, 1);
    h1->position(p1, state, 1);
    h2->position(p2, state, 1);
    ZRV2_vector_2d u1(p1.x - centre.x, p1.y - centre.y);
    ZRV2_vector_2d u2(p2.x - centre.x, p2.y - centre.y);
    const double l1 = std::hypot(u1.x, u1.y);
    const double l2 = std::hypot(u2.x, u2.y);
    if (l1 <= zrv2_zero_length() || l2 <= zrv2_zero_length()) return false;
    const double dot = (u1.x * u2.x + u1.y * u2.y) / (l1 * l2);
    return dot >= std::cos(kOneDegree);
  }
  if (kind == ELLIPSE) {
    const double t1 = h1->parameter(state, 1);
    const double t2 = h2->parameter(state, 1);
    const double d = t1 - t2;
    return std::fabs(d) < kOneDegree || std::fabs(d + 2.0 * kPi) < kOneDegree ||
           std::fabs(d - 2.0 * kPi) < kOneDegree;
  }
  return false;
}

void zrv2_set_help_parameter(ZRV2_geometry* geometry, ZRV2_dimension_data* data, double parameter) {
  if (geometry == nullptr || data == nullptr || data->has_help_point_on(geometry) == 0) return;
  data->set_help_parameter_on(geometry, parameter);
}
