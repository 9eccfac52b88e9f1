// Relation enumerators of the nodes (the free functions, and the base relation enquiries of the
// geometry node with the variable node's overrides).

#include "nodes/relation_enquiries.h"

#include <algorithm>
#include <vector>


#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/owner_queries.h"
#include "manager/stack.h"
#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "numeric/equation.h"
#include "zrv/zrv_enums.h"

namespace {

// Writes the reports of one enumeration: the k-th report goes to the arrays while k <= capacity;
// `seen` keeps what was reported so that nothing is reported twice.
template <class Node>
class report_sink {
 public:
  // Either array may be null. That output is then skipped, while counting and the test for repeats
  // go on as usual.
  report_sink(int capacity, Node** nodes, void** pointers) : capacity_(capacity), nodes_(nodes), pointers_(pointers) {}

  // Compares addresses along the whole stack, so reporting n distinct nodes costs on the order of
  // n squared comparisons.
  bool seen(const Node* node) const {
    for (std::size_t i = 0; i < seen_.count(); ++i)
      if (seen_.at(i) == node) return true;
    return false;
  }
  // Reports the node unless it was reported already.
  void report(Node* node, void* pointer) {
    // Null and repeated nodes leave before the count changes, so callers can pass lookup results
    // without testing them first.
    if (node == nullptr || seen(node)) return;
    seen_.push(node);
    // With capacity 2 and three distinct nodes, slots 0 and 1 are written and count() still
    // answers 3.
    if (count_ < capacity_) {
      if (nodes_ != nullptr) nodes_[count_] = node;
      if (pointers_ != nullptr) pointers_[count_] = pointer;
    }
    ++count_;
  }
  int count() const { return count_; }

 private:
  int capacity_;
  Node** nodes_;
  void** pointers_;
  int count_ = 0;
  // Also holds the nodes that found no room in the arrays. Without them a repeat past the capacity
  // would be counted twice, and a query with capacity 0 would give a wrong total.
  ZRV2_stack<Node> seen_;
};

// The handle the application knows a dimension or equation node by. Null is accepted because
// callers evaluate this as an argument, before the sink has had a chance to drop a null node.
void* pointer_of(ZRV2_v_node* node) {
  if (node == nullptr) return nullptr;
  // Equation nodes must be told apart first, as their handle comes from the equation and not from
  // dimension data. An equation node without an equation answers null.
  if (ZRV2_e_node* e = node->to_e_node()) return e->equation != nullptr ? e->equation->handle : nullptr;
  return zrv2_dimension_owner_of(node->dimension_data()).handle;
}

// The source a derived node stands for.
ZRV2_g_node* source_of(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  ZRV2_g_node* original = node->get_original();
  return original != nullptr ? original : node;
}

// For enquiries with at most one answer. On a null node it returns 0 and leaves both outputs as
// they were, so the caller must test the result before reading them.
int single_answer(ZRV2_g_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  if (node_out != nullptr) *node_out = node;
  if (pointer_out != nullptr) *pointer_out = node->application_pointer();
  return 1;
}

// Each node of a node list, in list order.
template <class F>
void for_each_member(ZRV2_node_list* list, F f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    // The successor is read before the call, so f may change the links of the node it is given.
    ZRV2_node* next = n->next;
    f(n);
    // The loop stops at null as well as at the head, so it handles both a ring and an open chain.
    n = next;
  } while (n != nullptr && n != list->head);
}

// The variable link of a variable's driving node, when that link is active.
ZRV2_v_node* active_driver(const ZRV2_variable_g_node* variable) {
  ZRV2_v_node* driver = variable->driving;
  if (driver == nullptr || driver->variable_link == nullptr || !driver->variable_link->is_active()) return nullptr;
  return driver;
}

// Membership is decided by comparing the node's list pointer with the address of its system's
// r_list, without walking the list.
bool on_main_r_list(ZRV2_r_node* r) {
  ZRV2_idimension_system* system = r != nullptr ? r->dimension_system() : nullptr;
  return system != nullptr && r->owner_list == &system->r_list;
}

// Reports geometry nodes with their ids as handles, each once.
class id_sink {
 public:
  // Unlike report_sink it takes no handle from the caller: it asks the node for its id, and does
  // so just for nodes that fit within the capacity.
  id_sink(int capacity, ZRV2_g_node** nodes, int* handles) : capacity_(capacity), nodes_(nodes), handles_(handles) {}
  void report(ZRV2_g_node* node) {
    if (node == nullptr) return;
    for (std::size_t i = 0; i < seen_.count(); ++i)
      if (seen_.at(i) == node) return;
    seen_.push(node);
    if (count_ < capacity_) {
      if (nodes_ != nullptr) nodes_[count_] = node;
      if (handles_ != nullptr) handles_[count_] = node->get_id();
    }
    ++count_;
  }
  int count() const { return count_; }
  const ZRV2_stack<ZRV2_g_node>& reported() const { return seen_; }

 private:
  int capacity_;
  ZRV2_g_node** nodes_;
  int* handles_;
  int count_ = 0;
  ZRV2_stack<ZRV2_g_node> seen_;
};

// Every geometry the constraint reports, on `out` (the first reported at the bottom).
void collect_dependencies(ZRV2_d_node* node, ZRV2_stack<ZRV2_g_node>& out) {
  // Asks twice, first with capacity 0 for the total and then with room for exactly that many. The
  // two calls must agree, since the loop below reads n entries.
  const int n = node->count_dependencies(0, nullptr, nullptr);
  if (n <= 0) return;
  ZRV2_g_node* buffer[16];
  // Up to 16 geometries fit in the local buffer. A constraint reporting 17 gets a heap array,
  // which is freed at the end because its address differs from the buffer's.
  ZRV2_g_node** nodes = n <= 16 ? buffer : new ZRV2_g_node*[static_cast<std::size_t>(n)];
  node->count_dependencies(n, nodes, nullptr);
  for (int i = 0; i < n; ++i) out.push(nodes[i]);
  if (nodes != buffer) delete[] nodes;
}

}  // namespace

bool zrv2_is_public_g_node(ZRV2_g_node* node) {
  return node != nullptr && !node->is_internal() && !zrv2_is_internal_kind(node->kind());
}

// The kind is not tested here, unlike in zrv2_is_public_g_node; being a variable with an outside
// owner is enough.
bool zrv2_is_public_variable(ZRV2_g_node* node) {
  return node != nullptr && node->is_variable() != nullptr && !node->is_internal();
}

// ---- Constraints ----

int zrv2_d_node_count_dependencies(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> found;
  collect_dependencies(node, found);
  const int count = static_cast<int>(found.count());
  for (int i = 0; i < count && i < capacity; ++i) {
    // Reads the stack from its highest index down: with three geometries found, slot 0 takes index
    // 2 and slot 2 takes index 0. ZRV2_g_node::count_dependencies walks its stack in the same
    // direction, so the two orders agree.
    ZRV2_g_node* const g = found.at(found.count() - 1 - static_cast<std::size_t>(i));
    if (nodes != nullptr) nodes[i] = g;
    if (pointers != nullptr) pointers[i] = g->application_pointer();
  }
  return count;
}

int zrv2_d_node_variable_nodes(ZRV2_d_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  ZRV2_g_node* variable = nullptr;
  // The handle is declined here because the method would give an id, while this enumerator answers
  // with the application pointer, which single_answer fetches.
  if (node->get_variable_nodes(&variable, nullptr) == 0) return 0;
  return single_answer(variable, node_out, pointer_out);
}

int zrv2_d_node_list_dependency_geometries(ZRV2_d_node* node, int capacity, ZRV2_p_node** nodes, void** pointers) {
  return node != nullptr ? node->list_dependency_geometries(capacity, nodes, pointers) : 0;
}

// ---- Constraint operations ----

int ZRV2_d_node::count_dependencies(int capacity, ZRV2_g_node** nodes, int* handles) {
  // The sink drops nulls and repeats for every branch below, so the comparisons between ends and
  // further geometries are not what keeps the count right.
  id_sink sink(capacity, nodes, handles);
  ZRV2_g_node* const a = first_end;
  ZRV2_g_node* const b = second_end;
  auto public_only = [&](ZRV2_g_node* g) {
    if (zrv2_is_public_g_node(g)) sink.report(g);
  };
  // The ends bypass public_only, so an internal end still counts for these kinds, whereas the
  // EQUAL_PARAMETER branch and the plain two-ended case leave it out.
  auto star_kind = [&](ZRV2_g_node* third) {
    // The two ends as they are, then the third geometry when it is another, public one.
    sink.report(a);
    if (b != a) sink.report(b);
    if (third != nullptr && third != a && third != b) public_only(third);
  };
  auto equal_kind = [&](ZRV2_g_node* third, ZRV2_g_node* fourth) {
    sink.report(a);
    if (b != a) sink.report(b);
    if (third != nullptr && third != a && third != b) public_only(third);
    if (fourth != nullptr && fourth != a && fourth != b && fourth != third) public_only(fourth);
  };
  switch (kind) {
    case SYMMETRIC:
    case PATTERNED:
    case MIDPOINT:
    case EQUAL_RELATIVE_TRANSFORM: {
      ZRV2_g_node* third = dependency_geometry_3();
      // The forward star end stands in when no third geometry is stored. If that is null too, the
      // two ends are the whole answer.
      if (third == nullptr) third = star_end_forward();
      star_kind(third);
      break;
    }
    case EQUAL_DISTANCE:
    case EQUAL_ANGLE:
      equal_kind(dependency_geometry_3(), dependency_geometry_4());
      break;
    case EQUAL_PARAMETER:
      public_only(a);
      public_only(b);
      public_only(dependency_geometry_3());
      public_only(dependency_geometry_4());
      break;
    default: {
      ZRV2_g_node* const third = dependency_geometry_3();
      ZRV2_g_node* const fourth = dependency_geometry_4();
      // A fourth geometry is what marks these kinds, not the kind value. When it is null, the
      // third is ignored and the constraint is treated as two-ended.
      if (fourth != nullptr) {
        // Equal-dimension kinds of their own (instance-marker equal distances, equal dimensions).
        equal_kind(third, fourth);
        break;
      }
      public_only(a);
      if (b != a) public_only(b);
      ZRV2_g_node* reference = nullptr;
      const int directed = distance_reference(nullptr, &reference);
      // The reference geometry matters just for the two directions measured along or across a
      // line. For other results it is left out even if one was returned, and a null reference
      // fails the public test.
      if (directed == ZRV_PERPENDICULAR_TO_LINE || directed == ZRV_PARALLEL_TO_LINE) public_only(reference);
      break;
    }
  }
  return sink.count();
}

// Answers with the id as handle, not the application pointer. When there is no variable it returns
// 0 and writes neither output.
int ZRV2_d_node::get_variable_nodes(ZRV2_g_node** node, int* handle) {
  ZRV2_g_node* const owner = variable_g_node();
  ZRV2_g_node* const variable = owner != nullptr ? owner->as_variable() : nullptr;
  if (variable == nullptr) return 0;
  if (node != nullptr) *node = variable;
  if (handle != nullptr) *handle = variable->get_id();
  return 1;
}

int ZRV2_d_node::list_dependency_geometries(int capacity, ZRV2_p_node** nodes, void** handles) {
  report_sink<ZRV2_p_node> sink(capacity, nodes, handles);
  auto take_from = [&](ZRV2_g_node* g) {
    if (g == nullptr) return;
    for_each_member(g->help_points, [&](ZRV2_node* n) {
      auto* p = static_cast<ZRV2_p_node*>(n);
      if (!p->is_application_made()) return;
      // A point belongs to the constraint through either of two links, its constraint or its
      // fixing constraint. The same pair is tested in zrv2_find_p_node_of_d_node, so the two must
      // be changed together.
      if (p->constraint() == this || p->fixing_constraint() == this) sink.report(p, p->application_pointer);
    });
  };
  if (kind == EQUAL_PARAMETER) {
    // Its own two help points, each when flagged.
    for (ZRV2_g_node* g : {first_end, second_end}) {
      // No other geometry is given, so the partner is not checked. If both ends are the same
      // geometry, the second lookup finds the same point again and the sink drops it.
      ZRV2_p_node* const p = zrv2_find_p_node_of_d_node(this, g, nullptr);
      if (p != nullptr) sink.report(p, p->application_pointer);
    }
    return sink.count();
  }
  take_from(first_end);
  if (second_end != first_end) take_from(second_end);
  return sink.count();
}

// The answer is the first match in list order, or null for a null argument, a geometry that is not
// an end, or a partner that does not fit.
ZRV2_p_node* zrv2_find_p_node_of_d_node(ZRV2_d_node* constraint, ZRV2_g_node* end, ZRV2_g_node* other) {
  if (constraint == nullptr || end == nullptr) return nullptr;
  if (end != constraint->first_end && end != constraint->second_end) return nullptr;
  ZRV2_p_node* found = nullptr;
  for_each_member(end->help_points, [&](ZRV2_node* n) {
    auto* p = static_cast<ZRV2_p_node*>(n);
    // for_each_member cannot be stopped early, so once a point is found the remaining calls must
    // return at once. Otherwise a later match would replace the first.
    if (found != nullptr || !p->is_application_made()) return;
    if (p->constraint() != constraint && p->fixing_constraint() != constraint) return;
    // With an other geometry given, the point must be the one for that partner.
    if (other != nullptr && constraint->first_end != constraint->second_end) {
      // With ends A and B and end = A, the partner is B: asking for other = B can succeed, while
      // other = C finds nothing. When both ends are one geometry, this test is skipped.
      ZRV2_g_node* const partner = end == constraint->first_end ? constraint->second_end : constraint->first_end;
      if (partner != other) return;
    }
    found = p;
  });
  return found;
}

// The count starts at 0 on each call, so writing starts at the front of the arrays passed in.
// Nodes already marked by an earlier call with the same flag are neither written nor counted.
int zrv2_list_dependency_array(ZRV2_g_node** array, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                               ZRV2_g_node** nodes, int* handles) {
  if (array == nullptr) return 0;
  int count = 0;
  for (ZRV2_g_node** g = array; *g != nullptr; ++g)
    if (zrv2_is_public_g_node(*g)) zrv2_report_related_node(*g, flag, stack, capacity, nodes, handles, &count);
  return count;
}

void zrv2_report_related_node(ZRV2_g_node* node, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                              ZRV2_g_node** nodes, int* handles, int* count) {
  if (node == nullptr || count == nullptr || flag.is_marked(node)) return;
  // Marking comes before the capacity test, so a node that finds no room is still known as
  // reported and a second meeting does not raise the count.
  flag.mark(node);
  stack.push(node);
  if (*count < capacity) {
    if (nodes != nullptr) nodes[*count] = node;
    if (handles != nullptr) handles[*count] = node->get_id();
  }
  ++*count;
}

// ---- Help points ----

int zrv2_list_dependents_of_p_node(ZRV2_p_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  report_sink<ZRV2_d_node> sink(capacity, nodes, pointers);
  ZRV2_v_node* owner = node->constraint();
  if (ZRV2_d_node* d = owner != nullptr ? owner->to_d_node() : nullptr) sink.report(d, pointer_of(d));
  // This array ends with a null entry. A constraint that is both the owner and listed here is
  // reported once, in the owner's place.
  if (node->equal_parameter_constraints != nullptr)
    for (ZRV2_d_node** d = node->equal_parameter_constraints; *d != nullptr; ++d) sink.report(*d, pointer_of(*d));
  return sink.count();
}

int zrv2_list_equations_of_p_node(ZRV2_p_node* node, int capacity, ZRV2_e_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  report_sink<ZRV2_e_node> sink(capacity, nodes, pointers);
  for_each_member(node->pncf_list, [&](ZRV2_node* n) {
    ZRV2_e_node* e = static_cast<ZRV2_pncf_node*>(n)->equation_node();
    sink.report(e, pointer_of(e));
  });
  return sink.count();
}

int zrv2_geometry_of_p_node(ZRV2_p_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  // The derived node is replaced before the public test, so it is the source that decides. An
  // internal copy of a public geometry therefore still gets an answer.
  ZRV2_g_node* g = source_of(zrv2_owner_g_node(node));
  return zrv2_is_public_g_node(g) ? single_answer(g, node_out, pointer_out) : 0;
}

// ---- Equations ----

int zrv2_list_geometries_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  report_sink<ZRV2_g_node> sink(capacity, nodes, pointers);
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_cf_node* term = node->term(i);
    ZRV2_g_node* owner = term != nullptr ? term->owner_node() : nullptr;
    // Variables are skipped here and picked up by zrv2_list_variables_of_e_node, which walks the
    // same terms.
    if (owner == nullptr || owner->is_variable() != nullptr) continue;
    ZRV2_g_node* g = source_of(owner);
    // Two terms on different derived nodes of one source give a single entry, because the sink
    // compares the sources.
    if (zrv2_is_public_g_node(g)) sink.report(g, g->application_pointer());
  }
  return sink.count();
}

int zrv2_list_help_points_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_p_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  report_sink<ZRV2_p_node> sink(capacity, nodes, pointers);
  for (ZRV2_pncf_node* term : node->parameter_links) {
    // The term does not know its help point directly; the point is reached as the owner of the
    // list the term is linked in. A term outside such a list is passed over.
    auto* list = term != nullptr ? static_cast<ZRV2_pncf_node_list*>(term->link_list()) : nullptr;
    ZRV2_p_node* p = list != nullptr ? list->owner : nullptr;
    if (p == nullptr || !p->is_application_made()) continue;
    if (zrv2_not_in_main_d_node_list(p->constraint()) != 0) continue;
    // The owner itself is tested, not its source, so a point on an internal derived geometry is
    // left out here although zrv2_geometry_of_p_node may answer for it.
    if (!zrv2_is_public_g_node(zrv2_owner_g_node(p))) continue;
    sink.report(p, p->application_pointer);
  }
  return sink.count();
}

int zrv2_list_variables_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) {
  if (node == nullptr) return 0;
  report_sink<ZRV2_g_node> sink(capacity, nodes, pointers);
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_cf_node* term = node->term(i);
    ZRV2_g_node* owner = term != nullptr ? term->owner_node() : nullptr;
    if (zrv2_is_public_variable(owner)) sink.report(owner, owner->application_pointer());
  }
  return sink.count();
}

// ---- Radius nodes ----

int zrv2_geometry_of_r_node(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  ZRV2_g_node* g = source_of(node->geometry_node);
  return zrv2_is_public_g_node(g) ? single_answer(g, node_out, pointer_out) : 0;
}

int zrv2_variable_of_r_node(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out) {
  if (node == nullptr) return 0;
  // No public test is made, so an internal variable is answered as well.
  return single_answer(node->variable_g_node(), node_out, pointer_out);
}

// ---- Geometry node relation enquiries (base) ----

int ZRV2_g_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                                    int* handles) {
  int count = 0;
  auto report = [&](ZRV2_g_node* g) {
    // The node itself is kept out by this comparison, not by a mark, as nothing here marks it in
    // the flag.
    if (g != this) zrv2_report_related_node(g, flag, stack, capacity, nodes, handles, &count);
  };
  // Used for related geometries, where the kind is checked too. Referring offset and copy nodes
  // need just not be internal.
  auto take = [&](ZRV2_g_node* g) {
    if (g != nullptr && zrv2_is_public_g_node(g)) report(g);
  };
  // 1-2. The node and its attached nodes, with the offset and copy nodes that refer to each of them.
  auto take_referring = [&](ZRV2_g_node* g) {
    if (g == nullptr) return;
    auto referring = [&](ZRV2_g_node* r) {
      if (r != nullptr && !r->is_internal()) report(r);
    };
    // The list must be a ring: the loop ends on coming back to the head and has no test for null.
    // The copy references below follow the same rule.
    if (g->offset_refs != nullptr && g->offset_refs->head != nullptr) {
      ZRV2_node* ref = g->offset_refs->head;
      do {
        referring(static_cast<ZRV2_offset_ref_node*>(ref)->offset_node);
        ref = ref->next;
      } while (ref != g->offset_refs->head);
    }
    if (g->copy_refs != nullptr && g->copy_refs->head != nullptr) {
      ZRV2_node* ref = g->copy_refs->head;
      do {
        referring(static_cast<ZRV2_copy_ref_node*>(ref)->copy_node);
        ref = ref->next;
      } while (ref != g->copy_refs->head);
    }
  };
  take_referring(this);
  // The attached nodes are asked for by index until the first null, which must therefore come
  // after the last one.
  for (int i = 0; ZRV2_g_node* const a = attached_node(i); ++i) take_referring(a);
  // 3. The related geometries: the attached nodes, then the geometries of each dependent constraint.
  if (dependencies == nullptr) return count;
  for (int i = 0; i < dependencies->attached_count; ++i) take(dependencies->attached[i]);
  for (int i = 0; i < dependencies->constraint_count; ++i) {
    ZRV2_v_node* v = dependencies->constraint_at(i);
    ZRV2_d_node* d = v != nullptr ? v->to_d_node() : nullptr;
    // Dependent dimensions that are not constraints, such as radius nodes, add no geometries.
    if (d == nullptr) continue;
    ZRV2_stack<ZRV2_g_node> found;
    collect_dependencies(d, found);
    // Constraints on this node usually name it as an end, and several may share a partner. The
    // comparison in report removes the first and the flag removes the repeats.
    for (std::size_t k = found.count(); k-- > 0;) take(found.at(k));
  }
  return count;
}

int ZRV2_g_node::count_dependencies_flagged(int capacity, ZRV2_g_node** nodes, int* handles) {
  ZRV2_auto_reset_flag flag(this);
  // The walk depends on marks to report a node once, so without a usable bit it is not started and
  // the answer is 0.
  if (flag.bit() == 0) return 0;
  ZRV2_stack<ZRV2_node> stack;
  return count_dependencies(flag, stack, capacity, nodes, handles);
}

int ZRV2_g_node::list_attached_nodes(int capacity, ZRV2_v_node** nodes, void** handles) {
  return dependencies != nullptr ? dependencies->dependent_dimensions(capacity, nodes, handles) : 0;
}

int ZRV2_g_node::list_attached_nodes_2(int capacity, ZRV2_v_node** nodes, void** handles) {
  // The application's r_nodes among the radius-node links (kit-made renormalisations left out).
  report_sink<ZRV2_v_node> sink(capacity, nodes, handles);
  for_each_member(r_links, [&](ZRV2_node* n) {
    ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(n)->node();
    ZRV2_r_node* r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && on_main_r_list(r)) sink.report(r, pointer_of(r));
  });
  return sink.count();
}

namespace {
// The equation nodes of the node's own curve-function terms.
int own_dependency_equations(ZRV2_g_node* g, int capacity, ZRV2_v_node** nodes, void** handles) {
  report_sink<ZRV2_v_node> sink(capacity, nodes, handles);
  for_each_member(g->cf_links, [&](ZRV2_node* n) {
    ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(n)->node();
    if (ZRV2_e_node* e = v != nullptr ? v->to_e_node() : nullptr) sink.report(e, pointer_of(e));
  });
  return sink.count();
}
}  // namespace

// Every equation of the node is reported, linear ones included: the "disabled" test answers for a
// linear equation (solved by division), and leaving those out would hide most of a geometry's
// equations from the host.
int ZRV2_g_node::list_dependency_equations(int capacity, ZRV2_v_node** nodes, void** handles) {
  const int own = own_dependency_equations(this, capacity, nodes, handles);
  // Linked nodes are a fallback, not an addition: one equation of its own is enough to keep them
  // from being visited. When own is 0 nothing has been written, so the arrays are free for the
  // search below.
  if (own > 0 || linked_nodes == nullptr) return own;
  // Else the first linked node, depth first, that lists any; each once, for linked nodes may link
  // back. A variable answers with its own terms.
  std::vector<ZRV2_g_node*> seen{this};
  std::vector<ZRV2_g_node*> pending;
  auto offer_linked = [&](ZRV2_g_node* g) {
    std::size_t n = 0;
    while (g->linked_nodes != nullptr && g->linked_nodes[n] != nullptr) ++n;
    // Pushing in reverse makes the first link come off first. Links A, B, C go on as C, B, A; A is
    // popped, and its own links land above B, which gives the depth-first order.
    for (std::size_t i = n; i-- > 0;) pending.push_back(g->linked_nodes[i]);
  };
  offer_linked(this);
  while (!pending.empty()) {
    ZRV2_g_node* const g = pending.back();
    pending.pop_back();
    // Repeats are dropped when popped, not when pushed, so a node may wait in pending more than
    // once. This test is also what ends the search when links form a cycle.
    if (g == nullptr || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
    seen.push_back(g);
    // A variable's linked nodes are not followed: its override looks at its own terms, and if
    // there are none the search moves on to the next pending node.
    if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(g)) {
      const int count = variable->list_dependency_equations(capacity, nodes, handles);
      if (count > 0) return count;
      continue;
    }
    const int count = own_dependency_equations(g, capacity, nodes, handles);
    // The first node with equations settles the answer, even when its count exceeds the capacity.
    // Results of several linked nodes are never merged.
    if (count > 0) return count;
    offer_linked(g);
  }
  return 0;
}

int ZRV2_g_node::list_help_parameters(int capacity, ZRV2_node** nodes, void** handles) {
  report_sink<ZRV2_node> sink(capacity, nodes, handles);
  for_each_member(help_points, [&](ZRV2_node* n) {
    auto* p = static_cast<ZRV2_p_node*>(n);
    if (p->is_application_made()) sink.report(p, p->application_pointer);
  });
  return sink.count();
}

int ZRV2_g_node::get_attached_range(ZRV2_g_node** set, int* handle) {
  // Asks for the containing set at index 0 and no further one, so the result is 0 or 1.
  ZRV2_g_node* owner = containing_set(0);
  if (owner == nullptr) return 0;
  if (set != nullptr) *set = owner;
  if (handle != nullptr) *handle = owner->get_id();
  return 1;
}

// ---- Variable node overrides ----

int ZRV2_variable_g_node::list_attached_nodes(int capacity, ZRV2_v_node** nodes, void** handles) {
  report_sink<ZRV2_v_node> sink(capacity, nodes, handles);
  if (ZRV2_v_node* driver = active_driver(this)) {
    ZRV2_d_node* d = driver->to_d_node();
    // The driving constraint is placed first, and just when it stands on the main constraint list;
    // the dependent dimensions follow it.
    if (d != nullptr && zrv2_not_in_main_d_node_list(d) == 0) sink.report(d, pointer_of(d));
  }
  const int own = sink.count();
  if (dependencies == nullptr) return own;
  // The rest is written behind the driver. With capacity 4 and own 1 it starts at slot 1 with room
  // for 3; with capacity 1 and own 1 the pointers become null and the room 0, yet the rest is
  // still counted.
  ZRV2_v_node** rest_nodes = nodes != nullptr && own < capacity ? nodes + own : nullptr;
  void** rest_handles = handles != nullptr && own < capacity ? handles + own : nullptr;
  const int rest_capacity = capacity - own > 0 ? capacity - own : 0;
  return own + dependencies->dependent_dimensions(rest_capacity, rest_nodes, rest_handles);
}

int ZRV2_variable_g_node::list_attached_nodes_2(int capacity, ZRV2_v_node** nodes, void** handles) {
  ZRV2_v_node* driver = active_driver(this);
  ZRV2_r_node* r = driver != nullptr ? driver->to_r_node() : nullptr;
  // Here the radius node comes from the active driving link and not from r_links as in the base
  // method, so there is at most one and no sink is needed.
  if (r == nullptr || !on_main_r_list(r)) return 0;
  if (capacity > 0) {
    if (nodes != nullptr) nodes[0] = r;
    if (handles != nullptr) handles[0] = pointer_of(r);
  }
  return 1;
}

int ZRV2_variable_g_node::list_dependency_equations(int capacity, ZRV2_v_node** nodes, void** handles) {
  report_sink<ZRV2_v_node> sink(capacity, nodes, handles);
  // Stays with the variable's own terms and does not fall back to linked nodes. The search in the
  // base method relies on this, since it calls here for each variable it meets.
  for_each_member(cf_links, [&](ZRV2_node* n) {
    ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(n)->node();
    if (v != nullptr && v->is_e_node()) sink.report(v, pointer_of(v));
  });
  return sink.count();
}
