// The spline resolved set: resolves a spline together with the auxiliary nodes of its interpolation
// conditions and sets them from the governing constraints in the compute passes.

#include "resolve/spline_resolved_set.h"

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "resolve/spline_computing_object.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_d_node* constraint_of(const ZRV2_ap_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->as_d_node() : nullptr;
}

// The spline of a method-18 node: the node itself when it is a SPLINE, else the first end of its
// first constraint.
ZRV2_g_node* spline_of(ZRV2_g_node* node) {
  // A null node passes straight through as null.
  if (node == nullptr || node->kind() == SPLINE) return node;
  ZRV2_h_node* first = node->end_links != nullptr ? static_cast<ZRV2_h_node*>(node->end_links->first_link()) : nullptr;
  ZRV2_d_node* d = constraint_of(first);
  // With no constraint on the first link the node itself comes back, so the result need not be of
  // kind SPLINE.
  return d != nullptr ? d->first_end_node() : node;
}

// Every end link of the node, from the head, once.
template <class F>
void for_all_end_links(ZRV2_g_node* node, F&& f) {
  ZRV2_h_node_list* list = node != nullptr ? node->end_links : nullptr;
  if (list == nullptr || list->head == nullptr) return;
  // The count taken here, a null successor and the return to the head each stop the walk, so it
  // ends on an open list as well as on a ring.
  const int total = list->total_count;
  ZRV2_node* link = list->head;
  for (int i = 0; i < total && link != nullptr; ++i) {
    // The successor is read before the callback, which may change the link it is given.
    ZRV2_node* const next = link->next;
    f(static_cast<ZRV2_h_node*>(link));
    if (next == list->head) break;
    link = next;
  }
}

ZRV2_g_node* far_node(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

}  // namespace

ZRV2_spline_computing_object* zrv2_make_spline_computing_object(ZRV2_g_node* spline, ZRV2_h_node* link) {
  ZRV2_d_node* d = constraint_of(link);
  if (d == nullptr) return nullptr;
  switch (d->kind) {
    case TANGENT:
      return new ZRV2_spline_tangent(spline, link);
    case DERIV1_DIR:
      // DERIV1_DIR covers two cases; a constraint that answers as an equal-derivative one takes
      // the equal-direction object.
      if (d->as_equal_der_d_node() != nullptr) return new ZRV2_spline_equal_dir(spline, link);
      return new ZRV2_spline_deriv1_dir(spline, link);
    case DERIV1_LEN:
      return new ZRV2_spline_deriv1_len(spline, link);
    case CURVATURE:
      return new ZRV2_spline_curvature(spline, link);
    case DERIVATIVE1:
      return new ZRV2_spline_deriv1(spline, link);
    case DERIVATIVE2:
      return new ZRV2_spline_deriv2(spline, link);
    default:
      return nullptr;
  }
}

ZRV2_spline_resolved_set::ZRV2_spline_resolved_set(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links,
                                                   ZRV2_node_list* list)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, node != nullptr ? node->global_data : nullptr,
                  node != nullptr ? node->context : nullptr, 0, 0, 0, 0),
      spline(spline_of(node)) {
  const int n = static_cast<int>(links.count());
  if (n == 0) return;
  objects = new ZRV2_spline_computing_object*[static_cast<std::size_t>(n)]();
  link_count = n;
  // Stack order: the newest entry first.
  for (int i = 0; i < n; ++i)
    objects[i] = zrv2_make_spline_computing_object(spline, links.at(static_cast<std::size_t>(i)));
}

ZRV2_spline_resolved_set::~ZRV2_spline_resolved_set() { free_objects(); }

// Works in two stages. First each computing object collects its nodes and marks them resolved, and
// one refusal ends the attempt; only then are the spline's constraints, its neighbours and the set
// itself updated.
int ZRV2_spline_resolved_set::resolve(ZRV2_node_list* list, int* counter) {
  if (spline == nullptr || context == nullptr) return 0;
  {
    ZRV2_auto_reset_flag mark(&context->flag_pool);
    ZRV2_stack<ZRV2_node> collected;
    if (link_count == 0) return 0;
    for (int i = 0; i < link_count; ++i) {
      ZRV2_spline_computing_object* object = objects[i];
      // Collecting comes first in the chain, so an object whose collection fails marks nothing
      // resolved. A null object also refuses the set, while evaluate_constraints merely skips one.
      if (object == nullptr || object->collect_nodes(mark, collected) == 0 ||
          object->mark_nodes_resolved(list, counter, this) == 0)
        return 0;  // the mark clears every node it marked as it ends
    }
  }
  for_all_end_links(spline, [&](ZRV2_h_node* link) {
    ZRV2_d_node* d = constraint_of(link);
    if (d == nullptr) return;
    // An equal-derivative constraint is settled here only when this spline is its first end; seen
    // from another end it is left as it is.
    if (d->as_equal_der_d_node() != nullptr && d->first_end_node() != spline) return;
    d->set_status(RESOLVED, 0);
    ZRV2_g_node* other = far_node(link);
    // The constraint is now resolved though its far node is not, so the far link is switched off
    // and the variable released before being queued again.
    if (other != nullptr && other != spline && other->status != RESOLVED) {
      if (link->partner != nullptr) link->partner->deactivate();
      d->release_variable();
      d->requeue_variable();
    }
  });
  // A second walk, so that the constraint statuses are settled before an outer node is queued
  // again.
  for_all_end_links(spline, [&](ZRV2_h_node* link) {
    ZRV2_g_node* other = far_node(link);
    ZRV2_g_node* outer = other != nullptr ? other->outer_node() : nullptr;
    if (outer != nullptr && outer != spline && outer->status != RESOLVED) outer->requeue_for_resolution();
  });
  if (spline->status != RESOLVED) zrv2_mark_condition_node_resolved(spline, list, counter, this);
  set_status(RESOLVED, 0);
  return 1;
}

void ZRV2_spline_resolved_set::erase() {
  // Freeing clears the pointer and the count, so a later destructor run finds nothing to delete
  // twice.
  free_objects();
  ZRV2_g_node::erase();
}

// Answers 1 for a normal pass, 2 when an object reported 2, and 0 when the refresh failed. With
// object answers 1, 2 and 0, both changed and not_applicable are set, and the result is 2 if the
// refresh succeeds, else 0.
int ZRV2_spline_resolved_set::evaluate_constraints(evaluate_record& record) {
  const int check_flag = record.argument;
  const int first_word = record.second_pass;
  if (status != RESOLVED) {
    mark_under_defined();
    return 1;
  }
  bool changed = false;
  bool not_applicable = false;
  for (int i = 0; i < link_count; ++i) {
    if (objects[i] == nullptr) continue;
    const int answer = objects[i]->compute();
    if (answer == 0) changed = true;
    if (answer == 2) not_applicable = true;
  }
  int result = not_applicable ? 2 : 1;
  // Even when no object reports a change, a modified or support-mode node linked to a condition
  // counts as one. The search runs only if the caller asked for the check.
  if (check_flag != 0 && !changed && spline != nullptr) {
    const int n = spline->interp_condition_count();
    for (int i = 0; i < n && !changed; ++i) {
      ZRV2_ic_node* c = spline->interp_condition_2(i);
      ZRV2_g_node* linked = c != nullptr ? c->spline_g_node_link() : nullptr;
      if (linked != nullptr && ((linked->flags & ZRV2_g_node::kModifiedFlag) != 0 || linked->support_mode() != 0))
        changed = true;
    }
  }
  // The refresh must follow the compute loop, as it re-reads the spline after the auxiliary nodes
  // were set.
  if (refresh_spline() != 0) {
    set_status(UNDER_DEF, 0);
  } else {
    // Only the second pass records the inconsistency on the spline; a first-pass failure is told
    // by the 0 alone.
    if (first_word != 0 && spline != nullptr) spline->mark_not_consistent();
    result = 0;
  }
  if (spline != nullptr) spline->mark_under_defined();
  mark_under_defined();
  if (check_flag != 0 && changed) mark_modified();
  return result;
}

void ZRV2_spline_resolved_set::mark_under_defined() {
  set_status(UNDER_DEF, 0);
  notify_constraints();
}

int ZRV2_spline_resolved_set::refresh_spline() {
  return spline != nullptr && spline->refresh_from_application(0, 0) != 0 ? 1 : 0;
}

void ZRV2_spline_resolved_set::free_objects() {
  if (objects == nullptr) return;
  for (int i = 0; i < link_count; ++i) delete objects[i];
  delete[] objects;
  objects = nullptr;
  link_count = 0;
}
