// Placement of a copy set in the duplicate system: pruning, the priority order in which copies are
// taken off the graph, and the closed-form placement of each copy from its partners.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/curve_help_parameters.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/subdiagram.h"
#include "nodes/list_snapshot.h"
#include "nodes/resolved_leave_count.h"
#include "nodes/typed_node_lists.h"
#include "profile/ds_builder.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kKeyWait = -1.0;                // a copy that cannot be taken off the graph yet
constexpr double kSingularDeterminant = 1e-300;  // a determinant this small has no inverse

struct link_info {
  ZRV2_h_node* own;    // the link in the copy's list
  ZRV2_d_node* node;   // the constraint
  ZRV2_g_node* other;  // the far end
  ZRV2_h_node* far;    // the link at the far end
};

// The constraint links of `g`, active ones only when `active_only`.
std::vector<link_info> links_of(ZRV2_g_node* g, bool active_only) {
  std::vector<link_info> out;
  if (g == nullptr) return out;
  for (ZRV2_h_node* link : zrv2_list_members_as<ZRV2_h_node>(g->end_links)) {
    if (active_only && !link->is_active()) continue;
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    if (d == nullptr) continue;
    ZRV2_h_node* const first = d->first_link();
    ZRV2_h_node* const second = d->second_link();
    ZRV2_h_node* const far = first == link ? second : first;
    out.push_back({link, d, far != nullptr ? far->owner_node() : nullptr, far});
  }
  return out;
}

using zrv2_constraint_kinds::is_plain_dependence_kind;

// The position of the constraint's help point at `link`; false when it has none.
bool help_point_at(const link_info& l, ZRV2_h_node* link, ZRV2_g_node* on, ZRV2_vector_2d& out) {
  ZRV2_help_point* const point = link != nullptr ? l.node->help_point_object(link) : nullptr;
  if (point == nullptr || on == nullptr) return false;
  point->position(out, on->solve_state(), 1);
  return true;
}

bool is_curve_like(int kind) {
  return kind == ELLIPSE || kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC ||
         kind == OFFSET_ELLIPSE;
}

bool is_fixed_public(ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->is_fixed_direct();
}

using zrv2_kinds::is_circle_kind;

ZRV2_vector_2d point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return p;
  switch (g->kind()) {
    case POINT:
      geometry->point_position(p, 1);
      break;
    case LINE:
      geometry->line_point(p, 1);
      break;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      geometry->circle_center(p, 1);
      break;
    case ELLIPSE:
      geometry->ellipse_center(p, 1);
      break;
    default:
      break;
  }
  return p;
}

ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d(1.0, 0.0);
  if (ZRV2_geometry* geometry = g->geometry_object()) geometry->line_direction(d, 1);
  const double n = std::hypot(d.x, d.y);
  if (n > 0.0) return ZRV2_vector_2d(d.x / n, d.y / n);
  return ZRV2_vector_2d(1.0, 0.0);
}

// The foot of `p` on a LINE or CIRCLE partner; `p` itself for a POINT.
bool foot_on(ZRV2_g_node* partner, const ZRV2_vector_2d& p, ZRV2_vector_2d& out) {
  ZRV2_geometry* const geometry = partner->geometry_object();
  if (geometry == nullptr) return false;
  switch (partner->kind()) {
    case POINT:
      out = point_of(partner);
      return true;
    case LINE: {
      const ZRV2_vector_2d q = point_of(partner);
      const ZRV2_vector_2d d = direction_of(partner);
      const double t = (p.x - q.x) * d.x + (p.y - q.y) * d.y;
      out = ZRV2_vector_2d(q.x + t * d.x, q.y + t * d.y);
      return true;
    }
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      const ZRV2_vector_2d c = point_of(partner);
      const double r = geometry->circle_radius(1);
      double dx = p.x - c.x;
      double dy = p.y - c.y;
      const double n = std::hypot(dx, dy);
      if (n > 0.0) {
        dx /= n;
        dy /= n;
      } else {
        dx = 1.0;
        dy = 0.0;
      }
      out = ZRV2_vector_2d(c.x + r * dx, c.y + r * dy);
      return true;
    }
    case ELLIPSE: {
      int failed = 1;
      const double t = zrv2_ellipse_project_point(p, geometry, &failed);
      if (failed != 0) return false;
      geometry->evaluate(t, &out, nullptr, nullptr, 1, 2);
      return true;
    }
    default: {
      // A curve: the projection searched from the middle of its range.
      if (!is_curve_like(partner->kind())) return false;
      double high = 0.0;
      double low = 0.0;
      if (!geometry->limits(high, low)) geometry->bounded_limits(high, low);
      double t = 0.0;
      return zrv2_project_point_to_curve(geometry, p, 0.5 * (low + high), &t, &out) != 0;
    }
  }
}

// A partner read as a parametrised path for the intersection search: a LINE by arc length from its
// point, a CIRCLE by angle, any curve by its own parameter.
struct path_of {
  ZRV2_g_node* node;
  ZRV2_geometry* geometry;
  void at(double s, ZRV2_vector_2d& point, ZRV2_vector_2d& tangent) const {
    switch (node->kind()) {
      case LINE: {
        const ZRV2_vector_2d q = point_of(node);
        const ZRV2_vector_2d d = direction_of(node);
        point = ZRV2_vector_2d(q.x + s * d.x, q.y + s * d.y);
        tangent = d;
        return;
      }
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE: {
        const ZRV2_vector_2d c = point_of(node);
        const double r = geometry->circle_radius(1);
        point = ZRV2_vector_2d(c.x + r * std::cos(s), c.y + r * std::sin(s));
        tangent = ZRV2_vector_2d(-r * std::sin(s), r * std::cos(s));
        return;
      }
      default:
        geometry->evaluate(s, &point, &tangent, nullptr, 1, 2);
        return;
    }
  }
  // The path parameter nearest `p` (for a curve, from the middle of its range).
  bool start_near(const ZRV2_vector_2d& p, double& s) const {
    switch (node->kind()) {
      case LINE: {
        const ZRV2_vector_2d q = point_of(node);
        const ZRV2_vector_2d d = direction_of(node);
        s = (p.x - q.x) * d.x + (p.y - q.y) * d.y;
        return true;
      }
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE: {
        const ZRV2_vector_2d c = point_of(node);
        s = std::atan2(p.y - c.y, p.x - c.x);
        return true;
      }
      default: {
        double high = 0.0;
        double low = 0.0;
        if (!geometry->limits(high, low)) geometry->bounded_limits(high, low);
        ZRV2_vector_2d foot;
        return zrv2_project_point_to_curve(geometry, p, 0.5 * (low + high), &s, &foot) != 0;
      }
    }
  }
};

// Newton steps on P1(s1) = P2(s2) from the given starts; the meeting point when the gap falls
// below the linear resolution within the step budget.
bool intersect_paths(const path_of& a, const path_of& b, double s1, double s2, double linear, ZRV2_vector_2d& out) {
  constexpr int kSteps = 50;
  for (int i = 0; i < kSteps; ++i) {
    ZRV2_vector_2d p1, t1, p2, t2;
    a.at(s1, p1, t1);
    b.at(s2, p2, t2);
    const double fx = p1.x - p2.x;
    const double fy = p1.y - p2.y;
    if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    if (std::hypot(fx, fy) < linear) {
      out = ZRV2_vector_2d(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y));
      return true;
    }
    // [t1, -t2] (ds1, ds2) = -f
    const double det = t1.x * -t2.y - (-t2.x) * t1.y;
    if (std::fabs(det) < kSingularDeterminant || !std::isfinite(det)) return false;
    const double ds1 = (-fx * -t2.y - (-t2.x) * -fy) / det;
    const double ds2 = (t1.x * -fy - -fx * t1.y) / det;
    s1 += ds1;
    s2 += ds2;
  }
  return false;
}

// The start parameter on a partner: the help point the constraint keeps on it, else the foot of `p`.
bool start_on(const path_of& path, ZRV2_d_node* constraint, const ZRV2_vector_2d& p, double& s) {
  ZRV2_dimension_data* const data = constraint != nullptr ? constraint->dimension_data() : nullptr;
  if (is_curve_like(path.node->kind()) && data != nullptr && data->help_parameter_on(path.geometry, &s) != 0 &&
      std::isfinite(s))
    return true;
  return path.start_near(p, s);
}

// Intersections of a line (point q, unit d) with a circle (centre c, radius r).
int line_circle(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, const ZRV2_vector_2d& c, double r,
                ZRV2_vector_2d* out) {
  const double t0 = (c.x - q.x) * d.x + (c.y - q.y) * d.y;
  const ZRV2_vector_2d f(q.x + t0 * d.x, q.y + t0 * d.y);
  const double h2 = r * r - ((c.x - f.x) * (c.x - f.x) + (c.y - f.y) * (c.y - f.y));
  if (h2 < 0.0) return 0;
  const double h = std::sqrt(h2);
  out[0] = ZRV2_vector_2d(f.x - h * d.x, f.y - h * d.y);
  out[1] = ZRV2_vector_2d(f.x + h * d.x, f.y + h * d.y);
  return 2;
}

int circle_circle(const ZRV2_vector_2d& c1, double r1, const ZRV2_vector_2d& c2, double r2, ZRV2_vector_2d* out) {
  const double dx = c2.x - c1.x;
  const double dy = c2.y - c1.y;
  const double d = std::hypot(dx, dy);
  if (d <= 0.0 || d > r1 + r2 || d < std::fabs(r1 - r2)) return 0;
  const double a = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
  const double h = std::sqrt(std::fmax(0.0, r1 * r1 - a * a));
  const ZRV2_vector_2d m(c1.x + a * dx / d, c1.y + a * dy / d);
  out[0] = ZRV2_vector_2d(m.x + h * dy / d, m.y - h * dx / d);
  out[1] = ZRV2_vector_2d(m.x - h * dy / d, m.y + h * dx / d);
  return 2;
}

double distance2(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool place_point(ZRV2_g_node* node, ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_d_node* c1, ZRV2_d_node* c2) {
  ZRV2_geometry* const geometry = node->geometry_object();
  ZRV2_manager_globals* const ctx = geometry->context;
  const double linear = zrv2_linear_resolution(ctx);
  const double angular = zrv2_angular_resolution(ctx);
  const ZRV2_vector_2d here = point_of(node);
  ZRV2_vector_2d target;
  if (p2 == nullptr) {
    if (!foot_on(p1, here, target)) return false;
  } else if (p1->kind() == POINT || p2->kind() == POINT) {
    target = point_of(p1->kind() == POINT ? p1 : p2);
  } else if (p1->kind() == LINE && p2->kind() == LINE) {
    const ZRV2_vector_2d q1 = point_of(p1), d1 = direction_of(p1);
    const ZRV2_vector_2d q2 = point_of(p2), d2 = direction_of(p2);
    const double cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < angular) {
      const double off = std::fabs((q2.x - q1.x) * d1.y - (q2.y - q1.y) * d1.x);
      if (!(off < linear)) return false;
      if (!foot_on(p1, here, target)) return false;
    } else {
      const double t = ((q2.x - q1.x) * d2.y - (q2.y - q1.y) * d2.x) / cross;
      target = ZRV2_vector_2d(q1.x + t * d1.x, q1.y + t * d1.y);
    }
  } else if ((p1->kind() == LINE && is_circle_kind(p2->kind())) || (is_circle_kind(p1->kind()) && p2->kind() == LINE) ||
             (is_circle_kind(p1->kind()) && is_circle_kind(p2->kind()))) {
    ZRV2_vector_2d found[2];
    int count = 0;
    if (p1->kind() == LINE || p2->kind() == LINE) {
      ZRV2_g_node* const line = p1->kind() == LINE ? p1 : p2;
      ZRV2_g_node* const circle = line == p1 ? p2 : p1;
      count = line_circle(point_of(line), direction_of(line), point_of(circle),
                          circle->geometry_object()->circle_radius(1), found);
    } else {
      count = circle_circle(point_of(p1), p1->geometry_object()->circle_radius(1), point_of(p2),
                            p2->geometry_object()->circle_radius(1), found);
    }
    if (count == 0) return false;
    target = distance2(found[0], here) <= distance2(found[1], here) ? found[0] : found[1];
  } else {
    // Any pair with an ellipse or a curve: searched from the help points on both partners.
    const path_of a{p1, p1->geometry_object()};
    const path_of b{p2, p2->geometry_object()};
    double s1 = 0.0;
    double s2 = 0.0;
    if (a.geometry == nullptr || b.geometry == nullptr || !start_on(a, c1, here, s1) || !start_on(b, c2, here, s2))
      return false;
    if (!intersect_paths(a, b, s1, s2, linear, target)) return false;
  }
  ZRV2_vector_2d move(target.x - here.x, target.y - here.y);
  geometry->translate(move, 1);
  return true;
}

bool place_line(ZRV2_g_node* node, ZRV2_g_node* p1, ZRV2_g_node* p2, int hub) {
  ZRV2_geometry* const geometry = node->geometry_object();
  const ZRV2_vector_2d q = point_of(node);
  const ZRV2_vector_2d d = direction_of(node);
  const ZRV2_vector_2d a = point_of(p1);
  if (p2 == nullptr) {
    // Perpendicular translation through P1's point.
    const double off = (a.x - q.x) * -d.y + (a.y - q.y) * d.x;
    geometry->translate(ZRV2_vector_2d(-d.y * off, d.x * off), 1);
    return true;
  }
  const ZRV2_vector_2d b = point_of(p2);
  ZRV2_vector_2d nd(b.x - a.x, b.y - a.y);
  const double n = std::hypot(nd.x, nd.y);
  if (n <= 0.0) return false;
  nd = ZRV2_vector_2d(nd.x / n, nd.y / n);
  ZRV2_manager_globals* const ctx = geometry->context;
  const double angular = zrv2_angular_resolution(ctx);
  // Keep the current sense unless the new direction is opposite beyond the angular resolution.
  if (nd.x * d.x + nd.y * d.y < -angular) nd = ZRV2_vector_2d(-nd.x, -nd.y);
  const ZRV2_vector_2d mid((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
  if (hub != 0) {
    geometry->move_line_to(mid, nd, 1);
  } else {
    // The transform that carries the line onto the line through the two points.
    const double c = d.x * nd.x + d.y * nd.y;
    const double s = d.x * nd.y - d.y * nd.x;
    ZRV2_transform_2d t;
    t.set_rotation_about(q, -s, c, 0.0);
    ZRV2_vector_2d moved = q;
    t.apply_exact(moved);
    const double along = (mid.x - moved.x) * -nd.y + (mid.y - moved.y) * nd.x;
    t.translate(ZRV2_vector_2d(-nd.y * along, nd.x * along));
    geometry->apply_transform(t, 1);
  }
  return true;
}

bool place_circle(ZRV2_g_node* node, ZRV2_g_node* p1, ZRV2_g_node* p2, int hub) {
  ZRV2_geometry* const geometry = node->geometry_object();
  const ZRV2_vector_2d c = point_of(node);
  const double r = geometry->circle_radius(1);
  const ZRV2_vector_2d a = point_of(p1);
  if (p2 == nullptr) {
    double dx = c.x - a.x;
    double dy = c.y - a.y;
    const double n = std::hypot(dx, dy);
    if (n <= 0.0) return false;
    dx /= n;
    dy /= n;
    // Translate along the line from P1's point to the centre until the point lies on the circle.
    const ZRV2_vector_2d nc(a.x + r * dx, a.y + r * dy);
    geometry->translate(ZRV2_vector_2d(nc.x - c.x, nc.y - c.y), 1);
    return true;
  }
  if (node->kind() == FIXED_RADIUS_CIRCLE) return false;
  const ZRV2_vector_2d b = point_of(p2);
  const ZRV2_vector_2d mid((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
  ZRV2_vector_2d u(b.x - a.x, b.y - a.y);
  const double n = std::hypot(u.x, u.y);
  if (n <= 0.0) return false;
  const ZRV2_vector_2d perp(-u.y / n, u.x / n);
  const double t = (c.x - mid.x) * perp.x + (c.y - mid.y) * perp.y;
  const ZRV2_vector_2d nc(mid.x + t * perp.x, mid.y + t * perp.y);
  const double nr = std::sqrt(distance2(nc, a));
  if (hub != 0) {
    geometry->move_circle_to(nc, nr, 1);
  } else {
    ZRV2_transform_2d move;
    move.translate(ZRV2_vector_2d(nc.x - c.x, nc.y - c.y));
    move.rc1 = nr - r;
    geometry->apply_transform(move, 1);
  }
  return true;
}

// While a numerical group is gathered and checked in the duplicate system, the copies already placed
// stand as an evaluation's fixed geometry does: not yet resolved, held fixed, and with the ends of
// their constraints to waiting copies active. The closed-form steps leave them RESOLVED and use those
// ends up; the subdiagram walk skips the constraints of a RESOLVED partner and of an inactive end, so
// the group would have nothing to solve. A placed copy is not moved by the group (fixed geometry is
// only its boundary). Everything is put back when the scope ends, also on an early way out.
class placed_copies_as_boundary {
 public:
  placed_copies_as_boundary(ZRV2_idimension_system* dup, ZRV2_g_node* seed) {
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->resolved_list)) {
      if (g->status != RESOLVED) continue;
      placed_.push_back({g, g->fixity});
      zrv2_note_status_write(g->status, UNRESOLVED);
      g->status = UNRESOLVED;
      g->fixity = kFixityFixed;
    }
    const auto open_far_ends = [&](ZRV2_g_node* waiting) {
      for (const link_info& l : links_of(waiting, true))
        if (l.far != nullptr && !l.far->is_active() && l.other != nullptr &&
            l.other->owner_list == &dup->resolved_list) {
          l.far->activate();
          opened_.push_back(l.far);
        }
    };
    open_far_ends(seed);
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->unresolved_list))
      if (g != seed) open_far_ends(g);
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->level_1_list))
      if (g != seed) open_far_ends(g);
  }
  ~placed_copies_as_boundary() {
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) (*it)->deactivate();
    for (const held& h : placed_) {
      h.node->fixity = h.fixity;
      h.node->status = RESOLVED;
    }
  }
  placed_copies_as_boundary(const placed_copies_as_boundary&) = delete;
  placed_copies_as_boundary& operator=(const placed_copies_as_boundary&) = delete;

 private:
  struct held {
    ZRV2_g_node* node;
    std::int32_t fixity;
  };
  std::vector<held> placed_;
  std::vector<ZRV2_h_node*> opened_;
};

}  // namespace

bool ZRV2_ds_builder::prepare() {
  ZRV2_idimension_system* const dup = duplicate_system();
  if (dup == nullptr) return true;
  const bool hub = owner_is_loop_hub();
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list)) {
    if (hub && copy->kind() != POINT) continue;
    for (const link_info& l : links_of(copy, true)) {
      if (is_fixed_public(copy) && is_fixed_public(l.other)) l.node->release_with_status(PRUNED);
    }
  }
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list)) {
    if (hub && copy->kind() == POINT) continue;
    std::vector<link_info> links = links_of(copy, true);
    for (std::size_t i = 0; i < links.size(); ++i) {
      const link_info& l = links[i];
      if (!l.own->is_active()) continue;
      if (is_fixed_public(copy) && is_fixed_public(l.other)) {
        l.node->release_with_status(PRUNED);
        continue;
      }
      if (l.node->kind != COINCIDENT || l.other == nullptr || l.other->identity_class <= 0) continue;
      for (std::size_t j = i + 1; j < links.size(); ++j) {
        const link_info& later = links[j];
        if (later.node->kind != COINCIDENT || !later.own->is_active() || later.other == nullptr) continue;
        if (later.other->identity_class == l.other->identity_class) later.node->release_with_status(PRUNED);
      }
    }
  }
  return true;
}

double ZRV2_ds_builder::placement_key(ZRV2_g_node* copy, bool* general) const {
  if (general != nullptr) *general = false;
  // A curve with offsets built on it waits until each of them is placed.
  if (copy->offset_refs != nullptr)
    for (ZRV2_offset_ref_node* r : zrv2_list_members_as<ZRV2_offset_ref_node>(copy->offset_refs))
      if (r->offset_node != nullptr && r->offset_node != copy && r->offset_node->status != RESOLVED) return kKeyWait;
  std::vector<link_info> counted;
  for (const link_info& l : links_of(copy, true)) {
    if (is_plain_dependence_kind(l.node->kind)) {
      if (l.node->second_link() == l.own) return kKeyWait;  // the driven end
      continue;
    }
    counted.push_back(l);
  }
  if (counted.empty()) return 0.0;
  if (is_fixed_public(copy)) return kKeyWait;
  const int kind = copy->kind();
  if (counted.size() == 1) {
    if (kind == POINT) return counted[0].other != nullptr && counted[0].other->kind() == POINT ? 10.0 : 20.0;
    if (kind == LINE || is_circle_kind(kind) || copy->get_offset_root()->kind() == ELLIPSE) return 30.0;
  } else if (counted.size() == 2) {
    if (kind == LINE) return 10.0;
    if (is_circle_kind(kind)) return 40.0;
    if (kind == POINT) {
      const bool no_point = counted[0].other != nullptr && counted[0].other->kind() != POINT &&
                            counted[1].other != nullptr && counted[1].other->kind() != POINT;
      return owner_is_loop_hub() && no_point ? 60.0 : kKeyWait;
    }
    if (kind == PARAMETRIC && !copy->has_dependent_shape()) return kKeyWait;
  } else {
    return kKeyWait;
  }
  if (general != nullptr) *general = true;
  return 50.0;
}

bool ZRV2_ds_builder::place() {
  ZRV2_idimension_system* const dup = duplicate_system();
  if (dup == nullptr) return false;
  ZRV2_manager_globals* const ctx = dup->context();
  const double relative = zrv2_relative_tolerance(ctx);
  struct entry {
    ZRV2_g_node* copy;
    double key;
  };
  std::vector<entry> heap;
  // a comes out after b when a's key is not less than b's key within the relative tolerance.
  auto after = [relative](const entry& a, const entry& b) {
    return !(a.key < b.key - (std::fabs(b.key) + 1.0) * relative);
  };
  bool stepped = true;
  while (stepped) {
    stepped = false;
    for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list)) {
      bool general = false;
      const double key = placement_key(copy, &general);
      if (key == kKeyWait) {
        copy->move_to_list(&dup->unresolved_list, nullptr);
      } else {
        heap.push_back({copy, key});
        copy->move_to_list(&dup->level_1_list, nullptr);
      }
    }
    while (!heap.empty()) {
      std::size_t best = 0;
      for (std::size_t i = 1; i < heap.size(); ++i)
        if (after(heap[best], heap[i])) best = i;
      const entry e = heap[best];
      heap.erase(heap.begin() + static_cast<std::ptrdiff_t>(best));
      if (e.copy->owner_list != &dup->level_1_list) continue;
      bool general = false;
      if (std::lround(e.key) != std::lround(placement_key(e.copy, &general))) continue;
      if (general) {
        stepped = place_numerically(e.copy);
        if (stepped) break;
        continue;
      }
      // Take the copy off the graph: its partners stop counting it and return to be keyed anew.
      for (const link_info& l : links_of(e.copy, true)) {
        if (l.far != nullptr) l.far->deactivate();
        if (l.other != nullptr && l.other->owner_list == &dup->level_1_list)
          l.other->move_to_list(&dup->unknown_list, nullptr);
        if (l.other != nullptr && l.other->owner_list == &dup->unresolved_list)
          l.other->move_to_list(&dup->unknown_list, nullptr);
      }
      // Each placed copy becomes the head: the resolved list reads in construction order.
      e.copy->move_to_list(&dup->resolved_list, nullptr);
      e.copy->set_status(RESOLVED, 0);
      stepped = true;
      break;
    }
  }
  // What is left: fixed copies stay where they are; any other goes to a numerical subdiagram, the
  // first one of the list each time, while that takes something off the list.
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(&dup->unresolved_list)) {
    if (!is_fixed_public(copy)) continue;
    // A fixed copy needs none of its constraints; partners still waiting keep theirs to it.
    for (const link_info& l : links_of(copy, true))
      if (l.other == nullptr || l.other->owner_list != &dup->unresolved_list) {
        if (l.far != nullptr) l.far->deactivate();
      } else {
        l.own->deactivate();
      }
    copy->move_to_list(&dup->resolved_list, nullptr);
    copy->set_status(RESOLVED, 0);
  }
  // Each round takes at least the seed off the list or stops, so the loop ends.
  while (dup->unresolved_list.head != nullptr) {
    ZRV2_g_node* const seed = dup->unresolved_list.head->as_g_node();
    if (seed == nullptr || !place_numerically(seed) || seed->owner_list == &dup->unresolved_list) break;
  }
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(&dup->level_1_list))
    copy->move_to_list(&dup->unknown_list, nullptr);
  return dup->unknown_list.head == nullptr && dup->level_1_list.head == nullptr && dup->unresolved_list.head == nullptr;
}

bool ZRV2_ds_builder::place_numerically(ZRV2_g_node* copy) {
  ZRV2_idimension_system* const dup = duplicate_system();
  if (dup == nullptr || copy == nullptr) return false;
  ZRV2_manager_globals* const ctx = dup->context();
  std::unique_ptr<ZRV2_subdiagram> subdiagram;
  int outcome = kSubdiagramNotSolved;
  {
    placed_copies_as_boundary boundary(dup, copy);
    // The first two COINCIDENT partners still waiting are held fixed while the group is gathered.
    std::vector<ZRV2_g_node*> held;
    for (const link_info& l : links_of(copy, true)) {
      if (held.size() == 2) break;
      if (l.node->kind != COINCIDENT || l.other == nullptr || l.other->is_fixed_direct()) continue;
      l.other->toggle_fixed();
      held.push_back(l.other);
    }
    subdiagram = std::make_unique<ZRV2_subdiagram>(copy, 0, ctx, &dup->counts);
    // Gathered, set up and checked as the numerical fallback does when unsolved groups are analysed:
    // nothing here decides that the group needs no analysis, and the group is kept only when its
    // equations are independent and it solves.
    outcome = subdiagram->analyse_and_solve(0, 1, 0, 1);
    for (ZRV2_g_node* g : held) g->toggle_fixed();
  }
  if (outcome != kSubdiagramSolved && outcome != kSubdiagramSolvedOverDefinedAnalysed) {
    copy->move_to_list(&dup->unresolved_list, nullptr);
    return false;
  }
  const std::vector<ZRV2_g_node*> placed = zrv2_list_members_as<ZRV2_g_node>(&dup->resolved_list);
  ZRV2_subdiagram* const owned = subdiagram.release();
  new ZRV2_numerical_g_node(owned, &dup->resolved_list, &dup->counts, ctx);
  for (int i = 0; i < owned->primary_count(); ++i)
    if (ZRV2_g_node* const g = owned->primary_node(i)) g->set_split_index(-1);
  // The group's copies become RESOLVED on the resolved list; its other nodes that are not RESOLVED
  // return to be placed. The commit sends every end outside the group back to the unknown list, as
  // an evaluation does with the boundary it still has to place; the copies placed before stay placed.
  owned->commit_solution(&dup->resolved_list, &dup->unknown_list);
  for (ZRV2_g_node* g : placed)
    if (g->status == RESOLVED && g->owner_list == &dup->unknown_list) g->move_to_list(&dup->resolved_list, nullptr);
  if (copy->owner_list != &dup->resolved_list) copy->move_to_list(&dup->resolved_list, nullptr);
  owned->compute_size();
  return true;
}

bool ZRV2_ds_builder::numerically_placed(ZRV2_g_node* copy) const {
  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(g_list)) {
    ZRV2_numerical_g_node* const numerical = dynamic_cast<ZRV2_numerical_g_node*>(g->as_numerical_g_node());
    ZRV2_subdiagram* const sub = numerical != nullptr ? numerical->subdiagram : nullptr;
    if (sub == nullptr) continue;
    for (int i = 0; i < sub->primary_count(); ++i)
      if (sub->primary_node(i) == copy) return true;
  }
  return false;
}

bool ZRV2_numerical_g_node::place_from_partners(int /*hub*/) {
  if (subdiagram == nullptr) return false;
  // The help parameters of the group's COINCIDENT constraints are measured at the present positions.
  for (int i = 0; i < subdiagram->constraint_count(); ++i) {
    ZRV2_v_node* const v = subdiagram->constraint_node(i);
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    if (d == nullptr || d->kind != COINCIDENT) continue;
    ZRV2_dimension_data* const data = d->dimension_data();
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (data == nullptr || a == nullptr || b == nullptr) continue;
    for (ZRV2_g_node* on : {a, b}) {
      ZRV2_g_node* const other = on == a ? b : a;
      if (!is_curve_like(on->kind()) || on->geometry_object() == nullptr) continue;
      double t = 0.0;
      if (zrv2_measure_with_help_points(t, on->geometry_object(), data, other->geometry_object()) != 0)
        data->set_help_parameter_on(on->geometry_object(), t);
    }
  }
  const int result = subdiagram->compute(0, 0, 0, 1);
  return result == 2 || result == 3;
}

bool ZRV2_g_node::place_from_partners(int hub) {
  ZRV2_g_node* const node = this;
  if (node->geometry_object() == nullptr) return false;
  std::vector<link_info> links;
  for (const link_info& l : links_of(node, true))
    if (!is_plain_dependence_kind(l.node->kind) && l.other != nullptr) links.push_back(l);
  if (links.empty()) return true;
  ZRV2_g_node* const p1 = links[0].other;
  ZRV2_g_node* const p2 = links.size() > 1 ? links[1].other : nullptr;
  bool placed = false;
  const int kind = node->kind();
  if (p2 == nullptr && kind == POINT && is_curve_like(p1->kind())) {
    // Onto the constraint's help point on the curve partner.
    ZRV2_vector_2d target;
    if (help_point_at(links[0], links[0].far, p1, target)) {
      const ZRV2_vector_2d here = point_of(node);
      node->geometry_object()->translate(ZRV2_vector_2d(target.x - here.x, target.y - here.y), 1);
      placed = true;
    }
  } else if (p2 == nullptr && is_curve_like(kind)) {
    // The constraint's help point on this curve is moved onto P1's point.
    ZRV2_vector_2d on_curve;
    if (help_point_at(links[0], links[0].own, node, on_curve)) {
      const ZRV2_vector_2d target = point_of(p1);
      node->geometry_object()->translate(ZRV2_vector_2d(target.x - on_curve.x, target.y - on_curve.y), 1);
      placed = true;
    }
  } else {
    switch (kind) {
      case POINT:
        placed = place_point(node, p1, p2, links[0].node, links.size() > 1 ? links[1].node : nullptr);
        break;
      case LINE:
        placed = place_line(node, p1, p2, hub);
        break;
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE:
        placed = place_circle(node, p1, p2, hub);
        break;
      default:
        // Any other kind with two constraints fails.
        placed = false;
        break;
    }
  }
  if (placed && node->has_dependent_shape()) node->refresh_from_application(0, 0);
  return placed;
}

bool ZRV2_ds_builder::refresh() {
  std::vector<ZRV2_g_node*> copies = zrv2_list_members_as<ZRV2_g_node>(g_list);
  for (ZRV2_g_node* copy : copies)
    if (copy->get_ds_original() != nullptr && copy->is_copy_g_node() == 0) sync_copy(copy);
  for (ZRV2_g_node* copy : copies)
    if (copy->get_ds_original() != nullptr && copy->is_copy_g_node() != 0) sync_copy(copy);
  const int hub = owner_is_loop_hub() ? 1 : 0;
  bool all = true;
  for (ZRV2_g_node* copy : copies) {
    // Members of a numerical group are placed by the group's own node.
    if (numerically_placed(copy)) continue;
    all = copy->place_from_partners(hub) && all;
  }
  return all;
}

void ZRV2_ds_builder::sync_copy(ZRV2_g_node* copy) {
  if (copy == nullptr || zrv2_is_internal_kind(copy->kind())) return;
  ZRV2_g_node* const source = copy->get_ds_original();
  ZRV2_geometry* const to = copy->geometry_object();
  ZRV2_geometry* const from = source != nullptr ? source->geometry_object() : nullptr;
  if (to == nullptr || from == nullptr) return;
  if (copy->is_offset_g_node() != 0) {
    // An offset copy follows its source's current distance and side; its shape is its base copy's.
    if (source->is_offset_g_node() != 0) to->set_offset_data(from->offset_distance(1), from->offset_side());
    return;
  }
  if (!copy->has_dependent_shape() && copy->kind() != SPLINE && copy->kind() != CONIC) {
    // A FIXED_RADIUS_CIRCLE source is copied as a CIRCLE: centre and radius are taken directly.
    if (is_circle_kind(source->kind())) {
      ZRV2_vector_2d c;
      from->circle_center(c, 1);
      to->move_circle_to(c, from->circle_radius(1), 1);
      return;
    }
    if (source->kind() != copy->kind()) return;
    to->make_identical(from, 1);
    if (copy->kind() == LINE) {
      ZRV2_vector_2d p;
      ZRV2_vector_2d d;
      from->line_point(p, 1);
      to->line_direction(d, 1);
      to->move_line_to(p, d, 1);
    }
    return;
  }
  // A copy of dependent shape: the help parameters of its inactive constraints are brought back into
  // the curve's range (clamped on a bounded curve, wrapped by the period otherwise).
  ZRV2_manager_globals* const ctx = to->context;
  const double tolerance = zrv2_linear_resolution(ctx);
  double high = 0.0;
  double low = 0.0;
  const bool bounded = to->has_bounds() && to->limits(high, low);
  const double period = to->period();
  for (const link_info& l : links_of(copy, false)) {
    if (l.own->is_active()) continue;
    ZRV2_dimension_data* const data = l.node->dimension_data();
    double t = 0.0;
    if (data == nullptr || data->help_parameter_on(to, &t) == 0 || !std::isfinite(t)) continue;
    double mapped = t;
    if (bounded) {
      mapped = std::fmin(std::fmax(t, low), high);
    } else if (period > 0.0 && std::isfinite(period) && high > low) {
      // Whole periods only, so the wrap ends however far the parameter strayed.
      if (t > high + tolerance) mapped = t - std::ceil((t - high - tolerance) / period) * period;
      if (mapped < low - tolerance) mapped += std::ceil((low - tolerance - mapped) / period) * period;
    }
    if (mapped != t) data->set_help_parameter_on(to, mapped);
  }
  // A spline or conic copy takes its source's present control points (and rho) as its own data, with
  // its transforms back to the identity.
  if (copy->kind() == SPLINE && source->kind() == SPLINE) {
    const int n = from->spline_control_point_count();
    if (n != to->spline_control_point_count()) return;
    to->reset_transforms();
    for (int i = 0; i < n; ++i) {
      ZRV2_vector_2d p;
      to->set_spline_control_point(i, from->spline_control_point(p, i, 1));
    }
  } else if (copy->kind() == CONIC && source->kind() == CONIC) {
    const int n = from->conic_control_point_count();
    if (n != to->conic_control_point_count()) return;
    to->reset_transforms();
    for (int i = 0; i < n; ++i) {
      ZRV2_vector_2d p;
      to->set_conic_control_point(i, from->conic_control_point(p, i, 1));
    }
    to->set_conic_rho(from->conic_rho());
  }
}

bool zrv2_collect_connected(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out) {
  if (node == nullptr) return false;
  if (node->kind() == LINE) return true;
  std::vector<ZRV2_g_node*> seen(out);
  auto visited = [&](ZRV2_g_node* g) {
    for (ZRV2_g_node* s : seen)
      if (s == g) return true;
    return false;
  };
  std::vector<ZRV2_g_node*> work{node};
  seen.push_back(node);
  out.push_back(node);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    for (const link_info& l : links_of(g, true)) {
      if (l.other == nullptr || visited(l.other)) continue;
      seen.push_back(l.other);
      out.push_back(l.other);
      work.push_back(l.other);
    }
  }
  return true;
}
