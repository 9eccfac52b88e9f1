// The geometry node's life after construction: moves between lists (and systems), the per-evaluation
// reset and release of working data, status copies and reports, the internal-geometry rule step,
// and erasure with everything that hangs on the node, in a fixed order.

#include <utility>

#include "resolve/offset_family_requeue.h"
#include "evaluate/copy_array.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/memo_cast.h"
#include "evaluate/dimension_system.h"
#include "evaluate/erase_reference_scope.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/copy_refresh_sweep.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_collections.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "resolve/support_record.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/ds_builder.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kMoveTimerLevel = 3;
constexpr std::uint32_t kFlagKeptByReset = 1u << 19;
constexpr std::uint32_t kFlagsClearedByRule = (1u << 2) | (1u << 12);
// Set while the node is being torn down: a nested erase of the same node does nothing.
constexpr std::uint32_t kFlagBeingErased = 1u << 30;

// Erases every link left in an end-link list, then the list. The constraints owning the links
// normally take them away first; whatever is left would otherwise leak with the list.
template <class L>
void delete_link_list(L*& list) {
  if (list == nullptr) return;
  while (list->head != nullptr) list->head->erase();
  delete list;
  list = nullptr;
}

}  // namespace

// ---- Moves ----

void ZRV2_g_node::move_to_list(ZRV2_node_list* list, ZRV2_node* before) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_g_node::move_to_list", kMoveTimerLevel, false);
  zrv2_note_offset_member_change(this);  // a set may take a parked offset in
  ZRV2_node::move_to_list(list, before);
  ZRV2_idimension_system* system = dimension_system();
  if (system != nullptr && &system->counts != global_data) global_data = &system->counts;
  ZRV2_solve_state* state = global_data != nullptr ? &global_data->solve_state : nullptr;
  if (geometry != nullptr && state != nullptr) geometry->solve_state = state;
  if (ZRV2_node_list* members = member_list(); members != nullptr && members->is_g_node_list() != 0) {
    static_cast<ZRV2_g_node_list*>(members)->for_each_flat([this, state](ZRV2_g_node* member) {
      member->global_data = global_data;
      if (member->geometry != nullptr && state != nullptr) member->geometry->solve_state = state;
    });
  }
}

void ZRV2_g_node::requeue_unless_resolved(ZRV2_node_list* list) {
  if (list == nullptr) return;
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr && owner_list == &system->resolved_list) return;
  move_to_list(list, nullptr);
}

// ---- Evaluation ----

void ZRV2_g_node::reset_for_evaluation(int) {
  // 1.
  if (!zrv2_is_internal_kind(kind())) {
    if (ZRV2_geometry* g = geometry_object()) {
      if (g->phase() != 0) g->reset_phase_record();
      g->free_move_transforms();
      g->update_limit_handler();
    }
  }
  // 2-5.
  for (std::int32_t& state : change_states) state = 2;
  saved_status = saved_status_2 = status;
  public_status_saved_1 = public_status_saved_2 = public_status;
  const bool held = fixity == kFixityFixed || fixity == kFixityFrozen;
  public_status = fixity == kFixityFixed ? G_FIXED : (fixity == kFixityFrozen ? G_FROZEN : G_UNKNOWN);
  underdefined_flags_saved_1 = underdefined_flags_saved_2 = underdefined_flags;
  underdefined_flags = held ? 0 : -1;
  // 6.
  set_status(UNRESOLVED, 0);
  // 7.
  resolution_method = 0;
  level = level_2 = -1;
  zrv2_free_support_record(this);
  solution_choice = 0;
  resolution_data = nullptr;
  zrv2_note_flag_clear(this, ~kFlagKeptByReset);
  flags &= kFlagKeptByReset;
  resolving_owner = nullptr;
  resolve_index = -1;
  cached_method_weight = 0.0;
  weight_2 = 0.0;
  orientation = -1;
  // The rule is owned here: dropping the pointer without freeing it would lose it.
  delete internal_geometry;
  internal_geometry = nullptr;
  zrv2_drop_ds_builder(this);
  delete[] clones;
  clones = nullptr;
  // 8-9.
  count_by_kind();
  update_help_points();
}

void ZRV2_g_node::release_working_data() {
  if (!zrv2_is_internal_kind(kind()))
    if (ZRV2_geometry* g = geometry_object()) g->free_move_transforms();
  if (is_internal()) {
    erase();
    return;
  }
  free_chain_list();
  delete[] linked_nodes;
  linked_nodes = nullptr;
  delete[] unresolved_members;
  unresolved_members = nullptr;
  resolving_owner = nullptr;
  delete internal_geometry;
  internal_geometry = nullptr;
  delete[] clones;
  clones = nullptr;
  zrv2_free_support_record(this);
  zrv2_drop_ds_builder(this);
  if (help_points != nullptr && help_points->head != nullptr) {
    ZRV2_node* const head = help_points->head;
    ZRV2_node* n = head;
    do {
      static_cast<ZRV2_p_node*>(n)->release_fixing();
      n = n->next;
    } while (n != nullptr && n != head);
  }
}

int ZRV2_g_node::apply_transform_records(int with_phase_switch) {
  if (internal_geometry != nullptr) {
    ZRV2_solve_state* const state = solve_state();
    if (with_phase_switch == 0) {
      internal_geometry->compute_geometry(geometry_object(), state, 0);
    } else if (ZRV2_idimension_system* const system = dimension_system();
               system != nullptr && system->evaluation_type == 0 && state != nullptr) {
      ZRV2_scoped_phase phase0(0, state, 1);
      internal_geometry->compute_geometry(geometry_object(), state, 0);
    }
  }
  if (fixity == kFixityFixed) {
    public_status = G_FIXED;
    underdefined_flags = 0;
  } else if (fixity == kFixityFrozen) {
    public_status = G_FROZEN;
    underdefined_flags = 0;
  } else {
    public_status = G_UNKNOWN;
    underdefined_flags = -1;
  }
  flags &= ~kFlagsClearedByRule;
  const int k = kind();
  if (k >= kGKindNumber && k <= kGKindStarNode) return k - kGKindNumber;
  if (k >= kGKindChain && k <= kGKindHxbLoopHubNode) return k - kGKindChain;
  return k + 3;
}

void ZRV2_g_node::report_status_change(int use_first_copy) {
  if (is_internal() || get_representative() != this) return;
  void* handle = application_pointer();
  const int saved_public = use_first_copy != 0 ? public_status_saved_1 : public_status_saved_2;
  const int saved_flags = use_first_copy != 0 ? underdefined_flags_saved_1 : underdefined_flags_saved_2;
  if (saved_public != public_status) ZRV_g_status(saved_public, public_status, handle, context);
  // The application sees under-defined words as flags only: "not analysed" (-1) goes out as 0 and
  // the kit's own bits above bit 19 are left out.
  if (saved_flags != underdefined_flags)
    ZRV_new_underdefined_status(zrv2_underdefined_bits(saved_flags), zrv2_underdefined_bits(underdefined_flags), handle,
                                context);
  zrv2_report_list_status_changes(help_points, use_first_copy);
}

int ZRV2_g_node::lower_public_status(int code) {
  const int code_rank = zrv2_g_status_precedence(code);
  const int current_rank = zrv2_g_status_precedence(public_status);
  const int not_consistent_rank = zrv2_g_status_precedence(G_NOT_CONSISTENT);
  if (code_rank < current_rank || (code_rank == not_consistent_rank && current_rank == not_consistent_rank))
    public_status = code;
  return code_rank;
}

// ---- Erase ----

namespace {

// Erasure in three parts around the offsets built on the node, so that a chain of offsets of
// offsets goes down on a work list instead of a call per offset.

// Steps 1-3: false when the node is being erased already; `internal` receives whether it is
// kit-made, read before anything goes.
bool begin_erase(ZRV2_g_node* g, bool& internal) {
  if ((g->flags & kFlagBeingErased) != 0) return false;
  g->flags |= kFlagBeingErased;
  ZRV2_copy_refresh_sweep::forget(g);
  internal = g->is_internal();
  // 1. The manager's erasing-node stack keeps the system from erasing it twice; the node's own
  // being-erased flag keeps nested erasures of an internal node from running twice.
  if (!internal)
    if (ZRV2_idimension_system* const system = g->dimension_system()) system->note_erasing_node(g);
  // 2. Dependencies. The constraints registered here are not read: an erased constraint of three
  // geometries stays registered with its third, and a teardown frees constraints before geometry.
  // A distance measured along this line forgets it when the system erases the line's constraints
  // (a line of another system is never taken as a reference).
  if (zrv2_pointer_set*& dependencies = g->dependencies; dependencies != nullptr) {
    dependencies->release_base_node(g);
    while (dependencies != nullptr && dependencies->attached_count > 0) {
      ZRV2_g_node* attached = dependencies->attached_at(0);
      dependencies->remove_attached(attached);
      if (attached != nullptr) {
        // The base link is cleared first: detaching may erase the attached node (a copy whose source
        // goes, a conic whose control point this is), and nothing of it is read afterwards.
        if (attached->dependencies != nullptr && attached->dependencies->base_node == g)
          attached->dependencies->base_node = nullptr;
        attached->detach_node(g);
      }
    }
    delete dependencies;
    dependencies = nullptr;
  }
  // 3. Constraints: each erased constraint takes its end links off both geometry nodes.
  while (g->end_links != nullptr && g->end_links->head != nullptr) {
    auto* link = static_cast<ZRV2_ap_node*>(g->end_links->head);
    if (ZRV2_v_node* constraint = link->node()) constraint->erase();
    // A constraint that left its link behind must not keep the loop going.
    if (g->end_links->head == link) link->erase();
  }
  if (g->end_links != nullptr) {
    while (g->end_links->head != nullptr) g->end_links->head->erase();
    g->discard_end_links();
  }
  return true;
}

// 4. The offset nodes built on `base` go with it, each with the offsets built on it, in the order a
// call per offset would take them: an offset's steps 1-3 before its own offsets, the rest of it
// after them. The nodes whose offsets are still going wait on a work list with their internal
// answers. Each offset takes its own reference out as it starts (as its erase does); a reference its
// node left behind goes too.
void erase_offsets_below(ZRV2_g_node* base);

// Steps 4 (the lists) to 16: the node is deleted.
void finish_erase(ZRV2_g_node* g, bool internal) {
  delete g->offset_refs;
  g->offset_refs = nullptr;
  delete g->copy_refs;
  g->copy_refs = nullptr;
  // 6. The help-point list. The parameter nodes kept for this node's end links went with their
  // constraints in step 3; a node left here serves a constraint whose link lies on a linked node,
  // which still stands, so it is erased while its constraint can still be read.
  while (g->help_points != nullptr && g->help_points->head != nullptr) g->help_points->head->erase();
  delete g->help_points;
  g->help_points = nullptr;
  // 7. Constraints of the system's application list that name the node as a further node; a
  // kit-made node too, so that no constraint keeps a pointer to a node that is gone.
  if (ZRV2_idimension_system* const system = g->dimension_system()) system->erase_constraints_of_geometry(g);
  // 8. One-geometry dimensions.
  while (g->r_links != nullptr && g->r_links->head != nullptr) {
    auto* link = static_cast<ZRV2_ap_node*>(g->r_links->head);
    // A renormalise node may take its whole radius freedom (and its other nodes) with it.
    if (ZRV2_v_node* node = link->node()) {
      if (ZRV2_r_node* r_node = node->to_r_node()) r_node->erase_for_geometry();
      else node->erase();
    }
    if (g->r_links->head == link) link->erase();
  }
  delete_link_list(g->r_links);
  // 9.
  delete[] g->linked_nodes;
  g->linked_nodes = nullptr;
  // 10.
  if (!internal && g->get_representative() == g) g->notify_erased();
  // 11.
  delete g->internal_geometry;
  g->internal_geometry = nullptr;
  // 12.
  if (g->geometry != nullptr && !zrv2_is_internal_kind(g->kind()))
    if (ZRV2_geometry* const object = g->geometry_object()) object->free_move_transforms();
  delete g->geometry;
  g->geometry = nullptr;
  // 13.
  zrv2_drop_ds_builder(g);
  zrv2_free_support_record(g);
  zrv2_forget_partition_copies(g);
  delete g->value_state;
  g->value_state = nullptr;
  delete[] g->clones;
  g->clones = nullptr;
  delete[] g->unresolved_members;
  g->unresolved_members = nullptr;
  // The chains this node belongs to forget it.
  while (g->chain_list != nullptr && g->chain_list[0] != nullptr) {
    ZRV2_g_node* const chain = g->chain_list[0];
    g->remove_chain(chain);
    if (auto* const c = dynamic_cast<ZRV2_chain_g_node*>(chain)) c->forget_node(g);
  }
  g->free_chain_list();
  // 14. The curve-function terms over this node: each equation drops its term.
  zrv2_erase_cf_links(g);
  // 15. The manager's geometry collections that hold the node are destroyed, so none keeps a
  // pointer to it. The node is still in its list here, so its system (and manager) can be found.
  if (ZRV2_idimension_system* const system = g->dimension_system())
    if (system->manager != nullptr && system->manager->diagnostic_collection != nullptr)
      system->manager->diagnostic_collection->forget_node(g);
  // 16.
  g->ZRV2_node::erase();
}

void erase_offsets_below(ZRV2_g_node* base) {
  if (base->offset_refs == nullptr || base->offset_refs->head == nullptr) return;
  // Each offset erased would sweep the system's constraint lists for constraints naming it beside
  // their end links; the scope gathers those names once for the whole chain.
  const ZRV2_erase_reference_scope releasing(base->dimension_system());
  struct opened {
    ZRV2_g_node* node;
    bool internal;
  };
  ZRV2_inline_vector<opened> open;
  open.push_back({base, false});
  while (!open.empty()) {
    ZRV2_g_node* const top = open.back().node;
    if (top->offset_refs == nullptr || top->offset_refs->head == nullptr) {
      const bool internal = open.back().internal;
      open.pop_back();
      if (top != base) finish_erase(top, internal);
      continue;
    }
    ZRV2_offset_ref_node* const ref = top->offset_refs->first();
    ZRV2_g_node* const offset = ref->offset_node;
    if (auto* const own = offset != nullptr ? zrv2_memo_cast<ZRV2_offset_g_node>(offset) : nullptr) {
      own->leave_base();
      bool internal = false;
      if (begin_erase(offset, internal)) open.push_back({offset, internal});
    } else if (offset != nullptr) {
      offset->erase();
    }
    if (top->offset_refs != nullptr && top->offset_refs->head == ref) ref->erase();
  }
}

}  // namespace

void ZRV2_g_node::erase() {
  bool internal = false;
  if (!begin_erase(this, internal)) return;
  erase_offsets_below(this);
  finish_erase(this, internal);
}
