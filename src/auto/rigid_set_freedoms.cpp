// Freedoms of a rigid set after an evaluation.
// The set moves as one body. Its motion between the solved state (solve phase 0) and the comparison
// state (solve phase 6) is followed by an anchor point and an anchor direction taken from its
// members, and explained by the members themselves, by the geometries that move rigidly with it and
// by the fixed geometries that hold it (the single support search from its members). Read-only:
// only the record is written.

#include <algorithm>
#include <cmath>
#include <vector>

#include "auto/freedom_geometry.h"
#include "auto/freedom_supports.h"
#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "sets/set_g_node.h"

using namespace zrv2_freedom;

namespace {

using zrv2_kinds::is_set_kind;
// Curves whose position is read along their parameter range.
bool is_free_curve_kind(int kind) {
  return kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic || kind == kGKindOffsetParametric ||
         kind == kGKindOffsetEllipse;
}
ZRV2_g_node* original_of(ZRV2_g_node* g) { return g->get_original() != nullptr ? g->get_original() : g; }

// Where two lines given by a point and a direction cross: L_a + d_a cross(L_b - L_a, d_b) / cross(d_a, d_b);
// parallel lines give L_a.
V intersection_of(const V& la, const V& da, const V& lb, const V& db) {
  const double c = cross(da, db);
  const double t = c != 0.0 ? cross(minus(lb, la), db) / c : 0.0;
  return V(la.x + da.x * t, la.y + da.y * t);
}

// Reads in the solved state and their twins in the comparison state. A node that cannot give a
// line reading answers the zero point and the direction (1, 0).
V zrv2_reference_point_solved(ZRV2_g_node* g) { return reference_point(g, kSolvedPhase); }
V zrv2_reference_point_compared(ZRV2_g_node* g) { return reference_point(g, kComparisonPhase); }
V zrv2_line_point_solved(ZRV2_g_node* g) {
  V l, d;
  line_frame(g, kSolvedPhase, l, d);
  return l;
}
V zrv2_line_point_compared(ZRV2_g_node* g) {
  V l, d;
  line_frame(g, kComparisonPhase, l, d);
  return l;
}
V zrv2_line_direction_solved(ZRV2_g_node* g) { return line_direction(g, kSolvedPhase); }
V zrv2_line_direction_compared(ZRV2_g_node* g) { return line_direction(g, kComparisonPhase); }
V zrv2_line_intersection_solved(ZRV2_g_node* a, ZRV2_g_node* b) {
  return intersection_of(zrv2_line_point_solved(a), zrv2_line_direction_solved(a), zrv2_line_point_solved(b),
                         zrv2_line_direction_solved(b));
}
V zrv2_line_intersection_compared(ZRV2_g_node* a, ZRV2_g_node* b) {
  return intersection_of(zrv2_line_point_compared(a), zrv2_line_direction_compared(a), zrv2_line_point_compared(b),
                         zrv2_line_direction_compared(b));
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
    zrv2_describe_single_geometry(o, r);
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
void zrv2_set_anchor_members(const std::vector<ZRV2_g_node*>& members, ZRV2_g_node*& first, ZRV2_g_node*& second) {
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
      qualifies = std::fabs(cross(zrv2_line_direction_solved(first), zrv2_line_direction_solved(m))) > t.angular;
    if (!first_line && !line)
      qualifies = length(minus(zrv2_reference_point_solved(first), zrv2_reference_point_solved(m))) > t.linear;
    if (qualifies) {
      second = m;
      return;
    }
  }
}

set_anchors zrv2_set_anchors(const std::vector<ZRV2_g_node*>& members) {
  set_anchors a;
  ZRV2_g_node* second = nullptr;
  zrv2_set_anchor_members(members, a.first, second);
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
    a.p0 = zrv2_reference_point_solved(a.first);
    a.p6 = zrv2_reference_point_compared(a.first);
    if (!second_line) {
      a.d0 = unit(minus(zrv2_reference_point_solved(second), a.p0));
      a.d6 = unit(minus(zrv2_reference_point_compared(second), a.p6));
    } else {
      a.d0 = zrv2_line_direction_solved(second);
      a.d6 = zrv2_line_direction_compared(second);
    }
  } else if (!second_line) {
    a.p0 = zrv2_reference_point_solved(second);
    a.p6 = zrv2_reference_point_compared(second);
    a.d0 = zrv2_line_direction_solved(a.first);
    a.d6 = zrv2_line_direction_compared(a.first);
  } else {
    a.p0 = zrv2_line_intersection_solved(a.first, second);
    a.p6 = zrv2_line_intersection_compared(a.first, second);
    a.d0 = zrv2_line_direction_solved(second);
    a.d6 = zrv2_line_direction_compared(second);
  }
  return a;
}

const V kZero(0.0, 0.0);

// Writes one of the numbered freedom forms; the plain variant passes zero vectors.
void zrv2_record_form(ZRV2_dof_record& record, int form, const V& point = kZero, const V& vector = kZero) {
  record.set_form(form, point, vector);
}

// Only an anchor point: the set is answered from its first (point-like) member.
void zrv2_set_freedoms_from_point(ZRV2_g_node* first, ZRV2_dof_record& record) {
  const V p = zrv2_reference_point_solved(first);
  if (!zrv2_has_open_freedom(original_of(first))) {
    zrv2_record_form(record, 6, p);
    return;
  }
  const ZRV2_dof_record own = own_analysis(first);
  switch (own.kind) {
    case ZRV2_dof_record::kind_no_info:
      zrv2_record_form(record, 1);
      break;
    case ZRV2_dof_record::kind_trans_direction:
      zrv2_record_form(record, 12, p, own.point);
      break;
    case ZRV2_dof_record::kind_trans_inst_direction:
      zrv2_record_form(record, 13, p, own.point);
      break;
    case ZRV2_dof_record::kind_trans_around:
      zrv2_record_form(record, 14, p, own.point);
      break;
    default:
      break;
  }
}

// Only an anchor direction: the set is answered from its first (line) member.
void zrv2_set_freedoms_from_line(ZRV2_g_node* first, ZRV2_dof_record& record) {
  const V d = zrv2_line_direction_solved(first);
  if (!zrv2_has_open_freedom(original_of(first))) {
    zrv2_record_form(record, 3, d);
    return;
  }
  const ZRV2_dof_record own = own_analysis(first);
  switch (own.kind) {
    case ZRV2_dof_record::kind_no_info:
      if (own.translations == 0) {
        zrv2_record_form(record, 9, d);
      } else {
        zrv2_record_form(record, 1);
      }
      break;
    case ZRV2_dof_record::kind_rot_centre:
      zrv2_record_form(record, 8, d, own.point);
      break;
    case ZRV2_dof_record::kind_trans_direction:
      zrv2_record_form(record, 2);
      break;
    default:
      break;
  }
}

bool zrv2_keeps_distance_to_anchor(ZRV2_g_node* g, const set_anchors& a) {
  const tolerances t = tolerances_of(g);
  if (is_point_like(g->kind()))
    return std::fabs(length(minus(zrv2_reference_point_solved(g), a.p0)) -
                     length(minus(zrv2_reference_point_compared(g), a.p6))) < t.linear;
  const V l0 = zrv2_line_point_solved(g);
  const V d0 = zrv2_line_direction_solved(g);
  const V l6 = zrv2_line_point_compared(g);
  const V d6 = zrv2_line_direction_compared(g);
  return std::fabs(std::fabs(cross(minus(a.p0, l0), d0)) - std::fabs(cross(minus(a.p6, l6), d6))) < t.linear;
}

bool zrv2_keeps_relation_to_anchor(ZRV2_g_node* g, const set_anchors& a) {
  const tolerances t = tolerances_of(g);
  if (is_point_like(g->kind()))
    return std::fabs(std::fabs(cross(minus(zrv2_reference_point_solved(g), a.p0), a.d0)) -
                     std::fabs(cross(minus(zrv2_reference_point_compared(g), a.p6), a.d6))) < t.linear;
  return std::fabs(std::fabs(cross(zrv2_line_direction_solved(g), a.d0)) -
                   std::fabs(cross(zrv2_line_direction_compared(g), a.d6))) < t.angular;
}

bool zrv2_record_has_no_free_radius(const ZRV2_dof_record& r) { return r.sizes == 0 && r.second_size == 0; }

// A shape that moves as one piece: POINT, LINE, FIXED_RADIUS_CIRCLE, and a CIRCLE or ELLIPSE whose
// own analysis leaves no radius free.
bool zrv2_is_rigid_shape(ZRV2_g_node* g) {
  switch (g->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindFixedRadiusCircle:
      return true;
    case kGKindCircle:
    case kGKindEllipse:
      return zrv2_record_has_no_free_radius(own_analysis(g));
    default:
      return false;
  }
}

// The work list (read from its end, the newest entry first): the members, then the geometries
// around the first member that move rigidly with the set. `supports` receives the single-search
// supports of the first member.
std::vector<ZRV2_g_node*> zrv2_collect_co_moving(const std::vector<ZRV2_g_node*>& members, const set_anchors& a,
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
  std::sort(supports.begin(), supports.end(), [](ZRV2_g_node* x, ZRV2_g_node* y) { return x->get_id() < y->get_id(); });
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
    if (is_set_kind(g->kind()) || std::find(marked.begin(), marked.end(), g) != marked.end()) continue;
    if (!zrv2_is_rigid_shape(g)) continue;
    if (!zrv2_keeps_distance_to_anchor(g, a) || !zrv2_keeps_relation_to_anchor(g, a)) continue;
    marked.push_back(g);
    work.push_back(g);
  }
  return work;
}

// The first entry without open freedom that is point-like (`point`) or a LINE (`line`), read from
// the front or, with `newest_first`, from the back; false (both null) when there is none.
bool zrv2_first_fixed_anchor(const std::vector<ZRV2_g_node*>& nodes, bool newest_first, ZRV2_g_node*& line,
                             ZRV2_g_node*& point) {
  line = point = nullptr;
  const int n = static_cast<int>(nodes.size());
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = nodes[newest_first ? n - 1 - i : i];
    if (zrv2_has_open_freedom(g) || zrv2_has_open_freedom(original_of(g))) continue;
    if (is_point_like(g->kind())) {
      point = g;
      return true;
    }
    if (g->kind() == kGKindLine) {
      line = g;
      return true;
    }
  }
  return false;
}

// Form 6 about the fixed point-like entry, or form 3 along the fixed line; false when there is none.
bool held_by_fixed_anchor(const std::vector<ZRV2_g_node*>& nodes, bool newest_first, ZRV2_dof_record& record) {
  ZRV2_g_node* line = nullptr;
  ZRV2_g_node* point = nullptr;
  if (!zrv2_first_fixed_anchor(nodes, newest_first, line, point)) return false;
  if (point != nullptr) {
    zrv2_record_form(record, 6, zrv2_reference_point_solved(point));
  } else {
    zrv2_record_form(record, 3, zrv2_line_direction_solved(line));
  }
  return true;
}

// The centre that every free member turning with the set agrees on. Members that are sets take part
// without a centre of their own, so members of that kind alone agree on nothing.
bool zrv2_common_rotation_centre(const std::vector<ZRV2_g_node*>& members, V& centre) {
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
bool zrv2_turning_lines(const std::vector<ZRV2_g_node*>& work, restriction& r, kind_stacks& stacks) {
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
    found = offer(r, zrv2_line_direction_solved(g), own.point, true, tolerances_of(g));
    if (was_empty) r.centre_known = centre;
    if (r.state == 2) return true;
  }
  return found;
}

// Co-moving points that are held on a path of their own (a line, an instantaneous direction or a
// circle). The nearest such point wins; points at other places conflict.
bool zrv2_restricted_points(const std::vector<ZRV2_g_node*>& work, restriction& r, kind_stacks& stacks) {
  bool found = false;
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    ZRV2_g_node* const g = *it;
    if (is_curve_like(g)) stacks.curves.push_back(g);
    if (!is_point_like(g->kind())) continue;
    std::vector<ZRV2_g_node*>& points = stacks.points;
    points.push_back(g);
    const ZRV2_dof_record own = own_analysis(g);
    if (own.kind < ZRV2_dof_record::kind_trans_direction || own.kind > ZRV2_dof_record::kind_trans_around) continue;
    const V position = zrv2_reference_point_solved(g);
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

// The distance the restriction tests compare, in one state: between two point-like geometries the
// distance of their reference points; between a point-like geometry and a LINE (either order) the
// distance of the point to the line; any other pair has none and answers kNoDistance.
constexpr double kNoDistance = 666.666;
double geometry_distance_in(ZRV2_g_node* a, ZRV2_g_node* b, int phase) {
  const bool a_point = is_point_like(a->kind());
  const bool b_point = is_point_like(b->kind());
  if (a_point && b_point) return length(minus(reference_point(a, phase), reference_point(b, phase)));
  ZRV2_g_node* const point = a_point ? a : b;
  ZRV2_g_node* const line = a_point ? b : a;
  if (!is_point_like(point->kind()) || line->kind() != kGKindLine) return kNoDistance;
  V l, d;
  line_frame(line, phase, l, d);
  return std::fabs(cross(minus(reference_point(point, phase), l), d));
}
double zrv2_geometry_distance(ZRV2_g_node* a, ZRV2_g_node* b) { return geometry_distance_in(a, b, kSolvedPhase); }
double zrv2_geometry_distance_compared(ZRV2_g_node* a, ZRV2_g_node* b) {
  return geometry_distance_in(a, b, kComparisonPhase);
}

// distance(a, b) and distance(c, d) agree within the linear resolution of a, in the solved state
// (and in the comparison state for the twin).
bool zrv2_same_distance_solved(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  return std::fabs(zrv2_geometry_distance(a, b) - zrv2_geometry_distance(c, d)) < tolerances_of(a).linear;
}
bool zrv2_same_distance_compared(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  return std::fabs(zrv2_geometry_distance_compared(a, b) - zrv2_geometry_distance_compared(c, d)) <
         tolerances_of(a).linear;
}

// Two lines given by direction and point are one line: parallel within `ang`, and the second's
// point within `lin` of the first.
bool zrv2_lines_coincide(const V& da, const V& la, const V& db, const V& lb, double lin, double ang) {
  if (std::fabs(cross(da, db)) > ang) return false;
  return std::fabs(cross(minus(la, lb), db)) < lin;
}

// Two geometries at one place in the solved state, with a's tolerances: two LINEs on one line,
// otherwise closer than the linear resolution (pairs without a distance never coincide).
bool zrv2_geometries_coincide(ZRV2_g_node* a, ZRV2_g_node* b) {
  const tolerances t = tolerances_of(a);
  if (a->kind() == kGKindLine && b->kind() == kGKindLine)
    return zrv2_lines_coincide(zrv2_line_direction_solved(a), zrv2_line_point_solved(a), zrv2_line_direction_solved(b),
                               zrv2_line_point_solved(b), t.linear, t.angular);
  return zrv2_geometry_distance(a, b) < t.linear;
}

// A support point equally far from two co-moving points in both states lies on their bisector.
bool zrv2_point_between_points(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& points, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      ZRV2_g_node* const a = points[i];
      ZRV2_g_node* const b = points[j];
      if (zrv2_geometries_coincide(a, b)) continue;
      if (!zrv2_same_distance_solved(s, a, s, b) || !zrv2_same_distance_compared(s, a, s, b)) continue;
      const V direction = perp(unit(minus(zrv2_reference_point_solved(a), zrv2_reference_point_solved(b))));
      found = offer(r, direction, zrv2_reference_point_solved(s), true, tolerances_of(a));
      if (r.state == 2) return true;
    }
  }
  return found;
}

// A support point equally far from two co-moving lines in both states lies on a bisector of them.
bool zrv2_point_between_lines(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& lines, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      ZRV2_g_node* const a = lines[i];
      ZRV2_g_node* const b = lines[j];
      if (zrv2_geometries_coincide(a, b)) continue;
      if (!zrv2_same_distance_solved(s, a, s, b) || !zrv2_same_distance_compared(s, a, s, b)) continue;
      const V da = zrv2_line_direction_solved(a);
      const V p = zrv2_reference_point_solved(s);
      const V direction = std::fabs(cross(da, zrv2_line_direction_solved(b))) < tolerances_of(a).angular
                              ? da
                              : unit(minus(zrv2_line_intersection_solved(a, b), p));
      found = offer(r, direction, p, true, tolerances_of(a));
      if (r.state == 2) return true;
    }
  }
  return found;
}

// A support point that keeps its distance to one co-moving line in both states (a line touching a
// support circle, or running through a support point): the body turns about the point and slides
// along the line. Direction := the line's direction, position := the support's reference point.
bool zrv2_point_at_line_distance(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& lines, restriction& r) {
  bool found = false;
  for (ZRV2_g_node* line : lines) {
    const tolerances t = tolerances_of(line);
    if (!(std::fabs(zrv2_geometry_distance(s, line) - zrv2_geometry_distance_compared(s, line)) < t.linear)) continue;
    found = offer(r, zrv2_line_direction_solved(line), zrv2_reference_point_solved(s), true, t);
    if (r.state == 2) return true;
  }
  return found;
}

// A support line equally far from two co-moving points in both states.
bool zrv2_line_between_points(ZRV2_g_node* line, const std::vector<ZRV2_g_node*>& points, restriction& r) {
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      ZRV2_g_node* const a = points[i];
      ZRV2_g_node* const b = points[j];
      if (zrv2_geometries_coincide(a, b)) continue;
      if (!zrv2_same_distance_solved(line, a, line, b) || !zrv2_same_distance_compared(line, a, line, b)) continue;
      const V pa = zrv2_reference_point_solved(a);
      const V pb = zrv2_reference_point_solved(b);
      const V middle((pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5);
      // The middle is the position, the line's direction the vector.
      if (r.state == 0) {
        r.first = middle;
        r.second = zrv2_line_direction_solved(line);
        r.state = 1;
      } else if (!(length(minus(middle, r.first)) < tolerances_of(a).linear &&
                   std::fabs(cross(zrv2_line_direction_solved(line), r.second)) < tolerances_of(a).angular)) {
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
bool zrv2_point_on_member_curve(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
  const V s0 = zrv2_reference_point_solved(s);
  const V s6 = zrv2_reference_point_compared(s);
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
bool zrv2_curve_on_member_curve(ZRV2_g_node* s, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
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
bool zrv2_line_on_member_curve(ZRV2_g_node* line, const std::vector<ZRV2_g_node*>& curves, restriction& r) {
  const V l0 = zrv2_line_point_solved(line);
  const V d0 = zrv2_line_direction_solved(line);
  const V l6 = zrv2_line_point_compared(line);
  const V d6 = zrv2_line_direction_compared(line);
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
int zrv2_set_rotation_restriction(const std::vector<ZRV2_g_node*>& work, const std::vector<ZRV2_g_node*>& supports,
                                  restriction& r) {
  kind_stacks stacks;
  if (zrv2_turning_lines(work, r, stacks)) {
    if (r.state == 2) return 2;
    r.code = r.centre_known ? 8 : 9;
  }
  for (ZRV2_g_node* s : supports) {
    if (is_point_like(s->kind())) {
      if (zrv2_point_between_points(s, stacks.points, r)) {
        if (r.state == 2) return 2;
        r.code = 8;
      }
      if (zrv2_point_between_lines(s, stacks.lines, r)) {
        if (r.state == 2) return 2;
        r.code = 8;
      }
      if (zrv2_point_at_line_distance(s, stacks.lines, r)) {
        if (r.state == 2) return 2;
        r.code = 8;
      }
      if (zrv2_point_on_member_curve(s, stacks.curves, r)) {
        if (r.state == 2) return 2;
        r.code = 10;
      }
    } else if (is_curve_like(s)) {
      if (zrv2_curve_on_member_curve(s, stacks.curves, r)) {
        if (r.state == 2) return 2;
        r.code = 11;
      }
    }
  }
  return r.state;
}

// The restriction of a set that does not turn: a co-moving point held on a path of its own (code
// 3, 4 or 5 for a point on a line, on an instantaneous direction, on a circle; `position` its
// reference point, `vector` its own point), else a support touching a member curve (code 4 along
// the tangent there). False when nothing restricts the translation.
bool zrv2_set_translation_restriction(const std::vector<ZRV2_g_node*>& work, const std::vector<ZRV2_g_node*>& supports,
                                      V& position, V& vector, int& code) {
  restriction r;
  kind_stacks stacks;
  if (zrv2_restricted_points(work, r, stacks)) {
    code = r.code + 1;
    position = r.second;
    vector = r.first;
    return true;
  }
  for (ZRV2_g_node* s : supports) {
    restriction touch;
    const bool found = is_point_like(s->kind())
                           ? zrv2_point_on_member_curve(s, stacks.curves, touch)
                           : (is_curve_like(s) && zrv2_curve_on_member_curve(s, stacks.curves, touch));
    if (found) {
      code = 4;
      vector = touch.first;
      return true;
    }
  }
  return false;
}

}  // namespace

void ZRV2_set_g_node::describe_freedoms(ZRV2_dof_record& record) {
  ZRV2_set_g_node* const set = this;
  const std::vector<ZRV2_g_node*> members = members_of(set);
  // 1. No members: nothing holds the body.
  if (members.empty()) {
    zrv2_record_form(record, 1);
    return;
  }
  // 2. Anchors. A set whose members are only sets moves with them, so their members anchor it; a
  // body with no member that carries a position keeps the full freedom it was given, with no
  // information on it.
  set_anchors a = zrv2_set_anchors(members);
  if (a.first == nullptr) {
    const std::vector<ZRV2_g_node*> nested = nested_members(set);
    if (!nested.empty()) a = zrv2_set_anchors(nested);
  }
  if (a.first == nullptr) return;
  if (!a.point) {
    zrv2_set_freedoms_from_line(a.first, record);
    return;
  }
  if (!a.direction) {
    zrv2_set_freedoms_from_point(a.first, record);
    return;
  }
  // 3. A member without freedom holds the body.
  if (held_by_fixed_anchor(members, false, record)) return;
  // 4-5. The geometries that move with the set; one without freedom holds the body.
  std::vector<ZRV2_g_node*> supports;
  std::vector<ZRV2_g_node*> body = members;
  for (ZRV2_g_node* g : nested_members(set)) body.push_back(g);
  const std::vector<ZRV2_g_node*> work = zrv2_collect_co_moving(body, a, supports);
  if (held_by_fixed_anchor(work, true, record)) return;
  const tolerances t = tolerances_of(set);
  // 6. A set that does not turn: two translations unless a co-moving point is held on a path.
  if (std::fabs(cross(a.d0, a.d6)) < t.angular) {
    V position;
    V vector;
    int code = 0;
    if (!zrv2_set_translation_restriction(work, supports, position, vector, code)) {
      zrv2_record_form(record, 2);
    } else if (code == 5) {
      zrv2_record_form(record, 5, position, vector);
    } else {
      zrv2_record_form(record, code, vector);
    }
    return;
  }
  // 7. A set turning about a centre that its free members agree on.
  V centre;
  if (zrv2_common_rotation_centre(members, centre)) {
    zrv2_record_form(record, 6, centre);
    return;
  }
  // 8. First stage.
  restriction first;
  const int l = zrv2_set_rotation_restriction(work, supports, first);
  if (l == 2) {
    zrv2_record_form(record, 7);
    return;
  }
  // 9-10. Second stage: co-moving points on paths and support lines between co-moving points.
  restriction second;
  kind_stacks stacks;
  const std::vector<ZRV2_g_node*>& points = stacks.points;
  int v = 0;
  V m = kZero;
  V o = kZero;
  if (zrv2_restricted_points(work, second, stacks)) {
    if (second.state == 2) {
      zrv2_record_form(record, 7);
      return;
    }
    v = 10 + second.code;  // 12, 13, 14 for a point on a line, on an instantaneous direction, on a circle
    m = second.second;
    o = second.first;
  }
  for (ZRV2_g_node* s : supports) {
    if (s->kind() != kGKindLine) continue;
    restriction along = second;
    if (zrv2_line_on_member_curve(s, stacks.curves, along)) {
      if (along.state == 2) {
        zrv2_record_form(record, 7);
        return;
      }
      second.state = along.state;
      o = along.second;
      v = 15;
    }
    restriction between = second;
    between.first = m;
    between.second = o;
    if (zrv2_line_between_points(s, points, between)) {
      if (between.state == 2) {
        zrv2_record_form(record, 7);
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
    zrv2_record_form(record, 7);
  } else if (l + u == 0) {
    zrv2_record_form(record, 1);
  } else if (l == 1) {
    zrv2_record_form(record, first.code, first.first, first.second);
  } else {
    zrv2_record_form(record, v, m, o);
  }
}
