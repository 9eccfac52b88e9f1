// Manager enquiries about one node: application pointers and related nodes. Each is answered by the
// node itself (and so by its own system); the g_node forms add the answers of its partition copies
// and hand out representatives only.

#include <algorithm>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/relation_enquiries.h"
#include "numeric/equation.h"

namespace {

// A zero or negative capacity asks for the count alone, and later arithmetic can rely on a value
// of at least 0.
int clamp_capacity(int capacity) { return capacity > 0 ? capacity : 0; }

// Asks an enumerator over base-class nodes (signature (capacity, Base**, void**) -> count) and
// writes the answer into typed arrays: the count is learnt first, so that the work array never
// exceeds what will be written.
template <class Node, class Base, class F, class Convert>
int typed_enumeration(F ask, int capacity, Node** nodes, void** pointers, Convert convert) {
  capacity = clamp_capacity(capacity);
  // With no node array there is nothing to convert, so one direct call is enough and may still
  // fill the pointers up to the capacity. With capacity 0 and a node array given, the call only
  // counts.
  if (capacity == 0 || nodes == nullptr)
    return ask(capacity, static_cast<Base**>(nullptr), nodes == nullptr ? pointers : nullptr);
  const int total = ask(0, static_cast<Base**>(nullptr), static_cast<void**>(nullptr));
  const int n = std::min(total, capacity);
  // The capacity is above 0 here, so n is 0 only when there is nothing to list, and the second
  // call is spared.
  if (n == 0) return total;
  std::vector<Base*> work(static_cast<std::size_t>(n));
  // With 5 answers and capacity 3, n is 3: the work array holds three entries, and the pointers go
  // straight to the caller's array.
  const int again = ask(n, work.data(), pointers);
  // The enumerator may report more than it was allowed to write, so the loop is bounded by n as
  // well. Null conversions are stored, not skipped, which keeps each node level with its pointer.
  for (int i = 0; i < std::min(again, n); ++i) nodes[i] = convert(work[i]);
  return again;
}

// The answers of a g_node and then of each of its partition copies, each with the capacity left and
// the arrays moved past what was written.
template <class Node, class F>
int over_copies(ZRV2_g_node* node, int capacity, Node** nodes, void** pointers, F ask_one) {
  if (node == nullptr) return 0;
  capacity = clamp_capacity(capacity);
  int total = 0;
  auto ask = [&](ZRV2_g_node* g) {
    // The total may run past the capacity, so the offset is clamped. With capacity 4 and three
    // answers from each of the node and two copies, the offsets are 0, 3 and 4 and the capacities
    // passed are 4, 1 and 0; the total is 9 with four slots filled.
    const int written = std::min(total, capacity);
    total += ask_one(g, capacity - written, nodes != nullptr ? nodes + written : nullptr,
                     pointers != nullptr ? pointers + written : nullptr);
  };
  ask(node);
  // Answers are simply added up: something listed by both the node and a copy is counted twice.
  for (int i = 0, n = node->partition_copy_count(); i < n; ++i)
    if (ZRV2_g_node* copy = node->partition_copy(i)) ask(copy);
  return total;
}

// Replaces the first min(count, capacity) written g_nodes by their representatives.
void to_representatives(int count, int capacity, ZRV2_g_node** nodes, void** pointers) {
  // The count may exceed the capacity, and slots past the capacity were never written.
  const int n = std::min(count, clamp_capacity(capacity));
  if (nodes == nullptr) return;
  for (int i = 0; i < n; ++i) {
    if (nodes[i] == nullptr) continue;
    ZRV2_g_node* representative = nodes[i]->get_representative();
    if (representative == nodes[i]) continue;
    nodes[i] = representative;
    // The pointer changes together with its node, so both arrays keep describing the same
    // geometry.
    if (pointers != nullptr) pointers[i] = representative->application_pointer();
  }
}

ZRV2_d_node* as_d(ZRV2_v_node* v) { return v != nullptr ? v->to_d_node() : nullptr; }
ZRV2_e_node* as_e(ZRV2_v_node* v) { return v != nullptr ? v->to_e_node() : nullptr; }
ZRV2_r_node* as_r(ZRV2_v_node* v) { return v != nullptr ? v->to_r_node() : nullptr; }
// Unlike the three conversions above, this cast checks nothing: it may only be used with an
// enumerator that yields p_nodes.
ZRV2_p_node* as_p(ZRV2_node* n) { return static_cast<ZRV2_p_node*>(n); }

// The outputs are written only on success, so a caller's variables keep their values when the
// answer is 0. Any nonzero found gives 1, whatever count it holds.
template <class Node>
int one_answer(int found, Node* node, void* pointer, Node** node_out, void** pointer_out) {
  if (found == 0 || node == nullptr) return 0;
  if (node_out != nullptr) *node_out = node;
  if (pointer_out != nullptr) *pointer_out = pointer;
  return 1;
}

}  // namespace

// ---- Application pointers ----

void* ZRV2_manager::application_pointer_d(ZRV2_d_node* node) {
  return node != nullptr ? zrv2_dimension_owner_of(node->dimension_data()).handle : nullptr;
}

void* ZRV2_manager::application_pointer_e(ZRV2_e_node* node) {
  // An e_node may be without its equation, which answers null like a null node.
  return node != nullptr && node->equation != nullptr ? node->equation->handle : nullptr;
}

void* ZRV2_manager::application_pointer_g(ZRV2_g_node* node) {
  return node != nullptr ? node->application_pointer() : nullptr;
}

void* ZRV2_manager::application_pointer_p(ZRV2_p_node* node) {
  return node != nullptr ? node->application_pointer : nullptr;
}

void* ZRV2_manager::application_pointer_r(ZRV2_r_node* node) {
  return node != nullptr ? zrv2_dimension_owner_of(node->dimension_data()).handle : nullptr;
}

// A variable is held as a g_node, so its pointer is found the same way as a geometry's.
void* ZRV2_manager::application_pointer_v(ZRV2_g_node* node) { return application_pointer_g(node); }

// ---- Related nodes ----

int ZRV2_manager::get_d_of_g(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) {
  // Two layers work together: over_copies supplies the node or copy with the remaining capacity
  // and shifted arrays, and typed_enumeration turns that one's v_node list into d_nodes.
  return over_copies(node, capacity, nodes, pointers, [](ZRV2_g_node* g, int c, ZRV2_d_node** n, void** p) {
    return typed_enumeration<ZRV2_d_node, ZRV2_v_node>(
        [g](int k, ZRV2_v_node** v, void** h) { return g->list_attached_nodes(k, v, h); }, c, n, p, as_d);
  });
}

int ZRV2_manager::get_e_of_g(ZRV2_g_node* node, int capacity, ZRV2_e_node** nodes, void** pointers) {
  return over_copies(node, capacity, nodes, pointers, [](ZRV2_g_node* g, int c, ZRV2_e_node** n, void** p) {
    return typed_enumeration<ZRV2_e_node, ZRV2_v_node>(
        [g](int k, ZRV2_v_node** v, void** h) { return g->list_dependency_equations(k, v, h); }, c, n, p, as_e);
  });
}

// Only the variable node itself is asked; its partition copies are not visited, unlike in
// get_d_of_g.
int ZRV2_manager::get_d_of_v(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  return typed_enumeration<ZRV2_d_node, ZRV2_v_node>(
      [node](int k, ZRV2_v_node** v, void** h) { return node->list_attached_nodes(k, v, h); }, capacity, nodes,
      pointers, as_d);
}

int ZRV2_manager::get_e_of_v(ZRV2_g_node* node, int capacity, ZRV2_e_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  return typed_enumeration<ZRV2_e_node, ZRV2_v_node>(
      [node](int k, ZRV2_v_node** v, void** h) { return node->list_dependency_equations(k, v, h); }, capacity, nodes,
      pointers, as_e);
}

int ZRV2_manager::get_r_of_g(ZRV2_g_node* node, int capacity, ZRV2_r_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  return typed_enumeration<ZRV2_r_node, ZRV2_v_node>(
      [node](int k, ZRV2_v_node** v, void** h) { return node->list_attached_nodes_2(k, v, h); }, capacity, nodes,
      pointers, as_r);
}

int ZRV2_manager::get_p_of_g(ZRV2_g_node* node, int capacity, ZRV2_p_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  // This enumerator lists plain ZRV2_node pointers, hence the different base type and the
  // unchecked as_p conversion.
  return typed_enumeration<ZRV2_p_node, ZRV2_node>(
      [node](int k, ZRV2_node** v, void** h) { return node->list_help_parameters(k, v, h); }, capacity, nodes, pointers,
      as_p);
}

int ZRV2_manager::get_d_of_p(ZRV2_p_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) {
  // The list function already takes typed arrays, so no work array or conversion is needed, only
  // the clamp.
  return zrv2_list_dependents_of_p_node(node, clamp_capacity(capacity), nodes, pointers);
}

int ZRV2_manager::get_e_of_p(ZRV2_p_node* node, int capacity, ZRV2_e_node** nodes, void** pointers) {
  return zrv2_list_equations_of_p_node(node, clamp_capacity(capacity), nodes, pointers);
}

int ZRV2_manager::get_g_of_d(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  const int count = zrv2_d_node_count_dependencies(node, clamp_capacity(capacity), nodes, pointers);
  // Replacement happens in place and leaves the count alone: two listed nodes with the same
  // representative keep separate slots.
  to_representatives(count, capacity, nodes, pointers);
  return count;
}

int ZRV2_manager::get_g_of_e(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  const int count = zrv2_list_geometries_of_e_node(node, clamp_capacity(capacity), nodes, pointers);
  to_representatives(count, capacity, nodes, pointers);
  return count;
}

// Dependencies of the node and its copies are first gathered on one stack under one shared flag,
// and the caller's arrays are filled only at the end. The shared marks let a later copy see what
// an earlier one reached.
int ZRV2_manager::get_g_of_g(ZRV2_g_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  capacity = clamp_capacity(capacity);
  // Every node reached is marked and stacked; the marks go when the flag ends.
  ZRV2_auto_reset_flag flag(context != nullptr ? &context->flag_pool : nullptr);
  ZRV2_stack<ZRV2_node> reached;
  int total = 0;
  auto ask = [&](ZRV2_g_node* g) {
    // The depth before the call tells afterwards how many entries this node added, since the stack
    // is shared by the whole enquiry.
    const std::size_t before = reached.count();
    // Capacity 0 and null arrays make this call count, mark and stack only.
    total += g->count_dependencies(flag, reached, 0, nullptr, nullptr);
    // The stack's newest entries are the ones this node added.
    for (std::size_t i = 0; i < reached.count() - before; ++i) {
      ZRV2_g_node* found = reached.at(i)->as_g_node();
      ZRV2_g_node* representative = found != nullptr ? found->get_representative() : nullptr;
      if (representative == nullptr) continue;
      // The mark spreads from the node found to its representative and that one's copies, so a
      // later ask meets the whole family as already reached. Testing first avoids marking a node
      // twice.
      if (!flag.is_marked(representative)) flag.mark(representative);
      for (int c = 0, n = representative->partition_copy_count(); c < n; ++c) {
        ZRV2_g_node* copy = representative->partition_copy(c);
        if (copy != nullptr && !flag.is_marked(copy)) flag.mark(copy);
      }
    }
  };
  // The start node is marked before anything is asked, so it counts as reached from the outset;
  // its copies are likewise marked before their own turn.
  flag.mark(node);
  ask(node);
  for (int i = 0, n = node->partition_copy_count(); i < n; ++i) {
    ZRV2_g_node* copy = node->partition_copy(i);
    if (copy == nullptr) continue;
    if (!flag.is_marked(copy)) flag.mark(copy);
    ask(copy);
  }
  // In the order reported: the oldest stack entry first.
  const int written = std::min(total, capacity);
  for (int i = 0; i < written; ++i) {
    // Index 0 is the newest entry, so the index is reversed: with 5 entries, i = 0 reads at(4) and
    // i = 4 reads at(0). The index is unsigned, so each counted dependency needs its own stack
    // entry.
    ZRV2_g_node* found = reached.at(reached.count() - 1 - static_cast<std::size_t>(i))->as_g_node();
    ZRV2_g_node* representative = found != nullptr ? found->get_representative() : nullptr;
    // An entry that is no g_node leaves null in its slot, so later answers do not shift.
    if (nodes != nullptr) nodes[i] = representative;
    if (pointers != nullptr) pointers[i] = representative != nullptr ? representative->application_pointer() : nullptr;
  }
  // The full total is returned even when the arrays were too short, so a caller can size them and
  // ask again.
  return total;
}

int ZRV2_manager::get_p_of_d(ZRV2_d_node* node, int capacity, ZRV2_p_node** nodes, void** pointers) {
  // Despite the called function's name, what it fills here is an array of p_nodes.
  return zrv2_d_node_list_dependency_geometries(node, clamp_capacity(capacity), nodes, pointers);
}

int ZRV2_manager::get_p_of_e(ZRV2_e_node* node, int capacity, ZRV2_p_node** nodes, void** pointers) {
  return zrv2_list_help_points_of_e_node(node, clamp_capacity(capacity), nodes, pointers);
}

int ZRV2_manager::get_v_of_e(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  return zrv2_list_variables_of_e_node(node, clamp_capacity(capacity), nodes, pointers);
}

// ---- One related node ----

int ZRV2_manager::get_g_of_p(ZRV2_p_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return zrv2_geometry_of_p_node(node, node_out, pointer_out);
}

int ZRV2_manager::get_g_of_r(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return zrv2_geometry_of_r_node(node, node_out, pointer_out);
}

int ZRV2_manager::get_r_of_v(ZRV2_g_node* node, ZRV2_r_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  ZRV2_v_node* found = nullptr;
  void* pointer = nullptr;
  // Capacity 1 fetches just the first attached node into locals, so the caller's outputs stay
  // untouched until one_answer accepts it.
  const int count = node->list_attached_nodes_2(1, &found, &pointer);
  // If the node found does not convert to an r_node, as_r gives null and the answer is 0 even
  // though the count was not.
  return one_answer<ZRV2_r_node>(count, as_r(found), pointer, node_out, pointer_out);
}

int ZRV2_manager::get_s_of_g(ZRV2_g_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  ZRV2_g_node* set = nullptr;
  const int found = node->get_attached_range(&set, nullptr);
  // The arguments are evaluated before one_answer can reject a null set, so the pointer lookup
  // needs its own null test.
  return one_answer<ZRV2_g_node>(found, set, set != nullptr ? set->application_pointer() : nullptr, node_out,
                                 pointer_out);
}

int ZRV2_manager::get_v_of_d(ZRV2_d_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  return zrv2_d_node_variable_nodes(node, node_out, pointer_out);
}

int ZRV2_manager::get_v_of_r(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  // The caller's output pointers are passed on unchanged, so the node function itself decides what
  // is written to them and when.
  return zrv2_variable_of_r_node(node, node_out, pointer_out);
}
