// Mirrored spline pairs. A spline mirrored onto its partner about an axis is usually tied to it
// point by point: its defining points carry SYMMETRY constraints to the partner's. When the same pair
// is mirrored about a second line that coincides with the axis, the point-wise symmetries of the
// mirrored copies say nothing new and are PRUNED. Stars that the proven pairs rely on are marked and
// never released.

#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "splines/spline_definition.h"

using namespace zrv2_pattern_rules;

// Walks the defining points in step, i of a against i of b, and needs the mirror image found for
// each point of a to share identity with b's point. Lying at the same position is not enough. The
// spokes found go to used, which can already hold some when a later point fails, so its content
// counts only after a 1.
int zrv2_splines_mirror_about(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, std::vector<ZRV2_d_node*>* used) {
  if (a == nullptr || b == nullptr || axis == nullptr) return 0;
  const int n = zrv2_spline_defining_point_count(a, b);
  if (n != zrv2_spline_defining_point_count(b, a)) return 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const pa = zrv2_spline_defining_point(a, i, b);
    ZRV2_g_node* const pb = zrv2_spline_defining_point(b, i, a);
    // An index where either side has no point node is passed over: it neither proves nor disproves
    // the mirroring. With no points at all the answer is 1.
    if (!is_kind(pa, kGKindPoint) || !is_kind(pb, kGKindPoint)) continue;
    ZRV2_d_node* spoke = nullptr;
    ZRV2_g_node* const image = zrv2_find_mirror_image(pa, axis, 0, &spoke);
    if (image == nullptr || !same_identity(image, pb)) return 0;
    if (spoke != nullptr && used != nullptr) used->push_back(spoke);
  }
  return 1;
}

zrv2_mirror_pair_context::zrv2_mirror_pair_context(std::uint32_t* pool) : mark_(pool) {}

zrv2_mirror_pair_context::~zrv2_mirror_pair_context() = default;

void zrv2_mirror_pair_context::mark_star(ZRV2_g_node* star) {
  if (star != nullptr && !mark_.is_marked(star)) mark_.mark(star);
}

// Marks only after the whole pair is proven, so a failed pair leaves no marks behind.
int zrv2_mirror_pair_context::mark_pair(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
  std::vector<ZRV2_d_node*> used;
  if (zrv2_splines_mirror_about(a, b, axis, &used) == 0) return 0;
  for (ZRV2_d_node* d : used) mark_star(d->get_star_node());
  return 1;
}

int zrv2_mirror_pair_context::prune_pair(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
  std::vector<ZRV2_d_node*> used;
  if (zrv2_splines_mirror_about(a, b, axis, &used) == 0) return 0;
  // A star marked for a proven pair stays even when this pair uses it too; releasing it would
  // remove a support of the proof.
  for (ZRV2_d_node* d : used)
    if (!mark_.is_marked(d->get_star_node())) d->release_with_status(PRUNED);
  return 1;
}

// With s2 the image of s1 about a, e of s1 about x and f of s2 about x, it follows that f is the
// image of e about h, the image of a about x. In numbers: a, x and h at 0, s1 at 3 and s2 at -3
// put e at -3 and f at 3, which mirror about h already.
void zrv2_mirror_pair_context::search(ZRV2_g_node* s1, ZRV2_g_node* s2, ZRV2_g_node* a) {
  if (!zrv2_walk::usable(mark_) || mark_pair(s1, s2, a) == 0) return;
  const std::vector<partner> l1s = partners_of_kind(s1, SYMMETRY);
  const std::vector<partner> l2s = partners_of_kind(s2, SYMMETRY);
  for (std::size_t i = l1s.size(); i-- > 0;) {
    ZRV2_d_node* const l1 = l1s[i].constraint;
    ZRV2_g_node* const star1 = l1 != nullptr ? l1->get_star_node() : nullptr;
    if (star1 == nullptr || mark_.is_marked(star1)) continue;
    ZRV2_g_node* const x = l1->star_end_forward();
    if (x == nullptr || same_identity(x, a) || x->is_coincident_with(a, 0, nullptr) == 0) continue;
    ZRV2_g_node* const e = l1s[i].node;
    // Passes no list because e is still a candidate here; its stars are marked only once f and h
    // are found.
    if (zrv2_splines_mirror_about(s1, e, x, nullptr) == 0) continue;
    ZRV2_g_node* f = nullptr;
    ZRV2_g_node* star2 = nullptr;
    // The last matching partner wins; if it fails the proof below, no other is tried for this e.
    for (std::size_t j = l2s.size(); j-- > 0 && f == nullptr;) {
      ZRV2_d_node* const l2 = l2s[j].constraint;
      ZRV2_g_node* const st = l2 != nullptr ? l2->get_star_node() : nullptr;
      if (st == nullptr || mark_.is_marked(st) || !same_identity(l2->star_end_forward(), x)) continue;
      f = l2s[j].node;
      star2 = st;
    }
    if (f == nullptr) continue;
    ZRV2_g_node* const h = zrv2_find_mirror_image(a, x, 0, nullptr);
    if (h == nullptr) continue;
    // Both supporting pairs must be proven and marked before prune_pair runs, since it spares
    // marked stars only.
    if (mark_pair(s2, f, x) == 0 || mark_pair(s1, e, x) == 0) continue;
    mark_star(star1);
    mark_star(star2);
    prune_pair(e, f, h);
  }
}

int zrv2_prune_mirrored_spline_pairs(ZRV2_d_node_list* list, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->splines == 0) return 0;
  for (ZRV2_d_node* d : constraints_of(list)) {
    ZRV2_h_node* const first = d->first_link();
    if (d->kind != AXIS_SYMMETRY || first == nullptr || !first->is_active()) continue;
    ZRV2_g_node* const s1 = d->get_star_first_end();
    ZRV2_g_node* const s2 = d->get_star_second_end();
    if (!is_kind(s1, kGKindSpline) || s2 == nullptr) continue;
    zrv2_mirror_pair_context context(zrv2_walk::pool_of(s2));
    context.search(s1, s2, first->owner_node());
  }
  // The result is 0 whether or not anything was released, so it cannot serve as a change count.
  return 0;
}
