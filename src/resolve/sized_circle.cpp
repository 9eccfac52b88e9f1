/*
 * Finds a new centre and radius for a circle whose size may change, so that it meets one or two
 * distance records, where geometry A is the circle and geometry B its reference. The placement
 * routines add a translation and a radius change to the caller's transform, both measured from the
 * circle's present state, so the circle must not move between the computation and the applying.
 * Against a point and a line, or two points, the present radius is kept while it is feasible and
 * otherwise moves to or near a limit. The classifiers turn the present position into solution
 * numbers of the kind those placements unpack, and the weights score pairs of records.
 */
#include "resolve/sized_circle.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/curves/normal_foot_search.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry/queries/measure.h"
#include "geometry/queries/normal_contact.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "resolve/configuration_queries.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve/size_tests.h"

using namespace zrv2_config;

namespace {

constexpr std::uint32_t kNegativeSide = 0x10u;

// The negative-side bit of the record's data; no data counts as negative.
bool record_negative_side(const ZRV2_resolve_record* r) {
  return r->data == nullptr || (r->data->flags() & kNegativeSide) != 0;
}

// Without data the bit reads as clear, the opposite of the default in record_negative_side.
bool data_bit(const ZRV2_resolve_record* r, int bit) {
  return r->data != nullptr && (r->data->flags() & (1u << bit)) != 0;
}

// Solve phases 2, 5 and 6 carry this phase's radius change in the current transform.
bool phase_uses_record_2(ZRV2_geometry* g) {
  return zrv2_phase_uses_record_2(zrv2_solve_phase(g != nullptr ? g->solve_state : nullptr));
}

// The signed first radius change of the geometry's transform in the current solve phase.
double current_radius_change(ZRV2_geometry* g) {
  ZRV2_transform_2d t;
  g->current_transform(t);
  return t.rc1;
}

double size_tolerance_of(ZRV2_geometry* g) { return zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr); }

bool freedom_analysis(ZRV2_geometry* g) { return zrv2_analysis_flag(g != nullptr ? g->solve_state : nullptr) != 0; }

// The signed offset of the record's value from its reference B.
double record_offset(const ZRV2_resolve_record* r) {
  return zrv2_signed_circle_offset(r->geometry_b, r->value, static_cast<int>(r->help_point_flags), r->a_first);
}

// Adds the move of circle a onto centre c with radius new_r.
void add_circle_motion(ZRV2_geometry* a, const V& c, double new_r, ZRV2_transform_2d& t) {
  // Both parts are differences from a's present centre and radius, so c and new_r are absolute
  // targets.
  t.translate(sub(c, centre(a)));
  t.add_radius_change(new_r - radius(a), eps_of(a));
}

// The dimension's help point on g is placed by hand (or by a held parameter): it is not moved.
bool contact_held(ZRV2_dimension_data* data, ZRV2_geometry* g) {
  const ZRV2_help_point* const held = data != nullptr ? data->help_point_on(g) : nullptr;
  return held != nullptr && held->is_placed() != 0;
}

bool has_ab(const ZRV2_resolve_record* r) {
  return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr;
}

}  // namespace

// ---- Resize for distance ----

int zrv2_resize_for_distance(ZRV2_geometry* g, ZRV2_resolve_record* record, ZRV2_transform_2d& t) {
  // Puts the centre on the reference point of g and solves for the radius that gives the wanted
  // distance to B. Each return of 0 comes before t is touched, so a refused attempt leaves the
  // transform as it was.
  if (g == nullptr || !has_ab(record)) return 0;
  ZRV2_geometry* a = record->geometry_a;
  ZRV2_geometry* b = record->geometry_b;
  const double lin = lin_of(a);
  const double eps = eps_of(a);
  const V s = ref(g);
  if (!std::isfinite(record->value)) return 0;

  // The centre lands on the reference point itself, so the distance from point to circle is the
  // radius: a value of -5 or 5 gives radius 5.
  if (g == b && g->kind() == POINT) {
    const double r = std::fabs(record->value);
    if (!zrv2_is_positive_size(a, r)) return 0;
    t.translate(sub(s, centre(a)));
    t.add_radius_change(r - radius(a), eps);
    return 2;
  }

  V p;
  double bsize = 0.0;
  double c = 0.0;
  if (is_circle_kind(b->kind())) {
    p = ref(b);
    bsize = radius(b);
  } else {
    // The contact is sought with a copy of a standing at the new centre, since the place of the
    // help points depends on where the circle is. The real circle stays put until the transform is
    // applied.
    auto copy = ZRV2_copy_geometry::construct_copy_of(*a);
    copy->move_reference_point_to(g);
    std::unique_ptr<ZRV2_help_point> h_copy(copy->create_help_point_impl(0));
    std::unique_ptr<ZRV2_help_point> h_b(b->create_help_point_impl(0));
    if (h_copy == nullptr || h_b == nullptr) return 0;
    if (!copy->place_dimension_help_points(b, record->data, static_cast<int>(record->help_point_flags), h_copy.get(),
                                           h_b.get())) {
      return 0;
    }
    h_b->position(p, b->solve_state, 1);
    if (h_b->is_parameter() != 0) {
      c = h_b->parameter(b->solve_state, 1);
      // The circle about s meets the curve at a foot of a normal through s. A stored parameter
      // elsewhere (left from an earlier place, or read back from the application when the curve was
      // regenerated) is searched again from there, unless the contact is held where it is.
      if (!contact_held(record->data, b) && !zrv2_radius_is_normal_to_curve(b, c, s) &&
          !zrv2_normal_foot_from(s, c, b, &p, &c, nullptr)) {
        return 0;
      }
      // Stored before the side and size tests below, so a 0 returned by them does not take the
      // parameter back.
      zrv2_set_help_parameter(b, record->data, c);
    }
  }

  // For a circle B, d runs from centre to centre and bsize carries B's radius; for other kinds d
  // runs to the contact point and bsize stays 0.
  const double d = dist(s, p);
  const double f =
      zrv2_signed_residual(d, bsize, record->value, static_cast<int>(record->help_point_flags), record->a_first);

  // Explicit signs fix the side the centre must be on. side_value is true on the positive side,
  // and the record is refused when its negative bit says the same as side_value, that is, when the
  // two disagree about the side.
  if (zrv2_record_signs_explicit(record) != 0) {
    bool side_value = false;
    switch (b->kind()) {
      case LINE:
        // A centre within one linear resolution of the line counts as positive, so a record on the
        // negative side refuses it.
        side_value = cross(sub(s, p), line_dir(b)) > -lin;
        break;
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE:
        // Positive means that neither circle holds the other's centre. With d = 5 and bsize = 3, a
        // new radius of 2 passes, while a radius of 8 reads as negative.
        side_value = d > f - lin && d > bsize - lin;
        break;
      case ELLIPSE:
      case PARAMETRIC:
      case SPLINE:
      case CONIC:
      case OFFSET_PARAMETRIC:
      case OFFSET_ELLIPSE: {
        V point, tangent;
        b->evaluate(c, &point, &tangent, nullptr, 1, 2);
        side_value = cross(sub(s, p), tangent) > -(lin * lin);
        break;
      }
      default:
        // Other kinds read as negative, so a record that asks for the positive side is refused.
        side_value = false;
        break;
    }
    if (record_negative_side(record) == side_value) return 0;
  }

  if (!zrv2_is_positive_size(a, f)) return 0;
  t.translate(sub(s, centre(a)));
  t.add_radius_change(f - radius(a), eps);
  return 2;
}

// Applies the resize to the circle first and tests the dimension on the result. A 0 from the later
// tests therefore comes back with the circle already moved and resized; a caller that goes on from
// there has to restore it.
int ZRV2_geometry::resize_for_distance_checked(ZRV2_resolve_record* record) {
  if (!has_ab(record)) return 0;
  ZRV2_transform_2d t;
  int r = zrv2_resize_for_distance(this, record, t);
  if (r == 0) return 0;
  ZRV2_geometry* a = record->geometry_a;
  ZRV2_geometry* b = record->geometry_b;
  ZRV2_dimension_data* data = record->data;
  const int flags = static_cast<int>(record->help_point_flags);
  zrv2_apply_transform(t, a);
  if (!a->dimension_satisfied(b, data, flags, record->a_first, 1)) return 0;
  // The distance to the contact is right; a tangency also needs the radius normal to the curve there.
  if (data != nullptr && data->kind == TANGENT && !zrv2_circle_curve_contact_is_normal(a, b, data, flags)) return 0;
  if (data != nullptr && a->context != nullptr &&
      a->context->option(ZRV2_option_table::CHIRALITY_STRICT) == ZRV_OP_CHIRALITY_STRICT_ON &&
      (data->kind == DISTANCE || data->kind == TANGENT)) {
    // The side tests take the geometries in the dimension's own order, which a_first records.
    ZRV2_geometry* g1 = record->a_first != 0 ? a : b;
    ZRV2_geometry* g2 = record->a_first != 0 ? b : a;
    if (zrv2_tangency_side(flags, g1, g2) == 2 && zrv2_half_space_changed(g1, g2, data, 2) != 0 &&
        data->is_reversed() == 0) {
      r = 0;
    }
  }
  return r;
}

// ---- Circle between two lines ----

int ZRV2_resolve_record::place_circle_between_lines(ZRV2_resolve_record* r2, ZRV2_transform_2d& t) {
  // Each line is shifted by its record's offset, and the centre must then lie one radius from both
  // shifted lines on the sides chosen by the directions g and u.
  if (!has_ab(this) || !has_ab(r2)) return 0;
  ZRV2_geometry* a = geometry_a;
  ZRV2_geometry* l1 = geometry_b;
  ZRV2_geometry* l2 = r2->geometry_b;
  const double lin = lin_of(a);
  const double ang = ang_of(a);
  const double eps = eps_of(a);
  const V p = centre(a);
  const double h = radius(a);

  const double e = record_offset(this);
  const double f = record_offset(r2);

  // Line directions oriented towards the side each record keeps.
  auto oriented = [&](const ZRV2_resolve_record* r, ZRV2_geometry* l) {
    V d = line_dir(l);
    bool negate = false;
    if (zrv2_record_signs_explicit(r) != 0) {
      negate = record_negative_side(r);
    } else {
      // Without explicit signs the side follows the alignment attribute and the circle's present
      // position; when both call for a turn, the turns cancel.
      if (r->data != nullptr && r->data->alignment_attribute(2) == 2) negate = !negate;
      if (a->circle_signed_distance(l, static_cast<int>(r->help_point_flags), r->a_first) < -h) negate = !negate;
    }
    return negate ? mul(d, -1.0) : d;
  };
  const V g = oriented(this, l1);
  const V u = oriented(r2, l2);

  // big_f and big_i are the signed distances from the present centre to the two shifted lines. The
  // new centre must have moved by new_r + big_f along the normal of g and by new_r + big_i along
  // that of u.
  const double big_f = cross(sub(line_pt(l1), p), g) + e;
  const double big_i = cross(sub(line_pt(l2), p), u) + f;
  const double ca = dot(g, u);
  const double k = cross(g, u);
  const double sense = ca > 0.0 ? 1.0 : -1.0;
  // Directions less than a right angle apart keep the radius. Otherwise it blends the present
  // radius, weighted by the squared sine, with half the gap between the lines, weighted by the
  // squared cosine. With ca = -0.6, h = 10 and both distances -4 this gives 6.4 + 1.44 = 7.84; at
  // a right angle it is h.
  double new_r = sense > 0.0 ? h : k * k * h - (big_i + big_f) * ca * ca / 2.0;
  V c;

  if (std::fabs(k) < ang) {
    V f1, f2;
    zrv2_project_point_to_line(f1, p, l1);
    zrv2_project_point_to_line(f2, p, l2);
    const V q1 = add(f1, mul(perp(g), e));
    const V q2 = add(f2, mul(perp(u), f));
    new_r = dist(q1, q2) / 2.0;
    const double size_tol = size_tolerance_of(a);
    if (std::fabs(e) < size_tol && std::fabs(f) < size_tol) {
      if (std::fabs(cross(sub(q1, q2), g)) < lin) {
        if (sense > 0.0) {
          // The two offset lines are one: keep the radius and stand at distance h from the first.
          ZRV2_resolve_record at_distance(a, l1, data, a_first, h, nullptr);
          return at_distance.place_point_line_distance(t);
        }
        // One line with opposite directions leaves no room between the sides, so the radius
        // shrinks to 0 and the size test below decides whether the geometry accepts that.
        c = f1;
        new_r = 0.0;
      } else {
        c = mid(f1, f2);
      }
    } else {
      // The centre is worked out from each line in turn. If the two disagree by more than the
      // linear resolution, no circle fits on the chosen sides.
      const V c1 = add(f1, mul(perp(g), new_r + e));
      const V c2 = add(f2, mul(perp(u), new_r + f));
      if (dist(c1, c2) > lin) return 0;
      c = c1;
    }
  } else {
    // For unit directions, g - u and g + u are perpendicular, so the two conditions separate:
    // their difference gives the part along gm, their sum the part along gp. The term whose
    // divisor 1 - ca or 1 + ca vanishes is left out.
    const V gm = perp(sub(g, u));
    const V gp = perp(add(g, u));
    if (std::fabs(ca + 1.0) < eps) {
      c = add(p, mul(gm, (big_f - big_i) / 2.0 / (1.0 - ca)));
    } else if (std::fabs(1.0 - ca) < eps) {
      c = add(p, mul(gp, (2.0 * new_r + big_f + big_i) / 2.0 / (1.0 + ca)));
    } else {
      c = add(add(p, mul(gp, (2.0 * new_r + big_f + big_i) / 2.0 / (1.0 + ca))),
              mul(gm, (big_f - big_i) / 2.0 / (1.0 - ca)));
    }
  }
  if (!zrv2_is_positive_size(a, new_r)) return 0;
  t.translate(sub(c, p));
  t.add_radius_change(new_r - h, eps);
  return 2;
}

// ---- Circle at a point and a line ----

int ZRV2_resolve_record::place_circle_point_line(ZRV2_resolve_record* r2, int solution, int reversed,
                                                 ZRV2_transform_2d& t) {
  // solution - 1 is read as three bits: bit 0 picks one of the two mirrored centres along the
  // line, bit 1 the side of the line, and bit 2 replaces that side by the one the point is on.
  if (!has_ab(this) || !has_ab(r2) || solution < 1) return 0;
  ZRV2_geometry* a = geometry_a;
  ZRV2_geometry* pg = geometry_b;
  ZRV2_geometry* l = r2->geometry_b;
  const double lin = lin_of(a);
  const unsigned k = static_cast<unsigned>(solution - 1);
  const double h = radius(a);
  const V pp = ref(pg);
  const V dir = line_dir(l);
  const double e = cross(sub(pp, line_pt(l)), dir);

  const double off1 = record_offset(this);
  double l_sign;
  if (zrv2_record_signs_explicit(this) != 0) {
    l_sign = record_negative_side(this) ? -1.0 : 1.0;
  } else {
    // A zero offset counts as positive for the point, but as negative for the line below.
    l_sign = off1 > -lin ? 1.0 : -1.0;
  }
  const double w = l_sign * std::fabs(off1);

  double f = r2->value;
  double u, v;
  if (zrv2_record_signs_explicit(r2) != 0) {
    u = v = record_negative_side(r2) ? -1.0 : 1.0;
    f = std::fabs(f);
  } else {
    u = record_offset(r2) > lin ? 1.0 : -1.0;
    v = (k & 2u) != 0 ? 1.0 : -1.0;
    if (data_bit(r2, r2->a_first != 0 ? 18 : 19)) v = -v;
  }

  double s;
  if ((k & 4u) != 0) {
    s = e > 0.0 ? 1.0 : -1.0;
  } else {
    s = v;
  }
  // The centre must be new_r + w from the point and new_r + u * f from the line. That has a
  // solution when big_b is positive and the radius is at least big_c - w, or when big_b is
  // negative and the radius is at most that. For a point 10 from the line with zero offsets, big_b
  // = 10 and the least radius is 5.
  const double big_b = s * e + w - u * f;
  const double big_c = big_b / 2.0;
  double big_d = big_c - w;
  // In these phases the limit moves further into the feasible range by the size of the present
  // radius change.
  if (phase_uses_record_2(a) && std::fabs(big_b) > lin) {
    const double widen = std::fabs(current_radius_change(a));
    big_d += big_b > 0.0 ? widen : -widen;
  }

  double new_r = h;
  if (std::fabs(big_b) >= lin) {
    // A radius within one linear resolution of the limit is set to the limit exactly.
    if (big_b > 0.0) {
      if (!(h >= big_d + lin)) new_r = big_d;
    } else {
      // Here the limit is an upper bound, so if it is no usable size, no smaller radius can help.
      if (!zrv2_is_positive_size(a, big_d)) return 0;
      if (!(h <= big_d - lin)) new_r = big_d;
    }
  }
  const double big_i = big_c - (w + new_r);
  double j = 0.0;
  int result = 1;
  // j is the centre's distance along the line from the foot of the point. Continuing the example
  // with radius 13: big_i = -8 and j = sqrt(160), with the centre 3 from the point across the
  // line, and 9 + 160 = 13 squared. A zero j means that the mirrored centres coincide, and the
  // result is 1.
  if (std::fabs(big_b) >= lin && std::fabs(big_i) >= lin) {
    j = std::sqrt(std::max(0.0, -2.0 * big_b * big_i));
    result = 2;
  }
  double sigma = (k & 1u) != 0 ? -1.0 : 1.0;
  if (reversed != 0) sigma = -sigma;
  const V c = add(sub(pp, mul(perp(dir), (big_c + big_i) * s)), mul(dir, sigma * j));
  add_circle_motion(a, c, new_r, t);
  return result;
}

// ---- Circle at two points ----

int ZRV2_resolve_record::place_circle_two_points(ZRV2_resolve_record* r2, int solution, int reversed,
                                                 ZRV2_transform_2d& t) {
  // Settles the radius first, then turns both records into plain distances from the centre and
  // leaves the position to place_by_two_records.
  if (!has_ab(this) || !has_ab(r2) || solution < 1) return 0;
  ZRV2_geometry* a = geometry_a;
  const double lin = lin_of(a);
  const double h = radius(a);
  const double d = dist(ref(geometry_b), ref(r2->geometry_b));
  const double s1 = record_offset(this);
  const double s2 = record_offset(r2);
  auto sign_of = [&](const ZRV2_resolve_record* r, double offset) {
    if (zrv2_record_signs_explicit(r) != 0) return record_negative_side(r) ? -1.0 : 1.0;
    return offset > lin ? 1.0 : -1.0;
  };
  double o = sign_of(this, s1);
  double u = sign_of(r2, s2);
  // Coincident points with a zero offset would let the two signs differ by noise alone, so both
  // are set to negative.
  if (d < lin && (std::fabs(s1) < lin || std::fabs(s2) < lin)) o = u = -1.0;
  const double m1 = std::fabs(s1);
  const double m2 = std::fabs(s2);
  // The centre's distances to the points are |r + o * m1| and |r + u * m2|, and with d they must
  // form a triangle. A negative disc allows r up to big_e or from big_f on; a positive one allows
  // r between them. Two points 10 apart with zero offsets give -5 and 5, so radius 3 becomes 5 and
  // radius 8 is kept.
  const double disc = (o * m1 - u * m2) * (o * m1 - u * m2) - d * d;
  const double big_e = (-d - o * m1 - u * m2) / 2.0;
  const double big_f = (d - o * m1 - u * m2) / 2.0;
  // Reversing swaps solutions 1 and 2, 3 and 4, and so on; bit 2, read below, is not affected.
  const int n2 = ((solution - 1) ^ (reversed != 0 ? 1 : 0)) + 1;
  const bool late_phase = phase_uses_record_2(a);

  double r = h;
  bool kept = true;
  auto choose = [&](double value) {
    r = value;
    kept = false;
  };
  if (disc < -lin) {
    if (h < big_e - lin || h >= big_f + lin) {
      // kept
    } else if (h < big_e + lin) {
      choose(big_e);
    } else if (h >= big_f - lin) {
      choose(big_f);
    } else {
      // Inside the forbidden gap, bit 2 of the solution asks for the lower range, which is usable
      // only if its end big_e is a positive radius.
      if ((static_cast<unsigned>(n2 - 1) & 4u) != 0 && big_e > lin) {
        choose(big_e);
      } else {
        choose(big_f);
      }
      if (late_phase) choose(big_f + std::fabs(current_radius_change(a)));
    }
  } else if (disc > lin) {
    if (!zrv2_is_positive_size(a, big_f)) return 0;
    if (!late_phase) {
      if (h < big_e) {
        choose(big_e);
      } else if (h > big_f) {
        choose(big_f);
      }
    } else {
      const double c1 = current_radius_change(a);
      // The radius before this phase's change. The cases below step from it by the change and turn
      // back at the ends of the range: with limits 3 and 7, a radius of 6 and a change of 1.5
      // would pass 7, so it becomes 4.5.
      const double before = h - c1;
      if (before < big_e) {
        choose(std::min(big_e + c1, big_f));
      } else if (before > big_f) {
        choose(std::max(big_f - c1, big_e));
      } else if (c1 < (big_f - big_e) / 2.0) {
        if (big_f - before < c1) choose(before - c1);
      } else {
        if (big_f - before < before - big_e) {
          choose(std::max(before - c1, big_e));
        } else if (big_f < h) {
          choose(big_f);
        }
      }
    }
  }
  // Overwrites both records with distances from the centre, and nothing here puts the old values
  // back. With o = -1, m1 = 10 and r = 7 the distance is 3.
  value = std::fabs(o * r + m1);
  r2->value = std::fabs(u * r + m2);
  const int placed = place_by_two_records(r2, n2, t, 0, kept ? 0 : 1, &r);
  if (placed == 0) return 0;
  if (!kept) t.add_radius_change(r - h, eps_of(a));
  return placed;
}

// ---- Pair weights ----

double zrv2_pair_weight_points(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (!has_ab(r1) || !has_ab(r2)) return 0.0;
  ZRV2_geometry* a1 = r1->geometry_a;
  const double lin = lin_of(a1);
  const double ang = ang_of(a1);
  const V w1 = sub(ref(a1), ref(r1->geometry_b));
  const V w2 = sub(ref(r2->geometry_a), ref(r2->geometry_b));
  const bool aligned = len(w1) > lin && len(w2) > lin && std::fabs(cross(unit(w1), unit(w2))) < ang;
  const double l = dist(ref(r1->geometry_b), ref(r2->geometry_b));
  const double h = r1->signed_distance();
  const double m = r2->signed_distance();
  const double u = std::fabs(h);
  const double o = std::fabs(m);
  // The two distances and the gap between the points lie on one line, as with l = 5, u = 2 and o =
  // 3, so a small change can make the pair unsolvable. The freedom analysis is told this by -1.
  const bool degenerate = aligned && radius(a1) > lin &&
                          (std::fabs(l - u - o) < lin || std::fabs(o - l - u) < lin || std::fabs(u - l - o) < lin);
  const bool analysis = freedom_analysis(a1);
  if (analysis && degenerate) return -1.0;
  if (l < lin && !analysis) return 0.0;
  const bool h_big = h > lin;
  const bool m_big = m > lin;
  // With one positive distance the weight peaks at 1 when the ratio is about 0.414, the tangent of
  // 22.5 degrees, and falls to 0 at ratios 0 and 1.
  if (h_big && !m_big) return std::fabs(std::sin(4.0 * std::atan(u / (o + l))));
  if (m_big && !h_big) return std::fabs(std::sin(4.0 * std::atan(o / (u + l))));
  // Equal distances weigh 1; a difference as large as the gap between the points weighs 0.
  if (h_big && m_big) return std::fabs(std::cos(2.0 * std::atan(std::fabs(o - u) / l)));
  return 1.0;
}

double zrv2_pair_weight_lines() { return 1.0; }

double ZRV2_resolve_record::pair_weight_point_line(ZRV2_resolve_record* r2) {
  if (!has_ab(this) || !has_ab(r2)) return 0.0;
  const double lin = lin_of(geometry_a);
  ZRV2_geometry* l = r2->geometry_b;
  const V dir = line_dir(l);
  const V lp = line_pt(l);
  const double a = std::fabs(signed_distance());
  const double c = r2->signed_distance();
  const double b = std::fabs(c);
  const double e = c > lin ? 1.0 : -1.0;
  const double hp = cross(sub(ref(geometry_b), lp), dir);
  const double o = radius(r2->geometry_a);
  const double v = e * b + o;
  const double w = cross(sub(ref(r2->geometry_a), lp), dir);
  double x;
  // x is the point's distance from the line, with its sign taken relative to the side the circle
  // is on. When radius and offset cancel, that side is undefined and the plain magnitude serves.
  if (std::fabs(v) < lin) {
    x = hp * (hp > 0.0 ? 1.0 : -1.0);
  } else {
    const double sw = w < 0.0 ? -1.0 : 1.0;
    const double sv = v > 0.0 ? 1.0 : -1.0;
    x = hp * (sw * sv < 0.0 ? -1.0 : 1.0);
  }
  if (a >= lin) {
    // The weight is 1 at x = -1, about 0.707 at x = 0 and 0 at x = 1; below -1 it stays 1.
    x = (e * b - x) / a;
    return x >= lin - 1.0 ? std::cos(std::atan(x) + 0.7853981633974483) : 1.0;
  }
  if (b < lin) return 1.0;
  // From here the point lies on the circle itself. An offset of 2 with x = 8 weighs 0.75.
  if (e > 0.0) return 1.0 - b / x;
  return x <= 0.0 ? x / b + 1.0 : 1.0;
}

// ---- Classification codes and the signed distance ----

int ZRV2_resolve_record::classify_circle_line(ZRV2_resolve_record* r2) {
  if (!has_ab(this) || !has_ab(r2)) return 0;
  const double lin = lin_of(geometry_a);
  const int a = solution_code(r2, 0, nullptr);
  ZRV2_geometry* l2 = r2->geometry_b;
  const double c = radius(r2->geometry_a) + r2->signed_distance();
  const double d = cross(sub(ref(r2->geometry_a), line_pt(l2)), line_dir(l2));
  const int sign_d = d < 0.0 ? -1 : 1;
  const int sign_c = c > 0.0 ? 1 : -1;
  // Less one, the result packs three bits in the layout place_circle_point_line unpacks: bit 0 for
  // an even solution code, bit 1 for equal signs, bit 2 for a vanishing c. Code 2 with c = 5 and d
  // = 3 gives 4.
  return 3 + (a % 2 == 0 ? 1 : 0) + (std::fabs(c) < lin ? 4 : 0) - (sign_d != sign_c ? 2 : 0);
}

int ZRV2_resolve_record::classify_circle_pair(ZRV2_resolve_record* r2) {
  if (!has_ab(this) || !has_ab(r2)) return 0;
  const double lin = lin_of(geometry_a);
  const double r = radius(geometry_a);
  const double c = dist(ref(geometry_b), ref(r2->geometry_b));
  auto signed_magnitude = [lin](double v) { return v > lin ? std::fabs(v) : -std::fabs(v); };
  const double l = signed_magnitude(signed_distance());
  const double f = signed_magnitude(r2->signed_distance());
  const double m = (l - f) * (l - f) - c * c;
  const int code = solution_code(r2, 0, nullptr);
  // The limit is the big_e of place_circle_two_points, and adding 4 sets the bit that makes it
  // choose the lower range. With c = 4 and both distances -10 the limit is 8, so radius 6 gets the
  // 4.
  return code + (m <= -lin && r < (-c - l - f) / 2.0 + lin ? 4 : 0);
}

// Gives 0 for a record without geometry A; the weights and classifiers above test both geometries
// before they call it.
double ZRV2_resolve_record::signed_distance() const {
  if (geometry_a == nullptr) return 0.0;
  return geometry_a->circle_signed_distance(geometry_b, static_cast<int>(help_point_flags), a_first);
}
