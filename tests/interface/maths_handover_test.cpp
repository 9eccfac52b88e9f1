/*
 * Registers real LAPACK routines behind counting wrappers and checks which of them a linear system
 * or a singular value decomposition reaches, and that the numbers that come back are right. Set-up
 * skips a test if the library or one of its routines cannot be found; otherwise it clears the
 * counters and registers the table on a new dimension system. The wrappers are plain functions
 * without a user pointer, so the counters are globals and the loaded library is a single shared
 * object.
 */
#include "interface/maths_handover.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "foundation/linalg/random_generator.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

// The dimension system lives inside the member buffer, so memory has to be declared before h. Do
// not copy this object: both copies would delete the same system.
struct System {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  ~System() { ZRV_delete_dimension_system(h); }
  ZRV2_manager_globals* context() const { return h->manager->context; }
};

// The system LAPACK, counted: each routine is reached through a recording trampoline.
struct Lapack {
  void* library = nullptr;
  ZRV_dgesv_function dgesv = nullptr;
  ZRV_dgesdd_function dgesdd = nullptr;
  ZRV_dgels_function dgels = nullptr;
  Lapack() {
    // RTLD_NOW makes an unresolved symbol fail here, leaving the library null, instead of in the
    // middle of a solve; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    library = dlopen("liblapack.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    dgesv = reinterpret_cast<ZRV_dgesv_function>(dlsym(library, "dgesv_"));
    dgesdd = reinterpret_cast<ZRV_dgesdd_function>(dlsym(library, "dgesdd_"));
    dgels = reinterpret_cast<ZRV_dgels_function>(dlsym(library, "dgels_"));
  }
  ~Lapack() {
    if (library) dlclose(library);
  }
  // Also false when the library did not load, since the pointers then keep their null values.
  bool ok() const { return dgesv && dgesdd && dgels; }
};

// Loaded on first use and kept until the program exits, so the routine pointers stay valid for
// every test.
Lapack& lapack() {
  static Lapack l;
  return l;
}
int g_dgesv_calls = 0, g_dgels_calls = 0, g_dgesdd_calls = 0;
void count_dgesv(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info) {
  ++g_dgesv_calls;
  lapack().dgesv(n, nrhs, a, lda, ipiv, b, ldb, info);
}
// A LAPACK workspace query passes through here like a solve and is counted too, so one solve can
// raise this count by more than one.
void count_dgels(char* t, int* m, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb, double* w, int* lw,
                 int* info) {
  ++g_dgels_calls;
  lapack().dgels(t, m, n, nrhs, a, lda, b, ldb, w, lw, info);
}
void count_dgesdd(char* j, int* m, int* n, double* a, int* lda, double* s, double* u, int* ldu, double* vt, int* ldvt,
                  double* w, int* lw, int* iw, int* info) {
  ++g_dgesdd_calls;
  lapack().dgesdd(j, m, n, a, lda, s, u, ldu, vt, ldvt, w, lw, iw, info);
}
void version(ZRV_maths_version* v) { *v = {3, 11, 0, {"lapack", nullptr, nullptr, nullptr}}; }

// A well-conditioned random system (diagonally dominant where square).
void fill(mx::matrix& a, mx::vector& b, int seed) {
  ZRV2_random_generator r(static_cast<std::uint32_t>(seed));
  // The loop order fixes which draw lands in which entry. With draws in [0, 1) and 200 columns, a
  // diagonal entry is at least 199.5 while the rest of its row sums to at most 99.5 in size.
  for (int j = 0; j < a.cols(); ++j)
    for (int i = 0; i < a.rows(); ++i) a(i, j) = r.next_double() - 0.5 + (i == j ? a.cols() : 0.0);
  for (int i = 0; i < b.size(); ++i) b[i] = r.next_double() - 0.5;
}

// Largest |A x + b| (the linear algebra solves A x = -b).
double residual(const mx::matrix& a, const mx::vector& b, const mx::vector& x) {
  double worst = 0.0;
  for (int i = 0; i < a.rows(); ++i) {
    // Starts from b, so a solution brings the sum to zero. The check runs after the solve and
    // relies on a and b being unchanged by it.
    double s = b[i];
    for (int j = 0; j < a.cols(); ++j) s += a(i, j) * x[j];
    worst = std::fmax(worst, std::fabs(s));
  }
  return worst;
}

class MathsHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lapack().ok()) GTEST_SKIP() << "liblapack.so.3 not available";
    g_dgesv_calls = g_dgels_calls = g_dgesdd_calls = 0;
    // The order is the table's own: dgels, dgesdd, dgesv, version.
    table = {count_dgels, count_dgesdd, count_dgesv, version};
    ASSERT_EQ(ZRV_register_maths_frustum_functions(sys.h, &table), 1);
  }
  System sys;
  ZRV_maths_frustum_function_table table{};
};

TEST_F(MathsHandoverTest, SizeDecidesWhoSolves) {
  struct Case {
    int rows, cols;
    int dgesv, dgels;
    bool ok;
  } cases[] = {
      {100, 100, 0, 0, true},   // min 100 is not above the cut-off: the solver itself
      {200, 200, 1, 0, true},   // square above the cut-off: dgesv (through the sparse path)
      {150, 300, 0, 1, true},   // fewer rows than columns: dgels
      {300, 150, 0, 0, false},  // more rows than columns: refused, no fallback
  };
  sys.context()->reset_statistics();  // statistics take updates only inside a solving operation
  for (const Case& c : cases) {
    g_dgesv_calls = g_dgels_calls = 0;
    // Cleared for each case, so that a 1 can only come from the solve below.
    sys.context()->set_statistic(18, 0.0);
    mx::matrix a(c.rows, c.cols);
    mx::vector b(c.rows), x(c.cols);
    fill(a, b, c.rows + c.cols);
    EXPECT_EQ(ZRV_solve_general_linear(a, b, x, sys.context()), c.ok) << c.rows << "x" << c.cols;
    EXPECT_EQ(g_dgesv_calls, c.dgesv) << c.rows << "x" << c.cols;
    EXPECT_GE(g_dgels_calls, c.dgels) << c.rows << "x" << c.cols;
    if (c.dgels == 0) {
      EXPECT_EQ(g_dgels_calls, 0);
    }
    // True for the refused 300 x 150 as well: the statistic reads 1 there although no routine is
    // called. 100 x 100 shows that the limit itself is not above the cut-off.
    const bool handed_over = c.rows > 100 && c.cols > 100;
    EXPECT_EQ(sys.context()->statistic(18), handed_over ? 1.0 : 0.0) << c.rows << "x" << c.cols;
    if (c.ok) {
      EXPECT_LT(residual(a, b, x), 1e-9) << c.rows << "x" << c.cols;
    }
  }
}

TEST_F(MathsHandoverTest, CutOffZeroHandsEverySystemOver) {
  // Even a 3 x 3 system is now above the cut-off and goes to dgesv. The setting ends with this
  // test's own dimension system.
  sys.context()->set_lapack_cutoff(0);
  mx::matrix a(3, 3);
  mx::vector b(3), x(3);
  fill(a, b, 7);
  EXPECT_TRUE(ZRV_solve_general_linear(a, b, x, sys.context()));
  EXPECT_EQ(g_dgesv_calls, 1);
  EXPECT_LT(residual(a, b, x), 1e-12);
}

TEST_F(MathsHandoverTest, SvdGoesToDgesddAboveTheCutOff) {
  mx::matrix a(120, 110);
  mx::vector b(120), s(110);
  fill(a, b, 3);
  // Passed as 1 x 1 and read below up to column 109, so the decomposition has to resize both.
  mx::matrix u(1, 1), v(1, 1);
  EXPECT_TRUE(ZRV_form_nr_svd(a, s, &u, &v, sys.context()));
  EXPECT_GE(g_dgesdd_calls, 1);
  // A = U diag(s) V^T, checked on one entry.
  double a00 = 0.0;
  for (int k = 0; k < 110; ++k) a00 += u(0, k) * s[k] * v(0, k);
  EXPECT_NEAR(a00, a(0, 0), 1e-9);
}

TEST_F(MathsHandoverTest, RegistrationNeedsAllThreeOrNone) {
  EXPECT_EQ(sys.context()->maths_version.major, 3);
  EXPECT_STREQ(sys.context()->maths_version.text[0], "lapack");
  ZRV_maths_frustum_function_table only_dgesv{nullptr, nullptr, count_dgesv, nullptr};
  EXPECT_EQ(ZRV_register_maths_frustum_functions(sys.h, &only_dgesv), 0);
  ZRV_maths_frustum_function_table out{};
  ZRV_enquire_maths_frustum_functions(sys.h, &out);
  EXPECT_EQ(out.dgels, &count_dgels);  // the previous table stays
  mx::matrix a(200, 200);
  mx::vector b(200), x(200);
  fill(a, b, 11);
  // The refused registration must leave the old table working, not just readable: the solve still
  // reaches the counted dgesv.
  EXPECT_TRUE(ZRV_solve_general_linear(a, b, x, sys.context()));
  EXPECT_EQ(g_dgesv_calls, 1);

  // An empty table is accepted and removes the routines; the version falls back to -1 with null
  // texts.
  ZRV_maths_frustum_function_table none{};
  EXPECT_EQ(ZRV_register_maths_frustum_functions(sys.h, &none), 1);
  EXPECT_EQ(sys.context()->maths_version.major, -1);
  EXPECT_EQ(sys.context()->maths_version.text[0], nullptr);
  EXPECT_EQ(ZRV_register_maths_frustum_functions(nullptr, &none), 0);
  EXPECT_EQ(ZRV_register_maths_frustum_functions(sys.h, nullptr), 0);
}

TEST_F(MathsHandoverTest, MathsLinesOnlyWithTheMathsSwitch) {
  zrv_test::JournalCapture journal;
  journal.attach(sys.h);
  mx::matrix a(200, 200);
  mx::vector b(200), x(200);
  fill(a, b, 5);
  // Drops whatever attaching the journal wrote, so the empty text below speaks for the solve
  // alone.
  journal.clear();
  ASSERT_TRUE(ZRV_solve_general_linear(a, b, x, sys.context()));
  EXPECT_EQ(journal.text(), "");
  sys.context()->journal_maths = 1;
  ASSERT_TRUE(ZRV_solve_general_linear(a, b, x, sys.context()));
  EXPECT_NE(journal.text().find("ZRV_solve_general_linear ( 200 200 ["), std::string::npos);
}

}  // namespace
