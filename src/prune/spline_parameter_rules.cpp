// Defining points at tangency parameters (T64). Curves built from defining points may be tangent with
// PARAMETER_VALUE constraints fixing where the tangency lies on each. When the defining points that
// sit at those parameters are one point, or points already joined by identities, the identity on the
// path between them that reaches the second point is implied by the tangency: it goes, with its
// mirror images. When one point serves both curves inside one set, the point is split and the second
// curve gets a clone of it.

#include <cmath>
#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/constraint_mirrors.h"
#include "prune/over_definition_rules.h"
#include "prune/spline_parameter_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;

namespace {

// Frame-like geometry (ellipses and curves) by reference class.
constexpr int kFrameReference = 3;
// The identity relation bit of a constraint's relation bits.
constexpr int kIdentityRelation = ZRV2_d_node::kRelationIdentity;
constexpr std::uint32_t kHeldFlag = ZRV2_d_node::kHeld;
constexpr std::uint32_t kFreeHelpFlag = ZRV2_d_node::kHelpParameterLinks;
constexpr std::uint32_t kEqualParameterFlag = ZRV2_d_node::kParameterValueMember;

using zrv2_constraint_kinds::is_plain_dependence;
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }
ZRV2_d_node* constraint_of(const ZRV2_p_node* p) {
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

// Whether two help parameters name one parameter of X.
bool same_parameter(ZRV2_g_node* x, ZRV2_p_node* p, ZRV2_p_node* t) {
  if (p == nullptr || t == nullptr) return false;
  if (!is_free(p) || !is_free(t)) return p->same_equal_parameter_group(t, 0) != 0;
  ZRV2_geometry* const curve = x->geometry_object();
  return curve != nullptr && curve->parameters_coincide(zrv2_p_node_parameter(p), zrv2_p_node_parameter(t));
}

// The last constraint of the identity path from a to b (the one that reaches b), or null.
ZRV2_d_node* identity_step_into(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_d_node> path;
  ZRV2_auto_flag mark(zrv2_walk::pool_of(a));
  if (!zrv2_walk::usable(mark) || a->find_relation_path(b, kIdentityRelation, path, mark, nullptr, 0, 0) == 0)
    return nullptr;
  return path.count() > 0 ? path.at(0) : nullptr;
}

int release_step_into(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* const step = identity_step_into(a, b);
  if (step == nullptr || step->release_with_status(PRUNED) == 0) return 0;
  zrv2_prune_constraint_mirrors(step, nullptr);
  return 1;
}

std::vector<ZRV2_h_node*> all_links(ZRV2_g_node* g) {
  std::vector<ZRV2_h_node*> out;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(link); });
  return out;
}

// Splits the point shared by two curves of one set: the clone takes the point's links to Y and its
// place in the set; the point itself goes to the unknown list.
void split_shared_point(ZRV2_g_node* point, ZRV2_g_node* y, ZRV2_g_node* set, ZRV2_g_node_list* unknown) {
  // Made in the set's member list.
  auto* const clone = new ZRV2_clone_g_node(point, set->member_list());
  point->move_to_list(unknown, nullptr);
  for (ZRV2_h_node* link : all_links(point)) {
    if (zrv2_walk::far_node(link) != y) continue;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    link->move_to_g_node(clone);
    if (!is_plain_dependence(d)) continue;
    ZRV2_g_node* const curve = d->first_end_node();
    if (is_kind(curve, kGKindSpline) || is_kind(curve, kGKindConic)) curve->replace_control_point(point, clone);
  }
}

}  // namespace

bool zrv2_is_frame_curve(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  ZRV2_geometry* const geometry = root != nullptr ? root->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == kFrameReference;
}

bool zrv2_link_places_point_at(ZRV2_h_node* k, ZRV2_p_node* t, ZRV2_g_node* x, const std::vector<ZRV2_h_node*>& dx) {
  ZRV2_g_node* const point = zrv2_walk::far_node(k);
  ZRV2_d_node* const d = zrv2_walk::constraint_of(k);
  if (!is_point(point) || d == nullptr || d->kind != PARAMETER_VALUE) return false;
  ZRV2_p_node* const p = zrv2_find_p_node(x, d);
  ZRV2_d_node* const owner = constraint_of(p);
  if (owner == nullptr || owner->kind != COINCIDENT || !same_parameter(x, p, t)) return false;
  if (k->is_active() || d->test_flag(kHeldFlag)) return true;
  for (ZRV2_h_node* link : dx) {
    ZRV2_d_node* const dep = zrv2_walk::constraint_of(link);
    if (is_plain_dependence(dep) && dep->second_end_node() == point) return true;
  }
  return false;
}

ZRV2_g_node* zrv2_find_dependence_point_at(double value, ZRV2_g_node* x, const std::vector<ZRV2_h_node*>& dx) {
  ZRV2_geometry* const curve = x->geometry_object();
  const double tolerance = curve != nullptr ? curve->parameter_tolerance() : 0.0;
  for (ZRV2_h_node* link : dx) {
    ZRV2_g_node* const p = zrv2_walk::far_node(link);
    if (!is_point(p)) continue;
    ZRV2_d_node* const on = p->find_constraint(COINCIDENT, x, 1);
    if (on == nullptr || !on->test_flag(kFreeHelpFlag)) continue;
    ZRV2_p_node* const at = zrv2_find_p_node(x, on);
    if (at != nullptr && std::fabs(zrv2_p_node_parameter(at) - value) <= tolerance) return p;
  }
  return nullptr;
}

namespace {

// Every PARAMETER_VALUE end link of g, active or not: the dependence rule of the tail has often
// released the values that tie a defining point's incidence by then, and they still say where the
// point sits on the curve.
Incidences parameter_values(ZRV2_g_node* g) {
  Incidences out;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d != nullptr && far != nullptr && d->kind == PARAMETER_VALUE) out.push_back({link, d, far});
  });
  return out;
}

std::vector<ZRV2_h_node*> active_dependences(ZRV2_g_node* g) {
  std::vector<ZRV2_h_node*> out;
  for (const Incidence& i : collect(g, DEPENDENCE)) out.push_back(i.link);
  return out;
}

}  // namespace

int zrv2_prune_spline_parameters_shared_points(ZRV2_g_node* x) {
  const Incidences values = parameter_values(x);
  if (values.size() < 2) return 0;
  const std::vector<ZRV2_h_node*> dx = active_dependences(x);
  int count = 0;
  for (const Incidence& v : values) {
    ZRV2_g_node* const y = v.far;
    if (!zrv2_is_frame_curve(y)) continue;
    ZRV2_p_node* const a = zrv2_find_p_node(x, v.d);
    ZRV2_d_node* const tangency = constraint_of(a);
    if (tangency == nullptr || tangency->kind != TANGENT) continue;
    if (!tangency->test_flag(kFreeHelpFlag) && !tangency->test_flag(kEqualParameterFlag)) continue;
    ZRV2_p_node* const b = zrv2_find_p_node(y, tangency);
    if (b == nullptr) continue;
    const std::vector<ZRV2_h_node*> dy = active_dependences(y);
    const std::vector<ZRV2_h_node*> on_y = all_links(y);
    for (ZRV2_h_node* k : all_links(x)) {
      if (!zrv2_link_places_point_at(k, a, x, dx)) continue;
      ZRV2_g_node* const n = zrv2_walk::far_node(k);
      for (ZRV2_h_node* m : on_y) {
        if (!zrv2_link_places_point_at(m, b, y, dy)) continue;
        ZRV2_g_node* const f = zrv2_walk::far_node(m);
        if (one_class(n, f)) count += release_step_into(n, f);
      }
    }
  }
  return count;
}

int zrv2_prune_spline_parameters_tangent_points(ZRV2_g_node* x, ZRV2_g_node_list* unknown) {
  const Incidences values = parameter_values(x);
  if (values.size() < 2) return 0;
  const std::vector<ZRV2_h_node*> dx = active_dependences(x);
  int count = 0;
  for (const Incidence& v : values) {
    ZRV2_g_node* const y = v.far;
    if (!zrv2_is_frame_curve(y)) continue;
    ZRV2_p_node* const e = zrv2_find_p_node(x, v.d);
    ZRV2_d_node* const tangency = constraint_of(e);
    if (!is_free(e) || tangency == nullptr || tangency->kind != TANGENT) continue;
    ZRV2_p_node* const g = zrv2_find_p_node(y, tangency);
    if (!is_free(g)) continue;
    const std::vector<ZRV2_h_node*> dy = active_dependences(y);
    ZRV2_g_node* const n = zrv2_find_dependence_point_at(zrv2_p_node_parameter(e), x, dx);
    ZRV2_g_node* const l = zrv2_find_dependence_point_at(zrv2_p_node_parameter(g), y, dy);
    if (n == nullptr || l == nullptr) continue;
    if (n == l) {
      ZRV2_g_node* const set = n->containing_set(0);
      if (set != nullptr && set->member_list() != nullptr && y->is_member_of(set) && unknown != nullptr)
        split_shared_point(n, y, set, unknown);
      continue;
    }
    count += release_step_into(n, l);
  }
  return count;
}

int zrv2_prune_spline_parameters(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || unknown->head == nullptr || context == nullptr) return 0;
  // The steps move split points into the list: the curves are taken first.
  std::vector<ZRV2_g_node*> curves;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_g_node* const g = node->as_g_node();
    if (g != nullptr && zrv2_is_frame_curve(g)) curves.push_back(g);
    node = node->next;
  } while (node != nullptr && node != head);
  ZRV2_auto_reset_flag done(&context->flag_pool);
  if (!zrv2_walk::usable(done)) return 0;
  int sum = 0;
  for (ZRV2_g_node* g : curves) {
    if (done.is_marked(g)) continue;
    sum += zrv2_prune_spline_parameters_shared_points(g);
    sum += zrv2_prune_spline_parameters_tangent_points(g, unknown);
    done.mark(g);
  }
  return sum > 0 ? 1 : 0;
}
