// A mirror pair deduced through other symmetries is the one released when the pruning by positions
// finds it and the user's symmetry it came from carrying the same thing. P and Q mirrored about a
// fixed line A, both reflected about a fixed line X onto P' and Q', and P' and Q' mirrored about a
// free line A': the symmetry rule deduces that A and A' are mirror images about X and adds that
// pair; placing A' from it makes the user's symmetry of P' and Q' look implied, but the deduced pair
// rests on that symmetry, so the deduced pair goes and every user symmetry stays. Driven through the
// ZRV_ interface from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

ZRV2_star_node* star_of_symmetric(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s->as_star_node()) : nullptr;
}

// Watches the user's symmetries (by their stars) and every deduced mirror pair at the user's geometry
// (a symmetry star that records the stars it was deduced from): when it first stood active, and when
// and with which status it was released.
class DeducedPairWatch : public zrv_test::PassObserver {
 public:
  struct Deduced {
    int added_at = -1;
    int released_at = -1;
    int status = -1;
  };
  int rule_ran(int position, int answer) override {
    for (auto& [d, at] : user_released_at)
      if (ZRV2_star_node* const star = star_of_symmetric(d); star != nullptr && star->get_state() == 0 && at < 0)
        at = position;
    for (ZRV2_g_node* g : geometry)
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const s = d != nullptr && d->is_star_spoke() != 0 ? d->get_star_node() : nullptr;
        ZRV2_star_node* const view = s != nullptr ? static_cast<ZRV2_star_node*>(s->as_star_node()) : nullptr;
        ZRV2_star_node* const sym = view != nullptr ? view->as_symmetry_star_node() : nullptr;
        if (sym == nullptr || static_cast<ZRV2_symmetry_star*>(sym)->origins_[0] == nullptr) return;
        Deduced& seen = deduced[sym];
        if (sym->get_state() != 0 && seen.added_at < 0) seen.added_at = position;
        if (sym->get_state() == 0 && seen.added_at >= 0 && seen.released_at < 0) {
          seen.released_at = position;
          seen.status = d->status;
        }
      });
    return PassObserver::rule_ran(position, answer);
  }
  std::vector<ZRV2_g_node*> geometry;  // the user's geometry, whose links are looked through
  std::map<ZRV2_d_node*, int> user_released_at;
  std::map<ZRV2_star_node*, Deduced> deduced;  // keys only compared
};

class DeducedStarReleaseTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &watch;
  }
  void mirror(FakeGeometry* p, ZRV2_g_node* np, FakeGeometry* q, ZRV2_g_node* nq, ZRV2_g_node* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), np, nq, axis);
    ASSERT_NE(d, nullptr);
    watch.user_released_at[d] = -1;
  }
  int user_released() const {
    int n = 0;
    for (const auto& [d, at] : watch.user_released_at) n += at >= 0 ? 1 : 0;
    return n;
  }
  DeducedPairWatch watch;
};

// |reflection of p about the axis - q|.
double mirrored_gap(const FakeGeometry* p, const FakeGeometry* q, const FakeGeometry* axis) {
  const double n = std::hypot(axis->dx, axis->dy);
  const double ux = axis->dx / n, uy = axis->dy / n;
  const double rx = p->x - axis->x, ry = p->y - axis->y;
  const double along = rx * ux + ry * uy;
  const double mx = axis->x + 2 * along * ux - rx, my = axis->y + 2 * along * uy - ry;
  return std::hypot(mx - q->x, my - q->y);
}

}  // namespace

TEST_F(DeducedStarReleaseTest, TheDeducedImageAxisPairGoesAndEveryUserSymmetryStays) {
  // x = 0 and A fixed; A' and the images start well away from their solved places.
  FakeGeometry* const x = app.add_line(0, 0, 0, 1);
  FakeGeometry* const a = app.add_line(4, 0, 1, 2);
  FakeGeometry* const a2 = app.add_line(-3.7, 0.4, -1.1, 2.1);
  FakeGeometry* const p = app.add_point(3, 4);
  FakeGeometry* const q = app.add_point(5.2, 1.5);
  FakeGeometry* const p2 = app.add_point(-2.8, 4.3);
  FakeGeometry* const q2 = app.add_point(-5.5, 1.1);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const na2 = add(a2);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const np2 = add(p2);
  ZRV2_g_node* const nq2 = add(q2);
  mirror(p, np, q, nq, na);
  mirror(p, np, p2, np2, nx);
  mirror(q, nq, q2, nq2, nx);
  mirror(p2, np2, q2, nq2, na2);

  watch.geometry = nodes;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(user_released(), 0);
  // The rule loop deduces a pair from the user's symmetries; the pruning by positions releases one
  // (and only deduced pairs go).
  int released_by_positions = 0;
  for (const auto& [star, seen] : watch.deduced) {
    EXPECT_LT(seen.added_at, zrv2_tail_position(0));
    if (seen.released_at == zrv2_tail_position(49)) {
      ++released_by_positions;
      EXPECT_EQ(seen.status, PRUNED);
    }
  }
  EXPECT_EQ(released_by_positions, 1);

  EXPECT_NEAR(mirrored_gap(p, q, a), 0.0, 1e-8);
  EXPECT_NEAR(mirrored_gap(p, p2, x), 0.0, 1e-8);
  EXPECT_NEAR(mirrored_gap(q, q2, x), 0.0, 1e-8);
  EXPECT_NEAR(mirrored_gap(p2, q2, a2), 0.0, 1e-8);
  // Nothing but the user's symmetries placed A', and yet it is A's image about x = 0: direction
  // (-dx, dy) and A's crossing with x = 0 on it.
  EXPECT_NEAR(a2->dx * a->dy + a2->dy * a->dx, 0.0, 1e-8);
  const double ay = a->y - a->x * a->dy / a->dx;  // A meets x = 0 at (0, ay)
  EXPECT_NEAR((0.0 - a2->x) * a2->dy - (ay - a2->y) * a2->dx, 0.0, 1e-8);
}

TEST_F(DeducedStarReleaseTest, NoImagePairNoDeductionAndNothingReleased) {
  // P' is not P's image about x: nothing ties A' to A, nothing is deduced, nothing goes.
  FakeGeometry* const x = app.add_line(0, 0, 0, 1);
  FakeGeometry* const a = app.add_line(4, 0, 1, 2);
  FakeGeometry* const a2 = app.add_line(-3.7, 0.4, -1.1, 2.1);
  FakeGeometry* const p = app.add_point(3, 4);
  FakeGeometry* const q = app.add_point(5.2, 1.5);
  FakeGeometry* const p2 = app.add_point(-2.8, 4.3);
  FakeGeometry* const q2 = app.add_point(-5.5, 1.1);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const na2 = add(a2);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const np2 = add(p2, true);
  ZRV2_g_node* const nq2 = add(q2);
  mirror(p, np, q, nq, na);
  mirror(q, nq, q2, nq2, nx);
  mirror(p2, np2, q2, nq2, na2);

  watch.geometry = nodes;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(user_released(), 0);
  for (const auto& [star, seen] : watch.deduced) EXPECT_LT(seen.released_at, 0);
  EXPECT_NEAR(mirrored_gap(p, q, a), 0.0, 1e-8);
  EXPECT_NEAR(mirrored_gap(q, q2, x), 0.0, 1e-8);
  EXPECT_NEAR(mirrored_gap(p2, q2, a2), 0.0, 1e-8);
}
