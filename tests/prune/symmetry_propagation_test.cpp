// Symmetries carried through other symmetries, through the ZRV_ interface from moved starts: P and
// Q mirrored about A, both reflected about X onto P' and Q', and A reflected about X onto A'; then
// P' and Q' are mirror images about A' already, so one symmetry of the five is released (by the
// mirror-image rule's propagation) and the sketch solves. Near miss: A' not tied to A, nothing goes.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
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

// The rule position after which each watched symmetry's star was first seen released.
class StarWatch : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, at] : released_at)
      if (ZRV2_star_node* const star = star_of_symmetric(d); star != nullptr && star->get_state() == 0 && at < 0)
        at = position;
    return PassObserver::rule_ran(position, answer);
  }
  std::map<ZRV2_d_node*, int> released_at;
};

class SymmetryPropagationTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &stars;
  }
  ZRV2_d_node* mirror(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, axis);
    EXPECT_NE(d, nullptr);
    stars.released_at[d] = -1;
    return d;
  }
  int released() const {
    int n = 0;
    for (const auto& [d, at] : stars.released_at) n += at >= 0 ? 1 : 0;
    return n;
  }
  StarWatch stars;
};

double mirrored_gap(const FakeGeometry* p, const FakeGeometry* q, const FakeGeometry* axis) {
  // |reflection of p about the axis - q|, measured here.
  const double n = std::hypot(axis->dx, axis->dy);
  const double ux = axis->dx / n, uy = axis->dy / n;
  const double rx = p->x - axis->x, ry = p->y - axis->y;
  const double along = rx * ux + ry * uy;
  const double mx = axis->x + 2 * along * ux - rx, my = axis->y + 2 * along * uy - ry;
  return std::hypot(mx - q->x, my - q->y);
}

}  // namespace

TEST_F(SymmetryPropagationTest, ImagesOfAMirroredPairAboutTheImageAxisReleaseOneSymmetry) {
  for (bool tied : {true, false}) {
    SCOPED_TRACE(tied ? "A' the image of A" : "A' free");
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
    if (tied) mirror(a, na, a2, na2, nx);
    mirror(p, np, q, nq, na);
    mirror(p, np, p2, np2, nx);
    mirror(q, nq, q2, nq2, nx);
    mirror(p2, np2, q2, nq2, na2);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(released(), tied ? 1 : 0);
    if (tied)
      for (const auto& [d, at] : stars.released_at) {
        if (at >= 0) {
          EXPECT_EQ(at, zrv2_tail_position(31));
        }
      }
    EXPECT_NEAR(mirrored_gap(p, q, a), 0.0, 1e-8);
    EXPECT_NEAR(mirrored_gap(p, p2, x), 0.0, 1e-8);
    EXPECT_NEAR(mirrored_gap(q, q2, x), 0.0, 1e-8);
    EXPECT_NEAR(mirrored_gap(p2, q2, a2), 0.0, 1e-8);
    // A' runs along A's direction mirrored about x = 0, (-dx, dy).
    if (tied) {
      EXPECT_NEAR(a2->dx * a->dy + a2->dy * a->dx, 0.0, 1e-8);
    }
    clear();
    stars = StarWatch();
  }
}
