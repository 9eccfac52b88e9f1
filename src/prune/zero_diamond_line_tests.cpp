// Whether the two lines of a zero diamond must cross or must coincide: graph and position tests over
// symmetries, fixed references, fixed points on the lines and chains of coincidences and distances.
// Each test reads the graph and the current positions only; `zrv2_line_angle_through_symmetry`
// alone pushes on the chain stack it is given, and leaves it as it found it when it finds nothing.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "evaluate/pending_move_scope.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "prune/circles_through_common_geometry.h"
#include "prune/zero_diamond_finder.h"
#include "resolve/configuration_queries.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Nodes with class number zero or below match nothing, not even each other, so a node without a
// class does not pass for a duplicate of another such node.
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}
// A null `x` answers false here and in `perpendicular`, which lets the tests below hand over a
// missing partner or axis without checking it first.
bool parallel(const ZRV2_g_node* x, const ZRV2_g_node* y) { return x != nullptr && x->same_direction_class(y) != 0; }
bool perpendicular(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x != nullptr && x->opposite_direction_class(y) != 0;
}
bool square(const ZRV2_g_node* x, const ZRV2_g_node* y) { return parallel(x, y) || perpendicular(x, y); }
using zrv2_node_reads::fixed_of;
// Asks for the coincidence itself and not for the positions: a point that merely happens to sit on
// the line at present does not count.
bool lies_on(ZRV2_g_node* x, ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && x->find_coincident_constraint(y, nullptr, nullptr) != 0;
}
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
// A node without geometry gives a default vector, which a caller cannot tell from a real position.
// Check for geometry first where that difference matters.
V position_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_config::ref(geometry) : V();
}

// Clears `out` before filling it, so one stack can be reused from one pass to the next and a null
// node leaves it empty. A stack must not be refilled while a loop is still walking it, which is
// why the nested searches below keep one stack per level.
void links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  if (g != nullptr) g->collect_constraints_of_kind(kind, out);
}
bool is_plain_distance(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && !zrv2_is_equal_distance_member(d);
}
// Reads `d` without a null check; each use in this file comes after `is_plain_distance` has
// already turned null away.
bool is_rigid(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kRigidDimension); }

// The partner and the axis of a SYMMETRY link.
ZRV2_g_node* partner_of(ZRV2_h_node* link) { return link != nullptr ? link->star_partner() : nullptr; }
ZRV2_g_node* axis_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->star_end_forward() : nullptr;
}

// A search from `from` to `target`'s direction class with `chain` as the path stack.
int implied_angle(ZRV2_g_node* from, ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>& chain, int* valued) {
  return zrv2_find_implied_angle_chain(from, target, &chain, valued);
}

}  // namespace

// Takes each pair that L1 mirrors and looks on the first of the two for a SYMMETRY whose axis is
// L2 and whose ends are the same two classes, in either order. Two axes of one and the same pair
// are what it reports. The search runs from L1's AXIS_SYMMETRY links, and a star with an end
// absent is passed over.
int zrv2_lines_same_symmetry_axis(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> axis_links;
  links_of(l1, AXIS_SYMMETRY, axis_links);
  ZRV2_stack<ZRV2_h_node> on_s1;
  for (std::size_t i = 0; i < axis_links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(axis_links.at(i));
    ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr;
    ZRV2_g_node* const s1 = star != nullptr ? zrv2_star_first_end(star) : nullptr;
    ZRV2_g_node* const s2 = star != nullptr ? zrv2_star_second_end(star) : nullptr;
    if (s1 == nullptr || s2 == nullptr) continue;
    links_of(s1, SYMMETRY, on_s1);
    for (std::size_t j = 0; j < on_s1.count(); ++j) {
      ZRV2_d_node* const sd = constraint_of(on_s1.at(j));
      if (sd == nullptr || !one_class(sd->star_end_forward(), l2)) continue;
      ZRV2_g_node* const t1 = sd->get_star_first_end();
      ZRV2_g_node* const t2 = sd->get_star_second_end();
      if ((one_class(t1, s1) && one_class(t2, s2)) || (one_class(t2, s1) && one_class(t1, s2))) return 1;
    }
  }
  return 0;
}

// Answers 2 when the classes alone settle the relation, with `chain` as it was given; 1 when a
// path of links was found, which `chain` then holds; and 0 otherwise. `valued` is handed on to the
// path search and not written here, so it means something only with answer 1.
int zrv2_line_angle_through_symmetry(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_stack<ZRV2_h_node>& chain, int* valued) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  if (zrv2_lines_same_symmetry_axis(l1, l2) != 0) return 2;
  // The direction relation's bit.
  constexpr int kDirectionRelation = ZRV2_d_node::kRelationDirection;
  // The loop takes the direction links at the edge of L1's direction relation one by one. O, the
  // owner of such a link, is the member through which L1 is tied to the symmetry.
  ZRV2_stack<ZRV2_h_node> boundary;
  l1->collect_relation_boundary(kDirectionRelation, boundary);
  while (ZRV2_h_node* q = boundary.pop()) {
    ZRV2_d_node* const d = constraint_of(q);
    ZRV2_g_node* const o = q->owner_node();
    if (d == nullptr || o == nullptr) continue;
    ZRV2_g_node* u = nullptr;
    ZRV2_g_node* w = nullptr;
    if (d->kind == SYMMETRY) {
      ZRV2_g_node* const p = partner_of(q);
      ZRV2_g_node* const x = axis_of(q);
      ZRV2_g_node* const e1 = d->get_star_first_end();
      ZRV2_g_node* const e2 = d->get_star_second_end();
      // A line along the mirror axis or square to it is mirrored onto its own direction: with the
      // axis at 0 degrees, an end at 90 goes to -90, the same direction, while an end at 30 goes
      // to -30, another one. So once the axis is square with one end, O and its partner P share a
      // direction, and L1 standing to O as L2 stands to P decides the case.
      if (square(l2, p)) {
        if ((square(x, e1) || square(x, e2)) &&
            ((parallel(l1, o) && parallel(l2, p)) || (perpendicular(l1, o) && perpendicular(l2, p))))
          return 2;
      } else if (square(l2, x) && square(x, p)) {
        if ((parallel(l1, o) && parallel(l2, x)) || (perpendicular(l1, o) && perpendicular(l2, x))) return 2;
      }
      // When no verdict fell, the other two members of the symmetry are kept: knowing the
      // direction of one of them helps only together with the direction of the other.
      u = p;
      w = x;
    } else if (d->kind == AXIS_SYMMETRY) {
      ZRV2_g_node* const e1 = d->get_star_first_end();
      ZRV2_g_node* const e2 = d->get_star_second_end();
      // Only the branch of the first matching relation of E2 (then of E1) to O is tried. Each verdict 2
      // here is also reached through the mirror spoke of the end square with O, which stands in the same
      // direction group; what this branch alone adds is the path step over the pair (E1, E2).
      if (parallel(e2, o)) {
        // E2 along the axis O means that its mirror image E1 runs along O too, so L2 standing to
        // E1 as L1 stands to O makes the two lines parallel.
        if ((parallel(l2, e1) && parallel(l1, o)) || (perpendicular(l2, e1) && perpendicular(l1, o))) return 2;
      } else if (perpendicular(e2, o)) {
        // Here E1 and E2 are both square to O, so the relations have to be mixed: L2 along E1 and
        // L1 square to O gives parallel lines, and so does L2 square to E1 with L1 along O.
        if ((parallel(l2, e1) && perpendicular(l1, o)) || (perpendicular(l2, e1) && parallel(l1, o))) return 2;
      } else if (parallel(e1, o)) {
        if ((parallel(l2, e2) && parallel(l1, o)) || (perpendicular(l2, e2) && perpendicular(l1, o))) return 2;
      } else if (perpendicular(e1, o)) {
        if ((parallel(l2, e2) && perpendicular(l1, o)) || (perpendicular(l2, e2) && parallel(l1, o))) return 2;
      }
      u = e1;
      w = e2;
    } else {
      continue;
    }
    ZRV2_g_node* target = nullptr;
    // One of the two members must share L2's defining class; the path then has to reach the other
    // one. If neither does, this symmetry says nothing about L2.
    if (u != nullptr && u->same_defining_class(l2) != 0) target = w;
    else if (w != nullptr && w->same_defining_class(l2) != 0) target = u;
    if (target == nullptr) continue;
    // The symmetry link goes on the chain before the search, so that a path found is complete with
    // it. L2 is tried as a start only when the search from L1 fails. After two failures the pop
    // takes this link off again, which relies on a failed search having restored the stack.
    chain.push(q);
    if (implied_angle(l1, target, chain, valued) != 0 || implied_angle(l2, target, chain, valued) != 0) return 1;
    chain.pop();
  }
  return 0;
}

int zrv2_line_references_cross(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  ZRV2_g_node* const r1 = l1->find_fixed_direction_reference(nullptr, 0);
  ZRV2_g_node* const r2 = l2->find_fixed_direction_reference(nullptr, 0);
  // A reference is of use only if it is known to be parallel or perpendicular to its own line;
  // otherwise its direction tells nothing about the line.
  if (r1 == nullptr || r2 == nullptr || !square(r1, l1) || !square(r2, l2)) return 0;
  ZRV2_geometry* const g1 = r1->geometry_object();
  ZRV2_geometry* const g2 = r2->geometry_object();
  if (g1 == nullptr || g2 == nullptr) return 0;
  const bool a = parallel(r1, l1);
  const bool b = parallel(r2, l2);
  // If both lines stand to their references in the same way, the angle between the references is
  // the angle between the lines. If just one line is perpendicular to its reference, there is a
  // quarter turn between the two, and the lines are parallel exactly when the references are
  // perpendicular: with R1 at 0 degrees along L1 and R2 at 90 degrees square to L2, both lines run
  // at 0 and the answer is 0.
  if (a == b) return g1->is_parallel_to(g2, angular_of(r1)) ? 0 : 1;
  return g1->is_perpendicular_to(g2, angular_of(r1)) ? 0 : 1;
}

// The first fixed point found stays the base, and later ones are measured against it until one
// lies farther away than the linear resolution. With points at (0,0), (0,0) and (5,0) the second
// is overwritten by the third and the answer is 1. The outputs may have been written even when the
// answer is 0, and `p1` must be given, since the base position is read back from it.
int zrv2_two_fixed_points_on_line(ZRV2_g_node* l, V* p1, V* p2, ZRV2_g_node** n1, ZRV2_g_node** n2) {
  if (l == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> on_l;
  links_of(l, COINCIDENT, on_l);
  const double lin = linear_of(l);
  bool have_first = false;
  for (std::size_t i = 0; i < on_l.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l.at(i));
    if (!is_point(p) || p->fixity != kFixityFixed) continue;
    const V at = position_of(p);
    if (!have_first) {
      have_first = true;
      if (p1 != nullptr) *p1 = at;
      if (n1 != nullptr) *n1 = p;
      continue;
    }
    if (p2 != nullptr) *p2 = at;
    if (n2 != nullptr) *n2 = p;
    if (p1 != nullptr && zrv2_config::dist(*p1, at) > lin) return 1;
  }
  return 0;
}

// Looks for a point P on L2, other than the corners, that lies on a line M parallel to L1, where M
// carries another point E with a DISTANCE to L1. M is then kept off L1 by that distance, and L2
// reaches M at P. The roles of the lines differ, so swapping the arguments asks another question.
int zrv2_line_crosses_parallel_at_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> on_l2, on_p, on_m, on_e;
  links_of(l2, COINCIDENT, on_l2);
  for (std::size_t i = 0; i < on_l2.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    // The corners lie on both lines by the diamond's own constraints, so they cannot show that the
    // lines differ.
    if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
    links_of(p, COINCIDENT, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const m = far_node(on_p.at(j));
      if (!is_line(m) || one_class(m, l1) || one_class(m, l2) || !parallel(m, l1)) continue;
      links_of(m, COINCIDENT, on_m);
      for (std::size_t k = 0; k < on_m.count(); ++k) {
        ZRV2_g_node* const e = far_node(on_m.at(k));
        // E has to be another point than P; a distance straight from P to L1 is the shorter
        // pattern that `zrv2_line_through_point_off_line` looks for.
        if (!is_point(e) || one_class(e, p)) continue;
        links_of(e, DISTANCE, on_e);
        for (std::size_t n = 0; n < on_e.count(); ++n)
          if (one_class(far_node(on_e.at(n)), l1)) return 1;
      }
    }
  }
  return 0;
}

int zrv2_line_through_point_off_line(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_stack<ZRV2_h_node> on_l2, on_p;
  links_of(l2, COINCIDENT, on_l2);
  const double lin = linear_of(l1);
  for (std::size_t i = 0; i < on_l2.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    if (!is_point(p)) continue;
    links_of(p, DISTANCE, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_d_node* const d = constraint_of(on_p.at(j));
      // A distance with a variable could still come out as zero, so it does not prove that the
      // point is off L1.
      if (!is_plain_distance(d) || d->variable_g_node() != nullptr) continue;
      // The value is tested for rigid dimensions only: a rigid 0 puts the point on L1 and is
      // skipped, while a distance that is not rigid counts whatever its value.
      if (is_rigid(d) && std::fabs(d->required_value()) < lin) continue;
      if (one_class(far_node(on_p.at(j)), l1)) return 1;
    }
  }
  return 0;
}

// Follows a rectangle of constraints from L1 to L2: P on L1, a distance from P to F along a line H
// square to L1, F on a line M parallel to L1, and O on both M and L2. With L1 the x axis, P (3,0),
// distance 5 and F (3,5), M is y = 5; a point O at (7,5) then keeps L2 from being L1.
int zrv2_line_crosses_perpendicular_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> on_l1, on_p, on_f, on_m;
  links_of(l1, COINCIDENT, on_l1);
  // Two of the links belong to the corners, so without a third there is no point P to start from.
  if (on_l1.count() <= 2) return 0;
  const double lin = linear_of(l1);
  for (std::size_t i = 0; i < on_l1.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l1.at(i));
    if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
    links_of(p, DISTANCE, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_d_node* const d = constraint_of(on_p.at(j));
      ZRV2_g_node* const f = far_node(on_p.at(j));
      if (!is_plain_distance(d) || d->variable_g_node() != nullptr || d->is_renormalise() != 0) continue;
      if (is_rigid(d) && std::fabs(d->required_value()) < lin) continue;
      if (!is_point(f) || one_class(f, a) || one_class(f, b)) continue;
      // The distance gives the offset of F from L1 only when it is measured square to L1, hence
      // the need for a common line through P and F that is perpendicular to L1.
      ZRV2_g_node* const h = zrv2_common_coincident_line(p, f, nullptr, nullptr);
      if (h == nullptr || !perpendicular(h, l1)) continue;
      links_of(f, COINCIDENT, on_f);
      if (on_f.count() <= 1) continue;
      for (std::size_t k = 0; k < on_f.count(); ++k) {
        ZRV2_g_node* const m = far_node(on_f.at(k));
        if (!is_line(m) || !parallel(m, l1) || one_class(m, l1) || one_class(m, l2) || one_class(m, h)) continue;
        links_of(m, COINCIDENT, on_m);
        if (on_m.count() <= 1) continue;
        for (std::size_t n = 0; n < on_m.count(); ++n) {
          ZRV2_g_node* const o = far_node(on_m.at(n));
          if (!is_point(o) || one_class(o, a) || one_class(o, b) || one_class(o, p) || one_class(o, f)) continue;
          if (lies_on(o, l2)) return 1;
        }
      }
    }
  }
  return 0;
}

// Lines tangent to two different circles about one centre lie at different distances from that
// centre, so they cannot be one line. A circle shared by both lines is skipped because it says
// nothing of the kind, and circles whose open r node count is zero are left out.
int zrv2_lines_tangent_to_concentric_circles(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_stack<ZRV2_h_node> on_l1, on_l2;
  links_of(l1, TANGENT, on_l1);
  links_of(l2, TANGENT, on_l2);
  if (on_l1.empty() || on_l2.empty()) return 0;
  for (std::size_t i = 0; i < on_l1.count(); ++i) {
    ZRV2_g_node* const x = far_node(on_l1.at(i));
    if (!is_circle(x) || x->open_r_node_count() == 0) continue;
    for (std::size_t j = 0; j < on_l2.count(); ++j) {
      ZRV2_g_node* const y = far_node(on_l2.at(j));
      if (!is_circle(y) || y->open_r_node_count() == 0 || one_class(y, x)) continue;
      if (x->same_location_class(y) != 0) return 1;
    }
  }
  return 0;
}

int zrv2_lines_split_by_fixed_point(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_g_node* const f1 = fixed_of(l1);
  ZRV2_g_node* const f2 = fixed_of(l2);
  // Two fixed lines answer 1 at once, without a look at their positions.
  if (f1 != nullptr && f2 != nullptr) return 1;
  if (f1 == nullptr && f2 == nullptr) return 0;
  ZRV2_g_node* const f = f1 != nullptr ? f1 : f2;
  ZRV2_g_node* const x = f1 != nullptr ? l2 : l1;
  ZRV2_stack<ZRV2_h_node> on_x;
  links_of(x, COINCIDENT, on_x);
  for (std::size_t i = 0; i < on_x.count(); ++i) {
    ZRV2_g_node* const q = far_node(on_x.at(i));
    ZRV2_g_node* const p = is_point(q) ? fixed_of(q) : nullptr;
    // Only points with a fixed node count, and the first of them decides: the loop returns with
    // its result and does not try the next one.
    if (p == nullptr) continue;
    ZRV2_geometry* const g = f->geometry_object();
    if (g == nullptr) return 0;
    ZRV2_pending_move_scope moves(f->context != nullptr ? &f->context->flag_pool : nullptr);
    // The moves are applied before the position of P is read, and the scope has to live until the
    // distance has been computed.
    moves.apply(f, p, nullptr, nullptr);
    return zrv2_distance_point_to_geometry(position_of(p), g) > linear_of(f) ? 1 : 0;
  }
  return 0;
}

int zrv2_same_side_of_axis(ZRV2_g_node* y, ZRV2_g_node* axis, ZRV2_g_node* partner) {
  ZRV2_geometry* const m = axis != nullptr ? axis->geometry_object() : nullptr;
  if (m == nullptr || y == nullptr || partner == nullptr) return 0;
  using namespace zrv2_config;
  const V o = line_pt(m);
  const V e = line_dir(m);
  // Each cross product carries the sign of the side its point lies on, so a positive product means
  // the same side. With the x axis as axis, (1,2) and (4,3) give -2 and -3, product 6, answer 1;
  // (1,2) and (4,-3) give -6, answer 0. A point on the axis gives 0 as well, and the length of the
  // direction vector does not affect the sign.
  return cross(sub(position_of(y), o), e) * cross(sub(position_of(partner), o), e) > 0.0 ? 1 : 0;
}

// `links` are the SYMMETRY links of one corner, `y` is the other corner and `x` a line of the
// diamond. If the corner's mirror image lies on `x`, the axis is square to `x` and `y` is on the
// image's side, then the corner itself is across the axis from `y`, and the two cannot be one
// point.
int zrv2_mirror_partner_on_line(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* x, ZRV2_g_node* y) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const owner = links.at(i)->owner_node();
    ZRV2_g_node* const n = d != nullptr ? d->get_star_other_end(owner) : nullptr;
    if (n == nullptr || !lies_on(n, x)) continue;
    ZRV2_g_node* const m = d->get_star_third_end();
    if (perpendicular(m, x) && zrv2_same_side_of_axis(y, m, n) != 0) return 1;
  }
  return 0;
}

int zrv2_corners_mirrored_about_line_axis(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b) {
  // The model's count of symmetries is a quick way out that spares collecting links when there are
  // none.
  if (a == nullptr || b == nullptr || a->global_data == nullptr || a->global_data->symmetrics == 0) return 0;
  if (!is_point(a) && !is_point(b)) return 0;
  ZRV2_stack<ZRV2_h_node> at_a, at_b;
  links_of(a, SYMMETRY, at_a);
  links_of(b, SYMMETRY, at_b);
  // Either corner may be the mirrored one and either line may carry its image, which makes four
  // combinations; the first that holds ends the search.
  return zrv2_mirror_partner_on_line(at_a, l1, b) || zrv2_mirror_partner_on_line(at_a, l2, b) ||
                 zrv2_mirror_partner_on_line(at_b, l1, a) || zrv2_mirror_partner_on_line(at_b, l2, a)
             ? 1
             : 0;
}

// ---- Chains of distances and coincidences that make the lines cross ----

namespace {

// Walks over PARALLEL, PERPENDICULAR and identity constraints (1) and through ANGLE constraints (2)
// from a line to a fixed line, under a visit mark and a node cap. The direction found is the fixed
// line's, turned a quarter for an odd count of perpendicular steps.
int chained_fixed_direction(ZRV2_g_node* line, V* direction, double* tolerance) {
  // Searches breadth first, so the fixed line reached over the fewest steps decides. Answers 1
  // with an exact direction, 2 when an ANGLE lies on the path and 0 when no fixed line is reached.
  // With 2, `direction` leaves out the turn made by the angle, so it must not be compared with
  // another direction.
  if (line == nullptr || line->context == nullptr) return 0;
  // A walk never visits more nodes than this.
  constexpr std::size_t kChainNodeCap = 4096;
  ZRV2_auto_reset_flag seen(&line->context->flag_pool);
  struct Step {
    ZRV2_g_node* node;
    int quarter;  // parity of perpendicular steps
    int through_angle;
  };
  std::vector<Step> queue;
  queue.push_back({line, 0, 0});
  seen.mark(line);
  ZRV2_stack<ZRV2_h_node> links;
  for (std::size_t head = 0; head < queue.size() && head < kChainNodeCap; ++head) {
    // A copy and not a reference, because the push at the end of the inner loop may move the
    // queue's storage.
    const Step s = queue[head];
    // The starting line is not accepted as its own reference, even if it is fixed itself.
    if (s.node != line && s.node->fixity == kFixityFixed && is_line(s.node) && s.node->geometry_object() != nullptr) {
      V d = zrv2_config::unit(zrv2_config::line_dir(s.node->geometry_object()));
      if (s.quarter != 0) d = zrv2_config::perp(d);
      if (direction != nullptr) *direction = d;
      if (tolerance != nullptr) *tolerance = angular_of(line);
      return s.through_angle != 0 ? 2 : 1;
    }
    links.clear();
    s.node->collect_active_constraints(links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_g_node* const far = far_node(links.at(i));
      if (d == nullptr || far == nullptr || seen.is_marked(far)) continue;
      int quarter = s.quarter;
      int angle = s.through_angle;
      // Perpendicular steps cancel in pairs: one step gives parity 1 and a quarter turn, two give
      // 0 and no turn. An ANGLE on the path stays noted for the nodes that follow it.
      if (d->kind == PERPENDICULAR) quarter ^= 1;
      else if (d->kind == ANGLE) angle = 1;
      else if (d->kind != PARALLEL && !is_identity(d)) continue;
      // Marked only once the constraint is known to carry a direction; marking it earlier would
      // shut out a node that a usable constraint reaches later.
      seen.mark(far);
      queue.push_back({far, quarter, angle});
    }
  }
  return 0;
}

// A DISTANCE of an application constraint from P to a line whose fixed node runs along `d`.
int zrv2_point_at_distance_from_parallel_line(ZRV2_g_node* p, const V& d) {
  ZRV2_stack<ZRV2_h_node> at_p;
  links_of(p, DISTANCE, at_p);
  for (std::size_t i = 0; i < at_p.count(); ++i) {
    ZRV2_d_node* const c = constraint_of(at_p.at(i));
    ZRV2_g_node* const far = far_node(at_p.at(i));
    if (c == nullptr || zrv2_not_in_main_d_node_list(c) != 0 || !is_line(far)) continue;
    ZRV2_g_node* const f = fixed_of(far);
    ZRV2_geometry* const g = f != nullptr ? f->geometry_object() : nullptr;
    if (g == nullptr) continue;
    // For unit vectors the cross product is the sine of the angle between them, so opposite
    // directions pass as parallel too. This needs `d` to have unit length, which the caller sees
    // to.
    if (std::fabs(zrv2_config::cross(d, zrv2_config::unit(zrv2_config::line_dir(g)))) <= angular_of(p)) return 1;
  }
  return 0;
}

}  // namespace

// Without a fixed direction for both lines there is no answer. An ANGLE on either path counts as
// crossing without a comparison; two exact directions are compared by sine against the larger
// tolerance, so (1,0) and (0,1) give 1 and cross, while (1,0) and (-1,0) give 0.
int zrv2_chained_directions_cross(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  V d1, d2;
  double t1 = 0.0, t2 = 0.0;
  const int a = chained_fixed_direction(l1, &d1, &t1);
  const int b = chained_fixed_direction(l2, &d2, &t2);
  if (a == 0 || b == 0) return 0;
  if (a != 1 || b != 1) return a == 2 || b == 2 ? 1 : 0;
  return std::fabs(zrv2_config::cross(d1, d2)) > std::max(t1, t2) ? 1 : 0;
}

// L1 needs a fixed direction, and L2 needs two points that each have a distance to a fixed line
// running in that direction. One such point would leave the direction of L2 open, so the count has
// to reach two, and the loop stops there.
int zrv2_line_crosses_fixed_direction_distances(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  V d;
  if (l1 == nullptr || l2 == nullptr || l1->implied_fixed_direction(&d) == 0) return 0;
  ZRV2_stack<ZRV2_h_node> on_l2;
  links_of(l2, COINCIDENT, on_l2);
  if (on_l2.count() <= 1) return 0;
  const V u = zrv2_config::unit(d);
  int found = 0;
  for (std::size_t i = 0; i < on_l2.count() && found < 2; ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    if (is_point(p) && zrv2_point_at_distance_from_parallel_line(p, u) != 0) ++found;
  }
  return found >= 2 ? 1 : 0;
}

// Follows a right angle of constraints: P on L2 and on D parallel to L1, HH on D, M through HH
// square to L1, and U on both M and L2 with a distance to HH. With D at y = 4, P (0,4), HH (3,4)
// and distance 2, U is (3,6), so L2 rises 2 over 3 while L1 is level.
int zrv2_line_crosses_coincident_grid(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> on_l2, on_p, on_d, on_h, on_m;
  links_of(l2, COINCIDENT, on_l2);
  // L2 must carry the two corners as well as P and U, so fewer than four links cannot complete the
  // pattern.
  if (on_l2.count() <= 3) return 0;
  for (std::size_t i = 0; i < on_l2.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
    links_of(p, COINCIDENT, on_p);
    if (on_p.count() <= 1) continue;
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const d = far_node(on_p.at(j));
      if (!is_line(d) || !parallel(d, l1) || one_class(d, l1) || one_class(d, l2)) continue;
      links_of(d, COINCIDENT, on_d);
      if (on_d.count() <= 1) continue;
      for (std::size_t k = 0; k < on_d.count(); ++k) {
        ZRV2_g_node* const hh = far_node(on_d.at(k));
        if (!is_point(hh) || one_class(hh, a) || one_class(hh, b) || one_class(hh, p)) continue;
        links_of(hh, COINCIDENT, on_h);
        if (on_h.count() <= 1) continue;
        for (std::size_t n = 0; n < on_h.count(); ++n) {
          ZRV2_g_node* const m = far_node(on_h.at(n));
          if (!is_line(m) || !perpendicular(m, l1) || one_class(m, l1) || one_class(m, l2) || one_class(m, d)) continue;
          links_of(m, COINCIDENT, on_m);
          if (on_m.count() <= 1) continue;
          for (std::size_t q = 0; q < on_m.count(); ++q) {
            ZRV2_g_node* const u = far_node(on_m.at(q));
            if (!is_point(u) || one_class(u, a) || one_class(u, b) || one_class(u, d) || one_class(u, hh)) continue;
            if (lies_on(u, l2) && zrv2_distance_linked(u, hh)) return 1;
          }
        }
      }
    }
  }
  return 0;
}

int zrv2_placed_lines_parallel(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_geometry* const g1 = l1 != nullptr ? l1->geometry_object() : nullptr;
  ZRV2_geometry* const g2 = l2 != nullptr ? l2->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr) return 0;
  // The lines are placed as copies, so the geometry of the model keeps its position; the copies
  // are freed on return.
  std::unique_ptr<ZRV2_copy_geometry> c1 = ZRV2_copy_geometry::construct_copy_of(*g1);
  std::unique_ptr<ZRV2_copy_geometry> c2 = ZRV2_copy_geometry::construct_copy_of(*g2);
  if (c1 == nullptr || c2 == nullptr) return 0;
  ZRV2_g_node *p1 = nullptr, *p2 = nullptr, *q1 = nullptr, *q2 = nullptr;
  // An answer of 0 covers two cases: the placed lines are not parallel, or one of them could not
  // be placed. The fixed nodes handed back are not used here.
  if (l1->place_on_coincident_fixed(c1.get(), &p1, &p2) == 0 || l2->place_on_coincident_fixed(c2.get(), &q1, &q2) == 0)
    return 0;
  return c1->is_parallel_to(c2.get(), angular_of(l1)) ? 1 : 0;
}

// ---- Mirror images and symmetric distances ----

ZRV2_d_node* zrv2_plain_distance_between(ZRV2_g_node* x, ZRV2_g_node* y) {
  ZRV2_stack<ZRV2_h_node> at_x;
  links_of(x, DISTANCE, at_x);
  for (std::size_t i = 0; i < at_x.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(at_x.at(i));
    if (!is_plain_distance(d) || !one_class(far_node(at_x.at(i)), y)) continue;
    // Skips distances that are renormalised, rigid or driven by a variable and goes on looking,
    // since another distance between the same two nodes may still qualify. The first that does is
    // returned, and null if there is none.
    if (d->is_renormalise() != 0 || is_rigid(d) || d->variable_g_node() != nullptr) continue;
    return d;
  }
  return nullptr;
}

// Looks for a distance that spans the axis: N on G has a mirror image on a line HH parallel to G,
// and HH has a DISTANCE to a line E that passes through N.
int zrv2_symmetric_distance_through_point(ZRV2_g_node* g, ZRV2_g_node* axis) {
  ZRV2_stack<ZRV2_h_node> on_g, sym, on_partner, at_h;
  links_of(g, COINCIDENT, on_g);
  for (std::size_t i = 0; i < on_g.count(); ++i) {
    ZRV2_g_node* const n = far_node(on_g.at(i));
    if (!is_point(n)) continue;
    links_of(n, SYMMETRY, sym);
    for (std::size_t j = 0; j < sym.count(); ++j) {
      if (!one_class(axis_of(sym.at(j)), axis)) continue;
      ZRV2_g_node* const partner = partner_of(sym.at(j));
      links_of(partner, COINCIDENT, on_partner);
      for (std::size_t k = 0; k < on_partner.count(); ++k) {
        ZRV2_g_node* const hh = far_node(on_partner.at(k));
        if (!is_line(hh) || !parallel(hh, g)) continue;
        links_of(hh, DISTANCE, at_h);
        for (std::size_t m = 0; m < at_h.count(); ++m) {
          ZRV2_g_node* const e = far_node(at_h.at(m));
          if (is_line(e) && lies_on(n, e)) return 1;
        }
      }
    }
  }
  return 0;
}

int zrv2_line_crosses_by_symmetric_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> sym, on_ly, on_q, g_sym;
  links_of(a, SYMMETRY, sym);
  for (std::size_t i = 0; i < sym.count(); ++i) {
    ZRV2_g_node* const x = axis_of(sym.at(i));
    if (x == nullptr) continue;
    ZRV2_g_node* lx = nullptr;
    ZRV2_g_node* ly = nullptr;
    // The line parallel to the axis becomes LX and the other one LY, so the caller may pass the
    // two lines in either order.
    if (parallel(l1, x)) {
      lx = l1;
      ly = l2;
    } else if (parallel(l2, x)) {
      lx = l2;
      ly = l1;
    } else {
      continue;
    }
    // A lies on LX and its image is at distance K from LX, so LX runs at half of K from the axis:
    // a K of 10 puts it at 5. If LY also meets a parallel G set by another such distance, say 6
    // and so 3 from the axis, it passes through points at different offsets and cannot run along
    // the axis.
    ZRV2_d_node* const k = zrv2_plain_distance_between(lx, partner_of(sym.at(i)));
    if (k == nullptr) continue;
    links_of(ly, COINCIDENT, on_ly);
    if (on_ly.empty()) return 0;
    for (std::size_t j = 0; j < on_ly.count(); ++j) {
      ZRV2_g_node* const q = far_node(on_ly.at(j));
      if (q == nullptr || one_class(q, a) || one_class(q, b)) continue;
      links_of(q, COINCIDENT, on_q);
      if (on_q.count() <= 1) continue;
      for (std::size_t m = 0; m < on_q.count(); ++m) {
        ZRV2_g_node* const g = far_node(on_q.at(m));
        if (!is_line(g) || one_class(g, lx) || !parallel(g, x)) continue;
        if (zrv2_symmetric_distance_through_point(g, x) != 0) return 1;
        links_of(g, SYMMETRY, g_sym);
        for (std::size_t n = 0; n < g_sym.count(); ++n) {
          if (!one_class(axis_of(g_sym.at(n)), x)) continue;
          ZRV2_d_node* const other = zrv2_plain_distance_between(g, partner_of(g_sym.at(n)));
          // The comparison with `k` keeps one constraint, reached by two routes, from serving as
          // both distances.
          if (other != nullptr && other != k) return 1;
        }
      }
    }
  }
  return 0;
}

// V is the mirror image of L1 about an axis X parallel to L2. L2 must have a plain distance to a
// line that shares a point with V, and L1 must carry a further point on another parallel MM with a
// distance of the same sort. L1 then meets two separate parallels of the axis, L2 at the corners
// and MM at G.
int zrv2_line_crosses_by_mirror_distances(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> dist_l2, on_l1, sym, on_g, at_m;
  links_of(l2, DISTANCE, dist_l2);
  links_of(l1, COINCIDENT, on_l1);
  if (dist_l2.empty() || on_l1.count() < 2) return 0;
  links_of(l1, SYMMETRY, sym);
  for (std::size_t i = 0; i < sym.count(); ++i) {
    ZRV2_g_node* const x = axis_of(sym.at(i));
    ZRV2_g_node* const v = partner_of(sym.at(i));
    if (x == nullptr || v == nullptr || !parallel(x, l2)) continue;
    for (std::size_t j = 0; j < dist_l2.count(); ++j) {
      ZRV2_d_node* const d = constraint_of(dist_l2.at(j));
      ZRV2_g_node* const e = far_node(dist_l2.at(j));
      if (!is_plain_distance(d) || !is_line(e) || e->common_coincident_point(v) == nullptr) continue;
      for (std::size_t k = 0; k < on_l1.count(); ++k) {
        ZRV2_g_node* const g = far_node(on_l1.at(k));
        if (!is_point(g) || one_class(g, a) || one_class(g, b)) continue;
        links_of(g, COINCIDENT, on_g);
        for (std::size_t m = 0; m < on_g.count(); ++m) {
          ZRV2_g_node* const mm = far_node(on_g.at(m));
          // MM has to differ from both lines of the diamond, from E and from the axis, or one line
          // would fill two places in the pattern.
          if (!is_line(mm) || one_class(mm, l1) || one_class(mm, l2) || one_class(mm, e) || one_class(mm, x) ||
              !parallel(mm, x))
            continue;
          links_of(mm, DISTANCE, at_m);
          for (std::size_t n = 0; n < at_m.count(); ++n) {
            ZRV2_g_node* const end = far_node(at_m.at(n));
            if (is_plain_distance(constraint_of(at_m.at(n))) && is_line(end) &&
                end->common_coincident_point(v) != nullptr)
              return 1;
          }
        }
      }
    }
  }
  return 0;
}
