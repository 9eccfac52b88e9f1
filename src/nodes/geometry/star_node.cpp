/*
 * Keeps the spoke pointers, part mask and resolution steps of a node that ties three geometries
 * together through three constraints. The end geometries are read through the spokes on every call
 * and not stored, so a dropped spoke takes its end with it. The reductions clear bits of
 * star_state and lower the spokes' equation counts, or release the spokes. find_resolution_method
 * offers a method only once the star's own list has no active link; the resolve functions do not
 * test that themselves, but between them set the status, number the node and re-queue the solving
 * nodes at the far ends.
 */
#include "nodes/geometry/star_node.h"

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

// The base node gets no geometry object, and a null system or context is accepted. The class id of
// -1 keeps the star out of tests that ask for a positive class, such as other_end_by_class. The
// context is told that a star now exists; nothing here takes that mark back.
ZRV2_star_node::ZRV2_star_node(ZRV2_node_list* list, ZRV2_idimension_system* system, ZRV2_manager_globals* context,
                               int initial_state)
    : ZRV2_g_node(nullptr, list, kGKindStarNode, system != nullptr ? &system->statistics : nullptr, context, 0, 0, 0,
                  0) {
  freedom_count = 0;
  identity_class = -1;
  star_state = initial_state;
  if (context != nullptr) context->star_spokes_made = true;
}

ZRV2_star_node::~ZRV2_star_node() = default;

// Only stores the pointers: star_state and the spokes' links stay as they are.
void ZRV2_star_node::set_spokes(ZRV2_d_node* first, ZRV2_d_node* second, ZRV2_d_node* third) {
  first_spoke = first;
  second_spoke = second;
  third_spoke = third;
}

void ZRV2_star_node::drop_spoke(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return;
  // No early exit, so a constraint held in more than one slot is cleared from each of them.
  for (ZRV2_d_node** slot : {&first_spoke, &second_spoke, &third_spoke})
    if (*slot == spoke) *slot = nullptr;
}

ZRV2_g_node* ZRV2_star_node::spoke_end(ZRV2_d_node* spoke) {
  return spoke != nullptr ? spoke->first_end_node() : nullptr;
}

// The third end is not looked at. The answer can also be null for a matching node, when the
// opposite spoke has been dropped.
ZRV2_g_node* ZRV2_star_node::other_end(ZRV2_g_node* node) const {
  if (node == nullptr) return nullptr;
  ZRV2_g_node* const a = first_end();
  ZRV2_g_node* const b = second_end();
  if (node == a) return b;
  if (node == b) return a;
  return nullptr;
}

ZRV2_d_node* ZRV2_star_node::other_spoke(ZRV2_d_node* spoke) const {
  if (spoke == nullptr) return nullptr;
  if (spoke == first_spoke) return second_spoke;
  if (spoke == second_spoke) return first_spoke;
  return nullptr;
}

ZRV2_g_node* ZRV2_star_node::other_end_by_class(ZRV2_g_node* node) const {
  if (node == nullptr) return nullptr;
  ZRV2_g_node* const a = first_end();
  ZRV2_g_node* const b = second_end();
  // Without the test for a positive class, two unclassified nodes with the same id would count as
  // a match. With classes 7 and 9 at the ends, a node of class 9 gives the first end; if both ends
  // had class 7, a node of class 7 would give the second.
  if (a != nullptr && a->identity_class > 0 && a->identity_class == node->identity_class) return b;
  if (b != nullptr && b->identity_class > 0 && b->identity_class == node->identity_class) return a;
  return nullptr;
}

// A spoke that lacks one of its links counts as inactive too.
int ZRV2_star_node::all_spokes_active() const {
  for (ZRV2_d_node* spoke : {first_spoke, second_spoke, third_spoke}) {
    if (spoke == nullptr) return 0;
    ZRV2_h_node* const a = spoke->first_link();
    ZRV2_h_node* const b = spoke->second_link();
    if (a == nullptr || b == nullptr || !a->is_active() || !b->is_active()) return 0;
  }
  return 1;
}

int ZRV2_star_node::release_spokes(int status_code) {
  ZRV2_d_node* const spokes[3] = {first_spoke, second_spoke, third_spoke};
  // What each spoke was before: a refused release puts back exactly this (a spoke released earlier
  // stays released and inactive, a held one keeps its status).
  struct Former {
    int status = 0;
    bool first_active = false;
    bool second_active = false;
  } former[3];
  // Everything is recorded before the first release, since releasing a spoke may change the values
  // read here.
  for (int i = 0; i < 3; ++i) {
    if (spokes[i] == nullptr) continue;
    ZRV2_h_node* const a = spokes[i]->first_link();
    ZRV2_h_node* const b = spokes[i]->second_link();
    former[i] = {spokes[i]->status, a != nullptr && a->is_active(), b != nullptr && b->is_active()};
  }
  for (int i = 0; i < 3; ++i) {
    // The node model's release, not the spoke's override (which would come back here).
    if (spokes[i] != nullptr && spokes[i]->ZRV2_d_node::release_with_status(status_code) != 0) continue;
    // A missing spoke lands here as well and counts as a refusal. The loop includes spoke i
    // itself, which may be half changed. If the second spoke refuses, spokes 0 and 1 are restored
    // and the third was never touched.
    for (int j = 0; j <= i; ++j) {
      if (spokes[j] == nullptr) continue;
      spokes[j]->set_status(former[j].status, 0);
      ZRV2_h_node* const a = spokes[j]->first_link();
      ZRV2_h_node* const b = spokes[j]->second_link();
      // Activity is put back after the status, link by link, because the two links of a spoke may
      // have differed before.
      if (a != nullptr) former[j].first_active ? a->activate() : a->deactivate();
      if (b != nullptr) former[j].second_active ? b->activate() : b->deactivate();
    }
    return 0;
  }
  star_state = 0;
  return 1;
}

// Each spoke is lowered by itself: with n = 2, counts of 3, 1 and 0 become 1, 0 and 0. Missing
// spokes are skipped.
void ZRV2_star_node::lower_counts(int n) {
  zrv2_lower_equation_count(first_spoke, n);
  zrv2_lower_equation_count(second_spoke, n);
  zrv2_lower_equation_count(third_spoke, n);
}

// In states 1 and 0 there is no directional bit to clear, so the counts stay untouched.
int ZRV2_star_node::reduce_once() {
  if (star_state == 3) {
    star_state = 1;
  } else if (star_state == 2) {
    release_spokes(PRUNED);
  } else {
    return 0;
  }
  lower_counts(1);
  return 1;
}

// The mirror of reduce_once for bit 1: state 3 keeps its directional bit and becomes 2, while
// states 2 and 0 answer 0 with the counts unchanged.
int ZRV2_star_node::drop_positional_part(int n) {
  if (star_state == 3) {
    star_state = 2;
  } else if (star_state == 1) {
    release_spokes(PRUNED);
  } else {
    return 0;
  }
  lower_counts(n);
  return 1;
}

int ZRV2_star_node::reduce_by_end_kind() {
  ZRV2_g_node* const end = first_end();
  const int k = end != nullptr ? end->kind() : -1;
  switch (k) {
    case kGKindPoint:
    case kGKindCircle:
      // For points and circles the positional bit decides for the whole star: state 3 goes
      // straight to release without passing through 2, and lower_counts is not called. State 2
      // answers 0.
      if (in_state_1_or_3() == 0) return 0;
      release_spokes(PRUNED);
      return 1;
    case kGKindLine:
      return drop_positional_part(1);
    case kGKindEllipse:
      return drop_positional_part(2);
    default:
      return 0;
  }
}

int ZRV2_star_node::state_test() {
  ZRV2_g_node* const end = first_end();
  const int k = end != nullptr ? end->kind() : -1;
  // An answer of 1 therefore means either a kind left alone, a missing first end included, or a
  // part just removed; 0 means that no positional part was left.
  if (k < 0 || (k > kGKindEllipse && k != kGKindFixedRadiusCircle)) return 1;
  return drop_positional_part(k == kGKindEllipse ? 2 : 1);
}

int ZRV2_star_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  // A star without a link list counts as having no active links. The input stack and the
  // look-ahead argument have no influence on the answer.
  if (end_links != nullptr && end_links->active_count > 0) return 0;
  resolution_method = 4;
  if (node_out != nullptr) *node_out = this;
  return 4;
}

// Only asks for a method, which stores it in resolution_method; the status is not set here.
int ZRV2_star_node::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int) {
  return find_resolution_method(node_out, nullptr, look_ahead) != 0 ? 3 : -1;
}

int ZRV2_star_node::evaluate_constraints(evaluate_record& record) {
  if (record.reserved != 0) return 1;
  return evaluate_constraints();
}

int ZRV2_star_node::evaluate_constraints() {
  mark_under_defined();
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_g_node* const far = far_node(link)) lower_mode_level(zrv2_change_code_for_mode(far));
  });
  return 1;
}

// The first refusal ends the walk, and a missing end or spoke is a refusal, so a star that lost a
// spoke never reaches the base step.
int ZRV2_star_node::visit_for_rigid_collection(ZRV2_lc_collection_context& context) {
  for (ZRV2_g_node* end : {first_end(), second_end(), third_end()})
    if (end == nullptr || end->visit_for_rigid_collection(context) == 0) return 0;
  for (ZRV2_d_node* spoke : {first_spoke, second_spoke, third_spoke})
    if (spoke == nullptr || spoke->collect_rigid_member(context) == 0) return 0;
  return ZRV2_g_node::visit_for_rigid_collection(context);
}

// Star records are made by the symmetric-pair and symmetric-pattern records.
void* ZRV2_star_node::create_foa_data(ZRV2_foa_processor*) {
  foa_data = nullptr;
  return nullptr;
}

void ZRV2_star_node::resolve_in_list(ZRV2_node_list* list) {
  set_status(RESOLVED, 0);
  ZRV2_idimension_system* const system = dimension_system();
  // With neither a list nor a system the node stays in the list it is in, and without a system it
  // gets no number.
  if (list == nullptr && system != nullptr) list = &system->resolved_list;
  if (system != nullptr) resolve_index = system->take_resolution_number();
  if (list != nullptr) move_to_list(list, nullptr);
}

void ZRV2_star_node::resolve_spokes() {
  // The reference solving node is fixed before the walk, so each spoke is compared with the same
  // one. The last link is taken whether or not it is active.
  ZRV2_node* const last = end_links != nullptr ? end_links->tail() : nullptr;
  ZRV2_h_node* const last_link = static_cast<ZRV2_h_node*>(last);
  ZRV2_g_node* const last_geometry = last_link != nullptr ? far_node(last_link) : nullptr;
  ZRV2_g_node* const solving = last_geometry != nullptr ? last_geometry->outer_node() : nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const spoke = constraint_of(link);
    if (spoke == nullptr) return;
    spoke->set_status(RESOLVED, 0);
    ZRV2_h_node* const outer = spoke->first_link();
    ZRV2_g_node* const outer_geometry = outer != nullptr ? outer->owner_node() : nullptr;
    // The link switched off is the spoke's first, at the outer geometry, not the one in the star's
    // list. An outer link with no owner is switched off too.
    if (outer != nullptr && (outer_geometry == nullptr || outer_geometry->outer_node() != solving)) outer->deactivate();
  });
}

// The star is resolved before its partners are queued, so they find it already settled. Inactive
// links wake nobody.
void ZRV2_star_node::resolve_and_requeue(ZRV2_node_list* queue) {
  resolve_in_list(nullptr);
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const solving = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
    if (solving != nullptr) solving->requeue_for_resolution(queue);
  });
}

// Unlike resolve_and_requeue, this walks inactive links too. Without a subdiagram the star is
// resolved and each solving node found is queued.
void ZRV2_star_node::resolve_after_subdiagram(ZRV2_subdiagram* subdiagram, ZRV2_node_list* queue) {
  if (subdiagram == nullptr || subdiagram->contains_g_node(this, 0, 1) == 0) resolve_in_list(nullptr);
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const solving = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
    if (solving == nullptr) return;
    if (subdiagram != nullptr && subdiagram->contains_g_node(solving, 0, 1) != 0) return;
    solving->requeue_for_resolution(queue);
  });
}

void zrv2_lower_equation_count(ZRV2_d_node* constraint, int n) {
  // A spoke keeps at least no equations: lowering a star twice (its direction part, then its
  // position part) never leaves a negative count behind for the balance to add.
  if (constraint != nullptr)
    constraint->equation_count_ = constraint->equation_count_ > n ? constraint->equation_count_ - n : 0;
}

ZRV2_star_node* zrv2_as_star(ZRV2_g_node* node) {
  // The cast has no run-time check, so as_star_node must answer non-null only for objects that
  // really are stars.
  return node != nullptr ? static_cast<ZRV2_star_node*>(node->as_star_node()) : nullptr;
}

// Does not re-queue neighbours. Without a system only the status and the flag change; the flag is
// added to those already set.
void ZRV2_g_node::resolve_directly() {
  set_status(RESOLVED, 0);
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr) {
    move_to_list(&system->resolved_list, nullptr);
    resolve_index = system->take_resolution_number();
  }
  flags |= kResolvedDirectly;
}

int zrv2_resolve_without_placement(ZRV2_g_node* node, ZRV2_node_list* resolved, ZRV2_node_list* unknown) {
  if (node == nullptr) return 0;
  node->set_status(RESOLVED, 0);
  node->mark_dimensions_resolved();
  ZRV2_idimension_system* const system = node->dimension_system();
  if (resolved == nullptr && system != nullptr) resolved = &system->resolved_list;
  if (resolved != nullptr) node->move_to_list(resolved, nullptr);
  if (system != nullptr) node->resolve_index = system->take_resolution_number();
  // Comes last so that the neighbours are updated when the node already has its status, list and
  // number.
  node->update_neighbours(unknown);
  return 1;
}
