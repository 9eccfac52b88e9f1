/*
 * Describes a constraint from one of its end links, and compares the contact points of two
 * tangencies on their circles. The record is seen from the link's owner: geometry_a belongs to the
 * owner and geometry_b to the far end. The comparisons read only such records and share one helper
 * for the contact, which needs a circle kind as geometry_a. They answer false when a contact is
 * not found, so false does not prove the opposite arrangement.
 */
#include "prune/constraint_link_record.h"

#include <cstdint>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"

using V = ZRV2_vector_2d;

int zrv2_describe_constraint_link(ZRV2_h_node* link, ZRV2_resolve_record* record) {
  if (link == nullptr || record == nullptr) return 0;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const own = link->owner_node();
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  if (d == nullptr || own == nullptr || far == nullptr) return 0;
  ZRV2_geometry* const a = own->geometry_object();
  ZRV2_geometry* const b = far->geometry_object();
  if (a == nullptr || b == nullptr) return 0;
  const int alignment = zrv2_d_node_sense(d, 2);
  record->geometry_a = a;
  record->geometry_b = b;
  record->data = d->dimension_data();
  // Keeps the constraint's own end order, which is lost when A is taken from the link's owner.
  record->a_first = link == d->first_link() ? 1 : 0;
  record->help_point_flags = static_cast<std::uint32_t>(alignment);
  return alignment;
}

namespace {

// Where the tangency of the record touches its circle A.
bool contact_on_circle(const ZRV2_resolve_record& r, V& out) {
  ZRV2_geometry* const circle = r.geometry_a;
  ZRV2_geometry* const other = r.geometry_b;
  if (circle == nullptr || other == nullptr || !zrv2_config::is_circle_kind(circle->kind())) return false;
  // A help point on the circle settles the contact; closest points are computed only without one.
  if (r.data != nullptr && r.data->has_help_point_on(circle) != 0) {
    zrv2_dimension_point_position(out, circle, r.data);
    return true;
  }
  V on_other(1.0, 0.0);
  int unsupported = 0;
  zrv2_closest_points(on_other, out, circle, other, &unsupported);
  return unsupported == 0;
}

}  // namespace

// Measures both contacts from the first record's centre, so both records must concern the same
// circle. True needs radii more than a right angle apart: 180 degrees gives cosine -1, 90 degrees
// gives 0.
bool zrv2_tangents_on_opposite_sides(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  V t1;
  V t2;
  if (!contact_on_circle(first, t1) || !contact_on_circle(second, t2)) return false;
  const V c = zrv2_config::centre(first.geometry_a);
  const V u1 = zrv2_config::sub(t1, c);
  const V u2 = zrv2_config::sub(t2, c);
  const double l1 = zrv2_config::len(u1);
  const double l2 = zrv2_config::len(u2);
  // Written negated so that NaN is refused along with a zero length, before the division.
  if (!(l1 > 0.0) || !(l2 > 0.0)) return false;
  return zrv2_config::dot(u1, u2) / (l1 * l2) <= -zrv2_config::ang_of(first.geometry_a);
}

bool zrv2_tangencies_same_side_of_centres(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  using namespace zrv2_config;
  V t1;
  V t2;
  if (!contact_on_circle(first, t1) || !contact_on_circle(second, t2)) return false;
  const V c1 = centre(first.geometry_a);
  const V c2 = centre(second.geometry_a);
  const V between = sub(c2, c1);
  // Centres this close give no dependable direction to take sides from.
  if (len(between) < lin_of(first.geometry_a)) return false;
  const V n = unit(between);
  // The sign of each cross product tells the side. With centres (0,0) and (10,0), contacts (0,2)
  // and (10,3) give a product of 1; (10,-3) instead gives -1.
  return cross(unit(sub(t1, c1)), n) * cross(unit(sub(t2, c2)), n) > ang_of(first.geometry_a);
}

bool zrv2_tangencies_same_side(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  using namespace zrv2_config;
  V t1;
  V t2;
  if (!contact_on_circle(first, t1) || !contact_on_circle(second, t2)) return false;
  const V u1 = sub(t1, centre(first.geometry_a));
  const V u2 = sub(t2, centre(second.geometry_a));
  if (!(len(u1) > 0.0) || !(len(u2) > 0.0)) return false;
  // Needs no line of centres, so concentric circles work too; perpendicular radii count as the
  // same side.
  return dot(unit(u1), unit(u2)) >= 0.0;
}

bool zrv2_tangent_points_opposite(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  using namespace zrv2_config;
  V t1;
  V t2;
  if (!contact_on_circle(first, t1) || !contact_on_circle(second, t2)) return false;
  const V c1 = centre(first.geometry_a);
  const V c2 = centre(second.geometry_a);
  const V between = sub(c2, c1);
  const double linear = lin_of(first.geometry_a);
  if (len(between) < linear) return false;
  const V n = unit(between);
  // Offsets are not normalised here, so the product is an area and the tolerance is squared. A
  // contact on the line of centres gives 0, hence false.
  return cross(sub(t1, c1), n) * cross(sub(t2, c2), n) < -(linear * linear);
}
