/*
 * Checks the predicates that decide whether a constraint kind may be placed on given geometries,
 * and the freedom counts that belong to a constraint. Most tests are tables: a row names a
 * constraint, geometry kinds and the expected answer, and a loop fetches the geometries from the
 * fixture and compares. Some answers depend on object identity or on links between curves, so the
 * fixture can supply two objects of a kind, and LinkedCurve carries a base, a source and a copy
 * flag. The general and the automatic predicates differ in both directions, so an answer from one
 * table cannot be carried over to the other.
 */
#include "geometry/queries/valid_kinds.h"

#include <map>
#include <memory>

#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

// A curve that names its base and source curve, to stand for offsets and copies.
class LinkedCurve : public ZRV2_geometry {
 public:
  LinkedCurve(int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 1) {}
  // A curve without a link reports itself, not null, so two unlinked curves have different bases
  // and different sources.
  ZRV2_geometry* base_curve() override { return base ? base : this; }
  ZRV2_geometry* original_curve() override { return source ? source : this; }
  bool is_copy_parametric() override { return copy; }
  // The links are plain pointers and own nothing. In the tests below the target is a local
  // declared before the curve that names it, so it outlives that curve.
  ZRV2_geometry* base = nullptr;
  ZRV2_geometry* source = nullptr;
  bool copy = false;
};

class ValidKindsTest : public GeometryFixture {
 protected:
  // One plain geometry per kind, made on first use.
  ZRV2_geometry* g(int kind) {
    // The lookup inserts an empty slot on first use, and the reference lets the new geometry be
    // stored in the map. Later calls return the same object, so g(k) called twice is one geometry,
    // not two.
    auto& slot = plain[kind];
    if (!slot) slot = ZRV2_geometry::construct_internal(kind, &state, ctx());
    return slot.get();
  }
  // Uses a map of its own, so g(k) and second(k) are distinct objects of one kind.
  ZRV2_geometry* second(int kind) {
    auto& slot = spare[kind];
    if (!slot) slot = ZRV2_geometry::construct_internal(kind, &state, ctx());
    return slot.get();
  }
  // Makes a new curve on each call and hands it to the caller, because the tests change its links
  // and must not disturb the shared geometries.
  std::unique_ptr<LinkedCurve> linked(int kind) { return std::make_unique<LinkedCurve>(kind, &state, ctx()); }

  std::map<int, std::unique_ptr<ZRV2_geometry>> plain;
  std::map<int, std::unique_ptr<ZRV2_geometry>> spare;
};

TEST_F(ValidKindsTest, GeneralTwoGeometryTable) {
  struct Case {
    int constraint, k1, k2, valid;
  };
  // Order can matter: DEPENDENCE is accepted for PARAMETRIC then POINT but refused the other way
  // round. Equal kinds are no guarantee either, as LINE with LINE is refused for TANGENT, and
  // CIRCLE with CIRCLE for RADIUS.
  const Case cases[] = {
      {DISTANCE, POINT, LINE, 1},
      {DISTANCE, POINT, NUMBER, 0},
      {DISTANCE, RELATIVE_TRANSFORM, LINE, 0},
      {ANGLE, LINE, ELLIPSE, 1},
      {ANGLE, LINE, CIRCLE, 0},
      {PARALLEL, SPLINE, CONIC, 1},
      {PERPENDICULAR, POINT, LINE, 0},
      {CONCENTRIC, POINT, CIRCLE, 1},
      {CONCENTRIC, POINT, POINT, 1},
      {CONCENTRIC, LINE, CIRCLE, 0},
      {COINCIDENT, LINE, LINE, 1},
      {COINCIDENT, POINT, SPLINE, 1},
      {COINCIDENT, CIRCLE, FIXED_RADIUS_CIRCLE, 1},
      {COINCIDENT, LINE, CIRCLE, 0},
      {COINCIDENT, POINT, NUMBER, 0},
      {TANGENT, POINT, CIRCLE, 0},
      {TANGENT, LINE, OFFSET_ELLIPSE, 1},
      {TANGENT, LINE, LINE, 0},
      {NORMAL, CIRCLE, FIXED_RADIUS_CIRCLE, 1},
      {EQUAL_RADIUS, CIRCLE, FIXED_RADIUS_CIRCLE, 1},
      {EQUAL_RADIUS, CIRCLE, ELLIPSE, 0},
      {DEPENDENCE, PARAMETRIC, POINT, 1},
      {DEPENDENCE, POINT, PARAMETRIC, 0},
      {SIMPLE_DEPENDENCE, SPLINE, LINE, 1},
      {EQUAL_DIRECTION, LINE, LINE, 0},
      {EQUAL_DIRECTION, LINE, SPLINE, 1},
      {EQUAL_DIRECTION, CIRCLE, SPLINE, 0},
      {EQUAL_CURVATURE, CIRCLE, SPLINE, 1},
      {EQUAL_CURVATURE, LINE, CIRCLE, 0},
      {EQUAL_CURVATURE, POINT, SPLINE, 0},
      {EQUAL_FIRST_DERIVATIVE, SPLINE, CONIC, 1},
      {EQUAL_SECOND_DERIVATIVE, LINE, CONIC, 0},
      {EQUAL_MAJOR_RADIUS, ELLIPSE, ELLIPSE, 1},
      {EQUAL_MINOR_RADIUS, ELLIPSE, CIRCLE, 0},
      {RADIUS, CIRCLE, CIRCLE, 0},
  };
  for (const Case& c : cases) {
    // All rows fail on the same source line and the loop goes on after a failure, so the trace is
    // what identifies the row.
    SCOPED_TRACE(testing::Message() << c.constraint << " " << c.k1 << " " << c.k2);
    // A row with equal kinds needs two objects, or it would test a geometry against itself.
    ZRV2_geometry* b = c.k1 == c.k2 ? second(c.k2) : g(c.k2);
    EXPECT_EQ(zrv2_dimension_kind_valid(c.constraint, g(c.k1), b), c.valid);
  }
}

TEST_F(ValidKindsTest, SetsPatternsAndIdenticalAreNeverValidBetweenTwoGeometries) {
  for (int other : {POINT, LINE, CIRCLE, SPLINE}) {
    for (int bad : {SET, LINEAR_PATTERN, CIRCULAR_PATTERN}) {
      for (int c : {DISTANCE, COINCIDENT, PARALLEL}) {
        // Both argument orders are checked, so the refusal cannot depend on the set or pattern
        // standing first.
        EXPECT_EQ(zrv2_dimension_kind_valid(c, g(bad), g(other)), 0);
        EXPECT_EQ(zrv2_dimension_kind_valid(c, g(other), g(bad)), 0);
      }
    }
    // Runs through the kind codes from 0 to RELATIVE_TRANSFORM, which includes pairing a geometry
    // with itself. The automatic table below does accept IDENTICAL for two lines.
    for (int k = 0; k <= RELATIVE_TRANSFORM; ++k) EXPECT_EQ(zrv2_dimension_kind_valid(IDENTICAL, g(other), g(k)), 0);
  }
}

TEST_F(ValidKindsTest, OneGeometryTable) {
  struct Case {
    int constraint, kind, valid;
  };
  // PATTERN_VALUE accepts CIRCULAR_PATTERN but not PATT2D, which is accepted for PATT2D_VALUE_2.
  // DISTANCE relates two geometries, so a point alone is refused.
  const Case cases[] = {
      {RADIUS, CIRCLE, 1},           {RADIUS, FIXED_RADIUS_CIRCLE, 1}, {RADIUS, ELLIPSE, 0},
      {MAJOR_RADIUS, ELLIPSE, 1},    {MINOR_RADIUS, CIRCLE, 0},        {EQUAL_DIRECTION, SPLINE, 1},
      {EQUAL_DIRECTION, ELLIPSE, 0},  // ellipse is frame-like but excluded
      {CURVE_LENGTH, ELLIPSE, 1},    {CURVE_LENGTH, LINE, 0},          {PATTERN_VALUE, CIRCULAR_PATTERN, 1},
      {PATTERN_VALUE, PATT2D, 0},    {PATT2D_VALUE_2, PATT2D, 1},      {DISTANCE, POINT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.constraint << " " << c.kind);
    EXPECT_EQ(zrv2_dimension_kind_valid(c.constraint, g(c.kind), nullptr), c.valid);
  }
  // A missing first geometry is refused; the circle in second place does not step in for it,
  // although RADIUS accepts a circle on its own.
  EXPECT_EQ(zrv2_dimension_kind_valid(RADIUS, nullptr, g(CIRCLE)), 0);
}

TEST_F(ValidKindsTest, OffsetCurvesNeedASharedBaseOrSource) {
  auto curve = linked(PARAMETRIC);
  auto a = linked(OFFSET_PARAMETRIC);
  auto b = linked(OFFSET_PARAMETRIC);
  // Neither curve has a link yet, so each is its own base and source and nothing is shared.
  EXPECT_EQ(zrv2_dimension_kind_valid(COINCIDENT, a.get(), b.get()), 0);
  a->base = curve.get();
  b->base = curve.get();
  EXPECT_EQ(zrv2_dimension_kind_valid(COINCIDENT, a.get(), b.get()), 1);
  // Drops one base so that the bases differ again; the shared source set next must be enough by
  // itself.
  b->base = nullptr;
  a->source = curve.get();
  b->source = curve.get();
  EXPECT_EQ(zrv2_dimension_kind_valid(COINCIDENT, a.get(), b.get()), 1);
  // Derivative equalities refuse a curve and its own offset.
  a->base = curve.get();
  EXPECT_EQ(zrv2_dimension_kind_valid(EQUAL_FIRST_DERIVATIVE, curve.get(), a.get()), 0);
  // The curve b still has the source in common but no base link, so it is not taken for an offset
  // of the curve. The refusal above therefore follows the base.
  EXPECT_EQ(zrv2_dimension_kind_valid(EQUAL_FIRST_DERIVATIVE, curve.get(), b.get()), 1);
}

TEST_F(ValidKindsTest, ThreeGeometryTable) {
  struct Case {
    int constraint, k1, k2, k3, valid;
  };
  // Matching kinds are not enough: two sets are refused for SYMMETRIC and
  // EQUAL_RELATIVE_TRANSFORM. Nor are they always required, since SYMMETRIC accepts CIRCLE with
  // FIXED_RADIUS_CIRCLE.
  const Case cases[] = {
      {MIDPOINT, POINT, POINT, POINT, 1},
      {MIDPOINT, LINE, LINE, POINT, 1},
      {MIDPOINT, CIRCLE, CIRCLE, POINT, 0},
      {MIDPOINT, POINT, POINT, LINE, 0},
      {SYMMETRIC, CIRCLE, FIXED_RADIUS_CIRCLE, LINE, 1},
      {SYMMETRIC, POINT, POINT, CIRCLE, 0},
      {SYMMETRIC, POINT, LINE, LINE, 0},
      {SYMMETRIC, SET, SET, LINE, 0},
      {ARC_LENGTH, POINT, POINT, CIRCLE, 1},
      {ARC_LENGTH, POINT, LINE, CIRCLE, 0},
      {EQUAL_RELATIVE_TRANSFORM, CONIC, CONIC, RELATIVE_TRANSFORM, 1},
      {EQUAL_RELATIVE_TRANSFORM, SET, SET, RELATIVE_TRANSFORM, 0},
      {EQUAL_RELATIVE_TRANSFORM, POINT, LINE, RELATIVE_TRANSFORM, 0},
      {PATTERNED, SPLINE, SPLINE, LINEAR_PATTERN, 1},
      {PATTERNED, SPLINE, SPLINE, LINE, 0},
      {PATT2D_EXT, NUMBER, VECTOR, CHAIN, 1},
      {DISTANCE, POINT, POINT, POINT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.constraint << " " << c.k1 << " " << c.k2 << " " << c.k3);
    // Only the middle geometry comes from second(). In the row with three points the first and
    // third are one object, and MIDPOINT still accepts it.
    EXPECT_EQ(zrv2_three_geometry_kind_valid(c.constraint, g(c.k1), second(c.k2), g(c.k3)), c.valid);
  }
  // A copy of a parametric curve is patterned onto a spline at once.
  auto copy = linked(PARAMETRIC);
  // The flag marks this curve as a copy, which lets it pair with a spline although their kinds
  // differ.
  copy->copy = true;
  EXPECT_EQ(zrv2_three_geometry_kind_valid(PATTERNED, g(SPLINE), copy.get(), g(CIRCULAR_PATTERN)), 1);
  // Symmetric of a geometry with itself is refused (same source).
  EXPECT_EQ(zrv2_three_geometry_kind_valid(SYMMETRIC, g(POINT), g(POINT), g(LINE)), 0);
}

TEST_F(ValidKindsTest, EqualDistancePairs) {
  ZRV2_geometry* p = g(POINT);
  ZRV2_geometry* q = second(POINT);
  ZRV2_geometry* l = g(LINE);
  // The two pairs may share one point, here p, but they must not be the same pair. The next two
  // checks repeat the pair in reversed and in equal order, and both are refused.
  EXPECT_EQ(zrv2_equal_distance_valid(EQUAL_DISTANCE, p, q, p, l), 1);
  EXPECT_EQ(zrv2_equal_distance_valid(EQUAL_DISTANCE, p, q, q, p), 0);
  EXPECT_EQ(zrv2_equal_distance_valid(EQUAL_DISTANCE, p, q, p, q), 0);
  // The second pair has no valid distance of its own, because a number has no position.
  EXPECT_EQ(zrv2_equal_distance_valid(EQUAL_DISTANCE, p, q, l, g(NUMBER)), 0);
  EXPECT_EQ(zrv2_equal_distance_valid(DISTANCE, p, q, p, l), 0);
  EXPECT_EQ(zrv2_equal_distance_valid(EQUAL_DISTANCE, p, q, p, nullptr), 0);
}

TEST_F(ValidKindsTest, AutomaticConstrainingTable) {
  struct Case {
    int constraint, k1, k2, valid;
  };
  // Compared with the general table, this one refuses CONCENTRIC for two points and COINCIDENT for
  // two lines, yet accepts IDENTICAL for two lines and PARALLEL between a line and a linear
  // pattern.
  const Case cases[] = {
      {CONCENTRIC, POINT, POINT, 0},
      {CONCENTRIC, POINT, ELLIPSE, 1},
      {PARALLEL, LINE, LINEAR_PATTERN, 1},
      {COINCIDENT, POINT, LINE, 1},
      {COINCIDENT, POINT, POINT, 0},
      {COINCIDENT, POINT, CIRCULAR_PATTERN, 0},
      {COINCIDENT, LINE, LINE, 0},
      {TANGENT, POINT, CIRCLE, 0},
      {TANGENT, LINE, OFFSET_ELLIPSE, 0},
      {TANGENT, LINE, CIRCLE, 1},
      {IDENTICAL, LINE, LINE, 1},
      {IDENTICAL, CIRCLE, FIXED_RADIUS_CIRCLE, 1},
      {IDENTICAL, PARAMETRIC, PARAMETRIC, 0},
      {IDENTICAL, POINT, LINE, 0},
      {EQUAL_RADIUS, FIXED_RADIUS_CIRCLE, CIRCLE, 1},
      {EQUAL_MAJOR_RADIUS, ELLIPSE, ELLIPSE, 1},
      {DISTANCE, POINT, POINT, 0},
      {ANGLE, LINE, LINE, 0},
      {PARALLEL, SET, LINE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.constraint << " " << c.k1 << " " << c.k2);
    // The second geometry is always taken from the spare map, so rows with equal kinds still
    // compare two objects.
    EXPECT_EQ(zrv2_autocon_kind_valid(c.constraint, g(c.k1), second(c.k2)), c.valid);
  }
  EXPECT_EQ(zrv2_autocon_kind_valid(COINCIDENT, g(POINT), nullptr), 0);

  EXPECT_EQ(zrv2_autocon_three_geometry_valid(SYMMETRIC, g(CIRCLE), second(CIRCLE), g(LINE)), 1);
  // The general three-geometry table accepts this mix of circle kinds, but the automatic one wants
  // more than that.
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(SYMMETRIC, g(CIRCLE), g(FIXED_RADIUS_CIRCLE), g(LINE)), 0);
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(LINE), second(LINE), g(POINT)), 1);
  // The first and third arguments are the same point object, which this predicate does not refuse.
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(POINT), second(POINT), g(POINT)), 1);
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(POINT), second(POINT), g(LINE)), 0);
  // The midpoint table counts kinds, wherever the point stands; other kinds are never valid.
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(POINT), g(LINE), second(LINE)), 1);
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(LINE), second(LINE), g(CIRCLE)), 0);
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(SYMMETRIC, g(POINT), second(POINT), g(CIRCLE)), 0);
  // The general predicate accepts this same combination of kinds for PATTERNED.
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(PATTERNED, g(SPLINE), second(SPLINE), g(LINEAR_PATTERN)), 0);
  EXPECT_EQ(zrv2_autocon_three_geometry_valid(MIDPOINT, g(POINT), second(POINT), nullptr), 0);
  // Tangency to an offset curve is offered by the general table only.
  EXPECT_EQ(zrv2_autocon_kind_valid(TANGENT, g(LINE), g(OFFSET_PARAMETRIC)), 0);
  EXPECT_EQ(zrv2_dimension_kind_valid(TANGENT, g(LINE), g(OFFSET_PARAMETRIC)), 1);
}

TEST_F(ValidKindsTest, RelatedPairsForAutomaticEqualDistance) {
  auto p = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  auto q = ZRV2_point::construct_at(ZRV2_vector_2d(5.0, 1.0), &state, ctx());
  auto on_p = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0, 1.0), 2.0, &state, ctx());
  // Centred two units from p with radius 2, this circle passes through both p and q. It is still
  // unrelated to p, because the centre is compared and not the curve.
  auto off_p = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(3.0, 1.0), 2.0, &state, ctx());
  EXPECT_TRUE(p->is_related_pair(q.get()));
  EXPECT_TRUE(p->is_related_pair(on_p.get()));
  EXPECT_FALSE(p->is_related_pair(off_p.get()));
  EXPECT_TRUE(on_p->is_related_pair(p.get()));
  EXPECT_FALSE(off_p->is_related_pair(p.get()));
  EXPECT_FALSE(on_p->is_related_pair(off_p.get()));

  auto curve = linked(SPLINE);
  auto offset = linked(OFFSET_PARAMETRIC);
  auto stranger = linked(OFFSET_PARAMETRIC);
  offset->base = curve.get();
  EXPECT_TRUE(curve->is_related_pair(offset.get()));
  EXPECT_TRUE(offset->is_related_pair(curve.get()));
  // The stranger has no base link and so is its own base, which leaves it unrelated to the curve.
  EXPECT_FALSE(curve->is_related_pair(stranger.get()));

  // Each pair must be related within itself: p with q as two points, the curve with its offset
  // through the base. In the next check p and off_p are unrelated, and that alone spoils the
  // result.
  EXPECT_EQ(zrv2_autocon_equal_distance_valid(EQUAL_DISTANCE, p.get(), q.get(), curve.get(), offset.get()), 1);
  EXPECT_EQ(zrv2_autocon_equal_distance_valid(EQUAL_DISTANCE, p.get(), off_p.get(), p.get(), q.get()), 0);
  EXPECT_EQ(zrv2_autocon_equal_distance_valid(DISTANCE, p.get(), q.get(), curve.get(), offset.get()), 0);
  EXPECT_EQ(zrv2_autocon_equal_distance_valid(EQUAL_DISTANCE, p.get(), q.get(), curve.get(), nullptr), 0);
}

TEST_F(ValidKindsTest, RelatedPairsByKind) {
  // The reference points coincide within the linear resolution of the context, not exactly.
  const double l = ctx()->linear_resolution;
  auto p = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 1.0), &state, ctx());
  auto near_p = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0 + 0.5 * l, 1.0), 2.0, &state, ctx());
  auto apart = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0 + 2.0 * l, 1.0), 2.0, &state, ctx());
  EXPECT_TRUE(p->is_related_pair(near_p.get()));
  EXPECT_TRUE(near_p->is_related_pair(p.get()));
  EXPECT_FALSE(p->is_related_pair(apart.get()));
  EXPECT_FALSE(near_p->is_related_pair(apart.get()));

  auto ellipse = linked(ELLIPSE);
  auto on_ellipse = linked(OFFSET_ELLIPSE);
  auto other_offset = linked(OFFSET_ELLIPSE);
  auto curve = linked(CONIC);
  auto on_curve = linked(OFFSET_PARAMETRIC);
  // Two offsets share the ellipse as base, while the third belongs to the conic. The table can
  // then tell a shared base from a mere match of kinds.
  on_ellipse->base = ellipse.get();
  other_offset->base = ellipse.get();
  on_curve->base = curve.get();
  struct Case {
    ZRV2_geometry* self;
    ZRV2_geometry* other;
    bool related;
  };
  // An offset is related to its own base in either order, but not to the base of another offset.
  // NUMBER with NUMBER passes one object twice and is still unrelated, and a null partner gives
  // false.
  const Case cases[] = {
      {g(LINE), g(POINT), true},
      {g(LINE), second(LINE), true},
      {g(LINE), g(CIRCLE), false},
      {g(POINT), g(LINE), true},
      {ellipse.get(), on_ellipse.get(), true},
      {on_ellipse.get(), ellipse.get(), true},
      {on_ellipse.get(), other_offset.get(), true},  // two offsets of one ellipse
      {ellipse.get(), on_curve.get(), false},
      {on_ellipse.get(), curve.get(), false},
      {curve.get(), on_curve.get(), true},
      {curve.get(), on_ellipse.get(), false},
      {on_curve.get(), curve.get(), true},
      {on_curve.get(), ellipse.get(), false},
      {g(NUMBER), g(NUMBER), false},
      {g(SET), g(POINT), false},
      {g(POINT), nullptr, false},
  };
  for (const Case& c : cases) {
    // The null partner of the last row has no kind to print, so -1 is shown in its place.
    SCOPED_TRACE(testing::Message() << c.self->kind() << " " << (c.other ? c.other->kind() : -1));
    EXPECT_EQ(c.self->is_related_pair(c.other), c.related);
  }
}

TEST_F(ValidKindsTest, FreedomCounts) {
  struct PairCase {
    int k1, k2, count;
  };
  // COINCIDENT counts by the pair.
  const PairCase pairs[] = {
      {POINT, POINT, 2},
      {CIRCLE, CIRCLE, 3},
      {ELLIPSE, ELLIPSE, 5},
      {LINE, LINE, 1},
      {CIRCLE, FIXED_RADIUS_CIRCLE, 3},
      {FIXED_RADIUS_CIRCLE, CIRCLE, 3},
      {POINT, LINE, 1},
  };
  for (const PairCase& c : pairs) {
    SCOPED_TRACE(testing::Message() << c.k1 << " " << c.k2);
    EXPECT_EQ(g(c.k1)->constraint_freedom_count(second(c.k2), COINCIDENT), c.count);
  }
  struct KindCase {
    int constraint, kind, count;
  };
  // The count is signed: HXB_OFFSET gives -1 on a line, and RESOLVING_DEPENDENCE gives 0 on a
  // point. Code that sums these counts must allow for both.
  const KindCase kinds[] = {
      {DISTANCE, POINT, 1},    {CONCENTRIC, CIRCLE, 2},       {HXB_OFFSET, LINE, -1},  {RESOLVING_DEPENDENCE, POINT, 0},
      {SYMMETRY, SPLINE, 3},   {SYMMETRY, OFFSET_ELLIPSE, 1}, {SYMMETRY, POINT, 2},    {PATTERN, OFFSET_PARAMETRIC, 3},
      {PATTERN, LINE, 2},      {PATT2D_INT, LINE, 2},         {PATT2D_INT, CIRCLE, 3}, {PATT2D_INT, ELLIPSE, 5},
      {PATT2D_INT, SPLINE, 1},
  };
  for (const KindCase& c : kinds) {
    SCOPED_TRACE(testing::Message() << c.constraint << " " << c.kind);
    // The partner is the same point in every row, so differences between rows with one constraint
    // come from the kind of the first geometry.
    EXPECT_EQ(g(c.kind)->constraint_freedom_count(g(POINT), c.constraint), c.count);
  }
  EXPECT_EQ(g(SPLINE)->constraint_freedom_count(second(SPLINE), 61), 3);  // codes above 60 count by pair
}

}  // namespace
}  // namespace geometry_test
