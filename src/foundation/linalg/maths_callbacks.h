#pragma once
// The application's maths routines (zrv/zrv_maths.h) as the linear algebra uses them: the
// completeness test of the table and the hand-over of one solve or decomposition to dgesv, dgels or
// dgesdd. The routines always receive private copies, so the caller's data is never overwritten,
// and the outputs are written only after the routine reported success in every call.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "zrv/zrv_maths.h"

namespace Tarnis::zrv2::matrix::v1 {

// Size cut-off used when the stored one is negative.
constexpr int default_maths_cutoff = 100;

// True when the table is given and its dgels, dgesdd and dgesv slots are all registered.
bool maths_table_complete(const ZRV_maths_frustum_function_table* table);

// Copies dgels, dgesdd and dgesv to the out pointers that are given; nothing for a missing table.
void maths_functions(const ZRV_maths_frustum_function_table* table, ZRV_dgels_function* dgels,
                     ZRV_dgesdd_function* dgesdd, ZRV_dgesv_function* dgesv);

// The cut-off in force: the stored one, or 100 when it is negative.
inline int effective_maths_cutoff(int cutoff) { return cutoff < 0 ? default_maths_cutoff : cutoff; }

// Square a (n x n): x (resized to n) receives the solution of A x = -b on INFO = 0.
bool hand_over_dgesv(ZRV_dgesv_function dgesv, const matrix& a, const vector& b, vector& x);

// a with fewer rows than columns: x (resized to cols) receives the minimum-norm solution of
// A x = -b when the workspace query and the solve both give INFO = 0.
bool hand_over_dgels(ZRV_dgels_function dgels, const matrix& a, const vector& b, vector& x);

// Singular values of a into w (min(rows, cols) values; w grown when short), U (rows x rows) and
// V (cols x cols, the transpose of the routine's VT) when given.
bool hand_over_dgesdd(ZRV_dgesdd_function dgesdd, const matrix& a, vector& w, matrix* u, matrix* v);

}  // namespace Tarnis::zrv2::matrix::v1
