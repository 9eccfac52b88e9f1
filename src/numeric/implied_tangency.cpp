#include "numeric/implied_tangency.h"

#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kHasHelpPoints =
    ZRV2_d_node::kHelpParameterLinks;  // constraint flag word: its ends carry help points

using zrv2_kinds::is_curve_kind;
bool is_touched_kind(int k) {
  return k == kGKindLine || k == kGKindCircle || k == kGKindEllipse || k == kGKindFixedRadiusCircle;
}
bool is_free_help_point(const ZRV2_p_node* p) { return p != nullptr && p->fixity == kFixityFree; }
bool unsupported(const ZRV2_g_node* g) { return g != nullptr && g->support_mode() == kSupportModeNone; }

}  // namespace

bool zrv2_tangency_implied_by_coincidence(ZRV2_subdiagram* subdiagram, ZRV2_d_node* tangent, ZRV2_g_node* own,
                                          ZRV2_g_node* other) {
  if (subdiagram == nullptr || tangent == nullptr || own == nullptr || other == nullptr) return false;
  if (own->fixity == kFixityFixed) return false;
  ZRV2_g_node* const fixed_other = other->find_fixed_through_identities(nullptr, nullptr);
  if (!unsupported(fixed_other)) return false;
  if (!is_curve_kind(own->kind()) || !is_touched_kind(other->kind())) return false;
  ZRV2_p_node* const at_tangency = zrv2_find_p_node(own, tangent);
  if (!is_free_help_point(at_tangency)) return false;
  ZRV2_geometry* const curve = own->geometry_object();
  ZRV2_geometry* const touched = fixed_other->geometry_object();
  ZRV2_manager_globals* const kit = own->context;
  if (curve == nullptr || touched == nullptr || kit == nullptr) return false;

  // The subdiagram's own geometries: a point among them that is fixed through no identity moves.
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(own));
  if (!zrv2_walk::usable(mark)) return false;
  for (const auto* list : {&subdiagram->primary_records, &subdiagram->secondary_records})
    for (const auto& r : *list)
      if (r != nullptr && r->g_node != nullptr && !mark.is_marked(r->g_node)) mark.mark(r->g_node);

  ZRV2_stack<ZRV2_h_node> links;
  own->collect_constraints_of_kind(COINCIDENT, links);
  // The stack holds the newest link on top: walk it from the bottom for list order.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const q = zrv2_walk::far_node(link);
    if (c == nullptr || q == nullptr || q->kind() != kGKindPoint || (c->d_flags & kHasHelpPoints) == 0) continue;
    ZRV2_g_node* fixed_point = q->find_fixed_through_identities(nullptr, nullptr);
    if (fixed_point == nullptr) {
      if (mark.is_marked(q)) continue;
      fixed_point = q;  // a point the subdiagram does not move stands still for it
    }
    if (!unsupported(fixed_point)) continue;
    ZRV2_p_node* const at_point = zrv2_find_p_node(own, c);
    if (!is_free_help_point(at_point)) continue;
    // A coincidence whose end links are both inactive answers for a dependence of the curve; that
    // case is left to the coincidence's own rows.
    if (zrv2_walk::both_links_inactive(link)) continue;
    if (subdiagram->contains_d_node(c) == 0) continue;
    if (!curve->parameters_coincide(at_point->current_parameter(), at_tangency->current_parameter())) continue;
    ZRV2_geometry* const point = fixed_point->geometry_object();
    if (point == nullptr) continue;
    if (point->is_coincident_with(touched, nullptr, kit->linear_resolution, kit->angular_resolution)) return true;
  }
  return false;
}
