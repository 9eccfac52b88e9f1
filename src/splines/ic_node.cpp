/*
 * Ties one interpolation condition to its spline: it turns the condition's type into a constraint
 * kind and an evaluated value, and moves numbers between the curve, the stored target and the
 * nodes at the far ends of its links. The curve is reached through the list that holds the
 * condition, so a condition outside such a list has no curve to evaluate. Targets come from two
 * sides: position and linked_value read the nodes or the stored vector, while point_on_spline and
 * variable_value_for read the curve at the current parameter. The status slots are separate
 * bookkeeping, saved before an evaluation's result is compared with them.
 */
#include "splines/ic_node.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/interp_var_g_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The geometry node at the far end of an end link of a two-ended constraint.
ZRV2_g_node* far_end_of(const ZRV2_ap_node* link) {
  if (link == nullptr) return nullptr;
  // The cast is unchecked, so a link passed here must really be an h_node.
  const ZRV2_h_node* const h = static_cast<const ZRV2_h_node*>(link);
  return h->partner != nullptr ? h->partner->owner_node() : nullptr;
}

double length_of(const ZRV2_vector_2d& v) { return std::hypot(v.x, v.y); }

// A missing node or geometry leaves the default vector, so callers cannot tell that case from a
// point with those coordinates.
ZRV2_vector_2d point_of(ZRV2_g_node* node) {
  ZRV2_vector_2d p;
  if (node != nullptr)
    if (ZRV2_geometry* const g = node->geometry_object()) g->point_position(p, 1);
  return p;
}

ZRV2_vector_2d unit_direction_of(ZRV2_g_node* line) {
  ZRV2_vector_2d d;
  if (line != nullptr)
    if (ZRV2_geometry* const g = line->geometry_object()) g->line_direction(d, 1);
  const double l = length_of(d);
  // A zero-length direction is returned undivided, which avoids dividing by zero; unlike the
  // DERIV1_DIR case below, no substitute direction is chosen.
  return l > 0.0 ? ZRV2_vector_2d(d.x / l, d.y / l) : d;
}

}  // namespace

int zrv2_interp_constraint_kind(int type) {
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
      return COINCIDENT;
    case ZRV_BS_ITYPE_DERIV1:
      return DERIVATIVE1;
    case ZRV_BS_ITYPE_DERIV2:
      return DERIVATIVE2;
    case ZRV_BS_ITYPE_CURVATURE:
      return CURVATURE;
    case ZRV_BS_ITYPE_DERIV1_DIR:
      return DERIV1_DIR;
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return DERIV1_LEN;
    default:
      return COINCIDENT;
  }
}

ZRV2_vector_2d zrv2_spline_value_for_type(ZRV2_geometry* curve, int type, double t) {
  if (curve == nullptr) return ZRV2_vector_2d();
  ZRV2_vector_2d p, d1, d2;
  // Position and both derivatives are fetched together whatever the type, so each case just picks
  // or combines them.
  curve->evaluate(t, &p, &d1, &d2, 1, 2);
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
      return p;
    case ZRV_BS_ITYPE_DERIV1:
      return d1;
    case ZRV_BS_ITYPE_DERIV2:
      return d2;
    case ZRV_BS_ITYPE_CURVATURE: {
      const double l = length_of(d1);
      // Signed curvature, the cross product of C' and C'' over |C'| cubed: C' = (2, 0) and C'' =
      // (0, 4) give 8 / 8 = 1, and C'' = (0, -4) gives -1. A zero C' yields 0 instead of a
      // division by zero.
      return ZRV2_vector_2d(l > 0.0 ? (d1.x * d2.y - d1.y * d2.x) / (l * l * l) : 0.0, 0.0);
    }
    case ZRV_BS_ITYPE_DERIV1_DIR: {
      const double l = length_of(d1);
      return l > 0.0 ? ZRV2_vector_2d(d1.x / l, d1.y / l) : ZRV2_vector_2d(1.0, 0.0);
    }
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return ZRV2_vector_2d(length_of(d1), 0.0);
    default:
      return ZRV2_vector_2d();
  }
}

ZRV2_ic_node::ZRV2_ic_node(ZRV2_node_list* list, int index_, int type)
    : ZRV2_node(list, nullptr), index(index_), type_(type) {}

void ZRV2_ic_node::erase() {
  // Application variables are held directly by the condition; the back-reference is cleared just
  // when it still names this condition, so a variable since taken by another one keeps its new
  // owner.
  for (ZRV2_g_node* v : {first_variable, second_variable})
    if (ZRV2_variable_g_node* const variable = v != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(v) : nullptr)
      if (variable->value_condition == this) variable->value_condition = nullptr;
  // The variables made for this condition outlive it in the system's unknown list (the spline's
  // dependence on them is erased before the spline lets its conditions go): they must not read it
  // any more. Erasure is rare and off the evaluation path, so one walk over the list is fine.
  ZRV2_spline_g_node* const owner = spline();
  // The owner is found through owner_list, so this lookup and the walk must come before the base
  // erase, which unlinks and deletes the node.
  ZRV2_idimension_system* const system = owner != nullptr ? owner->dimension_system() : nullptr;
  if (system != nullptr)
    system->unknown_list.for_each_deep([this](ZRV2_g_node* g) {
      auto* const variable = static_cast<ZRV2_interp_var_g_node*>(g->as_interp_var_g_node());
      if (variable == nullptr) return;
      if (variable->interp_condition == this) variable->interp_condition = nullptr;
      if (variable->value_condition == this) variable->value_condition = nullptr;
    });
  ZRV2_node::erase();
}

ZRV2_spline_g_node* ZRV2_ic_node::spline() const {
  // The cast yields null for a condition in no list or in a plain node list, and the callers here
  // test for that.
  const ZRV2_ic_node_list* const list = dynamic_cast<const ZRV2_ic_node_list*>(owner_list);
  return list != nullptr ? list->spline : nullptr;
}

ZRV2_d_node* ZRV2_ic_node::d_node() const {
  if (constraint_link == nullptr || constraint_link->node() == nullptr) return nullptr;
  return constraint_link->node()->as_d_node();
}

ZRV2_g_node* ZRV2_ic_node::spline_g_node_link() const { return far_end_of(auxiliary_link); }

ZRV2_g_node* ZRV2_ic_node::first_v_node() const {
  ZRV2_g_node* const v = far_end_of(first_variable_link);
  return v != nullptr ? v->as_interp_var_g_node() : nullptr;
}

ZRV2_g_node* ZRV2_ic_node::second_v_node() const {
  ZRV2_g_node* const v = far_end_of(second_variable_link);
  return v != nullptr ? v->as_interp_var_g_node() : nullptr;
}

ZRV2_g_node* ZRV2_ic_node::effective_g_node() const {
  // The g_node decides first: a condition with an auxiliary node but no g_node still answers null.
  if (g_node_ == nullptr) return nullptr;
  ZRV2_g_node* const auxiliary = spline_g_node_link();
  return auxiliary != nullptr ? auxiliary : g_node_;
}

ZRV2_vector_2d ZRV2_ic_node::point_on_spline() const {
  ZRV2_spline_g_node* const owner = spline();
  return zrv2_spline_value_for_type(owner != nullptr ? owner->geometry_object() : nullptr, type_, parameter_);
}

ZRV2_vector_2d& ZRV2_ic_node::position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const {
  // In phase 0 the stored vector is used even when a g_node exists, so it has to be refreshed if
  // the node has moved.
  if (g_node_ != nullptr && zrv2_solve_phase(state) != 0) {
    ZRV2_g_node* const auxiliary = spline_g_node_link();
    out = point_of(auxiliary != nullptr ? auxiliary : g_node_);
    return out;
  }
  out = vector;
  return out;
}

ZRV2_vector_2d ZRV2_ic_node::linked_value(const ZRV2_solve_state* state) const {
  ZRV2_g_node* const auxiliary = spline_g_node_link();
  ZRV2_g_node* const v1 = first_v_node();
  ZRV2_g_node* const v2 = second_v_node();
  // Without an auxiliary or variable node there is nothing to rebuild the target from, so the
  // ordinary target is returned.
  if (auxiliary == nullptr && v1 == nullptr && v2 == nullptr) {
    ZRV2_vector_2d out;
    return position(out, state);
  }
  const double first = zrv2_variable_value(v1);
  switch (type_) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
      return point_of(auxiliary);
    case ZRV_BS_ITYPE_DERIV1: {
      const ZRV2_vector_2d d = unit_direction_of(auxiliary);
      return ZRV2_vector_2d(d.x * first, d.y * first);
    }
    case ZRV_BS_ITYPE_DERIV2: {
      // Two variables are the x and y components themselves. With one variable the value is a
      // length along the auxiliary line: direction (3, 4) and value 10 give (0.6, 0.8) * 10 = (6,
      // 8).
      if (v2 != nullptr) return ZRV2_vector_2d(first, zrv2_variable_value(v2));
      const ZRV2_vector_2d d = unit_direction_of(auxiliary);
      return ZRV2_vector_2d(d.x * first, d.y * first);
    }
    case ZRV_BS_ITYPE_DERIV1_DIR:
      return unit_direction_of(auxiliary);
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return ZRV2_vector_2d(first, 0.0);
    default:
      return ZRV2_vector_2d();
  }
}

// Works opposite to linked_value, giving the number a variable would need to match the present
// curve. For DERIV1, C' = (3, 4) gives 5; the direction is not part of the number.
double ZRV2_ic_node::variable_value_for(ZRV2_g_node* variable) const {
  ZRV2_spline_g_node* const owner = spline();
  ZRV2_geometry* const curve = owner != nullptr ? owner->geometry_object() : nullptr;
  switch (type_) {
    case ZRV_BS_ITYPE_DERIV1:
      return length_of(zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_DERIV1, parameter_));
    case ZRV_BS_ITYPE_DERIV2: {
      const ZRV2_vector_2d d2 = zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_DERIV2, parameter_);
      if (degenerate == 0) return length_of(d2);
      // A degenerate condition is measured by component, since a zero vector has no direction to
      // scale; a variable other than the first gets y.
      return variable == first_v_node() ? d2.x : d2.y;
    }
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return zrv2_spline_value_for_type(curve, type_, parameter_).x;
    default:
      return 0.0;
  }
}

void ZRV2_ic_node::refresh_vector(int keep) {
  // The node's point takes precedence and is copied even when keep is set.
  if (g_node_ != nullptr) {
    vector = point_of(g_node_);
    return;
  }
  if (keep == 0 && duration_ == ZRV_BS_IDURATION_CREATION_ONLY) vector = point_on_spline();
}

void ZRV2_ic_node::set_vector(const ZRV2_vector_2d& v, double tolerance) {
  // With tolerance 0.001, a degenerate condition given (0.5, 0) stores the zero vector, while
  // (0.0005, 0) is stored unchanged.
  vector = degenerate != 0 && length_of(v) > tolerance ? ZRV2_vector_2d() : v;
}

void ZRV2_ic_node::set_status(int new_status, int) { status = new_status; }

void ZRV2_ic_node::save_public_status(int evaluation_kind) {
  // Slots {1, 2, 5} become {5, 5, 0}; the current slot must be copied twice before it is reset.
  public_status[0] = public_status[2];
  public_status[1] = public_status[2];
  public_status[2] = 0;
  if (evaluation_kind == 8) changed = 1;
}

void ZRV2_ic_node::swap_public_status_1() {
  // Exchanges the current status with the first copy, so a second call restores both.
  const std::int32_t t = public_status[0];
  public_status[0] = public_status[2];
  public_status[2] = t;
}

void ZRV2_ic_node::swap_public_status_2() {
  const std::int32_t t = public_status[1];
  public_status[1] = public_status[2];
  public_status[2] = t;
}

int ZRV2_ic_node::public_status_changed(int use_first_copy) {
  // Tested against the copy the geometry's own report uses: a status already committed into the
  // second copy is not reported again because the first copy still differs.
  int result = public_status[use_first_copy != 0 ? 0 : 1] != public_status[2] ? 1 : 0;
  // The flag forces one report even when the statuses agree; reading it consumes it, so a repeated
  // call depends on the comparison alone.
  if (changed != 0) {
    changed = 0;
    result = 1;
  }
  return result;
}

// Afterwards the link-based accessors answer null and linked_value falls back to position. The
// g_node, application variables and stored vector stay in place.
void ZRV2_ic_node::clear_links() {
  constraint_link = nullptr;
  auxiliary_link = nullptr;
  first_variable_link = nullptr;
  second_variable_link = nullptr;
  coincidence_link = nullptr;
}

ZRV2_interp_d_node::ZRV2_interp_d_node(ZRV2_ic_node* condition_, ZRV2_g_node* spline, ZRV2_node_list* list, int kind)
    : ZRV2_d_node(nullptr, spline, spline, list, kind, nullptr, 0), condition(condition_) {}
