// Analysis tests and small passes of a subdiagram: the rigid-motion estimate, the questions the
// analysis entry and the suitability check ask, the fixed-direction consistency test and the
// constraint path searches between its geometries.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram_snapshot.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "foundation/newton/bound_handler.h"
#include "numeric/curve_straightness.h"
#include "numeric/spline_end_pairs.h"
#include "numeric/subdiagram.h"
#include "numeric/star_spoke_images.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kRelativeTolerance;

using zrv2_kinds::is_set_kind;

// Kinds whose freedoms 0 and 1 are no translation (a LINE translates by freedom 0 alone).
bool has_no_translation(int kind) {
  switch (kind) {
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindLinearPattern:
    case kGKindChain:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
    case kGKindPatt2d:
      return true;
    default:
      return false;
  }
}

ZRV2_d_node* d_node_of(const ZRV2_subdiagram_c_record* record) {
  ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
  return v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
}

using zrv2_vec::cross;
using zrv2_vec::dot;

bool same_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

bool either_end_active(const ZRV2_h_node* link) {
  return link != nullptr && (link->is_active() || (link->partner != nullptr && link->partner->is_active()));
}

}  // namespace

bool ZRV2_subdiagram::rigid_motion_test() {
  int groups = 1, rotations = 0, translations = 0;
  std::int32_t cls = 0;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || zrv2_is_internal_kind(g->kind())) continue;
    const int kind = g->kind();
    int own_rotations = 0, own_translations = 0;
    const int direction = direction_freedom_index(g);
    ZRV2_g_node* const set = g->containing_set(0);
    const bool scale_freedom = kind == kGKindScalableSet || kind == kGKindUniScalableSet ||
                               (kind == kGKindSpline && set != nullptr &&
                                (set->kind() == kGKindScalableSet || set->kind() == kGKindUniScalableSet));
    for (int k = 0, n = freedom_count(g); k < n; ++k) {
      if (r->is_fixed(k) != 0) continue;
      if ((kind == kGKindLine && k == 0) || (kind != kGKindLine && !has_no_translation(kind) && (k == 0 || k == 1)))
        ++own_translations;
      if (k == direction || (k == 3 && scale_freedom)) ++own_rotations;
    }
    const int s = own_rotations + rotations;
    const int t = own_translations + translations;
    switch (kind) {
      case kGKindPoint:
      case kGKindCircle:
      case kGKindFixedRadiusCircle:
      case kGKindCircularPattern:
        if (cls == 0) {
          translations = t;
          cls = g->location_class;
        } else if (g->location_class != cls) {
          ++groups;
          translations = t;
        }
        break;
      case kGKindLine:
      case kGKindLinearPattern:
        if (cls == 0) {
          rotations = s;
          translations = t;
          cls = g->direction_class;
          break;
        }
        if (g->direction_class == cls) break;
        ++groups;
        rotations = s;
        translations = t;
        break;
      case kGKindEllipse:
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
      case kGKindScalableSet:
      case kGKindUniScalableSet:
      case kGKindSet:
        ++groups;
        rotations = s;
        translations = t;
        break;
      default:
        break;
    }
  }
  const int r = std::min(rotations, 1);
  const int q = std::min(translations, 3);
  int motions = r + (r + q < 4 ? q : q - 1);
  if (groups == 1) --motions;
  return variable_count < motions + equation_count;
}

void ZRV2_subdiagram::scan_special_geometry() {
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g != nullptr && g->is_flagged_for_subdiagram(r.get())) {
      special_geometry = 1;
      return;
    }
  }
}

bool ZRV2_subdiagram::needs_analysis() {
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (v->to_e_node() != nullptr) return true;
    for (std::int32_t state : c->states)
      if (state == 0) return true;
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) continue;
    if (d->kind == DISTANCE && (d->get_equal_group_node() != nullptr || d->is_minimum_d_node() != 0)) return true;
    if (d->kind == SYMMETRY || d->kind == AXIS_SYMMETRY || d->kind == PATTERN || d->kind == MIDSTAR_CEN) return true;
    ZRV2_g_node* const first = d->first_end_node();
    ZRV2_g_node* const second = d->second_end_node();
    if ((first != nullptr && zrv2_is_curve_node(first) != 0) || (second != nullptr && zrv2_is_curve_node(second) != 0))
      return true;
    if (first != nullptr && first->support_mode() != 0 && second != nullptr && first->support_partner() == second)
      return true;
  }
  return false;
}

bool ZRV2_subdiagram::has_loop_dimension_row() {
  bool found = false;
  rows.for_each([&found](ZRV2_matrix_row* row) { found = found || row->row_type() == kRowHxbLoopDimension; });
  return found;
}

bool ZRV2_subdiagram::has_dependent_shape_end() {
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) continue;
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()}) {
      if (end == nullptr || !end->has_dependent_shape()) continue;
      if (contains_g_node(end, 0, 1) != 0) return true;
      ZRV2_g_node* const set = end->containing_set(0);
      if (set != nullptr && contains_g_node(set, 0, 1) != 0) return true;
    }
  }
  return false;
}

bool ZRV2_subdiagram::all_constraints_angular_or_identity() {
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) return false;
    if (d->is_angular() == 0 && !d->test_flag(ZRV2_d_node::kIdentity)) return false;
  }
  return true;
}

bool ZRV2_subdiagram::has_angular_family(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  ZRV2_g_node* const original = g->get_original();
  ZRV2_stack<ZRV2_g_node> family;
  zrv2_collect_with_attached(original, family);
  for (std::size_t i = 0; i < family.count(); ++i) {
    ZRV2_g_node* const member = family.at(i);
    if (member == nullptr || contains_g_node(member, 0, 1) == 0) continue;
    bool angular = false;
    zrv2_walk::for_all_links(member->end_links, [&angular](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      angular = angular || (d != nullptr && d->is_angular() != 0);
    });
    if (angular) return true;
  }
  return false;
}

bool ZRV2_subdiagram::is_free_curve(ZRV2_g_node* g) {
  if (g == nullptr) return true;
  if (contains_g_node(g, 0, 1) == 0 || g->in_scalable_set() || !g->has_dependent_shape()) return true;
  ZRV2_stack<ZRV2_g_node> dependents;
  g->collect_dependent_nodes(dependents, 0);
  for (std::size_t i = 0; i < dependents.count(); ++i)
    if (contains_g_node(dependents.at(i), 0, 1) != 0) return false;
  return true;
}

bool ZRV2_subdiagram::shares_class_with_radius_dimension(ZRV2_g_node* g) {
  if (g == nullptr || (g->kind() != kGKindCircle && g->kind() != kGKindFixedRadiusCircle)) return false;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || !is_r_node_active(r)) continue;
    ZRV2_g_node* const on = r->geometry_node;
    if (on != nullptr && on->identity_class > 0 && on->identity_class == g->identity_class) return true;
  }
  return false;
}

void ZRV2_subdiagram::check_fixed_directions(ZRV2_g_node* g1, ZRV2_g_node* g2, int kind) {
  if (g1 == nullptr || g2 == nullptr || (kind != PARALLEL && kind != PERPENDICULAR)) return;
  if (zrv2_is_internal_kind(g1->kind()) || zrv2_is_internal_kind(g2->kind())) return;
  if (g1->fixity != kFixityFixed || g2->fixity != kFixityFixed) return;
  ZRV2_geometry* const a = g1->geometry_object();
  ZRV2_geometry* const b = g2->geometry_object();
  if (a == nullptr || b == nullptr) return;
  ZRV2_vector_2d da, db;
  a->reference_direction(da, 1);
  b->reference_direction(db, 1);
  const double c = std::fabs(cross(da, db));
  const double relation = kind == PARALLEL ? c : std::fabs(dot(da, db));
  if (relation < kRelativeTolerance) return;
  const double size_tolerance = zrv2_size_tolerance(counts != nullptr ? counts->state() : nullptr);
  const double linear = zrv2_linear_resolution(context);
  if (size_tolerance * 10.0 > c * 5.0 * std::sqrt(linear * size_tolerance / kRelativeTolerance)) return;
  ZRV2_stack<ZRV2_h_node> distances;
  g1->collect_constraints_of_kind(DISTANCE, distances);
  for (std::size_t i = 0; i < distances.count(); ++i)
    if (contains_d_node(zrv2_walk::constraint_of(distances.at(i))) != 0) {
      update_all_geometry = 1;
      return;
    }
}

// A depth-first search from `from`: over the constraints that qualify for the relation (taking
// part in the subdiagram, or within a set the subdiagram holds), then along the records of identical
// geometry; each node once under `mark`. On success the constraints of the path are pushed, the one
// that reached `to` first. Paths are as long as the host makes them: the levels are on a work list.
bool ZRV2_subdiagram::constraint_path_exists(ZRV2_g_node* from, ZRV2_g_node* to, int relation, ZRV2_flag& mark,
                                             ZRV2_stack<ZRV2_node>* stack, int flag_1, int flag_2) {
  struct Level {
    ZRV2_g_node* node;
    ZRV2_d_node* came_by;  // the constraint that led here; null from the start or an identical record
    bool primary;          // the node has a primary record
    int flag_1;
    int phase;             // 0 constraints, 1 identical geometry, 2 the records of one identity, 3 done
    zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
    std::size_t next_record;
  };
  ZRV2_inline_vector<Level, 8> levels;
  auto enter = [&](ZRV2_g_node* n, ZRV2_d_node* came_by, int first_flag) {
    if (n == nullptr || mark.is_marked(n)) return;
    mark.mark(n);
    levels.push_back(Level{n, came_by, zrv2_record_index_of(this, n) > 0, first_flag, 0,
                           zrv2_walk::all_link_cursor<ZRV2_h_node_list>(n->end_links), 0});
  };
  // The path found: the last step (a constraint, or null) and the constraints that led to it.
  auto found = [&](ZRV2_d_node* last) {
    if (stack == nullptr) return true;
    if (last != nullptr) stack->push(last);
    for (std::size_t k = levels.size(); k-- > 1;)
      if (levels[k].came_by != nullptr) stack->push(levels[k].came_by);
    return true;
  };
  enter(from, nullptr, flag_1);
  while (!levels.empty()) {
    Level& level = levels.back();
    ZRV2_g_node* const node = level.node;
    if (level.phase == 0) {
      ZRV2_h_node* const link = level.links.next();
      if (link == nullptr) {
        level.phase = 1;
        continue;
      }
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || far == nullptr) continue;
      if (!level.primary || level.flag_1 != 0) {
        if (linked_record(node) == nullptr || linked_record(far) == nullptr) continue;
      } else if (!link->is_active()) {
        if (link->partner == nullptr || !link->partner->is_active()) continue;
        if (!d->test_flag(ZRV2_d_node::kIdentity) && d->kind != CONCENTRIC) continue;
        if (zrv2_record_index_of(this, far) <= 0) continue;
      }
      ZRV2_subdiagram_c_record* const c = linked_c_record(d);
      bool qualifies = false;
      if (c != nullptr && c->highest_state() == ZRV2_subdiagram_c_record::kStateActive) {
        qualifies = std::all_of(c->states.begin(), c->states.end(),
                                [](std::int32_t s) { return s >= ZRV2_subdiagram_c_record::kStateActive; });
      } else if (d->is_within_one_set() != 0) {
        ZRV2_g_node* const owner = link->owner_solving_node();
        qualifies = owner != nullptr && linked_record(owner) != nullptr;
      }
      if (!qualifies || !zrv2_has_relation_bit(d, relation)) continue;
      if (flag_2 != 0 && relation <= 2) {
        ZRV2_subdiagram_g_record* const fr = record_of(far);
        if (fr != nullptr && fr->g_node != nullptr && is_set_kind(fr->g_node->kind())) continue;
      }
      if (far == to) return found(d);
      enter(far, d, 0);
      continue;
    }
    if (level.phase == 1) {
      ZRV2_subdiagram_g_record* const own = linked_record(node);
      if (own == nullptr || identical_geometry == 0) {
        level.phase = 3;
        continue;
      }
      if (own->identical_link != 0) {
        // The record it is identical with answers for it: the search goes on there and ends here.
        level.phase = 3;
        ZRV2_subdiagram_g_record* const target = record_by_code(own->identical_link);
        ZRV2_g_node* const next = target != nullptr ? target->g_node : nullptr;
        if (next == to && next != nullptr) return found(nullptr);
        enter(next, nullptr, 0);
        continue;
      }
      const int index = zrv2_record_index_of(this, node);
      level.next_record = index > 0 ? static_cast<std::size_t>(index - 1) : 0;
      level.phase = 2;
      continue;
    }
    if (level.phase == 2) {
      if (level.next_record >= primary_records.size()) {
        level.phase = 3;
        continue;
      }
      const int index = zrv2_record_index_of(this, node);
      ZRV2_subdiagram_g_record* const r = primary_records[level.next_record++].get();
      if (r == nullptr || r->identical_link != index || r->g_node == nullptr) continue;
      if (r->g_node == to) return found(nullptr);
      enter(r->g_node, nullptr, 0);
      continue;
    }
    levels.pop_back();
  }
  return false;
}

bool ZRV2_subdiagram::class_relation_holds_secondary(ZRV2_g_node* a, ZRV2_g_node* b, int relation) {
  if (in_analysis() == 0) return true;
  auto frozen_proper = [](ZRV2_g_node* g) {
    return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == 1;
  };
  const bool fa = frozen_proper(a);
  const bool fb = frozen_proper(b);
  if (!fa && !fb) return true;
  if (fa != fb) return false;
  bool found = false;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (found || d == nullptr || zrv2_not_in_main_d_node_list(d) != 0) return;
    if (zrv2_has_relation_bit(d, relation) && zrv2_walk::far_node(link) == b) found = true;
  });
  return found;
}

// From `node` towards `target`, depth first, each node once under `mark`: over the constraints with
// d_node flag 0x8 (their end links are pushed on the way back, the last step first), then over the
// attached nodes and the split original that have records. The levels are on a work list.
bool zrv2_flagged_path_search(ZRV2_subdiagram* subdiagram, ZRV2_g_node* node, ZRV2_g_node* target, ZRV2_flag& mark,
                              ZRV2_stack<ZRV2_node>& stack) {
  if (node == nullptr) return false;
  if (node == target) return true;
  if (mark.is_marked(node)) return false;
  auto has_record = [subdiagram](ZRV2_g_node* g) { return g != nullptr && zrv2_record_index_of(subdiagram, g) != 0; };
  struct Level {
    ZRV2_g_node* node;
    ZRV2_h_node* came_by;  // the flagged link that led here; null along an attached node or original
    int phase;             // 0 flagged constraints, 1 attached nodes, 2 split original, 3 done
    zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
    int next_attached;
  };
  ZRV2_inline_vector<Level, 8> levels;
  auto found = [&](ZRV2_h_node* last) {
    if (last != nullptr) stack.push(last);
    for (std::size_t k = levels.size(); k-- > 1;)
      if (levels[k].came_by != nullptr) stack.push(levels[k].came_by);
    return true;
  };
  // 1 when n is the target, 0 when it is passed by, else n's level is pushed (-1).
  auto enter = [&](ZRV2_g_node* n, ZRV2_h_node* came_by) {
    if (n == nullptr) return 0;
    if (n == target) return 1;
    if (mark.is_marked(n)) return 0;
    mark.mark(n);
    levels.push_back(Level{n, came_by, 0, zrv2_walk::all_link_cursor<ZRV2_h_node_list>(n->end_links), 0});
    return -1;
  };
  enter(node, nullptr);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.phase == 0) {
      ZRV2_h_node* const link = level.links.next();
      if (link == nullptr) {
        level.phase = 1;
        continue;
      }
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->d_flags & ZRV2_d_node::kAutoParallel) == 0) continue;
      if (enter(zrv2_walk::far_node(link), link) == 1) return found(link);
      continue;
    }
    if (level.phase == 1) {
      ZRV2_g_node* const attached = level.node->attached_node(level.next_attached++);
      if (attached == nullptr) {
        level.phase = 2;
        continue;
      }
      if (has_record(attached) && enter(attached, nullptr) == 1) return found(nullptr);
      continue;
    }
    if (level.phase == 2) {
      level.phase = 3;
      ZRV2_g_node* const original = level.node->get_split_original();
      if (has_record(original) && enter(original, nullptr) == 1) return found(nullptr);
      continue;
    }
    levels.pop_back();
  }
  return false;
}

bool ZRV2_subdiagram::flagged_path_steps(ZRV2_g_node* from, ZRV2_g_node* to, int* steps) {
  if (context == nullptr) return false;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_node> stack;
  if (!zrv2_flagged_path_search(this, to, from, mark, stack)) return false;
  if (steps != nullptr) *steps = static_cast<int>(stack.count());
  return true;
}

// ---- value perturbation and location clusters ----

namespace {
using zrv2_numeric::kTwoPi;
}  // namespace

void ZRV2_subdiagram::perturb_values_for_test() {
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  const double a = size / 1000.0;
  const double b = linear > 0.0 ? a * angular / linear : 0.0;
  int n = 0;
  auto next_factor = [&n]() {
    n = (n % 250) + 1;
    return static_cast<double>(n) / 249.0 + 1.0;
  };
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    ZRV2_d_node* const d = v->is_d_node() ? v->to_d_node() : nullptr;
    ZRV2_v_node* valued = nullptr;
    if (d != nullptr && zrv2_is_valued_kind(d->kind) != 0 && (d->d_flags & ZRV2_d_node::kRigidDimension) == 0)
      valued = d;
    else if (v->is_r_node()) valued = v;
    ZRV2_dimension_data* const data = valued != nullptr ? valued->dimension_data() : nullptr;
    if (data == nullptr) continue;
    const double f = next_factor();
    const double value = data->value(context);
    double moved;
    if (valued->is_angular_value() != 0) {
      moved = std::fmod(f * b + value, kTwoPi);
    } else {
      moved = value + f * a;
      const double h = 0.1 * f * value;
      if (valued->is_r_node() && valued->is_renormalise() == 0 && f * a > h && linear < h / 250.0) moved = value + h;
    }
    data->set_value_offset(moved - data->cached_value());
  }
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || g->is_variable() == nullptr) continue;
    auto* const variable = dynamic_cast<ZRV2_variable*>(g->geometry);
    if (variable == nullptr) continue;
    const double f = next_factor();
    variable->set_value(variable->value(1) + f * a, 0);
  }
}

bool ZRV2_subdiagram::location_cluster_is_tight(ZRV2_subdiagram_g_record* record) {
  ZRV2_g_node* const own = record != nullptr ? record->g_node : nullptr;
  if (own == nullptr || own->geometry_object() == nullptr) return true;
  ZRV2_vector_2d p;
  own->geometry_object()->reference_point(p, 1);
  const double size_tolerance = zrv2_size_tolerance(counts != nullptr ? counts->state() : nullptr);
  const double linear = zrv2_linear_resolution(context);
  const double limit = 2.25 * std::sqrt(size_tolerance * linear / kRelativeTolerance);
  ZRV2_subdiagram_g_record* remembered = nullptr;
  auto visit = [&](ZRV2_subdiagram_g_record* r) -> int {  // 1 tight, 2 spread, 0 go on
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || g->same_location_class(own) == 0) return 0;
    if (remembered == nullptr) {
      if (r->cluster_cache == 1 || r->cluster_cache == 2) return r->cluster_cache;
      remembered = r;
    }
    ZRV2_vector_2d q;
    if (g->geometry_object() == nullptr) return 0;
    g->geometry_object()->reference_point(q, 1);
    if (std::hypot(q.x - p.x, q.y - p.y) > limit) {
      remembered->cluster_cache = 2;
      return 2;
    }
    return 0;
  };
  for (auto it = secondary_records.rbegin(); it != secondary_records.rend(); ++it)
    if (const int answer = visit(it->get())) return answer == 1;
  for (const auto& r : primary_records)
    if (const int answer = visit(r.get())) return answer == 1;
  if (remembered != nullptr) remembered->cluster_cache = 1;
  return true;
}

// ---- remaining relation tests and passes ----

bool ZRV2_subdiagram::class_relation_holds(ZRV2_g_node* from, ZRV2_g_node* to, int relation) {
  if (from == nullptr || to == nullptr || context == nullptr) return false;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  return constraint_path_exists(from, to, relation, mark, nullptr, 0, 0);
}

namespace {

// A constraint of `kind` from A that counts (not inactive, an active end link or held by flag bit 2)
// and whose far end's original is in the positive identity class of B's original.
bool has_kind_to_class(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  ZRV2_g_node* const target = b->get_original();
  bool found = false;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (found || d == nullptr || far == nullptr || d->kind != kind || zrv2_d_node_is_inactive(d) != 0) return;
    if (!either_end_active(link) && (d->d_flags & ZRV2_d_node::kHeld) == 0) return;
    found = same_positive_class(far->get_original(), target);
  });
  return found;
}

}  // namespace

// A relation between A and B holds as well between their images across any symmetry or pattern: the
// search carries the pair over every star at A (A's partner and B's image) and, when A is its own
// image, over every star at B (B's partner and A). Each start is expanded once (the mark), so the
// search ends; it keeps its own work stack rather than recursing.
bool ZRV2_subdiagram::has_kind_through_images(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  if (a == nullptr || b == nullptr || context == nullptr) return false;
  ZRV2_auto_reset_flag visited(&context->flag_pool);
  struct pair {
    ZRV2_g_node* start;
    ZRV2_g_node* target;
  };
  std::vector<pair> pending{{a, b}};
  ZRV2_stack<ZRV2_h_node> spokes;
  while (!pending.empty()) {
    const pair p = pending.back();
    pending.pop_back();
    if (visited.is_marked(p.start)) continue;
    if (has_kind_to_class(p.start, p.target, kind)) return true;
    visited.mark(p.start);
    for (int star_kind : {SYMMETRY, PATTERN}) {
      spokes.clear();
      zrv2_collect_active_constraints_of_kind(p.start, star_kind, spokes);
      for (std::size_t i = 0; i < spokes.count(); ++i) {
        ZRV2_h_node* const spoke = spokes.at(i);
        ZRV2_g_node* const partner = spoke->star_partner();
        ZRV2_g_node* const image = zrv2_image_across_spoke(spoke, p.target, 1);
        if (partner != nullptr && image != nullptr && !visited.is_marked(partner)) pending.push_back({partner, image});
      }
      spokes.clear();
      zrv2_collect_active_constraints_of_kind(p.target, star_kind, spokes);
      for (std::size_t i = 0; i < spokes.count(); ++i) {
        ZRV2_h_node* const spoke = spokes.at(i);
        ZRV2_g_node* const partner = spoke->star_partner();
        if (partner != nullptr && !visited.is_marked(partner) && zrv2_on_spoke_axis(spoke, p.start) != 0)
          pending.push_back({partner, p.start});
      }
    }
  }
  return false;
}

double ZRV2_subdiagram::help_parameter_step_limit() {
  if (counts == nullptr || counts->ellipses + counts->parametrics + counts->splines == 0) return 0.0;
  double largest = 0.0;
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) continue;
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()}) {
      if (end == nullptr || zrv2_is_curve_node(end) == 0) continue;
      ZRV2_subdiagram_g_record* const r = linked_record(end);
      ZRV2_p_node* const p = zrv2_find_p_node(end, d);
      if (r == nullptr || p == nullptr || r->derivative_context == nullptr) continue;
      largest = std::max(largest, std::fabs(p->current_parameter()) * r->derivative_context->parameter_scale);
    }
  }
  return 0.2 * largest;
}

namespace {

// The lower and upper end of the piece of the curve's parameter range that holds t (the handler's
// current piece is left alone); false when the handler finds none.
bool piece_around(ZRV2_SI_bound_handler* handler, double t, ZRV2_manager_globals* context, double& lower,
                  double& upper) {
  ZRV2_bound* above = nullptr;
  ZRV2_bound* below = nullptr;
  double x = t;
  handler->clamp(above, below, x, context, 0);
  if (above == nullptr || below == nullptr) return false;
  lower = below->value_above();
  upper = above->value_below();
  return true;
}

}  // namespace

// A line tangent to a curve that a point of both also lies on, where the curve is straight over the
// pieces holding both help parameters: the line runs along the curve there.
int ZRV2_subdiagram::tangent_line_along_curve(ZRV2_d_node* d) {
  if (d == nullptr || d->kind != TANGENT || context == nullptr) return 0;
  ZRV2_g_node* line = d->first_end_node();
  ZRV2_g_node* curve = d->second_end_node();
  if (line == nullptr || curve == nullptr) return 0;
  if (line->kind() != kGKindLine) std::swap(line, curve);
  const int curve_kind = curve->kind();
  if (line->kind() != kGKindLine || curve_kind < kGKindParametric || curve_kind > kGKindConic) return 0;
  ZRV2_geometry* const geometry = curve->geometry_object();
  ZRV2_SI_bound_handler* handler = nullptr;
  if (geometry == nullptr || geometry->limit_handler(&handler) == 0 || handler == nullptr) return 0;
  ZRV2_p_node* const touch = zrv2_find_p_node(curve, d);
  if (touch == nullptr) return 0;
  ZRV2_auto_reset_flag marked(&context->flag_pool);
  mark_constraints(marked);
  ZRV2_stack<ZRV2_h_node> on_curve;
  zrv2_collect_active_constraints_of_kind(curve, COINCIDENT, on_curve);
  const double u = geometry->parameter_tolerance();
  for (std::size_t i = 0; i < on_curve.count(); ++i) {
    ZRV2_h_node* const link = on_curve.at(i);
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const point = zrv2_walk::far_node(link);
    if (c == nullptr || point == nullptr || point->kind() != kGKindPoint || !marked.is_marked(c)) continue;
    ZRV2_d_node* on_line = nullptr;
    if (point->find_coincident_constraint(line, &on_line, nullptr) == 0 || on_line == nullptr ||
        !marked.is_marked(on_line))
      continue;
    ZRV2_p_node* const at_point = zrv2_find_p_node(curve, c);
    if (at_point == nullptr) continue;
    double lo1 = 0.0, hi1 = 0.0, lo2 = 0.0, hi2 = 0.0;
    if (!piece_around(handler, touch->current_parameter(), context, lo1, hi1) ||
        !piece_around(handler, at_point->current_parameter(), context, lo2, hi2))
      continue;
    const double e = std::min(lo1, lo2);
    const double f = std::max(hi1, hi2);
    if (zrv2_is_straight_between(geometry, e + u, f - u)) return 1;
  }
  return 0;
}

int zrv2_end_control_points_crossed(ZRV2_g_node* a1, ZRV2_g_node* a2, ZRV2_g_node* b1, ZRV2_g_node* b2) {
  if (same_positive_class(a1, b1)) return 0;
  return same_positive_class(a1, b2) || same_positive_class(a2, b1) ? 1 : 0;
}

// Two splines tangent at their ends, each end held by its two end control points: when the outer
// control points are not shared but one is shared crosswise with the other spline's inner one, the
// ends are joined in a way that a pair constraint at the discontinuity would contradict.
int ZRV2_subdiagram::tangent_ends_share_class(ZRV2_d_node* d) {
  if (d == nullptr || d->kind != TANGENT) return 0;
  ZRV2_g_node *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *b2 = nullptr;
  if (zrv2_spline_end_control_points(d->first_link(), &a1, &a2) == 0 ||
      zrv2_spline_end_control_points(d->second_link(), &b1, &b2) == 0)
    return 0;
  return zrv2_end_control_points_crossed(a1, a2, b1, b2);
}

// The rows that must hold whatever else gives way: rows of no constraint, of a renormalise node, of a
// value carried by a variable, and driving rows. Every other row is optional here.
namespace {
bool row_is_required(ZRV2_matrix_row* row) {
  ZRV2_v_node* const owner = row->owner_node();
  ZRV2_d_node* const d = row->d_node();
  ZRV2_v_node* const node = owner != nullptr ? owner : d;
  return node == nullptr || node->is_renormalise() != 0 || node->has_variable_link() != 0 || row->is_driving() != 0;
}
}  // namespace

// A failed direct solve is tried again with the optional rows switched off, from the snapshot. The
// attempt counts only when it solves and leaves every optional constraint visibly unmet: an optional
// constraint that holds anyway shows that the group did not need to give it up.
int ZRV2_subdiagram::solve_without_optional_constraints(ZRV2_geometry_snapshot* snapshot) {
  if (seed == nullptr || context == nullptr || context->angular_resolution <= 0.0) return 0;
  if (size >= 10.0 * context->linear_resolution / context->angular_resolution) return 0;
  // The attempt numbers the equations for itself; the entry's own numbering (and so its rank test over
  // every equation) is given back on every way out.
  struct numbering_guard {
    ZRV2_subdiagram& s;
    std::vector<std::int32_t> codes;
    std::int32_t equations, size;
    explicit numbering_guard(ZRV2_subdiagram& owner)
        : s(owner), equations(owner.equation_count), size(owner.matrix_size) {
      s.rows.for_each([&](ZRV2_matrix_row* row) {
        for (int i = 0, n = row->entry_count(); i < n; ++i) codes.push_back(row->equation_index(i));
      });
    }
    ~numbering_guard() {
      std::size_t k = 0;
      s.rows.for_each([&](ZRV2_matrix_row* row) {
        for (int i = 0, n = row->entry_count(); i < n && k < codes.size(); ++i) row->set_equation_index(i, codes[k++]);
      });
      s.equation_count = equations;
      s.matrix_size = size;
    }
  } numbering(*this);
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_v_node> optional;
  int count = 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row_is_required(row)) {
      count += row->number_all_equations(count);
      return;
    }
    row->set_all_equation_indices(kEquationInactive);
    ZRV2_v_node* const node = row->owner_node() != nullptr ? row->owner_node() : row->d_node();
    if (!mark.is_marked(node)) {
      mark.mark(node);
      optional.push(node);
    }
  });
  equation_count = count;
  matrix_size = std::max(variable_count, equation_count);
  if (optional.count() == 0) return 0;
  ZRV2_solve_state* const state = seed->solve_state();
  if (snapshot != nullptr) snapshot->restore(this, state, 1);
  perturb_values_for_test();
  const int result = solve_numerically(0, 1, nullptr, nullptr, nullptr, nullptr);
  if (result != 2 && result != 3) return 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    ZRV2_d_node* const d = row->d_node();
    if (d != nullptr && mark.is_marked(d)) row->check_alignment();
  });
  for (std::size_t i = 0; i < optional.count(); ++i) {
    ZRV2_v_node* const node = optional.at(i);
    double value = 0.0;
    const int answered = node->is_d_node() ? node->constraint_error(&value) : node->measure_value(&value);
    if (answered != 0 && std::fabs(value) < context->linear_resolution) return 0;
  }
  return 1;
}

// The same fallback for a caller that has not yet tried the direct solve: the direct solve first.
int ZRV2_subdiagram::retry_without_optional_constraints(ZRV2_geometry_snapshot* snapshot) {
  perturb_values_for_test();
  const int result = solve_numerically(0, 1, nullptr, nullptr, nullptr, nullptr);
  if (result == 2 || result == 3) return 1;
  return solve_without_optional_constraints(snapshot);
}

// An equation whose geometries are joined by a constraint with a help point on one of them (a curve)
// depends on that help parameter as well: each such end link becomes a working term of the equation,
// so that its row can differentiate the residual by the parameter the constraint's row solves for.
void ZRV2_subdiagram::make_equation_curve_nodes() {
  std::vector<ZRV2_g_node*> curves;
  for (const auto& c : constraint_records) {
    ZRV2_e_node* const e = c != nullptr && c->node != nullptr ? c->node->to_e_node() : nullptr;
    if (e == nullptr || e->is_inequality() != 0) continue;
    zrv2_erase_help_parameter_terms(e);  // a second pass over one treatment makes no duplicates
    ZRV2_manager_globals* const kit = context != nullptr ? context : e->kit_context();
    if (kit == nullptr) continue;
    ZRV2_auto_reset_flag marks(&kit->flag_pool);
    curves.clear();
    for (std::size_t t = 0; t < e->term_count(); ++t) {
      ZRV2_cf_node* const term = e->term(t);
      ZRV2_g_node* const g = term != nullptr ? term->owner_node() : nullptr;
      if (g == nullptr || g->is_variable() != nullptr || marks.is_marked(g)) continue;
      marks.mark(g);
      ZRV2_geometry* const geometry = g->geometry_object();
      if (geometry != nullptr && geometry->reference_kind() == 3) curves.push_back(g);
    }
    for (ZRV2_g_node* curve : curves) {
      ZRV2_geometry* const geometry = curve->geometry_object();
      zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const other = zrv2_walk::far_node(link);
        if (d == nullptr || other == nullptr || !marks.is_marked(other) || contains_d_node(d) == 0) return;
        ZRV2_dimension_data* const data = d->dimension_data();
        if (data == nullptr || data->has_help_point_on(geometry) == 0) return;
        if (e->help_parameter_terms == nullptr) e->help_parameter_terms = std::make_unique<ZRV2_node_list>();
        new ZRV2_pcf_node(link, e, e->help_parameter_terms.get());
      });
    }
  }
}

void ZRV2_subdiagram::clean_up_after_treatment() {
  ZRV2_idimension_system* system = nullptr;
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr && r->g_node->is_variable() == nullptr) {
      system = r->g_node->dimension_system();
      break;
    }
  if (system == nullptr)
    for (const auto& c : constraint_records)
      if (c != nullptr && c->node != nullptr && c->node->to_e_node() != nullptr) {
        system = c->node->dimension_system();
        break;
      }
  if (system != nullptr) system->clear_special_g_nodes();
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr) zrv2_erase_help_parameter_terms(c->node->to_e_node());
}
