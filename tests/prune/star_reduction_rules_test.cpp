// Star reductions of relative transforms: one star of a transform that relates the directions of its
// two lines makes every star of that transform relate its lines the same way (L64 adds the relation),
// and in the tail the later stars whose lines are already related lose their direction part.

#include <gtest/gtest.h>

#include <vector>

#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::PatternModelTest;

ZRV2_star_node* star_of(ZRV2_d_node* d) {
  auto* const ert = static_cast<ZRV2_equal_relative_transform*>(d->as_equal_relative_transform());
  return ert != nullptr ? ert->star : nullptr;
}

// a to b and c to d by one relative transform, a parallel to b (or perpendicular): c and d get the
// same relation; a second run finds them related and adds nothing. In the tail, the star of c and d
// loses its direction part once, the star of a and b keeps it.
TEST_F(PatternModelTest, RelativeTransformRelatesEveryPairLikeTheFirst) {
  for (const bool perpendicular : {false, true}) {
    SCOPED_TRACE(perpendicular);
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node a = line(0, 0, 1, 0), b = line(0, 2, perpendicular ? 0 : 1, perpendicular ? 1 : 0);
    const Node c = line(5, 0, 0.6, 0.8), d = line(5, 3, 0.8, -0.6);
    ZRV2_d_node* const first =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a.owner, b.owner), a.node, b.node, rt);
    ZRV2_d_node* const second =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, c.owner, d.owner), c.node, d.node, rt);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(perpendicular ? ZRV_PERPENDICULAR : ZRV_PARALLEL, 0.0, a.owner, b.owner),
                        a.node, b.node),
              nullptr);
    prepare();
    number_classes();
    root()->counts.equal_relative_transforms = 2;
    ASSERT_NE(star_of(first), nullptr);
    ASSERT_NE(star_of(second), nullptr);

    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 1);
    number_classes();  // as the loop does after a change
    EXPECT_EQ(c.node->same_direction_class(d.node) != 0, !perpendicular);
    EXPECT_EQ(c.node->opposite_direction_class(d.node) != 0, perpendicular);
    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 0);

    EXPECT_EQ(zrv2_prune_relative_transform_pairs(&root()->unknown_list), 1);
    EXPECT_EQ(star_of(first)->in_state_2_or_3(), 1);
    EXPECT_EQ(star_of(second)->in_state_2_or_3(), 0);
    EXPECT_EQ(zrv2_prune_relative_transform_pairs(&root()->unknown_list), 0);

    // Without equal relative transforms counted, neither rule looks.
    root()->counts.equal_relative_transforms = 0;
    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 0);
    erase_all();
  }
}


// A relative transform that slides a line of fixed direction along itself (a fixed point on the line
// goes to another fixed point on it) adds no position to the line's star: T38 drops the star's
// position part. Nothing when the image is the point itself or lies off the line.
TEST_F(PatternModelTest, RelativeTransformSlidingAFixedLineDropsItsPosition) {
  struct Case {
    double image_x, image_y;
    bool reduced;
  };
  for (const Case c : {Case{3, 0, true}, Case{1, 0, false}, Case{1, 2, false}, Case{3, 0.5, false}}) {
    SCOPED_TRACE(testing::Message() << c.image_x << "," << c.image_y);
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node fixed_line = line(0, -1, 1, 0);
    ZRV_fix(h, fixed_line.node);
    const Node g = line(0, 0, 1, 0), x = line(0, 0, 1, 0);
    join(ZRV_PARALLEL, g, fixed_line);
    join(ZRV_COINCIDENT, g, x);
    const Node q = point(1, 0), t2 = point(c.image_x, c.image_y);
    ZRV_fix(h, q.node);
    ZRV_fix(h, t2.node);
    const Node p = point(1, 0), t = point(c.image_x, c.image_y);
    join(ZRV_COINCIDENT, p, q);
    join(ZRV_COINCIDENT, t, t2);
    join(ZRV_COINCIDENT, p, x);
    ZRV2_d_node* const slide =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, g.owner, x.owner), g.node, x.node, rt);
    ZRV2_d_node* const image =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, p.owner, t.owner), p.node, t.node, rt);
    ASSERT_NE(slide, nullptr);
    ASSERT_NE(image, nullptr);
    ready();
    root()->counts.equal_relative_transforms = 2;
    ASSERT_NE(star_of(slide), nullptr);
    ASSERT_EQ(star_of(slide)->in_state_1_or_3(), 1);

    EXPECT_EQ(zrv2_prune_relative_transform_pairs(&root()->unknown_list), c.reduced ? 1 : 0);
    EXPECT_EQ(star_of(slide)->in_state_1_or_3(), c.reduced ? 0 : 1);
    EXPECT_EQ(star_of(slide)->in_state_2_or_3(), 1);  // the direction part stays
    EXPECT_EQ(star_of(image)->in_state_1_or_3(), 1);
    erase_all();
  }
}

// The PATTERN constraints of the internal list whose first end is the hub (the hub spokes), in list
// order.
std::vector<ZRV2_d_node*> hub_spokes(ZRV2_d_node_list* list, ZRV2_g_node* hub) {
  std::vector<ZRV2_d_node*> out;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  while (n != nullptr) {
    if (ZRV2_d_node* const d = n->as_d_node())
      if (d->kind == PATTERN && d->first_link() != nullptr && d->first_link()->owner_node() == hub) out.push_back(d);
    n = n->next;
    if (n == head) break;
  }
  return out;
}

// T40 on the hub spokes: a linear pattern of lines moves their direction nowhere, so every line
// star loses its direction part; a circular pattern of ellipses centred on its centre moves their
// centres nowhere, so every such star loses its position part. Points of a linear pattern and
// ellipses off the centre keep both parts, and without the gate nothing is looked at.
TEST_F(PatternModelTest, PatternTransformsDropThePartTheHubFixes) {
  enum Shape { kLines, kPoints, kCentredEllipses, kOffCentreEllipses };
  struct Case {
    Shape shape;
    int gate;
    bool direction_dropped, position_dropped;
  };
  for (const Case c : {Case{kLines, 1, true, false}, Case{kLines, 0, false, false}, Case{kPoints, 1, false, false},
                       Case{kCentredEllipses, 1, false, true}, Case{kOffCentreEllipses, 1, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    const bool circular = c.shape == kCentredEllipses || c.shape == kOffCentreEllipses;
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
    const Node reference = circular ? point(0, 0) : line(0, 0, 1, 0);
    ZRV_fix(h, reference.node);
    ZRV2_g_node* const hub = ZRV_add_pattern(h, nullptr, reference.node);
    ASSERT_NE(hub, nullptr);
    const auto make = [&](double shift) -> Node {
      switch (c.shape) {
        case kLines: return line(shift, 1, 0, 1);
        case kPoints: return point(shift, 1);
        default: {
          const double cx = c.shape == kCentredEllipses ? 0 : 2;
          zrv_test::FakeGeometry* const e = zrv_test::add_ellipse(app, cx, 0, 1, 0, 2 + shift, 1);
          return {e, ZRV_add_g(h, e)};
        }
      }
    };
    const Node a = make(0), b = make(1), d = make(2);
    ASSERT_NE(a.node, nullptr);
    instance(a, b, hub, 1);
    instance(a, d, hub, 2);
    if (c.shape == kCentredEllipses) join(ZRV_CONCENTRIC, reference, a);  // the pattern's centre
    ready();
    const std::vector<ZRV2_d_node*> spokes = hub_spokes(&root()->internal_d_list, hub);
    ASSERT_EQ(spokes.size(), 2u);
    for (ZRV2_d_node* s : spokes) {
      ASSERT_EQ(s->star_in_state_1_or_3(), 1);
      ASSERT_EQ(s->star_in_state_2_or_3(), 1);
    }
    EXPECT_EQ(zrv2_prune_pattern_transforms(&root()->internal_d_list, c.gate, root()->context()),
              c.direction_dropped || c.position_dropped ? 1 : 0);
    for (ZRV2_d_node* s : spokes) {
      EXPECT_EQ(s->star_in_state_2_or_3(), c.direction_dropped ? 0 : 1);
      EXPECT_EQ(s->star_in_state_1_or_3(), c.position_dropped ? 0 : 1);
    }
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
    zrv_test::ellipse_minor_radii().clear();
  }
}

// Three stars of one relative transform send line a to lines parallel to one another: the
// directions they give are one, so the best-scored star keeps its direction part and the other two
// lose it; the position parts stay. On an exact tie of keep scores (the partners given one serial
// number) the stars are taken newest first and a later one needs a strictly higher score, so the
// star of the line added last keeps its direction part.
TEST_F(PatternModelTest, PatternTransformsKeepOneDirectionAmongEquivalentStars) {
  for (const bool tie : {false, true}) {
    SCOPED_TRACE(tie);
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node a = line(0, 0, 0.6, 0.8);
    const Node b1 = line(0, 1, 1, 0), b2 = line(0, 2, 1, 0), b3 = line(0, 3, 1, 0);
    join(ZRV_PARALLEL, b1, b2);
    join(ZRV_PARALLEL, b2, b3);
    std::vector<ZRV2_d_node*> stars;
    for (const Node& b : {b1, b2, b3}) {
      ZRV2_d_node* const d =
          ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a.owner, b.owner), a.node, b.node, rt);
      ASSERT_NE(d, nullptr);
      stars.push_back(d);
    }
    ready();
    for (ZRV2_d_node* d : stars) ASSERT_EQ(star_of(d)->in_state_2_or_3(), 1);
    if (tie) {
      ASSERT_EQ(b1.node->set_id(b2.node->get_id()), 1);
      ASSERT_EQ(b3.node->set_id(b2.node->get_id()), 1);
    }
    EXPECT_EQ(zrv2_prune_pattern_transforms(&root()->internal_d_list, 1, root()->context()), 1);
    int kept = 0;
    for (ZRV2_d_node* d : stars) {
      kept += star_of(d)->in_state_2_or_3();
      EXPECT_EQ(star_of(d)->in_state_1_or_3(), 1);
    }
    EXPECT_EQ(kept, 1);
    if (tie) {
      EXPECT_EQ(star_of(stars[2])->in_state_2_or_3(), 1);
    }
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

// Two stars of one linear pattern send coincident points a, a2 to coincident points b, b2 at the
// same instance: one position is enough, so one of the two stars keeps its position part. At
// different instances both stay. On an exact tie of keep scores (a2 and b2 given the serial numbers
// of a and b) the hub takes its spokes newest first, so the choice starts from a2, meets a's star
// last and takes it first: a's star keeps its position part and a2's loses it.
TEST_F(PatternModelTest, PatternTransformsKeepOnePositionAmongEquivalentStars) {
  struct Case {
    int second_steps;
    bool tie;
  };
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(testing::Message() << c.second_steps << (c.tie ? " tie" : ""));
    const Node reference = line(0, 0, 1, 0);
    ZRV_fix(h, reference.node);
    ZRV2_g_node* const hub = ZRV_add_pattern(h, nullptr, reference.node);
    ASSERT_NE(hub, nullptr);
    const Node a = point(0, 1), a2 = point(0, 1), b = point(1, 1), b2 = point(1, 1);
    join(ZRV_COINCIDENT, a, a2);
    join(ZRV_COINCIDENT, b, b2);
    instance(a, b, hub, 1);
    instance(a2, b2, hub, c.second_steps);
    ready();
    if (c.tie) {
      ASSERT_EQ(a2.node->set_id(a.node->get_id()), 1);
      ASSERT_EQ(b2.node->set_id(b.node->get_id()), 1);
    }
    const std::vector<ZRV2_d_node*> spokes = hub_spokes(&root()->internal_d_list, hub);
    ASSERT_EQ(spokes.size(), 2u);
    for (ZRV2_d_node* s : spokes) ASSERT_EQ(s->star_in_state_1_or_3(), 1);
    zrv2_prune_pattern_transforms(&root()->internal_d_list, 1, root()->context());
    EXPECT_EQ(spokes[0]->star_in_state_1_or_3() + spokes[1]->star_in_state_1_or_3(), c.second_steps == 1 ? 1 : 2);
    if (c.tie) {
      for (ZRV2_d_node* s : spokes) EXPECT_EQ(s->star_in_state_1_or_3(), s->get_star_first_end() == a.node ? 1 : 0);
    }
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace
