// Circles mirrored by symmetry stars: the tail rule prunes what the symmetry already implies. A
// circle tangent to its mirror image while one of them touches the axis; a centre on a line that a
// second symmetry makes an axis; an equal-distance member between concentric circles that the
// mirrored pair repeats.

#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetric_geometry_rule.h"
#include "prune/symmetric_pair_tail_rules.h"

using namespace zrv2_eqd;

namespace {

ZRV2_g_node* partner_at(ZRV2_stack<ZRV2_h_node>& links, std::size_t i) { return links.at(i)->star_partner(); }
// Null when the link carries no constraint or its star has no axis end. The two rules below skip
// such a link, and zrv2_mirrored_circle_tangency answers 0 for it.
ZRV2_g_node* axis_at(ZRV2_stack<ZRV2_h_node>& links, std::size_t i) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(links.at(i));
  return d != nullptr ? d->star_end_forward() : nullptr;
}

}  // namespace

// Follows a chain of four circles: g to n by star i, g to n2 by star j, then n2 to n3 by another
// star of n2. When the centres of n and n3 share a line t of the class of star j's axis, and t
// also mirrors a perpendicular pair aligned with star i's axis, the coincidence c1 is released.
// Answers 1 when a release took effect.
int zrv2_prune_symmetric_circles_centre_on_axis(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links) {
  const ZRV2_model_statistics* const counts = g != nullptr ? g->global_data : nullptr;
  // n and n2 must come from different stars, hence two links, and the chain g, n, n2, n3 takes
  // four circles.
  if (counts == nullptr || links.count() < 2 || counts->circles < 4) return 0;
  int result = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const n = partner_at(links, i);
    ZRV2_g_node* const xi = axis_at(links, i);
    ZRV2_g_node* const z = n != nullptr ? n->find_centre_point(0) : nullptr;
    if (z == nullptr || xi == nullptr) continue;
    for (std::size_t j = 0; j < links.count(); ++j) {
      ZRV2_g_node* const n2 = partner_at(links, j);
      ZRV2_g_node* const xj = axis_at(links, j);
      // The case j == i needs no test of its own: it yields n again and is dropped by the class
      // comparison.
      if (n2 == nullptr || xj == nullptr || one_class(n2, n)) continue;
      const Links of_n2 = links_of(n2, SYMMETRY);
      if (of_n2.size() < 2) continue;
      for (const Link& s : of_n2) {
        ZRV2_g_node* const n3 = s.link->star_partner();
        if (n3 == nullptr || one_class(n3, g) || one_class(n3, n)) continue;
        ZRV2_g_node* const z3 = n3->find_centre_point(0);
        if (z3 == nullptr || one_class(z3, z)) continue;
        ZRV2_d_node* c1 = nullptr;
        ZRV2_d_node* c2 = nullptr;
        ZRV2_g_node* const t = zrv2_common_coincident_line(z, z3, &c1, &c2);
        if (t == nullptr || c1 == nullptr || !one_class(t, xj)) continue;
        for (const Link& a : links_of(t, AXIS_SYMMETRY)) {
          ZRV2_g_node* const first = a.d->get_star_first_end();
          ZRV2_g_node* const second = a.d->get_star_second_end();
          if (first == nullptr || second == nullptr || !perpendicular(first, second)) continue;
          // Since first and second are perpendicular, testing first settles both. With first at 0
          // degrees and second at 90, their mirror line t lies at 45 or 135, and xi has to lie at
          // 0 or 90.
          if (!parallel(first, xi) && !perpendicular(first, xi)) continue;
          if (c1->release_with_status(PRUNED) != 0) result = 1;
          zrv2_mirror_prune_same_kind_at(c1, g->context, c2, nullptr);
          // One fitting star on t is enough; going on would release c1 again for the same t.
          break;
        }
      }
    }
  }
  return result;
}

// Releases the equal distance between n, the image of g, and c2 when it repeats the one between g
// and k. With g of radius 10 and k of radius 15 the gap is 5, and an image c2 of radius 15 has
// that gap from the mirror alone. A c2 of radius 5 also lies 5 away from n, but it is no image of
// k and its radius class differs, so its distance stays.
int zrv2_prune_symmetric_circles_equal_distances(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links) {
  const ZRV2_model_statistics* const counts = g != nullptr ? g->global_data : nullptr;
  if (counts == nullptr || links.count() == 0 || counts->symmetrics == 0) return 0;
  // With a single symmetry and no equal radii this stops early, before the radius test below could
  // take two unnumbered classes for a match.
  if ((counts->symmetrics == 1 && counts->equal_radii == 0) || counts->equal_distances == 0 || counts->circles < 4)
    return 0;
  int result = 0;
  for (const Link& d1 : equality_links_of(g)) {
    ZRV2_g_node* const k = d1.far;
    if (!is_circle(k) || !concentric(k, g)) continue;
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_g_node* const n = partner_at(links, i);
      ZRV2_g_node* const x = axis_at(links, i);
      if (!is_circle(n) || one_class(n, g) || x == nullptr) continue;
      for (const Link& d2 : equality_links_of(n)) {
        ZRV2_g_node* const c2 = d2.far;
        if (!is_circle(c2) || !concentric(c2, n) || number_of(d2.d) != number_of(d1.d)) continue;
        // The gap between n and c2 repeats the gap between g and k when c2 is k's image, or when
        // c2 and k carry one radius class as stored (two unnumbered classes count as one).
        if (c2->mirrors_through(k, x) == 0 && c2->radius_class != k->radius_class) continue;
        if (d2.d->release_with_status(PRUNED) != 0) result = 1;
        zrv2_mirror_prune_same_kind_at(d2.d, g->context, d1.d, nullptr);
      }
    }
  }
  return result;
}

int zrv2_prune_symmetric_circles(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || counts->circles == 0 || unknown == nullptr ||
      unknown->head == nullptr)
    return 0;
  std::vector<ZRV2_g_node*> circles;
  // Collected beforehand, so that the list is not being walked while the rules release
  // constraints.
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_circle(g)) circles.push_back(g);
  });
  if (circles.empty()) return 0;
  ZRV2_auto_reset_flag mark(circles.front());
  int result = 0;
  for (ZRV2_g_node* g : circles) {
    // With a flag bit, one circle stands for its identity group. Without one, each circle is
    // handled, identical ones included.
    if (mark.bit() != 0) {
      if (mark.is_marked(g)) continue;
      g->mark_identity_group(mark, nullptr, nullptr);
    }
    ZRV2_stack<ZRV2_h_node> links;
    g->collect_constraints_of_kind(SYMMETRY, links);
    // The null list selects prune mode, which answers 0 even after a release, so this step leaves
    // result untouched.
    for (std::size_t i = 0; i < links.count(); ++i)
      zrv2_mirrored_circle_tangency(g, partner_at(links, i), axis_at(links, i), nullptr);
    result |= zrv2_prune_symmetric_circles_centre_on_axis(g, links);
    result |= zrv2_prune_symmetric_circles_equal_distances(g, links);
  }
  return result;
}
