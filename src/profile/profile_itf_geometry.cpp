// Geometry value enquiries of the profile entry interface. Each reads the node's current geometry
// after replacing the node by its special node in its system and then by its copy in the active
// duplicate copy set of that system, when there is one.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/curves/end_extension.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"
#include "profile/profile_itf_impl.h"
#include "profile/profile_itf_support.h"
#include "zrv/zrv_enums.h"

namespace {

// A rotation column this far from unit length is normalised before it is handed out.
constexpr double kUnitSlack = 1e-10;

// A null out is skipped here, so callers can hand over optional output pointers without testing
// them first.
void write_pair(double* out, double x, double y) {
  if (out == nullptr) return;
  out[0] = x;
  out[1] = y;
}

// The vector goes through ZRV2_direction_2d before it is written, so the pair handed out is the
// direction's x and y and not the raw components of v.
void write_unit(double* out, const ZRV2_vector_2d& v) {
  ZRV2_direction_2d d;
  ZRV2_direction_2d::from_vector(d, v, 0);
  write_pair(out, d.x, d.y);
}

}  // namespace

// Picks the node whose geometry answers an enquiry, in two steps: first the special node in the
// owning system, then that node's copy in the active builder. The manager is dereferenced without
// a test, so it must be valid whenever node is not null. The result can differ from the argument,
// so it suits reading values and should not be taken as the caller's own node.
ZRV2_g_node* zrv2_profile_enquiry_node(ZRV2_manager* manager, ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  // A node that belongs to no dimension system is looked up in the root system instead.
  ZRV2_idimension_system* const system = node->dimension_system() != nullptr ? node->dimension_system()
                                                                             : manager->root_system;
  if (system == nullptr) return node;
  ZRV2_g_node* const special = system->special_g_node_for(node);
  // Both a missing ds_system and a system with no active builder end up as a null builder, and in
  // either case the special node is the answer.
  ZRV2_ds_builder* const builder = manager->ds_system != nullptr ? manager->ds_system->active_builder(system) : nullptr;
  if (builder == nullptr) return special;
  // With a duplicate graph the copy answers; a node without a copy of its own is read itself.
  ZRV2_g_node* const copy = builder->find_copy(special);
  // Getting the argument back from find_copy counts as having no copy. The fallback is then the
  // node passed in, not its special node: if special is S for node N and find_copy(S) returns S,
  // the result is N; if it returns C, the result is C.
  return copy != special ? copy : node;
}

namespace {

// Null has two causes here, no node or a node without geometry. Callers treat them alike, so one
// test on the result covers both.
ZRV2_geometry* enquiry_geometry(ZRV2_manager* manager, ZRV2_g_node* node) {
  ZRV2_g_node* const g = zrv2_profile_enquiry_node(manager, node);
  return g != nullptr ? g->geometry_object() : nullptr;
}

}  // namespace

// Only the special node step is applied here: a node without a system is used as it stands, with
// no fallback to the root system and no search for a duplicate copy. The bracket is made before
// the null tests, as in the other methods, so early returns also happen inside it.
double ZRV2_profile_itf_impl::help_parameter_on(ZRV2_g_node* node, ZRV2_d_node* dimension) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || dimension == nullptr) return 0.0;
  ZRV2_idimension_system* const system = node->dimension_system();
  ZRV2_g_node* const g = system != nullptr ? system->special_g_node_for(node) : node;
  return zrv2_d_node_help_point_at(dimension, g);
}

// Reads the geometry of the node as given, without going through enquiry_geometry. Null is
// returned for a null node, an internal kind and a node without geometry alike.
void* ZRV2_profile_itf_impl::profile_handle(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return nullptr;
  ZRV2_geometry* const geometry = node->geometry_object();
  return geometry != nullptr ? geometry->profile_handle() : nullptr;
}

// One extension at either end is enough for 1. The node's own geometry is asked, not that of its
// special node or copy.
int ZRV2_profile_itf_impl::has_end_extension(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  ZRV2_geometry* const geometry = node->geometry_object();
  if (geometry == nullptr) return 0;
  return geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr ? 1 : 0;
}

// A result of 1 means a record exists at that end; on 0 none of the outputs has been touched. Each
// output pointer may be null when the caller does not want that value.
int ZRV2_profile_itf_impl::end_extension_types(int* type, int* end_type, int* start_type, ZRV2_g_node* node, int end) {
  ZRV2_profile_bracket bracket(manager);
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  ZRV2_geometry* const geometry = node->geometry_object();
  if (geometry == nullptr) return 0;
  // Zero selects the minimum end; every other value of end selects the maximum end.
  ZRV2_end_extension* const record = end == 0 ? geometry->min_end_extension() : geometry->max_end_extension();
  if (record == nullptr) return 0;
  if (type != nullptr) *type = record->type();
  if (end_type != nullptr) *end_type = record->end_type();
  if (start_type != nullptr) *start_type = record->start_type();
  return 1;
}

// Nothing is returned to tell whether a record was found, so a caller that needs to know must
// preset limit and enabled or ask has_end_extension first.
void ZRV2_profile_itf_impl::end_extension_limit(double* limit, int* enabled, ZRV2_g_node* node, int end) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr) return;
  ZRV2_end_extension* const record = end == 0 ? geometry->min_end_extension() : geometry->max_end_extension();
  // Without a record (a caller's error) nothing is written.
  if (record == nullptr) return;
  if (limit != nullptr) *limit = record->end_parameter();
  if (enabled != nullptr) *enabled = record->is_enabled() ? 1 : 0;
}

// The two unnamed integers are ignored and the flag is fixed at 1. No bracket is opened here
// because evaluate_curve_as opens its own.
int ZRV2_profile_itf_impl::evaluate_curve(ZRV2_g_node* node, double parameter, int, int, double* point, double* first,
                                          double* second) {
  if (node == nullptr) return 0;
  evaluate_curve_as(point, first, second, node, parameter, 1);
  return 1;
}

namespace {

using vector_read = ZRV2_vector_2d& (ZRV2_geometry::*)(ZRV2_vector_2d&, int);
using size_read = double (ZRV2_geometry::*)(int);

// A current position of the node's enquiry geometry; nothing is written without one.
void read_point(ZRV2_manager* manager, ZRV2_g_node* node, double* out, vector_read read) {
  // The same trailing 1 is passed to whichever member function the caller chose, so
  // point_position, line_point and the centre reads all go through this one path.
  if (ZRV2_geometry* geometry = enquiry_geometry(manager, node)) {
    ZRV2_vector_2d p;
    (geometry->*read)(p, 1);
    write_pair(out, p.x, p.y);
  }
}

// A current unit direction of the node's enquiry geometry; (1, 0) without one.
void read_direction(ZRV2_manager* manager, ZRV2_g_node* node, double* out, vector_read read) {
  // Unlike read_point, this writes a value even when there is no geometry, so the caller's buffer
  // is filled on both paths.
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) {
    write_pair(out, 1.0, 0.0);
    return;
  }
  ZRV2_vector_2d d;
  (geometry->*read)(d, 1);
  write_unit(out, d);
}

// A current size of the node's enquiry geometry; 0 without one.
double read_size(ZRV2_manager* manager, ZRV2_g_node* node, size_read read) {
  // A 0 from here can mean that there is no geometry, so it is not proof of a measured zero size.
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  return geometry != nullptr ? (geometry->*read)(1) : 0.0;
}

}  // namespace

void ZRV2_profile_itf_impl::current_point_position(double* point, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_point(manager, node, point, &ZRV2_geometry::point_position);
}

void ZRV2_profile_itf_impl::current_line_point(double* point, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_point(manager, node, point, &ZRV2_geometry::line_point);
}

void ZRV2_profile_itf_impl::current_line_direction(double* direction, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_direction(manager, node, direction, &ZRV2_geometry::line_direction);
}

void ZRV2_profile_itf_impl::current_circle_center(double* point, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_point(manager, node, point, &ZRV2_geometry::circle_center);
}

double ZRV2_profile_itf_impl::current_circle_radius(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return read_size(manager, node, &ZRV2_geometry::circle_radius);
}

void ZRV2_profile_itf_impl::current_ellipse_center(double* point, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_point(manager, node, point, &ZRV2_geometry::ellipse_center);
}

void ZRV2_profile_itf_impl::current_ellipse_direction(double* direction, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  read_direction(manager, node, direction, &ZRV2_geometry::ellipse_direction);
}

double ZRV2_profile_itf_impl::current_ellipse_major_radius(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return read_size(manager, node, &ZRV2_geometry::ellipse_major_radius);
}

double ZRV2_profile_itf_impl::current_ellipse_minor_radius(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return read_size(manager, node, &ZRV2_geometry::ellipse_minor_radius);
}

int ZRV2_profile_itf_impl::current_curve_limits(double* low, double* high, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  // The kind test looks at the node passed in, before it is replaced by its special node or copy.
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return 0;
  // The guard lives until the function returns, so both limit reads below run under it.
  ZRV2_end_extension_guard suspended(geometry);
  double maximum = 0.0;
  double minimum = 0.0;
  // bounded_limits is asked only when limits returns false. Both take the maximum first, the
  // reverse of this method's low, high order, so the arguments must not be swapped when editing.
  const bool bounded = geometry->limits(maximum, minimum) || geometry->bounded_limits(maximum, minimum);
  // The outputs are written even when the result is 0, so a caller must check the result before
  // using them.
  if (low != nullptr) *low = minimum;
  if (high != nullptr) *high = maximum;
  return bounded ? 1 : 0;
}

// Geometry of any kind other than PARAMETRIC gives 0 and leaves value untouched. A null value
// pointer still gets the 1, which allows a pure test of the kind.
int ZRV2_profile_itf_impl::parameter_tolerance(ZRV2_g_node* node, double* value) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr || geometry->kind() != PARAMETRIC) return 0;
  if (value != nullptr) *value = geometry->parameter_tolerance();
  return 1;
}

// Without geometry the answer is 0, so 0 does not by itself prove that the curve has bounds.
int ZRV2_profile_itf_impl::is_unbounded(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  return geometry != nullptr && !geometry->has_bounds() ? 1 : 0;
}

int ZRV2_profile_itf_impl::has_dependent_shape(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr && node->has_dependent_shape() ? 1 : 0;
}

double ZRV2_profile_itf_impl::current_curve_period(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  return geometry != nullptr ? geometry->period() : 0.0;
}

void ZRV2_profile_itf_impl::current_curve_direction(double* direction, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  // The same (1, 0) fallback as in read_direction, so callers get a unit vector even without
  // geometry.
  if (geometry == nullptr) {
    write_pair(direction, 1.0, 0.0);
    return;
  }
  ZRV2_vector_2d d;
  geometry->curve_direction(d, 1);
  write_unit(direction, d);
}

// Without geometry the three outputs keep what the caller had in them.
void ZRV2_profile_itf_impl::evaluate_curve_as(double* point, double* first, double* second, ZRV2_g_node* node,
                                              double parameter, int flag) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return;
  ZRV2_vector_2d p, d1, d2;
  // Null is passed on for each output the caller left out, so only the requested values are asked
  // for. The matching local is then never used, since write_pair skips the same null pointer.
  geometry->evaluate(parameter, point != nullptr ? &p : nullptr, first != nullptr ? &d1 : nullptr,
                     second != nullptr ? &d2 : nullptr, flag, 2);
  write_pair(point, p.x, p.y);
  write_pair(first, d1.x, d1.y);
  write_pair(second, d2.x, d2.y);
}

void ZRV2_profile_itf_impl::second_derivative_at(double* vector, ZRV2_g_node* node, double parameter) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return;
  ZRV2_vector_2d v;
  geometry->second_derivative_estimate(parameter, v);
  write_pair(vector, v.x, v.y);
}

int ZRV2_profile_itf_impl::current_discontinuity_count(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  return geometry != nullptr ? geometry->discontinuity_count() : 0;
}

// The points buffer must hold six doubles: the position in 0 and 1, the before vector in 2 and 3,
// the after vector in 4 and 5. The index is passed on without a range check here;
// current_discontinuity_count gives the number of entries.
void ZRV2_profile_itf_impl::current_discontinuity_data(double* parameter, double* points, ZRV2_g_node* node, int index,
                                                       int /*flag*/) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return;
  ZRV2_vector_2d p, before, after;
  geometry->discontinuity_data(index, parameter, &p, &before, &after, 1);
  // This test is needed although write_pair accepts null, because points + 2 and points + 4 would
  // no longer be null.
  if (points != nullptr) {
    write_pair(points, p.x, p.y);
    write_pair(points + 2, before.x, before.y);
    write_pair(points + 4, after.x, after.y);
  }
}

void ZRV2_profile_itf_impl::transform_matrix(ZRV2_g_node* node, void** item, int* unbounded, double* matrix) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return;
  ZRV2_geometry* const under = geometry->underlying_geometry();
  // The first pointer is the underlying geometry's owner handle.
  if (item != nullptr) *item = under != nullptr ? under->application_handle() : nullptr;
  // No underlying geometry also gives 0; item tells the cases apart only when the underlying
  // geometry has an owner handle.
  if (unbounded != nullptr) *unbounded = under != nullptr && !under->has_bounds() ? 1 : 0;
  ZRV2_transform_2d t;
  // The transform comes from the geometry itself, while the item and the unbounded flag describe
  // the underlying geometry.
  geometry->current_transform(t);
  t.to_matrix(matrix, context()->angular_resolution, context()->linear_resolution, nullptr, nullptr, nullptr);
}

void ZRV2_profile_itf_impl::copy_transform_matrix(ZRV2_g_node* node, void** item, double* matrix) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  if (geometry == nullptr) return;
  ZRV2_geometry* const under = geometry->underlying_geometry();
  // The second pointer is the underlying geometry's profile handle.
  if (item != nullptr) *item = under != nullptr ? under->profile_handle() : nullptr;
  ZRV2_transform_2d t;
  geometry->current_transform(t);
  t.to_matrix(matrix, context()->angular_resolution, context()->linear_resolution, nullptr, nullptr, nullptr);
}

double ZRV2_profile_itf_impl::current_offset_distance(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = enquiry_geometry(manager, node);
  return geometry != nullptr ? geometry->offset_distance(1) : 0.0;
}

// The node itself is asked, with no replacement by its special node or copy.
ZRV2_g_node* ZRV2_profile_itf_impl::offset_root(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  return node != nullptr ? node->get_offset_root() : nullptr;
}

// The record must have room for twelve doubles. The manager is given the node as passed in, and
// the starting values form an identity matrix with scale 1 and no radius changes.
void ZRV2_profile_itf_impl::enquire_transform(double* record, ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  if (record == nullptr || node == nullptr) return;
  // The record: the 3 x 3 matrix, then the scale and the two radius changes.
  double matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  double change1 = 0.0;
  double change2 = 0.0;
  double scale = 1.0;
  manager->enquire_transform(node, matrix, &change1, &change2, &scale);
  const double n = std::hypot(matrix[0], matrix[1]);
  // The test on n keeps a zero column from causing a division by zero, and a length within the
  // slack leaves the matrix exactly as delivered.
  if (n > 0.0 && std::fabs(n - 1.0) > kUnitSlack) {
    // Both columns are divided by the length of the first, so their relative length and any
    // reflection survive. With columns (0, 2) and (-2, 0), n is 2 and they become (0, 1) and (-1,
    // 0). The remaining elements, among them 6 and 7, are not changed.
    matrix[0] /= n;
    matrix[1] /= n;
    matrix[3] /= n;
    matrix[4] /= n;
  }
  for (int i = 0; i < 9; ++i) record[i] = matrix[i];
  // The scale comes first in the record although the manager call takes it last.
  record[9] = scale;
  record[10] = change1;
  record[11] = change2;
}

void ZRV2_profile_itf_impl::reset_and_repartition() {
  ZRV2_profile_bracket bracket(manager);
  // The reset must stay ahead of the repartition, which works on the state the reset leaves
  // behind.
  manager->reset(0, 0);
  manager->repartition();
}
