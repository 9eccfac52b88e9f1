// Automatic dimensioning of the root system: radii of circles, angles and distances between
// under-defined geometry are proposed best first, each tried on a trial node in the evaluated model
// and reported only when the model takes it without over-definition. The application accepts a
// proposal by adding the same dimension from inside the report; the run ends once nothing is left
// under-defined or the proposals are used up.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "auto/auto_work_budget.h"
#include "auto/autoconstrain.h"
#include "auto/rank_record.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "interface/option_table.h"
#include "interface/timers.h"
#include "interface/tolerances.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The journal snapshot events at the start and the end of a run.
constexpr int kSnapshotStartAutodimension = 11;
constexpr int kSnapshotEndAutodimension = 12;

constexpr int kTimerKindSolver = 1;
constexpr int kAutodimTimerLevel = 0;
constexpr int kMaxContacts = 20;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_set_kind;

using zrv2_node_reads::geometry_of;

bool is_public_kind(int kind) {
  return kind != kGKindNumber && kind != kGKindVector && kind != kGKindStarNode && kind != kGKindChain &&
         kind != kGKindNotGeometry && kind != kGKindHxbLoopHubNode;
}

int kind_priority(int kind) {
  switch (kind) {
    case DISTANCE:
      return 0;
    case ANGLE:
      return 1;
    case RADIUS:
      return 6;
    case MAJOR_RADIUS:
      return 5;
    case MINOR_RADIUS:
      return 4;
    default:
      return -1;
  }
}

}  // namespace

// One proposal of the heap. The entry owns its dimension until a trial node takes it.
struct autodim_entry {
  double weight = 0.0;
  ZRV2_dimension* dimension = nullptr;
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;  // null for radii
  int serial = 0;
};
bool zrv2_autodim_compare(const autodim_entry& x, const autodim_entry& y, double e);

namespace {

bool fixed_ordinary(ZRV2_g_node* g) { return g != nullptr && g->is_fixed_direct() && is_public_kind(g->kind()); }
int lines_of(const autodim_entry& e) {
  return (e.a->kind() == kGKindLine ? 1 : 0) + (e.b != nullptr && e.b->kind() == kGKindLine ? 1 : 0);
}
bool same_positive_identity(ZRV2_g_node* x, ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && x->identity_class > 0 && x->identity_class == y->identity_class;
}

// The kind priority of an entry; a pair of geometries on one offset root gains 2, and 1 more when
// one is the offset of the other.
int entry_priority(const autodim_entry& x) {
  int p = kind_priority(x.dimension->kind);
  if (x.b != nullptr && x.a->get_offset_root() == x.b->get_offset_root()) {
    p += 2;
    if (x.a->is_offset_of(x.b) != 0 || x.b->is_offset_of(x.a) != 0) p += 1;
  }
  return p;
}

}  // namespace

// True when x ranks after y: higher weight, then priority, more lines, fixed geometry, kind
// order, smaller value and lower serials first. `e` is the angular resolution.
bool zrv2_autodim_compare(const autodim_entry& x, const autodim_entry& y, double e) {
  if (std::fabs(x.weight - y.weight) > e) return x.weight < y.weight;
  const int px = entry_priority(x);
  const int py = entry_priority(y);
  if (px != py) return px < py;
  const int lx = lines_of(x);
  const int ly = lines_of(y);
  if (lx != ly) return lx < ly;
  if (fixed_ordinary(x.a) != fixed_ordinary(y.a)) return !fixed_ordinary(x.a);
  const bool both_b = x.b != nullptr && y.b != nullptr;
  if (both_b && fixed_ordinary(x.b) != fixed_ordinary(y.b)) return !fixed_ordinary(x.b);
  ZRV2_g_node* xa = x.a;
  ZRV2_g_node* xb = x.b;
  ZRV2_g_node* ya = y.a;
  ZRV2_g_node* yb = y.b;
  if (xb != nullptr && xa->compare_kind_order(xb) == -1) std::swap(xa, xb);
  if (yb != nullptr && ya->compare_kind_order(yb) == -1) std::swap(ya, yb);
  int k = 0;
  if (!same_positive_identity(xa, ya)) k = xa->compare_kind_order(ya);
  else if (both_b && !same_positive_identity(xb, yb)) k = xb->compare_kind_order(yb);
  if (k != 0) return k == -1;
  if (std::fabs(x.dimension->value - y.dimension->value) > e) return x.dimension->value > y.dimension->value;
  if (xa != ya) return xa->get_id() > ya->get_id();
  if (both_b && xb != yb) return xb->get_id() > yb->get_id();
  return x.serial > y.serial;
}

namespace {

// Application geometry that the last evaluation found over-defined.
bool has_over_defined_application_node(ZRV2_g_node_list& list) {
  bool found = false;
  list.for_each_flat([&found](ZRV2_g_node* g) {
    if (g->public_status == G_OVER_DEFINED && !g->is_not_application_geometry()) found = true;
  });
  return found;
}

bool holds_fixed_geometry(ZRV2_idimension_system* s) {
  bool fixed = false;
  auto test = [&fixed](ZRV2_g_node* g) {
    if (g->is_fixed_direct()) fixed = true;
  };
  s->resolved_list.for_each_deep(test);
  s->unresolved_list.for_each_deep(test);
  s->unknown_list.for_each_deep(test);
  return fixed;
}

// Whether the run has nothing left to do: no solved geometry is under-defined (members of sets
// included), or - unless the model started over-defined and still is - the freedom balance of the
// last evaluation leaves none beyond the rigid motions the model may keep.
bool autodim_is_complete(ZRV2_idimension_system* s, bool over_defined_at_start) {
  bool under_defined = false;
  s->resolved_list.for_each_deep([&under_defined](ZRV2_g_node* g) {
    if (g->status == UNDER_DEF) under_defined = true;
  });
  if (!under_defined) return true;
  if (over_defined_at_start && has_over_defined_application_node(s->unresolved_list)) return false;
  // For a held model the summary allows one motion about the held geometry whatever is left free
  // (a circle on a fixed centre keeps its radius, and the balance of 3 - 2 - 1 would end the run with
  // that radius unproposed), so it speaks only for a model without fixed geometry; a held model is
  // complete once nothing is under-defined.
  if (holds_fixed_geometry(s)) return false;
  return s->balance_freedoms - (s->balance_constraints - s->balance_correction) - s->dof_summary.evaluate() <= 0;
}

// Splines whose shape follows other geometry take their shape afresh, not through a transform.
void reset_dependent_spline_transforms(ZRV2_g_node_list& list) {
  list.for_each_flat([](ZRV2_g_node* g) {
    if (g->is_spline() == 0 || !g->has_dependent_shape()) return;
    ZRV2_g_node* const original = g->get_original();
    if (ZRV2_geometry* const geometry = original != nullptr ? geometry_of(original) : nullptr)
      geometry->reset_all_transforms();
  });
}

// A walk over a candidate list: the next index of the list and the members of the sets opened but
// not yet yielded (the next one at the back), with the sets opened so far.
struct autodim_cursor {
  std::size_t index = 0;
  std::vector<ZRV2_g_node*> pending;
  std::vector<ZRV2_g_node*> opened;
};

// Puts the members of a set on the cursor, to be yielded in member order.
void open_set(ZRV2_g_node* set, autodim_cursor& cursor) {
  if (std::find(cursor.opened.begin(), cursor.opened.end(), set) != cursor.opened.end()) return;
  cursor.opened.push_back(set);
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return;
  std::vector<ZRV2_g_node*> in_order;
  ZRV2_node* m = members->head;
  for (int remaining = members->count(); remaining > 0 && m != nullptr; --remaining) {
    if (ZRV2_g_node* const g = m->as_g_node()) in_order.push_back(g);
    m = m->next;
    if (m == members->head) break;
  }
  cursor.pending.insert(cursor.pending.end(), in_order.rbegin(), in_order.rend());
}

}  // namespace

// The next geometry of the candidate list: a set is never yielded, its members are, in its place
// (a set without members is skipped, and a set met again is not opened twice, so the walk ends);
// after the last member the walk goes on after the set. False at the end of the list.
bool zrv2_next_autodim_geometry(const std::vector<ZRV2_g_node*>& candidates, autodim_cursor& cursor,
                                ZRV2_g_node*& out) {
  for (;;) {
    ZRV2_g_node* g = nullptr;
    if (!cursor.pending.empty()) {
      g = cursor.pending.back();
      cursor.pending.pop_back();
    } else if (cursor.index < candidates.size()) {
      g = candidates[cursor.index++];
    } else {
      return false;
    }
    if (g == nullptr) continue;
    if (is_set_kind(g->kind())) {
      open_set(g, cursor);
      continue;
    }
    out = g;
    return true;
  }
}

namespace {

// The application geometry of the system, sets replaced by their members.
std::vector<ZRV2_g_node*> application_geometry(ZRV2_idimension_system* s) {
  std::vector<ZRV2_g_node*> candidates;
  auto gather = [&candidates](ZRV2_g_node* g) { candidates.push_back(g); };
  s->unknown_list.for_each_flat(gather);
  s->resolved_list.for_each_flat(gather);
  s->unresolved_list.for_each_flat(gather);
  s->unresolvable_list.for_each_flat(gather);
  s->level_1_list.for_each_flat(gather);
  std::vector<ZRV2_g_node*> out;
  autodim_cursor cursor;
  ZRV2_g_node* g = nullptr;
  while (zrv2_next_autodim_geometry(candidates, cursor, g)) {
    if (g->as_variable() != nullptr || g->is_not_application_geometry()) continue;
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  }
  std::sort(out.begin(), out.end(), [](ZRV2_g_node* x, ZRV2_g_node* y) { return x->get_id() < y->get_id(); });
  return out;
}

class autodim_run : public ZRV2_autodim_mask_walk {
 public:
  explicit autodim_run(ZRV2_idimension_system* s) : system(s), context(s->context()) {}
  ~autodim_run() override {
    for (autodim_entry& e : heap) delete e.dimension;
    heap.clear();
    if (pending != nullptr) erase_trial(pending);
  }
  autodim_run(const autodim_run&) = delete;
  autodim_run& operator=(const autodim_run&) = delete;

  bool aborted() { return zrv2_poll_abort_by_option(context, 0) != 0; }

  bool evaluate() {
    budget.count(static_cast<long>(list.size()) + (pending != nullptr ? 1 : 0));
    if (!zrv2_auto_evaluate(system, kEvaluationAutodimension, 0, keep_order, false)) return false;
    reset_dependent_spline_transforms(system->resolved_list);
    return true;
  }
  bool complete() { return autodim_is_complete(system, over_defined_at_start); }
  // No further trial starts: aborted, or the work budget spent (the run is then cut short).
  bool stopped() {
    if (aborted()) return true;
    if (!budget.spent()) return false;
    cut_short = true;
    return true;
  }

  void erase_trial(ZRV2_v_node* v) {
    if (v == nullptr) return;
    if (system->candidate_node == v) system->candidate_node = nullptr;
    if (pending == v) pending = nullptr;
    // Cached results of the trial evaluations may hold records of the node: they go first.
    zrv2_drop_cached_results(system);
    if (ZRV2_dimension_data* const data = v->dimension_data()) data->set_owner_handle(nullptr);
    v->erase();
  }

  void add_candidate(ZRV2_dimension* dimension, ZRV2_g_node* a, ZRV2_g_node* b) {
    std::unique_ptr<ZRV2_dimension> owned(dimension);
    if (!std::isfinite(dimension->value)) return;
    if (system->check(dimension->kind, dimension, a, b, nullptr, nullptr) == ZRV_CHECK_NOT_POSSIBLE) return;
    const double w = dimension->report_autodim_weight(geometry_of(a), geometry_of(b));
    // A weight below 0, or one that is not a finite number, drops the proposal: the heap order
    // needs numbers it can compare.
    if (!std::isfinite(w) || w < 0.0) return;
    autodim_entry e;
    e.weight = w;
    e.dimension = owned.release();
    e.a = a;
    e.b = b;
    // The manager numbers the proposals it ever makes (the first is 1); the last tie-break of the
    // heap order follows the order of collection.
    e.serial = system->manager != nullptr ? ++system->manager->autodim_candidate_counter : 0;
    heap.push_back(e);
  }

  void radius_candidate(ZRV2_g_node* g, int kind) override {
    ZRV2_geometry* const geometry = geometry_of(g);
    if (geometry == nullptr) return;
    if (kind == RADIUS && is_circle_kind(g->kind()))
      add_candidate(new ZRV2_dimension(RADIUS, std::fabs(geometry->circle_radius(1))), g, nullptr);
    else if (kind == MAJOR_RADIUS && g->kind() == kGKindEllipse)
      add_candidate(new ZRV2_dimension(MAJOR_RADIUS, std::fabs(geometry->ellipse_major_radius(1))), g, nullptr);
    else if (kind == MINOR_RADIUS && g->kind() == kGKindEllipse)
      add_candidate(new ZRV2_dimension(MINOR_RADIUS, std::fabs(geometry->ellipse_minor_radius(1))), g, nullptr);
  }

  // The pair proposals of one kind; members of one set get none.
  void pair_candidates(int kind, ZRV2_g_node* a, ZRV2_g_node* b, bool both_sides) {
    ZRV2_g_node* const sa = a->containing_set(0);
    if (sa != nullptr && sa == b->containing_set(0)) return;
    if (kind == ANGLE) {
      angle_candidate(a, b, both_sides);  // with both angles asked for, neither is put in kind order
      if (both_sides) angle_candidate(b, a, true);
    } else {
      distance_candidates(a, b);
    }
  }

  // Distances along a direction: the vector (mode 1) or a line's direction, turned to its
  // perpendicular for mode 2 and taken as it is for mode 3.
  void directed_candidates(const ZRV2_autodim_mask& mask, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_vector_2d v(mask.vector[0], mask.vector[1]);
    ZRV2_g_node* line = nullptr;
    if (mask.direction_mode != 1) {
      line = live(mask.direction);
      if (line == nullptr || line->kind() != kGKindLine) return;
      ZRV2_vector_2d d;
      geometry_of(line)->line_direction(d, 1);
      v = mask.direction_mode == 2 ? ZRV2_vector_2d(d.y, -d.x) : d;
    }
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0.0) || !std::isfinite(length)) return;
    const ZRV2_vector_2d unit(v.x / length, v.y / length);
    // Directed kind 1 measures along the mask's vector, kinds 2 and 3 along the line's direction.
    auto make = [&](double value) -> ZRV2_directed_hp_dimension* {
      if (mask.direction_mode == 1) return new ZRV2_directed_hp_dimension(1, value, v);
      return new ZRV2_directed_hp_dimension(mask.direction_mode, value, line, geometry_of(line));
    };
    if (b->kind() < a->kind()) std::swap(a, b);
    ZRV2_geometry* const ga = geometry_of(a);
    ZRV2_geometry* const gb = geometry_of(b);
    if (a->kind() == kGKindPoint && b->kind() == kGKindPoint) {
      ZRV2_vector_2d pa;
      ZRV2_vector_2d pb;
      ga->point_position(pa, 1);
      gb->point_position(pb, 1);
      const double value = std::fabs((pa.x - pb.x) * unit.x + (pa.y - pb.y) * unit.y);
      if (mask.direction_mode == 1) add_candidate(new ZRV2_directed_dimension(1, value, v), a, b);
      else add_candidate(new ZRV2_directed_dimension(mask.direction_mode, value, line, geometry_of(line)), a, b);
      return;
    }
    // Other pairs: one proposal per pair of help parameters along the direction; those on points go.
    ZRV2_help_point* first[kMaxContacts] = {};
    ZRV2_help_point* second[kMaxContacts] = {};
    const int n =
        std::clamp(ga->compute_directed_help_parameters(gb, first, second, unit, kMaxContacts), 0, kMaxContacts);
    for_each_help_pair(first, second, n, [&](auto& hp_a, auto& hp_b, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q) {
      ZRV2_directed_hp_dimension* const dimension = make(std::fabs((p.x - q.x) * unit.x + (p.y - q.y) * unit.y));
      if (a->kind() != kGKindPoint) dimension->set_help_point_a(hp_a.release(), ga);
      if (b->kind() != kGKindPoint) dimension->set_help_point_b(hp_b.release(), gb);
      add_candidate(dimension, a, b);
    });
  }

  // Each pair of help parameters with its two positions (transformed); `take` keeps a help point by
  // releasing it, the others are deleted.
  template <class Take>
  void for_each_help_pair(ZRV2_help_point** first, ZRV2_help_point** second, int n, Take&& take) {
    const ZRV2_solve_state* const state = &system->statistics.solve_state;
    for (int i = 0; i < n; ++i) {
      std::unique_ptr<ZRV2_help_point> hp_a(first[i]);
      std::unique_ptr<ZRV2_help_point> hp_b(second[i]);
      if (!hp_a || !hp_b) continue;
      ZRV2_vector_2d p;
      ZRV2_vector_2d q;
      hp_a->position(p, state, 1);
      hp_b->position(q, state, 1);
      take(hp_a, hp_b, p, q);
    }
  }

  // The node a mask names, when it is still application geometry of this run with the serial it had.
  ZRV2_g_node* live(const ZRV2_autodim_mask_ref& r) const override {
    for (ZRV2_g_node* g : list)
      if (g == r.node && g->get_id() == r.serial) return g;
    return nullptr;
  }

  // ---- ZRV2_autodim_mask_walk ----
  const std::vector<ZRV2_g_node*>& flattened() const override { return list; }
  ZRV2_idimension_system* walked_system() const override { return system; }
  void add_pair(const ZRV2_autodim_mask& mask, int kind, ZRV2_g_node* a, ZRV2_g_node* b) override {
    if (a == nullptr || b == nullptr || a == b || !(is_ud(a) || is_ud(b))) return;
    if (kind == DISTANCE && mask.direction_mode != 0) directed_candidates(mask, a, b);
    else pair_candidates(kind, a, b, both_sides_);
    // The back door's forced abort fires here; the poll after every proposal makes the abort sticky,
    // so that the collection ends after the list in hand.
    if (context->force_abort == ABORT_FROM_CREATE_CANDIDATE_DIM) context->abort_flag = 1;
    aborted();
  }

  bool collect_masked() {
    both_sides_ = context->option(ZRV2_option_table::AUTODIM_ANGLES) == ZRV_OP_AUTODIM_ANGLES_BOTH;
    if (system->rank_index != nullptr) {
      const int kinds[3] = {RADIUS, MAJOR_RADIUS, MINOR_RADIUS};
      const int geometry[3] = {kGKindCircle, kGKindEllipse, kGKindEllipse};
      for (int l = 0; l < ZRV2_idimension_system::kRankIndexSize; ++l) {
        ZRV2_rank_record* const masks = system->rank_index[l];
        if (masks == nullptr) continue;
        for (const auto& mask : masks->masks) mask->single_candidates(*this, geometry[l], kinds[l]);
        if (aborted()) return false;
      }
    }
    if (system->rank_tables != nullptr) {
      for (int i = 0; i < 7; ++i) {
        for (int j = i; j < 7; ++j) {
          for (int slot = 0; slot < 2; ++slot) {
            ZRV2_rank_record* const masks = system->rank_tables[zrv2_autodim_pair_index(i, j, slot)];
            if (masks == nullptr) continue;
            for (const auto& mask : masks->masks) mask->pair_candidates(*this, i, j, slot == 0 ? DISTANCE : ANGLE);
            if (aborted()) return false;
          }
        }
      }
    }
    return !aborted();
  }

  void angle_candidate(ZRV2_g_node* a, ZRV2_g_node* b, bool both_sides) {
    if (a->has_direction(0) == 0 || b->has_direction(0) == 0) return;
    // Lines of one direction class (k, k) or of perpendicular classes (k, -k) get no angle.
    if (a->direction_class != 0 && std::abs(a->direction_class) == std::abs(b->direction_class)) return;
    if (!both_sides && b->kind() < a->kind()) std::swap(a, b);
    ZRV2_vector_2d d1;
    ZRV2_vector_2d d2;
    geometry_of(a)->reference_direction(d1, 1);
    geometry_of(b)->reference_direction(d2, 1);
    double angle = std::atan2(d1.x * d2.y - d1.y * d2.x, d1.x * d2.x + d1.y * d2.y);
    if (angle < 0.0) angle += zrv2_numeric::kTwoPi;
    add_candidate(new ZRV2_dimension(ANGLE, angle), a, b);
  }

  void distance_candidates(ZRV2_g_node* a, ZRV2_g_node* b) {
    if (b->get_offset_root()->kind() < a->get_offset_root()->kind()) std::swap(a, b);
    ZRV2_geometry* const ga = geometry_of(a);
    ZRV2_geometry* const gb = geometry_of(b);
    if (ga == nullptr || gb == nullptr) return;
    const int ka = a->kind();
    const int kb = b->kind();
    const bool simple = (ka == kGKindPoint || ka == kGKindLine) && (kb == kGKindPoint || kb == kGKindLine);
    if (!simple && ZRV2_g_node::same_offset_root(a, b)) {
      // Offsets of one root: the distance between them is the difference of their offsets.
      add_candidate(new ZRV2_dimension(DISTANCE, std::fabs(gb->offset_distance(1) - ga->offset_distance(1))), a, b);
      return;
    }
    if (simple) {
      if (ka == kGKindLine && kb == kGKindLine &&
          !(a->direction_class != 0 && a->direction_class == b->direction_class))
        return;
      int failed = 0;
      const double value = ga->measure_dimension(gb, DISTANCE, nullptr, &failed);
      if (failed == 0) add_candidate(new ZRV2_dimension(DISTANCE, std::fabs(value)), a, b);
      return;
    }
    // Circles and curves: one proposal per contact pair, measured between its help positions.
    ZRV2_help_point* first[kMaxContacts] = {};
    ZRV2_help_point* second[kMaxContacts] = {};
    const int n = std::clamp(ga->compute_help_parameters(gb, first, second, kMaxContacts, 0), 0, kMaxContacts);
    for_each_help_pair(first, second, n, [&](auto& hp_a, auto& hp_b, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q) {
      auto* const dimension = new ZRV2_help_point_dimension(DISTANCE);
      dimension->value = std::hypot(p.x - q.x, p.y - q.y);
      if (ka != kGKindPoint && ka != kGKindLine) dimension->set_help_point_a(hp_a.release(), ga);
      if (kb != kGKindPoint && kb != kGKindLine) dimension->set_help_point_b(hp_b.release(), gb);
      add_candidate(dimension, a, b);
    });
  }

  bool collect() {
    if (aborted()) return false;
    // Masks, when the application gave any, replace the whole collection; they serve one run.
    if (system->rank_index != nullptr || system->rank_tables != nullptr) {
      const bool ok = collect_masked();
      zrv2_delete_autodimension_masks(system);
      return ok;
    }
    for (ZRV2_g_node* g : list) radius_candidate(g, RADIUS);
    for (const int kind : {MAJOR_RADIUS, MINOR_RADIUS}) {
      if (aborted()) return false;
      for (ZRV2_g_node* g : list) radius_candidate(g, kind);
    }
    const bool both_sides = context->option(ZRV2_option_table::AUTODIM_ANGLES) == ZRV_OP_AUTODIM_ANGLES_BOTH;
    for (const int kind : {ANGLE, DISTANCE}) {
      for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
          ZRV2_g_node* const a = list[i];
          ZRV2_g_node* const b = list[j];
          if (same_positive_identity(a, b)) continue;
          if (!(is_ud(a) || is_ud(b))) continue;
          pair_candidates(kind, a, b, both_sides);
          if (aborted()) return false;
        }
      }
    }
    return !aborted();
  }

  // The collection runs on the first evaluation of the run, whose statuses no trial has changed yet.
  bool is_ud(ZRV2_g_node* g) const override { return g->status == UNDER_DEF; }

  bool entry_touches_under_defined(const autodim_entry& e) const {
    return e.a->public_status == G_UNDER_DEFINED || (e.b != nullptr && e.b->public_status == G_UNDER_DEFINED) ||
           e.a->status == UNDER_DEF || (e.b != nullptr && e.b->status == UNDER_DEF);
  }

  ZRV2_v_node* make_trial(autodim_entry& e) {
    ZRV2_v_node* node = nullptr;
    if (e.b != nullptr) {
      auto* const d = new ZRV2_d_node(e.dimension, e.a, e.b, &system->candidate_d_list, e.dimension->kind, nullptr, 0);
      d->prepare_for_resolution();
      node = d;
    } else {
      node = new ZRV2_r_node(e.dimension, e.a, &system->candidate_r_list, e.dimension->kind, nullptr);
    }
    e.dimension = nullptr;
    node->reset_for_evaluation(0);
    node->refresh_dimension_data();
    return node;
  }

  // The best-first loop; false when aborted or the first evaluation failed.
  bool run_heap() {
    if (aborted()) return false;
    // Nothing to propose: the model is evaluated once more and the application hears its statuses.
    if (heap.empty()) {
      if (!evaluate()) return false;
      system->resolved_list.report_status_changes(0);
      return true;
    }
    const double tolerance = context->angular_resolution;
    while (!heap.empty()) {
      if (stopped()) break;
      auto best = heap.begin();
      for (auto it = heap.begin() + 1; it != heap.end(); ++it)
        if (zrv2_autodim_compare(*best, *it, tolerance)) best = it;
      autodim_entry e = *best;
      heap.erase(best);
      std::unique_ptr<ZRV2_dimension> dimension(e.dimension);
      if (!entry_touches_under_defined(e)) continue;
      const int check = system->check(dimension->kind, dimension.get(), e.a, e.b, nullptr, nullptr);
      if (check == ZRV_CHECK_NOT_POSSIBLE || check == ZRV_CHECK_NOT_EVALUATED) continue;
      e.dimension = dimension.release();
      ZRV2_v_node* const trial = make_trial(e);
      pending = trial;
      system->candidate_node = trial;
      if (!evaluate()) {
        erase_trial(trial);
        break;
      }
      if (trial->public_status != D_SOLVED) {
        zrv2_drop_cached_results(system);
        erase_trial(trial);
        if (!evaluate()) break;
        system->resolved_list.report_status_changes(0);
        if (complete()) break;
        continue;
      }
      // Accepted: offered to the application, which adopts it by adding the same dimension.
      ZRV2_dimension_data* const data = trial->dimension_data();
      ZRV2_dimension* const holder = data != nullptr ? data->value_holder() : nullptr;
      {
        ZRV2_solve_state& state = system->statistics.solve_state;
        const int saved = state.phase;
        state.set_phase(0);
        if (holder != nullptr) holder->report_automatic_dimension(e.a, e.b, geometry_of(e.a), geometry_of(e.b));
        state.set_phase(saved);
      }
      if (system->candidate_node == trial) {
        zrv2_drop_cached_results(system);
        erase_trial(trial);
        if (!evaluate()) break;
        continue;
      }
      pending = nullptr;
      // The application learns what the adopted dimension defined, and the dimension's own status.
      system->resolved_list.report_status_changes(0);
      trial->report_status_change(zrv2_option(context, ZRV2_option_table::STATUS), context, 0);
      if (complete()) break;
    }
    for (autodim_entry& e : heap) delete e.dimension;
    heap.clear();
    return !aborted();
  }

  ZRV2_idimension_system* system;
  ZRV2_manager_globals* context;
  bool keep_order = false;
  bool over_defined_at_start = false;  // the model held over-defined geometry when the run began
  std::vector<ZRV2_g_node*> list;
  bool both_sides_ = false;  // AUTODIM_ANGLES asks for both angles of a pair (masked collection)
  std::vector<autodim_entry> heap;
  ZRV2_v_node* pending = nullptr;
  ZRV2_auto_work_budget budget;
  bool cut_short = false;  // the budget ended the run with proposals left untried
};

// The two analysis options, set for the run and restored when it ends.
class analysis_options_scope {
 public:
  explicit analysis_options_scope(ZRV2_manager_globals* context)
      : context_(context),
        unsolved_(context->option(ZRV2_option_table::ANALYSE_UNSOLVED)),
        overdefined_(context->option(ZRV2_option_table::ANALYSE_OVERDEFINED)) {
    const bool non_algebraic = context->option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC) == ZRV_OP_SOLVE_NON_ALGEBRAIC_ON;
    context->options->set(non_algebraic ? ZRV_OP_ANALYSE_UNSOLVED_ON : ZRV_OP_ANALYSE_UNSOLVED_OFF);
    context->options->set(ZRV_OP_ANALYSE_OVERDEFINED_OFF);
  }
  ~analysis_options_scope() {
    context_->options->set(unsolved_);
    context_->options->set(overdefined_);
  }
  analysis_options_scope(const analysis_options_scope&) = delete;
  analysis_options_scope& operator=(const analysis_options_scope&) = delete;

 private:
  ZRV2_manager_globals* context_;
  int unsolved_;
  int overdefined_;
};

}  // namespace

int ZRV2_idimension_system::autodim_evaluate() {
  const bool keep = context() != nullptr && context()->option(ZRV2_option_table::AUTODIM_V56) == ZRV_OP_AUTODIM_V56_ON;
  const int kind = evaluation_kind;
  const bool ok = zrv2_auto_evaluate(this, kEvaluationAutodimension, 0, keep, false);
  evaluation_kind = ok ? kind : kEvaluationNone;
  return ok ? 1 : 0;
}

int ZRV2_idimension_system::autodimension1() {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr || ctx->options == nullptr) return ZRV_AUTODIM_NOT_EVALUATED;
  R8K_scoped_timer timer(kTimerKindSolver, ctx->timer_manager, "ZRV2_idimension_system::autodimension1",
                         kAutodimTimerLevel, false);
  // Only a model that holds a completed evaluation can be dimensioned.
  if (cache_state != 1 || (evaluation_kind != kEvaluationEvaluate && evaluation_kind != kEvaluationReEvaluate &&
                           evaluation_kind != kEvaluationReEvaluateAfterMove))
    return ZRV_AUTODIM_NOT_EVALUATED;
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return ZRV_AUTODIM_ABORTED;
  const bool over_defined_at_start = has_over_defined_application_node(unresolved_list);
  if (autodim_is_complete(this, over_defined_at_start)) return ZRV_AUTODIM_COMPLETED;

  analysis_options_scope options(ctx);
  autodim_run run(this);
  run.keep_order = ctx->option(ZRV2_option_table::AUTODIM_V56) == ZRV_OP_AUTODIM_V56_ON;
  run.over_defined_at_start = over_defined_at_start;
  candidate_node = nullptr;
  // The geometry and the dimensions are read afresh from their owners before the snapshot and the
  // first evaluation, as automatic constraining does.
  refresh_geometry_nodes(0);
  refresh_dimension_nodes();
  if (manager != nullptr && manager->journal_xmit()) manager->journal_xmit_snapshot(kSnapshotStartAutodimension);
  // The run's first evaluation reads the transform biases afresh (an earlier run's stay otherwise);
  // its later evaluations keep them.
  biases_loaded = 0;
  refresh_curve_data(1, 0);
  bool ok = run.evaluate();
  if (ok) {
    // The candidates are the application geometry read into the run's own list (sets opened to their
    // members); the system's lists are left in the order the evaluation gave them.
    run.list = application_geometry(this);
    run.budget.size_for(static_cast<long>(run.list.size()));
    ok = run.collect();
  }
  if (ok) ok = run.run_heap();
  if (!ok) {
    reset(1, 1, 1, 0);
    zrv2_delete_autodimension_masks(this);
    return ZRV_AUTODIM_ABORTED;
  }
  // The run leaves the last evaluation, with the adopted dimensions, as a full evaluation.
  if (candidate_node == nullptr) {
    cache_state = 1;
    evaluation_kind = kEvaluationEvaluate;
  } else {
    evaluation_kind = kEvaluationNone;
  }
  candidate_node = nullptr;
  if (manager != nullptr && manager->journal_xmit()) manager->journal_xmit_snapshot(kSnapshotEndAutodimension);
  // Cut short by the work budget: the proposals made stand, the answer says the run did not finish.
  return run.cut_short ? ZRV_AUTODIM_ABORTED : ZRV_AUTODIM_COMPLETED;
}
