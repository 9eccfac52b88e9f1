// Geometry node operations of the ordering, graph-walk, resolution and output families that have no
// better home yet; those still waiting for code elsewhere answer the neutral value their callers cope
// with ("nothing done", 0) and say what they wait for.

#include <algorithm>
#include <vector>

#include "debug/foa_factory.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "foundation/containers/flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/hxb_provider.h"

// ---- Lifecycle ----

// ---- Ordering and graph steps ----

// A member answers its resolving group's code; a group node answers its own (overrides).
int ZRV2_g_node::resolving_group_kind() {
  ZRV2_g_node* const group = resolving_owner;
  if (group == nullptr || group == this || group->resolving_owner == this) return 0;
  return group->resolving_group_kind();
}
// The last-chance collection slots are in numeric/last_chance_node_rules.cpp.

// ---- Relation enquiries (the geometry node kinds' code) ----

// The relation enquiries are in relation_enquiries.cpp.
// A parametric, spline or conic curve extends when its shape depends on other geometry or a linked
// node extends.
namespace {
bool is_curve_node_kind(int k) { return k == kGKindParametric || k == kGKindSpline || k == kGKindConic; }
}  // namespace

int ZRV2_g_node::has_curve_extension() {
  if (!is_curve_node_kind(kind())) return 0;
  if (has_dependent_shape()) return 1;
  if (linked_nodes == nullptr) return 0;
  // The linked nodes, theirs and so on, each once: linked nodes may link back. A copy answers for
  // the root it copies, as its own test does.
  std::vector<ZRV2_g_node*> seen{this};
  std::vector<ZRV2_g_node*> pending;
  auto offer_linked = [&](ZRV2_g_node* g) {
    for (ZRV2_g_node** n = g->linked_nodes; n != nullptr && *n != nullptr; ++n) pending.push_back(*n);
  };
  offer_linked(this);
  while (!pending.empty()) {
    ZRV2_g_node* g = pending.back();
    pending.pop_back();
    if (g != nullptr && g->as_copy_g_node() != nullptr) g = g->get_copy_root()->get_offset_root();
    if (g == nullptr || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
    seen.push_back(g);
    if (!is_curve_node_kind(g->kind())) continue;
    if (g->has_dependent_shape()) return 1;
    offer_linked(g);
  }
  return 0;
}

// ---- Closed-form resolution ----

// The nested resolution and the orientation check are in geometry_node_oriented.cpp.
namespace {

// Gathers the constraints of g's end links first: a notice may move links within the very list.
void notify_each_constraint(ZRV2_g_node* g, void (ZRV2_d_node::*notice)()) {
  if (g->end_links == nullptr || g->end_links->head == nullptr) return;
  ZRV2_stack<ZRV2_v_node> constraints;
  ZRV2_node* link = g->end_links->head;
  do {
    constraints.push(static_cast<ZRV2_ap_node*>(link)->node());
    link = link->next;
  } while (link != g->end_links->head);
  for (std::size_t i = 0; i < constraints.count(); ++i) {
    ZRV2_v_node* const v = constraints.at(i);
    if (ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr) (d->*notice)();
  }
}

}  // namespace

void ZRV2_g_node::notify_equal_groups_1() { notify_each_constraint(this, &ZRV2_d_node::equal_group_notify_1); }
void ZRV2_g_node::notify_equal_groups_2() { notify_each_constraint(this, &ZRV2_d_node::equal_group_notify_2); }

// ---- State upkeep, under-definition, output ----

// Readies every help parameter of the node for evaluation.
void ZRV2_g_node::update_help_points() {
  if (help_points == nullptr || help_points->head == nullptr) return;
  ZRV2_stack<ZRV2_p_node> nodes;
  ZRV2_node* const head = help_points->head;
  ZRV2_node* n = head;
  do {
    nodes.push(static_cast<ZRV2_p_node*>(n));
    n = n->next;
  } while (n != nullptr && n != head);
  ZRV2_idimension_system* const system = dimension_system();
  for (std::size_t i = 0; i < nodes.count(); ++i) nodes.at(i)->prepare_help_parameter(system, nullptr);
}
// The whole extent, end extensions included; internal kinds carry none.
void ZRV2_g_node::extend_box(ZRV2_box_2d& box) {
  if (zrv2_is_internal_kind(kind())) return;
  zrv2_extend_box_by_geometry(geometry, box, 0);
}
void* ZRV2_g_node::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_default_record(this, processor);
}
// A copy geometry is not its own underlying geometry: `sources` chooses the originals (true) or the
// copies (false) for this pass.
bool ZRV2_g_node::update_pattern_geometry(bool only_profile, bool sources) {
  if (zrv2_is_internal_kind(kind())) return true;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return true;
  if (only_profile && g->profile_handle() == nullptr) return true;
  if ((g->underlying_geometry() == g) == sources) g->bake_transform();
  return true;
}
bool ZRV2_g_node::notify_profile_geometry() {
  if (context == nullptr || context->provider == nullptr || kind() != kGKindParametric) return false;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr || !g->needs_regeneration()) return false;
  return context->provider->notify_curve_geometry(g->profile_handle());
}
