// Back-door entry points: debug switches of the kit context, debug integers of nodes, list ordering,
// the generator's seed, the timer sink, the forced abort and the solve statistics. The journalled
// entries write "Backdoor call" before their call line so that a replayed journal repeats them.

#include "zrv/zrv_backdoor.h"

#include <string>
#include <vector>

#include "debug/debug_order.h"
#include "debug/solve_statistics.h"
#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "evaluate/node_array.h"
#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/journal_file.h"
#include "interface/journal_functions.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "interface/string.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/status_snapshots.h"
#include "zrv/zrv.h"

namespace {

// The frame of a journalled back-door entry: the interface frame with the "Backdoor call" comment.
class backdoor_frame {
 public:
  // frame_ has to be built first, because the journal is reached through its call object. With no
  // journal the comment is skipped and the rest of the entry runs unchanged. The entries build
  // this frame only after usable() has accepted the handle.
  backdoor_frame(ZRV_dimension_system* system, const char* name) : frame_(system, name) {
    if (R8K_journal_file* journal = frame_.call().journal()) journal->write_comment("Backdoor call");
  }
  R8K_journal_call& call() { return frame_.call(); }
  ZRV2_manager* manager() const { return frame_.manager(); }
  ZRV2_manager_globals* context() const { return frame_.context(); }

 private:
  ZRV2_interface_frame frame_;
};

// Tests the handle and its manager only. The entries then read the manager's context without a
// test of their own, so a manager passed in must already have its context.
bool usable(ZRV_dimension_system* system) { return system != nullptr && system->manager != nullptr; }

// Collects the systems before calling f on them, so f may reorder or relink the list without
// upsetting the walk. It must not delete a system that is still to be visited, since the collected
// pointers would then dangle.
template <class F>
void for_each_system(ZRV2_manager* manager, F&& f) {
  ZRV2_idimension_system_list* systems = manager->systems;
  if (systems == nullptr || systems->head == nullptr) return;
  std::vector<ZRV2_idimension_system*> all;
  ZRV2_node* n = systems->head;
  // The list is a ring, so the walk ends when it is back at the head: A, B, C and then A again
  // gives three entries. The test comes last because n starts at the head, and a test before the
  // first step would visit nothing.
  do {
    all.push_back(static_cast<ZRV2_idimension_system*>(n));
    n = n->next;
  } while (n != systems->head);
  for (ZRV2_idimension_system* s : all) f(s);
}

// A journalled switch with one int argument.
template <class Set>
void int_switch(ZRV_dimension_system* system, const char* name, int value, Set&& set) {
  // An unusable handle makes the entry a silent no-op: nothing is set and no journal line is
  // written.
  if (!usable(system)) return;
  backdoor_frame frame(system, name);
  // The arguments are written once before the work and once after it, so the two lines bracket the
  // change in the journal. The other journalled entries keep the same order, and those with a
  // result add it to the second line.
  frame.call().write_int(value).end_line();
  set(frame.context(), value);
  frame.call().write_int(value).end_line();
}

// A journalled entry without arguments.
template <class Work>
void plain_entry(ZRV_dimension_system* system, const char* name, Work&& work) {
  if (!usable(system)) return;
  backdoor_frame frame(system, name);
  frame.call().end_line();
  // The work receives the manager and not just the context, because some entries need its list of
  // systems while others only set a context word.
  work(frame.manager());
  frame.call().end_line();
}

// The handle of the manager that owns a node's system; null when there is none.
ZRV_dimension_system* owner_handle(ZRV2_s_node* node) {
  // Climbs from node to system to manager to context to owner, testing each link for null. This
  // lets an entry that is given only a node use the same frame as one that is given a system
  // handle.
  ZRV2_idimension_system* system = node != nullptr ? node->dimension_system() : nullptr;
  ZRV2_manager* manager = system != nullptr ? system->manager : nullptr;
  return manager != nullptr && manager->context != nullptr ? manager->context->owner : nullptr;
}

// A journalled entry that sets one node's order word.
void node_int(ZRV2_s_node* node, const char* name, int value, ZRV2_node* target) {
  // The node names the call in the journal and the target receives the value. They are the same
  // object for most callers, but ZRV2_set_hr_int passes the node's end link as the target.
  ZRV_dimension_system* system = owner_handle(node);
  if (!usable(system)) {
    // A node without a usable owner still gets its number; only the journal lines are left out. A
    // null node also ends up here, with a null target, and nothing happens.
    if (target != nullptr) target->order_number = value;
    return;
  }
  backdoor_frame frame(system, name);
  frame.call().write_pointer(node).write_int(value).end_line();
  if (target != nullptr) target->order_number = value;
  frame.call().write_pointer(node).write_int(value).end_line();
}

// The end link of a constraint at `g`: the first link when g is the first end's node, else its partner.
ZRV2_h_node* link_at(ZRV2_d_node* node, ZRV2_g_node* g) {
  // Only the first end is compared, so g must be one of the constraint's two ends: a node at
  // neither end would also select the partner. The answer can be null, and callers test for that.
  ZRV2_h_node* first = node->first_link();
  if (first == nullptr) return nullptr;
  return node->first_end_node() == g ? first : first->partner;
}

// The systems a node's partition enquiries cover: its own and those of a shared g_node's copies.
std::vector<ZRV2_idimension_system*> partitions_of(ZRV2_s_node* node) {
  // The node's own system comes first and the copies' systems follow in the order of the copies,
  // which fixes the order in which the partition enquiries fill the caller's arrays.
  std::vector<ZRV2_idimension_system*> out;
  ZRV2_idimension_system* own = node != nullptr ? node->dimension_system() : nullptr;
  if (own != nullptr) out.push_back(own);
  // The cast gives null for a null node and for a node that is not a g_node, so both skip the
  // copies.
  auto* g = dynamic_cast<ZRV2_g_node*>(node);
  if (g != nullptr && g->partition_copies != nullptr) {
    for (int i = 0; i < g->partition_copies->count(); ++i) {
      ZRV2_g_node* copy = g->partition_copies->at(i);
      ZRV2_idimension_system* s = copy != nullptr ? copy->dimension_system() : nullptr;
      bool seen = false;
      // Keeps each system once, as several copies may lie in the same one and its nodes would
      // otherwise be listed and counted twice. With the node in S1 and copies in S2, S1 and S2,
      // the result is S1, S2.
      for (ZRV2_idimension_system* t : out) seen = seen || t == s;
      if (s != nullptr && !seen) out.push_back(s);
    }
  }
  return out;
}

// Runs a list enquiry over the node's partitions, writing at the running offset while the caller's
// capacity lasts; the total count.
template <class List>
int partition_enquiry(ZRV2_s_node* node, int capacity, List&& list) {
  // A node without an owner handle gives a count of 0 and leaves the caller's arrays untouched.
  ZRV_dimension_system* system = owner_handle(node);
  if (system == nullptr) return 0;
  ZRV2_current_system_scope scope(system);
  int total = 0;
  for (ZRV2_idimension_system* s : partitions_of(node)) {
    // Take a capacity of 5 and partitions that report 3, 4 and 2 nodes. The calls get room 5 at
    // offset 0, room 2 at offset 3 and room 0 at offset 0, and the total is 9. A total above the
    // capacity tells the caller how large the arrays need to be.
    const int room = capacity > total ? capacity - total : 0;
    // Once the room is used up the offset falls back to 0, because adding the running total would
    // form a pointer beyond the end of the caller's array.
    total += list(s, room, room > 0 ? total : 0);
  }
  return total;
}

// Keeps a null array null, so an output the caller left out stays left out for the second and
// later partitions. Adding an offset to null would turn it into a pointer that looks valid.
template <class T>
T* shifted(T* array, int offset) {
  return array != nullptr ? array + offset : nullptr;
}

}  // namespace

// ---- journalled switches ----

void ZRV2_allow_num_occ(ZRV_dimension_system* system, int value) {
  // The value is stored as given, with no range check and no reduction to 0 or 1. The same holds
  // for the other switches that go through int_switch.
  int_switch(system, "ZRV2_allow_num_occ", value, [](ZRV2_manager_globals* c, int v) { c->allow_num_occ = v; });
}

// Writes 0 to the context word that ZRV2_enable_partitioning sets to 1. Only the word changes
// here; existing partitions are neither merged nor split by the call itself.
void ZRV2_disable_partitioning(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_disable_partitioning", [](ZRV2_manager* m) { m->context->partitioning = 0; });
}

void ZRV2_enable_partitioning(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_enable_partitioning", [](ZRV2_manager* m) { m->context->partitioning = 1; });
}

// The ordering runs on each system of the manager, not just on one. A manager without systems
// still gets its two journal lines.
void ZRV2_order_lists(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_order_lists", [](ZRV2_manager* m) { for_each_system(m, zrv2_order_lists_by_debug_int); });
}

// Takes no value and only turns the word on; calling it again changes nothing.
void ZRV2_please_check_constraints(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_please_check_constraints", [](ZRV2_manager* m) { m->context->check_constraints = 1; });
}

void ZRV2_pre_resolve_on(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_pre_resolve_on", value, [](ZRV2_manager_globals* c, int v) { c->pre_resolve = v; });
}

void ZRV2_preprocess_rigid_dimensions(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_preprocess_rigid_dimensions", value,
             [](ZRV2_manager_globals* c, int v) { c->preprocess_rigid_dimensions = v; });
}

void ZRV2_reset_ints(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_reset_ints", [](ZRV2_manager* m) { for_each_system(m, zrv2_reset_debug_ints); });
}

void ZRV2_reset_tag(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_reset_tag", [](ZRV2_manager*) {});
}

// Written out rather than passed through int_switch because the seed is unsigned. A seed of
// 4000000000 written as a 32-bit int would appear in the journal as -294967296.
void ZRV2_seed_randomiser(ZRV_dimension_system* system, unsigned seed) {
  if (!usable(system)) return;
  backdoor_frame frame(system, "ZRV2_seed_randomiser");
  frame.call().write_unsigned(seed).end_line();
  // The generator belongs to the context, so the seed applies to the manager as a whole and not to
  // a single system.
  frame.context()->random.seed(seed);
  frame.call().write_unsigned(seed).end_line();
}

void ZRV2_set_all_numerical(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_all_numerical", value, [](ZRV2_manager_globals* c, int v) { c->all_numerical = v; });
}

void ZRV2_set_allow_negative_scaling(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_allow_negative_scaling", value,
             [](ZRV2_manager_globals* c, int v) { c->allow_negative_scaling = v; });
}

void ZRV2_set_compute_singular(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_compute_singular", value,
             [](ZRV2_manager_globals* c, int v) { c->compute_singular = v; });
}

// The node is both the journalled argument and the target, so its own order word is set.
// ZRV2_set_e_int, ZRV2_set_g_int and ZRV2_set_r_int work the same way.
void ZRV2_set_d_int(ZRV2_d_node* node, int value) { node_int(node, "ZRV2_set_d_int", value, node); }

void ZRV2_set_e_int(ZRV2_e_node* node, int value) { node_int(node, "ZRV2_set_e_int", value, node); }

void ZRV2_set_force_abort(ZRV_dimension_system* system, int source) {
  if (!usable(system)) return;
  backdoor_frame frame(system, "ZRV2_set_force_abort");
  // The source is journalled through the enum name function, while the context receives the plain
  // number.
  frame.call().write_enum(zrv2_abort_source_name, source).end_line();
  frame.context()->set_force_abort(source);
  frame.call().write_enum(zrv2_abort_source_name, source).end_line();
}

void ZRV2_set_g_int(ZRV2_g_node* node, int value) { node_int(node, "ZRV2_set_g_int", value, node); }

void ZRV2_set_h_int(ZRV2_d_node* node, ZRV2_g_node* g, int value) {
  // This test has to come before link_at, which reads the node without checking it.
  if (node == nullptr) return;
  ZRV2_h_node* link = link_at(node, g);
  ZRV_dimension_system* system = owner_handle(node);
  if (!usable(system)) {
    if (link != nullptr) link->order_number = value;
    return;
  }
  backdoor_frame frame(system, "ZRV2_set_h_int");
  frame.call().write_pointer(node).write_pointer(g).write_int(value).end_line();
  // A constraint without a matching link changes nothing, yet both journal lines are still written
  // with the arguments as given.
  if (link != nullptr) link->order_number = value;
  frame.call().write_pointer(node).write_pointer(g).write_int(value).end_line();
}

void ZRV2_set_hr_int(ZRV2_r_node* node, int value) {
  // Needed here because end_link is read from the node before node_int could test it. A null
  // end_link is allowed: the call is journalled and no number is set.
  if (node == nullptr) return;
  node_int(node, "ZRV2_set_hr_int", value, node->end_link);
}

void ZRV2_set_ints(ZRV_dimension_system* system) {
  plain_entry(system, "ZRV2_set_ints", [](ZRV2_manager* m) { for_each_system(m, zrv2_set_debug_ints); });
}

void ZRV2_set_lapack_cutoff(ZRV_dimension_system* system, int value) {
  if (!usable(system)) return;
  // The same lines as the journal's start state writes for a set cut-off.
  backdoor_frame frame(system, "ZRV2_set_lapack_cutoff");
  // The helper is given the new value as an argument, so the line before the change already shows
  // it although the context still holds the old cut-off.
  zrv2_write_lapack_cutoff_arguments(frame.call(), system, value).end_line();
  frame.context()->set_lapack_cutoff(value);
  zrv2_write_lapack_cutoff_arguments(frame.call(), system, value).end_line();
}

void ZRV2_set_maintain_dependee_constraints(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_maintain_dependee_constraints", value,
             [](ZRV2_manager_globals* c, int v) { c->maintain_dependee_constraints = v; });
}

int ZRV2_set_max_partition_size(ZRV_dimension_system* system, int value) {
  // Here -1 stands for an unusable handle. The size is stored without a range check, so a caller
  // who once set -1 could not tell that earlier value from this answer.
  if (!usable(system)) return -1;
  backdoor_frame frame(system, "ZRV2_set_max_partition_size");
  frame.call().write_int(value).end_line();
  // Has to be read before the next line overwrites it. If the size was 50 and the call passes 200,
  // the second journal line holds 200 and then 50, and 50 is returned; passing that back restores
  // the old size.
  const int previous = frame.context()->max_partition_size;
  frame.context()->max_partition_size = value;
  frame.call().write_int(value).result_separator().write_int(previous).end_line();
  return previous;
}

void ZRV2_set_movement_of_failing_geometries(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_movement_of_failing_geometries", value,
             [](ZRV2_manager_globals* c, int v) { c->movement_of_failing_geometries = v; });
}

void ZRV2_set_no_tform_prop(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_no_tform_prop", value, [](ZRV2_manager_globals* c, int v) { c->no_tform_prop = v; });
}

void ZRV2_set_order_by_creation(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_order_by_creation", value,
             [](ZRV2_manager_globals* c, int v) { c->order_by_creation = v; });
}

void ZRV2_set_order_zrv(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_order_zrv", value, [](ZRV2_manager_globals* c, int v) { c->order_zrv = v; });
}

void ZRV2_set_r_int(ZRV2_r_node* node, int value) { node_int(node, "ZRV2_set_r_int", value, node); }

void ZRV2_set_splines_450(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_splines_450", value, [](ZRV2_manager_globals* c, int v) { c->splines_450 = v; });
}

void ZRV2_set_timing(ZRV_dimension_system* system, R8K_timer_manager* timers) {
  if (!usable(system)) return;
  backdoor_frame frame(system, "ZRV2_set_timing");
  frame.call().write_pointer(timers).end_line();
  frame.context()->set_timer_manager(timers);
  frame.call().write_pointer(timers).end_line();
}

void ZRV2_set_verify_derivatives(ZRV_dimension_system* system, int value) {
  int_switch(system, "ZRV2_set_verify_derivatives", value,
             [](ZRV2_manager_globals* c, int v) { c->verify_derivatives = v; });
}

void ZRV2_shuffle_lists(ZRV_dimension_system* system, int swap_serials) {
  if (!usable(system)) return;
  backdoor_frame frame(system, "ZRV2_shuffle_lists");
  frame.call().write_int(swap_serials).end_line();
  // The lambda carries swap_serials along, since for_each_system passes nothing but the system to
  // its function.
  for_each_system(frame.manager(), [swap_serials](ZRV2_idimension_system* s) { zrv2_shuffle_lists(s, swap_serials); });
  frame.call().write_int(swap_serials).end_line();
}

int* ZRV2_test_FO_generation(ZRV_dimension_system* system) {
  if (!usable(system)) return nullptr;
  backdoor_frame frame(system, "ZRV2_test_FO_generation");
  frame.call().end_line();
  // Element 0 holds the element count, then one outcome code per partition.
  int* const result = frame.manager()->test_freedom_generation();
  // The count is taken from the array itself, and a null array is written with a count of 0. If
  // element 0 is 4, elements 0 to 3 are written: the count and three outcomes. The array is then
  // handed to the caller and is not freed here.
  frame.call().result_separator().write_int_array(result, result != nullptr ? result[0] : 0).end_line();
  return result;
}

// ---- unjournalled entries ----

int ZRV2_compare_solve_signatures(ZRV_dimension_system* system, const R8K_string* a, const R8K_string* b, int* count,
                                  int* indices, R8K_string* message, R8K_string* difference) {
  // The count is required, while the two output strings may be null. The index array is passed on
  // without a test. A refused call answers 0 and leaves all outputs as they were.
  if (!usable(system) || a == nullptr || b == nullptr || count == nullptr) return 0;
  ZRV2_current_system_scope scope(system);
  std::string message_text = message != nullptr ? message->c_str() : "";
  std::string difference_text = difference != nullptr ? difference->c_str() : "";
  // An empty string asks for text and is filled after the comparison. One that already holds text
  // is input only: the comparison works on a copy, and the caller's string keeps its content.
  const bool fill_message = message != nullptr && message->length() == 0;
  const bool fill_difference = difference != nullptr && difference->length() == 0;
  const int result = zrv2_compare_signatures(system->manager->context, a->c_str(), b->c_str(), count, indices,
                                             message != nullptr ? &message_text : nullptr,
                                             difference != nullptr ? &difference_text : nullptr);
  if (fill_message) *message = message_text.c_str();
  if (fill_difference) *difference = difference_text.c_str();
  return result;
}

int ZRV2_solve_signature(ZRV_dimension_system* system, R8K_string* text) {
  if (!usable(system) || text == nullptr) return 0;
  ZRV2_current_system_scope scope(system);
  std::string signature;
  // The signature is built in a local string, so a failure answers 0 and leaves the caller's text
  // unchanged.
  if (!zrv2_solve_signature(system->manager->context, &signature)) return 0;
  *text = signature.c_str();
  return 1;
}

int ZRV2_solve_statistic_name(ZRV_dimension_system* system, int index, R8K_string* text) {
  if (!usable(system) || text == nullptr) return 0;
  ZRV2_current_system_scope scope(system);
  std::string name;
  // The index is not checked here; if the lookup refuses it, the answer is 0 and the caller's text
  // stays as it was.
  if (!zrv2_statistic_name(system->manager->context, index, &name)) return 0;
  *text = name.c_str();
  return 1;
}

int ZRV2_solve_statistic_10(ZRV_dimension_system* system) {
  if (!usable(system)) return 0;
  ZRV2_current_system_scope scope(system);
  return static_cast<int>(system->manager->context->statistic(ZRV2_solve_statistics::num_occ_used));
}

int ZRV2_solve_statistic_11(ZRV_dimension_system* system) {
  if (!usable(system)) return 0;
  ZRV2_current_system_scope scope(system);
  return static_cast<int>(system->manager->context->statistic(ZRV2_solve_statistics::last_chance_solv_used));
}

// The caller owns the string and releases it with ZRV2_delete_string, so allocation and release
// both happen on this side of the interface.
R8K_string* ZRV2_new_string() { return new R8K_string(); }

void ZRV2_delete_string(R8K_string* text) { delete text; }

// Uses the array form of delete, so the pointer must come from an array new. Null is accepted and
// does nothing.
void ZRV2_delete_int_array(int* array) { delete[] array; }

// Frees only the array of handles; the objects the handles point to are not touched.
void ZRV2_delete_handle_array(void** array) { delete[] array; }

int ZRV2_number_of_partitions(ZRV_dimension_system* system) {
  if (!usable(system)) return 0;
  ZRV2_current_system_scope scope(system);
  // The count covers the whole manager, so the handle serves only to reach it.
  return system->manager->count_non_empty_systems();
}

int ZRV2_partition_d_nodes(ZRV2_s_node* node, int capacity, ZRV2_d_node** nodes, void** handles) {
  // The inner capacity is the room left for this partition and hides the caller's full capacity.
  // Both arrays are shifted by the same offset, so they stay in step from one partition to the
  // next; either may be null.
  return partition_enquiry(node, capacity, [nodes, handles](ZRV2_idimension_system* s, int capacity, int at) {
    return s->list_d_nodes(capacity, shifted(nodes, at), nullptr, shifted(handles, at));
  });
}

int ZRV2_partition_e_nodes(ZRV2_s_node* node, int capacity, ZRV2_e_node** nodes, void** handles) {
  return partition_enquiry(node, capacity, [nodes, handles](ZRV2_idimension_system* s, int capacity, int at) {
    return s->list_e_nodes(capacity, shifted(nodes, at), shifted(handles, at));
  });
}

int ZRV2_partition_g_nodes(ZRV2_s_node* node, int capacity, ZRV2_g_node** nodes, void** handles) {
  return partition_enquiry(node, capacity, [nodes, handles](ZRV2_idimension_system* s, int capacity, int at) {
    return s->list_g_nodes(capacity, shifted(nodes, at), shifted(handles, at));
  });
}

int ZRV2_partition_r_nodes(ZRV2_s_node* node, int capacity, ZRV2_r_node** nodes, void** handles) {
  return partition_enquiry(node, capacity, [nodes, handles](ZRV2_idimension_system* s, int capacity, int at) {
    return s->list_r_nodes(capacity, shifted(nodes, at), nullptr, shifted(handles, at));
  });
}

int ZRV2_partition_v_nodes(ZRV2_s_node* node, int capacity, ZRV2_g_node** nodes, void** handles) {
  return partition_enquiry(node, capacity, [nodes, handles](ZRV2_idimension_system* s, int capacity, int at) {
    return s->list_v_nodes(capacity, shifted(nodes, at), shifted(handles, at));
  });
}

int ZRV2_partition_geometry_handles(ZRV2_s_node* node, void*** handles) {
  // Cleared before anything can fail, so a caller who gets 0 for a node without an owner finds
  // null and not an old pointer.
  if (handles != nullptr) *handles = nullptr;
  ZRV_dimension_system* system = owner_handle(node);
  if (system == nullptr) return 0;
  ZRV2_current_system_scope scope(system);
  // Covers the node's own system only, unlike the partition enquiries above, which also visit the
  // systems of its copies. The node cannot be null here, because owner_handle found an owner for
  // it.
  return zrv2_collect_application_geometry(node->dimension_system(), handles);
}

void ZRV2_set_warning_stream(ZRV_dimension_system* system, int to_stdout) {
  if (!usable(system)) return;
  ZRV2_current_system_scope scope(system);
  zrv2_select_warning_stream(to_stdout);
}

// Takes no handle, since the journal registry is a single instance shared by all systems.
int ZRV2_close_journal() { return R8K_journal_registry::instance().close(); }

int ZRV2_close_all_journals() { return R8K_journal_registry::instance().close_all(); }

void ZRV2_set_skip_checks(ZRV_dimension_system* system, int flag) {
  if (!usable(system)) return;
  ZRV2_current_system_scope scope(system);
  // Reduced to 0 or 1, so a flag of 5 is stored as 1. The switches that go through int_switch keep
  // the number as given.
  system->manager->context->skip_constraint_checks = flag != 0 ? 1 : 0;
}

int ZRV2_get_debug_word(ZRV_dimension_system* system) {
  if (!usable(system)) return 0;
  ZRV2_current_system_scope scope(system);
  return system->manager->context->debug_word;
}

int ZRV2_set_debug_word(ZRV_dimension_system* system, int value) {
  // An unusable handle answers 0, which is also the answer after storing 0, so a caller passing 0
  // cannot tell the two apart.
  if (!usable(system)) return 0;
  ZRV2_current_system_scope scope(system);
  system->manager->context->debug_word = value;
  return value;
}

int ZRV2_backdoor_ready(ZRV_dimension_system* /*system*/) { return 1; }

int ZRV2_get_h_int(ZRV2_d_node* node, ZRV2_g_node* g) {
  if (node == nullptr) return 0;
  ZRV2_h_node* link = link_at(node, g);
  // A missing link and a link numbered 0 both give 0. The number is read directly, with no journal
  // line and no current-system scope.
  return link != nullptr ? link->order_number : 0;
}

int ZRV2_get_hr_int(ZRV2_r_node* node) {
  return node != nullptr && node->end_link != nullptr ? node->end_link->order_number : 0;
}

int ZRV2_get_node_int(ZRV2_s_node* node) { return node != nullptr ? node->order_number : 0; }

void ZRV2_pattern_value(ZRV2_g_node* node, double* first, double* second) {
  // On this and the next early return the outputs are left as they were, so a caller has to set
  // them beforehand to notice that no value came back.
  if (node == nullptr || (node->kind() != kGKindLinearPattern && node->kind() != kGKindCircularPattern)) return;
  ZRV2_geometry* const geometry = node->geometry_object();
  if (geometry == nullptr) return;
  const double value = geometry->pattern_value(1);
  // The first output carries the sense and the second does not: a value of 2.5 with a sense of -1
  // gives -2.5 and 2.5. Either pointer may be null.
  if (first != nullptr) *first = value * geometry->pattern_sense();
  if (second != nullptr) *second = value;
}

void ZRV2_patt2d_values(ZRV2_g_node* node, double* first, double* second) {
  if (node == nullptr || node->kind() != kGKindPatt2d) return;
  ZRV2_geometry* geometry = node->geometry_object();
  if (geometry == nullptr) return;
  // The locals let the geometry write both values even when the caller asked for only one of them.
  double a = 0.0;
  double b = 0.0;
  geometry->patt2d_values(a, b, 1);
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
}

ZRV2_node_info_snapshot** ZRV2_create_node_info_cache(ZRV2_s_node* node, int* value) {
  // The value only has to be given: the snapshot keeps no value of its own, its entries take the
  // context's counter word when they are made.
  if (node == nullptr || value == nullptr) return nullptr;
  ZRV2_idimension_system* const system = node->dimension_system();
  ZRV2_manager* const manager = system != nullptr ? system->manager : nullptr;
  // A manager holds at most one such snapshot. While the slot is filled a further call gets null,
  // not the existing snapshot, so the old one is neither replaced nor leaked.
  if (manager == nullptr || manager->g_collection_0 != nullptr) return nullptr;
  manager->g_collection_0 = new ZRV2_node_info_snapshot(false);
  // Returns the address of the manager's own slot, not of the snapshot, so the caller sees later
  // changes to the slot. The address is valid only as long as the manager exists.
  return &manager->g_collection_0;
}
