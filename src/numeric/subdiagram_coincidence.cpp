// Coincidence and identity passes of a subdiagram: duplicate directions, the implied-coincidence
// proof, class representatives and the coincidences of a location cluster.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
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
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/pp_on_line_search.h"
#include "numeric/subdiagram.h"
#include "numeric/star_spoke_images.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_set_kind;

ZRV2_d_node* d_node_of(const ZRV2_subdiagram_c_record* record) {
  ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
  return v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
}

using zrv2_vec::cross;
using zrv2_vec::dot;

}  // namespace

// ---- coincidence and identity passes ----

namespace {

bool same_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

bool is_curve_kind(int kind) { return zrv2_kinds::is_ellipse_or_curve_kind(kind); }

bool either_end_active(const ZRV2_h_node* link) {
  return link != nullptr && (link->is_active() || (link->partner != nullptr && link->partner->is_active()));
}

// A proper geometry (not of an internal kind) held fixed in the identity cluster of `g`.
bool cluster_has_fixed_geometry(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_g_node> cluster;
  g->collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const n = cluster.at(i);
    if (n != nullptr && !zrv2_is_internal_kind(n->kind()) && n->fixity == kFixityFixed) return true;
  }
  return false;
}

// Point P mirrored into Q about an axis, Q coincident with line L, and L perpendicular to the axis: L
// is its own mirror image, so P lies on L as well. Proven only when Q and the axis are anchored.
bool point_on_line_by_mirror(ZRV2_g_node* p, ZRV2_g_node* l) {
  ZRV2_stack<ZRV2_h_node> stars;
  p->collect_constraints_of_kind(SYMMETRY, stars);
  if (stars.count() == 0) return false;
  ZRV2_stack<ZRV2_h_node> on_line;
  zrv2_collect_active_constraints_of_kind(l, COINCIDENT, on_line);
  for (std::size_t i = 0; i < stars.count(); ++i) {
    ZRV2_h_node* const spoke = stars.at(i);
    ZRV2_d_node* const sd = zrv2_walk::constraint_of(spoke);
    ZRV2_g_node* const q = spoke->star_partner();
    ZRV2_g_node* const axis = sd != nullptr ? sd->get_star_third_end() : nullptr;
    if (q == nullptr || axis == nullptr) continue;
    if (l->find_coincident_constraint(q, nullptr, &on_line) == 0) continue;
    if (axis->is_coincident_with(p, 0, nullptr) != 0 || axis->opposite_direction_class(l) == 0) continue;
    if (cluster_has_fixed_geometry(q) && cluster_has_fixed_geometry(axis)) return true;
  }
  return false;
}

constexpr std::int32_t kCoincidenceStepBudget = 96;

}  // namespace

// One level of the proof: the coincidence it examines and where its search through the stars at its
// ends stands.
struct ZRV2_coincidence_level {
  ZRV2_h_node* link = nullptr;
  ZRV2_d_node* d = nullptr;
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  std::int32_t units = 0;  // the walk budget this level holds
  int side = 0;            // 0 the stars at A (B's image the target), 1 the stars at B (A on the axis)
  ZRV2_stack<ZRV2_h_node> spokes;
  std::size_t next_spoke = 0;
  ZRV2_g_node* target = nullptr;
  ZRV2_stack<ZRV2_h_node> candidates;  // constraints of the kind at the current spoke's partner
  std::size_t next_candidate = 0;
};

// The state of one implied-coincidence proof: the constraints visited and the levels of the search
// (kept for reuse, so a proof allocates a level only the first time it goes that deep).
struct ZRV2_coincidence_search {
  explicit ZRV2_coincidence_search(std::uint32_t* pool) : visited(pool) {}
  ZRV2_auto_reset_flag visited;
  ZRV2_stack<ZRV2_node> constraints;
  std::vector<std::unique_ptr<ZRV2_coincidence_level>> levels;
  std::size_t depth = 0;
};

namespace {

enum class StepStart { kFalse, kTrue, kExpand };

void collect_stars(ZRV2_g_node* at, ZRV2_stack<ZRV2_h_node>& stars) {
  stars.clear();
  zrv2_collect_active_constraints_of_kind(at, SYMMETRY, stars);
  zrv2_collect_active_constraints_of_kind(at, PATTERN, stars);
}

// Steps 1-4 of a proof step for `l`. kTrue leaves the link that closed the proof in `answer`;
// kExpand opens a level for the search through the stars, which holds the step's walk budget.
StepStart start_step(ZRV2_coincidence_search& state, ZRV2_subdiagram* subdiagram, ZRV2_h_node* l,
                     ZRV2_h_node*& answer) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
  ZRV2_g_node* const a = l != nullptr ? l->owner_node() : nullptr;
  ZRV2_g_node* const b = zrv2_walk::far_node(l);
  if (d == nullptr || a == nullptr || b == nullptr) return StepStart::kFalse;
  ZRV2_recursion_budget_scope budget(a->dimension_system(), kCoincidenceStepBudget);
  if (budget.exhausted() || state.visited.is_marked(d)) return StepStart::kFalse;
  state.visited.mark(d);
  state.constraints.push(d);
  // 2-3. Held or still active, or between two references.
  answer = l;
  if ((d->d_flags & ZRV2_d_node::kHeld) != 0 || either_end_active(l)) return StepStart::kTrue;
  if (subdiagram->contains_g_node(a, 1, 0) != 0 && subdiagram->contains_g_node(b, 1, 0) != 0 &&
      subdiagram->contains_g_node(a, 0, 1) == 0 && subdiagram->contains_g_node(b, 0, 1) == 0)
    return StepStart::kTrue;
  // 4. Another constraint of the same kind from A into B's identity class.
  {
    ZRV2_stack<ZRV2_h_node> same;
    zrv2_collect_active_constraints_of_kind(a, d->kind, same);
    for (std::size_t i = 0; i < same.count(); ++i) {
      ZRV2_h_node* const other = same.at(i);
      ZRV2_d_node* const od = zrv2_walk::constraint_of(other);
      if (od == nullptr || od == d || !same_positive_class(zrv2_walk::far_node(other), b) ||
          state.visited.is_marked(od))
        continue;
      if (either_end_active(other) || (od->d_flags & ZRV2_d_node::kHeld) != 0) {
        answer = other;
        return StepStart::kTrue;
      }
    }
  }
  if (state.depth == state.levels.size()) state.levels.push_back(std::make_unique<ZRV2_coincidence_level>());
  ZRV2_coincidence_level& level = *state.levels[state.depth++];
  level.link = l;
  level.d = d;
  level.a = a;
  level.b = b;
  level.units = budget.units;
  budget.units = 0;  // the level gives it back when it closes
  level.side = 0;
  collect_stars(a, level.spokes);
  level.next_spoke = 0;
  level.target = nullptr;
  level.candidates.clear();
  level.next_candidate = 0;
  return StepStart::kExpand;
}

void close_level(ZRV2_coincidence_search& state) {
  ZRV2_coincidence_level& level = *state.levels[--state.depth];
  zrv2_recursion_budget_restore(level.a->dimension_system(), level.units);
  level.units = 0;
}

// 5-6. The next constraint through the images to try at this level: over the stars at A with B's
// image as the target, then over the stars at B when A is its own image (on the axis); the
// constraints of the level's kind at the star partner whose far end is in the target's class. Null
// when the stars are exhausted.
ZRV2_h_node* next_candidate(ZRV2_coincidence_level& level) {
  for (;;) {
    while (level.next_candidate < level.candidates.count()) {
      ZRV2_h_node* const candidate = level.candidates.at(level.next_candidate++);
      if (same_positive_class(zrv2_walk::far_node(candidate), level.target)) return candidate;
    }
    if (level.next_spoke < level.spokes.count()) {
      ZRV2_h_node* const spoke = level.spokes.at(level.next_spoke++);
      ZRV2_g_node* const partner = spoke->star_partner();
      if (partner == nullptr) continue;
      ZRV2_g_node* target = level.a;
      if (level.side == 0) {
        target = zrv2_image_across_spoke(spoke, level.b, 1);
        if (target == nullptr) continue;
      } else if (zrv2_on_spoke_axis(spoke, level.a) == 0) {
        continue;
      }
      level.target = target;
      level.candidates.clear();
      zrv2_collect_active_constraints_of_kind(partner, level.d->kind, level.candidates);
      level.next_candidate = 0;
      continue;
    }
    if (level.side != 0) return nullptr;
    level.side = 1;
    collect_stars(level.b, level.spokes);
    level.next_spoke = 0;
    level.candidates.clear();
    level.next_candidate = 0;
  }
}

}  // namespace

// A proof step runs the steps of every coincidence it reaches through the stars to the end before it
// tries the next one, depth first. Chains of mirror images and pattern copies are as long as the
// host makes them, so the levels are kept on a work list: each holds its share of the walk budget,
// and a proof found at any depth answers for every level above it with the link that closed it.
bool zrv2_coincidence_search_step(ZRV2_coincidence_search& state, ZRV2_subdiagram* subdiagram, ZRV2_h_node** link) {
  if (link == nullptr) return false;
  const std::size_t base = state.depth;
  ZRV2_h_node* answer = nullptr;
  auto finish = [&](bool proven) {
    while (state.depth > base) close_level(state);
    if (proven) *link = answer;
    return proven;
  };
  switch (start_step(state, subdiagram, *link, answer)) {
    case StepStart::kTrue:
      return finish(true);
    case StepStart::kFalse:
      return false;
    case StepStart::kExpand:
      break;
  }
  while (state.depth > base) {
    ZRV2_coincidence_level& level = *state.levels[state.depth - 1];
    if (ZRV2_h_node* const candidate = next_candidate(level)) {
      if (start_step(state, subdiagram, candidate, answer) == StepStart::kTrue) return finish(true);
      continue;
    }
    // 7. A point whose mirror image lies on a line that the axis crosses at right angles lies on that
    // line too; held only when the image and the axis are both anchored by fixed geometry.
    // 8. A point on a curve that the other end touches.
    const bool proven = (level.a->kind() == kGKindPoint && level.b->kind() == kGKindLine &&
                         point_on_line_by_mirror(level.a, level.b)) ||
                        (level.d->kind == COINCIDENT && subdiagram->point_on_tangent_curve(level.d));
    if (proven) {
      answer = level.link;
      return finish(true);
    }
    close_level(state);
  }
  return false;
}

bool ZRV2_subdiagram::is_coincidence_implied(ZRV2_h_node** link) {
  if (link == nullptr || *link == nullptr || context == nullptr) return false;
  ZRV2_coincidence_search state(&context->flag_pool);
  return zrv2_coincidence_search_step(state, this, link);
}

namespace {
// Help-parameter states of a constraint whose help parameter is kept on its curve.
constexpr std::uint32_t kHelpParameterKept = ZRV2_d_node::kHelpParameterLinks | ZRV2_d_node::kParameterValueMember;
}  // namespace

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
    return contains_d_node(c) != 0 || (c->d_flags & ZRV2_d_node::kHeld) != 0 ||
           (allow_dependence && zrv2_has_parallel_dependence(c) != 0);
  };
  ZRV2_stack<ZRV2_h_node> coincidents;
  p->collect_constraints_of_kind(COINCIDENT, coincidents);
  ZRV2_stack<ZRV2_h_node> tangents;
  s->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = 0; i < coincidents.count(); ++i) {
    ZRV2_d_node* const pc = zrv2_walk::constraint_of(coincidents.at(i));
    ZRV2_g_node* const curve = zrv2_walk::far_node(coincidents.at(i));
    if (pc == nullptr || curve == nullptr || !is_curve_kind(curve->kind())) continue;
    if ((pc->d_flags & kHelpParameterKept) == 0 || !takes_part(pc, true)) continue;
    ZRV2_p_node* const pp = zrv2_find_p_node(curve, pc);
    if (pp == nullptr) continue;
    for (std::size_t k = 0; k < tangents.count(); ++k) {
      ZRV2_d_node* const tc = zrv2_walk::constraint_of(tangents.at(k));
      ZRV2_g_node* const other = zrv2_walk::far_node(tangents.at(k));
      if (tc == nullptr || !same_positive_class(other, curve) || (tc->d_flags & kHelpParameterKept) == 0 ||
          !takes_part(tc, false))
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
  if (zrv2_set_search(context) != 0 && is_set_occurrence() == 0) return class_representative_in_sets(g);
  if (linked_record(g) != nullptr) return g;
  // Only a positive identity class can be shared with a record's node.
  if (g->identity_class <= 0) return nullptr;
  for (const auto* list : {&primary_records, &secondary_records})
    for (const auto& r : *list)
      if (r != nullptr && same_positive_class(r->g_node, g)) return r->g_node;
  return nullptr;
}

void ZRV2_subdiagram::collect_cluster_coincidences(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack) {
  // Without a location class no record's node shares one with g.
  if (g == nullptr || g->location_class == 0) return;
  auto take = [&](ZRV2_g_node* node) {
    if (node != nullptr && node->same_location_class(g) != 0) zrv2_push_location_coincidences(node, stack);
  };
  for (auto it = secondary_records.rbegin(); it != secondary_records.rend(); ++it) take(*it ? (*it)->g_node : nullptr);
  for (const auto& r : primary_records) take(r ? r->g_node : nullptr);
}

// Depth first from `line` over the satisfied PARALLEL and PERPENDICULAR constraints marked
// `allowed`, each line once under `mark`, then through the records of identical geometry: 1 when a
// constraint leads to a line already marked, with the constraints leading there left on `path`.
// Direction chains are as long as the host makes them: the levels are on a work list, and the
// constraints on the path carry a mark of their own instead of being looked up along it.
int ZRV2_subdiagram::find_direction_chain(ZRV2_g_node* line, ZRV2_stack<ZRV2_node>& path, ZRV2_flag& mark,
                                          ZRV2_flag& allowed) {
  const double angular = zrv2_angular_resolution(context);
  ZRV2_auto_reset_flag on_path(context != nullptr ? &context->flag_pool : zrv2_walk::pool_of(line));
  const bool path_marked = zrv2_walk::usable(on_path);
  if (path_marked)
    for (std::size_t i = 0; i < path.count(); ++i) on_path.mark(path.at(i));
  auto is_on_path = [&](ZRV2_d_node* d) {
    if (path_marked) return on_path.is_marked(d);
    for (std::size_t i = 0; i < path.count(); ++i)
      if (path.at(i) == d) return true;
    return false;
  };
  auto push_path = [&](ZRV2_d_node* d) {
    path.push(d);
    if (path_marked) on_path.mark(d);
  };
  auto pop_path = [&]() {
    ZRV2_node* const d = path.pop();
    if (path_marked && d != nullptr) on_path.clear_mark(d);
  };
  struct Level {
    ZRV2_g_node* line;
    bool pushed;  // the constraint that led here is on the path
    int phase;    // 0 constraints, 1 identical geometry, 2 the records identical to this one, 3 done
    zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
    std::size_t next_record;
  };
  ZRV2_inline_vector<Level, 8> levels;
  auto enter = [&](ZRV2_g_node* n, bool pushed) {
    if (n == nullptr || n->kind() != kGKindLine || n->fixity == 1 || mark.is_marked(n)) return false;
    mark.mark(n);
    levels.push_back(Level{n, pushed, 0, zrv2_walk::all_link_cursor<ZRV2_h_node_list>(n->end_links), 0});
    return true;
  };
  enter(line, false);
  while (!levels.empty()) {
    Level& level = levels.back();
    ZRV2_g_node* const at = level.line;
    if (level.phase == 0) {
      ZRV2_h_node* const link = level.links.next();
      if (link == nullptr) {
        level.phase = 1;
        continue;
      }
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const other = zrv2_walk::far_node(link);
      if (d == nullptr || other == nullptr || (d->kind != PARALLEL && d->kind != PERPENDICULAR)) continue;
      if (!allowed.is_marked(d) || is_on_path(d)) continue;
      ZRV2_subdiagram_c_record* const c = linked_c_record(d);
      if (c != nullptr && c->duplicate_link != 0) continue;
      ZRV2_geometry* const ga = at->geometry_object();
      ZRV2_geometry* const gb = other->geometry_object();
      if (ga == nullptr || gb == nullptr) continue;
      ZRV2_vector_2d da, db;
      ga->reference_direction(da, 1);
      gb->reference_direction(db, 1);
      const double off = d->kind == PARALLEL ? std::fabs(cross(da, db)) : std::fabs(dot(da, db));
      if (off > angular) continue;
      // On the path while the chain is tried from it, so that the walk never returns through it.
      push_path(d);
      if (mark.is_marked(other)) return 1;
      if (!enter(other, true)) pop_path();
      continue;
    }
    if (level.phase == 1) {
      ZRV2_subdiagram_g_record* const own = linked_record(at);
      if (own != nullptr && own->identical_link != 0) {
        // The record the line is identical to answers for it.
        level.phase = 3;
        ZRV2_subdiagram_g_record* const r = record_by_code(own->identical_link);
        if (r != nullptr) enter(r->g_node, false);
        continue;
      }
      // Records are made identical only together with the subdiagram's flag: without it the scan
      // over every primary record (per line of the chain) finds nothing.
      level.phase = own != nullptr && identical_geometry != 0 ? 2 : 3;
      continue;
    }
    if (level.phase == 2) {
      ZRV2_subdiagram_g_record* const own = linked_record(at);
      if (level.next_record >= primary_records.size() || own == nullptr || own->own_code == 0) {
        level.phase = 3;
        continue;
      }
      ZRV2_subdiagram_g_record* const r = primary_records[level.next_record++].get();
      if (r != nullptr && r != own && r->identical_link == own->own_code) enter(r->g_node, false);
      continue;
    }
    const bool pushed = level.pushed;
    levels.pop_back();
    if (pushed) pop_path();
  }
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
