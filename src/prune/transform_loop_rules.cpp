// Loops of mirror and linear-pattern ties (tail rule T77). A SYMMETRY spoke ties a geometry to its
// mirror image about an axis, a PATTERN spoke of a linear pattern to its image a number of steps
// along; a chain of such ties (and identities) from a point-like geometry back to itself whose
// motions compose to the identity makes its last tie implied, and the rule releases it PRUNED.
//
// Mirrors compose to the identity when each axis is used an even number of times; at most two axes
// take part, and a second one only when it is perpendicular to the first (two perpendicular mirrors
// commute, so parity is all that matters). Linear patterns compose to the identity when each
// pattern's steps sum to zero; at most two patterns take part, the second perpendicular to the first,
// and an axis and a pattern only when they are parallel or perpendicular.

#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/values/vector_2d.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/transform_loop_rules.h"
#include "splines/spline_definition.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::is_identity;
using zrv2_walk::same_identity_class;

// Budget spent per level of the loop search.
constexpr std::int32_t kLoopSearchBudget = 60;

// Search record of one root: the path mark, the spoke to release and the links walked so far (the
// link at the geometry each step left, newest first).
struct loop_search {
  ZRV2_g_node* root = nullptr;
  ZRV2_flag* path_mark = nullptr;
  ZRV2_d_node* found = nullptr;
  ZRV2_stack<ZRV2_h_node> path;
  ZRV2_idimension_system* system = nullptr;  // holds the recursion budget; null: no budget kept
};

// Axes and linear patterns used by the path so far.
struct loop_state {
  ZRV2_g_node* a1 = nullptr;
  ZRV2_g_node* a2 = nullptr;
  ZRV2_g_node* p1 = nullptr;
  ZRV2_g_node* p2 = nullptr;
};

// The reference node of a pattern node (its direction is the pattern's), or null.
ZRV2_g_node* pattern_reference(ZRV2_g_node* p) {
  ZRV2_g_node* const node = p != nullptr ? p->as_pattern_node() : nullptr;
  return node != nullptr ? static_cast<ZRV2_pattern_node*>(node)->reference_node() : nullptr;
}

bool parallel_or_perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a->same_direction_class(b) != 0 || a->opposite_direction_class(b) != 0);
}

// Whether the path may use axis x; the state it goes on with.
bool admit_symmetry_axis(const loop_state& s, ZRV2_g_node* x, loop_state* out) {
  *out = s;
  if (x == nullptr) return false;
  if (s.a1 != nullptr) {
    if (same_identity_class(x, s.a1)) return true;
    if (s.a2 == nullptr) {
      if (x->opposite_direction_class(s.a1) == 0) return false;
      out->a2 = x;
      return true;
    }
    return same_identity_class(x, s.a2);
  }
  if (s.p1 != nullptr) {
    ZRV2_g_node* const reference = pattern_reference(s.p1);
    if (reference != nullptr && !parallel_or_perpendicular(reference, x)) return false;
  }
  out->a1 = x;
  return true;
}

// Whether the path may use pattern p; the state it goes on with.
bool admit_linear_pattern(const loop_state& s, ZRV2_g_node* p, loop_state* out) {
  *out = s;
  if (p == nullptr || p->kind() != kGKindLinearPattern) return false;
  ZRV2_g_node* const reference = pattern_reference(p);
  if (s.p1 != nullptr) {
    if (p == s.p1) return true;
    if (s.p2 != nullptr) {
      if (p != s.p2) return false;
    } else {
      ZRV2_g_node* const first_reference = pattern_reference(s.p1);
      if (reference == nullptr || reference->opposite_direction_class(first_reference) == 0) return false;
    }
    out->p2 = p;
    return true;
  }
  if (s.a1 != nullptr && !parallel_or_perpendicular(reference, s.a1)) return false;
  out->p1 = p;
  return true;
}

// The loop closes at g: along the path back to the step that left g, every axis is used an even
// number of times and every pattern's steps sum to zero.
bool loop_closes(const loop_search& r, ZRV2_g_node* g, const loop_state& s) {
  int parity1 = 0, parity2 = 0;
  double sum1 = 0.0, sum2 = 0.0;
  for (std::size_t i = 0; i < r.path.count(); ++i) {
    ZRV2_h_node* const link = r.path.at(i);
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const at = link->owner_node();
    if (c != nullptr && c->kind == SYMMETRY) {
      ZRV2_g_node* const x = c->get_star_third_end();
      if (s.a1 != nullptr && same_identity_class(x, s.a1)) parity1 ^= 1;
      else if (s.a2 != nullptr) parity2 ^= 1;
    } else if (c != nullptr && c->kind == PATTERN) {
      const double steps = c->pattern_value_between(at, link->star_partner());
      if (c->get_star_third_end() == s.p1) sum1 += steps;
      else sum2 += steps;
    }
    if (at == g) break;
  }
  // Pattern steps are whole numbers.
  return parity1 == 0 && parity2 == 0 && std::fabs(sum1) < 0.5 && std::fabs(sum2) < 0.5;
}

// The star of a spoke, or null.
ZRV2_star_node* star_of(ZRV2_d_node* spoke) {
  ZRV2_g_node* const hub = spoke->get_star_node();
  ZRV2_g_node* const star = hub != nullptr ? hub->as_star_node() : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
}

// The constraint not to leave g by: the other spoke of the star the walk came by, or the identity
// it came by (walking an identity straight back closes no loop of the motions).
ZRV2_d_node* spoke_to_skip(const loop_search& r) {
  if (r.path.empty()) return nullptr;
  ZRV2_d_node* const c = constraint_of(r.path.at(0));
  if (c == nullptr) return nullptr;
  if (is_identity(c)) return c;
  if (c->kind != SYMMETRY && c->kind != PATTERN) return nullptr;
  ZRV2_star_node* const star = star_of(c);
  if (star == nullptr) return nullptr;
  return c == star->first_spoke ? star->second_spoke : star->first_spoke;
}

// A spoke ties its geometry to the partner only while the star's spoke at the partner is active: a
// star with one end spoke released no longer places one end from the other.
bool tie_holds(ZRV2_d_node* spoke) {
  ZRV2_star_node* const star = star_of(spoke);
  ZRV2_d_node* const other = star != nullptr ? star->other_spoke(spoke) : nullptr;
  ZRV2_h_node* const link = other != nullptr ? other->first_link() : nullptr;
  return link != nullptr && link->is_active();
}

int zrv2_find_transform_loop(loop_search& r, ZRV2_g_node* g, const loop_state& s);

// One step of the search over `link` into `next` with state `s`; 1 when a loop closed below.
int step(loop_search& r, ZRV2_h_node* link, ZRV2_g_node* next, const loop_state& s) {
  if (next == nullptr) return 0;
  r.path.push(link);
  if (zrv2_find_transform_loop(r, next, s) != 0) return 1;
  r.path.pop();
  return 0;
}

int zrv2_find_transform_loop(loop_search& r, ZRV2_g_node* g, const loop_state& s) {
  if (r.path_mark->is_marked(g)) return loop_closes(r, g, s) ? 1 : 0;
  if (r.system != nullptr) {
    if (r.system->budget_spent()) {
      r.system->recursion_overflow = 1;
      return 0;
    }
    r.system->take_budget(kLoopSearchBudget);
  }
  r.path_mark->mark(g);
  ZRV2_d_node* const skip = spoke_to_skip(r);
  // The active links in list order, read in place: the search changes nothing, and a level keeps
  // no list of its own, so a chain as long as the budget allows fits the call stack.
  zrv2_walk::active_link_cursor<ZRV2_h_node_list> cursor(g->end_links);
  int closed = 0;
  while (closed == 0) {
    ZRV2_h_node* const link = cursor.next();
    if (link == nullptr) break;
    ZRV2_d_node* const c = constraint_of(link);
    if (c == nullptr || c == skip) continue;
    loop_state next;
    if (is_identity(c)) {
      closed = step(r, link, far_node(link), s);
    } else if ((c->kind == SYMMETRY || c->kind == PATTERN) && !tie_holds(c)) {
      continue;
    } else if (c->kind == SYMMETRY) {
      if (admit_symmetry_axis(s, c->get_star_third_end(), &next) && step(r, link, link->star_partner(), next) != 0) {
        if (r.found == nullptr) r.found = c;
        closed = 1;
      }
    } else if (c->kind == PATTERN) {
      if (admit_linear_pattern(s, c->get_star_third_end(), &next) && step(r, link, link->star_partner(), next) != 0) {
        if (r.found == nullptr) r.found = c;
        closed = 1;
      }
    }
  }
  r.path_mark->clear_mark(g);
  if (closed != 0) r.path.pop();
  if (r.system != nullptr) zrv2_recursion_budget_restore(r.system, kLoopSearchBudget);
  return closed;
}

bool point_like(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && geometry->reference_kind() == 0;
}

}  // namespace

int zrv2_prune_symmetric_patterns(ZRV2_g_node_list* unknown, int patterned, int symmetrics,
                                  ZRV2_manager_globals* context) {
  if (patterned == 0 || symmetrics == 0 || unknown == nullptr || unknown->head == nullptr || context == nullptr)
    return 0;
  ZRV2_auto_flag roots(&context->flag_pool);
  ZRV2_auto_reset_flag path_mark(&context->flag_pool);
  if (roots.bit() == 0 || path_mark.bit() == 0) return 0;
  ZRV2_stack<ZRV2_g_node> remembered;
  int changed = 0;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* n = head;
  do {
    ZRV2_g_node* const g = n->as_g_node();
    n = n->next;
    if (g == nullptr || roots.is_marked(g) || !point_like(g)) continue;
    g->mark_identity_group(roots, nullptr, nullptr);
    remembered.push(g);
    loop_search record;
    record.root = g;
    record.path_mark = &path_mark;
    record.system = unknown->system_owner();
    // Each round releases one spoke, which leaves the active links: the rounds end.
    for (;;) {
      record.found = nullptr;
      if (zrv2_find_transform_loop(record, g, loop_state{}) == 0 || record.found == nullptr) break;
      if (record.found->release_with_status(PRUNED) == 0) break;
      changed = 1;
    }
  } while (n != nullptr && n != head);
  while (ZRV2_g_node* const g = remembered.pop()) g->unmark_identity_group(roots, nullptr);
  return changed;
}

namespace {

ZRV2_vector_2d current_position(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->point_position(p, 1);
  return p;
}

}  // namespace

void zrv2_prune_redundant_point_symmetries(ZRV2_d_node* axis_spoke) {
  if (axis_spoke == nullptr) return;
  ZRV2_g_node* const s1 = axis_spoke->get_star_first_end();
  ZRV2_g_node* const s2 = axis_spoke->get_star_second_end();
  ZRV2_g_node* const x = axis_spoke->get_star_third_end();
  if (s1 == nullptr || s2 == nullptr || x == nullptr) return;
  if (s1->kind() != kGKindSpline || s2->kind() != kGKindSpline) return;
  // 1.
  const bool a = s1->in_scalable_set();
  if (!a && s1->has_dependent_shape()) return;
  const bool b = s2->in_scalable_set();
  if (!(b || !s2->has_dependent_shape()) || !(a || b)) return;
  // 2. The identity groups of S2's defining points.
  ZRV2_auto_reset_flag on_second(s2);
  if (on_second.bit() == 0) return;
  const int n2 = zrv2_spline_defining_point_count(s2, s1);
  for (int i = 0; i < n2; ++i)
    if (ZRV2_g_node* const d = zrv2_spline_defining_point(s2, i, s1); d != nullptr && !on_second.is_marked(d))
      d->mark_identity_group(on_second, nullptr, nullptr);
  // 3. Defining points the splines share.
  const int n1 = zrv2_spline_defining_point_count(s1, s2);
  int shared = 0;
  ZRV2_vector_2d reference;
  for (int i = 0; i < n1; ++i) {
    ZRV2_g_node* const d = zrv2_spline_defining_point(s1, i, s2);
    if (d == nullptr || !on_second.is_marked(d) || d->kind() != kGKindPoint) continue;
    reference = current_position(d);
    ++shared;
  }
  // 4. The stars mirroring S1's other defining points onto S2's about the same axis.
  ZRV2_stack<ZRV2_d_node> recorded;
  ZRV2_d_node* first_kept = nullptr;
  ZRV2_d_node* second_kept = nullptr;
  double best = -1.0;
  for (int i = 0; i < n1; ++i) {
    ZRV2_g_node* const d = zrv2_spline_defining_point(s1, i, s2);
    if (d == nullptr || on_second.is_marked(d)) continue;
    ZRV2_stack<ZRV2_h_node> links;
    d->collect_constraints_of_kind(SYMMETRY, links);
    for (std::size_t j = links.count(); j-- > 0;) {
      ZRV2_h_node* const link = links.at(j);
      ZRV2_d_node* const e = constraint_of(link);
      ZRV2_g_node* const mirrored = link->star_partner();
      if (e == nullptr || !same_identity_class(e->get_star_third_end(), x) || mirrored == nullptr ||
          !on_second.is_marked(mirrored))
        continue;
      if (d->kind() == kGKindPoint && shared < 2) {
        const ZRV2_vector_2d at = current_position(d);
        if (shared == 1) {
          const double h = std::hypot(at.x - reference.x, at.y - reference.y);
          if (h > best) {
            second_kept = e;
            best = h;
          }
        } else {
          reference = at;
          first_kept = e;
          shared = 1;
        }
      }
      recorded.push(e);
    }
  }
  // 5. Recorded first to last.
  for (std::size_t i = recorded.count(); i-- > 0;) {
    ZRV2_d_node* const e = recorded.at(i);
    if (e == first_kept || e == second_kept) continue;
    if (ZRV2_star_node* const star = star_of(e)) star->release_spokes(PRUNED);
  }
}
