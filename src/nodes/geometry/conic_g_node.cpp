/*
 * Keeps a conic's graph node, its geometry and its control point nodes in step. Data comes in
 * through a masked record, which sets type, shape, rho and control points on the geometry and
 * attaches the point nodes to the conic. During a solve the control points and an optional rho
 * variable lead: the curve is rebuilt from them, compared with stored snapshots and, where
 * allowed, reported to the application through a callback. The control point array, the conic mask
 * and the rho variable are shared by nearly all of this, and points must be detached before the
 * array is freed. The free functions at the end check their arguments and pass the work on.
 */
#include "nodes/geometry/conic_g_node.h"

#include "nodes/geometry/rho_variable_g_node.h"
#include "nodes/typed_node_lists.h"

#include <algorithm>
#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/curves/conic.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "nodes/underdefined_helpers.h"
#include "numeric/equation.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

ZRV2_conic_g_node::ZRV2_conic_g_node(void* pointer, const ZRV_conic_data* record, int* status, ZRV2_node_list* list,
                                     ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_record,
                                     int internal_flag)
    : ZRV2_g_node(new ZRV2_conic(pointer, statistics != nullptr ? &statistics->solve_state : nullptr, context_record,
                                 internal_flag),
                  list, kGKindConic, statistics, context_record, 1, 0, 0, 0) {
  // The mask is stored before the record is applied, because apply_conic_data adds and removes
  // bits in it. A null record leaves the mask 0 and the conic as its geometry was built.
  conic_mask = record != nullptr ? record->mask : 0;
  const int result = apply_conic_data(record);
  if (status != nullptr) *status = result;
}

// Takes over the other node's point pointers and rho links but does not attach itself to the
// points.
ZRV2_conic_g_node::ZRV2_conic_g_node(ZRV2_conic_g_node& other, ZRV2_node_list* list)
    : ZRV2_g_node(other.geometry_object(), list, kGKindConic, other.global_data, other.context, 0, 1, 0, 1) {
  conic_mask = other.conic_mask;
  rigidity = other.rigidity;
  scaling_centre_node = other.scaling_centre_node;
  scaling_centre_answer = other.scaling_centre_answer;
  rho_variable = other.rho_variable;
  rho_equation = other.rho_equation;
  if (other.control_count_ > 0) {
    // A separate array is needed because each node deletes its own in free_control_points; the
    // points themselves are shared.
    control_points = new ZRV2_g_node*[static_cast<std::size_t>(other.control_count_)];
    control_count_ = other.control_count_;
    for (int i = 0; i < control_count_; ++i) control_points[i] = other.control_points[i];
    // The bits number slots of the array, so they are copied together with it.
    made_points_ = other.made_points_;
  }
}

ZRV2_conic_g_node::~ZRV2_conic_g_node() { free_control_points(); }

// Frees the array and not the nodes in it. The count goes to 0 with it, so the loops over control
// points find nothing afterwards.
void ZRV2_conic_g_node::free_control_points() {
  delete[] control_points;
  control_points = nullptr;
  control_count_ = 0;
}

// Gives null when there is no geometry or it is of another class, so callers test the result.
ZRV2_conic* ZRV2_conic_g_node::conic_geometry() const { return dynamic_cast<ZRV2_conic*>(geometry_object()); }
ZRV2_geometry* ZRV2_conic_g_node::get_conic_geometry() { return geometry_object(); }

namespace {

double angular_resolution(const ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }

double linear_resolution(const ZRV2_manager_globals* context) { return zrv2_linear_resolution(context); }

// The point position of a control point node (untransformed geometry).
ZRV2_vector_2d point_of(ZRV2_g_node* node, int transformed) {
  ZRV2_vector_2d p;
  if (node != nullptr)
    if (ZRV2_geometry* g = node->geometry_object()) g->point_position(p, transformed);
  return p;
}

// Fixed by the user's model: an internal node does not count here even if it is fixed.
bool is_fixed_public(ZRV2_g_node* node) { return node->is_fixed_direct() && !node->is_internal(); }

// The node of `set` that stands for `point`: the point itself when it is a member, else one of its
// attached nodes (such as its clone) that is; the point when none is.
ZRV2_g_node* node_in_set(ZRV2_g_node* point, ZRV2_g_node* set) {
  // Without a set to look in, the point stands for itself. update_from_control_points relies on
  // this when the conic is in no flexible set.
  if (set == nullptr || point->containing_set(0) == set) return point;
  for (int i = 0;; ++i) {
    ZRV2_g_node* const a = point->attached_node(i);
    if (a == nullptr) break;
    if (a->containing_set(0) == set) return a;
  }
  return point;
}

// Writes the free help points of the conic's derived nodes (offsets, then the conic itself) back to
// their geometries: each keeps the parameter it holds. A help point is never placed again from the
// owner's stored values here: a numerical solve regenerates the conic after each step, and its own
// constraints' parameters are what the solve found on the new curve.
void write_back_help_points(ZRV2_g_node* conic) {
  ZRV2_stack<ZRV2_g_node> derived;
  conic->collect_derived_nodes(derived);
  // Applying a help point moves its geometry only; the lists are walked as they stand.
  while (ZRV2_g_node* const node = derived.pop()) {
    // Help points are kept on the original node, so a derived node that is a clone is traced back
    // to it first.
    ZRV2_g_node* const original = node->get_original() != nullptr ? node->get_original() : node;
    ZRV2_node_list* const list = original->help_point_list();
    if (list == nullptr || list->head == nullptr) continue;
    ZRV2_node* p = list->head;
    // The list may be a ring, so the walk stops at the head as well as at null. The body runs
    // first because the first node is the head itself.
    do {
      ZRV2_p_node* const help = static_cast<ZRV2_p_node*>(p);
      if (!help->is_fixed()) help->apply_help_point();
      p = p->next;
    } while (p != nullptr && p != list->head);
  }
}

}  // namespace

// ---- Record exchange ----

int ZRV2_conic_g_node::apply_conic_data(const ZRV_conic_data* record) {
  ZRV2_conic* const conic = conic_geometry();
  if (record == nullptr || conic == nullptr) return ZRV_CONIC_STATUS_OK;
  const std::uint32_t mask = record->mask;
  // The present values are the starting point, so a field whose mask bit is not set keeps what the
  // geometry holds.
  int type = conic->conic_type();
  int shape = conic->conic_shape();
  double rho = conic->conic_rho();
  int new_rigidity = rigidity;
  if ((mask & ZRV_CONIC_TYPE) != 0) type = record->type;
  if ((mask & ZRV_CONIC_SHAPE) != 0) shape = record->shape;
  if ((mask & ZRV_CONIC_RIGIDITY) != 0) new_rigidity = record->rigidity;
  // A rho that is not a number is ignored and the present one is kept.
  if ((mask & ZRV_CONIC_BEZIER_RHO) != 0 && !std::isnan(record->rho)) rho = record->rho;
  conic->set_type(type);
  const double r = angular_resolution(context);
  if (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) {
    conic->set_shape(shape);
    conic->set_rho_range_for_shape(shape, r);
    // The shape of a parabola already fixes rho, so the rho bit is dropped from the conic's mask;
    // for the other fixed shapes it is set. rho_update_mask makes the same distinction.
    if (shape == ZRV_CONIC_SHAPE_PARABOLA) conic_mask &= ~static_cast<std::uint32_t>(ZRV_CONIC_BEZIER_RHO);
    else conic_mask |= ZRV_CONIC_BEZIER_RHO;
  } else {
    // Rho must stay strictly between 0 and 1, where the curve degenerates. If the angular
    // resolution were 0.01, the range would be 0.01 to 0.99.
    conic->set_rho_range(r, 1.0 - r);
  }
  rigidity = new_rigidity;
  // Set after type, shape and range, so that the new rho meets the new limits and not the old
  // ones.
  conic->set_conic_rho(rho);
  // Giving control points in either form replaces the whole set, even when the count is 0. Without
  // either bit the existing nodes are kept and just read again.
  const std::uint32_t forms = mask & (ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS);
  if (forms != 0) {
    conic_mask &= ~static_cast<std::uint32_t>(ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS);
    // The old points are released while the array still names them; freeing it first would leave
    // them attached to this conic.
    detach_control_points(nullptr);
    free_control_points();
    const int n = record->cp_n > 0 ? record->cp_n : 0;
    conic->set_control_point_count(n);
    if (n > 0) {
      // The brackets fill the array with null, so a slot that is skipped below is an empty one and
      // not a wild pointer.
      control_points = new ZRV2_g_node*[static_cast<std::size_t>(n)]();
      control_count_ = n;
    }
    // Nodes win when both forms are given; vectors are used when the node bit is missing or the
    // node array is null.
    const bool by_nodes = (mask & ZRV_CONIC_CP_G_NODES) != 0 && record->cp_g_nodes != nullptr;
    if (by_nodes) conic_mask |= ZRV_CONIC_CP_G_NODES;
    else conic_mask |= ZRV_CONIC_CP_VECTORS;
    for (int i = 0; i < n; ++i) {
      ZRV2_vector_2d p;
      if (by_nodes) {
        ZRV2_g_node* const point = record->cp_g_nodes[i];
        if (point == nullptr) continue;
        control_points[i] = point;
        // The link is made in both directions, and detach_control_points later removes both.
        add_attached_node(point);
        point->add_attached_node(this);
        // The point is loaded again first, so the position copied into the conic is its current
        // one.
        point->reload_geometry();
        p = point_of(point, 0);
      } else if (record->cp_vectors != nullptr) {
        // Coordinates are packed in pairs, so point 2 is read from entries 4 and 5.
        ZRV2_vector_2d::set(p, record->cp_vectors[2 * i], record->cp_vectors[2 * i + 1]);
      }
      conic->set_conic_control_point(i, p);
    }
  } else {
    for (int i = 0; i < control_count_; ++i) {
      ZRV2_g_node* const point = control_points[i];
      // Internal points are not loaded again here; the others may have been moved by the
      // application since the last call.
      if (point == nullptr || point->is_internal()) continue;
      point->reload_geometry();
      conic->set_conic_control_point(i, point_of(point, 0));
    }
  }
  // A rho held by an equation or a variable must follow the new value, or the next solve would
  // pull the conic back to the old one. Both take the value that the geometry now holds, not the
  // one in the record.
  if (rho_equation != nullptr && rho_equation->equation) rho_equation->equation->constant = conic->conic_rho();
  if (rho_variable != nullptr)
    if (auto* const v = dynamic_cast<ZRV2_variable_g_node*>(rho_variable)) v->value = conic->conic_rho();
  conic->load_from_owner();
  conic->rebuild_conic();
  return ZRV_CONIC_STATUS_OK;
}

// Fills just the fields whose mask bits are set. The caller provides the arrays, with room for one
// node pointer or two doubles for each control point. A field that cannot be given sets its bit in
// bad_mask while the others are still filled.
int ZRV2_conic_g_node::enquire_conic_data(ZRV_conic_data* record) {
  if (record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  record->bad_mask = 0;
  const std::uint32_t mask = record->mask;
  if (mask == 0) return ZRV_CONIC_STATUS_OK;
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  int status = ZRV_CONIC_STATUS_OK;
  if ((mask & ZRV_CONIC_TYPE) != 0) record->type = conic->conic_type();
  if ((mask & ZRV_CONIC_SHAPE) != 0) record->shape = conic->conic_shape();
  if ((mask & ZRV_CONIC_RIGIDITY) != 0) record->rigidity = rigidity;
  if ((mask & ZRV_CONIC_BEZIER_RHO) != 0) record->rho = conic->conic_rho();
  const int n = conic->conic_control_point_count();
  if ((mask & ZRV_CONIC_CP_N) != 0) record->cp_n = n;
  if ((mask & ZRV_CONIC_CP_G_NODES) != 0) {
    // A missing array spoils this field alone; the enquiry goes on with the rest and the status
    // reports bad data at the end.
    if (record->cp_g_nodes == nullptr) {
      record->bad_mask |= ZRV_CONIC_CP_G_NODES;
      status = ZRV_CONIC_STATUS_BAD_DATA;
    } else {
      for (int i = 0; i < n; ++i) {
        ZRV2_g_node* const point = i < control_count_ ? control_points[i] : nullptr;
        // Internal points are hidden from the caller, who gets null in their place, so entry i
        // still belongs to control point i.
        record->cp_g_nodes[i] = point != nullptr && !point->is_internal() ? point : nullptr;
      }
    }
  }
  if ((mask & ZRV_CONIC_CP_VECTORS) != 0) {
    if (record->cp_vectors == nullptr) {
      record->bad_mask |= ZRV_CONIC_CP_VECTORS;
      status = ZRV_CONIC_STATUS_BAD_DATA;
    } else {
      for (int i = 0; i < n; ++i) {
        ZRV2_vector_2d p;
        conic->conic_control_point(p, i, 1);
        record->cp_vectors[2 * i] = p.x;
        record->cp_vectors[2 * i + 1] = p.y;
      }
    }
  }
  // The derived values below exist only when the curve could be computed, and this mask tells
  // which of them do.
  const int valid = conic->valid_data_mask();
  // Bad data already reported is the stronger answer, so not solved replaces an OK status alone.
  auto not_held = [&](std::uint32_t bit) {
    record->bad_mask |= bit;
    if (status == ZRV_CONIC_STATUS_OK) status = ZRV_CONIC_STATUS_NOT_SOLVED;
  };
  if ((mask & ZRV_CONIC_AXIS_DIRECTION) != 0) {
    ZRV2_vector_2d d;
    if ((valid & ZRV_CONIC_AXIS_DIRECTION) != 0) {
      conic->curve_direction(d, 1);
    } else {
      // A definite unit direction is written even when none is known; the bit in bad_mask tells
      // the caller not to use it.
      ZRV2_vector_2d::set(d, 1.0, 0.0);
      not_held(ZRV_CONIC_AXIS_DIRECTION);
    }
    record->axis_direction[0] = d.x;
    record->axis_direction[1] = d.y;
  }
  if ((mask & ZRV_CONIC_ECCENTRICITY) != 0) {
    if ((valid & ZRV_CONIC_ECCENTRICITY) != 0) {
      record->eccentricity = conic->conic_value_1();
    } else {
      // A real eccentricity is never negative, so -1 cannot be mistaken for one.
      record->eccentricity = -1.0;
      not_held(ZRV_CONIC_ECCENTRICITY);
    }
  }
  if ((mask & ZRV_CONIC_NEAR_VERTEX) != 0) {
    ZRV2_vector_2d p;
    if ((valid & ZRV_CONIC_NEAR_VERTEX) != 0) conic->conic_point_1(p);
    else not_held(ZRV_CONIC_NEAR_VERTEX);
    record->near_vertex[0] = p.x;
    record->near_vertex[1] = p.y;
  }
  if ((mask & ZRV_CONIC_NEAR_FOCUS) != 0) {
    ZRV2_vector_2d p;
    if ((valid & ZRV_CONIC_NEAR_FOCUS) != 0) conic->conic_point_2(p);
    else not_held(ZRV_CONIC_NEAR_FOCUS);
    record->near_focus[0] = p.x;
    record->near_focus[1] = p.y;
  }
  return status;
}

// Does nothing for a null matrix or a conic without geometry. The curve is rebuilt after the move,
// as its derived data would otherwise belong to the old place.
void ZRV2_conic_g_node::transform_conic(const double* matrix) {
  ZRV2_conic* const conic = conic_geometry();
  if (matrix == nullptr || conic == nullptr) return;
  const ZRV2_transform_2d transform(matrix, zrv2_numeric::kRelativeTolerance, nullptr, nullptr, nullptr);
  conic->transform_conic(transform);
  conic->rebuild_conic();
}

std::uint32_t ZRV2_conic_g_node::rho_update_mask() {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  switch (g->conic_type()) {
    case ZRV_CONIC_TYPE_BEZIER:
    case ZRV_CONIC_TYPE_FIXED_RHO_BEZIER:
      return ZRV_CONIC_BEZIER_RHO;
    case ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER:
      // A fixed shape still has a rho to report, except for the parabola, where the shape
      // determines it.
      return g->conic_shape() != ZRV_CONIC_SHAPE_PARABOLA ? ZRV_CONIC_BEZIER_RHO : 0;
    default:
      return 0;
  }
}

// With whole_data 0 this reports a change of rho alone, otherwise the data named by conic_mask.
// Returns 1 when the application was called and 0 when there was nothing to report.
int ZRV2_conic_g_node::notify_conic_update(int whole_data) {
  const bool fixed = is_fixed_public(this);
  const bool rigid = rigidity == ZRV_CONIC_RIGIDITY_RIGID;
  if (whole_data == 0) {
    // The rho of a fixed or rigid conic does not change in a solve, so there is nothing to send.
    if (fixed || rigid) return 0;
  } else if (!fixed && !rigid) {
    // A conic that is neither fixed nor rigid is reported whole only if it is flexible and belongs
    // to a set or has an attached node.
    if (rigidity != ZRV_CONIC_RIGIDITY_FLEXIBLE) return 0;
    const bool attached = attached_node(0) != nullptr;
    if (containing_set(1) == nullptr && !attached) return 0;
  }
  if (is_internal() || rigidity == ZRV_CONIC_RIGIDITY_SCALABLE) return 0;
  // During evaluation kinds 7 and 8 the application is not told.
  if (ZRV2_idimension_system* const system = dimension_system())
    if (system->evaluation_kind == 7 || system->evaluation_kind == 8) return 0;
  const std::uint32_t mask = whole_data != 0 ? conic_mask : rho_update_mask();
  if (mask == 0) return 0;
  ZRV_conic_update(application_pointer(), static_cast<int>(mask), context);
  return 1;
}

// The second argument plays no part; the call goes to the form with one argument.
int ZRV2_conic_g_node::notify_conic_update(int report, int /*current*/) { return notify_conic_update(report); }

// ---- Keeping the geometry in step with its nodes ----

void ZRV2_conic_g_node::update_from_control_points() {
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr) return;
  // While a rho variable exists it leads, and the geometry's own rho is overwritten.
  // propagate_transform therefore saves rho before it calls this method.
  if (rho_variable != nullptr) conic->set_conic_rho(zrv2_variable_value(rho_variable));
  ZRV2_g_node* const set = is_non_rigid_set() == 0 ? containing_set(0) : nullptr;
  // Only a set of another kind than the plain one counts here. Inside it the conic must follow the
  // members of that set, such as a clone of a control point, and not the point outside.
  ZRV2_g_node* const flexible_set = set != nullptr && set->kind() != kGKindSet ? set : nullptr;
  // The node array and the geometry may hold different counts, so the smaller one limits the loop.
  const int n = std::min(control_count_, conic->conic_control_point_count());
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* point = control_points[i];
    if (point == nullptr) continue;
    point = node_in_set(point, flexible_set);
    conic->set_conic_control_point(i, point_of(point, 1));
  }
  // One rebuild after all points are in; rebuilding inside the loop would work on a mix of old and
  // new points.
  conic->rebuild_conic();
}

int ZRV2_conic_g_node::regenerate(int mode, int /*undo*/) {
  // A curve whose shape is rigid, fixed, tied by a fixed offset or led by another member of its
  // group must not be rebuilt here. That still counts as success, so the answer is 1.
  if (rigidity == ZRV_CONIC_RIGIDITY_RIGID || is_fixed_public(this) || zrv2_has_fixed_offset(this) != 0 ||
      group_has_dependent_shape())
    return 1;
  update_from_control_points();
  reload_geometry();
  ZRV2_g_node* const original = get_original();
  // The original has geometry of its own to load again when this node is a clone of it.
  if (original != nullptr && original != this) original->reload_geometry();
  // Comes last, because a help point has to be applied to the new curve.
  if (mode != 0) write_back_help_points(this);
  return 1;
}

void ZRV2_conic_g_node::refresh_after_solve(int whole) {
  // Done whatever the argument, so the curve follows its points even when the rest is skipped.
  update_from_control_points();
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr && system->statistics.solve_state.phase != 0) {
    // The flag resets itself at the end of this block, so the marks do not outlast the visit.
    ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
    visit_with_members(mark);
  }
  if (whole == 0) return;
  // The owner's curve is regenerated before the geometry is loaded again and before the help
  // points are written, since both read the new curve.
  regenerate_if_changed();
  reload_geometry();
  ZRV2_g_node* const original = get_original();
  if (original != nullptr && original != this) original->reload_geometry();
  write_back_help_points(this);
}

// Looks for a reason to regenerate in four steps: a control point with a transform that is not the
// identity, a rho variable away from the snapshot, a control point moved since the snapshot, and a
// changed rho. The first one found regenerates the owner once and ends the method.
void ZRV2_conic_g_node::regenerate_if_changed() {
  ZRV2_geometry* const own = geometry_object();
  if (own == nullptr) return;
  auto regenerate_owner = [own]() { own->regenerate(0); };
  const double angular = angular_resolution(context);
  const double linear = linear_resolution(context);
  for (int i = 0; i < control_count_; ++i) {
    ZRV2_g_node* const point = control_points[i];
    ZRV2_geometry* const g = point != nullptr ? point->geometry_object() : nullptr;
    if (g == nullptr) continue;
    ZRV2_transform_2d t;
    g->current_transform(t);
    if (!t.is_identity(angular, linear)) return regenerate_owner();
  }
  ZRV2_conic* const conic = conic_geometry();
  // The variable is compared with the first snapshot of this node's own geometry; the original's
  // values are compared separately below.
  if (rho_variable != nullptr && conic != nullptr &&
      std::fabs(zrv2_variable_value(rho_variable) - conic->snapshot_record(0).rho) > zrv2_numeric::kRelativeTolerance)
    return regenerate_owner();
  ZRV2_g_node* const original_node = get_original();
  ZRV2_conic* const original =
      original_node != nullptr
          ? zrv2_as_conic_node(original_node) != nullptr ? zrv2_as_conic_node(original_node)->conic_geometry() : nullptr
          : nullptr;
  if (original == nullptr) return;
  // The composite compute phases compare with the second snapshot, unless a re-evaluation makes them
  // act as plain phases.
  const int phase = original->phase();
  const bool plain = zrv2_reevaluation(original->solve_state) != 0;
  // Phases 4, 5 and 8 select snapshot 1 and all others snapshot 0. In a re-evaluation phase 5 also
  // uses snapshot 0.
  const int which = (phase == 4 || phase == 5 || phase == 8) && !plain ? 1 : 0;
  const ZRV2_conic::snapshot& snap = original->snapshot_record(which);
  const double size = zrv2_size_tolerance(original->solve_state);
  // The snapshot may have been taken with another number of points, so only the points present in
  // both are compared.
  const int n = std::min(original->conic_control_point_count(), snap.points.count());
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d p;
    original->conic_control_point(p, i, 1);
    ZRV2_vector_2d d;
    ZRV2_vector_2d::set(d, p.x - snap.points[i].x, p.y - snap.points[i].y);
    // A move smaller than the size tolerance counts as none, which spares the regeneration after a
    // solve that changed nothing.
    if (ZRV2_vector_2d::length(d) >= size) return regenerate_owner();
  }
  if (std::fabs(original->conic_rho() - snap.rho) > zrv2_numeric::kRelativeTolerance) regenerate_owner();
}

void ZRV2_conic_g_node::query_scaling_centre() {
  ZRV2_g_node* centre = nullptr;
  scaling_centre_answer = zrv2_dispatch_scaling_centre(geometry_object(), &centre);
  // The node is kept for answer 2 alone; for other answers it is cleared, so that no centre from
  // an earlier query remains.
  scaling_centre_node = scaling_centre_answer == 2 ? centre : nullptr;
}

// Compares the kind of definition and not the place: the positions of the control points are not
// looked at, just their number.
bool ZRV2_conic_g_node::same_definition(ZRV2_conic_g_node* other) {
  if (other == nullptr) return false;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  if (a == nullptr || b == nullptr) return false;
  const int type = a->conic_type();
  if (type != b->conic_type()) return false;
  if (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER && a->conic_shape() != b->conic_shape()) return false;
  // Rho matters only for the type that holds it fixed; for the others it can change in a solve and
  // says nothing about the definition.
  if (type == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER &&
      std::fabs(a->conic_rho() - b->conic_rho()) > angular_resolution(context))
    return false;
  return a->conic_control_point_count() == b->conic_control_point_count();
}

bool ZRV2_conic_g_node::is_free_flexible() { return zrv2_takes_new_shape(this); }

bool ZRV2_conic_g_node::group_has_dependent_shape() { return zrv2_group_has_dependent_shape(this); }

// A curve may be reshaped by the solve when it is not rigid or fixed, has no fixed offset, and no
// other member of its group has a shape that depends on something else.
bool zrv2_takes_new_shape(ZRV2_g_node* curve) {
  return curve != nullptr && curve->is_rigidity_0() == 0 && !is_fixed_public(curve) &&
         zrv2_has_fixed_offset(curve) == 0 && !zrv2_group_has_dependent_shape(curve);
}

bool zrv2_group_has_dependent_shape(ZRV2_g_node* curve) {
  ZRV2_g_node* const original = curve != nullptr ? curve->get_original() : nullptr;
  if (original == nullptr) return false;
  ZRV2_auto_reset_flag mark(curve->context != nullptr ? &curve->context->flag_pool : nullptr);
  // Without a free flag bit visited nodes could not be told apart, and a ring of attached nodes
  // would be walked for ever. The answer is then false.
  if (mark.bit() == 0) return false;
  ZRV2_stack<ZRV2_g_node> work;
  mark.mark(original);
  work.push(original);
  while (ZRV2_g_node* const node = work.pop()) {
    // The curve that asks and its original are left out, since the question is about the others in
    // the group.
    if (node != curve && node != original && node->has_dependent_shape()) return true;
    for (int i = 0;; ++i) {
      ZRV2_g_node* const a = node->attached_node(i);
      if (a == nullptr) break;
      if (mark.is_marked(a)) continue;
      // Marked when pushed and not when popped, so a node reached along two paths enters the stack
      // once.
      mark.mark(a);
      work.push(a);
    }
  }
  return false;
}

// ---- Graph node slots ----

void ZRV2_conic_g_node::detach_control_points(ZRV2_g_node* except) {
  for (int i = 0; i < control_count_; ++i) {
    ZRV2_g_node* const point = control_points[i];
    // The set-up's own points were never attached (and may be gone with the lists).
    if (point == nullptr || (i < 32 && (made_points_ & (1u << i)) != 0)) continue;
    remove_attached_node(point);
    // The excepted node loses its place in this conic's list, but its own list is not touched, as
    // the caller is dealing with that node already.
    if (point != except) point->remove_attached_node(this);
  }
}

void ZRV2_conic_g_node::erase() {
  // A rho variable made for this conic stays in the system's geometry list after the conic forgot
  // it (the working data is released before the lists are dropped); none may keep reading the range
  // of a conic that is gone, so every one that still names this conic is detached from it.
  if (ZRV2_idimension_system* const system = dimension_system())
    system->unknown_list.for_each_deep([this](ZRV2_g_node* g) {
      // The list holds all kinds of nodes, so the cheap test comes before the cast; variables of
      // other conics are left alone.
      if (g == nullptr || g->is_rho_variable() == 0) return;
      if (auto* const rho = dynamic_cast<ZRV2_rho_variable_g_node*>(g); rho != nullptr && rho->conic_node == this)
        rho->conic_node = nullptr;
    });
  rho_variable = nullptr;
  // Detached first, because the loop reads the array that the next call deletes.
  detach_control_points(nullptr);
  free_control_points();
  ZRV2_g_node::erase();
}

void ZRV2_conic_g_node::collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  // Rho joins the group only while no equation holds it; once held, it is not a freedom that the
  // conic depends on.
  if (rho_variable != nullptr && rho_equation == nullptr && !mark.is_marked(rho_variable)) {
    mark.mark(rho_variable);
    stack.push(rho_variable);
  }
  for (int i = 0; i < control_count_; ++i) {
    ZRV2_g_node* const point = control_points[i];
    if (point == nullptr || mark.is_marked(point)) continue;
    mark.mark(point);
    stack.push(point);
  }
  // With exactly three control points, the points and rho are the whole group, so the base class
  // adds nothing.
  if (control_point_total() != 3) ZRV2_g_node::collect_dependence_group(stack, mark);
}

void ZRV2_conic_g_node::release_working_data() {
  rho_variable = nullptr;
  rho_equation = nullptr;
  // The set-up's own control point nodes go with the system's lists; forget them unread.
  for (int i = 0; i < control_count_ && i < 32; ++i)
    if ((made_points_ & (1u << i)) != 0) control_points[i] = nullptr;
  // Cleared after the loop that needs the bits; a bit that stayed set would make
  // detach_control_points skip a point put in that slot later.
  made_points_ = 0;
  ZRV2_g_node::release_working_data();
}

void ZRV2_conic_g_node::detach_node(ZRV2_g_node* node) {
  remove_attached_node(node);
  bool is_control_point = false;
  for (int i = 0; i < control_count_; ++i)
    if (node != nullptr && control_points[i] == node) is_control_point = true;
  if (!is_control_point) return;
  // A conic cannot go on without one of its control points, so losing one erases the conic. The
  // node being detached is passed as the exception, so its own list is not changed by this call.
  detach_control_points(node);
  erase();
}

int ZRV2_conic_g_node::check_dependence_group(int* out, int arg) {
  const int bits = ZRV2_g_node::check_dependence_group(out, arg);
  // When the group holds a variable the conic decides for itself: the answer is the own-test value
  // plus the under-defined bit of the base's result, and the other bits are dropped.
  if ((bits & zrv2_underdef::kGroupVariable) != 0)
    return zrv2_underdef::kOwnTestDecided + (bits & zrv2_underdef::kGroupUnderDefined);
  return bits;
}

void ZRV2_conic_g_node::mark_tangent_partners(ZRV2_flag& flag, int group) {
  // With `group`, each control point's whole identity group, as the spline's marking does.
  for (int i = 0; i < control_count_; ++i) {
    if (control_points[i] == nullptr) continue;
    if (group != 0) control_points[i]->mark_identity_group(flag, nullptr, nullptr);
    else if (!flag.is_marked(control_points[i])) flag.mark(control_points[i]);
  }
  // As in collect_dependence_group, a rho held by an equation is left out.
  if (rho_variable != nullptr && rho_equation == nullptr) flag.mark(rho_variable);
  ZRV2_g_node::mark_tangent_partners(flag, group);
}

// Must mirror mark_tangent_partners case by case, with the same group argument, or marks would be
// left behind on some nodes.
void ZRV2_conic_g_node::unmark_tangent_partners(ZRV2_flag& flag, int group) {
  for (int i = 0; i < control_count_; ++i) {
    if (control_points[i] == nullptr) continue;
    if (group != 0) control_points[i]->unmark_identity_group(flag, nullptr);
    else flag.clear_mark(control_points[i]);
  }
  if (rho_variable != nullptr && rho_equation == nullptr) flag.clear_mark(rho_variable);
  ZRV2_g_node::unmark_tangent_partners(flag, group);
}

void ZRV2_conic_g_node::reset_for_evaluation(int argument) {
  notify_conic_update(0);
  // Snapshots are taken by the node that is its own original, and they are the ones
  // regenerate_if_changed compares with later. Clones take none.
  if (get_original() == this)
    if (ZRV2_conic* const conic = conic_geometry()) conic->capture_all_snapshots();
  ZRV2_g_node::reset_for_evaluation(argument);
}

int ZRV2_conic_g_node::apply_transform_records(int with_phase_switch) {
  notify_conic_update(0);
  return ZRV2_g_node::apply_transform_records(with_phase_switch);
}

void ZRV2_conic_g_node::propagate_transform() {
  // The base moves first; what follows depends on whether the curve is led by its points or moves
  // by itself.
  ZRV2_g_node::propagate_transform();
  if (has_dependent_shape()) {
    // A conic that follows its control points takes no move of its own: its curve is rebuilt from
    // where its points ended, keeping the rho its geometry holds (the solve's). A piece of the split
    // moved by its marker after it was solved moves the points, and without this the solver's curve
    // stayed where the piece was solved.
    if (ZRV2_conic* const conic = conic_geometry()) {
      // The update takes rho from the variable when there is one, so the solved value is saved
      // here, put back, and the curve built once more with it.
      const double rho = conic->conic_rho();
      update_from_control_points();
      conic->set_conic_rho(rho);
      conic->rebuild_conic();
    }
    // Applying the transform below as well would move the curve a second time, since its points
    // have already moved.
    return;
  }
  if (ZRV2_conic* const conic = conic_geometry()) {
    ZRV2_transform_2d current;
    conic->current_transform(current);
    conic->transform_conic(current);
  }
}

int ZRV2_conic_g_node::get_geometry_value_1() {
  // The base does its part first, then snapshot 0 of the original is exchanged. Only a conic that
  // follows its points needs this, as its shape is not restored by a transform.
  const int result = ZRV2_g_node::get_geometry_value_1();
  if (has_dependent_shape())
    if (ZRV2_conic_g_node* const original = zrv2_as_conic_node(get_original()))
      if (ZRV2_conic* const conic = original->conic_geometry()) conic->exchange_snapshot(0);
  return result;
}

int ZRV2_conic_g_node::get_geometry_value_2() {
  // The counterpart for snapshot 1.
  const int result = ZRV2_g_node::get_geometry_value_2();
  if (has_dependent_shape())
    if (ZRV2_conic_g_node* const original = zrv2_as_conic_node(get_original()))
      if (ZRV2_conic* const conic = original->conic_geometry()) conic->exchange_snapshot(1);
  return result;
}

int ZRV2_conic_g_node::is_rigidity_0() { return rigidity == ZRV_CONIC_RIGIDITY_RIGID ? 1 : 0; }
int ZRV2_conic_g_node::is_rigidity_1() { return rigidity == ZRV_CONIC_RIGIDITY_SCALABLE ? 1 : 0; }
int ZRV2_conic_g_node::is_rigidity_3() { return rigidity == ZRV_CONIC_RIGIDITY_FLEXIBLE ? 1 : 0; }

int ZRV2_conic_g_node::control_point_total() {
  ZRV2_geometry* const g = geometry_object();
  return g != nullptr ? g->conic_control_point_count() : 0;
}

void ZRV2_conic_g_node::update_control_points() {
  for (int i = 0; i < control_count_; ++i) {
    ZRV2_g_node* const point = control_points[i];
    if (point == nullptr) continue;
    ZRV2_g_node* const original = point->get_original();
    // Slots are turned back to the original nodes. An internal original leaves the slot null, as
    // does a point that has no original.
    control_points[i] = original != nullptr && original->is_internal() ? nullptr : original;
  }
}

int ZRV2_conic_g_node::has_under_defined_control_point() {
  for (int i = 0; i < control_count_; ++i)
    if (control_points[i] != nullptr && control_points[i]->status == UNDER_DEF) return 1;
  return 0;
}

int ZRV2_conic_g_node::get_child_index(ZRV2_g_node* /*child*/, int* /*index*/) { return 0; }

// Every slot that names the old node is changed, since one point may serve twice. Attachments are
// not touched, so the caller has to see to them.
void ZRV2_conic_g_node::replace_control_point(ZRV2_g_node* old_node, ZRV2_g_node* new_node) {
  for (int i = 0; i < control_count_; ++i)
    if (control_points[i] == old_node) control_points[i] = new_node;
}

// ---- Interface operations ----

ZRV2_conic_g_node* zrv2_as_conic_node(ZRV2_g_node* node) {
  // The cast relies on as_conic_g_node giving null for a node of another kind, which is passed on
  // as null.
  return node != nullptr ? static_cast<ZRV2_conic_g_node*>(node->as_conic_g_node()) : nullptr;
}

// Null arguments are reported before the kind of node is tested, so a null node gives bad data and
// not the answer for another kind of curve.
int zrv2_enquire_conic(ZRV2_g_node* node, ZRV_conic_data* record) {
  if (node == nullptr || record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  if (conic == nullptr) return ZRV_CONIC_STATUS_NOT_A_CONIC;
  return conic->enquire_conic_data(record);
}

// The point comes first and then one pair for each derivative, so values needs 2 * (derivatives +
// 1) entries: four derivatives take 10 doubles.
int zrv2_evaluate_conic(ZRV2_g_node* node, double parameter, int derivatives, double* values) {
  if (node == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_conic_g_node* const conic_node = zrv2_as_conic_node(node);
  if (conic_node == nullptr) return ZRV_CONIC_STATUS_NOT_A_CONIC;
  ZRV2_conic* const conic = conic_node->conic_geometry();
  if (conic == nullptr || values == nullptr || derivatives < 0 || std::isnan(parameter))
    return ZRV_CONIC_STATUS_BAD_DATA;
  // Evaluation needs exactly three control points; a conic with any other number is refused.
  if (conic->conic_control_point_count() != 3) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_vector_2d out[3];
  if (!conic->evaluate_into_array(parameter, std::min(derivatives, 2), out)) return ZRV_CONIC_STATUS_BAD_DATA;
  // 64-bit indices: a count near the int limit must not overflow the offsets.
  for (long long k = 0; k <= derivatives; ++k) {
    // The curve is evaluated up to the second derivative, and higher entries are filled with 0 so
    // that nothing in the caller's array stays unset. With four derivatives, the last four doubles
    // are 0.
    values[2 * k] = k <= 2 ? out[k].x : 0.0;
    values[2 * k + 1] = k <= 2 ? out[k].y : 0.0;
  }
  return ZRV_CONIC_STATUS_OK;
}

int zrv2_transform_conic(ZRV2_g_node* node, const double* matrix) {
  if (node == nullptr || matrix == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  if (conic == nullptr) return ZRV_CONIC_STATUS_NOT_A_CONIC;
  conic->transform_conic(matrix);
  return ZRV_CONIC_STATUS_OK;
}

// Writes the names of the set bits joined by a bar, lowest bit first: a mask of 5 gives
// ZRV_CONIC_TYPE|ZRV_CONIC_RIGIDITY. Bits above the eleventh are ignored, and a mask of 0 gives an
// empty text.
void zrv2_write_conic_mask(std::string& buffer, std::uint32_t mask) {
  static constexpr const char* kNames[11] = {
      "ZRV_CONIC_TYPE",         "ZRV_CONIC_SHAPE",       "ZRV_CONIC_RIGIDITY",   "ZRV_CONIC_BEZIER_RHO",
      "ZRV_CONIC_CP_N",         "ZRV_CONIC_CP_G_NODES",  "ZRV_CONIC_CP_VECTORS", "ZRV_CONIC_AXIS_DIRECTION",
      "ZRV_CONIC_ECCENTRICITY", "ZRV_CONIC_NEAR_VERTEX", "ZRV_CONIC_NEAR_FOCUS"};
  buffer.clear();
  std::size_t count = 0;
  bool first = true;
  for (int bit = 0; bit < 11; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    const std::string name = kNames[bit];
    if (!first) {
      buffer += '|';
      count += 1;
      // The count is the length of the current line. A name that would bring it to 80 or more goes
      // to the next line; the bar stays at the end of the old one, and the count restarts at 1 for
      // the leading blank.
      if (count + name.size() >= 80) {
        buffer += "\n ";
        count = 1;
      }
    }
    buffer += name;
    count += name.size();
    first = false;
  }
}

// True when no required bit is missing: 6 is contained in 7 but not in 5, where bit 2 is missing
// from the mask. An empty requirement is met by every mask.
bool zrv2_mask_contains(std::uint32_t required, std::uint32_t mask) { return (required & ~mask) == 0; }
