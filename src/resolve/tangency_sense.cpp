#include "resolve/tangency_sense.h"

#include <cmath>
#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using namespace zrv2_config;

// A temporary help point on g, standing where the tangency's data has one on g (else unplaced).
std::unique_ptr<ZRV2_help_point> help_point_for(ZRV2_geometry* g, ZRV2_dimension_data* data, bool& seeded) {
  const int flag = data != nullptr ? data->help_parameter_flag_on(g) : 0;
  std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(g, flag, g->context);
  seeded = false;
  if (help == nullptr || data == nullptr || data->has_help_point_on(g) == 0) return help;
  if (const ZRV2_help_point* const stored = data->help_point_on(g)) {
    help->copy_current_from(g->solve_state, *stored);
  } else {
    V p;
    help->set_position(data->help_point_position_on(p, g), g->solve_state);
  }
  seeded = true;
  return help;
}

// Samples the curve over its limits for the parameter where it comes nearest `other` (a point-like
// geometry, line or circle) and seeds both help points there. False for a curve without limits or an
// other geometry that cannot be projected on.
constexpr int kSeedSamples = 64;
bool seed_by_samples(ZRV2_geometry* curve, ZRV2_help_point& on_curve, ZRV2_geometry* other, ZRV2_help_point& on_other) {
  double high = 0.0;
  double low = 0.0;
  if (!curve->limits(high, low) || !std::isfinite(high) || !std::isfinite(low) || !(high > low)) return false;
  double best = -1.0;
  double best_t = low;
  V best_foot;
  for (int i = 0; i <= kSeedSamples; ++i) {
    const double t = low + (high - low) * i / kSeedSamples;
    V p;
    curve->evaluate(t, &p, nullptr, nullptr, 1, 2);
    V foot;
    int unsupported = 0;
    zrv2_project_point_to_geometry(foot, p, other, &unsupported);
    if (unsupported != 0) return false;
    const double gap = dist(p, foot);
    if (best < 0.0 || gap < best) {
      best = gap;
      best_t = t;
      best_foot = foot;
    }
  }
  on_curve.set_parameter(best_t);
  on_other.set_position(best_foot, other->solve_state);
  return true;
}

// The curvature vector of g at its help point (towards the centre of curvature; zero on a line) and
// the touching point. A circle touched by a geometry that is no circle takes its touching point
// nearest the partner's, `hint` (its own help point may stand on the far side); so does a circle whose
// help point sits at its centre. False for a geometry of another kind or a curve without a usable
// tangent.
bool curvature_at(ZRV2_geometry* g, const ZRV2_help_point& help, const V& hint, bool partner_round, V& at, V& k) {
  help.position(at, g->solve_state, 1);
  const int kind = g->kind();
  if (kind == LINE) {
    k = V(0.0, 0.0);
    return true;
  }
  if (zrv2_is_circle_kind(kind)) {
    const double r = std::fabs(radius(g));
    const V c = centre(g);
    V towards = sub(c, partner_round ? at : hint);
    if (!(len(towards) > lin_of(g))) towards = sub(c, partner_round ? hint : at);
    if (!(r > 0.0) || !(len(towards) > lin_of(g))) return false;
    const V inward = unit(towards);
    at = sub(c, mul(inward, r));
    k = mul(inward, 1.0 / r);
    return true;
  }
  if (help.as_parameter_const() == nullptr) return false;
  const double t = help.parameter(g->solve_state, 1);
  if (!std::isfinite(t)) return false;
  V p, d1, d2;
  g->evaluate(t, &p, &d1, &d2, 1, 2);
  const double speed = len(d1);
  if (!(speed > lin_of(g)) || !std::isfinite(speed)) return false;
  at = p;
  const V tangent = mul(d1, 1.0 / speed);
  const V normal_part = sub(d2, mul(tangent, dot(d2, tangent)));
  k = mul(normal_part, 1.0 / (speed * speed));
  return std::isfinite(k.x) && std::isfinite(k.y);
}

// The touching sense of one pair as three signs: A's curvature and B's curvature read against one
// normal (A's where A bends, else B's), and, where both bend towards it, which bends more (1: A lies
// inside B). {0, 0, 0} when both are straight there.
struct Sense {
  int a = 0;
  int b = 0;
  int nesting = 0;
  bool operator==(const Sense& o) const { return a == o.a && b == o.b && nesting == o.nesting; }
};

bool read_sense(const ZRV2_resolve_record& r, double linear, double angular, Sense& out) {
  ZRV2_geometry* const ga = r.geometry_a;
  ZRV2_geometry* const gb = r.geometry_b;
  if (ga == nullptr || gb == nullptr) return false;
  bool seeded_a = false;
  bool seeded_b = false;
  std::unique_ptr<ZRV2_help_point> ha = help_point_for(ga, r.data, seeded_a);
  std::unique_ptr<ZRV2_help_point> hb = help_point_for(gb, r.data, seeded_b);
  if (ha == nullptr || hb == nullptr) return false;
  // Seed what the data does not give from the nearest points, then settle both on the contact. Where
  // the tangency search finds no contact (a curve lying inside a circle is one), the nearest points
  // serve.
  bool nearest = false;
  if (!seeded_a || !seeded_b) {
    V on_b, on_a;
    int unsupported = 0;
    zrv2_closest_points(on_b, on_a, ga, gb, &unsupported);
    if (unsupported == 0) {
      if (!seeded_a) ha->set_position(on_a, ga->solve_state);
      if (!seeded_b) hb->set_position(on_b, gb->solve_state);
      nearest = true;
    } else if (!seeded_a && ha->as_parameter_const() != nullptr) {
      nearest = seed_by_samples(ga, *ha, gb, *hb);
    } else if (!seeded_b && hb->as_parameter_const() != nullptr) {
      nearest = seed_by_samples(gb, *hb, ga, *ha);
    }
  }
  if (ga->locate_tangent_help_points(gb, ha.get(), hb.get(), ha.get(), hb.get()) == 0 && !nearest) return false;
  // The pair need not touch yet (the positions are those before solving): the curvatures are read
  // at the located points, where the pair comes nearest to touching.
  V at_a, at_b, ka, kb;
  ha->position(at_a, ga->solve_state, 1);
  hb->position(at_b, gb->solve_state, 1);
  const V hint_a = at_a;
  const V hint_b = at_b;
  const bool round_a = zrv2_is_circle_kind(ga->kind());
  const bool round_b = zrv2_is_circle_kind(gb->kind());
  if (!curvature_at(ga, *ha, hint_b, round_b, at_a, ka) || !curvature_at(gb, *hb, hint_a, round_a, at_b, kb))
    return false;
  const double la = len(ka);
  const double lb = len(kb);
  out = Sense();
  if (la <= linear && lb <= linear) return true;
  const V normal = unit(la > linear ? ka : kb);
  auto sign = [linear](double v) { return v > linear ? 1 : (v < -linear ? -1 : 0); };
  out.a = sign(dot(ka, normal));
  out.b = sign(dot(kb, normal));
  if (out.a > 0 && out.b > 0) {
    const double gap = la - lb;
    const double band = angular * (la > lb ? la : lb);
    out.nesting = gap > band ? 1 : (gap < -band ? -1 : 0);
  }
  return true;
}

}  // namespace

bool zrv2_same_tangency_sense(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  const double linear = lin_of(first.geometry_a);
  const double angular = ang_of(first.geometry_a);
  Sense s1;
  Sense s2;
  if (!read_sense(first, linear, angular, s1) || !read_sense(second, linear, angular, s2)) return false;
  return s1 == s2;
}
