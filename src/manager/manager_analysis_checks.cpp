// The manager's candidate checks and the enquiries of the analysis entries: winding angle and the
// help data of equal-distance dimensions. None of them changes the model.

#include "manager/manager.h"

#include <cmath>

#include "evaluate/call_partitions.h"
#include "evaluate/candidate_checks.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/manager_globals.h"
#include "manager/move_scope.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

// Kept as a plain number here and compared directly with the dimension kind when three geometries
// are checked.
constexpr int kArcLength = 31;  // ARC_LENGTH, checked with three geometries

// The node as it stands in the system: itself or its copy there, else as given.
ZRV2_g_node* in_system(ZRV2_g_node* g, ZRV2_idimension_system* system) {
  // A null passes straight through, so the help enquiries below can hand over an optional second
  // geometry without testing it first.
  if (g == nullptr) return nullptr;
  // The search starts from the representative, so a caller may hold a copy from another partition
  // and still get the node that belongs to this system.
  ZRV2_g_node* found = zrv2_copy_in_system(g->get_representative(), system);
  return found != nullptr ? found : g;
}

using zrv2_node_reads::geometry_of;

}  // namespace

// ---- Candidate checks ----

int ZRV2_manager::check_dimension(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4,
                                  ZRV2_dimension* dimension) {
  discard_checkers();
  if (g1 == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, g1, g2, g3, g4);
  ZRV2_g_node* nodes[4] = {zrv2_chosen_node(&choice, g1), zrv2_chosen_node(&choice, g2), zrv2_chosen_node(&choice, g3),
                           zrv2_chosen_node(&choice, g4)};
  // A negative kind means that neither a pointer nor a dimension was given. When both are given,
  // the pointer decides the kind.
  int kind = -1;
  if (pointer != nullptr) kind = zrv2_dispatch_dimension_type(pointer, 0, context);
  else if (dimension != nullptr) kind = dimension->kind;
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  // Answered before the tests for repeated geometries and for systems, so a curve length is
  // possible even for nodes that belong to no system.
  if (kind == ZRV_CURVE_LENGTH) return ZRV_CHECK_POSSIBLE;
  if (nodes[0] == nodes[1]) return ZRV_CHECK_NOT_POSSIBLE;
  // The forms: one geometry, two, three for SYMMETRIC, MIDPOINT and ARC_LENGTH, four for
  // EQUAL_DISTANCE; a further geometry after a missing one is not looked at.
  const int count = nodes[1] == nullptr ? 1 : nodes[2] == nullptr ? 2 : nodes[3] == nullptr ? 3 : 4;
  if (count == 3) {
    const bool three_kind = kind == ZRV_SYMMETRIC || kind == ZRV_MIDPOINT || kind == kArcLength;
    // Geometry 3 must differ from both others. Geometries 1 and 2 were already compared above, so
    // all three are distinct from here on.
    if (!three_kind || nodes[2] == nodes[0] || nodes[2] == nodes[1]) return ZRV_CHECK_NOT_POSSIBLE;
  } else if (count == 4) {
    // Only the two nodes within a pair must differ. The pairs may share a geometry, so 1-2 against
    // 1-3 gets past this test.
    if (kind != ZRV_EQUAL_DISTANCE || nodes[2] == nodes[3]) return ZRV_CHECK_NOT_POSSIBLE;
  }
  // The home systems are recorded before anything moves, because the second alternative must
  // prepare these systems and not the one the nodes have joined for the trial.
  ZRV2_idimension_system* systems_of[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < count; ++i) {
    systems_of[i] = nodes[i]->dimension_system();
    if (systems_of[i] == nullptr) return ZRV_CHECK_NOT_EVALUATED;
  }
  ZRV2_idimension_system* const system = systems_of[0];
  if (count == 1) return system->check_candidate(pointer, dimension, nodes[0]);

  // The kind is passed by address, so the validity test and the trial use whatever value it holds
  // after this call. Any nonzero result is already the final answer.
  const int quick = zrv2_check_quick_rules(this, &kind, dimension, 0, nodes[0], nodes[1],
                                           count > 2 ? nodes[2] : nullptr, count > 3 ? nodes[3] : nullptr);
  if (quick != 0) return quick;
  int valid = 0;
  if (count == 2) valid = zrv2_dimension_kind_valid(kind, geometry_of(nodes[0]), geometry_of(nodes[1]));
  else if (count == 3)
    valid = zrv2_three_geometry_kind_valid(kind, geometry_of(nodes[0]), geometry_of(nodes[1]), geometry_of(nodes[2]));
  else
    valid = zrv2_equal_distance_valid(kind, geometry_of(nodes[0]), geometry_of(nodes[1]), geometry_of(nodes[2]),
                                      geometry_of(nodes[3]));
  if (valid == 0) return ZRV_CHECK_UNKNOWN;
  if (!zrv2_ready_for_check(nodes[0]) || !zrv2_ready_for_check(nodes[1])) return ZRV_CHECK_NOT_EVALUATED;

  // Runs while every node is still in its own system. A system shared by several geometries is
  // prepared once for each: with systems A, B, A it is called for A with 1, for B with 2 and for A
  // again with 3.
  for (int i = 0; i < count; ++i) prepare_first_alternative(systems_of[i], i + 1);
  // The other geometries join geometry 1's system for the trial and go back afterwards.
  ZRV2_move_scope scope_2(systems_of[1] != system ? nodes[1] : nullptr, &system->unknown_list);
  // A geometry that is absent or already in the target system gives its scope a null node, so
  // there is nothing to move.
  ZRV2_move_scope scope_3(count > 2 && systems_of[2] != system ? nodes[2] : nullptr, &system->unknown_list);
  ZRV2_move_scope scope_4(count > 3 && systems_of[3] != system ? nodes[3] : nullptr, &system->unknown_list);
  // Shared by both alternatives, so they ask the same question of the same nodes. The form with
  // four geometries passes no kind, since only EQUAL_DISTANCE gets this far with four.
  const auto trial = [&]() {
    if (count == 2) return system->check(dimension, kind, nodes[0], nodes[1], pointer);
    if (count == 3) return system->check(dimension, kind, nodes[0], nodes[1], nodes[2], pointer);
    return system->check(nodes[0], nodes[1], nodes[2], nodes[3], pointer);
  };
  int answer = trial();
  if (answer == ZRV_CHECK_NOT_POSSIBLE) {
    // Determined in the first alternative: the second one decides.
    scope_4.leave();
    // The scopes are left in the reverse of the order they were entered, as their destructors
    // would do.
    scope_3.leave();
    scope_2.leave();
    // Numbering and preparation need the nodes back in their home systems, so they come between
    // leaving and entering again.
    number_systems_for_checks();
    for (int i = 0; i < count; ++i) prepare_second_alternative(systems_of[i]);
    // Joins the geometries to geometry 1's system again for the second trial. The destructors take
    // them back on return.
    scope_2.enter();
    scope_3.enter();
    scope_4.enter();
    answer = trial();
  }
  return answer;
}

int ZRV2_manager::check_type(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  // With a null pointer the kind is read from this temporary, which only has to live until the
  // check returns.
  ZRV2_dimension temporary(type, 0.0);
  return check_dimension(nullptr, g1, g2, g3, g4, &temporary);
}

int ZRV2_manager::check_directed(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, const double* direction,
                                 ZRV2_g_node* direction_node) {
  // A direction vector takes precedence over a direction node, and both are ignored for any type
  // other than DISTANCE. The array must hold at least two values.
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
  constexpr double kTurn = zrv2_numeric::kTwoPi;
  // Finds the angle that differs from current by whole turns and lies nearest to stored. With
  // current 1, stored 14 and a negligible resolution, the difference 13 is about 2.07 turns, which
  // rounds to 2 and gives about 13.57.
  const double difference = stored - current;
  // The resolution shrinks the difference towards zero, so a gap of half a turn, give or take
  // rounding noise, adds no turn and the result stays at current.
  const double q =
      difference > 0.0 ? (difference - angular_resolution) / kTurn : (difference + angular_resolution) / kTurn;
  // Rounded half away from zero, kept in double so that no value overflows an integer.
  const double n = std::trunc(q > 0.0 ? q + 0.5 : q - 0.5);
  return current + n * kTurn;
}

int ZRV2_manager::enquire_winding_angle(ZRV2_d_node* dimension, double* angle) {
  if (dimension == nullptr || angle == nullptr) return 0;
  ZRV2_d_node* arc = dimension->as_arc_length_d_node();
  // Returns 0 for a dimension without an arc length form, and the caller's angle is then left
  // unwritten.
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
  // Both geometries are translated into the dimension's system, since the caller may hold copies
  // from other partitions.
  return system->equal_distance_help_parameter(dimension, in_system(g, system), in_system(g2, system), parameter);
}

// Nothing is returned to report failure: on each early return the point keeps the value the caller
// gave it.
void ZRV2_manager::equal_distance_help_point(ZRV2_g_node* g, ZRV2_g_node* g2, ZRV2_d_node* dimension, double* point) {
  if (dimension == nullptr || g == nullptr || point == nullptr) return;
  if (dimension->kind != ZRV_EQUAL_DISTANCE) return;
  ZRV2_idimension_system* system = dimension->dimension_system();
  if (system == nullptr) return;
  // Duplicate copies answer for their originals.
  if (ZRV2_d_node* const original = dimension->get_ds_original()) dimension = original;
  if (ZRV2_g_node* const original = g->get_ds_original()) g = original;
  if (g2 != nullptr)
    if (ZRV2_g_node* const original = g2->get_ds_original()) g2 = original;
  // The dimension may just have been replaced by its original, so its system is read again before
  // the geometries are looked up in it.
  system = dimension->dimension_system();
  if (system == nullptr) return;
  system->equal_distance_help_point(dimension, in_system(g, system), in_system(g2, system), point);
}
