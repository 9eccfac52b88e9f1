// Interface functions of reset, undo and the last-evaluation enquiries.

#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv.h"

namespace {

// Returns the call so that `end_line` can be chained after it. The type enquiries write their
// results through it, so they share one set of names.
R8K_journal_call& write_type(R8K_journal_call& call, int value) {
  return call.write_enum(zrv2_evaluation_type_name, value);
}

// The provider takes evaluation-type calls over when it says so; asked on every call.
ZRV2_hxb_provider* evaluation_provider(ZRV2_manager_globals* context) {
  // The null tests come before `handles_evaluation`, so a context without a provider is fine. A
  // null return means that the manager does the work. Only the two undo functions ask here; the
  // enquiries and resets go straight to the manager.
  ZRV2_hxb_provider* provider = context != nullptr ? context->provider : nullptr;
  return provider != nullptr && provider->handles_evaluation() ? provider : nullptr;
}

// One node argument, one evaluation type result.
template <class Node, class Enquiry>
int node_type_enquiry(ZRV_dimension_system* system, const char* name, Node* node, Enquiry enquiry) {
  // Without a system or manager there is nothing to open a frame on: the call answers ZRV_NOT_EVAL
  // and leaves no journal line.
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  // The frame is a local, so it stays open until the function returns and both journal lines are
  // written inside it.
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  // The call line is ended before the manager is asked, which keeps the order call, work, result
  // in the journal.
  call.write_pointer(node).end_line();
  // The ownership test must come first: a node of another dimension system answers ZRV_NOT_EVAL
  // and `enquiry` never runs on it.
  const int result = zrv2_foreign_node(frame.manager(), node) ? ZRV_NOT_EVAL : enquiry(frame.manager(), node);
  // The result line repeats the node before the separator, so it can be read without the call
  // line.
  write_type(call.write_pointer(node).result_separator(), result).end_line();
  return result;
}

// One node argument, no result.
template <class Node, class Reset>
void node_reset(ZRV_dimension_system* system, const char* name, Node* node, Reset reset) {
  // Same guard as in the enquiries, but with nothing to return: the call has no effect and is not
  // journalled.
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).end_line();
  // A node of another dimension system is left as it is.
  if (!zrv2_foreign_node(frame.manager(), node)) reset(frame.manager(), node);
  // Written for a foreign node too, so the journal alone does not show that the reset was skipped.
  call.write_pointer(node).end_line();
}

}  // namespace

// Undoes the last evaluation back to `target`, through the provider or the manager. As there is no
// result, the closing line repeats the call line.
void ZRV_undo_evaluation(ZRV_dimension_system* system, int target) {
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_undo_evaluation");
  R8K_journal_call& call = frame.call();
  call.write_enum(zrv2_undo_to_name, target).end_line();
  // Exactly one side undoes the evaluation: the provider when it handles evaluation at this
  // moment, otherwise the manager.
  if (ZRV2_hxb_provider* provider = evaluation_provider(frame.context())) provider->undo_evaluation(target);
  else frame.manager()->undo_evaluation(target, 1);
  call.write_enum(zrv2_undo_to_name, target).end_line();
}

void ZRV_undo_evaluation_partitions(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes,
                                    int target) {
  // The guard precedes the checks of the array, so without a manager even a bad array goes
  // unjournalled.
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_undo_evaluation_partitions");
  R8K_journal_call& call = frame.call();
  // A bad array is journalled as NULL and never read.
  const bool refused = np < 0 || (np > 0 && partition_nodes == nullptr);
  // A partition named by a node of another dimension system is not undone.
  const bool foreign = !refused && zrv2_any_foreign(frame.manager(), np, partition_nodes);
  // `np` is still journalled as given. With np = 3 and a null array the call is refused and the
  // line shows 3 and NULL; np = -1 is refused whatever the array. np = 0 with a null array is
  // accepted and reaches the undo below.
  ZRV2_g_node* const* shown = refused ? nullptr : partition_nodes;
  call.write_int(np).write_pointer_array(shown, np).write_enum(zrv2_undo_to_name, target).end_line();
  // One foreign node stops the whole call: the partitions of this system named in the same array
  // are not undone either.
  if (!refused && !foreign) {
    // The provider is given the target alone; the count and the array go only to the manager.
    if (ZRV2_hxb_provider* provider = evaluation_provider(frame.context())) provider->undo_evaluation(target);
    else frame.manager()->undo_evaluation_partitions(np, partition_nodes, target, 1);
  }
  // Also written after a refused or foreign call, with the same `shown` pointer, so the two lines
  // always agree.
  call.write_int(np).write_pointer_array(shown, np).write_enum(zrv2_undo_to_name, target).end_line();
}

int ZRV_is_evaluated(ZRV_dimension_system* system) {
  if (!system || !system->manager) return ZRV_EVALUATED_NONE;
  ZRV2_interface_frame frame(system, "ZRV_is_evaluated");
  R8K_journal_call& call = frame.call();
  // No arguments, so the call line is ended at once; the result line below likewise starts with
  // the separator.
  call.end_line();
  const int result = frame.manager()->is_evaluated();
  call.result_separator().write_enum(zrv2_evaluated_name, result).end_line();
  return result;
}

int ZRV_last_evaluation_type(ZRV_dimension_system* system) {
  // A missing system reads the same as one whose last evaluation type is ZRV_NOT_EVAL; the caller
  // cannot tell them apart.
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  ZRV2_interface_frame frame(system, "ZRV_last_evaluation_type");
  R8K_journal_call& call = frame.call();
  call.end_line();
  const int result = frame.manager()->last_evaluation_type_value();
  write_type(call.result_separator(), result).end_line();
  return result;
}

int ZRV_last_evaluation_type_d(ZRV_dimension_system* system, ZRV2_d_node* node) {
  // The lambda only picks the manager member for this node type; the guard, the foreign node test
  // and the journal lines come from `node_type_enquiry`. The five functions below follow the same
  // pattern.
  return node_type_enquiry(system, "ZRV_last_evaluation_type_d", node,
                           [](ZRV2_manager* m, ZRV2_d_node* n) { return m->last_evaluation_type_d(n); });
}
int ZRV_last_evaluation_type_e(ZRV_dimension_system* system, ZRV2_e_node* node) {
  return node_type_enquiry(system, "ZRV_last_evaluation_type_e", node,
                           [](ZRV2_manager* m, ZRV2_e_node* n) { return m->last_evaluation_type_e(n); });
}
int ZRV_last_evaluation_type_g(ZRV_dimension_system* system, ZRV2_g_node* node) {
  return node_type_enquiry(system, "ZRV_last_evaluation_type_g", node,
                           [](ZRV2_manager* m, ZRV2_g_node* n) { return m->last_evaluation_type_g(n); });
}
int ZRV_last_evaluation_type_p(ZRV_dimension_system* system, ZRV2_p_node* node) {
  return node_type_enquiry(system, "ZRV_last_evaluation_type_p", node,
                           [](ZRV2_manager* m, ZRV2_p_node* n) { return m->last_evaluation_type_p(n); });
}
int ZRV_last_evaluation_type_r(ZRV_dimension_system* system, ZRV2_r_node* node) {
  return node_type_enquiry(system, "ZRV_last_evaluation_type_r", node,
                           [](ZRV2_manager* m, ZRV2_r_node* n) { return m->last_evaluation_type_r(n); });
}
int ZRV_last_evaluation_type_v(ZRV_dimension_system* system, ZRV2_g_node* node) {
  // Variables are ZRV2_g_node objects, so the geometry enquiry answers for them; only the
  // journalled name differs from ZRV_last_evaluation_type_g.
  return node_type_enquiry(system, "ZRV_last_evaluation_type_v", node,
                           [](ZRV2_manager* m, ZRV2_g_node* n) { return m->last_evaluation_type_g(n); });
}

void ZRV_reset(ZRV_dimension_system* system, int erase_requests) {
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_reset");
  R8K_journal_call& call = frame.call();
  call.write_bool(erase_requests).end_line();
  // The manager receives `erase_requests` as given, while the journal shows it as a boolean.
  frame.manager()->reset(erase_requests, 1);
  call.write_bool(erase_requests).end_line();
}

void ZRV_reset_d(ZRV_dimension_system* system, ZRV2_d_node* node) {
  // `node_reset` supplies the guard, the journalling and the foreign node test, so the lambda is
  // reached only with a node that passed them.
  node_reset(system, "ZRV_reset_d", node, [](ZRV2_manager* m, ZRV2_d_node* n) { m->reset_d(n); });
}
void ZRV_reset_e(ZRV_dimension_system* system, ZRV2_e_node* node) {
  node_reset(system, "ZRV_reset_e", node, [](ZRV2_manager* m, ZRV2_e_node* n) { m->reset_e(n); });
}
void ZRV_reset_g(ZRV_dimension_system* system, ZRV2_g_node* node) {
  node_reset(system, "ZRV_reset_g", node, [](ZRV2_manager* m, ZRV2_g_node* n) { m->reset_g(n); });
}
void ZRV_reset_p(ZRV_dimension_system* system, ZRV2_p_node* node) {
  node_reset(system, "ZRV_reset_p", node, [](ZRV2_manager* m, ZRV2_p_node* n) { m->reset_p(n); });
}
void ZRV_reset_r(ZRV_dimension_system* system, ZRV2_r_node* node) {
  node_reset(system, "ZRV_reset_r", node, [](ZRV2_manager* m, ZRV2_r_node* n) { m->reset_r(n); });
}
void ZRV_reset_v(ZRV_dimension_system* system, ZRV2_g_node* node) {
  // As with the enquiry, a variable is reset through the geometry member; the name keeps the two
  // functions apart in the journal.
  node_reset(system, "ZRV_reset_v", node, [](ZRV2_manager* m, ZRV2_g_node* n) { m->reset_g(n); });
}
