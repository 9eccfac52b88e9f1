// The under-defined freedom enquiry of one geometry after an evaluation. The evaluation leaves every
// geometry in two states: the solved state (solve phase 0) and the comparison state of the first,
// jiggled compute pass (solve phase 6). The enquiry explains the difference between them by the
// geometries that hold the node (its supports): a turn about a support point, a translation along a
// support line or on a circle about a support point. What no support explains stays a free motion.

#include "auto/underdefined_dof_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kSolvedPhase = 0;
constexpr int kComparisonPhase = 6;

using V = ZRV2_vector_2d;

double cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y; }
V minus(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y); }
double length(const V& a) { return std::hypot(a.x, a.y); }
V unit(const V& a) {
  const double n = length(a);
  return n > 0.0 && std::isfinite(n) ? V(a.x / n, a.y / n) : V(1.0, 0.0);
}
V perp(const V& a) { return V(a.y, -a.x); }

bool is_point_like(int kind) {
  return kind == kGKindPoint || kind == kGKindCircle || kind == kGKindEllipse || kind == kGKindFixedRadiusCircle;
}
bool is_line_like(int kind) { return kind == kGKindLine || kind == kGKindEllipse; }

bool is_ordinary_kind(int kind) { return !zrv2_is_internal_kind(kind); }

// The tolerances of a node: its kit context's and its solve state's.
struct tolerances {
  double linear = 1e-8;
  double angular = 1e-11;
  double size = 0.0;
};

tolerances tolerances_of(ZRV2_g_node* g) {
  tolerances t;
  if (ZRV2_idimension_system* const s = g->dimension_system()) {
    if (ZRV2_manager_globals* const ctx = s->context()) {
      t.linear = ctx->linear_resolution;
      t.angular = ctx->angular_resolution;
    }
    t.size = s->statistics.solve_state.size_tolerance;
  }
  return t;
}

// A reading of the node's geometry in one phase; the phase is restored after the read.
struct frame {
  V point;
  V direction;
};

bool read_frame(ZRV2_g_node* g, int phase, frame& out) {
  ZRV2_geometry* const geometry = g->geometry_object();
  ZRV2_idimension_system* const s = g->dimension_system();
  if (geometry == nullptr || s == nullptr) return false;
  ZRV2_scoped_phase scope(phase, &s->statistics.solve_state, 1);
  geometry->reference_point(out.point, 1);
  if (is_line_like(g->kind())) geometry->reference_direction(out.direction, 1);
  return std::isfinite(out.point.x) && std::isfinite(out.point.y);
}

// The geometries that hold the node: a walk over the constraints from the node through geometry
// that can still move, stopping at the first geometry without open freedom on every path. Each node
// is visited once, so the walk ends on any graph.
std::vector<ZRV2_g_node*> collect_supports(ZRV2_g_node* start) {
  std::vector<ZRV2_g_node*> seen{start};
  std::vector<ZRV2_g_node*> work{start};
  std::vector<ZRV2_g_node*> supports;
  auto reach = [&](ZRV2_g_node* g) {
    if (g == nullptr || std::find(seen.begin(), seen.end(), g) != seen.end()) return;
    seen.push_back(g);
    if (zrv2_has_open_freedom(g)) {
      work.push_back(g);
      return;
    }
    ZRV2_g_node* const original = g->get_original() != nullptr ? g->get_original() : g;
    if (original != g && zrv2_has_open_freedom(original)) {
      if (std::find(seen.begin(), seen.end(), original) == seen.end()) {
        seen.push_back(original);
        work.push_back(original);
      }
      return;
    }
    if (std::find(supports.begin(), supports.end(), original) == supports.end()) supports.push_back(original);
  };
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    reach(g->containing_set(0));
    ZRV2_h_node_list* const links = g->end_links;
    if (links == nullptr) continue;
    ZRV2_node* node = links->head;
    for (int remaining = links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
      auto* const link = static_cast<ZRV2_ap_node*>(node);
      if (!link->is_active()) continue;
      ZRV2_v_node* const v = link->node();
      ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
      if (d == nullptr) continue;
      reach(d->first_end_node());
      reach(d->second_end_node());
      reach(d->star_end_forward());
    }
  }
  // Point supports at one place count once, and parallel line supports once.
  std::vector<ZRV2_g_node*> kept;
  for (ZRV2_g_node* s : supports) {
    if (s->is_internal()) continue;
    frame fs;
    if (!read_frame(s, kSolvedPhase, fs)) continue;
    const tolerances t = tolerances_of(s);
    bool duplicate = false;
    for (ZRV2_g_node* k : kept) {
      frame fk;
      if (!read_frame(k, kSolvedPhase, fk)) continue;
      if (s->kind() == kGKindPoint && is_point_like(k->kind()) && length(minus(fs.point, fk.point)) < 10.0 * t.size)
        duplicate = true;
      if (s->kind() == kGKindLine && k->kind() == kGKindLine &&
          std::fabs(cross(unit(fs.direction), unit(fk.direction))) < t.angular)
        duplicate = true;
    }
    if (!duplicate) kept.push_back(s);
  }
  std::sort(kept.begin(), kept.end(), [](ZRV2_g_node* a, ZRV2_g_node* b) { return a->get_id() < b->get_id(); });
  return kept;
}

// A support point that the turning line or ellipse keeps at its distance and in place.
bool find_rotation_centre(ZRV2_g_node* g, const std::vector<ZRV2_g_node*>& supports, V& centre) {
  frame f0;
  frame f6;
  if (!read_frame(g, kSolvedPhase, f0) || !read_frame(g, kComparisonPhase, f6)) return false;
  const tolerances t = tolerances_of(g);
  const V n0 = perp(unit(f0.direction));
  const V n6 = perp(unit(f6.direction));
  bool found = false;
  double best = 0.0;
  for (ZRV2_g_node* s : supports) {
    if (!is_point_like(s->kind())) continue;
    frame fs;
    if (!read_frame(s, kSolvedPhase, fs)) continue;
    const V a = fs.point;
    const double change = std::fabs(std::fabs(dot(minus(a, f0.point), n0)) - std::fabs(dot(minus(a, f6.point), n6)));
    if (!(40.0 * t.size > change)) continue;
    // The point stays where it is under the line's motion: its offset along the line is kept.
    const double along0 = dot(minus(a, f0.point), unit(f0.direction));
    const V moved(f6.point.x + along0 * unit(f6.direction).x, f6.point.y + along0 * unit(f6.direction).y);
    const V foot0(f0.point.x + along0 * unit(f0.direction).x, f0.point.y + along0 * unit(f0.direction).y);
    if (!(std::fabs(dot(minus(moved, foot0), n6)) < t.linear)) continue;
    if (!found || length(minus(a, centre)) < t.linear || change < best) {
      centre = a;
      best = change;
      found = true;
    }
  }
  return found;
}

// A support point that the point-like node keeps at its distance while both move.
bool find_circular_path_centre(ZRV2_g_node* g, const std::vector<ZRV2_g_node*>& supports, V& centre) {
  frame p0;
  frame p6;
  if (!read_frame(g, kSolvedPhase, p0) || !read_frame(g, kComparisonPhase, p6)) return false;
  const tolerances tg = tolerances_of(g);
  bool found = false;
  double best = 0.0;
  for (ZRV2_g_node* s : supports) {
    if (!is_point_like(s->kind())) continue;
    frame a0;
    frame a6;
    if (!read_frame(s, kSolvedPhase, a0) || !read_frame(s, kComparisonPhase, a6)) continue;
    const double size = tolerances_of(s).size;
    if (length(minus(a0.point, p0.point)) < 10.0 * size) continue;
    const V d = minus(p6.point, p0.point);
    const V sv = minus(a6.point, a0.point);
    const V q = minus(p0.point, a0.point);
    const double b = std::fabs(2.0 * dot(q, d) + dot(d, d) + dot(sv, sv) - 2.0 * dot(q, sv) - 2.0 * dot(d, sv));
    if (!(b < (2.0 * length(q) + 6.0 * length(sv) + 6.0 * length(d)) * 10.0 * size)) continue;
    if (!found || length(minus(a0.point, centre)) < tg.linear || b < best) {
      centre = a0.point;
      best = b;
      found = true;
    }
  }
  return found;
}

// The motion lies along a support line or across it.
bool direction_from_line(const V& motion, const V& line, const tolerances& t, const V* p0, const V* p6, V& out) {
  const V u = unit(motion);
  const V v = unit(line);
  if (std::fabs(cross(u, v)) < t.angular) {
    out = v;
    return true;
  }
  if (p0 != nullptr && p6 != nullptr && std::fabs(cross(u, v)) < 5.0 * t.angular &&
      std::fabs(cross(minus(*p0, *p6), v)) < 100.0 * 2.220446049250313e-15) {
    out = v;
    return true;
  }
  if (std::fabs(dot(u, v)) < t.angular) {
    out = perp(v);
    return true;
  }
  return false;
}

void describe_single_geometry(ZRV2_g_node* g, ZRV2_dof_record& record) {
  const int kind = g->kind();
  if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindCircle && kind != kGKindFixedRadiusCircle &&
      kind != kGKindEllipse)
    return;
  const std::vector<ZRV2_g_node*> supports = collect_supports(g);
  const tolerances t = tolerances_of(g);
  frame f0;
  frame f6;
  if (!read_frame(g, kSolvedPhase, f0) || !read_frame(g, kComparisonPhase, f6)) return;

  // Rotation: a line or ellipse that turned between the two states.
  if (record.rotations != 0) {
    const bool turned = is_line_like(kind) && !(std::fabs(cross(unit(f0.direction), unit(f6.direction))) < t.angular);
    if (turned) {
      V centre;
      if (find_rotation_centre(g, supports, centre)) {
        record.set_rotation_centre(centre);
        record.translations = 0;
      }
    } else {
      record.rotations = 0;
    }
  }

  // Translation of the reference point (the rotation centre when there is one).
  if (record.translations != 0) {
    // A line moves only across itself; any other geometry by its reference point.
    const bool line = kind == kGKindLine;
    V motion = minus(f6.point, f0.point);
    if (line) {
      const V n6 = perp(unit(f6.direction));
      const double shift = dot(motion, n6);
      motion = V(shift * n6.x, shift * n6.y);
    }
    if (!(length(motion) >= t.linear)) {
      record.translations = 0;
    } else {
      V direction(1.0, 0.0);
      bool done = false;
      for (ZRV2_g_node* s : supports) {
        if (!is_line_like(s->kind())) continue;
        frame fs;
        if (!read_frame(s, kSolvedPhase, fs)) continue;
        if (direction_from_line(motion, fs.direction, tolerances_of(s), line ? nullptr : &f0.point,
                                line ? nullptr : &f6.point, direction)) {
          record.set_translation_direction(direction);
          done = true;
          break;
        }
      }
      V centre;
      if (!done && !line && find_circular_path_centre(g, supports, centre)) record.set_translation_around(centre);
      // PROVISIONAL: the pairwise support searches (concentric and parallel clusters) and the contact
      // with curve supports are not built; a motion that only they explain keeps its free count.
    }
  }

  // Sizes from the under-defined flags of the last analysis.
  const int flags = g->underdefined_flags > 0 ? g->underdefined_flags : 0;
  if (kind == kGKindCircle || kind == kGKindFixedRadiusCircle) record.sizes = (flags & ZRV_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
  if (kind == kGKindEllipse) {
    record.sizes = (flags & ZRV_MAJOR_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
    record.second_size = (flags & ZRV_MINOR_RADIUS_UNDERDEFINED) != 0 ? 1 : 0;
  }
}

}  // namespace

bool zrv2_has_open_freedom(ZRV2_g_node* g) {
  if (g == nullptr || g->status == WELL_DEF) return false;
  if (is_ordinary_kind(g->kind()) && g->fixity != kFixityFree) return false;
  return true;
}

int zrv2_underdefined_dof_search(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr) return ZRV_DOF_UNKNOWN;
  const int kind = node->kind();
  const bool supported = kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle ||
                         kind == kGKindEllipse || kind == kGKindSet || kind == kGKindFixedRadiusCircle;
  if (!supported) return ZRV_DOF_UNKNOWN;
  if (!zrv2_has_open_freedom(node)) {
    record.rotations = 0;
    record.translations = 0;
    record.sizes = 0;
    record.second_size = 0;
    return ZRV_DOF_SUCCESS;
  }
  switch (node->public_status) {
    case G_FIXED:
    case G_FROZEN:
    case G_WELL_DEFINED:
    case G_UNDER_DEFINED:
      break;
    default:
      return ZRV_DOF_UNKNOWN;
  }
  // PROVISIONAL: the freedoms of a rigid set (its members' motions combined) are not described; a
  // set answers that its freedoms cannot be told.
  if (kind == kGKindSet) return ZRV_DOF_UNKNOWN;
  describe_single_geometry(node, record);
  return ZRV_DOF_SUCCESS;
}
