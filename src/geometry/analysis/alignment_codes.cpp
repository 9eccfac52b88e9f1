#include "geometry/analysis/alignment_codes.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

struct SignTriple {
  int s1, s2, s3;
};

// Implicit codes 1-8; index 0 is the answer for every other value.
constexpr SignTriple kImplicitSigns[9] = {
    {0, 0, +1},   {-1, +1, +1}, {+1, -1, -1}, {-1, -1, +1}, {+1, +1, +1},
    {+1, +1, -1}, {-1, -1, -1}, {-1, +1, -1}, {+1, -1, +1},
};
static_assert(sizeof(kImplicitSigns) / sizeof(kImplicitSigns[0]) == 9);

// Implicit code of the index (s1 > 0) + 2 (s2 > 0) + 4 (s3 > 0): the inverse of the table above.
constexpr int kImplicitCodeOfIndex[8] = {6, 2, 7, 5, 3, 8, 1, 4};

int sign_index(int s1, int s2, int s3) { return (s1 > 0 ? 1 : 0) + (s2 > 0 ? 2 : 0) + (s3 > 0 ? 4 : 0); }

using zrv2_vec::minus;
V unit(const V& v) {
  V out;
  return V::unit(out, v);
}

// One sign term of the explicit code: undetermined (8) when v is shorter than lin, +1 (1) when the
// projection exceeds the threshold.
int sign_term(const V& v, const V& t, double lin, double threshold) {
  return (V::length(v) < lin ? 8 : 0) + (V::dot(v, t) > threshold ? 1 : 0);
}

int swap_side(int x) { return x == 1 ? 2 : x == 2 ? 1 : 0; }
int pass_side(int x) { return x == 1 || x == 2 ? x : 0; }

// Kind class of the half-space table: 0 point, 1 line, 2 circle, 3 ellipse, 4 curve, -1 unhandled.
int half_space_class(int kind) {
  switch (kind) {
    case POINT:
      return 0;
    case LINE:
      return 1;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return 2;
    case ELLIPSE:
    case OFFSET_ELLIPSE:
      return 3;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
      return 4;
    default:
      return -1;
  }
}

}  // namespace

void zrv2_decode_alignment_signs(int code, int& s1, int& s2, int& s3) {
  if ((code & kAlignmentExplicit) != 0) {
    s1 = (code & 1) != 0 ? +1 : -1;
    s2 = (code & 2) != 0 ? +1 : -1;
    s3 = (code & 4) != 0 ? +1 : -1;
    return;
  }
  const SignTriple& t = kImplicitSigns[code >= 1 && code <= 8 ? code : 0];
  s1 = t.s1;
  s2 = t.s2;
  s3 = t.s3;
}

int zrv2_encode_alignment_signs(int explicit_flag, int s1, int s2, int s3) {
  const int index = sign_index(s1, s2, s3);
  return explicit_flag != 0 ? kAlignmentExplicit + index : kImplicitCodeOfIndex[index];
}

int zrv2_signs_implicit(int code) { return (code & kAlignmentExplicit) == 0 ? 1 : 0; }

int zrv2_sign_undetermined(int code, int i) {
  if (i < 0 || i > 2 || (code & kAlignmentExplicit) == 0) return 0;
  return (code & (8 << i)) != 0 ? 1 : 0;
}

int zrv2_flip_alignment_sign(int code, int index) {
  if (index < 0 || index > 3) return code;
  int s[3];
  zrv2_decode_alignment_signs(code, s[0], s[1], s[2]);
  if (index == 0) {
    for (int& v : s) v = -v;
  } else {
    s[index - 1] = -s[index - 1];
  }
  const bool explicit_form = (code & kAlignmentExplicit) != 0;
  const int out = zrv2_encode_alignment_signs(explicit_form ? 1 : 0, s[0], s[1], s[2]);
  return explicit_form ? out | (code & kAlignmentUndeterminedMask) : out;
}

int zrv2_circle_relation(const ZRV2_vector_2d& c1, const ZRV2_vector_2d& c2, double r1, double r2, double tolerance) {
  const double d = V::distance(c1, c2);
  if (d > r1 + r2 - tolerance) return 1;
  if (d > r1 && d > r2) return 2;
  if (d > std::fabs(r1 - r2) - tolerance) return r1 > r2 ? 3 : 4;
  return r1 > r2 ? 5 : 6;
}

ZRV2_vector_2d& zrv2_alignment_direction(ZRV2_vector_2d& out, const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2,
                                         const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, double linear_tolerance,
                                         double size_tolerance) {
  const double qq = V::distance(q1, q2);
  const double pp = V::distance(p1, p2);
  out = unit(minus(q1, q2));
  if (qq < linear_tolerance && pp < linear_tolerance) {
    out = unit(minus(q1, p1));
  } else if (qq < size_tolerance) {
    out = unit(minus(p1, p2));
    if (pp < size_tolerance) out = unit(minus(q1, p1));
  }
  return out;
}

int zrv2_explicit_alignment_code(const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2, const ZRV2_vector_2d& p1,
                                 const ZRV2_vector_2d& p2, const ZRV2_vector_2d& t, double linear_tolerance) {
  const double lin = linear_tolerance;
  const int term1 = sign_term(minus(q1, p1), t, lin, -lin);
  const int term2 = sign_term(minus(q2, p2), t, lin, -lin);
  const int term3 = sign_term(minus(p1, p2), t, lin, +lin);
  return kAlignmentExplicit + term1 + 2 * term2 + 4 * term3;
}

int zrv2_match_alignment_code(const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2, const ZRV2_vector_2d& p1,
                              const ZRV2_vector_2d& p2, int code, int mask, double linear_tolerance,
                              double size_tolerance) {
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(code, s1, s2, s3);
  const int expected = sign_index(s1, s2, s3) & mask;
  V t;
  zrv2_alignment_direction(t, q1, q2, p1, p2, linear_tolerance, size_tolerance);
  if ((zrv2_explicit_alignment_code(q1, q2, p1, p2, t, linear_tolerance) & mask) == expected) return 0;
  const V reversed(-t.x, -t.y);
  if ((zrv2_explicit_alignment_code(q1, q2, p1, p2, reversed, linear_tolerance) & mask) == expected) return 1;
  return 2;
}

int zrv2_tangency_side(int code, ZRV2_geometry* first, ZRV2_geometry* second) {
  const bool c1 = first != nullptr && zrv2_is_circle_kind(first->kind());
  const bool c2 = second != nullptr && zrv2_is_circle_kind(second->kind());
  if (c1 && c2) return 4;
  if (!c1 && !c2) return 0;
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(code, s1, s2, s3);
  if ((c1 && s1 == +1) || (c2 && s2 == -1)) return 1;
  return s3 == -1 ? 3 : 2;
}

int zrv2_end_half_spaces(int half_space, int code, int kind1, int kind2, int* first_end, int* second_end) {
  const int a = half_space_class(kind1);
  const int b = half_space_class(kind2);
  if (a < 0 || b < 0 || (a == 0 && b == 0)) return 0;
  if (first_end == nullptr && second_end == nullptr) return 0;

  const int h = half_space;
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(code, s1, s2, s3);
  const int side_a = s1 == -1 ? 2 : s1 == +1 ? 1 : 0;
  const int side_b = s2 == -1 ? 1 : s2 == +1 ? 2 : 0;
  // A raw bit test, in either form of the code.
  const int h_code = (code & 4) != 0 ? h : 3 - h;

  int first = 0;
  int second = 0;
  switch (a) {
    case 0:  // point
      second = b == 2 ? side_b : swap_side(h);
      break;
    case 1:  // line
      switch (b) {
        case 0:
          first = swap_side(h);
          break;
        case 1:
          if (code != 0 && (h == 1 || h == 2)) {
            first = swap_side(h);
            second = ((h + code) & 1) == 0 ? 1 : 2;
          }
          break;
        case 2:
          first = swap_side(h_code);
          second = side_b;
          break;
        default:
          first = pass_side(h);
          break;
      }
      break;
    case 2:  // circle
      first = side_a;
      if (b == 2) {
        second = side_b;
      } else if (b != 0) {
        second = swap_side(h_code);
      }
      break;
    default:  // ellipse (3) and curve (4) rows
      switch (b) {
        case 0:
          first = swap_side(h);
          break;
        case 1:
          second = pass_side(h);
          break;
        case 2:
          first = a == 3 ? swap_side(h_code) : swap_side(h);
          second = side_b;
          break;
        default:
          break;
      }
      break;
  }
  if (first_end != nullptr) *first_end = first;
  if (second_end != nullptr) *second_end = second;
  return 1;
}

// The derivative kernels decode the sense into the same three signs that the residual targets take
// from the alignment code (the sides of the circle radii and the overall sign), so the sense of a
// measured pair is its alignment code; a pair with a missing geometry has none.
int zrv2_dimension_sense(ZRV2_dimension_data* /*data*/, ZRV2_geometry* first, ZRV2_geometry* second, int alignment) {
  if (first == nullptr || second == nullptr) return 0;
  return alignment;
}

// The half space picks a side exactly where one geometry has two sides for the other to lie on: a line
// against anything, an ellipse or free curve against a point. Two points have no sides, and two
// ellipses or curves keep their side in the alignment code, not in the half space.
int zrv2_geometry_pair_check(ZRV2_geometry* first, ZRV2_geometry* second) {
  if (first == nullptr || second == nullptr) return 0;
  const int a = half_space_class(first->kind());
  const int b = half_space_class(second->kind());
  if (a < 0 || b < 0 || a == 2 || b == 2) return 0;  // unhandled kinds; circles flip their ends instead
  if (a == 1 || b == 1) return 1;
  return (a == 0) != (b == 0) ? 1 : 0;
}
