// Graph queries the point figure rules share: the line through a point towards another geometry,
// the symmetry axis through a centre, three lines through one point, and the release of members that
// repeat a group already stated in the figure.

#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

ZRV2_g_node* zrv2_line_through_point(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || b->identity_class <= 0) return nullptr;
  for (const Link& kl : links_of(a, COINCIDENT)) {
    if (!is_line(kl.far)) continue;
    // Any geometry of B's class on the line counts, not B alone.
    for (const Link& kb : links_of(kl.far, COINCIDENT))
      if (one_class(kb.far, b)) return kl.far;
  }
  return nullptr;
}

ZRV2_g_node* zrv2_symmetry_axis_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* k) {
  if (a == nullptr || b == nullptr || k == nullptr) return nullptr;
  for (const Link& s : links_of(a, SYMMETRY)) {
    if (!one_class(s.link->star_partner(), b)) continue;
    ZRV2_g_node* const axis = s.d->star_end_forward();
    if (axis != nullptr && axis->find_coincident_constraint(k, nullptr, nullptr) != 0) return axis;
  }
  return nullptr;
}

int zrv2_three_lines_concurrent(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* k) {
  const Links on_a = links_of(a, COINCIDENT);
  if (on_a.empty()) return 0;
  const Links on_b = links_of(b, COINCIDENT);
  if (on_b.empty()) return 0;
  const Links on_k = links_of(k, COINCIDENT);
  if (on_k.empty()) return 0;
  const auto holds_class = [](const Links& links, const ZRV2_g_node* x) {
    for (const Link& l : links)
      if (one_class(l.far, x)) return true;
    return false;
  };
  for (const Link& l : on_a)
    if (is_point(l.far) && l.far->identity_class > 0 && holds_class(on_b, l.far) && holds_class(on_k, l.far)) return 1;
  return 0;
}

std::uint32_t zrv2_release_group_duplicates(std::uint32_t n, ZRV2_d_node** entries) {
  if (n < 2 || entries == nullptr) return 0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    if (entries[i] == nullptr) continue;
    const int g = number_of(entries[i]);
    // A constraint outside every group repeats nothing.
    if (g == 0) continue;
    for (std::uint32_t j = i + 1; j < n; ++j) {
      if (entries[j] == nullptr || number_of(entries[j]) != g) continue;
      if (entries[j]->release_with_status(PRUNED) != 0) {
        entries[j] = nullptr;
        ++count;
      }
    }
  }
  return count;
}
