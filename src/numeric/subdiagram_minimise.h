#pragma once
// The block-system helpers of constrained minimisation (ZRV2_subdiagram::minimise): the columns a
// Jacobian and a Hessian use, and the blocks gathered onto those columns.

#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"

// K = [H, -J^T; -J, 0] over n variables (H's leading n x n block) and m equations (J's first m rows).
void zrv2_assemble_kkt_matrix(const Tarnis::zrv2::matrix::v1::matrix& jacobian,
                              const Tarnis::zrv2::matrix::v1::matrix& hessian, Tarnis::zrv2::matrix::v1::matrix& kkt,
                              int m, int n);
// rhs = [g; -c]: the first n entries of the Lagrangian gradient, then the m residuals negated.
void zrv2_stack_kkt_rhs(const Tarnis::zrv2::matrix::v1::vector& gradient,
                        const Tarnis::zrv2::matrix::v1::vector& residuals, Tarnis::zrv2::matrix::v1::vector& rhs, int m,
                        int n);
// Numbers the columns (of n) that have a non-zero in the first m rows of `jacobian` or in row or
// column of `hessian`: used columns get 0, 1, ... in order, the others -1. Returns how many are used.
int zrv2_number_used_columns(const Tarnis::zrv2::matrix::v1::matrix& jacobian,
                             const Tarnis::zrv2::matrix::v1::matrix& hessian, int m, int n,
                             std::vector<int>& column_map);
// Gathers column i of J (first m rows) into column map(i) of J_r, H(i, j) into H_r(map(i), map(j))
// and g(i) into g_r(map(i)), skipping unused columns; q is the number of used columns.
void zrv2_reduce_kkt_blocks(int q, const std::vector<int>& column_map, const Tarnis::zrv2::matrix::v1::matrix& jacobian,
                            const Tarnis::zrv2::matrix::v1::matrix& hessian,
                            const Tarnis::zrv2::matrix::v1::vector& gradient, int m,
                            Tarnis::zrv2::matrix::v1::matrix& jacobian_r, Tarnis::zrv2::matrix::v1::matrix& hessian_r,
                            Tarnis::zrv2::matrix::v1::vector& gradient_r);
