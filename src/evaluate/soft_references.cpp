#include "evaluate/soft_references.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/vector_2d.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/analysis/point_pair_transforms.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kPhaseTimerLevel = 1;

bool fixed_or_frozen(ZRV2_g_node* g) { return g != nullptr && g->is_fixed_or_frozen() != 0; }

// The constraint of an end link when the soft-reference and transform searches may cross it: not an
// inactive constraint (zrv2_d_node_is_inactive), not RESOLVING_DEPENDENCE and, for the second pass
// (mode 0), no ANGLE, PARALLEL, PERPENDICULAR or PATT2D_EQ_LINK. Whether the link itself is active
// does not matter: resolution leaves one end of every constraint it used inactive (both ends of the
// links that govern a resolved set), and geometry held by fixed geometry through them is still held.
// Which passes may cross the link: kCrossedByNone, kCrossedByBoth or kCrossedByFirst (mode 1 only).
constexpr int kCrossedByNone = 0;
constexpr int kCrossedByBoth = 1;
constexpr int kCrossedByFirst = 2;
int crossing(ZRV2_h_node* link) {
  if (link == nullptr) return kCrossedByNone;
  ZRV2_v_node* const v = link->node();
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  if (d == nullptr || zrv2_d_node_is_inactive(d) != 0) return kCrossedByNone;
  if (d->kind == RESOLVING_DEPENDENCE) return kCrossedByNone;
  if (d->kind == ANGLE || d->kind == PARALLEL || d->kind == PERPENDICULAR || d->kind == PATT2D_EQ_LINK)
    return kCrossedByFirst;
  return kCrossedByBoth;
}
bool crossable(ZRV2_h_node* link, int mode) {
  const int c = crossing(link);
  return c == kCrossedByBoth || (c == kCrossedByFirst && mode != 0);
}

// Writes the group number into the order word of every geometry reached; fixed and frozen geometry
// becomes a reference of the record and is not expanded.
class ZRV2_soft_reference_data : public ZRV2_all_connected_data {
 public:
  ZRV2_soft_reference_data(ZRV2_flag& visit_mark, int mode_, int group_, ZRV2_soft_reference_record& record_)
      : ZRV2_all_connected_data(visit_mark), mode(mode_), group(group_), record(&record_) {}

  int accept_g_node(ZRV2_g_node* node) override {
    if (node == nullptr) return 0;
    node->order_number = group;
    if (numbered != nullptr) numbered->push_back(node);
    // A spline solved locally stands still for the rest of the model, as fixed geometry does.
    if (fixed_or_frozen(node) || node->is_local_solving_spline() != 0) {
      record->add(node, nullptr);
      return 0;
    }
    return 1;
  }
  int follow_end_link(ZRV2_h_node* link) override {
    const int c = crossing(link);
    if (c != kCrossedByFirst) return c == kCrossedByBoth ? 1 : 0;
    // A link the second pass would not cross: the first pass's searches no longer stand for it.
    passes_differ = true;
    return mode != 0 ? 1 : 0;
  }

  int mode;
  int group;
  ZRV2_soft_reference_record* record;
  ZRV2_inline_vector<ZRV2_g_node*>* numbered = nullptr;  // when set, every node given the group number
  bool passes_differ = false;  // the first pass met a link the second pass would not cross
};

// Applies one transform to every geometry reached.
class ZRV2_transform_all_data : public ZRV2_all_connected_data {
 public:
  ZRV2_transform_all_data(ZRV2_flag& visit_mark, const ZRV2_transform_2d& transform_)
      : ZRV2_all_connected_data(visit_mark), transform(&transform_) {}

  int accept_g_node(ZRV2_g_node* node) override {
    if (node == nullptr || fixed_or_frozen(node)) return 0;
    node->accumulate_transform(*transform);
    return 1;
  }
  int follow_end_link(ZRV2_h_node* link) override { return crossable(link, 1) ? 1 : 0; }

  const ZRV2_transform_2d* transform;
};

// The context's pass switch (the word after the mark pool) set for the scope.
class zrv2_scoped_pass_switch {
 public:
  explicit zrv2_scoped_pass_switch(ZRV2_manager_globals* context) : context_(context) {
    if (context_ != nullptr) context_->pass_switch = 1;
  }
  ~zrv2_scoped_pass_switch() {
    if (context_ != nullptr) context_->pass_switch = 0;
  }
  zrv2_scoped_pass_switch(const zrv2_scoped_pass_switch&) = delete;
  zrv2_scoped_pass_switch& operator=(const zrv2_scoped_pass_switch&) = delete;

 private:
  ZRV2_manager_globals* context_;
};

ZRV2_manager_globals* context_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->context : nullptr;
}

// The transform as a reference's move: both radius changes zeroed; the move is noted as given.
void store_move(ZRV2_transform_2d& target, std::int32_t& moved, const ZRV2_transform_2d& source) {
  target = source;
  target.rc1 = 0.0;
  target.rc2 = 0.0;
  moved = 1;
}

bool coincides(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == b) return true;
  if (a->status == RESOLVED && b->status == RESOLVED && a->identity_class != 0)
    return a->identity_class == b->identity_class;
  return a->geometry != nullptr && a->geometry == b->geometry;
}

ZRV2_vector_2d moved(const ZRV2_transform_2d& t, const ZRV2_vector_2d& p) {
  ZRV2_vector_2d q = p;
  t.apply_exact(q);
  return q;
}

template <class F>
void each_model_list(ZRV2_idimension_system* s, F&& f) {
  f(s->unknown_list);
  f(s->resolved_list);
  f(s->unresolved_list);
}

// The places of the given nodes, found without a pass over the whole array per group: a node's
// first place, and in place order the places at or after `from` whose node carries a group number
// (a chain of N groups scanned the rest of the array from every group). The work arrays keep a
// small sketch's entries inside the object.
class given_places {
 public:
  given_places(int count, ZRV2_g_node* const* nodes_) : nodes(nodes_) {
    for (int i = 0; i < count; ++i) {
      if (nodes[i] == nullptr) continue;
      by_node.push_back({nodes[i], i});
      // An order word that already holds a number before any search counts as that group's.
      if (nodes[i]->order_number > 0) earlier.push_back({nodes[i]->order_number, i});
    }
    std::sort(by_node.begin(), by_node.end());
    std::sort(earlier.begin(), earlier.end());
  }

  bool has_earlier_numbers() const { return !earlier.empty(); }

  int first_place(const ZRV2_g_node* g) const {
    if (g == nullptr) return -1;
    auto it = std::lower_bound(by_node.begin(), by_node.end(), std::pair<const ZRV2_g_node*, int>(g, -1));
    return it != by_node.end() && it->first == g ? it->second : -1;
  }

  // The places at or after `from`, in place order, whose node now carries `group`: those of the
  // nodes the group's search numbered ([numbered, numbered_end)) and those that carried the number
  // before the searches.
  const ZRV2_inline_vector<int>& members(int group, int from, ZRV2_g_node* const* numbered,
                                         ZRV2_g_node* const* numbered_end) {
    places.clear();
    for (const ZRV2_g_node* const* it_g = numbered; it_g != numbered_end; ++it_g) {
      const ZRV2_g_node* const g = *it_g;
      auto it = std::lower_bound(by_node.begin(), by_node.end(), std::pair<const ZRV2_g_node*, int>(g, -1));
      for (; it != by_node.end() && it->first == g; ++it) places.push_back(it->second);
    }
    auto it = std::lower_bound(earlier.begin(), earlier.end(), std::pair<int, int>(group, -1));
    for (; it != earlier.end() && it->first == group; ++it) places.push_back(it->second);
    std::sort(places.begin(), places.end());
    int* const kept = std::remove_if(places.begin(), std::unique(places.begin(), places.end()),
                                     [&](int j) { return j < from || nodes[j]->order_number != group; });
    while (places.end() != kept) places.pop_back();
    return places;
  }

 private:
  ZRV2_g_node* const* nodes;
  ZRV2_inline_vector<std::pair<const ZRV2_g_node*, int>> by_node;  // sorted: a node's places together, first first
  ZRV2_inline_vector<std::pair<int, int>> earlier;                 // (number, place) of numbers held before
  ZRV2_inline_vector<int> places;
};

}  // namespace

// ---- Record ----

void ZRV2_soft_reference_record::add(ZRV2_g_node* geometry, const ZRV2_transform_2d* transform) {
  if (complete != 0 || geometry == nullptr) return;
  if (count == 0) {
    first = geometry;
    count = 1;
    if (transform != nullptr && geometry->needs_regeneration_of_type(0) == 0)
      store_move(first_transform, first_moved, *transform);
    complete = zrv2_rigid_freedom_count(geometry->kind()) == 3 ? 1 : 0;
    return;
  }
  if (coincides(geometry, first)) return;
  switch (geometry->kind()) {
    case POINT:
    case LINE:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      second = geometry;
      if (transform != nullptr && geometry->needs_regeneration_of_type(0) == 0)
        store_move(second_transform, second_moved, *transform);
      complete = 1;
      return;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      complete = 1;
      return;
    case RELATIVE_TRANSFORM:
      if (fixed_or_frozen(geometry)) complete = 1;
      return;
    default:
      return;
  }
}

bool ZRV2_soft_reference_record::compute_transform(ZRV2_transform_2d& out, int /*mode*/) const {
  out.set_identity();
  ZRV2_geometry* const g1 = first != nullptr ? first->geometry_object() : nullptr;
  if (g1 == nullptr) return false;
  // Fixed or frozen geometry stays where it is, so a group held by it does not move.
  if (fixed_or_frozen(first)) return true;
  // The reference as it stands now, and its copy placed where the caller asked: its position before
  // this evaluation moved by the reference's transform. A reference that already stands there gives
  // the identity, so a group is never moved twice by the same request. A reference whose move was
  // not given is placed where it stands: the call asked nothing of it that the solve did not do, and
  // naming geometry without moving it (every geometry named included) leaves the solve's result.
  ZRV2_vector_2d p1, p1_start;
  g1->reference_point(p1, 1);
  g1->reference_point(p1_start, 0);
  const ZRV2_vector_2d p1_placed = first_moved != 0 ? moved(first_transform, p1_start) : p1;
  const double eps = zrv2_linear_resolution(g1->context);

  // A second reference fixes the rotation: p1 goes onto its place exactly, the direction towards the
  // second reference onto the direction towards that one's place.
  if (ZRV2_geometry* const g2 = second != nullptr ? second->geometry_object() : nullptr) {
    ZRV2_vector_2d q, q_start;
    g2->reference_point(q, 1);
    g2->reference_point(q_start, 0);
    const ZRV2_vector_2d q_placed = second_moved != 0 ? moved(second_transform, q_start) : q;
    ZRV2_vector_2d d, d_placed;
    ZRV2_vector_2d::difference(q, d, p1);
    ZRV2_vector_2d::difference(q_placed, d_placed, p1_placed);
    if (ZRV2_vector_2d::length(d) > eps && ZRV2_vector_2d::length(d_placed) > eps) {
      zrv2_rigid_transform_from_point_pairs(out, p1, q, p1_placed, q_placed);
      return true;
    }
  }
  const int kind = g1->kind();
  if (kind == LINE || zrv2_rigid_freedom_count(kind) == 3) {
    ZRV2_vector_2d d, d_start, tip_start, d_placed, u, u_placed;
    g1->reference_direction(d, 1);
    g1->reference_direction(d_start, 0);
    tip_start.assign(p1_start.x + d_start.x, p1_start.y + d_start.y);
    if (first_moved != 0) ZRV2_vector_2d::difference(moved(first_transform, tip_start), d_placed, p1_placed);
    else d_placed = d;
    if (ZRV2_vector_2d::length(d) > 0.0 && ZRV2_vector_2d::length(d_placed) > 0.0) {
      ZRV2_vector_2d::unit(u, d);
      ZRV2_vector_2d::unit(u_placed, d_placed);
      if (kind == LINE) zrv2_rigid_transform_from_lines(out, p1, u, p1_placed, u_placed);
      else zrv2_rigid_transform_from_point_directions(out, p1, u, p1_placed, u_placed);
      return true;
    }
  }
  // A point or a circle alone carries no direction: the group follows its translation.
  ZRV2_vector_2d shift;
  out.set_translation(ZRV2_vector_2d::difference(p1_placed, shift, p1));
  return true;
}

// ---- Soft reference ----

ZRV2_soft_reference::ZRV2_soft_reference(ZRV2_node_list* list, std::uint32_t* pool, ZRV2_g_node* start_,
                                         const ZRV2_soft_reference_record& record_, int mode_)
    : ZRV2_node(pool), start(start_), record(record_), mode(mode_) {
  if (list != nullptr) {
    owner_list = list;
    link_before(list->head);  // in front of the head: the tail; an empty list takes it as head
  }
}

void ZRV2_soft_reference::apply() {
  if (start == nullptr) return;
  ZRV2_transform_2d t;
  if (!record.compute_transform(t, mode)) return;
  const ZRV2_manager_globals* const ctx = context_of(start);
  const ZRV2_solve_state* const state = start->solve_state();
  const double linear = zrv2_linear_resolution(ctx);
  const double size = zrv2_size_tolerance(state);
  if (t.is_identity(size, linear)) return;
  zrv2_transform_connected(start, t);
}

bool ZRV2_soft_reference::refers_to(const ZRV2_g_node* geometry) const {
  return geometry != nullptr && (geometry == start || geometry == record.first || geometry == record.second);
}

// ---- Searches ----

void zrv2_transform_connected(ZRV2_g_node* node, const ZRV2_transform_2d& transform) {
  std::uint32_t* const pool = node != nullptr ? zrv2_walk::pool_of(node) : nullptr;
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_transform_all_data search(mark, transform);
  node->search_with(&search);
}

namespace {

std::uint32_t* pool_of_given(int count, ZRV2_g_node* const* nodes) {
  std::uint32_t* pool = nullptr;
  for (int i = 0; i < count && pool == nullptr; ++i)
    if (nodes[i] != nullptr) pool = zrv2_walk::pool_of(nodes[i]);
  return pool;
}

// One building pass. `second_pass_same`, when given, is set when the second pass (mode 0) over the
// same nodes, run right after this first pass, would build the very same references: every link this
// pass's searches met is answered alike by both passes, and no given node held a group number before
// this pass (the pass leaves them all at 0, so the second one starts from no earlier number either).
// The searches then visit the same nodes in the same order and the records come out the same.
void build_pass(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms, ZRV2_node_list* list,
                int mode, bool* second_pass_same) {
  if (second_pass_same != nullptr) *second_pass_same = false;
  if (count <= 0 || nodes == nullptr || list == nullptr) return;
  std::uint32_t* const pool = pool_of_given(count, nodes);
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_manager_globals* ctx = nullptr;
  for (int i = 0; i < count && ctx == nullptr; ++i) ctx = context_of(nodes[i]);
  zrv2_scoped_pass_switch pass_switch(ctx);

  given_places places(count, nodes);
  bool same = mode == 1 && !places.has_earlier_numbers();
  // Every node a group numbered, the groups one after the other: the reset below clears these.
  ZRV2_inline_vector<ZRV2_g_node*> numbered;
  int group = 0;
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const n = nodes[i];
    if (n == nullptr || mark.is_marked(n) || fixed_or_frozen(n) || n->has_curve_function_list()) continue;
    if (ZRV2_g_node* const set = n->containing_set(0))
      if (mark.is_marked(set) || fixed_or_frozen(set)) continue;
    ++group;
    ZRV2_soft_reference_record record;
    ZRV2_soft_reference_data search(mark, mode, group, record);
    const std::size_t group_start = numbered.size();
    search.numbered = &numbered;
    n->search_with(&search);
    if (search.passes_differ) same = false;
    if (record.complete == 0) {
      if (transforms != nullptr) {
        const int first = places.first_place(record.first);
        if (record.first != nullptr && first >= 0)
          store_move(record.first_transform, record.first_moved, transforms[first]);
        const int second = places.first_place(record.second);
        if (record.second != nullptr && second >= 0)
          store_move(record.second_transform, record.second_moved, transforms[second]);
      }
      for (const int j : places.members(group, i, numbered.begin() + group_start, numbered.end())) {
        if (record.complete != 0) break;
        ZRV2_g_node* const m = nodes[j];
        const bool plain = transforms != nullptr && m->kind() != SPLINE && m->kind() != CONIC;
        record.add(m, plain ? &transforms[j] : nullptr);
      }
    }
    new ZRV2_soft_reference(list, pool, n, record, mode);
  }

  // Order words back to 0 over everything the groups reached: the searches wrote no other word, and
  // a given node's word that held a number before them goes back to 0 too. (A fresh walk from each
  // given node still numbered would clear the same words, but under the recursion budget a long
  // chain re-walked about two thousand nodes per walk to clear a few dozen new ones.)
  for (ZRV2_g_node* const g : numbered) g->order_number = 0;
  for (int i = 0; i < count; ++i)
    if (nodes[i] != nullptr) nodes[i]->order_number = 0;
  if (second_pass_same != nullptr) *second_pass_same = same;
}

// The second pass as build_pass in mode 0 would append it when the first pass said so: a copy of
// each of the `built` references the first pass appended after `tail_before` (the list's tail before
// that pass; null when the list was empty), in their order.
void repeat_as_second_pass(ZRV2_node_list* list, ZRV2_node* tail_before, int built, std::uint32_t* pool) {
  ZRV2_node* node = tail_before != nullptr ? tail_before->next : list->head;
  for (int i = 0; i < built && node != nullptr; ++i) {
    const auto* const first = static_cast<const ZRV2_soft_reference*>(node);
    node = node->next;
    new ZRV2_soft_reference(list, pool, first->start, first->record, 0);
  }
}

}  // namespace

void zrv2_build_soft_references(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms,
                                ZRV2_node_list* list, int mode) {
  build_pass(count, nodes, transforms, list, mode, nullptr);
}

void zrv2_erase_soft_references_to(ZRV2_node_list* list, const ZRV2_g_node* geometry) {
  if (list == nullptr || geometry == nullptr) return;
  ZRV2_node* node = list->head;
  for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* const following = node->next;
    auto* const reference = static_cast<ZRV2_soft_reference*>(node);
    if (reference->refers_to(geometry)) reference->erase();
    node = following;
  }
}

bool ZRV2_g_node::has_curve_function_list() const { return cf_links != nullptr && cf_links->head != nullptr; }

// ---- System operations ----

const ZRV2_transform_2d* ZRV2_idimension_system::given_transforms(int count) const {
  if (move_transforms != nullptr && move_count >= count) return move_transforms;
  if (drag_transforms != nullptr && drag_count >= count) return drag_transforms;
  return nullptr;
}

bool ZRV2_idimension_system::process_soft_references(int count, ZRV2_g_node* const* nodes) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::process_soft_references", kPhaseTimerLevel, false);
  if (manager != nullptr && manager->evaluation_aborted(0)) return false;
  if (evaluation_mode() != ZRV_MINIMUM_MOVE_SOLVE && count > 0 && nodes != nullptr) {
    const ZRV2_transform_2d* const transforms = given_transforms(count);
    ZRV2_node* const tail_before = soft_reference_list.tail();
    const int count_before = soft_reference_list.count();
    bool second_pass_same = false;
    build_pass(count, nodes, transforms, &soft_reference_list, 1, &second_pass_same);
    if (manager != nullptr && manager->evaluation_aborted(0)) return false;
    // The second pass differs from the first only where a search meets a link of a kind that the
    // first pass crosses and the second does not, or where a given node's order word held a number
    // before the first pass (the first pass leaves every such word at 0). When the first pass met
    // neither, the second would walk the same nodes in the same order from the same words and build
    // the same records, so its references are the first pass's, made in mode 0.
    if (second_pass_same) {
      const int built = soft_reference_list.count() - count_before;
      repeat_as_second_pass(&soft_reference_list, tail_before, built, pool_of_given(count, nodes));
    } else {
      build_pass(count, nodes, transforms, &soft_reference_list, 0, nullptr);
    }
    number_given_nodes(count, nodes);
    return true;
  }
  each_model_list(this, [](ZRV2_g_node_list& list) { list.set_field_all(&ZRV2_g_node::given_index, -1); });
  return true;
}

int ZRV2_idimension_system::number_given_nodes(int count, ZRV2_g_node* const* nodes) {
  each_model_list(this, [](ZRV2_g_node_list& list) { list.set_field_all(&ZRV2_g_node::given_index, -1); });
  if (nodes == nullptr) return count;
  for (int i = 0; i < count; ++i)
    if (nodes[i] != nullptr) nodes[i]->given_index = i;
  return count;
}

bool ZRV2_idimension_system::soft_references_current(int count, ZRV2_g_node* const* nodes) {
  for (int i = 0; i < count; ++i)
    if (nodes == nullptr || nodes[i] == nullptr || nodes[i]->given_index != i) return false;
  bool current = true;
  each_model_list(this, [count, &current](ZRV2_g_node_list& list) {
    list.for_each_deep([count, &current](ZRV2_g_node* g) {
      if (g->given_index >= count) current = false;
    });
  });
  return current;
}

int ZRV2_idimension_system::apply_soft_references(int count, ZRV2_g_node* const* nodes, int keep) {
  if (keep == 0 && !soft_references_current(count, nodes)) {
    zrv2_erase_all_members(&soft_reference_list);
    process_soft_references(count, nodes);
  }
  ZRV2_node* node = soft_reference_list.head;
  for (int remaining = soft_reference_list.count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* const following = node->next;
    static_cast<ZRV2_soft_reference*>(node)->apply();
    node = following;
  }
  ZRV2_d_node_list* const lists[] = {&d_list, &internal_d_list, &candidate_d_list};
  for (ZRV2_d_node_list* list : lists)
    list->for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* d = v->to_d_node()) d->compute_alignment();
    });
  if (statistics.splines > 0 || statistics.conics > 0) {
    // The curve update of the tidy-up: splines follow their defining nodes, then every curve
    // regenerates its cached data.
    check_curve_consistency();
    refresh_curve_data(0, 1);
  }
  return 1;
}
