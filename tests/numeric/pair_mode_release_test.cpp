// Pair mode: which help parameters become pair records, and two curves meeting end to end at a
// tangency whose help parameters pair records hold, with their end points tied to one point by
// coincidences. The first curve's coincidence repeats the contact and is released for the attempt; a tangency away from
// the range ends, a constraint that other constraints lean on, or a subdiagram without pair records releases nothing.
// A lone circle tangent to a fixed ellipse qualifies for the ellipse strategy only when its placements differ.

#include <cmath>
#include <memory>

#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

// The straight stretch (offset + t, 0) on [-2, 2].
class Stretch : public ZRV2_geometry {
 public:
  Stretch(ZRV2_solve_state* state, ZRV2_manager_globals* context, double offset)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), offset_(offset) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(offset_ + t, 0.0);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = V(1.0, 0.0);
    if (d2 != nullptr) *d2 = V(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  double parameter_tolerance() override { return 1e-9; }
  V& reference_point(V& out, int transformed) override {
    out = V(offset_, 0.0);
    return finish_point(out, transformed);
  }

 private:
  double offset_;
};

class PairModeRelease : public RowsFixture {
 protected:
  PairModeRelease() { sub.context = context(); }
  ~PairModeRelease() override {
    sub.pair_records.clear();
    sub.constraint_records.clear();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  ZRV2_g_node* stretch(double offset) {
    auto* geometry = new Stretch(dimension_system.counts.state(), context(), offset);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  // A constraint of `kind` from `a` to `b` with help parameters on the curve ends given (NaN: none),
  // in the test's own list unless another is named.
  ZRV2_d_node* constraint(int kind, ZRV2_g_node* a, double ta, ZRV2_g_node* b, double tb,
                          ZRV2_node_list* in = nullptr) {
    auto holder = std::make_unique<ZRV2_help_point_dimension>(kind);
    auto place = [&](ZRV2_g_node* g, double t, bool first) {
      if (std::isnan(t)) return;
      std::unique_ptr<ZRV2_help_point> help =
          ZRV2_help_point::construct_on_geometry(g->geometry_object(), 1, context());
      ASSERT_NE(help, nullptr);
      help->set_parameter(t);
      if (first) holder->set_help_point_a(help.release(), g->geometry_object());
      else holder->set_help_point_b(help.release(), g->geometry_object());
    };
    place(a, ta, true);
    place(b, tb, false);
    auto* d = new ZRV2_d_node(holder.release(), a, b, in != nullptr ? in : &dims, kind, nullptr, 0);
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    d->source_node = sub.constraint_records.back().get();
    return d;
  }
  // The tangency's help parameters on both curves become pair-record help points.
  void pair_records_for(ZRV2_d_node* tangent) {
    for (ZRV2_g_node* curve : {tangent->first_end_node(), tangent->second_end_node()}) {
      ZRV2_p_node* p = nullptr;
      ASSERT_EQ(zrv2_find_help_point(curve, tangent, &p), 1);
      ZRV2_pair_record pair;
      pair.help_point = p;
      sub.pair_records.push_back(pair);
    }
  }
  // Two stretches on [-2, 2], B four along from A, with a tangency between A's end (t = 2) and B's
  // start (t = -2), in the test's own list unless another is named.
  void facing(ZRV2_node_list* in = nullptr) {
    a = stretch(0.0);
    b = stretch(4.0);
    tangent = constraint(TANGENT, a, 2.0, b, -2.0, in);
  }
  // A ends (t = 2) where B starts (t = -2): both at (2, 0), where the point P lies.
  void joint(double tangent_a, double tangent_b) {
    a = stretch(0.0);
    b = stretch(4.0);
    p = point(2.0, 0.0);
    tangent = constraint(TANGENT, a, tangent_a, b, tangent_b);
    on_a = constraint(COINCIDENT, a, 2.0, p, NAN);
    on_b = constraint(COINCIDENT, b, -2.0, p, NAN);
  }

  ZRV2_g_node *a = nullptr, *b = nullptr, *p = nullptr;
  ZRV2_d_node *tangent = nullptr, *on_a = nullptr, *on_b = nullptr;
};

TEST_F(PairModeRelease, TheFirstCurvesCoincidenceAtASharedEndPointIsReleased) {
  joint(2.0, -2.0);
  pair_records_for(tangent);
  ZRV2_stack<ZRV2_d_node> released;
  EXPECT_EQ(sub.release_pair_coincidences(released), 1);
  ASSERT_EQ(released.count(), 1u);
  EXPECT_EQ(released.at(0), on_a);
  EXPECT_EQ(on_a->status, PRUNED);
  EXPECT_FALSE(on_a->first_link()->is_active());
  EXPECT_EQ(zrv2_c_record_of(on_a)->highest_state(), ZRV2_subdiagram_c_record::kStateLeftOut);
  EXPECT_NE(on_b->status, PRUNED);
  // Put back after the preparation: the constraint counts again.
  on_a->mark_unresolved();
  EXPECT_EQ(on_a->status, UNRESOLVED);
  EXPECT_TRUE(on_a->first_link()->is_active());
}

TEST_F(PairModeRelease, NothingIsReleasedWithoutAContactAtTheRangeEnds) {
  struct Case {
    const char* name;
    double tangent_a, tangent_b;
    bool pairs;
    std::uint32_t flags;  // flags of the first curve's coincidence
  };
  const Case cases[] = {
      {"tangency inside the first curve", 1.0, -2.0, true, 0},
      {"tangency inside the second curve", 2.0, 0.5, true, 0},
      {"no pair records", 2.0, -2.0, false, 0},
      {"coincidence ties a help parameter", 2.0, -2.0, true, ZRV2_d_node::kHelpParameterLinks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sub.pair_records.clear();
    sub.constraint_records.clear();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    joint(c.tangent_a, c.tangent_b);
    if (c.pairs) pair_records_for(tangent);
    on_a->d_flags |= c.flags;
    ZRV2_stack<ZRV2_d_node> released;
    EXPECT_EQ(sub.release_pair_coincidences(released), 0);
    EXPECT_EQ(released.count(), 0u);
    EXPECT_NE(on_a->status, PRUNED);
  }
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// The preparation of a pair-mode attempt leaves the repeated coincidence without a row and puts it
// back (unresolved, its ends counting again) once the attempt is prepared.
TEST_F(PairModeRelease, APairModePreparationPutsTheReleasedCoincidenceBack) {
  joint(2.0, -2.0);
  pair_records_for(tangent);
  record(a, {0, 1, 2});
  record(b, {3, 4, 5});
  record(p, {6, 7});
  sub.pair_mode = 1;
  int frozen = 0;
  ZRV2_stack<ZRV2_g_node> altered;
  sub.process_for_compute(0, &frozen, altered, 0);
  EXPECT_EQ(on_a->status, UNRESOLVED);
  EXPECT_TRUE(on_a->first_link()->is_active());
  ZRV2_subdiagram_c_record* const released = zrv2_c_record_of(on_a);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->row, nullptr);
  ZRV2_subdiagram_c_record* const kept = zrv2_c_record_of(on_b);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->row, nullptr);
  sub.delete_rows();
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// The curves end at two points made one by a coincidence of their own: that coincidence is the one
// left out, and the curves' own coincidences keep their rows.
TEST_F(PairModeRelease, TwoEndPointsLoseTheConstraintThatJoinsThem) {
  a = stretch(0.0);
  b = stretch(4.0);
  p = point(2.0, 0.0);
  ZRV2_g_node* q = point(2.0, 0.0);
  tangent = constraint(TANGENT, a, 2.0, b, -2.0);
  on_a = constraint(COINCIDENT, a, 2.0, p, NAN);
  on_b = constraint(COINCIDENT, b, -2.0, q, NAN);
  ZRV2_d_node* joined = constraint(COINCIDENT, p, NAN, q, NAN);
  pair_records_for(tangent);
  record(a, {0, 1, 2});
  record(b, {3, 4, 5});
  record(p, {6, 7});
  record(q, {8, 9});
  sub.pair_mode = 1;
  int frozen = 0;
  ZRV2_stack<ZRV2_g_node> altered;
  sub.process_for_compute(0, &frozen, altered, 0);
  EXPECT_EQ(zrv2_c_record_of(joined)->row, nullptr);
  EXPECT_EQ(joined->status, UNRESOLVED);
  EXPECT_NE(zrv2_c_record_of(on_a)->row, nullptr);
  EXPECT_NE(zrv2_c_record_of(on_b)->row, nullptr);
  sub.delete_rows();
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// Help parameters of the group's own constraints that wait at a discontinuity of their curve become
// pair records, the last found first, each with a new PARAMETER_VALUE driving a help point made for
// it; a kit-made constraint, a help parameter off any discontinuity or a solve phase of the
// continuation make none.
TEST_F(PairModeRelease, HelpParametersAtADiscontinuityBecomePairRecordsLastFoundFirst) {
  struct Case {
    const char* name;
    bool main_list;
    bool at_side;
    int phase;
    std::size_t records;
  };
  const Case cases[] = {
      {"both ends at a side", true, true, 0, 2},
      {"kit-made constraint", false, true, 0, 0},
      {"off any discontinuity", true, false, 0, 0},
      {"continuation phase", true, true, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facing(c.main_list ? &dimension_system.d_list : nullptr);
    ZRV2_help_point* const on_a_end = tangent->help_point_object(tangent->first_link());
    ZRV2_help_point* const on_b_end = tangent->help_point_object(tangent->second_link());
    ASSERT_NE(on_a_end, nullptr);
    ASSERT_NE(on_b_end, nullptr);
    if (c.at_side) {
      on_a_end->set_discon_side(2);
      on_b_end->set_discon_side(1);
    }
    ZRV2_g_node* const own_seed = sub.seed;
    sub.seed = a;  // the solve phase is read through the seed
    dimension_system.counts.state()->phase = c.phase;
    EXPECT_EQ(sub.has_pairs(), c.records != 0);
    ASSERT_EQ(sub.pair_records.size(), c.records);
    if (c.records == 2) {
      EXPECT_EQ(sub.pair_records[0].help_point, zrv2_find_p_node_of_link(b, tangent->second_link()));
      EXPECT_EQ(sub.pair_records[1].help_point, zrv2_find_p_node_of_link(a, tangent->first_link()));
      for (const ZRV2_pair_record& pair : sub.pair_records) {
        EXPECT_EQ(pair.created, 1);
        ASSERT_NE(pair.d_node, nullptr);
        EXPECT_EQ(pair.d_node->kind, PARAMETER_VALUE);
        EXPECT_EQ(pair.help_point->fixity, 0);
      }
    }
    dimension_system.counts.state()->phase = 0;
    sub.seed = own_seed;
    sub.drop_pair_records();
    sub.constraint_records.clear();
    tangent->erase();
  }
}

// A free help point that already carries a value constraint keeps it as its pair: no new constraint
// is made, and the constraint stays the help point's own when the records go.
TEST_F(PairModeRelease, AFreeHelpPointWithItsOwnValueConstraintIsReusedAsItsPair) {
  facing(&dimension_system.d_list);
  tangent->help_point_object(tangent->first_link())->set_discon_side(2);
  ZRV2_p_node* const own = zrv2_find_or_make_p_node(a->dimension_system(), tangent->first_link());
  ASSERT_NE(own, nullptr);
  auto* const value = new ZRV2_d_node(nullptr, a, b, &dims, PARAMETER_VALUE, nullptr, 0);
  own->fixing_link = value->first_link();
  own->fixity = 0;
  ASSERT_TRUE(sub.has_pairs());
  ASSERT_EQ(sub.pair_records.size(), 1u);
  const ZRV2_pair_record& pair = sub.pair_records[0];
  EXPECT_EQ(pair.help_point, own);
  EXPECT_EQ(pair.reused, 1);
  EXPECT_EQ(pair.created, 0);
  EXPECT_EQ(pair.d_node, value);
  EXPECT_EQ(pair.data, value->dimension_data());
  sub.drop_pair_records();
  EXPECT_EQ(own->fixing_constraint(), value);
  own->fixing_link = nullptr;
  value->erase();
  sub.constraint_records.clear();
  tangent->erase();
}

// A single free circle with three constraints, one a tangency to a fixed ellipse: the tangency
// qualifies when the placements with few and with many start angles reach distinct touch points.
class CircleEllipseTangencyTest : public PairModeRelease {
 protected:
  // The ellipse with half-axes 3 and 1 along x and y about the origin, held by a secondary record.
  ZRV2_g_node* fixed_ellipse() {
    auto* geometry =
        new ZRV2_ellipse(nullptr, V(0.0, 0.0), V(1.0, 0.0), 3.0, 1.0, dimension_system.counts.state(), context());
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(g, 0, ~0));
    return g;
  }
};

TEST_F(CircleEllipseTangencyTest, QualifiesOnlyWhenTwoPlacementsOnAFixedEllipseDiffer) {
  struct Case {
    const char* name;
    double radius;
    int constraints;
    bool fixed;                // the ellipse held by a secondary record
    double ellipse_parameter;  // a help parameter already on the ellipse (NaN: none)
    bool qualifies;
  };
  const Case cases[] = {
      {"distinct touch points", 3.5, 3, true, NAN, true},
      {"both placements touch alike", 0.5, 3, true, NAN, false},
      {"two constraints on the circle", 3.5, 2, true, NAN, false},
      {"an ellipse not held fixed", 3.5, 3, false, NAN, false},
      {"a help point on the ellipse already", 3.5, 3, true, 0.0, false},
  };
  for (const Case& c : cases) {
    sub.primary_records.clear();
    sub.secondary_records.clear();
    sub.constraint_records.clear();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    ZRV2_g_node* const e = fixed_ellipse();
    if (!c.fixed) sub.secondary_records.clear();
    ZRV2_g_node* const g = circle(1.5, 0.2, c.radius);
    record(g, {0, 1, 2});
    ZRV2_d_node* const touch = constraint(TANGENT, g, NAN, e, c.ellipse_parameter);
    for (int i = 1; i < c.constraints; ++i) constraint(DISTANCE, g, NAN, point(5.0 * i, 5.0), NAN);
    EXPECT_EQ(sub.prepare_circle_ellipse_tangency(), c.qualifies) << c.name;
    EXPECT_EQ(dimension_system.counts.state()->ellipse_tangency_selector, 0) << c.name;
    // The trial help points are gone again.
    EXPECT_EQ(touch->dimension_data()->has_help_point_on(e->geometry_object()), std::isnan(c.ellipse_parameter) ? 0 : 1)
        << c.name;
  }
}

}  // namespace
}  // namespace rows_test
