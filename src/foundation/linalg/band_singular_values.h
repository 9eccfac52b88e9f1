#pragma once
// Singular values of a large sparse matrix A without an n x n dense decomposition. A is taken in its
// symmetric augmented form B = [0 A; A^T 0], whose eigenvalues are +-s_i for the singular values s_i
// of A and |rows - cols| zeros. A reverse Cuthill-McKee order of B's graph gathers B into a narrow
// band of half-width b; Givens rotations narrow the band one diagonal at a time, chasing each bulge
// down the band, until B is tridiagonal, and implicit QL sweeps give its eigenvalues. For
// n = rows + cols this costs O(n^2 b) time and O(n b) storage, and the values carry the absolute
// accuracy of a dense decomposition (a small multiple of the rounding unit times the largest value).
// Values only: no singular vectors are formed.

#include <vector>

#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

// Reverse Cuthill-McKee order of the bipartite graph of a: vertex i < rows is row i, vertex
// rows + j is column j, and every stored entry (i, j) joins the two. order[k] is the vertex placed
// k-th. Each connected part starts from a pseudo-peripheral vertex of least degree; ties go to the
// lower vertex, so the order depends on the pattern alone.
std::vector<int> augmented_band_order(const sparse_col<double>& a);

// Half-bandwidth of B when its vertices are placed by order (0 for a matrix without entries).
int augmented_bandwidth(const sparse_col<double>& a, const std::vector<int>& order);

// The max(rows, cols) singular values of a, padded with zero rows or columns to a square, sorted
// descending into s. False, with s empty, for a matrix without rows or columns, a value that is not
// finite, a band half-width above max_band (the dense decomposition is then the cheaper one), or QL
// sweeps that do not settle.
bool band_singular_values(const sparse_col<double>& a, int max_band, vector& s);

// Eigenvalues of the symmetric tridiagonal matrix with diagonal d and off-diagonal e (e[i] couples
// i and i + 1; e holds at least d's size - 1 values), by implicit QL sweeps; d receives them,
// unsorted, and e is overwritten. False when the values do not settle within 30 sweeps a value.
bool tridiagonal_eigenvalues(std::vector<double>& d, std::vector<double>& e);

}  // namespace Tarnis::zrv2::matrix::v1
