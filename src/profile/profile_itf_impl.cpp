// Set-up, model building, constraint settings, node enquiries and the debug group of the profile
// entry interface. Every operation runs in the current-system scope of the owning handle (Bracket).

#include "profile/profile_itf_impl.h"

#include <memory>
#include <vector>

#include "debug/xmit_writer.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "graph/geometry_graph_algorithms.h"
#include "graph/geometry_predicates.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/timers.h"
#include "manager/choice_refresh.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/node_info_cache.h"
#include "nodes/status_snapshots.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/profile_itf_support.h"
#include "zrv/zrv.h"
#include "zrv/zrv_journal.h"

namespace {

// The timer of a cached-data update: the solver's kind ("ZRV2_timer <"), detail level 3.
constexpr int kTimerKindSolver = 1;
constexpr int kUpdateCacheTimerLevel = 3;

// Most operations answer with these two codes, so 0 means success. The enquiries further down
// answer with a value or a 0/1 truth instead, where 0 means no or nothing; check which kind a
// method is before testing its result.
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 2;

// Turns the sense round: the helpers report success as true, while callers of the interface get 0
// for success and 2 for failure.
int status_of(bool ok) { return ok ? kStatusOk : kStatusFailed; }

}  // namespace

// Reads the context through the manager at each call instead of keeping a copy, so manager must be
// set before any method that uses it.
ZRV2_manager_globals* ZRV2_profile_itf_impl::context() const { return manager->context; }

// Renumbers a kit phase as an internal one. The two orders differ in the middle: kit 2 becomes 5,
// and kit 3, 4 and 5 move down to 2, 3 and 4. Any other number, negative ones included, becomes 6.
int zrv2_profile_phase_from_kit(int kit_phase) {
  switch (kit_phase) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 5;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return 6;
  }
}

// Undoes zrv2_profile_phase_from_kit for kit phases 0 to 5: kit 2 goes to 5 and comes back as 2.
// Internal 6, which stands for every unlisted kit phase, comes back as -1, so the original number
// is lost. Unlisted internal phases share the result 0 with phase 0; 7 gives 0, for example. A
// change to one table needs the same change in the other.
int zrv2_profile_phase_to_kit(int phase) {
  switch (phase) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 2;
    case 6:
      return -1;
    default:
      return 0;
  }
}

// Passes 0 to 14 through and folds everything else into 15, so 14 stays 14 while 16 and -1 both
// become 15. The status enquiries below also answer 15 for a null node, so a caller cannot tell
// the two cases apart.
int zrv2_profile_internal_status(int status) { return status >= 0 && status <= 14 ? status : 15; }

// ---- Set-up and journal ----

int ZRV2_profile_itf_impl::set_provider(ZRV2_hxb_provider* provider) {
  // The bracket has to be a named local: it then lives to the end of the method and covers the
  // return expression too. An unnamed temporary would be destroyed before the next statement ran.
  ZRV2_profile_bracket bracket(manager);
  // Replaces whatever provider was set before. Null is stored like any other value.
  context()->provider = provider;
  return 0;
}

int ZRV2_profile_itf_impl::owner(ZRV_dimension_system** out) {
  ZRV2_profile_bracket bracket(manager);
  // A null out is accepted, and the call still answers 0.
  if (out != nullptr) *out = context()->owner;
  return 0;
}

int ZRV2_profile_itf_impl::resolutions(double* linear, double* angular) {
  ZRV2_profile_bracket bracket(manager);
  // Either output may be left out by passing null; the other one is still filled.
  if (linear != nullptr) *linear = context()->linear_resolution;
  if (angular != nullptr) *angular = context()->angular_resolution;
  return 0;
}

int ZRV2_profile_itf_impl::journal_registry(R8K_journal_registry** out) {
  ZRV2_profile_bracket bracket(manager);
  // The test asks journal(), while the value handed out is the journal_registry field. Without a
  // journal the answer is 1 and out keeps its old content, so the caller must look at the result
  // before using it.
  if (context()->journal() == nullptr) return 1;
  if (out != nullptr) *out = context()->journal_registry;
  return 0;
}

int ZRV2_profile_itf_impl::journal_by_name(const char* file_name, int options, int xmit_level) {
  ZRV2_profile_bracket bracket(manager);
  // The journal is opened for the manager's owner, not for the manager itself. The return value is
  // 0 whatever happens in the call, so it says nothing about whether the file could be opened.
  ZRV_journal_by_name(manager->owner, file_name, options, xmit_level);
  return 0;
}

int ZRV2_profile_itf_impl::journal_by_ptr(const ZRV_journal_stream* stream, int options, int xmit_level) {
  ZRV2_profile_bracket bracket(manager);
  ZRV_journal_by_ptr(manager->owner, stream, options, xmit_level);
  return 0;
}

// ---- Model building ----

int ZRV2_profile_itf_impl::add_offset_dimension(void* pointer, ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  // Out goes to the manager as it was given, without a null test here, unlike in add_d, add_d3 and
  // add_d4. The two loop dimension calls below work the same way.
  manager->add_offset_dimension(pointer, out);
  return 0;
}

int ZRV2_profile_itf_impl::add_d4(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third,
                                  ZRV2_g_node* fourth, ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_d_node* const made = manager->add_d4(pointer, first, second, third, fourth, kProfileOwned);
  // The result 0 does not prove that a constraint was made. What the manager returned is stored as
  // it is, so the caller has to examine out.
  if (out != nullptr) *out = made;
  return 0;
}

int ZRV2_profile_itf_impl::add_d3(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third,
                                  ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_d_node* const made = manager->add_d3(pointer, first, second, third, kProfileOwned);
  if (out != nullptr) *out = made;
  return 0;
}

int ZRV2_profile_itf_impl::add_d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  // kProfileOwned tells the manager that the pointer belongs to the profile side. All constraints,
  // geometries and equations added with a pointer through the add_d, add_g and add_inequality
  // groups carry this mark.
  ZRV2_d_node* const made = manager->add_d(pointer, first, second, kProfileOwned);
  if (out != nullptr) *out = made;
  return 0;
}

int ZRV2_profile_itf_impl::add_loop_length_dimension(void* pointer, ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  manager->add_loop_length_dimension(pointer, out);
  return 0;
}

int ZRV2_profile_itf_impl::add_loop_area_dimension(void* pointer, ZRV2_d_node** out) {
  ZRV2_profile_bracket bracket(manager);
  manager->add_loop_area_dimension(pointer, out);
  return 0;
}

int ZRV2_profile_itf_impl::application_dimension_value(void* dimension, double* value) {
  ZRV2_profile_bracket bracket(manager);
  // The cached checkers are dropped before the arguments are tested, so a call that fails has
  // dropped them as well.
  manager->discard_checkers();
  if (dimension == nullptr || value == nullptr) return kStatusFailed;
  *value = ZRV_dimension_value(dimension, context());
  return kStatusOk;
}

int ZRV2_profile_itf_impl::loop_dimension_value(ZRV2_d_node* loop, double* value, int /*flag*/) {
  ZRV2_profile_bracket bracket(manager);
  manager->discard_checkers();
  // The kind test has to come before the value is read: what follows treats the constraint's
  // dimension data as that of a loop and takes the owner's handle out of it.
  if (loop == nullptr || value == nullptr || loop->is_hxb_loop() == 0) return kStatusFailed;
  *value = ZRV_dimension_value(zrv2_dimension_owner_of(loop->dimension_data()).handle, context());
  return kStatusOk;
}

int ZRV2_profile_itf_impl::set_loop_edges(ZRV2_d_node* loop, int flag_1, int flag_2, int flag_3, int n,
                                          const unsigned char* edge_flags, ZRV2_g_node* const* first_nodes,
                                          void* const* edge_items, ZRV2_g_node* const* second_nodes,
                                          void* const* /*extra_items*/) {
  ZRV2_profile_bracket bracket(manager);
  manager->discard_checkers();
  // An empty loop (n of 0) is accepted, and the arrays may then be null. A negative n must be
  // refused here, because converted to std::size_t for the vectors below it would become an
  // enormous length.
  if (loop == nullptr || loop->is_hxb_loop() == 0 || n < 0) return kStatusFailed;
  // The edge_items array is not among the required ones; without it each edge is passed on with a
  // null value.
  if (n > 0 && (edge_flags == nullptr || first_nodes == nullptr || second_nodes == nullptr)) return kStatusFailed;
  // A loop that is not yet attached to a dimension system is handled by the root system. The call
  // fails when there is no root system either.
  ZRV2_idimension_system* const system =
      loop->dimension_system() != nullptr ? loop->dimension_system() : manager->root_system;
  if (system == nullptr) return kStatusFailed;
  // Each edge is its first g_node (the edge) and its second (the vertex it ends at); the record
  // finds the constraint between the two. The edge kinds are the flag bytes.
  std::vector<char> kinds(static_cast<std::size_t>(n));
  // These entries stay null, which leaves the constraint between the two ends of each edge to be
  // looked up by the receiver.
  std::vector<ZRV2_g_node*> middles(static_cast<std::size_t>(n), nullptr);
  std::vector<void*> values(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    // The whole input is checked and copied before the system is called. A null node at the last
    // edge therefore fails the call without part of the loop having been set.
    if (first_nodes[i] == nullptr || second_nodes[i] == nullptr) return kStatusFailed;
    kinds[static_cast<std::size_t>(i)] = static_cast<char>(edge_flags[i]);
    if (edge_items != nullptr) values[static_cast<std::size_t>(i)] = edge_items[i];
  }
  // The kinds, middles and values arrays are locals that vanish when this method returns, so the
  // system must take what it needs from them during the call.
  return status_of(system->set_loop_geometry(loop, flag_1, flag_2, flag_3, n, kinds.data(), first_nodes, middles.data(),
                                             second_nodes, values.data()));
}

int ZRV2_profile_itf_impl::erase_g_node(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  manager->erase_g(node);
  return 0;
}

int ZRV2_profile_itf_impl::erase_e_node(ZRV2_e_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // The application pointer is detached while the node still exists. In the reverse order
  // change_e_pointer would be handed a node that has already been erased.
  manager->change_e_pointer(node, nullptr);
  manager->erase_e(node);
  return 0;
}

int ZRV2_profile_itf_impl::erase_d_node(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // A profile-level constraint has its pointer cleared on the node itself, while the others go
  // through the manager. Either way this must happen before erase_d, after which the node can no
  // longer be touched.
  if (node->is_profile_level() != 0) {
    node->set_application_pointer(nullptr);
  } else {
    manager->change_d_pointer(node, nullptr);
  }
  manager->erase_d(node);
  return 0;
}

int ZRV2_profile_itf_impl::add_inequality(void* pointer, ZRV2_e_node** out) {
  ZRV2_profile_bracket bracket(manager);
  // Without an application pointer no equation is made: out receives null and the call still
  // answers 0.
  ZRV2_e_node* const made = pointer != nullptr ? manager->add_e(pointer, kProfileOwned) : nullptr;
  if (out != nullptr) *out = made;
  return 0;
}

int ZRV2_profile_itf_impl::add_g_to_e(ZRV2_e_node* equation, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  manager->add_g_to_e(nullptr, equation, node);
  return 0;
}

int ZRV2_profile_itf_impl::suppress_d_node(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  // A constraint that belongs to no dimension system cannot be switched, so it is refused along
  // with null. unsuppress_d_node applies the same test.
  if (node == nullptr || node->dimension_system() == nullptr) return kStatusFailed;
  zrv2_profile_suppress(node, true);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::unsuppress_d_node(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || node->dimension_system() == nullptr) return kStatusFailed;
  zrv2_profile_suppress(node, false);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::unsuppress_all_d_nodes() {
  ZRV2_profile_bracket bracket(manager);
  // A REDUNDANT constraint with any of its switch bits set (the flag summary) is switched back on.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    // The casts give the braces a single element type, which the loop needs, since the lists are
    // of different classes. The extra_d_list member is itself a pointer, while d_list is held by
    // value. The internal constraints in internal_d_list are not visited here.
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(s->extra_d_list)})
      zrv2_profile_for_each<ZRV2_d_node>(list, [](ZRV2_d_node* d) {
        // Both conditions are needed. A constraint that is REDUNDANT with no switch bit set was
        // not switched off, so it is left alone; one with a bit set but another status is left
        // alone too.
        if (d->status == REDUNDANT && d->flags_summary() != 0) zrv2_profile_suppress(d, false);
      });
  });
  return 0;
}

int ZRV2_profile_itf_impl::add_g(void* pointer, ZRV2_g_node** out) {
  ZRV2_profile_bracket bracket(manager);
  // A null pointer is passed on here, unlike in add_inequality, where it prevents the node from
  // being made.
  ZRV2_g_node* const made = manager->add_g(pointer, kProfileOwned);
  if (out != nullptr) *out = made;
  return 0;
}

int ZRV2_profile_itf_impl::report_erased_g_node(ZRV2_g_node* node, void* pointer) {
  ZRV2_profile_bracket bracket(manager);
  // The application knows a geometry by its shared node, never by a partition's copy of it.
  ZRV2_g_node* const reported = node != nullptr ? node->get_representative() : nullptr;
  // The report is sent even when node is null; the first argument is then a null node and pointer
  // is the one thing that identifies the geometry.
  ZRV_erased_node(ZRV_G_NODE, reported, pointer, context());
  return 0;
}

int ZRV2_profile_itf_impl::change_g_pointer(ZRV2_g_node* node, void* pointer) {
  ZRV2_profile_bracket bracket(manager);
  // The pointer is changed first and the geometry is fetched afterwards. The profile mark is then
  // set for a null pointer as well, whereas set_profile_item takes the mark away when its item is
  // null.
  manager->change_g_pointer(node, pointer);
  // Profile-owned: the pointer is the component's handle, asked through the provider.
  if (node != nullptr)
    if (ZRV2_geometry* geometry = node->geometry_object()) geometry->make_profile_owned();
  return 0;
}

int ZRV2_profile_itf_impl::set_profile_item(ZRV2_g_node* node, void* item) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr) return kStatusFailed;
  // The handle and the ownership mark are kept in step: an item sets both, and null clears both.
  // Setting one without the other would leave a geometry marked as owned with no handle to ask
  // about, or the reverse.
  geometry->set_profile_handle(item);
  geometry->set_profile_owned(item != nullptr ? 1 : 0);
  // These two offset kinds carry a further flag that follows the item in the same way. The node
  // can be used without a null test here, because a null node has no geometry and has already
  // failed above.
  if (node->kind() == OFFSET_PARAMETRIC || node->kind() == OFFSET_ELLIPSE)
    geometry->set_regeneration_flag(item != nullptr ? 1 : 0);
  // A geometry that changes owner is asked elsewhere from now on: the cached checkers describe the
  // old owner.
  manager->discard_checkers();
  return kStatusOk;
}

// ---- Constraint settings ----

int ZRV2_profile_itf_impl::change_chirality(ZRV2_d_node* node, ZRV2_g_node* first, ZRV2_g_node* second) {
  ZRV2_profile_bracket bracket(manager);
  // The manager's answer is translated: 1 becomes 2, the failure code, and any other answer
  // becomes 0.
  return manager->change_chirality(node, first, second) == 1 ? 2 : 0;
}

int ZRV2_profile_itf_impl::refresh_all_alignments() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    // Unlike unsuppress_all_d_nodes, this also covers the internal constraints, so all three
    // constraint lists of each system are refreshed.
    for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(s->extra_d_list),
                                 static_cast<ZRV2_node_list*>(&s->internal_d_list)})
      zrv2_profile_for_each<ZRV2_d_node>(list, [](ZRV2_d_node* d) { d->refresh_alignment(); });
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::update_alignment(ZRV2_d_node* node, int with_ends) {
  ZRV2_profile_bracket bracket(manager);
  return zrv2_refresh_constraint_choice(node, with_ends) ? kStatusOk : kStatusFailed;
}

int ZRV2_profile_itf_impl::update_all_alignments() {
  ZRV2_profile_bracket bracket(manager);
  return zrv2_refresh_all_constraint_choices(manager, 2) ? kStatusOk : kStatusFailed;
}

int ZRV2_profile_itf_impl::refresh_d_node_data(ZRV2_d_node* node) {
  // An EQUAL_DISTANCE constraint with both chain links leaves its equality group as it is: the
  // groups are made anew from the constraints' data when the next evaluation prepares its lists,
  // before any solving reads them.
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return kStatusFailed;
  // The full refresh: value, directed-distance reference and, on the main list, the half spaces.
  node->refresh_dimension_data(1);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::dispatch_dimension_value(void* dimension, double* value) {
  ZRV2_profile_bracket bracket(manager);
  // The value is fetched before the null test, so the dispatch takes place, with whatever it sets
  // off, even when the caller passes no place for the result.
  const double v = zrv2_dispatch_dimension_value(dimension, zrv2_profile_item_is_profile(context()), context());
  if (value != nullptr) *value = v;
  return 0;
}

int ZRV2_profile_itf_impl::mark_newly_unresolved() {
  ZRV2_profile_bracket bracket(manager);
  // The snapshot is the reference for the whole run: the test below compares each node's present
  // status with the statuses kept in it.
  ZRV2_node_info_snapshot* const snapshot = manager->g_collection_0;
  if (snapshot == nullptr) return kStatusOk;  // no first snapshot: no node has an entry to compare with
  // The three statuses that count as over-defined here. The same test is applied to the present
  // status and to both saved ones.
  auto bad = [](int s) { return s == UNRESOLVED || s == NOT_RESOLVABLE || s == OVER_DEF; };
  // Over-defined now, and in neither status that the first snapshot kept for it: a node without an
  // entry in that snapshot is not judged. A marked set hands the same test to its members.
  auto newly = [&](ZRV2_s_node* n) {
    // Cheap exits come first: a node whose present status is fine, or that was never given a
    // snapshot link, needs no further look.
    if (!bad(n->status) || n->snapshot_link == nullptr) return false;
    const ZRV2_node_info_cache* const entry = n->snapshot_link->first;
    // The first entry of the link may belong to a different snapshot, hence the comparison of its
    // set. For example, a node now OVER_DEF whose entry holds WELL_DEF and RESOLVED is marked; if
    // either saved status were UNRESOLVED, it had the trouble before and is left as it is.
    if (entry == nullptr || entry->set != snapshot || bad(entry->status) || bad(entry->saved_status_2)) return false;
    // The test also does the marking, so calling it changes the node. It must be called once per
    // node and not be used as a plain enquiry.
    n->set_status(NOT_CONSISTENT_UNKNOWN, 0);
    return true;
  };
  // A stack of member lists still to be visited takes the place of recursion into nested sets. It
  // is shared by all calls of mark_list and is empty again when each of them ends.
  ZRV2_inline_vector<ZRV2_node_list*> members;
  auto mark_list = [&](ZRV2_node_list* list) {
    zrv2_profile_for_each<ZRV2_s_node>(list, [&](ZRV2_s_node* n) {
      // The order of the two conditions matters: newly has to run for each node so that nodes
      // without members are marked too. A set that is not newly marked does not have its members
      // examined from here.
      if (newly(n) && n->member_list() != nullptr) members.push_back(n->member_list());
    });
    while (!members.empty()) {  // set nesting is finite: each list is reached from its one owner
      // The list is taken off the stack before it is walked, because the walk may push further
      // lists and would otherwise change which one is last.
      ZRV2_node_list* const inner = members.back();
      members.pop_back();
      zrv2_profile_for_each<ZRV2_s_node>(inner, [&](ZRV2_s_node* n) {
        if (newly(n) && n->member_list() != nullptr) members.push_back(n->member_list());
      });
    }
  };
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    // Geometry, constraint, relation and equation lists are all walked by the same code, as nodes
    // of the common type ZRV2_s_node.
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unknown_list),
          static_cast<ZRV2_node_list*>(&s->unresolved_list), static_cast<ZRV2_node_list*>(&s->level_1_list),
          static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(s->extra_d_list),
          static_cast<ZRV2_node_list*>(&s->internal_d_list), static_cast<ZRV2_node_list*>(&s->internal_r_list),
          static_cast<ZRV2_node_list*>(&s->r_list), static_cast<ZRV2_node_list*>(s->extra_r_list),
          static_cast<ZRV2_node_list*>(&s->e_list), static_cast<ZRV2_node_list*>(&s->internal_e_list)})
      mark_list(list);
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::collect_unchanged_region(ZRV2_g_node* node, int /*flag_1*/, int /*flag_2*/) {
  // The region collection of a node takes no options here: the two flags have nothing to steer.
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return kStatusFailed;
  // The collected nodes are not handed to the caller: the stack is dropped on return, so what
  // outlasts the call is whatever the collection does to the nodes themselves.
  ZRV2_stack<ZRV2_g_node> region;
  node->collect_not_changed_region(region);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::mark_all_not_consistent(int /*flag_1*/, int /*flag_2*/) {
  // The region collection of a node takes no options here: the two flags have nothing to steer.
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    // One stack serves the four geometry lists of a system, so nodes collected from an earlier
    // list are still in it when a later one is walked. Each system starts with an empty stack.
    ZRV2_stack<ZRV2_g_node> region;
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->unknown_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list),
          static_cast<ZRV2_g_node_list*>(&s->unresolved_list), static_cast<ZRV2_g_node_list*>(&s->level_1_list)})
      zrv2_profile_for_each_deep(list, [&](ZRV2_g_node* g) {
        // Statuses 4, 5 and 10 to 15 start a collection: 9 is passed over and 10 is taken. The
        // numbers depend on the order of the status enumeration, so a new status inserted there
        // would shift what is selected.
        if (g->status == 4 || g->status == 5 || (g->status >= 10 && g->status <= 15))
          g->collect_not_changed_region(region);
      });
    // The value nodes are set without a look at their present status, unlike the geometry nodes
    // above, which are filtered first.
    zrv2_profile_for_each_value_node(s, [](ZRV2_s_node* v) { v->set_status(NOT_CONSISTENT_UNKNOWN, 0); });
  });
  return kStatusOk;
}

void ZRV2_profile_itf_impl::update_node_cache(ZRV2_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_g_node* const g = node != nullptr ? node->as_g_node() : nullptr;
  // Nodes that are not geometry, such as constraints, end the call here, before the timer starts
  // and before the checkers are dropped.
  if (g == nullptr) return;
  ZRV2_idimension_system* const system =
      g->dimension_system() != nullptr ? g->dimension_system() : manager->root_system;
  // The context comes from the system that owns the geometry, or from this handle when there is no
  // system at all. The timer is given null when no context was found.
  ZRV2_manager_globals* const ctx = system != nullptr ? system->context() : context();
  {
    // The inner braces limit the timer to the reload: it stops at the closing brace, so dropping
    // the checkers is not measured.
    R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                           "ZRV2_idimension_system::update_cache", kUpdateCacheTimerLevel, false);
    // The representative reloads from its owner, takes a position cache when caching is on, and its
    // copies and dependants follow; internal kinds reload nothing.
    g->reload_geometry(1, 1);
  }
  // The cached checkers describe the model before the owner's change.
  manager->discard_checkers();
}

int ZRV2_profile_itf_impl::set_public_status(ZRV2_d_node* node, int status) {
  ZRV2_profile_bracket bracket(manager);
  if (node != nullptr) node->set_public_status(status);
  return 0;
}

int ZRV2_profile_itf_impl::set_g_node_fixed(ZRV2_g_node* node, int fixed) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // Internal kinds count as not fixed without is_fixed_direct being asked about them.
  const bool is_fixed = !zrv2_is_internal_kind(node->kind()) && node->is_fixed_direct();
  // The node offers a toggle, not a setter, so the present state must be compared first. Asking
  // for fixed on a node that is already fixed does nothing; without the comparison it would set
  // the node free.
  if ((fixed != 0) != is_fixed) node->toggle_fixed();
  return 0;
}

int ZRV2_profile_itf_impl::set_p_node_fixed(ZRV2_p_node* node, int fixed) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // fix_p is called for both directions, to fix a free parameter and to free a fixed one, and is
  // left out when the state already matches.
  if ((fixed != 0) != node->is_fixed()) manager->fix_p(node);
  return 0;
}

int ZRV2_profile_itf_impl::clear_inversion_mark(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  // Only the two circle kinds are touched. For any other geometry the call changes nothing and
  // still answers 0.
  if (node == nullptr || (node->kind() != CIRCLE && node->kind() != FIXED_RADIUS_CIRCLE)) return 0;
  if (ZRV2_geometry* geometry = node->geometry_object()) geometry->set_inverted(0);
  return 0;
}

int ZRV2_profile_itf_impl::set_help_parameter(ZRV2_d_node* node, int first_end, double value) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return kStatusFailed;
  // Any non-zero first_end selects the first end, and 0 selects the second.
  return status_of(zrv2_profile_set_end_parameter(node, first_end != 0, value));
}

int ZRV2_profile_itf_impl::set_help_parameter_on(ZRV2_d_node* node, ZRV2_g_node* on, double value) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || on == nullptr) return kStatusFailed;
  return status_of(zrv2_profile_set_parameter_on(node, on, value));
}

namespace {

// The constraint's help points handed on to the constraints of its kind between the same two ends
// (in either order): each related help point on an end clears its offsets and takes the present
// state of this constraint's help point there. A help point held by a fixed parameter node keeps
// its own. False without dimension data, two distinct ends, or when the ends' links cannot be read.
bool propagate_help_points(ZRV2_d_node* node) {
  ZRV2_dimension_data* const data = node->dimension_data();
  ZRV2_g_node* const a = node->first_end_node();
  ZRV2_g_node* const b = node->second_end_node();
  if (data == nullptr || a == nullptr || b == nullptr || a == b) return false;
  // With no help point on the first end there is nothing to hand on, which counts as success and
  // not as failure. The second end is not looked at in that case.
  if (a->geometry_object() == nullptr || data->help_point_on(a->geometry_object()) == nullptr) return true;
  ZRV2_stack<ZRV2_d_node> same;
  ZRV2_stack<ZRV2_d_node> reversed;
  // The related constraints arrive in two stacks, according to whether their ends run in the same
  // order as this one's or the opposite. The loop below treats both alike, since it finds help
  // points by geometry and not by position.
  if (zrv2_split_parallel_duplicates(node, same, reversed) == 0) return false;
  // The solve state of the first end is used for the help points on both ends.
  ZRV2_solve_state* const state = a->solve_state();
  for (ZRV2_stack<ZRV2_d_node>* related : {&same, &reversed})
    for (std::size_t i = 0; i < related->count(); ++i) {
      ZRV2_d_node* const r = related->at(i);
      ZRV2_dimension_data* const r_data = r != nullptr ? r->dimension_data() : nullptr;
      if (r_data == nullptr) continue;
      for (ZRV2_g_node* g : {a, b}) {
        ZRV2_geometry* const geometry = g->geometry_object();
        ZRV2_help_point* const source = geometry != nullptr ? data->help_point_on(geometry) : nullptr;
        // Each end is handled by itself: an end without a help point is skipped, and the other can
        // still be handed on.
        if (source == nullptr) continue;
        // A fixed help parameter is the application's value, not this constraint's to hand on.
        ZRV2_p_node* const held = zrv2_find_p_node(g, r);
        if (held != nullptr && held->is_fixed()) continue;
        ZRV2_help_point* const target = r_data->help_point_on(geometry);
        // Two constraints may refer to one and the same help point. It must be skipped then,
        // because the reset below would wipe the offsets that are about to be copied from it.
        if (target == nullptr || target == source) continue;
        target->reset_offsets();
        target->copy_current_from(state, *source);
      }
    }
  return true;
}

}  // namespace

int ZRV2_profile_itf_impl::place_help_points(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return kStatusFailed;
  return status_of(propagate_help_points(node));
}

int ZRV2_profile_itf_impl::place_coincident_help_points(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  ZRV2_geometry* const point = node->geometry_object();
  // A node that is not a point answers 1 like a completed run, and 0 is kept for null. A result of
  // 1 therefore does not mean that a help point was moved.
  if (point == nullptr || point->kind() != POINT) return 1;
  ZRV2_manager_globals* const ctx = context();
  // The linear resolution serves as the distance below which two positions count as the same, both
  // for the help point now and for the trial.
  const double lin = ctx->linear_resolution;
  ZRV2_vector_2d at;
  point->point_position(at, 1);
  // A point that lies on a curve through a solved coincidence takes the help point of that
  // coincidence with it: the help parameter snaps to the point when a trial placed from the point
  // lands on it. A help point that is already there, or a trial that misses, is left alone.
  for (ZRV2_ap_node* link : zrv2_list_members_as<ZRV2_ap_node>(node->end_links)) {
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    // Constraints outside the main list are passed over, as are links whose node is not a
    // constraint.
    if (d == nullptr || d->kind != COINCIDENT || zrv2_not_in_main_d_node_list(d) != 0) continue;
    const int s = d->status;
    // Besides the two named statuses, 10 up to and including 14 count as solved. Any other status
    // skips the constraint, since its help point has no settled position to correct.
    if (s != BETWEEN_FIXED && s != BETWEEN_SET_MEMBERS && (s < 10 || s > 14)) continue;
    ZRV2_h_node* const first = d->first_link();
    // Picks the link at the far end of the constraint: if the first link belongs to this node the
    // second is taken, otherwise the first. A constraint without a first link gives null and is
    // skipped below.
    ZRV2_h_node* const other_link = first != nullptr && first->owner_node() == node ? d->second_link() : first;
    ZRV2_g_node* const other = other_link != nullptr ? other_link->owner_node() : nullptr;
    // The far end must be a different node and a curve. A coincidence between two points, for
    // instance, has no help parameter to move along.
    if (other == nullptr || other == node || zrv2_is_curve_node(other) == 0) continue;
    ZRV2_help_point* const help = d->help_point_object(other_link);
    ZRV2_geometry* const curve = other->geometry_object();
    if (help == nullptr || curve == nullptr) continue;
    ZRV2_solve_state* const state = curve->solve_state;
    ZRV2_vector_2d now;
    help->position(now, state, 1);
    // The comparison is strict: with a resolution of 0.001, a help point 0.0005 away is left
    // alone, and one exactly 0.001 away goes on to a trial.
    if (ZRV2_vector_2d::distance(now, at) < lin) continue;
    // A fresh help point takes the trial: it carries no offsets of its own, so what the placement
    // writes is where it stands.
    std::unique_ptr<ZRV2_help_point> trial = ZRV2_help_point::construct_on_geometry(curve, help->parameter_flag(), ctx);
    // The placement also writes a help point on the point's side. This one exists to receive it
    // and is thrown away at the end of the pass.
    std::unique_ptr<ZRV2_help_point> on_point = ZRV2_help_point::construct_on_geometry(point, 0, ctx);
    if (trial == nullptr || on_point == nullptr ||
        curve->locate_tangent_help_points(point, help, nullptr, trial.get(), on_point.get()) == 0)
      continue;
    ZRV2_vector_2d placed;
    trial->position(placed, state, 1);
    // The constraint's own help point is written here and nowhere earlier, so a placement that
    // fails or lands elsewhere on the curve leaves it untouched. The trial is freed right after,
    // hence the copy of its position.
    if (ZRV2_vector_2d::distance(placed, at) < lin) help->set_current_position_from(state, *trial);
  }
  return 1;
}

// ---- Node enquiries ----

int ZRV2_profile_itf_impl::d_node_kind(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? node->kind : 0;
}

int ZRV2_profile_itf_impl::d_node_public_status(ZRV2_d_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? node->public_status : 0;
}

int ZRV2_profile_itf_impl::loop_public_status(ZRV2_d_node* loop) {
  ZRV2_profile_bracket bracket(manager);
  if (loop == nullptr || loop->is_hxb_loop() == 0) return 0;
  ZRV2_g_node* const hub = static_cast<ZRV2_hxb_loop_d_node*>(loop)->hub;
  // A loop without a hub, or with a hub that has no links, answers 0 and not D_SOLVED. The test of
  // head also allows the walk below to follow its first link unchecked.
  if (hub == nullptr || hub->end_links == nullptr || hub->end_links->head == nullptr) return 0;
  // The statuses of the constraints on the hub, combined from D_SOLVED.
  int status = D_SOLVED;
  // The walk ends either at a null link or on returning to the head, so it copes with an open
  // chain as well as with a ring.
  ZRV2_node* link = hub->end_links->head;
  do {
    // A link that leads to no node adds nothing to the combined status.
    if (ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node())
      status = zrv2_combine_public_status(status, v->public_status);
    link = link->next;
  } while (link != nullptr && link != hub->end_links->head);
  return status;
}

int ZRV2_profile_itf_impl::loop_value_from_profile(ZRV2_d_node* loop) {
  ZRV2_profile_bracket bracket(manager);
  if (loop == nullptr || loop->is_hxb_loop() == 0) return 0;
  // The loop keeps the flag for its hub: the value comes from the provider.
  return static_cast<ZRV2_hxb_loop_d_node*>(loop)->third_flag != 0 ? 1 : 0;
}

int ZRV2_profile_itf_impl::d_node_internal_status(ZRV2_v_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? zrv2_profile_internal_status(node->status) : 15;
}

int ZRV2_profile_itf_impl::d_node_has_resolved_status(ZRV2_v_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr && node->has_resolved_status() ? 1 : 0;
}

int ZRV2_profile_itf_impl::d_node_satisfied(ZRV2_v_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr && node->check_satisfied(context(), 0) != 0 ? 1 : 0;
}

void* ZRV2_profile_itf_impl::profile_d_item(ZRV2_d_node* node) {
  // This slot hands out a profile-level constraint's item. The profile component reads no word of a
  // conic node's evaluation level through its interface, so no slot hands one out.
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr && node->is_profile_level() != 0 ? zrv2_dimension_owner_of(node->dimension_data()).handle
                                                          : nullptr;
}

int ZRV2_profile_itf_impl::g_node_kind(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? node->kind() : 0;
}

int ZRV2_profile_itf_impl::g_node_public_status(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  // The public status of a geometry is worked out at the moment of the call, while
  // d_node_public_status reads a stored field.
  return node != nullptr ? node->derive_public_status() : 0;
}

int ZRV2_profile_itf_impl::g_node_internal_status(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? zrv2_profile_internal_status(node->status) : 15;
}

int ZRV2_profile_itf_impl::g_node_is_placed(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // A fixed geometry counts as placed whatever its status. An internal kind skips this shortcut
  // and is judged by status alone.
  if (!zrv2_is_internal_kind(node->kind()) && node->is_fixed_direct()) return 1;
  // UNDER_DEF counts as placed too, so 1 does not mean that the geometry is fully determined.
  return node->status == RESOLVED || node->status == WELL_DEF || node->status == UNDER_DEF ? 1 : 0;
}

// Null and a fixed parameter both answer 0, so 0 must not be read as proof that a fixed parameter
// exists.
int ZRV2_profile_itf_impl::p_node_is_free(ZRV2_p_node* node) { return node != nullptr && !node->is_fixed() ? 1 : 0; }

int ZRV2_profile_itf_impl::g_node_is_fixed(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr && !zrv2_is_internal_kind(node->kind()) && node->is_fixed_direct() ? 1 : 0;
}

int ZRV2_profile_itf_impl::g_node_in_set(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  // The node itself is tried first, because a hit here saves the walk over its copies.
  if (node->containing_set(0) != nullptr) return 1;
  // The partition copies of the node's representative count as the node.
  ZRV2_g_node* const representative = node->get_representative();
  const std::int32_t count = zrv2_partition_copy_count(representative);
  for (std::int32_t i = 0; i < count; ++i) {
    ZRV2_g_node* const copy = zrv2_partition_copy_at(representative, i);
    // The node may be one of the copies of its own representative; it has been tested already and
    // is passed over.
    if (copy != nullptr && copy != node && copy->containing_set(0) != nullptr) return 1;
  }
  // The representative is asked last and only when it is a different node, which completes the
  // group of nodes that stand for one geometry.
  if (representative != node && representative != nullptr && representative->containing_set(0) != nullptr) return 1;
  return 0;
}

int ZRV2_profile_itf_impl::is_copy_node(ZRV2_g_node* node) {
  return node != nullptr && node->is_copy_g_node() != 0 ? 1 : 0;
}

int ZRV2_profile_itf_impl::g_node_is_anchored(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  // A fixity other than 2 or a non-zero support mode settles the matter. Otherwise the node counts
  // as anchored only if it has a lasting constraint.
  if (node->fixity != 2 || node->support_mode() != 0) return 1;
  return zrv2_profile_has_lasting_constraint(node) ? 1 : 0;
}

double ZRV2_profile_itf_impl::required_value(ZRV2_v_node* node) {
  // Null gives 0.0, which can also be a genuine required value, so the caller has to rule out null
  // itself.
  return node != nullptr ? node->required_value() : 0.0;
}

int ZRV2_profile_itf_impl::list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) {
  ZRV2_profile_bracket bracket(manager);
  return manager->list_g_nodes(capacity, nodes, pointers);
}

int ZRV2_profile_itf_impl::get_d_of_g(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) {
  ZRV2_profile_bracket bracket(manager);
  return manager->get_d_of_g(node, capacity, nodes, pointers);
}

int ZRV2_profile_itf_impl::get_r_of_g(ZRV2_g_node* node, int capacity, ZRV2_r_node** nodes) {
  ZRV2_profile_bracket bracket(manager);
  // Relations are listed without application pointers, hence the null in the last place.
  // get_v_of_d leaves its last argument null as well.
  return manager->get_r_of_g(node, capacity, nodes, nullptr);
}

int ZRV2_profile_itf_impl::get_g_of_d(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  ZRV2_profile_bracket bracket(manager);
  return manager->get_g_of_d(node, capacity, nodes, pointers);
}

int ZRV2_profile_itf_impl::get_v_of_d(ZRV2_d_node* node, ZRV2_g_node** out) {
  ZRV2_profile_bracket bracket(manager);
  return manager->get_v_of_d(node, out, nullptr);
}

int ZRV2_profile_itf_impl::identity_cluster_has_kind(int kind, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> cluster;
  // The question is put to the whole group of geometries identified with the node, and the first
  // one that carries a constraint of the given kind settles it.
  zrv2_collect_identity_cluster_all(node, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (zrv2_profile_has_constraint_kind(cluster[i], kind)) return 1;
  return 0;
}

int ZRV2_profile_itf_impl::d_node_touches(ZRV2_d_node* node, ZRV2_g_node* g, int group) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || g == nullptr) return 0;
  return zrv2_profile_d_node_touches(node, g, group != 0) ? 1 : 0;
}

ZRV2_p_node* ZRV2_profile_itf_impl::help_p_node(ZRV2_d_node* node, ZRV2_g_node* g) {
  ZRV2_profile_bracket bracket(manager);
  // Both nodes must be in the same dimension system. A geometry taken from another system gives
  // null instead of a parameter node.
  if (node == nullptr || g == nullptr || node->dimension_system() != g->dimension_system()) return nullptr;
  return zrv2_profile_own_help_p_node(node, g);
}

ZRV2_p_node* ZRV2_profile_itf_impl::add_parameter_node(void* pointer, ZRV2_d_node* node, ZRV2_g_node* curve) {
  ZRV2_profile_bracket bracket(manager);
  // The p_node itself carries no owner item; its help point follows the profile-owned curve.
  return manager->parameter_node(pointer, curve, node);
}

int ZRV2_profile_itf_impl::help_parameter_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* value) {
  ZRV2_profile_bracket bracket(manager);
  // The permission test must come before the manager is asked. When it refuses, the answer is 0
  // and value keeps its old content; 1 means the enquiry was made, even if value was null.
  if (!zrv2_profile_help_enquiry_allowed(curve, node, 2, true)) return 0;
  const double v = manager->help_parameter(curve, node);
  if (value != nullptr) *value = v;
  return 1;
}

int ZRV2_profile_itf_impl::help_parameters_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* values) {
  ZRV2_profile_bracket bracket(manager);
  if (!zrv2_profile_help_enquiry_allowed(curve, node, 1, true)) return 0;
  // The manager writes into a local pair that starts at zero, so the caller's array is filled in
  // one go and may be null. If given, it needs room for two numbers. The curve takes part in the
  // permission test alone.
  double out[2] = {0.0, 0.0};
  manager->help_parameters(node, out);
  if (values != nullptr) {
    values[0] = out[0];
    values[1] = out[1];
  }
  return 1;
}

int ZRV2_profile_itf_impl::help_point_of(ZRV2_g_node* node, ZRV2_d_node* dimension, double* point) {
  ZRV2_profile_bracket bracket(manager);
  if (!zrv2_profile_help_enquiry_allowed(node, dimension, 2, false)) return 0;
  // Here the caller's array goes straight to the manager, with no local copy and no null test,
  // unlike in help_parameters_of.
  manager->help_point(node, dimension, point);
  return 1;
}

int ZRV2_profile_itf_impl::update_extensions(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  // Any non-zero answer from the manager becomes 2, the failure code.
  return manager->update_extensions(node, 1) != 0 ? 2 : 0;
}

// ---- Reserved, debug and statistics ----

int ZRV2_profile_itf_impl::reserved_1() { return 0; }
int ZRV2_profile_itf_impl::reserved_2() { return 0; }
int ZRV2_profile_itf_impl::reserved_3() { return 0; }
int ZRV2_profile_itf_impl::reserved_4() { return 0; }

int ZRV2_profile_itf_impl::debug_xmit(const char* file_name, int level, int flag_1, int flag_2, int value) {
  ZRV2_profile_bracket bracket(manager);
  // Any non-zero answer is reduced to 1, so the caller does not learn which one it was.
  return manager->debug_xmit(file_name, level, flag_1, flag_2, value) != 0 ? 1 : 0;
}

int ZRV2_profile_itf_impl::dump_tag(const void* object) {
  ZRV2_profile_bracket bracket(manager);
  // Tags exist only while a dump runs (the writer is the manager's for its duration).
  if (object == nullptr || manager->xmit_writer == nullptr) return 0;
  return manager->xmit_writer->find_tag(object);
}

// Tags are turned into indices that start at 0: tag 1 gives 0. When dump_tag answers 0, as it does
// for null or while no dump runs, the index is -1.
int ZRV2_profile_itf_impl::dump_index(const void* object) { return dump_tag(object) - 1; }

int ZRV2_profile_itf_impl::set_dump_tag(const void* object, int tag) {
  ZRV2_profile_bracket bracket(manager);
  // Only an object the dump has a record of can be re-tagged; nothing is added for another.
  if (object == nullptr || manager->xmit_writer == nullptr) return kStatusFailed;
  return manager->xmit_writer->set_tag(object, tag) != 0 ? kStatusOk : kStatusFailed;
}

int ZRV2_profile_itf_impl::journal_snapshot(int event) {
  ZRV2_profile_bracket bracket(manager);
  manager->journal_xmit_snapshot(event);
  return 0;
}

int ZRV2_profile_itf_impl::poll_abort(int reset, int* aborted) {
  ZRV2_profile_bracket bracket(manager);
  // The option is reduced to a permission of 1 or 0. The poll is called in both cases, so the
  // reset request reaches it even when aborting is switched off.
  const int allowed = context()->option(ZRV2_option_table::ABORT) == ZRV_OP_ABORT_ON ? 1 : 0;
  const int result = zrv2_poll_abort(allowed, context(), reset);
  // The outcome is delivered through aborted; the return value is 0 either way and says nothing
  // about an abort.
  if (aborted != nullptr) *aborted = result;
  return 0;
}

int ZRV2_profile_itf_impl::self_check_1() {
  // This check and the two after it do no more than enter and leave the current-system scope, and
  // they answer 0.
  ZRV2_profile_bracket bracket(manager);
  return 0;
}
int ZRV2_profile_itf_impl::self_check_2() {
  ZRV2_profile_bracket bracket(manager);
  return 0;
}
int ZRV2_profile_itf_impl::self_check_3() {
  ZRV2_profile_bracket bracket(manager);
  return 0;
}

// Both statistics calls go straight to the context without opening a bracket, so they run in
// whatever scope the caller has.
void ZRV2_profile_itf_impl::reset_statistics() { context()->reset_statistics(); }
void ZRV2_profile_itf_impl::finish_statistics() { context()->finish_statistics(); }
