// Expansion of equal-derivative constraints into their groups and members, and the alignment
// decision from the current geometry.

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Gives the kind that the two members of an expanded constraint carry. The -1 for any other kind
// makes zrv2_make_equal_derivative_member return null before it allocates anything.
int member_kind_of(int constraint_kind) {
  switch (constraint_kind) {
    case EQUAL_DIRECTION:
      return DERIV1_DIR;
    case EQUAL_CURVATURE:
      return CURVATURE;
    case EQUAL_FIRST_DERIVATIVE:
      return DERIVATIVE1;
    case EQUAL_SECOND_DERIVATIVE:
      return DERIVATIVE2;
    default:
      return -1;
  }
}

// A null node or a node without geometry counts as no curve, so callers need no check of their
// own. Members are given a help point only where this holds.
bool is_curve(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == 3;
}

// The origin's help parameter on the end of `link` (single-geometry data: by end).
double origin_parameter(ZRV2_d_node* origin, ZRV2_ap_node* link) {
  return zrv2_d_node_help_point_of_link(origin, link);
}

// A new equality group of the class that goes with the constraint kind.
ZRV2_g_node* make_group(int constraint_kind, ZRV2_node_list* list, int number, ZRV2_g_node* source) {
  // The group shares the statistics record and the context of the source node, which is the curve
  // at end A of the constraint.
  ZRV2_model_statistics* const record = source->global_data;
  ZRV2_manager_globals* const context = source->context;
  switch (constraint_kind) {
    case EQUAL_DIRECTION:
      return new ZRV2_equal_dir(list, number, record, context);
    case EQUAL_CURVATURE:
      return new ZRV2_equal_cur(list, number, record, context);
    case EQUAL_FIRST_DERIVATIVE:
      return new ZRV2_equal_first(list, number, record, context);
    case EQUAL_SECOND_DERIVATIVE:
      return new ZRV2_equal_second(list, number, record, context);
    default:
      return nullptr;
  }
}

// First and second derivative of a curve at t; a LINE answers its direction as first derivative.
void derivatives(ZRV2_g_node* g, double t, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  *d1 = ZRV2_vector_2d();
  *d2 = ZRV2_vector_2d();
  if (geometry == nullptr) return;
  // The early return leaves d2 at its reset value, since a line has no second derivative to
  // report, and t plays no part for it.
  if (g->kind() == kGKindLine) {
    geometry->reference_direction(*d1, 1);
    return;
  }
  geometry->evaluate(t, nullptr, d1, d2, 1, 0);
}

// Signed curvature from the derivatives (0 where the speed vanishes).
double curvature_of(const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2) {
  const double speed = std::hypot(d1.x, d1.y);
  // Written as a negated comparison so that a speed that is not a number also ends here instead of
  // reaching the division.
  if (!(speed > 0.0)) return 0.0;
  // Cross product over speed cubed, positive for a left turn. With d1 = (2, 0) and d2 = (0, 4) the
  // cross product is 8 and the cubed speed is 8, so the curvature is 1.
  return (d1.x * d2.y - d1.y * d2.x) / (speed * speed * speed);
}

// Negative, or not a number.
bool negative(double value) { return !(value >= 0.0); }

}  // namespace

// Compares the two ends at their help points by the sign of a product: the dot product of the
// derivatives, or the product of the signed curvatures or radii. A null constraint and an unlisted
// kind give EQUAL. Nothing is written to the constraint; the caller stores the result.
int zrv2_decide_equal_derivative_alignment(ZRV2_equal_derivative_d_node* constraint) {
  if (constraint == nullptr) return ZRV_ED_ALIGNMENT_EQUAL;
  ZRV2_g_node* const a = constraint->first_end;
  ZRV2_g_node* const b = constraint->second_end;
  double ta = 0.0;
  double tb = 0.0;
  // Without help points both curves are evaluated at parameter 0. The lookup goes by link and not
  // by curve, so a constraint between a curve and itself still gets two separate parameters.
  if (constraint->has_help_points()) {
    ta = zrv2_d_node_help_point_of_link(constraint, constraint->first_link());
    tb = zrv2_d_node_help_point_of_link(constraint, constraint->second_link());
  }
  ZRV2_vector_2d a1, a2, b1, b2;
  derivatives(a, ta, &a1, &a2);
  derivatives(b, tb, &b1, &b2);
  switch (constraint->kind) {
    case EQUAL_DIRECTION:
    case EQUAL_FIRST_DERIVATIVE:
      // Only the sign counts, not the lengths: (1, 0) and (-2, 1) give -2 and so OPPOSITE. A
      // product of exactly 0, as for perpendicular or vanishing derivatives, gives EQUAL, while
      // one that is not a number gives OPPOSITE.
      return negative(a1.x * b1.x + a1.y * b1.y) ? ZRV_ED_ALIGNMENT_OPPOSITE : ZRV_ED_ALIGNMENT_EQUAL;
    case EQUAL_SECOND_DERIVATIVE:
      return negative(a2.x * b2.x + a2.y * b2.y) ? ZRV_ED_ALIGNMENT_OPPOSITE : ZRV_ED_ALIGNMENT_EQUAL;
    case EQUAL_CURVATURE: {
      const double ka = curvature_of(a1, a2);
      const double kb = curvature_of(b1, b2);
      ZRV2_manager_globals* const context = a != nullptr ? a->context : nullptr;
      const double linear = zrv2_linear_resolution(context);
      const double angular = zrv2_angular_resolution(context);
      // A straight end has curvature 0 and is given an infinite positive radius, which avoids a
      // division by zero.
      const double rho_a = ka != 0.0 ? 1.0 / ka : HUGE_VAL;
      const double rho_b = kb != 0.0 ? 1.0 / kb : HUGE_VAL;
      // For a very small radius at end A the radii are compared instead of the curvatures. With a
      // linear resolution of 1e-6 and an angular one of 1e-9 the limit is 10. The two products
      // differ in sign only in border cases: for ka = -1 and kb = 0 the radii give minus infinity
      // and OPPOSITE, the curvatures give zero and EQUAL.
      if (0.01 * linear / angular > std::fabs(rho_a))
        return negative(rho_a * rho_b) ? ZRV_ED_ALIGNMENT_OPPOSITE : ZRV_ED_ALIGNMENT_EQUAL;
      return negative(ka * kb) ? ZRV_ED_ALIGNMENT_OPPOSITE : ZRV_ED_ALIGNMENT_EQUAL;
    }
    default:
      return ZRV_ED_ALIGNMENT_EQUAL;
  }
}

// Builds the member for one end of the origin constraint and ties it to the equality group. The
// origin must still have its links and help points, because the opposite curve and the start
// parameter are read from them. Returns null, with nothing created, for an unsupported kind or a
// missing curve, origin or link.
ZRV2_equal_der_d_node* zrv2_make_equal_derivative_member(ZRV2_g_node* curve, int constraint_kind,
                                                         ZRV2_ap_node* origin_end_link, ZRV2_p_node* origin_p_node,
                                                         ZRV2_g_node* group, ZRV2_node_list* group_list,
                                                         ZRV2_node_list* member_list, ZRV2_d_node* origin) {
  const int member_kind = member_kind_of(constraint_kind);
  if (member_kind < 0 || curve == nullptr || origin == nullptr || origin_end_link == nullptr) return nullptr;
  ZRV2_h_node* const other_link =
      origin_end_link == origin->first_link() ? origin->second_link() : origin->first_link();
  // The opposite curve comes from the owner of the other link. If that link or its owner is
  // missing, the end stored in the origin is used: second_end when this member belongs to the
  // first link, otherwise first_end.
  ZRV2_g_node* const other = other_link != nullptr && other_link->owner_node() != nullptr
                                 ? other_link->owner_node()
                                 : (origin_end_link == origin->first_link() ? origin->second_end : origin->first_end);
  // Stays empty when the end is not a curve, and the member is then created with a null holder.
  std::unique_ptr<ZRV2_help_point_dimension> holder;
  if (is_curve(curve)) {
    ZRV2_geometry* const geometry = curve->geometry_object();
    std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(geometry, 1, curve->context);
    holder = std::make_unique<ZRV2_help_point_dimension>(member_kind);
    if (help != nullptr) {
      // The member starts at the parameter the origin has now at this end. It is set before
      // release() hands the help point to the holder.
      help->set_parameter(origin_parameter(origin, origin_end_link));
      holder->set_help_point_a(help.release(), geometry);
    }
  }
  auto* const member = new ZRV2_equal_der_d_node(member_kind, holder.release(), curve, other, origin_end_link, group,
                                                 member_list, origin);
  member->reset_for_evaluation(0);
  if (origin_p_node != nullptr)
    zrv2_attach_help_parameter(curve, member, origin_p_node, nullptr, 0, group_list, curve->context);
  return member;
}

// Replaces each active equal-derivative constraint in the list by a group and two members. Returns
// true if at least one was replaced, and false for a null system or list. A constraint that lacks
// an end or its data is passed over unchanged.
bool zrv2_expand_equal_derivatives(ZRV2_idimension_system* system, ZRV2_d_node_list* list) {
  if (system == nullptr || list == nullptr) return false;
  bool expanded = false;
  list->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->first_link() == nullptr || !d->first_link()->is_active() || d->is_equal_derivative() == 0)
      return;
    auto* const constraint = dynamic_cast<ZRV2_equal_derivative_d_node*>(d);
    if (constraint == nullptr) return;
    ZRV2_g_node* const a = constraint->first_end;
    ZRV2_g_node* const b = constraint->second_end;
    ZRV2_dimension_data* const data = constraint->dimension_data();
    if (a == nullptr || b == nullptr || data == nullptr) return;
    // 1. Alignment.
    int alignment = ZRV_equal_derivative_alignment(data->owner_handle(), a->context);
    // CURRENT is no alignment in itself but a request to read it off the geometry as it stands
    // now.
    if (alignment == ZRV_ED_ALIGNMENT_CURRENT) alignment = zrv2_decide_equal_derivative_alignment(constraint);
    // The flag stays on the origin's data, where the pruning step reads it through the member's
    // origin_constraint.
    data->assign_flag(kEqualDerivativeAligned, alignment == ZRV_ED_ALIGNMENT_EQUAL);
    // 2. The group.
    std::int32_t& counter = system->help_parameter_counter();
    // The counter is held by reference and raised only once the group exists, so a kind without a
    // group uses up no number.
    ZRV2_g_node* const group = make_group(constraint->kind, &system->unknown_list, counter, a);
    if (group == nullptr) return;
    constraint->equality_group = group;
    group->reset_for_evaluation(0);
    ++counter;
    // 3.-4. The members, end A first.
    // By end link: a constraint between a curve and itself has both help parameters on that curve.
    ZRV2_p_node* const pa = zrv2_find_p_node_of_link(a, constraint->first_link());
    ZRV2_p_node* const pb = zrv2_find_p_node_of_link(b, constraint->second_link());
    // Both members get the same group, which is what couples the two curves. They must be made
    // before the constraint is released, since they read its links and help points.
    zrv2_make_equal_derivative_member(a, constraint->kind, constraint->first_link(), pa, group, &system->unknown_list,
                                      &system->internal_d_list, constraint);
    zrv2_make_equal_derivative_member(b, constraint->kind, constraint->second_link(), pb, group, &system->unknown_list,
                                      &system->internal_d_list, constraint);
    // 5. The constraint itself no longer counts.
    constraint->release_with_status(REDUNDANT);
    expanded = true;
  });
  return expanded;
}
