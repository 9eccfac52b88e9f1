// Analysis tests and small passes of a subdiagram: the rigid-motion estimate, the questions the
// analysis entry and the suitability check ask, the fixed-direction consistency test and the
// constraint path searches between its geometries.

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/linalg/dense_vector.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kRelativeTolerance = 2.220446049250313e-15;

bool is_set_kind(int kind) { return kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet; }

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

double cross(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.y - a.y * b.x; }
double dot(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.x + a.y * b.y; }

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
  const double size_tolerance = counts != nullptr ? counts->state()->size_tolerance : 0.0;
  const double linear = context != nullptr ? context->linear_resolution : 0.0;
  if (size_tolerance * 10.0 > c * 5.0 * std::sqrt(linear * size_tolerance / kRelativeTolerance)) return;
  ZRV2_stack<ZRV2_h_node> distances;
  g1->collect_constraints_of_kind(DISTANCE, distances);
  for (std::size_t i = 0; i < distances.count(); ++i)
    if (contains_d_node(zrv2_walk::constraint_of(distances.at(i))) != 0) {
      update_all_geometry = 1;
      return;
    }
}

bool ZRV2_subdiagram::constraint_path_exists(ZRV2_g_node* from, ZRV2_g_node* to, int relation, ZRV2_flag& mark,
                                             ZRV2_stack<ZRV2_node>* stack, int flag_1, int flag_2) {
  if (from == nullptr || mark.is_marked(from)) return false;
  mark.mark(from);
  const bool primary_from = zrv2_record_index_of(this, from) > 0;
  bool found = false;
  zrv2_walk::for_all_links(from->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || far == nullptr) return;
    if (!primary_from || flag_1 != 0) {
      if (linked_record(from) == nullptr || linked_record(far) == nullptr) return;
    } else if (!link->is_active()) {
      if (link->partner == nullptr || !link->partner->is_active()) return;
      if (!d->test_flag(ZRV2_d_node::kIdentity) && d->kind != CONCENTRIC) return;
      if (zrv2_record_index_of(this, far) <= 0) return;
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
    if (!qualifies || !zrv2_has_relation_bit(d, relation)) return;
    if (flag_2 != 0 && relation <= 2) {
      ZRV2_subdiagram_g_record* const fr = record_of(far);
      if (fr != nullptr && fr->g_node != nullptr && is_set_kind(fr->g_node->kind())) return;
    }
    if (far == to || constraint_path_exists(far, to, relation, mark, stack, 0, flag_2)) {
      if (stack != nullptr) stack->push(d);
      found = true;
    }
  });
  if (found) return true;
  ZRV2_subdiagram_g_record* const own = linked_record(from);
  if (own == nullptr || identical_geometry == 0) return false;
  if (own->identical_link != 0) {
    ZRV2_subdiagram_g_record* const target = record_by_code(own->identical_link);
    ZRV2_g_node* const next = target != nullptr ? target->g_node : nullptr;
    return next != nullptr && (next == to || constraint_path_exists(next, to, relation, mark, stack, 0, flag_2));
  }
  const int index = zrv2_record_index_of(this, from);
  for (std::size_t k = index > 0 ? static_cast<std::size_t>(index - 1) : 0; k < primary_records.size(); ++k) {
    ZRV2_subdiagram_g_record* const r = primary_records[k].get();
    if (r == nullptr || r->identical_link != index || r->g_node == nullptr) continue;
    if (r->g_node == to || constraint_path_exists(r->g_node, to, relation, mark, stack, 0, flag_2)) return true;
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

bool zrv2_flagged_path_search(ZRV2_subdiagram* subdiagram, ZRV2_g_node* node, ZRV2_g_node* target, ZRV2_flag& mark,
                              ZRV2_stack<ZRV2_node>& stack) {
  if (node == nullptr) return false;
  if (node == target) return true;
  if (mark.is_marked(node)) return false;
  mark.mark(node);
  bool found = false;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (found || d == nullptr || (d->d_flags & 0x8u) == 0) return;
    if (zrv2_flagged_path_search(subdiagram, zrv2_walk::far_node(link), target, mark, stack)) {
      stack.push(link);
      found = true;
    }
  });
  if (found) return true;
  auto has_record = [subdiagram](ZRV2_g_node* g) { return g != nullptr && zrv2_record_index_of(subdiagram, g) != 0; };
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = node->attached_node(i);
    if (attached == nullptr) break;
    if (has_record(attached) && zrv2_flagged_path_search(subdiagram, attached, target, mark, stack)) return true;
  }
  ZRV2_g_node* const original = node->get_split_original();
  return has_record(original) && zrv2_flagged_path_search(subdiagram, original, target, mark, stack);
}

bool ZRV2_subdiagram::flagged_path_steps(ZRV2_g_node* from, ZRV2_g_node* to, int* steps) {
  if (context == nullptr) return false;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_node> stack;
  if (!zrv2_flagged_path_search(this, to, from, mark, stack)) return false;
  if (steps != nullptr) *steps = static_cast<int>(stack.count());
  return true;
}

// ---- coincidence and identity passes ----

namespace {

bool same_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

bool is_curve_kind(int kind) {
  return kind == kGKindEllipse || kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic;
}

bool either_end_active(const ZRV2_h_node* link) {
  return link != nullptr && (link->is_active() || (link->partner != nullptr && link->partner->is_active()));
}

// The recursion budget a coincidence step holds for its duration.
class budget_hold {
 public:
  budget_hold(ZRV2_idimension_system* system, std::int32_t amount) : system_(system), amount_(amount) {
    if (system_ != nullptr) system_->take_budget(amount_);
  }
  ~budget_hold() {
    if (system_ != nullptr) system_->give_budget(amount_);
  }
  budget_hold(const budget_hold&) = delete;
  budget_hold& operator=(const budget_hold&) = delete;
  bool exhausted() const { return system_ != nullptr && system_->recursion_overflow != 0; }

 private:
  ZRV2_idimension_system* system_;
  std::int32_t amount_;
};

constexpr std::int32_t kCoincidenceStepBudget = 96;

}  // namespace

// The state of one implied-coincidence proof: the constraints visited.
struct ZRV2_coincidence_search {
  explicit ZRV2_coincidence_search(std::uint32_t* pool) : visited(pool) {}
  ZRV2_auto_reset_flag visited;
  ZRV2_stack<ZRV2_node> constraints;
};

bool zrv2_coincidence_search_step(ZRV2_coincidence_search& state, ZRV2_subdiagram* subdiagram, ZRV2_h_node** link) {
  ZRV2_h_node* const l = link != nullptr ? *link : nullptr;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
  ZRV2_g_node* const a = l != nullptr ? l->owner_node() : nullptr;
  ZRV2_g_node* const b = zrv2_walk::far_node(l);
  if (d == nullptr || a == nullptr || b == nullptr) return false;
  budget_hold budget(a->dimension_system(), kCoincidenceStepBudget);
  if (budget.exhausted() || state.visited.is_marked(d)) return false;
  state.visited.mark(d);
  state.constraints.push(d);
  // 2-3. Held or still active, or between two references.
  if ((d->d_flags & 0x2u) != 0 || either_end_active(l)) return true;
  if (subdiagram->contains_g_node(a, 1, 0) != 0 && subdiagram->contains_g_node(b, 1, 0) != 0 &&
      subdiagram->contains_g_node(a, 0, 1) == 0 && subdiagram->contains_g_node(b, 0, 1) == 0)
    return true;
  // 4. Another constraint of the same kind from A into B's identity class.
  {
    ZRV2_stack<ZRV2_h_node> same;
    zrv2_collect_active_constraints_of_kind(a, d->kind, same);
    for (std::size_t i = 0; i < same.count(); ++i) {
      ZRV2_h_node* const other = same.at(i);
      ZRV2_d_node* const od = zrv2_walk::constraint_of(other);
      if (od == nullptr || od == d || !same_positive_class(zrv2_walk::far_node(other), b) || state.visited.is_marked(od))
        continue;
      if (either_end_active(other) || (od->d_flags & 0x2u) != 0) {
        *link = other;
        return true;
      }
    }
  }
  // 5-6. Through mirror images across symmetries at A (image of B) and at B (A on the axis).
  auto through_stars = [&](ZRV2_g_node* at, ZRV2_g_node* other_end, bool image_of_other) -> bool {
    ZRV2_stack<ZRV2_h_node> stars;
    zrv2_collect_active_constraints_of_kind(at, SYMMETRY, stars);
    for (std::size_t i = 0; i < stars.count(); ++i) {
      ZRV2_h_node* const spoke = stars.at(i);
      ZRV2_d_node* const sd = zrv2_walk::constraint_of(spoke);
      ZRV2_g_node* const partner = spoke->star_partner();
      ZRV2_g_node* const axis = sd != nullptr ? sd->get_star_third_end() : nullptr;
      if (partner == nullptr || axis == nullptr) continue;
      ZRV2_g_node* target = other_end;
      if (image_of_other) {
        target = zrv2_find_mirror_image(other_end, axis, 1, nullptr);
        if (target == nullptr) continue;
      } else if (other_end->is_coincident_with(axis, 0, nullptr) == 0) {
        continue;
      }
      ZRV2_stack<ZRV2_h_node> next;
      zrv2_collect_active_constraints_of_kind(partner, d->kind, next);
      for (std::size_t k = 0; k < next.count(); ++k) {
        ZRV2_h_node* candidate = next.at(k);
        if (!same_positive_class(zrv2_walk::far_node(candidate), target)) continue;
        if (zrv2_coincidence_search_step(state, subdiagram, &candidate)) {
          *link = candidate;
          return true;
        }
      }
    }
    // PROVISIONAL: the pattern-instance images (the reference node of an instance) are not followed;
    // only mirror images of symmetries are.
    return false;
  };
  if (through_stars(a, b, true) || through_stars(b, a, false)) return true;
  // PROVISIONAL: the point-line proof through a symmetry partner with fixed clusters is not built.
  // 8. A point on a curve that the other end touches.
  return d->kind == COINCIDENT && subdiagram->point_on_tangent_curve(d);
}

bool ZRV2_subdiagram::is_coincidence_implied(ZRV2_h_node** link) {
  if (link == nullptr || *link == nullptr || context == nullptr) return false;
  ZRV2_coincidence_search state(&context->flag_pool);
  return zrv2_coincidence_search_step(state, this, link);
}

bool ZRV2_subdiagram::point_on_tangent_curve(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  ZRV2_g_node* p = d->first_end_node();
  ZRV2_g_node* s = d->second_end_node();
  if (p == nullptr || s == nullptr) return false;
  if (p->kind() != kGKindPoint) std::swap(p, s);
  if (p->kind() != kGKindPoint) return false;
  const int sk = s->kind();
  if (sk != kGKindLine && sk != kGKindCircle && sk != kGKindFixedRadiusCircle) return false;
  auto takes_part = [this](ZRV2_d_node* c, bool allow_dependence) {
    return contains_d_node(c) != 0 || (c->d_flags & 0x2u) != 0 || (allow_dependence && zrv2_has_parallel_dependence(c) != 0);
  };
  ZRV2_stack<ZRV2_h_node> coincidents;
  p->collect_constraints_of_kind(COINCIDENT, coincidents);
  ZRV2_stack<ZRV2_h_node> tangents;
  s->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = 0; i < coincidents.count(); ++i) {
    ZRV2_d_node* const pc = zrv2_walk::constraint_of(coincidents.at(i));
    ZRV2_g_node* const curve = zrv2_walk::far_node(coincidents.at(i));
    if (pc == nullptr || curve == nullptr || !is_curve_kind(curve->kind())) continue;
    if ((pc->d_flags & 0x60u) == 0 || !takes_part(pc, true)) continue;
    ZRV2_p_node* const pp = zrv2_find_p_node(curve, pc);
    if (pp == nullptr) continue;
    for (std::size_t k = 0; k < tangents.count(); ++k) {
      ZRV2_d_node* const tc = zrv2_walk::constraint_of(tangents.at(k));
      ZRV2_g_node* const other = zrv2_walk::far_node(tangents.at(k));
      if (tc == nullptr || !same_positive_class(other, curve) || (tc->d_flags & 0x60u) == 0 || !takes_part(tc, false))
        continue;
      ZRV2_p_node* const tp = zrv2_find_p_node(other, tc);
      if (tp != nullptr && pp->same_help_parameter(tp) != 0) return true;
    }
  }
  return false;
}

ZRV2_g_node* zrv2_class_member_in_list(ZRV2_subdiagram*, ZRV2_node_list* members, ZRV2_g_node* g) {
  if (members == nullptr || members->head == nullptr || g == nullptr) return nullptr;
  ZRV2_node* const head = members->head;
  ZRV2_node* n = head;
  do {
    auto* const m = static_cast<ZRV2_g_node*>(n);
    if (!m->all_open_links_flagged() && same_positive_class(m, g)) return m;
    n = n->next;
  } while (n != nullptr && n != head);
  return nullptr;
}

ZRV2_g_node* ZRV2_subdiagram::class_representative_in_sets(ZRV2_g_node* g) {
  for (const auto* list : {&primary_records, &secondary_records})
    for (const auto& r : *list) {
      ZRV2_g_node* const node = r != nullptr ? r->g_node : nullptr;
      if (node == nullptr) continue;
      if (same_positive_class(node, g)) return node;
      if (is_set_kind(node->kind()))
        if (ZRV2_g_node* const m = zrv2_class_member_in_list(this, node->member_list(), g)) return m;
    }
  return nullptr;
}

ZRV2_g_node* ZRV2_subdiagram::class_representative(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  // PROVISIONAL: the kit context has no set-search switch yet; the search through set members
  // (class_representative_in_sets) is not chosen here.
  if (linked_record(g) != nullptr) return g;
  for (const auto* list : {&primary_records, &secondary_records})
    for (const auto& r : *list)
      if (r != nullptr && same_positive_class(r->g_node, g)) return r->g_node;
  return nullptr;
}

void ZRV2_subdiagram::collect_cluster_coincidences(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack) {
  if (g == nullptr) return;
  auto take = [&](ZRV2_g_node* node) {
    if (node == nullptr || node->same_location_class(g) == 0) return;
    const int kind = node->kind();
    const bool circle = kind == kGKindCircle || kind == kGKindFixedRadiusCircle;
    if (kind != kGKindPoint && !circle) return;
    zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != COINCIDENT) return;
      if (!circle || link->acts_on_circle_centre() != 0) stack.push(link);
    });
  };
  for (auto it = secondary_records.rbegin(); it != secondary_records.rend(); ++it) take(*it ? (*it)->g_node : nullptr);
  for (const auto& r : primary_records) take(r ? r->g_node : nullptr);
}

int ZRV2_subdiagram::find_direction_chain(ZRV2_g_node* line, ZRV2_stack<ZRV2_node>& path, ZRV2_flag& mark,
                                          ZRV2_flag& allowed) {
  if (line == nullptr || line->kind() != kGKindLine || line->fixity == 1 || mark.is_marked(line)) return 0;
  mark.mark(line);
  const double angular = context != nullptr ? context->angular_resolution : kRelativeTolerance;
  int found = 0;
  zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    if (found != 0) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const other = zrv2_walk::far_node(link);
    if (d == nullptr || other == nullptr || (d->kind != PARALLEL && d->kind != PERPENDICULAR)) return;
    if (!allowed.is_marked(d)) return;
    for (std::size_t i = 0; i < path.count(); ++i)
      if (path.at(i) == d) return;
    ZRV2_subdiagram_c_record* const c = linked_c_record(d);
    if (c != nullptr && c->duplicate_link != 0) return;
    ZRV2_geometry* const ga = line->geometry_object();
    ZRV2_geometry* const gb = other->geometry_object();
    if (ga == nullptr || gb == nullptr) return;
    ZRV2_vector_2d da, db;
    ga->reference_direction(da, 1);
    gb->reference_direction(db, 1);
    const double off = d->kind == PARALLEL ? std::fabs(cross(da, db)) : std::fabs(dot(da, db));
    if (off > angular) return;
    // On the path while the chain is tried from it, so that the walk never returns through it.
    path.push(d);
    if (mark.is_marked(other) || find_direction_chain(other, path, mark, allowed) != 0) {
      found = 1;
      return;
    }
    path.pop();
  });
  if (found != 0) return 1;
  ZRV2_subdiagram_g_record* const own = linked_record(line);
  if (own == nullptr) return 0;
  if (own->identical_link != 0) {
    ZRV2_subdiagram_g_record* const r = record_by_code(own->identical_link);
    return r != nullptr ? find_direction_chain(r->g_node, path, mark, allowed) : 0;
  }
  for (const auto& r : primary_records)
    if (r != nullptr && r.get() != own && r->identical_link == own->own_code && own->own_code != 0 &&
        find_direction_chain(r->g_node, path, mark, allowed) != 0)
      return 1;
  return 0;
}

void ZRV2_subdiagram::mark_duplicate_directions() {
  if (context == nullptr) return;
  ZRV2_auto_reset_flag allowed(&context->flag_pool);
  mark_constraints(allowed);
  for (const auto& s : secondary_records) {
    ZRV2_g_node* const line = s != nullptr ? s->g_node : nullptr;
    if (line == nullptr || line->kind() != kGKindLine) continue;
    for (bool again = true; again;) {
      again = false;
      ZRV2_stack<ZRV2_node> chain;
      {
        ZRV2_auto_reset_flag walked(&context->flag_pool);
        find_direction_chain(line, chain, walked, allowed);
      }
      if (chain.count() <= 1) break;
      ZRV2_auto_reset_flag on_chain(&context->flag_pool);
      for (std::size_t i = 0; i < chain.count(); ++i) on_chain.mark(chain.at(i));
      const std::size_t n = constraint_records.size();
      for (std::size_t k = 0; k < n && !again; ++k) {
        ZRV2_subdiagram_c_record* const first = constraint_records[k].get();
        ZRV2_d_node* const fd = d_node_of(first);
        if (fd == nullptr || first->duplicate_link != 0 || !on_chain.is_marked(fd)) continue;
        for (std::size_t j = k + 1; j < n; ++j) {
          ZRV2_subdiagram_c_record* const later = constraint_records[j].get();
          ZRV2_d_node* const ld = d_node_of(later);
          if (ld == nullptr || later->duplicate_link != 0 || !on_chain.is_marked(ld) || ld->kind != fd->kind) continue;
          later->duplicate_link = static_cast<std::int32_t>(k + 1);
          again = true;
          break;
        }
      }
    }
  }
}

// ---- solvability checks and record order ----

namespace {

bool has_position(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
      return true;
    default:
      return false;
  }
}

bool has_direction(int kind) { return kind == kGKindLine || kind == kGKindLinearPattern || kind == kGKindEllipse; }

// f(node) for the node, or for a set each of its members; the first true answer wins.
template <class F>
bool any_in_node_or_members(ZRV2_g_node* g, F&& f) {
  if (!is_set_kind(g->kind())) return f(g);
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->head == nullptr) return false;
  ZRV2_node* const head = members->head;
  ZRV2_node* n = head;
  do {
    if (f(static_cast<ZRV2_g_node*>(n))) return true;
    n = n->next;
  } while (n != nullptr && n != head);
  return false;
}

// The renormalise marking walk: in mark mode true when the node is met again, in unmark mode true
// when it is met unmarked; continues over constraints with d_node flag 0x8 other than `skip`.
bool renormalise_walk(ZRV2_g_node* g, ZRV2_d_node* skip, ZRV2_flag& mark, bool marking) {
  if (g == nullptr) return false;
  if (marking) {
    if (mark.is_marked(g)) return true;
    mark.mark(g);
  } else {
    if (!mark.is_marked(g)) return true;
    mark.clear_mark(g);
  }
  bool answer = false;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (answer || d == nullptr || d == skip || (d->d_flags & 0x8u) == 0) return;
    if (renormalise_walk(zrv2_walk::far_node(link), d, mark, marking)) answer = true;
  });
  return answer;
}

// The support test of a dependence end: a supported node one of whose constraints has a star partner
// inside a set that the subdiagram solves.
bool support_partner_in_primary_set(ZRV2_g_node* e, ZRV2_subdiagram* subdiagram) {
  if (e == nullptr || e->support_mode() == 0) return false;
  bool found = false;
  zrv2_walk::for_all_links(e->end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const set = partner != nullptr ? partner->containing_set(0) : nullptr;
    found = found || (set != nullptr && subdiagram->contains_g_node(set, 0, 1) != 0);
  });
  return found;
}

}  // namespace

int ZRV2_subdiagram::unsuitable_for_numerical() {
  if (primary_records.empty()) return 1;
  bool has_inequality = false;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (ZRV2_e_node* const e = v->to_e_node()) has_inequality = has_inequality || e->is_inequality() != 0;
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) continue;
    if (d->is_minimum_d_node() != 0) minimise_requested = 1;
    if (d->status == NOT_RESOLVABLE) return 1;
    if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) {
      ZRV2_g_node* const e = d->second_end_node();
      if (e != nullptr && ((!zrv2_is_internal_kind(e->kind()) && e->is_fixed_or_frozen() != 0) ||
                           e->containing_set(0) != nullptr))
        return 1;
      if (e != nullptr && has_angular_family(e) && !support_partner_in_primary_set(e, this)) return 1;
    }
    if (d->kind == COINCIDENT)
      for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
        if (end != nullptr && end->kind() == kGKindFixedRadiusCircle && shares_class_with_radius_dimension(end)) return 1;
  }
  if (primary_records.size() == 1 && constraint_records.empty() && primary_records[0]->g_node != nullptr &&
      is_set_kind(primary_records[0]->g_node->kind()))
    return 1;
  bool supported_secondary = false;
  for (const auto& r : secondary_records)
    supported_secondary = supported_secondary || (r != nullptr && r->g_node != nullptr && r->g_node->support_mode() != 0);
  if ((supported_secondary || minimise_requested != 0) && has_inequality) return 1;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    if (g->can_resolve_method() == 0 || g->status == NOT_RESOLVABLE) return 1;
  }
  // PROVISIONAL: the tests of the automatic-dimensioning dependence ends, resolving dependences of
  // copies, equal-curvature references, fixed derived nodes of curves and linear-pattern distance
  // paths are not built; they never declare the group unsuitable yet.
  return 0;
}

void ZRV2_subdiagram::order_primary_records() {
  if (primary_records.size() < 2) return;
  const double linear = context != nullptr ? context->linear_resolution : 0.0;
  const double angular = context != nullptr ? context->angular_resolution : 1.0;
  const double start = angular > 0.0 ? linear / angular : 0.0;
  const double relative = context != nullptr ? context->relative_tolerance : kRelativeTolerance;
  auto node_at = [this](std::size_t k) { return primary_records[k]->g_node; };
  auto swap_into = [this](std::size_t k, std::size_t to) {
    if (k != to) std::swap(primary_records[k]->g_node, primary_records[to]->g_node);
  };
  if (secondary_records.empty()) {
    const ZRV2_vector_2d c(centre[0], centre[1]);
    double best = start;
    std::size_t at = 0;
    bool found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      if (g == nullptr) continue;
      any_in_node_or_members(g, [&](ZRV2_g_node* m) {
        if (!has_position(m->kind()) || m->geometry_object() == nullptr) return false;
        const double distance = zrv2_distance_point_to_geometry(c, m->geometry_object());
        if (distance < best) {
          best = distance;
          at = k;
          found = true;
        }
        return false;
      });
    }
    if (found) swap_into(at, 0);
    double best_angle = start;
    found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      if (g == nullptr) continue;
      any_in_node_or_members(g, [&](ZRV2_g_node* m) {
        if (!has_direction(m->kind()) || m->geometry_object() == nullptr) return false;
        ZRV2_vector_2d d;
        m->geometry_object()->reference_direction(d, 1);
        const double angle = std::fabs(std::atan2(d.y, d.x));
        if (angle < best_angle) {
          best_angle = angle - relative;
          at = k;
          found = true;
        }
        return false;
      });
    }
    if (found && at > 1) swap_into(at, 1);
  }
  if (secondary_records.size() <= 1) {
    double best = start;
    std::size_t at = 0;
    bool found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
      if (geometry == nullptr) continue;
      double radius = -1.0;
      if (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle) {
        bool off_centre = false;
        zrv2_walk::for_all_links(g->end_links, [&off_centre](ZRV2_h_node* link) {
          off_centre = off_centre || link->acts_on_circle_centre() == 0;
        });
        if (off_centre) radius = geometry->circle_radius(1);
      } else if (g->kind() == kGKindEllipse) {
        radius = geometry->ellipse_major_radius(1);
      }
      if (radius >= 0.0 && radius < best) {
        best = radius;
        at = k;
        found = true;
      }
    }
    if (found && at >= 3) swap_into(at, 2);
  }
}

int ZRV2_subdiagram::renormalise_walk_test() {
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr || d->is_renormalise() == 0) continue;
    if (context == nullptr) return 0;
    ZRV2_auto_flag mark(&context->flag_pool);
    const bool answer = renormalise_walk(d->first_end_node(), nullptr, mark, true);
    renormalise_walk(d->first_end_node(), nullptr, mark, false);
    return answer ? 1 : 0;
  }
  return 0;
}

void ZRV2_subdiagram::fill_column_scales(Tarnis::zrv2::matrix::v1::vector& scales, double value) {
  scales.fill(value);
  const double relative = context != nullptr ? context->relative_tolerance : kRelativeTolerance;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || g->kind() != kGKindUniScalableSet || r->freedom_count <= 3 || r->is_fixed(3) != 0) continue;
    const int column = *r->column_ptr(3);
    if (column < 0 || column >= scales.size() || r->derivative_context == nullptr) continue;
    const double a = std::fabs(r->derivative_context->scale_factor);
    if (a < 1.0 && a >= relative) scales[static_cast<std::size_t>(column)] = value / a;
  }
}

int ZRV2_subdiagram::secondary_all_fixed() {
  if (secondary_fixed_cache == 0) return 1;
  if (secondary_fixed_cache == 1) return 0;
  if (all_freedoms_accounted == 0 || secondary_records.size() <= 2) {
    secondary_fixed_cache = 1;
    return 0;
  }
  for (const auto& r : secondary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    if (zrv2_is_internal_kind(g->kind()) || (g->is_fixed_or_frozen() == 0 && g->status != WELL_DEF)) {
      secondary_fixed_cache = 1;
      return 0;
    }
  }
  secondary_fixed_cache = 0;
  return 1;
}

int ZRV2_subdiagram::is_partially_active(ZRV2_subdiagram_c_record* record) {
  if (record == nullptr || record->highest_state() != ZRV2_subdiagram_c_record::kStateActive) return 0;
  for (std::int32_t s : record->states)
    if (s < ZRV2_subdiagram_c_record::kStateActive) return 1;
  return 0;
}

ZRV2_p_node* ZRV2_subdiagram::release_pair_record(ZRV2_pair_record* pair) {
  if (pair == nullptr || pair->help_point == nullptr || pair->d_node == nullptr) return nullptr;
  pair->help_point->set_status(2, 0);
  // PROVISIONAL: the help point keeps no value link of the pairs gate yet; nothing to clear.
  ZRV2_p_node* const p = zrv2_find_p_node(pair->d_node->second_end_node(), pair->d_node);
  if (p != nullptr && p->parameter_determined())
    pair->d_node->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  else
    pair->d_node->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
  return p;
}

int ZRV2_subdiagram::line_through_class_point(ZRV2_d_node* d, int mode) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  int answer = 0;
  zrv2_walk::for_all_links(b->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const line = zrv2_walk::far_node(link);
    if (answer != 0 || c == nullptr || c->kind != COINCIDENT || line == nullptr || line->kind() != kGKindLine) return;
    const bool in_class = mode == 3 ? line->opposite_direction_class(a) != 0 : line->same_direction_class(a) != 0;
    if (!in_class) return;
    zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* inner) {
      ZRV2_d_node* const ic = zrv2_walk::constraint_of(inner);
      ZRV2_g_node* const p = zrv2_walk::far_node(inner);
      if (ic != nullptr && ic->kind == COINCIDENT && p != nullptr && p->kind() == kGKindPoint &&
          p->same_location_class(a) != 0)
        answer = 1;
    });
  });
  return answer;
}

int zrv2_turns_clockwise(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a->geometry_object() == nullptr || b->geometry_object() == nullptr) return 0;
  ZRV2_vector_2d da, db;
  a->geometry_object()->line_direction(da, 1);
  b->geometry_object()->line_direction(db, 1);
  return cross(da, db) < 0.0 ? 1 : 0;
}

// ---- value perturbation and location clusters ----

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

void ZRV2_subdiagram::perturb_values_for_test() {
  const double linear = context != nullptr ? context->linear_resolution : 0.0;
  const double angular = context != nullptr ? context->angular_resolution : 0.0;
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
    if (d != nullptr && zrv2_is_valued_kind(d->kind) != 0 && (d->d_flags & 0x1000u) == 0)
      valued = d;
    else if (v->is_r_node())
      valued = v;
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
  const double size_tolerance = counts != nullptr ? counts->state()->size_tolerance : 0.0;
  const double linear = context != nullptr ? context->linear_resolution : 0.0;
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

bool ZRV2_subdiagram::has_kind_through_images(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  if (a == nullptr || b == nullptr) return false;
  ZRV2_g_node* const target = b->get_original();
  bool found = false;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (found || d == nullptr || far == nullptr || d->kind != kind || zrv2_d_node_is_inactive(d) != 0) return;
    if (!either_end_active(link) && (d->d_flags & 0x2u) == 0) return;
    found = same_positive_class(far->get_original(), target);
  });
  // PROVISIONAL: the search does not yet continue through the mirror images and pattern instances
  // of symmetries and patterns at either end; only a direct constraint of the kind is found.
  return found;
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

// PROVISIONAL: the straightness test of a curve between two help parameters (through the curve's
// parameter-limit handler) is not built; no tangent line is found to lie along its curve.
int ZRV2_subdiagram::tangent_line_along_curve(ZRV2_d_node*) { return 0; }

// PROVISIONAL: the pair collection of the pairs gate that this test resolves the ends through is not
// built; the ends are not found to share a class.
int ZRV2_subdiagram::tangent_ends_share_class(ZRV2_d_node*) { return 0; }

// PROVISIONAL: the fallback solve without optional constraints needs the snapshot restore and the
// direct solve, which are not built; it reports that it did not solve.
int ZRV2_subdiagram::solve_without_optional_constraints(ZRV2_geometry_snapshot*) { return 0; }

// PROVISIONAL: as solve_without_optional_constraints; reports that it did not solve.
int ZRV2_subdiagram::retry_without_optional_constraints(ZRV2_geometry_snapshot*) { return 0; }

// PROVISIONAL: the equations keep no list of help-parameter terms in the node model yet; no
// curve-function node is made.
void ZRV2_subdiagram::make_equation_curve_nodes() {}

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
  // PROVISIONAL: the equations keep no list of help-parameter terms yet (see make_equation_curve_nodes);
  // there is nothing to erase.
}
