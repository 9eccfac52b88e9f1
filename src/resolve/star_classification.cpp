// Collectors and class mappings of the star and support methods: the star-pair links of a method-6
// node, the star neighbourhood of a support node, the mapping of classes through symmetry axes and
// stars, anchored points, linked groups and the constraints that cross a mirror pair.

#include "resolve/star_classification.h"

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// The node a visit mark stands on for a star: the star node, or the spoke itself while the star
// node is not known.
ZRV2_node* star_key(ZRV2_d_node* d) {
  // Spokes that name the same star share one key, so crossing by one of them marks the star
  // crossed for the others.
  ZRV2_g_node* const star = d->get_star_node();
  return star != nullptr ? static_cast<ZRV2_node*>(star) : static_cast<ZRV2_node*>(d);
}

bool positive_class_shared(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }

// Freedoms left after the attached radius and help nodes; 0 when negative.
int open_freedoms_of(ZRV2_g_node* g) {
  const int n = g->freedom_count - g->count_attached_dofs();
  return n > 0 ? n : 0;
}

// Anchored-point search: from x over the identity links (whatever their state) whose partner link is
// active, through points only, for a fixed or frozen point. Each point is visited once, so the search
// is linear in the links also through a dense set of coincident points or a cycle of identity links;
// a walk over every simple path would be exponential there, and a recursion as deep as the chain.
// Without a free mark bit nothing can be told apart: not anchored.
int anchored_point(ZRV2_g_node* x, ZRV2_d_node* ignored) {
  if (x == nullptr || x->kind() != kGKindPoint) return 0;
  if (x->fixity == kFixityFixed || x->fixity == kFixityFrozen) return 1;
  ZRV2_auto_reset_flag seen(pool_of(x));
  if (!usable(seen)) return 0;
  ZRV2_stack<ZRV2_g_node> work;
  seen.mark(x);
  work.push(x);
  int found = 0;
  while (found == 0 && work.count() != 0) {
    ZRV2_g_node* const y = work.pop();
    for_all_links(y->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (found != 0 || d == nullptr || d == ignored || !is_identity(d)) return;
      if (link->partner == nullptr || !link->partner->is_active()) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || far->kind() != kGKindPoint || seen.is_marked(far)) return;
      if (far->fixity == kFixityFixed || far->fixity == kFixityFrozen) {
        found = 1;
        return;
      }
      // Marked on push rather than on pop, so a point reachable over several links enters the
      // stack once.
      seen.mark(far);
      work.push(far);
    });
  }
  return found;
}

}  // namespace

// ---- Mirror-star links and filters ----

int zrv2_is_mirror_star_link(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  if (d->kind == SYMMETRY) return 1;
  // A PATTERN counts only with both a first end and an opposite end; a third end of
  // circular-pattern kind rules it out, while an absent third end does not.
  if (d->kind != PATTERN) return 0;
  ZRV2_g_node* const first = d->get_star_first_end();
  if (first == nullptr || d->get_star_other_end(first) == nullptr) return 0;
  ZRV2_g_node* const third = d->get_star_third_end();
  return third != nullptr && third->kind() == kGKindCircularPattern ? 0 : 1;
}

// The three filters accept mirror-star links alike and differ only in the relation bit: 1 for this
// one, 0 for lines and 2 for the others.
int zrv2_support_filter_point(ZRV2_d_node* d) {
  return zrv2_is_mirror_star_link(d) != 0 || zrv2_has_relation_bit(d, 1) ? 1 : 0;
}
int zrv2_support_filter_line(ZRV2_d_node* d) {
  return zrv2_is_mirror_star_link(d) != 0 || zrv2_has_relation_bit(d, 0) ? 1 : 0;
}
int zrv2_support_filter_other(ZRV2_d_node* d) {
  return zrv2_is_mirror_star_link(d) != 0 || zrv2_has_relation_bit(d, 2) ? 1 : 0;
}

// For 0, 1 and 3 the answers are 1, 2 and 0, the same bit numbers the filters above test; other
// input gives 7, which none of them tests.
int zrv2_support_relation_bit(int s) {
  switch (s) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 3:
      return 0;
    default:
      return 7;
  }
}

int zrv2_support_share_index(int s) {
  switch (s) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 3:
      return 3;
    default:
      return s;
  }
}

// ---- A1, A2: collectors ----

void ZRV2_g_node::collect_star_pair_links(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_d_node** symmetry,
                                          int include_equal_radius) {
  if (symmetry != nullptr) *symmetry = nullptr;
  ZRV2_g_node* partner = nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (d->kind == SYMMETRY) {
      // The SYMMETRY link is reported through the output instead of being stacked; with several,
      // the last one walked sets both partner and output.
      partner = link->star_partner();
      if (symmetry != nullptr) *symmetry = d;
      return;
    }
    if (d->kind == EQUAL_RADIUS && include_equal_radius == 0) return;
    stack.push(link);
  });
  if (partner == nullptr) return;
  for_active_links(partner->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind == SYMMETRY) return;
    if (d->kind == EQUAL_RADIUS && include_equal_radius == 0) return;
    // A constraint joining the two nodes is left to the first walk, otherwise it would be stacked
    // from both sides.
    if (far_node(link) == this) return;
    stack.push(link);
  });
}

// Spreads from this node over mirror stars: the links at each node's relation boundary are sorted
// into plain and star links, then the far side of each star not yet crossed joins the work list.
// Either output may be null, which drops those links without changing the path taken.
void ZRV2_g_node::collect_star_neighbourhood(ZRV2_stack<ZRV2_h_node>* plain, ZRV2_stack<ZRV2_h_node>* stars,
                                             int relation_bit, int end_class_index) {
  if (context == nullptr) return;
  ZRV2_auto_reset_flag crossed(pool_of(this));
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_h_node> boundary;
  ZRV2_stack<ZRV2_g_node> reached;
  work.push(this);
  ZRV2_g_node* x = nullptr;
  while (work.pop(&x)) {
    boundary.clear();
    x->collect_relation_boundary(relation_bit, boundary);
    for (std::size_t i = 0; i < boundary.count(); ++i) {
      ZRV2_h_node* const link = boundary.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->kind == EQUAL_RADIUS || d->ends_share_class(end_class_index) != 0) continue;
      if (zrv2_is_mirror_star_link(d) != 0) {
        // No star is marked in this pass, so two links of one star met at the same node are both
        // collected; a star crossed from an earlier node is not collected again.
        if (!crossed.is_marked(star_key(d)) && stars != nullptr) stars->push(link);
        continue;
      }
      if (plain != nullptr) plain->push(link);
    }
    reached.clear();
    for (std::size_t i = 0; i < boundary.count(); ++i) {
      ZRV2_h_node* const link = boundary.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || zrv2_is_mirror_star_link(d) == 0 || crossed.is_marked(star_key(d))) continue;
      // One crossing per key also ends the traversal when stars form a cycle.
      crossed.mark(star_key(d));
      ZRV2_g_node* const next = link->star_partner();
      if (next != nullptr) reached.push(next);
    }
    // Two reversals keep the order: nodes reached as a, then b, go into work as b, a, and a is
    // popped first.
    ZRV2_g_node* next = nullptr;
    while (reached.pop(&next)) work.push(next);
  }
}

// ---- B1-B6: class mappings ----

std::int32_t ZRV2_g_node::mirrored_location_class(std::int32_t v) {
  if (v == 0) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(this, AXIS_SYMMETRY, links);
  ZRV2_h_node* link = nullptr;
  while (links.pop(&link)) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const e1 = d->get_star_first_end();
    ZRV2_g_node* const e2 = d->get_star_second_end();
    if (e1 == nullptr || e2 == nullptr) continue;
    // The mapping works both ways: with end classes 5 and 8, 5 gives 8 and 8 gives 5, while 3 goes
    // on to the next link.
    if (v == e1->location_class) return e2->location_class;
    if (v == e2->location_class) return e1->location_class;
  }
  // A point on the axis is its own mirror image.
  links.clear();
  zrv2_collect_active_constraints_of_kind(this, COINCIDENT, links);
  while (links.pop(&link)) {
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->location_class == v) return v;
  }
  return 0;
}

std::int32_t ZRV2_g_node::mirrored_direction_class(std::int32_t v) {
  if (v == 0) return 0;
  const std::int32_t b = direction_class;
  if (v == b || v == -b) return v;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(this, AXIS_SYMMETRY, links);
  ZRV2_h_node* link = nullptr;
  while (links.pop(&link)) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const first = d->get_star_first_end();
    ZRV2_g_node* const second = d->get_star_second_end();
    if (first == nullptr || second == nullptr) continue;
    const std::int32_t e1 = first->direction_class;
    const std::int32_t e2 = second->direction_class;
    // Classes are signed, so the sense is carried across: with e1 = 4 and e2 = -7, v = -4 misses
    // the first test, matches -e1 and answers 7.
    if (v == e1) return e2;
    if (v == -e1) return -e2;
    if (v == e2) return e1;
    if (v == -e2) return -e1;
  }
  return 0;
}

// Called on the geometry with the axis as argument, while the two mapping methods run on the axis:
// a line maps its direction, a kind with a centre its location, and others answer 0.
std::int32_t ZRV2_g_node::mirrored_defining_class(ZRV2_g_node* axis) {
  if (axis == nullptr) return 0;
  if (kind() == kGKindLine) return axis->mirrored_direction_class(direction_class);
  if (zrv2_has_centre_kind(this)) return axis->mirrored_location_class(location_class);
  return 0;
}

int ZRV2_g_node::mirror_classes_match(ZRV2_g_node* other, ZRV2_g_node* axis, int use_mirror) {
  if (other == nullptr) return 0;
  if (use_mirror == 0) return same_defining_class(other) != 0 ? 1 : 0;
  ZRV2_geometry* const g = geometry_object();
  ZRV2_geometry* const h = other->geometry_object();
  if (g == nullptr || h == nullptr || g->reference_kind() != h->reference_kind()) return 0;
  if (other->mirrors_through(this, axis) != 0) return 1;
  return mirrored_defining_class(axis) == other->defining_class() ? 1 : 0;
}

// Pops the stars newest first, feeding each image class into the next mirror. The stack is empty
// on return either way: popped to the end on success, cleared once a class has no image.
std::int32_t ZRV2_g_node::defining_class_through_stars(ZRV2_stack<ZRV2_h_node>& stars) {
  const bool line = kind() == kGKindLine;
  std::int32_t c = line ? direction_class : location_class;
  ZRV2_h_node* link = nullptr;
  while (stars.pop(&link)) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const axis = d != nullptr ? d->get_star_third_end() : nullptr;
    c = axis == nullptr ? 0 : (line ? axis->mirrored_direction_class(c) : axis->mirrored_location_class(c));
    if (c == 0) {
      stars.clear();
      return 0;
    }
  }
  return c;
}

// Follows the same order as defining_class_through_stars, as index 0 is the newest entry, but
// traces a node instead of a class and leaves the stack as it was.
ZRV2_g_node* zrv2_image_through_stars(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& stars) {
  ZRV2_g_node* x = node;
  for (std::size_t i = 0; x != nullptr && i < stars.count(); ++i) {
    ZRV2_h_node* const link = stars.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const axis = d != nullptr ? d->get_star_third_end() : nullptr;
    if (axis == nullptr) return nullptr;
    if (d->kind == SYMMETRY) {
      x = zrv2_find_mirror_image(x, axis, 0, nullptr);
    } else if (d->kind == PATTERN) {
      ZRV2_g_node* pattern = axis->as_pattern_node();
      if (pattern == nullptr) pattern = axis;
      const double value = d->pattern_value_between(link->owner_node(), link->star_partner());
      ZRV2_g_node* const next = zrv2_find_reference_node(x, pattern, value);
      // With no reference node at that pattern value the node stands for its own image, but only
      // if it lies on the pattern axis.
      if (next != nullptr) x = next;
      else if (x->lies_on_pattern_axis(pattern) == 0) return nullptr;
    } else {
      return nullptr;
    }
  }
  return x;
}

// ---- C1-C3: anchors and linked groups ----

int ZRV2_g_node::is_anchored_point(ZRV2_h_node* ignored) {
  return anchored_point(this, constraint_of(ignored));
}

// The flag belongs to the caller: marks set beforehand act as walls the search does not pass, and
// marks on the collected nodes remain for the caller to test and clear.
void ZRV2_g_node::collect_linked_group(ZRV2_flag& flag, ZRV2_stack<ZRV2_g_node>& stack) {
  // Depth first in link order, as a recursion over the links would go, but on a work stack of our
  // own: a long chain of rigid links costs no call depth. A node is marked when it is collected.
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_g_node> partners;
  work.push(this);
  while (work.count() != 0) {
    ZRV2_g_node* const x = work.pop();
    // A node can be stacked by several neighbours before it is popped, so it is tested again here.
    if (flag.is_marked(x)) continue;
    flag.mark(x);
    stack.push(x);
    // A fixed node that is not internal joins the group but ends its branch.
    if (!zrv2_is_internal_kind(x->kind()) && x->is_fixed()) continue;
    partners.clear();
    for_all_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->has_link_flag() == 0) return;
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && !flag.is_marked(far)) partners.push(far);
    });
    // Pushed in reverse, so the partner of the first link is popped next.
    for (std::size_t i = partners.count(); i-- > 0;) work.push(partners.at(i));
  }
}

// Collects the constraints running from the group of partner_1 to far nodes whose mirror image
// through axis lies in the group of partner_2. The answer is separate from the output: 1 when a
// fixed or frozen node was found on both sides, whatever out holds.
int zrv2_mirror_cross_constraints(ZRV2_g_node* owner_1, ZRV2_g_node* owner_2, ZRV2_g_node* partner_1,
                                  ZRV2_g_node* partner_2, ZRV2_stack<ZRV2_d_node>& out, ZRV2_g_node* axis) {
  if (owner_1 == nullptr || owner_2 == nullptr || partner_1 == nullptr || partner_2 == nullptr ||
      owner_1->context == nullptr)
    return 0;
  ZRV2_auto_flag f1(pool_of(owner_1));
  ZRV2_auto_flag f2(pool_of(owner_1));
  // Each owner is marked to keep its group from growing through it; the mark goes before the tests
  // below, as an owner is not a member.
  f1.mark(owner_1);
  f2.mark(owner_2);
  ZRV2_stack<ZRV2_g_node> g1;
  ZRV2_stack<ZRV2_g_node> g2;
  partner_1->collect_linked_group(f1, g1);
  partner_2->collect_linked_group(f2, g2);
  f1.clear_mark(owner_1);
  f2.clear_mark(owner_2);
  // A circle with exactly 3 open freedoms narrows its side to nodes sharing its identity class.
  const bool c1 = partner_1->kind() == kGKindCircle && open_freedoms_of(partner_1) == 3;
  const bool c2 = partner_2->kind() == kGKindCircle && open_freedoms_of(partner_2) == 3;
  bool a1 = false;
  for (std::size_t i = 0; i < g1.count(); ++i) {
    ZRV2_g_node* const x = g1.at(i);
    if (!c1 || positive_class_shared(x, partner_1)) {
      if (x->is_fixed_or_frozen() != 0) a1 = true;
      for_active_links(x->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr || d->is_angular() != 0) return;
        ZRV2_g_node* const y = zrv2_find_mirror_image(far_node(link), axis, 0, nullptr);
        // The f2 marks serve as the membership test for the second group, so they must last until
        // this whole loop is done.
        if (y == nullptr || y->status == RESOLVED || !f2.is_marked(y)) return;
        if (c2 && !positive_class_shared(y, partner_2)) return;
        out.push(d);
      });
    }
    f1.clear_mark(x);
  }
  bool a2 = false;
  for (std::size_t i = 0; i < g2.count(); ++i) {
    ZRV2_g_node* const x = g2.at(i);
    if (x->is_fixed_or_frozen() != 0) a2 = true;
    f2.clear_mark(x);
  }
  return a1 && a2 ? 1 : 0;
}

// collect_linked_group follows a constraint only when this flag is set.
int ZRV2_d_node::has_link_flag() const { return test_flag(kRigidLink) ? 1 : 0; }
