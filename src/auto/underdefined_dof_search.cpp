// The under-defined freedom enquiry of one geometry after an evaluation. The evaluation leaves every
// geometry in two states: the solved state (solve phase 0) and the comparison state of the first,
// jiggled compute pass (solve phase 6). The enquiry explains the difference between them by the
// geometries that hold the node (its supports): a turn about a support point, a translation along a
// support line or on a circle about a support point, a motion along a curve it touches. What no
// support explains stays a free motion.

#include "auto/underdefined_dof_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "auto/dof_cache.h"
#include "auto/freedom_geometry.h"
#include "auto/freedom_supports.h"
#include "auto/motion_forms.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv2_freedom;

bool is_ordinary_kind(int kind) { return !zrv2_is_internal_kind(kind); }

void describe_single_geometry(ZRV2_g_node* g, ZRV2_dof_record& record) {
  const int kind = g->kind();
  if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindCircle && kind != kGKindFixedRadiusCircle &&
      kind != kGKindEllipse)
    return;
  std::vector<ZRV2_g_node*> single;
  std::vector<ZRV2_g_node*> full;
  std::vector<ZRV2_g_node*> angle;
  zrv2_collect_freedom_supports(g, kFreedomSingle, single);
  zrv2_collect_freedom_supports(g, kFreedomPairwiseFull, full);
  zrv2_collect_freedom_supports(g, kFreedomPairwiseAngle, angle);
  const tolerances t = tolerances_of(g);
  frame f0;
  frame f6;
  if (!read_frame(g, kSolvedPhase, f0) || !read_frame(g, kComparisonPhase, f6)) return;

  // Rotation: a line or ellipse that turned between the two states.
  if (record.rotations != 0) {
    const bool turned = is_line_like(kind) && !(std::fabs(cross(unit(f0.direction), unit(f6.direction))) < t.angular);
    if (turned) {
      V centre;
      if (zrv2_find_rotation_centre(g, single, centre)) {
        record.set_rotation_centre(centre);
        record.translations = 0;
      } else if (zrv2_rolls_on_curve(g, single)) {
        record.set_rotation_only();
      }
    } else {
      record.rotations = 0;
    }
  }

  // Translation of the reference point.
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
      // The first form that explains the motion: a direction the supports give, a circle about a
      // support point, the tangent of a curve the geometry touches.
      V direction(1.0, 0.0);
      V centre;
      V tangent(1.0, 0.0);
      if (zrv2_find_translation_direction(motion, single, full, angle, line ? nullptr : &f0.point,
                                          line ? nullptr : &f6.point, direction)) {
        record.set_translation_direction(direction);
      } else if (!line && zrv2_find_circular_path_centre(g, single, centre)) {
        record.set_translation_around(centre);
      } else if (!line && zrv2_find_instantaneous_direction(g, single, tangent)) {
        record.set_instantaneous_direction(tangent);
      }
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


// ---- Freedoms of a rigid set ----
// The set moves as one body. Its motion between the two states is followed by an anchor point and
// an anchor direction taken from its members, and explained by the members themselves, by the
// geometries that move rigidly with it and by the fixed geometries that hold it.

bool is_set_kind(int kind) {
  return kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet;
}
// Curves whose position is read along their parameter range.
bool is_free_curve_kind(int kind) {
  return kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic ||
         kind == kGKindOffsetParametric || kind == kGKindOffsetEllipse;
}
ZRV2_g_node* original_of(ZRV2_g_node* g) { return g->get_original() != nullptr ? g->get_original() : g; }

V line_intersection(const V& la, const V& da, const V& lb, const V& db) {
  const double c = cross(da, db);
  const double t = c != 0.0 ? cross(minus(lb, la), db) / c : 0.0;
  return V(la.x + da.x * t, la.y + da.y * t);
}

std::vector<ZRV2_g_node*> members_of(ZRV2_set_g_node* set) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_node_list* const list = set->members;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* node = list->head;
  for (int i = list->count(); i > 0 && node != nullptr; --i) {
    if (ZRV2_g_node* const g = node->as_g_node()) out.push_back(g);
    node = node->next;
    if (node == list->head) break;
  }
  return out;
}

// The members of the sets nested in a set, at any depth, sets left out. Each set is opened once,
// so the walk ends on any member graph.
std::vector<ZRV2_g_node*> nested_members(ZRV2_set_g_node* set) {
  std::vector<ZRV2_g_node*> out;
  std::vector<ZRV2_set_g_node*> opened{set};
  std::vector<ZRV2_set_g_node*> work{set};
  while (!work.empty()) {
    ZRV2_set_g_node* const s = work.back();
    work.pop_back();
    for (ZRV2_g_node* m : members_of(s)) {
      ZRV2_set_g_node* const inner = is_set_kind(m->kind()) ? zrv2_as_set(m) : nullptr;
      if (inner == nullptr) {
        if (s != set) out.push_back(m);
        continue;
      }
      if (std::find(opened.begin(), opened.end(), inner) != opened.end()) continue;
      opened.push_back(inner);
      work.push_back(inner);
    }
  }
  return out;
}

// The single-geometry analysis of the node that a geometry stands for, on a fresh record.
ZRV2_dof_record own_analysis(ZRV2_g_node* g) {
  ZRV2_g_node* const o = original_of(g);
  ZRV2_dof_record r;
  r.init_for_kind(o->kind());
  if (zrv2_has_open_freedom(o)) {
    describe_single_geometry(o, r);
  } else {
    r.clear_counts();
  }
  return r;
}

struct set_anchors {
  V p0, d0, p6, d6;
  bool point = true;
  bool direction = true;
  ZRV2_g_node* first = nullptr;
};

// The members that fix the anchors: a curve alone, or a first point or line with a second member
// that gives a direction (another line across it, a point off it, a point at another place).
void anchor_members(const std::vector<ZRV2_g_node*>& members, ZRV2_g_node*& first, ZRV2_g_node*& second) {
  first = second = nullptr;
  for (ZRV2_g_node* m : members) {
    const int kind = m->kind();
    if (is_free_curve_kind(kind)) {
      first = second = m;
      return;
    }
    if (!is_point_like(kind) && kind != kGKindLine) continue;
    if (first == nullptr) {
      first = m;
      continue;
    }
    const tolerances t = tolerances_of(members.front());
    const bool first_line = first->kind() == kGKindLine;
    const bool line = kind == kGKindLine;
    bool qualifies = first_line != line;
    if (first_line && line)
      qualifies = std::fabs(cross(line_direction(first, kSolvedPhase), line_direction(m, kSolvedPhase))) > t.angular;
    if (!first_line && !line)
      qualifies = length(minus(reference_point(first, kSolvedPhase), reference_point(m, kSolvedPhase))) > t.linear;
    if (qualifies) {
      second = m;
      return;
    }
  }
}

set_anchors anchors_of(const std::vector<ZRV2_g_node*>& members) {
  set_anchors a;
  ZRV2_g_node* second = nullptr;
  anchor_members(members, a.first, second);
  if (a.first == nullptr) return a;
  if (second == nullptr) {
    if (a.first->kind() == kGKindLine) {
      a.point = false;
    } else {
      a.direction = false;
    }
    return a;
  }
  if (a.first == second) {
    // A curve: its end and the middle of its parameter range.
    ZRV2_geometry* const geometry = a.first->geometry_object();
    ZRV2_idimension_system* const s = a.first->dimension_system();
    double end = 0.0;
    double start = 0.0;
    if (geometry == nullptr || s == nullptr || !geometry->limits(end, start)) {
      a.point = a.direction = false;
      return a;
    }
    const double middle = (start + end) * 0.5;
    for (int phase : {kSolvedPhase, kComparisonPhase}) {
      ZRV2_scoped_phase scope(phase, &s->statistics.solve_state, 1);
      V at_end;
      V at_middle;
      geometry->evaluate(end, &at_end, nullptr, nullptr, 1, 2);
      geometry->evaluate(middle, &at_middle, nullptr, nullptr, 1, 2);
      (phase == kSolvedPhase ? a.p0 : a.p6) = at_end;
      (phase == kSolvedPhase ? a.d0 : a.d6) = unit(minus(at_middle, at_end));
    }
    return a;
  }
  const bool first_line = a.first->kind() == kGKindLine;
  const bool second_line = second->kind() == kGKindLine;
  if (!first_line) {
    a.p0 = reference_point(a.first, kSolvedPhase);
    a.p6 = reference_point(a.first, kComparisonPhase);
    if (!second_line) {
      a.d0 = unit(minus(reference_point(second, kSolvedPhase), a.p0));
      a.d6 = unit(minus(reference_point(second, kComparisonPhase), a.p6));
    } else {
      a.d0 = line_direction(second, kSolvedPhase);
      a.d6 = line_direction(second, kComparisonPhase);
    }
  } else if (!second_line) {
    a.p0 = reference_point(second, kSolvedPhase);
    a.p6 = reference_point(second, kComparisonPhase);
    a.d0 = line_direction(a.first, kSolvedPhase);
    a.d6 = line_direction(a.first, kComparisonPhase);
  } else {
    for (int phase : {kSolvedPhase, kComparisonPhase}) {
      V la, da, lb, db;
      line_frame(a.first, phase, la, da);
      line_frame(second, phase, lb, db);
      (phase == kSolvedPhase ? a.p0 : a.p6) = line_intersection(la, da, lb, db);
      (phase == kSolvedPhase ? a.d0 : a.d6) = db;
    }
  }
  return a;
}

const V kZero(0.0, 0.0);

// Only an anchor point: the set is answered from its first (point-like) member.
void freedoms_from_point(ZRV2_g_node* first, ZRV2_dof_record& record) {
  const V p = reference_point(first, kSolvedPhase);
  if (!zrv2_has_open_freedom(original_of(first))) {
    record.set_form(6, p, kZero);
    return;
  }
  const ZRV2_dof_record own = own_analysis(first);
  switch (own.kind) {
    case ZRV2_dof_record::kind_no_info: record.set_form(1, kZero, kZero); break;
    case ZRV2_dof_record::kind_trans_direction: record.set_form(12, p, own.point); break;
    case ZRV2_dof_record::kind_trans_inst_direction: record.set_form(13, p, own.point); break;
    case ZRV2_dof_record::kind_trans_around: record.set_form(14, p, own.point); break;
    default: break;
  }
}

// Only an anchor direction: the set is answered from its first (line) member.
void freedoms_from_line(ZRV2_g_node* first, ZRV2_dof_record& record) {
  const V d = line_direction(first, kSolvedPhase);
  if (!zrv2_has_open_freedom(original_of(first))) {
    record.set_form(3, d, kZero);
    return;
  }
  const ZRV2_dof_record own = own_analysis(first);
  switch (own.kind) {
    case ZRV2_dof_record::kind_no_info:
      if (own.translations == 0) {
        record.set_form(9, d, kZero);
      } else {
        record.set_form(1, kZero, kZero);
      }
      break;
    case ZRV2_dof_record::kind_rot_centre: record.set_form(8, d, own.point); break;
    case ZRV2_dof_record::kind_trans_direction: record.set_form(2, kZero, kZero); break;
    default: break;
  }
}

bool keeps_distance_to_anchor(ZRV2_g_node* g, const set_anchors& a) {
  const tolerances t = tolerances_of(g);
  if (is_point_like(g->kind()))
    return std::fabs(length(minus(reference_point(g, kSolvedPhase), a.p0)) -
                     length(minus(reference_point(g, kComparisonPhase), a.p6))) < t.linear;
  V l0, d0, l6, d6;
  if (!line_frame(g, kSolvedPhase, l0, d0) || !line_frame(g, kComparisonPhase, l6, d6)) return false;
  return std::fabs(std::fabs(cross(minus(a.p0, l0), d0)) - std::fabs(cross(minus(a.p6, l6), d6))) < t.linear;
}

bool keeps_relation_to_anchor(ZRV2_g_node* g, const set_anchors& a) {
  const tolerances t = tolerances_of(g);
  if (is_point_like(g->kind()))
    return std::fabs(std::fabs(cross(minus(reference_point(g, kSolvedPhase), a.p0), a.d0)) -
                     std::fabs(cross(minus(reference_point(g, kComparisonPhase), a.p6), a.d6))) < t.linear;
  return std::fabs(std::fabs(cross(line_direction(g, kSolvedPhase), a.d0)) -
                   std::fabs(cross(line_direction(g, kComparisonPhase), a.d6))) < t.angular;
}

bool has_no_free_radius(const ZRV2_dof_record& r) { return r.sizes == 0 && r.second_size == 0; }

// The work list (read from its end, the newest entry first): the members, then the geometries
// around the first member that move rigidly with the set. `supports` receives the single-search
// supports of the first member.
std::vector<ZRV2_g_node*> collect_co_moving(const std::vector<ZRV2_g_node*>& members, const set_anchors& a,
                                            std::vector<ZRV2_g_node*>& supports) {
  // The body is held through any of its members: the walks start from each of them.
  std::vector<ZRV2_g_node*> cluster;
  supports.clear();
  for (ZRV2_g_node* m : members) {
    std::vector<ZRV2_g_node*> around;
    std::vector<ZRV2_g_node*> found;
    zrv2_collect_freedom_supports(original_of(m), kFreedomSingle, found, &around);
    for (ZRV2_g_node* g : found) {
      if (std::find(supports.begin(), supports.end(), g) == supports.end()) supports.push_back(g);
    }
    for (ZRV2_g_node* g : around) {
      if (std::find(cluster.begin(), cluster.end(), g) == cluster.end()) cluster.push_back(g);
    }
  }
  std::sort(supports.begin(), supports.end(),
            [](ZRV2_g_node* x, ZRV2_g_node* y) { return x->get_id() < y->get_id(); });
  std::vector<ZRV2_g_node*> marked;
  for (ZRV2_g_node* m : members) {
    marked.push_back(m);
    marked.push_back(original_of(m));
  }
  std::vector<ZRV2_g_node*> work(members.begin(), members.end());
  std::vector<ZRV2_g_node*> candidates(cluster.begin(), cluster.end());
  candidates.insert(candidates.end(), supports.begin(), supports.end());
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    ZRV2_g_node* const g = *it;
    const int kind = g->kind();
    if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindCircle && kind != kGKindEllipse &&
        kind != kGKindFixedRadiusCircle)
      continue;
    if (std::find(marked.begin(), marked.end(), g) != marked.end()) continue;
    if ((kind == kGKindCircle || kind == kGKindEllipse) && !has_no_free_radius(own_analysis(g))) continue;
    if (!keeps_distance_to_anchor(g, a) || !keeps_relation_to_anchor(g, a)) continue;
    marked.push_back(g);
    work.push_back(g);
  }
  return work;
}

// Form 6 about a point-like geometry without freedom, or form 3 along a line without freedom, for
// the first such geometry; false when there is none.
bool held_by_fixed(const std::vector<ZRV2_g_node*>& nodes, bool newest_first, ZRV2_dof_record& record) {
  const int n = static_cast<int>(nodes.size());
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = nodes[newest_first ? n - 1 - i : i];
    if (zrv2_has_open_freedom(g) || zrv2_has_open_freedom(original_of(g))) continue;
    if (is_point_like(g->kind())) {
      record.set_form(6, reference_point(g, kSolvedPhase), kZero);
      return true;
    }
    if (g->kind() == kGKindLine) {
      record.set_form(3, line_direction(g, kSolvedPhase), kZero);
      return true;
    }
  }
  return false;
}

// The centre that every free member turning with the set agrees on. Members that are sets take part
// without a centre of their own, so members of that kind alone agree on nothing.
bool common_rotation_centre(const std::vector<ZRV2_g_node*>& members, V& centre) {
  bool found = false;
  for (ZRV2_g_node* m : members) {
    if (!zrv2_has_open_freedom(m)) continue;
    const int kind = m->kind();
    if (is_set_kind(kind)) continue;
    const bool line = kind == kGKindLine || kind == kGKindEllipse;
    const bool point = kind == kGKindPoint || kind == kGKindCircle || kind == kGKindFixedRadiusCircle;
    if (!line && !point) continue;
    const ZRV2_dof_record own = own_analysis(m);
    if (line && own.kind != ZRV2_dof_record::kind_rot_centre) return false;
    if (point && own.kind != ZRV2_dof_record::kind_trans_around) return false;
    if (!found) {
      centre = own.point;
      found = true;
    } else if (!(length(minus(own.point, centre)) < tolerances_of(m).linear)) {
      return false;
    }
  }
  return found;
}

// The shared state of the restriction tests of one stage: 0 nothing found, 1 one restriction (held
// in `first` and `second`), 2 conflicting restrictions.
struct restriction {
  int state = 0;
  V first;
  V second;
  int code = 0;
  bool centre_known = false;
};

// Offers one restriction; answers true (found). An agreeing later one is ignored; a disagreeing one
// makes the state 2.
bool offer(restriction& r, const V& first, const V& second, bool compare_first_as_direction, const tolerances& t) {
  if (r.state == 0) {
    r.first = first;
    r.second = second;
    r.state = 1;
    return true;
  }
  if (r.state == 2) return true;
  const bool same_first = compare_first_as_direction ? std::fabs(cross(unit(first), unit(r.first))) < t.angular
                                                     : length(minus(first, r.first)) < t.linear;
  const bool same_second = length(minus(second, r.second)) < t.linear;
  if (!(same_first && same_second)) r.state = 2;
  return true;
}

struct kind_stacks {
  std::vector<ZRV2_g_node*> points;
  std::vector<ZRV2_g_node*> lines;
  std::vector<ZRV2_g_node*> curves;
};

// Turning lines among the co-moving geometries: a line that only turns fixes the set's turn.
bool turning_lines(const std::vector<ZRV2_g_node*>& work, restriction& r, kind_stacks& stacks) {
  bool found = false;
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    ZRV2_g_node* const g = *it;
    if (g->kind() == kGKindPoint) stacks.points.push_back(g);
    if (is_curve_like(g)) stacks.curves.push_back(g);
    if (g->kind() != kGKindLine) continue;
    stacks.lines.push_back(g);
    const ZRV2_dof_record own = own_analysis(g);
    if (own.kind != ZRV2_dof_record::kind_no_info && own.kind != ZRV2_dof_record::kind_rot_centre) continue;
    if (own.translations != 0) continue;
    const bool centre = own.kind == ZRV2_dof_record::kind_rot_centre;
    const bool was_empty = r.state == 0;
    found = offer(r, line_direction(g, kSolvedPhase), own.point, true, tolerances_of(g));
    if (was_empty) r.centre_known = centre;
    if (r.state == 2) return true;
  }
  return found;
}

// Co-moving points that are held on a path of their own (a line, an instantaneous direction or a
// circle). The nearest such point wins; points at other places conflict.
bool restricted_points(const std::vector<ZRV2_g_node*>& work, restriction& r, kind_stacks& stacks) {
  bool found = false;
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    ZRV2_g_node* const g = *it;
    if (is_curve_like(g)) stacks.curves.push_back(g);
    if (!is_point_like(g->kind())) continue;
    std::vector<ZRV2_g_node*>& points = stacks.points;
    points.push_back(g);
    const ZRV2_dof_record own = own_analysis(g);
    if (own.kind < ZRV2_dof_record::kind_trans_direction || own.kind > ZRV2_dof_record::kind_trans_around) continue;
    const V position = reference_point(g, kSolvedPhase);
    if (r.state == 0) {
      r.state = 1;
    } else if (!(length(minus(position, r.second)) <= tolerances_of(g).linear)) {
      r.state = 2;
      return true;
    }
    r.code = own.kind;
    r.first = own.point;
    r.second = position;
    found = true;
  }
  return found;
}

double point_distance(ZRV2_g_node* a, ZRV2_g_node* b, int phase) {
  return length(minus(reference_point(a, phase), reference_point(b, phase)));
}
double point_line_distance(ZRV2_g_node* point, ZRV2_g_node* line, int phase) {
  V l, d;
  line_frame(line, phase, l, d);
  return std::fabs(cross(minus(reference_point(point, phase), l), d));
}
bool same_in_both_states(ZRV2_g_node* tolerance_of, double a0, double b0, double a6, double b6) {
  const double lin = tolerances_of(tolerance_of).linear;
  return std::fabs(a0 - b0) < lin && std::fabs(a6 - b6) < lin;
}
bool lines_coincide(ZRV2_g_node* a, ZRV2_g_node* b) {
  const tolerances t = tolerances_of(a);
  V la, da, lb, db;
  line_frame(a, kSolvedPhase, la, da);
  line_frame(b, kSolvedPhase, lb, db);
  if (std::fabs(cross(da, db)) > t.angular) return false;
  return std::fabs(cross(minus(la, lb), db)) < t.linear;
}

// A support point equally far from two co-moving points in both states lies on their bisector.
bool point_between_points(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& points, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      ZRV2_g_node* const a = points[i];
      ZRV2_g_node* const b = points[j];
      if (point_distance(a, b, kSolvedPhase) < tolerances_of(a).linear) continue;
      if (!same_in_both_states(a, point_distance(s, a, kSolvedPhase), point_distance(s, b, kSolvedPhase),
                               point_distance(s, a, kComparisonPhase), point_distance(s, b, kComparisonPhase)))
        continue;
      const V direction = perp(unit(minus(reference_point(a, kSolvedPhase), reference_point(b, kSolvedPhase))));
      found = offer(r, direction, reference_point(s, kSolvedPhase), true, tolerances_of(a));
      if (r.state == 2) return true;
    }
  }
  return found;
}

// A support point equally far from two co-moving lines in both states lies on a bisector of them.
bool point_between_lines(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& lines, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      ZRV2_g_node* const a = lines[i];
      ZRV2_g_node* const b = lines[j];
      if (lines_coincide(a, b)) continue;
      if (!same_in_both_states(a, point_line_distance(s, a, kSolvedPhase), point_line_distance(s, b, kSolvedPhase),
                               point_line_distance(s, a, kComparisonPhase),
                               point_line_distance(s, b, kComparisonPhase)))
        continue;
      V la, da, lb, db;
      line_frame(a, kSolvedPhase, la, da);
      line_frame(b, kSolvedPhase, lb, db);
      const V p = reference_point(s, kSolvedPhase);
      const V direction = std::fabs(cross(da, db)) < tolerances_of(a).angular
                              ? da
                              : unit(minus(line_intersection(la, da, lb, db), p));
      found = offer(r, direction, p, true, tolerances_of(a));
      if (r.state == 2) return true;
    }
  }
  return found;
}

// A support line equally far from two co-moving points in both states.
bool line_between_points(ZRV2_g_node* line, const std::vector<ZRV2_g_node*>& points, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      ZRV2_g_node* const a = points[i];
      ZRV2_g_node* const b = points[j];
      if (point_distance(a, b, kSolvedPhase) < tolerances_of(a).linear) continue;
      if (!same_in_both_states(a, point_line_distance(a, line, kSolvedPhase),
                               point_line_distance(b, line, kSolvedPhase),
                               point_line_distance(a, line, kComparisonPhase),
                               point_line_distance(b, line, kComparisonPhase)))
        continue;
      const V pa = reference_point(a, kSolvedPhase);
      const V pb = reference_point(b, kSolvedPhase);
      const V middle((pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5);
      // The middle is the position, the line's direction the vector.
      if (r.state == 0) {
        r.first = middle;
        r.second = line_direction(line, kSolvedPhase);
        r.state = 1;
      } else if (!(length(minus(middle, r.first)) < tolerances_of(a).linear &&
                   std::fabs(cross(line_direction(line, kSolvedPhase), r.second)) < tolerances_of(a).angular)) {
        r.state = 2;
        return true;
      }
      found = true;
    }
  }
  return found;
}

// The help points that the constraints of the node a co-moving curve stands for keep on the curve,
// in both states.
struct contact {
  V point0, tangent0, point6, tangent6;
};
std::vector<contact> contacts_on(ZRV2_g_node* curve) {
  std::vector<contact> out;
  for (ZRV2_d_node* k : active_constraints(original_of(curve), true)) {
    contact c;
    if (!help_point_frame(curve, k, kSolvedPhase, nullptr, &c.point0, &c.tangent0)) continue;
    if (!help_point_frame(curve, k, kComparisonPhase, nullptr, &c.point6, &c.tangent6)) continue;
    out.push_back(c);
  }
  return out;
}

// A support point that keeps its distance to a member curve's help point and to the tangent there:
// the set can slide along that tangent.
bool point_on_member_curve(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
  const V s0 = reference_point(s, kSolvedPhase);
  const V s6 = reference_point(s, kComparisonPhase);
  bool found = false;
  for (ZRV2_g_node* curve : curves) {
    const tolerances t = tolerances_of(curve);
    for (const contact& c : contacts_on(curve)) {
      const V q0 = minus(s0, c.point0);
      const V q6 = minus(s6, c.point6);
      if (!(std::fabs(length(q0) - length(q6)) <= t.linear)) continue;
      if (!(std::fabs(std::fabs(cross(q0, c.tangent0)) - std::fabs(cross(q6, c.tangent6))) <= t.linear)) continue;
      found = offer(r, c.tangent0, s0, true, t);
      if (r.state == 2) return true;
    }
  }
  return found;
}

// A support curve touching a member curve: the tangents at their help points stay parallel and the
// help points keep their distance. One contact place per call; another one conflicts, and so does
// any finding when a restriction was already held.
bool curve_on_member_curve(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
  const std::vector<contact> own = contacts_on(s);
  const bool held_on_entry = r.state == 1;
  bool found = false;
  V place;
  for (ZRV2_g_node* curve : curves) {
    const tolerances t = tolerances_of(curve);
    for (const contact& c : contacts_on(curve)) {
      for (const contact& h : own) {
        if (!(std::fabs(cross(h.tangent0, c.tangent0)) <= t.angular)) continue;
        if (!(std::fabs(cross(h.tangent6, c.tangent6)) <= t.angular)) continue;
        if (!(std::fabs(length(minus(h.point0, c.point0)) - length(minus(h.point6, c.point6))) < t.linear)) continue;
        if (found) {
          if (length(minus(c.point0, place)) < t.linear) continue;
          r.state = 2;
          return true;
        }
        if (held_on_entry || r.state == 2) {
          r.state = 2;
          return true;
        }
        found = true;
        place = c.point0;
        r.first = c.tangent0;
        r.second = c.point0;
        r.state = 1;
      }
    }
  }
  return found;
}

// A support line that keeps its distance to a member curve's help point and runs along the tangent
// there in both states; a second finding conflicts.
bool line_on_member_curve(ZRV2_g_node* line, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
  V l0, d0, l6, d6;
  if (!line_frame(line, kSolvedPhase, l0, d0) || !line_frame(line, kComparisonPhase, l6, d6)) return false;
  bool found = false;
  for (ZRV2_g_node* curve : curves) {
    const tolerances t = tolerances_of(curve);
    for (const contact& c : contacts_on(curve)) {
      if (!(std::fabs(std::fabs(cross(minus(c.point0, l0), d0)) - std::fabs(cross(minus(c.point6, l6), d6))) <=
            t.linear))
        continue;
      if (!(std::fabs(cross(c.tangent0, d0)) <= t.angular) || !(std::fabs(cross(c.tangent6, d6)) <= t.angular))
        continue;
      if (r.state != 0) {
        r.state = 2;
        return true;
      }
      r.state = 1;
      r.second = d0;
      found = true;
    }
  }
  return found;
}

// First stage for a turning set: the lines that turn with it and the supports between its points
// and lines or touching its curves. Answers the state (0, 1, 2); for 1 the code and vectors are in
// `r`.
int rotation_restriction(const std::vector<ZRV2_g_node*>& work, const std::vector<ZRV2_g_node*>& supports,
                         restriction& r) {
  kind_stacks stacks;
  if (turning_lines(work, r, stacks)) {
    if (r.state == 2) return 2;
    r.code = r.centre_known ? 8 : 9;
  }
  for (ZRV2_g_node* s : supports) {
    if (is_point_like(s->kind())) {
      if (point_between_points(s, stacks.points, r)) {
        if (r.state == 2) return 2;
        r.code = 8;
      }
      if (point_between_lines(s, stacks.lines, r)) {
        if (r.state == 2) return 2;
        r.code = 8;
      }
      if (point_on_member_curve(s, stacks.curves, r)) {
        if (r.state == 2) return 2;
        r.code = 10;
      }
    } else if (is_curve_like(s)) {
      if (curve_on_member_curve(s, stacks.curves, r)) {
        if (r.state == 2) return 2;
        r.code = 11;
      }
    }
  }
  return r.state;
}

void describe_set(ZRV2_set_g_node* set, ZRV2_dof_record& record) {
  const std::vector<ZRV2_g_node*> members = members_of(set);
  // 1. No members: nothing holds the body.
  if (members.empty()) {
    record.set_form(1, kZero, kZero);
    return;
  }
  // 2. Anchors. A set whose members are only sets moves with them, so their members anchor it; a
  // body with no member that carries a position keeps the full freedom it was given, with no
  // information on it.
  set_anchors a = anchors_of(members);
  if (a.first == nullptr) {
    const std::vector<ZRV2_g_node*> nested = nested_members(set);
    if (!nested.empty()) a = anchors_of(nested);
  }
  if (a.first == nullptr) return;
  if (!a.point) {
    freedoms_from_line(a.first, record);
    return;
  }
  if (!a.direction) {
    freedoms_from_point(a.first, record);
    return;
  }
  // 3. A member without freedom holds the body.
  if (held_by_fixed(members, false, record)) return;
  // 4-5. The geometries that move with the set; one without freedom holds the body.
  std::vector<ZRV2_g_node*> supports;
  std::vector<ZRV2_g_node*> body = members;
  for (ZRV2_g_node* g : nested_members(set)) body.push_back(g);
  const std::vector<ZRV2_g_node*> work = collect_co_moving(body, a, supports);
  if (held_by_fixed(work, true, record)) return;
  const tolerances t = tolerances_of(set);
  // 6. A set that does not turn: two translations unless a co-moving point is held on a path.
  if (std::fabs(cross(a.d0, a.d6)) < t.angular) {
    restriction r;
    kind_stacks stacks;
    if (restricted_points(work, r, stacks)) {
      if (r.code == ZRV2_dof_record::kind_trans_around) {
        record.set_form(5, r.second, r.first);
      } else {
        record.set_form(r.code + 1, r.first, kZero);
      }
      return;
    }
    // A support touching a member curve lets the body slide only along the tangent there.
    for (ZRV2_g_node* s : supports) {
      restriction touch;
      const bool found = is_point_like(s->kind())
                             ? point_on_member_curve(s, stacks.curves, touch)
                             : (is_curve_like(s) && curve_on_member_curve(s, stacks.curves, touch));
      if (found) {
        record.set_form(4, touch.first, kZero);
        return;
      }
    }
    record.set_form(2, kZero, kZero);
    return;
  }
  // 7. A set turning about a centre that its free members agree on.
  V centre;
  if (common_rotation_centre(members, centre)) {
    record.set_form(6, centre, kZero);
    return;
  }
  // 8. First stage.
  restriction first;
  const int l = rotation_restriction(work, supports, first);
  if (l == 2) {
    record.set_form(7, kZero, kZero);
    return;
  }
  // 9-10. Second stage: co-moving points on paths and support lines between co-moving points.
  restriction second;
  kind_stacks stacks;
  const std::vector<ZRV2_g_node*>& points = stacks.points;
  int v = 0;
  V m = kZero;
  V o = kZero;
  if (restricted_points(work, second, stacks)) {
    if (second.state == 2) {
      record.set_form(7, kZero, kZero);
      return;
    }
    v = 10 + second.code;  // 12, 13, 14 for a point on a line, on an instantaneous direction, on a circle
    m = second.second;
    o = second.first;
  }
  for (ZRV2_g_node* s : supports) {
    if (s->kind() != kGKindLine) continue;
    restriction along = second;
    if (line_on_member_curve(s, stacks.curves, along)) {
      if (along.state == 2) {
        record.set_form(7, kZero, kZero);
        return;
      }
      second.state = along.state;
      o = along.second;
      v = 15;
    }
    restriction between = second;
    between.first = m;
    between.second = o;
    if (line_between_points(s, points, between)) {
      if (between.state == 2) {
        record.set_form(7, kZero, kZero);
        return;
      }
      second.state = between.state;
      m = between.first;
      o = between.second;
      v = 12;
    }
  }
  // 11. Combine the stages.
  const int u = second.state;
  if (u == 2 || l + u == 2) {
    record.set_form(7, kZero, kZero);
  } else if (l + u == 0) {
    record.set_form(1, kZero, kZero);
  } else if (l == 1) {
    record.set_form(first.code, first.first, first.second);
  } else {
    record.set_form(v, m, o);
  }
}

// The set that answers for a rigid curve in no set: the set holding one of the nodes attached to
// it, collected depth-first (each once, within a budget) and tried from the last collected back.
ZRV2_g_node* set_of_attached_nodes(ZRV2_g_node* node) {
  constexpr std::size_t kBudget = 4096;
  std::vector<ZRV2_g_node*> collected;
  std::vector<ZRV2_g_node*> pending{node};
  const auto seen = [&](ZRV2_g_node* g) {
    return g == node || std::find(collected.begin(), collected.end(), g) != collected.end();
  };
  while (!pending.empty() && collected.size() < kBudget) {
    ZRV2_g_node* const g = pending.back();
    pending.pop_back();
    if (g != node) {
      if (seen(g)) continue;
      collected.push_back(g);
    }
    const zrv2_pointer_set* const record = g->dependency_record();
    if (record == nullptr) continue;
    for (int i = record->attached_count; i-- > 0;)
      if (ZRV2_g_node* const a = record->attached_at(i); a != nullptr && !seen(a)) pending.push_back(a);
  }
  for (std::size_t i = collected.size(); i-- > 0;)
    if (ZRV2_g_node* const set = collected[i]->containing_set(0)) return set;
  return nullptr;
}

}  // namespace

bool zrv2_has_open_freedom(ZRV2_g_node* g) {
  if (g == nullptr || g->status == WELL_DEF) return false;
  if (is_ordinary_kind(g->kind()) && g->fixity != kFixityFree) return false;
  return true;
}

int zrv2_underdefined_dof_search(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr) return ZRV_DOF_UNKNOWN;
  // A rigid spline or conic moves with the set that holds it: the set answers for it.
  if ((node->kind() == kGKindSpline || node->kind() == kGKindConic) && node->is_rigidity_0() != 0) {
    ZRV2_g_node* const set = node->containing_set(0);
    node = set != nullptr ? set : set_of_attached_nodes(node);
    if (node == nullptr) return ZRV_DOF_UNKNOWN;
  }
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
  if (kind == kGKindSet) {
    ZRV2_set_g_node* const set = zrv2_as_set(node);
    if (set == nullptr) return ZRV_DOF_UNKNOWN;
    describe_set(set, record);
    return ZRV_DOF_SUCCESS;
  }
  describe_single_geometry(node, record);
  return ZRV_DOF_SUCCESS;
}
