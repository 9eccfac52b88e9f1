// The under-defined freedom enquiry of one geometry after an evaluation. The evaluation leaves every
// geometry in two states: the solved state (solve phase 0) and the comparison state of the first,
// jiggled compute pass (solve phase 6). The enquiry explains the difference between them by the
// geometries that hold the node (its supports): a turn about a support point, a translation along a
// support line or on a circle about a support point, a motion along a curve it touches. What no
// support explains stays a free motion.

#include "auto/underdefined_dof_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "auto/dof_cache.h"
#include "auto/freedom_geometry.h"
#include "auto/freedom_supports.h"
#include "auto/motion_forms.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_freedom;

namespace {

bool is_ordinary_kind(int kind) { return !zrv2_is_internal_kind(kind); }

}  // namespace

void zrv2_describe_single_geometry(ZRV2_g_node* g, ZRV2_dof_record& record) {
  const int kind = g->kind();
  if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindCircle && kind != kGKindFixedRadiusCircle &&
      kind != kGKindEllipse)
    return;
  std::vector<ZRV2_g_node*> single;
  std::vector<ZRV2_g_node*> full;
  std::vector<ZRV2_g_node*> angle;
  zrv2_collect_freedom_supports(g, kFreedomSingle, single);
  zrv2_collect_freedom_supports(g, kFreedomPairwiseFull, full);
  zrv2_collect_freedom_supports(g, kFreedomPairwiseAngle, angle);
  const tolerances t = tolerances_of(g);
  frame f0;
  frame f6;
  if (!read_frame(g, kSolvedPhase, f0) || !read_frame(g, kComparisonPhase, f6)) return;

  // Rotation: a line or ellipse that turned between the two states.
  if (record.rotations != 0) {
    const bool turned = is_line_like(kind) && !(std::fabs(cross(unit(f0.direction), unit(f6.direction))) < t.angular);
    if (turned) {
      V centre;
      if (g->find_rotation_centre(single.data(), static_cast<int>(single.size()), centre)) {
        record.set_rotation_centre(centre);
        record.translations = 0;
      } else if (g->rolls_on_curve(single.data(), static_cast<int>(single.size()))) {
        record.set_rotation_only();
      }
    } else {
      record.rotations = 0;
    }
  }

  // Translation of the reference point.
  if (record.translations != 0) {
    // A line moves only across itself; any other geometry by its reference point.
    const bool line = kind == kGKindLine;
    V motion = minus(f6.point, f0.point);
    if (line) {
      const V n6 = perp(unit(f6.direction));
      const double shift = dot(motion, n6);
      motion = V(shift * n6.x, shift * n6.y);
    }
    if (!(length(motion) >= t.linear)) {
      record.translations = 0;
    } else {
      // The first form that explains the motion: a direction the supports give, a circle about a
      // support point, the tangent of a curve the geometry touches.
      V direction(1.0, 0.0);
      V centre;
      V tangent(1.0, 0.0);
      if (zrv2_translation_direction(motion, single, full, angle, line ? nullptr : &f0.point,
                                     line ? nullptr : &f6.point, direction)) {
        record.set_translation_direction(direction);
      } else if (!line && g->find_circular_path_centre(single.data(), static_cast<int>(single.size()), centre)) {
        record.set_translation_around(centre);
      } else if (!line && g->find_instantaneous_direction(single.data(), static_cast<int>(single.size()), tangent)) {
        record.set_instantaneous_direction(tangent);
      }
    }
  }

  // Sizes from the under-defined flags of the last analysis.
  const int flags = g->underdefined_flags > 0 ? g->underdefined_flags : 0;
  if (kind == kGKindCircle || kind == kGKindFixedRadiusCircle)
    record.sizes = (flags & ZRV_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
  if (kind == kGKindEllipse) {
    record.sizes = (flags & ZRV_MAJOR_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
    record.second_size = (flags & ZRV_MINOR_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
  }
}

namespace {

// The application's set holding g, if any. The set that the spline set-up wraps a rigid curve in
// for an evaluation is the kit's own and stays until the next evaluation: it knows nothing of the
// sets the application built, so it never answers for the curve.
ZRV2_g_node* application_set_of(ZRV2_g_node* g) {
  ZRV2_g_node* const set = g->containing_set(0);
  return set != nullptr && !set->is_internal() ? set : nullptr;
}

// The set that answers for a rigid curve in no set: the set holding one of the nodes attached to
// it, collected depth-first (each once, within a budget) and tried from the last collected back.
ZRV2_g_node* set_of_attached_nodes(ZRV2_g_node* node) {
  constexpr std::size_t kBudget = 4096;
  std::vector<ZRV2_g_node*> collected;
  std::vector<ZRV2_g_node*> pending{node};
  const auto seen = [&](ZRV2_g_node* g) {
    return g == node || std::find(collected.begin(), collected.end(), g) != collected.end();
  };
  while (!pending.empty() && collected.size() < kBudget) {
    ZRV2_g_node* const g = pending.back();
    pending.pop_back();
    if (g != node) {
      if (seen(g)) continue;
      collected.push_back(g);
    }
    const zrv2_pointer_set* const record = g->dependency_record();
    if (record == nullptr) continue;
    for (int i = record->attached_count; i-- > 0;)
      if (ZRV2_g_node* const a = record->attached_at(i); a != nullptr && !seen(a)) pending.push_back(a);
  }
  for (std::size_t i = collected.size(); i-- > 0;)
    if (ZRV2_g_node* const set = application_set_of(collected[i])) return set;
  return nullptr;
}

}  // namespace

bool zrv2_has_open_freedom(ZRV2_g_node* g) {
  if (g == nullptr || g->status == WELL_DEF) return false;
  if (is_ordinary_kind(g->kind()) && g->fixity != kFixityFree) return false;
  return true;
}

int zrv2_underdefined_dof_search(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr) return ZRV_DOF_UNKNOWN;
  // A rigid spline or conic moves with the set that holds it: the set answers for it.
  if ((node->kind() == kGKindSpline || node->kind() == kGKindConic) && node->is_rigidity_0() != 0) {
    ZRV2_g_node* const set = application_set_of(node);
    node = set != nullptr ? set : set_of_attached_nodes(node);
    if (node == nullptr) return ZRV_DOF_UNKNOWN;
  }
  const int kind = node->kind();
  const bool supported = kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindEllipse ||
                         kind == kGKindSet || kind == kGKindFixedRadiusCircle;
  if (!supported) return ZRV_DOF_UNKNOWN;
  if (!zrv2_has_open_freedom(node)) {
    record.rotations = 0;
    record.translations = 0;
    record.sizes = 0;
    record.second_size = 0;
    return ZRV_DOF_SUCCESS;
  }
  switch (node->public_status) {
    case G_FIXED:
    case G_FROZEN:
    case G_WELL_DEFINED:
    case G_UNDER_DEFINED:
      break;
    default:
      return ZRV_DOF_UNKNOWN;
  }
  if (kind == kGKindSet) {
    ZRV2_set_g_node* const set = zrv2_as_set(node);
    if (set == nullptr) return ZRV_DOF_UNKNOWN;
    set->describe_freedoms(record);
    return ZRV_DOF_SUCCESS;
  }
  zrv2_describe_single_geometry(node, record);
  return ZRV_DOF_SUCCESS;
}
