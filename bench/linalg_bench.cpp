// Own dense solve and singular value decomposition against the system LAPACK (resolved at run
// time; those cases are skipped when it is absent), and the sparse Cholesky on a large sparse
// system. Release builds only.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "foundation/linalg/band_singular_values.h"
#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_cholesky.h"
#include "foundation/linalg/sparse_col.h"
#include "zrv/zrv_maths.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

using dgesv_t = void(int*, int*, double*, int*, int*, double*, int*, int*);
using dgels_t = void(char*, int*, int*, int*, double*, int*, double*, int*, double*, int*, int*, std::size_t);
using dgesdd_t = void(char*, int*, int*, double*, int*, double*, double*, int*, double*, int*, double*, int*, int*,
                      int*, std::size_t);

dgesv_t* real_dgesv = nullptr;
dgels_t* real_dgels = nullptr;
dgesdd_t* real_dgesdd = nullptr;

bool load_lapack() {
  static const bool loaded = [] {
    void* handle = dlopen("liblapack.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    real_dgesv = reinterpret_cast<dgesv_t*>(dlsym(handle, "dgesv_"));
    real_dgels = reinterpret_cast<dgels_t*>(dlsym(handle, "dgels_"));
    real_dgesdd = reinterpret_cast<dgesdd_t*>(dlsym(handle, "dgesdd_"));
    return real_dgesv && real_dgels && real_dgesdd;
  }();
  return loaded;
}

void dgesv(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info) {
  real_dgesv(n, nrhs, a, lda, ipiv, b, ldb, info);
}
void dgels(char* t, int* m_, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb, double* work, int* lwork,
           int* info) {
  real_dgels(t, m_, n, nrhs, a, lda, b, ldb, work, lwork, info, 1);
}
void dgesdd(char* jobz, int* m_, int* n, double* a, int* lda, double* s, double* u, int* ldu, double* vt, int* ldvt,
            double* work, int* lwork, int* iwork, int* info) {
  real_dgesdd(jobz, m_, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, iwork, info, 1);
}

const ZRV_maths_frustum_function_table lapack_table{&dgels, &dgesdd, &dgesv, nullptr};

m::matrix random_matrix(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::matrix a(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a(i, j) = u(rng);
  for (int i = 0; i < n; ++i) a(i, i) += n;
  return a;
}

m::vector random_vector(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::vector v(n);
  for (int i = 0; i < n; ++i) v[i] = u(rng);
  return v;
}

// Cut-off 0 hands every size to the registered routines; a huge one keeps the own path.
constexpr int own_path = 1 << 30;
constexpr int lapack_path = 0;

void dense_solve(benchmark::State& state, bool lapack) {
  if (lapack && !load_lapack()) {
    state.SkipWithError("liblapack.so.3 absent");
    return;
  }
  int n = static_cast<int>(state.range(0));
  m::matrix a = random_matrix(n, 1);
  m::vector b = random_vector(n, 2), x(n);
  for (auto _ : state) {
    bool ok = a.solve_general_dense(b, x, nullptr, &lapack_table, lapack ? lapack_path : own_path);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(x.data());
  }
}

void svd(benchmark::State& state, bool lapack) {
  if (lapack && !load_lapack()) {
    state.SkipWithError("liblapack.so.3 absent");
    return;
  }
  int n = static_cast<int>(state.range(0));
  m::matrix a = random_matrix(n, 3);
  m::vector w(n);
  m::matrix u, v;
  for (auto _ : state) {
    bool ok = a.svd(w, &u, &v, nullptr, &lapack_table, lapack ? lapack_path : own_path);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(w.data());
  }
}

void BM_DenseSolveOwn(benchmark::State& state) { dense_solve(state, false); }
void BM_DenseSolveLapack(benchmark::State& state) { dense_solve(state, true); }
void BM_SvdOwn(benchmark::State& state) { svd(state, false); }
void BM_SvdLapack(benchmark::State& state) { svd(state, true); }

BENCHMARK(BM_DenseSolveOwn)->Arg(10)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_DenseSolveLapack)->Arg(10)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_SvdOwn)->Arg(10)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_SvdLapack)->Arg(10)->Arg(50)->Arg(100)->Arg(200);

// Sparse Cholesky of a 2D grid Laplacian (5-point stencil plus a diagonal shift): side^2 unknowns.
void BM_SparseCholeskyGrid(benchmark::State& state) {
  int side = static_cast<int>(state.range(0));
  int n = side * side;
  // Build the upper triangle column by column: rows ascend within each column.
  m::sparse_col<double> a;
  int nnz = 0;
  for (int j = 0; j < n; ++j) nnz += 1 + (j % side != 0) + (j >= side);
  a.resize(n, n, nnz);
  int p = 0;
  for (int j = 0; j < n; ++j) {
    a.col_starts()[j] = p;
    if (j >= side) {
      a.row_indices()[p] = j - side;
      a.values()[p++] = -1.0;
    }
    if (j % side != 0) {
      a.row_indices()[p] = j - 1;
      a.values()[p++] = -1.0;
    }
    a.row_indices()[p] = j;
    a.values()[p++] = 4.1;
  }
  a.col_starts()[n] = p;
  m::vector rhs = random_vector(n, 4);
  for (auto _ : state) {
    m::vector y(rhs);
    bool ok = m::cholesky_solve(a, y, false, nullptr);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(y.data());
  }
  state.counters["unknowns"] = n;
}

BENCHMARK(BM_SparseCholeskyGrid)->Arg(50)->Arg(70);

// The large general solve through the sparse row normal equations (minimum-norm, rows < cols).
void BM_SparseGeneralSolve(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0)), cols = 2 * rows;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> col(0, cols - 1);
  m::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    a(i, i) = 3.0;
    for (int k = 0; k < 4; ++k) a(i, col(rng)) += u(rng);
  }
  m::vector b = random_vector(rows, 6), x(cols);
  for (auto _ : state) {
    bool ok = a.solve_general_sparse(b, x, own_path, nullptr, nullptr);
    benchmark::DoNotOptimize(ok);
  }
}

BENCHMARK(BM_SparseGeneralSolve)->Arg(1000)->Arg(2000);

// A square system shaped like a chain's Jacobian: a band of a few entries around the diagonal and
// a few far ones, rows shuffled so the factorisation must pivot. Dense LU against the sparse LU
// that the general sparse solve uses for it.
m::matrix chain_like(int n) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> any(0, n - 1);
  m::matrix a(n, n);
  for (int j = 0; j < n; ++j) {
    a(j, j) = 2.0 + u(rng);
    if (j + 1 < n) a(j + 1, j) = u(rng);
    if (j + 2 < n) a(j + 2, j) = u(rng);
    if (j % 16 == 0) a(any(rng), j) += u(rng);
  }
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  m::matrix out(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) out(perm[i], j) = a(i, j);
  return out;
}

void square_solve(benchmark::State& state, bool sparse) {
  const int n = static_cast<int>(state.range(0));
  const m::matrix a = chain_like(n);
  m::vector b = random_vector(n, 7), x(n);
  for (auto _ : state) {
    const bool ok = sparse ? a.solve_general_sparse(b, x, own_path, nullptr, nullptr)
                           : a.solve_general_dense(b, x, nullptr, nullptr, own_path);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_SquareSolveDense(benchmark::State& state) { square_solve(state, false); }
void BM_SquareSolveSparse(benchmark::State& state) { square_solve(state, true); }

BENCHMARK(BM_SquareSolveDense)->Arg(64)->Arg(128)->Arg(256)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareSolveSparse)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The Jacobian of a chain of rigid links (three freedoms and three rows a link, each row reaching
// its link and the one before), rows shuffled: the rank test's singular values by the dense
// decomposition against those computed within the band.
m::matrix link_chain(int n) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::matrix a(n, n);
  for (int r = 0; r + 2 < n; r += 3) {
    for (int i = 0; i < 3; ++i) a(r + i, r + i) = 1.0;
    a(r, r + 2) = 10.0 * u(rng);
    a(r + 1, r + 2) = 10.0 * u(rng);
    if (r > 0) {
      a(r, r - 3) = a(r + 1, r - 2) = -1.0;
      a(r + 2, r - 1) = -1.0 + 0.01 * u(rng);
    }
  }
  for (int r = n - n % 3; r < n; ++r) a(r, r) = 1.0;
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  m::matrix out(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) out(perm[i], j) = a(i, j);
  return out;
}

void BM_ChainSingularValuesDense(benchmark::State& state) {
  const m::matrix a = link_chain(static_cast<int>(state.range(0)));
  m::vector s;
  m::matrix v;
  for (auto _ : state) benchmark::DoNotOptimize(a.svd(s, nullptr, &v, nullptr, nullptr, own_path));
}

void BM_ChainSingularValuesBand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const m::matrix a = link_chain(n);
  m::vector s;
  for (auto _ : state) {
    const m::sparse_col<double> sparse(a);
    benchmark::DoNotOptimize(m::band_singular_values(sparse, n / 4, s));
  }
}

BENCHMARK(BM_ChainSingularValuesDense)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainSingularValuesBand)->Arg(300)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

}  // namespace
