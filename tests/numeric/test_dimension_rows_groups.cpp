// Dimension rows of equality-group members: the group's common value as the target, a distance
// between a point and a circle of one location class measured as the circle's radius, the group's
// column entry, and the write-back of the common value at the end of the solve.

#include <memory>

#include "nodekinds/equality_fixture.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace equality_test {
namespace {

class DimensionRowGroupTest : public EqualityTest {
 protected:
  ~DimensionRowGroupTest() override { sub.delete_rows(); }
  void record(ZRV2_g_node* g, std::initializer_list<int> columns) {
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, static_cast<int>(columns.size()),
                                                        static_cast<int>(sub.primary_records.size()));
    int i = 0;
    for (int k : columns) {
      r->columns[static_cast<std::size_t>(i)] = k;
      r->set_fixed(i, k < 0 ? 2 : 0);
      ++i;
    }
    sub.primary_records.push_back(std::move(r));
  }
  ZRV2_subdiagram_c_record* c_record(ZRV2_v_node* v) {
    c_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
    v->source_node = c_records.back().get();
    return c_records.back().get();
  }
  std::uint32_t* pool() { return &ctx()->flag_pool; }

  std::vector<std::unique_ptr<ZRV2_subdiagram_c_record>> c_records;
  ZRV2_subdiagram sub;
};

TEST_F(DimensionRowGroupTest, PointOnACircleCentreMeasuresTheRadiusAgainstTheGroupValue) {
  ZRV2_g_node* p = point(3.0, 4.0);
  ZRV2_g_node* c = circle(3.0, 4.0, 1.0);
  p->location_class = c->location_class = 7;
  auto* group = this->group<ZRV2_equal_dist>();
  group->common_value = 2.5;
  ZRV2_equal_dist_d_node* m = member(group, p, c);
  ASSERT_NE(m, nullptr);
  record(p, {0, 1});
  record(c, {2, 3, 4});
  record(group, {5});
  c_record(m);
  auto* row = new ZRV2_dimension_row(0, m, &sub.rows, 1, pool());

  zrv2_vector r(1);
  r.set_zero();
  row->add_residuals(r);
  EXPECT_NEAR(r[0], 1.0 - 2.5, 1e-12);

  zrv2_matrix j(1, 6);
  j.set_zero();
  zrv2_vector s(6);
  s.fill(1e9);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(0, 4), 1.0);   // the radius
  EXPECT_EQ(j(0, 5), -1.0);  // the group's common value
  for (int k = 0; k < 4; ++k) EXPECT_EQ(j(0, k), 0.0) << k;

  EXPECT_EQ(row->is_driving(), 1);  // a member with a group node drives
  EXPECT_EQ(row->equal_state(), 0);
  // A member with a group node answers by the analysis mode: only mode 4 (the group modes) may
  // leave it out; a plain distance answers 1 in every mode.
  const int required[] = {1, 1, 1, 1, 0, 1};
  for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(row->is_required(mode), required[mode]) << mode;
}

TEST_F(DimensionRowGroupTest, FinishingTheSolvePublishesTheCommonValue) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* q = point(3.0, 4.0);
  auto* group = this->group<ZRV2_equal_dist>();
  group->common_value = 4.0;
  ZRV2_equal_dist_d_node* m = member(group, p, q);
  ASSERT_NE(m, nullptr);
  record(p, {0, 1});
  record(q, {2, 3});
  c_record(m);
  auto* row = new ZRV2_dimension_row(0, m, &sub.rows, 1, pool());
  zrv2_vector r(1);
  r.set_zero();
  row->add_residuals(r);
  EXPECT_NEAR(r[0], 5.0 - 4.0, 1e-12);
  ASSERT_NE(m->dimension_data(), nullptr);
  EXPECT_NE(m->dimension_data()->value(ctx()), 4.0);
  row->finish_solve();
  EXPECT_NEAR(m->dimension_data()->value(ctx()), 4.0, 1e-12);
}

}  // namespace
}  // namespace equality_test
