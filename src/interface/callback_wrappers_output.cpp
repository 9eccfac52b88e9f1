// Wrappers of the output callbacks and the curve, help-parameter, spline, conic and offset callbacks
// (slots 38-79; the transform wrappers live with the transforms).

#include "interface/callback_frame.h"
#include "interface/callback_wrappers.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_callback_frame;
using J = R8K_journal_call;

namespace {

using double_app_slot = void (*ZRV_frustum_function_table::*)(double, void*);
using status_slot = void (*ZRV_frustum_function_table::*)(int, int, void*);
using app_slot = void (*ZRV_frustum_function_table::*)(void*);
using satisfied_slot = void (*ZRV_frustum_function_table::*)(int, void*);

// Serves the slots that take a double and one application pointer and return nothing. The value
// travels by copy, so what the callback does with it cannot reach the caller, and the journal can
// write it on both passes.
void double_report(double_app_slot slot, const char* name, double value, void* g, ZRV2_ctx* c) {
  run_void(
      c, slot, name, [&](J& j, bool) { j.write_double(value).write_pointer(g); }, [&](auto f) { f(value, g); });
}

// Both ints are written with the same name table, in the order the callback receives them. name_of
// is a parameter because the slots share a signature but not an enumeration; the caller has to
// pass the table that fits its slot.
void status_report(status_slot slot, const char* name, const char* (*name_of)(int), int o, int n, void* object,
                   ZRV2_ctx* c) {
  run_void(
      c, slot, name,
      [&](J& j, bool) {
        named(j, name_of, o);
        named(j, name_of, n).write_pointer(object);
      },
      [&](auto f) { f(o, n, object); });
}

// zrv2_g_status_name takes two arguments, while status_report wants a function of one. This
// adapter fixes the second argument at 0 and gives the shape that can be passed as a pointer.
const char* g_status_long(int value) { return zrv2_g_status_name(value, 0); }

// For notifications whose whole content is which object they concern.
void app_report(app_slot slot, const char* name, void* g, ZRV2_ctx* c) {
  run_void(
      c, slot, name, [&](J& j, bool) { j.write_pointer(g); }, [&](auto f) { f(g); });
}

// The three satisfied-status wrappers use this one helper, and with it one name table, so
// dimensions, and the objects of the other two slots, are reported in the same vocabulary.
void satisfied_report(satisfied_slot slot, const char* name, int status, void* object, ZRV2_ctx* c) {
  run_void(
      c, slot, name, [&](J& j, bool) { named(j, zrv2_satisfied_status_name, status).write_pointer(object); },
      [&](auto f) { f(status, object); });
}

void write_bool_answer(J& j, int r) { j.write_bool(r); }
void write_double_answer(J& j, double r) { j.write_double(r); }

}  // namespace

void ZRV_scale_transform(double s, void* g, ZRV2_ctx* c) {
  double_report(&table::scale_transform, "ZRV_scale_transform", s, g, c);
}
void ZRV_set_radius(double r, void* g, ZRV2_ctx* c) { double_report(&table::set_radius, "ZRV_set_radius", r, g, c); }
void ZRV_set_major_radius(double r, void* g, ZRV2_ctx* c) {
  double_report(&table::set_major_radius, "ZRV_set_major_radius", r, g, c);
}
void ZRV_set_minor_radius(double r, void* g, ZRV2_ctx* c) {
  double_report(&table::set_minor_radius, "ZRV_set_minor_radius", r, g, c);
}
// Uses the g_status_long adapter, as ZRV_p_status does, so both kinds of report read alike in the
// journal.
void ZRV_g_status(int o, int n, void* g, ZRV2_ctx* c) {
  status_report(&table::g_status, "ZRV_g_status", g_status_long, o, n, g, c);
}
// Does not go through status_report because each int is a set of flags and not a single status.
// bit_set splits it, so two named flags appear as two names joined by "|" inside brackets and a
// value with no flags as "[]". The callback still gets the raw ints.
void ZRV_new_underdefined_status(int o, int n, void* g, ZRV2_ctx* c) {
  run_void(
      c, &table::new_underdefined_status, "ZRV_new_underdefined_status",
      [&](J& j, bool) {
        bit_set(j, zrv2_underdefined_flag_bits, o);
        // Chaining write_pointer works because bit_set returns the call it was given.
        bit_set(j, zrv2_underdefined_flag_bits, n).write_pointer(g);
      },
      [&](auto f) { f(o, n, g); });
}
void ZRV_d_status(int o, int n, void* d, ZRV2_ctx* c) {
  status_report(&table::d_status, "ZRV_d_status", zrv2_d_status_name, o, n, d, c);
}
void ZRV_circle_inverted(void* g, ZRV2_ctx* c) { app_report(&table::circle_inverted, "ZRV_circle_inverted", g, c); }
// Here the pointer comes before the value, the reverse of the slots served by double_report, so
// that helper's signature does not fit.
void ZRV_pattern_value_update(void* g, double v, ZRV2_ctx* c) {
  run_void(
      c, &table::pattern_value_update, "ZRV_pattern_value_update",
      [&](J& j, bool) { j.write_pointer(g).write_double(v); }, [&](auto f) { f(g, v); });
}
void ZRV_pattern_2d_value_update(void* g, double a, double b, ZRV2_ctx* c) {
  run_void(
      c, &table::pattern_2d_value_update, "ZRV_pattern_2d_value_update",
      [&](J& j, bool) { j.write_pointer(g).write_double(a).write_double(b); }, [&](auto f) { f(g, a, b); });
}
void ZRV_d_satisfied_status(int s, void* d, ZRV2_ctx* c) {
  satisfied_report(&table::d_satisfied_status, "ZRV_d_satisfied_status", s, d, c);
}
void ZRV_r_satisfied_status(int s, void* d, ZRV2_ctx* c) {
  satisfied_report(&table::r_satisfied_status, "ZRV_r_satisfied_status", s, d, c);
}
void ZRV_e_satisfied_status(int s, void* e, ZRV2_ctx* c) {
  satisfied_report(&table::e_satisfied_status, "ZRV_e_satisfied_status", s, e, c);
}

// maximum comes before minimum in the callback, in the wrapper and in the journal; since both are
// double pointers, swapping them would compile without complaint. Both are presented only after a
// nonzero answer, read through the captured variable: an answer of 0 leaves them out of the
// results even though the pointers were passed.
int ZRV_parametric_limits(double* maximum, double* minimum, void* g, ZRV2_ctx* c) {
  int answer = 0;
  return run<int>(
      c, &table::parametric_limits, "ZRV_parametric_limits",
      [&](J& j, bool rl) {
        double_out(j, maximum, rl && answer);
        double_out(j, minimum, rl && answer).write_pointer(g);
      },
      [&](auto f) { return answer = f(maximum, minimum, g); }, write_bool_answer);
}
// No limits or sign checks are made on the period; the caller gets exactly what the callback
// returned.
double ZRV_parametric_period(void* g, ZRV2_ctx* c) {
  return run<double>(
      c, &table::parametric_period, "ZRV_parametric_period", [&](J& j, bool) { j.write_pointer(g); },
      [&](auto f) { return f(g); }, write_double_answer);
}
void ZRV_parametric_direction(double* direction, void* g, ZRV2_ctx* c) {
  run_void(
      c, &table::parametric_direction, "ZRV_parametric_direction",
      [&](J& j, bool rl) { point_out(j, direction, rl).write_pointer(g); }, [&](auto f) { f(direction, g); });
}
// p, d1 and d2 are all outputs and are handed to the callback as they are, null included, so a
// caller that leaves one out relies on the callback coping with that. u is an input by value and
// follows g in the argument order.
void ZRV_parametric_evaluator(double* p, double* d1, double* d2, void* g, double u, ZRV2_ctx* c) {
  run_void(
      c, &table::parametric_evaluator, "ZRV_parametric_evaluator",
      [&](J& j, bool rl) {
        point_out(j, p, rl);
        point_out(j, d1, rl);
        point_out(j, d2, rl).write_pointer(g).write_double(u);
      },
      [&](auto f) { f(p, d1, d2, g, u); });
}
int ZRV_parametric_n_discons(void* g, ZRV2_ctx* c) {
  return run<int>(
      c, &table::parametric_n_discons, "ZRV_parametric_n_discons", [&](J& j, bool) { j.write_pointer(g); },
      [&](auto f) { return f(g); }, [](J& j, int r) { j.write_int(r); });
}
// u is an output here, although in ZRV_parametric_evaluator the same letter is an input. The first
// four arguments are filled by the callback and so depend on rl; g, index and side select what is
// asked for and are the same on both passes.
void ZRV_parametric_discon_data(double* u, double* p, double* d1, double* d2, void* g, int index, int side,
                                ZRV2_ctx* c) {
  run_void(
      c, &table::parametric_discon_data, "ZRV_parametric_discon_data",
      [&](J& j, bool rl) {
        double_out(j, u, rl);
        point_out(j, p, rl);
        point_out(j, d1, rl);
        point_out(j, d2, rl).write_pointer(g).write_int(index);
        // side is an input, so it is written with named and not named_out. Its table differs from
        // the one that names the answer of ZRV_p_node_discon_side, and the two must not be
        // interchanged.
        named(j, zrv2_discon_side_name, side);
      },
      [&](auto f) { f(u, p, d1, d2, g, index, side); });
}
int ZRV_p_node_discon_side(void* p, ZRV2_ctx* c) {
  return run<int>(
      c, &table::p_node_discon_side, "ZRV_p_node_discon_side", [&](J& j, bool) { j.write_pointer(p); },
      [&](auto f) { return f(p); }, [](J& j, int r) { named(j, zrv2_pn_side_name, r); });
}
// Five enumerations meet in one call, each with its own name table: the three outputs, the end
// asked about, and the return value. All are plain ints to the compiler, so when editing, check
// each value against its table.
int ZRV_parametric_extension_data(int* type, int* start_type, int* end_type, void* g, int end, ZRV2_ctx* c) {
  return run<int>(
      c, &table::parametric_extension_data, "ZRV_parametric_extension_data",
      [&](J& j, bool rl) {
        // The three outputs are presented after the call whatever the return value says, because
        // there is no captured answer to test here.
        named_out(j, zrv2_para_ext_type_name, type, rl);
        named_out(j, zrv2_para_ext_start_type_name, start_type, rl);
        named_out(j, zrv2_para_ext_end_type_name, end_type, rl).write_pointer(g);
        named(j, zrv2_para_ext_end_name, end);
      },
      [&](auto f) { return f(type, start_type, end_type, g, end); },
      [](J& j, int r) { named(j, zrv2_para_ext_name, r); });
}
// Asks about the same end values as ZRV_parametric_extension_data, named from the same table; a
// and b are the outputs.
void ZRV_parametric_extension_parameters(double* a, double* b, void* g, int end, ZRV2_ctx* c) {
  run_void(
      c, &table::parametric_extension_parameters, "ZRV_parametric_extension_parameters",
      [&](J& j, bool rl) {
        double_out(j, a, rl);
        double_out(j, b, rl).write_pointer(g);
        named(j, zrv2_para_ext_end_name, end);
      },
      [&](auto f) { f(a, b, g, end); });
}
// Mirrors ZRV_parametric_evaluator, with the end added after u to say which extension is being
// evaluated.
void ZRV_parametric_extension_evaluator(double* p, double* d1, double* d2, void* g, double u, int end, ZRV2_ctx* c) {
  run_void(
      c, &table::parametric_extension_evaluator, "ZRV_parametric_extension_evaluator",
      [&](J& j, bool rl) {
        point_out(j, p, rl);
        point_out(j, d1, rl);
        point_out(j, d2, rl).write_pointer(g).write_double(u);
        named(j, zrv2_para_ext_end_name, end);
      },
      [&](auto f) { f(p, d1, d2, g, u, end); });
}
void ZRV_parametric_regenerate(void* g, ZRV2_ctx* c) {
  app_report(&table::parametric_regenerate, "ZRV_parametric_regenerate", g, c);
}

// Written out by hand because a default in this slot calls for a warning of its own text. The
// steps are: journal the call, warn if the slot is at its default, run the callback anyway,
// journal the answer.
int ZRV_parametric_undo_regenerate(void* g, ZRV2_ctx* c) {
  const auto f = lookup(c, &table::parametric_undo_regenerate, "ZRV_parametric_undo_regenerate");
  J call(c->callback_journal(), "ZRV_parametric_undo_regenerate", nullptr);
  // The line is closed before anything else happens, since the warning below is itself a journaled
  // callback and would otherwise land in the middle of this one.
  if (call.journal()) call.write_pointer(g).end_line();
  const bool by_default = is_default(f, &table::parametric_undo_regenerate);
  // The warning does not depend on journaling: it goes to the application's message callback each
  // time this wrapper runs with the default in place.
  if (by_default) {
    ZRV_integration_debug_message(ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION,
                                  "Warning! Frustum function parametric_undo_regenerate not registered",
                                  "move and evaluate may fail.\n", c);
    // The comment sits between the call line and the answer line, marking that the answer which
    // follows came from the default.
    if (call.journal()) call.journal()->write_comment(kDefaultComment);
  }
  // A default function is still called and its answer used; only an empty slot skips the call and
  // gives 0, which the journal then records as a boolean answer.
  const int answer = f ? f(g) : 0;
  // g is written again so that the answer line can be read without its call line, which may be
  // separated from it by whatever was journaled in between.
  if (call.journal()) call.write_pointer(g).result_separator().write_bool(answer).end_line();
  return answer;
}

double ZRV_dimension_parameter(void* d, void* g, ZRV2_ctx* c) {
  return run<double>(
      c, &table::dimension_parameter, "ZRV_dimension_parameter",
      [&](J& j, bool) { j.write_pointer(d).write_pointer(g); }, [&](auto f) { return f(d, g); }, write_double_answer);
}
// two must point to room for two doubles, because the journal reads that many from it after the
// call.
void ZRV_dimension_parameters(void* d, double* two, ZRV2_ctx* c) {
  run_void(
      c, &table::dimension_parameters, "ZRV_dimension_parameters",
      [&](J& j, bool rl) {
        j.write_pointer(d);
        // Before the call the array may not be filled yet, so its address is written instead of
        // its contents; a null pointer takes the same branch on both passes.
        if (rl && two) j.write_double_array(two, 2);
        else j.write_pointer(two);
      },
      [&](auto f) { f(d, two); });
}
// parameter is the last argument and an output, shown after the call for every answer. The answer
// itself is an enumeration and not a yes or no, so a maintainer adding a test on it should compare
// with a named value.
int ZRV_equal_distance_dimension_parameter(void* d, void* g, void* g2, double* parameter, ZRV2_ctx* c) {
  return run<int>(
      c, &table::equal_distance_dimension_parameter, "ZRV_equal_distance_dimension_parameter",
      [&](J& j, bool rl) { double_out(j.write_pointer(d).write_pointer(g).write_pointer(g2), parameter, rl); },
      [&](auto f) { return f(d, g, g2, parameter); }, [](J& j, int r) { named(j, zrv2_ed_parameter_name, r); });
}
void ZRV_dimension_parameter_update(double parameter, void* d, void* g, ZRV2_ctx* c) {
  run_void(
      c, &table::dimension_parameter_update, "ZRV_dimension_parameter_update",
      [&](J& j, bool) { j.write_double(parameter).write_pointer(d).write_pointer(g); },
      [&](auto f) { f(parameter, d, g); });
}
// The counterpart of ZRV_dimension_parameters with the data flowing the other way: two is const
// and already filled by the caller.
void ZRV_dimension_parameters_update(void* d, const double* two, ZRV2_ctx* c) {
  run_void(
      c, &table::dimension_parameters_update, "ZRV_dimension_parameters_update",
      [&](J& j, bool) {
        j.write_pointer(d);
        // rl plays no part, since the values are valid before and after the call. Null is allowed
        // here and is written as the word NULL, but the null pointer is still passed to the
        // callback.
        if (two) j.write_double_array(two, 2);
        else j.write_text("NULL");
      },
      [&](auto f) { f(d, two); });
}
// parameter is an input by value and comes first, whereas in
// ZRV_equal_distance_dimension_parameter it is an output pointer and comes last.
void ZRV_equal_distance_dimension_parameter_update(double parameter, void* d, void* g, void* g2, ZRV2_ctx* c) {
  run_void(
      c, &table::equal_distance_dimension_parameter_update, "ZRV_equal_distance_dimension_parameter_update",
      [&](J& j, bool) { j.write_double(parameter).write_pointer(d).write_pointer(g).write_pointer(g2); },
      [&](auto f) { f(parameter, d, g, g2); });
}
// One geometry instead of the two of the equal-distance form, and the answer has its own name
// table.
int ZRV_ellipse_dimension_parameter(void* d, void* g, double* parameter, ZRV2_ctx* c) {
  return run<int>(
      c, &table::ellipse_dimension_parameter, "ZRV_ellipse_dimension_parameter",
      [&](J& j, bool rl) { double_out(j.write_pointer(d).write_pointer(g), parameter, rl); },
      [&](auto f) { return f(d, g, parameter); }, [](J& j, int r) { named(j, zrv2_ellipse_parameter_name, r); });
}
void ZRV_p_status(int o, int n, void* p, ZRV2_ctx* c) {
  status_report(&table::p_status, "ZRV_p_status", g_status_long, o, n, p, c);
}
// The journal shows mask split into the names of the spline family, while the callback gets the
// int itself. A bit the family has no name for is written as a number.
void ZRV_spline_update(void* g, int mask, ZRV2_ctx* c) {
  run_void(
      c, &table::spline_update, "ZRV_spline_update",
      [&](J& j, bool) { bit_set(j.write_pointer(g), zrv2_bs_mask_bits, mask); }, [&](auto f) { f(g, mask); });
}
void ZRV_spline_changed(void* g, ZRV2_ctx* c) { app_report(&table::spline_changed, "ZRV_spline_changed", g, c); }
void ZRV_spline_status(void* g, ZRV2_ctx* c) { app_report(&table::spline_status, "ZRV_spline_status", g, c); }
// Same layout as ZRV_spline_update but read with the conic family; using the other family would
// still compile and would name the bits wrongly.
void ZRV_conic_update(void* g, int mask, ZRV2_ctx* c) {
  run_void(
      c, &table::conic_update, "ZRV_conic_update",
      [&](J& j, bool) { bit_set(j.write_pointer(g), zrv2_conic_mask_bits, mask); }, [&](auto f) { f(g, mask); });
}
void ZRV_conic_changed(void* g, ZRV2_ctx* c) { app_report(&table::conic_changed, "ZRV_conic_changed", g, c); }
// Base and offset are both untyped pointers, so their order is a convention that has to be kept by
// hand: offset first, then base, in this and the next two wrappers.
int ZRV_offset_orientation(void* offset, void* base, ZRV2_ctx* c) {
  return run<int>(
      c, &table::offset_orientation, "ZRV_offset_orientation",
      [&](J& j, bool) { j.write_pointer(offset).write_pointer(base); }, [&](auto f) { return f(offset, base); },
      [](J& j, int r) { named(j, zrv2_offset_side_name, r); });
}
// The distance is returned just as the callback gave it, sign included.
double ZRV_offset_distance(void* offset, void* base, ZRV2_ctx* c) {
  return run<double>(
      c, &table::offset_distance, "ZRV_offset_distance",
      [&](J& j, bool) { j.write_pointer(offset).write_pointer(base); }, [&](auto f) { return f(offset, base); },
      write_double_answer);
}
// side is named from the table that also names the answer of ZRV_offset_orientation, so the side
// asked for and the side reported back can be compared in the journal. Everything is an input,
// hence the unused flag in the writer.
void ZRV_update_offset_data(void* offset, void* base, int side, double distance, int flags, ZRV2_ctx* c) {
  run_void(
      c, &table::update_offset_data, "ZRV_update_offset_data",
      [&](J& j, bool) {
        j.write_pointer(offset).write_pointer(base);
        // flags is written as a bare integer and not split with bit_set, so its bits have to be
        // read by hand.
        named(j, zrv2_offset_side_name, side).write_double(distance).write_int(flags);
      },
      [&](auto f) { f(offset, base, side, distance, flags); });
}
