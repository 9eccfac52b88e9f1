/*
 * Resolves directly those points, lines and circles whose place follows from a star or an
 * identity. The pass marks the geometries that stars touch, walks the skeleton constraints outward
 * from the nodes that are not candidates, sorts the candidates and works through them as a queue.
 * For each node a selection step decides which one or two constraints determine it; a second step
 * applies that decision and hands back the partners that lost a link, which may now qualify
 * themselves. The geometry classes numbered at the start must stay valid until the queue is done,
 * since the image tests compare them.
 */
#include "nodes/constraints/star_pre_resolution.h"

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"
#include "sets/solution_choice.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

using namespace zrv2_walk;

namespace {

using zrv2_kinds::is_point_line_or_circle_kind;

// Either the named operation code or the plain value 2 selects level 2; without a context the
// answer is false.
bool is_level_2(ZRV2_manager_globals* context) {
  return context != nullptr && (context->pre_resolve == ZRV_OP_PRE_RESOLVE_LEVEL_2 || context->pre_resolve == 2);
}

// A node without a geometry object yields the vector as default construction leaves it, so callers
// need no null test of their own.
ZRV2_vector_2d point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point_plain(p);
  return p;
}

ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 0);
  return d;
}

// End links counted by constraint kind: all, and those of PATTERN constraints.
void count_links(ZRV2_g_node* g, int* all, int* pattern) {
  *all = 0;
  *pattern = 0;
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    // Links without a constraint are counted here too, so all minus pattern is the number of links
    // that do not belong to a PATTERN.
    ++*all;
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == PATTERN) ++*pattern;
  });
}

bool same_class_or_node(ZRV2_g_node* a, ZRV2_g_node* b) {
  // A node matches itself by pointer, before the identity classes are consulted.
  return a != nullptr && b != nullptr && (a == b || same_identity_class(a, b));
}

bool is_star_image_kind(int kind) {
  return kind == PATTERN || kind == SYMMETRY || kind == EQUAL_RELATIVE_TRANSFORM_END;
}

}  // namespace

// ---- predicates of constraints and nodes ----

int ZRV2_d_node::is_star_spoke_kind(int level_2) {
  // Relative-transform spokes count at either level, symmetry and pattern spokes only at level 2.
  if (kind == EQUAL_RELATIVE_TRANSFORM_END) return 1;
  return level_2 != 0 && (kind == SYMMETRY || kind == PATTERN) ? 1 : 0;
}

int ZRV2_d_node::is_skeleton_constraint() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr || !is_point_line_or_circle_kind(a->kind()) ||
      !is_point_line_or_circle_kind(b->kind()))
    return 0;
  switch (kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case TANGENT:
      return 1;
    case COINCIDENT:
      // A point on a line belongs to the skeleton. A point on a point or a line on a line does
      // not, and so the selection step sees it among the constraints that can determine a node.
      return a->kind() != b->kind() ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_d_node::is_usable_star_spoke(int level_2) {
  if (kind == PATTERN || kind == SYMMETRY) return level_2 != 0 ? 1 : 0;
  if (kind != EQUAL_RELATIVE_TRANSFORM_END) return 0;
  ZRV2_g_node* const hub = get_star_third_end();
  ZRV2_g_node* const own = get_star_first_end();
  if (hub == nullptr || own == nullptr) return 0;
  // The freedoms of the ends tied to the hub are added up and must exceed this end's own by at
  // least 3. With a freedom_count of 2 throughout, the sum has to reach 5: two such links give 4
  // and fail, three give 6 and pass.
  int sum = 0;
  for_all_links(hub->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != EQUAL_RELATIVE_TRANSFORM_CEN) return;
    if (ZRV2_g_node* const end = d->get_star_first_end()) sum += end->freedom_count;
  });
  return sum >= own->freedom_count + 3 ? 1 : 0;
}

// One of these ties is enough to keep a node out. The queue asks this again for each partner,
// because a partner need not have been among the first candidates.
int ZRV2_g_node::is_pre_resolve_excluded() {
  const int k = kind();
  if (zrv2_is_internal_kind(k)) return 1;
  if (fixity == kFixityFixed || fixity == kFixityFrozen) return 1;
  if (support_mode() != 0) return 1;
  if (r_links != nullptr && r_links->total_count > 0) return 1;
  if (containing_set(0) != nullptr) return 1;
  if (value_state != nullptr && value_state->state == 2) return 1;
  return has_curve_function_list() ? 1 : 0;
}

int ZRV2_g_node::is_pre_resolve_candidate(ZRV2_flag& star_ends) {
  if (!star_ends.is_marked(this)) return 0;
  if (!is_point_line_or_circle_kind(kind())) return 0;
  return is_pre_resolve_excluded() == 0 ? 1 : 0;
}

// Answers by measurement when both nodes lead to fixed geometry through identities, otherwise from
// the classes or an existing constraint. The found output stays null for a measured or class-based
// answer, so a caller may read a constraint from it only after testing it.
int ZRV2_g_node::holds_relation(ZRV2_g_node* b, int relation, ZRV2_d_node** found) {
  if (found != nullptr) *found = nullptr;
  if (b == nullptr) return 0;
  ZRV2_g_node* const a_fixed = find_fixed_through_identities(nullptr, nullptr);
  ZRV2_g_node* const b_fixed = b->find_fixed_through_identities(nullptr, nullptr);
  // A fixed node of an internal kind does not count as measurable, which sends the pair back to
  // the class and constraint tests.
  const bool both = a_fixed != nullptr && b_fixed != nullptr && !zrv2_is_internal_kind(a_fixed->kind()) &&
                    !zrv2_is_internal_kind(b_fixed->kind());
  const double lin = zrv2_linear_resolution(context);
  const double ang = zrv2_angular_resolution(context);
  switch (relation) {
    case CONCENTRIC:
      if (both) {
        ZRV2_geometry* const ga = a_fixed->geometry_object();
        ZRV2_geometry* const gb = b_fixed->geometry_object();
        return ga != nullptr && gb != nullptr && ga->reference_points_coincide(gb, lin) ? 1 : 0;
      }
      return same_location_class(b);
    case PARALLEL:
      // The absolute value makes the sense of the directions irrelevant: (1,0) and (-1,0) have
      // cross product 0 and count as parallel. The measured answer is final here, with no second
      // try through the classes.
      if (both) return std::fabs(ZRV2_vector_2d::cross(direction_of(a_fixed), direction_of(b_fixed))) < ang ? 1 : 0;
      return same_direction_class(b);
    case PERPENDICULAR:
      if (both) return std::fabs(ZRV2_vector_2d::dot(direction_of(a_fixed), direction_of(b_fixed))) < ang ? 1 : 0;
      return opposite_direction_class(b);
    case COINCIDENT:
      // Unlike the measured tests above, a failed measurement does not settle the matter here; the
      // search for a constraint still follows, as it does for TANGENT.
      if (both && a_fixed->is_coincident_geometry(b_fixed) != 0) return 1;
      return find_coincident_constraint(b, found, nullptr) != 0 ? 1 : 0;
    case TANGENT: {
      // Two fixed geometries that already touch need no constraint to say so.
      if (both && zrv2_geometries_touch(a_fixed->geometry_object(), b_fixed->geometry_object(), lin)) return 1;
      ZRV2_h_node* link = nullptr;
      if (zrv2_find_tangent_in_class(this, b, &link, nullptr) == 0) return 0;
      if (found != nullptr) *found = constraint_of(link);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- helpers ----

bool zrv2_pre_resolve_order(ZRV2_g_node* q, ZRV2_g_node* s) {
  // 1. Nodes the skeleton walk reached come last.
  if (q->order_number != s->order_number) return s->order_number == kSkeletonOrderWord;
  // 2-3. Fewer other constraints first, then by PATTERN constraints.
  int q_all = 0;
  int q_pattern = 0;
  int s_all = 0;
  int s_pattern = 0;
  count_links(q, &q_all, &q_pattern);
  count_links(s, &s_all, &s_pattern);
  // A node with 3 links, one of them PATTERN, counts 2 and goes before one with 4 links and one
  // PATTERN, which counts 3.
  if (q_all - q_pattern != s_all - s_pattern) return q_all - q_pattern < s_all - s_pattern;
  // One and two PATTERN links are ranked against the general rule: two go before one. Other
  // unequal counts are taken in rising order, so 0 goes before 1 and 2 before 3.
  if (q_pattern == 1 && s_pattern == 2) return false;
  if (q_pattern == 2 && s_pattern == 1) return true;
  if (q_pattern != s_pattern) return q_pattern < s_pattern;
  // 4-5. By position.
  const double lin = zrv2_linear_resolution(q->context);
  const ZRV2_vector_2d pq = point_of(q);
  const ZRV2_vector_2d ps = point_of(s);
  // The larger x goes first: with q at x = 5 and s at x = 3, q wins. Only when the two lie within
  // the linear resolution does y decide, again with the larger first.
  if (std::fabs(pq.x - ps.x) > lin) return ps.x < pq.x;
  // Two nodes at the same position get true in both directions, so this is not the strict ordering
  // that std::sort demands.
  return std::fabs(pq.y - ps.y) <= lin || ps.y < pq.y;
}

void zrv2_geometry_pair(ZRV2_d_node* d, ZRV2_g_node* node, ZRV2_g_node** a, ZRV2_g_node** b) {
  *a = nullptr;
  *b = nullptr;
  if (d == nullptr) return;
  // The second end of a spoke is the star node and not a geometry, so the pair is formed from the
  // given node and its counterpart in the star. For a plain constraint the given node plays no
  // part.
  if (d->as_star_d_node() != nullptr) {
    *a = node;
    *b = d->get_star_other_end(node);
    return;
  }
  *a = d->first_end_node();
  *b = d->second_end_node();
}

bool zrv2_same_geometry_pair(ZRV2_d_node* d, ZRV2_d_node* e, ZRV2_g_node* node) {
  ZRV2_g_node* a1 = nullptr;
  ZRV2_g_node* b1 = nullptr;
  ZRV2_g_node* a2 = nullptr;
  ZRV2_g_node* b2 = nullptr;
  zrv2_geometry_pair(d, node, &a1, &b1);
  zrv2_geometry_pair(e, node, &a2, &b2);
  // An end that is missing never matches, so two incomplete constraints do not pass for the same
  // pair. The order of the ends does not matter.
  if (a1 == nullptr || b1 == nullptr || a2 == nullptr || b2 == nullptr) return false;
  return (a1 == a2 && b1 == b2) || (a1 == b2 && b1 == a2);
}

// Tells how far, and in which direction, the spoke carries g to its image. A symmetry gives 0
// whichever way it is read, a relative transform 1 from first to second end and -1 back, and a
// pattern the value between its instances cut to a whole number. Ends are matched by identity
// class, so a node coincident with the real end serves as well.
int zrv2_spoke_instance_step(ZRV2_d_node* spoke, ZRV2_g_node* g, ZRV2_g_node* image) {
  if (spoke == nullptr) return kNoInstanceStep;
  if (spoke->kind == SYMMETRY) return 0;
  ZRV2_g_node* const first = spoke->get_star_first_end();
  ZRV2_g_node* const second = spoke->get_star_second_end();
  const bool forward = same_class_or_node(g, first) && same_class_or_node(image, second);
  const bool backward = same_class_or_node(g, second) && same_class_or_node(image, first);
  if (spoke->kind == EQUAL_RELATIVE_TRANSFORM_END) return forward ? 1 : (backward ? -1 : kNoInstanceStep);
  if (forward) return static_cast<int>(spoke->pattern_value_between(first, second));
  if (backward) return static_cast<int>(spoke->pattern_value_between(second, first));
  return kNoInstanceStep;
}

// Finds out whether a constraint between a and b merely repeats one that their images already
// satisfy. If one centre carries lines A and B by the same step to A' and B', and A' is parallel
// to B', then A parallel to B adds nothing and can be released.
bool zrv2_is_star_image(ZRV2_h_node* link) {
  ZRV2_d_node* const c = constraint_of(link);
  if (c == nullptr || link->partner == nullptr) return false;
  if (!link->is_active() || !link->partner->is_active() || c->test_flag(ZRV2_d_node::kHeld)) return false;
  ZRV2_g_node* const a = link->owner_node();
  ZRV2_g_node* const b = link->partner->owner_node();
  if (a == nullptr || b == nullptr || same_identity_class(a, b)) return false;
  bool holds = false;
  for_all_links(a->end_links, [&](ZRV2_h_node* la) {
    ZRV2_d_node* const sa = constraint_of(la);
    // The walk cannot be left from inside the lambda, so once holds is set the remaining links are
    // passed over here.
    if (holds || sa == nullptr || !is_star_image_kind(sa->kind) || sa->as_star_d_node() == nullptr) return;
    ZRV2_g_node* const centre = sa->get_star_third_end();
    ZRV2_g_node* const a_image = sa->get_star_other_end(a);
    if (centre == nullptr || a_image == nullptr) return;
    const int step_a = zrv2_spoke_instance_step(sa, a, a_image);
    for_all_links(b->end_links, [&](ZRV2_h_node* lb) {
      ZRV2_d_node* const sb = constraint_of(lb);
      if (holds || sb == nullptr || !is_star_image_kind(sb->kind) || sb->as_star_d_node() == nullptr) return;
      if (sb->get_star_third_end() != centre) return;
      ZRV2_g_node* const b_image = sb->get_star_other_end(b);
      // Unequal steps would mean that a and b were moved by different transforms, and the relation
      // between the images would then say nothing about a and b.
      if (b_image == nullptr || zrv2_spoke_instance_step(sb, b, b_image) != step_a) return;
      ZRV2_d_node* found = nullptr;
      if (a_image->holds_relation(b_image, c->kind, &found) == 0) return;
      // Where the relation rests on a constraint, that one must pick the same solution as c. A
      // measured or class-based relation brings no constraint and passes.
      if (found != nullptr && !zrv2_same_solution_choice(found, c)) return;
      holds = true;
    });
  });
  return holds;
}

// ---- the pass ----

void ZRV2_idimension_system::mark_star_ends(ZRV2_flag& star_ends, int level_2) {
  if (kit_made_list == nullptr || kit_made_list->head == nullptr) return;
  ZRV2_stack<ZRV2_d_node> stars;
  ZRV2_node* member = kit_made_list->head;
  do {
    ZRV2_d_node* const d = member->as_d_node();
    if (d != nullptr && d->is_star_spoke_kind(level_2) != 0) stars.push(d);
    // The loop ends on null as well as on the head, so it copes with a ring and with an open
    // chain.
    member = member->next;
  } while (member != nullptr && member != kit_made_list->head);
  for (std::size_t i = stars.count(); i-- > 0;) {
    ZRV2_g_node* const g = stars.at(i)->first_end_node();
    // Pattern and relative-transform nodes are the centres of stars, not geometry that can be
    // placed.
    if (g == nullptr || g->as_pattern_node() != nullptr || g->as_relative_transform_node() != nullptr) continue;
    if (star_ends.is_marked(g)) continue;
    ZRV2_stack<ZRV2_g_node> cluster;
    zrv2_collect_identity_cluster_all(g, cluster);
    // The count is fixed before the loop because centre points are appended to the same stack.
    // They get marked below, but the search does not spread further from them.
    const std::size_t members = cluster.count();
    for (std::size_t j = 0; j < members; ++j) {
      ZRV2_g_node* const n = cluster.at(j);
      if (n->kind() != kGKindCircle && n->kind() != kGKindFixedRadiusCircle) continue;
      for_all_links(n->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const c = constraint_of(link);
        ZRV2_g_node* const far = far_node(link);
        if (c != nullptr && c->kind == CONCENTRIC && far != nullptr && far->kind() == kGKindPoint) cluster.push(far);
      });
    }
    for (std::size_t j = 0; j < cluster.count(); ++j)
      if (!star_ends.is_marked(cluster.at(j))) star_ends.mark(cluster.at(j));
  }
}

// Marks the nodes reachable through skeleton constraints, crossing identity clusters on the way. A
// zero from a deeper call stops the loops at every level above, so an exhausted budget ends the
// whole walk.
int ZRV2_idimension_system::walk_skeleton(ZRV2_g_node* node, ZRV2_d_node* came_by) {
  if (node == nullptr) return 1;
  // Each level holds its share until it returns, so the budget bounds the depth of the recursion
  // and not the number of nodes visited.
  take_budget(kSkeletonWalkCost);
  int ok = budget_spent() ? 0 : 1;
  if (ok != 0 && node->order_number != kSkeletonOrderWord) {
    // The order number serves twice: here it stops a second visit and so ends cycles, and later it
    // puts the node at the back of the queue.
    node->order_number = kSkeletonOrderWord;
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_collect_cluster_constraints(node, links);
    for (std::size_t i = links.count(); ok != 0 && i-- > 0;) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d == came_by || d->is_skeleton_constraint() == 0) continue;
      if (walk_skeleton(far_node(link), d) == 0) ok = 0;
    }
  }
  // Given back without clearing the overflow flag: an exhausted walk stays reported.
  recursion_budget += kSkeletonWalkCost;
  return ok;
}

// Only decides and changes nothing in the model. The release stack may already hold constraints
// when the answer is 0, so it may be used only after a 1.
int ZRV2_idimension_system::select_star_determination(ZRV2_g_node* node, ZRV2_d_node** d_out, ZRV2_d_node** e_out,
                                                      ZRV2_stack<ZRV2_d_node>& release, int level_2) {
  *d_out = nullptr;
  *e_out = nullptr;
  if (node == nullptr) return 0;
  // 1. Skeleton constraints and the others, in list order.
  std::vector<ZRV2_h_node*> skeleton;
  // Skeleton entries are kept as links because the image test needs both ends of the link; for the
  // others the constraint is enough.
  std::vector<ZRV2_d_node*> others;
  for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    if (c == nullptr) return;
    if (c->is_skeleton_constraint() != 0) skeleton.push_back(link);
    else others.push_back(c);
  });
  // 2. The determining constraints by kind.
  const std::size_t k = others.size();
  ZRV2_d_node* d = nullptr;
  ZRV2_d_node* e = nullptr;
  const auto usable = [&](ZRV2_d_node* c) { return c->is_usable_star_spoke(level_2) != 0; };
  switch (node->kind()) {
    case kGKindPoint:
      // Exactly one constraint outside the skeleton is allowed. A second one would be an extra
      // condition that resolving the point directly would ignore.
      if (k == 1 && (usable(others[0]) || others[0]->kind == CONCENTRIC || is_identity(others[0]))) d = others[0];
      break;
    case kGKindLine:
      if (k == 1 && (usable(others[0]) || is_identity(others[0]))) {
        d = others[0];
      } else if (k == 2) {
        // The two constraints may come in either order, so both role assignments are tried: first
        // others[0] as x with others[1] as y, then the reverse.
        for (int i = 0; i < 2 && d == nullptr; ++i) {
          ZRV2_d_node* const x = others[i];
          ZRV2_d_node* const y = others[1 - i];
          if ((x->kind == PATTERN || is_identity(x)) && y->kind == PARALLEL && zrv2_same_geometry_pair(x, y, node)) {
            d = x;
            e = y;
          }
        }
      }
      break;
    case kGKindCircle:
      if (k == 1 && is_identity(others[0])) {
        d = others[0];
      } else if (k == 2) {
        for (int i = 0; i < 2 && d == nullptr; ++i) {
          ZRV2_d_node* const x = others[i];
          ZRV2_d_node* const y = others[1 - i];
          // The spoke must be joined by an EQUAL_RADIUS between the same two circles, so that both
          // constraints lead to one partner.
          if (usable(x) && y->kind == EQUAL_RADIUS && zrv2_same_geometry_pair(x, y, node)) {
            d = x;
            e = y;
          }
        }
      }
      break;
    default:
      break;
  }
  if (d == nullptr) return 0;
  // 3. The skeleton constraints: a PARALLEL partner of D, else star images to release.
  for (ZRV2_h_node* link : skeleton) {
    ZRV2_d_node* const c = constraint_of(link);
    // Only the first PARALLEL that joins the same pair is taken as the second determining
    // constraint. Any further one has to pass the image test below like the rest.
    if (e == nullptr && c->kind == PARALLEL && (d->kind == PATTERN || d->kind == COINCIDENT) &&
        zrv2_same_geometry_pair(d, c, node)) {
      e = c;
      continue;
    }
    release.push(c);
    // A single skeleton constraint that no star image accounts for rejects the node, since
    // releasing it would lose a real condition.
    if (!zrv2_is_star_image(link)) return 0;
  }
  *d_out = d;
  *e_out = e;
  return 1;
}

// Applies the selection to the node. A zero means that nothing was touched; after a 1 the partners
// are the geometries whose links were switched off, and either may still be null.
int ZRV2_idimension_system::pre_resolve(ZRV2_g_node* node, ZRV2_g_node** first_partner, ZRV2_g_node** second_partner,
                                        int level_2) {
  *first_partner = nullptr;
  *second_partner = nullptr;
  ZRV2_d_node* d = nullptr;
  ZRV2_d_node* e = nullptr;
  ZRV2_stack<ZRV2_d_node> release;
  // 1.
  if (select_star_determination(node, &d, &e, release, level_2) == 0) return 0;
  // 2-3.
  for (std::size_t i = release.count(); i-- > 0;) release.at(i)->release_with_status(PRUNED);
  node->resolve_directly();
  // 4.
  d->unlink_end(node, first_partner);
  // 5. A line placed by a linear pattern or an identity keeps its direction through a PARALLEL.
  if (node->kind() == kGKindLine) {
    // The centre kind matters because a linear pattern only shifts its instances, so the line and
    // its image stay parallel.
    ZRV2_g_node* const centre = d->get_star_third_end();
    const bool linear = centre != nullptr && centre->kind() == kGKindLinearPattern;
    if ((linear || is_identity(d)) && e == nullptr && *first_partner != nullptr) {
      // The new PARALLEL does not stay open: the step below consumes it at once, just like one
      // found by the selection.
      e = node->add_constraint(PARALLEL, *first_partner, nullptr, nullptr, nullptr);
      d->star_reduce_once();
    }
  }
  // 6.
  if (e != nullptr) e->unlink_end(node, second_partner);
  return 1;
}

void ZRV2_idimension_system::pre_resolve_stars() {
  ZRV2_manager_globals* const ctx = context();
  const int level_2 = is_level_2(ctx) ? 1 : 0;
  // 1.
  if (!((level_2 != 0 && (counts.patterned != 0 || counts.symmetrics != 0)) || counts.equal_relative_transforms != 0))
    return;
  // 2. Fresh geometry classes.
  int first = 0;
  int second = 0;
  int third = 0;
  // The identity, direction and location tests used further on compare these classes, so they must
  // be numbered before the ends are marked.
  number_geometry_classes(0, &first, &second, &third);
  // 3.
  std::uint32_t* const pool = ctx != nullptr ? &ctx->flag_pool : nullptr;
  ZRV2_auto_reset_flag star_ends(pool);
  mark_star_ends(star_ends, level_2);
  // 4.
  ZRV2_auto_reset_flag queued(pool);
  std::vector<ZRV2_g_node*> candidates;
  std::vector<ZRV2_g_node*> rest;
  unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    zrv2_note_flag_clear(g, ZRV2_g_node::kResolvedDirectly);
    // Cleared on every unknown node, candidate or not, so that a result from an earlier run does
    // not linger.
    g->flags &= ~ZRV2_g_node::kResolvedDirectly;
    if (g->is_pre_resolve_candidate(star_ends) != 0) {
      candidates.push_back(g);
      queued.mark(g);
    } else {
      rest.push_back(g);
    }
  });
  // 5. Skeleton walks, then the work queue in pre-resolve order (insertion keeps equal nodes in
  // their list order).
  for (ZRV2_g_node* g : rest)
    if (walk_skeleton(g, nullptr) == 0) break;
  std::vector<ZRV2_g_node*> queue;
  queue.reserve(candidates.size());
  for (ZRV2_g_node* g : candidates) {
    auto at = queue.begin();
    while (at != queue.end() && !zrv2_pre_resolve_order(g, *at)) ++at;
    queue.insert(at, g);
  }
  // The order numbers were needed only for the sort above; from here on the queue itself holds the
  // order.
  unknown_list.clear_order_numbers_deep();
  // 6.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // Taken by index because push_back below can move the vector's storage while the loop is still
    // running.
    ZRV2_g_node* const n = queue[i];
    // The mark means waiting in the queue. Clearing it on removal lets a node that fails now
    // return later, when a neighbour's resolution has taken one of its constraints away.
    queued.clear_mark(n);
    ZRV2_g_node* partners[2] = {nullptr, nullptr};
    if (pre_resolve(n, &partners[0], &partners[1], level_2) == 0) continue;
    for (ZRV2_g_node* p : partners) {
      // Both partners can be the same geometry, as when a PATTERN and a PARALLEL join one pair of
      // lines; the mark set for the first keeps the second from being queued again.
      if (p == nullptr || queued.is_marked(p) || !star_ends.is_marked(p)) continue;
      if (!is_point_line_or_circle_kind(p->kind()) || p->is_pre_resolve_excluded() != 0) continue;
      queue.push_back(p);
      queued.mark(p);
    }
  }
  // 7.
  unknown_list.clear_class_numbers(1);
  // Nodes may have left the unknown list during the pass, so the class numbers are cleared in the
  // resolved list as well.
  resolved_list.clear_class_numbers(1);
}
