// Side tests of mirrored ties on current positions; see mirror_pair_consistency.h.

#include "resolve/mirror_pair_consistency.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"
#include "geometry/dimensions/dimension_data.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// A geometry read for the side tests: a centre (point-like) or a point and unit direction (line).
struct Anchor {
  bool line = false;
  V p;
  V d;
};

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;

// The anchor of g, reflected about the axis when `mirror`; false for a geometry that is neither
// point-like nor a line, or a line without direction.
bool anchor_of(ZRV2_geometry* g, ZRV2_geometry* axis, bool mirror, Anchor& out) {
  if (g == nullptr) return false;
  const int kind = g->reference_kind();
  V p;
  // An ellipse is read by its centre, like a circle.
  if (kind == 0 || g->kind() == ELLIPSE) {
    g->reference_point(p, 1);
    out.line = false;
  } else if (kind == 1) {
    V d;
    g->line_point(p, 1);
    g->line_direction(d, 1);
    const double length = std::hypot(d.x, d.y);
    if (!(length > 0.0)) return false;
    d = V(d.x / length, d.y / length);
    if (mirror) {
      V m;
      zrv2_mirror_direction_about_line(m, d, axis);
      d = m;
    }
    out.line = true;
    out.d = d;
  } else {
    return false;
  }
  if (mirror) {
    V m;
    zrv2_mirror_point_about_line(m, p, axis);
    p = m;
  }
  out.p = p;
  return true;
}

// The two sides of one configuration: G with its references, and H's image with the images of its
// references. Directions of the image side are turned to agree with G's side, so signed sides
// compare directly.
struct Sides {
  Anchor g, h;
  Anchor ref_g[3], ref_h[3];
  // The tie puts the reference on the tied geometry (a point on a line): the reference lies on
  // the geometry in every solution, so which side of it the reference sits on tells nothing; a
  // start position off the line is no other solution.
  bool incident[3] = {false, false, false};
  int count = 0;
  double linear = 0.0;

  // False when the two values are both beyond the resolution and of opposite signs.
  bool agree(double on_g, double on_h) const {
    if (std::fabs(on_g) <= linear || std::fabs(on_h) <= linear) return true;
    return (on_g > 0.0) == (on_h > 0.0);
  }
  static void align(Anchor& image, const Anchor& original) {
    if (image.line && original.line && dot(image.d, original.d) < 0.0) image.d = V(-image.d.x, -image.d.y);
  }
  // Side of a point-like tied geometry against one pair of references.
  static double point_pair_side(const Anchor& c, const Anchor& r, const Anchor& s, bool& decided) {
    decided = true;
    if (!r.line && !s.line) {
      const V along = minus(s.p, r.p);
      const double length = std::hypot(along.x, along.y);
      if (!(length > 0.0)) {
        decided = false;
        return 0.0;
      }
      return cross(along, minus(c.p, r.p)) / length;
    }
    if (r.line && s.line) {  // two lines meet once: no alternative to tell apart
      decided = false;
      return 0.0;
    }
    const Anchor& centre = r.line ? s : r;
    const Anchor& line = r.line ? r : s;
    // Along the line, from the foot of the other reference's centre.
    const double foot = dot(minus(centre.p, line.p), line.d);
    return dot(minus(c.p, line.p), line.d) - foot;
  }

  // Side of the foot of s on the line `line` against the line from r to s (0 when r and s meet).
  static double foot_side(const Anchor& line, const Anchor& r, const Anchor& s) {
    const V along = minus(s.p, r.p);
    const double length = std::hypot(along.x, along.y);
    if (!(length > 0.0)) return 0.0;
    const V foot(line.p.x + line.d.x * dot(minus(s.p, line.p), line.d),
                 line.p.y + line.d.y * dot(minus(s.p, line.p), line.d));
    return cross(along, minus(foot, r.p)) / length;
  }

  bool consistent() {
    align(h, g);
    for (int i = 0; i < count; ++i) align(ref_h[i], ref_g[i]);
    if (!g.line) {
      for (int i = 0; i < count; ++i) {
        if (ref_g[i].line && !incident[i] &&
            !agree(cross(ref_g[i].d, minus(g.p, ref_g[i].p)), cross(ref_h[i].d, minus(h.p, ref_h[i].p))))
          return false;
        for (int j = i + 1; j < count; ++j) {
          bool decided_g = false, decided_h = false;
          const double on_g = point_pair_side(g, ref_g[i], ref_g[j], decided_g);
          const double on_h = point_pair_side(h, ref_h[i], ref_h[j], decided_h);
          if (decided_g && decided_h && !agree(on_g, on_h)) return false;
        }
      }
      return true;
    }
    // A tied line: the side of every point-like reference.
    for (int i = 0; i < count; ++i) {
      if (ref_g[i].line) continue;
      if (!incident[i] && !agree(cross(g.d, minus(ref_g[i].p, g.p)), cross(h.d, minus(ref_h[i].p, h.p)))) return false;
      // With two point-like references the line has two solutions (the two tangents from a point to
      // a circle, say), told apart by where the line passes the second reference: the foot of that
      // reference on the line lies on one side of the line joining the two references. The side
      // does not depend on the line's direction, which for the wrong solution may be at right
      // angles to G's and so cannot be aligned.
      for (int j = 0; j < count; ++j) {
        if (j == i || ref_g[j].line) continue;
        if (!agree(foot_side(g, ref_g[i], ref_g[j]), foot_side(h, ref_h[i], ref_h[j]))) return false;
      }
    }
    return true;
  }
};

// A tie that puts its two geometries on one another: a COINCIDENT constraint.
bool incidence(const ZRV2_resolve_record& r) { return r.data != nullptr && r.data->kind == COINCIDENT; }

double linear_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

// first and second: the records of the first pair (reference at geometry A); further: records of
// the later pairs, two per pair (tied geometry at geometry A).
bool consistent(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second,
                const ZRV2_resolve_record* const* further, int pairs, ZRV2_geometry* axis) {
  if (axis == nullptr || axis->reference_kind() != 1) return false;
  Sides s;
  s.linear = linear_of(first.geometry_b);
  if (!anchor_of(first.geometry_b, axis, false, s.g) || !anchor_of(second.geometry_b, axis, true, s.h)) return false;
  if (!anchor_of(first.geometry_a, axis, false, s.ref_g[0]) || !anchor_of(second.geometry_a, axis, true, s.ref_h[0]))
    return false;
  s.incident[0] = incidence(first);
  s.count = 1;
  for (int i = 0; i < pairs; ++i) {
    const ZRV2_resolve_record* const at_g = further[2 * i];
    const ZRV2_resolve_record* const at_h = further[2 * i + 1];
    if (!anchor_of(at_g->geometry_b, axis, false, s.ref_g[s.count]) ||
        !anchor_of(at_h->geometry_b, axis, true, s.ref_h[s.count]))
      return false;
    s.incident[s.count] = incidence(*at_g);
    ++s.count;
  }
  return s.consistent();
}

}  // namespace

bool zrv2_mirror_two_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                      const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                      ZRV2_geometry* axis) {
  const ZRV2_resolve_record* const further[2] = {&r3, &r4};
  return consistent(r1, r2, further, 1, axis);
}

bool zrv2_mirror_three_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                        const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                        const ZRV2_resolve_record& r5, const ZRV2_resolve_record& r6,
                                        ZRV2_geometry* axis) {
  const ZRV2_resolve_record* const further[4] = {&r3, &r4, &r5, &r6};
  return consistent(r1, r2, further, 2, axis);
}
