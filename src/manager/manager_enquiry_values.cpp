// Manager enquiries over the whole model and about values: node lists, public statuses, values,
// help points and parameters, pattern, copy and offset data, transforms and under-defined freedoms.

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Both status translations below read this one option word, so g_node and d_node statuses follow
// the same application setting.
constexpr int kStatusWord = ZRV2_option_table::STATUS;

// Runs `list` (capacity, advanced arrays...) on every system in list order: each gets the capacity
// left (never below 0) and arrays moved past what the systems before it wrote.
template <class F>
int over_systems(ZRV2_idimension_system_list* systems, int capacity, F list) {
  if (systems == nullptr || systems->head == nullptr) return 0;
  // A negative capacity counts as 0: every system is still asked for its count, but with no room
  // to write.
  capacity = capacity > 0 ? capacity : 0;
  int total = 0;
  ZRV2_node* n = systems->head;
  do {
    // The offset is capped at the capacity, so it never passes the end of the arrays even when the
    // systems report more than fits. With capacity 5 and systems reporting 3, 4 and 2, the offsets
    // are 0, 3 and 5, the room left is 5, 2 and 0, and the result is 9.
    const int written = std::min(total, capacity);
    total += list(static_cast<ZRV2_idimension_system*>(n), capacity - written, written);
    // The walk ends both on a null link and on coming round to the head, so it serves an open list
    // and a circular one.
    n = n->next;
  } while (n != nullptr && n != systems->head);
  return total;
}

// Keeps a null array null, because an output the caller left out must still look left out to every
// system after the first.
template <class T>
T* advanced(T* array, int by) {
  return array != nullptr ? array + by : nullptr;
}

using zrv2_node_reads::geometry_of;

}  // namespace

// ---- Whole-model lists ----

int ZRV2_manager::list_d_nodes(int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables, void** pointers) {
  // The arrays advance by the same offset, so what a later system writes stays lined up across
  // nodes, variables and pointers.
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_d_nodes(left, advanced(nodes, at), advanced(variables, at), advanced(pointers, at));
  });
}

int ZRV2_manager::list_e_nodes(int capacity, ZRV2_e_node** nodes, void** pointers) {
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_e_nodes(left, advanced(nodes, at), advanced(pointers, at));
  });
}

int ZRV2_manager::list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) {
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_g_nodes(left, advanced(nodes, at), advanced(pointers, at));
  });
}

int ZRV2_manager::list_p_nodes(int capacity, ZRV2_p_node** nodes, void** pointers) {
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_p_nodes(left, advanced(nodes, at), advanced(pointers, at));
  });
}

int ZRV2_manager::list_r_nodes(int capacity, ZRV2_r_node** nodes, ZRV2_g_node** variables, void** pointers) {
  // Follows list_d_nodes: one offset for all three arrays, and a result that may be larger than
  // the capacity.
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_r_nodes(left, advanced(nodes, at), advanced(variables, at), advanced(pointers, at));
  });
}

int ZRV2_manager::list_v_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) {
  return over_systems(systems, capacity, [&](ZRV2_idimension_system* s, int left, int at) {
    return s->list_v_nodes(left, advanced(nodes, at), advanced(pointers, at));
  });
}

// ---- Statuses ----

int ZRV2_manager::translate_g_status(int status) const {
  const int version = zrv2_option(context, kStatusWord);
  // A range test, so it relies on the detailed codes being numbered in one run from
  // G_NOT_CONSISTENT_DIMENSIONS to G_NOT_CONSISTENT_UNKNOWN. Under any other setting the status
  // passes through unchanged.
  if (version == ZRV_OP_STATUS_400 && status >= G_NOT_CONSISTENT_DIMENSIONS && status <= G_NOT_CONSISTENT_UNKNOWN)
    return G_NOT_CONSISTENT;
  return status;
}

int ZRV2_manager::translate_d_status(int status) const {
  const int version = zrv2_option(context, kStatusWord);
  // The detailed inconsistency codes are folded for the 400 setting alone; like the g_node case,
  // this needs them to be numbered without foreign codes in between.
  if (version == ZRV_OP_STATUS_400 && status >= D_NOT_CONSISTENT_DIMENSIONS && status <= D_NOT_CONSISTENT_UNKNOWN)
    status = D_NOT_CONSISTENT;
  // This folding also applies to the 410 setting. So under 410 D_NOT_SOLVED becomes D_NOT_CHANGED,
  // while D_NOT_CONSISTENT_DIMENSIONS is returned as it is.
  if ((version == ZRV_OP_STATUS_400 || version == ZRV_OP_STATUS_410) &&
      (status == D_BETWEEN_FIXED || status == D_BETWEEN_SET_MEMBERS || status == D_NOT_SOLVED))
    status = D_NOT_CHANGED;
  return status;
}

// A handle the application still holds after its node was erased answers unknown: the registry
// tells it from a live node without reading the freed node.
int ZRV2_manager::status_d(ZRV2_d_node* node) {
  return node != nullptr && handles.is_live(node) ? translate_d_status(node->public_status) : D_UNKNOWN;
}
int ZRV2_manager::status_e(ZRV2_e_node* node) {
  // An e_node answers in the D_ codes and so takes the dimension translation; an r_node does the
  // same.
  return node != nullptr && handles.is_live(node) ? translate_d_status(node->public_status) : D_UNKNOWN;
}
int ZRV2_manager::status_r(ZRV2_r_node* node) {
  return node != nullptr && handles.is_live(node) ? translate_d_status(node->public_status) : D_UNKNOWN;
}
int ZRV2_manager::status_g(ZRV2_g_node* node) {
  return node != nullptr && handles.is_live(node) ? translate_g_status(node->public_status) : G_UNKNOWN;
}
// Variables are g_nodes, so they share the liveness test, the G_ codes and their translation.
int ZRV2_manager::status_v(ZRV2_g_node* node) { return status_g(node); }
int ZRV2_manager::status_p(ZRV2_p_node* node) {
  // The status comes from a helper instead of a stored field, and is then translated as a G_ code.
  // Only null is tested here, so the caller must pass a node that still exists.
  return node != nullptr ? translate_g_status(zrv2_p_node_public_status(node)) : G_UNKNOWN;
}

// ---- Values ----

double ZRV2_manager::value(ZRV2_g_node* node) {
  if (node == nullptr) return 0.0;
  ZRV2_idimension_system* system = node->dimension_system();
  // A node in a system is valued by that system; one outside any system is read directly. A null
  // node gives 0.0, which a caller can't tell from a true zero.
  return system != nullptr ? system->variable_value(node) : zrv2_variable_value(node);
}

int ZRV2_manager::measured_value(ZRV2_d_node* node, double* out) {
  if (node == nullptr || !handles.is_live(node)) return ZRV_MEASURED_STATUS_CANNOT_MEASURE;
  double value = 0.0;
  const int status = node->curve_length_value(&value);
  // The output is written only for a measured value, so on any other status the caller's variable
  // keeps what it held.
  if (status == ZRV_MEASURED_STATUS_MEASURED && out != nullptr) *out = value;
  return status;
}

// ---- Help points and parameters ----

double ZRV2_manager::help_parameter(ZRV2_g_node* geometry, ZRV2_d_node* dimension) {
  if (geometry == nullptr || dimension == nullptr) return 0.0;
  ZRV2_dimension_data* data = dimension->dimension_data();
  ZRV2_geometry* curve = geometry_of(geometry);
  if (data == nullptr || curve == nullptr) return 0.0;
  // The parameter is first found on the curve and then converted for output with the same data and
  // curve. A result of 0.0 may also mean that one of the inputs was missing.
  return zrv2_profile_parameter_out(data, curve, zrv2_help_parameter_on_value(data, curve));
}

int ZRV2_manager::help_parameters(ZRV2_d_node* dimension, double* out) {
  ZRV2_dimension_data* data = dimension != nullptr ? dimension->dimension_data() : nullptr;
  if (data == nullptr) return 0;
  if (out != nullptr) {
    // The flag picks the end: 1 for the first, 0 for the second.
    double first = zrv2_help_parameter_by_end_value(data, 1);
    double second = zrv2_help_parameter_by_end_value(data, 0);
    // Each end is converted against its own geometry. An end without geometry has nothing to
    // convert against, and its parameter goes out as read.
    if (ZRV2_geometry* g = geometry_of(dimension->first_end)) first = zrv2_profile_parameter_out(data, g, first);
    if (ZRV2_geometry* g = geometry_of(dimension->second_end)) second = zrv2_profile_parameter_out(data, g, second);
    out[0] = first;
    out[1] = second;
  }
  // Returned whether or not the caller asked for the parameters, so a null array can be passed to
  // learn this alone. A dimension without data also gives 0.
  return data->is_single_geometry();
}

void ZRV2_manager::help_point(ZRV2_g_node* geometry, ZRV2_d_node* dimension, double* point) {
  if (geometry == nullptr || dimension == nullptr || point == nullptr) return;
  // The point is both input and output: the caller's coordinates seed the search result, so
  // whatever the call leaves alone comes back unchanged.
  ZRV2_vector_2d found(point[0], point[1]);
  dimension->measurement_point_on(geometry, &found, 0);
  point[0] = found.x;
  point[1] = found.y;
}

// ---- Pattern, copy and offset data ----

double ZRV2_manager::pattern_value(ZRV2_g_node* node) {
  ZRV2_geometry* geometry = geometry_of(node);
  if (geometry == nullptr) return 0.0;
  const int kind = node->kind();
  if (kind != kGKindLinearPattern && kind != kGKindCircularPattern) return 0.0;
  // The sense gives the value its sign: a value of 5 with a sense of -1 is returned as -5.
  return geometry->pattern_value(1) * geometry->pattern_sense();
}

void ZRV2_manager::pattern_2d_value(ZRV2_g_node* node, double* first, double* second) {
  // Both values start at 0.0 and are written for any node, so the caller gets zeros, not stale
  // numbers, when the node is of another kind.
  double a = 0.0, b = 0.0;
  ZRV2_geometry* geometry = geometry_of(node);
  if (geometry != nullptr && node->kind() == kGKindPatt2d) geometry->patt2d_values(a, b, 0);
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
}

int ZRV2_manager::query_copy_transform(ZRV2_g_node* node, double* matrix) {
  // The same code 64 answers a null node and a node outside any system; the matrix is not written
  // in either case.
  if (node == nullptr) return 64;
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->query_copy_transform(node, matrix) : 64;
}

double ZRV2_manager::query_offset_distance(ZRV2_g_node* node, int* side) {
  ZRV2_geometry* geometry = geometry_of(node);
  const double d = geometry != nullptr ? geometry->offset_distance(1) : 0.0;
  // The side changes only when the distance is below the negative tolerance, so zero and tiny
  // negative distances count as right or outside. With a tolerance of 0.001, -0.0005 is right,
  // while -0.5 is left and is returned as 0.5.
  const double bound = -zrv2_relative_tolerance(context);
  if (side != nullptr) {
    // An offset ellipse is described as inside or outside, every other kind as left or right. A
    // null node has distance 0.0 and reports right.
    if (node != nullptr && node->kind() == kGKindOffsetEllipse)
      *side = d < bound ? ZRV_OFFSET_INSIDE : ZRV_OFFSET_OUTSIDE;
    else *side = d < bound ? ZRV_OFFSET_LEFT : ZRV_OFFSET_RIGHT;
  }
  // The sign is reported through the side alone; a caller that passes no side gets only the size.
  return std::fabs(d);
}

// ---- Transforms ----

int ZRV2_manager::enquire_transform(ZRV2_g_node* node, double* matrix, double* change1, double* change2,
                                    double* change3) {
  // The registry is asked before the node is read. A dead handle or a node without a system gives
  // 0, and the output arrays are left alone.
  ZRV2_idimension_system* system = handles.is_live(node) ? node->dimension_system() : nullptr;
  return system != nullptr ? system->enquire_transform(1, node, matrix, change1, change2, change3) : 0;
}

int ZRV2_manager::enquire_transform_from_initial(ZRV2_g_node* node, double* matrix, double* change1, double* change2,
                                                 double* change3) {
  ZRV2_idimension_system* system = handles.is_live(node) ? node->dimension_system() : nullptr;
  return system != nullptr ? system->enquire_transform_from_initial(1, node, matrix, change1, change2, change3) : 0;
}

// ---- Under-defined freedoms ----

int ZRV2_manager::underdefined_dof(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr || !handles.is_live(node)) return ZRV_DOF_UNKNOWN;
  ZRV2_idimension_system* system = node->dimension_system();
  // The record is filled by the system only, so it must not be read after ZRV_DOF_UNKNOWN from one
  // of the early exits.
  return system != nullptr ? system->underdefined_dof(node, record) : ZRV_DOF_UNKNOWN;
}

int ZRV2_manager::underdefined_status(ZRV2_g_node* node) {
  // The value -1 has every bit set and would read as all flags at once, so it is reported as 0,
  // the same as no flags.
  if (node == nullptr || !handles.is_live(node) || node->underdefined_flags == -1) return 0;
  return node->underdefined_flags;
}
