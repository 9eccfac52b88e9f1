// Right angles that tangencies and incidences imply (L31): a line through a circle's contact point
// and its centre is the normal there, a parallelogram inscribed in a circle is a rectangle, two
// circles touching each other and one line have their line of centres at a right angle to it, and
// an ellipse's tangent at a point of its axis is perpendicular to that axis. Each configuration gets
// an implied internal PERPENDICULAR; where the right angle makes a given incidence implied, that
// incidence is released PRUNED with its mirror images (the contact incidences of a circle between
// parallels, the fourth corner of a rectangle inscribed in a circle).
//
// Every sub-rule adds its PERPENDICULAR only between lines that are not yet in equal or opposite
// direction classes, and the added constraint makes them opposite: a configuration is answered
// once, so the rule cannot restart the loop for ever.

#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// The K-M contact must lie within 45 degrees of the direction from each centre to its contact with
// the common tangent line.
constexpr double kContactCosine = 0.7071067811865476;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}
// Equal or opposite direction classes: the two are already known parallel or perpendicular.
bool directions_related(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a->same_direction_class(b) != 0 || a->opposite_direction_class(b) != 0;
}

double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}
V reference_point(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
V reference_direction(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  return unit(d);
}
double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->circle_radius(1) : 0.0;
}

void collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

// A COINCIDENT of g leads into the class (identity) of `of`.
bool coincident_with(ZRV2_g_node* g, ZRV2_g_node* of) {
  return g->find_coincident_constraint(of, nullptr, nullptr) != 0;
}

// A COINCIDENT of g leads into the location class of `circle` (g passes through its centre).
bool zrv2_line_through_centre(ZRV2_g_node* g, ZRV2_g_node* circle) {
  ZRV2_stack<ZRV2_h_node> links;
  collect(g, COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far != nullptr && far->same_location_class(circle) != 0) return true;
  }
  return false;
}

// Releases `d` PRUNED and its mirror images; the start (may be null) is left alone.
bool prune_with_mirrors(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* start) {
  if (d == nullptr || d->release_with_status(PRUNED) == 0) return false;
  zrv2_mirror_prune_same_kind_at(d, context, start, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, start);
  return true;
}

ZRV2_d_node* add_perpendicular(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* internal) {
  return a->add_constraint(PERPENDICULAR, b, internal, nullptr, nullptr);
}

// M passes through the centre of a circle G concentric with K, at a point Q (outside P's class) that
// G touches where it is tangent to a line N of L's direction (outside L's class). The COINCIDENT of Q
// on M, or null.
ZRV2_d_node* zrv2_line_through_concentric_contact(ZRV2_g_node* m, ZRV2_g_node* k, ZRV2_g_node* l, ZRV2_g_node* p) {
  ZRV2_stack<ZRV2_h_node> on_m;
  collect(m, COINCIDENT, on_m);
  for (std::size_t i = 0; i < on_m.count(); ++i) {
    ZRV2_g_node* const q = far_node(on_m.at(i));
    if (!is_point(q) || in_class_of(q, p)) continue;
    ZRV2_stack<ZRV2_h_node> on_q;
    collect(q, COINCIDENT, on_q);
    for (std::size_t j = 0; j < on_q.count(); ++j) {
      ZRV2_g_node* const g = far_node(on_q.at(j));
      if (g == nullptr || g->same_location_class(k) == 0) continue;
      for (std::size_t n = 0; n < on_q.count(); ++n) {
        ZRV2_g_node* const line = far_node(on_q.at(n));
        if (!is_line(line) || in_class_of(line, l) || line->same_direction_class(l) == 0) continue;
        if (zrv2_find_tangent_in_class(g, line, nullptr, nullptr) != 0) return constraint_of(on_m.at(i));
      }
    }
  }
  return nullptr;
}

// The tangency d between circle K and line L, and a line M through their contact point P and K's
// centre: M is the normal at P.
int zrv2_tangent_normal_through_contact(ZRV2_d_node* d, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  ZRV2_h_node* const first = d->first_link();
  if (first == nullptr || !first->is_active()) return 0;
  ZRV2_g_node* k = first->owner_node();
  ZRV2_g_node* l = far_node(first);
  if (is_line(k) && is_circle(l)) std::swap(k, l);
  if (!is_circle(k) || !is_line(l)) return 0;
  ZRV2_stack<ZRV2_h_node> on_k;
  collect(k, COINCIDENT, on_k);
  for (std::size_t i = 0; i < on_k.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_k.at(i));
    if (!is_point(p) || p->same_location_class(k) != 0) continue;
    ZRV2_stack<ZRV2_h_node> on_p;
    collect(p, COINCIDENT, on_p);
    bool on_l = false;
    for (std::size_t j = 0; j < on_p.count() && !on_l; ++j) on_l = in_class_of(far_node(on_p.at(j)), l);
    if (!on_l) continue;
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_h_node* const r_link = on_p.at(j);
      ZRV2_d_node* const r = constraint_of(r_link);
      ZRV2_g_node* const m = far_node(r_link);
      if (r == nullptr || !is_line(m) || in_class_of(m, l) || !r_link->is_active()) continue;
      if (directions_related(l, m) || l->all_fixed_or_any_movable(m) == 0) continue;
      ZRV2_d_node* second = nullptr;
      if (!zrv2_line_through_centre(m, k)) {
        second = zrv2_line_through_concentric_contact(m, k, l, p);
        if (second == nullptr) continue;
      }
      if (add_perpendicular(l, m, internal) == nullptr) continue;
      prune_with_mirrors(r, context, second);
      return 1;
    }
  }
  return 0;
}

// The LINE through both points, or null.
ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b) {
  return zrv2_common_coincident_line(a, b, nullptr, nullptr);
}

// A LINE through `p` in the direction class of `of`, or null.
ZRV2_g_node* line_through_in_direction(ZRV2_g_node* p, ZRV2_g_node* of, ZRV2_g_node* also_through) {
  ZRV2_stack<ZRV2_h_node> on_p;
  collect(p, COINCIDENT, on_p);
  for (std::size_t i = 0; i < on_p.count(); ++i) {
    ZRV2_g_node* const n = far_node(on_p.at(i));
    if (!is_line(n) || n->same_direction_class(of) == 0) continue;
    if (also_through == nullptr || coincident_with(n, also_through)) return n;
  }
  return nullptr;
}

// Four points A, B, Z, D on K with chord lines AB || ZD and AZ || BD: the chords AB and AZ meet at a
// right angle. With that right angle, A, B and Z on K put the fourth corner D on K as well (BZ is a
// diameter), so D's incidence with K is released PRUNED with its mirror images; the right angle is
// added only when that incidence is a given, active constraint, else the model would carry both.
int zrv2_inscribed_rectangle(ZRV2_g_node* k, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_h_node> on_k;
  collect(k, COINCIDENT, on_k);
  if (on_k.count() < 4) return 0;
  std::vector<ZRV2_h_node*> corners;
  for (std::size_t i = on_k.count(); i-- > 0;)  // K's list order: oldest entry first
    if (is_point(far_node(on_k.at(i)))) corners.push_back(on_k.at(i));
  int added = 0;
  for (std::size_t ia = 0; ia < corners.size(); ++ia) {
    ZRV2_g_node* const a = far_node(corners[ia]);
    for (std::size_t ib = ia + 1; ib < corners.size(); ++ib) {
      ZRV2_g_node* const b = far_node(corners[ib]);
      if (in_class_of(b, a)) continue;
      ZRV2_g_node* const l1 = line_through(a, b);
      if (l1 == nullptr) continue;
      for (ZRV2_h_node* z_link : corners) {
        ZRV2_g_node* const z = far_node(z_link);
        if (in_class_of(z, a) || in_class_of(z, b)) continue;
        ZRV2_g_node* const l2 = line_through(a, z);
        if (l2 == nullptr || in_class_of(l2, l1) || directions_related(l1, l2)) continue;
        if (l1->all_fixed_or_any_movable(l2) == 0) continue;
        for (ZRV2_h_node* d_link : corners) {
          ZRV2_g_node* const dpt = far_node(d_link);
          if (in_class_of(dpt, a) || in_class_of(dpt, b) || in_class_of(dpt, z)) continue;
          if (line_through_in_direction(z, l1, dpt) == nullptr) continue;
          if (line_through_in_direction(b, l2, dpt) == nullptr) continue;
          ZRV2_d_node* const implied = constraint_of(d_link);
          if (implied == nullptr || !d_link->is_active()) continue;
          if (add_perpendicular(l1, l2, internal) == nullptr) break;
          ++added;
          prune_with_mirrors(implied, context, nullptr);
          break;
        }
        if (directions_related(l1, l2)) break;
      }
    }
  }
  return added;
}

// Circle K's contact point with line L: the foot of K's centre.
V foot_on_line(ZRV2_g_node* k, ZRV2_g_node* l) {
  const V c = reference_point(k);
  const V o = reference_point(l);
  const V u = reference_direction(l);
  const double t = (c.x - o.x) * u.x + (c.y - o.y) * u.y;
  return V(o.x + t * u.x, o.y + t * u.y);
}

// The contact of tangent circles K and M, read from their current places: on the line of centres,
// at K's radius from K's centre, on M's side unless M encloses K.
V circle_contact(ZRV2_g_node* k, ZRV2_g_node* m) {
  const V ck = reference_point(k);
  const V cm = reference_point(m);
  const double rk = radius_of(k);
  const double rm = radius_of(m);
  const V u = unit(V(cm.x - ck.x, cm.y - ck.y));
  const double gap = std::hypot(cm.x - ck.x, cm.y - ck.y);
  const bool internal = std::fabs(gap - std::fabs(rk - rm)) < std::fabs(gap - (rk + rm));
  const double s = internal && rm > rk ? -rk : rk;
  return V(ck.x + s * u.x, ck.y + s * u.y);
}

// The K-M contact lies within 45 degrees of the direction from each centre to its contact with L.
bool zrv2_tangent_contacts_coincide(ZRV2_g_node* k, ZRV2_g_node* m, ZRV2_g_node* l) {
  const V contact = circle_contact(k, m);
  for (ZRV2_g_node* c : {k, m}) {
    const V centre = reference_point(c);
    const V foot = foot_on_line(c, l);
    const V to_contact = unit(V(contact.x - centre.x, contact.y - centre.y));
    const V to_foot = unit(V(foot.x - centre.x, foot.y - centre.y));
    if (to_contact.x * to_foot.x + to_contact.y * to_foot.y < kContactCosine) return false;
  }
  return true;
}

// Circles K and M tangent to each other and to one line L, with a line T through both centres: T is
// the common normal of L at the contact.
int zrv2_tangent_circles_on_common_line(ZRV2_g_node* k, ZRV2_d_node_list* internal) {
  ZRV2_stack<ZRV2_h_node> tangents;
  collect(k, TANGENT, tangents);
  if (tangents.count() < 2) return 0;
  ZRV2_g_node* const ck = k->find_centre_point(1);
  if (ck == nullptr) return 0;
  int added = 0;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const m = far_node(tangents.at(i));
    if (!is_circle(m)) continue;
    ZRV2_g_node* const cm = m->find_centre_point(1);
    if (cm == nullptr) continue;
    for (std::size_t j = 0; j < tangents.count(); ++j) {
      ZRV2_g_node* const l = far_node(tangents.at(j));
      if (!is_line(l) || zrv2_find_tangent_in_class(m, l, nullptr, nullptr) == 0) continue;
      ZRV2_g_node* const t = line_through(ck, cm);
      if (t == nullptr || directions_related(l, t) || l->all_fixed_or_any_movable(t) == 0) continue;
      if (!zrv2_tangent_contacts_coincide(k, m, l)) continue;
      if (add_perpendicular(l, t, internal) != nullptr) ++added;
    }
  }
  return added;
}

// K tangent (or incident) to L1 at P, a circle M of K's radius centred at P, both tangent to L2:
// L2 is at a right angle to L1, and K's constraint to L1 is implied.
int zrv2_equal_circle_on_contact(ZRV2_g_node* k, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_h_node> links;
  k->collect_constraints_of_kinds(COINCIDENT, TANGENT, links);
  if (links.count() < 3) return 0;
  int added = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const s_link = links.at(i);
    ZRV2_d_node* const s = constraint_of(s_link);
    ZRV2_g_node* const l1 = far_node(s_link);
    if (s == nullptr || !is_line(l1) || !s_link->is_active()) continue;
    bool done = false;
    for (std::size_t j = 0; j < links.count() && !done; ++j) {
      ZRV2_g_node* const p = far_node(links.at(j));
      if (!is_point(p) || !coincident_with(p, l1)) continue;
      for (std::size_t n = 0; n < links.count() && !done; ++n) {
        ZRV2_g_node* const l2 = far_node(links.at(n));
        if (!is_line(l2) || in_class_of(l2, l1) || l2->same_direction_class(l1) != 0) continue;
        ZRV2_stack<ZRV2_h_node> l2_tangents;
        collect(l2, TANGENT, l2_tangents);
        for (std::size_t q = 0; q < l2_tangents.count() && !done; ++q) {
          ZRV2_g_node* const m = far_node(l2_tangents.at(q));
          if (!is_circle(m) || in_class_of(m, k) || m->same_location_class(p) == 0 || m->same_radius_class(k) == 0)
            continue;
          if (l1->opposite_direction_class(l2) == 0 && add_perpendicular(l1, l2, internal) != nullptr) ++added;
          if (prune_with_mirrors(s, context, nullptr)) ++added;
          done = true;
        }
      }
    }
  }
  return added;
}

// Two tangencies of one circle K to lines L and L2 agree when K lies between the two lines: the
// directions from K's centre to its two contacts (the feet of the centre on the lines, read from the
// current places) point away from each other.
bool zrv2_tangent_pair_agrees(ZRV2_g_node* k, ZRV2_g_node* l, ZRV2_g_node* l2) {
  const V centre = reference_point(k);
  const V foot = foot_on_line(k, l);
  const V foot2 = foot_on_line(k, l2);
  const V u = unit(V(foot.x - centre.x, foot.y - centre.y));
  const V u2 = unit(V(foot2.x - centre.x, foot2.y - centre.y));
  return u.x * u2.x + u.y * u2.y < 0.0;
}

// Among K's TANGENTs, a LINE L2 in L's direction class (outside L's class) with a point Q on it that
// is coincident with M; L2 and Q, or false.
bool zrv2_find_parallel_tangent_point(ZRV2_g_node* k, ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node*& l2,
                                      ZRV2_g_node*& q) {
  ZRV2_stack<ZRV2_h_node> tangents;
  collect(k, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const line = far_node(tangents.at(i));
    if (!is_line(line) || in_class_of(line, l) || line->same_direction_class(l) == 0) continue;
    ZRV2_stack<ZRV2_h_node> on_line;
    collect(line, COINCIDENT, on_line);
    for (std::size_t j = 0; j < on_line.count(); ++j) {
      ZRV2_g_node* const point = far_node(on_line.at(j));
      if (!is_point(point) || !coincident_with(point, m)) continue;
      l2 = line;
      q = point;
      return true;
    }
  }
  return false;
}

// Two circles K and M of one radius between two parallel lines L and L2, M touching them at P and Q,
// with a line Mq through P, Q and M's centre and a line E through both centres: Mq is the common
// normal of the parallels and E runs midway between them, so Mq is at a right angle to L2 and to E.
// With those right angles, P and Q are the feet of M's centre on the lines, so their incidences with
// M are implied and released PRUNED with their mirror images.
int zrv2_equal_circles_between_parallels(ZRV2_g_node* k, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  ZRV2_g_node* const ck = k->find_centre_point(1);
  if (ck == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  collect(k, TANGENT, tangents);
  if (tangents.count() < 2) return 0;
  int added = 0;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const l = far_node(tangents.at(i));
    if (!is_line(l)) continue;
    ZRV2_stack<ZRV2_h_node> on_l;
    collect(l, COINCIDENT, on_l);
    for (std::size_t j = 0; j < on_l.count(); ++j) {
      ZRV2_g_node* const p = far_node(on_l.at(j));
      if (!is_point(p)) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      collect(p, COINCIDENT, on_p);
      for (std::size_t n = 0; n < on_p.count(); ++n) {
        ZRV2_g_node* const m = far_node(on_p.at(n));
        if (!is_circle(m) || in_class_of(m, k) || m->same_radius_class(k) == 0) continue;
        ZRV2_g_node* const cm = m->find_centre_point(1);
        if (cm == nullptr) continue;
        ZRV2_g_node* const e = line_through(ck, cm);
        if (e == nullptr) continue;
        ZRV2_g_node* l2 = nullptr;
        ZRV2_g_node* q = nullptr;
        if (!zrv2_find_parallel_tangent_point(k, l, m, l2, q)) continue;
        if (!zrv2_tangent_pair_agrees(k, l, l2)) continue;
        ZRV2_g_node* const mq = line_through(p, q);
        if (mq == nullptr || !coincident_with(cm, mq)) continue;
        if (in_class_of(l2, mq) || in_class_of(e, mq)) continue;
        if (!directions_related(l2, mq) && add_perpendicular(l2, mq, internal) != nullptr) ++added;
        if (!directions_related(mq, e) && add_perpendicular(mq, e, internal) != nullptr) ++added;
        // The right angles hold now, whether added here or given: the contacts' incidences with M are
        // implied (a release already made answers nothing and counts nothing).
        ZRV2_d_node* p_on_m = nullptr;
        ZRV2_d_node* q_on_m = nullptr;
        p->find_coincident_constraint(m, &p_on_m, nullptr);
        q->find_coincident_constraint(m, &q_on_m, nullptr);
        if (prune_with_mirrors(p_on_m, context, nullptr)) ++added;
        if (prune_with_mirrors(q_on_m, context, nullptr)) ++added;
      }
    }
  }
  return added;
}

// A point P of ellipse E on its axis line A, and a line L2 through P tangent to E: L2 is at a right
// angle to A.
int zrv2_ellipse_vertex_tangent(ZRV2_g_node* e, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const ce = e->find_centre_point(1);
  if (ce == nullptr) return 0;
  const double angular = angular_of(e);
  int added = 0;
  ZRV2_stack<ZRV2_h_node> on_e;
  collect(e, COINCIDENT, on_e);
  for (std::size_t i = 0; i < on_e.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_e.at(i));
    if (!is_point(p)) continue;
    ZRV2_g_node* const a = line_through(p, ce);
    if (a == nullptr || a->same_direction_class(e) == 0) continue;
    ZRV2_stack<ZRV2_h_node> on_p;
    collect(p, COINCIDENT, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const l2 = far_node(on_p.at(j));
      if (!is_line(l2) || directions_related(a, l2) || zrv2_find_tangent_in_class(e, l2, nullptr, nullptr) == 0)
        continue;
      if (a->all_fixed_or_any_movable(l2) == 0) continue;
      if (e->is_fixed_direct() && p->is_fixed_direct() && l2->is_fixed_direct()) continue;
      V fixed_direction;
      if (e->is_fixed_direct() && l2->implied_fixed_direction(&fixed_direction) != 0) {
        const V major = reference_direction(e);
        const V u = unit(fixed_direction);
        if (std::fabs(u.x * major.x + u.y * major.y) > angular) continue;
      }
      if (add_perpendicular(a, l2, internal) != nullptr) ++added;
    }
  }
  return added;
}

// The active TANGENT constraints of a list, copied: releases reorder nothing here, but the walk
// must not see the constraints it adds.
void tangents_of(ZRV2_d_node_list* list, std::vector<ZRV2_d_node*>& out) {
  out.clear();
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining) {
    if (ZRV2_d_node* const d = node->as_d_node(); d != nullptr && d->kind == TANGENT) out.push_back(d);
    node = node->next;
  }
}

}  // namespace

int zrv2_prune_circle_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                               ZRV2_manager_globals* context, ZRV2_model_statistics* counts) {
  if (unknown == nullptr || unknown->head == nullptr || counts == nullptr) return 0;
  if (counts->tangents == 0 && counts->circles == 0 && counts->ellipses == 0) return 0;
  int total = 0;
  if (counts->circles >= 1) {
    std::vector<ZRV2_d_node*> tangents;
    for (ZRV2_d_node_list* list : {constraints, internal}) {
      tangents_of(list, tangents);
      for (ZRV2_d_node* d : tangents) total += zrv2_tangent_normal_through_contact(d, internal, context);
    }
  }
  std::vector<ZRV2_g_node*> curves;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_circle(g) || is_kind(g, kGKindEllipse)) curves.push_back(g);
  });
  ZRV2_auto_reset_flag mark(static_cast<ZRV2_g_node*>(unknown->head));
  for (ZRV2_g_node* g : curves) {
    if (usable(mark) && mark.is_marked(g)) continue;
    if (is_circle(g)) {
      total += zrv2_inscribed_rectangle(g, internal, context);
      total += zrv2_tangent_circles_on_common_line(g, internal);
      total += zrv2_equal_circle_on_contact(g, internal, context);
      total += zrv2_equal_circles_between_parallels(g, internal, context);
    } else {
      total += zrv2_ellipse_vertex_tangent(g, internal);
    }
    if (usable(mark)) g->mark_identity_group(mark, nullptr, nullptr);
  }
  return total > 0 ? 1 : 0;
}
