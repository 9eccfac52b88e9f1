// Enquiries of a geometry node about the partners its constraints reach: common coincident points
// and lines, midpoints, reversed parallels, distance values at a point, line chains; the geometry
// comparisons by class or shape and the small predicates and kind tests.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "graph/relation_visitors.h"
#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "numeric/subdiagram_g_record.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "profile/hxb_loop_hub.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

namespace {

// Both resolutions come from the context of the node passed in. The enquiries below pass `this`,
// so in a test between two nodes the receiver's tolerances decide, not the partner's.
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }

// First link of the stack (newest first) whose partner lies in `other`'s identity class.
ZRV2_h_node* first_in_class(const ZRV2_stack<ZRV2_h_node>& links, const ZRV2_g_node* other) {
  for (std::size_t i = 0; i < links.count(); ++i)
    if (same_identity_class(far_node(links.at(i)), other)) return links.at(i);
  return nullptr;
}

// Foot of `point` on the line through p with unit direction d is within tol of the point.
bool line_passes_through(ZRV2_geometry* line, const ZRV2_vector_2d& point, double tol) {
  // With d of unit length, |cross(d, r)| is the perpendicular distance from the point to the line.
  // For p = (0, 0), d = (1, 0) and the point (5, 0.001), r is (5, 0.001) and the cross product
  // 0.001, which passes at tol 0.01. The test is strict, so a distance equal to tol fails, as does
  // a NaN.
  ZRV2_vector_2d p, d;
  line->line_point(p, 1);
  line->line_direction(d, 1);
  const ZRV2_vector_2d r{point.x - p.x, point.y - p.y};
  return tol > std::fabs(ZRV2_vector_2d::cross(d, r));
}

bool point_at(ZRV2_geometry* g, const ZRV2_vector_2d& point, double tol) {
  ZRV2_vector_2d r;
  g->reference_point(r, 1);
  return tol > std::hypot(r.x - point.x, r.y - point.y);
}

// The rigid bonds of a line: the constraints that leave the region the line forms with the nodes it
// is identified with (relation 2). True when one of them is a PARALLEL to `other` (or to a node of
// its identity class).
bool has_parallel_bond_to(ZRV2_g_node* line, ZRV2_g_node* other) {
  ZRV2_stack<ZRV2_h_node> bonds;
  ZRV2_collect_bonds_on_set visitor(&bonds, 2, zrv2_walk::pool_of(line));
  // The search needs a mark bit to run. Without one the answer is false, which callers read as "no
  // such bond".
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return false;
  }
  // The visitor gathers the links that leave the region into `bonds` during this search, so the
  // stack can be scanned only after it returns.
  line->search_recursive(&visitor, nullptr, 1, 1);
  for (std::size_t i = 0; i < bonds.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(bonds.at(i));
    ZRV2_g_node* const far = far_node(bonds.at(i));
    if (d != nullptr && d->kind == PARALLEL && far != nullptr && (far == other || same_identity_class(far, other)))
      return true;
  }
  return false;
}

}  // namespace

// ---- Common partners ----

ZRV2_g_node* ZRV2_g_node::common_coincident_point(ZRV2_g_node* other) {
  return find_shared_coincident_point(other, nullptr);
}

// Finds a line that both nodes are coincident with, where the two lines need only share an
// identity class. The line returned is the one a's constraint reaches; *out_b may belong to a
// constraint that runs to another node of that class. Both outputs stay unwritten when the answer
// is null, and either pointer may be null.
ZRV2_g_node* zrv2_common_coincident_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** out_a, ZRV2_d_node** out_b) {
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links_a, links_b;
  a->collect_constraints_of_kind(COINCIDENT, links_a);
  if (links_a.empty()) return nullptr;
  b->collect_constraints_of_kind(COINCIDENT, links_b);
  for (std::size_t i = 0; i < links_a.count(); ++i) {
    ZRV2_g_node* const line = far_node(links_a.at(i));
    if (line == nullptr || line->kind() != kGKindLine) continue;
    if (ZRV2_h_node* const match = first_in_class(links_b, line)) {
      if (out_a != nullptr) *out_a = constraint_of(links_a.at(i));
      if (out_b != nullptr) *out_b = constraint_of(match);
      return line;
    }
  }
  return nullptr;
}

// Tries a direct coincidence first, then coincidence implied by two PARAMETER_VALUE constraints.
// Only the direct case writes *out: a true answer from a parameter pair leaves it as the caller
// set it, so a caller that needs the constraint must initialise it and check it afterwards.
bool ZRV2_g_node::is_known_coincident(ZRV2_g_node* other, ZRV2_d_node** out) {
  if (other == nullptr) return false;
  ZRV2_d_node* found = nullptr;
  if (find_coincident_constraint(other, &found, nullptr) != 0) {
    if (out != nullptr) *out = found;
    return true;
  }
  // PARAMETER_VALUE pairs: the help parameters the two constraints hold, on curves of one identity
  // class, are one parameter (one equal-parameter group, or fixed parameters that coincide).
  bool paired = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* mine) {
    ZRV2_d_node* const d = constraint_of(mine);
    ZRV2_g_node* const curve = far_node(mine);
    // The lambda cannot stop the walk, so once a pair is found the remaining links return here at
    // once. The inner walk uses the same test.
    if (paired || d == nullptr || d->kind != PARAMETER_VALUE || curve == nullptr) return;
    ZRV2_p_node* const parameter = zrv2_find_p_node(curve, d);
    if (parameter == nullptr) return;
    zrv2_walk::for_all_links(other->end_links, [&](ZRV2_h_node* theirs) {
      ZRV2_d_node* const e = constraint_of(theirs);
      ZRV2_g_node* const other_curve = far_node(theirs);
      // One constraint can stand in the link lists of both nodes; e == d leaves it out, since a
      // constraint compared with itself would prove nothing about two parameters.
      if (paired || e == nullptr || e == d || e->kind != PARAMETER_VALUE || other_curve == nullptr) return;
      if (other_curve != curve && !same_identity_class(other_curve, curve)) return;
      ZRV2_p_node* const other_parameter = zrv2_find_p_node(other_curve, e);
      if (other_parameter != nullptr && parameter->same_help_parameter(other_parameter) != 0) paired = true;
    });
  });
  return paired;
}

// True when this node is the MIDSTAR_CEN centre of a star whose two ends lie in the identity
// classes of a and b. The ends are tried both ways round, so the order of a and b does not matter.
bool ZRV2_g_node::is_midpoint_of(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  bool found = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // `found` is assigned, not or-ed, further down. Without this early return a later star with
    // other ends would overwrite a true answer with false.
    if (found || d == nullptr || d->kind != MIDSTAR_CEN) return;
    ZRV2_g_node* const star = far_node(link);
    if (star == nullptr || star->kind() != kGKindStarNode) return;
    ZRV2_g_node* const e1 = d->get_star_first_end();
    ZRV2_g_node* const e2 = d->get_star_second_end();
    found = (same_identity_class(e1, a) && same_identity_class(e2, b)) ||
            (same_identity_class(e1, b) && same_identity_class(e2, a));
  });
  return found;
}

ZRV2_g_node* ZRV2_g_node::find_concentric_coincident_circle(ZRV2_g_node* other, ZRV2_d_node** out) {
  if (other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> concentric;
  collect_constraints_of_kind(CONCENTRIC, concentric);
  if (concentric.empty()) return nullptr;
  ZRV2_stack<ZRV2_h_node> coincident;
  other->collect_constraints_of_kind(COINCIDENT, coincident);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    if (out != nullptr) *out = constraint_of(coincident.at(i));
    ZRV2_g_node* const c = far_node(coincident.at(i));
    if (c == nullptr || c->kind() != kGKindCircle) continue;
    for (std::size_t j = 0; j < coincident.count(); ++j) {
      ZRV2_g_node* const d = far_node(coincident.at(j));
      if (d != nullptr && d != c && d->kind() == kGKindCircle && c->same_location_class(d) != 0) return c;
    }
  }
  return nullptr;
}

// Looks through the active constraints for a line running against this one. A nonzero
// coincident_only restricts the search to COINCIDENT partners; zero admits PARALLEL ones too. The
// first match wins, and *out is written only together with a result.
ZRV2_g_node* ZRV2_g_node::find_reversed_parallel_line(ZRV2_d_node** out, int coincident_only) {
  if (kind() != kGKindLine) return nullptr;
  ZRV2_geometry* const own = geometry_object();
  if (own == nullptr) return nullptr;
  ZRV2_vector_2d d;
  own->line_direction(d, 1);
  ZRV2_g_node* result = nullptr;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const line = far_node(link);
    if (result != nullptr || c == nullptr || line == nullptr || line->kind() != kGKindLine) return;
    if (!(c->kind == COINCIDENT || (coincident_only == 0 && c->kind == PARALLEL))) return;
    ZRV2_geometry* const g = line->geometry_object();
    if (g == nullptr) return;
    ZRV2_vector_2d e;
    g->line_direction(e, 1);
    // The constraint kind already implies that the lines are parallel, so the dot product serves
    // to tell the sense. For unit directions it is near 1 for equal sense and near -1 for opposite
    // sense; with an angular resolution of 1e-6, -1 passes and 1 does not.
    if (ZRV2_vector_2d::dot(d, e) <= -angular_of(this)) {
      result = line;
      if (out != nullptr) *out = c;
    }
  });
  return result;
}

// Finds a line tied to this node that passes through `point`, has the wanted direction relative to
// `other` and has a PARALLEL bond to it. The tie is COINCIDENT when this node is a point and
// TANGENT otherwise. Any constraint_kind other than PARALLEL selects the perpendicular test.
ZRV2_g_node* ZRV2_g_node::find_bonded_line_through(ZRV2_g_node* other, const ZRV2_vector_2d& point, ZRV2_d_node** out,
                                                   int constraint_kind) {
  if (other == nullptr) return nullptr;
  ZRV2_geometry* const reference = other->geometry_object();
  if (reference == nullptr) return nullptr;
  const int via_kind = kind() == kGKindPoint ? COINCIDENT : TANGENT;
  ZRV2_g_node* result = nullptr;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const line = far_node(link);
    if (result != nullptr || c == nullptr || c->kind != via_kind || line == nullptr || line->kind() != kGKindLine)
      return;
    ZRV2_geometry* const g = line->geometry_object();
    if (g == nullptr || !line_passes_through(g, point, linear_of(this))) return;
    const bool oriented = constraint_kind == PARALLEL ? g->is_parallel_to(reference, angular_of(this))
                                                      : g->is_perpendicular_to(reference, angular_of(this));
    if (!oriented) return;
    // This test searches the graph around the line, so it comes after the tests that need just the
    // line's own geometry.
    if (!has_parallel_bond_to(line, other)) return;
    result = line;
    if (out != nullptr) *out = c;
  });
  return result;
}

// Answers the value of a distance already imposed between this node and something lying at
// `point`, from a plain DISTANCE constraint or a member of a linear pattern. The first link that
// qualifies decides. `out` may be null when only the existence matters, and it is not written on a
// false answer.
bool ZRV2_g_node::distance_value_at_point(const ZRV2_vector_2d& point, double* out) {
  const double tol = linear_of(this);
  bool found = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const partner = far_node(link);
    if (found || c == nullptr || partner == nullptr) return;
    // A DISTANCE with a variable link is passed over, so the value reported here comes from a
    // constraint not tied to a variable.
    if (c->kind == DISTANCE && c->variable_link == nullptr) {
      ZRV2_geometry* const g = partner->geometry_object();
      if (g == nullptr) return;
      const int k = partner->kind();
      if ((k == kGKindPoint && point_at(g, point, tol)) || (k == kGKindLine && line_passes_through(g, point, tol))) {
        if (out != nullptr) *out = c->required_value();
        found = true;
      }
    }
    if (c->kind == PATTERN) {
      // A well-defined linear pattern whose member line in this node's direction class passes
      // through the point: the pattern value times the member step.
      ZRV2_g_node* const pattern = zrv2_link_pattern_node(link);
      ZRV2_g_node* const member = c->get_star_other_end(this);
      // The product below relies on the pattern's current value, so a pattern that is not WELL_DEF
      // is skipped.
      if (pattern == nullptr || pattern->kind() != kGKindLinearPattern || pattern->status != WELL_DEF) return;
      if (member == nullptr || member->kind() != kGKindLine || same_direction_class(member) == 0) return;
      ZRV2_geometry* const g = member->geometry_object();
      if (g == nullptr || !line_passes_through(g, point, tol)) return;
      // With a pattern value of 10 and a step of 3 from this node to the member, the answer is 30.
      // The step is taken from `this` to `member`, so keep the argument order.
      if (out != nullptr) *out = pattern->current_pattern_value() * c->pattern_value_between(this, member);
      found = true;
    }
  });
  return found;
}

namespace {

// Depth first over LINE partners through COINCIDENT and DISTANCE constraints, each line once; the
// DISTANCE constraints of the path to the target stay on `path`. The levels live on a work stack: a
// chain of lines is as long as the host makes it.
bool line_chain_step(ZRV2_g_node* g, ZRV2_g_node* target, ZRV2_stack<ZRV2_d_node>* path, ZRV2_flag& mark) {
  // The start is marked before the walk so that a ring of lines cannot lead back into it. When the
  // start is itself the target, the answer is true with nothing pushed.
  mark.mark(g);
  if (g == target) return true;
  struct level {
    zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
    bool pushed;  // entered through a DISTANCE pushed on the path
  };
  std::vector<level> levels{{zrv2_walk::all_link_cursor<ZRV2_h_node_list>(g->end_links), false}};
  while (!levels.empty()) {
    // The cursor is reached through back() on every turn, not through a kept reference, because
    // the push_back below may reallocate the vector.
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      // This level is a dead end. `pushed` records whether entering it added a constraint, so the
      // pop removes exactly that one and a level entered through COINCIDENT leaves the path alone.
      // It is false for a null path, which is therefore not dereferenced.
      if (levels.back().pushed) path->pop();
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const next = far_node(link);
    if (c == nullptr || next == nullptr || next->kind() != kGKindLine || mark.is_marked(next)) continue;
    if (c->kind != COINCIDENT && c->kind != DISTANCE) continue;
    const bool pushed = path != nullptr && c->kind == DISTANCE;
    if (pushed) path->push(c);
    // Marked on entry, not on leaving, so a line reachable by several routes is expanded once and
    // the loop ends after finitely many lines.
    mark.mark(next);
    if (next == target) return true;
    levels.push_back({zrv2_walk::all_link_cursor<ZRV2_h_node_list>(next->end_links), pushed});
  }
  return false;
}

}  // namespace

// False can mean that the search did not run: this node is not a line, the target is null, or no
// mark could be had from the pool.
bool ZRV2_g_node::line_chain_reaches(ZRV2_g_node* target, ZRV2_stack<ZRV2_d_node>* path) {
  if (kind() != kGKindLine || target == nullptr) return false;
  std::uint32_t* const pool = zrv2_walk::pool_of(this);
  if (pool == nullptr) return false;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return false;
  return line_chain_step(this, target, path, mark);
}

// The far end must be `other` itself; another member of its identity class does not count.
// Inactive links are not looked at.
bool ZRV2_g_node::has_resolved_constraint_to(ZRV2_g_node* other) {
  bool found = false;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    if (!found && c != nullptr && far_node(link) == other && c->has_resolved_status()) found = true;
  });
  return found;
}

// Answers the one line that the cluster's constraints still depend on, or null when there is none
// or more than one candidate. Partners in other's identity class, well-defined ones and fixed ones
// of non-internal kinds are passed over. With a well-defined point and two constraints to a free
// line L the answer is L; a further free circle makes it null.
ZRV2_g_node* ZRV2_g_node::is_single_line_partner(ZRV2_g_node* other) {
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(this, links);
  ZRV2_g_node* line = nullptr;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const partner = far_node(links.at(i));
    if (partner == nullptr || same_identity_class(partner, other)) continue;
    if (partner->status == WELL_DEF) continue;
    if (partner->fixity == kFixityFixed && !zrv2_is_internal_kind(partner->kind())) continue;
    // Any remaining partner that is not a line, or is a second line, ends the search. Several
    // constraints to the same line are accepted because the node pointers match.
    if (partner->kind() != kGKindLine || (line != nullptr && line != partner)) return nullptr;
    line = partner;
  }
  return line;
}

// ---- Geometry comparisons ----

bool ZRV2_g_node::coincides_with(ZRV2_g_node* other) {
  if (other == nullptr) return false;
  if (is_equivalent_geometry(other) != 0) return true;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  return a != nullptr && b != nullptr && a->reference_points_coincide(b, linear_of(this));
}

// The identity class is tested first, so nodes already identified count as identical whatever
// their current positions are. The geometry is compared only when the classes differ, and a
// missing geometry then gives false.
bool ZRV2_g_node::is_identical_by_class_or_shape(ZRV2_g_node* other) {
  if (other == nullptr) return false;
  if (same_identity_class(this, other)) return true;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  return a != nullptr && b != nullptr && a->is_identical_to(b, linear_of(this), angular_of(this));
}

bool ZRV2_g_node::is_parallel_by_class_or_shape(ZRV2_g_node* other) {
  if (other == nullptr) return false;
  if (same_direction_class(other) != 0) return true;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  return a != nullptr && b != nullptr && a->is_parallel_to(b, angular_of(this));
}

// ---- Predicates ----

bool ZRV2_g_node::on_hxb_loop() {
  // The hub count lets a model without loop hubs skip the link walk. A hub node itself answers
  // false, even though its own links may be spokes.
  if (global_data == nullptr || global_data->loop_hub_count <= 0 || kind() == kGKindHxbLoopHubNode) return false;
  bool found = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    if (c != nullptr && (c->kind == HXB_LOOP_SPOKE || c->is_loop_spoke() != 0)) found = true;
  });
  if (found) return true;
  // The first offset curve built on this node answers in its stead.
  ZRV2_offset_ref_node* const first = offset_refs != nullptr ? offset_refs->first() : nullptr;
  // The question passes to the first offset node, which may pass it to its own first offset in
  // turn. The comparison with `this` stops a node that is listed as its own offset from recursing
  // into itself.
  return first != nullptr && first->offset_node != nullptr && first->offset_node != this &&
         first->offset_node->on_hxb_loop();
}

// Only active links count here, unlike on_hxb_loop, and the spoke must lead to a hub with an edge
// count of zero.
bool ZRV2_g_node::has_open_loop_spoke() {
  if (global_data == nullptr || global_data->loop_hub_count <= 0) return false;
  bool found = false;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (found || link->node() == nullptr || link->node()->is_loop_spoke() == 0) return;
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(far_node(link));
    if (hub != nullptr && hub->edge_count() == 0) found = true;
  });
  return found;
}

// Suspend and resume test the same kind, so a caller may wrap a node of any kind in the pair; for
// other kinds both do nothing. Keep the two conditions alike, or a suspended cache could miss its
// resume.
void ZRV2_g_node::suspend_evaluation_cache() {
  if (kind() != kGKindParametric) return;
  if (ZRV2_geometry* const g = geometry_object()) g->suspend_evaluation_cache();
}

void ZRV2_g_node::resume_evaluation_cache() {
  if (kind() != kGKindParametric) return;
  if (ZRV2_geometry* const g = geometry_object()) g->resume_evaluation_cache();
}

void ZRV2_g_node::spread_value_state() {
  if (value_state == nullptr) return;
  // Copied by value before the loop, so every member receives the same pair even if a
  // set_value_state call changes this node's own state on the way.
  const zrv2_value_state pair = *value_state;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const g = cluster.at(i);
    if (g == this) continue;
    // A member that is neither fixed nor frozen takes the state. A fixed or frozen one takes it if
    // it has no application pointer and its own state is 1, or if its reported bias is neither 1
    // nor 2. So a fixed member with an application pointer keeps its state at bias 1 and takes the
    // new one at bias 0.
    bool takes = g->is_fixed_or_frozen() == 0;
    if (!takes) {
      const bool kit_made = g->application_pointer() == nullptr;
      const int bias = g->get_value_state(nullptr);
      takes = (kit_made && g->value_state != nullptr && g->value_state->state == 1) || (bias != 1 && bias != 2);
    }
    if (takes) g->set_value_state(pair.state, pair.value);
  }
}

void ZRV2_g_node::mark_modified() {
  // The node's own flag is set for every kind. The kinds listed below also flag the system's whole
  // resolved list, and a node without a dimension system stops at its own flag.
  flags |= kModifiedFlag;
  switch (kind()) {
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
      // Every node of the system's resolved list not yet marked is marked the same way. A curve met
      // there would mark the same list again, so one pass marks them all (no call per curve).
      if (ZRV2_idimension_system* const system = dimension_system()) {
        ZRV2_node* const head = system->resolved_list.head;
        ZRV2_node* n = head;
        if (n != nullptr) do {
            static_cast<ZRV2_g_node*>(n)->flags |= kModifiedFlag;
            n = n->next;
          } while (n != head);
      }
      break;
    default:
      break;
  }
}

bool ZRV2_g_node::is_flagged_for_subdiagram(const ZRV2_subdiagram_g_record* record) {
  if ((flags & kSpecialGeometryFlag) != 0) return true;
  if (record == nullptr || kind() != kGKindEllipse) return false;
  // The rotation is freedom 2 of an ellipse; a fixed or absent one cannot make the matrix singular.
  constexpr int kRotationFreedom = 2;
  // Freedoms count from 0, so a record needs at least three of them for freedom 2 to exist.
  if (record->freedom_count <= kRotationFreedom || record->is_fixed(kRotationFreedom) != 0) return false;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return false;
  // An ellipse with equal radii is a circle, and turning it changes nothing, so its rotation has
  // no effect to solve for. With a linear resolution of 1e-8, radii of 5 and 5.000000001 are
  // flagged; 5 and 5.1 are not.
  const double major = g->ellipse_major_radius(1);
  const double minor = g->ellipse_minor_radius(1);
  // A NaN radius compares false and is no special case.
  return std::fabs(major - minor) <= linear_of(this);
}

// Lowers the status of the nodes this one derives from to its own: first the base node and, by
// recursion, its sources, then the chain of split originals. The answer is the first split
// original that already stood at or below this status, or null when the chain ran out. What the
// recursive call on the base answers is dropped.
ZRV2_g_node* ZRV2_g_node::push_status_to_sources() {
  if (ZRV2_g_node* const base = get_base_node(); base != nullptr && base->status > status) {
    base->set_status(status, 0);
    base->push_status_to_sources();
  }
  for (ZRV2_g_node* original = get_split_original(); original != nullptr; original = original->get_split_original()) {
    // The walk stops here and leaves originals further up unexamined. With this status at 2 and
    // originals at 5, 4, 1 and 6, the first two are set to 2, the third is returned and the last
    // is not visited.
    if (original->status <= status) return original;
    original->set_status(status, 0);
  }
  return nullptr;
}

// ---- Kind tests ----

bool ZRV2_g_node::is_member_of(const ZRV2_g_node* set) { return set != nullptr && containing_set(0) == set; }

bool ZRV2_g_node::has_support_state(int state) const { return support_mode() == state; }

int ZRV2_g_node::kind_group() const {
  const int k = kind();
  if (k == kGKindPoint || k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle) return 2;
  // This is a range over the enumerator values, so it depends on their order: a kind inserted
  // between kGKindEllipse and kGKindSet joins group 3. The offset kinds are tested afterwards and
  // reach group 1 only while their values lie outside the range.
  if (k >= kGKindEllipse && k <= kGKindSet) return 3;
  if (k == kGKindOffsetParametric || k == kGKindOffsetEllipse) return 1;
  return 0;
}

// A different grouping from kind_group, with numbers that are not interchangeable: an ellipse is 1
// here but falls in the range for 3 there.
int ZRV2_g_node::size_kind_group() const {
  switch (kind()) {
    case kGKindCircle:
    case kGKindSpline:
    case kGKindConic:
      return 2;
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
      return 3;
    case kGKindEllipse:
      return 1;
    default:
      return 0;
  }
}

bool zrv2_is_constraint_kind(const ZRV2_d_node* d, int constraint_kind) {
  return d != nullptr && d->kind == constraint_kind;
}

bool zrv2_has_relation_bit(const ZRV2_d_node* d, int relation) {
  // The range check comes before the shift because shifting a 32-bit value by a negative count or
  // by 32 or more is undefined. Relation 3 tests the mask 8.
  return d != nullptr && relation >= 0 && relation < 32 && (d->relation_bits & (1u << relation)) != 0;
}

bool zrv2_is_active_link(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

bool zrv2_is_parallel_in_one_class(ZRV2_d_node* d) {
  if (d == nullptr || d->kind != PARALLEL) return false;
  ZRV2_g_node* a = d->first_end_node();
  ZRV2_g_node* b = d->second_end_node();
  if (a == nullptr || b == nullptr) return false;
  if (same_identity_class(a, b)) return true;
  // An end that has a base node is replaced by it, one step up and not to the end of a chain; an
  // end without one stands for itself. A derived line and its own base thus count as one class
  // even if the direct test above fails.
  if (ZRV2_g_node* const base = a->get_base_node()) a = base;
  if (ZRV2_g_node* const base = b->get_base_node()) b = base;
  return same_identity_class(a, b);
}

bool zrv2_in_equal_group(ZRV2_d_node* d) { return d != nullptr && d->get_equal_group_node() != nullptr; }
