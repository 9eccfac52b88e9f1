// The position propagation engine: masks, the known record, relation floods, seeding from fixed
// geometry, the worklist driver and the equal-distance group step.

#include "prune/position_propagation.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/node_reads.h"
#include "prune/position_set_rules.h"
#include "prune/position_transfer_rules.h"

#include <cmath>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/level_one_value.h"
#include "resolve/resolve_record.h"
#include "evaluate/model_statistics.h"
#include "resolve/support_record.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_kinds::is_set_kind;

bool is_internal(const ZRV2_g_node* g) { return zrv2_is_internal_kind(g->kind()); }

// Of a public kind and fixed in its own right.
bool public_fixed(const ZRV2_g_node* g) { return !is_internal(g) && g->fixity == kFixityFixed; }

// The set holding the node, or null.
using zrv2_node_reads::set_of;

// The node list walked as a sequence (members in list order).
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_g_node* const g = node->as_g_node()) f(g);
    node = next;
  } while (node != nullptr && node != list->head);
}

// The cached set state of every set of the list is marked to be computed while the guard lives and
// cleared when it ends, so that set tests inside a flood see one consistent answer.
class set_state_guard {
 public:
  explicit set_state_guard(ZRV2_node_list* list) : list_(without_sets(list) ? nullptr : list) {
    for_each_node(list_, [](ZRV2_g_node* g) {
      if (is_set_kind(g->kind())) g->mark_set_state(1);
    });
  }
  ~set_state_guard() {
    for_each_node(list_, [](ZRV2_g_node* g) {
      if (is_set_kind(g->kind())) g->clear_set_state();
    });
  }
  set_state_guard(const set_state_guard&) = delete;
  set_state_guard& operator=(const set_state_guard&) = delete;

 private:
  // The system's counts say it holds no set: no walk over the list (a flood runs per node, and a walk
  // per flood would make the propagation grow with the square of the model).
  static bool without_sets(ZRV2_node_list* list) {
    const ZRV2_g_node* const first =
        list != nullptr && list->head != nullptr ? static_cast<ZRV2_g_node*>(list->head) : nullptr;
    const ZRV2_model_statistics* const counts = first != nullptr ? first->global_data : nullptr;
    return counts != nullptr && counts->rigid_sets == 0 && counts->scalable_sets == 0 && counts->uni_scalable_sets == 0;
  }

  ZRV2_node_list* list_;
};

// A set whose members follow the set (its transform) rather than moving one by one.
bool moves_with_set(ZRV2_g_node* set) { return set != nullptr && !(public_fixed(set) || set->check_set_state() != 0); }

// The list whose sets the set-state guard covers: the one holding the node, or its set.
ZRV2_node_list* top_list_of(ZRV2_g_node* g) {
  ZRV2_g_node* const set = set_of(g);
  return set != nullptr ? set->owner_list : g->owner_list;
}

using zrv2_node_reads::geometry_of;

// The first end flag of an end node of a constraint: 1 when `g` holds the constraint's first link.
int is_first_end(ZRV2_d_node* d, ZRV2_g_node* g) { return d != nullptr && d->first_end_node() == g ? 1 : 0; }

}  // namespace

// ---- Masks ----

std::uint32_t zrv2_known_mask(const ZRV2_g_node* node) {
  return node != nullptr ? static_cast<std::uint32_t>(node->order_number) : 0u;
}

void zrv2_set_known_mask(ZRV2_g_node* node, std::uint32_t mask, ZRV2_known_record* record) {
  if (node == nullptr) return;
  if (record != nullptr) record->add_known(node, mask);
  else node->order_number = static_cast<std::int32_t>(mask);
}

int zrv2_is_known(const ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  const std::uint32_t mask = zrv2_known_mask(node);
  if ((mask & KNOWN_ALL) != 0) return 1;
  switch (node->kind()) {
    case kGKindPoint:
    case kGKindFixedRadiusCircle:
      return (mask & KNOWN_POSITION) != 0 ? 1 : 0;
    case kGKindLine:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
      return mask == (KNOWN_DIRECTION | KNOWN_LOCATION) ? 1 : 0;
    case kGKindCircle:
      return mask == (KNOWN_POSITION | KNOWN_RADIUS) ? 1 : 0;
    case kGKindEllipse:
      return mask == (KNOWN_POSITION | KNOWN_DIRECTION | KNOWN_MAJOR_RADIUS | KNOWN_MINOR_RADIUS) ? 1 : 0;
    case kGKindLinearPattern:
      return mask == (KNOWN_DIRECTION | KNOWN_VALUE) ? 1 : 0;
    case kGKindCircularPattern:
      return mask == (KNOWN_POSITION | KNOWN_VALUE) ? 1 : 0;
    default:
      return 0;
  }
}

int zrv2_mask_test(const ZRV2_g_node* node, std::uint32_t test) {
  const std::uint32_t mask = zrv2_known_mask(node);
  if (test == 0) return mask == 0 ? 1 : 0;
  return (mask & test) != 0 ? 1 : 0;
}

// ---- Known record ----

ZRV2_known_record::ZRV2_known_record(std::uint32_t* pool) : mark_(pool) {}

ZRV2_known_record::~ZRV2_known_record() {
  for (std::size_t i = 0; i < flagged.count(); ++i) mark_.clear_mark(flagged.at(i));
}

void ZRV2_known_record::note_constraint(ZRV2_d_node* constraint) {
  if (constraint != nullptr) constraints.push(constraint);
}

void ZRV2_known_record::add_known(ZRV2_g_node* node, std::uint32_t mask) {
  if (node == nullptr) return;
  node->order_number = static_cast<std::int32_t>(mask);
  known.push(node);
  if (mark_.is_marked(node) || zrv2_is_known(node) == 0) return;
  mark_.mark(node);
  flagged.push(node);
  const int kind = node->kind();
  if (kind != kGKindPoint && kind != kGKindLine) return;
  // A contact of a point or line that became known with known geometry of another kind is noted, so
  // that a later start is not taken from it again.
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(node, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const far = far_node(links.at(i));
    if (d == nullptr || far == nullptr || d->kind != COINCIDENT || far->kind() == kind) continue;
    if (zrv2_is_known(far) == 0 || mark_.is_marked(d)) continue;
    mark_.mark(d);
    flagged.push(d);
  }
}

void ZRV2_known_record::restore(int* context_word) {
  while (ZRV2_g_node* const g = known.pop()) {
    g->order_number = 0;
    if (!is_internal(g)) g->reset_current_transform(0);
    if (!is_set_kind(g->kind()) || g->is_fixed_direct()) continue;
    for_each_node(g->member_list(), [](ZRV2_g_node* m) {
      m->order_number = 0;
      if (is_internal(m) || m->fixity != kFixityFixed) m->reset_current_transform(0);
    });
  }
  while (ZRV2_d_node* const d = constraints.pop()) d->order_number = 0;
  zrv2_switch_off(context_word);
}

// ---- Snap operations ----

void zrv2_snap_identical(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node*) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f != nullptr && n != nullptr) f->move_to_identical(n);
}

void zrv2_snap_position(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node*) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f != nullptr && n != nullptr) f->move_reference_point_to(n);
}

void zrv2_snap_direction(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f == nullptr || n == nullptr || constraint == nullptr) return;
  const int sense = zrv2_d_node_sense(constraint, 2);
  const int far_first = is_first_end(constraint, far_end);
  if (constraint->kind == PERPENDICULAR) {
    f->turn_perpendicular_to_sense(n, sense, far_first);
    return;
  }
  if (constraint->kind == ANGLE) {
    if (constraint->is_satisfiable() == 0) return;
    ZRV2_dimension_data* const data = constraint->dimension_data();
    if (data == nullptr) return;
    ZRV2_resolve_record record(f, n, data);
    zrv2_dimension_side_record_init(&record, f, n, data, far_first, static_cast<std::uint32_t>(sense),
                                    data->value(far_end->context));
    ZRV2_transform_2d t;
    if (record.rotate_to_angle(t, nullptr) != 0) f->apply_transform(t, 0);
    return;
  }
  f->align_direction_with(n, sense);
}

void zrv2_snap_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node*) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f != nullptr && n != nullptr) f->match_radius(n);
}

void zrv2_snap_major_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node*) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f != nullptr && n != nullptr) f->match_major_radius(n);
}

void zrv2_snap_minor_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node*) {
  ZRV2_geometry* const f = geometry_of(far_end);
  ZRV2_geometry* const n = geometry_of(near_end);
  if (f != nullptr && n != nullptr) f->match_minor_radius(n);
}

zrv2_snap_operation zrv2_relation_snap(int relation) {
  switch (relation) {
    case kRelationIdentity:
      return zrv2_snap_identical;
    case kRelationPosition:
      return zrv2_snap_position;
    case kRelationDirection:
      return zrv2_snap_direction;
    case kRelationRadius:
      return zrv2_snap_radius;
    case kRelationMajorRadius:
      return zrv2_snap_major_radius;
    case kRelationMinorRadius:
      return zrv2_snap_minor_radius;
    default:
      return nullptr;
  }
}

std::uint32_t zrv2_relation_mask_bit(int relation) {
  switch (relation) {
    case kRelationIdentity:
      return KNOWN_ALL;
    case kRelationPosition:
      return KNOWN_POSITION;
    case kRelationDirection:
      return KNOWN_DIRECTION;
    case kRelationRadius:
      return KNOWN_RADIUS;
    case kRelationMajorRadius:
      return KNOWN_MAJOR_RADIUS;
    case kRelationMinorRadius:
      return KNOWN_MINOR_RADIUS;
    default:
      return 0u;
  }
}

// ---- Constraints ----

void zrv2_mark_constraint_used(ZRV2_d_node* constraint, ZRV2_known_record* record) {
  if (constraint == nullptr) return;
  constraint->order_number = kConstraintUsed;
  if (record != nullptr) record->note_constraint(constraint);
}

void zrv2_add_constraint_order_bits(ZRV2_d_node* constraint, std::int32_t bits, ZRV2_known_record* record) {
  if (constraint == nullptr) return;
  constraint->order_number |= bits;
  if (record != nullptr) record->note_constraint(constraint);
}

int zrv2_constraint_holds_now(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return 0;
  ZRV2_manager_globals* const context = constraint->kit_context();
  if (constraint->check_satisfied_in_mode(0, 0, 0) == 0) return 0;
  ZRV2_g_node* const ends[2] = {constraint->first_end_node(), constraint->second_end_node()};
  for (ZRV2_g_node* end : ends) {
    if (end == nullptr) continue;
    ZRV2_p_node* const help = zrv2_find_p_node(end, constraint);
    if (help == nullptr) continue;
    ZRV2_v_node* const placing = help->fixing_constraint();
    if (placing != nullptr && placing != constraint && placing->check_satisfied(context, 0) == 0) return 0;
  }
  return 1;
}

int zrv2_passes_relation(ZRV2_d_node* constraint, int relation) {
  if (constraint == nullptr || relation < 0 || relation > 31) return 0;
  if ((constraint->relation_bits & (1u << relation)) != 0) return 1;
  return relation == kRelationDirection && constraint->kind == ANGLE && zrv2_is_rigid_dimension(constraint) ? 1 : 0;
}

// ---- Floods ----

int zrv2_moves_alone(ZRV2_g_node* node) {
  ZRV2_g_node* const set = set_of(node);
  return set == nullptr || !moves_with_set(set) ? 1 : 0;
}

namespace {

// One node of the flood on the explicit walk stack: the links still to try and what was learned.
struct flood_frame {
  ZRV2_g_node* node;
  ZRV2_h_node* arrival;  // the link at this node by which the flood arrived; null at the start
  ZRV2_h_node* via;      // the link at the parent that led here (marked used when this frame learned)
  ZRV2_node* next_link;  // next link of the node's list to look at
  int remaining;         // active links not yet looked at
  int result;
};

struct flood_context {
  int relation;
  zrv2_snap_operation snap;
  std::uint32_t mask_bit;
  ZRV2_flag* mark;
  ZRV2_known_record* record;
};

// Steps 1-5 of the flood at one node. Answers false when the flood must not go on from the node
// (it carries the mark already, or it is held in a set and was not reached through a held link);
// else fills the frame's own result and link cursor.
bool enter_flood_node(flood_context& c, flood_frame& frame) {
  ZRV2_g_node* const g = frame.node;
  if (c.mark->is_marked(g)) return false;
  c.mark->mark(g);
  frame.result = 0;
  const bool alone = zrv2_moves_alone(g) != 0;
  bool learn = alone;
  if (!alone) {
    if (frame.arrival == nullptr) {
      learn = public_fixed(g);
    } else {
      ZRV2_d_node* const d = constraint_of(frame.arrival);
      if (d == nullptr || !d->test_flag(ZRV2_d_node::kHeld)) return false;
    }
  }
  if (learn) {
    // Through the record even when nothing is new, so that restore() undoes the node's moves.
    const std::uint32_t mask = zrv2_known_mask(g);
    frame.result = c.mask_bit != 0 && (mask & c.mask_bit) == 0 ? 1 : 0;
    zrv2_set_known_mask(g, mask | c.mask_bit, c.record);
    ZRV2_g_node* const set = alone ? set_of(g) : nullptr;
    if (set != nullptr) zrv2_set_known_mask(set, zrv2_known_mask(set) | c.mask_bit, c.record);
  }
  frame.next_link = g->end_links != nullptr ? g->end_links->head : nullptr;
  frame.remaining = g->end_links != nullptr ? g->end_links->active_count : 0;
  return true;
}

// The flood's own walk stack: 64 frames inside the object, the heap beyond, so that a short flood
// allocates nothing.
class frame_stack {
 public:
  bool empty() const { return size_ == 0; }
  flood_frame& back() { return at(size_ - 1); }
  void pop_back() { --size_; }
  void push_back(const flood_frame& frame) {
    if (size_ < kInline) inline_[size_] = frame;
    else if (size_ - kInline < spill_.size()) spill_[size_ - kInline] = frame;
    else spill_.push_back(frame);
    ++size_;
  }

 private:
  flood_frame& at(std::size_t i) { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  static constexpr std::size_t kInline = 64;
  flood_frame inline_[kInline];
  std::vector<flood_frame> spill_;
  std::size_t size_ = 0;
};

// Whether the snap may move the far end: it moves by itself and is internal or not fixed.
bool may_snap(ZRV2_g_node* far) {
  ZRV2_g_node* const set = set_of(far);
  if (set != nullptr && moves_with_set(set)) return false;
  return is_internal(far) || far->fixity != kFixityFixed;
}

}  // namespace

int zrv2_flood_relation(ZRV2_g_node* start, int relation, zrv2_snap_operation snap, std::uint32_t mask_bit,
                        ZRV2_known_record* record) {
  if (start == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool_of(start));
  if (!usable(mark)) return 0;
  set_state_guard guard(top_list_of(start));
  flood_context c{relation, snap, mask_bit, &mark, record};
  // The flood walks depth first on its own stack, so a long chain of relations cannot exhaust the
  // call stack; the visit mark makes it end.
  frame_stack stack;
  stack.push_back(flood_frame{start, nullptr, nullptr, nullptr, 0, 0});
  if (!enter_flood_node(c, stack.back())) return 0;
  int answer = 0;
  while (!stack.empty()) {
    flood_frame& top = stack.back();
    if (top.remaining <= 0 || top.next_link == nullptr) {
      // The node is done: hand its result to the parent.
      const int result = top.result;
      ZRV2_h_node* const via = top.via;
      stack.pop_back();
      if (stack.empty()) {
        answer = result;
        break;
      }
      if (result != 0) {
        zrv2_mark_constraint_used(constraint_of(via), record);
        stack.back().result = 1;
      }
      continue;
    }
    auto* const link = static_cast<ZRV2_h_node*>(top.next_link);
    top.next_link = link->next;
    --top.remaining;
    if (link == top.arrival) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || zrv2_passes_relation(d, relation) == 0) continue;
    // A node this flood has reached already is not moved again: around a cycle that would turn
    // the flood's own source (or a node it has just placed) onto its neighbour.
    if (mark.is_marked(far)) continue;
    if (snap != nullptr && may_snap(far)) snap(far, top.node, d);
    flood_frame child{far, link->partner, link, nullptr, 0, 0};
    if (enter_flood_node(c, child)) stack.push_back(child);
  }
  return answer;
}

void zrv2_flood_all_relations(ZRV2_g_node* node, ZRV2_known_record* record) {
  static constexpr int kOrder[] = {kRelationIdentity, kRelationPosition,    kRelationDirection,
                                   kRelationRadius,   kRelationMajorRadius, kRelationMinorRadius};
  for (int relation : kOrder)
    zrv2_flood_relation(node, relation, zrv2_relation_snap(relation), zrv2_relation_mask_bit(relation), record);
}

void zrv2_seed_known_from_fixed(ZRV2_node_list* list, ZRV2_known_record* record, int all_fixed) {
  if (list == nullptr || list->head == nullptr) return;
  set_state_guard guard(list);
  auto node_fixed = [all_fixed](ZRV2_g_node* g) {
    if (all_fixed != 0 || public_fixed(g)) return true;
    ZRV2_g_node* const set = set_of(g);
    return set != nullptr && public_fixed(set);
  };
  auto member_fixed = [](ZRV2_g_node* m, ZRV2_g_node* set) { return public_fixed(m) || set->is_fixed_direct(); };
  auto pass = [&](auto&& wanted, int relation) {
    const std::uint32_t bit = zrv2_relation_mask_bit(relation);
    const zrv2_snap_operation snap = zrv2_relation_snap(relation);
    for_each_node(list, [&](ZRV2_g_node* g) {
      if (node_fixed(g) && wanted(g)) zrv2_flood_relation(g, relation, snap, bit, record);
    });
    for_each_node(list, [&](ZRV2_g_node* set) {
      if (!is_set_kind(set->kind())) return;
      for_each_node(set->member_list(), [&](ZRV2_g_node* m) {
        if ((all_fixed != 0 || member_fixed(m, set)) && wanted(m)) zrv2_flood_relation(m, relation, snap, bit, record);
      });
    });
  };
  const auto any = [](ZRV2_g_node*) { return true; };
  const auto positioned = [](ZRV2_g_node* g) {
    const int k = g->kind();
    return k == kGKindPoint || k == kGKindCircle || k == kGKindEllipse;
  };
  const auto directed = [](ZRV2_g_node* g) { return g->has_direction(0) != 0; };
  const auto circle = [](ZRV2_g_node* g) { return g->kind() == kGKindCircle; };
  const auto ellipse = [](ZRV2_g_node* g) { return g->kind() == kGKindEllipse; };
  pass(any, kRelationIdentity);
  pass(positioned, kRelationPosition);
  pass(directed, kRelationDirection);
  pass(circle, kRelationRadius);
  pass(ellipse, kRelationMajorRadius);
  pass(ellipse, kRelationMinorRadius);
}

// ---- Clusters ----

void zrv2_filter_cluster(ZRV2_stack<ZRV2_g_node>& cluster) {
  const std::size_t n = cluster.count();
  if (n == 0) return;
  // Keep the order: rebuild from the oldest entry up.
  ZRV2_stack<ZRV2_g_node> kept;
  for (std::size_t i = n; i-- > 0;) {
    ZRV2_g_node* const g = cluster.at(i);
    ZRV2_g_node* const set = set_of(g);
    const bool dropped = set != nullptr && !set->is_fixed_direct() && !is_internal(set) && set->check_set_state() == 0;
    if (!dropped) kept.push(g);
  }
  cluster.clear();
  for (std::size_t i = kept.count(); i-- > 0;) cluster.push(kept.at(i));
}

void zrv2_collect_propagation_cluster(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& cluster) {
  cluster.clear();
  if (node == nullptr) return;
  node->collect_identity_cluster(cluster, nullptr, 0);
  bool has_node = false;
  for (std::size_t i = 0; i < cluster.count() && !has_node; ++i) has_node = cluster.at(i) == node;
  if (!has_node) cluster.push(node);
  zrv2_filter_cluster(cluster);
}

// ---- Equal-distance groups ----

void zrv2_propagate_equal_distance_group(ZRV2_g_node* group, ZRV2_stack<ZRV2_g_node>& requeue,
                                         ZRV2_stack<ZRV2_d_node>& used, ZRV2_known_record* record) {
  auto* const q = group != nullptr ? static_cast<ZRV2_equal_size*>(group->as_equal_dist()) : nullptr;
  if (q == nullptr || q->members() == nullptr) return;
  ZRV2_manager_globals* const context = group->context;
  const double linear = zrv2_linear_resolution(context);
  auto member_of = [](ZRV2_ap_node* link) -> ZRV2_d_node* {
    ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
    return v != nullptr ? v->to_d_node() : nullptr;
  };
  auto both_known = [](ZRV2_d_node* d) {
    return zrv2_is_known(d->first_end_node()) != 0 && zrv2_is_known(d->second_end_node()) != 0;
  };
  // 1. Measure the members between known ends; they must agree.
  ZRV2_d_node* witness = nullptr;
  bool measured = false;
  double last = 0.0;
  bool agree = true;
  for_active_links(q->members(), [&](ZRV2_ap_node* link) {
    ZRV2_d_node* const d = member_of(link);
    if (!agree || d == nullptr || d->kind != DISTANCE || !both_known(d)) return;
    double value = 0.0;
    if (d->current_value(context, &value) == 0) return;
    if (measured && std::fabs(value - last) > linear) agree = false;
    if (witness == nullptr) witness = d;
    measured = true;
    last = value;
  });
  if (!agree) return;
  // 2. The group's value, unless it is known already.
  if ((zrv2_known_mask(group) & (KNOWN_ALL | KNOWN_VALUE)) == 0) {
    if (!measured) return;
    q->common_value = last;
    q->write_value_to_all_members();
  }
  // 3. A member between known ends is the witness or is implied; a half-known member queues its
  // other end. A release deactivates the member's link, so the walk starts again from the first
  // open member; the released member is no longer open, so the walk ends.
  witness = nullptr;
  for (bool again = true; again;) {
    again = false;
    ZRV2_stack<ZRV2_d_node> open;
    for_active_links(q->members(), [&](ZRV2_ap_node* link) {
      if (ZRV2_d_node* const d = member_of(link)) open.push(d);
    });
    for (std::size_t i = open.count(); i-- > 0 && !again;) {
      ZRV2_d_node* const d = open.at(i);
      if (d->order_number == kConstraintUsed) {
        if (witness == nullptr) witness = d;
        continue;
      }
      ZRV2_g_node* const a = d->first_end_node();
      ZRV2_g_node* const b = d->second_end_node();
      const bool ka = zrv2_is_known(a) != 0;
      const bool kb = zrv2_is_known(b) != 0;
      if (ka && kb) {
        if (witness == nullptr) {
          witness = d;
          zrv2_mark_constraint_used(d, record);
          used.push(d);
        } else if (d->release_with_status(PRUNED) != 0) {
          again = true;
        }
      } else if (ka != kb) {
        // Once per step, although a release makes the walk start again.
        ZRV2_g_node* const open_end = ka ? b : a;
        bool queued = false;
        for (std::size_t j = 0; j < requeue.count() && !queued; ++j) queued = requeue.at(j) == open_end;
        if (!queued) requeue.push(open_end);
      }
    }
  }
  // 4.
  if (witness != nullptr) zrv2_set_known_mask(group, zrv2_known_mask(group) | KNOWN_VALUE, record);
}

// ---- Parallel-support flags ----

int zrv2_count_parallel_support_flags(ZRV2_node_list* list) {
  int count = 0;
  for_each_node(list, [&count](ZRV2_g_node* g) {
    if (g->support == nullptr || g->support_mode() == 0 || g->support->support_flag == 0) return;
    if (g->find_parallel_d_node() != nullptr) ++count;
  });
  return count;
}

// ---- The engine ----

namespace {

// Dispatches one candidate may take (its first visit and the requeues of its neighbours).
constexpr std::size_t kDispatchesPerCandidate = 64;

// A coincidence from a point of the cluster with a curve whose offset root is a fixed parametric
// curve, spline or conic.
bool on_fixed_curve(ZRV2_d_node* d, ZRV2_g_node* far) {
  if (d == nullptr || far == nullptr || d->kind != COINCIDENT) return false;
  ZRV2_g_node* const root = far->get_offset_root();
  if (root == nullptr || root->fixity != kFixityFixed) return false;
  const int k = root->kind();
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
}

bool on_two_fixed_curves(ZRV2_g_node* g) {
  if (g->kind() != kGKindPoint) return false;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(g, links);
  int count = 0;
  for (std::size_t i = 0; i < links.count() && count < 2; ++i)
    if (on_fixed_curve(constraint_of(links.at(i)), far_node(links.at(i)))) ++count;
  return count >= 2;
}

// on_two_fixed_curves for every candidate of one propagation, walking each identity cluster once
// (a chain of coincident points was walked whole from each of its points). A cluster whose active
// identity links pair up both ways into a tree answers alike from every member: the cluster
// collector reaches the same members from any of them and counts the same links. Any other
// cluster (a cycle, a link active one way only) is asked member by member as before.
class two_fixed_curves_test {
 public:
  explicit two_fixed_curves_test(ZRV2_g_node* first) : answered(pool_of(first)), late(pool_of(first)) {}

  bool operator()(ZRV2_g_node* g) {
    if (g->kind() != kGKindPoint) return false;
    if (!usable(answered) || !usable(late)) return on_two_fixed_curves(g);
    if (!answered.is_marked(g) && !answer_cluster(g)) return on_two_fixed_curves(g);
    return late.is_marked(g);
  }

 private:
  struct entry {
    ZRV2_g_node* node;
    ZRV2_g_node* parent;   // the member it was reached from (null for the first)
    ZRV2_d_node* through;  // the identity constraint it was reached by
  };

  // Walks the cluster of g under a visit mark of its own; marks every member answered (and late
  // when it lies on two fixed curves) when the cluster is such a tree, and answers whether it was.
  bool answer_cluster(ZRV2_g_node* g) {
    ZRV2_auto_reset_flag seen(pool_of(g));
    if (!usable(seen)) return false;
    members.clear();
    work.clear();
    std::size_t identity_links = 0;
    int count = 0;
    bool tree = true;
    seen.mark(g);
    work.push_back({g, nullptr, nullptr});
    while (tree && !work.empty()) {
      const entry e = work.back();
      work.pop_back();
      members.push_back(e.node);
      bool back_link = e.parent == nullptr;
      for_active_links(e.node->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr) return;
        ZRV2_g_node* const far = far_node(link);
        if (!is_identity(d)) {
          if (passes_class_test(e.node, far) && on_fixed_curve(d, far)) ++count;
          return;
        }
        ++identity_links;
        if (far == nullptr || far == e.node) tree = false;
        else if (d == e.through && far == e.parent) back_link = true;
        else if (!seen.is_marked(far)) {
          seen.mark(far);
          work.push_back({far, e.node, d});
        }
      });
      if (!back_link) tree = false;
    }
    if (!tree || identity_links != 2 * (members.size() - 1)) return false;
    for (ZRV2_g_node* const m : members) {
      answered.mark(m);
      if (count >= 2) late.mark(m);
    }
    return true;
  }

  ZRV2_auto_reset_flag answered;  // members of a cluster already answered
  ZRV2_auto_reset_flag late;      // answered members on two fixed curves
  std::vector<ZRV2_g_node*> members;
  std::vector<entry> work;
};

bool dispatched_to_node_step(ZRV2_g_node* g) {
  switch (g->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindLinearPattern:
    case kGKindCircularPattern:
      return true;
    default: {
      ZRV2_geometry* const geometry = g->geometry_object();
      return geometry != nullptr && geometry->reference_kind() == 3;
    }
  }
}

}  // namespace

void zrv2_propagate_known(ZRV2_g_node_list* list, ZRV2_known_record* record, ZRV2_g_node* reference_set,
                          ZRV2_g_node* start, ZRV2_flag* exclusion) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_g_node* const first = list->head->as_g_node();
  if (first == nullptr) return;
  // 2-3. Candidates in list order, split into the early and the late group.
  ZRV2_stack<ZRV2_g_node> early;
  ZRV2_stack<ZRV2_g_node> late;
  {
    // Its marks are given back before the engine takes its own.
    two_fixed_curves_test late_candidate(first);
    for_each_node(list, [&](ZRV2_g_node* g) {
      ZRV2_g_node* candidate = nullptr;
      if (reference_set == nullptr) {
        if (is_internal(g) || g->fixity != kFixityFixed) candidate = g;
      } else if (!is_internal(g) && g != reference_set) {
        candidate = g;
        if (is_set_kind(g->kind()) && g->check_set_state() != 0) {
          ZRV2_node_list* const members = g->member_list();
          candidate = members != nullptr && members->head != nullptr ? members->head->as_g_node() : nullptr;
        }
      }
      if (candidate == nullptr) return;
      (late_candidate(candidate) ? late : early).push(candidate);
    });
  }
  // The worklist pops from its top: late group below, early group above. Index 0 of a group is its
  // last candidate, so each group is pushed from there and its first candidate in list order comes
  // first. This order is kept on purpose: taking the last candidate first lets a circle tangent to an
  // ellipse take the nearer vertex radius before the point that decides between the two is placed,
  // and the conflict that follows leaves the repeated condition in the model unsolved.
  ZRV2_stack<ZRV2_g_node> worklist;
  for (std::size_t i = 0; i < late.count(); ++i) worklist.push(late.at(i));
  for (std::size_t i = 0; i < early.count(); ++i) worklist.push(early.at(i));
  // 4.
  int support_count = zrv2_count_parallel_support_flags(list);
  // 5-7.
  ZRV2_auto_flag engine_mark(pool_of(first));
  if (!usable(engine_mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  ZRV2_stack<ZRV2_g_node> requeue;
  ZRV2_stack<ZRV2_d_node> used;
  // Requeues only follow a node that learned something, but a conflict makes a cluster forget: a
  // budget of dispatches per candidate keeps every model, however contradictory, finite.
  std::size_t budget = kDispatchesPerCandidate * (worklist.count() + 1);
  while (ZRV2_g_node* const n = worklist.pop()) {
    if (engine_mark.is_marked(n) || (exclusion != nullptr && exclusion->is_marked(n))) continue;
    requeue.clear();
    bool dispatched = true;
    if (is_set_kind(n->kind())) {
      zrv2_collect_propagation_cluster(n, cluster);
      zrv2_propagate_set(n, requeue, used, reference_set, start, record);
    } else if (dispatched_to_node_step(n)) {
      zrv2_collect_propagation_cluster(n, cluster);
      zrv2_propagate_at_node(n, cluster, requeue, used, record, &support_count);
    } else if (n->as_equal_dist() != nullptr) {
      zrv2_propagate_equal_distance_group(n, requeue, used, record);
    } else {
      dispatched = false;
    }
    if (!dispatched) continue;
    if (budget-- == 0) break;
    n->mark_identity_group(engine_mark, nullptr, nullptr);
    // Requeued nodes are processed next; the mark is taken off them (and their identity group) so
    // that they are looked at again. A node goes back only after a neighbour learned something,
    // and masks only grow, so the work ends.
    while (ZRV2_g_node* const g = requeue.pop()) {
      const int k = g->kind();
      if (k == kGKindLinearPattern || k == kGKindCircularPattern) continue;
      g->unmark_identity_group(engine_mark, nullptr);
      worklist.push(g);
    }
  }
  list->clear_flag(&engine_mark);
}
