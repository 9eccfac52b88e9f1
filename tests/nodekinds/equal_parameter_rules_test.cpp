// The equal-parameter prune rules: points and lines acting at one parameter of a curve, the
// finishing rule, and the order of the groups in the group rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eqparam_fixture.h"
#include "evaluate/model_statistics.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/heap.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_parameter_group_rules.h"
#include "prune/equal_parameter_rules.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"

namespace {

using eqparam_test::EqparamTest;

class EqualParameterRulesTest : public EqparamTest {
 protected:
  ZRV2_d_node_list* internal() { return &dimension_system.internal_d_list; }
  // Ties the help parameters into one group through EQUAL_PARAMETER constraints; the group.
  ZRV2_g_node* tie(std::vector<ZRV2_p_node*> helps) {
    for (std::size_t i = 1; i < helps.size(); ++i) {
      auto* e = new ZRV2_equal_parameter_d_node(helps[0], helps[i], &dims, nullptr);
      e->reset_for_evaluation(0);
      e->merge_into_group(&list, &dims);
    }
    return helps[0]->equal_parameter_group(0);
  }
  // The identity constraints the rules added to the kit-made list.
  std::vector<ZRV2_d_node*> identities() {
    std::vector<ZRV2_d_node*> out;
    internal()->for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* d = v->to_d_node();
      if (d != nullptr && d->test_flag(ZRV2_d_node::kIdentity)) out.push_back(d);
    });
    return out;
  }
  // The curve R (the unit circle, class 1), an offset O of it (class 2) and O's offset-distance
  // group holding the member O-R; ASSERTs that the offset was made.
  struct OffsetFamily {
    ZRV2_g_node* root = nullptr;
    ZRV2_g_node* offset = nullptr;
    ZRV2_equal_dist* group = nullptr;
  };
  OffsetFamily offset_family() {
    OffsetFamily f;
    f.root = curve();
    f.offset = dimension_system.add_offset_g_node(app.add_point(0.0, 0.0), f.root);
    EXPECT_NE(f.offset, nullptr);
    if (f.offset == nullptr) return f;
    f.root->identity_class = 1;
    f.offset->identity_class = 2;
    f.group = new ZRV2_equal_dist(&list, 1, &dimension_system.counts, ctx());
    zrv2_new_equal_dist_member(f.offset, f.root, f.group, internal(), nullptr);
    return f;
  }
  std::vector<ZRV2_g_node*> far_ends_in_member_order(ZRV2_g_node* group) {
    ZRV2_stack<ZRV2_d_node> members;
    zrv2_collect_group_members(group, members);
    std::vector<ZRV2_g_node*> out;
    for (std::size_t i = members.count(); i-- > 0;) out.push_back(members.at(i)->second_end);
    return out;
  }
};

TEST_F(EqualParameterRulesTest, ThreePointsAtOneParameterGiveOneIdentity) {
  ZRV2_g_node* k = curve();
  ZRV2_p_node* h[3];
  for (int i = 0; i < 3; ++i) at(COINCIDENT, k, point(), 0.3, &h[i]);
  ZRV2_g_node* group = tie({h[0], h[1], h[2]});
  ASSERT_NE(group, nullptr);
  zrv2_equal_parameter_pass pass(&list, internal());
  EXPECT_EQ(zrv2_prune_equal_parameter_points(group, &pass), 1);
  std::vector<ZRV2_d_node*> added = identities();
  ASSERT_EQ(added.size(), 1u);
  // From the first qualifying point to the next member's point.
  std::vector<ZRV2_g_node*> order = far_ends_in_member_order(group);
  EXPECT_EQ(added[0]->first_end, order[0]);
  EXPECT_EQ(added[0]->second_end, order[1]);
  EXPECT_TRUE(pass.added_coincidences.empty());
}

TEST_F(EqualParameterRulesTest, PointRuleAddsCoincidencesWithOtherGeometryAndTheFinishPrunesTheirMembers) {
  ZRV2_g_node* k = curve();
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  ZRV2_p_node* hp = nullptr;
  ZRV2_p_node* hl = nullptr;
  at(COINCIDENT, k, p, 0.3, &hp);
  at(TANGENT, k, l, 0.3, &hl);
  ZRV2_g_node* group = tie({hp, hl});
  ASSERT_NE(group, nullptr);
  zrv2_equal_parameter_pass pass(&list, internal());
  EXPECT_EQ(zrv2_prune_equal_parameter_points(group, &pass), 1);
  ASSERT_EQ(pass.added_coincidences.count(), 1u);
  ZRV2_d_node* added = pass.added_coincidences.at(0);
  ZRV2_d_node* member = pass.coincidence_members.at(0);
  EXPECT_EQ(added->kind, COINCIDENT);
  EXPECT_EQ(member->second_end, l);
  // A coincidence that survives leaves its member alone; a PRUNED one takes it along.
  zrv2_equal_parameter_pass kept(&list, internal());
  kept.added_coincidences.push(added);
  kept.coincidence_members.push(member);
  EXPECT_EQ(zrv2_prune_equal_parameter_finish(&kept), 0);
  EXPECT_NE(member->status, PRUNED);
  added->set_status(PRUNED, 0);
  EXPECT_EQ(zrv2_prune_equal_parameter_finish(&pass), 1);
  EXPECT_EQ(member->status, PRUNED);
  EXPECT_TRUE(pass.added_coincidences.empty());
  EXPECT_TRUE(pass.coincidence_members.empty());
}

TEST_F(EqualParameterRulesTest, LinesTangentAtOneParameterBecomeIdentical) {
  ZRV2_g_node* k = curve();
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(1, 0);
  ZRV2_p_node* h1 = nullptr;
  ZRV2_p_node* h2 = nullptr;
  at(TANGENT, k, l1, 0.0, &h1);
  at(TANGENT, k, l2, 0.0, &h2);
  ZRV2_g_node* group = tie({h1, h2});
  ASSERT_NE(group, nullptr);
  zrv2_equal_parameter_pass pass(&list, internal());
  EXPECT_EQ(zrv2_prune_equal_parameter_lines(group, &pass), 1);
  std::vector<ZRV2_d_node*> added = identities();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE((added[0]->first_end == l1 && added[0]->second_end == l2) ||
              (added[0]->first_end == l2 && added[0]->second_end == l1));
}

TEST_F(EqualParameterRulesTest, RulesSkipMembersBetweenFixedGeometry) {
  ZRV2_g_node* k = curve();
  ZRV2_p_node* h[2];
  ZRV2_d_node* c[2];
  for (int i = 0; i < 2; ++i) c[i] = at(COINCIDENT, k, point(), 0.3, &h[i]);
  ZRV2_g_node* group = tie({h[0], h[1]});
  ASSERT_NE(group, nullptr);
  for (ZRV2_d_node* d : c) d->set_status(BETWEEN_FIXED, 0);
  zrv2_equal_parameter_pass pass(&list, internal());
  EXPECT_EQ(zrv2_prune_equal_parameter_points(group, &pass), 0);
  EXPECT_TRUE(identities().empty());
}

TEST_F(EqualParameterRulesTest, RulesAreGatedByTheirCounts) {
  ZRV2_model_statistics counts;
  zrv2_equal_parameter_pass pass(&list, internal());
  EXPECT_EQ(zrv2_prune_equal_parameters(&pass, ctx(), &counts), 0);
  EXPECT_EQ(zrv2_prune_offset_equal_parameters(&list, internal(), &counts, nullptr), 0);
  EXPECT_EQ(zrv2_prune_curve_equal_parameters(&list, internal(), &counts), 0);
  EXPECT_EQ(zrv2_prune_equal_parameter_groups(&list, internal(), &counts, nullptr), 0);
}

TEST_F(EqualParameterRulesTest, GroupOrderTakesFewerMembersThenFreeCurvesThenOlderNodes) {
  ZRV2_g_node* older = point();
  ZRV2_g_node* newer = point();
  ASSERT_LT(older->get_id(), newer->get_id());
  struct Case {
    double key_a;
    bool a_older;
    double key_b;
    bool b_first;
  };
  const Case cases[] = {
      {4.0, false, 6.0, false},  // fewer members first
      {5.0, true, 4.0, true},    // a group on a fixed curve after a free one with as many members
      {4.0, false, 4.0, true},   // equal keys: the older node first
      {4.0, true, 4.0, false},  {4.4, true, 3.6, false},  // keys are rounded to integers before comparing
  };
  for (const Case& k : cases) {
    ZRV2_heap_object ea(static_cast<ZRV2_node*>(k.a_older ? older : newer), k.key_a);
    ZRV2_heap_object eb(static_cast<ZRV2_node*>(k.a_older ? newer : older), k.key_b);
    EXPECT_EQ(zrv2_equal_parameter_group_order(&ea, &eb, &eb, nullptr), k.b_first) << k.key_a << " " << k.key_b;
  }
}

// Two points that share a help parameter on one curve and are also coincident with each other:
// the pair rule finds the coincidence through the points' relation and releases it (the shared
// parameter already puts them at one place); points that are not related keep everything.
TEST_F(EqualParameterRulesTest, PairRuleReleasesTheCoincidenceOfTwoPointsAtOneParameter) {
  for (bool related : {true, false}) {
    SCOPED_TRACE(related);
    ZRV2_g_node* k = curve();
    ZRV2_g_node* x = point();
    ZRV2_g_node* y = point();
    ZRV2_p_node* hx = nullptr;
    ZRV2_p_node* hy = nullptr;
    ZRV2_d_node* on_x = at(COINCIDENT, k, x, 0.25, &hx);
    ZRV2_d_node* on_y = at(COINCIDENT, k, y, 0.25, &hy);
    ASSERT_NE(tie({hx, hy}), nullptr);
    ZRV2_d_node* xy = related ? join(x, y, COINCIDENT) : nullptr;
    EXPECT_EQ(zrv2_prune_equal_parameter_pairs(k), related ? 1 : 0);
    if (xy != nullptr) {
      EXPECT_EQ(xy->status, PRUNED);
      EXPECT_FALSE(xy->first_link()->is_active());
    }
    EXPECT_NE(on_x->status, PRUNED);
    EXPECT_NE(on_y->status, PRUNED);
  }
}

// A point on a curve and on its tangent line at the contact, and another point of that line held
// on the curve: when the line meets the curve at one point from all three help parameters the two
// points are one (an identity is added and the second point's incidence with the curve goes); a
// help parameter that finds the line elsewhere keeps them apart.
TEST_F(EqualParameterRulesTest, PointsOnACurveAndItsTangentLineAtOneContactBecomeIdentical) {
  struct Case {
    double f;  // the second point's help parameter on the curve
    int answer;
  };
  const Case cases[] = {{0.0, 1}, {3.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    ZRV2_g_node* k = curve();  // the unit circle about the origin: t = 0 at (1, 0)
    ZRV2_g_node* l = add(app.add_line(1.0, 0.0, 0.0, 1.0), kGKindLine);
    ZRV2_g_node* p = point(1.0, 0.0);
    ZRV2_g_node* q = point(1.0, 0.0);
    p->identity_class = 1;
    q->identity_class = 2;
    l->identity_class = 3;
    k->identity_class = 4;
    ZRV2_d_node* on_k = at(COINCIDENT, k, p, 0.0);
    on_k->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    at(TANGENT, k, l, 0.0);
    join(p, l, COINCIDENT);
    join(l, q, COINCIDENT);
    ZRV2_d_node* q_on_k = at(COINCIDENT, k, q, c.f);
    const std::size_t before = identities().size();
    EXPECT_EQ(zrv2_prune_identical_curve_points(k, internal()), c.answer);
    EXPECT_EQ(identities().size() - before, static_cast<std::size_t>(c.answer));
    EXPECT_EQ(q_on_k->status == PRUNED, c.answer == 1);
  }
}

}  // namespace

namespace {

// The unit circle by angle, bounded to [low, high].
class BoundedCircleCurve : public eqparam_test::CircleCurve {
 public:
  BoundedCircleCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double low_, double high_)
      : CircleCurve(state, context), low(low_), high(high_) {}
  bool bounded_limits(double& maximum, double& minimum) override {
    maximum = high;
    minimum = low;
    return true;
  }
  double low, high;
};

// A fixed arc K of the unit circle touched by the line D (x = 1) at (1, 0), parameter 0; the point P
// on K there in one group with the tangency, the normal M (y = 0) through P and the point N on M
// tied to a fixed point F at (3, 0). When the tangency lies at an end of K, F projects onto that end:
// the rule holds K at F by a released DISTANCE whose help parameter joins the tangency's group, and
// releases the M-N coincidence. A tangency inside the arc, or a free help parameter in the group,
// leaves everything. Each case is built twice in one fixture: the first model of a fresh fixture
// answers as the second does.
TEST_F(EqualParameterRulesTest, EndTangentRuleHoldsAFixedCurveAtAnEndOnTheNormal) {
  struct Case {
    const char* what;
    double low, high;  // K's parameter range
    bool free_parameter;
    int answer;
  };
  const Case cases[] = {
      {"tangency at the start of K", 0.0, M_PI, false, 1},
      {"tangency at the end of K", -M_PI / 2, 0.0, false, 1},
      {"tangency inside the arc", -1.0, 1.0, false, 0},
      {"a free help parameter in the group", 0.0, M_PI, true, 0},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(c.what) + (round == 0 ? ", first model" : ", second model"));
      auto* geometry = new BoundedCircleCurve(&state(), ctx(), c.low, c.high);
      ZRV2_g_node* k =
          new ZRV2_g_node(geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
      k->fixity = kFixityFixed;
      ZRV2_g_node* d = add(app.add_line(1.0, 0.0, 0.0, 1.0), kGKindLine);
      ZRV2_g_node* p = point(1.0, 0.0);
      ZRV2_g_node* m = add(app.add_line(0.0, 0.0, 1.0, 0.0), kGKindLine);
      ZRV2_g_node* n = point(3.0, 0.0);
      ZRV2_g_node* f = point(3.0, 0.0);
      f->fixity = kFixityFixed;
      d->direction_class = 5;
      m->direction_class = -5;
      p->identity_class = 1;
      n->identity_class = 2;
      ZRV2_p_node* hd = nullptr;
      ZRV2_p_node* hp = nullptr;
      ZRV2_d_node* tangency = at(TANGENT, k, d, 0.0, &hd);
      at(COINCIDENT, k, p, 0.0, &hp);
      ASSERT_NE(tie({hd, hp}), nullptr);
      tangency->d_flags |= ZRV2_d_node::kParameterValueMember;
      hd->fixity = 1;
      hp->fixity = c.free_parameter ? 0 : 1;
      join(p, m, COINCIDENT);
      ZRV2_d_node* mn = join(m, n, COINCIDENT);
      join(n, f, IDENTICAL)->d_flags |= ZRV2_d_node::kIdentity;
      std::int32_t counter = 0;
      EXPECT_EQ(zrv2_prune_fixed_curve_end_tangents(k, &list, internal(), &counter), c.answer);
      EXPECT_EQ(mn->status == PRUNED, c.answer == 1);
      ZRV2_d_node* held = nullptr;
      internal()->for_each_flat([&](ZRV2_v_node* v) {
        ZRV2_d_node* e = v->to_d_node();
        if (e != nullptr && e->kind == DISTANCE && e->first_end == k && e->second_end == f) held = e;
      });
      EXPECT_EQ(held != nullptr, c.answer == 1);
      if (held == nullptr) continue;
      EXPECT_EQ(held->status, PRUNED);
      ZRV2_p_node* on_k = nullptr;
      zrv2_find_help_point(k, held, &on_k);
      ASSERT_NE(on_k, nullptr);
      EXPECT_NEAR(zrv2_d_node_help_point_at(held, k), 0.0, 1e-9);
      EXPECT_EQ(on_k->same_equal_parameter_group(hd, 0), 1);
    }
  }
}

}  // namespace

namespace {

// A tangent chain: K (the unit circle curve) touches the line B at (1, 0), the point P on K at the
// same parameter (one group with the tangency), and the circle G touches B and passes through P.
// The rule replaces the chain by a direct tangency K-G at P (help parameter in the group), releasing
// the P-G coincidence and the B-G tangency; a G that P does not lie on keeps the chain.
TEST_F(EqualParameterRulesTest, TangentChainThroughALineBecomesADirectTangency) {
  for (bool through_p : {true, false}) {
    SCOPED_TRACE(through_p);
    ZRV2_g_node* k = curve();
    ZRV2_g_node* b = add(app.add_line(1.0, 0.0, 0.0, 1.0), kGKindLine);
    ZRV2_g_node* p = point(1.0, 0.0);
    ZRV2_g_node* g = add(app.add_circle(2.0, 0.0, 1.0), kGKindCircle);
    k->identity_class = 1;
    g->identity_class = 2;
    ZRV2_p_node* hc = nullptr;
    ZRV2_p_node* hb = nullptr;
    ZRV2_d_node* on_k = at(COINCIDENT, k, p, 0.0, &hc);
    ZRV2_d_node* kb = at(TANGENT, k, b, 0.0, &hb);
    ASSERT_NE(tie({hc, hb}), nullptr);
    on_k->d_flags |= ZRV2_d_node::kParameterValueMember;
    kb->d_flags |= ZRV2_d_node::kParameterValueMember;
    ZRV2_d_node* bg = join(b, g, TANGENT);
    ZRV2_d_node* pg = through_p ? join(p, g, COINCIDENT) : nullptr;
    std::int32_t counter = 0;
    EXPECT_EQ(zrv2_prune_tangent_chain(k, &list, internal(), &counter), through_p ? 1 : 0);
    EXPECT_EQ(bg->status == PRUNED, through_p);
    if (pg != nullptr) {
      EXPECT_EQ(pg->status, PRUNED);
    }
    ZRV2_d_node* direct = nullptr;
    internal()->for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* e = v->to_d_node();
      if (e != nullptr && e->kind == TANGENT && e->first_end == k && e->second_end == g) direct = e;
    });
    ASSERT_EQ(direct != nullptr, through_p);
    if (direct == nullptr) continue;
    EXPECT_NEAR(zrv2_d_node_help_point_at(direct, k), 0.0, 1e-12);
    ZRV2_p_node* on_curve = nullptr;
    zrv2_find_help_point(k, direct, &on_curve);
    ASSERT_NE(on_curve, nullptr);
    EXPECT_EQ(on_curve->same_equal_parameter_group(hc, 0), 1);
  }
}

}  // namespace

namespace {

// The tangency-point rule: the point P on K (the unit circle curve) at (1, 0) lies on the line X
// that touches K; when P's help parameter on K and the tangency's name the same point of K the two
// are joined into one group (one join counted); P held elsewhere on K keeps them apart.
TEST_F(EqualParameterRulesTest, TangencyPointRuleJoinsThePointOnTheTangentLine) {
  struct Case {
    const char* what;
    double p_parameter;  // P's help parameter on K
    int joins;
  };
  for (const Case& c : {Case{"the same point of K", 0.0, 1}, Case{"another point of K", 0.5, 0}}) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* k = curve();
    ZRV2_g_node* x = add(app.add_line(1.0, 0.0, 0.0, 1.0), kGKindLine);
    ZRV2_g_node* p = point(1.0, 0.0);
    k->identity_class = 1;
    x->identity_class = 2;
    p->identity_class = 3;
    ZRV2_p_node* hp = nullptr;
    ZRV2_p_node* ht = nullptr;
    at(COINCIDENT, k, p, c.p_parameter, &hp);
    at(TANGENT, k, x, 0.0, &ht);
    hp->fixity = 1;
    ht->fixity = 1;
    join(p, x, COINCIDENT);
    std::int32_t counter = 0;
    EXPECT_EQ(zrv2_join_tangency_points(k, &list, internal(), &counter), c.joins);
    EXPECT_EQ(hp->same_equal_parameter_group(ht, 0), c.joins);
  }
}

}  // namespace

namespace {

// The offset distance rule: O is an offset of the curve R, its distance carried by an equal-distance
// group (member O-R). The point D on O and the point N on R are held apart by a member of the same
// group, so D and N are the same point of the two curves: the rule releases that member and joins
// the help parameters of D on O and of N on R. With both help parameters free nothing is joined.
TEST_F(EqualParameterRulesTest, OffsetDistanceRuleJoinsThePointsOfTheTwoCurves) {
  for (bool driven : {true, false}) {
    SCOPED_TRACE(driven);
    const OffsetFamily family = offset_family();
    ASSERT_NE(family.group, nullptr);
    ZRV2_g_node* r = family.root;
    ZRV2_g_node* o = family.offset;
    ZRV2_g_node* d = point();
    ZRV2_g_node* n = point();
    d->identity_class = 3;
    n->identity_class = 4;
    ZRV2_equal_dist_d_node* dn = zrv2_new_equal_dist_member(d, n, family.group, internal(), nullptr);
    ZRV2_p_node* on_o = nullptr;
    ZRV2_p_node* on_r = nullptr;
    at(COINCIDENT, o, d, 0.3, &on_o);
    at(COINCIDENT, r, n, 0.3, &on_r);
    on_o->fixity = driven ? 1 : 0;
    on_r->fixity = 0;
    std::int32_t counter = 0;
    EXPECT_EQ(zrv2_prune_offset_distance_members(o, &list, internal(), &counter), driven ? 1 : 0);
    EXPECT_EQ(dn->status == PRUNED, driven);
    EXPECT_EQ(on_o->same_equal_parameter_group(on_r, 0), driven ? 1 : 0);
  }
}

}  // namespace

namespace {

// The offset circle rule: the point D on the offset O lies on the circle N whose centre F is on the
// root R and whose radius is a member of O's offset-distance group, so D is where N touches O: the
// rule releases the D-N coincidence and joins the help parameters of D on O and of F on R. A radius
// outside the offset's group keeps everything.
TEST_F(EqualParameterRulesTest, OffsetCircleRuleJoinsTheCentreOnTheRootWithThePointOnTheOffset) {
  for (bool radius_in_group : {true, false}) {
    SCOPED_TRACE(radius_in_group);
    const OffsetFamily family = offset_family();
    ASSERT_NE(family.group, nullptr);
    ZRV2_g_node* r = family.root;
    ZRV2_g_node* o = family.offset;
    ZRV2_g_node* d = point();
    ZRV2_g_node* n = add(app.add_circle(0.0, 0.0, 1.0), kGKindCircle);
    ZRV2_g_node* f = point();
    d->identity_class = 3;
    n->identity_class = 4;
    f->identity_class = 5;
    join(f, n, CONCENTRIC)->compute_relation_bits();
    auto* other_group = new ZRV2_equal_dist(&list, 2, &dimension_system.counts, ctx());
    zrv2_new_equal_dist_member(f, n, radius_in_group ? family.group : other_group, internal(), nullptr);
    ZRV2_p_node* on_o = nullptr;
    ZRV2_p_node* on_r = nullptr;
    at(COINCIDENT, o, d, 0.3, &on_o);
    at(COINCIDENT, r, f, 0.3, &on_r);
    ZRV2_d_node* dn = join(d, n, COINCIDENT);
    on_o->fixity = 1;
    std::int32_t counter = 0;
    EXPECT_EQ(zrv2_prune_offset_circle_coincidences(o, &list, internal(), &counter), radius_in_group ? 1 : 0);
    EXPECT_EQ(dn->status == PRUNED, radius_in_group);
    EXPECT_EQ(on_o->same_equal_parameter_group(on_r, 0), radius_in_group ? 1 : 0);
  }
}

}  // namespace
