// The rank test of large Jacobians decided within their band: the same rank, ratio, gap and marks
// as the dense rank analysis over every mode, on random sparse matrices with dependent rows, hard
// and soft gaps, padded shapes and negligible entries, and on the Jacobians of real subdiagrams
// (long chains of points and lines, well-defined and under-defined). Large Jacobians formed sparsely:
// the same entries, solves and rank decisions as the dense ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_col.h"
#include "foundation/linalg/sparse_rank.h"
#include "foundation/linalg/sparse_solve.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/formed_jacobian.h"
#include "numeric/local_subdiagram.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/svd.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

constexpr double kLinear = 1e-8;
constexpr double kAngular = 1e-11;
constexpr int kWideOpen = 1 << 30;

// A random sparse rows x cols matrix, about per_row entries a row near a wandering diagonal, rows
// shuffled: the pattern of a Jacobian whose rows come in constraint order.
mx::matrix random_sparse(int rows, int cols, int per_row, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.2, 3.0), sign(-1.0, 1.0);
  std::uniform_int_distribution<int> near(-2, 2);
  std::vector<int> perm(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) perm[static_cast<std::size_t>(i)] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  mx::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    const int centre = static_cast<int>(static_cast<long>(i) * cols / rows);
    const int r = perm[static_cast<std::size_t>(i)];
    a(r, std::min(centre, cols - 1)) = u(rng);
    for (int k = 1; k < per_row; ++k)
      a(r, std::clamp(centre + near(rng), 0, cols - 1)) += sign(rng) < 0.0 ? -u(rng) : u(rng);
  }
  return a;
}

double smallest_singular_value(const mx::matrix& a) {
  mx::vector w;
  EXPECT_TRUE(a.svd(w, nullptr, nullptr, nullptr, nullptr, 0));
  double s = w[0];
  for (int i = 0; i < w.size(); ++i) s = std::min(s, w[i]);
  return s;
}

// Row and column k of a emptied but for a(k, k) = value: a singular value equal to value.
void isolate(mx::matrix& a, int k, double value) {
  for (int j = 0; j < a.cols(); ++j) a(k, j) = 0.0;
  for (int i = 0; i < a.rows(); ++i) a(i, k) = 0.0;
  a(k, k) = value;
}

struct Named {
  const char* name;
  mx::matrix a;
};

// Matrices where the cut walk has something to decide.
std::vector<Named> decision_matrices() {
  std::vector<Named> out;
  out.push_back({"full rank", random_sparse(150, 150, 3, 1)});
  {
    mx::matrix a = random_sparse(150, 150, 3, 2);
    for (int j = 0; j < 150; ++j) a(40, j) = a(7, j) + 0.5 * a(90, j);
    out.push_back({"dependent row", a});
  }
  {
    mx::matrix a = random_sparse(140, 140, 3, 3);
    for (int j = 0; j < 140; ++j) {
      a(11, j) = a(12, j) - a(13, j);
      a(20, j) = 2.0 * a(12, j);
    }
    out.push_back({"two dependent rows", a});
  }
  {
    mx::matrix a = random_sparse(120, 120, 3, 4);
    isolate(a, 30, 1e-7);  // a hard gap well above the angular tolerance
    out.push_back({"hard gap", a});
  }
  {
    mx::matrix a = random_sparse(120, 120, 3, 5);
    isolate(a, 60, 1.0);
    const double rest = smallest_singular_value(a);
    isolate(a, 60, rest / 20.0);  // a soft gap only
    out.push_back({"soft gap", a});
  }
  {
    mx::matrix a = random_sparse(120, 120, 3, 6);
    isolate(a, 5, 1e-13);  // below the angular tolerance
    out.push_back({"negligible value", a});
  }
  out.push_back({"fewer equations", random_sparse(110, 130, 4, 7)});
  out.push_back({"more equations", random_sparse(130, 110, 3, 8)});
  {
    mx::matrix a = random_sparse(110, 110, 3, 9);
    for (int i = 0; i < 110; ++i)
      for (int j = 0; j < 110; ++j) a(i, j) *= 1e-17;
    out.push_back({"negligible matrix", a});
  }
  out.push_back({"zero matrix", mx::matrix(100, 100)});
  return out;
}

class JacobianRankTest : public ::testing::Test {
 protected:
  ZRV2_manager_globals kit{nullptr, kLinear, kAngular};
  mx::rank_tolerances tolerances() const { return {kit.relative_tolerance, kit.angular_resolution}; }
};

struct Settings {
  int strict, use_gap, mode;
};
constexpr Settings kSettings[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 2}};

TEST_F(JacobianRankTest, BandDecisionEqualsTheDenseOneInEveryMode) {
  for (const Named& m : decision_matrices()) {
    const mx::sparse_col<double> sparse(m.a);
    for (const Settings& s : kSettings) {
      SCOPED_TRACE(::testing::Message() << m.name << " strict " << s.strict << " use_gap " << s.use_gap << " mode "
                                        << s.mode);
      double dense_ratio = -1.0, band_ratio = -1.0;
      int dense_gap = 7, band_gap = 7;
      const int dense = mx::rank_analysis(m.a, &kit, nullptr, &dense_ratio, &dense_gap, s.strict, s.use_gap, s.mode);
      const int band = mx::sparse_rank_analysis(sparse, tolerances(), kWideOpen, nullptr, &band_ratio, &band_gap,
                                                s.strict, s.use_gap, s.mode);
      EXPECT_EQ(band, dense);
      EXPECT_EQ(band_gap, dense_gap);
      EXPECT_NEAR(band_ratio, dense_ratio, 1e-9 * std::max(1e-300, std::fabs(dense_ratio)) + 1e-15);
    }
  }
}

TEST_F(JacobianRankTest, MarksAreDecidedHereOnlyWhenNothingIsDiscarded) {
  for (const Named& m : decision_matrices()) {
    SCOPED_TRACE(m.name);
    const int n = std::max(m.a.rows(), m.a.cols());
    std::vector<int> dense_marks(static_cast<std::size_t>(n), 5), band_marks(static_cast<std::size_t>(n), 5),
        helper_marks(static_cast<std::size_t>(n), 5);
    const int dense = mx::rank_analysis(m.a, &kit, dense_marks.data(), nullptr, nullptr, 0, 0, 0);
    const int band = mx::sparse_rank_analysis(mx::sparse_col<double>(m.a), tolerances(), kWideOpen, band_marks.data(),
                                              nullptr, nullptr, 0, 0, 0);
    if (band >= 0) {
      EXPECT_EQ(band, dense);
      EXPECT_EQ(band_marks, dense_marks);
    } else {
      EXPECT_LT(dense, n) << "a full-rank matrix needs no singular vectors for its marks";
    }
    // The subdiagram's entry gives the dense answer either way.
    EXPECT_EQ(zrv2_jacobian_rank_analysis(m.a, &kit, helper_marks.data(), nullptr, nullptr, 0, 0, 0), dense);
    EXPECT_EQ(helper_marks, dense_marks);
  }
}

TEST_F(JacobianRankTest, SubdiagramEntryMatchesTheDenseAnalysisOnLargeChains) {
  // A long chain of rigid links: two position rows and an angle row per link, each reaching the
  // link's own freedoms and its predecessor's; the pattern of a dragged well-defined chain.
  const int links = 40, n = 3 * links;
  mx::matrix a(n, n);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < links; ++k) {
    const int r = 3 * k;
    const double length = 10.0 + 3.0 * std::sin(1.3 * k), heading = 0.4 * std::sin(0.2 * k);
    for (int i = 0; i < 3; ++i) a(r + i, r + i) = 1.0;
    a(r, r + 2) = -length * std::sin(heading);
    a(r + 1, r + 2) = length * std::cos(heading);
    if (k > 0) {
      a(r, r - 3) = -1.0;
      a(r + 1, r - 2) = -1.0;
      a(r + 2, r - 1) = -1.0 + 1e-3 * u(rng);
    }
  }
  for (const Settings& s : kSettings) {
    double dense_ratio = 0.0, helper_ratio = 0.0;
    int dense_gap = 0, helper_gap = 0;
    const int dense = mx::rank_analysis(a, &kit, nullptr, &dense_ratio, &dense_gap, s.strict, s.use_gap, s.mode);
    EXPECT_EQ(zrv2_jacobian_rank_analysis(a, &kit, nullptr, &helper_ratio, &helper_gap, s.strict, s.use_gap, s.mode),
              dense);
    EXPECT_EQ(helper_gap, dense_gap);
    EXPECT_NEAR(helper_ratio, dense_ratio, 1e-9 * dense_ratio);
  }
  // The chain is decided within its band: no dense decomposition is needed.
  EXPECT_EQ(
      mx::sparse_rank_analysis(mx::sparse_col<double>(a), tolerances(), n / 4, nullptr, nullptr, nullptr, 0, 0, 0),
      mx::rank_analysis(a, &kit, nullptr, nullptr, nullptr, 0, 0, 0));
}

// A sparse matrix with a strong diagonal: its values lie between about 2 and 8, far above every
// tolerance, so the counted decision has a clear spectrum to work on.
mx::matrix well_conditioned(int rows, int cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> near(-3, 3);
  mx::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    const int centre = std::min(cols - 1, static_cast<int>(static_cast<long>(i) * cols / rows));
    a(i, centre) = 5.0 + u(rng);
    for (int k = 0; k < 3; ++k) a(i, std::clamp(centre + near(rng), 0, cols - 1)) += u(rng);
  }
  return a;
}

// Where the counts decide, they decide as the dense analysis does: gaps hard and soft placed in a
// clear spectrum, padded shapes, and every mode; a matrix with dependent rows is left to the full
// spectrum.
TEST_F(JacobianRankTest, CountedDecisionEqualsTheDenseOneWhereItDecides) {
  std::vector<Named> cases;
  cases.push_back({"clear spectrum", well_conditioned(200, 200, 21)});
  {
    mx::matrix a = well_conditioned(200, 200, 22);
    isolate(a, 50, 1e-4);  // far below the rest: a hard gap
    cases.push_back({"hard gap", a});
  }
  {
    mx::matrix a = well_conditioned(200, 200, 23);
    isolate(a, 70, 0.3);  // a soft gap only
    cases.push_back({"soft gap", a});
  }
  {
    mx::matrix a = well_conditioned(200, 200, 24);
    isolate(a, 10, 0.02);
    isolate(a, 90, 0.3);  // two soft gaps: the upper one is recorded
    cases.push_back({"two soft gaps", a});
  }
  {
    mx::matrix a = well_conditioned(200, 200, 25);
    isolate(a, 10, 1e-4);
    isolate(a, 90, 0.5);  // a hard gap under a soft one
    cases.push_back({"hard and soft gaps", a});
  }
  cases.push_back({"fewer equations", well_conditioned(170, 200, 26)});
  cases.push_back({"more equations", well_conditioned(200, 170, 27)});
  for (const Named& m : cases) {
    const mx::sparse_col<double> sparse(m.a);
    for (const Settings& s : kSettings) {
      if (s.mode == 2 || s.use_gap != 0) continue;  // no gap thresholds to count against; marks only
      SCOPED_TRACE(::testing::Message() << m.name << " strict " << s.strict << " mode " << s.mode);
      double dense_ratio = -1.0, ratio = -1.0;
      int dense_gap = 7, gap = 7;
      const int dense = mx::rank_analysis(m.a, &kit, nullptr, &dense_ratio, &dense_gap, s.strict, 0, s.mode);
      const int counted = mx::counted_rank_analysis(sparse, tolerances(), kWideOpen, &ratio, &gap, s.strict, s.mode);
      ASSERT_GE(counted, 0) << "a clear spectrum is decided by its counts";
      EXPECT_EQ(counted, dense);
      EXPECT_EQ(gap, dense_gap);
      EXPECT_NEAR(ratio, dense_ratio, 1e-9 * dense_ratio);
    }
  }
  // The cases above reach each branch of the walk: a hard gap lowers the rank, a soft one records
  // an offset, and a hard gap drops the offset of a soft gap below it.
  int gap = 0;
  EXPECT_EQ(mx::counted_rank_analysis(mx::sparse_col<double>(cases[1].a), tolerances(), kWideOpen, nullptr, &gap, 0, 0),
            199);
  mx::counted_rank_analysis(mx::sparse_col<double>(cases[3].a), tolerances(), kWideOpen, nullptr, &gap, 0, 0);
  EXPECT_LT(gap, 0);
  EXPECT_EQ(mx::counted_rank_analysis(mx::sparse_col<double>(cases[4].a), tolerances(), kWideOpen, nullptr, &gap, 0, 0),
            199);
  EXPECT_LT(gap, 0) << "the soft gap lies above the hard one";

  mx::matrix dependent = well_conditioned(200, 200, 28);
  for (int j = 0; j < 200; ++j) dependent(40, j) = dependent(7, j) + 0.5 * dependent(90, j);
  double ratio = 5.0;
  EXPECT_EQ(mx::counted_rank_analysis(mx::sparse_col<double>(dependent), tolerances(), kWideOpen, &ratio, &gap, 0, 0),
            -1);
  EXPECT_EQ(ratio, 5.0) << "outputs are left alone when the counts do not decide";
  EXPECT_EQ(mx::sparse_rank_analysis(mx::sparse_col<double>(dependent), tolerances(), kWideOpen, nullptr, nullptr,
                                     nullptr, 0, 0, 0),
            mx::rank_analysis(dependent, &kit, nullptr, nullptr, nullptr, 0, 0, 0));
}

TEST_F(JacobianRankTest, UndecidedCasesLeaveTheDenseAnalysisToTheCaller) {
  mx::matrix wide_band(120, 120);  // every entry set: no narrow band exists
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 120; ++i)
    for (int j = 0; j < 120; ++j) wide_band(i, j) = u(rng);
  double ratio = 3.0;
  EXPECT_EQ(
      mx::sparse_rank_analysis(mx::sparse_col<double>(wide_band), tolerances(), 5, nullptr, &ratio, nullptr, 0, 0, 0),
      -1);
  mx::matrix bad = random_sparse(120, 120, 3, 13);
  bad(4, 4) = std::nan("");
  EXPECT_EQ(mx::sparse_rank_analysis(mx::sparse_col<double>(bad), tolerances(), kWideOpen, nullptr, nullptr, nullptr, 0,
                                     0, 0),
            -1);
  EXPECT_EQ(zrv2_jacobian_rank_analysis(bad, &kit, nullptr, nullptr, nullptr, 0, 0, 0),
            mx::rank_analysis(bad, &kit, nullptr, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(zrv2_jacobian_rank_analysis(wide_band, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 0);
}

// ---- Jacobians of real subdiagrams ----

// The walk that gathers the chain: along its coincidences (a path through the points and lines),
// leaving the fixed start point as a reference.
int along_the_chain(ZRV2_d_node* d) {
  if (d->kind != COINCIDENT) return 0;
  for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
    if (end == nullptr || end->fixity == kFixityFixed) return 0;
  return 1;
}

class SubdiagramJacobianRankTest : public ::testing::Test {
 protected:
  SubdiagramJacobianRankTest() { app.register_with(system); }
  ~SubdiagramJacobianRankTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_model_statistics* counts() { return &dimension_system.counts; }

  ZRV2_g_node* loaded(void* pointer, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, counts(), ctx(), 0, 0, 0, 0);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->status = UNRESOLVED;
    if (fixed) g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* constrain(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value = 0.0) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }

  // The chain of the drag benchmark, drawn a little off its solution: from a fixed point, n
  // segments (a line through two points) held by their lengths and, with angles, by the turn from
  // the segment before; the first segment parallel to a fixed axis. Answers the first free point.
  ZRV2_g_node* chain(int n, bool angles) {
    ZRV2_g_node* const axis = loaded(app.add_line(0.0, 0.0, 1.0, 0.0), kGKindLine, true);
    ZRV2_g_node* previous = loaded(app.add_point(0.0, 0.0), kGKindPoint, true);
    ZRV2_g_node* previous_line = nullptr;
    ZRV2_g_node* first = nullptr;
    double x = 0.0, y = 0.0, heading = 0.0, previous_heading = 0.0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) heading += 0.35 * std::sin(0.7 * i) + 0.1;
      const double length = 10.0 + 3.0 * std::sin(1.3 * i);
      const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
      ZRV2_g_node* const p =
          loaded(app.add_point(nx + 0.2 * std::sin(1.7 * i), ny + 0.2 * std::cos(2.3 * i)), kGKindPoint, false);
      ZRV2_g_node* const s = loaded(app.add_line(x, y, nx - x, ny - y), kGKindLine, false);
      if (first == nullptr) first = p;
      constrain(previous, s, COINCIDENT);
      constrain(p, s, COINCIDENT);
      constrain(previous, p, DISTANCE, length);
      if (i == 0) constrain(s, axis, PARALLEL);
      else if (angles) constrain(previous_line, s, ANGLE, std::fmod(heading - previous_heading + 2.0 * kPi, kPi));
      previous = p;
      previous_line = s;
      previous_heading = heading;
      x = nx;
      y = ny;
    }
    return first;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
  static constexpr double kPi = 3.14159265358979323846;
};

TEST_F(SubdiagramJacobianRankTest, RankTestOfLongChainsEqualsTheDenseAnalysis) {
  struct Case {
    const char* name;
    bool angles;
  };
  const Case cases[] = {{"well-defined", true}, {"lengths only", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const seed = chain(30, c.angles);
    auto sub = std::make_unique<ZRV2_local_subdiagram>(seed, along_the_chain, ctx(), counts());
    sub->collect_nodes();
    sub->remove_inactive_nodes(0);
    sub->compute_size();
    ZRV2_stack<ZRV2_g_node> altered;
    int frozen = 0;
    ASSERT_NE(sub->process_for_compute(0, &frozen, altered, 0), 0);
    sub->update_matrix_size();
    const int n = sub->matrix_size;
    ASSERT_GE(n, 100) << "large enough for the band analysis";
    mx::matrix jacobian(n, n);
    mx::vector scales(sub->variable_count);
    sub->form_jacobian(jacobian, scales);
    for (int strict = 0; strict <= 1; ++strict)
      for (int mode = 0; mode <= 1; ++mode) {
        double dense_ratio = 0.0, ratio = 0.0;
        int dense_gap = 0, gap = 0;
        const int dense = mx::rank_analysis(jacobian, ctx(), nullptr, &dense_ratio, &dense_gap, strict, 0, mode);
        EXPECT_EQ(sub->rank_test(nullptr, &ratio, &gap, strict, mode), dense);
        EXPECT_EQ(gap, dense_gap);
        EXPECT_NEAR(ratio, dense_ratio, 1e-9 * dense_ratio);
      }
    std::vector<int> dense_marks(static_cast<std::size_t>(n)), marks(static_cast<std::size_t>(n));
    const int dense = mx::rank_analysis(jacobian, ctx(), dense_marks.data(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(sub->rank_test(marks.data(), nullptr, nullptr, 0, 0), dense);
    EXPECT_EQ(marks, dense_marks);
    if (c.angles) {
      EXPECT_EQ(dense, n) << "a well-defined chain has full rank";
    } else {
      EXPECT_LT(sub->equation_count, sub->variable_count);
      EXPECT_LT(dense, n);
    }
    // Its spectrum is clear enough for the counts, which decide as the dense analysis does.
    for (int strict = 0; strict <= 1; ++strict) {
      double dense_ratio = 0.0, ratio = 0.0;
      int dense_gap = 0, gap = 0;
      const int dense = mx::rank_analysis(jacobian, ctx(), nullptr, &dense_ratio, &dense_gap, strict, 0, 0);
      EXPECT_EQ(mx::counted_rank_analysis(mx::sparse_col<double>(jacobian),
                                          {ctx()->relative_tolerance, ctx()->angular_resolution}, n / 4, &ratio, &gap,
                                          strict, 0),
                dense);
      EXPECT_EQ(gap, dense_gap);
      EXPECT_NEAR(ratio, dense_ratio, 1e-9 * dense_ratio);
    }
    // The Jacobian of a chain gathers into a narrow band: it is decided without the dense analysis.
    EXPECT_GE(mx::sparse_rank_analysis(mx::sparse_col<double>(jacobian),
                                       {ctx()->relative_tolerance, ctx()->angular_resolution}, n / 4, nullptr, nullptr,
                                       nullptr, 0, 0, 0),
              0);
    sub->delete_rows();
    sub.reset();
  }
}

}  // namespace

// ---- Jacobians formed sparsely ----

namespace {

// A row written against the dense entry point only: one entry of 1 at equation 0, column 0.
class DenseOnlyRow : public ZRV2_matrix_row {
 public:
  DenseOnlyRow(ZRV2_node_list* list, std::uint32_t* pool) : ZRV2_matrix_row(nullptr, 0, list, pool, 1) {}
  void add_jacobian(zrv2_matrix& j, zrv2_vector&) override { zrv2_add_jacobian_entry(j, equation_index(0), 0, 1.0); }
};

// A row that overrides neither entry point.
class SilentRow : public ZRV2_matrix_row {
 public:
  SilentRow(ZRV2_node_list* list, std::uint32_t* pool) : ZRV2_matrix_row(nullptr, 0, list, pool, 1) {}
};

}  // namespace

class SparseJacobianFormingTest : public SubdiagramJacobianRankTest {
 protected:
  std::unique_ptr<ZRV2_local_subdiagram> prepared(int segments, bool angles) {
    ZRV2_g_node* const seed = chain(segments, angles);
    auto sub = std::make_unique<ZRV2_local_subdiagram>(seed, along_the_chain, ctx(), counts());
    sub->collect_nodes();
    sub->remove_inactive_nodes(0);
    sub->compute_size();
    ZRV2_stack<ZRV2_g_node> altered;
    int frozen = 0;
    EXPECT_NE(sub->process_for_compute(0, &frozen, altered, 0), 0);
    sub->update_matrix_size();
    return sub;
  }
  static void expect_same(const mx::matrix& a, const mx::matrix& b) {
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.cols(), b.cols());
    for (int j = 0; j < a.cols(); ++j)
      for (int i = 0; i < a.rows(); ++i) ASSERT_EQ(a(i, j), b(i, j)) << i << ", " << j;
  }
};

// On the Jacobians of real chains (square and wide): the sparse form holds exactly the dense
// entries and column scales, and its solve and rank decision give what the dense ones give.
TEST_F(SparseJacobianFormingTest, SparseFormSolveAndRankEqualTheDenseOnes) {
  struct Case {
    const char* name;
    bool angles;
  };
  const Case cases[] = {{"well-defined", true}, {"lengths only", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sub = prepared(50, c.angles);
    const int n = sub->matrix_size;
    ASSERT_GE(n, zrv2_formed_jacobian::kSparseSize);
    ASSERT_TRUE(zrv2_formed_jacobian::uses_sparse(ctx(), n));
    mx::matrix dense(n, n);
    mx::vector dense_scales(sub->variable_count);
    sub->form_jacobian(dense, dense_scales);

    zrv2_sparse_jacobian lists;
    mx::vector scales(sub->variable_count);
    sub->form_jacobian(lists.prepare(n, n), scales);
    ASSERT_TRUE(lists.complete());
    mx::matrix back;
    lists.to_dense(n, n, back);
    expect_same(back, dense);
    for (int k = 0; k < sub->variable_count; ++k) EXPECT_EQ(scales[k], dense_scales[k]) << k;
    // A second fill into the same lists (as the next iteration does) gives the same entries.
    sub->form_jacobian(lists.prepare(n, n), scales);
    lists.to_dense(n, n, back);
    expect_same(back, dense);

    zrv2_formed_jacobian formed;
    formed.form(*sub, scales);
    EXPECT_TRUE(formed.is_sparse());
    const int m = sub->equation_count, v = sub->variable_count;
    mx::vector b(m);
    for (int i = 0; i < m; ++i) b[i] = std::sin(0.37 * i) + 0.5;
    mx::vector x, expected;
    ASSERT_TRUE(formed.solve(m, v, b, x, ctx()));
    mx::matrix block(m, v);
    for (int j = 0; j < v; ++j)
      for (int i = 0; i < m; ++i) block(i, j) = dense(i, j);
    ASSERT_TRUE(block.solve_general_dense(b, expected, nullptr, nullptr, kWideOpen));
    double largest = 0.0;
    for (int k = 0; k < v; ++k) largest = std::max(largest, std::fabs(expected[k]));
    for (int k = 0; k < v; ++k) EXPECT_NEAR(x[k], expected[k], 1e-9 * std::max(1.0, largest)) << k;
    // The next solve of the same Jacobian (the next Newton step) takes the column order kept by the
    // first and gives the same step; a smaller leading block, another pattern, is ordered afresh and
    // solved as a new formed Jacobian solves it, and so is the whole block after it.
    mx::vector again;
    ASSERT_TRUE(formed.solve(m, v, b, again, ctx()));
    for (int k = 0; k < v; ++k) ASSERT_EQ(again[k], x[k]) << k;
    for (int rows : {m - 1, m}) {
      SCOPED_TRACE(testing::Message() << rows << " equations");
      zrv2_formed_jacobian fresh;
      fresh.form(*sub, scales);
      mx::vector through_kept, through_fresh;
      const bool solved = formed.solve(rows, v, b, through_kept, ctx());
      ASSERT_EQ(solved, fresh.solve(rows, v, b, through_fresh, ctx()));
      ASSERT_TRUE(solved);
      for (int k = 0; k < v; ++k) ASSERT_EQ(through_kept[k], through_fresh[k]) << k;
    }

    std::vector<int> marks(static_cast<std::size_t>(n)), dense_marks(static_cast<std::size_t>(n));
    int gap = 0, dense_gap = 0;
    EXPECT_EQ(formed.rank_analysis(ctx(), marks.data(), nullptr, &gap, 0, 0, 0),
              mx::rank_analysis(dense, ctx(), dense_marks.data(), nullptr, &dense_gap, 0, 0, 0));
    EXPECT_EQ(marks, dense_marks);
    EXPECT_EQ(gap, dense_gap);
    // The dense matrix a fall-back asks for is the dense Jacobian.
    expect_same(formed.dense(), dense);
    sub->delete_rows();
  }
}

// A row class that writes only through the dense entry point still takes part: a sparse sink that
// meets it is marked incomplete and the Jacobian is formed densely, its entry included. A row that
// overrides neither entry point writes nothing (and does not call itself back).
TEST_F(SparseJacobianFormingTest, RowsWrittenForDenseMatricesSendTheGroupBackToTheDenseForm) {
  auto sub = prepared(50, true);
  const int n = sub->matrix_size;
  mx::matrix plain(n, n);
  mx::vector scales(sub->variable_count);
  sub->form_jacobian(plain, scales);

  zrv2_formed_jacobian formed;
  formed.form(*sub, scales);
  EXPECT_TRUE(formed.is_sparse());

  // The base class cannot tell a silent row from one written for matrices: dense, and no entry.
  auto* const silent = new SilentRow(&sub->rows, &ctx()->flag_pool);
  formed.form(*sub, scales);
  EXPECT_FALSE(formed.is_sparse());
  expect_same(formed.dense(), plain);
  silent->erase();

  new DenseOnlyRow(&sub->rows, &ctx()->flag_pool);
  zrv2_sparse_jacobian lists;
  sub->form_jacobian(lists.prepare(n, n), scales);
  EXPECT_FALSE(lists.complete());
  formed.form(*sub, scales);
  EXPECT_FALSE(formed.is_sparse());
  mx::matrix expected(plain);
  expected(0, 0) += 1.0;
  expect_same(formed.dense(), expected);
  sub->delete_rows();
}

// Writes through a sparse sink: sums, overwrites, reads and the shape's bounds, as on a matrix.
TEST(JacobianSinkTest, SparseSinkWritesAsTheDenseMatrix) {
  mx::matrix dense(4, 3);
  zrv2_sparse_jacobian lists;
  const zrv2_jacobian_sink sparse = lists.prepare(4, 3);
  for (const zrv2_jacobian_sink& sink : {zrv2_jacobian_sink(dense), sparse}) {
    sink.add(1, 2, 2.5);
    sink.add(1, 2, 0.5);
    sink.add(3, 0, -1.0);
    sink.set(3, 0, 4.0);
    sink.set(0, 1, 0.0);  // nothing there: nothing made
    sink.add(4, 0, 9.0);  // outside: dropped
    sink.add(0, 3, 9.0);
    sink.add(-1, 0, 9.0);
    EXPECT_EQ(sink.at(1, 2), 3.0);
    EXPECT_EQ(sink.at(3, 0), 4.0);
    EXPECT_EQ(sink.at(2, 2), 0.0);
    EXPECT_EQ(sink.at(7, 7), 0.0);
  }
  mx::matrix back;
  lists.to_dense(4, 3, back);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back(i, j), dense(i, j)) << i << ", " << j;
  const mx::sparse_col<double>& columns = lists.compress(4, 3);
  EXPECT_EQ(columns.nnz(), 2);
  // The leading block leaves out later rows and columns.
  EXPECT_EQ(lists.compress(2, 3).nnz(), 1);
  EXPECT_EQ(lists.compress(4, 2).nnz(), 1);
}

// The solve of a system held only by columns equals the dense solve, square and wide.
TEST(SparseSystemSolveTest, EqualsTheDenseSolveOnRandomSparseSystems) {
  struct Case {
    int rows, cols, per_row;
    unsigned seed;
  };
  const Case cases[] = {{150, 150, 3, 1u}, {200, 200, 4, 2u}, {140, 180, 3, 3u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    mx::matrix a = random_sparse(c.rows, c.cols, c.per_row, c.seed);
    for (int i = 0; i < std::min(c.rows, c.cols); ++i) a(i, i) += 4.0;  // keeps it regular
    mx::vector b(c.rows);
    for (int i = 0; i < c.rows; ++i) b[i] = std::cos(0.21 * i);
    mx::vector x, expected;
    ASSERT_TRUE(mx::solve_sparse_system(mx::sparse_col<double>(a), b, x));
    ASSERT_TRUE(a.solve_general_dense(b, expected, nullptr, nullptr, kWideOpen));
    for (int k = 0; k < c.cols; ++k) EXPECT_NEAR(x[k], expected[k], 1e-9 * std::max(1.0, std::fabs(expected[k])));
  }
  // Bad input: a short right side, a NaN, a tall system.
  mx::matrix a = random_sparse(130, 130, 3, 4u);
  mx::vector x, short_b(10), b(130);
  EXPECT_FALSE(mx::solve_sparse_system(mx::sparse_col<double>(a), short_b, x));
  a(5, 5) = std::nan("");
  EXPECT_FALSE(mx::solve_sparse_system(mx::sparse_col<double>(a), b, x));
  EXPECT_FALSE(mx::solve_sparse_system(mx::sparse_col<double>(random_sparse(140, 130, 3, 5u)), mx::vector(140), x));
}
