// Freedoms, columns and equation numbers of a subdiagram on small graphs: gauge fixing of a
// floating group, needed and held freedoms, freedoms linked to other records, shared class
// freedoms, duplicate concentric constraints and the numbering of the rows' equations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/scale_candidate.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/matrix_row.h"
#include "numeric/secondary_sharing_order.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "support/fake_ellipses.h"

namespace {

class SubdiagramColumnsTest : public graph_test::GraphTest {
 protected:
  ~SubdiagramColumnsTest() override {
    if (sub != nullptr) sub->delete_rows();
    sub.reset();
  }
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* free_point(double x, double y) {
    ZRV2_g_node* g = loaded(point(x, y));
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* free_circle(double x, double y, double r) {
    ZRV2_g_node* g = loaded(add(app.add_circle(x, y, r), kGKindCircle));
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* free_line(double dx, double dy) {
    ZRV2_g_node* g = loaded(line(dx, dy));
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* fixed(ZRV2_g_node* g) {
    g->status = UNRESOLVED;
    g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* constrain(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* d = join(a, b, kind);
    d->compute_relation_bits();
    return d;
  }
  // Collects and builds the subdiagram around the seed.
  ZRV2_subdiagram& build(ZRV2_g_node* seed) {
    sub = std::make_unique<ZRV2_subdiagram>(seed, 0, ctx(), &dimension_system.counts);
    sub->collect_nodes();
    sub->build();
    return *sub;
  }
  // Two free points held by a distance, built: a group for the row numbering to work on.
  ZRV2_subdiagram& distance_pair() {
    ZRV2_g_node* a = free_point(0, 0);
    constrain(a, free_point(1, 0), DISTANCE);
    return build(a);
  }
  ZRV2_subdiagram_g_record* rec(ZRV2_g_node* g) { return sub->linked_record(g); }
  static std::vector<std::int32_t> cols(ZRV2_subdiagram_g_record* r) { return r->columns; }
  static std::vector<std::int32_t> states(ZRV2_subdiagram_g_record* r) { return r->states; }
  // The 0-based index code of a primary record.
  int index_of(ZRV2_g_node* g) { return rec(g)->own_code - 1; }

  std::unique_ptr<ZRV2_subdiagram> sub;
};

TEST_F(SubdiagramColumnsTest, FloatingPairFixesTranslationOnItsFirstPointAndNumbersTheOther) {
  ZRV2_g_node* a = free_point(0, 0);
  ZRV2_g_node* b = free_point(3, 0);
  constrain(a, b, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  ASSERT_EQ(s.primary_records.size(), 2u);
  s.anchor_position(0);
  s.anchor_direction();
  ZRV2_subdiagram_g_record* first = s.primary_records[0].get();
  ZRV2_subdiagram_g_record* second = s.primary_records[1].get();
  EXPECT_EQ(states(first), (std::vector<std::int32_t>{2, 2}));
  // Points have no direction freedom: nothing else is fixed.
  EXPECT_EQ(states(second), (std::vector<std::int32_t>{0, 0}));

  s.number_compute_columns();
  EXPECT_EQ(cols(first), (std::vector<std::int32_t>{-1, -2}));
  EXPECT_EQ(cols(second), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(s.variable_count, 2);
  EXPECT_EQ(s.fixed_code_count, 2);
  EXPECT_EQ(s.column_scales, (std::vector<double>{1.0, 1.0}));
  expect_no_marks();
}

TEST_F(SubdiagramColumnsTest, GaugePassesLeaveGroupsWithFixedGeometryAlone) {
  ZRV2_g_node* a = free_point(0, 0);
  ZRV2_g_node* l = free_line(1, 0);
  ZRV2_g_node* f = fixed(loaded(point(5, 5)));
  constrain(a, l, COINCIDENT);
  constrain(a, f, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  ASSERT_EQ(s.secondary_records.size(), 1u);
  s.anchor_position(0);
  s.anchor_direction();
  for (auto& r : s.primary_records)
    for (std::int32_t state : r->states) EXPECT_EQ(state, 0);

  // The requested frozen first direction is honoured even then.
  s.freeze_first_direction = 1;
  s.anchor_direction();
  ZRV2_subdiagram_g_record* first = s.primary_records[0].get();
  const int d = s.direction_freedom_index(first->g_node);
  if (d >= 0) {
    EXPECT_EQ(first->is_fixed(d), 2);
  }
}

TEST_F(SubdiagramColumnsTest, CircleRadiusIsHeldUnlessAConstraintActsOnTheCurve) {
  struct Case {
    int kind;          // constraint between the circle and a fixed point
    bool radius_free;  // the radius becomes a column
  };
  for (Case k : {Case{CONCENTRIC, false}, Case{COINCIDENT, true}, Case{DISTANCE, true}}) {
    SCOPED_TRACE(k.kind);
    ZRV2_g_node* c = free_circle(0, 0, 2);
    ZRV2_g_node* p = fixed(loaded(point(2, 0)));
    ZRV2_d_node* d = constrain(c, p, k.kind);
    ZRV2_subdiagram& s = build(c);
    ZRV2_subdiagram_g_record* r = rec(c);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->freedom_count, 3);
    EXPECT_EQ(s.is_freedom_needed(c, 2), k.radius_free);
    s.number_compute_columns();
    if (k.radius_free) {
      EXPECT_GE(r->columns[2], 0);
      EXPECT_EQ(r->states[2], 0);
    } else {
      EXPECT_LT(r->columns[2], 0);
      EXPECT_EQ(r->states[2], 3);
    }
    expect_no_marks();
    sub.reset();
    d->erase();
    c->erase();
    p->erase();
  }
}

TEST_F(SubdiagramColumnsTest, LinkedFreedomsTakeTheirOwnersNumbers) {
  ZRV2_g_node* a = free_point(0, 0);
  ZRV2_g_node* b = free_point(1, 0);
  ZRV2_g_node* c = free_point(2, 0);
  ZRV2_g_node* f = fixed(loaded(point(4, 0)));
  constrain(a, b, DISTANCE);
  constrain(b, c, DISTANCE);
  constrain(c, f, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  ASSERT_EQ(s.primary_records.size(), 3u);
  ZRV2_subdiagram_g_record* ra = rec(a);
  ZRV2_subdiagram_g_record* rb = rec(b);
  ZRV2_subdiagram_g_record* rc = rec(c);
  ZRV2_subdiagram_g_record* rf = rec(f);
  // The seed a stands last; it is identical to the earlier b (both entries name b's record). c's
  // position is the fixed point's.
  ASSERT_GT(index_of(a), index_of(b));
  ra->columns = {index_of(b), index_of(b)};
  ra->identical_link = index_of(b) + 1;
  rc->columns = {rf->own_code, rf->own_code};
  s.number_compute_columns();

  EXPECT_LT(rf->columns[0], 0);
  EXPECT_EQ(cols(rc), cols(rf));  // not a variable: the fixed point's negative numbers
  EXPECT_EQ(states(rc), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(cols(ra), cols(rb));  // one pair of columns for both
  EXPECT_GE(rb->columns[0], 0);
  EXPECT_EQ(s.variable_count, 2);
  EXPECT_EQ(s.record_of(a), rb);  // the identical link is followed
  EXPECT_EQ(s.record_g_node(index_of(a)), b);
  EXPECT_EQ(s.solving_node(a), b);
  EXPECT_EQ(s.solving_node(f), f);  // fixed geometry solves for itself
}

TEST_F(SubdiagramColumnsTest, RecordCodesResolveToRecords) {
  ZRV2_g_node* a = free_point(0, 0);
  ZRV2_g_node* f = fixed(loaded(point(4, 0)));
  constrain(a, f, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  EXPECT_EQ(s.record_by_code(0), nullptr);
  EXPECT_EQ(s.record_by_code(1), rec(a));
  EXPECT_EQ(s.record_by_code(-1), rec(f));
  EXPECT_EQ(s.record_by_code(2), nullptr);
  EXPECT_EQ(s.record_by_code(-2), nullptr);
  EXPECT_EQ(s.record_of(nullptr), nullptr);
  EXPECT_EQ(zrv2_g_node_derivative_context(&s, a), rec(a)->derivative_context.get());
  EXPECT_EQ(zrv2_g_node_derivative_context(&s, nullptr), nullptr);
  EXPECT_EQ(s.freedom_count(a), 2);
  EXPECT_EQ(s.freedom_count(nullptr), 0);
}

TEST_F(SubdiagramColumnsTest, AnalysisNumberingCountsFixedCodesAndCircleRadii) {
  ZRV2_g_node* c = free_circle(0, 0, 2);
  ZRV2_g_node* f = fixed(loaded(add(app.add_circle(5, 0, 1), kGKindCircle)));
  ZRV2_g_node* p = free_point(1, 1);
  constrain(c, f, CONCENTRIC);
  constrain(p, c, COINCIDENT);
  ZRV2_subdiagram& s = build(c);
  ASSERT_EQ(s.secondary_records.size(), 1u);
  s.number_analysis_columns(0);
  // The secondary circle's three freedoms are negative and its radius is counted; the free
  // circle's radius is a column because the point lies on the curve.
  EXPECT_EQ(s.radius_freedom_count, 1);
  EXPECT_EQ(s.fixed_code_count, 3);
  EXPECT_EQ(s.variable_count, 5);
  EXPECT_GE(rec(c)->columns[2], 0);
}

TEST_F(SubdiagramColumnsTest, SecondaryPointLendsItsLocationToACoincidentPrimary) {
  ZRV2_g_node* f = fixed(loaded(point(4, 2)));
  ZRV2_g_node* a = free_point(1, 1);
  f->location_class = a->location_class = 7;
  f->identity_class = a->identity_class = 0;
  identify(a, f)->compute_relation_bits();
  ZRV2_subdiagram& s = build(a);
  ASSERT_EQ(s.primary_records.size(), 1u);
  ASSERT_EQ(s.secondary_records.size(), 1u);
  s.share_class_freedoms();
  ZRV2_subdiagram_g_record* ra = rec(a);
  EXPECT_EQ(cols(ra), (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(ra->sources[ZRV2_subdiagram_g_record::kLocationSource], rec(f));
  // Moved onto the fixed point before solving.
  ZRV2_vector_2d pa, pf;
  a->geometry_object()->reference_point(pa, 1);
  f->geometry_object()->reference_point(pf, 1);
  EXPECT_NEAR(pa.x, pf.x, 1e-12);
  EXPECT_NEAR(pa.y, pf.y, 1e-12);
  EXPECT_EQ(s.geometry_moved, 1);

  s.number_compute_columns();
  EXPECT_LT(ra->columns[0], 0);  // not a variable
  EXPECT_EQ(s.variable_count, 0);
}

TEST_F(SubdiagramColumnsTest, EqualRadiiShareOneColumnAndProbeModeChangesNothing) {
  ZRV2_g_node* c1 = free_circle(0, 0, 2);
  ZRV2_g_node* c2 = free_circle(5, 0, 3);
  ZRV2_g_node* p = free_point(2, 0);
  c1->radius_class = c2->radius_class = 4;
  constrain(c1, c2, EQUAL_RADIUS);
  constrain(p, c1, COINCIDENT);
  constrain(p, c2, COINCIDENT);
  ZRV2_subdiagram& s = build(c1);
  ASSERT_EQ(s.primary_records.size(), 3u);
  ZRV2_subdiagram_g_record* r1 = rec(c1);
  ZRV2_subdiagram_g_record* r2 = rec(c2);
  ZRV2_subdiagram_g_record* earlier = r1->own_code < r2->own_code ? r1 : r2;
  ZRV2_subdiagram_g_record* later = earlier == r1 ? r2 : r1;

  // A probe reports nothing to share for circles and moves nothing.
  double deviation = 0.0;
  int can_share = 0;
  const auto before = cols(later);
  s.share_with_primaries(earlier, 0, &deviation, &can_share);
  EXPECT_EQ(cols(later), before);
  EXPECT_EQ(can_share, 0);

  s.share_class_freedoms();
  EXPECT_EQ(later->columns[2], earlier->own_code - 1);
  EXPECT_EQ(later->sources[ZRV2_subdiagram_g_record::kRadiusSource], earlier);
  EXPECT_NEAR(later->g_node->geometry_object()->circle_radius(1), earlier->g_node->geometry_object()->circle_radius(1),
              1e-12);
  s.number_compute_columns();
  EXPECT_GE(earlier->columns[2], 0);
  EXPECT_EQ(later->columns[2], earlier->columns[2]);
}

TEST_F(SubdiagramColumnsTest, SecondaryLineTakesThePrimaryDirectionOutOfTheVariables) {
  ZRV2_g_node* s_line = fixed(loaded(line(1, 0)));
  ZRV2_g_node* l = free_line(1, 0.01);
  s_line->direction_class = l->direction_class = 3;
  constrain(l, s_line, PARALLEL);
  ZRV2_subdiagram& s = build(l);
  ASSERT_EQ(s.secondary_records.size(), 1u);
  ZRV2_subdiagram_g_record* rl = rec(l);
  const int d = s.direction_freedom_index(l);
  ASSERT_GE(d, 0);

  double deviation = 0.0;
  int can_share = 0;
  s.share_with_primaries(rec(s_line), 0, &deviation, &can_share);
  EXPECT_EQ(can_share, 1);
  EXPECT_NEAR(std::fabs(deviation), 0.01, 1e-4);
  EXPECT_EQ(rl->columns[static_cast<std::size_t>(d)], index_of(l));  // the probe changed nothing

  s.share_class_freedoms();
  EXPECT_EQ(rl->columns[static_cast<std::size_t>(d)], rec(s_line)->own_code);
  EXPECT_TRUE(l->geometry_object()->is_parallel_to(s_line->geometry_object(), ctx()->angular_resolution));
  s.number_compute_columns();
  EXPECT_LT(rl->columns[static_cast<std::size_t>(d)], 0);
  EXPECT_EQ(s.same_direction_column(nullptr), 1);
}

// Two circles of one equivalence class joined by an identity: the later takes every column of the
// earlier and is moved onto it, and a point held on the later circle is carried along, keeping its
// place on the circle scaled to the new radius.
TEST_F(SubdiagramColumnsTest, IdenticalCirclesShareEveryColumnAndCarryTheirPointsAlong) {
  ZRV2_g_node* c1 = free_circle(0, 0, 2);
  ZRV2_g_node* c2 = free_circle(10, 0, 4);
  ZRV2_g_node* p = free_point(0, 2);  // on c1, above its centre
  c1->identity_class = c2->identity_class = 6;
  p->identity_class = 0;
  EXPECT_TRUE(constrain(c1, c2, COINCIDENT)->test_flag(ZRV2_d_node::kIdentity));
  constrain(p, c1, COINCIDENT);
  ZRV2_subdiagram& s = build(c1);
  ASSERT_EQ(s.primary_records.size(), 3u);
  ZRV2_subdiagram_g_record* r1 = rec(c1);
  ZRV2_subdiagram_g_record* r2 = rec(c2);
  ASSERT_GT(r1->own_code, r2->own_code);  // c1 is the later record
  s.share_class_freedoms();
  const std::size_t n = std::min(r1->columns.size(), r2->columns.size());
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(r1->columns[i], r2->columns[i]) << i;
  EXPECT_EQ(r1->sources[ZRV2_subdiagram_g_record::kIdentitySource], r2);
  EXPECT_EQ(s.geometry_moved, 1);
  ZRV2_vector_2d centre, at;
  c1->geometry_object()->circle_center(centre, 1);
  p->geometry_object()->reference_point(at, 1);
  EXPECT_NEAR(centre.x, 10.0, 1e-9);
  EXPECT_NEAR(centre.y, 0.0, 1e-9);
  EXPECT_NEAR(c1->geometry_object()->circle_radius(1), 4.0, 1e-9);
  // Above the new centre at the new radius.
  EXPECT_NEAR(at.x, 10.0, 1e-9);
  EXPECT_NEAR(at.y, 4.0, 1e-9);
}

// Secondary records share among themselves by the class rules the primaries use, moving nothing
// (secondary geometry is not solved): a later fixed ellipse takes the major radius entry of an
// earlier one of its radius class and the minor entry of one of its minor-radius class.
TEST_F(SubdiagramColumnsTest, SecondaryEllipsesShareTheRadiusEntriesOfTheirClassesWithoutMoving) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  struct Case {
    const char* name;
    bool same_major, same_minor;
  };
  const Case cases[] = {{"both classes", true, true}, {"major only", true, false}, {"minor only", false, true},
                        {"neither", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ellipse = [&](double cx, double major, double minor) {
      ZRV2_g_node* e = fixed(loaded(add(zrv_test::add_ellipse(app, cx, 0, 1, 0, major, minor), kGKindEllipse)));
      e->identity_class = 0;
      return e;
    };
    ZRV2_g_node* e1 = ellipse(0, 3, 2);
    ZRV2_g_node* e2 = ellipse(10, 3.5, 1.5);
    e1->radius_class = 5;
    e2->radius_class = c.same_major ? 5 : 6;
    e1->minor_radius_class = 8;
    e2->minor_radius_class = c.same_minor ? 8 : 9;
    ZRV2_g_node* p = free_point(5, 0);
    constrain(p, e1, DISTANCE);
    constrain(p, e2, DISTANCE);
    ZRV2_subdiagram& s = build(p);
    ASSERT_EQ(s.secondary_records.size(), 2u);
    ZRV2_subdiagram_g_record* earlier = s.secondary_records[0].get();
    ZRV2_subdiagram_g_record* later = s.secondary_records[1].get();
    ASSERT_GE(later->freedom_count, 5);
    const std::int32_t own_later = later->columns[0];
    const std::int32_t own_earlier = earlier->columns[0];
    ASSERT_NE(own_later, own_earlier);
    s.share_class_freedoms();
    EXPECT_EQ(later->columns[3], c.same_major ? own_earlier : own_later);
    EXPECT_EQ(later->columns[4], c.same_minor ? own_earlier : own_later);
    EXPECT_EQ(later->sources[ZRV2_subdiagram_g_record::kRadiusSource], c.same_major ? earlier : nullptr);
    EXPECT_EQ(later->sources[ZRV2_subdiagram_g_record::kMinorRadiusSource], c.same_minor ? earlier : nullptr);
    EXPECT_EQ(later->columns[0], own_later);  // no location class in common
    EXPECT_NEAR(later->g_node->geometry_object()->ellipse_major_radius(1), 3.5, 1e-12);
    EXPECT_NEAR(later->g_node->geometry_object()->ellipse_minor_radius(1), 1.5, 1e-12);
    sub->delete_rows();
    sub.reset();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// A geometry has an angular family when it, or a node attached to its original, is a primary
// geometry with an angle, parallel or perpendicular among its constraints; a secondary geometry
// does not count, nor does a primary one held only by a distance.
TEST_F(SubdiagramColumnsTest, AngularFamilyNeedsAPrimaryGeometryWithAnAngularConstraint) {
  ZRV2_g_node* turned = free_line(1, 0);
  ZRV2_g_node* held = fixed(loaded(line(0.6, 0.8)));
  ZRV2_g_node* distant = free_line(0, 1);
  ZRV2_g_node* p = free_point(3, 3);
  constrain(turned, held, ANGLE);
  constrain(turned, p, DISTANCE);
  constrain(distant, p, DISTANCE);
  ZRV2_subdiagram& s = build(turned);
  ASSERT_NE(rec(turned), nullptr);
  ASSERT_NE(rec(distant), nullptr);
  struct Case {
    const char* name;
    ZRV2_g_node* g;
    bool expected;
  };
  const Case cases[] = {{"a primary line with an angle", turned, true},
                        {"the secondary line of that angle", held, false},
                        {"a primary line held by a distance", distant, false},
                        {"a point", p, false}};
  for (const Case& c : cases) EXPECT_EQ(s.has_angular_family(c.g), c.expected) << c.name;
}

TEST_F(SubdiagramColumnsTest, RepeatedConcentricConstraintsAreMarkedAfterTheFirst) {
  ZRV2_g_node* p = free_point(0, 0);
  ZRV2_g_node* c = free_circle(0.1, 0, 2);
  ZRV2_d_node* first = constrain(p, c, CONCENTRIC);
  ZRV2_d_node* second = constrain(c, p, CONCENTRIC);
  ZRV2_d_node* third = constrain(p, c, CONCENTRIC);
  ZRV2_subdiagram& s = build(p);
  s.mark_duplicate_concentrics();
  EXPECT_EQ(s.linked_c_record(first)->duplicate_link, 0);
  EXPECT_EQ(s.linked_c_record(second)->duplicate_link, 1);
  EXPECT_EQ(s.linked_c_record(third)->duplicate_link, 1);
}

TEST_F(SubdiagramColumnsTest, RowsAreNumberedByTheirProvisionalFirstIndex) {
  ZRV2_subdiagram& s = distance_pair();
  std::uint32_t* pool = &ctx()->flag_pool;
  // Created in the order A (2 equations), B (1), C (3); D has only a second, active equation and
  // E none at all.
  auto* ra = new ZRV2_matrix_row(nullptr, 0, &s.rows, pool, 2);
  auto* rb = new ZRV2_matrix_row(nullptr, 2, &s.rows, pool, 1);
  auto* rc = new ZRV2_matrix_row(nullptr, 3, &s.rows, pool, 3);
  ZRV2_subdiagram_c_record dr(nullptr, 0);
  dr.states = {1, 2};
  auto* rd = new ZRV2_matrix_row(&dr, 6, &s.rows, pool, 2);
  rd->set_equation_indices(0, kEquationInactive);
  ZRV2_subdiagram_c_record er(nullptr, 0);
  er.states = {1, 1};
  auto* re = new ZRV2_matrix_row(&er, 8, &s.rows, pool, 2);
  ASSERT_EQ(rd->row_index(), kEquationInactive);

  EXPECT_EQ(s.number_rows(), 1);
  EXPECT_EQ(rd->equation_indices[1], 0);  // its first entry is negative: numbered before the others
  EXPECT_EQ(ra->equation_indices[0], 1);
  EXPECT_EQ(ra->equation_indices[1], 2);
  EXPECT_EQ(rb->equation_indices[0], 3);
  EXPECT_EQ(rc->equation_indices[0], 4);
  EXPECT_EQ(rc->equation_indices[2], 6);
  EXPECT_EQ(re->equation_indices[0], kEquationInactive);
  EXPECT_EQ(re->equation_indices[1], kEquationInactive);
  EXPECT_EQ(s.equation_count, 7);
  EXPECT_EQ(ctx()->pass_switch, 0);  // the numbering word is off again
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

// A row that counts a use of a help parameter on a geometry when the rows are marked, and never
// takes it back.
class CountingRow : public ZRV2_matrix_row {
 public:
  CountingRow(ZRV2_g_node* used_, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, 0, list, pool, 1), used(used_) {}
  void mark_help_nodes(ZRV2_flag&) override { ++used->order_number; }
  ZRV2_g_node* used;
};

// Numbering leaves no help-parameter use counted on the group's geometry, free or fixed, so a second
// numbering starts from nothing.
TEST_F(SubdiagramColumnsTest, NumberingClearsTheHelpParameterUsesOnTheGeometry) {
  ZRV2_g_node* a = free_point(0, 0);
  ZRV2_g_node* f = fixed(loaded(point(1, 0)));
  constrain(a, f, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  ASSERT_NE(s.linked_record(f), nullptr);
  std::uint32_t* pool = &ctx()->flag_pool;
  new CountingRow(a, &s.rows, pool);
  new CountingRow(f, &s.rows, pool);
  new CountingRow(f, &s.rows, pool);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(s.number_rows(), 1) << round;
    EXPECT_EQ(a->order_number, 0) << round;
    EXPECT_EQ(f->order_number, 0) << round;
  }
}

TEST_F(SubdiagramColumnsTest, OwnerChainsAnswerTheRotationOwnerAndItsFixity) {
  ZRV2_g_node* a = free_line(1, 0);
  ZRV2_g_node* b = free_line(1, 1);
  ZRV2_g_node* c = free_line(0, 1);
  ZRV2_g_node* f = fixed(loaded(line(1, 2)));
  constrain(a, b, PARALLEL);
  constrain(b, c, PARALLEL);
  constrain(c, f, DISTANCE);
  ZRV2_subdiagram& s = build(a);
  ASSERT_EQ(s.primary_records.size(), 3u);
  ZRV2_subdiagram_g_record* ra = rec(a);
  ZRV2_subdiagram_g_record* rb = rec(b);
  ZRV2_subdiagram_g_record* rc = rec(c);
  const int d = s.direction_freedom_index(a);
  ASSERT_GE(d, 0);
  // b's direction is a's, c's is b's: the chain ends at a.
  rb->columns[static_cast<std::size_t>(d)] = index_of(a);
  rc->columns[static_cast<std::size_t>(d)] = index_of(b);
  EXPECT_EQ(s.rotation_owner_record(rc), ra);
  EXPECT_EQ(s.rotation_owner_record(ra), ra);
  EXPECT_FALSE(s.fixed_by_owner(rb, d));
  ra->set_fixed(d, 2);
  EXPECT_TRUE(s.fixed_by_owner(rb, d));
  // An entry naming a secondary record is fixed by its owner.
  rc->columns[0] = rec(f)->own_code;
  EXPECT_TRUE(s.fixed_by_owner(rc, 0));
  EXPECT_EQ(s.rotation_owner_record(nullptr), nullptr);

  // Copying a linked freedom takes the owner's entry and state.
  rb->columns[static_cast<std::size_t>(d)] = index_of(a);
  s.take_linked_column(rb, d);
  EXPECT_EQ(rb->columns[static_cast<std::size_t>(d)], ra->columns[static_cast<std::size_t>(d)]);
  EXPECT_EQ(rb->states[static_cast<std::size_t>(d)], 2);
  EXPECT_EQ(rb->direction_remapped, 0);  // line to line: the same index
}

TEST_F(SubdiagramColumnsTest, ScaleCandidatesAreFreeGeometryOfTheScalableKinds) {
  ZRV2_g_node* p = free_point(0, 0);
  ZRV2_g_node* l = free_line(1, 0);
  ZRV2_g_node* c = free_circle(0, 0, 1);
  ZRV2_g_node* f = fixed(loaded(point(1, 1)));
  ZRV2_g_node* stuck = free_point(2, 2);
  stuck->status = NOT_RESOLVABLE;
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(p), 1);
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(l), 1);
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(c), 1);
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(f), 0);
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(stuck), 0);
  EXPECT_EQ(zrv2_g_node_is_scale_candidate(nullptr), 0);
}

// A circle that claims to be the offset of another node: the freedom counts follow the claimed root.
class ClaimedOffset : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_offset_g_node() override { return 1; }
  ZRV2_g_node* get_offset_root() override { return root; }
  ZRV2_g_node* root = nullptr;
};

TEST_F(SubdiagramColumnsTest, FreedomCountsFollowOffsetRootsAndEndOnACycle) {
  auto* a =
      new ClaimedOffset(app.add_circle(0, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  auto* b =
      new ClaimedOffset(app.add_circle(0, 0, 2), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* plain = circle();
  sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  a->root = plain;
  EXPECT_EQ(sub->freedom_count(a), 6);  // its own three and its root's
  EXPECT_EQ(sub->total_freedom_count(a), 6);
  EXPECT_EQ(sub->secondary_freedom_count(a), 6);
  a->root = b;
  b->root = a;  // a malformed cycle: the counts still end
  EXPECT_EQ(sub->freedom_count(a), 3 * kOffsetChainLimit);
  EXPECT_EQ(sub->total_freedom_count(a), 3 * kOffsetChainLimit);
  EXPECT_EQ(sub->secondary_freedom_count(b), 3 * kOffsetChainLimit);
}

TEST_F(SubdiagramColumnsTest, TotalFreedomsCountACurveWhoseShapeADependenceDrives) {
  // A parametric curve that is the first end of a dependence: this subdiagram solves none of its
  // freedoms, yet its total still counts them, so an offset of it reads its distance after them.
  ZRV2_g_node* curve = loaded(add(app.add_point(0, 0), kGKindParametric));
  curve->status = UNRESOLVED;
  constrain(curve, free_point(4, 4), DEPENDENCE);
  sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  EXPECT_EQ(sub->freedom_count(curve), 0);
  EXPECT_EQ(sub->total_freedom_count(curve), 3);
}

TEST(SecondarySharingOrderTest, ThoseThatCanShareComeFirstByDeviation) {
  ZRV2_manager_globals kit(nullptr, 1e-8, 1e-7);
  std::vector<ZRV2_secondary_order_entry> order;
  zrv2_push_secondary_order(order, 0, 1, 3e-8, &kit);
  zrv2_push_secondary_order(order, 1, 0, 0.0, &kit);
  zrv2_push_secondary_order(order, 2, 1, 1e-8, &kit);
  zrv2_push_secondary_order(order, 3, 1, -2e-7, &kit);  // too far off to share
  zrv2_sort_secondary_order(order);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0].index, 2);
  EXPECT_EQ(order[1].index, 0);
  EXPECT_EQ(order[2].index, 1);
  EXPECT_EQ(order[3].index, 3);
  EXPECT_EQ(order[3].can_share, 0);

  // No deviation beyond rounding: the record order stands, even for records that cannot share.
  order.clear();
  zrv2_push_secondary_order(order, 0, 0, 0.0, &kit);
  zrv2_push_secondary_order(order, 1, 1, 0.0, &kit);
  zrv2_push_secondary_order(order, 2, 1, 1e-16, &kit);
  zrv2_sort_secondary_order(order);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)].index, i);
}

TEST(SecondarySharingOrderTest, WalkIsTheRecordOrderUntilADeviationAsksForTheSort) {
  ZRV2_manager_globals kit(nullptr, 1e-8, 1e-7);
  ZRV2_secondary_sharing_order order;
  order.reset();
  order.push(0, 0, 0.0, &kit);
  order.push(1, 1, 1e-16, &kit);
  order.push(2, 1, 0.0, &kit);
  order.sort();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(order.index_at(i), i);
  order.reset();
  order.push(0, 1, 3e-8, &kit);
  order.push(1, 0, 0.0, &kit);
  order.push(2, 1, 1e-8, &kit);
  EXPECT_EQ(order.index_at(0), 0);  // pushed, not yet sorted
  order.sort();
  EXPECT_EQ(order.index_at(0), 2);
  EXPECT_EQ(order.index_at(1), 0);
  EXPECT_EQ(order.index_at(2), 1);
  EXPECT_EQ(order.index_at(7), 7);
}

}  // namespace

// The rotation and scale gauges of a floating group: which record's rotation or size freedom gets
// code 2, by the group's geometry and constraints.
TEST_F(SubdiagramColumnsTest, GaugesFixRotationOnTheFirstDirectedRecordAndScaleOnlyWhereTheGroupCanGrow) {
  enum Shape { kPointOnCircle, kValuedDistanceToCircle, kParallelLines, kPointOnLine, kCircleOnFixedPoint };
  struct Case {
    Shape shape;
    const char* name;
    bool rotation_fixed;  // the first directed geometry's rotation freedom gets code 2
    bool radius_fixed;    // the circle's radius gets code 2 from the scale gauge
  };
  const Case cases[] = {
      // Valueless point-on-circle: the pair can grow as a whole, the circle's radius is the gauge
      // (a circle and a point have no rotation freedom).
      {kPointOnCircle, "point on circle", false, true},
      // A valued distance decides the size: no scale gauge.
      {kValuedDistanceToCircle, "valued distance", false, false},
      // Angular constraints only: no scale gauge; the first line holds the rotation.
      {kParallelLines, "parallel lines", true, false},
      // Points and lines only, and no pair that decides a size: nothing to fix for scale.
      {kPointOnLine, "point on line", true, false},
      // Fixed geometry: no rotation gauge, and a fixed point is no scale candidate.
      {kCircleOnFixedPoint, "circle through fixed point", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_g_node* circle = nullptr;
    ZRV2_g_node* directed = nullptr;
    std::vector<ZRV2_node*> made;
    switch (k.shape) {
      case kPointOnCircle:
      case kValuedDistanceToCircle: {
        circle = free_circle(0, 0, 2);
        ZRV2_g_node* p = free_point(2, 0);
        made = {constrain(circle, p, k.shape == kPointOnCircle ? COINCIDENT : DISTANCE), circle, p};
        directed = circle;
        break;
      }
      case kParallelLines: {
        ZRV2_g_node* a = free_line(1, 0);
        ZRV2_g_node* b = free_line(1, 0);
        made = {constrain(a, b, PARALLEL), a, b};
        directed = a;
        break;
      }
      case kPointOnLine: {
        ZRV2_g_node* p = free_point(0, 0);
        ZRV2_g_node* l = free_line(1, 0);
        made = {constrain(p, l, COINCIDENT), p, l};
        directed = l;
        break;
      }
      case kCircleOnFixedPoint: {
        circle = free_circle(0, 0, 2);
        ZRV2_g_node* p = fixed(loaded(point(2, 0)));
        made = {constrain(circle, p, COINCIDENT), circle, p};
        directed = circle;
        break;
      }
    }
    static_cast<ZRV2_d_node*>(made[0])->compute_equation_count();
    ZRV2_subdiagram& s = build(directed);
    s.anchor_direction();
    s.anchor_size();
    // Exactly the first directed record, in record order, holds a rotation gauge.
    int rotation_gauges = 0;
    bool first_directed_fixed = false;
    bool seen_directed = false;
    for (auto& p : s.primary_records) {
      const int i = p->g_node != nullptr ? s.direction_freedom_index(p->g_node) : -1;
      if (i < 0) continue;
      if (!seen_directed) first_directed_fixed = p->is_fixed(i) == 2;
      seen_directed = true;
      if (p->is_fixed(i) == 2) ++rotation_gauges;
    }
    EXPECT_EQ(first_directed_fixed, k.rotation_fixed);
    EXPECT_EQ(rotation_gauges, k.rotation_fixed ? 1 : 0);
    if (circle != nullptr) {
      EXPECT_EQ(rec(circle)->is_fixed(2) == 2, k.radius_fixed);
    }
    expect_no_marks();
    sub->delete_rows();
    sub.reset();
    for (ZRV2_node* n : made) {
      if (auto* v = dynamic_cast<ZRV2_d_node*>(n)) v->erase();
      else static_cast<ZRV2_g_node*>(n)->erase();
    }
  }
}

namespace {

// A node that claims to be a copy of another: its shape freedoms follow the claimed root, its extra
// freedoms the claimed source (itself unless one is given).
class ClaimedCopy : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_copy_g_node() override { return 1; }
  ZRV2_g_node* get_copy_root() override { return root; }
  ZRV2_g_node* get_copy_source() override { return source != nullptr ? source : this; }
  ZRV2_g_node* root = nullptr;
  ZRV2_g_node* source = nullptr;
};

// Columns of copies and offsets on hand-made records: a copy takes its root's shape freedoms from
// index 3 on (freedom 0 of a one-freedom root), its placement stays its own; an offset takes its
// root's freedoms and one column of its own for the distance (a negative code when the distance is
// held), and fails without a record of its root.
TEST_F(SubdiagramColumnsTest, CopiesAndOffsetsTakeTheirRootsColumns) {
  sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  auto hand_record = [&](ZRV2_g_node* g, std::vector<int> columns, std::vector<int> fixed) {
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, static_cast<int>(columns.size()),
                                                        static_cast<int>(sub->primary_records.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      r->columns[i] = columns[i];
      r->set_fixed(static_cast<int>(i), fixed[i]);
    }
    sub->primary_records.push_back(std::move(r));
    return sub->primary_records.back().get();
  };
  auto claimed_copy = [&](ZRV2_g_node* root) {
    auto* c = new ClaimedCopy(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    c->root = root;
    return c;
  };
  auto claimed_offset = [&](ZRV2_g_node* root) {
    auto* o = new ClaimedOffset(app.add_circle(0, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    o->root = root;
    return o;
  };

  // Copies.
  ZRV2_g_node* shape_root = point(0, 0);
  ZRV2_g_node* value_root = point(0, 0);
  hand_record(shape_root, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 2});
  hand_record(value_root, {7}, {0});
  ZRV2_subdiagram_g_record* copy = hand_record(claimed_copy(shape_root), {10, 11, 12, 13, 14}, {0, 0, 0, 0, 0});
  ZRV2_subdiagram_g_record* value_copy = hand_record(claimed_copy(value_root), {20, 21, 22, 23}, {0, 0, 0, 0});
  EXPECT_EQ(sub->number_copy_columns(), 1);
  EXPECT_EQ(cols(copy), (std::vector<std::int32_t>{10, 11, 12, 3, 4}));
  EXPECT_EQ(states(copy), (std::vector<std::int32_t>{0, 0, 0, 0, 2}));
  EXPECT_EQ(cols(value_copy), (std::vector<std::int32_t>{20, 21, 22, 7}));

  // Offsets: of a free root (own distance column), of a root whose distance is held (a negative
  // code), and a one-freedom offset (its distance alone).
  sub->primary_records.clear();
  ZRV2_g_node* root = circle();
  hand_record(root, {0, 1, 2}, {0, 0, 0});
  ZRV2_subdiagram_g_record* free_offset = hand_record(claimed_offset(root), {0, 0, 0, 0}, {0, 0, 0, 0});
  ZRV2_subdiagram_g_record* held_offset = hand_record(claimed_offset(root), {0, 0, 0, 0}, {0, 0, 0, 2});
  ZRV2_subdiagram_g_record* lone_offset = hand_record(claimed_offset(root), {0}, {0});
  sub->variable_count = 3;
  int fixed_counter = -4;
  EXPECT_TRUE(sub->number_offset_columns(&fixed_counter));
  EXPECT_EQ(cols(free_offset), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(cols(held_offset), (std::vector<std::int32_t>{0, 1, 2, -4}));
  EXPECT_EQ(cols(lone_offset), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(sub->variable_count, 5);
  EXPECT_EQ(fixed_counter, -5);

  // An offset whose root has no record fails the numbering.
  sub->primary_records.clear();
  hand_record(claimed_offset(circle()), {0, 0, 0, 0}, {0, 0, 0, 0});
  int counter = -1;
  EXPECT_FALSE(sub->number_offset_columns(&counter));
  sub->primary_records.clear();
}

// Lines that take their direction from the first line's record: a line whose placement and direction
// both come from the owner takes the owner's reversed-sense flag (inverted when it points the other
// way); one that keeps its own placement keeps its flag. The shared direction column is column 0 here
// (the owner's placement is frozen), and every sharer ends with the largest rotation scale among them.
TEST_F(SubdiagramColumnsTest, LinesSharingADirectionTakeTheOwnersSenseAndTheLargestScale) {
  std::vector<std::pair<ZRV2_g_node*, double>> lines;  // node and the x of its direction
  for (double dx : {1.0, -1.0, 1.0, -1.0}) lines.emplace_back(free_line(dx, 0.0), dx);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    constrain(lines[0].first, lines[i].first, ANGLE);
    constrain(lines[0].first, lines[i].first, DISTANCE);
  }
  ZRV2_subdiagram& s = build(lines[0].first);
  ASSERT_EQ(s.primary_records.size(), 4u);
  auto sense_of = [&](ZRV2_g_node* g) {
    for (auto& [node, dx] : lines)
      if (node == g) return dx;
    return 0.0;
  };
  ZRV2_subdiagram_g_record* owner = s.primary_records[0].get();
  ZRV2_subdiagram_g_record* same = nullptr;
  ZRV2_subdiagram_g_record* opposite = nullptr;
  ZRV2_subdiagram_g_record* own_place = nullptr;
  for (std::size_t i = 1; i < 4; ++i) {
    ZRV2_subdiagram_g_record* r = s.primary_records[i].get();
    const bool alike = sense_of(r->g_node) == sense_of(owner->g_node);
    if (alike && same == nullptr) same = r;
    else if (!alike && opposite == nullptr) opposite = r;
    else own_place = r;
  }
  ASSERT_NE(same, nullptr);
  ASSERT_NE(opposite, nullptr);
  ASSERT_NE(own_place, nullptr);
  const int d = s.direction_freedom_index(owner->g_node);
  ASSERT_EQ(d, 1);
  const int o = owner->own_code - 1;
  same->columns = {o, o};
  opposite->columns = {o, o};
  own_place->columns[1] = o;
  owner->set_fixed(0, 2);
  owner->derivative_context->line_sense_reversed = 1;
  same->derivative_context->line_sense_reversed = 0;
  opposite->derivative_context->line_sense_reversed = 0;
  own_place->derivative_context->line_sense_reversed = 0;
  owner->derivative_context->length_scale = 2.0;
  same->derivative_context->length_scale = 5.0;
  opposite->derivative_context->length_scale = 3.0;
  own_place->derivative_context->length_scale = 4.0;

  s.number_compute_columns();
  EXPECT_EQ(same->derivative_context->line_sense_reversed, 1);
  EXPECT_EQ(opposite->derivative_context->line_sense_reversed, 0);
  EXPECT_EQ(own_place->derivative_context->line_sense_reversed, 0);
  ASSERT_EQ(owner->columns[1], 0);
  for (ZRV2_subdiagram_g_record* r : {same, opposite, own_place}) EXPECT_EQ(r->columns[1], 0);
  ASSERT_FALSE(s.column_scales.empty());
  EXPECT_EQ(s.column_scales[0], 5.0);
  EXPECT_EQ(s.column_scales[static_cast<std::size_t>(own_place->columns[0])], 1.0);  // a placement column
  s.share_direction_scales();
  for (ZRV2_subdiagram_g_record* r : {owner, same, opposite, own_place})
    EXPECT_EQ(r->derivative_context->length_scale, 5.0);
  expect_no_marks();
}

// The analysis numbering: a record without an own code is inactive (state 4) and keeps its entries;
// a record identical to another copies its entries and states; in mode 0 an entry owned by another
// record takes that record's number, in mode 1 every free freedom is numbered as the record's own.
// A circle's held radius is counted in mode 0 only.
TEST_F(SubdiagramColumnsTest, AnalysisNumberingByMode) {
  struct Case {
    int mode;
    int variables;
    int radii;
  };
  for (const Case c : {Case{0, 4, 1}, Case{1, 6, 0}}) {
    SCOPED_TRACE(c.mode);
    ZRV2_g_node* a = free_point(0, 0);
    ZRV2_g_node* b = free_point(1, 0);
    ZRV2_g_node* p = free_point(2, 0);
    ZRV2_g_node* circ = free_circle(5, 0, 1);
    ZRV2_g_node* f = fixed(loaded(point(4, 0)));
    ZRV2_g_node* g = fixed(loaded(point(4, 4)));
    constrain(a, b, DISTANCE);
    constrain(b, p, DISTANCE);
    constrain(p, f, DISTANCE);
    constrain(p, g, DISTANCE);
    constrain(circ, p, CONCENTRIC);
    ZRV2_subdiagram& s = build(a);
    ASSERT_EQ(s.primary_records.size(), 4u);
    ASSERT_EQ(s.secondary_records.size(), 2u);
    // The owner comes first among the free points: the one identical to it and the one whose
    // freedoms it owns follow.
    std::vector<ZRV2_subdiagram_g_record*> points;
    for (auto& r : s.primary_records)
      if (r->g_node != circ) points.push_back(r.get());
    ZRV2_subdiagram_g_record* rb = points[0];
    ZRV2_subdiagram_g_record* ra = points[1];
    ZRV2_subdiagram_g_record* rp = points[2];
    ZRV2_subdiagram_g_record* rc = rec(circ);
    ZRV2_subdiagram_g_record* rg = rec(g);
    const int owner = rb->own_code - 1;
    ra->identical_link = rb->own_code;
    ra->columns = {owner, owner};
    rp->columns = {owner, owner};
    rg->own_code = 0;
    const std::vector<std::int32_t> g_entries = cols(rg);
    ASSERT_EQ(s.is_freedom_needed(circ, 2), false);  // only a concentric constraint acts on the circle
    s.number_analysis_columns(c.mode);

    EXPECT_EQ(states(rg), (std::vector<std::int32_t>{4, 4}));
    EXPECT_EQ(cols(rg), g_entries);
    EXPECT_EQ(cols(ra), cols(rb));
    EXPECT_EQ(states(ra), states(rb));
    if (c.mode == 0) {
      EXPECT_EQ(cols(rp), cols(rb));
    } else {
      EXPECT_NE(rp->columns[0], rb->columns[0]);
      EXPECT_GE(rp->columns[0], 0);
    }
    EXPECT_LT(rc->columns[2], 0);
    EXPECT_EQ(rc->states[2], 3);
    EXPECT_EQ(s.variable_count, c.variables);  // b (2) and the circle's centre (2), and p's own in mode 1
    EXPECT_EQ(s.radius_freedom_count, c.radii);
    EXPECT_EQ(s.fixed_code_count, 3);  // f's two freedoms and the circle's radius
    sub.reset();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// A row that answers a negative equation count.
class FailingRow : public ZRV2_matrix_row {
 public:
  FailingRow(ZRV2_node_list* list, std::uint32_t* pool) : ZRV2_matrix_row(nullptr, 1, list, pool, 1) {}
  int number_equations(ZRV2_flag&, int) override { return -1; }
};

// A row that cannot number its equations fails the numbering, but the rows after it are numbered
// all the same.
TEST_F(SubdiagramColumnsTest, ARowThatCannotNumberFailsTheNumberingButTheOthersAreNumbered) {
  ZRV2_subdiagram& s = distance_pair();
  std::uint32_t* pool = &ctx()->flag_pool;
  auto* first = new ZRV2_matrix_row(nullptr, 0, &s.rows, pool, 1);
  new FailingRow(&s.rows, pool);
  auto* last = new ZRV2_matrix_row(nullptr, 2, &s.rows, pool, 2);
  EXPECT_EQ(s.number_rows(), 0);
  EXPECT_EQ(first->equation_indices[0], 0);
  EXPECT_EQ(last->equation_indices[0], 1);
  EXPECT_EQ(last->equation_indices[1], 2);
  EXPECT_EQ(s.equation_count, 3);
  EXPECT_EQ(ctx()->pass_switch, 0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

// A copy that resolves a dependence as its first end carries extra freedoms for what its source
// hangs on: one for an offset source of the subdiagram, two more when the source's root is an
// ellipse of the subdiagram; nothing when the copy is the second end or the source's nodes lie
// outside.
TEST_F(SubdiagramColumnsTest, CopyExtraFreedomsFollowTheSourceAndItsRoot) {
  sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  auto primary = [&](ZRV2_g_node* g) {
    sub->primary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, 1, static_cast<int>(sub->primary_records.size())));
  };
  ZRV2_g_node* ellipse = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 1), kGKindEllipse);
  auto* offset = new ClaimedOffset(app.add_circle(0, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0,
                                   0, 0, 0);
  offset->root = ellipse;
  ZRV2_g_node* plain = point(1, 1);
  struct Case {
    const char* name;
    ZRV2_g_node* source;
    bool first_end;
    bool in_subdiagram;
    int extra;
  };
  const Case cases[] = {
      {"offset of an ellipse", offset, true, true, 3},
      {"ellipse", ellipse, true, true, 2},
      {"plain point", plain, true, true, 0},
      {"second end", offset, false, true, 0},
      {"source outside", offset, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sub->primary_records.clear();
    if (c.in_subdiagram) {
      primary(ellipse);
      primary(offset);
    }
    auto* copy = new ClaimedCopy(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    copy->source = c.source;
    ZRV2_g_node* other = point(5, 5);
    if (c.first_end) join(copy, other, RESOLVING_DEPENDENCE);
    else join(other, copy, RESOLVING_DEPENDENCE);
    EXPECT_EQ(sub->copy_extra_freedoms(copy), c.extra);
    EXPECT_EQ(sub->freedom_count(copy), 2 + c.extra);  // a point's two and the extras
  }
  sub->primary_records.clear();
  zrv_test::ellipse_minor_radii().clear();
}

// In compute numbering a copy numbers its three placement freedoms as its own, however many its
// record holds: the entries after them stay as they were until the copy columns take them from
// the copy's root. A plain record of the same size numbers every entry.
TEST_F(SubdiagramColumnsTest, ACopyNumbersExactlyThreeOwnFreedomsInCompute) {
  ZRV2_g_node* root = free_point(0, 0);
  ZRV2_g_node* other = free_point(3, 0);
  auto* copy = new ClaimedCopy(app.add_point(1, 1), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  copy->root = root;
  copy->status = UNRESOLVED;
  constrain(root, other, DISTANCE);
  constrain(copy, other, DISTANCE);
  sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
  for (ZRV2_g_node* g : {root, other, static_cast<ZRV2_g_node*>(copy)}) {
    const int i = static_cast<int>(sub->primary_records.size());
    const int n = g == copy ? 5 : 2;
    sub->primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(g, n, i));
    for (int k = 0; k < n; ++k) sub->primary_records.back()->columns[static_cast<std::size_t>(k)] = i;
  }
  ZRV2_subdiagram_g_record* rc = sub->primary_records[2].get();
  sub->number_compute_columns();
  // root 0-1, other 2-3, the copy's placement 4-6; its shape entries keep the copy's own code.
  EXPECT_EQ(cols(rc), (std::vector<std::int32_t>{4, 5, 6, 2, 2}));
  EXPECT_EQ(states(rc), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(sub->variable_count, 7);
  EXPECT_EQ(sub->fixed_code_count, 0);
  sub->primary_records.clear();
}

// A renormalise constraint that names the constraint it drives.
class DrivingRenormalise : public ZRV2_d_node {
 public:
  DrivingRenormalise(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_d_node* driven_)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0), driven(driven_) {}
  int is_renormalise() override { return 1; }
  ZRV2_d_node* get_renormalised_node_2() override { return driven; }
  ZRV2_d_node* driven;
};

// The renormalise list keeps a constraint that drives another of the list, and in the plain
// evaluation mode one that drives a constraint between two fixed geometries; every other one leaves
// the list in order and becomes a constraint record of one equation to solve.
TEST_F(SubdiagramColumnsTest, RenormaliseConstraintsStayOnlyWhereTheirDrivenConstraintAllows) {
  struct Case {
    int mode;
    std::vector<int> kept;       // indexes into the renormalise constraints below
    std::vector<int> appended;
    int nothing_removed;
  };
  const Case cases[] = {{0, {0, 1}, {2, 3}, 1}, {1, {0}, {1, 2, 3}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ZRV2_g_node* p = free_point(0, 0);
    ZRV2_g_node* q = free_point(1, 0);
    ZRV2_g_node* f1 = fixed(loaded(point(3, 0)));
    ZRV2_g_node* f2 = fixed(loaded(point(3, 3)));
    ZRV2_d_node* between_fixed = constrain(f1, f2, DISTANCE);
    ZRV2_d_node* to_free = constrain(p, f1, DISTANCE);
    auto* r1 = new DrivingRenormalise(p, q, &dims, nullptr);
    auto* r2 = new DrivingRenormalise(p, q, &dims, between_fixed);
    auto* r3 = new DrivingRenormalise(p, q, &dims, to_free);
    auto* r4 = new DrivingRenormalise(p, q, &dims, nullptr);
    r1->driven = r2;
    const std::vector<ZRV2_v_node*> all{r1, r2, r3, r4};
    sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
    sub->mode = c.mode;
    sub->renormalise_nodes = all;
    sub->remove_inactive_nodes(0);
    std::vector<ZRV2_v_node*> kept, appended;
    for (int i : c.kept) kept.push_back(all[static_cast<std::size_t>(i)]);
    for (int i : c.appended) appended.push_back(all[static_cast<std::size_t>(i)]);
    EXPECT_EQ(sub->renormalise_nodes, kept);
    std::vector<ZRV2_v_node*> records;
    for (auto& r : sub->constraint_records) {
      records.push_back(r->node);
      EXPECT_EQ(r->states, (std::vector<std::int32_t>{2}));
    }
    EXPECT_EQ(records, appended);
    EXPECT_EQ(sub->nothing_removed, c.nothing_removed);
    expect_no_marks();
    sub.reset();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

}  // namespace
