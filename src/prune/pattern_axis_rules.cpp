// What a pattern forces near its axis (L26, L37, L46, T39). A circular pattern of n instances turns
// a line by half a turn after n/2 steps and by a quarter turn after n/4; a line whose point reaches
// the copied line by another number of steps than the line itself runs along a linear pattern's
// direction; a line turned onto itself by a half turn, or a line through the centre and its copies,
// pass through the centre; a point where three turned copies of a line meet is the centre; a circle
// through two pairs of turned points is centred on the centre.

#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_pattern_rules;

namespace {

// Budget of one level of the turned-line chain search, and the most lines it enters in one search
// (the search backtracks, so depth alone does not bound it).
constexpr std::int32_t kChainLevelBudget = 90;
// The count covers one whole search and is not given back on backtracking. Entry 20001 and all
// later ones are refused, which reads as "no chain found", so a search that hits the limit makes
// its caller skip the deduction.
constexpr std::int32_t kChainEntries = 20000;

// Order words of the collected instances back to 0 at the end of a scope.
class order_words_of {
 public:
  // Keeps a reference, so the stack may still be empty here; the destructor resets whatever it
  // holds by then. The guard must be declared after its stack, so that it is destroyed first and
  // still finds the nodes.
  explicit order_words_of(ZRV2_stack<ZRV2_g_node>& nodes) : nodes_(nodes) {}
  ~order_words_of() {
    for (std::size_t i = 0; i < nodes_.count(); ++i) nodes_.at(i)->order_number = 0;
  }
  order_words_of(const order_words_of&) = delete;
  order_words_of& operator=(const order_words_of&) = delete;

 private:
  ZRV2_stack<ZRV2_g_node>& nodes_;
};

// Holds the context's pass switch on for one scope, so that early returns also switch it off.
// Without a context the word is null, and both helpers are handed that null.
class pass_switch_on {
 public:
  explicit pass_switch_on(ZRV2_manager_globals* c) : word_(c != nullptr ? &c->pass_switch : nullptr) {
    zrv2_switch_on(word_);
  }
  ~pass_switch_on() { zrv2_switch_off(word_); }
  pass_switch_on(const pass_switch_on&) = delete;
  pass_switch_on& operator=(const pass_switch_on&) = delete;

 private:
  int* word_;
};

ZRV2_idimension_system* system_of(ZRV2_g_node* g) {
  return g != nullptr && g->global_data != nullptr ? g->global_data->dimension_system() : nullptr;
}

// ---- the turned-line chain ----

struct line_chain {
  // Least number of different line groups through the point that the path must hold, both end
  // lines included when they pass through it.
  int required;
  ZRV2_g_node* target;
  ZRV2_g_node* pattern;
  // Filled only by a successful search, while the recursion unwinds: the star nearest the target
  // comes first. May be null when only the answer matters.
  ZRV2_stack<ZRV2_g_node>* stars;
  ZRV2_flag* through;   // lines through the point, with their identity groups
  ZRV2_flag* visiting;  // lines on the current path
  ZRV2_flag* counted;   // line groups through the point counted on the current path
  ZRV2_idimension_system* system;
  // Follows the current path and goes down again on backtracking, unlike entries, which only
  // grows.
  int counter = 0;
  int entries = 0;
};

// Depth-first search from line to line, over stars of the one pattern and over COINCIDENT links,
// until a line with the target's identity is reached with enough groups counted. A failed call
// leaves visiting, counted and counter as it found them; a successful one leaves its marks set,
// since each caller stops at once.
bool chain_from(line_chain& c, ZRV2_g_node* n, bool start) {
  ZRV2_recursion_budget_level level(c.system, kChainLevelBudget);
  // Must stay ahead of the marking below: a refused entry returns without passing the clean-up at
  // the end.
  if (!level.ok() || ++c.entries > kChainEntries) return false;
  bool counted_here = false;
  // The whole identity group is marked as counted, so coincident copies of one line raise the
  // counter once. counted_here remembers that this call did it, because only this call may undo
  // it.
  if (c.through->is_marked(n) && !c.counted->is_marked(n)) {
    ++c.counter;
    n->mark_identity_group(*c.counted, nullptr, nullptr);
    counted_here = true;
  }
  c.visiting->mark(n);
  bool found = false;
  // The start is exempt, as it may share the target's identity and would end the search before any
  // step. A target reached with too few groups fails, and the path is not continued through it.
  if (!start && (n == c.target || same_identity(n, c.target))) {
    found = c.counter >= c.required;
  } else {
    std::vector<ZRV2_h_node*> links;
    // The links are gathered first because the loop below recurses and leaves at the first
    // success.
    zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
    for (ZRV2_h_node* link : links) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) continue;
      ZRV2_g_node* next = nullptr;
      ZRV2_star_node* star = nullptr;
      if (d->kind == PATTERN) {
        star = star_of(d);
        if (star == nullptr || star->in_state_2_or_3() == 0 || star->in_state_1_or_3() == 0) continue;
        if (zrv2_link_pattern_node(link) != c.pattern) continue;
        next = link->star_partner();
      } else if (d->kind == COINCIDENT) {
        next = zrv2_walk::far_node(link);
      } else {
        continue;
      }
      // The mark only bars lines on the current path. After a failure it is cleared, so another
      // path may enter the same line again; that is why the entries need their own limit.
      if (!is_kind(next, kGKindLine) || c.visiting->is_marked(next)) continue;
      if (chain_from(c, next, false)) {
        // A step over a COINCIDENT link has no star and adds nothing to the list.
        if (star != nullptr && c.stars != nullptr) c.stars->push(star);
        found = true;
        break;
      }
    }
  }
  if (!found) {
    c.visiting->clear_mark(n);
    if (counted_here) {
      --c.counter;
      n->unmark_identity_group(*c.counted, nullptr);
    }
  }
  return found;
}

}  // namespace

// Returns 1 when a chain of turns of the pattern and coincidences leads from one line to the other
// and holds at least the required number of line groups through x. A missing argument or a flag
// that cannot be had gives 0, the same answer as no chain.
int zrv2_turned_line_chain(int required, ZRV2_g_node* x, ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_g_node* pattern,
                           ZRV2_stack<ZRV2_g_node>* stars) {
  if (x == nullptr || from == nullptr || to == nullptr || pattern == nullptr) return 0;
  std::uint32_t* const pool = zrv2_walk::pool_of(x);
  ZRV2_auto_reset_flag through(pool);
  ZRV2_auto_reset_flag visiting(pool);
  ZRV2_auto_reset_flag counted(pool);
  if (!zrv2_walk::usable(through) || !zrv2_walk::usable(visiting) || !zrv2_walk::usable(counted)) return 0;
  for (const partner& p : partners_of_kind(x, COINCIDENT))
    if (is_kind(p.node, kGKindLine)) p.node->mark_identity_group(through, nullptr, nullptr);
  line_chain c{required, to, pattern, stars, &through, &visiting, &counted, system_of(x)};
  return chain_from(c, from, true) ? 1 : 0;
}

// ---- L26 ----

int zrv2_linear_pattern_parallel_lines(ZRV2_pattern_node* p, ZRV2_d_node_list* list) {
  ZRV2_g_node* const direction = p != nullptr ? p->reference_node() : nullptr;
  if (direction == nullptr) return 0;
  int changed = 0;
  for (ZRV2_h_node* link : pattern_links(p)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
    std::int32_t k = 0;
    // Only a line not yet known to run along the direction is of interest, and its copy must not
    // be known to do so in either sense.
    if (!is_kind(a, kGKindLine) || b == nullptr || a->same_direction_class(direction) != 0) continue;
    if (b->same_direction_class(direction) != 0 || b->opposite_direction_class(direction) != 0) continue;
    if (!step_count(d, a, b, &k)) continue;
    for (const partner& e : partners_of_kind(a, COINCIDENT)) {
      if (!is_kind(e.node, kGKindPoint)) continue;
      for (const partner& g : partners_of_kind(e.node, PATTERN)) {
        if (zrv2_link_pattern_node(g.link) != p) continue;
        std::int32_t l = 0;
        // Example: a reaches b in k = 2 steps and its point reaches g in l = 3, with g on b. The
        // point moved by 2 steps lies on b as well, so b holds two places one step apart along the
        // direction and must run along it. With l equal to k both places are the same and nothing
        // follows.
        if (g.node == nullptr || !step_count(g.constraint, e.node, g.node, &l) || l == k) continue;
        if (g.node->find_coincident_constraint(b, nullptr, nullptr) == 0) continue;
        // Once the copy runs along the direction, a second PARALLEL would only repeat it.
        if (b->same_direction_class(direction) != 0) continue;
        if (add_if_allowed(b, PARALLEL, direction, list) != 0) changed = 1;
      }
    }
  }
  return changed;
}

int zrv2_circular_pattern_turns(ZRV2_circular_pattern_node* p, ZRV2_d_node_list* list) {
  const std::int32_t n = p != nullptr ? p->instance_count() : 0;
  // An odd count has no half turn, and so no quarter turn either.
  if (n <= 0 || n % 2 != 0) return 0;
  pass_switch_on switch_on(p->context);
  ZRV2_auto_reset_flag f(zrv2_walk::pool_of(p));
  if (!zrv2_walk::usable(f)) return 0;
  const std::int32_t h = n / 2;
  // -1 stands for "no quarter turn": with n = 6, h is 3 and only the half turn is used.
  const std::int32_t q = n % 4 == 0 ? n / 4 : -1;
  int changed = 0;
  for (ZRV2_h_node* link : pattern_links(p)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    // The flag is shared by all links of the pattern, so a start that already carries its mark is
    // not collected again.
    if (a == nullptr || f.is_marked(a) || a->has_direction(0) == 0 || a->has_dependent_shape()) continue;
    ZRV2_stack<ZRV2_g_node> instances;
    order_words_of restore(instances);
    a->collect_pattern_instances(instances, p, f, 3, 0, nullptr);
    // Oldest collected first.
    for (std::size_t i = instances.count(); i-- > 0;)
      for (std::size_t j = i; j-- > 0;) {
        ZRV2_g_node* const u = instances.at(i);
        ZRV2_g_node* const w = instances.at(j);
        // Widened before subtracting, so that two order numbers far apart cannot overflow 32 bits.
        const std::int64_t diff = static_cast<std::int64_t>(u->order_number) - w->order_number;
        const std::int64_t s = diff < 0 ? -diff : diff;
        const bool related = u->same_direction_class(w) != 0 || u->opposite_direction_class(w) != 0;
        if (related) continue;
        // With n = 8, h is 4 and q is 2: instances 4 steps apart are parallel, those 2 or 6 steps
        // apart (a quarter or three quarters of a turn) are perpendicular.
        if (s == h) {
          if (add_if_allowed(u, PARALLEL, w, list) != 0) changed = 1;
        } else if (q != -1 && (s == q || s == h + q)) {
          if (add_if_allowed(u, PERPENDICULAR, w, list) != 0) changed = 1;
        }
      }
  }
  return changed;
}

int zrv2_prune_pattern_directions(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned) {
  if (patterned == 0) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (is_kind(g, kGKindLinearPattern)) {
      if (zrv2_linear_pattern_parallel_lines(as_pattern(g), internal) != 0) changed = 1;
    } else if (ZRV2_circular_pattern_node* const c = as_circular(g)) {
      if (c->instance_count() != 0 && zrv2_circular_pattern_turns(c, internal) != 0) changed = 1;
    }
  }
  return changed;
}

// ---- L37 ----

int zrv2_circle_through_instance_pairs(zrv2_pattern_class_map& map, ZRV2_d_node_list* list) {
  // Two pairs need four different points, so a map of three or fewer cannot supply them.
  if (map.count() <= 3) return 0;
  ZRV2_pattern_node* const p = as_pattern(map.pattern());
  ZRV2_g_node* const z = p != nullptr ? p->reference_node() : nullptr;
  if (z == nullptr) return 0;
  int changed = 0;
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) {
    ZRV2_g_node* const x = r->geometry;
    if (!is_kind(x, kGKindPoint)) continue;
    for (const partner& yp : partners_of_kind(x, COINCIDENT)) {
      ZRV2_g_node* const y = yp.node;
      if (!is_circle_kind(y) || y->same_location_class(z) != 0 || y->all_fixed_or_any_movable(z) == 0) continue;
      const std::vector<partner> on_y = partners_of_kind(y, COINCIDENT);
      if (on_y.size() <= 3) continue;
      bool done = false;
      for (const partner& vp : on_y) {
        ZRV2_g_node* const v = vp.node;
        // The null argument means the offset itself is not needed, only that the map relates the
        // two points.
        if (done || !is_kind(v, kGKindPoint) || same_identity(v, x) || map.relative_offset(x, v, nullptr) == 0)
          continue;
        for (std::size_t i = 0; i < on_y.size() && !done; ++i) {
          ZRV2_g_node* const e = on_y[i].node;
          if (!is_kind(e, kGKindPoint) || same_identity(e, x) || same_identity(e, v) || !map.is_mapped(e)) continue;
          for (std::size_t j = i + 1; j < on_y.size() && !done; ++j) {
            ZRV2_g_node* const g = on_y[j].node;
            if (!is_kind(g, kGKindPoint) || same_identity(g, x) || same_identity(g, v) || same_identity(g, e)) continue;
            // The pattern's centre is equally far from both points of a turned pair, and so is the
            // circle's centre. Both therefore lie on the pair's perpendicular bisector, and the
            // bisectors of two pairs cross in one point.
            if (map.relative_offset(e, g, nullptr) == 0) continue;
            if (y->same_location_class(z) == 0 && add_if_allowed(y, CONCENTRIC, z, list) != 0) changed = 1;
            // Set even when the constraint was refused: one fitting set of four points settles
            // this circle, and further sets would ask for the same CONCENTRIC.
            done = true;
          }
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_circular_pattern_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  ZRV2_model_statistics* const counts = counts_of(unknown);
  if (counts == nullptr || counts->patterned == 0) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    ZRV2_circular_pattern_node* const p = as_circular(g);
    if (p == nullptr) continue;
    zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
    if (zrv2_circle_through_instance_pairs(map, internal) != 0) changed = 1;
  }
  return changed;
}

// ---- L46 and T39 ----

int zrv2_half_turn_lines_through_centre(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list) {
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    ZRV2_circular_pattern_node* const p = as_circular(g);
    const std::int32_t n = p != nullptr ? p->instance_count() : 0;
    if (n == 0 || n % 2 != 0) continue;
    ZRV2_g_node* const centre = p->reference_node();
    if (!is_kind(centre, kGKindPoint)) continue;
    for (ZRV2_h_node* link : pattern_links(p)) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
      ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
      std::int32_t k = 0;
      if (!is_kind(a, kGKindLine) || !is_kind(b, kGKindLine) || !same_identity(a, b)) continue;
      // Either sense of turning counts: with n = 6, both k = 3 and k = -3 are half turns. A line
      // that a half turn carries onto itself must contain the centre.
      if (!step_count(d, a, b, &k) || static_cast<std::int64_t>(n) != 2 * std::int64_t{k < 0 ? -k : k}) continue;
      if (a->find_coincident_constraint(centre, nullptr, nullptr) != 0) continue;
      if (a->new_constraint(centre, COINCIDENT, list, nullptr, 1, nullptr) != nullptr) changed = 1;
    }
  }
  return changed;
}

int zrv2_propagate_centre_on_lines(ZRV2_circular_pattern_node* p, ZRV2_d_node_list* list) {
  // The pattern must not be null; the caller passes only nodes that as_circular accepted.
  ZRV2_g_node* const o = p->find_centre_point(0);
  if (o == nullptr) return 0;
  for (ZRV2_h_node* link : pattern_links(p)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    // Turning about the centre leaves the centre in place, so one line known to pass through it is
    // enough to give the same to its copies.
    if (!is_kind(a, kGKindLine) || o->find_coincident_constraint(a, nullptr, nullptr) == 0) continue;
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(a));
    if (!zrv2_walk::usable(mark)) return 0;
    int changed = 0;
    // The spread over the turned copies, depth first with its own stack.
    ZRV2_stack<ZRV2_g_node> work;
    mark.mark(a);
    work.push(a);
    while (!work.empty()) {
      ZRV2_g_node* const x = work.pop();
      for (const partner& y : partners_of_kind(x, PATTERN)) {
        if (zrv2_link_pattern_node(y.link) != p || !is_kind(y.node, kGKindLine) || mark.is_marked(y.node)) continue;
        if (o->find_best_coincident_constraint(y.node, nullptr, nullptr) == 0 &&
            add_if_allowed(y.node, COINCIDENT, o, list) != 0)
          changed = 1;
        // Marked and pushed even when it already had the centre or the constraint was refused, so
        // the spread reaches the copies beyond it. Marking before the push lets each line enter
        // the stack once.
        mark.mark(y.node);
        work.push(y.node);
      }
    }
    // Stops after the first start line whose spread added something; the remaining links wait for
    // another call.
    if (changed != 0) return 1;
  }
  return 0;
}

int zrv2_point_on_turned_lines(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  const std::vector<partner> on_x = partners_of_kind(x, COINCIDENT);
  // Copies of a line turned about a centre all keep the same distance from it, so they touch one
  // circle round it. At most two tangents pass through a point outside a circle; three different
  // ones through x leave only radius zero, with x as the centre.
  if (on_x.size() < 3) return 0;
  int changed = 0;
  for (std::size_t i = 0; i < on_x.size(); ++i)
    for (std::size_t j = i + 1; j < on_x.size(); ++j) {
      ZRV2_g_node* const l1 = on_x[i].node;
      ZRV2_g_node* const l2 = on_x[j].node;
      if (!is_kind(l1, kGKindLine) || !is_kind(l2, kGKindLine)) continue;
      for (const partner& s : partners_of_kind(l1, PATTERN)) {
        if (s.node == l2) continue;
        ZRV2_circular_pattern_node* const p = as_circular(zrv2_link_pattern_node(s.link));
        if (p == nullptr || x->same_location_class(p) != 0) continue;
        if (zrv2_turned_line_chain(3, x, l1, l2, p, nullptr) == 0) continue;
        // The added CONCENTRIC merges the location classes, so the same pattern is not taken twice;
        // other patterns whose turned lines meet at X are still looked at.
        if (add_if_allowed(p, CONCENTRIC, x, list) != 0) changed = 1;
      }
    }
  return changed;
}

int zrv2_prune_centre_on_turned_lines(ZRV2_g_node* x) {
  const std::vector<partner> on_x = partners_of_kind(x, COINCIDENT);
  // Two lines suffice here, where three were needed to find the centre: x is already known to be
  // there, and a turn carries a line through it onto another such line.
  if (on_x.size() < 2) return 0;
  int changed = 0;
  for (std::size_t i = 0; i < on_x.size(); ++i) {
    bool next_earlier = false;
    for (std::size_t j = i + 1; j < on_x.size() && !next_earlier; ++j) {
      ZRV2_g_node* const nl = on_x[i].node;
      ZRV2_g_node* const rl = on_x[j].node;
      if (!is_kind(nl, kGKindLine) || !is_kind(rl, kGKindLine) || !on_x[j].link->is_active()) continue;
      for (const partner& s : partners_of_kind(nl, PATTERN)) {
        ZRV2_circular_pattern_node* const p = as_circular(zrv2_link_pattern_node(s.link));
        if (p == nullptr || x->same_location_class(p) == 0) continue;
        ZRV2_stack<ZRV2_g_node> stars;
        if (zrv2_turned_line_chain(2, x, nl, rl, p, &stars) == 0) continue;
        if (on_x[j].constraint != nullptr && on_x[j].constraint->release_with_status(PRUNED) != 0) break;
        if (on_x[i].constraint != nullptr && on_x[i].constraint->release_with_status(PRUNED) != 0) {
          next_earlier = true;
          break;
        }
        bool reduced = false;
        // The stars run from the later line back towards the earlier one, and at most one of them
        // is reduced per chain.
        for (std::size_t k = 0; k < stars.count() && !reduced; ++k) {
          auto* const star = static_cast<ZRV2_star_node*>(stars.at(k));
          // A star is reduced only if neither end is a fixed member; a missing end or one of an
          // internal kind does not hold it back.
          const auto loose = [](ZRV2_g_node* g) {
            return g == nullptr || zrv2_is_internal_kind(g->kind()) || g->fixity != kFixityFixed;
          };
          if (!loose(star->first_end()) || !loose(star->second_end())) continue;
          // A star that has nothing left to lose passes the turn to the next one.
          if (star->reduce_by_end_kind() != 0) {
            changed = 1;
            reduced = true;
          }
        }
        if (reduced) break;
      }
    }
  }
  return changed;
}

int zrv2_prune_circular_pattern_geometry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  ZRV2_model_statistics* const counts = counts_of(unknown);
  if (counts == nullptr || counts->patterned == 0) return 0;
  const auto nodes = geometries_of(unknown);
  ZRV2_auto_reset_flag m(zrv2_walk::pool_of(nodes[0]));
  if (!zrv2_walk::usable(m)) return 0;
  int changed = 0;
  // The list chooses the mode: with one, constraints are added and the function returns before any
  // pruning; with null, only the pruning below runs.
  if (internal != nullptr) {
    // Runs first because the centre coincidences it adds can serve as start lines for the spread
    // in the loop below.
    if (zrv2_half_turn_lines_through_centre(unknown, internal) != 0) changed = 1;
    for (ZRV2_g_node* g : nodes) {
      if (m.is_marked(g)) continue;
      g->mark_identity_group(m, nullptr, nullptr);
      if (ZRV2_circular_pattern_node* const p = as_circular(g)) {
        if (zrv2_propagate_centre_on_lines(p, internal) != 0) changed = 1;
      } else if (is_kind(g, kGKindPoint)) {
        if (zrv2_point_on_turned_lines(g, internal) != 0) changed = 1;
      }
    }
    return changed;
  }
  for (ZRV2_g_node* g : nodes) {
    if (!is_kind(g, kGKindPoint) || m.is_marked(g)) continue;
    // One point stands for its whole identity group, so coincident points are not examined again.
    g->mark_identity_group(m, nullptr, nullptr);
    if (zrv2_prune_centre_on_turned_lines(g) != 0) changed = 1;
  }
  return changed;
}
