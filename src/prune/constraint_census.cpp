// The constraint census of one geometry node: its active links read once, in list order, with the
// stopping rules of the node's kind.

#include "prune/constraint_census.h"
#include "nodes/constraint_kinds.h"
#include "prune/resolution_tally.h"

#include "graph/rigid_collection.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

enum class census_family { point_like, line, curve, ellipse, other };

census_family family_of(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return census_family::point_like;
    case kGKindLine:
      return census_family::line;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      return census_family::curve;
    case kGKindEllipse:
      return census_family::ellipse;
    default:
      return census_family::other;
  }
}

bool is_dependence(int kind, census_family family) {
  if (kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE) return true;
  return kind == CP_DEPENDENCE && family != census_family::line;
}

using zrv2_constraint_kinds::is_angular_kind;

// Carried by a variable or belonging to an equality group.
bool is_variable_or_group(ZRV2_d_node* d) {
  return d->has_variable_link() != 0 || d->get_equal_group_node() != nullptr;
}

}  // namespace

int zrv2_size_parameter_count(ZRV2_g_node* node) {
  // Sets and patterns count their scale or step values as sizes, as the kind table says.
  return node != nullptr ? zrv2_size_parameter_count(node->kind()) : 0;
}

ZRV2_constraint_census::ZRV2_constraint_census(ZRV2_g_node* node_) : node(node_) {
  if (node == nullptr) return;
  F = node->freedom_count;
  Dd = node->dof_class();
  Sz = zrv2_size_parameter_count(node);
  Pos = F - Dd - Sz;
  Att = node->count_attached_dofs();
}

void ZRV2_constraint_census::collect(ZRV2_stack<ZRV2_h_node>& links) {
  if (node == nullptr) return;
  zrv2_walk::for_active_links(node->end_links, [&](ZRV2_h_node* link) { links.push(link); });
}

namespace {

// ZRV2_ap_node::acts_on_circle_centre with its answer for a link not on a circle taken here: the
// census asks it of every link of a point, and a point of a mirror chain can hold thousands. The
// census node's own links (all of them, but for links moved between lists) take its kind, read once.
bool acts_on_centre(const ZRV2_h_node* link, const ZRV2_g_node* node, bool node_is_circle) {
  const ZRV2_g_node* const owner = link->owner_node();
  if (owner == node) return !node_is_circle || link->acts_on_circle_centre() != 0;
  return owner == nullptr || owner->kind() != kGKindCircle || link->acts_on_circle_centre() != 0;
}

}  // namespace

void ZRV2_constraint_census::count() {
  if (node == nullptr) return;
  const int node_kind = node->kind();
  const census_family family = family_of(node_kind);
  const bool node_is_circle = node_kind == kGKindCircle;
  if (family == census_family::ellipse) return;
  // r_node entries carried by a variable.
  zrv2_walk::for_active_links<ZRV2_ap_node>(node->r_links, [&](ZRV2_ap_node* link) {
    if (link->node() != nullptr && link->node()->has_variable_link() != 0) ++Var;
  });
  bool stopped = false;
  zrv2_walk::for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    if (link != nullptr && link->node() != nullptr && (link->node()->flags & ZRV2_v_node::kHoldFlag) != 0) held = true;
    if (stopped) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    if (d->status == NOT_RESOLVABLE) ++Nr;
    if (is_variable_or_group(d)) ++Var;
    if (family == census_family::other) return;
    const int kind = d->kind;
    const int equations = d->test_flag(ZRV2_d_node::kHeld) ? 0 : d->equation_count();
    if (is_dependence(kind, family)) {
      if (zrv2_dependence_second_end(d) == node) {
        ++DepN;
        stopped = true;
      } else {
        ++DepO;
      }
      return;
    }
    if (kind == RESOLVING_DEPENDENCE) {
      if (family != census_family::curve) return;
      if (d->second_end == node) {
        ++RdN;
        stopped = true;
        return;
      }
      ++RdO;
      E += equations;
    } else if (kind == PARAMETER_VALUE) {
      const bool member = family == census_family::point_like ? zrv2_is_equal_parameter_value_member(d)
                                                              : d->get_equal_group_node() != nullptr;
      if (d->first_end == node) {
        ++PvN;
        if (member) ++PvNg;
        if (family == census_family::point_like) {
          stopped = true;
          return;
        }
        if (family == census_family::curve && d->second_end != nullptr) PvK = d->second_end->kind();
      } else {
        ++PvO;
        if (member) ++PvOg;
        if (family == census_family::point_like) ++E;
      }
    } else if (family == census_family::line && d->is_star_spoke() != 0 && d->star_in_state_2_or_3() != 0) {
      ++Ang;
      E += equations - 1;
    } else if ((family == census_family::line || family == census_family::curve) && is_angular_kind(kind)) {
      ++Ang;  // a direction equation: counted apart from E
    } else if (family == census_family::point_like && kind == EQUAL_RADIUS) {
      ++ER;  // a size equation: counted apart from E, as the radius inputs are
    } else {
      if (family == census_family::point_like && acts_on_centre(link, node, node_is_circle)) Ctr += equations;
      E += equations;
    }
    if (family == census_family::line && (E > 2 || (E > 1 && Ang > 0))) stopped = true;
    if (family == census_family::curve && (E > F || (E > F - 1 && Ang > 0))) stopped = true;
  });
}
