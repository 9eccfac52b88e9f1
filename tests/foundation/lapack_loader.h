#pragma once
// Test-only access to the system LAPACK, resolved at run time so that nothing links against it.
// The adapters have the maths-table signatures and pass the hidden character lengths that the
// library's own routines take; each counts its calls.

#include <dlfcn.h>

#include <cstddef>

#include "zrv/zrv_maths.h"

namespace lapack_test {

using dgesv_t = void(int*, int*, double*, int*, int*, double*, int*, int*);
using dgels_t = void(char*, int*, int*, int*, double*, int*, double*, int*, double*, int*, int*, std::size_t);
using dgesdd_t = void(char*, int*, int*, double*, int*, double*, double*, int*, double*, int*, double*, int*, int*,
                      int*, std::size_t);

struct library {
  dgesv_t* dgesv = nullptr;
  dgels_t* dgels = nullptr;
  dgesdd_t* dgesdd = nullptr;
  bool loaded() const { return dgesv && dgels && dgesdd; }
};

inline library& lapack() {
  static library lib = [] {
    library l;
    void* handle = dlopen("liblapack.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.dgesv = reinterpret_cast<dgesv_t*>(dlsym(handle, "dgesv_"));
    l.dgels = reinterpret_cast<dgels_t*>(dlsym(handle, "dgels_"));
    l.dgesdd = reinterpret_cast<dgesdd_t*>(dlsym(handle, "dgesdd_"));
    return l;  // the library stays loaded for the process
  }();
  return lib;
}

struct call_counts {
  int dgesv = 0;
  int dgels = 0;
  int dgesdd = 0;
};

inline call_counts& counts() {
  static call_counts c;
  return c;
}

inline void dgesv(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info) {
  ++counts().dgesv;
  lapack().dgesv(n, nrhs, a, lda, ipiv, b, ldb, info);
}

inline void dgels(char* trans, int* m, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb, double* work,
                  int* lwork, int* info) {
  ++counts().dgels;
  lapack().dgels(trans, m, n, nrhs, a, lda, b, ldb, work, lwork, info, 1);
}

inline void dgesdd(char* jobz, int* m, int* n, double* a, int* lda, double* s, double* u, int* ldu, double* vt,
                   int* ldvt, double* work, int* lwork, int* iwork, int* info) {
  ++counts().dgesdd;
  lapack().dgesdd(jobz, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, iwork, info, 1);
}

// The table an application would register with the system LAPACK.
inline ZRV_maths_frustum_function_table table() {
  return ZRV_maths_frustum_function_table{&dgels, &dgesdd, &dgesv, nullptr};
}

}  // namespace lapack_test

// Skips the current test when the system LAPACK is not installed.
#define REQUIRE_LAPACK()                                                          \
  do {                                                                            \
    if (!lapack_test::lapack().loaded()) GTEST_SKIP() << "liblapack.so.3 absent"; \
  } while (0)
