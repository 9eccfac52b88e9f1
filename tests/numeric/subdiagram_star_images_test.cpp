// Relations of the numerical subdiagram carried across symmetry stars: a constraint between the mirror
// images of two geometries stands for one between the geometries themselves.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nodekinds/queries_fixture.h"
#include "nodes/end_link_walk.h"
#include "numeric/star_spoke_images.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "support/small_stack.h"

namespace {

class KindThroughImagesTest : public queries_test::QueriesTest {
 protected:
  KindThroughImagesTest() { sub.context = ctx(); }
  ZRV2_subdiagram sub;
};

TEST_F(KindThroughImagesTest, DistanceBetweenMirrorImagesCounts) {
  // a and b mirrored about the axis into a2 and b2; c on the axis is its own image.
  ZRV2_g_node* axis = line();
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* a2 = point(1, -1);
  ZRV2_g_node* b = point(2, 1);
  ZRV2_g_node* b2 = point(2, -1);
  ZRV2_g_node* c = point(3, 0);
  ZRV2_g_node* d = point(4, 4);
  number({axis, a, a2, b, b2, c, d});
  star(a, a2, axis);
  star(b, b2, axis);
  join(c, axis, COINCIDENT);

  // Nothing between a and b or their images yet.
  EXPECT_FALSE(sub.has_kind_through_images(a, b, DISTANCE));
  // A distance between the images: a2 - b2 mirrors a - b.
  join(a2, b2, DISTANCE);
  EXPECT_TRUE(sub.has_kind_through_images(a, b, DISTANCE));
  EXPECT_TRUE(sub.has_kind_through_images(b, a, DISTANCE));
  // Another kind, or a geometry that is not an image, is not reached.
  EXPECT_FALSE(sub.has_kind_through_images(a, b, ANGLE));
  EXPECT_FALSE(sub.has_kind_through_images(a, d, DISTANCE));
  // A point on the axis is its own image: a2 - c stands for a - c, from either side.
  join(a2, c, DISTANCE);
  EXPECT_TRUE(sub.has_kind_through_images(a, c, DISTANCE));
  EXPECT_TRUE(sub.has_kind_through_images(c, a, DISTANCE));
  expect_no_marks();
}

TEST_F(KindThroughImagesTest, ChainOfStarsEnds) {
  // a mirrored into a2 about one axis and a2 back into a about another: the walk must stop.
  ZRV2_g_node* axis = line();
  ZRV2_g_node* other_axis = line(0, 1);
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* a2 = point(1, -1);
  ZRV2_g_node* b = point(2, 2);
  number({axis, other_axis, a, a2, b});
  star(a, a2, axis);
  star(a2, a, other_axis);
  EXPECT_FALSE(sub.has_kind_through_images(a, b, DISTANCE));
  expect_no_marks();
}

// The implied-coincidence proof: a COINCIDENT whose end links are both inactive (given up by the
// closed-form pass) is implied by other constraints through stars.
class ImpliedCoincidenceTest : public KindThroughImagesTest {
 protected:
  // The coincidence of p and l with both end links switched off; its link at p.
  ZRV2_h_node* released(ZRV2_g_node* p, ZRV2_g_node* l) {
    ZRV2_d_node* d = join(p, l, COINCIDENT);
    static_cast<ZRV2_ap_node*>(d->first_link())->deactivate();
    static_cast<ZRV2_ap_node*>(d->second_link())->deactivate();
    return d->first_link();
  }
};

TEST_F(ImpliedCoincidenceTest, PatternCopyOnALineAlongThePattern) {
  // p2 is p stepped along a linear pattern, l runs along the pattern's direction: p2 on l puts p on l.
  ZRV2_g_node* pattern = add(nullptr, kGKindLinearPattern);
  ZRV2_g_node* l = line();
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* p2 = point(1, 0);
  number({pattern, l, p, p2});
  pattern->direction_class = l->direction_class = 7;
  star(p, p2, pattern, PATTERN, 1.0);
  ZRV2_h_node* link = released(p, l);
  ZRV2_h_node* asked = link;
  EXPECT_FALSE(sub.is_coincidence_implied(&asked));
  ZRV2_d_node* on_line = join(p2, l, COINCIDENT);
  asked = link;
  EXPECT_TRUE(sub.is_coincidence_implied(&asked));
  EXPECT_EQ(zrv2_walk::constraint_of(asked), on_line);
  // A line across the pattern's direction is not its own copy.
  l->direction_class = 8;
  asked = link;
  EXPECT_FALSE(sub.is_coincidence_implied(&asked));
  expect_no_marks();
}

TEST_F(ImpliedCoincidenceTest, MirrorImageOnALineAcrossTheAxis) {
  // q is p's mirror image (through a spoke at p given up as redundant), q lies on l, and l crosses
  // the axis at right angles: p lies on l once q and the axis are anchored.
  ZRV2_g_node* axis = line();
  ZRV2_g_node* l = line(0, 1);
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* q = point(-1, 1);
  number({axis, l, p, q});
  axis->direction_class = 3;
  l->direction_class = -3;
  p->fixity = l->fixity = kFixityFree;
  auto s = star(p, q, axis);
  s.at_first->status = REDUNDANT;
  join(q, l, COINCIDENT);
  ZRV2_h_node* const link = released(p, l);
  struct Case {
    const char* name;
    int q_fixity, axis_fixity, l_direction;
    bool implied;
  };
  const Case cases[] = {
      {"both anchored", kFixityFixed, kFixityFixed, -3, true},
      {"image free", kFixityFree, kFixityFixed, -3, false},
      {"axis free", kFixityFixed, kFixityFree, -3, false},
      {"line not across the axis", kFixityFixed, kFixityFixed, 4, false},
  };
  for (const Case& c : cases) {
    q->fixity = c.q_fixity;
    axis->fixity = c.axis_fixity;
    l->direction_class = c.l_direction;
    ZRV2_h_node* asked = link;
    EXPECT_EQ(sub.is_coincidence_implied(&asked), c.implied) << c.name;
  }
  expect_no_marks();
}

// The first rules of the proof, each where it decides: a coincidence held for good, or one whose end
// still counts, is implied; so is one between two references of the group, and one that another
// counting coincidence of the point into the line's identity class repeats (that one answers); the
// proof gives up once the walk budget is spent.
TEST_F(ImpliedCoincidenceTest, HeldCountingReferencedOrRepeatedCoincidencesAreImplied) {
  enum Shape { kNothing, kHeld, kOneEndCounts, kReferences, kRepeated, kRepeatedOtherClass };
  struct Case {
    const char* name;
    Shape shape;
    bool budget_spent;
    bool implied;
  };
  const Case cases[] = {
      {"nothing else", kNothing, false, false},
      {"held for good", kHeld, false, true},
      {"one end still counts", kOneEndCounts, false, true},
      {"between two references", kReferences, false, true},
      {"repeated into the line's class", kRepeated, false, true},
      {"repeated into another class", kRepeatedOtherClass, false, false},
      {"repeated, walk budget spent", kRepeated, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = point(1, 0);
    ZRV2_g_node* l = line();
    ZRV2_g_node* twin = line();
    number({p, l, twin});
    if (c.shape == kRepeated) twin->identity_class = l->identity_class;
    ZRV2_h_node* const link = released(p, l);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_d_node* repeat = nullptr;
    switch (c.shape) {
      case kHeld:
        d->d_flags |= ZRV2_d_node::kHeld;
        break;
      case kOneEndCounts:
        static_cast<ZRV2_ap_node*>(d->second_link())->activate();
        break;
      case kReferences:
        for (ZRV2_g_node* g : {p, l}) {
          sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
          sub.secondary_records.back()->g_node = g;
        }
        break;
      case kRepeated:
      case kRepeatedOtherClass:
        repeat = join(p, twin, COINCIDENT);
        break;
      default:
        break;
    }
    const std::int32_t budget = dimension_system.recursion_budget;
    if (c.budget_spent) dimension_system.recursion_budget = 50;  // less than one step takes
    ZRV2_h_node* asked = link;
    EXPECT_EQ(sub.is_coincidence_implied(&asked), c.implied);
    EXPECT_EQ(zrv2_walk::constraint_of(asked), repeat != nullptr && c.implied ? repeat : d);
    dimension_system.recursion_budget = budget;
    dimension_system.recursion_overflow = 0;
    sub.secondary_records.clear();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
  expect_no_marks();
}

// A point stepped along a linear pattern again and again, every copy on a line along the pattern
// through a coincidence that was given up, and only the last copy's coincidence standing: the proof
// from the first point runs down the whole chain of copies, on a small stack, and answers with the
// standing coincidence. A chain longer than the walk budget reaches is given up (not implied). Either
// way the budget is whole again afterwards.
TEST_F(ImpliedCoincidenceTest, ProofAlongALongChainOfPatternCopies) {
  struct Case {
    int copies;
    bool implied;
  };
  const Case cases[] = {{10, true}, {3000, true}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    ZRV2_g_node* pattern = add(nullptr, kGKindLinearPattern);
    ZRV2_g_node* l = line();
    pattern->direction_class = l->direction_class = 7;
    std::vector<ZRV2_g_node*> points;
    for (int i = 0; i <= c.copies; ++i) points.push_back(point(i, 0));
    number({pattern, l});
    for (std::size_t i = 0; i < points.size(); ++i) points[i]->identity_class = static_cast<int>(i) + 3;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) star(points[i], points[i + 1], pattern, PATTERN, 1.0);
    ZRV2_h_node* const first = released(points.front(), l);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) released(points[i], l);
    ZRV2_d_node* const last = join(points.back(), l, COINCIDENT);
    zrv_test::on_small_stack([&] {
      ZRV2_h_node* asked = first;
      EXPECT_EQ(sub.is_coincidence_implied(&asked), c.implied) << c.copies;
      EXPECT_EQ(zrv2_walk::constraint_of(asked), c.implied ? last : zrv2_walk::constraint_of(first)) << c.copies;
    });
    EXPECT_EQ(dimension_system.recursion_budget, ZRV2_idimension_system::kInitialRecursionBudget);
    dimension_system.recursion_overflow = 0;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
  expect_no_marks();
}

// A line patterned about a circular pattern through an identical twin: the twin carries the pattern's
// star, and the angle between patterned lines is turned by a half turn when the twin runs the other way.
TEST_F(KindThroughImagesTest, PatternTurningOffsetFollowsTheTwinCarryingTheStar) {
  struct Case {
    const char* name;
    double twin_y;  // the twin's direction is (1, twin_y) against the line's (1, 0)
    bool twin_carries_star;
    int offset;
  };
  const Case cases[] = {
      {"twin turns clockwise", -0.01, true, 1},
      {"twin turns counter-clockwise", 0.01, true, 0},
      {"twin of another star", -0.01, false, 0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* pattern = add(nullptr, kGKindCircularPattern);
    ZRV2_g_node* l = line(1, 0);
    ZRV2_g_node* twin = line(1, c.twin_y);
    ZRV2_g_node* copy = line(0, 1);
    ZRV2_g_node* far = line(-1, 1);
    for (ZRV2_g_node* g : {l, twin, copy, far})
      if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    identify(l, twin);
    auto patterned = star(c.twin_carries_star ? twin : copy, c.twin_carries_star ? copy : far, pattern, PATTERN, 1.0);
    auto other = star(c.twin_carries_star ? copy : twin, far, pattern, PATTERN, 1.0);
    // The line itself carries no spoke: only its twin decides.
    EXPECT_EQ(zrv2_has_pattern_star(l, patterned.star), 0) << c.name;
    EXPECT_EQ(zrv2_pattern_turning_offset(l, patterned.star), c.offset) << c.name;
    EXPECT_EQ(zrv2_pattern_turning_offset(l, nullptr), 0) << c.name;
    (void)other;
  }
  expect_no_marks();
}

}  // namespace
