// The last step of the evaluation set-up turns directed relations into internal PARALLEL constraints:
// a distance between two lines with a side asked at both ends (on the kit-made list these are the
// directed nodes between the helper lines of directed distances, which carry their sources' sides),
// and a relation between like geometries for which the application gives an alignment. Sketches are built
// through the ZRV_ interface; the test reads the internal list and the direction flags it made.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node_subclasses.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;
using D = ZRV2_dimension_data;

constexpr std::uint32_t kSenseBits = D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit;
constexpr std::uint32_t kAligned = kSenseBits;                                          // ALIGN
constexpr std::uint32_t kAntiAligned = D::kAlignmentSpecified | D::kAlignmentExplicit;  // ANTI_ALIGN

class DirectionPreparationTest : public EqualDistanceSketch {
 protected:
  DirectionPreparationTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
  void clear_sketch() {
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
  // The internal PARALLELs between x and y (either order) that require an alignment, with their
  // sense bits or-ed together into `bits`.
  int internal_parallels(ZRV2_g_node* x, ZRV2_g_node* y, std::uint32_t* bits) {
    int count = 0;
    *bits = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || d->kind != PARALLEL) return;
      const bool between = (d->first_end_node() == x && d->second_end_node() == y) ||
                           (d->first_end_node() == y && d->second_end_node() == x);
      if (!between || d->dimension_data() == nullptr || !d->dimension_data()->test_flag(D::kAlignmentSpecified)) return;
      ++count;
      *bits |= d->dimension_data()->flags() & kSenseBits;
    });
    return count;
  }
};

struct SidedCase {
  const char* name;
  int side1, side2;      // the sides the application asks at the lower and the upper circle
  int helper1, helper2;  // the sides the directed node gets, seen from the helper lines
  int parallels;         // internal PARALLELs expected between the helper lines
  std::uint32_t bits;    // their sense bits
};

// A distance from the circle K1 below to the circle K2 above, measured along (0, 1), is rebuilt
// between two helper lines along (1, 0) through K1's top and K2's bottom. A circle's side is a side
// of its anticlockwise tangent, which at K1's top runs against the helper line (the side flips) and
// at K2's bottom with it. Sides that differ on the helper lines say the lines point the same way
// (ALIGN), equal ones the opposite way; a side missing adds nothing. Each PARALLEL is counted.
TEST_F(DirectionPreparationTest, SidedDirectedDistanceHoldsItsHelperLinesParallel) {
  constexpr int L = ZRV_HALF_SPACE_LEFT;
  constexpr int R = ZRV_HALF_SPACE_RIGHT;
  const SidedCase cases[] = {
      {"both outside", R, R, L, R, 1, kAligned},
      {"both inside", L, L, R, L, 1, kAligned},
      {"outside and inside", R, L, L, L, 1, kAntiAligned},
      {"one side missing", R, ZRV_HALF_SPACE_NOT_SPECIFIED, L, 0, 0, 0},
  };
  for (const SidedCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_sketch();
    const Node k1 = circle(0, 0, 1, true);
    const Node k2 = circle(0.5, 5, 1);
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 3.0, k1.owner, k2.owner);
    fd->directed_kind = ZRV_FIXED_DIRECTION;
    fd->direction[0] = 0.0;
    fd->direction[1] = 1.0;
    fd->has_help_point = true;  // sides are asked only of circles measured at a help point
    fd->help_point[0] = 0.0;
    fd->help_point[1] = 1.0;
    fd->half_space1 = c.side1;
    fd->half_space2 = c.side2;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, k1.node, k2.node);
    ASSERT_NE(d, nullptr);
    d->compute_half_spaces();  // the sides are read as an evaluation reads them
    const int counted = root()->counts.aligned_directions;
    set_up();
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(d->half_space_1, c.side1);
    ASSERT_EQ(d->half_space_2, c.side2);
    EXPECT_EQ(made->half_space_1, c.helper1);
    EXPECT_EQ(made->half_space_2, c.helper2);
    std::uint32_t bits = 0;
    EXPECT_EQ(internal_parallels(made->first_end_node(), made->second_end_node(), &bits), c.parallels);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(root()->counts.aligned_directions - counted, c.parallels);
    zrv2_drop_cached_results(root());
  }
}

// The same distance solved whole from a moved start: K2 starts off to the side and 2.3 too high. With
// both circles asked to lie outside each other the helper lines are held parallel the same way, and
// the sketch solves with K2's lowest point 3 above K1's highest; the distance reports solved.
TEST_F(DirectionPreparationTest, SidedDirectedDistanceBetweenCirclesSolves) {
  const Node k1 = circle(0, 0, 1, true);
  const Node k2 = circle(0.8, 6.3, 1);
  FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 3.0, k1.owner, k2.owner);
  fd->directed_kind = ZRV_FIXED_DIRECTION;
  fd->direction[0] = 0.0;
  fd->direction[1] = 1.0;
  fd->has_help_point = true;
  fd->help_point[0] = 0.0;
  fd->help_point[1] = 1.0;
  fd->half_space1 = ZRV_HALF_SPACE_RIGHT;
  fd->half_space2 = ZRV_HALF_SPACE_RIGHT;
  ZRV2_d_node* const d = ZRV_add_d(h, fd, k1.node, k2.node);
  ASSERT_NE(d, nullptr);
  evaluate();
  EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR((k2.owner->y - k2.owner->radius) - (k1.owner->y + k1.owner->radius), 3.0, 1e-6);
  EXPECT_NEAR(k2.owner->radius, 1.0, 1e-9);
}

struct LikeCase {
  const char* name;
  int kind;            // the relation between the two lines
  int alignment;       // what the application answers for it
  int parallels;       // internal PARALLELs expected
  std::uint32_t bits;  // their sense bits
};

// Like geometries related by a COINCIDENT or a DISTANCE: an alignment the application gives becomes
// an internal PARALLEL of that sense and is counted; none, or a turn that only a PERPENDICULAR can
// have, adds nothing. The relation's own direction flags stay as they were.
TEST_F(DirectionPreparationTest, AlignmentOfLikeGeometriesBecomesAnInternalParallel) {
  const LikeCase cases[] = {
      {"coincident, aligned", ZRV_COINCIDENT, ZRV_ALIGNMENT_ALIGN, 1, kAligned},
      {"coincident, anti-aligned", ZRV_COINCIDENT, ZRV_ALIGNMENT_ANTI_ALIGN, 1, kAntiAligned},
      {"coincident, current", ZRV_COINCIDENT, ZRV_ALIGNMENT_CURRENT, 1, D::kAlignmentSpecified},
      {"coincident, none", ZRV_COINCIDENT, ZRV_ALIGNMENT_NOT_SPECIFIED, 0, 0},
      {"coincident, clockwise", ZRV_COINCIDENT, ZRV_ALIGNMENT_CLOCKWISE, 0, 0},
      {"distance, anti-aligned", ZRV_DISTANCE, ZRV_ALIGNMENT_ANTI_ALIGN, 1, kAntiAligned},
  };
  for (const LikeCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_sketch();
    const Node a = line(0, 0, 1, 0);
    const Node b = line(2, 1, 1, 0.1);
    FakeDimension* const fd = app.add_dimension(c.kind, c.kind == ZRV_DISTANCE ? 1.0 : 0.0, a.owner, b.owner);
    fd->alignment = c.alignment;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
    ASSERT_NE(d, nullptr);
    const int counted = root()->counts.aligned_directions;
    set_up();
    std::uint32_t bits = 0;
    EXPECT_EQ(internal_parallels(a.node, b.node, &bits), c.parallels);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(root()->counts.aligned_directions - counted, c.parallels);
    ASSERT_NE(d->dimension_data(), nullptr);
    EXPECT_EQ(d->dimension_data()->flags() & kSenseBits, 0u);
    zrv2_drop_cached_results(root());
  }
}

// A PARALLEL's sense is read from the application and counted, except between two fixed lines (whose
// directions are given) or two members of one set (which move as one).
TEST_F(DirectionPreparationTest, ParallelSenseIsReadUnlessBothLinesAreFixedOrInOneSet) {
  struct Case {
    const char* name;
    int fixed;  // lines fixed, from the first
    bool one_set;
    bool read;
  };
  const Case cases[] = {
      {"free lines", 0, false, true},
      {"one fixed line", 1, false, true},
      {"two fixed lines", 2, false, false},
      {"one set", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_sketch();
    const Node a = line(0, 0, 1, 0, c.fixed >= 1);
    const Node b = line(2, 1, 1, 0.1, c.fixed >= 2);
    if (c.one_set) {
      zrv_test::FakeGeometry* const g = app.add_point(0, 0);
      g->type = ZRV_SET;
      ZRV2_g_node* const set = ZRV_add_g(h, g);
      all.push_back(set);
      for (const Node& n : {a, b}) ASSERT_EQ(ZRV_move_to_set(h, n.node, set), 1);
    }
    FakeDimension* const fd = app.add_dimension(ZRV_PARALLEL, 0.0, a.owner, b.owner);
    fd->alignment = ZRV_ALIGNMENT_ANTI_ALIGN;
    const int counted = root()->counts.aligned_directions;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
    ASSERT_NE(d, nullptr);
    set_up();
    EXPECT_EQ(root()->counts.aligned_directions - counted, c.read ? 1 : 0);
    ASSERT_NE(d->dimension_data(), nullptr);
    EXPECT_EQ(d->dimension_data()->test_flag(D::kAlignmentSpecified), c.read);
    zrv2_drop_cached_results(root());
  }
}

// Two points coincident or a distance between a line and a point relate no directions: whatever the
// application answers, nothing is added.
TEST_F(DirectionPreparationTest, UnlikeGeometriesGetNoParallel) {
  const Node p = point(0, 0);
  const Node q = point(1, 1);
  const Node l = line(0, 2, 1, 0);
  FakeDimension* const on = app.add_dimension(ZRV_COINCIDENT, 0.0, p.owner, q.owner);
  FakeDimension* const off = app.add_dimension(ZRV_DISTANCE, 2.0, l.owner, p.owner);
  on->alignment = ZRV_ALIGNMENT_ALIGN;
  off->alignment = ZRV_ALIGNMENT_ALIGN;
  ASSERT_NE(ZRV_add_d(h, on, p.node, q.node), nullptr);
  ASSERT_NE(ZRV_add_d(h, off, l.node, p.node), nullptr);
  const int counted = root()->counts.aligned_directions;
  set_up();
  int parallels = 0;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->as_d_node(); d != nullptr && d->kind == PARALLEL) ++parallels;
  });
  EXPECT_EQ(parallels, 0);
  EXPECT_EQ(root()->counts.aligned_directions, counted);
  zrv2_drop_cached_results(root());
}

}  // namespace
