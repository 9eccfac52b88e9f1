// List services of a dimension system: the curve output passes run by separate manager entries and
// the kind weights of the level numbering.

#include "evaluate/system_list_services.h"

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

constexpr int kPointLineWeight = 10;
constexpr int kCircleWeight = 20;
constexpr int kOtherKindWeight = 30;

// The curve-owner test: an application node that is its own original, not fixed and not inside a
// rigid SET brings its curve up to date itself.
bool owns_its_curve(ZRV2_g_node* g) {
  if (zrv2_is_internal_kind(g->kind()) || g->application_pointer() == nullptr) return false;
  if (g->get_original() != g || g->fixity == kFixityFixed) return false;
  return g->containing_set(1) == nullptr;
}

}  // namespace

int zrv2_geometry_kind_weight(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindLine:
      return kPointLineWeight;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return kCircleWeight;
    case kGKindChain:
      return 0;
    default:
      return kind > kGKindRelativeTransform ? 0 : kOtherKindWeight;
  }
}

void ZRV2_idimension_system::output_conics() {
  const auto update = [](ZRV2_g_node* g) {
    if (g->is_conic() == 0 || !owns_its_curve(g)) return;
    // PROVISIONAL: the conic node kind, which brings its conic up to date from its control-point
    // nodes when one of them moved, is not built; the conic is left as the solve left it.
  };
  unknown_list.for_each_deep(update);
  resolved_list.for_each_deep(update);
  unresolved_list.for_each_deep(update);
}

void ZRV2_idimension_system::output_splines() {
  const auto update = [](ZRV2_g_node* g) {
    if (g->is_spline() == 0 || !owns_its_curve(g)) return;
    // PROVISIONAL: the spline node kind, which brings its spline up to date from its control-point
    // nodes when one of them moved, is not built; the spline is left as the solve left it.
  };
  unknown_list.for_each_deep(update);
  resolved_list.for_each_deep(update);
  unresolved_list.for_each_deep(update);
}

void ZRV2_idimension_system::output_circles_2() { output_circles(); }

void ZRV2_idimension_system::apply_list_order() {
  ZRV2_manager_globals* const kit = context();
  const int by_creation = kit != nullptr ? kit->order_by_creation : 0;
  std::uint32_t local_pool = 0;  // a system without a kit context has no shared flag pool
  std::uint32_t* const pool = kit != nullptr ? &kit->flag_pool : &local_pool;
  if (by_creation == 0) unknown_list.reset_geometry_transforms_all();
  unknown_list.sort(pool, by_creation);
  d_list.sort(pool, by_creation);
  r_list.sort(pool, by_creation);
}
