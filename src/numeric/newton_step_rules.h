#pragma once
// Step rules of the subdiagram's Newton iteration that depend on numbers only: the jiggle offsets,
// the shortening of a step that would shrink a radius through its lower bound, and the per-variable
// clipping to the step limits.

#include "foundation/linalg/dense_vector.h"

// step[i] := o_i x amplitude for i < count, with o_0 = 0.2 and o_(i+1) = o_i + 0.179238475, minus 1
// when that exceeds 0.5 (every offset stays in (-0.5, 0.5]). The vector is resized to count.
void zrv2_jiggle_offsets(Tarnis::zrv2::matrix::v1::vector& step, int count, double amplitude);

// Fraction (of at most 1) of a negative radius step s that a radius r may take: with `zero_allowed`
// and a result below the size tolerance, the radius lands on that tolerance; otherwise a radius
// that would fall below 1.01 x 2L lands on 2L, or, when it is already above 1.01 x 10L, moves 80 %
// of the way to 10L. 1 when the step is harmless or not negative.
double zrv2_radius_step_fraction(double radius, double step, double linear_resolution, double size_tolerance,
                                 int zero_allowed);

// Scales the whole of dx so that no variable i < count moves by more than limits[i].
void zrv2_clip_step(Tarnis::zrv2::matrix::v1::vector& dx, const Tarnis::zrv2::matrix::v1::vector& limits, int count);
