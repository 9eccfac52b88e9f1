// The symmetric geometry rule: for every geometry that symmetry stars mirror, one member per identity
// group, the facts the stars imply. Two stars mirroring one geometry about one axis have one image; a
// circle tangent to its own image touches the axis unless the two are one circle; a line across the
// axis tangent to a circle passes through the mirror images of its points; a point on a line parallel
// to the axis, with an angle tying that line to the line through two images, has those images as one.
// The second pass places axis lines by fixed mirrored pairs (symmetric_axis_lines.cpp).

#include "prune/symmetric_geometry_rule.h"

#include <cmath>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/distances.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/location_relabel_batch.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/over_definition_rules.h"

using namespace zrv2_eqd;

namespace {

bool movable(ZRV2_g_node* a, ZRV2_g_node* b) { return a->all_fixed_or_any_movable(b) != 0; }
bool add_identical(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(IDENTICAL, b, list, nullptr, nullptr) != nullptr;
}
ZRV2_g_node* axis_of(const Link& symmetry) { return symmetry.d->star_end_forward(); }
ZRV2_g_node* partner_of(const Link& symmetry) { return symmetry.link->star_partner(); }
bool has_tangent_to_class(const Links& tangents, ZRV2_g_node* o, const Link* except) {
  for (const Link& t : tangents)
    if (&t != except && one_class(t.far, o)) return true;
  return false;
}
V centre_now(ZRV2_g_node* g) {
  V c;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->circle_center(c, 1);
  return c;
}

}  // namespace

int zrv2_prune_symmetric_geometry_common_axis(ZRV2_g_node* g, ZRV2_d_node_list* list) {
  if (g == nullptr || g->kind() == kGKindSpline || g->kind() == kGKindConic) return 0;
  const Links symmetries = links_of(g, SYMMETRY);
  if (symmetries.size() < 2) return 0;
  int changed = 0;
  for (std::size_t i = 0; i < symmetries.size(); ++i) {
    const Link& li = symmetries[i];
    if (!li.link->is_active()) continue;
    ZRV2_g_node* const pi = partner_of(li);
    ZRV2_g_node* const xi = axis_of(li);
    for (std::size_t j = i + 1; j < symmetries.size(); ++j) {
      const Link& lj = symmetries[j];
      if (!lj.link->is_active() || !one_class(axis_of(lj), xi)) continue;
      ZRV2_g_node* const pj = partner_of(lj);
      if (pi == nullptr || pj == nullptr || one_class(pi, pj) || !movable(pi, pj)) continue;
      // One geometry has one mirror image about one axis: the second star says no more.
      add_identical(pi, pj, list);
      lj.d->release_with_status(REDUNDANT);
      changed = 1;
    }
  }
  return changed;
}

int zrv2_mirrored_circle_tangency(ZRV2_g_node* g, ZRV2_g_node* n, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (g == nullptr || n == nullptr || x == nullptr) return 0;
  const Links tangents = links_of(g, TANGENT);
  const Link* mutual = nullptr;
  for (const Link& t : tangents)
    if (one_class(t.far, n)) {
      mutual = &t;
      break;
    }
  if (mutual == nullptr || mutual->d == nullptr) return 0;
  if (has_tangent_to_class(tangents, x, mutual) || has_tangent_to_class(links_of(n, TANGENT), x, nullptr)) {
    // A circle touching the axis touches its own image there: the mutual tangency is implied.
    if (list == nullptr) mutual->d->release_with_status(PRUNED);
    return 0;
  }
  if (list == nullptr) return 0;
  ZRV2_geometry* const gg = g->geometry_object();
  ZRV2_geometry* const gn = n->geometry_object();
  if (gg == nullptr || gn == nullptr) return 0;
  V on_g(1.0, 0.0);
  V on_n;
  int unsupported = 0;
  zrv2_closest_points(on_g, on_n, gn, gg, &unsupported);
  if (unsupported != 0) return 0;
  const V cg = centre_now(g);
  const V cn = centre_now(n);
  // Mirror images have one radius: touching from inside they are one circle, from outside they
  // touch on the axis.
  if (dot(minus(on_g, cg), minus(on_g, cn)) > 0.0) {
    if (!movable(g, n)) return 0;
    return add_identical(g, n, list) ? 1 : 0;
  }
  if (!movable(g, x)) return 0;
  return g->add_constraint(TANGENT, x, list, nullptr, nullptr) != nullptr ? 1 : 0;
}

int zrv2_prune_symmetric_geometry_circle_tangents(ZRV2_g_node* g, ZRV2_d_node_list* list) {
  if (!is_circle(g)) return 0;
  int result = 0;
  for (const Link& s : links_of(g, SYMMETRY))
    if (zrv2_mirrored_circle_tangency(g, partner_of(s), axis_of(s), list) != 0) result = 1;
  return result;
}

int zrv2_prune_symmetric_geometry_circle_perpendicular(ZRV2_g_node* g, ZRV2_d_node_list* list) {
  if (!is_circle(g)) return 0;
  const Links tangents = links_of(g, TANGENT);
  if (tangents.empty()) return 0;
  int changed = 0;
  for (const Link& s : links_of(g, SYMMETRY)) {
    ZRV2_g_node* const x = axis_of(s);
    if (x == nullptr) continue;
    for (const Link& t : tangents) {
      ZRV2_g_node* const l = t.far;
      if (!is_line(l) || !perpendicular(l, x)) continue;
      ZRV2_g_node* const p = l->common_coincident_point(x);
      if (p == nullptr) continue;
      for (const Link& on_l : links_of(l, COINCIDENT)) {
        ZRV2_g_node* const q = on_l.far;
        if (!is_point(q) || q->find_coincident_constraint(x, nullptr, nullptr) != 0) continue;
        for (const Link& qs : links_of(q, SYMMETRY)) {
          if (!one_class(axis_of(qs), x)) continue;
          ZRV2_g_node* const m = partner_of(qs);
          if (m == nullptr || one_class(m, p) || m->find_coincident_constraint(x, nullptr, nullptr) != 0) continue;
          // l crosses the axis at a right angle, so it is its own image and passes through m.
          ZRV2_g_node* const t2 = zrv2_common_coincident_line(p, m, nullptr, nullptr);
          if (t2 == nullptr || one_class(t2, l)) continue;
          if (add_identical(l, t2, list)) changed = 1;
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_symmetric_geometry_point_parallel(ZRV2_g_node* g, ZRV2_d_node_list* list) {
  if (!is_point(g)) return 0;
  const Links on_lines = links_of(g, COINCIDENT);
  if (on_lines.empty()) return 0;
  int changed = 0;
  for (const Link& s : links_of(g, SYMMETRY)) {
    ZRV2_g_node* const n = partner_of(s);
    ZRV2_g_node* const x = axis_of(s);
    if (n == nullptr || x == nullptr) continue;
    for (const Link& c : on_lines) {
      ZRV2_g_node* const l = c.far;
      if (!is_line(l) || !parallel(l, x)) continue;
      const Links angles = links_of(l, ANGLE);
      if (angles.empty()) continue;
      const Links points = links_of(l, COINCIDENT);
      if (points.size() < 2) continue;
      for (const Link& on_l : points) {
        ZRV2_g_node* const d = on_l.far;
        if (!is_point(d) || one_class(d, g) || one_class(d, n)) continue;
        ZRV2_g_node* const image = zrv2_find_mirror_image(d, x, 0, nullptr);
        if (image == nullptr || one_class(n, image) || !movable(n, image)) continue;
        ZRV2_g_node* const t = zrv2_common_coincident_line(n, image, nullptr, nullptr);
        if (t == nullptr) continue;
        for (const Link& a : angles) {
          if (!one_class(a.far, t) || a.d->kind != ANGLE || zrv2_not_in_main_d_node_list(a.d) != 0 ||
              a.d->has_variable_link() != 0)
            continue;
          // An angle that keeps T parallel to L, rigid or not, only says again what the mirror says
          // (T through the two images is the image of L): it proves nothing about the images, and
          // making them one would pull two distinct points together.
          if (std::fabs(std::sin(a.d->required_value())) < angular_of(l)) continue;
          if (add_identical(n, image, list)) changed = 1;
          break;
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_symmetric_geometry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context,
                                  ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  std::vector<ZRV2_g_node*> nodes;
  unknown->for_each_flat([&](ZRV2_g_node* g) { nodes.push_back(g); });
  int result = 0;
  {
    ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
    // A chain of mirror images makes an implied coincidence at every link, each merging two location
    // classes of the list.
    ZRV2_location_relabel_batch merges(unknown);
    for (ZRV2_g_node* g : nodes) {
      if (zrv2_is_internal_kind(g->kind())) continue;
      if (mark.bit() != 0) {
        if (mark.is_marked(g)) continue;
        g->mark_identity_group(mark, nullptr, nullptr);
      }
      // Every sub-rule runs whatever the others answered.
      result |= zrv2_prune_symmetric_geometry_common_axis(g, internal);
      result |= zrv2_prune_symmetric_geometry_circle_tangents(g, internal);
      result |= zrv2_prune_symmetric_geometry_circle_perpendicular(g, internal);
      result |= zrv2_prune_symmetric_geometry_point_parallel(g, internal);
    }
  }
  {
    // Second pass: the axis lines that no fixed geometry holds through identities, one per identity
    // group, placed by the fixed counterparts of their stars' mirrored pairs.
    ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
    if (mark.bit() != 0) {
      ZRV2_stack<ZRV2_g_node> lines;
      for (ZRV2_g_node* g : nodes) {
        if (!is_line(g) || mark.is_marked(g) || links_of(g, AXIS_SYMMETRY).empty() ||
            g->find_fixed_through_identities(nullptr, nullptr) != nullptr)
          continue;
        g->mark_identity_group(mark, nullptr, nullptr);
        lines.push(g);
      }
      if (lines.count() != 0 && zrv2_prune_symmetric_geometry_axis_lines(lines, internal) != 0) result = 1;
    }
  }
  return result != 0 ? 1 : 0;
}
