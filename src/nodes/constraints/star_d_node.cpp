/*
 * Hands most requests made of a spoke on to its star, so that a release, resolve or re-queue asked
 * of one spoke acts on the whole star. A spoke that finds no star does nothing or answers null,
 * zero or a fixed code. The evaluation reset replaces the spoke's own data, while consuming a
 * spoke resolves the star, sets its three spokes aside and reports the image geometry that has
 * lost a link. The plain constraint's form of that consuming step is here too and shares the
 * set-aside move.
 */
#include "nodes/constraints/star_d_node.h"

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/list_owner.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

ZRV2_star_d_node::ZRV2_star_d_node(int kind_, ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, outer, star_node, list, kind_, nullptr, 0) {
  for (ZRV2_g_node* const end : {outer, star_node})
    if (end != nullptr && end->context != nullptr) end->context->star_spokes_made = true;
}

ZRV2_star_d_node::~ZRV2_star_d_node() = default;

void ZRV2_star_d_node::erase() {
  if (ZRV2_star_node* const s = star()) s->drop_spoke(this);
  ZRV2_d_node::erase();
}

// Worked out on each call from the owner of the second link, with no stored pointer. The answer is
// null when the link is missing or its owner is not a star, so every use has to test it.
ZRV2_star_node* ZRV2_star_d_node::star() const {
  ZRV2_h_node* const partner = second_link();
  return zrv2_as_star(partner != nullptr ? partner->owner_node() : nullptr);
}

void ZRV2_star_d_node::reset_for_evaluation(int argument) {
  // 1-2. A fresh zero-valued data of the spoke's kind for every evaluation.
  delete dimension_data_;
  // Nulled before the allocations below, so that a throw from either one leaves no pointer to the
  // deleted data behind.
  dimension_data_ = nullptr;
  auto* holder = new ZRV2_dimension(kind, 0.0);
  // The holder belongs to this function until the data object exists. If building that object
  // fails, the holder is freed here and the failure goes on to the caller.
  try {
    dimension_data_ = new ZRV2_dimension_data(nullptr, holder, kind, kit_context(), nullptr, nullptr);
  } catch (...) {
    delete holder;
    throw;
  }
  // 3-4. The node-model reset (statuses, links active, count, kind counted) computes the count.
  ZRV2_d_node::reset_for_evaluation(argument);
  // 5. The third spoke counts as the first.
  ZRV2_star_node* const s = star();
  // The count is copied as it stands at this moment, so the first spoke has to be reset before the
  // third for the two to agree.
  if (s != nullptr && s->third_spoke == this && s->first_spoke != nullptr)
    equation_count_ = s->first_spoke->equation_count_;
}

int ZRV2_star_d_node::release_with_status(int status_code) {
  if (ZRV2_star_node* const s = star()) s->release_spokes(status_code);
  return 1;
}

void ZRV2_star_d_node::release_variable() {
  if (ZRV2_star_node* const s = star()) s->resolve_spokes();
}

void ZRV2_star_d_node::requeue_variable() {
  if (ZRV2_star_node* const s = star()) s->resolve_and_requeue(nullptr);
}

void ZRV2_star_d_node::spoke_set_status_and_release(int status_code) {
  ZRV2_star_node* const s = star();
  if (s == nullptr) return;
  for_active_links(s->end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* const spoke = constraint_of(link)) spoke->set_status(status_code, 0);
  });
}

void ZRV2_star_d_node::spoke_release_unmoved_ends(ZRV2_subdiagram* subdiagram) {
  ZRV2_star_node* const s = star();
  if (s == nullptr) return;
  // The active links are gathered before the first one is switched off, so the walk does not run
  // over a list that changes under it.
  ZRV2_stack<ZRV2_h_node> star_links;
  for_active_links(s->end_links, [&](ZRV2_h_node* link) { star_links.push(link); });
  for (std::size_t i = star_links.count(); i-- > 0;) {
    ZRV2_h_node* const outer = star_links.at(i)->partner;
    if (outer == nullptr) continue;
    ZRV2_g_node* const solving = outer->owner_solving_node();
    // Without a subdiagram every outer link gathered goes inactive; with one, a link stays active
    // where the subdiagram contains its solving node.
    if (subdiagram == nullptr || subdiagram->contains_g_node(solving, 0, 1) == 0) outer->deactivate();
  }
  // This pass has to come second: the outer links above are found through the star's active links,
  // and none would be left to find once these are off.
  ZRV2_stack<ZRV2_h_node> all;
  for_all_links(s->end_links, [&](ZRV2_h_node* link) { all.push(link); });
  for (std::size_t i = all.count(); i-- > 0;) all.at(i)->deactivate();
}

int ZRV2_star_d_node::is_angular() {
  ZRV2_star_node* const s = star();
  ZRV2_g_node* const outer = outer_geometry();
  if (s == nullptr || outer == nullptr) return 0;
  return outer->has_direction(0) != 0 && s->get_state() == 2 ? 1 : 0;
}

int ZRV2_star_d_node::spoke_is_within_one_set_2() {
  ZRV2_star_node* const s = star();
  if (s == nullptr) return 0;
  ZRV2_g_node* const a = s->first_end();
  ZRV2_g_node* const set = a != nullptr ? a->containing_set(0) : nullptr;
  // Ends that lie in no set must not count as sharing one, so a null set ends the test before the
  // comparison.
  if (set == nullptr) return 0;
  ZRV2_g_node* const b = s->second_end();
  ZRV2_g_node* const c = s->third_end();
  return b != nullptr && c != nullptr && b->containing_set(0) == set && c->containing_set(0) == set ? 1 : 0;
}

int ZRV2_star_d_node::spoke_solving_class() {
  ZRV2_star_node* const s = star();
  // Class 3 is also the answer when one of the three ends is missing, because the joint fixing
  // needs all of them.
  if (s == nullptr) return 3;
  ZRV2_g_node* const a = s->first_end();
  ZRV2_g_node* const b = s->second_end();
  ZRV2_g_node* const c = s->third_end();
  if (a == nullptr || b == nullptr || c == nullptr) return 3;
  return zrv2_joint_fixing3(a, b, c, 0);
}

int ZRV2_star_d_node::star_reduce_by_end_kind() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->reduce_by_end_kind() : 0;
}

int ZRV2_star_d_node::star_reduce_once() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->reduce_once() : 0;
}

int ZRV2_star_d_node::star_state_test() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->state_test() : 0;
}

ZRV2_g_node* ZRV2_star_d_node::get_star_other_end(ZRV2_g_node* node) {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->other_end(node) : nullptr;
}

ZRV2_g_node* ZRV2_star_d_node::get_star_node() { return star(); }

ZRV2_g_node* ZRV2_star_d_node::get_star_third_end() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->third_end() : nullptr;
}

ZRV2_g_node* ZRV2_star_d_node::get_star_first_end() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->first_end() : nullptr;
}

ZRV2_g_node* ZRV2_star_d_node::get_star_second_end() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->second_end() : nullptr;
}

int ZRV2_star_d_node::star_in_state_2_or_3() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->in_state_2_or_3() : 0;
}

int ZRV2_star_d_node::star_in_state_1_or_3() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->in_state_1_or_3() : 0;
}

void ZRV2_star_d_node::other_spokes(ZRV2_d_node** first, ZRV2_d_node** second) {
  ZRV2_star_node* const s = star();
  ZRV2_d_node* a = nullptr;
  ZRV2_d_node* b = nullptr;
  if (s != nullptr) {
    // The third position is recognised by its geometry, not by comparing spokes. With spokes S1,
    // S2 and S3, S1 yields S2 and S3, S2 yields S1 and S3, and S3 yields S1 and S2.
    if (outer_geometry() != nullptr && outer_geometry() == s->third_end()) {
      a = s->first_spoke;
      b = s->second_spoke;
    } else {
      a = s->other_spoke(this);
      b = s->third_spoke;
    }
  }
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
}

void ZRV2_star_d_node::other_ends(ZRV2_g_node** first, ZRV2_g_node** second) {
  ZRV2_d_node* a = nullptr;
  ZRV2_d_node* b = nullptr;
  other_spokes(&a, &b);
  if (first != nullptr) *first = ZRV2_star_node::spoke_end(a);
  if (second != nullptr) *second = ZRV2_star_node::spoke_end(b);
}

ZRV2_d_node* ZRV2_star_d_node::partner_spoke() {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->other_spoke(this) : nullptr;
}

ZRV2_node_list* ZRV2_star_d_node::unlink_end(ZRV2_g_node* g, ZRV2_g_node** other) {
  return star_spoke_unlink_end(g, other);
}

// The node passed in is not used, since the spoke's own place in the star decides which link is
// handed back. An incomplete star is turned away before anything changes.
ZRV2_node_list* ZRV2_star_d_node::star_spoke_unlink_end(ZRV2_g_node*, ZRV2_g_node** other) {
  if (other != nullptr) *other = nullptr;
  ZRV2_star_node* const s = star();
  if (s == nullptr || s->first_spoke == nullptr || s->second_spoke == nullptr || s->third_spoke == nullptr)
    return nullptr;
  // 1-2. The whole star counts as resolved.
  s->resolve_directly();
  for (ZRV2_d_node* spoke : {s->first_spoke, s->second_spoke, s->third_spoke}) spoke->mark_resolved_in_list();
  // 3. This spoke's link at the star, the third spoke's outer link and the image's outer link.
  if (ZRV2_h_node* const at_star = second_link()) at_star->deactivate();
  if (ZRV2_h_node* const third = s->third_spoke->first_link()) third->deactivate();
  // The second spoke is answered by the first; the first and the third are both answered by the
  // second.
  ZRV2_d_node* const image_spoke = this == s->second_spoke ? s->first_spoke : s->second_spoke;
  ZRV2_h_node* const image_link = image_spoke->first_link();
  // By now the star is resolved and its spokes set aside, so null from here, unlike null from the
  // check at the top, does not mean that nothing happened.
  if (image_link == nullptr) return nullptr;
  image_link->deactivate();
  // 4. The list of that last link and its owner.
  if (other != nullptr) *other = image_link->owner_node();
  return image_link->link_list();
}

// ---- the node-model operations that dispatch to spokes ----

ZRV2_h_node* ZRV2_d_node::link_at(ZRV2_g_node* g) const {
  if (g == nullptr) return nullptr;
  ZRV2_h_node* const first = first_link();
  // If both ends lie on the same node, the first link is the one given.
  if (first != nullptr && first->owner_node() == g) return first;
  ZRV2_h_node* const second = second_link();
  if (second != nullptr && second->owner_node() == g) return second;
  return nullptr;
}

void ZRV2_d_node::mark_resolved_in_list() {
  // These three statuses are kept, so a constraint released as PRUNED does not turn into a
  // RESOLVED one when it is consumed later.
  if (status != PRUNED && status != REDUNDANT && status != BETWEEN_FIXED) set_status(RESOLVED, 0);
  ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list);
  if (system == nullptr) return;
  // Only the two working lists have a set-aside counterpart here; a constraint in some other list,
  // such as one already set aside, keeps its place.
  if (owner_list == &system->internal_d_list) move_to_list(&system->set_aside_internal_d_list, nullptr);
  else if (owner_list == &system->d_list) move_to_list(&system->set_aside_d_list, nullptr);
}

ZRV2_node_list* ZRV2_d_node::unlink_end(ZRV2_g_node* g, ZRV2_g_node** other) {
  if (other != nullptr) *other = nullptr;
  ZRV2_h_node* const at_g = link_at(g);
  // A node that is not an end of this constraint leaves here, before any status or list has
  // changed.
  if (at_g == nullptr || at_g->partner == nullptr) return nullptr;
  mark_resolved_in_list();
  ZRV2_h_node* const far = at_g->partner;
  // Only the far link is switched off. The far geometry and its link list go back to the caller,
  // who can then look at that geometry again with one active link fewer.
  far->deactivate();
  if (other != nullptr) *other = far->owner_node();
  return far->link_list();
}
