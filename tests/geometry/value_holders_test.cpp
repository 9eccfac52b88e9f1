/*
 * Exercises the dimension value holders against a fake application: holding and moving help
 * points, answering direction and pattern queries, cloning, and passing values on to the
 * automatic-dimension callbacks. The fixture wraps one registered point and one registered circle
 * as curves, and the tests hand these to the holders both as lookup keys and as the ends of a
 * report. Help points read and write through the fixture's shared state, whose phase decides
 * whether a move reaches the stored position. Reports collect in app.auto_reports in call order,
 * so the tests pick them out by index.
 */
#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "owner_fixture.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {
namespace {

class ValueHoldersTest : public OwnerFixture {
 protected:
  ValueHoldersTest() {
    app.enable_automatic_reports();
    register_app();
    // The weight callbacks answer with this number, so a 0.25 returned by a report method shows
    // that the application's answer was passed back.
    app.auto_weight = 0.25;
    p = app.add_point(0.0, 0.0, "p");
    c = app.add_circle(5.0, 0.0, 2.0, "c");
    point = app_geometry(POINT, p);
    circle = app_geometry(CIRCLE, c);
    // Has no application handle. It must exist before parameter_at is called, which binds its help
    // point to this curve.
    curve = app_geometry(PARAMETRIC, nullptr);
  }

  // Returns a bare allocation: the caller must hand it to a holder through set_help_point_a or
  // set_help_point_b, which then owns and frees it.
  ZRV2_help_point* vector_at(double x, double y) {
    auto* hp = new ZRV2_help_vector(context());
    hp->set_position(ZRV2_vector_2d(x, y), &state);
    return hp;
  }
  ZRV2_help_point* parameter_at(double t) { return new ZRV2_help_parameter(curve.get(), t, context()); }
  // Yields a distinct address to compare, not a real node. Nothing may read through it, because
  // only an int lies behind it.
  ZRV2_g_node* node(int i) { return reinterpret_cast<ZRV2_g_node*>(&nodes[i]); }

  FakeGeometry* p = nullptr;
  FakeGeometry* c = nullptr;
  std::unique_ptr<TestCurve> point;
  std::unique_ptr<TestCurve> circle;
  std::unique_ptr<TestCurve> curve;
  int nodes[3] = {0, 0, 0};
};

TEST_F(ValueHoldersTest, HelpPointsAreFoundByPointerEquality) {
  ZRV2_help_point_dimension holder(DISTANCE);
  EXPECT_EQ(holder.held_help_point_count(), 0);
  ZRV2_help_point* b = vector_at(7.0, 0.0);
  holder.set_help_point_b(b, circle.get());
  EXPECT_EQ(holder.held_help_point_count(), 1);
  EXPECT_EQ(holder.help_point_on(circle.get()), b);
  // Another geometry standing for the same application circle is not recognised.
  auto stand_in = app_geometry(CIRCLE, c);
  EXPECT_EQ(holder.help_point_on(stand_in.get()), nullptr);
  EXPECT_EQ(holder.help_point_on(nullptr), nullptr);
  // The lookup misses before a target is needed, so the null target does no harm and the result is
  // 0.
  EXPECT_EQ(holder.fetch_help_point_on(nullptr, stand_in.get()), 0);

  // Fetch copies the held current position into the target; set goes the other way.
  ZRV2_help_vector target(context());
  EXPECT_EQ(holder.fetch_help_point_on(&target, circle.get()), 1);
  ZRV2_vector_2d at;
  EXPECT_DOUBLE_EQ(target.position(at, &state, 1).x, 7.0);
  ZRV2_help_vector source(context());
  source.set_position(ZRV2_vector_2d(3.0, 4.0), &state);
  {
    // The held help point moves in the current phase; its stored position stays.
    ZRV2_scoped_phase phase(2, &state, 1);
    EXPECT_EQ(holder.set_help_point_position_on(&source, circle.get()), 1);
    // The point was stored at (7, 0) and the source supplies (3, 4), so y reads 4 inside phase 2
    // and 0 again once the scope ends.
    EXPECT_DOUBLE_EQ(b->position(at, &state, 1).y, 4.0);
    // No help point is held for this geometry, so the call reports 0.
    EXPECT_EQ(holder.set_help_point_position_on(&source, point.get()), 0);
  }
  EXPECT_DOUBLE_EQ(b->position(at, &state, 1).y, 0.0);

  // Replacing a help point frees the old one (checked by the sanitizer).
  holder.set_help_point_b(vector_at(1.0, 1.0), circle.get());
  holder.set_help_point_a(parameter_at(0.5), curve.get());
  EXPECT_EQ(holder.held_help_point_count(), 2);
}

TEST_F(ValueHoldersTest, DirectionByDirectedKind) {
  auto* line_node = node(0);
  // The 9s here and node(2) in r are sentinels: they show which outputs a call leaves unwritten.
  ZRV2_vector_2d v(9.0, 9.0);
  ZRV2_g_node* r = node(2);

  // The kind outranks the vector: although (0, 1) is passed in, an undirected holder answers 0 and
  // writes neither output.
  ZRV2_directed_dimension none(ZRV_NOT_DIRECTED, 1.0, ZRV2_vector_2d(0.0, 1.0));
  EXPECT_EQ(none.direction(&v, &r, context()), 0);
  EXPECT_EQ(v.x, 9.0);
  EXPECT_EQ(r, node(2));

  // Giving just a vector implies a fixed direction, kind DISTANCE and value 0.
  ZRV2_directed_dimension fixed(ZRV2_vector_2d(0.0, 1.0));
  EXPECT_EQ(fixed.kind, DISTANCE);
  EXPECT_EQ(fixed.value, 0.0);
  // A fixed direction fills the vector but leaves r alone, as there is no reference line to name.
  EXPECT_EQ(fixed.direction(&v, &r, context()), ZRV_FIXED_DIRECTION);
  EXPECT_EQ(v.y, 1.0);
  EXPECT_EQ(r, node(2));
  ASSERT_NE(fixed.direction_record(), nullptr);

  // The reverse case: the node goes out through r, no direction record exists, and the handle is
  // taken from the geometry passed last.
  ZRV2_directed_dimension to_line(ZRV_PARALLEL_TO_LINE, 2.0, line_node, circle.get());
  EXPECT_EQ(to_line.direction(&v, &r, context()), ZRV_PARALLEL_TO_LINE);
  EXPECT_EQ(r, line_node);
  EXPECT_EQ(to_line.direction_record(), nullptr);
  EXPECT_EQ(to_line.direction_reference_handle(), c);
  // Every output is optional; with nulls the call still answers the directed kind.
  EXPECT_EQ(to_line.direction(nullptr, nullptr, nullptr), ZRV_PARALLEL_TO_LINE);
  // Without a geometry there is nothing to take an application handle from, so the handle is null.
  ZRV2_directed_dimension bare(ZRV_PERPENDICULAR_TO_LINE, line_node);
  EXPECT_EQ(bare.direction_reference_handle(), nullptr);
  EXPECT_EQ(bare.value, 0.0);
}

TEST_F(ValueHoldersTest, HelpPointMeasuresByGeometryKind) {
  auto chain = app_geometry(CHAIN, nullptr);
  ZRV2_help_point_dimension holder(DISTANCE);
  holder.set_help_point_a(vector_at(6.0, 1.0), circle.get());
  holder.set_help_point_b(parameter_at(0.75), curve.get());

  double buffer[2] = {-1.0, -1.0};
  // Passed by address because the callee has two ways to answer: fill the buffer, or null this
  // pointer to say there is no position.
  double* position = buffer;
  double t = -1.0;
  // A chain is not measured, so the pointer, the buffer and t keep their starting values.
  holder.measure_help_point_a(chain.get(), &position, &t);
  EXPECT_EQ(position, buffer);
  EXPECT_EQ(t, -1.0);

  holder.measure_help_point_a(circle.get(), &position, &t);
  EXPECT_EQ(position, buffer);
  EXPECT_DOUBLE_EQ(buffer[0], 6.0);
  EXPECT_DOUBLE_EQ(buffer[1], 1.0);
  EXPECT_EQ(t, 0.0);

  // On a parametric curve the parameter is the answer: t becomes 0.75 and the position pointer is
  // nulled.
  holder.measure_help_point_b(curve.get(), &position, &t);
  EXPECT_EQ(position, nullptr);
  EXPECT_DOUBLE_EQ(t, 0.75);

  // The previous call nulled the pointer, so it must be aimed at the buffer again before the next
  // one.
  position = buffer;
  t = -1.0;
  // The geometry passed in decides, not the one the help point was set with: a still holds (6, 1),
  // yet a point yields no position.
  holder.measure_help_point_a(point.get(), &position, &t);
  EXPECT_EQ(position, nullptr);
  EXPECT_EQ(t, 0.0);

  // No help point on a circle: the buffer pointer is nulled.
  ZRV2_help_point_dimension empty(DISTANCE);
  position = buffer;
  empty.measure_help_point_a(circle.get(), &position, &t);
  EXPECT_EQ(position, nullptr);
  empty.measure_help_point_a(nullptr, nullptr, nullptr);  // bad input: nothing happens
}

TEST_F(ValueHoldersTest, ClonesCopyTheirOwnFields) {
  ZRV2_directed_hp_dimension original(ZRV_FIXED_DIRECTION, 4.5, ZRV2_vector_2d(0.0, 1.0));
  EXPECT_EQ(original.kind, DISTANCE);
  EXPECT_EQ(original.value, 4.5);
  original.set_help_point_a(vector_at(6.0, 1.0), circle.get());
  original.set_help_point_b(parameter_at(0.25), curve.get());
  // The clone owns its own copies of the help points. Sharing them would free each one twice when
  // both holders are destroyed.
  std::unique_ptr<ZRV2_dimension> copy(original.clone());
  ASSERT_NE(copy->help_point_a(), nullptr);
  EXPECT_NE(copy->help_point_a(), original.help_point_a());
  EXPECT_NE(copy->help_point_b(), original.help_point_b());
  ZRV2_vector_2d at;
  EXPECT_DOUBLE_EQ(copy->help_point_a()->position(at, &state, 1).x, 6.0);
  EXPECT_DOUBLE_EQ(copy->help_point_b()->parameter(&state, 1), 0.25);
  // The copied help point stays tied to the same geometry, so lookup by curve finds the clone's
  // own b.
  EXPECT_EQ(copy->help_point_on(curve.get()), copy->help_point_b());
  EXPECT_EQ(copy->directed_kind(), ZRV_FIXED_DIRECTION);
  ASSERT_NE(copy->direction_record(), nullptr);
  EXPECT_EQ(copy->direction_record()->y, 1.0);
  EXPECT_EQ(copy->value, 4.5);

  ZRV2_patt2d_dimension patt2d(PATT2D_EXT, 0.0);
  patt2d.first_multiplier = 2;
  patt2d.second_multiplier = -3;
  std::unique_ptr<ZRV2_dimension> patt2d_copy(patt2d.clone());
  int m1 = 0, m2 = 0;
  // The two multipliers come back by different routes: the second, -3, as the result and the
  // first, 2, through the pointer.
  EXPECT_EQ(patt2d_copy->pattern_2d_multipliers(&m1, &m2), -3);
  EXPECT_EQ(m1, 2);
  ZRV2_patterned_dimension patterned(PATTERNED, 0.0);
  patterned.multiplier = 7;
  EXPECT_EQ(std::unique_ptr<ZRV2_dimension>(patterned.clone())->pattern_multiplier(), 7);

  std::unique_ptr<ZRV2_dimension> plain(ZRV2_dimension::construct_with_value(RADIUS, 2.5));
  std::unique_ptr<ZRV2_dimension> plain_copy(plain->clone());
  EXPECT_EQ(plain_copy->kind, RADIUS);
  EXPECT_EQ(plain_copy->value, 2.5);
  std::unique_ptr<ZRV2_dimension_base> kind_only(plain->clone_kind());
  EXPECT_EQ(kind_only->kind, RADIUS);
}

TEST_F(ValueHoldersTest, AutomaticReportsCarryValueDirectionAndHelpPoints) {
  ZRV2_dimension plain(DISTANCE, 3.0);
  // Each report method below adds one entry to app.auto_reports; their order here fixes the
  // indices 0 to 5 used further down.
  EXPECT_DOUBLE_EQ(plain.report_autodim_weight(point.get(), circle.get()), 0.25);
  plain.report_automatic_dimension(node(0), node(1), point.get(), nullptr);

  ZRV2_directed_dimension directed(ZRV_FIXED_DIRECTION, 2.0, ZRV2_vector_2d(0.0, 1.0));
  directed.report_autodim_weight(point.get(), circle.get());
  // Directed by a line instead of a vector, so the report has to carry the node and the handle of
  // the line.
  ZRV2_directed_dimension to_line(ZRV_PERPENDICULAR_TO_LINE, 2.0, node(2), circle.get());
  to_line.report_automatic_dimension(node(0), node(1), point.get(), circle.get());

  ZRV2_help_point_dimension with_points(DISTANCE);
  with_points.value = 1.5;
  with_points.set_help_point_b(vector_at(6.0, 1.0), circle.get());
  with_points.report_autodim_weight(point.get(), circle.get());
  with_points.report_automatic_constraint(node(0), node(1), point.get(), circle.get());

  // Must be fatal, since the code below indexes up to 5. The references taken there point into the
  // vector, so no further report may be made after them.
  ASSERT_EQ(app.auto_reports.size(), 6u);
  const AutoReport& weight = app.auto_reports[0];
  EXPECT_EQ(weight.callback, "autodim_weight");
  EXPECT_EQ(weight.type, ZRV_DISTANCE);
  EXPECT_EQ(weight.value, 3.0);
  EXPECT_EQ(weight.handles[0], p);
  EXPECT_EQ(weight.handles[1], c);
  EXPECT_FALSE(weight.has_hp[0] || weight.has_hp[1]);

  const AutoReport& proposal = app.auto_reports[1];
  EXPECT_EQ(proposal.callback, "automatic_dimension");
  EXPECT_EQ(proposal.nodes[0], node(0));
  EXPECT_EQ(proposal.nodes[1], node(1));
  // The null second geometry is passed on as a null handle; the report is still sent.
  EXPECT_EQ(proposal.handles[1], nullptr);

  const AutoReport& dir_weight = app.auto_reports[2];
  EXPECT_EQ(dir_weight.callback, "autodim_dir_weight");
  // In the direction callbacks the type is the directed kind, not the distance type seen in the
  // plain reports.
  EXPECT_EQ(dir_weight.type, ZRV_FIXED_DIRECTION);
  ASSERT_TRUE(dir_weight.has_direction);
  EXPECT_EQ(dir_weight.direction[1], 1.0);

  const AutoReport& dir_proposal = app.auto_reports[3];
  EXPECT_EQ(dir_proposal.callback, "automatic_dir_dimension");
  EXPECT_FALSE(dir_proposal.has_direction);  // a reference line, no vector
  EXPECT_EQ(dir_proposal.line_node, node(2));
  EXPECT_EQ(dir_proposal.line, c);

  const AutoReport& hp_weight = app.auto_reports[4];
  EXPECT_EQ(hp_weight.callback, "autodim_weight");
  EXPECT_EQ(hp_weight.value, 1.5);
  EXPECT_FALSE(hp_weight.has_hp[0]);  // the point end has no position
  ASSERT_TRUE(hp_weight.has_hp[1]);
  EXPECT_DOUBLE_EQ(hp_weight.hp[1][0], 6.0);
  EXPECT_EQ(app.auto_reports[5].callback, "automatic_constraint");
  EXPECT_TRUE(app.auto_reports[5].has_hp[1]);
}

TEST_F(ValueHoldersTest, ConstraintReportsOverThreeGeometriesAndBadInput) {
  ZRV2_dimension symmetric(SYMMETRIC, 0.0);
  // The point is passed as both first and third geometry, which is why handles[2] is expected to
  // be p again.
  EXPECT_DOUBLE_EQ(symmetric.report_autocon_weight3(node(0), node(1), node(2), point.get(), circle.get(), point.get()),
                   0.25);
  symmetric.report_automatic_constraint3(node(0), node(1), node(2), point.get(), circle.get(), point.get());
  EXPECT_DOUBLE_EQ(symmetric.report_autocon_weight(node(0), node(1), point.get(), circle.get()), 0.25);
  ASSERT_EQ(app.auto_reports.size(), 3u);
  EXPECT_EQ(app.auto_reports[0].callback, "autocon_weight3");
  EXPECT_EQ(app.auto_reports[0].type, ZRV_SYMMETRIC);
  EXPECT_EQ(app.auto_reports[0].nodes[2], node(2));
  EXPECT_EQ(app.auto_reports[0].handles[2], p);
  EXPECT_EQ(app.auto_reports[1].callback, "automatic_constraint3");

  // Without a first geometry there is no context to report through: nothing is sent.
  app.auto_reports.clear();
  ZRV2_help_point_dimension holder(DISTANCE);
  // A second geometry alone is not enough. The result is 0.0 rather than 0.25, which shows the
  // application was not asked.
  EXPECT_EQ(holder.report_autodim_weight(nullptr, circle.get()), 0.0);
  holder.report_automatic_dimension(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(symmetric.report_autocon_weight3(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0.0);
  EXPECT_TRUE(app.auto_reports.empty());
}

}  // namespace
}  // namespace zrv_test
