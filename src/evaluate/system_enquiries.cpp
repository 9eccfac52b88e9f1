// Enquiries answered by one dimension system: the whole-model node lists, variable values and copy
// transforms.

#include "evaluate/dimension_system.h"
#include "evaluate/system_node_lists.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/curve_kinds.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/relation_enquiries.h"
#include "numeric/equation.h"

namespace {

// Writes list entries while the capacity lasts and counts them all.
class list_writer {
 public:
  // A capacity of zero or less writes nothing but still counts, so a caller can ask for the total
  // alone.
  explicit list_writer(int capacity) : capacity_(capacity) {}
  // True when entry `count()` is to be written; advances the count.
  bool next() { return count_++ < capacity_; }
  // This is the number of entries met, not written: it goes past the capacity when the list is
  // longer than the caller's arrays.
  int count() const { return count_; }

 private:
  int capacity_;
  int count_ = 0;
};

// Visits the nodes of a list that either ends in null or closes into a ring at its head. The next
// link is read after f returns, so f must not free or unlink the node it is given.
template <class F>
void for_each_member(ZRV2_node_list* list, F f) {
  // A null list counts as empty, so callers can pass a node's member or help-point list without
  // testing it first.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  // The test stands at the end because a ring starts and stops at the same node; tested at the
  // top, n == head would end the walk before the first visit.
  do {
    f(n);
    n = n->next;
  } while (n != nullptr && n != list->head);
}

// The five geometry lists a partition lists from.
template <class F>
void for_each_geometry_list(ZRV2_idimension_system* s, F f) {
  // This order fixes the order of the entries in the g, p and v node listings.
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&s->unknown_list), static_cast<ZRV2_node_list*>(&s->level_1_list),
        static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unresolved_list),
        static_cast<ZRV2_node_list*>(&s->unresolvable_list)})
    f(list);
}

// Each of the five geometry lists in turn: its g_nodes that are not partition copies, then the
// members of each set among them (each set's members in member-list order, the sets in list order),
// before the next list.
template <class F>
void for_each_listed_geometry(ZRV2_idimension_system* s, F f) {
  // Two passes over one list: for a list holding A, a set S with members m1 and m2, and B, f sees
  // A, S, B, m1, m2.
  for_each_geometry_list(s, [&](ZRV2_node_list* list) {
    for_each_member(list, [&](ZRV2_node* n) {
      auto* g = static_cast<ZRV2_g_node*>(n);
      if (g->get_representative() == g) f(g);
    });
    for_each_member(list, [&](ZRV2_node* n) {
      auto* g = static_cast<ZRV2_g_node*>(n);
      // The members of a partition copy are skipped along with the copy itself.
      if (g->get_representative() != g) return;
      // Members go to f without the representative test and without descending into lists of their
      // own.
      for_each_member(g->member_list(), [&](ZRV2_node* m) { f(static_cast<ZRV2_g_node*>(m)); });
    });
  });
}

// The pointer reported for a dimension or relation is the handle of its data's owner, not
// something read from the node.
void* value_node_pointer(ZRV2_v_node* v) { return zrv2_dimension_owner_of(v->dimension_data()).handle; }

}  // namespace

int ZRV2_idimension_system::list_d_nodes(int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables, void** pointers) {
  return zrv2_list_system_d_nodes(this, capacity, nodes, variables, pointers, 0);
}

// Fills up to capacity entries and returns the full total. With capacity 2 and three nodes that
// qualify, slots 0 and 1 are written and 3 is returned, which tells the caller how large the
// arrays must be.
int zrv2_list_system_d_nodes(ZRV2_idimension_system* system, int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables,
                             void** pointers, int include_all) {
  if (system == nullptr) return 0;
  list_writer out(capacity);
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&system->d_list), static_cast<ZRV2_node_list*>(&system->internal_d_list)}) {
    for_each_member(list, [&](ZRV2_node* n) {
      ZRV2_d_node* d = n->as_d_node();
      if (d == nullptr) return;
      ZRV2_dimension_data* data = d->dimension_data();
      // Only the value 1 lifts this filter; any other include_all, even a nonzero one, leaves
      // profile-owned dimensions out. A node without dimension data is kept.
      if (include_all != 1 && data != nullptr && data->test_flag(ZRV2_dimension_data::kProfileOwned)) return;
      // The index is taken before next() advances the count, and the same index serves all the
      // arrays, so their entries stay matched.
      const int k = out.count();
      // This leaves the lambda, not the walk: later nodes are still visited so that the total
      // comes out complete.
      if (!out.next()) return;
      // Each output array is optional and is tested separately.
      if (nodes != nullptr) nodes[k] = d;
      if (variables != nullptr) variables[k] = d->variable_g_node();
      if (pointers != nullptr) pointers[k] = value_node_pointer(d);
    });
  }
  return out.count();
}

int ZRV2_idimension_system::list_e_nodes(int capacity, ZRV2_e_node** nodes, void** pointers) {
  list_writer out(capacity);
  // Only e_list is walked; the nodes of internal_e_list are neither written nor counted.
  for_each_member(&e_list, [&](ZRV2_node* n) {
    auto* e = static_cast<ZRV2_e_node*>(n);
    const int k = out.count();
    if (!out.next()) return;
    if (nodes != nullptr) nodes[k] = e;
    // A node without an equation still takes its slot, with a null pointer, so the two arrays stay
    // in step.
    if (pointers != nullptr) pointers[k] = e->equation != nullptr ? e->equation->handle : nullptr;
  });
  return out.count();
}

int ZRV2_idimension_system::list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) {
  return zrv2_list_system_g_nodes(this, capacity, nodes, pointers, 0);
}

int zrv2_list_system_g_nodes(ZRV2_idimension_system* system, int capacity, ZRV2_g_node** nodes, void** pointers,
                             int include_all) {
  if (system == nullptr) return 0;
  list_writer out(capacity);
  for_each_listed_geometry(system, [&](ZRV2_g_node* g) {
    // Both filters come before the count, so the total covers only the nodes that qualify.
    if (!zrv2_is_public_g_node(g)) return;
    // Geometry of the profile component only when everything is asked for.
    if (include_all != 1 && g->is_not_application_geometry()) return;
    const int k = out.count();
    if (!out.next()) return;
    if (nodes != nullptr) nodes[k] = g;
    if (pointers != nullptr) pointers[k] = g->application_pointer();
  });
  return out.count();
}

int ZRV2_idimension_system::list_p_nodes(int capacity, ZRV2_p_node** nodes, void** pointers) {
  list_writer out(capacity);
  for_each_listed_geometry(this, [&](ZRV2_g_node* g) {
    // Parameter nodes are reached through the curves that hold them, so they come out grouped by
    // curve, in the order of the geometry walk.
    if (!zrv2_is_public_g_node(g) || !zrv2_is_curve_geometry_kind(g->kind())) return;
    for_each_member(g->help_points, [&](ZRV2_node* n) {
      auto* p = static_cast<ZRV2_p_node*>(n);
      // Only the application's parameter nodes: the help points the solver keeps for itself are not
      // the application's to see.
      if ((p->flags & ZRV2_p_node::kApplicationMade) == 0) return;
      const int k = out.count();
      if (!out.next()) return;
      if (nodes != nullptr) nodes[k] = p;
      if (pointers != nullptr) pointers[k] = p->application_pointer;
    });
  });
  return out.count();
}

int ZRV2_idimension_system::list_r_nodes(int capacity, ZRV2_r_node** nodes, ZRV2_g_node** variables, void** pointers) {
  list_writer out(capacity);
  // Relations of both lists are reported without a filter, the internal ones after the others.
  for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&r_list), static_cast<ZRV2_node_list*>(&internal_r_list)}) {
    for_each_member(list, [&](ZRV2_node* n) {
      auto* r = static_cast<ZRV2_r_node*>(n);
      const int k = out.count();
      if (!out.next()) return;
      if (nodes != nullptr) nodes[k] = r;
      if (variables != nullptr) variables[k] = r->variable_g_node();
      if (pointers != nullptr) pointers[k] = value_node_pointer(r);
    });
  }
  return out.count();
}

int ZRV2_idimension_system::list_v_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) {
  list_writer out(capacity);
  for_each_listed_geometry(this, [&](ZRV2_g_node* g) {
    // The same walk as for g_nodes with another test; there is no include_all choice here.
    if (!zrv2_is_public_variable(g)) return;
    const int k = out.count();
    if (!out.next()) return;
    if (nodes != nullptr) nodes[k] = g;
    if (pointers != nullptr) pointers[k] = g->application_pointer();
  });
  return out.count();
}

double ZRV2_idimension_system::variable_value(ZRV2_g_node* node) { return zrv2_variable_value(node); }

// Writes the copy transform of the node's geometry into matrix and hands back the result of
// to_matrix.
int ZRV2_idimension_system::query_copy_transform(ZRV2_g_node* node, double* matrix) {
  ZRV2_geometry* geometry = node != nullptr ? node->geometry_object() : nullptr;
  const ZRV2_transform_2d* transform = geometry != nullptr ? geometry->copy_transform() : nullptr;
  // A null node, a node without geometry and geometry without a copy transform all end here with
  // 64, and matrix is left untouched.
  if (transform == nullptr) return 64;
  ZRV2_manager_globals* ctx = context();
  // The tolerances for the conversion come from this system's own context.
  const double angular = zrv2_angular_resolution(ctx);
  const double linear = zrv2_linear_resolution(ctx);
  return transform->to_matrix(matrix, angular, linear, nullptr, nullptr, nullptr);
}
