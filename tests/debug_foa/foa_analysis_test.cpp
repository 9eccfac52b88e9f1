// The analysis of one record: rows given directly through a scripted record, so the rank cases
// (fixed, dependent on supports, under-determined, dependent rows, inconsistent rows) are checked on
// known matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

// A record of `n` freedoms whose rows are given: G over its own independent freedoms, F over the
// given supports (moved to local_supports in order when the rows are counted).
class ScriptedRecord : public ZRV2_foa_g_data {
 public:
  ScriptedRecord(ZRV2_foa_processor* p, int n, std::vector<std::vector<double>> g_rows,
                 std::vector<std::vector<double>> f_rows, std::vector<ZRV2_foa_freedom_node*> supports_)
      : ZRV2_foa_g_data(nullptr, p), count(n), g(std::move(g_rows)), f(std::move(f_rows)), supports(supports_) {}
  bool create_freedoms() override {
    freedoms = new ZRV2_foa_freedom_node*[count];
    freedom_count_ = count;
    for (int i = 0; i < count; ++i) {
      freedoms[i] = new ZRV2_foa_freedom_node(&processor->independent_freedoms);
      freedoms[i]->freedom_index = i;
    }
    return true;
  }
  void create_constraint_data() override {}
  int count_rows() override {
    for (ZRV2_foa_freedom_node* s : supports)
      s->move_to_list(&processor->local_supports, processor->local_supports.head);
    return static_cast<int>(g.size());
  }
  void fill_jacobian(mx::matrix& gm, mx::matrix& fm) override {
    for (int r = 0; r < gm.rows(); ++r) {
      for (int c = 0; c < gm.cols(); ++c) gm(r, c) = g[r][c];
      for (int c = 0; c < fm.cols(); ++c) fm(r, c) = f[r][c];
    }
  }
  int count;
  std::vector<std::vector<double>> g, f;
  std::vector<ZRV2_foa_freedom_node*> supports;
};

class FoaAnalysisTest : public ::testing::Test {
 protected:
  ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
  ZRV2_foa_processor processor{nullptr, &context, nullptr};

  ZRV2_foa_freedom_node* support(int state = kFoaIndependent) {
    auto* s = new ZRV2_foa_freedom_node(&processor.independent_freedoms);
    s->set_state(state);
    processor.file_freedom(s);
    return s;
  }
  static double coefficient(ZRV2_foa_freedom_node* x, ZRV2_foa_freedom_node* on) {
    ZRV2_foa_dependent_freedom_node* link = zrv2_foa_find_link(x, on);
    return link != nullptr ? link->coefficient : 0.0;
  }
  void expect_all_filed() {
    EXPECT_EQ(processor.solving_freedoms.head, nullptr);
    EXPECT_EQ(processor.local_supports.head, nullptr);
    EXPECT_EQ(processor.system_supports.head, nullptr);
  }
};

TEST_F(FoaAnalysisTest, NoRowsLeaveFreedomsIndependent) {
  ScriptedRecord record(&processor, 3, {}, {}, {});
  record.analyse();
  EXPECT_EQ(processor.independent_count(), 3);
  EXPECT_FALSE(processor.has_codes());
}

// Rows over supports alone (every own freedom of the record fixed or tied elsewhere): the supports
// the rows gathered go back to the lists of their states, so the next record's analysis does not
// find them among its own supports.
TEST_F(FoaAnalysisTest, RowsWithoutOwnFreedomsReturnTheirSupports) {
  ZRV2_foa_freedom_node* s = support();
  ScriptedRecord record(&processor, 0, {{}}, {{1.0}}, {s});
  record.analyse();
  expect_all_filed();
  EXPECT_EQ(s->owner_list, &processor.independent_freedoms);
  EXPECT_FALSE(processor.has_codes());
}

TEST_F(FoaAnalysisTest, OwnRowsOfFullRankFixEveryFreedom) {
  ScriptedRecord record(&processor, 2, {{1, 0}, {0, 1}}, {{}, {}}, {});
  record.analyse();
  EXPECT_EQ(processor.fixed_freedoms.count(), 2);
  EXPECT_EQ(processor.independent_count(), 0);
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, FullRankRowsWithSupportsMakeFreedomsDependOnThem) {
  ZRV2_foa_freedom_node* s0 = support();
  ZRV2_foa_freedom_node* s1 = support();
  // x = 1 s0, y = 2 s1 + 0.5 s0  (G D = F E with E the identity)
  ScriptedRecord record(&processor, 2, {{1, 0}, {0, 1}}, {{1, 0}, {0.5, 2}}, {s0, s1});
  record.analyse();
  ZRV2_foa_freedom_node* x = record.freedom(0);
  ZRV2_foa_freedom_node* y = record.freedom(1);
  EXPECT_EQ(x->state, kFoaDependent);
  EXPECT_EQ(y->state, kFoaDependent);
  EXPECT_NEAR(coefficient(x, s0), 1.0, 1e-12);
  EXPECT_EQ(zrv2_foa_find_link(x, s1), nullptr);
  EXPECT_NEAR(coefficient(y, s0), 0.5, 1e-12);
  EXPECT_NEAR(coefficient(y, s1), 2.0, 1e-12);
  EXPECT_EQ(s0->owner_list, &processor.independent_freedoms);
  EXPECT_EQ(x->owner_list, &processor.dependent_freedoms);
  EXPECT_EQ(processor.independent_count(), 2);
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, DependentSupportStandsForItsBases) {
  ZRV2_foa_freedom_node* base = support();
  ZRV2_foa_freedom_node* s = support(kFoaDependent);
  zrv2_foa_link(s, base, 3.0);
  // x = 2 s = 6 base
  ScriptedRecord record(&processor, 1, {{1}}, {{2}}, {s});
  record.analyse();
  ZRV2_foa_freedom_node* x = record.freedom(0);
  EXPECT_EQ(x->state, kFoaDependent);
  EXPECT_NEAR(coefficient(x, base), 6.0, 1e-12);
  EXPECT_EQ(zrv2_foa_find_link(x, s), nullptr);
  EXPECT_EQ(s->owner_list, &processor.dependent_freedoms);
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, NegligibleSolutionFixesTheFreedom) {
  ZRV2_foa_freedom_node* s = support();
  ScriptedRecord record(&processor, 1, {{1}}, {{1e-16}}, {s});
  record.analyse();
  EXPECT_EQ(record.freedom(0)->state, kFoaFixed);
  EXPECT_EQ(record.freedom(0)->owner_list, &processor.fixed_freedoms);
}

TEST_F(FoaAnalysisTest, UnderDeterminedRowsLeaveGeneralisedFreedomsIndependent) {
  // x + y = 0: one freedom remains, along (1, -1).
  ScriptedRecord record(&processor, 2, {{1, 1}}, {{}}, {});
  record.analyse();
  EXPECT_FALSE(processor.has_codes());
  ZRV2_foa_freedom_node* x = record.freedom(0);
  ZRV2_foa_freedom_node* y = record.freedom(1);
  EXPECT_EQ(x->state, kFoaDependent);
  EXPECT_EQ(y->state, kFoaDependent);
  ASSERT_EQ(processor.independent_count(), 1);
  auto* free = static_cast<ZRV2_foa_freedom_node*>(processor.independent_freedoms.head);
  ASSERT_NE(free->as_generalised(), nullptr);
  const double cx = coefficient(x, free);
  const double cy = coefficient(y, free);
  EXPECT_NEAR(std::fabs(cx), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(cx + cy, 0.0, 1e-12);  // x + y stays 0
  EXPECT_EQ(x->dependency_count(), 1);
  EXPECT_EQ(record.generalised_flag, 0);
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, UnderDeterminedRowsWithASupport) {
  // x + y = s: x and y depend on the free combination and on s, with x + y = s kept.
  ZRV2_foa_freedom_node* s = support();
  ScriptedRecord record(&processor, 2, {{1, 1}}, {{1}}, {s});
  record.analyse();
  EXPECT_FALSE(processor.has_codes());
  ZRV2_foa_freedom_node* x = record.freedom(0);
  ZRV2_foa_freedom_node* y = record.freedom(1);
  EXPECT_NEAR(coefficient(x, s) + coefficient(y, s), 1.0, 1e-12);
  EXPECT_EQ(processor.independent_count(), 2);  // s and the generalised freedom
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, DependentRowIsRemovedBeforeTheRankTest) {
  // Three rows on two freedoms, the third the sum of the first two: rank 2, freedoms fixed.
  ScriptedRecord record(&processor, 2, {{1, 0}, {0, 1}, {1, 1}}, {{}, {}, {}}, {});
  mx::matrix g(3, 2);
  mx::matrix f(3, 0);
  g(0, 0) = 1;
  g(0, 1) = 0;
  g(1, 0) = 0;
  g(1, 1) = 1;
  g(2, 0) = 1;
  g(2, 1) = 1;
  EXPECT_EQ(record.reduce_dependent_rows(g, f), 2);
  EXPECT_EQ(g.rows(), 2);
  record.analyse();
  EXPECT_EQ(processor.fixed_freedoms.count(), 2);
  EXPECT_FALSE(processor.has_codes());
}

TEST_F(FoaAnalysisTest, InconsistentRowsWithSupportsPushCodeZero) {
  // Two rows x = s and x = 2 s: G annihilates their difference, F does not, and the support is a
  // constraint freedom, so no row may go.
  auto* s = new ZRV2_foa_constraint_freedom_node(nullptr, &processor.independent_freedoms);
  ScriptedRecord record(&processor, 1, {{1}, {1}}, {{1}, {2}}, {s});
  record.analyse();
  std::int32_t code = -1;
  ASSERT_TRUE(processor.codes.pop(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(record.freedom(0)->owner_list, &processor.independent_freedoms);  // filed, unchanged
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, AllZeroRowsGiveRankZeroOrInconsistency) {
  ScriptedRecord record(&processor, 1, {}, {}, {});
  mx::matrix g(2, 1);
  g.set_zero();
  mx::matrix f(2, 1);
  f.set_zero();
  EXPECT_EQ(record.reduce_dependent_rows(g, f), 0);
  f(1, 0) = 1.0;
  EXPECT_EQ(record.reduce_dependent_rows(g, f), -1);
}

TEST_F(FoaAnalysisTest, SubstitutionCancellingALinkFixesTheDependent) {
  ZRV2_foa_freedom_node* base = support();
  ZRV2_foa_freedom_node* mid = support(kFoaDependent);
  ZRV2_foa_freedom_node* y = support(kFoaDependent);
  zrv2_foa_link(mid, base, 2.0);
  zrv2_foa_link(y, base, -2.0);
  zrv2_foa_link(y, mid, 1.0);  // y = -2 base + mid = -2 base + 2 base = 0
  ScriptedRecord record(&processor, 0, {}, {}, {});
  record.substitute_freedom(mid);
  EXPECT_EQ(y->dependency_count(), 0);
  EXPECT_EQ(y->state, kFoaFixed);
  EXPECT_EQ(y->owner_list, &processor.fixed_freedoms);
  EXPECT_NEAR(coefficient(mid, base), 2.0, 1e-12);
}

TEST_F(FoaAnalysisTest, CopyAndAdoptFollowTheStateOfTheSource) {
  ZRV2_foa_freedom_node* base = support();
  ZRV2_foa_freedom_node* from = support(kFoaDependent);
  zrv2_foa_link(from, base, 4.0);
  ZRV2_foa_freedom_node* a = support();
  ZRV2_foa_freedom_node* b = support();
  ZRV2_foa_freedom_node* c = support();
  ScriptedRecord record(&processor, 0, {}, {}, {});
  record.copy_dependency(a, from, 0.5);
  EXPECT_EQ(a->state, kFoaDependent);
  EXPECT_NEAR(coefficient(a, base), 2.0, 1e-12);
  record.copy_dependency(b, base, 3.0);  // an independent source: b depends on it
  EXPECT_NEAR(coefficient(b, base), 3.0, 1e-12);
  ZRV2_foa_freedom_node* fixed = support(kFoaFixed);
  record.adopt_state(c, fixed);
  EXPECT_EQ(c->state, kFoaFixed);
  EXPECT_EQ(c->owner_list, &processor.fixed_freedoms);
}

TEST_F(FoaAnalysisTest, FullRowRankSolveRefusesASingularSystem) {
  ScriptedRecord record(&processor, 0, {}, {}, {});
  mx::matrix a(2, 2);
  a(0, 0) = 1;
  a(0, 1) = 2;
  a(1, 0) = 2;
  a(1, 1) = 4;
  mx::matrix b(2, 1);
  b(0, 0) = 1;
  b(1, 0) = 2;
  mx::matrix x;
  EXPECT_FALSE(record.solve_full_row_rank(a, b, x));
  a(1, 1) = 5;  // det 1
  ASSERT_TRUE(record.solve_full_row_rank(a, b, x));
  EXPECT_NEAR(x(0, 0), 1.0, 1e-12);
  EXPECT_NEAR(x(1, 0), 0.0, 1e-12);
}

}  // namespace

namespace {

// A constraint record with given rows over given member freedoms.
class ScriptedConstraint : public ZRV2_foa_c_data {
 public:
  ScriptedConstraint(ZRV2_foa_data* data, std::vector<ZRV2_foa_freedom_node*> members_, std::vector<double> row_)
      : ZRV2_foa_c_data(nullptr, data, 1), members(std::move(members_)), row(std::move(row_)) {}
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data*) override {
    for (ZRV2_foa_freedom_node* x : members) x->move_to_list(supports, supports->head);
  }
  void fill_rows(mx::matrix& g, ZRV2_foa_data* data, mx::matrix&, ZRV2_foa_freedom_node_list*, int first) override {
    for (std::size_t i = 0; i < members.size(); ++i)
      if (data->owns_freedom(members[i])) g(first, members[i]->column) += row[i];
  }
  std::vector<ZRV2_foa_freedom_node*> members;
  std::vector<double> row;
};

class ScriptedGroup : public ZRV2_foa_indirect {
 public:
  ScriptedGroup(ZRV2_foa_processor* p, std::vector<ZRV2_foa_freedom_node*> members_, std::vector<double> row_)
      : ZRV2_foa_indirect(nullptr, p), members(std::move(members_)), row(std::move(row_)) {}
  void create_group_constraint_data() override { new ScriptedConstraint(this, members, row); }
  std::vector<ZRV2_foa_freedom_node*> members;
  std::vector<double> row;
};

TEST_F(FoaAnalysisTest, GroupRowsReachTheBaseFreedomsByTheChainRule) {
  // v = 2u + 3w; the group's row holds v at 0, so 2u + 3w = 0: one combination of u and w stays
  // free, u and w depend on it, and v, which now depends on nothing, is fixed.
  ZRV2_foa_freedom_node* u = support();
  ZRV2_foa_freedom_node* w = support();
  ZRV2_foa_freedom_node* v = support(kFoaDependent);
  zrv2_foa_link(v, u, 2.0);
  zrv2_foa_link(v, w, 3.0);
  ScriptedGroup group(&processor, {v}, {1.0});
  group.analyse();
  EXPECT_FALSE(processor.has_codes());
  ASSERT_EQ(group.freedom_count(), 2);  // the bases u and w, borrowed
  EXPECT_EQ(u->state, kFoaDependent);
  EXPECT_EQ(w->state, kFoaDependent);
  ASSERT_EQ(processor.independent_count(), 1);
  auto* free = static_cast<ZRV2_foa_freedom_node*>(processor.independent_freedoms.head);
  const double cu = coefficient(u, free);
  const double cw = coefficient(w, free);
  EXPECT_NEAR(2.0 * cu + 3.0 * cw, 0.0, 1e-12);
  EXPECT_NEAR(cu * cu + cw * cw, 1.0, 1e-12);
  EXPECT_EQ(v->state, kFoaFixed);
  EXPECT_EQ(v->owner_list, &processor.fixed_freedoms);
  expect_all_filed();
}

TEST_F(FoaAnalysisTest, FixingRecordHoldsEachMemberFreedom) {
  // A fixed member whose freedoms x = s0 + s1 and y = s1 depend on its set: holding both fixes the
  // set's freedoms.
  ZRV2_foa_freedom_node* s0 = support();
  ZRV2_foa_freedom_node* s1 = support();
  ZRV2_foa_freedom_node* x = support(kFoaDependent);
  ZRV2_foa_freedom_node* y = support(kFoaDependent);
  zrv2_foa_link(x, s0, 1.0);
  zrv2_foa_link(x, s1, 1.0);
  zrv2_foa_link(y, s1, 1.0);
  ZRV2_foa_subsequent_fix_data fix(nullptr, &processor);
  // The fixing record reads its member's freedoms from the member's record; without a node, the
  // sub-record and the base collection are set up here.
  ZRV2_stack<ZRV2_foa_freedom_node> held;
  held.push(y);
  held.push(x);
  fix.sub = new ZRV2_foa_data(&processor);
  fix.sub->freedoms = new ZRV2_foa_freedom_node* [2] { x, y };
  fix.sub->freedom_count_ = 2;
  fix.collect_bases(held);
  ASSERT_EQ(fix.freedom_count(), 2);
  // Rows G = B: x and y through s0 and s1.
  mx::matrix g(2, 2);
  mx::matrix f(2, 0);
  for (int k = 0; k < 2; ++k) fix.freedom(k)->column = k;
  fix.fill_jacobian(g, f);
  EXPECT_DOUBLE_EQ(std::fabs(g(0, 0)) + std::fabs(g(0, 1)), 2.0);  // x = s0 + s1
  EXPECT_DOUBLE_EQ(std::fabs(g(1, 0)) + std::fabs(g(1, 1)), 1.0);  // y = s1
}

}  // namespace
