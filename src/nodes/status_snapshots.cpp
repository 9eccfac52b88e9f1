/*
 * Captures node statuses into entries and later writes them back in one of two ways. add_node
 * picks the entry type from the node's kind, and the entry's constructor copies the status fields
 * at that moment, so later changes to the node do not reach it. restore_all then fills the nodes'
 * saved copies, while reapply_all goes through set_status to change the current ones. Geometry,
 * value and parameter entries follow the same pattern and differ in the fields they carry and in
 * how the public status returns.
 */
#include "nodes/status_snapshots.h"

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/circle_inversion.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A missing set counts as a first set, so the base class is handed false.
bool second_of(const ZRV2_node_info_snapshot* set) { return set != nullptr && set->is_second_set != 0; }

// Null at either step, no node or no context, gives null instead of an address inside a context.
int* counter_of(ZRV2_g_node* node) {
  ZRV2_manager_globals* const context = node != nullptr ? node->context : nullptr;
  return context != nullptr ? &context->info_cache_counter : nullptr;
}

// A circle that is not solved commits its inversion state again (its constraints refresh their
// alignments), so that the restored statuses and the inversion bits agree.
void refresh_circle_after_restore(ZRV2_g_node* node) {
  const int kind = node->kind();
  if (kind != kGKindCircle && kind != kGKindFixedRadiusCircle) return;
  if (zrv2_is_solved_circle(node)) return;
  zrv2_commit_circle_inversion(node);
}

}  // namespace

// ---- geometry entries ----

ZRV2_g_node_info_cache::ZRV2_g_node_info_cache(ZRV2_g_node* node_, ZRV2_node_info_snapshot* set_, int*)
    : ZRV2_node_info_cache(node_, set_, second_of(set_), counter_of(node_)) {
  // With a null node the defaults from the class stay in place: statuses 0 and underdefined flags
  // -1.
  if (node_ == nullptr) return;
  public_status = node_->public_status;
  public_status_saved_2 = node_->public_status_saved_2;
  underdefined_flags = node_->underdefined_flags;
  underdefined_flags_saved_2 = node_->underdefined_flags_saved_2;
}

bool ZRV2_g_node_info_cache::restore_saved() {
  if (node == nullptr) return false;
  auto* const g = static_cast<ZRV2_g_node*>(node);
  // The current value taken at capture becomes the first saved copy, and the second copy returns
  // to its own place. A node captured with public status 5 and second copy 3 gets saved copies 5
  // and 3, whatever they became in between.
  g->saved_status = status;
  g->saved_status_2 = saved_status_2;
  g->public_status_saved_1 = public_status;
  g->public_status_saved_2 = public_status_saved_2;
  g->underdefined_flags_saved_1 = underdefined_flags;
  g->underdefined_flags_saved_2 = underdefined_flags_saved_2;
  // Comes last because the commit has to agree with the saved fields written above.
  refresh_circle_after_restore(g);
  return true;
}

bool ZRV2_g_node_info_cache::reapply() {
  if (node == nullptr) return false;
  auto* const g = static_cast<ZRV2_g_node*>(node);
  // Goes through the node's merge instead of an assignment, whereas the underdefined flags below
  // are simply overwritten.
  g->merge_public_status(public_status);
  g->underdefined_flags = underdefined_flags;
  g->set_status(status, 0);
  return true;
}

// ---- value entries ----

ZRV2_v_node_info_cache::ZRV2_v_node_info_cache(ZRV2_v_node* node_, ZRV2_node_info_snapshot* set_, int* context_data_)
    : ZRV2_node_info_cache(node_, set_, second_of(set_), context_data_) {
  if (node_ == nullptr) return;
  public_status = node_->public_status;
  saved_public_status_2 = node_->saved_public_status_2;
}

bool ZRV2_v_node_info_cache::restore_saved() {
  if (node == nullptr) return false;
  auto* const v = static_cast<ZRV2_v_node*>(node);
  v->saved_status = status;
  v->saved_status_2 = saved_status_2;
  v->saved_public_status = public_status;
  v->saved_public_status_2 = saved_public_status_2;
  return true;
}

bool ZRV2_v_node_info_cache::reapply() {
  if (node == nullptr) return false;
  auto* const v = static_cast<ZRV2_v_node*>(node);
  v->merge_public_status(public_status);
  v->set_status(status, 0);
  return true;
}

// ---- parameter entries ----

ZRV2_p_node_info_cache::ZRV2_p_node_info_cache(ZRV2_p_node* node_, ZRV2_node_info_snapshot* set_, int* context_data_)
    : ZRV2_node_info_cache(node_, set_, second_of(set_), context_data_) {
  if (node_ == nullptr) return;
  public_status = node_->public_status;
  public_status_saved_2 = node_->public_status_saved_2;
}

bool ZRV2_p_node_info_cache::restore_saved() {
  if (node == nullptr) return false;
  auto* const p = static_cast<ZRV2_p_node*>(node);
  p->saved_status = status;
  p->saved_status_2 = saved_status_2;
  p->public_status_saved_1 = public_status;
  p->public_status_saved_2 = public_status_saved_2;
  return true;
}

bool ZRV2_p_node_info_cache::reapply() {
  if (node == nullptr) return false;
  auto* const p = static_cast<ZRV2_p_node*>(node);
  // A plain assignment, unlike the merge in the geometry and value entries: whatever public status
  // the parameter holds now is lost.
  p->public_status = public_status;
  p->set_status(status, 0);
  return true;
}

// ---- the set ----

ZRV2_node_info_snapshot::ZRV2_node_info_snapshot(bool second_set) : is_second_set(second_set ? 1 : 0), entries(7) {}

ZRV2_node_info_snapshot::~ZRV2_node_info_snapshot() {
  // The array holds bare pointers, so the entries are deleted while it can still name them.
  for (int i = 0; i < entries.size(); ++i) delete entry(i);
  entries.clear();
}

bool ZRV2_node_info_snapshot::add_node(ZRV2_s_node* node, int* context_data) {
  if (node == nullptr) return false;
  if (const ZRV2_snapshot_link* link = node->snapshot_link) {
    // A node may have one entry in a first set and another in a second set; only the slot matching
    // this set's kind blocks the addition.
    if ((is_second_set != 0 ? link->second : link->first) != nullptr) return false;
  }
  // Room first, so that a failed allocation leaves no entry hooked into the node.
  entries.reserve(1);
  ZRV2_node_info_cache* made = nullptr;
  if (node->is_geometry_node()) made = new ZRV2_g_node_info_cache(static_cast<ZRV2_g_node*>(node), this, context_data);
  else if (node->is_v_node()) made = new ZRV2_v_node_info_cache(static_cast<ZRV2_v_node*>(node), this, context_data);
  else if (node->is_p_node()) made = new ZRV2_p_node_info_cache(static_cast<ZRV2_p_node*>(node), this, context_data);
  else return false;
  // A node of no known kind has already returned, so no null entry gets in here; the loops below
  // read e->node without testing e.
  entries.push_back(made);
  return true;
}

bool ZRV2_node_info_snapshot::restore_all() {
  bool all = true;
  for (int i = 0; i < entries.size(); ++i) {
    ZRV2_node_info_cache* const e = entry(i);
    if (e->node == nullptr) {
      all = false;
      continue;
    }
    // The call stands left of && so that it still runs once all is false; the other way round, one
    // dead node would leave the later ones unrestored. An empty set answers true.
    all = e->restore_saved() && all;
  }
  return all;
}

bool ZRV2_node_info_snapshot::reapply_all() {
  bool all = true;
  for (int i = 0; i < entries.size(); ++i) {
    ZRV2_node_info_cache* const e = entry(i);
    if (e->node == nullptr) {
      all = false;
      continue;
    }
    // Same operand order as in restore_all, for the same reason.
    all = e->reapply() && all;
  }
  return all;
}
