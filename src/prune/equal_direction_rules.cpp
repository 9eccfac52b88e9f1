// Equal directions at a common point (L57 and T15). An EQUAL_DIRECTION asks two curves for one tangent
// direction at their help points; when both help points are one point of both curves, that is a
// tangency. The loop puts an internal TANGENT at the help points in its place; the tail releases the
// EQUAL_DIRECTION once a tangency whose alignment the application gave is there at the same
// parameters.

#include <utility>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "prune/offset_rule_steps.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using namespace zrv2_offset_steps;

namespace {

// Two help points name one parameter (one equal-parameter group, or free and equal).
bool same_help(ZRV2_p_node* a, ZRV2_p_node* b) {
  return a != nullptr && b != nullptr && a->same_help_parameter(b) != 0;
}

// Marks the dependence partners of one curve for one scope.
class ScopedPartners {
 public:
  explicit ScopedPartners(ZRV2_g_node* g) : g_(g), flag_(g) {
    if (g_ != nullptr && zrv2_walk::usable(flag_)) g_->mark_tangent_partners(flag_, 1);
  }
  ~ScopedPartners() {
    if (g_ != nullptr && zrv2_walk::usable(flag_)) g_->unmark_tangent_partners(flag_, 1);
  }
  ScopedPartners(const ScopedPartners&) = delete;
  ScopedPartners& operator=(const ScopedPartners&) = delete;
  bool marks(const ZRV2_g_node* n) const { return zrv2_walk::usable(flag_) && flag_.is_marked(n); }

 private:
  ZRV2_g_node* g_;
  ZRV2_auto_reset_flag flag_;
};

// A supported point on L that is not on H keeps the constraint from being a tangency.
bool blocked_by_supported_point(ZRV2_g_node* l, ZRV2_g_node* h) {
  for (const Incidence& c : coincidences(l))
    if (is_point(c.far) && c.far->support_mode() != 0 &&
        c.far->find_best_coincident_constraint(h, nullptr, nullptr) == 0)
      return true;
  return false;
}

// E, a point on L, is passed through by a third curve G tangent to L at the parameter where E lies on
// G: the contact there belongs to G, not to H.
bool taken_by_third_curve(ZRV2_g_node* e, ZRV2_g_node* h, ZRV2_g_node* l) {
  for (const Incidence& ce : coincidences(e)) {
    ZRV2_g_node* const g = ce.far;
    if (g == nullptr || one_class(g, h) || one_class(g, l)) continue;
    ZRV2_p_node* const at_e = zrv2_find_p_node(g, ce.d);
    if (at_e == nullptr) continue;
    for (const Incidence& tg : tangencies(g))
      if (one_class(tg.far, l) && same_help(zrv2_find_p_node(g, tg.d), at_e)) return true;
  }
  return false;
}

// The help parameter of Q at g: Q's own, or, once Q is expanded into an equality group, that of
// Q's member measuring on g.
ZRV2_p_node* help_of(ZRV2_d_node* q, ZRV2_g_node* g, const std::vector<ZRV2_d_node*>& members) {
  if (ZRV2_p_node* const own = zrv2_find_p_node(g, q)) return own;
  for (ZRV2_d_node* m : members) {
    if (m->equal_derivative_partner() != q || m->first_end_node() != g) continue;
    if (ZRV2_p_node* const p = zrv2_find_p_node(g, m)) return p;
  }
  return nullptr;
}

}  // namespace

int zrv2_prune_equal_directions(ZRV2_d_node_list* internal, int tail) {
  // 1. The EQUAL_DIRECTION constraints behind the internal list's members, each once.
  std::vector<ZRV2_equal_derivative_d_node*> work;
  std::vector<ZRV2_d_node*> members;
  for_each_node(internal, [&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr) return;
    if (d->kind != EQUAL_DIRECTION && d->equal_derivative_partner() != nullptr) members.push_back(d);
    ZRV2_v_node* const view = d->kind == EQUAL_DIRECTION ? d : d->equal_derivative_partner();
    ZRV2_d_node* const q = view != nullptr ? view->to_d_node() : nullptr;
    if (q == nullptr || q->kind != EQUAL_DIRECTION || q->is_equal_derivative() == 0) return;
    auto* const ed = static_cast<ZRV2_equal_derivative_d_node*>(q);
    for (ZRV2_equal_derivative_d_node* seen : work)
      if (seen == ed) return;
    work.push_back(ed);
  });
  int changed = 0;
  // Taken from the top: the last in the list comes first.
  for (std::size_t iq = work.size(); iq-- > 0;) {
    ZRV2_equal_derivative_d_node* const q = work[iq];
    ZRV2_g_node* h = q->first_end_node();
    ZRV2_g_node* l = q->second_end_node();
    if (h == nullptr || l == nullptr || h == l) continue;
    const bool curve_h = is_curve(root_of(h));
    const bool curve_l = is_curve(root_of(l));
    if (!curve_h && curve_l) std::swap(h, l);
    const bool curve1 = curve_h || curve_l;
    const bool curve2 = curve_h && curve_l;
    ZRV2_p_node* const t = help_of(q, h, members);
    ZRV2_p_node* const u = help_of(q, l, members);
    if ((curve1 && t == nullptr) || (curve2 && u == nullptr)) continue;
    if (blocked_by_supported_point(l, h)) continue;
    // 3. A tangency already at the help parameter (in the tail only one whose alignment was given).
    bool tangency = false;
    for (const Incidence& tl : tangencies(h)) {
      if (!one_class(tl.far, l)) continue;
      ZRV2_dimension_data* const data = tl.d->dimension_data();
      if (tail != 0 && (data == nullptr || !data->test_flag(ZRV2_dimension_data::kAlignmentSpecified))) continue;
      if (same_help(zrv2_find_p_node(h, tl.d), t)) {
        tangency = true;
        break;
      }
    }
    if (tangency != (tail != 0)) continue;
    // 5.-6. A point of both curves at both help parameters.
    const ScopedPartners partners_h(h);
    const ScopedPartners partners_l(l);
    const Incidences sl = coincidences(l);
    bool common = false;
    for (const Incidence& sh : coincidences(h)) {
      ZRV2_g_node* const e = sh.far;
      if (!is_point(e) || (partners_h.marks(e) && partners_l.marks(e))) continue;
      if (curve_h || curve_l) {
        if (!same_help(zrv2_find_p_node(h, sh.d), t)) continue;
      }
      for (const Incidence& s : sl) {
        if (!one_class(s.far, e)) continue;
        if (curve2 && !same_help(zrv2_find_p_node(l, s.d), u)) continue;
        if (!taken_by_third_curve(e, h, l)) {
          common = true;
          break;
        }
      }
      if (common) break;
    }
    if (!common) continue;
    // 7.
    if (tail == 0) {
      if (q->replace_by_tangency(internal) != nullptr) changed = 1;
    } else if (q->release_with_status(PRUNED) != 0) {
      changed = 1;
    }
  }
  return changed;
}
