#pragma once
// Shared steps of the offset-curve rules: which geometries are curves with offsets, the help
// parameter of a constraint end on a curve and whether two of them name one point of the base curve,
// the constraint flag bits the rules read, and a scoped mark of a curve's dependence partners.

#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/closure_passes_common.h"

namespace zrv2_offset_steps {

// Constraint flag bits: 0x02 a held constraint (counts like an active end link), 0x20 its help
// parameter is free, 0x40 its help parameter takes part in an equal-parameter relation.
constexpr std::uint32_t kHeldFlag = ZRV2_d_node::kHeld;
constexpr std::uint32_t kFreeHelpFlag = ZRV2_d_node::kHelpParameterLinks;
constexpr std::uint32_t kEqualParameterFlag = ZRV2_d_node::kParameterValueMember;

inline bool has_flag(const ZRV2_d_node* d, std::uint32_t bit) { return d != nullptr && d->test_flag(bit); }

// ELLIPSE, PARAMETRIC, SPLINE or CONIC.
inline bool is_curve(const ZRV2_g_node* g) {
  return g != nullptr && g->kind() >= kGKindEllipse && g->kind() <= kGKindConic;
}
inline bool has_offsets(ZRV2_g_node* g) { return g != nullptr && zrv2_offset_count(g) > 0; }
inline ZRV2_g_node* root_of(ZRV2_g_node* g) { return g != nullptr ? g->get_offset_root() : nullptr; }

// A help parameter is free while nothing drives its value.
inline bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }
// The help parameter of d's end on g, free, or null.
inline ZRV2_p_node* free_help(ZRV2_g_node* g, ZRV2_d_node* d) {
  if (g == nullptr || d == nullptr) return nullptr;
  ZRV2_p_node* const p = zrv2_find_p_node(g, d);
  return is_free(p) ? p : nullptr;
}
// Two parameter values give one point of the base curve k.
inline bool same_point_of(ZRV2_g_node* k, double t0, double t1) {
  ZRV2_geometry* const g = k != nullptr ? k->geometry_object() : nullptr;
  return g != nullptr && g->parameters_coincide(t0, t1);
}
inline bool same_point_of(ZRV2_g_node* k, const ZRV2_p_node* a, const ZRV2_p_node* b) {
  return a != nullptr && b != nullptr && same_point_of(k, zrv2_p_node_parameter(a), zrv2_p_node_parameter(b));
}

// Active end links of g of a kind, in collection order (the identity cluster included).
inline zrv2_closure::Incidences links_of(ZRV2_g_node* g, int kind) { return zrv2_closure::collect(g, kind); }

// A constraint is live while its first end link is active.
inline bool is_live(ZRV2_d_node* d) {
  ZRV2_h_node* const first = d != nullptr ? d->first_link() : nullptr;
  return first != nullptr && first->is_active();
}

// Marks the partners of a curve's DEPENDENCE constraints for one scope; they are unmarked when the
// scope ends, whatever way it ends.
class PartnerMarks {
 public:
  explicit PartnerMarks(ZRV2_g_node* curve) : curve_(curve), flag_(zrv2_walk::pool_of(curve)) {
    if (curve_ != nullptr && zrv2_walk::usable(flag_)) curve_->mark_tangent_partners(flag_, 1);
  }
  ~PartnerMarks() {
    if (curve_ != nullptr && zrv2_walk::usable(flag_)) curve_->unmark_tangent_partners(flag_, 1);
  }
  PartnerMarks(const PartnerMarks&) = delete;
  PartnerMarks& operator=(const PartnerMarks&) = delete;
  bool is_partner(const ZRV2_g_node* g) const { return zrv2_walk::usable(flag_) && flag_.is_marked(g); }

 private:
  ZRV2_g_node* curve_;
  ZRV2_auto_flag flag_;
};

// Every node of a circular list, from the head, once; the next node is read before the callback.
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

}  // namespace zrv2_offset_steps
