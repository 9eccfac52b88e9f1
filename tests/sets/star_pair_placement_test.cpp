// Placements with a star spoke: the pattern node placed from two of its instances, by the pattern's
// kind, the members' kind and the star's parts, and the pairs of a spoke with one more link reached
// through the one- and two-link entries. Results are measured here: the pattern must carry one
// instance onto the other by the step count.

#include "sets/star_pair_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "resolve/compute_fixture.h"
#include "resolve/placement_fixture.h"
#include "resolve/resolve_record.h"
#include "sets/closed_form_placement.h"

namespace {

using placement_test::kPi;
using placement_test::PlacementFixture;
using placement_test::TestPatternData;
using V = ZRV2_vector_2d;

// Counter-clockwise for a positive angle in radians: (1, 0) about the origin by kPi / 2 gives (0,
// 1). The expected positions come from this formula, not from the placement code under test.
V rotated(const V& p, const V& about, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return V(about.x + c * (p.x - about.x) - s * (p.y - about.y), about.y + s * (p.x - about.x) + c * (p.y - about.y));
}

class PatternNodeMemberTest : public PlacementFixture {};

TEST_F(PatternNodeMemberTest, CircularPatternCarriesOneInstanceOntoTheOther) {
  struct Case {
    const char* what;
    bool known;  // the step is already known: only the centre moves
    int k;
    V b, c;
  };
  const Case cases[] = {
      {"free step, two steps", false, 2, V(1, 0), V(0, 1)},
      {"free step, one step", false, 1, V(4, 0), V(0, 4)},
      {"known step of a quarter turn", true, 1, V(1, 0), V(0, 1)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The pattern starts off centre at (3, 1). A known step has to be right from the start because
    // the placement leaves it alone; a free one starts at 0.3 and must be found.
    ZRV2_circular_pattern* pattern = circular(3, 1, k.known ? kPi / 2 : 0.3);
    ZRV2_point* b = point(k.b.x, k.b.y);
    ZRV2_point* c = point(k.c.x, k.c.y);
    TestPatternData data(&context);
    data.set(b, c, k.k);
    ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
    ZRV2_transform_2d t;
    // A failed assertion leaves the whole test, so the transform is not applied and later cases do
    // not run.
    ASSERT_EQ(zrv2_place_pattern_node(r, kStarPositional | kStarDirectional, k.known ? 1 : 0, t), 2);
    if (k.known) {
      // Compared exactly, not within a tolerance: with the step known, the placement may move the
      // centre only.
      EXPECT_EQ(t.rc1, 0.0);
    }
    pattern->apply_transform(t, 0);
    // Centre and step are read back from the moved pattern. With a free step the answer is not
    // unique: any centre on y = x can carry (1, 0) to (0, 1) with a suitable angle, so the image
    // is checked rather than the centre. Two steps share the turn, so a quarter turn about the
    // origin means a step of kPi / 4.
    const V image = rotated(k.b, ref_point(pattern), k.k * pattern->pattern_value(1));
    expect_point(image, k.c.x, k.c.y, 1e-9);
  }
}

// The pattern starts along x with step 1, at right angles to the offset (0, 6), so both direction
// and step have to change.
TEST_F(PatternNodeMemberTest, LinearPatternStepsFromOneInstanceToTheOther) {
  ZRV2_linear_pattern* pattern = linear(1, 0, 1.0);
  ZRV2_point* b = point(0, 0);
  ZRV2_point* c = point(0, 6);
  TestPatternData data(&context);
  data.set(b, c, 3);
  ZRV2_resolve_record r(pattern, b, &data, 1, 0.0, c);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_place_pattern_node(r, kStarPositional | kStarDirectional, 0, t), 2);
  pattern->apply_transform(t, 0);
  const V d = ref_direction(pattern);
  const double step = pattern->pattern_value(1);
  // Only the product is checked: three steps of 2 along (0, 1) pass, and so do three of -2 along
  // (0, -1).
  expect_point(V(3 * step * d.x, 3 * step * d.y), 0, 6);
}

TEST_F(PatternNodeMemberTest, MembersThePatternCannotUseAreRefused) {
  TestPatternData data(&context);
  ZRV2_transform_2d t;
  // A known step with line members holding only their directions leaves nothing to place.
  ZRV2_line* l1 = line(1, 0, 0, 1);
  ZRV2_line* l2 = line(0, 1, -1, 0);
  data.set(l1, l2, 1);
  // The directions (0, 1) and (-1, 0) are a quarter turn apart and so agree with the known step;
  // the refusal is not caused by a mismatch in angle.
  ZRV2_resolve_record known(circular(3, 1, kPi / 2), l1, &data, 1, 0.0, l2);
  EXPECT_EQ(zrv2_place_pattern_node(known, kStarDirectional, 1, t), 0);
  // A moved geometry that is no pattern, and a missing member.
  ZRV2_resolve_record not_pattern(point(0, 0), l1, &data, 1, 0.0, l2);
  EXPECT_EQ(zrv2_place_pattern_node(not_pattern, kStarPositional, 0, t), 0);
  ZRV2_resolve_record missing(circular(3, 1, 0.3), l1, &data, 1, 0.0, nullptr);
  EXPECT_EQ(zrv2_place_pattern_node(missing, kStarPositional, 0, t), 0);
  // The same transform went through all three calls, so one check shows that no refusal left a
  // motion in it.
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
}

// ---- through the one- and two-link entries ----

// A PATTERN spoke at a pattern node whose star joins two instances; its pattern data lists the step
// count between them.
class PatternNodeSpoke : public ZRV2_d_node {
 public:
  PatternNodeSpoke(ZRV2_g_node* pattern, ZRV2_g_node* star, ZRV2_node_list* list, ZRV2_g_node* first,
                   ZRV2_g_node* second, ZRV2_dimension_data* data)
      : ZRV2_d_node(nullptr, pattern, star, list, PATTERN, nullptr, 0), first_(first), second_(second), data_(data) {
    equation_count_ = 2;
  }
  // The tests use a plain point as the star, so the spoke itself has to answer for the star's two
  // ends.
  ZRV2_g_node* get_star_first_end() override { return first_; }
  ZRV2_g_node* get_star_second_end() override { return second_; }
  ZRV2_dimension_data* get_dimension_data_4() override { return data_; }
  // Answering 1 both here and in the next method fits state 3 alone.
  int star_in_state_1_or_3() override { return 1; }
  int star_in_state_2_or_3() override { return 1; }
  int is_star_spoke() override { return 1; }

 private:
  // Borrowed pointers: the spoke does not free the nodes or the data, which must outlive its use.
  ZRV2_g_node* first_;
  ZRV2_g_node* second_;
  ZRV2_dimension_data* data_;
};

class PatternNodeEntryTest : public compute_test::ComputeFixture {
 protected:
  // The constructor receives only the centre; the step is set by the call that follows, before the
  // node is built on the geometry.
  ZRV2_g_node* circular_node(double x, double y, double step) {
    auto* geometry = new ZRV2_circular_pattern(nullptr, V(x, y), dimension_system.counts.state(), ctx());
    geometry->set_circular_pattern_data(V(x, y), step);
    return new ZRV2_g_node(geometry, &list, kGKindCircularPattern, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // Works on a copy, so the node's own geometry stays where it was. Returns the centre after the
  // motion, and the step through the pointer unless that is null.
  static V after(ZRV2_g_node* g, const ZRV2_transform_2d& t, double* step) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    V p;
    copy.reference_point(p, 1);
    if (step != nullptr) *step = copy.pattern_value(1);
    return p;
  }
  // Shared by every spoke a test creates, so it must be set for the current pair of instances
  // before the placement call.
  TestPatternData data{ctx()};
};

TEST_F(PatternNodeEntryTest, OneSpokePlacesThePatternNodeFromItsInstances) {
  ZRV2_g_node* pattern = circular_node(3, 1, 0.3);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(0, 1);
  ZRV2_g_node* star = point(9, 9);
  data.set(b->geometry_object(), c->geometry_object(), 2);
  auto* spoke = new PatternNodeSpoke(pattern, star, &dims, b, c, &data);
  ASSERT_EQ(zrv2_classify_link(spoke->first_link()), 6);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resolve_by_one_link(spoke->first_link(), 0, 0, 0, t, nullptr), 2);
  double step = 0.0;
  const V centre = after(pattern, t, &step);
  // The spoke lists two steps between its instances, so the measured step is doubled. The centre
  // is left unchecked, as one spoke does not determine it.
  const V image = rotated(V(1, 0), centre, 2 * step);
  EXPECT_NEAR(image.x, 0.0, 1e-9);
  EXPECT_NEAR(image.y, 1.0, 1e-9);
}

TEST_F(PatternNodeEntryTest, ConcentricWithAPatternNodeSpokeCentresThePatternInEitherOrder) {
  for (int spoke_first : {1, 0}) {
    SCOPED_TRACE(spoke_first);
    ZRV2_g_node* pattern = circular_node(4, 4, 0.2);
    ZRV2_g_node* b = point(2, 0);
    ZRV2_g_node* c = point(0, 2);
    ZRV2_g_node* hub = circle(0, 0, 1);
    ZRV2_g_node* star = point(9, 9);
    // Both instances lie 2 from the hub's centre, so a pattern centred there can carry one onto
    // the other; unequal distances would make the two links contradict each other.
    data.set(b->geometry_object(), c->geometry_object(), 1);
    auto* spoke = new PatternNodeSpoke(pattern, star, &dims, b, c, &data);
    ZRV2_d_node* concentric = constraint(pattern, hub, CONCENTRIC);
    concentric->equation_count_ = 2;
    ZRV2_h_node* s = spoke->first_link();
    ZRV2_h_node* k = concentric->first_link();
    ZRV2_transform_2d t;
    const int result = spoke_first != 0 ? zrv2_resolve_by_two_links(s, k, 0, 0, 0, t, nullptr)
                                        : zrv2_resolve_by_two_links(k, s, 0, 0, 0, t, nullptr);
    ASSERT_GT(result, 0);
    double step = 0.0;
    const V centre = after(pattern, t, &step);
    EXPECT_NEAR(centre.x, 0.0, 1e-9);
    EXPECT_NEAR(centre.y, 0.0, 1e-9);
    // With the centre held at the origin the step is determined as well: one step from (2, 0) to
    // (0, 2) is a quarter turn, and its sign matters here.
    EXPECT_NEAR(step, kPi / 2, 1e-9);
  }
}

}  // namespace
