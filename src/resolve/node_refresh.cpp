// Node refresh after a regeneration, help-point refresh, visits with members and small node tests
// of closed-form resolution.

#include "resolve/node_refresh.h"

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/scoped_flag.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "profile/hxb_loop_hub_elements.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_active_links;
using zrv2_walk::for_all_links;
using zrv2_walk::same_identity_class;

namespace {

std::uint32_t* pool_of(ZRV2_g_node* g) { return g->context != nullptr ? &g->context->flag_pool : nullptr; }

// Solve phases 2 and 5 to 9.
bool is_compute_like_phase(int phase) { return phase == 2 || (phase >= 5 && phase <= 9); }

// One level of a walk over a node's split original and attached nodes: the node and the next of
// them to take (-1 the split original, then the attached nodes from index 0).
struct member_level {
  ZRV2_g_node* node;
  int next;
};

// Enters `start` and, depth first, its split original (with `with_original`) and its attached
// nodes, in that order. A node carries `path`'s bit while it is on the current chain, and a node on
// the chain is passed over, so a chain of attached nodes that leads back ends; a node reached along
// two separate chains is entered on each. `enter` runs as a node is marked; the mark is cleared as
// its level closes. The levels live on a work list, not the call stack: a host can make an offset
// chain as long as it likes. A flag that holds no bit (every bit taken) cannot tell the chain, so
// then only `start` is entered.
template <class Enter>
void walk_members(ZRV2_g_node* start, ZRV2_flag& path, bool with_original, bool with_members, Enter enter) {
  // A start that already carries the bit lies on the chain of a walk still in progress with the
  // same flag, and is not entered again.
  if (start == nullptr || path.is_marked(start)) return;
  path.mark(start);
  enter(start);
  // Without members the split original is left out too, even when with_original is set.
  if (!with_members || path.bit() == 0) {
    path.clear_mark(start);
    return;
  }
  ZRV2_inline_vector<member_level, 16> levels;
  levels.push_back({start, with_original ? -1 : 0});
  while (!levels.empty()) {
    // This reference points into the work list, and the push at the end of the loop may move the
    // storage. The counter is therefore advanced before the push, and top is not used after it.
    member_level& top = levels.back();
    ZRV2_g_node* next = nullptr;
    if (top.next < 0) {
      next = top.node->get_split_original();
      top.next = 0;
    } else {
      next = top.node->attached_node(top.next);
      if (next == nullptr) {
        // Clearing here is what lets a node be entered again on another chain: if A has attached
        // nodes B and C, and B has C as well, the order is A, B, C, C.
        path.clear_mark(top.node);
        levels.pop_back();
        continue;
      }
      ++top.next;
    }
    // A null here is an absent split original; the level stays open and goes on with attached node
    // 0 in the next round.
    if (next == nullptr || path.is_marked(next)) continue;
    path.mark(next);
    enter(next);
    levels.push_back({next, with_original ? -1 : 0});
  }
}

// Help-point refresh of one node's constraints.
void refresh_node_help_points(ZRV2_g_node* g, ZRV2_subdiagram* subdiagram) {
  const ZRV2_solve_state* const state = g->solve_state();
  const bool compute_like = is_compute_like_phase(zrv2_solve_phase(state));
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (subdiagram != nullptr && subdiagram->contains_d_node(d) != 0)) return;
    ZRV2_dimension_data* const data = d->dimension_data();
    if (compute_like) {
      if (data != nullptr) data->refresh_curve_help_points(1, 0);
      d->refresh_end_help_parameter(1);
      d->refresh_end_help_parameter(0);
    } else if (data != nullptr) {
      data->refresh_curve_help_points(1, 1);
    }
  });
}

// `node` is one of a, b, c or shares a positive identity class with one of them.
bool is_neighbour(ZRV2_g_node* node, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  // Needed before the comparison below, where a null node would equal an unset a, b or c.
  if (node == nullptr) return false;
  if (node == a || node == b || node == c) return true;
  return same_identity_class(node, a) || same_identity_class(node, b) || same_identity_class(node, c);
}

}  // namespace

// Answers 0 when the node's regenerate fails, and then neither resets transforms nor refreshes
// help points. The order matters: dependence partners are registered before regenerate runs, and
// transforms are reset before help points are read from the new geometry.
int ZRV2_g_node::refresh_from_application(int help_points_flag, int option) {
  (void)option;  // the node's regenerate takes no regeneration option
  // 1.
  unsigned char spare = 0;
  // The switch is held until the function returns, on each path. A node without a context holds
  // the local byte instead, so the guard has a target to write to.
  ZRV2_scoped_flag hold(1, context != nullptr ? &context->refresh_switch : &spare);
  // 2.
  register_dependence_partners();
  // 3.
  if (regenerate(1, 0) == 0) return 0;
  // 4.
  ZRV2_idimension_system* const system = dimension_system();
  // The registration of the partners is meant for the regenerate call alone and ends here.
  if (system != nullptr) system->clear_special_g_nodes();
  // 5.
  {
    ZRV2_auto_reset_flag visit(pool_of(this));
    if (visit.bit() != 0 && !visit.is_marked(this)) {
      visit.mark(this);
      if (ZRV2_geometry* const g = geometry_object()) g->reset_all_transforms();
      visit.clear_mark(this);
    }
  }
  // 6.
  if (help_points_flag != 0 && (system == nullptr || system->compute_pass_count < 2)) {
    ZRV2_geometry* const g = geometry_object();
    ZRV2_geometry* const underlying = g != nullptr ? g->underlying_geometry() : nullptr;
    // An underlying geometry that still needs regeneration postpones the refresh, since help
    // points would be taken from an outdated curve.
    if (underlying == nullptr || !underlying->needs_regeneration())
      if (ZRV2_g_node* const original = get_original()) original->refresh_help_points(nullptr);
  }
  // 7.
  return 1;
}

// Inactive links are walked too, so a partner is registered whatever the state of its dependence.
// Without a dimension system there is nowhere to register and nothing happens.
void ZRV2_g_node::register_dependence_partners() {
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return;
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
    if (ZRV2_g_node* const partner = far_node(link)) system->add_special_g_node(partner);
  });
}

// Attached nodes are included but the split original is not. A constraint between two entered
// nodes is met from both and refreshed each time.
void ZRV2_g_node::refresh_help_points(ZRV2_subdiagram* subdiagram) {
  ZRV2_auto_reset_flag path(pool_of(this));
  walk_members(this, path, false, true, [&](ZRV2_g_node* g) { refresh_node_help_points(g, subdiagram); });
}

// Takes the stored parameter of the help point at one end, maps it into the curve's limits and
// writes it back as the current one. Help points that are not parameters, and ends of an internal
// kind, are left alone.
void ZRV2_d_node::refresh_end_help_parameter(int first_end_flag) {
  ZRV2_g_node* const end = first_end_flag != 0 ? first_end_node() : second_end_node();
  if (end == nullptr || zrv2_is_internal_kind(end->kind())) return;
  ZRV2_dimension_data* const data = dimension_data();
  ZRV2_geometry* const geometry = end->geometry_object();
  if (data == nullptr || geometry == nullptr) return;
  // Data on a single geometry is asked by geometry, because there the end flag does not select the
  // help point.
  ZRV2_help_point* const help =
      data->is_single_geometry() != 0 ? data->help_point_on(geometry) : data->help_point_by_end(first_end_flag);
  if (help == nullptr || help->is_parameter() == 0) return;
  const ZRV2_solve_state* const state = end->solve_state();
  const double t = help->parameter(state, 1);
  help->set_current_parameter(state, help->map_parameter_into_limits(t));
}

// The flag belongs to the caller and marks just the current chain; the marks set here are gone
// when the walk ends.
void ZRV2_g_node::visit_with_members(ZRV2_flag& flag, int with_members) {
  walk_members(this, flag, true, with_members != 0, [](ZRV2_g_node* g) {
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reset_all_transforms();
  });
}

// Answers the first suitable constraint in link order between this node and another member of the
// same containing set, or null. A set of the plain set kind has no such tie, and an angle counts
// in a uni-scalable set alone.
ZRV2_d_node* ZRV2_g_node::renormalise_tie_in_set() {
  ZRV2_g_node* const set = containing_set(0);
  if (set == nullptr || set->kind() == kGKindSet) return nullptr;
  const bool uni_scalable = set->kind() == kGKindUniScalableSet;
  ZRV2_d_node* found = nullptr;
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const partner = far_node(link);
    // The link walk has no early exit, so the test on found keeps the first match from being
    // replaced by a later one.
    if (found != nullptr || d == nullptr || partner == nullptr || partner->containing_set(0) != set) return;
    if (d->is_renormalise() == 0) return;
    if (d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE || (d->kind == ANGLE && uni_scalable)) found = d;
  });
  return found;
}

// A node without active links answers 1, as no link speaks against it. With single_link set,
// exactly one active link is enough whatever its kind. A link without a constraint counts as not
// concentric.
int ZRV2_g_node::only_concentric_constraints(int single_link) {
  if (single_link != 0 && end_links != nullptr && end_links->active_count == 1) return 1;
  int all = 1;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != CONCENTRIC) all = 0;
  });
  return all;
}

// Answers 1 when the node is held by nothing but its loop: its active ties may go to loop
// neighbours, spokes and nodes depending on it, and those dependants may in turn be tied only to
// this node and its neighbours. Neighbours are gathered first, then the node's own links are
// judged, and the dependants last, since they need both results.
int ZRV2_g_node::is_free_loop_element() {
  // 1.
  ZRV2_stack<ZRV2_g_node> hubs;
  collect_loop_hubs(hubs, 1);
  if (hubs.count() >= 2) return 0;
  // Fixity is not looked at for internal kinds.
  if (!zrv2_is_internal_kind(kind()) && (fixity == kFixityFixed || fixity == kFixityFrozen)) return 0;
  if (containing_set(0) != nullptr || is_offset_g_node() != 0) return 0;
  // 2.
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* c = nullptr;
  // The value -1 means no place in a loop. Then a, b and c stay null and no partners are marked,
  // so a COINCIDENT, IDENTICAL or PARAMETER_VALUE tie fails the node.
  int place = -1;
  if (hubs.count() == 1) {
    if (zrv2_loop_element* const element = zrv2_loop_hub_find_element(hubs.at(0), this, &place)) {
      if (place == 0) {
        a = element->curve;
        c = element->second_point;
      } else if (place == 1) {
        c = element->first_point;
        if (const zrv2_loop_element* const linked = element->first_linked) {
          a = linked->first_point;
          // When the linked element holds this very node there is no separate neighbour and b
          // stays null; otherwise the other node at the joint counts as one, and a tie to it is
          // allowed.
          if (linked->second_point != this) b = linked->second_point;
        }
      } else if (place == 2) {
        a = element->first_point;
        if (const zrv2_loop_element* const linked = element->second_linked) {
          c = linked->first_point;
          if (linked->curve != this) b = linked->curve;
        }
      }
    }
  }
  // 3.
  bool failed = false;
  bool has_dependants = false;
  {
    ZRV2_auto_reset_flag tangents(pool_of(this));
    const bool mark_partners = place == 1 || place == 2;
    if (mark_partners) {
      if (a != nullptr) a->mark_tangent_partners(tangents);
      if (c != nullptr) c->mark_tangent_partners(tangents);
    }
    // 4.
    for_active_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (failed || d == nullptr) return;
      ZRV2_g_node* const partner = far_node(link);
      switch (d->kind) {
        case DEPENDENCE:
          // A dependence ending at another node makes that side a dependant to be checked later;
          // one whose second end is this node makes the node itself unfree.
          if (zrv2_dependence_second_end(d) != this) has_dependants = true;
          else failed = true;
          return;
        case HXB_LOOP_SPOKE:
          return;
        case COINCIDENT:
        case IDENTICAL:
        case PARAMETER_VALUE:
          // The null test comes first, as a null partner would otherwise match an unset neighbour.
          if (partner != nullptr && (partner == a || partner == b || partner == c || tangents.is_marked(partner)))
            return;
          failed = true;
          return;
        default:
          failed = true;
          return;
      }
    });
    // 5.
    if (mark_partners) {
      // Runs under the same condition and with the same flag as the marking, so each marking call
      // has its counterpart before the flag goes out of scope.
      if (a != nullptr) a->unmark_tangent_partners(tangents);
      if (c != nullptr) c->unmark_tangent_partners(tangents);
    }
  }
  // 6.
  if (r_links != nullptr && r_links->total_count > 0) return 0;
  if (failed) return 0;
  if (!has_dependants) return 1;
  // 7.
  ZRV2_stack<ZRV2_g_node> dependants;
  collect_dependent_nodes(dependants, 0);
  for (std::size_t i = 0; i < dependants.count(); ++i) {
    ZRV2_g_node* const d = dependants.at(i);
    // Dependants that are a or c are skipped, but b is passed as null here, so a dependant equal
    // to b still has its own links examined.
    if (d == nullptr || d == this || is_neighbour(d, a, nullptr, c)) continue;
    if (d->is_fixed_direct()) return 0;
    bool passes = true;
    for_active_links(d->end_links, [&](ZRV2_h_node* link) {
      const ZRV2_d_node* const k = constraint_of(link);
      if (!passes || k == nullptr || k->kind == DEPENDENCE || k->kind == HXB_LOOP_SPOKE) return;
      ZRV2_g_node* const far = far_node(link);
      // Here b does count. A dependant tied to this node and to a passes; one more active tie to a
      // node outside the loop neighbourhood makes the answer 0, and so does a link without a far
      // node.
      if (far != this && !is_neighbour(far, a, b, c)) passes = false;
    });
    if (!passes) return 0;
  }
  return 1;
}

// A null record answers null and leaves the line untouched. If either partner lacks a geometry the
// line keeps its present position, yet the record is still filled against it.
ZRV2_resolve_record* zrv2_equal_pair_axis_record(ZRV2_resolve_record* record, ZRV2_geometry* geometry_a,
                                                 ZRV2_geometry* line, ZRV2_h_node* l1, ZRV2_h_node* l2) {
  if (record == nullptr) return record;
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  ZRV2_geometry* const g1 = p1 != nullptr ? p1->geometry_object() : nullptr;
  ZRV2_geometry* const g2 = p2 != nullptr ? p2->geometry_object() : nullptr;
  if (g1 != nullptr && g2 != nullptr && line != nullptr) g1->symmetry_axis_with(g2, 1, line);
  record->value = 0.0;
  record->help_parameter_count_a = 0;
  record->help_parameter_count_b = 0;
  record->non_negative_distance = 1;
  record->geometry_a = geometry_a;
  record->geometry_b = line;
  record->data = nullptr;
  record->a_first = 1;
  record->help_point_flags = 0;
  record->geometry_c = nullptr;
  return record;
}

// Two circles with the same centre answer 0, because the node kinds are tested before any
// position. A null context also answers 0, as there is no resolution to compare with.
int zrv2_partner_points_coincide(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_manager_globals* context) {
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  if (p1 == nullptr || p2 == nullptr || p1->kind() != kGKindPoint || p2->kind() != kGKindPoint) return 0;
  ZRV2_geometry* const g1 = p1->geometry_object();
  ZRV2_geometry* const g2 = p2->geometry_object();
  if (g1 == nullptr || g2 == nullptr || context == nullptr) return 0;
  return g1->reference_points_coincide(g2, context->linear_resolution) ? 1 : 0;
}
