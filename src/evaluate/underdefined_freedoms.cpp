// Under-defined freedoms of one dimension system: the freedom enquiry of a geometry after a solve,
// the under-defined flags word and the freedoms left to the kit's own geometry.

#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "evaluate/system_list_services.h"
#include "foundation/containers/dof_record.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"
#include "splines/ic_node.h"

namespace {
constexpr int kTimerKindSolver = 1;
constexpr int kUnderdefinedDofTimerLevel = 1;
}  // namespace

int ZRV2_idimension_system::underdefined_dof(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr) return ZRV_DOF_UNKNOWN;
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::underdefined_dof", kUnderdefinedDofTimerLevel, false);
  // The freedoms describe the last solve only while no change, evaluation or undo came since.
  if (freedoms_valid == 0) return ZRV_DOF_NOT_EVALUATED;
  return zrv2_underdefined_dof_search(node, record);
}

// ---- Freedoms left to the kit's own geometry ----

namespace {

bool is_counted_shape(int kind) { return zrv2_kinds::is_point_line_or_any_circle_kind(kind); }

// A DEPENDENCE (or SIMPLE_DEPENDENCE) to a free or internal-kind spline or conic takes the node's
// own freedoms.
bool depends_on_free_curve(ZRV2_d_node* d, ZRV2_g_node* node) {
  if (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) return false;
  ZRV2_g_node* const other = d->first_end_node() == node ? d->second_end_node() : d->first_end_node();
  if (other == nullptr) return false;
  const int kind = other->kind();
  if (kind != kGKindSpline && kind != kGKindConic) return false;
  return zrv2_is_internal_kind(kind) || other->fixity != kFixityFixed;
}

// Freedoms of one kit-made node that its constraints' equations leave open (0 when none).
int open_freedoms(ZRV2_g_node* node) {
  int taken = 0;
  if (node->end_links != nullptr) {
    ZRV2_node* n = node->end_links->head;
    for (int remaining = node->end_links->count(); remaining > 0 && n != nullptr; --remaining, n = n->next) {
      ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(n)->node();
      if (v == nullptr) continue;
      ZRV2_d_node* const d = v->to_d_node();
      taken += d != nullptr && depends_on_free_curve(d, node) ? node->freedom_count : v->equation_count();
    }
  }
  const int open = node->freedom_count - taken;
  return open > 0 ? open : 0;
}

}  // namespace

int ZRV2_idimension_system::internal_freedoms() {
  ZRV2_manager_globals* const kit = context();
  std::uint32_t local_pool = 0;
  // The mark remembers what it marked and clears it at the end: a line named by a spline's condition
  // may stand on any list, so clearing the unknown list alone would leave its bit behind.
  ZRV2_auto_reset_flag mark(kit != nullptr ? &kit->flag_pool : &local_pool);
  int total = 0;
  // 1. Every LINE named by an interpolation condition of a spline adds one freedom, once.
  unknown_list.for_each_deep([&](ZRV2_g_node* g) {
    if (g->kind() != kGKindSpline) return;
    const int n = g->interp_condition_count();
    for (int i = 0; i < n; ++i) {
      ZRV2_ic_node* const c = g->get_interp_condition(i, 0);
      ZRV2_g_node* const named = c != nullptr ? c->g_node() : nullptr;
      if (named == nullptr || named->kind() != kGKindLine || mark.is_marked(named)) continue;
      mark.mark(named);
      ++total;
    }
  });
  unknown_list.for_each_deep([&](ZRV2_g_node* g) {
    if (!g->is_internal() || mark.is_marked(g)) return;
    if (!zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed) return;
    if (!is_counted_shape(g->kind())) return;
    mark.mark(g);
    total += open_freedoms(g);
  });
  return total;
}

int zrv2_underdefined_flags(ZRV2_g_node* node) {
  if (node == nullptr || node->underdefined_flags == -1) return 0;
  return node->underdefined_flags;
}
