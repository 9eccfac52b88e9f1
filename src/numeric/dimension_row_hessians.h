#pragma once
// Second derivatives shared by the rows: the objective row's blocks, the point rule of the set
// transformations and the transformation of a cross block into set freedoms. Blocks are 7 x 7 (six
// freedoms and a help parameter) in the freedom order of the first derivatives, indexed
// block[row][column]; kernels write them unweighted into blocks the caller zeroed. The kernels of
// the derivative context are declared in numeric/derivative_context.h.

#include "foundation/values/vector_2d.h"

struct ZRV2_derivative_context;

inline constexpr int kHessianBlock = 7;
using zrv2_block = double[kHessianBlock][kHessianBlock];

// The squared distance of the two reference points: 2 on the diagonal entries 0 and 1 of both own
// blocks, -2 at (0, 0) and (1, 1) of the cross block.
void zrv2_objective_second_derivatives(ZRV2_derivative_context& a, ZRV2_derivative_context& b, double (*haa)[7],
                                       double (*hbb)[7], double (*hab)[7]);
// Upper triangle of a 3 x 3 block from a point member's 2 x 2 block H, the point's derivative v and
// second derivative w by the set's rotation angle, and the cached first derivatives g0, g1.
void zrv2_rotate_point_hessian(const double (*h)[7], const ZRV2_vector_2d& v, const ZRV2_vector_2d& w, double g0,
                               double g1, double (*out)[7]);
// J_a^T H_ab J_b with each J from the kind of the set-or-own context (identity for a context that is
// no set); `out` is zero on entry.
void zrv2_cross_hessian_to_sets(const ZRV2_derivative_context& member_a, const ZRV2_derivative_context& member_b,
                                const ZRV2_derivative_context& solving_a, const ZRV2_derivative_context& solving_b,
                                const double (*hab)[7], double (*out)[7]);
// The line rule of the rigid set on given numbers: upper triangle of a 3 x 3 block.
void zrv2_line_member_hessian(double h00, double h01, double h11, double g0, double lm, double alpha, double beta,
                              const ZRV2_vector_2d& d, double (*out)[7]);
// The upper triangle of the leading 4 x 4 block copied into its lower triangle.
void zrv2_symmetrise_leading_4x4(double (*block)[7]);
