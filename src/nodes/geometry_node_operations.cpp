// Base answers of the geometry node's operations that the node itself settles: identity and
// serial number, statuses and their saved copies, fixity and freedoms, the attached-node array and
// the forwarding of geometry operations.

#include <cstdint>
#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "graph/rigid_motion.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/v_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/resolved_leave_count.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kStatusBetweenFixed = 4;
constexpr int kStatusBetweenSetMembers = 5;
constexpr int kStatusNotChanged = 9;
constexpr int kStatusPruned = 13;
constexpr int kStatusRedundant = 14;
// Rank of the NOT_CONSISTENT group in the geometry precedence: a later report of it wins.
constexpr int kNotConsistentRank = 4;
// Solve-statistics entry counted by add_flagged_statistic.
constexpr int kFlaggedStatisticEntry = 19;
constexpr std::uint32_t kFlagCounted = 1u << 15;

// Runs `step` on every parameter node of a help-point list (the next member read first).
template <class Step>
void for_each_help_point(ZRV2_p_node_list* list, Step step) {
  // The list is a ring, and coming back round to the head is the only way the loop ends, so a step
  // may unlink the node it is given but must leave the head linked. A null or empty list runs no
  // step.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    step(static_cast<ZRV2_p_node*>(n));
    n = next;
  } while (n != head);
}

}  // namespace

// ---- Plain accessors ----

ZRV2_solve_state* ZRV2_g_node::solve_state() const {
  // The pointer leads into global_data, so it must not be kept across move_to_list, which can
  // point the node at another system's counts. Null means the node has no counts yet.
  return global_data != nullptr ? &global_data->solve_state : nullptr;
}

void* ZRV2_g_node::application_pointer() const {
  return geometry != nullptr ? geometry->application_handle() : nullptr;
}

int ZRV2_g_node::derive_public_status() const { return zrv2_derive_g_status(fixity, status); }

int ZRV2_g_node::change_state() const {
  const ZRV2_solve_state* state = solve_state();
  // mark_geometry_unchanged writes through the same phase-to-slot mapping, so the two must change
  // together or a mark would land in a slot that is not read back for that phase.
  return change_states[ZRV2_geometry::phase_record_index(zrv2_solve_phase(state))];
}

void ZRV2_g_node::set_value_state(int state, double value) {
  // The record is made on the first call and overwritten by later ones. The node owns it until
  // finish_erase deletes it.
  if (value_state == nullptr) value_state = new zrv2_value_state;
  value_state->state = state;
  value_state->value = value;
}

ZRV2_g_node* ZRV2_g_node::attached_node(int index) const {
  return dependencies != nullptr ? dependencies->attached_at(index) : nullptr;
}

// Creates the set on first need, so the callers that only read test dependencies for null instead
// and do not allocate. The reference dies with the set, which begin_erase deletes.
zrv2_pointer_set& ZRV2_g_node::ensure_dependencies() {
  if (dependencies == nullptr) dependencies = new zrv2_pointer_set;
  return *dependencies;
}

// ---- ZRV2_node ----

void ZRV2_g_node::set_status(int value, int /*flag*/) {
  // These four codes are dropped without a trace: with status at 9, a call with 13 leaves 9 and
  // notes no write. A caller that needs to know whether its value was taken has to read status
  // afterwards.
  switch (value) {
    case kStatusBetweenFixed:
    case kStatusBetweenSetMembers:
    case kStatusPruned:
    case kStatusRedundant:
      return;
    default:
      // The write is noted while status still holds the old value, so this has to stay ahead of
      // the assignment.
      zrv2_note_status_write(status, value);
      status = value;
  }
}

int ZRV2_g_node::get_id() const {
  if (geometry == nullptr) return 0;
  // An internal kind has a number only when it is a variable; for the others 0 means that there is
  // none. set_id refuses under the same test, and the two must stay in step.
  if (zrv2_is_internal_kind(kind()) && is_variable() == nullptr) return 0;
  return geometry->sequence_number();
}

int ZRV2_g_node::set_id(int id) {
  if (geometry == nullptr || (zrv2_is_internal_kind(kind()) && is_variable() == nullptr)) return 0;
  geometry->set_sequence_number(id);
  return 1;
}

// ---- ZRV2_s_node ----

ZRV2_node_list* ZRV2_g_node::help_point_list() { return reinterpret_cast<ZRV2_node_list*>(help_points); }

bool ZRV2_g_node::save_status() {
  // Both saved slots receive the same values, so a swap with either one brings back this public
  // state until that slot is written again.
  public_status_saved_1 = public_status_saved_2 = public_status;
  underdefined_flags_saved_1 = underdefined_flags_saved_2 = underdefined_flags;
  return ZRV2_s_node::save_status();
}

int ZRV2_g_node::commit_status(int write_snapshot) {
  const int result = ZRV2_s_node::commit_status(write_snapshot);
  // The help points follow the node's own commit, and their results are dropped: the caller sees
  // the node's result alone.
  for_each_help_point(help_points, [write_snapshot](ZRV2_p_node* p) { p->commit_status(write_snapshot); });
  return result;
}

// ---- Identity, owner and solution choice ----

bool ZRV2_g_node::is_internal() {
  // One owner of either sort is enough to make the node not internal, and a missing geometry
  // counts as internal. Erasure therefore asks this before it deletes the geometry.
  return geometry == nullptr || (!geometry->has_application_owner() && !geometry->has_profile_owner());
}

// Narrower than is_internal: geometry with a profile owner alone is not internal, yet still
// answers true here.
bool ZRV2_g_node::is_not_application_geometry() { return geometry == nullptr || !geometry->has_application_owner(); }

void ZRV2_g_node::flip_solution_choice() {
  // Exchanges choices 1 and 2: 1 gives (0 ^ 1) + 1 = 2, and 2 gives (1 ^ 1) + 1 = 1. Any other
  // value, such as the 0 left by reset_for_evaluation, stays.
  if (solution_choice == 1 || solution_choice == 2) solution_choice = ((solution_choice - 1) ^ 1) + 1;
}

void ZRV2_g_node::notify_erased() {
  // Owners and handles are read from the geometry, so finish_erase has to call this before it
  // deletes that object.
  if (geometry == nullptr) return;
  ZRV2_g_node* representative = get_representative();
  // A geometry with both owners is told to both, the profile component first.
  if (geometry->has_profile_owner() && context != nullptr && context->provider != nullptr)
    context->provider->node_erased(ZRV_G_NODE, representative, geometry->profile_handle());
  if (geometry->has_application_owner())
    ZRV_erased_node(ZRV_G_NODE, representative, geometry->application_handle(), context);
}

// ---- Statuses ----

int ZRV2_g_node::merge_public_status(int value) {
  // A held node overrides the caller's value with its own fixed or frozen status before the ranks
  // are compared. Internal kinds skip this, whatever their fixity says.
  if (!zrv2_is_internal_kind(kind())) {
    if (fixity == kFixityFixed) value = G_FIXED;
    else if (fixity == kFixityFrozen) value = G_FROZEN;
  }
  const int given_rank = zrv2_g_status_precedence(value);
  const int current_rank = zrv2_g_status_precedence(public_status);
  // The lower rank wins. With the current rank at 4, a report of rank 5 is ignored, one of rank 3
  // replaces it, and so does another of rank 4; at other ranks a tie keeps the present status.
  if (given_rank < current_rank || (given_rank == kNotConsistentRank && current_rank == kNotConsistentRank))
    public_status = value;
  // This is the rank of the value after the fixity override, whether or not it was stored.
  return given_rank;
}

void ZRV2_g_node::mark_changed(int flag) {
  if (flag != 0 && is_fixed_or_frozen() == 0) reset_current_transform(1);
  // Status is only ever lowered here: 12 becomes 9, while 3 stays 3.
  if (status > kStatusNotChanged) set_status(kStatusNotChanged, 0);
  if (r_links == nullptr) return;
  ZRV2_node* link = r_links->head;
  // The active links stand at the front of the list, so the count ends the walk before the
  // inactive ones; the null test covers a list shorter than its count.
  for (int i = 0; i < r_links->active_count && link != nullptr; ++i, link = link->next) {
    ZRV2_v_node* r_node = static_cast<ZRV2_ap_node*>(link)->node();
    if (r_node != nullptr) r_node->lower_status(kStatusNotChanged);
  }
}

void ZRV2_g_node::swap_saved_state_1() {
  // The exchange goes through set_status so that the write is noted, and equal values skip it.
  // With status 9 and a saved 3, the node ends at 3 and the slot holds 9.
  if (status != saved_status) {
    const int old = status;
    set_status(saved_status, 0);
    saved_status = old;
  }
  std::swap(public_status, public_status_saved_1);
  std::swap(underdefined_flags, underdefined_flags_saved_1);
  for_each_help_point(help_points, [](ZRV2_p_node* p) { p->swap_saved_state_1(); });
}

void ZRV2_g_node::swap_saved_state_2() {
  // Works on the second slot alone; the first keeps its values, so the two baselines can be
  // swapped in independently.
  if (status != saved_status_2) {
    const int old = status;
    set_status(saved_status_2, 0);
    saved_status_2 = old;
  }
  std::swap(public_status, public_status_saved_2);
  std::swap(underdefined_flags, underdefined_flags_saved_2);
  for_each_help_point(help_points, [](ZRV2_p_node* p) { p->swap_saved_state_2(); });
}

void ZRV2_g_node::save_state_1() {
  // Only the first slot is refreshed. The second keeps its older baseline, which
  // report_status_change can still compare against.
  saved_status = status;
  public_status_saved_1 = public_status;
  underdefined_flags_saved_1 = underdefined_flags;
  for_each_help_point(help_points, [](ZRV2_p_node* p) { p->save_status_1(); });
}

void ZRV2_g_node::set_status_keep(int value) { set_status(value, 0); }

void ZRV2_g_node::add_flagged_statistic(int /*index*/) {
  // reset_for_evaluation keeps only bit 19 of the flags, so the counted bit has to be set again in
  // each evaluation for the node to be counted.
  if (context != nullptr && !is_internal() && (flags & kFlagCounted) != 0)
    context->add_statistic(kFlaggedStatisticEntry, 1.0);
}

// ---- Fixity and freedoms ----

int ZRV2_g_node::dof_class() {
  // A kind missing from these cases, points and circles among them, falls to class 0, so a new
  // kind with a direction or shape of its own has to be considered here.
  switch (kind()) {
    case kGKindLine:
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindLinearPattern:
    case kGKindRelativeTransform:
      return 1;
    case kGKindPatt2d:
      return 2;
    default:
      return 0;
  }
}

// Reads the node's own fixity only; being held by a set is found by is_fixed_or_frozen.
bool ZRV2_g_node::is_fixed() { return fixity == kFixityFixed && !zrv2_is_internal_kind(kind()); }

int ZRV2_g_node::freedom_split(int* open_freedoms) {
  // A held node returns its rigid freedoms with none open; a free one returns 0 and hands out
  // freedom_count unchanged, which may be negative.
  if (!zrv2_is_internal_kind(kind()) && fixity != kFixityFree) {
    if (open_freedoms != nullptr) *open_freedoms = 0;
    return rigid_freedoms();
  }
  if (open_freedoms != nullptr) *open_freedoms = freedom_count;
  return 0;
}

int ZRV2_g_node::rigid_freedoms() { return zrv2_rigid_freedom_count(kind()); }

int ZRV2_g_node::is_fixed_or_frozen() {
  if (!zrv2_is_internal_kind(kind()) && (effective_fixity() != kFixityFree || is_fixed())) return 1;
  ZRV2_g_node* const set = containing_set(0);
  // A node with free fixity is still held when its set is, and the question climbs from set to
  // outer set until one is held or none is left.
  return set != nullptr && set != this && set->is_fixed_or_frozen() != 0 ? 1 : 0;
}

bool ZRV2_g_node::is_collectable() { return kind() != kGKindNotGeometry; }

// ---- Radius-node list, set membership, point-like test ----

ZRV2_hr_node_list* ZRV2_g_node::ensure_r_links() {
  if (r_links == nullptr) r_links = new ZRV2_hr_node_list(this);
  return r_links;
}

ZRV2_g_node* ZRV2_g_node::containing_set(int rigid_only) {
  ZRV2_node_list* const list = owner_list;
  // Each test guards a cast below: the list may be treated as a geometry list, and then as a set
  // member list with an owner, only after it has said that it is one.
  if (list == nullptr || !is_linked() || list->is_g_node_list() == 0) return nullptr;
  const auto* const g_list = static_cast<const ZRV2_g_node_list*>(list);
  if (g_list->is_set_member_list() == 0) return nullptr;
  ZRV2_g_node* const set = static_cast<const ZRV2_set_g_node_list*>(g_list)->owner;
  // With rigid_only, a set of another kind gives null; the search does not go on to the set around
  // it.
  if (set == nullptr || set == this || (rigid_only != 0 && set->kind() != kGKindSet)) return nullptr;
  return set;
}

ZRV2_g_node* ZRV2_g_node::outer_node() {
  // Climbs one level only: a member of a set inside another set gets the inner one.
  ZRV2_g_node* set = containing_set(0);
  return set != nullptr ? set : this;
}

bool ZRV2_g_node::is_point_like() {
  // A circle with freedom_count 3 and no attached equations is not point-like if it is not held.
  // One equation on its radius links leaves 3 - 1 = 2 and makes it point-like, as does a negative
  // count.
  switch (kind()) {
    case kGKindPoint:
      return true;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      // Only a circle whose radius is still free (three open freedoms, neither fixed nor frozen) is
      // not point-like.
      return !(freedom_count >= 0 && freedom_count - count_attached_dofs() == 3 && is_fixed_or_frozen() == 0);
    default:
      return false;
  }
}

// ---- Attached nodes ----

void ZRV2_g_node::add_attached_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  ensure_dependencies().add_attached(node);
}

void ZRV2_g_node::remove_attached_node(ZRV2_g_node* node) {
  if (dependencies != nullptr) dependencies->remove_attached(node);
}

// begin_erase calls this on each node attached to the dying one, so that no dependency set keeps a
// pointer to it.
void ZRV2_g_node::detach_node(ZRV2_g_node* node) { remove_attached_node(node); }

int ZRV2_g_node::count_attached_dofs() {
  if (r_links == nullptr) return 0;
  int total = 0;
  ZRV2_node* link = r_links->head;
  for (int i = 0; i < r_links->active_count && link != nullptr; ++i, link = link->next) {
    ZRV2_v_node* r_node = static_cast<ZRV2_ap_node*>(link)->node();
    // Adds up equations, not links: two active nodes with one and two equations give 3, and a link
    // without a node adds nothing.
    if (r_node != nullptr) total += r_node->equation_count();
  }
  return total;
}

int ZRV2_g_node::find_control_point_index(ZRV2_g_node* /*point*/, int* index) {
  // The base node has no control points. Writing -1 keeps a caller that ignores the 0 from using a
  // stale index.
  if (index != nullptr) *index = -1;
  return 0;
}

int ZRV2_g_node::get_child_index(ZRV2_g_node* /*child*/, int* index) {
  if (index != nullptr) *index = -1;
  return 0;
}

// ---- Geometry forwarding (internal kinds skip) ----

bool ZRV2_g_node::keeps_size() { return zrv2_node_keeps_size(this) != 0; }

void ZRV2_g_node::position_record(ZRV2_position_record& out, int n) { zrv2_node_position_record(this, out, n); }

void ZRV2_g_node::accumulate_transform(const ZRV2_transform_2d& transform) {
  if (zrv2_is_internal_kind(kind())) return;
  if (ZRV2_geometry* g = geometry_object()) g->apply_transform(transform, 0);
}

void ZRV2_g_node::copy_geometry_from(ZRV2_g_node* other) {
  // Only the receiving node's kind is tested; the source has to pass just the null test on its
  // geometry object.
  if (other == nullptr || zrv2_is_internal_kind(kind())) return;
  ZRV2_geometry* g = geometry_object();
  ZRV2_geometry* source = other->geometry_object();
  if (g != nullptr && source != nullptr) g->copy_position_from(*source);
}

void ZRV2_g_node::reset_geometry_transforms() {
  if (zrv2_is_internal_kind(kind())) return;
  if (ZRV2_geometry* g = geometry_object()) g->reset_transforms();
}

void ZRV2_g_node::discard_geometry_cache() {
  if (ZRV2_geometry* g = geometry_object()) g->clear_evaluation_cache();
}

void ZRV2_g_node::reset_current_transform(int keep) {
  if (ZRV2_geometry* g = geometry_object()) g->reset_current_transform(keep);
}

void ZRV2_g_node::mark_geometry_unchanged() {
  const ZRV2_solve_state* state = solve_state();
  // The same 2 that reset_for_evaluation puts in every slot, but written for the current phase
  // alone; other slots keep their state.
  change_states[ZRV2_geometry::phase_record_index(zrv2_solve_phase(state))] = 2;
}

void ZRV2_g_node::set_current_transform(const ZRV2_transform_2d& transform) {
  if (ZRV2_geometry* g = geometry_object()) g->set_current_transform(transform, 0);
}

// The perturbation at the node's own system counter (the secondary one while the system uses it)
// and unit factor; the counter advances when the node moves. 0 outside a system.
int ZRV2_g_node::jiggle() {
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return 0;
  ZRV2_cyclic_counter* const counter =
      system->use_secondary_counter != 0 ? system->secondary_jiggle_counter() : system->jiggle_counter();
  return counter != nullptr ? jiggle(*counter, 1.0) : 0;
}

int ZRV2_g_node::dispatch_transform_bias(double* bias) {
  // A variable asks the variable form of the query.
  if (is_variable() != nullptr) {
    auto* const variable = dynamic_cast<ZRV2_geometry_freedom*>(geometry);
    // When the cast fails, bias is left as the caller set it, so it means nothing without a look
    // at the returned code.
    return variable != nullptr ? zrv2_dispatch_v_transform_bias(variable, bias) : ZRV_TRANSFORM_BIAS_NONE;
  }
  ZRV2_geometry* g = geometry_object();
  return g != nullptr ? zrv2_dispatch_g_transform_bias(g, bias) : ZRV_TRANSFORM_BIAS_NONE;
}

bool ZRV2_g_node::cache_reset_to_initial() {
  ZRV2_geometry* g = geometry_object();
  // False covers a missing geometry object, an internal kind and a refusal by the geometry alike;
  // the two cache calls below answer in the same way.
  return g != nullptr && !zrv2_is_internal_kind(kind()) && g->cache_reset_to_initial();
}

bool ZRV2_g_node::cache_reset_to_captured() {
  ZRV2_geometry* g = geometry_object();
  return g != nullptr && !zrv2_is_internal_kind(kind()) && g->cache_reset_to_captured();
}

bool ZRV2_g_node::cache_restore_full() {
  ZRV2_geometry* g = geometry_object();
  return g != nullptr && !zrv2_is_internal_kind(kind()) && g->cache_restore_full();
}

// No member is touched here; the answer depends on the kind alone.
int ZRV2_g_node::update_set_members() { return zrv2_is_internal_kind(kind()) ? 1 : 0; }
