// Wrappers of the geometry and dimension data callbacks (slots 0-36, transforms excepted).

#include "interface/callback_frame.h"
#include "interface/callback_wrappers.h"
#include "interface/option_table.h"
#include "manager/foreign_nodes.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_callback_frame;
using J = R8K_journal_call;

namespace {

// Handed to run as the answer writer: it affects the journal text alone, while the value the
// caller gets is the one the callback returned.
void write_double_answer(J& j, double r) { j.write_double(r); }
// The answer stays an int because the callback slots return int for yes or no; it is passed to the
// journal call as it came.
void write_bool_answer(J& j, int r) { j.write_bool(r); }

// Callbacks of the shape (out point, g).
void point_query(void (*ZRV_frustum_function_table::*slot)(double*, void*), const char* name, double* p, void* g,
                 ZRV2_ctx* c) {
  // rl tells the argument writer which side of the call it is on, as the written-out form in
  // ZRV_scaling_centre shows: false before the callback, true after it. p is filled by the
  // callback, so rl must be passed on to point_out; before the call p holds nothing from the
  // callback. g is an input and is written the same way both times.
  run_void(
      c, slot, name, [&](J& j, bool rl) { point_out(j, p, rl).write_pointer(g); }, [&](auto f) { f(p, g); });
}

// Callbacks of the shape (g) -> double.
double double_query(double (*ZRV_frustum_function_table::*slot)(void*), const char* name, void* g, ZRV2_ctx* c) {
  // There is no output argument, so the writer leaves its flag unnamed and writes g alike on both
  // passes. The double that f returns goes to the caller unchecked.
  return run<double>(
      c, slot, name, [&](J& j, bool) { j.write_pointer(g); }, [&](auto f) { return f(g); }, write_double_answer);
}

// Callbacks of the shape (object) -> enumeration.
int enum_query(int (*ZRV_frustum_function_table::*slot)(void*), const char* name, const char* (*name_of)(int),
               void* object, ZRV2_ctx* c) {
  // name_of must belong to the same enumeration as the slot, because the compiler cannot tell one
  // int enumeration from another: a wrong pairing would still compile and would put misleading
  // names in the journal. The caller's result is the raw int either way.
  return run<int>(
      c, slot, name, [&](J& j, bool) { j.write_pointer(object); }, [&](auto f) { return f(object); },
      [&](J& j, int r) { named(j, name_of, r); });
}

}  // namespace

// Splits value into the members of the family and writes them between brackets, separated by bars.
// With three members of which the second has no name, the text is "[", the first name, "|", the
// second bit through write_error_int, "|", the third name, "]". A split that gives no members
// leaves "[]". The same call object is returned, so further arguments can be chained on.
R8K_journal_call& zrv2_callback_frame::bit_set(R8K_journal_call& call, const zrv2_bit_family& family, int value) {
  const zrv2_bit_set_members members = zrv2_split_bit_set(family, value);
  call.write_text("[");
  for (int i = 0; i < members.count; ++i) {
    // The bar goes before each member but the first, so no bar is left hanging at the end.
    if (i > 0) call.write_text("|");
    const zrv2_bit_set_member& m = members.member[static_cast<unsigned>(i)];
    // A bit without a name is still written, as a number, so that an unexpected flag shows up in
    // the journal instead of vanishing.
    if (m.name) call.write_text(m.name);
    else call.write_error_int(static_cast<int>(m.bit));
  }
  return call.write_text("]");
}

// Routes the report through ZRV_integration_debug_message, with the callback's journal name as the
// second text. That wrapper returns at once when its own slot is empty, which keeps a report about
// the message slot itself from looping back here.
void zrv2_report_unregistered_frustum(ZRV2_ctx* context, const char* journal_name) {
  ZRV_integration_debug_message(ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION, "unregistered frustum function",
                                journal_name, context);
}

int ZRV_g_identify(void* g, ZRV2_ctx* c) {
  return enum_query(&table::g_identify, "ZRV_g_identify", zrv2_geometry_type_name, g, c);
}
void ZRV_point_point(double* p, void* g, ZRV2_ctx* c) { point_query(&table::point_point, "ZRV_point_point", p, g, c); }
void ZRV_line_point(double* p, void* g, ZRV2_ctx* c) { point_query(&table::line_point, "ZRV_line_point", p, g, c); }
void ZRV_line_direction(double* p, void* g, ZRV2_ctx* c) {
  point_query(&table::line_direction, "ZRV_line_direction", p, g, c);
}
void ZRV_circle_center(double* p, void* g, ZRV2_ctx* c) {
  point_query(&table::circle_center, "ZRV_circle_center", p, g, c);
}
double ZRV_circle_radius(void* g, ZRV2_ctx* c) {
  return double_query(&table::circle_radius, "ZRV_circle_radius", g, c);
}
void ZRV_ellipse_center(double* p, void* g, ZRV2_ctx* c) {
  point_query(&table::ellipse_center, "ZRV_ellipse_center", p, g, c);
}
void ZRV_ellipse_direction(double* p, void* g, ZRV2_ctx* c) {
  point_query(&table::ellipse_direction, "ZRV_ellipse_direction", p, g, c);
}
double ZRV_ellipse_major_radius(void* g, ZRV2_ctx* c) {
  return double_query(&table::ellipse_major_radius, "ZRV_ellipse_major_radius", g, c);
}
double ZRV_ellipse_minor_radius(void* g, ZRV2_ctx* c) {
  return double_query(&table::ellipse_minor_radius, "ZRV_ellipse_minor_radius", g, c);
}
int ZRV_circle_allow_zero_radius(void* g, ZRV2_ctx* c) {
  return enum_query(&table::circle_allow_zero_radius, "ZRV_circle_allow_zero_radius", zrv2_allow_zero_radius_name, g,
                    c);
}
int ZRV_circle_allow_inversion(void* g, ZRV2_ctx* c) {
  return enum_query(&table::circle_allow_inversion, "ZRV_circle_allow_inversion", zrv2_allow_circle_inversion_name, g,
                    c);
}

// The bias kind is the return value and w is a separate output. w is passed to double_out after
// the call whatever the kind is, unlike the point wrappers further down, which look at the answer
// first.
int ZRV_g_transform_bias(void* g, double* w, ZRV2_ctx* c) {
  return run<int>(
      c, &table::g_transform_bias, "ZRV_g_transform_bias",
      [&](J& j, bool rl) { double_out(j.write_pointer(g), w, rl); }, [&](auto f) { return f(g, w); },
      [&](J& j, int r) { named(j, zrv2_transform_bias_name, r); });
}
// Same pattern as ZRV_g_transform_bias but with its own slot; both answers are named from the one
// bias enumeration, so a change to that enumeration touches both.
int ZRV_v_transform_bias(void* v, double* w, ZRV2_ctx* c) {
  return run<int>(
      c, &table::v_transform_bias, "ZRV_v_transform_bias",
      [&](J& j, bool rl) { double_out(j.write_pointer(v), w, rl); }, [&](auto f) { return f(v, w); },
      [&](J& j, int r) { named(j, zrv2_transform_bias_name, r); });
}

// Written out by hand instead of through run, because a default slot is not called here: its
// answer comes from an option of the context. The order is fixed: ask, journal, then filter the
// centre node, so the journal shows the node as the application gave it.
int ZRV_scaling_centre(void* g, ZRV2_g_node** centre, ZRV2_ctx* c) {
  const auto f = lookup(c, &table::scaling_centre, "ZRV_scaling_centre");
  J call(c->callback_journal(), "ZRV_scaling_centre", nullptr);
  // Takes the answer as a parameter because *centre is worth following only when the callback says
  // a centre was specified. In the other cases the address of the output variable is written
  // instead.
  const auto args = [&](bool rl, int r) {
    call.write_pointer(g);
    if (rl && r == ZRV_SCALING_CENTRE_SPECIFIED) call.write_pointer_ref(centre);
    else call.write_pointer(centre);
  };
  if (call.journal()) {
    // The 0 is only a filler: with rl false the test on r is not reached.
    args(false, 0);
    call.end_line();
  }
  // This value stands when the slot is empty, since neither branch below then runs; *centre is
  // left as the caller set it in that case.
  int answer = ZRV_SCALING_CENTRE_DEFAULT;
  if (is_default(f, &table::scaling_centre)) {
    // The kit default follows the SCALING_CENTRE option; no default comment.
    if (centre) *centre = nullptr;
    // An option equal to ZRV_OP_SCALING_CENTRE_ORIGIN gives ZRV_SCALING_CENTRE_ORIGIN; any other
    // setting gives ZRV_SCALING_CENTRE_DEFAULT. The default path therefore cannot answer
    // "specified", which fits the null it stores in *centre.
    answer = c->option(ZRV2_option_table::SCALING_CENTRE) == ZRV_OP_SCALING_CENTRE_ORIGIN ? ZRV_SCALING_CENTRE_ORIGIN
                                                                                          : ZRV_SCALING_CENTRE_DEFAULT;
  } else if (f) {
    answer = f(g, centre);
  }
  if (call.journal()) {
    // The arguments are written a second time, now with the real answer, so that the return line
    // can show the node that was chosen.
    args(true, answer);
    named(call.result_separator(), zrv2_scaling_centre_name, answer);
    call.end_line();
  }
  // A centre node of another dimension system is not this system's to read: taken as none.
  if (centre != nullptr && *centre != nullptr) *centre = zrv2_node_of_context(*centre, c);
  // The answer is not adjusted when the node was dropped just above. A caller that receives
  // ZRV_SCALING_CENTRE_SPECIFIED must still test *centre for null.
  return answer;
}

// The journal lists direction before g, following the wrapper's own parameters, while the callback
// takes g first.
int ZRV_scale_direction(double* direction, void* g, ZRV2_ctx* c) {
  return run<int>(
      c, &table::scale_direction, "ZRV_scale_direction",
      [&](J& j, bool rl) { point_out(j, direction, rl).write_pointer(g); }, [&](auto f) { return f(g, direction); },
      [&](J& j, int r) { named(j, zrv2_scaling_direction_name, r); });
}

// matrix is not const, so the callback may change it.
void ZRV_copy_transform(void* copy, void* original, double* matrix, ZRV2_ctx* c) {
  run_void(
      c, &table::copy_transform, "ZRV_copy_transform",
      [&](J& j, bool rl) {
        // Before the call, or for a null matrix, only the address is written. After the call the
        // numbers are written, including whatever the callback changed in them.
        j.write_pointer(copy).write_pointer(original);
        if (rl && matrix) j.write_transform(matrix);
        else j.write_pointer(matrix);
      },
      [&](auto f) { f(copy, original, matrix); });
}

int ZRV_dimension_type(void* d, ZRV2_ctx* c) {
  return enum_query(&table::dimension_type, "ZRV_dimension_type", zrv2_dimension_type_name, d, c);
}
double ZRV_dimension_value(void* d, ZRV2_ctx* c) {
  return double_query(&table::dimension_value, "ZRV_dimension_value", d, c);
}

// A zero answer means there is no point to show. answer is captured by reference: the call lambda
// stores it, and the argument writer then reads it after the call. With an answer of 1 point_out
// gets true, with 0 it gets false and p is not presented as a result.
int ZRV_dimension_point(double* p, void* d, void* g, ZRV2_ctx* c) {
  int answer = 0;
  return run<int>(
      c, &table::dimension_point, "ZRV_dimension_point",
      [&](J& j, bool rl) { point_out(j, p, rl && answer).write_pointer(d).write_pointer(g); },
      [&](auto f) { return answer = f(p, d, g); }, write_bool_answer);
}
// p is an input here, so its coordinates can be written on both passes and rl is ignored.
void ZRV_dimension_point_update(const double* p, void* d, void* g, ZRV2_ctx* c) {
  run_void(
      c, &table::dimension_point_update, "ZRV_dimension_point_update",
      [&](J& j, bool) { point(j, p).write_pointer(d).write_pointer(g); }, [&](auto f) { f(p, d, g); });
}
// Follows ZRV_dimension_point, including the captured answer, with a second geometry passed
// through to the callback and the journal.
int ZRV_equal_distance_dimension_point(double* p, void* d, void* g, void* g2, ZRV2_ctx* c) {
  int answer = 0;
  return run<int>(
      c, &table::equal_distance_dimension_point, "ZRV_equal_distance_dimension_point",
      [&](J& j, bool rl) { point_out(j, p, rl && answer).write_pointer(d).write_pointer(g).write_pointer(g2); },
      [&](auto f) { return answer = f(p, d, g, g2); }, write_bool_answer);
}
void ZRV_equal_distance_dimension_point_update(const double* p, void* d, void* g, void* g2, ZRV2_ctx* c) {
  run_void(
      c, &table::equal_distance_dimension_point_update, "ZRV_equal_distance_dimension_point_update",
      [&](J& j, bool) { point(j, p).write_pointer(d).write_pointer(g).write_pointer(g2); },
      [&](auto f) { f(p, d, g, g2); });
}

// The returned kind decides which output counts. For ZRV_FIXED_DIRECTION the journal shows
// direction; for ZRV_PERPENDICULAR_TO_LINE or ZRV_PARALLEL_TO_LINE it shows line; for other kinds
// it shows neither as a result.
int ZRV_directed_distance(void* d, double* direction, ZRV2_g_node** line, ZRV2_ctx* c) {
  int answer = 0;
  // answer is set twice on purpose: the assignment inside the lambda makes the kind visible to the
  // argument writer while run is still working, and the outer one takes the value run finally
  // returns.
  answer = run<int>(
      c, &table::directed_distance, "ZRV_directed_distance",
      [&](J& j, bool rl) {
        j.write_pointer(d);
        point_out(j, direction, rl && answer == ZRV_FIXED_DIRECTION);
        pointer_out(j, line, rl && (answer == ZRV_PERPENDICULAR_TO_LINE || answer == ZRV_PARALLEL_TO_LINE));
      },
      [&](auto f) { return answer = f(d, direction, line); },
      [&](J& j, int r) { named(j, zrv2_directed_kind_name, r); });
  // A reference line of another dimension system would be read after its own system erased it: it is
  // taken as no line (the distance is then not measured along one).
  if (line != nullptr && *line != nullptr) *line = zrv2_node_of_context(*line, c);
  // The kind is returned unchanged even if the line was dropped, so callers have to check *line
  // for the two kinds that refer to one.
  return answer;
}

int ZRV_dd_alignment(void* d, ZRV2_ctx* c) {
  return enum_query(&table::dd_alignment, "ZRV_dd_alignment", zrv2_alignment_name, d, c);
}
// The answer is a count-like integer with no name table, hence write_int instead of named.
int ZRV_pattern_multiplier(void* d, void* g1, void* g2, ZRV2_ctx* c) {
  return run<int>(
      c, &table::pattern_multiplier, "ZRV_pattern_multiplier",
      [&](J& j, bool) { j.write_pointer(d).write_pointer(g1).write_pointer(g2); }, [&](auto f) { return f(d, g1, g2); },
      [](J& j, int r) { j.write_int(r); });
}
// Both multipliers come back through pointers and there is no return value to test, so both are
// presented after every call.
void ZRV_pattern_2d_multipliers(void* d, void* g1, void* g2, int* first, int* second, ZRV2_ctx* c) {
  run_void(
      c, &table::pattern_2d_multipliers, "ZRV_pattern_2d_multipliers",
      [&](J& j, bool rl) {
        j.write_pointer(d).write_pointer(g1).write_pointer(g2);
        int_out(j, first, rl);
        int_out(j, second, rl);
      },
      [&](auto f) { f(d, g1, g2, first, second); });
}
// proposal and the answer are written through the same name table, so the journal line shows what
// was proposed and what was chosen in the same words. The callback's choice is returned without
// being compared with the proposal.
int ZRV_resolve_zero_diamond(void* g1, void* g2, void* g3, void* g4, int proposal, ZRV2_ctx* c) {
  return run<int>(
      c, &table::resolve_zero_diamond, "ZRV_resolve_zero_diamond",
      [&](J& j, bool) {
        j.write_pointer(g1).write_pointer(g2).write_pointer(g3).write_pointer(g4);
        named(j, zrv2_zero_diamond_name, proposal);
      },
      [&](auto f) { return f(g1, g2, g3, g4, proposal); }, [](J& j, int r) { named(j, zrv2_zero_diamond_name, r); });
}
int ZRV_equal_derivative_alignment(void* d, ZRV2_ctx* c) {
  return enum_query(&table::equal_derivative_alignment, "ZRV_equal_derivative_alignment", zrv2_ed_alignment_name, d, c);
}
int ZRV_tangent_alignment(void* d, ZRV2_ctx* c) {
  return enum_query(&table::tangent_alignment, "ZRV_tangent_alignment", zrv2_tan_alignment_name, d, c);
}
int ZRV_dimension_alignment(void* d, ZRV2_ctx* c) {
  return enum_query(&table::dimension_alignment, "ZRV_dimension_alignment", zrv2_alignment_name, d, c);
}
int ZRV_dimension_rigid(void* d, ZRV2_ctx* c) {
  return enum_query(&table::dimension_rigid, "ZRV_dimension_rigid", zrv2_dimension_rigidity_name, d, c);
}

namespace {
// Shared by the two half-space slots, which have the same signature. s1 and s2 are outputs, so
// both depend on rl, and both are named from one enumeration.
void half_space(void (*ZRV_frustum_function_table::*slot)(void*, void*, void*, int*, int*), const char* name, void* d,
                void* g1, void* g2, int* s1, int* s2, ZRV2_ctx* c) {
  run_void(
      c, slot, name,
      [&](J& j, bool rl) {
        j.write_pointer(d).write_pointer(g1).write_pointer(g2);
        named_out(j, zrv2_half_space_name, s1, rl);
        named_out(j, zrv2_half_space_name, s2, rl);
      },
      [&](auto f) { f(d, g1, g2, s1, s2); });
}
}  // namespace

void ZRV_dimension_half_space(void* d, void* g1, void* g2, int* s1, int* s2, ZRV2_ctx* c) {
  half_space(&table::dimension_half_space, "ZRV_dimension_half_space", d, g1, g2, s1, s2, c);
}
void ZRV_equal_distance_half_space(void* d, void* g1, void* g2, int* s1, int* s2, ZRV2_ctx* c) {
  half_space(&table::equal_distance_half_space, "ZRV_equal_distance_half_space", d, g1, g2, s1, s2, c);
}
// angle is presented after the call whatever the answer was, so a zero answer in the journal has
// to be read together with the value beside it.
int ZRV_winding_angle_start_value(double* angle, void* d, ZRV2_ctx* c) {
  return run<int>(
      c, &table::winding_angle_start_value, "ZRV_winding_angle_start_value",
      [&](J& j, bool rl) { double_out(j, angle, rl).write_pointer(d); }, [&](auto f) { return f(angle, d); },
      write_bool_answer);
}
void ZRV_winding_angle_new_value(double angle, void* d, ZRV2_ctx* c) {
  run_void(
      c, &table::winding_angle_new_value, "ZRV_winding_angle_new_value",
      [&](J& j, bool) { j.write_double(angle).write_pointer(d); }, [&](auto f) { f(angle, d); });
}
