// Equal distances that mirror symmetry already makes equal: a point's distance to its mirror image
// about one axis recurs mirrored about a second axis through the same point, and a point's distance
// to an axis equals that of every point of the mirrored line. The repeated member goes, with its own
// mirror images.

#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/redundancy_shared_queries.h"
#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

namespace {

// P's mirror image in the star of the spoke: the star end that is not of P's class.
ZRV2_g_node* image_of(ZRV2_g_node* p, ZRV2_d_node* spoke) {
  ZRV2_g_node* const first = spoke->get_star_first_end();
  return one_class(first, p) ? spoke->get_star_second_end() : first;
}

void release_with_images(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, nullptr, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, nullptr);
}

}  // namespace

// P mirrored to Q about X1 and to R about X2: when X1, X2 and the line P-R meet in one point, the
// distance from R to its image about X1 repeats |PQ| of the same group.
std::uint32_t zrv2_prune_double_symmetry_distance(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p)) return 0;
  const Links stars = links_of(p, SYMMETRY);
  if (stars.size() < 2) return 0;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    ZRV2_g_node* const q = image_of(p, stars[i].d);
    if (q == nullptr || zrv2_find_equal_d_node_between(p, q) == nullptr) continue;
    ZRV2_g_node* const x1 = stars[i].d->star_end_forward();
    for (std::size_t j = 0; j < stars.size(); ++j) {
      if (j == i) continue;
      ZRV2_g_node* const r = image_of(p, stars[j].d);
      ZRV2_g_node* const l_pr = zrv2_line_through_point(p, r);
      ZRV2_g_node* const r1 = r != nullptr && x1 != nullptr ? zrv2_find_mirror_image(r, x1, 1, nullptr) : nullptr;
      ZRV2_d_node* const d = l_pr != nullptr && r1 != nullptr ? zrv2_equal_member_in_same_group(p, q, r, r1) : nullptr;
      if (d == nullptr || !holds(d)) continue;
      if (zrv2_three_lines_concurrent(x1, l_pr, stars[j].d->star_end_forward()) == 0) continue;
      release_with_images(d, p->context);
      ++count;
      if (!zrv2_has_equal_constraints(p)) return count;
      if (zrv2_find_equal_d_node_between(p, q) == nullptr) break;
    }
  }
  return count;
}

// P on a line L parallel to a symmetry axis X whose mirror image is L': |P X| repeats the distance to
// X of any point of L' that the same group holds.
std::uint32_t zrv2_prune_mirrored_axis_distance(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p)) return 0;
  std::uint32_t count = 0;
  for (const Link& kl : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l)) continue;
    for (const Link& s : links_of(l, SYMMETRY)) {
      ZRV2_g_node* const image = s.link->star_partner();
      ZRV2_g_node* const x = s.d->star_end_forward();
      if (!is_line(image) || !differs(image, l) || !is_line(x) || !parallel(x, l)) continue;
      ZRV2_d_node* const d = zrv2_find_equal_d_node_between(p, x);
      if (d == nullptr) continue;
      for (ZRV2_d_node* m : open_members(group_of(d))) {
        ZRV2_g_node* const first = m->first_end_node();
        ZRV2_g_node* const second = m->second_end_node();
        ZRV2_g_node* const e = one_class(first, x) ? second : one_class(second, x) ? first : nullptr;
        if (!is_point(e) || !differs(e, p) || !lies_on(e, image)) continue;
        release_with_images(d, p->context);
        // The release is counted even when it took P's last member: something was released.
        ++count;
        if (!zrv2_has_equal_constraints(p)) return count;
        break;
      }
    }
  }
  return count;
}
