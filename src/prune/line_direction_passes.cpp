// The line-direction holder and the rule that fills it: an identity pass (fixed geometry and settled
// copies spread over identity clusters), a direction pass (settled directions spread over PARALLEL,
// PERPENDICULAR and identity constraints between lines) and an incidence pass (lines placed through
// located points), repeated until a round changes nothing. Only the holder changes; the model's
// geometry, statuses and constraints are left alone.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "evaluate/line_direction_holder.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;

const std::int32_t ZRV2_line_direction_holder::kPrimes[kPrimeCount] = {
    23,      53,       113,      251,      509,       1019,      2039,      4079,       8179,
    16369,   32749,    65521,    131063,   262133,    524269,    1048571,   2097143,    4194287,
    8388587, 16777183, 33554393, 67108837, 134217689, 268435399, 536870879, 1073741789, 2147483647};

ZRV2_line_direction_holder::ZRV2_line_direction_holder(ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : state_(state), context_(context) {}

ZRV2_line_direction_holder::~ZRV2_line_direction_holder() { clear(); }

std::int32_t ZRV2_line_direction_holder::bucket_of(const ZRV2_g_node* node) const {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(node) % static_cast<std::uintptr_t>(bucket_count_));
}

zrv2_line_direction_record* ZRV2_line_direction_holder::find(const ZRV2_g_node* node) const {
  if (buckets_ == nullptr || node == nullptr) return nullptr;
  for (element* e = buckets_[bucket_of(node)]; e != nullptr; e = e->next)
    if (e->node == node) return &e->record;
  return nullptr;
}

zrv2_line_direction_record* ZRV2_line_direction_holder::find_or_create(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  if (zrv2_line_direction_record* const found = find(node)) return found;
  if (buckets_ == nullptr) {
    bucket_count_ = kPrimes[0];
    buckets_ = new element*[static_cast<std::size_t>(bucket_count_)]();
  } else if (entry_count_ >= bucket_count_) {
    rehash(2 * static_cast<std::int64_t>(entry_count_));
  }
  element* const e = new_element();
  zrv2_line_direction_record* const record = &e->record;
  records_.push_back(record);
  record->node = node;
  e->node = node;
  element*& head = buckets_[bucket_of(node)];
  e->next = head;
  head = e;
  ++entry_count_;
  return record;
}

ZRV2_line_direction_holder::element* ZRV2_line_direction_holder::new_element() {
  constexpr std::size_t kFirstChunk = 16;
  constexpr std::size_t kLargestChunk = 1024;
  if (chunks_.empty() || last_chunk_used_ == last_chunk_size_) {
    const std::size_t size = chunks_.empty() ? kFirstChunk : std::min(2 * last_chunk_size_, kLargestChunk);
    chunks_.push_back(std::make_unique<element[]>(size));
    last_chunk_size_ = size;
    last_chunk_used_ = 0;
  }
  return &chunks_.back()[last_chunk_used_++];
}

void ZRV2_line_direction_holder::rehash(std::int64_t wanted) {
  std::int32_t size = kPrimes[kPrimeCount - 1];
  for (const std::int32_t prime : kPrimes)
    if (prime >= wanted) {
      size = prime;
      break;
    }
  if (size == bucket_count_) return;
  element** const fresh = new element*[static_cast<std::size_t>(size)]();
  element** const old = buckets_;
  const std::int32_t old_count = bucket_count_;
  buckets_ = fresh;
  bucket_count_ = size;
  for (std::int32_t i = 0; i < old_count; ++i) {
    element* e = old[i];
    while (e != nullptr) {
      element* const next = e->next;
      element*& head = buckets_[bucket_of(e->node)];
      e->next = head;
      head = e;
      e = next;
    }
  }
  delete[] old;
}

void ZRV2_line_direction_holder::free_map() {
  // The entries (with their records and copies) go with the chunks.
  chunks_.clear();
  chunks_.shrink_to_fit();
  last_chunk_size_ = 0;
  last_chunk_used_ = 0;
  if (buckets_ == nullptr) return;
  delete[] buckets_;
  buckets_ = nullptr;
  bucket_count_ = 0;
  entry_count_ = 0;
}

void ZRV2_line_direction_holder::clear() {
  // The copies go first, in creation order, as the records they belong to were made.
  for (zrv2_line_direction_record* const record : records_) record->copy.reset();
  records_.clear();
  records_.shrink_to_fit();
  free_map();
}

ZRV2_line_direction_holder* zrv2_line_direction_holder(ZRV2_solve_state* state, ZRV2_manager_globals* context) {
  return new ZRV2_line_direction_holder(state, context);
}

void zrv2_line_direction_holder_clear(ZRV2_line_direction_holder* holder) {
  if (holder != nullptr) holder->clear();
}

zrv2_line_direction_record* zrv2_line_direction_holder_find(ZRV2_line_direction_holder* holder,
                                                            const ZRV2_g_node* node) {
  return holder != nullptr ? holder->find(node) : nullptr;
}

int zrv2_line_direction_record_settled(const zrv2_line_direction_record* record) {
  if (record == nullptr || record->located == 0) return 0;
  if (record->node != nullptr && zrv2_has_centre_kind(record->node)) return 1;
  return record->aligned != 0 ? 1 : 0;
}

zrv2_line_direction_record* zrv2_line_direction_record_of(ZRV2_idimension_system* system, const ZRV2_g_node* node) {
  return system != nullptr ? zrv2_line_direction_holder_find(system->line_direction_holder, node) : nullptr;
}

namespace {

// A kit-internal copy of the node's current geometry: a point at its position, a line through its
// line point with its direction. Null when the node has no geometry.
std::unique_ptr<ZRV2_geometry> copy_of(ZRV2_line_direction_holder* holder, ZRV2_g_node* node) {
  ZRV2_geometry* const g = node->geometry_object();
  if (g == nullptr) return nullptr;
  V p, d;
  if (node->kind() == kGKindPoint) {
    g->point_position(p, 1);
    return ZRV2_point::construct_at(p, holder->solve_state(), holder->context());
  }
  g->line_point(p, 1);
  g->line_direction(d, 1);
  return ZRV2_line::construct_from_point_direction(p, d, holder->solve_state(), holder->context());
}

}  // namespace

int zrv2_line_direction_update(ZRV2_line_direction_holder* holder, ZRV2_g_node* node, ZRV2_geometry* source,
                               int position, int direction, int perpendicular) {
  if (holder == nullptr || node == nullptr || source == nullptr) return 0;
  zrv2_line_direction_record* const record = holder->find_or_create(node);
  if (record->copy == nullptr) record->copy = copy_of(holder, node);
  ZRV2_geometry* const copy = record->copy.get();
  if (copy == nullptr || copy == source) return 0;
  if (position != 0) {
    if (direction != 0 && (record->located == 0 || record->aligned == 0)) {
      copy->move_to_identical(source);
      record->located = 1;
      record->aligned = 1;
      return 1;
    }
    if (record->located == 0) {
      copy->move_reference_point_to(source);
      record->located = 1;
      return 1;
    }
  }
  if (direction == 0 || record->aligned != 0) return 0;
  if (perpendicular != 0) copy->turn_perpendicular_to(source);
  else copy->turn_parallel_to(source);
  record->aligned = 1;
  return 1;
}

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::is_identity;
using zrv2_walk::same_identity_class;

bool is_point_or_line(const ZRV2_g_node* g) { return g->kind() == kGKindPoint || g->kind() == kGKindLine; }

bool fixed_application_geometry(ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed;
}

std::uint32_t* pool_of(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* list) {
  if (holder->context() != nullptr) return &holder->context()->flag_pool;
  ZRV2_g_node* const first = static_cast<ZRV2_g_node*>(list->head);
  return first != nullptr ? first->mark_pool : nullptr;
}

// Fixed geometry, and settled copies, spread over the identity clusters of points and lines.
int copy_identity_placements(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* list) {
  ZRV2_auto_reset_flag flag(pool_of(holder, list));
  int changed = 0;
  ZRV2_g_node_list_iterator it(list);
  for (ZRV2_g_node* n = it.start(); n != nullptr; n = it.next()) {
    if (!is_point_or_line(n) || flag.is_marked(n)) continue;
    ZRV2_geometry* source = nullptr;
    if (fixed_application_geometry(n) || fixed_application_geometry(n->outer_node())) {
      source = n->geometry_object();
    } else {
      zrv2_line_direction_record* const own = holder->find(n);
      if (zrv2_line_direction_record_settled(own) != 0) source = own->copy.get();
    }
    if (source == nullptr) continue;
    ZRV2_stack<ZRV2_g_node> cluster;
    n->collect_identity_cluster(cluster, nullptr, 0);
    bool has_self = false;
    for (std::size_t i = 0; i < cluster.count(); ++i) has_self = has_self || cluster.at(i) == n;
    if (!has_self) cluster.push(n);
    for (std::size_t i = 0; i < cluster.count(); ++i) {
      ZRV2_g_node* const r = cluster.at(i);
      flag.mark(r);
      if (zrv2_line_direction_update(holder, r, source, 1, 1, 0) != 0) changed = 1;
    }
  }
  return changed;
}

bool joins_directions(const ZRV2_d_node* d) {
  return d != nullptr && (is_identity(d) || d->kind == PARALLEL || d->kind == PERPENDICULAR);
}

// The lines reached from `start` over active identity, PARALLEL and PERPENDICULAR constraints, the
// start first, each marked with `flag`. Depth first with an explicit stack: every line is marked
// when it is first reached, so the walk ends on every graph.
void collect_direction_group(ZRV2_g_node* start, ZRV2_flag& flag, ZRV2_stack<ZRV2_g_node>& group) {
  ZRV2_stack<ZRV2_g_node> pending;
  flag.mark(start);
  pending.push(start);
  while (ZRV2_g_node* const line = pending.pop()) {
    group.push(line);
    ZRV2_stack<ZRV2_g_node> next;
    zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
      if (!joins_directions(constraint_of(link))) return;
      ZRV2_g_node* const other = far_node(link);
      if (other == nullptr || other->kind() != kGKindLine || flag.is_marked(other)) return;
      flag.mark(other);
      next.push(other);
    });
    // Pushed in reverse so that the first link in list order is walked first.
    for (std::size_t i = 0; i < next.count(); ++i) pending.push(next.at(i));
  }
}

// Settled line directions spread over their direction groups.
int spread_line_directions(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* list) {
  ZRV2_auto_reset_flag flag(pool_of(holder, list));
  int changed = 0;
  ZRV2_g_node_list_iterator it(list);
  for (ZRV2_g_node* n = it.start(); n != nullptr; n = it.next()) {
    if (n->kind() != kGKindLine || flag.is_marked(n)) continue;
    zrv2_line_direction_record* const own = holder->find(n);
    if (own == nullptr || own->aligned == 0 || own->copy == nullptr) continue;
    ZRV2_stack<ZRV2_g_node> group;
    collect_direction_group(n, flag, group);
    // The stack reads back last pushed first: walk it from the bottom to keep the start first.
    for (std::size_t i = group.count(); i-- > 0;) {
      ZRV2_g_node* const m = group.at(i);
      const int perpendicular = m->opposite_direction_class(n) != 0 ? 1 : 0;
      if (zrv2_line_direction_update(holder, m, own->copy.get(), 0, 1, perpendicular) != 0) changed = 1;
    }
  }
  return changed;
}

// Lines placed through located points: through one point along a settled direction, or through two
// located points apart.
int place_lines_through_points(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* list) {
  ZRV2_auto_reset_flag flag(pool_of(holder, list));
  const double linear = zrv2_linear_resolution(holder->context());
  int changed = 0;
  ZRV2_g_node_list_iterator it(list);
  for (ZRV2_g_node* p = it.start(); p != nullptr; p = it.next()) {
    if (p->kind() != kGKindPoint || flag.is_marked(p)) continue;
    p->mark_identity_group(flag, nullptr, nullptr);
    zrv2_line_direction_record* const pr = holder->find(p);
    if (pr == nullptr || pr->located == 0 || pr->copy == nullptr) continue;
    V pa;
    pr->copy->point_position(pa, 1);
    ZRV2_stack<ZRV2_h_node> coincidences;
    p->collect_constraints_of_kind(COINCIDENT, coincidences);
    for (std::size_t i = 0; i < coincidences.count(); ++i) {
      ZRV2_g_node* const l = far_node(coincidences.at(i));
      if (l == nullptr || l->kind() != kGKindLine) continue;
      zrv2_line_direction_record* const lr = holder->find(l);
      if (lr != nullptr && lr->aligned != 0 && lr->copy != nullptr) {
        V d;
        lr->copy->line_direction(d, 1);
        ZRV2_line through(pa, d, holder->solve_state(), holder->context());
        if (zrv2_line_direction_update(holder, l, &through, 1, 0, 0) != 0) changed = 1;
        continue;
      }
      ZRV2_stack<ZRV2_h_node> points;
      l->collect_constraints_of_kind(COINCIDENT, points);
      for (std::size_t j = 0; j < points.count(); ++j) {
        ZRV2_g_node* const q = far_node(points.at(j));
        if (q == nullptr || q->kind() != kGKindPoint || q == p || same_identity_class(p, q)) continue;
        zrv2_line_direction_record* const qr = holder->find(q);
        if (qr == nullptr || qr->located == 0 || qr->copy == nullptr) continue;
        V pb;
        qr->copy->point_position(pb, 1);
        const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        if (length < linear || length == 0.0) continue;
        ZRV2_line through(pa, V((pb.x - pa.x) / length, (pb.y - pa.y) / length), holder->solve_state(),
                          holder->context());
        if (zrv2_line_direction_update(holder, l, &through, 1, 1, 0) != 0) changed = 1;
      }
    }
  }
  return changed;
}

}  // namespace

int zrv2_prune_line_direction_passes(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* unknown) {
  if (holder == nullptr || unknown == nullptr || unknown->head == nullptr) return 0;
  // The passes run in turn until a whole round changes nothing. Each reads only the holder and the
  // model (which none of them changes), and a pass that changes nothing leaves the holder as it was
  // (but for empty records of nodes without geometry, which every pass takes as no record). So once
  // three passes in a row have changed nothing, the next one would see what it saw when it last ran
  // and change nothing again: the loop ends there, as at the end of the quiet round it would reach.
  int any = 0;
  int quiet = 0;
  // True when the loop ends after a pass with this answer.
  const auto ends = [&](int changed) {
    if (changed == 0) return ++quiet == 3;
    any = 1;
    quiet = 0;
    return false;
  };
  for (;;) {
    if (ends(copy_identity_placements(holder, unknown))) break;
    if (ends(spread_line_directions(holder, unknown))) break;
    if (ends(place_lines_through_points(holder, unknown))) break;
  }
  return any;
}
