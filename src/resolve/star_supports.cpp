// Star supports: one geometry carried across one symmetry or pattern star. The pattern supports step
// by the pattern value k between the link's owner and its star partner: map_back moves a geometry by
// -k instances, place_partner puts the partner k instances from the owner.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_numeric::kTwoPi;

ZRV2_d_node* spoke_of(ZRV2_h_node* link) { return zrv2_walk::constraint_of(link); }

// The end geometry of the star's third spoke: the symmetry axis or the pattern geometry.
ZRV2_geometry* third_end_geometry(ZRV2_h_node* link) {
  ZRV2_d_node* const d = spoke_of(link);
  ZRV2_g_node* const third = d != nullptr ? d->get_star_third_end() : nullptr;
  return third != nullptr ? third->geometry_object() : nullptr;
}

// The alignment of the star's third spoke: the spoke of the same star at the axis node (0 when the
// star or that spoke is not found).
int third_spoke_alignment(ZRV2_h_node* link) {
  ZRV2_d_node* const d = spoke_of(link);
  ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr;
  ZRV2_g_node* const axis = d != nullptr ? d->get_star_third_end() : nullptr;
  if (star == nullptr || axis == nullptr) return 0;
  int alignment = 0;
  zrv2_walk::for_all_links(axis->end_links, [&](ZRV2_h_node* l) {
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(l);
    if (alignment == 0 && spoke != nullptr && spoke != d && spoke->get_star_node() == star)
      alignment = zrv2_d_node_sense(spoke, 2);
  });
  return alignment;
}

ZRV2_geometry* owner_geometry(ZRV2_h_node* link) {
  ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
  return owner != nullptr ? owner->geometry_object() : nullptr;
}

// The pattern value between the link's owner and its star partner, as a whole number of instances.
double steps_to_partner(ZRV2_h_node* link) {
  ZRV2_d_node* const d = spoke_of(link);
  if (d == nullptr) return 0.0;
  return d->pattern_value_between(link->owner_node(), link->star_partner());
}

// Adds to `t` the motion of n instances along the pattern geometry (translation along a linear
// pattern, rotation about a circular pattern's centre). Nothing for other kinds or n = 0.
void add_pattern_steps(ZRV2_geometry* pattern, double n, ZRV2_transform_2d& t) {
  if (pattern == nullptr || n == 0.0) return;
  ZRV2_manager_globals* const ctx = pattern->context;
  const double lin = zrv2_linear_resolution(ctx);
  const double ang = zrv2_angular_resolution(ctx);
  const double rel = zrv2_relative_tolerance(ctx);
  const double value = pattern->pattern_value(1);
  if (pattern->kind() == LINEAR_PATTERN) {
    V u;
    pattern->pattern_direction(u, 1);
    t.translate(V(n * value * u.x, n * value * u.y));
  } else if (pattern->kind() == CIRCULAR_PATTERN) {
    const int count = pattern->pattern_flag();
    const double step = count >= 1 ? std::copysign(kTwoPi / count, value) : value;
    const double phi = pattern->pattern_sense() * step * n;  // counter-clockwise
    V m;
    pattern->pattern_centre(m, 1);
    // The transform's pair (c, s) turns clockwise by atan2(s, c).
    t.rotate_about(m, -std::sin(phi), std::cos(phi), lin, ang, rel);
  }
}

void step_geometry(ZRV2_geometry* geometry, ZRV2_geometry* pattern, double n) {
  if (geometry == nullptr) return;
  ZRV2_transform_2d t;
  add_pattern_steps(pattern, n, t);
  geometry->apply_transform(t, 0);
}

// Places the link's star partner k instances from the owner along the pattern, into `t`.
ZRV2_g_node* place_by_pattern(ZRV2_h_node* link, ZRV2_transform_2d& t) {
  ZRV2_g_node* const partner = link != nullptr ? link->star_partner() : nullptr;
  ZRV2_geometry* const owner = owner_geometry(link);
  ZRV2_geometry* const pattern = third_end_geometry(link);
  if (partner == nullptr || owner == nullptr || pattern == nullptr || partner->geometry_object() == nullptr)
    return nullptr;
  ZRV2_copy_geometry image(*owner);
  step_geometry(&image, pattern, steps_to_partner(link));
  partner->geometry_object()->transform_onto(&image, t);
  return partner;
}

}  // namespace

void ZRV2_symmetry_support::map_back(ZRV2_geometry* geometry) {
  ZRV2_geometry* const axis = third_end_geometry(link);
  if (geometry == nullptr || axis == nullptr) return;
  geometry->apply_placement_transform(axis);
}

ZRV2_g_node* ZRV2_symmetry_support::place_partner(ZRV2_transform_2d& t) {
  ZRV2_g_node* const partner = link != nullptr ? link->star_partner() : nullptr;
  ZRV2_geometry* const owner = owner_geometry(link);
  ZRV2_geometry* const axis = third_end_geometry(link);
  if (partner == nullptr || owner == nullptr || axis == nullptr || partner->geometry_object() == nullptr)
    return nullptr;
  partner->geometry_object()->transform_to_mirror_of(owner, axis, third_spoke_alignment(link), t);
  return partner;
}

void ZRV2_lpattern_support::map_back(ZRV2_geometry* geometry) {
  const double k = steps_to_partner(link);
  if (k != 0.0) step_geometry(geometry, third_end_geometry(link), -k);
}

ZRV2_g_node* ZRV2_lpattern_support::place_partner(ZRV2_transform_2d& t) { return place_by_pattern(link, t); }

void ZRV2_cpattern_support::map_back(ZRV2_geometry* geometry) {
  const double k = steps_to_partner(link);
  if (k != 0.0) step_geometry(geometry, third_end_geometry(link), -k);
}

ZRV2_g_node* ZRV2_cpattern_support::place_partner(ZRV2_transform_2d& t) { return place_by_pattern(link, t); }

ZRV2_star_support* zrv2_make_star_support(ZRV2_h_node* link) {
  ZRV2_d_node* const d = spoke_of(link);
  if (d == nullptr) return nullptr;
  if (d->kind == SYMMETRY) return new ZRV2_symmetry_support(link);
  if (d->kind != PATTERN) return nullptr;
  ZRV2_g_node* const third = d->get_star_third_end();
  if (third != nullptr && third->kind() == kGKindLinearPattern) return new ZRV2_lpattern_support(link);
  return new ZRV2_cpattern_support(link);
}
