// Geometry snapshots of a subdiagram: what a failed attempt changed comes back exactly.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "nodekinds/terms_fixture.h"
#include "numeric/matrix_row.h"
#include "numeric/row_help_parameter.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_snapshot.h"

namespace {

// Checks that a geometry snapshot gives back what was changed after it was taken. The tests share
// one order of work: fill sub with records or rows, construct the snapshot, change the live
// objects, call restore and compare. The snapshot has to be constructed after sub is filled and
// before anything is changed, because the state at its construction is what restore brings back.
// The last argument of restore picks the way back: 1 rewrites the transform records, 0 moves the
// geometry onto its saved copy.
class SnapshotTest : public terms_test::TermsFixture {
 protected:
  // The solve state belongs to the fixture's dimension system, so phase is raised for the whole
  // test body and lowered again in the destructor, even when an ASSERT leaves the body early.
  SnapshotTest() { state().phase = 1; }
  ~SnapshotTest() override { state().phase = 0; }

  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }

  // The record index is the list size before the push, so successive calls number the records 0,
  // 1, 2 in call order.
  void primary(ZRV2_g_node* g, int freedoms) {
    sub.primary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, freedoms, static_cast<int>(sub.primary_records.size())));
  }
  void constraint(ZRV2_v_node* v) {
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
  }
  // Returns the record by value, so a result kept in a test stays as it was while the geometry
  // moves on.
  static ZRV2_transform_2d record_of(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform_record(t);
    return t;
  }
  // Compares with EXPECT_EQ and no tolerance: a restore that undid the movement by calculating
  // backwards could miss by a rounding error and would fail here.
  static void expect_same(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b) {
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.tx, b.tx);
    EXPECT_EQ(a.ty, b.ty);
    EXPECT_EQ(a.rc1, b.rc1);
    EXPECT_EQ(a.rc2, b.rc2);
  }
  // Moves both geometries the way a Newton step would.
  static void disturb(ZRV2_g_node* p, ZRV2_g_node* c) {
    // The point is only shifted, while the circle is turned, shifted and resized, so that a
    // restore covering just one kind of change is noticed.
    p->geometry_object()->translate(ZRV2_vector_2d(0.5, -0.25), 0);
    c->geometry_object()->rotate_by_angle(0.3, 0);
    c->geometry_object()->translate(ZRV2_vector_2d(-1.0, 2.0), 0);
    c->geometry_object()->change_radius(0.7, 0);
  }
  static ZRV2_vector_2d position(ZRV2_g_node* p) {
    ZRV2_vector_2d out;
    return p->geometry_object()->point_position(out, 1);
  }

  ZRV2_subdiagram sub;
};

TEST_F(SnapshotTest, ModeOneRestoresTheTransformRecordsExactly) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_g_node* c = circle(0.0, 0.0, 3.0);
  primary(p, 2);
  primary(c, 3);
  // A record already moved before the attempt starts comes back to that value, not to the identity.
  p->geometry_object()->translate(ZRV2_vector_2d(0.125, 0.0), 0);
  // Both records are read after the 0.125 shift, so the expected state of p includes that shift.
  const ZRV2_transform_2d p_before = record_of(p);
  const ZRV2_transform_2d c_before = record_of(c);

  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  EXPECT_EQ(snapshot.copy_count, 2);
  disturb(p, c);
  // Guards against an empty success: if disturb left the circle's record alone, a restore that did
  // nothing would pass the comparisons below.
  ASSERT_NE(record_of(c).rc1, c_before.rc1);
  snapshot.restore(&sub, &state(), 1);
  expect_same(record_of(p), p_before);
  expect_same(record_of(c), c_before);

  // The snapshot keeps its content: a second failure is undone the same way, and a repeated
  // restore changes nothing more.
  disturb(p, c);
  snapshot.restore(&sub, &state(), 1);
  snapshot.restore(&sub, &state(), 1);
  expect_same(record_of(p), p_before);
  expect_same(record_of(c), c_before);
}

// Mode 0 is judged by the resulting position, centre and radius, within 1e-12, and not by the
// transform records, since moving geometry involves rounding. The point goes from (1, 2) to (1.5,
// 1.75) and has to return to (1, 2).
TEST_F(SnapshotTest, ModeZeroMovesEachGeometryOntoItsCopy) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_g_node* c = circle(4.0, -1.0, 3.0);
  primary(p, 2);
  primary(c, 3);
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  disturb(p, c);
  snapshot.restore(&sub, &state(), 0);
  const ZRV2_vector_2d q = position(p);
  EXPECT_NEAR(q.x, 1.0, 1e-12);
  EXPECT_NEAR(q.y, 2.0, 1e-12);
  ZRV2_vector_2d centre;
  c->geometry_object()->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 4.0, 1e-12);
  EXPECT_NEAR(centre.y, -1.0, 1e-12);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), 3.0, 1e-12);
}

// Each constraint record gets a slot in values, in record order, but only the distance, which was
// built with a dimension, has its node stored. The coincidence keeps a null node in slot 1, and
// restore passes over it.
TEST_F(SnapshotTest, ValuesComeBackOnlyForValuedConstraints) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* q = point(3.0, 4.0);
  primary(p, 2);
  auto* distance = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), p, q, &dims, DISTANCE, nullptr, 0);
  auto* coincident = new ZRV2_d_node(nullptr, p, q, &dims, COINCIDENT, nullptr, 0);
  constraint(distance);
  constraint(coincident);
  ZRV2_dimension_data* const measured = distance->dimension_data();
  ZRV2_dimension_data* const plain = coincident->dimension_data();
  ASSERT_NE(measured, nullptr);
  ASSERT_NE(plain, nullptr);
  const double value = measured->value(context());
  const double plain_offset = plain->value_offset();

  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  // This has to be an ASSERT, because the next lines index slots 0 and 1.
  ASSERT_EQ(snapshot.value_count, 2);
  EXPECT_EQ(snapshot.values[0].node, distance);
  EXPECT_EQ(snapshot.values[1].node, nullptr);
  measured->set_value_offset(measured->value_offset() + 0.75);
  plain->set_value_offset(plain_offset + 0.5);
  snapshot.restore(&sub, &state(), 1);
  EXPECT_DOUBLE_EQ(measured->value(context()), value);
  // The coincidence's offset must still carry the 0.5 added after the snapshot, which shows that
  // restore did not touch it.
  EXPECT_EQ(plain->value_offset(), plain_offset + 0.5);
}

// A variable is counted and saved apart from geometry copies: its value goes from 2.5 to 6.5 and
// comes back as 2.5, here through mode 0.
TEST_F(SnapshotTest, VariablesGetTheirSavedValue) {
  ZRV2_variable_g_node* v = variable(2.5);
  primary(v, 1);
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  EXPECT_EQ(snapshot.variable_count, 1);
  EXPECT_EQ(snapshot.copy_count, 0);  // a NUMBER has no geometry copy
  v->set_value(6.5);
  ASSERT_EQ(v->value, 6.5);
  snapshot.restore(&sub, &state(), 0);
  EXPECT_EQ(v->value, 2.5);
}

TEST_F(SnapshotTest, SecondaryGeometryIsKeptOnlyOnRequest) {
  ZRV2_g_node* p = point(1.0, 1.0);
  ZRV2_g_node* fixed = point(5.0, 5.0);
  primary(p, 2);
  sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(fixed, 2, ~0));
  const ZRV2_transform_2d before = record_of(fixed);

  // The last constructor argument decides whether secondary records are saved. Both snapshots are
  // taken before the move, so they differ in that choice alone.
  ZRV2_geometry_snapshot primaries_only(context(), &sub, 0);
  ZRV2_geometry_snapshot with_secondary(context(), &sub, 1);
  EXPECT_EQ(primaries_only.secondary_count, 0);
  EXPECT_EQ(with_secondary.secondary_count, 1);
  fixed->geometry_object()->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  // The order of the two restores matters: the one without secondaries must run while the geometry
  // is still displaced, or its leaving tx alone could not be seen.
  primaries_only.restore(&sub, &state(), 1);
  EXPECT_NE(record_of(fixed).tx, before.tx);
  with_secondary.restore(&sub, &state(), 1);
  expect_same(record_of(fixed), before);
}

// A row with one help parameter, as a parametric row has.
class OneParameterRow : public ZRV2_matrix_row {
 public:
  // The list passed in is the one the row joins, so a row built on sub.rows is found by a snapshot
  // of sub.
  explicit OneParameterRow(ZRV2_node_list* list) : ZRV2_matrix_row(nullptr, 0, list, nullptr, 1) {}
  // Hands out the address of the row's own member, so what restore writes is what the test reads
  // from record. Any index other than 0 gives null, in line with the count of 1.
  ZRV2_row_help_parameter* help_parameter(int index) override { return index == 0 ? &record : nullptr; }
  int help_parameter_count() override { return 1; }
  ZRV2_row_help_parameter record;
};

// A failed attempt that ran a parameter onto its curve's end left it fixed there; put back inside,
// it is a free parameter again, and one that was held at a limit before the attempt stays held.
TEST_F(SnapshotTest, HelpParametersComeBackWithTheirLimitHold) {
  // The free row sets only its parameter; its hold fields keep their initial values, which the
  // checks below expect back as 0.
  auto* free_row = new OneParameterRow(&sub.rows);
  free_row->record.parameter = 0.95;
  auto* held_row = new OneParameterRow(&sub.rows);
  held_row->record.parameter = 0.0;
  held_row->record.fixed = 1;
  held_row->record.changed = 1;
  held_row->record.end_code = 1;
  ZRV2_geometry_snapshot snapshot(context(), &sub, 0);
  EXPECT_EQ(snapshot.parameter_count, 2);
  // The attempt: the free one stopped on the upper end, the held one freed and moved.
  free_row->record.parameter = 1.0;
  free_row->record.fixed = 1;
  free_row->record.changed = 1;
  free_row->record.end_code = 2;
  held_row->record.parameter = 0.3;
  held_row->record.fixed = 0;
  held_row->record.changed = 0;
  held_row->record.end_code = 0;
  // Parameter and hold must return together. With 0.95 alone put back, the free row would still be
  // marked fixed with end code 2, although it no longer sits on the end.
  snapshot.restore(&sub, &state(), 1);
  EXPECT_EQ(free_row->record.parameter, 0.95);
  EXPECT_EQ(free_row->record.fixed, 0u);
  EXPECT_EQ(free_row->record.changed, 0u);
  EXPECT_EQ(free_row->record.end_code, 0);
  EXPECT_EQ(held_row->record.parameter, 0.0);
  EXPECT_EQ(held_row->record.fixed, 1u);
  EXPECT_EQ(held_row->record.changed, 1u);
  EXPECT_EQ(held_row->record.end_code, 1);
  // Empties sub.rows, so it has to come after the last read through free_row and held_row.
  sub.delete_rows();
}

TEST_F(SnapshotTest, EmptySubdiagramSavesAndRestoresNothing) {
  ZRV2_geometry_snapshot snapshot(context(), &sub, 1);
  EXPECT_EQ(snapshot.copy_count, 0);
  EXPECT_EQ(snapshot.parameter_count, 0);
  EXPECT_EQ(snapshot.value_count, 0);
  EXPECT_EQ(snapshot.variable_count, 0);
  snapshot.restore(&sub, &state(), 0);
  // Neither a null subdiagram here nor a snapshot built from one below may crash; there is no
  // value to compare, so getting through the calls is the check.
  snapshot.restore(nullptr, &state(), 1);
  ZRV2_geometry_snapshot unsaved(context(), nullptr, 0);
  unsaved.restore(&sub, &state(), 1);
}

}  // namespace
