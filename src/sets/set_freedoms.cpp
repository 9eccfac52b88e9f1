// Freedom records and the two member rules of the non-rigid sets.

#include "sets/set_freedoms.h"

#include <cmath>

#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"
#include "nodes/node_reads.h"
#include "sets/set_cut_tests.h"

namespace {

using V = ZRV2_vector_2d;

constexpr int kPoint = kGKindPoint;
constexpr int kLine = kGKindLine;
constexpr int kCircle = kGKindCircle;
constexpr int kFixedRadiusCircle = kGKindFixedRadiusCircle;

using zrv2_node_reads::geometry_of;

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }

// The node must carry geometry: its pointer is used without a null test here, in line_direction
// and in the tests on the classes.
V ref_point(ZRV2_g_node* g) {
  V p;
  geometry_of(g)->reference_point(p, 1);
  return p;
}

V line_direction(ZRV2_g_node* g) {
  V d;
  geometry_of(g)->reference_direction(d, 1);
  return d;
}

double point_line_distance(const V& p, ZRV2_g_node* line) { return zrv2_distance_point_to_line(p, geometry_of(line)); }

// The cross product is taken as an absolute value, so opposite directions count as parallel. It is
// compared with an angular resolution, so `unit` must have length one; a longer vector would make
// the test stricter.
bool parallel_to(ZRV2_g_node* line, const V& unit) {
  return std::fabs(V::cross(line_direction(line), unit)) < angular_of(line);
}

// ---- Tests on the classes ----

bool points_coincide(ZRV2_set_member_classes& c) {
  const std::size_t n = c.points.count();
  if (n == 0) return true;
  ZRV2_g_node* const first = c.points.at(0);
  // Each point is compared with the first one only, so two later points may lie up to nearly twice
  // the resolution apart and still pass. An empty class passes, and callers rely on that when a
  // set has circles but no points.
  for (std::size_t i = 1; i < n; ++i)
    if (!geometry_of(c.points.at(i))
             ->is_coincident_with(geometry_of(first), nullptr, linear_of(first), angular_of(first)))
      return false;
  return true;
}

bool lines_parallel(ZRV2_set_member_classes& c) {
  const std::size_t n = c.lines.count();
  if (n == 0) return true;
  ZRV2_g_node* const first = c.lines.at(0);
  for (std::size_t i = 1; i < n; ++i)
    if (!geometry_of(c.lines.at(i))->is_parallel_to(geometry_of(first), angular_of(first))) return false;
  return true;
}

// Copies of the first line are skipped until a different one is found; the crossing of those two
// is the candidate point and every later line must pass within the linear resolution of it.
// Skipping matters because two identical lines have no single crossing.
bool lines_through_one_point(ZRV2_set_member_classes& c) {
  const std::size_t n = c.lines.count();
  if (n <= 1) return true;
  ZRV2_g_node* const first = c.lines.at(0);
  const double l = linear_of(first), w = angular_of(first);
  std::size_t other = 1;
  while (other < n && geometry_of(c.lines.at(other))->is_identical_to(geometry_of(first), l, w)) ++other;
  if (other == n) return true;  // every line is the first one
  V meet;
  if (!geometry_of(first)->intersect_reference_lines(geometry_of(c.lines.at(other)), &meet)) return false;
  for (std::size_t i = other + 1; i < n; ++i)
    if (point_line_distance(meet, c.lines.at(i)) >= l) return false;
  return true;
}

bool lines_through_common_point(ZRV2_set_member_classes& c) {
  if (!points_coincide(c)) return false;
  if (c.points.count() == 0) return true;
  const V p = ref_point(c.points.at(0));
  for (std::size_t i = 0; i < c.lines.count(); ++i)
    if (point_line_distance(p, c.lines.at(i)) >= linear_of(c.lines.at(i))) return false;
  return true;
}

// The common centre comes from a point when there is one, and then every circle is tested against
// it. Otherwise the first circle gives the centre and the loop starts at the second.
bool circles_concentric(ZRV2_set_member_classes& c) {
  if (!points_coincide(c)) return false;
  const std::size_t n = c.circles.count();
  if (n == 0) return true;
  const bool with_points = c.points.count() > 0;
  ZRV2_g_node* const first = with_points ? c.points.at(0) : c.circles.at(0);
  const V centre = ref_point(first);
  const double l = linear_of(first);
  for (std::size_t i = with_points ? 0 : 1; i < n; ++i)
    if (V::distance(ref_point(c.circles.at(i)), centre) >= l) return false;
  return true;
}

bool one_line_along(ZRV2_set_member_classes& c, const V& normal) {
  const std::size_t n = c.lines.count();
  if (n == 0) return true;
  ZRV2_g_node* const first = c.lines.at(0);
  if (!parallel_to(first, normal)) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (!geometry_of(c.lines.at(i))->is_identical_to(geometry_of(first), linear_of(first), angular_of(first)))
      return false;
  return true;
}

bool lines_along(ZRV2_set_member_classes& c, const V& direction) {
  for (std::size_t i = 0; i < c.lines.count(); ++i)
    if (!parallel_to(c.lines.at(i), direction)) return false;
  return true;
}

// Lines along the normal must all be the same line, while lines along the direction may lie
// anywhere. Sets with lines of one sort only pass as well, so the caller asks its narrower tests
// first.
bool lines_split_by_direction(ZRV2_set_member_classes& c, const V& direction, const V& normal) {
  ZRV2_g_node* first_normal = nullptr;
  for (std::size_t i = 0; i < c.lines.count(); ++i) {
    ZRV2_g_node* const line = c.lines.at(i);
    if (parallel_to(line, normal)) {
      if (first_normal == nullptr) first_normal = line;
      else if (!geometry_of(line)->is_identical_to(geometry_of(first_normal), linear_of(line), angular_of(line)))
        return false;
    } else if (!parallel_to(line, direction)) {
      return false;
    }
  }
  return true;
}

bool points_along(ZRV2_set_member_classes& c, const V& normal) {
  const std::size_t n = c.points.count();
  if (n == 0) return true;
  const V p0 = ref_point(c.points.at(0));
  const double l = linear_of(c.points.at(0));
  for (std::size_t i = 1; i < n; ++i) {
    V offset;
    V::difference(ref_point(c.points.at(i)), offset, p0);
    // With a unit normal this is the distance from the line through p0 along the normal. For
    // normal (0, 1) and p0 (2, 0), the point (2, 5) gives 0 and passes, while (3, 5) gives 1 and
    // fails. The sign of the offset does not matter.
    if (std::fabs(V::cross(offset, normal)) >= l) return false;
  }
  return true;
}

bool lines_and_points_fit(ZRV2_set_member_classes& c, const V& direction, const V& normal) {
  ZRV2_g_node* const first_point = c.points.count() > 0 ? c.points.at(0) : nullptr;
  for (std::size_t i = 0; i < c.lines.count(); ++i) {
    ZRV2_g_node* const line = c.lines.at(i);
    if (parallel_to(line, normal)) {
      // A line along the normal has to pass through the first point; points_along then ties the
      // remaining points to that same line.
      if (first_point == nullptr ||
          !geometry_of(first_point)->is_coincident_with(geometry_of(line), nullptr, linear_of(line), angular_of(line)))
        return false;
    } else if (!parallel_to(line, direction)) {
      return false;
    }
  }
  return c.points.count() < 2 || points_along(c, normal);
}

bool parallel_lines_apart(ZRV2_set_member_classes& c) {
  const std::size_t n = c.lines.count();
  if (n < 2 || !lines_parallel(c)) return false;
  const double l = linear_of(c.lines.at(0));
  for (std::size_t i = 0; i < n; ++i) {
    const V pi = ref_point(c.lines.at(i));
    const V di = line_direction(c.lines.at(i));
    for (std::size_t j = i + 1; j < n; ++j) {
      V dj = line_direction(c.lines.at(j));
      // Lines may be parallel but point opposite ways. Without the flip their sum would be about
      // zero and the pair would be skipped. For y = 0 along (1, 0) and y = 3 along (-1, 0), the
      // flip gives mean (1, 0) and a separation of 3.
      if (V::dot(di, dj) < 0.0) dj.scale_by(-1.0);
      V mean(di.x + dj.x, di.y + dj.y);
      if (mean.normalise() == 0) continue;
      V across;
      V::perpendicular(mean, across);
      V offset;
      V::difference(ref_point(c.lines.at(j)), offset, pi);
      if (std::fabs(V::dot(offset, across)) > l) return true;
    }
  }
  return false;
}

bool point_on_line(ZRV2_set_member_classes& c) {
  if (c.points.count() != 1 || c.lines.count() != 1) return false;
  return point_line_distance(ref_point(c.points.at(0)), c.lines.at(0)) < linear_of(c.lines.at(0));
}

}  // namespace

// Codes 4 and 5 hold equal counts, as do 6 and 8, so only the configuration field tells them
// apart. Code 7 gives scale 1, rotation 1 and one translation, a total of 3.
ZRV2_set_freedom_record zrv2_set_freedom_record_for(int configuration) {
  // (scale, rotation, translations) of codes 1-9.
  static constexpr std::int32_t kTable[9][3] = {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 1}, {0, 1, 1},
                                                {0, 1, 2}, {1, 1, 1}, {0, 1, 2}, {1, 1, 2}};
  ZRV2_set_freedom_record r;
  if (configuration < 1 || configuration > 9) return r;
  r.scale = kTable[configuration - 1][0];
  r.rotation = kTable[configuration - 1][1];
  r.translations = kTable[configuration - 1][2];
  r.configuration = configuration;
  return r;
}

// Counts are not clamped and may go negative; is_empty then answers false, since it looks for
// exact zeros.
void zrv2_set_freedom_subtract(ZRV2_set_freedom_record& first, const ZRV2_set_freedom_record& second) {
  first.scale -= second.scale;
  first.rotation -= second.rotation;
  first.translations -= second.translations;
}

void zrv2_classify_member(ZRV2_set_member_classes& classes, ZRV2_g_node* node, double tolerance) {
  if (node == nullptr) return;
  switch (node->kind()) {
    case kLine:
      classes.lines.push(node);
      return;
    case kPoint:
      classes.points.push(node);
      return;
    case kCircle:
    case kFixedRadiusCircle: {
      ZRV2_geometry* const g = geometry_of(node);
      // The sign of the radius is ignored, and the comparison is strict, so a tolerance of zero
      // leaves every circle a circle.
      const double radius = g != nullptr ? std::fabs(g->circle_radius(1)) : 0.0;
      (radius < tolerance ? classes.points : classes.circles).push(node);
      return;
    }
    default:
      classes.others.push(node);
      return;
  }
}

void zrv2_classify_members(ZRV2_set_member_classes& classes, ZRV2_node_list* list, double tolerance, int fixed_only) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  // The list is a ring, so the walk ends on returning to the head. Every node in it must be a
  // geometry node, because the cast is unchecked. The fixity read is the node's own, not the
  // effective one.
  do {
    auto* g = static_cast<ZRV2_g_node*>(node);
    if (fixed_only == 0 || (g->fixity == kFixityFixed && !zrv2_is_internal_kind(g->kind())))
      zrv2_classify_member(classes, g, tolerance);
    node = node->next;
  } while (node != list->head);
}

ZRV2_set_freedom_record zrv2_scalable_freedoms(ZRV2_set_member_classes& c) {
  const std::size_t np = c.points.count(), nl = c.lines.count(), nc = c.circles.count();
  // Code 9 stands unless a test below finds a looser case. Two coincident points alone give code
  // 2, two fixed translations; points at two places keep 9.
  int code = 9;
  if (np == 0 && nl == 0 && nc == 0) {
    code = 1;
  } else if (nl == 0) {
    if (circles_concentric(c)) code = nc == 0 ? 2 : 3;
  } else if (nc > 0) {
    code = 9;
  } else if (np == 0) {
    // Parallel is asked before concurrent because identical lines satisfy both: two copies of one
    // line give 7, not 8.
    if (nl == 1) code = 4;
    else if (lines_parallel(c)) code = 7;
    else if (lines_through_one_point(c)) code = 8;
  } else if (lines_through_common_point(c)) {
    code = 8;
  }
  return zrv2_set_freedom_record_for(code);
}

ZRV2_set_freedom_record zrv2_uni_scalable_freedoms(ZRV2_set_member_classes& c, const ZRV2_vector_2d& direction) {
  const std::size_t np = c.points.count(), nl = c.lines.count();
  if (np == 0 && nl == 0) return zrv2_set_freedom_record_for(1);
  V d = direction;
  if (d.normalise() == 0) return zrv2_set_freedom_record_for(9);
  V n;
  // Either perpendicular will do, since the tests that use it take absolute cross products.
  V::perpendicular(d, n);
  int code = 9;
  if (nl == 0) {
    if (points_coincide(c)) code = 2;
    else if (points_along(c, n)) code = 8;
  } else if (np == 0) {
    if (one_line_along(c, n) || lines_along(c, d)) code = 4;
    else if (lines_split_by_direction(c, d, n)) code = 8;
    else if (parallel_lines_apart(c)) code = 7;
    else if (nl == 1) code = 5;
  } else if (lines_and_points_fit(c, d, n)) {
    code = 8;
  } else if (point_on_line(c)) {
    code = 6;
  }
  return zrv2_set_freedom_record_for(code);
}

double zrv2_scale_lower_bound(double resolution) { return 100.0 * resolution; }

// A null node counts as not free.
bool zrv2_is_free(ZRV2_g_node* node) { return node != nullptr && node->effective_fixity() == kFixityFree; }

bool zrv2_line_or_one_point_anchor(ZRV2_g_node* node, int angular) {
  if (node == nullptr) return false;
  // A line is accepted whatever the angular flag says; the flag matters only for other kinds.
  return node->kind() == kLine || zrv2_can_anchor_one_point_split(node, angular) != 0;
}

bool zrv2_is_point_or_line(ZRV2_g_node* node) {
  return node != nullptr && (node->kind() == kPoint || node->kind() == kLine);
}

bool zrv2_has_other_kind(ZRV2_node_list* list) {
  if (list == nullptr || list->head == nullptr) return false;
  ZRV2_node* node = list->head;
  do {
    const int kind = static_cast<ZRV2_g_node*>(node)->kind();
    // Only the kind is looked at, so a circle small enough to be classed as a point is still no
    // other kind here.
    if (kind != kPoint && kind != kLine && kind != kCircle && kind != kFixedRadiusCircle) return true;
    node = node->next;
  } while (node != list->head);
  return false;
}
