#pragma once
// The general solve of a large system held by columns, A x = -b: what matrix::solve_general_sparse
// does after its copy into compressed columns, for callers that form the system sparsely and never
// hold it densely. Square systems go to the sparse LU (with the dense LU as the fall-back when it
// loses accuracy, formed from the sparse matrix only then); wide systems get their minimum-norm
// solution through the sparse normal equations. False when singular, for a tall or empty system,
// a short b, or a value that is not finite.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

class sparse_column_order_cache;

// `dense` (optional) is the same system held densely, used by the fall-back instead of a new copy.
// `orders` (optional) keeps the fill-reducing order for the next system of the same pattern (the
// Newton steps of one solve); the solution is the same with or without it.
bool solve_sparse_system(const sparse_col<double>& a, const vector& b, vector& x, const matrix* dense = nullptr,
                         sparse_column_order_cache* orders = nullptr);

}  // namespace Tarnis::zrv2::matrix::v1
