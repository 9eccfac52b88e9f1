// Circle closure passes: figures of points, lines and circles around one circle in which one
// incidence follows from the others (a diagonal of a circumscribed rhombus through the centre,
// perpendiculars across two parallel chords, chords symmetric through the centre, a hexagon or
// dodecagon inscribed with sides in few directions, a contact on the line of collinear centres).
// Only the polygon pass reads current positions; the others work on constraints and classes.

#include <cmath>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/node_reads.h"
#include "prune/closure_passes.h"
#include "prune/closure_passes_common.h"

using namespace zrv2_closure;
using V = ZRV2_vector_2d;

namespace {

// One cap serves twice in the polygon pass: a thirteenth point on the circle, or a thirteenth
// side, makes the pass give up without releasing anything.
constexpr std::size_t kMostPolygonPoints = 12;

using zrv2_node_reads::centre_of;

// A null node, or one with no geometry, yields the default-constructed vector rather than a
// failure, so callers get no sign that the position is missing.
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->point_position(p, 1);
  return p;
}

// g is a LINE perpendicular by class to l, or passes through z's centre.
bool across_chord(ZRV2_g_node* g, ZRV2_g_node* l, ZRV2_g_node* z) {
  // The first test keeps the chord itself out, since a line of l's own class may also pass through
  // the centre.
  if (!is_line(g) || one_class(g, l)) return false;
  return perpendicular_by_class(g, l) || has_coincidence_in_location_of(g, z);
}

bool one_class_with_either(const ZRV2_g_node* g, const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return one_class(g, a) || one_class(g, b);
}

// A line e from p1 and a line f from p2 both run across the chord l, and each meets an end of the
// parallel chord p3-b. Once e's end is settled, f's follows. On a circle of radius 5 with l from
// (-4,3) to (4,3), a perpendicular from (-4,3) meets the circle again at (-4,-3); the parallel
// through that point ends at (4,-3), just where the perpendicular from (4,3) arrives.
int zrv2_prune_parallel_chords_at(ZRV2_g_node* z, ZRV2_g_node* p3, ZRV2_g_node* b, ZRV2_g_node* l,
                                  const Incidences& at_p1, const Incidences& at_p2) {
  int count = 0;
  for (const Incidence& e : at_p1) {
    if (!across_chord(e.far, l, z)) continue;
    for (const Incidence& ce : coincidences(e.far)) {
      if (!one_class_with_either(ce.far, p3, b)) continue;
      for (const Incidence& f : at_p2) {
        if (!across_chord(f.far, l, z)) continue;
        for (const Incidence& cf : coincidences(f.far)) {
          if (!one_class_with_either(cf.far, p3, b)) continue;
          // Zero means that nothing was released, so neither the mirror pruning nor the count may
          // follow.
          if (cf.d->release_with_status(PRUNED) == 0) continue;
          // The three incidences that the conclusion rests on go along with the released one into
          // the mirror pruning.
          ZRV2_stack<ZRV2_node> evidence;
          evidence.push(ce.d);
          evidence.push(e.d);
          evidence.push(f.d);
          mirror_prune(cf.d, evidence, z->context);
          ++count;
        }
      }
    }
  }
  return count;
}

}  // namespace

// Reflects x about k1 and the result about k2. When the axes are perpendicular, as in
// zrv2_centre_symmetric_pair, this is a half turn about their crossing: (3,4) goes to (3,-4) about
// the x axis, then to (-3,-4) about the y axis.
bool zrv2_double_mirror_in_class(ZRV2_g_node* k1, ZRV2_g_node* k2, ZRV2_g_node* x, ZRV2_g_node* g) {
  ZRV2_g_node* const first = zrv2_find_mirror_image(x, k1, 1, nullptr);
  if (first == nullptr) return false;
  return one_class(zrv2_find_mirror_image(first, k2, 1, nullptr), g);
}

namespace {

// A missing node or missing dimension data reads as 0, so two distances without data compare as
// lying on the same side.
int half_space_of(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d != nullptr ? d->get_dimension_data_2() : nullptr;
  return data != nullptr ? data->alignment_attribute(2) : 0;
}

}  // namespace

// x's mirror image about k is a geometry other than y, at the same equal distance from k and on the
// same side of it as y.
bool zrv2_equal_offset_mirror(ZRV2_g_node* k, ZRV2_g_node* x, ZRV2_g_node* y) {
  // This proves x and y opposite only if k passes through the centre and both points are on the
  // circle, which the callers must ensure. With radius 5, k the x axis and x at (3,4), the image m
  // is (3,-4). The circle has just one other point at that offset and side, (-3,-4), so a y that
  // is not m must be there.
  ZRV2_g_node* const m = zrv2_find_mirror_image(x, k, 1, nullptr);
  if (m == nullptr || one_class(m, y)) return false;
  if (!zrv2_same_equal_group(k, m, k, y)) return false;
  ZRV2_d_node* const to_y = zrv2_find_equal_d_node_between(k, y);
  ZRV2_d_node* const to_m = zrv2_find_equal_d_node_between(k, m);
  return to_y != nullptr && to_m != nullptr && half_space_of(to_y) == half_space_of(to_m);
}

// x and y are symmetric through z's centre.
bool zrv2_centre_symmetric_pair(ZRV2_g_node* z, ZRV2_g_node* x, ZRV2_g_node* y) {
  ZRV2_g_node* const centre = centre_of(z);
  if (centre == nullptr) return false;
  const Incidences k = coincidences(centre);
  // A line through the centre cuts the circle in two opposite points, so sharing one is enough.
  // This relies on x and y being different points of the circle, which is not tested here.
  for (const Incidence& line : k)
    if (is_line(line.far) && lies_on(x, line.far) && lies_on(y, line.far)) return true;
  for (const Incidence& k1 : k) {
    if (!is_line(k1.far)) continue;
    for (const Incidence& k2 : k) {
      if (!perpendicular_by_class(k2.far, k1.far)) continue;
      // Both orders are tried because the intermediate image differs with the order, and the
      // symmetry constraints may supply only one of the two.
      if (zrv2_double_mirror_in_class(k1.far, k2.far, x, y) || zrv2_double_mirror_in_class(k2.far, k1.far, x, y))
        return true;
    }
  }
  // The offset test mirrors only its first point, so it is run with the roles exchanged as well.
  for (const Incidence& line : k)
    if (is_line(line.far) && (zrv2_equal_offset_mirror(line.far, x, y) || zrv2_equal_offset_mirror(line.far, y, x)))
      return true;
  return false;
}

// The points on z in the order they follow round it, starting with the first collected and going
// clockwise; points at one angle (within the angular resolution) keep their collected order.
void zrv2_order_points_around_circle(ZRV2_g_node* z, const std::vector<ZRV2_g_node*>& points,
                                     std::vector<ZRV2_g_node*>& out, double linear, double angular) {
  const std::size_t n = points.size();
  out = points;
  if (n < 2) return;
  ZRV2_geometry* const circle = z->geometry_object();
  V centre;
  double radius = 1.0;
  if (circle != nullptr) {
    // The centre is read as a circle's centre: a host answers the point query for points only.
    circle->circle_center(centre, 1);
    // A radius below the linear resolution is not used as a divisor; the scale then stays at 1.
    const double r = circle->circle_radius(1);
    if (r >= linear) radius = r;
  }
  std::vector<V> v(n);
  for (std::size_t k = 0; k < n; ++k) {
    V on = position_of(points[k]);
    // Projecting onto the circle takes out small distances off it, so that the scaled vectors
    // compare as unit vectors. If the projection is unsupported, the raw position is used.
    if (circle != nullptr) {
      V foot;
      int unsupported = 0;
      zrv2_project_point_to_geometry(foot, on, circle, &unsupported);
      if (unsupported == 0) on = foot;
    }
    v[k] = V((on.x - centre.x) / radius, (on.y - centre.y) / radius);
  }
  std::vector<int> side(n, 1);
  std::vector<double> q(n, 1.0);
  for (std::size_t k = 1; k < n; ++k) {
    // The cross product with the first point's vector splits the circle in two halves, the
    // clockwise half being 1. From a start at (0,1), the point (1,0) gives 1 and side 1, (0,-1)
    // gives 0 and still side 1, and (-1,0) gives -1 and side 0.
    side[k] = v[k].x * v[0].y - v[k].y * v[0].x > -angular ? 1 : 0;
    q[k] = v[k].x * v[0].x + v[k].y * v[0].y;
  }
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  // Neighbours are exchanged until a sweep changes nothing. Side 1 comes before side 0; the cosine
  // q falls along side 1 and rises along side 0, which together make one clockwise turn. Entry 0
  // is the start and never moves.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t k = 1; k + 1 < n; ++k) {
      const std::size_t a = order[k];
      const std::size_t b = order[k + 1];
      bool swap = false;
      if (side[a] != side[b]) swap = side[a] == 0;
      else if (side[a] == 1) swap = q[a] < q[b] - angular;
      else swap = q[a] - q[b] > angular;
      if (swap) {
        order[k] = b;
        order[k + 1] = a;
        swapped = true;
      }
    }
  }
  for (std::size_t k = 0; k < n; ++k) out[k] = points[order[k]];
}

// The order word of the line, else that of a geometry of its identity cluster.
std::int32_t zrv2_cluster_order_word(ZRV2_g_node* line) {
  // The polygon pass writes its mark on one line only, so another line of the same identity
  // cluster has to find it through the cluster. Zero stands for no mark.
  if (line->order_number != 0) return line->order_number;
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(line, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (ZRV2_g_node* const g = cluster.at(i); g != nullptr && g->order_number != 0) return g->order_number;
  return 0;
}

// Tangents la, lb and lc, ld form two parallel pairs. A line g through corner b and the centre
// must also pass through the opposite corner d, so its incidence there is released. For the unit
// circle with la y=1, lb y=-1, lc x=1 and ld x=-1, b is (1,1), d is (-1,-1) and g is y=x.
int zrv2_prune_rhombus_diagonal(ZRV2_g_node* z) {
  if (!is_circle(z)) return 0;
  const Incidences t = tangencies(z);
  if (t.size() < 4) return 0;
  int count = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    ZRV2_g_node* const la = t[i].far;
    if (!is_line(la)) continue;
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      ZRV2_g_node* const lb = t[j].far;
      if (!is_line(lb) || !parallel_by_class(lb, la)) continue;
      // The search starts after i, not after j, because the two pairs may interleave in the list,
      // as with la, lb at 0 and 2 and lc, ld at 1 and 3.
      for (std::size_t k = i + 1; k < t.size(); ++k) {
        ZRV2_g_node* const lc = t[k].far;
        if (k == j || !is_line(lc) || parallel_by_class(lc, la)) continue;
        for (std::size_t m = k + 1; m < t.size(); ++m) {
          ZRV2_g_node* const ld = t[m].far;
          if (!is_line(ld) || !parallel_by_class(ld, lc) || one_class(ld, lc)) continue;
          for (const Incidence& b : coincidences(la)) {
            const Incidences at_b = coincidences(b.far);
            // The corner opposite b lies on the other line of the second pair: if b is on lc, d
            // must be on ld, and the reverse.
            ZRV2_g_node* across = nullptr;
            if (has_coincidence_of_class(at_b, lc)) across = ld;
            else if (has_coincidence_of_class(at_b, ld)) across = lc;
            if (across == nullptr) continue;
            for (const Incidence& d : coincidences(lb)) {
              if (!has_coincidence_of_class(coincidences(d.far), across)) continue;
              for (const Incidence& g : at_b) {
                // A line through b parallel to la cannot reach the opposite corner on lb.
                if (parallel_by_class(g.far, la) || parallel_by_class(g.far, lb)) continue;
                const Incidences at_g = coincidences(g.far);
                bool through_centre = false;
                for (const Incidence& c : at_g)
                  if (is_point(c.far) && in_location_class(c.far, z)) through_centre = true;
                if (!through_centre) continue;
                for (const Incidence& gd : at_g) {
                  if (!one_class(gd.far, d.far)) continue;
                  if (gd.d->release_with_status(PRUNED) == 0) continue;
                  mirror_prune_at(gd.d, z->context, g.d);
                  ++count;
                }
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// Finds chord l through p1 and p2 and a parallel chord m through p3 and b, all four ends on the
// circle, then leaves the release to zrv2_prune_parallel_chords_at. Fewer than four incidences
// cannot supply the ends.
int zrv2_prune_parallel_chords(ZRV2_g_node* z) {
  if (!is_circle(z)) return 0;
  const Incidences c = coincidences(z);
  if (c.size() < 4) return 0;
  int count = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    ZRV2_g_node* const p1 = c[i].far;
    const Incidences at_p1 = coincidences(p1);
    for (std::size_t j = i + 1; j < c.size(); ++j) {
      ZRV2_g_node* const p2 = c[j].far;
      if (one_class(p2, p1)) continue;
      const Incidences at_p2 = coincidences(p2);
      for (const Incidence& l : at_p1) {
        if (!is_line(l.far) || !has_coincidence_of_class(at_p2, l.far)) continue;
        for (const Incidence& c3 : c) {
          ZRV2_g_node* const p3 = c3.far;
          if (one_class_with_either(p3, p1, p2)) continue;
          for (const Incidence& m : coincidences(p3)) {
            // The id comparison takes a pair of parallel lines only with the lower id as l, so it
            // is not worked through again with the roles exchanged.
            if (!parallel_by_class(m.far, l.far) || m.far->get_id() < l.far->get_id()) continue;
            for (const Incidence& b : coincidences(m.far)) {
              if (one_class(b.far, p3) || one_class_with_either(b.far, p2, p1)) continue;
              for (const Incidence& on : coincidences(b.far))
                if (one_class(on.far, z))
                  count += zrv2_prune_parallel_chords_at(on.far, p3, b.far, l.far, at_p1, at_p2);
            }
          }
        }
      }
    }
  }
  return count;
}

// If p1-p2 and p3-d are parallel chords and their ends are opposite in pairs, the half turn about
// the centre carries the line l1 onto l2. That puts d on l2 without its own incidence, which is
// released. For example, (-4,3), (4,3) and (4,-3) fix d at (-4,-3).
int zrv2_prune_symmetric_chords(ZRV2_g_node* z) {
  if (!is_circle(z) || centre_of(z) == nullptr) return 0;
  const Incidences c = coincidences(z);
  if (c.size() < 4) return 0;
  ZRV2_auto_flag flag(zrv2_walk::pool_of(z));
  if (!zrv2_walk::usable(flag)) return 0;
  int count = 0;
  for (const Incidence& c1 : c) {
    ZRV2_g_node* const p1 = c1.far;
    // Marking before the inner loops keeps p1's own identity group, and the points that have
    // already served as p1, from being taken as p2 or p3.
    p1->mark_identity_group(flag, nullptr, nullptr);
    const Incidences at_p1 = coincidences(p1);
    for (const Incidence& c2 : c) {
      ZRV2_g_node* const p2 = c2.far;
      if (flag.is_marked(p2)) continue;
      for (const Incidence& l1 : at_p1) {
        if (!is_line(l1.far) || !lies_on(p2, l1.far)) continue;
        for (const Incidence& c3 : c) {
          ZRV2_g_node* const p3 = c3.far;
          if (flag.is_marked(p3) || one_class(p3, p2)) continue;
          for (const Incidence& l2 : coincidences(p3)) {
            if (one_class(l2.far, l1.far) || !parallel_by_class(l2.far, l1.far)) continue;
            for (const Incidence& d : coincidences(l2.far)) {
              if (one_class(d.far, p3) || !has_coincidence_of_class(coincidences(d.far), z)) continue;
              // Either end of the second chord may be the one opposite p1, so both pairings are
              // tested.
              const bool symmetric =
                  (zrv2_centre_symmetric_pair(z, p1, p3) && zrv2_centre_symmetric_pair(z, p2, d.far)) ||
                  (zrv2_centre_symmetric_pair(z, p1, d.far) && zrv2_centre_symmetric_pair(z, p2, p3));
              if (!symmetric || d.d->release_with_status(PRUNED) == 0) continue;
              ZRV2_stack<ZRV2_node> evidence;
              evidence.push(l1.d);
              // The lies_on test gave only a yes or no, so the constraint itself is looked up here
              // for the evidence.
              push_if(evidence, coincident_between(p2, l1.far));
              evidence.push(l2.d);
              mirror_prune(d.d, evidence, z->context);
              ++count;
            }
          }
        }
      }
    }
  }
  // The marks are undone point by point; a return added between the marking and this loop would
  // skip that.
  for (const Incidence& c1 : c) c1.far->unmark_identity_group(flag, nullptr);
  return count;
}

// Accepts only 6 or 12 points joined in a closed ring by lines between neighbours, with half as
// many line directions as sides. The sides are found by leaving a temporary mark on each line at
// its first point and reading it at the next.
int zrv2_prune_inscribed_polygon(ZRV2_g_node* z) {
  if (!is_circle(z)) return 0;
  const Incidences c = coincidences(z);
  std::vector<ZRV2_g_node*> points;
  ZRV2_d_node* first_on = nullptr;
  for (const Incidence& p : c) {
    if (!is_point(p.far)) continue;
    if (points.size() == kMostPolygonPoints) return 0;
    if (points.empty()) first_on = p.d;
    points.push_back(p.far);
  }
  const std::size_t n = points.size();
  if (n != 6 && n != 12) return 0;
  const double linear = zrv2_linear_resolution(z->context);
  const double angular = zrv2_angular_resolution(z->context);
  std::vector<ZRV2_g_node*> ordered;
  zrv2_order_points_around_circle(z, points, ordered, linear, angular);

  struct Side {
    ZRV2_g_node* line;
    std::size_t from, to;
  };
  std::vector<Side> sides;
  std::vector<ZRV2_g_node*> marked;
  bool too_many = false;
  for (std::size_t l = 0; l < n && !too_many; ++l) {
    for (const Incidence& e : coincidences(ordered[l])) {
      if (!is_line(e.far)) continue;
      const std::int32_t mark = zrv2_cluster_order_word(e.far);
      if (mark == 0) {
        // The index is stored plus one, so that point 0 does not look like an unmarked line.
        e.far->order_number = static_cast<std::int32_t>(l + 1);
        marked.push_back(e.far);
        continue;
      }
      const std::size_t p = static_cast<std::size_t>(mark - 1);
      // Neighbours differ by one, or are the first and last point. With six points, a line marked
      // at 0 and met again at 5 is a side, while one marked at 1 and met at 4 is a diagonal and is
      // skipped.
      const bool side = p == l + 1 || p + 1 == l || (p == 0 && l == n - 1) || (p == n - 1 && l == 0);
      if (!side) continue;
      if (sides.size() == kMostPolygonPoints) {
        too_many = true;
        break;
      }
      sides.push_back({e.far, p, l});
    }
  }
  // This must come before the returns below. Only lines whose word was 0 were written, so setting
  // 0 restores them exactly.
  for (ZRV2_g_node* g : marked) g->order_number = 0;
  if (too_many || sides.size() != n) return 0;
  std::vector<int> ends(n, 0);
  // The right number of sides is not enough: each point must also end exactly two of them. The
  // range checks guard the array against a mark that did not come from this pass.
  for (const Side& s : sides) {
    if (s.from < n) ++ends[s.from];
    if (s.to < n) ++ends[s.to];
  }
  for (int e : ends)
    if (e != 2) return 0;
  std::vector<std::int32_t> classes;
  for (const Side& s : sides) {
    const std::int32_t k = s.line->direction_class;
    bool seen = false;
    for (std::int32_t x : classes) seen = seen || x == k;
    if (!seen) classes.push_back(k);
    // One class too many already decides the result, so the scan stops there.
    if (classes.size() == n / 2 + 1) break;
  }
  if (classes.size() != n / 2) return 0;
  // For twelve points the six classes must also split into three pairs that differ only in sign,
  // such as 4 and -4, 7 and -7, 9 and -9.
  if (n == 12) {
    int opposite_pairs = 0;
    for (std::size_t a = 0; a < classes.size(); ++a)
      for (std::size_t b = a + 1; b < classes.size(); ++b)
        if (classes[a] != 0 && classes[a] == -classes[b]) ++opposite_pairs;
    if (opposite_pairs != 3) return 0;
  }
  // Just one incidence is given up, that of the first collected point with the circle; the others
  // stay to hold the figure.
  return first_on != nullptr && first_on->release_with_status(PRUNED) != 0 ? 1 : 0;
}

// Circles n and m both touch z and have their centres on a line k through z's centre, so their
// contacts lie on k. A point p on z and n is already that contact, which makes its incidence with
// m surplus. For example, z of radius 2 at (0,0), n of radius 1 at (3,0) and m of radius 1 at
// (1,0) all meet at (2,0).
int zrv2_prune_collinear_centre_contact(ZRV2_g_node* z) {
  if (!is_circle(z)) return 0;
  ZRV2_g_node* const x = centre_of(z);
  if (x == nullptr) return 0;
  const Incidences t = tangencies(z);
  const Incidences at_x = coincidences(x);
  const Incidences on_z = coincidences(z);
  int count = 0;
  for (const Incidence& n : t) {
    if (!is_circle(n.far)) continue;
    for (const Incidence& k : at_x) {
      if (!is_line(k.far) || !has_coincidence_in_location_of(k.far, n.far)) continue;
      for (const Incidence& p : on_z) {
        // The list was gathered before the loops and is not refreshed as constraints are released,
        // so activity is asked again here.
        if (!p.link->is_active()) continue;
        const Incidences at_p = coincidences(p.far);
        if (!has_coincidence_of_class(at_p, n.far)) continue;
        for (const Incidence& m : t) {
          if (!is_circle(m.far) || one_class(m.far, n.far) || !has_coincidence_in_location_of(k.far, m.far)) continue;
          int pruned = 0;
          for (const Incidence& pm : at_p) {
            if (!pm.link->is_active() || !one_class(pm.far, m.far)) continue;
            if (pm.d->release_with_status(PRUNED) == 0) continue;
            mirror_prune_at(pm.d, z->context, nullptr);
            ++pruned;
          }
          count += pruned;
          // Once an incidence with one circle m is released, no further m is tried for the same n,
          // k and p.
          if (pruned != 0) break;
        }
      }
    }
  }
  return count;
}
