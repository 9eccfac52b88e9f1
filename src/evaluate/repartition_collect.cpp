// The flood-fill collectors of re-partitioning and the flood visits of the node kinds.

#include "evaluate/copy_array.h"
#include "evaluate/repartition.h"
#include "foundation/containers/flag.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/e_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

// ---- Collector ----

void ZRV2_partition_collector::add_node(ZRV2_node* node) {
  // Anything that is not an s node is dropped here, null included, so a visit may hand over
  // whatever it finds. Each cast below rests on the kind test beside it.
  ZRV2_s_node* const s = node != nullptr ? node->as_s_node() : nullptr;
  if (s == nullptr) return;
  if (s->is_geometry_node()) add_geometry(static_cast<ZRV2_g_node*>(s));
  else if (s->is_v_node()) add_value_node(static_cast<ZRV2_v_node*>(s));
  else if (s->is_p_node()) add_parameter_node(static_cast<ZRV2_p_node*>(s));
}

// The flag belongs to the caller and must outlive the collector. Several collectors can share one
// flag, and a node gathered by one is then passed over by the others.
ZRV2_all_associated::ZRV2_all_associated(ZRV2_flag& mark_) : mark(&mark_) {}

// The plain collector floods through every node it gathers; the derived one overrides this to stop
// at certain fixed lines.
bool ZRV2_all_associated::expands(ZRV2_g_node*) { return true; }

bool zrv2_is_ordinary_fixed(ZRV2_g_node* node) {
  return node != nullptr && node->fixity == kFixityFixed && !zrv2_is_internal_kind(node->kind());
}

// A node is marked when it enters, not when it is popped, so it is queued once however many
// neighbours name it. One node that is not ordinary fixed turns all_fixed off for the whole group,
// and only a new start turns it on again.
void ZRV2_all_associated::add_geometry(ZRV2_g_node* node) {
  if (node == nullptr || mark->is_marked(node)) return;
  mark->mark(node);
  geometry.push(node);
  if (!zrv2_is_ordinary_fixed(node)) all_fixed = 0;
}

void ZRV2_all_associated::add_value_node(ZRV2_v_node* node) {
  if (node == nullptr || mark->is_marked(node)) return;
  mark->mark(node);
  value_nodes.push(node);
}

void ZRV2_all_associated::add_parameter_node(ZRV2_p_node* node) {
  if (node == nullptr || mark->is_marked(node)) return;
  mark->mark(node);
  parameter_nodes.push(node);
}

// Popped nodes move to the done stacks, and the outer loop repeats until all three queues are
// empty, because a visit to one kind of node can queue nodes of another kind. At the end the done
// stacks are poured back, so callers read the finished group from geometry, value_nodes and
// parameter_nodes.
void ZRV2_all_associated::flood() {
  while (!geometry.empty() || !value_nodes.empty() || !parameter_nodes.empty()) {
    while (ZRV2_g_node* g = geometry.pop()) {
      geometry_done.push(g);
      // A node that does not expand still belongs to the group, since it is already in
      // geometry_done; only its neighbours are left unvisited.
      if (!expands(g)) continue;
      visit_.clear();
      g->mark_connected_nodes(*mark, visit_);
      // Oldest first, so that the group keeps the order in which the visit met its neighbours.
      for (std::size_t i = visit_.count(); i-- > 0;) add_node(visit_.at(i));
    }
    // Value and parameter nodes need no scratch stack: their visits call straight back into the
    // add methods, which mark and queue.
    while (ZRV2_v_node* v = value_nodes.pop()) {
      value_nodes_done.push(v);
      v->collect_partition_nodes(this);
    }
    while (ZRV2_p_node* p = parameter_nodes.pop()) {
      parameter_nodes_done.push(p);
      p->collect_partition_nodes(this);
    }
  }
  while (ZRV2_g_node* g = geometry_done.pop()) geometry.push(g);
  while (ZRV2_v_node* v = value_nodes_done.pop()) value_nodes.push(v);
  while (ZRV2_p_node* p = parameter_nodes_done.pop()) parameter_nodes.push(p);
  visit_.clear();
}

// The marks stay set, so clearing empties the group but does not let its nodes be gathered a
// second time under the same flag.
void ZRV2_all_associated::clear() {
  geometry.clear();
  value_nodes.clear();
  parameter_nodes.clear();
  geometry_done.clear();
  value_nodes_done.clear();
  parameter_nodes_done.clear();
  visit_.clear();
}

// all_fixed has to be set before the first node enters, because add_geometry can only lower it. If
// the node is null or already marked, the group stays empty and all_fixed remains 1.
void ZRV2_all_associated::start_from_geometry(ZRV2_g_node* node) {
  clear();
  all_fixed = 1;
  add_geometry(node);
  flood();
}

void ZRV2_all_associated::start_from_parameter_node(ZRV2_p_node* node) {
  clear();
  all_fixed = 1;
  add_parameter_node(node);
  flood();
}

void ZRV2_all_associated::start_from_value_node(ZRV2_v_node* node) {
  clear();
  all_fixed = 1;
  add_value_node(node);
  flood();
}

namespace {

// Skips nodes numbered -1, the number the driver gives to groups it has already put in its fixed
// stacks. The copy must therefore run before the group itself is numbered -1. Counting down takes
// the oldest entry first, so the output keeps the stacking order.
template <class T>
void copy_unplaced(const ZRV2_stack<T>& from, ZRV2_stack<ZRV2_node>& out) {
  for (std::size_t i = from.count(); i-- > 0;) {
    T* node = from.at(i);
    if (node->order_number != -1) out.push(node);
  }
}

template <class T>
void number_all(const ZRV2_stack<T>& from, std::int32_t value) {
  for (std::size_t i = 0; i < from.count(); ++i) from.at(i)->order_number = value;
}

}  // namespace

void ZRV2_all_associated::copy_geometry_to(ZRV2_stack<ZRV2_node>& out) const { copy_unplaced(geometry, out); }
void ZRV2_all_associated::copy_value_nodes_to(ZRV2_stack<ZRV2_node>& out) const { copy_unplaced(value_nodes, out); }
void ZRV2_all_associated::copy_parameter_nodes_to(ZRV2_stack<ZRV2_node>& out) const {
  copy_unplaced(parameter_nodes, out);
}

// Call this only after the flood has ended; during it, part of the group sits in the done stacks
// and would be missed.
void ZRV2_all_associated::set_order_numbers(std::int32_t value) {
  number_all(geometry, value);
  number_all(value_nodes, value);
  number_all(parameter_nodes, value);
}

bool ZRV2_all_associated::shareable(ZRV2_g_node* node) { return zrv2_is_partition_shareable(node); }
bool ZRV2_all_associated::copies_from_group(ZRV2_g_node*) { return false; }
bool ZRV2_all_associated::in_ring(ZRV2_node*) { return false; }

// The four extra flags come from the same pool as the mark and act as memories: answered_ and
// shareable_ for the shareable test, probed_ and vouched_ for the test of a line's links.
ZRV2_part_associated::ZRV2_part_associated(ZRV2_flag& mark_)
    : ZRV2_all_associated(mark_),
      answered_(mark_.pool()),
      shareable_(mark_.pool()),
      probed_(mark_.pool()),
      vouched_(mark_.pool()) {}

// The line is probed once and the answer kept, so later changes to its links are not noticed by
// this collector. vouched_ serves two purposes: it receives the links that pass during the probe,
// and the line itself if the whole probe succeeds.
bool ZRV2_part_associated::copies_from_group(ZRV2_g_node* line) {
  if (line == nullptr) return false;
  if (!probed_.is_marked(line)) {
    probed_.mark(line);
    if (zrv2_line_entries_follow_collection(line, &vouched_)) vouched_.mark(line);
  }
  return vouched_.is_marked(line);
}

// True means that this link passed its own test. It does not say that its line passed, since links
// are marked one by one before the rest of the ring is checked.
bool ZRV2_part_associated::in_ring(ZRV2_node* link) { return link != nullptr && vouched_.is_marked(link); }

namespace {

// Answers whether a constraint's flood visit adds one given geometry.
class adds_geometry_probe : public ZRV2_partition_collector {
 public:
  // The wanted geometry must not be null: visits may add a null end, which would then count as a
  // match.
  explicit adds_geometry_probe(ZRV2_g_node* wanted) : wanted_(wanted) {}
  void add_geometry(ZRV2_g_node* node) override { found_ = found_ || node == wanted_; }
  void add_value_node(ZRV2_v_node*) override {}
  void add_parameter_node(ZRV2_p_node*) override {}
  bool found() const { return found_; }

 private:
  ZRV2_g_node* wanted_;
  bool found_ = false;
};

// Runs the same visit that the flood uses, so the answer holds for what a collection would really
// gather through this constraint.
bool visit_adds(ZRV2_v_node* constraint, ZRV2_g_node* line) {
  adds_geometry_probe probe(line);
  constraint->collect_partition_nodes(&probe);
  return probe.found();
}

}  // namespace

bool zrv2_line_entries_follow_collection(ZRV2_g_node* line, ZRV2_flag* ring) {
  if (line == nullptr) return false;
  // End links: each must be one of the two links of a dimension node that names the line.
  if (line->end_links != nullptr && line->end_links->head != nullptr) {
    ZRV2_node* node = line->end_links->head;
    do {
      auto* link = static_cast<ZRV2_h_node*>(node);
      ZRV2_v_node* c = link->node();
      ZRV2_d_node* d = c != nullptr ? c->to_d_node() : nullptr;
      // Fails on a link without a constraint, a constraint that is not a dimension node, a
      // dimension node that does not hold this link at either end, or a visit that leaves out the
      // line.
      if (d == nullptr || (d->first_link() != link && d->second_link() != link) || !visit_adds(c, line)) return false;
      if (ring != nullptr) ring->mark(link);
      node = node->next;
      // The ring must close on its head; a null successor means it does not, and the answer is no.
      if (node == nullptr) return false;
    } while (node != line->end_links->head);
  }
  // Dependent constraints: each dimension node among them must name the line in its visit.
  if (zrv2_pointer_set* set = line->dependencies) {
    // Unlike the end links, null entries and constraints of other kinds are passed over here
    // instead of failing the line.
    for (int i = 0; i < set->constraint_count; ++i) {
      ZRV2_v_node* c = set->constraint_at(i);
      if (c != nullptr && c->to_d_node() != nullptr && !visit_adds(c, line)) return false;
    }
  }
  // A line with neither end links nor dependent constraints arrives here and is accepted.
  return true;
}

// A shareable line is where the flood stops. Two points dimensioned to the same such line, and
// otherwise unrelated, are gathered as two groups instead of being joined through it.
bool ZRV2_part_associated::expands(ZRV2_g_node* node) { return !shareable(node); }

bool ZRV2_part_associated::shareable(ZRV2_g_node* node) {
  // Only a fixed line walks its links; everything else answers at once.
  if (node == nullptr || node->kind() != kGKindLine || node->fixity != kFixityFixed)
    return zrv2_is_partition_shareable(node);
  // Two flags are needed because a single bit could not tell a remembered no from a line that was
  // not asked about yet.
  if (answered_.is_marked(node)) return shareable_.is_marked(node);
  const bool answer = zrv2_is_partition_shareable(node);
  answered_.mark(node);
  if (answer) shareable_.mark(node);
  return answer;
}

// Shareable means a fixed line that lies in no containing set, has no curve-function links, and
// carries no active DEPENDENCE or SIMPLE_DEPENDENCE constraint. Inactive links and other
// constraint kinds do not count against it, and a line without end links qualifies at once.
bool zrv2_is_partition_shareable(ZRV2_g_node* node) {
  if (node == nullptr || node->kind() != kGKindLine || node->fixity != kFixityFixed) return false;
  if (node->containing_set(0) != nullptr || node->cf_links != nullptr) return false;
  ZRV2_h_node_list* links = node->end_links;
  if (links == nullptr || links->head == nullptr) return true;
  ZRV2_node* link = links->head;
  do {
    auto* h = static_cast<ZRV2_h_node*>(link);
    ZRV2_d_node* d = h->node() != nullptr ? h->node()->to_d_node() : nullptr;
    if (h->is_active() && d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE)) return false;
    link = link->next;
  } while (link != links->head);
  return true;
}

// ---- Flood visits of the node kinds ----

void ZRV2_g_node::mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  // Tests the mark but does not set it, so one node can be pushed twice, for example a constraint
  // found both in the dependencies and through an end link. The collector's add methods drop the
  // repeat.
  auto push = [&flag, &stack](ZRV2_node* node) {
    if (node != nullptr && !flag.is_marked(node)) stack.push(node);
  };
  if (dependencies != nullptr) {
    push(dependencies->base_node);
    for (int i = 0; i < dependencies->constraint_count; ++i) push(dependencies->constraint_at(i));
    for (int i = 0; i < dependencies->attached_count; ++i) push(dependencies->attached_at(i));
  }
  if (help_points != nullptr && help_points->head != nullptr) {
    // These lists are rings: the walk ends on returning to the head, which is why the head is
    // checked for null before each do loop.
    ZRV2_node* p = help_points->head;
    do {
      push(p);
      p = p->next;
    } while (p != help_points->head);
  }
  if (offset_refs != nullptr && offset_refs->head != nullptr) {
    ZRV2_node* ref = offset_refs->head;
    do {
      push(static_cast<ZRV2_offset_ref_node*>(ref)->offset_node);
      ref = ref->next;
    } while (ref != offset_refs->head);
  }
  // The value nodes of the node's curve-function terms.
  if (cf_links != nullptr && cf_links->head != nullptr) {
    ZRV2_node* link = cf_links->head;
    do {
      push(static_cast<ZRV2_ap_node*>(link)->node());
      link = link->next;
    } while (link != cf_links->head);
  }
  if (is_spline() != 0) {
    for (int i = 0, n = control_point_total(); i < n; ++i) {
      push(get_control_point_node(i));
      push(get_control_point_node_2(i));
    }
  }
  // Every constraint on the node is a connection, whether or not it was entered in the reference
  // set; the geometry at its other end joins unless it is kit-internal.
  if (end_links != nullptr && end_links->head != nullptr) {
    ZRV2_node* link = end_links->head;
    do {
      auto* h = static_cast<ZRV2_h_node*>(link);
      push(h->node());
      // The partner link leads to the geometry at the other end of the constraint. The constraint
      // itself is pushed even when that geometry is internal or absent.
      ZRV2_g_node* far = h->partner != nullptr ? h->partner->owner_node() : nullptr;
      if (far != nullptr && far != this && !far->is_internal()) push(far);
      link = link->next;
    } while (link != end_links->head);
  }
  if (r_links != nullptr && r_links->head != nullptr) {
    ZRV2_node* link = r_links->head;
    do {
      push(static_cast<ZRV2_ap_node*>(link)->node());
      link = link->next;
    } while (link != r_links->head);
  }
  if (ZRV2_node_list* members = member_list(); members != nullptr && members->head != nullptr) {
    ZRV2_node* m = members->head;
    do {
      push(m);
      m = m->next;
    } while (m != members->head);
  }
}

void ZRV2_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  if (collector == nullptr) return;
  // Ends and roles that the constraint lacks may come back null; the flood collector ignores them,
  // so they are passed on unchecked.
  collector->add_geometry(first_end_node());
  collector->add_geometry(second_end_node());
  if (kind == DISTANCE) {
    // Starts as null so that a reference left unfilled adds nothing; it joins the group only for
    // the results 2 and 3.
    ZRV2_g_node* reference = nullptr;
    const int directed = distance_reference(nullptr, &reference);
    if ((directed == 2 || directed == 3) && reference != nullptr) collector->add_geometry(reference);
  }
  collector->add_geometry(variable_g_node());
  // The second pair of an equality and the third geometry of the three-geometry kinds.
  collector->add_geometry(get_equal_first_node());
  collector->add_geometry(get_equal_second_node());
  collector->add_geometry(get_midpoint_node());
  collector->add_geometry(get_arc_length_node());
  if (ZRV2_d_node* symmetric = as_symmetric_d_node())
    collector->add_geometry(static_cast<ZRV2_symmetric_d_node*>(symmetric)->axis);
}

void ZRV2_r_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  if (collector == nullptr) return;
  collector->add_geometry(end_geometry_node());
  collector->add_geometry(variable_g_node());
}

void ZRV2_p_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  if (collector == nullptr) return;
  ZRV2_g_node* owner = owner_g_node();
  // The owner enters as its original, the node whose help-parameter list the lookups search, not as
  // its representative: a partition copy's representative lives in another system, and the flood
  // gathers the nodes of this one (the constraints' ends enter as they are, too).
  collector->add_geometry(owner != nullptr ? owner->get_original() : nullptr);
  collector->add_value_node(constraint());
  // The array has no count and ends at its first null entry.
  for (ZRV2_d_node** c = equal_parameter_constraints; c != nullptr && *c != nullptr; ++c) collector->add_value_node(*c);
  // The equations of the help parameter's terms share the node.
  if (pncf_list != nullptr && pncf_list->head != nullptr) {
    ZRV2_node* n = pncf_list->head;
    do {
      collector->add_value_node(static_cast<ZRV2_ap_node*>(n)->node());
      n = n->next;
    } while (n != pncf_list->head);
  }
}
