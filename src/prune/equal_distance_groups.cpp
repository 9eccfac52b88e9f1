// Equal-distance groups that force geometries onto one another: two lines at one distance on one
// side of a fixed line, two points at equal distances on the same sides of two lines, and the
// midpoints of one point pair reached from two lines equidistant from a third. Each such pair gets
// an internal IDENTICAL; nothing is pruned here.

#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_groups.h"
#include "prune/over_definition_rules.h"
#include "resolve/configuration_queries.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// For two non-null nodes this is the exact opposite of share_class, but with a null both answer
// false, so one cannot simply replace the other's negation. A class number of zero or below means
// no class: such a node counts as distinct from every non-null node, itself included.
bool distinct(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && (x->identity_class <= 0 || x->identity_class != y->identity_class);
}
bool share_class(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && x->identity_class > 0 && x->identity_class == y->identity_class;
}
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

ZRV2_g_node* first_end(ZRV2_d_node* d) { return d->first_link() != nullptr ? d->first_link()->owner_node() : nullptr; }
ZRV2_g_node* second_end(ZRV2_d_node* d) {
  return d->second_link() != nullptr ? d->second_link()->owner_node() : nullptr;
}
// Activity is read from the first link alone, which stands for the whole constraint.
bool active_member(ZRV2_d_node* d) {
  return d != nullptr && zrv2_is_equal_distance_member(d) && d->first_link() != nullptr && d->first_link()->is_active();
}
ZRV2_equal_size* group_of(ZRV2_d_node* d) {
  ZRV2_equal_d_node* const m = d != nullptr ? static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node()) : nullptr;
  return m != nullptr ? m->group() : nullptr;
}
// Group numbers: two members of one group carry the same number.
int group_number_of(ZRV2_d_node* d) {
  ZRV2_equal_size* const g = group_of(d);
  // Zero stands for having no group, so two constraints without a group would compare as equal. A
  // caller comparing numbers must know that it holds members.
  return g != nullptr ? g->group_number : 0;
}

// Every other member of d's group, in member-list order.
template <class F>
void for_each_other_member(ZRV2_d_node* d, F&& f) {
  ZRV2_equal_size* const group = group_of(d);
  if (group == nullptr) return;
  // The next link is fetched after f has run, so f must leave the current link in the group's
  // list. A return inside f ends the work on that one member and the walk goes on.
  for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
    ZRV2_d_node* const m = link->member();
    if (m != nullptr && m != d) f(m);
  }
}

// These three readers dereference the node without a test, so callers check has_geometry first.
V line_point_of(ZRV2_g_node* g) { return zrv2_config::line_pt(g->geometry_object()); }
V line_direction_of(ZRV2_g_node* g) { return zrv2_config::unit(zrv2_config::line_dir(g->geometry_object())); }
V point_of(ZRV2_g_node* g) { return zrv2_config::pos(g->geometry_object()); }

bool has_geometry(ZRV2_g_node* g) { return g != nullptr && g->geometry_object() != nullptr; }

ZRV2_d_node* add_identical(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(IDENTICAL, b, list, nullptr, nullptr);
}

}  // namespace

// The two per-end words are the side codes the owner gives the constraint's ends (a member takes them
// from its EQUAL_DISTANCE). The help points' no-wrap flags are not these words: for the point, line and
// circle ends of distances they are never set, so a rule reading them would never see a side.
int zrv2_d_node_has_help_parameter_data(ZRV2_d_node* d) { return zrv2_d_node_has_half_spaces(d); }

int zrv2_prune_equal_distances_from_fixed_line(ZRV2_h_node* link, ZRV2_d_node_list* internal) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const x = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const y = far_node(link);
  // The roles are tied to the ends of the link: its owner must be the line that can move and the
  // far end the fixed one. A member is therefore worth trying from both of its links.
  if (d == nullptr || !is_line(x) || x->fixity == kFixityFixed || !is_line(y) || y->fixity != kFixityFixed) return 0;
  if (!has_geometry(x) || !has_geometry(y)) return 0;
  int result = 0;
  for_each_other_member(d, [&](ZRV2_d_node* d2) {
    ZRV2_g_node* z = first_end(d2);
    ZRV2_g_node* rest = second_end(d2);
    if (!is_line(z) || !is_line(rest)) return;
    // A member may name its lines in either order; after the swap, z is the candidate for merging
    // and rest is the line shared with d.
    if (share_class(z, y)) std::swap(z, rest);
    if (!share_class(rest, y) || !distinct(z, x) || !has_geometry(z)) return;
    // The positions decide the side below just when neither member carries side codes of its own.
    if (zrv2_d_node_has_help_parameter_data(d) != 0 || zrv2_d_node_has_help_parameter_data(d2) != 0) return;
    using namespace zrv2_config;
    const V yp = line_point_of(y);
    const V u = line_direction_of(y);
    // Crossing with the unit direction of y gives a signed distance from y. With y along the x
    // axis, lines at height 5 and 5 give -5 * -5 = 25 and are joined, while heights 5 and -5 give
    // -25 and are left apart. The product is compared with the squared resolution because it is
    // itself a product of two lengths. That the distances are equal comes from the group, not from
    // these numbers.
    const double sx = cross(sub(line_point_of(x), yp), u);
    const double sz = cross(sub(line_point_of(z), yp), u);
    const double lin = linear_of(x);
    // Both on one side, neither on the fixed line.
    if (sx * sz >= lin * lin) {
      add_identical(x, z, internal);
      result = 1;
    }
  });
  return result;
}

int zrv2_prune_equal_distances_fixed_lines(ZRV2_d_node_list* internal) {
  if (internal == nullptr) return 0;
  int result = 0;
  // New IDENTICALs go into the very list being walked; if the walk reaches one, active_member
  // turns it away, as it is no equal-distance member.
  internal->for_each_flat([&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (!active_member(d)) return;
    if (zrv2_prune_equal_distances_from_fixed_line(d->first_link(), internal) != 0) result = 1;
    // The first call may have added a constraint, so the member's state is read again before its
    // other end is tried.
    if (active_member(d) && zrv2_prune_equal_distances_from_fixed_line(d->second_link(), internal) != 0) result = 1;
  });
  return result;
}

int zrv2_prune_equal_distances_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                         ZRV2_model_statistics* counts) {
  // The head must be known to be non-null here because the marking flag below is built from it.
  if (unknown == nullptr || internal == nullptr || counts == nullptr || unknown->head == nullptr) return 0;
  // The figure needs two members at one line and two midpoint stars, so smaller counts end the
  // search before any walk.
  if (counts->equal_distances < 2 || counts->midpoint_stars < 2) return 0;
  int result = 0;
  ZRV2_auto_reset_flag seen(static_cast<ZRV2_g_node*>(unknown->head));
  // The stacks are shared by all passes and cleared before each refill. The two lines, and the two
  // sets of stars, need separate stacks because the inner loops refill theirs while the outer ones
  // are still being read.
  ZRV2_stack<ZRV2_h_node> members, on_l1, on_l2, stars1, stars2;
  unknown->for_each_flat([&](ZRV2_g_node* k) {
    if (!is_line(k) || seen.is_marked(k)) return;
    // Marking the whole identity group means that lines already known to be one are handled once,
    // through whichever is met first.
    k->mark_identity_group(seen, nullptr, nullptr);
    members.clear();
    k->collect_equality_constraints(members);
    if (members.count() < 2) return;
    // With j running below i, each pair of members is taken once: three members give (2,1), (2,0)
    // and (1,0).
    for (std::size_t i = members.count(); i-- > 1;) {
      ZRV2_d_node* const d1 = constraint_of(members.at(i));
      ZRV2_g_node* const l1 = far_node(members.at(i));
      if (!zrv2_is_equal_distance_member(d1) || !is_line(l1)) continue;
      for (std::size_t j = i; j-- > 0;) {
        ZRV2_d_node* const d2 = constraint_of(members.at(j));
        ZRV2_g_node* const l2 = far_node(members.at(j));
        if (!zrv2_is_equal_distance_member(d2) || group_number_of(d2) != group_number_of(d1) || !is_line(l2) ||
            !distinct(l1, l2))
          continue;
        on_l1.clear();
        l1->collect_constraints_of_kind(COINCIDENT, on_l1);
        for (std::size_t a = 0; a < on_l1.count(); ++a) {
          ZRV2_g_node* const p1 = far_node(on_l1.at(a));
          if (!is_point(p1)) continue;
          stars1.clear();
          p1->collect_constraints_of_kind(MIDSTAR_CEN, stars1);
          for (std::size_t s = 0; s < stars1.count(); ++s) {
            ZRV2_g_node* const star = far_node(stars1.at(s));
            ZRV2_g_node* const ea = star != nullptr ? zrv2_star_first_end(star) : nullptr;
            ZRV2_g_node* const eb = star != nullptr ? zrv2_star_second_end(star) : nullptr;
            if (!is_point(ea) || !is_point(eb) || !distinct(ea, eb)) continue;
            // Both ends of the first star must be on k. The second star needs no such test, since
            // its ends are matched by class to these.
            if (ea->find_coincident_constraint(k, nullptr, nullptr) == 0 ||
                eb->find_coincident_constraint(k, nullptr, nullptr) == 0)
              continue;
            on_l2.clear();
            l2->collect_constraints_of_kind(COINCIDENT, on_l2);
            for (std::size_t b = 0; b < on_l2.count(); ++b) {
              ZRV2_g_node* const p2 = far_node(on_l2.at(b));
              if (!is_point(p2) || !distinct(p2, p1)) continue;
              stars2.clear();
              p2->collect_constraints_of_kind(MIDSTAR_CEN, stars2);
              for (std::size_t t = 0; t < stars2.count(); ++t) {
                ZRV2_g_node* const star2 = far_node(stars2.at(t));
                ZRV2_g_node* const fa = star2 != nullptr ? zrv2_star_first_end(star2) : nullptr;
                ZRV2_g_node* const fb = star2 != nullptr ? zrv2_star_second_end(star2) : nullptr;
                // The ends of a star have no fixed order, so A, B must also match B, A. One pair
                // of points has one midpoint, which is why p1 and p2 can be joined, and with them
                // the lines l1 and l2 that pass through them.
                if (!((share_class(fa, ea) && share_class(fb, eb)) || (share_class(fa, eb) && share_class(fb, ea))))
                  continue;
                // Classes are read again before each addition, so a pair that has become one class
                // in the meantime gets no second IDENTICAL.
                if (!share_class(p1, p2)) {
                  add_identical(p1, p2, internal);
                  result = 1;
                }
                if (!share_class(l1, l2)) {
                  add_identical(l1, l2, internal);
                  result = 1;
                }
              }
            }
          }
        }
      }
    }
  });
  return result;
}

// The search starts from a member p-l and looks for a second point q at the same distance from l.
// It then looks for another line m whose distances to p and to q are also in one group. The groups
// of l and m may differ. Equal distances still allow mirror images, so the positions must show p
// and q on the same side of both lines before they are joined.
int zrv2_prune_equal_distances_point_pairs(ZRV2_h_node* link, ZRV2_d_node_list* internal) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const own = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const other = far_node(link);
  if (d == nullptr) return 0;
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* l = nullptr;
  if (is_line(own) && is_point(other)) {
    l = own;
    p = other;
  } else if (is_point(own) && is_line(other)) {
    p = own;
    l = other;
  } else {
    return 0;
  }
  if (!has_geometry(p) || !has_geometry(l)) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> at_p;
  for_each_other_member(d, [&](ZRV2_d_node* d2) {
    ZRV2_g_node* const e1 = first_end(d2);
    ZRV2_g_node* const e2 = second_end(d2);
    ZRV2_g_node* q = nullptr;
    if (is_line(e1)) {
      if (!share_class(e1, l) || !is_point(e2) || !distinct(e2, p)) return;
      q = e2;
    } else if (is_point(e1)) {
      if (!distinct(e1, p) || !is_line(e2) || !share_class(e2, l)) return;
      q = e1;
    } else {
      return;
    }
    // Two fixed points cannot be moved onto one another, so that pair is passed over.
    if (!has_geometry(q) || (p->is_fixed_direct() && q->is_fixed_direct())) return;
    at_p.clear();
    p->collect_equality_constraints(at_p);
    for (std::size_t i = 0; i < at_p.count(); ++i) {
      ZRV2_d_node* const d3 = constraint_of(at_p.at(i));
      ZRV2_g_node* const m = far_node(at_p.at(i));
      if (d3 == nullptr || d3 == d || !is_line(m) || !distinct(m, l) || !has_geometry(m)) continue;
      // Distances to parallel lines fix a position across them but not along them. Then p and q
      // must also share a line f that crosses both; without it they could be two points side by
      // side at the same height.
      if (m->same_direction_class(l) != 0) {
        ZRV2_g_node* const f = zrv2_common_coincident_line(p, q, nullptr, nullptr);
        if (f == nullptr || f->same_direction_class(l) != 0 || f->same_direction_class(m) != 0) continue;
      }
      ZRV2_d_node* const to_m = zrv2_find_equal_d_node_between(q, m);
      // The comparison is with the group of d3, the distance from p to m, and not with the group
      // of d.
      if (to_m == nullptr || group_number_of(to_m) != group_number_of(d3)) continue;
      using namespace zrv2_config;
      const V pp = point_of(p);
      const V qq = point_of(q);
      V foot;
      // The unit vector from a point to its foot on a line shows on which side the point lies: two
      // points on one side give a dot product near 1, on opposite sides near -1. With l and m as
      // the x and y axes, (3, 2) and (3.1, 2.05) agree for both lines and are joined, while (3, 2)
      // and (-3, 2) give -1 for m and are not.
      auto toward = [&](const V& x, ZRV2_g_node* line) {
        zrv2_project_point_to_geometry(foot, x, line->geometry_object(), nullptr);
        return unit(sub(foot, x));
      };
      const double ang = angular_of(m);
      if (dot(toward(pp, l), toward(qq, l)) < ang) continue;
      if (dot(toward(pp, m), toward(qq, m)) < ang) continue;
      add_identical(p, q, internal);
      result = 1;
      // One IDENTICAL settles this q, so its remaining lines are skipped; the next member of the
      // group is still tried.
      return;
    }
  });
  return result;
}

// The result tells whether any rule added something, not how much. A null list of unknowns is
// accepted, since the midpoint rule alone reads it and then returns 0.
int zrv2_prune_equal_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->equal_distances == 0 || internal == nullptr) return 0;
  const int r1 = zrv2_prune_equal_distances_fixed_lines(internal);
  const int r2 = zrv2_prune_equal_distances_midpoints(unknown, internal, counts);
  if (counts->equal_distances <= 1) return r1 != 0 || r2 != 0 ? 1 : 0;
  int r3 = 0;
  internal->for_each_flat([&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    // One link is enough here because the point-pair rule sorts out by itself which end is the
    // point and which the line.
    if (active_member(d) && zrv2_prune_equal_distances_point_pairs(d->first_link(), internal) != 0) r3 = 1;
  });
  return r3 != 0 || r1 != 0 || r2 != 0 ? 1 : 0;
}
