// The manager's candidate checks and the enquiries of the analysis entries: winding angle and the
// help data of equal-distance dimensions. None of them changes the model.

#include "manager/manager.h"

#include <cmath>
#include <numbers>

#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kArcLength = 31;  // ARC_LENGTH, checked with three geometries

// A geometry whose status allows a check: a fixed geometry of a public kind, or one that the last
// evaluation classified (UNRESOLVED, NOT_RESOLVABLE, OVER_DEF, RESOLVED, WELL_DEF, UNDER_DEF).
bool ready_for_check(ZRV2_g_node* g) {
  const int kind = g->kind();
  const bool public_kind = !(kind >= kGKindNumber && kind <= kGKindStarNode) &&
                           !(kind >= kGKindChain && kind <= kGKindHxbLoopHubNode);
  if (public_kind && g->fixity == kFixityFixed) return true;
  const int status = g->status;
  return (status >= 1 && status <= 3) || (status >= 10 && status <= 12);
}

// The node as it stands in the system: itself or its copy there, else as given.
ZRV2_g_node* in_system(ZRV2_g_node* g, ZRV2_idimension_system* system) {
  if (g == nullptr) return nullptr;
  ZRV2_g_node* found = zrv2_copy_in_system(g->get_representative(), system);
  return found != nullptr ? found : g;
}

}  // namespace

// ---- Candidate checks ----

int ZRV2_manager::check_dimension(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                                  ZRV2_g_node* g4, ZRV2_dimension* dimension) {
  discard_checkers();
  if (g1 == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, g1, g2, g3, g4);
  ZRV2_g_node* nodes[4] = {zrv2_chosen_node(&choice, g1), zrv2_chosen_node(&choice, g2),
                           zrv2_chosen_node(&choice, g3), zrv2_chosen_node(&choice, g4)};
  int kind = -1;
  if (pointer != nullptr)
    kind = zrv2_dispatch_dimension_type(pointer, 0, context);
  else if (dimension != nullptr)
    kind = dimension->kind;
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  if (kind == ZRV_CURVE_LENGTH) return ZRV_CHECK_POSSIBLE;
  if (nodes[0] == nodes[1]) return ZRV_CHECK_NOT_POSSIBLE;
  // The forms: one geometry, two, three for SYMMETRIC, MIDPOINT and ARC_LENGTH, four for
  // EQUAL_DISTANCE; a further geometry after a missing one is not looked at.
  const int count = nodes[1] == nullptr ? 1 : nodes[2] == nullptr ? 2 : nodes[3] == nullptr ? 3 : 4;
  if (count == 3) {
    const bool three_kind = kind == ZRV_SYMMETRIC || kind == ZRV_MIDPOINT || kind == kArcLength;
    if (!three_kind || nodes[2] == nodes[0] || nodes[2] == nodes[1]) return ZRV_CHECK_NOT_POSSIBLE;
  } else if (count == 4) {
    if (kind != ZRV_EQUAL_DISTANCE || nodes[2] == nodes[3]) return ZRV_CHECK_NOT_POSSIBLE;
  }
  for (int i = 0; i < count; ++i)
    if (nodes[i]->dimension_system() == nullptr) return ZRV_CHECK_UNKNOWN;
  // A model that was not evaluated, or geometry without a usable status, cannot be tried.
  for (int i = 0; i < count; ++i) {
    ZRV2_idimension_system* system = nodes[i]->dimension_system();
    if (system->cache_state != 1 && system->evaluation_kind != kEvaluationAutoconstrain)
      return ZRV_CHECK_NOT_EVALUATED;
  }
  for (int i = 0; i < count; ++i)
    if (!ready_for_check(nodes[i])) return ZRV_CHECK_NOT_EVALUATED;
  // PROVISIONAL: the further quick rules by constraint kind, the alternative configurations and the
  // move of the geometries into one system are not built; the trial of geometry 1's system decides.
  ZRV2_idimension_system* system = nodes[0]->dimension_system();
  return system->check(kind, dimension, nodes[0], count > 1 ? nodes[1] : nullptr, count > 2 ? nodes[2] : nullptr,
                       count > 3 ? nodes[3] : nullptr);
}

int ZRV2_manager::check_type(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  ZRV2_dimension temporary(type, 0.0);
  return check_dimension(nullptr, g1, g2, g3, g4, &temporary);
}

int ZRV2_manager::check_directed(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                                 const double* direction, ZRV2_g_node* direction_node) {
  if (type == ZRV_DISTANCE && direction != nullptr) {
    ZRV2_directed_dimension temporary(ZRV2_vector_2d(direction[0], direction[1]));
    return check_dimension(nullptr, g1, g2, g3, nullptr, &temporary);
  }
  if (type == ZRV_DISTANCE && direction_node != nullptr) {
    ZRV2_directed_dimension temporary(ZRV_PARALLEL_TO_LINE, direction_node);
    return check_dimension(nullptr, g1, g2, g3, nullptr, &temporary);
  }
  ZRV2_dimension temporary(type, 0.0);
  return check_dimension(nullptr, g1, g2, g3, nullptr, &temporary);
}

// ---- Enquiries ----

double ZRV2_manager::winding_angle_near(double current, double stored, double angular_resolution) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  const double difference = stored - current;
  const double q = difference > 0.0 ? (difference - angular_resolution) / kTurn
                                    : (difference + angular_resolution) / kTurn;
  // Rounded half away from zero, kept in double so that no value overflows an integer.
  const double n = std::trunc(q > 0.0 ? q + 0.5 : q - 0.5);
  return current + n * kTurn;
}

int ZRV2_manager::enquire_winding_angle(ZRV2_d_node* dimension, double* angle) {
  if (dimension == nullptr || angle == nullptr) return 0;
  ZRV2_d_node* arc = dimension->as_arc_length_d_node();
  if (arc == nullptr) return 0;
  double current = 0.0;
  if (arc->arc_length_current_angle(&current) == 0) return 0;
  *angle = winding_angle_near(current, arc->arc_length_value(), context->angular_resolution);
  return 1;
}

int ZRV2_manager::equal_distance_help_parameter(ZRV2_g_node* g, ZRV2_g_node* g2, ZRV2_d_node* dimension,
                                                double* parameter) {
  if (dimension == nullptr || g == nullptr || parameter == nullptr) return 0;
  if (dimension->kind != ZRV_EQUAL_DISTANCE) return 0;
  ZRV2_idimension_system* system = dimension->dimension_system();
  if (system == nullptr) return 0;
  return system->equal_distance_help_parameter(dimension, in_system(g, system), in_system(g2, system), parameter);
}

void ZRV2_manager::equal_distance_help_point(ZRV2_g_node* g, ZRV2_g_node* g2, ZRV2_d_node* dimension,
                                             double* point) {
  if (dimension == nullptr || g == nullptr || point == nullptr) return;
  if (dimension->kind != ZRV_EQUAL_DISTANCE) return;
  ZRV2_idimension_system* system = dimension->dimension_system();
  if (system == nullptr) return;
  // PROVISIONAL: the duplicate graph of the profile component is not built, so the dimension and
  // geometry are not first mapped to their originals when one is held.
  system->equal_distance_help_point(dimension, in_system(g, system), in_system(g2, system), point);
}
