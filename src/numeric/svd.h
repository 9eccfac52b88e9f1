#pragma once
// Rank analysis and truncated least-squares steps of the numerical solver, built on the journalled
// singular value decomposition (ZRV_form_nr_svd). Every rank decision uses the cut walk: the sorted
// singular values are walked upwards from the smallest, and a negligible value (below the angular
// resolution) or a large ratio to the value below it (a gap among values below 1) places the cut.
// Tolerances come from the kit context. None of these raises; a failure is reported by the result
// and leaves the outputs unspecified.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"

class ZRV2_manager_globals;
class ZRV2_matrix_row;

namespace Tarnis::zrv2::matrix::v1 {

// Numerical rank of `a` (0 when the analysis fails, the matrix is negligible or its largest
// singular value is below the angular resolution). `marks` (max(rows, cols) entries, optional)
// receives 1 for a row independent of the rest, 0 for one involved in a discarded direction;
// `ratio` the cut value over the largest one; `gap` the offset (<= 0) of a soft gap above the cut.
// Mode 0 uses thresholds scaled by the largest entry (`strict` tightens them), mode 1 fixed ones,
// any other mode no gap test. With `use_gap` the cut value moves to the soft gap.
int rank_analysis(const matrix& a, ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict,
                  int use_gap, int mode);

// x = the negated truncated least-squares solution of A x = b (singular values below the cut are
// dropped; b counts as 0 beyond its length). 1 on success, 0 when A is negligible or the
// decomposition fails.
int solve_pseudo_inverse(const matrix& a, const vector& b, vector& x, ZRV2_manager_globals* kit);

// Decomposition of `a` (rows >= cols, else failure) into u, v, s with the rank and cut value of the
// cut walk; `sorted` receives s in descending order. 1 on success.
int svd_with_cut(const matrix& a, int* rank, double* cut, matrix& u, matrix& v, vector& s, vector& sorted,
                 ZRV2_manager_globals* kit);

// svd_with_cut of the leading m x n block of `a` (zero rows added below when m < n), then s in
// ascending order with the columns of u and v permuted alike: columns 0 .. n-rank-1 of v span the
// numerical null space. 1 on success.
int ordered_svd(const matrix& a, int m, int n, int* rank, double* cut, matrix& u, matrix& v, vector& s,
                ZRV2_manager_globals* kit);

}  // namespace Tarnis::zrv2::matrix::v1

// Eigen-decomposition of the symmetric k x k matrix `a` (destroyed) by cyclic Jacobi rotations:
// eigenvalues into `values` (k entries), eigenvectors into the columns of `vectors` (k x k). The
// number of rotations, or -1 when 50 sweeps do not converge (or k is not positive and a too small).
int zrv2_jacobi_eigen(Tarnis::zrv2::matrix::v1::matrix& a, int k, Tarnis::zrv2::matrix::v1::vector& values,
                      Tarnis::zrv2::matrix::v1::matrix& vectors);
// Orders the eigenpairs by decreasing magnitude of the eigenvalue (selection; a tie goes to the
// later index); signs are kept.
void zrv2_sort_eigen_by_magnitude(Tarnis::zrv2::matrix::v1::vector& values, Tarnis::zrv2::matrix::v1::matrix& vectors,
                                  int k);
// index[0 .. count-1] := the positions of values in ascending order (selection of the smallest
// remaining value; a tie goes to the later index).
void zrv2_ascending_order(const double* values, int* index, int count);
// Exchanges entries i and j; returns the value moved into i.
int zrv2_swap_ints(int* values, int i, int j);

// 1 when the row's type blocks the singular steps (parametric, tangent-set and derivative-matching
// rows and the like).
int zrv2_row_blocks_singular_steps(ZRV2_matrix_row* row);
// 1 when no row of the list that `first` heads blocks the singular steps; 1 for a null head.
int zrv2_rows_allow_singular_steps(ZRV2_matrix_row* first);

class ZRV2_subdiagram;

// 1 when the subdiagram may take singular steps: no record's geometry is (or lies in) a scalable
// set, and no main row blocks them.
int zrv2_singular_steps_allowed(ZRV2_subdiagram* subdiagram);
// Null-space coefficients y (n - rank entries) of one singular Newton step for m != n, from the
// leading m x n block of the Jacobian and its ordered decomposition u, v. The bordered system is
// refused above 1000 rows or columns. The rows' second derivatives narrow `limits`, the step limits
// of the Jacobian assembly, when given. 1 on success.
int zrv2_singular_newton_step(ZRV2_subdiagram* subdiagram, const Tarnis::zrv2::matrix::v1::matrix& jacobian,
                              const Tarnis::zrv2::matrix::v1::matrix& u, const Tarnis::zrv2::matrix::v1::matrix& v,
                              int m, int n, int rank, Tarnis::zrv2::matrix::v1::vector& y,
                              Tarnis::zrv2::matrix::v1::vector* limits = nullptr);
// The same for a square system (m = n): the k x k system of the projected second derivatives
// against the smallest singular values. 1 on success.
int zrv2_singular_newton_step_square(ZRV2_subdiagram* subdiagram, const Tarnis::zrv2::matrix::v1::matrix& u,
                                     const Tarnis::zrv2::matrix::v1::matrix& v,
                                     const Tarnis::zrv2::matrix::v1::vector& s, int n, int rank,
                                     Tarnis::zrv2::matrix::v1::vector& y);
