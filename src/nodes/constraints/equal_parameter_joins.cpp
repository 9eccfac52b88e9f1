// Joining help parameters into equal-parameter groups, and the point relations the prune rules ask.

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Hands pairs of help parameters over for grouping, and finds why a node coincides with another
// node x. The relation search walks the node's end links twice, first for a direct coincidence and
// then, only if that fails, for one implied by symmetry. Both passes compare nodes by identity
// class and not just by pointer, through the helpers here.
bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || zrv2_walk::same_identity_class(a, b));
}

// Two geometries coincide: one node, one identity class, or a COINCIDENT constraint between them.
bool coincide(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  if (in_class(a, b)) return true;
  return a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}

// May stay null although coincide() is true, since nodes of one identity class need no COINCIDENT
// constraint between them.
ZRV2_d_node* coincidence_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* found = nullptr;
  if (a != nullptr && b != nullptr) a->find_coincident_constraint(b, &found, nullptr);
  return found;
}

}  // namespace

int ZRV2_g_node::join_equal_parameters(ZRV2_p_node* p, ZRV2_p_node* q, std::int32_t* group_counter,
                                       ZRV2_node_list* groups, ZRV2_node_list* members) {
  if (p == nullptr || q == nullptr) return 0;
  // The tie works on a local copy that is written back even when nothing was tied. Without a
  // counter, numbering starts at 0 and the new value is lost.
  int counter = group_counter != nullptr ? *group_counter : 0;
  const int tied = p->tie_into_group(q, &counter, groups, members);
  if (group_counter != nullptr) *group_counter = counter;
  return tied;
}

bool ZRV2_g_node::find_point_relation(ZRV2_g_node* x, ZRV2_d_node** out_coincidence, ZRV2_d_node** out_symmetry,
                                      int* out_code) {
  // Cleared up front, so a false answer leaves null, null and 0 behind.
  if (out_coincidence != nullptr) *out_coincidence = nullptr;
  if (out_symmetry != nullptr) *out_symmetry = nullptr;
  if (out_code != nullptr) *out_code = 0;
  if (x == nullptr) return false;
  // 1. A coincidence into x's class: an active one answers; the last inactive one only under a
  // DEPENDENCE from x's class.
  ZRV2_d_node* active = nullptr;
  ZRV2_d_node* inactive = nullptr;
  bool dependence = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (d->kind == COINCIDENT && in_class(far_node(link), x)) {
      if (link->is_active()) {
        if (active == nullptr) active = d;
      } else {
        inactive = d;
      }
    }
    if (d->kind == DEPENDENCE && in_class(d->first_end, x)) dependence = true;
  });
  // Decided after the walk because the DEPENDENCE link may come later than the inactive
  // coincidence it makes acceptable.
  ZRV2_d_node* const coincidence = active != nullptr ? active : (dependence ? inactive : nullptr);
  if (coincidence != nullptr) {
    if (out_coincidence != nullptr) *out_coincidence = coincidence;
    return true;
  }
  // 2. Through symmetry stars.
  ZRV2_d_node* answer = nullptr;
  ZRV2_d_node* answer_spoke = nullptr;
  int code = 0;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const spoke = constraint_of(link);
    // answer_spoke marks a hit rather than `answer`, which can be null for a valid one.
    if (answer_spoke != nullptr || spoke == nullptr || spoke->kind != SYMMETRY) return;
    ZRV2_g_node* const partner = spoke->get_star_other_end(this);
    ZRV2_g_node* const axis = spoke->get_star_third_end();
    if (partner == nullptr || axis == nullptr) return;
    // x is not the axis, so it needs a symmetry of its own about the same axis. If this node
    // mirrors to P and x mirrors to Q about L, and P and Q coincide, then this node and x coincide
    // too. The spoke reported is x's, with code 1 when x is a line.
    if (!coincide(x, axis)) {
      zrv2_walk::for_all_links(x->end_links, [&](ZRV2_h_node* other_link) {
        ZRV2_d_node* const other = constraint_of(other_link);
        if (answer_spoke != nullptr || other == nullptr || other->kind != SYMMETRY) return;
        if (other->star_in_state_1_or_3() == 0 || !in_class(other->get_star_third_end(), axis)) return;
        ZRV2_g_node* const other_partner = other->get_star_other_end(x);
        if (!coincide(other_partner, partner)) return;
        answer = coincidence_between(other_partner, partner);
        answer_spoke = other;
        code = x->kind() == kGKindLine ? 1 : 0;
      });
    } else if (spoke->star_in_state_2_or_3() != 0 && coincide(partner, x)) {
      answer = coincidence_between(partner, x);
      answer_spoke = spoke;
      code = x->kind() == kGKindLine ? 2 : 0;
    }
  });
  if (answer_spoke == nullptr) return false;
  if (out_coincidence != nullptr) *out_coincidence = answer;
  if (out_symmetry != nullptr) *out_symmetry = answer_spoke;
  if (out_code != nullptr) *out_code = code;
  return true;
}
