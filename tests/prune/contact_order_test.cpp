// The hand-over order of mirrored contacts, read rule by rule on two point-on-line contacts of a
// prepared model: each case makes b win by one rule while a later rule would keep a first, so the
// case shows that rule deciding and the order in which the rules are asked.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "interface/tolerances.h"
#include "nodes/geometry/copy_g_node.h"
#include "prune/contact_order.h"
#include "prune/pattern_rules.h"
#include "prune/pattern_model_fixture.h"
#include "resolve/support_record.h"
#include "sets/patt2d_fixture.h"
#include "support/fake_ellipses.h"

namespace {

class ContactOrderTest : public zrv_test::PatternModelTest {};

TEST_F(ContactOrderTest, EachRuleDecidesBeforeTheLaterOnes) {
  const Node p1 = point(0, 0), l1 = line(0, 0, 1, 0), p2 = point(5, 0), l2 = line(5, 0, 0, 1);
  const Node p3 = point(9, 0), l3 = line(9, 0, 1, 1);
  ZRV2_d_node* const ca = join(ZRV_COINCIDENT, p1, l1);
  ZRV2_d_node* const cb = join(ZRV_COINCIDENT, p2, l2);
  ready();
  // A kit-made contact, not on the application's list.
  ZRV2_d_node* const internal =
      p3.node->new_constraint(l3.node, COINCIDENT, &root()->internal_d_list, nullptr, 1, nullptr);
  ASSERT_NE(internal, nullptr);
  const double tolerance = zrv2_angular_resolution(p1.node->context);
  ASSERT_GT(tolerance, 0.0);

  struct Case {
    const char* name;
    std::function<void(zrv2_contact_rank&, zrv2_contact_rank&)> set;
    int a_then_b;  // zrv2_contact_rank_order(a, b): 1 when b goes first
    int b_then_a;
  };
  const Case cases[] = {
      {"alike", [](zrv2_contact_rank&, zrv2_contact_rank&) {}, 0, 0},
      {"1: the larger value state, over help points",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.value_state = 1.0;
         b.value_state = 2.0;
         a.contact->d_flags |= ZRV2_d_node::kHelpParameterLinks;
       },
       1, 0},
      {"1: values within the tolerance leave it to help points",
       [tolerance](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.value_state = 1.0;
         b.value_state = 1.0 + tolerance / 2;
         a.contact->d_flags |= ZRV2_d_node::kHelpParameterLinks;
       },
       0, 1},
      {"2: help points, over a chosen solution",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         b.contact->d_flags |= ZRV2_d_node::kHelpParameterLinks;
         a.contact->choice_code = 1;
       },
       1, 0},
      {"3: a solution choice of 2, over the level",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         b.contact->choice_code = 2;
         a.level = 1;
         b.level = 5;
       },
       1, 0},
      {"3: a choice of 3 counts for nothing",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         b.contact->choice_code = 3;
         a.level = 1;
         b.level = 5;
       },
       0, 1},
      {"5: a rounded level of 0 goes last",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.level = 0.4;
         b.level = 7;
       },
       1, 0},
      {"5: levels equal after rounding",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.level = 1.4;
         b.level = 0.6;
       },
       0, 0},
      {"6: the application's constraint, over PATT2D counts",
       [internal](zrv2_contact_rank& a, zrv2_contact_rank&) {
         a.contact = internal;
         a.patt2d_count = 3;
       },
       1, 0},
      {"7: the larger PATT2D count",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.patt2d_count = 1;
         b.patt2d_count = 2;
       },
       1, 0},
      {"7: equal nonzero counts keep the first first",
       [](zrv2_contact_rank& a, zrv2_contact_rank& b) {
         a.patt2d_count = 2;
         b.patt2d_count = 2;
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_d_node* d : {ca, cb, internal}) {
      d->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
      d->choice_code = 0;
    }
    zrv2_contact_rank a{ca, 1.0, 0.0, 0}, b{cb, 1.0, 0.0, 0};
    c.set(a, b);
    EXPECT_EQ(zrv2_contact_rank_order(a, b), c.a_then_b);
    EXPECT_EQ(zrv2_contact_rank_order(b, a), c.b_then_a);
  }
  for (ZRV2_d_node* d : {ca, cb, internal}) {
    d->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
    d->choice_code = 0;
  }
}

// The value state of a contact: 0 while the model holds no stated value; otherwise the largest stated
// value in the identity clusters of its two ends, and -1 when they hold none, so that a stated value
// of 0 still counts for more than none.
TEST_F(ContactOrderTest, ValueStateIsTheLargestStatedValueAtEitherEnd) {
  struct Case {
    const char* name;
    double at_point, at_line_twin, elsewhere;  // NaN: no stated value there
    double expected;
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"nothing stated in the model", none, none, none, 0.0},
      {"stated only away from the contact", none, none, 4.0, -1.0},
      {"a stated 0 at the point", 0.0, none, 4.0, 0.0},
      {"the larger of the two ends", 2.0, 3.5, none, 3.5},
      {"a stated value below -1 alone", -3.0, none, none, -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node p = point(0, 0), l = line(0, 0, 1, 0), twin = line(0.1, 0, 1, 0), away = point(7, 7);
    ZRV2_d_node* const on = join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, twin, l);
    ready();
    for (const auto& [g, value] :
         {std::pair{p.node, c.at_point}, {twin.node, c.at_line_twin}, {away.node, c.elsewhere}})
      if (!std::isnan(value)) {
        g->set_value_state(2, value);
        ++g->global_data->valued_geometries;
      }
    EXPECT_EQ(zrv2_contact_value_state(on), c.expected);
    p.node->global_data->valued_geometries = 0;
    erase_all();
  }
}

// Rule 4: with no copy ends on either side it is skipped; rule 8 (the kind order of the first ends)
// is the last word: between a circle's and a point's contact exactly one goes first, and equal
// nonzero PATT2D counts stop the comparison before it.
TEST_F(ContactOrderTest, KindOrderOfTheFirstEndsIsTheLastWord) {
  const Node p = point(0, 0), l = line(0, 0, 1, 0), k = circle(3, 1, 1), t = line(0, 2, 1, 0);
  ZRV2_d_node* const on = join(ZRV_COINCIDENT, p, l);
  ZRV2_d_node* const touch = join(ZRV_TANGENT, k, t);
  ready();
  const zrv2_contact_rank a{on, 1.0, 0.0, 0}, b{touch, 1.0, 0.0, 0};
  EXPECT_EQ(zrv2_contact_rank_order(a, b) + zrv2_contact_rank_order(b, a), 1);
  const zrv2_contact_rank a2{on, 1.0, 0.0, 4}, b2{touch, 1.0, 0.0, 4};
  EXPECT_EQ(zrv2_contact_rank_order(a2, b2), 0);
  EXPECT_EQ(zrv2_contact_rank_order(b2, a2), 0);
}

// Rule 4: a contact on a copy geometry goes after one without; with as many copy ends on both
// sides the first stays first and no later rule is asked (here the level, which favours b).
TEST_F(ContactOrderTest, FewerCopyEndsGoFirstAndEqualCountsEndTheComparison) {
  const Node p = point(0, 0), l = line(0, 0, 1, 0), q = point(5, 0), m = line(5, 0, 0, 1), r = point(9, 0);
  const Node n = line(9, 0, 1, 1);
  ZRV2_d_node* const plain = join(ZRV_COINCIDENT, q, m);
  ready();
  const auto copy_of = [&](const Node& source) {
    return new ZRV2_copy_g_node(source.node, source.node->geometry_object(), &root()->unknown_list, kGKindPoint,
                                source.node->global_data, source.node->context, 1, 1, 0, 0);
  };
  ZRV2_g_node* const copy_p = copy_of(p);
  ZRV2_g_node* const copy_r = copy_of(r);
  ASSERT_EQ(copy_p->is_copy_g_node(), 1);
  ZRV2_d_node* const on_copy =
      copy_p->new_constraint(l.node, COINCIDENT, &root()->internal_d_list, nullptr, 1, nullptr);
  ZRV2_d_node* const on_copy2 =
      copy_r->new_constraint(n.node, COINCIDENT, &root()->internal_d_list, nullptr, 1, nullptr);
  ASSERT_TRUE(on_copy != nullptr && on_copy2 != nullptr);
  ASSERT_EQ(zrv2_copy_end_count(on_copy), 1);
  ASSERT_EQ(zrv2_copy_end_count(plain), 0);
  // b without copy ends goes first, though its level is worse.
  EXPECT_EQ(zrv2_contact_rank_order({on_copy, 1.0, 0.0, 0}, {plain, 5.0, 0.0, 0}), 1);
  EXPECT_EQ(zrv2_contact_rank_order({plain, 5.0, 0.0, 0}, {on_copy, 1.0, 0.0, 0}), 0);
  // One copy end each: a stays first, whatever the levels say.
  EXPECT_EQ(zrv2_contact_rank_order({on_copy, 5.0, 0.0, 0}, {on_copy2, 1.0, 0.0, 0}), 0);
  EXPECT_EQ(zrv2_contact_rank_order({on_copy2, 5.0, 0.0, 0}, {on_copy, 1.0, 0.0, 0}), 0);
}

// The levels of the heap, spread from the dimensioned geometry, decide which of
// two mirror-image contacts is kept: point p on line l, and q on m, the images of p and l about an
// axis. Each side hangs from geometry of its own; the winner's contact is kept and the other
// released, whichever side is made first (so list order cannot be what decides). Where a broken
// rule would leave the two levels equal, the list order decides and one of the two orders fails.
TEST_F(ContactOrderTest, SpreadLevelsDecideWhichMirrorContactIsKept) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  enum class Hang {
    kDistance,            // the point carries a distance: level 1
    kOneLineAway,         // a distance at t, t and the point on a line k: level 3
    kOnATangentCurve,     // one line away, and on an ellipse tangent to the line: 3 - 20
    kParallelToMeasured,  // the line parallel to a line k with a distance: no level (2 if it passed)
    kOnAMeasuredLine,     // the point on a line k with a distance: level 2
    kThroughIdentities,   // a distance at t, t one point with u, u with v, v with the point: level 1
    kLineOnPatternAxis,   // the line carries a distance and runs along a linear pattern: 1 + 10, so 2
    kAxisLineIdentity,    // the same, the distance on a line one with it: the identity adds 1, so 3
    kSupported,           // the point has a support record and nothing is valued: level 1
    kSupportOneLineAway,  // a supported t, t and the point on a line k: level 3
    kStatedValue,         // a point one with the point holds a value the host keeps: no level
    kStatedZero,          // the same with a stated value of 0, still above none (-1)
    kChosenSolution,      // the point on a line k by a constraint with solution choice 1: level 1
  };
  std::vector<ZRV2_g_node*> supported;  // given a support record once the model is ready
  std::vector<std::pair<ZRV2_g_node*, double>> valued;  // given a stated value once the model is ready
  std::vector<ZRV2_d_node*> chosen;     // given solution choice 1 once the model is ready
  const auto hang = [&](Hang how, const Node& x, const Node& y) {
    switch (how) {
      case Hang::kDistance:
        distance(point(-4, 4), x, 2.0);
        break;
      case Hang::kParallelToMeasured:
      case Hang::kOnAMeasuredLine: {
        const Node k = line(-5, 6, 1, 0.2);
        distance(point(-6, 8), k, 1.0);
        join(how == Hang::kParallelToMeasured ? ZRV_PARALLEL : ZRV_COINCIDENT,
             how == Hang::kParallelToMeasured ? y : x, k);
        break;
      }
      case Hang::kThroughIdentities: {
        const Node t = point(-3, 3), u = point(-3.2, 3), v = point(-3.1, 2.9);
        distance(point(-4, 4), t, 1.0);
        join(ZRV_COINCIDENT, t, u);
        join(ZRV_COINCIDENT, u, v);
        join(ZRV_COINCIDENT, v, x);
        break;
      }
      case Hang::kLineOnPatternAxis:
      case Hang::kAxisLineIdentity: {
        // The pattern runs along its fixed reference line; y parallel to it shares its direction.
        const Node reference = line(0, 3, 1, 0.2);
        ZRV_fix(h, reference.node);
        ASSERT_NE(ZRV_add_pattern(h, nullptr, reference.node), nullptr);
        join(ZRV_PARALLEL, y, reference);
        if (how == Hang::kLineOnPatternAxis) {
          distance(point(-6, 8), y, 1.0);
        } else {
          const Node twin = line(0.1, 1.02, 1, 0.2);
          join(ZRV_COINCIDENT, twin, y);
          distance(point(-6, 8), twin, 1.0);
        }
        break;
      }
      case Hang::kSupported:
        supported.push_back(x.node);
        break;
      case Hang::kChosenSolution:
        chosen.push_back(join(ZRV_COINCIDENT, x, line(-5, 6, 0, 1)));
        break;
      case Hang::kStatedValue:
      case Hang::kStatedZero: {
        const Node u = point(-1.1, 1.2);
        join(ZRV_COINCIDENT, u, x);
        valued.emplace_back(u.node, how == Hang::kStatedZero ? 0.0 : 5.0);
        break;
      }
      case Hang::kSupportOneLineAway: {
        const Node t = point(-5, 6), k = line(-5, 6, 0, 1);
        supported.push_back(t.node);
        join(ZRV_COINCIDENT, t, k);
        join(ZRV_COINCIDENT, x, k);
        break;
      }
      case Hang::kOneLineAway:
      case Hang::kOnATangentCurve: {
        const Node s = point(-6, 6), t = point(-5, 6), k = line(-5, 6, 0, 1);
        distance(s, t, 1.0);
        join(ZRV_COINCIDENT, t, k);
        join(ZRV_COINCIDENT, x, k);
        if (how == Hang::kOnATangentCurve) {
          zrv_test::FakeGeometry* const ellipse = zrv_test::add_ellipse(app, 2, 3, 1, 0, 3, 1);
          const Node curve{ellipse, ZRV_add_g(h, ellipse)};
          ASSERT_NE(curve.node, nullptr);
          join(ZRV_COINCIDENT, x, curve);
          join(ZRV_TANGENT, curve, y);
        }
        break;
      }
    }
  };
  struct Case {
    const char* name;
    Hang winner, loser;
  };
  const Case cases[] = {
      {"one level more for each ordinary constraint", Hang::kDistance, Hang::kOneLineAway},
      {"minus 20 on a line tangent to the point's curve", Hang::kOnATangentCurve, Hang::kDistance},
      {"a PARALLEL passes no level on: no level at all goes last", Hang::kOneLineAway, Hang::kParallelToMeasured},
      {"identity links pass the level on unchanged", Hang::kThroughIdentities, Hang::kOnAMeasuredLine},
      {"plus 10 at an end on a pattern axis", Hang::kDistance, Hang::kLineOnPatternAxis},
      {"an identity link at a line on a pattern axis adds a level", Hang::kOnAMeasuredLine, Hang::kAxisLineIdentity},
      {"with nothing valued the supported geometry starts the levels", Hang::kSupported, Hang::kSupportOneLineAway},
      {"a stated value in an end's identity cluster goes before any level", Hang::kStatedValue, Hang::kDistance},
      {"a stated value of 0 goes before a contact with none", Hang::kStatedZero, Hang::kDistance},
      {"a chosen solution starts the levels like a value", Hang::kChosenSolution, Hang::kOnAMeasuredLine},
  };
  for (const Case& c : cases) {
    for (const bool winner_first : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (winner_first ? ", winner made first" : ", loser made first"));
      const Node axis = line(0, 0, 1, 0);
      const Node p = point(-1, 1), q = point(-1, -1);
      const Node l = line(0, 1, 1, 0.2), m = line(0, -1, 1, -0.2);
      ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, axis.node);
      ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l.owner, m.owner), l.node, m.node, axis.node);
      ZRV2_d_node* const on_l = join(ZRV_COINCIDENT, p, l);
      ZRV2_d_node* const on_m = join(ZRV_COINCIDENT, q, m);
      hang(winner_first ? c.winner : c.loser, p, l);
      hang(winner_first ? c.loser : c.winner, q, m);
      ready();
      for (ZRV2_g_node* g : supported) {
        g->make_support_record();
        g->set_support_mode(kSupportModeHeld);
      }
      supported.clear();
      for (const auto& [g, value] : valued) {
        g->set_value_state(2, value);
        ++g->global_data->valued_geometries;
      }
      valued.clear();
      for (ZRV2_d_node* d : chosen) {
        ASSERT_EQ(d->first_end_node(), winner_first ? p.node : q.node);
        d->choice_code = 1;
      }
      chosen.clear();
      ZRV2_d_node_list moved(root());
      zrv2_prune_mirrored_contacts(&root()->unknown_list, &root()->d_list, &moved, h->manager->context);
      ZRV2_d_node* const kept = winner_first ? on_l : on_m;
      ZRV2_d_node* const released = winner_first ? on_m : on_l;
      EXPECT_TRUE(kept->first_link()->is_active());
      EXPECT_FALSE(released->first_link()->is_active());
      EXPECT_EQ(h->manager->context->pass_switch, 0);
      erase_all();
    }
  }
}

}  // namespace

namespace {

// Tangencies with help points, the second of each pair the mirror image of the first, both with
// the same solution choice (so the image is implied when its source is handed over): met first in
// the temporary list, a tangency of two circles with a help point on each (configuration class 3)
// is handed over only without a choice; a circle's tangency to a line (one help point, class 1) is
// handed over with one too.
TEST_F(ContactOrderTest, SolutionChoiceKeepsATwoHelpPointTangencyFromBeingHandedOver) {
  struct Case {
    bool to_line;
    int choice;
    int configuration;
    bool image_released;
  };
  const Case cases[] = {{false, 0, 3, true}, {false, 1, 3, false}, {true, 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.to_line ? "circle to line" : "circle to circle") << ", choice "
                                      << c.choice);
    const Node axis = line(0, 0, 1, 0);
    const Node k = circle(-2, 2, 1), k2 = circle(-2, -2, 1);
    const Node o = c.to_line ? line(0, 3, 1, 0.1) : circle(0.5, 2.5, 1.5);
    const Node o2 = c.to_line ? line(0, -3, 1, -0.1) : circle(0.5, -2.5, 1.5);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, k.owner, k2.owner), k.node, k2.node, axis.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, o.owner, o2.owner), o.node, o2.node, axis.node);
    const auto tangent = [&](const Node& a, const Node& b) {
      zrv_test::FakeDimension* const fd = app.add_dimension(ZRV_TANGENT, 0.0, a.owner, b.owner);
      fd->has_help_point = true;
      ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
      EXPECT_NE(d, nullptr);
      return d;
    };
    ZRV2_d_node* const t1 = tangent(k, o);
    ZRV2_d_node* const t2 = tangent(k2, o2);
    ready();
    const auto [met_first, image] = in_list_order(t1, t2);
    ASSERT_NE(met_first, nullptr);
    ASSERT_EQ(met_first->configuration_class(), c.configuration);
    met_first->choice_code = c.choice;
    image->choice_code = c.choice;
    zrv2_prune_mirrored_temporary_contacts(&root()->d_list, h->manager->context);
    EXPECT_TRUE(met_first->first_link()->is_active());
    EXPECT_EQ(image->first_link()->is_active(), !c.image_released);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// A point on a line and its copy one step along a linear pattern: handed over first, a contact
// releases its copy through the pattern and marks it. A copy that a kit rule holds stays active,
// and the mark spares it its own search, which would otherwise release the contact handed over
// first: both stay. A copy not held is released and the first contact kept.
TEST_F(ContactOrderTest, HeldPatternCopyMarkedByAnEarlierHandOverLeavesItsSourceAlone) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "copy held" : "copy not held");
    ZRV2_g_node* const p = pattern();
    const Node a = point(0, 0), l = line(0, 0, 0, 1), a1 = point(3, 0), l1 = line(3, 0, 0, 1);
    instance(a, a1, p, 1);
    instance(l, l1, p, 1);
    ZRV2_d_node* const on = join(ZRV_COINCIDENT, a, l);
    ZRV2_d_node* const copy_on = join(ZRV_COINCIDENT, a1, l1);
    ready();
    const auto [met_first, copy] = in_list_order(on, copy_on);
    ASSERT_NE(met_first, nullptr);
    if (held) copy->d_flags |= ZRV2_d_node::kHeld;
    zrv2_prune_mirrored_temporary_contacts(&root()->d_list, h->manager->context);
    EXPECT_TRUE(met_first->first_link()->is_active());
    EXPECT_EQ(copy->first_link()->is_active(), held);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    copy->d_flags &= ~ZRV2_d_node::kHeld;
    erase_all();
  }
}

}  // namespace

namespace {

// The two-dimensional pattern relations of a contact: the spokes at both of its ends whose star starts
// at a geometry in the class of either end. A source circle S with instance I of one relation:
// S's contact to a line meets the star once, I's none (the star starts at S), a tangency between S
// and I meets it from both ends; with no two-dimensional pattern counted, or classes not yet
// numbered, nothing is counted.
class ContactPatt2dCountTest : public patt2d_test::Patt2dTest {};

TEST_F(ContactPatt2dCountTest, SpokesCountWhereTheirStarStartsAtAnEnd) {
  ZRV2_patt2d_g_node* const p = pattern();
  ZRV2_g_node* const source = circle(0, 0, 1);
  ZRV2_g_node* const image = circle(3, 0, 1);
  ZRV2_g_node* const l = line(0, 1, 1, 0);
  ZRV2_g_node* const m = line(3, 1, 1, 0);
  prepared(source, image, p, 1, 0);
  ZRV2_d_node* const on_source = kit(source, l, TANGENT);
  ZRV2_d_node* const on_image = kit(image, m, TANGENT);
  ZRV2_d_node* const between = kit(image, source, TANGENT);
  dimension_system.counts.patt2d_patterns = 1;
  EXPECT_EQ(zrv2_contact_patt2d_count(on_source), 0) << "classes not numbered";
  classes({source, image, l, m, ref1, ref2, p});
  EXPECT_EQ(zrv2_contact_patt2d_count(on_source), 1);
  EXPECT_EQ(zrv2_contact_patt2d_count(on_image), 0);
  EXPECT_EQ(zrv2_contact_patt2d_count(between), 2);
  dimension_system.counts.patt2d_patterns = 0;
  EXPECT_EQ(zrv2_contact_patt2d_count(between), 0);
}

}  // namespace
