#include "nodes/constraints/f_node.h"

#include <cstddef>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/end_link_walk.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/patt2d_value_nodes.h"
#include "zrv/zrv_enums.h"

namespace {

// The d_node flag that forbids a chirality change.
constexpr std::uint32_t kNoChiralityChange = 0x4000u;

// The constraint's status, its saved status while it is UNRESOLVED.
int effective_status(const ZRV2_d_node* d) { return d->status == UNRESOLVED ? d->saved_status : d->status; }

using zrv2_node_reads::is_circle_kind;

// The constraint carries a value, is not angular and is not driven by a variable.
bool plain_valued(ZRV2_d_node* d) {
  return zrv2_is_valued_kind(d->kind) != 0 && d->is_angular() == 0 && d->has_variable_link() == 0;
}

}  // namespace

ZRV2_f_node::ZRV2_f_node(ZRV2_d_node* c, ZRV2_g_node* circle_end, ZRV2_node_list* list, ZRV2_idimension_system* system)
    : ZRV2_node(list, nullptr), constraint(c), circle(circle_end) {
  // A pattern value made from the constraint before the request refers to the request.
  if (system == nullptr || c == nullptr) return;
  for (ZRV2_node_list* values :
       {static_cast<ZRV2_node_list*>(&system->r_list), static_cast<ZRV2_node_list*>(&system->internal_r_list)}) {
    if (pattern_value_node != nullptr || values->head == nullptr) continue;
    ZRV2_node* node = values->head;
    do {
      ZRV2_r_node* const r = static_cast<ZRV2_v_node*>(node)->to_r_node();
      ZRV2_r_node* const value = r != nullptr ? r->as_int_pattern_value() : nullptr;
      if (value != nullptr && zrv2_int_patt_val_root_d_node(zrv2_patt2d_value_source(value)) == c) {
        auto* const single = static_cast<ZRV2_int_patt_val_r_node*>(value);
        if (single->f_node == nullptr) {
          single->f_node = this;
          pattern_value_node = value;
          break;
        }
      }
      node = node->next;
    } while (node != nullptr && node != values->head);
  }
}

ZRV2_f_node::~ZRV2_f_node() {
  // The pattern value keeps no pointer to a request that is gone.
  if (ZRV2_r_node* const value = pattern_value_node != nullptr ? pattern_value_node->as_int_pattern_value() : nullptr) {
    auto* const single = static_cast<ZRV2_int_patt_val_r_node*>(value);
    if (single->f_node == this) single->f_node = nullptr;
  }
}

bool ZRV2_f_node::can_change_chirality() {
  if (pattern_value_node != nullptr) return true;
  if (constraint == nullptr) return false;
  ZRV2_d_node* const d = constraint;
  if (d->test_flag(kNoChiralityChange)) return false;
  if (circle != nullptr) {
    if (d->kind == CONCENTRIC) return false;
    const bool at_end = circle == d->first_end_node() || circle == d->second_end_node() || circle == d->first_end ||
                        circle == d->second_end;
    // The evaluation set-up that applies the request has already marked the constraint UNRESOLVED:
    // its saved status is the one the request was answered by.
    return at_end && is_circle_kind(circle) && effective_status(d) > BETWEEN_SET_MEMBERS;
  }
  switch (effective_status(d)) {
    case NON_ALGEBRAIC:
    case UNRESOLVED:
    case NOT_RESOLVABLE:
    case BETWEEN_FIXED:
    case BETWEEN_SET_MEMBERS:
    case PRUNED:
    case REDUNDANT:
      return false;
    default:
      break;
  }
  if (!plain_valued(d)) return false;
  if (d->kind == DISTANCE && d->dimension_data_code() != 0) {
    const int reference = d->distance_reference(nullptr, nullptr);
    if (reference == 1 || reference == 3) return false;
  }
  return true;
}

void ZRV2_f_node::change_chirality() {
  if (!can_change_chirality() || constraint == nullptr) return;
  constraint->flip_circle_side(circle);
  zrv2_rechoose_end_solution(constraint);
  // The pattern value made from the constraint turns its sign with it.
  if (ZRV2_r_node* const value = pattern_value_node != nullptr ? pattern_value_node->as_int_pattern_value() : nullptr) {
    auto* const single = static_cast<ZRV2_int_patt_val_r_node*>(value);
    single->multiplier = -single->multiplier;
  }
}

ZRV2_equal_f_node::ZRV2_equal_f_node(ZRV2_d_node* c, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list,
                                     ZRV2_idimension_system* system)
    : ZRV2_f_node(c, nullptr, list, system), first_geometry(first), second_geometry(second) {}

namespace {

// Statuses under which an equal-distance constraint, or its member, has a solution to flip.
bool flippable_equal_status(int status) {
  return status == OVER_DEF || (status >= NOT_CONSISTENT_DIMENSIONS && status <= RESOLVED) || status == REDUNDANT;
}
bool flippable_member_status(int status) {
  return status == OVER_DEF || (status >= NOT_CONSISTENT_DIMENSIONS && status <= RESOLVED);
}

// The equality group the EQUAL_DISTANCE constraint was expanded into (null before its expansion).
ZRV2_equal_size* group_of(ZRV2_d_node* d) {
  auto* const equal = dynamic_cast<ZRV2_equal_dimension_d_node*>(d);
  if (equal == nullptr) return nullptr;
  if (equal->equality_group != nullptr) return equal->equality_group;
  return equal->first_member != nullptr ? equal->first_member->group() : nullptr;
}

void flip_and_rechoose(ZRV2_d_node* d) {
  d->flip_circle_side(nullptr);
  zrv2_rechoose_end_solution(d);
}

}  // namespace

bool ZRV2_equal_f_node::can_change_chirality() {
  plain_distance = nullptr;
  ZRV2_d_node* const d = constraint;
  if (d == nullptr || d->kind != EQUAL_DISTANCE || !flippable_equal_status(effective_status(d))) return false;
  auto* const equal = dynamic_cast<ZRV2_equal_dimension_d_node*>(d);
  if (equal == nullptr || !equal->involves_pair(first_geometry, second_geometry)) return false;
  ZRV2_equal_size* const group = group_of(d);
  ZRV2_equal_d_node* const member =
      group != nullptr ? group->find_member_between(first_geometry, second_geometry, 1) : nullptr;
  if (member == nullptr) return false;
  // The evaluation set-up that applies the request has just made the members anew: they are
  // UNRESOLVED until its resolution, and the request was answered by the members of the last one.
  if (member->status != UNRESOLVED && !flippable_member_status(member->status)) return false;

  // A plain distance between the same two geometries keeps its side in step with the member.
  ZRV2_g_node* const first = member->first_end_node();
  ZRV2_g_node* const second = member->second_end_node();
  if (first != nullptr && second != nullptr) {
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_collect_active_constraints_of_kind(first, DISTANCE, links);
    for (std::size_t i = 0; i < links.count() && plain_distance == nullptr; ++i) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_d_node* const candidate = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (candidate == nullptr || far == nullptr || candidate == member) continue;
      if (far != second && far->same_class_by_index(second, 2) == 0) continue;
      if (plain_valued(candidate) && candidate->get_equal_group() == nullptr) plain_distance = candidate;
    }
  }
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(group);
  if (leader != nullptr && leader == member->group_link_node()) return plain_distance != nullptr;
  return true;
}

void ZRV2_equal_f_node::change_chirality() {
  if (!can_change_chirality()) return;
  ZRV2_equal_size* const group = group_of(constraint);
  ZRV2_equal_d_node* const member =
      group != nullptr ? group->find_member_between(first_geometry, second_geometry, 0) : nullptr;
  if (member == nullptr) return;
  if (plain_distance != nullptr) flip_and_rechoose(plain_distance);
  if (ZRV2_hes_node* const leader = zrv2_equal_group_last_member(group)) {
    if (leader == member->group_link_node() && plain_distance == nullptr) return;
    flip_and_rechoose(member);
    return;
  }
  if (plain_distance == nullptr) {
    flip_and_rechoose(member);
    return;
  }
  // The plain distance took the member's side: every other member turns with it.
  for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
    ZRV2_equal_d_node* const other = link->member();
    if (other != nullptr && other != member) flip_and_rechoose(other);
  }
}

void zrv2_rechoose_end_solution(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return;
  ZRV2_h_node* const first = constraint->first_link();
  ZRV2_h_node* const second = constraint->second_link();
  ZRV2_g_node* node = nullptr;
  if (first != nullptr && first->is_active()) node = constraint->first_end_node();
  else if (second != nullptr && second->is_active()) node = constraint->second_end_node();
  if (node == nullptr) return;
  ZRV2_g_node* chooser = nullptr;
  const int group = node->resolving_group_kind();
  if (group == 3) return;
  if ((group == 5 || group == 6) && node->resolving_owner != nullptr &&
      node->resolving_owner->support_mode_value() == 3) {
    chooser = node->resolving_owner;
  } else {
    int active = 0;
    if (ZRV2_h_node_list* const links = node->end_links) active = links->active_count;
    if (active < 3 || !is_circle_kind(node)) return;
    chooser = node;
  }
  const int choice = chooser->choose_solution(nullptr);
  if (choice != -1) chooser->set_solve_mark(choice);
}
