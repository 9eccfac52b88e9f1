// Interface functions of the node enquiries: statuses, values, help points and parameters, pattern,
// copy and offset data, transforms, under-defined freedoms and the version.

#include "foundation/containers/dof_record.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/dimension_system.h"
#include "interface/framed_call.h"
#include "interface/enum_names.h"
#include "interface/journal_writers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv.h"

namespace {

// Fixes the second argument at 0, so that the two-argument name function fits the one-argument
// name_of parameter of status_enquiry.
const char* g_status_long_name(int value) { return zrv2_g_status_name(value, 0); }

// ---- Statuses: call line the node; result line the node, ") :", the status by name.
template <class Node>
int status_enquiry(ZRV_dimension_system* system, const char* name, Node* node, int (ZRV2_manager::*method)(Node*),
                   const char* (*name_of)(int)) {
  // As in the other functions here, a dead handle is answered before a frame exists, so no call
  // record is opened for it.
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).end_line();
  const int result = (frame.manager()->*method)(node);
  // The name is looked up for the journal only; the caller gets the number.
  call.write_pointer(node).result_separator().write_enum(name_of, result).end_line();
  return result;
}

// The matrix argument as the row-major nine doubles it holds.
double* cells(double matrix[3][3]) { return matrix != nullptr ? &matrix[0][0] : nullptr; }

// A null output is simply skipped, so the early answer below can set its int outputs without
// testing each one.
int write_if(int* out, int value) {
  if (out != nullptr) *out = value;
  return value;
}

using zrv2_kinds::is_set_kind;

// The freedom enquiry of the interface (see the header for the rules).
int underdefined_dof_work(ZRV2_manager* manager, ZRV2_g_node* node, int* rotations, int* translations, int* sizes,
                          int* second_size, int* dof_kind, double* point, int* dof_kind2, double* direction) {
  // A handle whose node is gone answers as a null node, without being read.
  if (node == nullptr || !manager->handles.is_live(node)) {
    write_if(sizes, 0);
    write_if(second_size, 0);
    write_if(dof_kind, 0);
    write_if(dof_kind2, 0);
    // Both coordinates are set together behind one null test, as `point` must have room for two
    // doubles.
    if (point != nullptr) point[0] = point[1] = 0.0;
    return ZRV_DOF_UNKNOWN;
  }
  ZRV2_dof_record record;
  // The record has to be set up for the node's kind before the manager works on it, and the kind
  // may only be read now that the node is known to be live.
  record.init_for_kind(node->kind());
  // A set kind needs both second outputs, so leaving out either one refuses the call before the
  // manager is asked and before any output is written. For other kinds a null here does not stop
  // the call.
  if (is_set_kind(node->kind()) && (dof_kind2 == nullptr || direction == nullptr)) return ZRV_DOF_UNKNOWN;
  // The manager works on the record and not on the caller's outputs; only the outcome is returned
  // directly.
  const int outcome = manager->underdefined_dof(node, record);
  // Runs whatever the outcome was. The order of arguments is not that of this function: write_out
  // takes dof_kind2 before the point, while the interface has the point first.
  record.write_out(rotations, translations, sizes, second_size, dof_kind, dof_kind2, point, direction);
  return outcome;
}

// Reads through the pointer, so it belongs on the result line, after the work; the call line
// carries the address instead.
R8K_journal_call& write_int_value(R8K_journal_call& call, const int* value) {
  return value != nullptr ? call.write_int(*value) : call.write_text("NULL");
}

// Same null rule as write_int_value, but the number is journalled under its freedom kind name.
R8K_journal_call& write_kind(R8K_journal_call& call, const int* value) {
  return value != nullptr ? call.write_enum(zrv2_dof_kind_name, *value) : call.write_text("NULL");
}

// A null pointer is passed on with length 0, so no element is read through it; otherwise two
// doubles are read.
R8K_journal_call& write_pair(R8K_journal_call& call, const double* values) {
  return call.write_double_array(values, values != nullptr ? 2 : 0);
}

}  // namespace

// The d, e and r statuses share one name function, while g, v and p use g_status_long_name.
// Passing the wrong one would compile and change only the journal.
int ZRV_status_d(ZRV_dimension_system* system, ZRV2_d_node* node) {
  return status_enquiry(system, "ZRV_status_d", node, &ZRV2_manager::status_d, zrv2_d_status_name);
}
int ZRV_status_e(ZRV_dimension_system* system, ZRV2_e_node* node) {
  return status_enquiry(system, "ZRV_status_e", node, &ZRV2_manager::status_e, zrv2_d_status_name);
}
int ZRV_status_r(ZRV_dimension_system* system, ZRV2_r_node* node) {
  return status_enquiry(system, "ZRV_status_r", node, &ZRV2_manager::status_r, zrv2_d_status_name);
}
int ZRV_status_g(ZRV_dimension_system* system, ZRV2_g_node* node) {
  return status_enquiry(system, "ZRV_status_g", node, &ZRV2_manager::status_g, g_status_long_name);
}
// Same node type as ZRV_status_g, so the member pointer alone decides which status is asked for.
int ZRV_status_v(ZRV_dimension_system* system, ZRV2_g_node* node) {
  return status_enquiry(system, "ZRV_status_v", node, &ZRV2_manager::status_v, g_status_long_name);
}
int ZRV_status_p(ZRV_dimension_system* system, ZRV2_p_node* node) {
  return status_enquiry(system, "ZRV_status_p", node, &ZRV2_manager::status_p, g_status_long_name);
}

double ZRV_value(ZRV_dimension_system* system, ZRV2_g_node* variable) {
  // The answer for a dead handle is 0.0, without a journal line from this function.
  if (!zrv2_is_live_system(system)) return 0.0;
  ZRV2_interface_frame frame(system, "ZRV_value");
  R8K_journal_call& call = frame.call();
  call.write_pointer(variable).end_line();
  const double result = frame.manager()->value(variable);
  call.write_pointer(variable).result_separator().write_double(result).end_line();
  return result;
}

int ZRV_measured_value(ZRV_dimension_system* system, ZRV2_d_node* node, double* value) {
  // A dead handle is answered with a status of its own kind, not a bare 0, and `value` is left
  // untouched.
  if (!zrv2_is_live_system(system)) return ZRV_MEASURED_STATUS_CANNOT_MEASURE;
  ZRV2_interface_frame frame(system, "ZRV_measured_value");
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).write_pointer(value).end_line();
  const int result = frame.manager()->measured_value(node, value);
  call.write_pointer(node);
  // The number is only read back when the status says it was measured. For any other status
  // nothing shows that the output was set, so its address is journalled instead.
  if (result == ZRV_MEASURED_STATUS_MEASURED) call.write_double_ref(value);
  else call.write_pointer(value);
  call.result_separator().write_enum(zrv2_measured_status_name, result).end_line();
  return result;
}

double ZRV_help_parameter(ZRV_dimension_system* system, ZRV2_g_node* geometry, ZRV2_d_node* dimension) {
  if (!zrv2_is_live_system(system)) return 0.0;
  ZRV2_interface_frame frame(system, "ZRV_help_parameter");
  R8K_journal_call& call = frame.call();
  call.write_pointer(geometry).write_pointer(dimension).end_line();
  // Geometry first, then dimension, on both journal lines and in the manager call; the two have
  // different types, so a swap does not compile.
  const double result = frame.manager()->help_parameter(geometry, dimension);
  call.write_pointer(geometry).write_pointer(dimension).result_separator().write_double(result).end_line();
  return result;
}

int ZRV_help_parameters(ZRV_dimension_system* system, ZRV2_d_node* dimension, double params[2]) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, "ZRV_help_parameters");
  R8K_journal_call& call = frame.call();
  call.write_pointer(dimension).write_pointer(params).end_line();
  const int result = frame.manager()->help_parameters(dimension, params);
  call.write_pointer(dimension);
  // A null `params` gives an empty array on the line. The result is journalled as a truth value
  // but returned to the caller as the int it is.
  write_pair(call, params).result_separator().write_bool(result).end_line();
  return result;
}

void ZRV_help_point(ZRV_dimension_system* system, ZRV2_g_node* geometry, ZRV2_d_node* dimension, double point[2]) {
  if (!zrv2_is_live_system(system)) return;
  ZRV2_interface_frame frame(system, "ZRV_help_point");
  R8K_journal_call& call = frame.call();
  call.write_pointer(geometry).write_pointer(dimension).write_pointer(point).end_line();
  frame.manager()->help_point(geometry, dimension, point);
  // There is no return value, so the line ends after the outputs without a result separator;
  // ZRV_pattern_2d_value and ZRV_get_version do the same.
  call.write_pointer(geometry).write_pointer(dimension).write_point(point).end_line();
}

double ZRV_pattern_value(ZRV_dimension_system* system, ZRV2_g_node* pattern) {
  if (!zrv2_is_live_system(system)) return 0.0;
  ZRV2_interface_frame frame(system, "ZRV_pattern_value");
  R8K_journal_call& call = frame.call();
  call.write_pointer(pattern).end_line();
  const double result = frame.manager()->pattern_value(pattern);
  call.write_pointer(pattern).result_separator().write_double(result).end_line();
  return result;
}

void ZRV_pattern_2d_value(ZRV_dimension_system* system, ZRV2_g_node* pattern, double* value1, double* value2) {
  if (!zrv2_is_live_system(system)) return;
  ZRV2_interface_frame frame(system, "ZRV_pattern_2d_value");
  R8K_journal_call& call = frame.call();
  call.write_pointer(pattern).write_pointer(value1).write_pointer(value2).end_line();
  frame.manager()->pattern_2d_value(pattern, value1, value2);
  // The outputs are journalled by value now that the manager has run, where the call line could
  // only give their addresses.
  call.write_pointer(pattern).write_double_ref(value1).write_double_ref(value2).end_line();
}

int ZRV_query_copy_transform(ZRV_dimension_system* system, ZRV2_g_node* copy, double matrix[3][3]) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, "ZRV_query_copy_transform");
  R8K_journal_call& call = frame.call();
  call.write_pointer(copy).write_pointer(matrix).end_line();
  // The manager takes the matrix as nine doubles in a row: matrix[r][c] is element 3 * r + c, so
  // matrix[1][2] is element 5. A null matrix stays null through cells().
  const int result = frame.manager()->query_copy_transform(copy, cells(matrix));
  call.write_pointer(copy).write_transform(cells(matrix)).result_separator().write_int(result).end_line();
  return result;
}

double ZRV_query_offset_distance(ZRV_dimension_system* system, ZRV2_g_node* offset, int* side) {
  if (!zrv2_is_live_system(system)) return 0.0;
  ZRV2_interface_frame frame(system, "ZRV_query_offset_distance");
  R8K_journal_call& call = frame.call();
  call.write_pointer(offset).write_pointer(side).end_line();
  const double result = frame.manager()->query_offset_distance(offset, side);
  // The side is journalled by address on both lines, so its value has to be looked at in the
  // caller; the journal shows only the distance.
  call.write_pointer(offset).write_pointer(side).result_separator().write_double(result).end_line();
  return result;
}

namespace {

using transform_method = int (ZRV2_manager::*)(ZRV2_g_node*, double*, double*, double*, double*);

// Common body of the two transform enquiries, which differ only in the journal name and the
// manager method.
int transform_enquiry(ZRV_dimension_system* system, const char* name, ZRV2_g_node* node, double matrix[3][3],
                      double* change1, double* change2, double* change3, transform_method method) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).write_pointer(matrix).write_pointer(change1).write_pointer(change2).write_pointer(change3);
  call.end_line();
  // All four outputs go straight to the manager, the matrix flattened to nine doubles first.
  const int result = (frame.manager()->*method)(node, cells(matrix), change1, change2, change3);
  call.write_pointer(node).write_transform(cells(matrix));
  // The three changes are read back after the call, in parameter order, following the matrix.
  call.write_double_ref(change1).write_double_ref(change2).write_double_ref(change3);
  call.result_separator().write_int(result).end_line();
  return result;
}

}  // namespace

int ZRV_enquire_transform(ZRV_dimension_system* system, ZRV2_g_node* node, double matrix[3][3], double* change1,
                          double* change2, double* change3) {
  return transform_enquiry(system, "ZRV_enquire_transform", node, matrix, change1, change2, change3,
                           &ZRV2_manager::enquire_transform);
}

// Has the same signature as ZRV_enquire_transform, so the name and the method must be changed
// together; the compiler would accept one without the other.
int ZRV_enquire_transform_from_initial(ZRV_dimension_system* system, ZRV2_g_node* node, double matrix[3][3],
                                       double* change1, double* change2, double* change3) {
  return transform_enquiry(system, "ZRV_enquire_transform_from_initial", node, matrix, change1, change2, change3,
                           &ZRV2_manager::enquire_transform_from_initial);
}

int ZRV_underdefined_status(ZRV_dimension_system* system, ZRV2_g_node* node) {
  if (!zrv2_is_live_system(system)) return 0;
  ZRV2_interface_frame frame(system, "ZRV_underdefined_status");
  R8K_journal_call& call = frame.call();
  call.write_pointer(node).end_line();
  const int result = frame.manager()->underdefined_status(node);
  // Written as a plain number, unlike the node statuses above, which are journalled by name.
  call.write_pointer(node).result_separator().write_int(result).end_line();
  return result;
}

int ZRV_underdefined_dof(ZRV_dimension_system* system, ZRV2_g_node* node, int* rotations, int* translations, int* sizes,
                         int* second_size, int* dof_kind, double point[2], int* dof_kind2, double direction[2]) {
  // A dead handle gives the same outcome as a null or dead node, but here none of the outputs is
  // written.
  if (!zrv2_is_live_system(system)) return ZRV_DOF_UNKNOWN;
  ZRV2_interface_frame frame(system, "ZRV_underdefined_dof");
  R8K_journal_call& call = frame.call();
  // The nine addresses follow the parameter order, with the point before dof_kind2; the result
  // line below keeps the same order, so the two lines can be matched entry by entry.
  call.write_pointer(node).write_pointer(rotations).write_pointer(translations).write_pointer(sizes);
  call.write_pointer(second_size).write_pointer(dof_kind).write_pointer(point).write_pointer(dof_kind2);
  call.write_pointer(direction).end_line();
  const int result = underdefined_dof_work(frame.manager(), node, rotations, translations, sizes, second_size, dof_kind,
                                           point, dof_kind2, direction);
  call.write_pointer(node);
  // From here the outputs are read back through the caller's pointers, so these lines must stay
  // after underdefined_dof_work.
  write_int_value(call, rotations);
  write_int_value(call, translations);
  write_int_value(call, sizes);
  write_int_value(call, second_size);
  write_kind(call, dof_kind);
  write_pair(call, point);
  write_kind(call, dof_kind2);
  write_pair(call, direction);
  call.result_separator().write_enum(zrv2_dof_outcome_name, result).end_line();
  return result;
}

void ZRV_get_version(ZRV_dimension_system* system, ZRV_kit_version* version) {
  // Held in the journal's own version type. The interface type is a separate struct, so the values
  // are copied field by field in both directions. Both paths below use this one constant, so a
  // live and a dead handle report the same version.
  constexpr R8K_kit_version kVersion{65, 0, 0};
  if (!zrv2_is_live_system(system)) {
    // The version needs no manager; only the journal lines need the handle.
    if (version != nullptr) *version = ZRV_kit_version{kVersion.major, kVersion.minor, kVersion.patch};
    return;
  }
  ZRV2_interface_frame frame(system, "ZRV_get_version");
  R8K_journal_call& call = frame.call();
  call.write_pointer(version).end_line();
  if (version != nullptr) *version = ZRV_kit_version{kVersion.major, kVersion.minor, kVersion.patch};
  // Converted back for the journal writer from what the caller actually received. For a null
  // `version` the constant only fills the local, because the next statement then passes null and
  // not its address.
  const R8K_kit_version written =
      version != nullptr ? R8K_kit_version{version->major, version->minor, version->patch} : kVersion;
  call.write_version_ref(version != nullptr ? &written : nullptr).end_line();
}
