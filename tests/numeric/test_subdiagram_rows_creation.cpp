// Row creation of a numerical attempt: the row class and list each constraint record gets, the kinds
// that get no row, the kinds whose row class is still missing, the dependence row of a group of
// column-sharing points, the scale-point search and the freezing of surplus freedoms.

#include <string>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/minimum_d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "numeric/dependence_rows.h"
#include "numeric/dimension_row.h"
#include "numeric/equation_rows.h"
#include "numeric/radius_rows.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_constraint_rows.h"
#include "rows_fixture.h"
#include "support/fake_ellipses.h"

namespace rows_test {
namespace {

int no_bound(double*, void*) { return 0; }

class SubdiagramRowCreationTest : public RowsFixture {
 protected:
  SubdiagramRowCreationTest() {
    app.table().inequality_maximum = no_bound;
    app.table().inequality_minimum = no_bound;
    app.register_with(system);
    sub.context = context();
  }
  ZRV2_r_node* radius(ZRV2_g_node* g, int kind, double value) {
    return new ZRV2_r_node(ZRV2_dimension::construct_with_value(kind, value), g, &dims, kind, nullptr);
  }
  ZRV2_d_node* constraint(int kind, ZRV2_g_node* a, ZRV2_g_node* b, int equations = 1) {
    auto* d = new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
    d->equation_count_ = equations;
    return d;
  }
  // The name of the list a row sits in.
  std::string list_of(ZRV2_matrix_row* row) {
    if (row == nullptr) return "none";
    if (row->owner_list == &sub.rows) return "rows";
    if (row->owner_list == &sub.rows_second) return "second";
    if (row->owner_list == &sub.inequalities) return "inequalities";
    if (row->owner_list == &sub.objective_rows) return "objective";
    if (row->owner_list == &sub.dependences) return "dependences";
    return "other";
  }
  int token = 0;
};

TEST_F(SubdiagramRowCreationTest, EquationRadiusAndScaleFactorRecordsGetTheirRows) {
  struct Case {
    const char* name;
    int analysis;
    int make;  // 0 linear, 1 pass-through linear, 2 inequality, 3 radius, 4 scale factor
    int duplicate;
    int state;
    int type;  // expected row type, -1 none
    const char* list;
  };
  const Case cases[] = {
      {"linear equation", 0, 0, 0, 2, kRowEquation, "rows"},
      {"linear equation in the analysis", 1, 0, 0, 2, kRowEquation, "rows"},
      {"pass-through equation", 0, 1, 0, 2, kRowEquation, "second"},
      {"pass-through equation in the analysis", 1, 1, 0, 2, -1, "none"},
      {"inequality", 0, 2, 0, 2, kRowInequality, "inequalities"},
      {"inequality in the analysis", 1, 2, 0, 2, -1, "none"},
      {"radius", 0, 3, 0, 2, kRowRadius, "rows"},
      {"scale factor", 0, 4, 0, 2, kRowScaleFactor, "rows"},
      {"duplicate radius", 0, 3, 1, 2, -1, "none"},
      {"radius kept but not solved", 0, 3, 0, 1, -1, "none"},
  };
  for (const Case& c : cases) {
    ZRV2_variable_g_node* x = variable(1.0);
    ZRV2_g_node* circle_node = circle(0.0, 0.0, 2.0);
    record(x, {0});
    record(circle_node, {1, 2, 3});
    ZRV2_v_node* node = nullptr;
    switch (c.make) {
      case 0:
      case 1: {
        ZRV2_e_node* e = linear(-3.0);
        x->add_equation_term(e, 1.0);
        if (c.make == 1) {
          auto* bound = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
          x->add_equation_term(bound, 1.0);
          ASSERT_EQ(x->is_pass_through(), 1) << c.name;
        }
        node = e;
        break;
      }
      case 2: {
        auto* bound = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
        x->add_equation_term(bound, 1.0);
        node = bound;
        break;
      }
      case 3:
        node = radius(circle_node, RADIUS, 3.0);
        break;
      default:
        node = radius(circle_node, SET_SCALE_FACTOR, 2.0);
        break;
    }
    ZRV2_subdiagram_c_record* rec = c_record(node);
    rec->duplicate_link = c.duplicate;
    rec->set_all_states(c.state);
    sub.analysis_running = c.analysis;
    sub.equation_count = 3;
    ZRV2_matrix_row* row = sub.create_value_row(rec, c.analysis);
    EXPECT_EQ(row != nullptr ? row->row_type() : -1, c.type) << c.name;
    EXPECT_EQ(list_of(row), c.list) << c.name;
    if (row != nullptr) {
      if (c.make != 2) {
        EXPECT_EQ(row->first_equation_index(), 3) << c.name;
      }
      EXPECT_EQ(rec->row, row) << c.name;
    }
    sub.analysis_running = 0;
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(SubdiagramRowCreationTest, GeneralFactoryByConstraintKind) {
  // kUnmeasurable: the constraint needs a row that cannot measure it; the request is counted.
  constexpr int kUnmeasurable = -2;
  struct Case {
    int kind;
    int freedom_analysis;
    int expected;  // row type, -1 no row, kUnmeasurable
    const char* list;
  };
  const Case cases[] = {
      {CP_DEPENDENCE, 0, kRowCpDependence, "rows"},
      {DEPENDENCE, 0, kRowDependence, "dependences"},
      {EQUAL_RELATIVE_TRANSFORM, 0, -1, "none"},
      {HXB_LOOP_SPOKE, 0, -1, "none"},
      {EQUAL_RELATIVE_TRANSFORM_END, 0, -1, "none"},
      {RESOLVING_DEPENDENCE, 0, -1, "none"},
      {PARAMETER_VALUE, 1, -1, "none"},
      {PARAMETER_VALUE, 0, kRowFixedParameter, "rows"},
      {DISTANCE, 0, 1, "rows"},   // the dimension row
      {SYMMETRY, 0, -1, "none"},  // no star to build the symmetry row on
      {CURVE_LENGTH, 0, kRowCurveLength, "rows"},
      {DERIVATIVE1, 0, kUnmeasurable, "none"},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = point(0.0, 0.0);
    ZRV2_g_node* b = point(3.0, 4.0);
    record(a, {0, 1});
    record(b, {2, 3});
    ZRV2_d_node* d = constraint(c.kind, a, b, c.kind == CP_DEPENDENCE ? 2 : 1);
    c_record(d);
    sub.freedom_analysis = c.freedom_analysis;
    sub.unmeasurable_row_requests = 0;
    ZRV2_auto_flag f1(pool());
    ZRV2_auto_flag f2(pool());
    ZRV2_matrix_row* row = sub.create_general_row(d, 0, f1, f2);
    const int got = row != nullptr ? row->row_type() : sub.unmeasurable_row_requests > 0 ? kUnmeasurable : -1;
    EXPECT_EQ(got, c.expected) << "kind " << c.kind;
    EXPECT_EQ(list_of(row), c.list) << "kind " << c.kind;
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(SubdiagramRowCreationTest, MinimumConstraintsJoinTheObjectiveOutsideTheAnalysis) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(1.0, 0.0);
  auto* minimum = new ZRV2_minimum_d_node(nullptr, a, b, &dims);
  ZRV2_d_node* plain = constraint(DISTANCE, a, b);
  EXPECT_EQ(sub.row_list_for(minimum), &sub.objective_rows);
  EXPECT_EQ(sub.row_list_for(plain), &sub.rows);
  sub.analysis_running = 1;
  EXPECT_EQ(sub.row_list_for(minimum), &sub.rows);
  sub.analysis_running = 0;
  EXPECT_EQ(sub.row_list_for(nullptr), nullptr);
}

// The equation count grows at creation by the rows of the row list only: an inequality row waits
// in its own list without an equation, and a row in the second list counts only in the analysis.
TEST_F(SubdiagramRowCreationTest, OnlyRowListRowsCountAtCreation) {
  struct Case {
    const char* name;
    bool count_second;
    int equations;
  };
  for (const Case c : {Case{"attempt", false, 1}, Case{"second list counted", true, 2}}) {
    SCOPED_TRACE(c.name);
    ZRV2_variable_g_node* x = variable(1.0);
    ZRV2_variable_g_node* y = variable(2.0);
    ZRV2_variable_g_node* z = variable(3.0);
    record(x, {0});
    record(y, {1});
    record(z, {2});
    ZRV2_e_node* plain = linear(-3.0);
    x->add_equation_term(plain, 1.0);
    auto* bound = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
    z->add_equation_term(bound, 1.0);
    ZRV2_e_node* passed = linear(-1.0);
    auto* y_bound = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
    y->add_equation_term(passed, 1.0);
    y->add_equation_term(y_bound, 1.0);
    ASSERT_EQ(x->is_pass_through(), 0);
    ASSERT_EQ(y->is_pass_through(), 1);
    for (ZRV2_v_node* v : std::initializer_list<ZRV2_v_node*>{plain, bound, passed}) {
      sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
      v->source_node = sub.constraint_records.back().get();
    }
    sub.equation_count = 0;
    zrv2_constraint_row_mode mode;
    mode.count_second_list = c.count_second;
    ASSERT_TRUE(zrv2_create_constraint_rows(sub, mode));
    EXPECT_EQ(sub.equation_count, c.equations);
    EXPECT_EQ(sub.inequalities.head != nullptr, true);
    for (auto& r : sub.constraint_records) r->node->source_node = nullptr;
    sub.delete_rows();
    sub.constraint_records.clear();
    sub.primary_records.clear();
  }
}

// A constraint driven by a variable joins the list its variable decides: the second list when the
// variable only passes a bound through, none at all in the analysis, else the row list.
TEST_F(SubdiagramRowCreationTest, AVariableDrivenConstraintJoinsTheListOfItsVariable) {
  struct Case {
    const char* name;
    bool pass_through;
    int analysis;
    const char* list;
  };
  const Case cases[] = {
      {"plain variable", false, 0, "rows"},
      {"plain variable in the analysis", false, 1, "rows"},
      {"pass-through variable", true, 0, "second"},
      {"pass-through variable in the analysis", true, 1, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* a = point(0.0, 0.0);
    ZRV2_g_node* b = point(3.0, 4.0);
    ZRV2_d_node* d = constraint(DISTANCE, a, b);
    auto* x = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
    ASSERT_NE(d->variable_link, nullptr);
    if (c.pass_through) {
      x->add_equation_term(new ZRV2_inequality_e_node(&token, &equations, pool(), context()), 1.0);
      ASSERT_EQ(x->is_pass_through(), 1);
    }
    sub.analysis_running = c.analysis;
    ZRV2_row_list* const list = sub.row_list_for(d);
    EXPECT_EQ(list == &sub.rows ? "rows" : list == &sub.rows_second ? "second" : list == nullptr ? "none" : "other",
              std::string(c.list));
    sub.analysis_running = 0;
  }
}

// A tangency between two circles has no special curve row: the set pair gets the set tangent row in
// the list given, and nothing without a list. The set-pair test asks for two set owners and two
// free-form curve ends.
TEST_F(SubdiagramRowCreationTest, SetPairTangencyAndItsRow) {
  ZRV2_g_node* c1 = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* c2 = circle(3.0, 0.0, 2.0);
  record(c1, {0, 1, 2});
  record(c2, {3, 4, 5});
  ZRV2_d_node* d = constraint(TANGENT, c1, c2);
  c_record(d);
  ZRV2_matrix_row* row = sub.create_set_tangent_row(0, d, &sub.rows);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowSetTangent);
  EXPECT_EQ(list_of(row), "rows");
  EXPECT_EQ(sub.create_set_tangent_row(0, d, nullptr), nullptr);

  auto set_node = [&](int kind) {
    return new ZRV2_g_node(new ZRV2_geometry(kind, nullptr, dimension_system.counts.state(), context(), 0), &unknowns,
                           kind, &dimension_system.counts, context(), 1, 0, 0, 0);
  };
  ZRV2_g_node* scalable = set_node(kGKindScalableSet);
  ZRV2_g_node* uni = set_node(kGKindUniScalableSet);
  ZRV2_g_node* rigid = set_node(kGKindSet);
  auto curve = [&] {
    return new ZRV2_g_node(new ZRV2_geometry(PARAMETRIC, nullptr, dimension_system.counts.state(), context(), 0),
                           &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  };
  ZRV2_g_node* k1 = curve();
  ZRV2_g_node* k2 = curve();
  EXPECT_EQ(sub.is_set_pair_tangency(scalable, uni, k1, k2), 1);
  EXPECT_EQ(sub.is_set_pair_tangency(rigid, rigid, k1, k2), 1);
  EXPECT_EQ(sub.is_set_pair_tangency(rigid, k2, k1, k2), 0);  // one owner is no set
  EXPECT_EQ(sub.is_set_pair_tangency(rigid, uni, k1, c2), 0);  // a circle is no free-form curve
  EXPECT_EQ(sub.is_set_pair_tangency(nullptr, uni, k1, k2), 0);
}

// The bookkeeping between a constraint record and its row: a pair record starts with one state to
// solve when it holds a node and none otherwise; a row attached to a record gives it one state per
// equation (all to be solved) unless the record already has that many; setting the states answers
// their number.
TEST_F(SubdiagramRowCreationTest, RecordsTakeTheirRowsEquationStates) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(3.0, 4.0);
  ZRV2_d_node* d = constraint(DISTANCE, a, b);
  ZRV2_subdiagram_c_record pair(nullptr, 0);
  pair.duplicate_link = 3;
  sub.init_constraint_record(&pair, d);
  EXPECT_EQ(pair.node, d);
  EXPECT_EQ(pair.states, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(pair.duplicate_link, 0);
  sub.init_constraint_record(&pair, nullptr);
  EXPECT_TRUE(pair.states.empty());

  std::uint32_t* const marks = pool();
  auto* two = new ZRV2_matrix_row(nullptr, 0, &sub.rows, marks, 2);
  ZRV2_subdiagram_c_record record(d, 1);
  sub.attach_row(&record, two);
  EXPECT_EQ(record.row, two);
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{2, 2}));
  record.states = {1, 2};
  sub.attach_row(&record, two);
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{1, 2}));  // already of the row's length
  EXPECT_EQ(sub.set_equation_states(&record, 1), 2);
  EXPECT_EQ(record.states, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(sub.set_equation_states(nullptr, 1), 0);
}

TEST_F(SubdiagramRowCreationTest, ConcentricRowOnlyWhereTheCentresDoNotShareColumns) {
  struct Case {
    const char* name;
    int second_columns[3];
    bool row_needed;
    int equations;  // of the row made
  };
  const Case cases[] = {
      {"centres share their columns", {0, 1, 5}, false, 0},
      {"centres apart", {3, 4, 5}, true, 2},
      {"second centre fixed apart", {-2, -3, 5}, true, 2},
      // The y columns are shared: the equations from there on are expressed by the sharing.
      {"only the y columns shared", {3, 1, 5}, true, 1},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* first = circle(0.0, 0.0, 1.0);
    ZRV2_g_node* second = circle(0.0, 0.0, 2.0);
    record(first, {0, 1, 2});
    record(second, {c.second_columns[0], c.second_columns[1], c.second_columns[2]});
    ZRV2_d_node* d = constraint(CONCENTRIC, first, second, 2);
    c_record(d);
    ZRV2_matrix_row* row = sub.make_concentric_row(d, 0);
    EXPECT_EQ(row != nullptr, c.row_needed) << c.name;
    if (row != nullptr) {
      EXPECT_EQ(row->row_type(), 1) << c.name;  // a dimension row
      EXPECT_EQ(row->entry_count(), c.equations) << c.name;
    }
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

// The three choosers on constraints whose columns the sharing passes may already have merged: an
// attempt and the rank analysis leave out what shared columns express, the full analysis keeps a
// row for every constraint.
TEST_F(SubdiagramRowCreationTest, ChoosersLeaveOutWhatSharedColumnsExpress) {
  enum Chooser { kAttempt, kAnalysis, kFullAnalysis };
  struct Case {
    const char* name;
    int kind;
    int second_columns[3];  // the first circle has columns 0, 1, 2
    int equations;
    int rows[3];  // row type per chooser (attempt, analysis, full analysis), -1 none
  };
  constexpr int kDimensionRow = 1;
  const Case cases[] = {
      {"equal radius, radii merged", EQUAL_RADIUS, {3, 4, 2}, 1, {-1, -1, kDimensionRow}},
      // Two circles never get an equal-radius row in the rank analysis.
      {"equal radius, radii apart", EQUAL_RADIUS, {3, 4, 5}, 1, {kDimensionRow, -1, kDimensionRow}},
      {"concentric, centres merged", CONCENTRIC, {0, 1, 5}, 2, {-1, -1, kDimensionRow}},
      {"concentric, centres apart", CONCENTRIC, {3, 4, 5}, 2, {kDimensionRow, kDimensionRow, kDimensionRow}},
      {"loop spoke", HXB_LOOP_SPOKE, {3, 4, 5}, 1, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    for (Chooser chooser : {kAttempt, kAnalysis, kFullAnalysis}) {
      SCOPED_TRACE(testing::Message() << c.name << ", chooser " << chooser);
      ZRV2_g_node* first = circle(0.0, 0.0, 1.0);
      ZRV2_g_node* second = circle(0.0, 0.0, 1.0);
      record(first, {0, 1, 2});
      record(second, {c.second_columns[0], c.second_columns[1], c.second_columns[2]});
      ZRV2_d_node* d = constraint(c.kind, first, second, c.equations);
      c_record(d);
      ZRV2_auto_flag f1(pool());
      ZRV2_auto_flag f2(pool());
      ZRV2_matrix_row* row = chooser == kAttempt     ? sub.create_dimension_row(d, 0, f1, f2)
                             : chooser == kAnalysis ? sub.make_analysis_row(d, 0, f1, f2)
                                                    : sub.make_full_analysis_row(d, 0, f1, f2);
      EXPECT_EQ(row != nullptr ? row->row_type() : -1, c.rows[chooser]);
      if (row != nullptr) {
        EXPECT_EQ(row->entry_count(), c.equations);
      }
      sub.delete_rows();
      sub.primary_records.clear();
    }
  }
}

TEST_F(SubdiagramRowCreationTest, OnlyTheSmallestSerialOfColumnSharingDependentsMakesTheRow) {
  ZRV2_g_node* curve = point(10.0, 0.0);  // the driver's kind does not matter to the grouping
  ZRV2_g_node* first = point(1.0, 1.0);
  ZRV2_g_node* second = point(1.0, 1.0);
  ZRV2_g_node* apart = point(1.0, 1.0);
  first->identity_class = second->identity_class = apart->identity_class = 5;
  record(first, {0, 1});
  record(second, {0, 1});
  record(apart, {4, 5});  // same class, own columns: not part of the group
  ZRV2_d_node* d_first = constraint(DEPENDENCE, first, curve);
  ZRV2_d_node* d_second = constraint(DEPENDENCE, second, curve);
  ZRV2_d_node* d_apart = constraint(DEPENDENCE, apart, curve);
  ASSERT_LT(first->get_id(), second->get_id());
  c_record(d_first);
  c_record(d_second);
  c_record(d_apart);
  EXPECT_EQ(sub.make_dependence_row(d_second), nullptr);
  ZRV2_dependence_row* row = sub.make_dependence_row(d_first);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->owner_list, &sub.dependences);
  EXPECT_NE(sub.make_dependence_row(d_apart), nullptr);
  d_first->d_flags |= 0x400u;
  EXPECT_EQ(sub.make_dependence_row(d_first), nullptr);
}

TEST_F(SubdiagramRowCreationTest, ScalePointsAreTheFirstPointAndTheFirstDistinctOneAfterIt) {
  ZRV2_g_node* anchor = point(0.0, 0.0);
  ZRV2_g_node* near = point(0.0, 1e-9);
  ZRV2_g_node* sharing = point(5.0, 0.0);
  ZRV2_g_node* far = point(0.0, 7.0);
  record(anchor, {0, 1});
  record(near, {2, 3});
  record(sharing, {0, 1});
  record(far, {4, 5});
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  EXPECT_EQ(sub.find_scale_points(&a, &b), 0);  // no permission
  sub.pp_scale_allowed = 1;
  ASSERT_EQ(sub.find_scale_points(&a, &b), 1);
  EXPECT_EQ(a, anchor);
  EXPECT_EQ(b, far);
}

TEST_F(SubdiagramRowCreationTest, FreezingTheRadiusOfACircleWithTwoDistances) {
  ZRV2_g_node* c = circle(0.0, 0.0, 2.0);
  ZRV2_g_node* p = point(5.0, 0.0);
  ZRV2_g_node* q = point(0.0, 5.0);
  ZRV2_subdiagram_g_record* r = record(c, {0, 1, 2});
  for (ZRV2_g_node* other : {p, q}) c_record(constraint(DISTANCE, c, other));
  EXPECT_EQ(sub.freeze_surplus_freedoms(c), 1);
  EXPECT_EQ(r->is_fixed(2), 2);
  EXPECT_EQ(r->is_fixed(0), 0);

  // With an equal radius instead of the second distance the size is tied elsewhere: nothing frozen.
  ZRV2_g_node* tied = circle(9.0, 9.0, 1.0);
  ZRV2_g_node* partner = circle(20.0, 9.0, 1.0);
  ZRV2_subdiagram_g_record* t = record(tied, {3, 4, 5});
  constraint(DISTANCE, tied, p);
  constraint(EQUAL_RADIUS, tied, partner);
  EXPECT_EQ(sub.freeze_surplus_freedoms(tied), 0);
  EXPECT_EQ(t->is_fixed(2), 0);
}

// The surplus freedoms of a curve (an ellipse: position 0-1, direction 2, radii 3 and 4) are frozen
// while the equations bearing on it cannot fix them: first the direction, then the free radii when
// they fit, then the offset distance (freedom 5) of every other record that is no offset partner of
// it. Only a frozen direction or radius counts as something frozen.
TEST_F(SubdiagramRowCreationTest, SurplusFreedomsOfACurveFreezeDirectionRadiiAndThenOffsetDistances) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  enum Bearing { kNothing, kMajorAndAngle, kThreeDistances, kFiveDistances, kAllShape, kOffsetPartner };
  struct Case {
    const char* name;
    Bearing bearing;
    bool other_record;
    int result;
    std::vector<int> frozen;  // the ellipse's frozen freedoms
    bool other_frozen;        // the other record's freedom 5
  };
  const Case cases[] = {
      {"nothing bears on it", kNothing, false, 1, {2, 3, 4}, false},
      {"a major radius and an angle", kMajorAndAngle, false, 1, {4}, false},
      {"three distances: the radii no longer fit", kThreeDistances, false, 1, {2}, false},
      {"as many equations as freedoms", kFiveDistances, false, 0, {}, false},
      {"another record, nothing bears", kNothing, true, 1, {2, 3, 4}, true},
      {"only the other record's offset distance", kAllShape, true, 0, {}, true},
      {"another record that is an offset partner", kOffsetPartner, true, 1, {2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* e = loaded(new ZRV2_g_node(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 2), &unknowns, kGKindEllipse,
                                            &dimension_system.counts, context(), 0, 0, 0, 0));
    ASSERT_NE(zrv2_is_curve_node(e), 0);
    ZRV2_g_node* p = point(9.0, 9.0);
    ZRV2_subdiagram_g_record* r = record(e, {0, 1, 2, 3, 4});
    ZRV2_subdiagram_g_record* other = c.other_record ? record(p, {5, 6, 7, 8, 9, 10}) : nullptr;
    auto take_part = [&](ZRV2_v_node* n) { sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(n, 1)); };
    ZRV2_g_node* l = point(4.0, 4.0);
    switch (c.bearing) {
      case kNothing:
        break;
      case kMajorAndAngle:
        take_part(radius(e, MAJOR_RADIUS, 3.0));
        take_part(constraint(ANGLE, e, l));
        break;
      case kThreeDistances:
      case kFiveDistances:
        for (int i = 0; i < (c.bearing == kThreeDistances ? 3 : 5); ++i) take_part(constraint(DISTANCE, e, l));
        break;
      case kAllShape:
        take_part(constraint(ANGLE, e, l));
        take_part(radius(e, MAJOR_RADIUS, 3.0));
        take_part(radius(e, MINOR_RADIUS, 2.0));
        break;
      case kOffsetPartner: {
        ZRV2_d_node* pair = constraint(DISTANCE, e, p, 0);
        pair->d_flags |= ZRV2_d_node::kOffsetPair;
        take_part(pair);
        break;
      }
    }
    EXPECT_EQ(sub.freeze_surplus_freedoms(e), c.result);
    std::vector<int> frozen;
    for (int k = 0; k < 5; ++k)
      if (r->is_fixed(k) == 2) frozen.push_back(k);
    EXPECT_EQ(frozen, c.frozen);
    if (other != nullptr) {
      EXPECT_EQ(other->is_fixed(5) == 2, c.other_frozen);
    }
    sub.constraint_records.clear();
    sub.primary_records.clear();
  }
}

// The column scales of a solve are one value, except the scale column of a uni-scalable set shrunk
// below its size: it takes the value over the magnitude of the set's scale, so a small set does not
// take tiny scale steps. A negligible scale, a scale of 1 or more, a fixed scale freedom or another
// set kind leave the value.
TEST_F(SubdiagramRowCreationTest, ScaleColumnOfAShrunkUniScalableSetIsWidened) {
  struct Case {
    const char* name;
    int kind;
    double scale;
    bool scale_fixed;
    double expected;
  };
  const Case cases[] = {
      {"shrunk to half", kGKindUniScalableSet, 0.5, false, 4.0},
      {"shrunk and mirrored", kGKindUniScalableSet, -0.25, false, 8.0},
      {"grown", kGKindUniScalableSet, 2.0, false, 2.0},
      {"negligible scale", kGKindUniScalableSet, 1e-20, false, 2.0},
      {"scale freedom fixed", kGKindUniScalableSet, 0.5, true, 2.0},
      {"a scalable set", kGKindScalableSet, 0.5, false, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const set =
        new ZRV2_g_node(new ZRV2_geometry(c.kind, nullptr, dimension_system.counts.state(), context(), 0), &unknowns,
                        c.kind, &dimension_system.counts, context(), 1, 0, 0, 0);
    ZRV2_subdiagram_g_record* r = c.scale_fixed ? record(set, {0, 1, 2, -1}) : record(set, {0, 1, 2, 3});
    r->derivative_context = std::make_unique<ZRV2_derivative_context>(set->geometry_object(), ZRV2_vector_2d(), 1.0);
    r->derivative_context->scale_factor = c.scale;
    zrv2_vector scales(4);
    sub.fill_column_scales(scales, 2.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(scales[static_cast<std::size_t>(k)], 2.0) << k;
    EXPECT_DOUBLE_EQ(scales[3], c.expected);
    sub.primary_records.clear();
  }
}

}  // namespace
}  // namespace rows_test
