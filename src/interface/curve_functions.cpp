// Interface functions of the spline and conic data exchange and the end-extension update. Each runs
// in the interface frame and forwards to one manager method; records pass through unchanged. Spline
// record calls keep the record under a mask guard until their result line has been written.

#include <climits>

#include "interface/dimension_system.h"
#include "interface/framed_call.h"
#include "interface/enum_names.h"
#include "interface/enum_names_text.h"
#include "interface/journal_writers.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "splines/spline_data_mask_guard.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"

namespace {

// Lets the application add, read, change, transform and evaluate splines and conics, and update
// the extensions of a curve. Each call first checks that the system is live, then opens an
// interface frame, journals its arguments, calls the manager and journals the outcome. The
// liveness check has to come first because the frame reads the manager and context straight from
// the system. Conic records are turned into a neutral view here before they are journalled, while
// spline records go through a writer that can add facts about the node. The view borrows the
// caller's control point array, so it must not outlive the record.
R8K_conic_record_view conic_view(const ZRV_conic_data& r) {
  R8K_conic_record_view v;
  v.mask = r.mask;
  v.bad_mask = r.bad_mask;
  v.type = r.type;
  v.shape = r.shape;
  v.rigidity = r.rigidity;
  v.rho = r.rho;
  v.cp_n = r.cp_n;
  v.cp_g_nodes = reinterpret_cast<const void* const*>(r.cp_g_nodes);
  v.cp_vectors = r.cp_vectors;
  for (int i = 0; i < 2; ++i) {
    v.axis_direction[i] = r.axis_direction[i];
    v.near_vertex[i] = r.near_vertex[i];
    v.near_focus[i] = r.near_focus[i];
  }
  v.eccentricity = r.eccentricity;
  return v;
}

R8K_journal_call& write_conic(R8K_journal_call& call, const ZRV_conic_data* record, int values, int second_mask) {
  // With no journal or no record the view is not built, so a null record is never dereferenced;
  // the writer gets a null view instead.
  if (call.journal() == nullptr || record == nullptr) return call.write_conic_data(nullptr, values, second_mask);
  const R8K_conic_record_view view = conic_view(*record);
  return call.write_conic_data(&view, values, second_mask);
}

// The node decides whether the shape of an existing spline is written beside the record; null
// leaves it out. The tolerance comes from the context of the current call.
R8K_journal_call& write_spline(R8K_journal_call& call, ZRV2_manager_globals* context, const ZRV_spline_data* record,
                               int values, int second_mask, ZRV2_g_node* node) {
  return call.write_spline_data_for_node(record, values, second_mask, node, context->relative_tolerance);
}

// The number of doubles an evaluator writes for `derivatives` derivatives: 2 x (derivatives + 1); -1
// when the count is negative or the size would not fit an int.
int evaluator_size(int derivatives) {
  // The upper bound keeps the result within an int: 1073741822 derivatives give 2147483646, and
  // one more would overflow. For ordinary input, 0 derivatives give 2 doubles (the point alone)
  // and 2 derivatives give 6.
  if (derivatives < 0 || derivatives > INT_MAX / 2 - 1) return -1;
  return 2 * (derivatives + 1);
}

}  // namespace

// Returns the new node, or null at once for a system that is not live; in that case the status is
// not written, so a caller must not rely on it.
ZRV2_g_node* ZRV_add_spline_g(ZRV_dimension_system* system, void* g, ZRV_spline_data* data, int* status) {
  if (!zrv2_is_live_system(system)) return nullptr;
  ZRV2_interface_frame frame(system, "ZRV_add_spline_g");
  R8K_journal_call& call = frame.call();
  ZRV2_manager_globals* context = frame.context();
  // The node argument is null on both lines because no spline exists yet whose shape could be
  // described.
  write_spline(call.write_pointer(g), context, data, 1, 0, nullptr).write_pointer(status).end_line();
  // The manager receives the guard rather than the bare record. As a local declared after the
  // frame, the guard is destroyed before the frame, but only once the result line below has been
  // written.
  zrv2_spline_data_mask_guard guard(data);
  ZRV2_g_node* node = frame.manager()->add_spline_g(g, &guard, status);
  write_spline(call.write_pointer(g), context, data, 1, 1, nullptr)
      .write_enum_ref(zrv2_bs_status_name, status)
      .result_separator()
      .write_pointer(node)
      .end_line();
  return node;
}

// The record is an output here: the manager fills it through the guard, and the status is the
// return value.
int ZRV_enquire_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_enquire_spline");
  R8K_journal_call& call = frame.call();
  ZRV2_manager_globals* context = frame.context();
  // The values flag is 0 because the record has not been filled yet; the line after the call
  // passes 1 to show what the manager wrote.
  write_spline(call.write_pointer(spline), context, data, 0, 0, spline).end_line();
  zrv2_spline_data_mask_guard guard(data);
  const int result = frame.manager()->enquire_spline(spline, &guard);
  write_spline(call.write_pointer(spline), context, data, 1, 1, spline)
      .result_separator()
      .write_enum(zrv2_bs_status_name, result)
      .end_line();
  return result;
}

namespace {

// ZRV_replace_spline (replace 1) and ZRV_update_spline (0): only the update writes the record with
// the facts of the spline it is for.
int change_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data, int replace) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, replace != 0 ? "ZRV_replace_spline" : "ZRV_update_spline");
  R8K_journal_call& call = frame.call();
  ZRV2_manager_globals* context = frame.context();
  // Both journal lines use the same choice, so a replace is written without a shape before and
  // after, and an update with one.
  ZRV2_g_node* facts = replace != 0 ? nullptr : spline;
  write_spline(call.write_pointer(spline), context, data, 1, 0, facts).end_line();
  zrv2_spline_data_mask_guard guard(data);
  ZRV2_manager* manager = frame.manager();
  // The two operations share all the journalling, and this is where they part; a new step that
  // concerns only one of them needs the same test on the flag.
  const int result = replace != 0 ? manager->replace_spline(spline, &guard) : manager->update_spline(spline, &guard);
  write_spline(call.write_pointer(spline), context, data, 1, 1, facts)
      .result_separator()
      .write_enum(zrv2_bs_status_name, result)
      .end_line();
  return result;
}

}  // namespace

int ZRV_replace_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data) {
  return change_spline(system, spline, data, 1);
}

int ZRV_update_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data) {
  return change_spline(system, spline, data, 0);
}

int ZRV_transform_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, double transform[3][3]) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_transform_spline");
  R8K_journal_call& call = frame.call();
  // Taking the address of the first element is valid only for a real matrix, so null is passed on
  // as null. Otherwise the three rows lie one after another, and the manager sees nine doubles in
  // row-major order.
  const double* m = transform != nullptr ? &transform[0][0] : nullptr;
  call.write_pointer(spline).write_transform(m).end_line();
  const int result = frame.manager()->transform_spline(spline, m);
  call.write_pointer(spline).write_transform(m).result_separator().write_enum(zrv2_bs_status_name, result).end_line();
  return result;
}

// Writes the point and its derivatives as pairs of doubles, so the caller's array must hold 2 x
// (derivatives + 1) values. The manager takes the side before the derivative count, the reverse of
// the order here; both are ints, so swapping them would compile without complaint.
int ZRV_spline_evaluator(ZRV_dimension_system* system, ZRV2_g_node* spline, double parameter, int derivatives, int side,
                         double* points) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_spline_evaluator");
  R8K_journal_call& call = frame.call();
  call.write_pointer(spline)
      .write_double(parameter)
      .write_int(derivatives)
      .write_enum(zrv2_discon_side_name, side)
      .write_pointer(points)
      .end_line();
  // Serves two purposes: a negative size refuses the call, and the result line uses it as the
  // number of doubles to write. With 1 derivative it is 4; with -1 it is -1, which the result line
  // turns into 0.
  const int size = evaluator_size(derivatives);
  // A negative count or a missing array is refused before the manager could write through it.
  const int result = size < 0 || points == nullptr
                         ? static_cast<int>(ZRV_BS_STATUS_BAD_DATA)
                         : frame.manager()->spline_evaluator(spline, parameter, side, derivatives, points);
  call.write_pointer(spline)
      .write_double(parameter)
      .write_int(derivatives)
      .write_enum(zrv2_discon_side_name, side)
      .write_double_array(points, size > 0 ? size : 0)
      .result_separator()
      .write_enum(zrv2_bs_status_name, result)
      .end_line();
  return result;
}

// Both output pointers may be null as far as this function is concerned: they are handed to the
// manager as they are, and the journalling below tests each before reading it.
int ZRV_spline_discontinuities(ZRV_dimension_system* system, ZRV2_g_node* spline, int level, int* count,
                               double* parameters) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_spline_discontinuities");
  R8K_journal_call& call = frame.call();
  call.write_pointer(spline).write_int(level).write_pointer(count).write_pointer(parameters).end_line();
  ZRV2_manager* manager = frame.manager();
  const int result = manager->spline_discontinuities(spline, level, count, parameters);
  // The number of parameters journalled: the caller's count, or asked again when the caller gave none
  // (only while a journal is attached). A failed call wrote no parameters, so none are read back.
  int written = 0;
  if (frame.journalling() && result == ZRV_BS_STATUS_OK && parameters != nullptr) {
    if (count != nullptr) {
      // Read after the call, so this is the value the manager left there, not the one the caller
      // passed in.
      written = *count;
    } else {
      // Asks again with a local counter and no parameter array, so only the count comes back. If
      // the manager reports 3 discontinuities, 3 parameters are journalled; if this second request
      // fails, the number stays 0.
      int own = 0;
      if (manager->spline_discontinuities(spline, level, &own, nullptr) == ZRV_BS_STATUS_OK) written = own;
    }
  }
  call.write_pointer(spline).write_int(level).write_int_ref(count);
  // A missing array is written as a word, which tells it apart from an array with no entries.
  if (parameters == nullptr) call.write_text("NULL");
  else call.write_double_array(parameters, written > 0 ? written : 0);
  call.result_separator().write_enum(zrv2_bs_status_name, result).end_line();
  return result;
}

int ZRV_spline_parameter_limits(ZRV_dimension_system* system, ZRV2_g_node* spline, double* lower, double* upper) {
  if (!zrv2_is_live_system(system)) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_spline_parameter_limits");
  R8K_journal_call& call = frame.call();
  // The limits go in as addresses and are written by value on the result line, once the manager
  // has had the chance to set them.
  call.write_pointer(spline).write_pointer(lower).write_pointer(upper).end_line();
  const int result = frame.manager()->spline_parameter_limits(spline, lower, upper);
  call.write_pointer(spline)
      .write_double_ref(lower)
      .write_double_ref(upper)
      .result_separator()
      .write_enum(zrv2_bs_status_name, result)
      .end_line();
  return result;
}

// Follows the same path as adding a spline, but the manager takes the conic record directly, with
// no mask guard around it. A system that is not live gives null and leaves the status unwritten.
ZRV2_g_node* ZRV_add_conic_g(ZRV_dimension_system* system, void* g, ZRV_conic_data* data, int* status) {
  if (!zrv2_is_live_system(system)) return nullptr;
  ZRV2_interface_frame frame(system, "ZRV_add_conic_g");
  R8K_journal_call& call = frame.call();
  write_conic(call.write_pointer(g), data, 1, 0).write_pointer(status).end_line();
  ZRV2_g_node* node = frame.manager()->add_conic_g(g, data, status);
  write_conic(call.write_pointer(g), data, 1, 1)
      .write_enum_ref(zrv2_conic_status_name, status)
      .result_separator()
      .write_pointer(node)
      .end_line();
  return node;
}

int ZRV_enquire_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, ZRV_conic_data* data) {
  if (!zrv2_is_live_system(system)) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_enquire_conic");
  R8K_journal_call& call = frame.call();
  // Values flag 0 before the enquiry and 1 after it, as for splines: the manager fills the record
  // in between.
  write_conic(call.write_pointer(conic), data, 0, 0).end_line();
  const int result = frame.manager()->enquire_conic(conic, data);
  write_conic(call.write_pointer(conic), data, 1, 1)
      .result_separator()
      .write_enum(zrv2_conic_status_name, result)
      .end_line();
  return result;
}

// The record is input, so its values are journalled before the call as well as after it, unlike
// the enquiry.
int ZRV_update_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, ZRV_conic_data* data) {
  if (!zrv2_is_live_system(system)) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_update_conic");
  R8K_journal_call& call = frame.call();
  write_conic(call.write_pointer(conic), data, 1, 0).end_line();
  const int result = frame.manager()->update_conic(conic, data);
  write_conic(call.write_pointer(conic), data, 1, 1)
      .result_separator()
      .write_enum(zrv2_conic_status_name, result)
      .end_line();
  return result;
}

int ZRV_transform_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, double transform[3][3]) {
  if (!zrv2_is_live_system(system)) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_transform_conic");
  R8K_journal_call& call = frame.call();
  // Null stays null, and a real matrix is passed as nine doubles starting at its first element.
  const double* m = transform != nullptr ? &transform[0][0] : nullptr;
  call.write_pointer(conic).write_transform(m).end_line();
  const int result = frame.manager()->transform_conic(conic, m);
  call.write_pointer(conic).write_transform(m).result_separator().write_enum(zrv2_conic_status_name, result).end_line();
  return result;
}

// Has no side argument, unlike the spline evaluator, but the array follows the same size rule: 2 x
// (derivatives + 1) doubles.
int ZRV_conic_evaluator(ZRV_dimension_system* system, ZRV2_g_node* conic, double parameter, int derivatives,
                        double* values) {
  if (!zrv2_is_live_system(system)) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_interface_frame frame(system, "ZRV_conic_evaluator");
  R8K_journal_call& call = frame.call();
  call.write_pointer(conic).write_double(parameter).write_int(derivatives).write_pointer(values).end_line();
  const int size = evaluator_size(derivatives);
  // The count and the array are both checked before the manager is called, so a refused request
  // never reaches it and gives the bad data status.
  const int result = size < 0 || values == nullptr
                         ? static_cast<int>(ZRV_CONIC_STATUS_BAD_DATA)
                         : frame.manager()->conic_evaluator(conic, parameter, derivatives, values);
  call.write_pointer(conic)
      .write_double(parameter)
      .write_int(derivatives)
      .write_double_array(values, size > 0 ? size : 0)
      .result_separator()
      .write_enum(zrv2_conic_status_name, result)
      .end_line();
  return result;
}

// Returns a set of bits rather than a single status, so callers should test bits and not compare
// the whole value. A system that is not live gives the error value.
int ZRV_update_extensions(ZRV_dimension_system* system, ZRV2_g_node* curve) {
  if (!zrv2_is_live_system(system)) return ZRV_PARA_EXT_UPDATE_ERROR;
  ZRV2_interface_frame frame(system, "ZRV_update_extensions");
  R8K_journal_call& call = frame.call();
  call.write_pointer(curve).end_line();
  const int bits = frame.manager()->update_extensions(curve, 0);
  call.write_pointer(curve).result_separator().write_bit_set(zrv2_para_ext_update_bits, bits).end_line();
  return bits;
}
