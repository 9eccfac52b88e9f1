// Interface functions of the node enquiries: application pointers, related nodes and whole-model
// lists. Each runs in the interface frame and forwards to one manager method.

#include "interface/enquiry_functions.h"

#include <algorithm>

#include "interface/dimension_system.h"
#include "interface/framed_call.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {

// A handle that is not one of the manager's live nodes (erased, by the application or with something
// it depended on, or another system's) is answered as unknown without reading the node. Null keeps
// each method's own answer.
template <class Node>
bool stale(const ZRV2_manager* manager, Node* node) {
  // Node is deduced, so this one test serves the d, e, g, p and r nodes. The three templates below
  // that take a node use its answer to decide whether the manager method is entered; list_enquiry
  // takes no node and has no such test.
  return zrv2_foreign_node(manager, node);
}

// ---- Application pointers: call line the node; result line the node, ") :" and the pointer.
template <class Node>
void* pointer_enquiry(ZRV_dimension_system* system, const char* name, Node* node,
                      void* (ZRV2_manager::*method)(Node*)) {
  // The liveness test has to come before the frame, which may only be built on a live handle. A
  // refused call therefore opens no call record and answers null.
  if (!zrv2_is_live_system(system)) return nullptr;
  // The frame stays a local of the whole function: its end puts the previous current system back,
  // also when the manager method throws.
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  // The call line is ended before the manager is entered, so the lines of any interface call made
  // from within the work come after it and do not split it.
  call.write_pointer(node).end_line();
  // The member pointer is only followed for a node that passed the test; a stale one gives null
  // here, which the caller cannot tell from a null returned by the method.
  void* const result = stale(frame.manager(), node) ? nullptr : (frame.manager()->*method)(node);
  call.write_pointer(node).result_separator().write_pointer(result).end_line();
  return result;
}

// ---- Related nodes: call line node, size, both array addresses; result line node, size, the
// entries written, ") :", the count. A negative size is refused after the call line.
template <class Node, class Out>
int related_enquiry(ZRV_dimension_system* system, const char* name, Node* node, int size, Out** nodes, void** pointers,
                    int (ZRV2_manager::*method)(Node*, int, Out**, void**)) {
  // Zero is the answer for a dead handle, for a negative size and for a stale node alike; in all
  // three cases the output arrays are left as the caller had them.
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  // Only the addresses of the arrays can go on this line, because their entries are not filled
  // until the method has run.
  call.write_pointer(node).write_int(size).write_pointer(nodes).write_pointer(pointers).end_line();
  // The size is tested first, so a negative one skips both the stale test and the method. A size
  // of 0 is allowed through and still gets the method's count.
  const int result =
      size >= 0 && !stale(frame.manager(), node) ? (frame.manager()->*method)(node, size, nodes, pointers) : 0;
  // The count may exceed the room given, so it is cut to size for everything that touches the
  // arrays. With size 4 a result of 7 shows 4 entries and a result of 2 shows 2. The outer test
  // matters for size -1, where min(0, -1) would give -1 instead of 0.
  const int shown = size >= 0 ? std::min(result, size) : 0;
  // Only the first `shown` nodes are handed out; entries past them were not reported by the method
  // and may still hold whatever the application left there. The pointers array is not passed.
  zrv2_hand_out_all(frame.manager(), shown, nodes);
  call.write_pointer(node).write_int(size);
  // Either array may be null as far as the journal goes: the helper writes NULL for it when there
  // are entries to show, and the empty brackets when there are none.
  zrv2_write_shown_entries(call, nodes, shown);
  zrv2_write_shown_entries(call, pointers, shown);
  // The uncut count is journalled and returned. With size 4 and 7 related nodes the line lists 4
  // entries and ends in 7, which tells the caller that the arrays hold only part of the answer.
  call.result_separator().write_int(result).end_line();
  return result;
}

// ---- One related node: call line node and both output addresses; result line node, the answer as
// a one-element array ("[" "]" for none, "NULL" for a null output), ") :", the result.
template <class Node, class Out>
int single_enquiry(ZRV_dimension_system* system, const char* name, Node* node, Out** node_out, void** pointer_out,
                   int (ZRV2_manager::*method)(Node*, Out**, void**)) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).write_pointer(node_out).write_pointer(pointer_out).end_line();
  // For a stale node the method is not entered, so neither output is written and the result is 0.
  const int result = stale(frame.manager(), node) ? 0 : (frame.manager()->*method)(node, node_out, pointer_out);
  // The output is treated as an array of one entry. It is only passed on when the method reported
  // an answer, since otherwise the pointer it holds need not have been set.
  if (result != 0 && node_out != nullptr) zrv2_hand_out_all(frame.manager(), 1, node_out);
  call.write_pointer(node);
  // The lambda is generic because the two outputs have different types, a node pointer and a void
  // pointer. It tests for null itself, before the helper: with nothing to show the helper would
  // write the brackets for a null output too, and here a null output must read NULL whatever the
  // result.
  auto write_answer = [&](auto* out) {
    if (out == nullptr) call.write_text("NULL");
    else zrv2_write_shown_entries(call, out, result != 0 ? 1 : 0);
  };
  write_answer(node_out);
  write_answer(pointer_out);
  // Any nonzero result counts as one entry above, but the number itself is what is journalled and
  // returned.
  call.result_separator().write_int(result).end_line();
  return result;
}

}  // namespace

// In this and the following wrappers Node is deduced from both the argument and the member
// pointer, so a method for another node type does not compile. The name is a plain string and has
// to be kept equal to the function by hand.
void* ZRV_application_pointer_d(ZRV_dimension_system* system, ZRV2_d_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_d", node, &ZRV2_manager::application_pointer_d);
}
void* ZRV_application_pointer_e(ZRV_dimension_system* system, ZRV2_e_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_e", node, &ZRV2_manager::application_pointer_e);
}
void* ZRV_application_pointer_g(ZRV_dimension_system* system, ZRV2_g_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_g", node, &ZRV2_manager::application_pointer_g);
}
void* ZRV_application_pointer_p(ZRV_dimension_system* system, ZRV2_p_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_p", node, &ZRV2_manager::application_pointer_p);
}
void* ZRV_application_pointer_r(ZRV_dimension_system* system, ZRV2_r_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_r", node, &ZRV2_manager::application_pointer_r);
}
// Takes the same node type as the _g form, so the compiler would not notice if the two methods
// were swapped; only the member pointer separates them.
void* ZRV_application_pointer_v(ZRV_dimension_system* system, ZRV2_g_node* node) {
  return pointer_enquiry(system, "ZRV_application_pointer_v", node, &ZRV2_manager::application_pointer_v);
}

// The output type is deduced twice as well, from the array and from the method, so both ends of
// the relation are checked at compile time.
int ZRV_get_d_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_d_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_d_of_g", node, size, nodes, pointers, &ZRV2_manager::get_d_of_g);
}
int ZRV_get_d_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, int size, ZRV2_d_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_d_of_p", node, size, nodes, pointers, &ZRV2_manager::get_d_of_p);
}
// Same signature as ZRV_get_d_of_g; the method named here is the only thing that makes the answer
// differ, as with the other _of_v and _of_g pairs.
int ZRV_get_d_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_d_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_d_of_v", node, size, nodes, pointers, &ZRV2_manager::get_d_of_v);
}
int ZRV_get_e_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_e_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_e_of_g", node, size, nodes, pointers, &ZRV2_manager::get_e_of_g);
}
int ZRV_get_e_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, int size, ZRV2_e_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_e_of_p", node, size, nodes, pointers, &ZRV2_manager::get_e_of_p);
}
int ZRV_get_e_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_e_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_e_of_v", node, size, nodes, pointers, &ZRV2_manager::get_e_of_v);
}
int ZRV_get_g_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, int size, ZRV2_g_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_g_of_d", node, size, nodes, pointers, &ZRV2_manager::get_g_of_d);
}
int ZRV_get_g_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_g_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_g_of_e", node, size, nodes, pointers, &ZRV2_manager::get_g_of_e);
}
int ZRV_get_g_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_g_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_g_of_g", node, size, nodes, pointers, &ZRV2_manager::get_g_of_g);
}
int ZRV_get_p_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, int size, ZRV2_p_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_p_of_d", node, size, nodes, pointers, &ZRV2_manager::get_p_of_d);
}
int ZRV_get_p_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_p_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_p_of_e", node, size, nodes, pointers, &ZRV2_manager::get_p_of_e);
}
int ZRV_get_p_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_p_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_p_of_g", node, size, nodes, pointers, &ZRV2_manager::get_p_of_g);
}
int ZRV_get_r_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_r_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_r_of_g", node, size, nodes, pointers, &ZRV2_manager::get_r_of_g);
}
// The answer comes back in g node arrays, just as for ZRV_get_g_of_e, so a mix-up of these two
// methods would also compile.
int ZRV_get_v_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_g_node** nodes, void** pointers) {
  return related_enquiry(system, "ZRV_get_v_of_e", node, size, nodes, pointers, &ZRV2_manager::get_v_of_e);
}

// From here on there is no size: each output takes at most one entry, and the result says whether
// there is one.
int ZRV_get_g_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_g_of_p", node, node_out, pointer_out, &ZRV2_manager::get_g_of_p);
}
int ZRV_get_g_of_r(ZRV_dimension_system* system, ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_g_of_r", node, node_out, pointer_out, &ZRV2_manager::get_g_of_r);
}
// Unlike ZRV_get_r_of_g, which fills arrays up to a size, this form has room for one r node only.
int ZRV_get_r_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_r_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_r_of_v", node, node_out, pointer_out, &ZRV2_manager::get_r_of_v);
}
int ZRV_get_s_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_s_of_g", node, node_out, pointer_out, &ZRV2_manager::get_s_of_g);
}
int ZRV_get_v_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_v_of_d", node, node_out, pointer_out, &ZRV2_manager::get_v_of_d);
}
int ZRV_get_v_of_r(ZRV_dimension_system* system, ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return single_enquiry(system, "ZRV_get_v_of_r", node, node_out, pointer_out, &ZRV2_manager::get_v_of_r);
}

// ---- Whole-model lists: call line size and the array addresses; result line size, the entries
// written of each array, ") :", the total. A negative size is refused after the call line.

namespace {

// The fold over the comma operator runs left to right, so the arrays appear in the order they are
// passed. One `shown` serves them all, because entry i of each array belongs to the same item.
template <class... Arrays>
void write_list_line(R8K_journal_call& call, int size, int shown, Arrays*... arrays) {
  call.write_int(size);
  (zrv2_write_shown_entries(call, arrays, shown), ...);
}

// The list methods differ in how many arrays they take, so the work comes in as a callable on the
// manager instead of a member pointer. The arrays are passed a second time as a pack, which is
// used for the journal and the hand-out only.
template <class Work, class... Arrays>
int list_enquiry(ZRV_dimension_system* system, const char* name, int size, Work work, Arrays*... arrays) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  call.write_int(size);
  (call.write_pointer(arrays), ...);
  call.end_line();
  // A negative size never reaches the manager; a size of 0 does, and yields the total without any
  // entry being shown.
  const int result = size >= 0 ? work(frame.manager()) : 0;
  // With size 10 and 25 nodes in the model, 10 entries are handed out and journalled while 25 is
  // returned. The hand-out that follows is expanded over the whole pack, the void pointer array
  // included, so it must have a form that accepts that type.
  const int shown = size >= 0 ? std::min(result, size) : 0;
  (zrv2_hand_out_all(frame.manager(), shown, arrays), ...);
  write_list_line(call, size, shown, arrays...);
  call.result_separator().write_int(result).end_line();
  return result;
}

}  // namespace

int ZRV_list_d_nodes(ZRV_dimension_system* system, int size, ZRV2_d_node** d_nodes, ZRV2_g_node** variables,
                     void** pointers) {
  // The lambda holds the parameters by reference, which works because list_enquiry runs it before
  // returning. The arrays after it must be the same ones in the same order, or the journal would
  // describe something other than what was filled.
  return list_enquiry(
      system, "ZRV_list_d_nodes", size,
      [&](ZRV2_manager* m) { return m->list_d_nodes(size, d_nodes, variables, pointers); }, d_nodes, variables,
      pointers);
}
int ZRV_list_e_nodes(ZRV_dimension_system* system, int size, ZRV2_e_node** e_nodes, void** pointers) {
  return list_enquiry(
      system, "ZRV_list_e_nodes", size, [&](ZRV2_manager* m) { return m->list_e_nodes(size, e_nodes, pointers); },
      e_nodes, pointers);
}
int ZRV_list_g_nodes(ZRV_dimension_system* system, int size, ZRV2_g_node** g_nodes, void** pointers) {
  return list_enquiry(
      system, "ZRV_list_g_nodes", size, [&](ZRV2_manager* m) { return m->list_g_nodes(size, g_nodes, pointers); },
      g_nodes, pointers);
}
int ZRV_list_p_nodes(ZRV_dimension_system* system, int size, ZRV2_p_node** p_nodes, void** pointers) {
  return list_enquiry(
      system, "ZRV_list_p_nodes", size, [&](ZRV2_manager* m) { return m->list_p_nodes(size, p_nodes, pointers); },
      p_nodes, pointers);
}
int ZRV_list_r_nodes(ZRV_dimension_system* system, int size, ZRV2_r_node** r_nodes, ZRV2_g_node** variables,
                     void** pointers) {
  // Three parallel arrays again, as for the d nodes: the pack needs no change in list_enquiry when
  // the number of arrays varies.
  return list_enquiry(
      system, "ZRV_list_r_nodes", size,
      [&](ZRV2_manager* m) { return m->list_r_nodes(size, r_nodes, variables, pointers); }, r_nodes, variables,
      pointers);
}
// The nodes listed here are of the g node type, so this differs from ZRV_list_g_nodes only in the
// manager method that the lambda calls.
int ZRV_list_v_nodes(ZRV_dimension_system* system, int size, ZRV2_g_node** variables, void** pointers) {
  return list_enquiry(
      system, "ZRV_list_v_nodes", size, [&](ZRV2_manager* m) { return m->list_v_nodes(size, variables, pointers); },
      variables, pointers);
}
