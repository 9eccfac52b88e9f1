// Carrying one set onto another by their current transforms, and the derivative block of a geometry
// against a reference's motions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/objects/set_geometry.h"
#include "placement_fixture.h"
#include "resolve/freedom_derivative_block.h"
#include "resolve/set_transform_onto.h"

namespace placement_test {
namespace {

class SetMatchTest : public PlacementFixture {
 protected:
  ZRV2_set* set_at(double angle, double x, double y) {
    auto* s = own(ZRV2_set::construct(nullptr, &state, &context, 1));
    ZRV2_transform_2d t;
    t.set_rotation(angle);
    t.translate(V(x, y));
    s->set_current_transform(t, 0);
    return s;
  }
  static V carried(const ZRV2_transform_2d& t, V p) {
    t.apply_exact(p);
    return p;
  }
  // X laid after G1's transform gives G2's: G1's origin and points along and off its axes go where G2's go.
  static void expect_carried_onto(const ZRV2_transform_2d& x, ZRV2_geometry* g1, ZRV2_geometry* g2) {
    ZRV2_transform_2d t1, t2;
    g1->current_transform(t1);
    g2->current_transform(t2);
    for (const V& p : {V(0.0, 0.0), V(1.0, 0.0), V(-2.0, 3.0)}) {
      const V want = carried(t2, p);
      const V got = carried(x, carried(t1, p));
      EXPECT_NEAR(got.x, want.x, 1e-9);
      EXPECT_NEAR(got.y, want.y, 1e-9);
    }
  }
  template <class T>
  T* own(std::unique_ptr<T> g) {
    T* raw = g.get();
    sets_.push_back(std::move(g));
    return raw;
  }
  double alpha() const { return context.angular_resolution; }
  double lambda() const { return context.linear_resolution; }
  double eps() const { return context.relative_tolerance; }

 private:
  std::vector<std::unique_ptr<ZRV2_geometry>> sets_;
};

// X laid after G1's transform gives G2's: G1's origin and a point along its first axis go where
// G2's go. Without force only sets turned alike (within the angular resolution) are matched: a
// clear turn and a half turn (whose sine is zero) are refused and X is left alone.
TEST_F(SetMatchTest, MatchCarriesTheFirstSetOntoTheSecond) {
  struct Case {
    const char* name;
    double turn;  // G2's rotation minus G1's
    int force;
    bool applied;
  } cases[] = {
      {"same turn", 0.0, 0, true},           {"clear turn unforced", 0.4, 0, false},
      {"half turn unforced", kPi, 0, false}, {"clear turn forced", 0.4, 1, true},
      {"half turn forced", kPi, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_set* const g1 = set_at(0.3, 1.0, 2.0);
    ZRV2_set* const g2 = set_at(0.3 + c.turn, 5.0, -1.0);
    ZRV2_transform_2d x;
    EXPECT_EQ(zrv2_match_set_transform(x, c.force, 0, eps(), alpha(), lambda(), g1, g2), c.applied);
    if (!c.applied) {
      EXPECT_TRUE(x.is_identity(1e-12, 1e-12));
      continue;
    }
    expect_carried_onto(x, g1, g2);
  }
  ZRV2_transform_2d x;
  EXPECT_FALSE(zrv2_match_set_transform(x, 1, 0, eps(), alpha(), lambda(), nullptr, set_at(0.0, 0.0, 0.0)));
}

// Scalable sets of sizes 2 and 3: with the scale flag X also carries the size (the ratio of the two
// sets' scales, which a difference of radius changes, 0 for both, would miss), and without force a
// size that differs by more than the angular resolution is refused like a turn.
TEST_F(SetMatchTest, MatchCarriesTheSizeOfAScalableSet) {
  auto scaled_at = [&](double k, double x, double y) {
    auto* s = own(ZRV2_scalable_set::construct(nullptr, &state, &context, 1));
    ZRV2_transform_2d t;
    t.set_rotation(0.3);
    t.scale_about_origin(k);
    t.translate(V(x, y));
    s->set_current_transform(t, 0);
    return s;
  };
  ZRV2_geometry* const g1 = scaled_at(2.0, 1.0, 2.0);
  ZRV2_geometry* const g2 = scaled_at(3.0, -4.0, 0.5);
  ZRV2_transform_2d refused;
  EXPECT_FALSE(zrv2_match_set_transform(refused, 0, 1, eps(), alpha(), lambda(), g1, g2));
  EXPECT_TRUE(refused.is_identity(1e-12, 1e-12));
  ZRV2_transform_2d x;
  ASSERT_TRUE(zrv2_match_set_transform(x, 1, 1, eps(), alpha(), lambda(), g1, g2));
  expect_carried_onto(x, g1, g2);
}

// Rows by kind against a point reference at (1, 1) (unit scale): a point's offset (2, 3) gives the
// rotation entries 3 and -2; a line y = 2 its normal and the normal component of its offset; an
// ellipse its radii in the scale column, which only a SCALABLE_SET reference has.
TEST_F(SetMatchTest, FreedomDerivativeBlockByKind) {
  constexpr double kUnwritten = 99.0;
  ZRV2_geometry* const reference = point(1.0, 1.0);
  ZRV2_geometry* const scalable = own(ZRV2_scalable_set::construct(nullptr, &state, &context, 1));  // at the origin
  struct Case {
    const char* name;
    ZRV2_geometry* g;
    ZRV2_geometry* reference;
    int rows;
    double block[2][4];
  } cases[] = {
      {"point", point(3.0, 4.0), reference, 2, {{1, 0, 3, kUnwritten}, {0, 1, -2, kUnwritten}}},
      {"circle", circle(3.0, 4.0, 2.0), reference, 2, {{1, 0, 3, kUnwritten}, {0, 1, -2, kUnwritten}}},
      {"line",
       line(0.0, 2.0, 1.0, 0.0),
       reference,
       1,
       {{0, -1, -1, kUnwritten}, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}}},
      {"ellipse",
       curve(ELLIPSE, 0.0, 0.0, 0.0, 3.0, 2.0),
       reference,
       2,
       {{0, 0, 0, kUnwritten}, {0, 0, 0, kUnwritten}}},
      {"point, scalable", point(3.0, 4.0), scalable, 2, {{1, 0, 4, 3}, {0, 1, -3, 4}}},
      {"line, scalable",
       line(0.0, 2.0, 1.0, 0.0),
       scalable,
       1,
       {{0, -1, -2, -2}, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}}},
      {"ellipse, scalable", curve(ELLIPSE, 0.0, 0.0, 0.0, 3.0, 2.0), scalable, 2, {{0, 0, 0, 3}, {0, 0, 0, 2}}},
      {"no rows for a linear pattern",
       linear(1.0, 0.0, 2.0),
       reference,
       0,
       {{kUnwritten, kUnwritten, kUnwritten, kUnwritten}, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double block[2][4];
    for (auto& row : block)
      for (double& v : row) v = kUnwritten;
    EXPECT_EQ(zrv2_freedom_derivative_block(&block[0][0], 4, 2, c.g, c.reference), c.rows);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(block[i][j], c.block[i][j], 1e-12) << i << "," << j;
  }
  // Too little room, a short row or a missing geometry: nothing written.
  double block[2][4] = {{kUnwritten, kUnwritten, kUnwritten, kUnwritten},
                        {kUnwritten, kUnwritten, kUnwritten, kUnwritten}};
  EXPECT_EQ(zrv2_freedom_derivative_block(&block[0][0], 4, 1, point(3.0, 4.0), reference), 0);
  EXPECT_EQ(zrv2_freedom_derivative_block(&block[0][0], 3, 2, point(3.0, 4.0), reference), 0);
  EXPECT_EQ(zrv2_freedom_derivative_block(&block[0][0], 4, 2, nullptr, reference), 0);
  EXPECT_EQ(zrv2_freedom_derivative_block(&block[0][0], 4, 2, point(3.0, 4.0), nullptr), 0);
  EXPECT_EQ(zrv2_freedom_derivative_block(nullptr, 4, 2, point(3.0, 4.0), reference), 0);
  for (auto& row : block)
    for (double v : row) EXPECT_EQ(v, kUnwritten);
}

}  // namespace
}  // namespace placement_test
