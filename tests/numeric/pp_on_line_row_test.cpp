// The row of a DISTANCE between two points on one line, measured along the line in the order the
// points have on it: which line is found, how the dimension's half space is decided in the analysis
// and in an attempt (and given back), and when no row is made.

#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/d_node.h"
#include "numeric/point_pair_rows.h"
#include "numeric/pp_on_line_search.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;

class PpOnLineRowTest : public RowsFixture {
 protected:
  PpOnLineRowTest() { sub.context = context(); }
  ~PpOnLineRowTest() override { sub.delete_rows(); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, dx, dy), &unknowns, kGKindLine, &dimension_system.counts,
                                  context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constrain(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value = 0.0) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  // Points A (x = ax) and B (x = bx) on the line y = 1 along (1, 0), each with a record; the line has
  // one too. The DISTANCE between them is returned.
  ZRV2_d_node* on_one_line(double ax, double bx) {
    l = line(0.0, 1.0, 1.0, 0.0);
    a = point(ax, 1.0);
    b = point(bx, 1.0);
    record(l, {0, 1});
    record(a, {2, 3});
    record(b, {4, 5});
    constrain(a, l, COINCIDENT);
    constrain(b, l, COINCIDENT);
    ZRV2_d_node* d = constrain(a, b, DISTANCE, 5.0);
    c_record(d);
    return d;
  }
  static int half_space(ZRV2_d_node* d) { return d->dimension_data()->alignment_attribute(2); }

  ZRV2_g_node *l = nullptr, *a = nullptr, *b = nullptr;
};

// In the analysis the order of the points along the line becomes the dimension's half space: B
// ahead of A along the line is RIGHT, A ahead is LEFT.
TEST_F(PpOnLineRowTest, TheAnalysisWritesTheOrderOfThePointsAsTheHalfSpace) {
  struct Case {
    double ax, bx;
    int expected;
  };
  for (const Case& c : {Case{1.0, 6.0, kRight}, Case{6.0, 1.0, kLeft}}) {
    ZRV2_d_node* d = on_one_line(c.ax, c.bx);
    sub.analysis_running = 1;
    auto* row = dynamic_cast<ZRV2_pp_on_l_row*>(sub.create_pp_on_l_row(d, 0, &sub.rows));
    ASSERT_NE(row, nullptr) << c.ax;
    EXPECT_EQ(row->row_type(), kRowPpOnL);
    EXPECT_EQ(row->line_node, l);
    EXPECT_EQ(row->restore_half_space, 0);
    EXPECT_EQ(half_space(d), c.expected);
    EXPECT_EQ(d->dimension_data()->alignment_attribute(0), c.expected) << "the alignment follows";
    sub.delete_rows();
    EXPECT_EQ(half_space(d), c.expected) << "the analysis decision stays";
  }
}

// An attempt with an undecided half space takes the order as the current half space only: the
// dimension's own alignment stays. A frozen attribute on the other side gives no row, since the row
// would pull the points past each other.
TEST_F(PpOnLineRowTest, AnAttemptTakesTheOrderAsTheCurrentHalfSpaceOnly) {
  ZRV2_d_node* d = on_one_line(1.0, 6.0);
  ASSERT_EQ(half_space(d), 0);
  auto* row = dynamic_cast<ZRV2_pp_on_l_row*>(sub.create_pp_on_l_row(d, 0, &sub.rows));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->restore_half_space, 0);
  EXPECT_EQ(half_space(d), kRight);
  EXPECT_EQ(d->dimension_data()->alignment_attribute(0), 0);
  sub.delete_rows();
  // A second row while the first one lives sees the same side.
  ASSERT_NE(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
  ASSERT_NE(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
  sub.delete_rows();
  EXPECT_EQ(half_space(d), kRight);

  ZRV2_dimension_data* data = d->dimension_data();
  data->set_alignment_attribute(kLeft, 1, 0);
  data->set_flag(ZRV2_dimension_data::kAttributesFrozen);
  EXPECT_EQ(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
  EXPECT_EQ(half_space(d), kLeft);
  sub.analysis_running = 1;
  EXPECT_EQ(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
  data->clear_flag(ZRV2_dimension_data::kAttributesFrozen);
}

// Points on two different lines, a line without a representative in the subdiagram, or a distance
// measured from the other end: no row.
TEST_F(PpOnLineRowTest, PointsThatShareNoLineOfTheSubdiagramGetNoRow) {
  ZRV2_d_node* d = on_one_line(1.0, 6.0);
  ZRV2_g_node* other = line(0.0, 3.0, 1.0, 0.0);
  ZRV2_g_node* c = point(2.0, 3.0);
  record(c, {6, 7});
  constrain(c, other, COINCIDENT);
  ZRV2_d_node* across = constrain(a, c, DISTANCE, 2.0);
  EXPECT_EQ(zrv2_find_pp_line(&sub, a, c), nullptr);
  EXPECT_EQ(sub.create_pp_on_l_row(across, 0, &sub.rows), nullptr);
  EXPECT_EQ(zrv2_find_pp_line(&sub, a, b), l);
  // A line the subdiagram has no record of (nor of its class) does not count.
  ZRV2_g_node* free_line = line(0.0, 5.0, 1.0, 0.0);
  ZRV2_g_node* e = point(1.0, 5.0);
  ZRV2_g_node* f = point(4.0, 5.0);
  constrain(e, free_line, COINCIDENT);
  constrain(f, free_line, COINCIDENT);
  EXPECT_EQ(zrv2_find_pp_line(&sub, e, f), nullptr);
  // A distance measured from the other end keeps the plain row: its sign is not the order's.
  d->dimension_data()->set_flag(0x20000u);
  EXPECT_EQ(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
  d->dimension_data()->clear_flag(0x20000u);
  EXPECT_NE(sub.create_pp_on_l_row(d, 0, &sub.rows), nullptr);
}

// Among the lines through the first point that the second point shares, the newest is taken; a line
// the second point reaches only through another line of its identity class counts as shared.
TEST_F(PpOnLineRowTest, TheSearchTakesTheNewestSharedLineOrOneOfItsClass) {
  on_one_line(1.0, 6.0);
  ZRV2_g_node* newer = line(0.0, 1.0, -1.0, 0.0);
  ASSERT_GT(newer->get_id(), l->get_id());
  record(newer, {6, 7});
  constrain(a, newer, COINCIDENT);
  EXPECT_EQ(zrv2_find_pp_line(&sub, a, b), l);  // b is not on the newer line yet
  constrain(b, newer, COINCIDENT);
  EXPECT_EQ(zrv2_find_pp_line(&sub, a, b), newer);

  ZRV2_g_node* first = line(0.0, 4.0, 1.0, 0.0);
  ZRV2_g_node* twin = line(0.0, 4.0, 1.0, 0.0);
  first->identity_class = twin->identity_class = 9;
  record(first, {8, 9});
  ZRV2_g_node* c = point(1.0, 4.0);
  ZRV2_g_node* e = point(3.0, 4.0);
  constrain(c, first, COINCIDENT);
  constrain(e, twin, COINCIDENT);
  EXPECT_EQ(zrv2_find_pp_line(&sub, c, e), first);
  twin->identity_class = 10;
  EXPECT_EQ(zrv2_find_pp_line(&sub, c, e), nullptr);
}

}  // namespace
}  // namespace rows_test
