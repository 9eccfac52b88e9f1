// Real Newton systems through the sparse solve: a drag of the last corner of a long chain held by
// lengths and angles goes to the numerical solver; with the maths cut-off below its size every
// square system the solver forms reaches the registered routines, which record it before the system
// LAPACK solves it. Each recorded Jacobian is then solved by the sparse path and by the dense LU,
// which must agree; and the chain, solved by the library's own routines (the sparse path), meets
// its constraints as the test measures them.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"
#include "zrv/zrv_maths.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

constexpr double kPi = 3.14159265358979323846;

struct Lapack {
  ZRV_dgesv_function dgesv = nullptr;
  ZRV_dgesdd_function dgesdd = nullptr;
  ZRV_dgels_function dgels = nullptr;
  Lapack() {
    void* library = dlopen("liblapack.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;  // stays loaded for the process
    dgesv = reinterpret_cast<ZRV_dgesv_function>(dlsym(library, "dgesv_"));
    dgesdd = reinterpret_cast<ZRV_dgesdd_function>(dlsym(library, "dgesdd_"));
    dgels = reinterpret_cast<ZRV_dgels_function>(dlsym(library, "dgels_"));
  }
  bool ok() const { return dgesv && dgesdd && dgels; }
};

Lapack& lapack() {
  static Lapack l;
  return l;
}

struct Recorded {
  mx::matrix a;
  mx::vector b;
};
std::vector<Recorded>& recorded() {
  static std::vector<Recorded> r;
  return r;
}

void recording_dgesv(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info) {
  Recorded r{mx::matrix(*n, *n), mx::vector(*n)};
  for (int j = 0; j < *n; ++j)
    for (int i = 0; i < *n; ++i) r.a(i, j) = a[i + j * *lda];
  for (int i = 0; i < *n; ++i) r.b[i] = -b[i];  // the library's systems read A x = -b
  recorded().push_back(r);
  lapack().dgesv(n, nrhs, a, lda, ipiv, b, ldb, info);
}
void forward_dgels(char* t, int* m, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb, double* w, int* lw,
                   int* info) {
  lapack().dgels(t, m, n, nrhs, a, lda, b, ldb, w, lw, info);
}
void forward_dgesdd(char* j, int* m, int* n, double* a, int* lda, double* s, double* u, int* ldu, double* vt, int* ldvt,
                    double* w, int* lw, int* iw, int* info) {
  lapack().dgesdd(j, m, n, a, lda, s, u, ldu, vt, ldvt, w, lw, iw, info);
}
void version(ZRV_maths_version* v) { *v = {3, 0, 0, {"recording", nullptr, nullptr, nullptr}}; }

// A chain of n segments from a fixed corner, the first parallel to a fixed axis: every segment a
// length, every later one an angle to the one before, every corner on its segments. Drawn on its
// solution; free corners and segments then moved a little.
struct Chain {
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<zrv_test::FakeGeometry*> corners, sides;
  std::vector<double> lengths, angles;  // angles[i]: from side i to side i + 1
  std::vector<ZRV2_g_node*> nodes, corner_nodes;

  explicit Chain(int n) {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    zrv_test::FakeGeometry* axis = app.add_line(0.0, 0.0, 1.0, 0.0);
    ZRV2_g_node* const axis_node = ZRV_add_g(h, axis);
    ZRV_fix(h, axis_node);
    nodes.push_back(axis_node);
    std::vector<double> x{0.0}, y{0.0}, heading{0.0};
    for (int i = 0; i < n; ++i) {
      if (i > 0) heading.push_back(heading.back() + 0.35 * std::sin(0.7 * i) + 0.1);
      lengths.push_back(10.0 + 3.0 * std::sin(1.3 * i));
      x.push_back(x.back() + lengths.back() * std::cos(heading.back()));
      y.push_back(y.back() + lengths.back() * std::sin(heading.back()));
      if (i > 0) angles.push_back(heading[i] - heading[i - 1] + (heading[i] < heading[i - 1] ? kPi : 0.0));
    }
    for (int i = 0; i <= n; ++i) {
      const double dx = i == 0 ? 0.0 : 0.2 * std::sin(1.7 * i), dy = i == 0 ? 0.0 : 0.2 * std::cos(2.3 * i);
      corners.push_back(app.add_point(x[i] + dx, y[i] + dy));
      corner_nodes.push_back(ZRV_add_g(h, corners.back()));
      if (i == 0) ZRV_fix(h, corner_nodes.back());
    }
    std::vector<ZRV2_g_node*> side_nodes;
    for (int i = 0; i < n; ++i) {
      const double turn = heading[i] + 0.01 * std::sin(0.9 * i);
      sides.push_back(app.add_line(x[i], y[i], std::cos(turn), std::sin(turn)));
      side_nodes.push_back(ZRV_add_g(h, sides.back()));
    }
    auto add = [&](int type, double value, zrv_test::FakeGeometry* g1, zrv_test::FakeGeometry* g2, ZRV2_g_node* n1,
                   ZRV2_g_node* n2) {
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, g1, g2), n1, n2), nullptr);
    };
    add(ZRV_PARALLEL, 0.0, sides[0], axis, side_nodes[0], axis_node);
    for (int i = 0; i < n; ++i) {
      add(ZRV_COINCIDENT, 0.0, corners[i], sides[i], corner_nodes[i], side_nodes[i]);
      add(ZRV_COINCIDENT, 0.0, corners[i + 1], sides[i], corner_nodes[i + 1], side_nodes[i]);
      add(ZRV_DISTANCE, lengths[i], corners[i], corners[i + 1], corner_nodes[i], corner_nodes[i + 1]);
      if (i > 0) add(ZRV_ANGLE, angles[i - 1], sides[i - 1], sides[i], side_nodes[i - 1], side_nodes[i]);
    }
    nodes.insert(nodes.end(), corner_nodes.begin(), corner_nodes.end());
    nodes.insert(nodes.end(), side_nodes.begin(), side_nodes.end());
  }
  ~Chain() { ZRV_delete_dimension_system(h); }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // Drags the last corner by (dx, dy), as the host entry's drag does.
  int drag_last(double dx, double dy) {
    const double matrix[9] = {1.0, 0.0, dx, 0.0, 1.0, dy, 0.0, 0.0, 0.0};
    const double* transforms[] = {matrix};
    ZRV2_g_node* dragged[] = {corner_nodes.back()};
    ZRV_reset(h, 0);
    return ZRV_move_and_evaluate(h, 1, dragged, transforms, nullptr, nullptr, ZRV_RELAXATION_SOLVE);
  }

  // Largest violation of lengths, angles and incidences, measured here.
  double worst_residual() const {
    double worst = 0.0;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const zrv_test::FakeGeometry* p = corners[i];
      const zrv_test::FakeGeometry* q = corners[i + 1];
      const zrv_test::FakeGeometry* s = sides[i];
      worst = std::max(worst, std::fabs(std::hypot(q->x - p->x, q->y - p->y) - lengths[i]));
      for (const zrv_test::FakeGeometry* c : {p, q})
        worst = std::max(worst, std::fabs(s->dx * (c->y - s->y) - s->dy * (c->x - s->x)));
      if (i > 0) {
        const zrv_test::FakeGeometry* r = sides[i - 1];
        double turn = std::atan2(r->dx * s->dy - r->dy * s->dx, r->dx * s->dx + r->dy * s->dy);
        turn = std::fmod(turn + kPi, kPi);  // lines: the angle counts modulo pi
        const double gap = std::fabs(turn - angles[i - 1]);
        worst = std::max(worst, std::min(gap, kPi - gap) * lengths[i]);
      }
    }
    return worst;
  }
};

}  // namespace

// A drag of the chain's last corner solves through the library's own routines (the sparse path for
// its large systems) and keeps every constraint, measured here.
TEST(SparseJacobianTest, ChainDragSolvedThroughTheSparsePath) {
  Chain chain(80);
  EXPECT_EQ(chain.evaluate(), ZRV_FULL_EVAL);
  EXPECT_LT(chain.worst_residual(), 1e-7);
  const double x0 = chain.corners[0]->x, y0 = chain.corners[0]->y;
  EXPECT_NE(chain.drag_last(0.05, 0.025), ZRV_M_AND_E_FAILED);
  EXPECT_LT(chain.worst_residual(), 1e-7);
  EXPECT_EQ(chain.corners[0]->x, x0);
  EXPECT_EQ(chain.corners[0]->y, y0);
}

TEST(SparseJacobianTest, RecordedJacobiansSolveAsDensely) {
  if (!lapack().ok()) GTEST_SKIP() << "no system LAPACK to hand the systems to";
  recorded().clear();
  Chain chain(80);
  const ZRV_maths_frustum_function_table table{&forward_dgels, &forward_dgesdd, &recording_dgesv, &version};
  ASSERT_EQ(ZRV_register_maths_frustum_functions(chain.h, &table), 1);
  ZRV2_set_lapack_cutoff(chain.h, 127);
  EXPECT_EQ(chain.evaluate(), ZRV_FULL_EVAL);
  // Closed form places the whole chain (each corner from the corner before and its side, both
  // anchored through the fixed start): the drag is made numerical throughout, so that it relaxes
  // the whole chain at once and hands the routines large square systems.
  ZRV2_set_all_numerical(chain.h, 1);
  chain.drag_last(0.05, 0.025);
  EXPECT_LT(chain.worst_residual(), 1e-7);
  ASSERT_FALSE(recorded().empty()) << "no square system of 128 or more reached the routines";
  for (const Recorded& r : recorded()) {
    const int n = r.a.cols();
    ASSERT_GE(n, 128);
    mx::vector sparse, dense;
    const bool sparse_ok = r.a.solve_general_sparse(r.b, sparse, 1 << 30, nullptr, nullptr);
    const bool dense_ok = r.a.solve_general_dense(r.b, dense, nullptr, nullptr, 1 << 30);
    ASSERT_EQ(sparse_ok, dense_ok);
    if (!dense_ok) continue;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(dense[i]));
    for (int i = 0; i < n; ++i) ASSERT_NEAR(sparse[i], dense[i], 1e-9 * std::max(1.0, largest)) << i;
  }
}
