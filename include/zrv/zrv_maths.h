#pragma once
/* The application's maths routines: a table of four optional functions through which large linear
   solves and singular value decompositions are handed to the application. The three solvers follow
   the LAPACK calling convention: every argument by address, characters as a pointer to one character,
   matrices column-major with their leading dimension, status in the last argument (0 = success).
   A null slot counts as not registered. C-compatible. */

#ifdef __cplusplus
extern "C" {
#endif

/* Version record filled by maths_get_version. The unset record is -1, -1, -1 and four null texts. */
typedef struct ZRV_maths_version {
  int major;
  int minor;
  int patch;
  const char* text[4];
} ZRV_maths_version;

/* Minimum-norm or least-squares solve: (TRANS, M, N, NRHS, A, LDA, B, LDB, WORK, LWORK, INFO).
   LWORK = -1 asks for the optimal workspace size in WORK[0]. */
typedef void (*ZRV_dgels_function)(char* trans, int* m, int* n, int* nrhs, double* a, int* lda, double* b, int* ldb,
                                   double* work, int* lwork, int* info);

/* Singular value decomposition: (JOBZ, M, N, A, LDA, S, U, LDU, VT, LDVT, WORK, LWORK, IWORK, INFO).
   JOBZ 'A' computes U (m x m) and VT (n x n), 'N' neither; LWORK = -1 is the workspace query. */
typedef void (*ZRV_dgesdd_function)(char* jobz, int* m, int* n, double* a, int* lda, double* s, double* u, int* ldu,
                                    double* vt, int* ldvt, double* work, int* lwork, int* iwork, int* info);

/* Square solve: (N, NRHS, A, LDA, IPIV, B, LDB, INFO); the solution replaces B. */
typedef void (*ZRV_dgesv_function)(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info);

/* Fills the version record. */
typedef void (*ZRV_maths_get_version_function)(ZRV_maths_version* version);

/* The maths table; slot order is part of the interface. */
typedef struct ZRV_maths_frustum_function_table {
  ZRV_dgels_function dgels;
  ZRV_dgesdd_function dgesdd;
  ZRV_dgesv_function dgesv;
  ZRV_maths_get_version_function maths_get_version;
} ZRV_maths_frustum_function_table;

#ifdef __cplusplus
}
#endif
