/*
 * Carries out small services on constraint nodes: switching them off and on, storing help-point
 * parameters, and answering which geometry a constraint touches. Most paths start at a d_node's
 * two end links or at a g_node's list of links, and go on to the help point or dimension data
 * found there. Missing links, help points or systems mostly end in false or null, so callers must
 * check the result.
 */
#include "profile/profile_itf_support.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A link may lead to a value node that is not a d_node, so null here means skip this link and not
// that the list has ended.
ZRV2_d_node* d_node_of(ZRV2_ap_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  return v != nullptr ? v->as_d_node() : nullptr;
}

bool is_curve_kind(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || kind == OFFSET_PARAMETRIC || kind == OFFSET_ELLIPSE;
}

// Whether the constraint kind accepts the pair of geometry kinds.
bool kind_accepts_pair(int kind, int a, int b) {
  if (kind == DISTANCE || kind == TANGENT) return !(a == LINE && b == LINE);
  // A range test on the enum, so it relies on the order of the constants: a kind inserted between
  // these two is accepted for every pair.
  if (kind >= NORMAL && kind <= EQUAL_SECOND_DERIVATIVE) return true;
  if (kind == DIRECTED_DISTANCE) return true;
  if (kind == COINCIDENT) return a == POINT || b == POINT;
  return false;
}

}  // namespace

// Either end link may be null, as each is tested separately, so a constraint with one link is
// handled too.
void zrv2_profile_suppress(ZRV2_d_node* node, bool suppress) {
  if (suppress) {
    node->status = REDUNDANT;
    node->d_flags |= ZRV2_d_node::kSwitchedOff;
    if (ZRV2_h_node* link = node->first_link()) link->deactivate();
    if (ZRV2_h_node* link = node->second_link()) link->deactivate();
  } else {
    node->status = UNKNOWN;
    node->d_flags &= ~ZRV2_d_node::kSwitchedOff;
    if (ZRV2_h_node* link = node->first_link()) link->activate();
    if (ZRV2_h_node* link = node->second_link()) link->activate();
  }
}

// Reads the mark and not the status, because a status of REDUNDANT alone does not show that the
// node was switched off here.
bool zrv2_profile_is_suppressed(ZRV2_d_node* node) { return node->test_flag(ZRV2_d_node::kSwitchedOff); }

int zrv2_profile_item_is_profile(ZRV2_manager_globals* context) {
  return context != nullptr && context->provider != nullptr ? 1 : 0;
}

bool zrv2_profile_set_end_parameter(ZRV2_d_node* node, bool first_end, double value) {
  ZRV2_h_node* const link = first_end ? node->first_link() : node->second_link();
  ZRV2_help_point* const point = link != nullptr ? node->help_point_object(link) : nullptr;
  // A help point that is not a parameter one is left untouched.
  if (point == nullptr || point->is_parameter() == 0) return false;
  point->set_parameter(value);
  return true;
}

bool zrv2_profile_set_parameter_on(ZRV2_d_node* node, ZRV2_g_node* on, double value) {
  ZRV2_h_node* link = nullptr;
  // The first end wins when both ends lie on the same g_node; the second is looked at only if the
  // first did not match.
  if (node->first_link() != nullptr && node->first_link()->owner_node() == on) link = node->first_link();
  if (link == nullptr && node->second_link() != nullptr && node->second_link()->owner_node() == on)
    link = node->second_link();
  ZRV2_help_point* const point = link != nullptr ? node->help_point_object(link) : nullptr;
  if (point == nullptr || point->is_parameter() == 0) return false;
  point->set_parameter(value);
  // Sent after the help point has been set, so an owner that reads it back during this call finds
  // the new value.
  zrv2_dispatch_dimension_parameter_update(value, zrv2_dimension_owner_of(node->dimension_data()),
                                           on->geometry_object());
  return true;
}

bool zrv2_profile_has_lasting_constraint(ZRV2_g_node* g) {
  bool found = false;
  zrv2_profile_for_each<ZRV2_ap_node>(g->end_links, [&](ZRV2_ap_node* link) {
    ZRV2_d_node* const d = d_node_of(link);
    // The walk has no early exit, so once a match is found the remaining links are passed over
    // here.
    if (d == nullptr || found || d->flags_summary() != 0) return;
    ZRV2_dimension_data* const data = d->dimension_data();
    // A constraint with no dimension data at all also counts as lasting.
    if (data == nullptr || (data->flags() & ZRV2_dimension_data::kProfileOwned) == 0) found = true;
  });
  return found;
}

bool zrv2_profile_has_constraint_kind(ZRV2_g_node* g, int kind) {
  bool found = false;
  if (g == nullptr) return false;
  zrv2_profile_for_each<ZRV2_ap_node>(g->end_links, [&](ZRV2_ap_node* link) {
    ZRV2_d_node* const d = d_node_of(link);
    if (d != nullptr && d->kind == kind) found = true;
  });
  return found;
}

bool zrv2_profile_d_node_touches(ZRV2_d_node* node, ZRV2_g_node* g, bool group) {
  ZRV2_stack<ZRV2_g_node> members;
  if (group) {
    zrv2_collect_identity_cluster_all(g, members);
  } else {
    members.push(g);
  }
  ZRV2_g_node* ends[4] = {nullptr, nullptr, nullptr, nullptr};
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->manager == nullptr) return false;
  // The pointers array is null because only the nodes are compared.
  const int count = system->manager->get_g_of_d(node, 4, ends, nullptr);
  // Bounded by the count and by the four slots of ends: a count of 3 tests ends[0] to ends[2], and
  // one above 4 stops at ends[3].
  for (int i = 0; i < count && i < 4; ++i)
    for (std::size_t j = 0; j < members.count(); ++j)
      if (ends[i] == members[j]) return true;
  return false;
}

ZRV2_p_node* zrv2_profile_own_help_p_node(ZRV2_d_node* node, ZRV2_g_node* g) {
  const bool is_end = (node->first_link() != nullptr && node->first_link()->owner_node() == g) ||
                      (node->second_link() != nullptr && node->second_link()->owner_node() == g);
  // A g_node that is a dependency but not an end gives null without a search.
  return is_end ? zrv2_find_p_node(g, node) : nullptr;
}

bool zrv2_profile_help_enquiry_allowed(ZRV2_g_node* g, ZRV2_d_node* node, int g_count, bool curve) {
  if (g == nullptr || node == nullptr || g->geometry_object() == nullptr) return false;
  if (is_curve_kind(g->kind()) != curve) return false;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->manager == nullptr) return false;
  ZRV2_g_node* ends[4] = {nullptr, nullptr, nullptr, nullptr};
  // The count must match exactly, so a constraint on three g_nodes is refused when two are asked
  // for.
  if (system->manager->get_g_of_d(node, 4, ends, nullptr) != g_count) return false;
  // With a count of 1 the geometry is paired with itself, so a DISTANCE on a single LINE is
  // refused as line against line. With 2, ends of A and g make A the partner.
  ZRV2_g_node* other = g;
  if (g_count == 2) {
    other = ends[0] == g ? ends[1] : ends[0];
    if (other == nullptr || other->geometry_object() == nullptr) return false;
  }
  ZRV2_h_node* link = node->first_link();
  if (link == nullptr || link->owner_node() != g) link = node->second_link();
  ZRV2_help_point* const point = link != nullptr ? node->help_point_object(link) : nullptr;
  if (curve && (point == nullptr || point->is_parameter() == 0)) return false;
  return kind_accepts_pair(node->kind, g->kind(), other->kind());
}
