/*
 * Most overrides here first append an entry to calls through log, report or status, then hand back
 * a field, a constant or the shared point. Numeric reports also land in values and whole
 * transforms in transforms, so the three vectors grow at different rates and an index into one
 * does not match the others. Handles are turned into names at the moment of the call, so a test
 * has to call name before the code under test runs. Nothing here empties the vectors; a test that
 * checks a second step clears them itself. parameter_to_profile, parameter_from_profile and
 * has_offset_data answer without leaving an entry in calls.
 */
#pragma once
// A profile provider for the tests: answers from a few settable fields and records every call as
// "operation handle" text, handles written as the names the test gave them.

#include <map>
#include <string>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "profile/hxb_provider.h"

namespace zrv_test {

// Handles serve purely as map keys and are not dereferenced, so a test may pass the address of
// anything, or null.
class RecordingProvider : public ZRV2_hxb_provider {
 public:
  // Names of handles for the call log; unnamed handles are written as "?".
  void name(void* handle, std::string text) { names_[handle] = std::move(text); }
  // Uses find because operator[] would insert an empty name for an unknown handle and is not
  // available in a const method.
  std::string name_of(void* handle) const {
    auto it = names_.find(handle);
    return it == names_.end() ? "?" : it->second;
  }

  // Status changes carry two more numbers after the handle, as in "g_status c 0->2", so a test
  // that compares whole strings must include them.
  std::vector<std::string> calls;
  // Values sent with the reports, in call order.
  std::vector<double> values;
  // Filled by transform alone, with copies; scale_transform puts its factor in values instead.
  std::vector<ZRV2_transform_2d> transforms;

  // Answers.
  double point[2] = {7.0, 8.0};
  double radius = 9.5;
  // Answers both g_identify and dimension_type, so a test that needs different answers from the
  // two has to change it between the calls.
  int type = 1;
  int dimension_status = 0;
  double dimension_value_answer = 42.0;
  int inversion = 2;
  int zero_radius = 2;
  int bias = 0;
  int diamond = 2;
  bool bounded = true;
  bool extension = false;
  bool offset_data = false;
  // Returned by dimension_point and equal_distance_dimension_point. Both write the point even when
  // this is false.
  bool help_point = true;
  // Shared by the plain, equal-distance and ellipse dimension parameter queries.
  double parameter = 0.25;
  int alignment = 0;
  int ellipse_parameter = 0;
  double to_profile_factor = 1.0;  // parameter_to_profile multiplies, parameter_from_profile divides
  // Holds the flag of the latest parametric_regenerate call; earlier ones are overwritten.
  bool regenerate_flag = false;

  // The comma operator runs log first and then yields the value on its right, the pattern used by
  // the one-line answers below. The null handle is logged as "sync_mode ?" unless a test has named
  // null.
  int sync_mode() override { return log("sync_mode", nullptr), 1; }
  void set_radius(double v, void* h) override { report("set_radius", h, v); }
  void set_major_radius(double v, void* h) override { report("set_major_radius", h, v); }
  void set_minor_radius(double v, void* h) override { report("set_minor_radius", h, v); }
  void scale_transform(double v, void* h) override { report("scale_transform", h, v); }
  void transform(const ZRV2_transform_2d& t, void* h) override {
    log("transform", h);
    transforms.push_back(t);
  }
  // The range -1 to 1 is written whatever bounded says, so a caller that ignores the result still
  // reads defined numbers.
  bool parametric_limits(double* lower, double* upper, void* h) override {
    log("parametric_limits", h);
    *lower = -1.0;
    *upper = 1.0;
    return bounded;
  }
  bool profile_curve_query(double, double, void* h) override { return log("profile_curve_query", h), true; }
  double parametric_period(void* h) override { return log("parametric_period", h), 6.0; }
  // The point encodes the parameter, u = 2 giving (2, -2), so a test can tell from the result
  // which parameter was asked for. The two derivative pointers are left untouched.
  void parametric_evaluator(double* p, double*, double*, void* h, double u) override {
    log("parametric_evaluator", h);
    p[0] = u;
    p[1] = -u;
  }
  void parametric_direction(double* d, void* h) override { log("parametric_direction", h), write(d); }
  void parametric_regenerate(void* h, bool flag) override {
    log("parametric_regenerate", h);
    regenerate_flag = flag;
  }
  int parametric_n_discons(void* h) override { return log("parametric_n_discons", h), 3; }
  // Writes the parameter alone; the point and both tangents keep what the caller had in them.
  void parametric_discon_data(double* u, double*, double*, double*, void* h, int, int) override {
    log("parametric_discon_data", h);
    *u = 0.5;
  }
  bool parameter_query(void* h, double, double) override { return log("parameter_query", h), false; }
  bool has_parametric_extension(void* h, int) override { return log("has_parametric_extension", h), extension; }
  int parametric_extension_data(int* a, int*, int*, void* h, int) override {
    log("parametric_extension_data", h);
    *a = 5;
    return 1;
  }
  void parametric_extension_parameters(double* a, double* b, void* h, int) override {
    log("parametric_extension_parameters", h);
    *a = 1.5;
    *b = 2.5;
  }
  // The parameter is ignored and the settable point comes back, which tells an extension
  // evaluation apart from the (u, -u) of parametric_evaluator.
  void parametric_extension_evaluator(double* p, double*, double*, void* h, double, int) override {
    log("parametric_extension_evaluator", h), write(p);
  }
  void new_underdefined_status(int o, int n, void* h) override { status("new_underdefined_status", o, n, h); }
  void g_status(int o, int n, void* h) override { status("g_status", o, n, h); }
  void v_status(int o, int n, void* h) override { status("v_status", o, n, h); }
  void d_status(int o, int n, void* h) override { status("d_status", o, n, h); }
  int g_identify(void* h) override { return log("g_identify", h), type; }
  void point_point(double* p, void* h) override { log("point_point", h), write(p); }
  void line_point(double* p, void* h) override { log("line_point", h), write(p); }
  void line_direction(double* p, void* h) override { log("line_direction", h), write(p); }
  void circle_center(double* p, void* h) override { log("circle_center", h), write(p); }
  void scale_direction(double* p, void* h) override { log("scale_direction", h), write(p); }
  double circle_radius(void* h) override { return log("circle_radius", h), radius; }
  int circle_allow_zero_radius(void* h) override { return log("circle_allow_zero_radius", h), zero_radius; }
  int circle_allow_inversion(void* h) override { return log("circle_allow_inversion", h), inversion; }
  int resolve_zero_diamond(void* h, void*, void*, void*, int) override {
    return log("resolve_zero_diamond", h), diamond;
  }
  int g_transform_bias(void* h) override { return log("g_transform_bias", h), bias; }
  void circle_inverted(void* h) override { log("circle_inverted", h); }
  int dimension_type(void* h) override { return log("dimension_type", h), type; }
  // The value is written for every status, so a test can check that a caller ignores it when
  // dimension_status reports a failure.
  int dimension_value(void* h, double* v) override {
    log("dimension_value", h);
    *v = dimension_value_answer;
    return dimension_status;
  }
  bool dimension_point(double* p, void* h, void*) override { return log("dimension_point", h), write(p), help_point; }
  void dimension_point_update(const double*, void* h, void*) override { log("dimension_point_update", h); }
  bool equal_distance_dimension_point(double* p, void* h, void*, void*) override {
    return log("equal_distance_dimension_point", h), write(p), help_point;
  }
  void equal_distance_dimension_point_update(const double*, void* h, void*, void*) override {
    log("equal_distance_dimension_point_update", h);
  }
  double dimension_parameter(void* h, void*, bool) override { return log("dimension_parameter", h), parameter; }
  void dimension_parameter_update(double v, void* h, void*, bool) override {
    report("dimension_parameter_update", h, v);
  }
  // The result is fixed at 1 here, while ellipse_dimension_parameter returns a settable field.
  int equal_distance_dimension_parameter(void* h, void*, void*, bool, double* p) override {
    log("equal_distance_dimension_parameter", h);
    *p = parameter;
    return 1;
  }
  void equal_distance_dimension_parameter_update(double v, void* h, void*, void*, bool) override {
    report("equal_distance_dimension_parameter_update", h, v);
  }
  int ellipse_dimension_parameter(void* h, void*, double* v) override {
    log("ellipse_dimension_parameter", h);
    *v = parameter;
    return ellipse_parameter;
  }
  int tangent_alignment(void* h) override { return log("tangent_alignment", h), 1; }
  int dimension_alignment(void* h) override { return log("dimension_alignment", h), alignment; }
  // With a factor of 2, a parameter of 3 becomes 6 and parameter_from_profile brings it back to 3.
  // The factor must not be 0, because the way back divides by it.
  double parameter_to_profile(void*, double t) override { return t * to_profile_factor; }
  double parameter_from_profile(void*, double t) override { return t / to_profile_factor; }
  int offset_orientation(void* h, void*) override { return log("offset_orientation", h), 3; }
  double offset_distance(void* h, void*) override { return log("offset_distance", h), 2.75; }
  void update_offset_data(void* h, void*, int, double d, int) override { report("update_offset_data", h, d); }
  bool has_offset_data(void*, void*) override { return offset_data; }

 private:
  void log(const char* operation, void* h) { calls.push_back(std::string(operation) + " " + name_of(h)); }
  // The entry in calls and the number in values are added together, so the n-th value belongs to
  // the n-th reporting call, not to the n-th entry of calls.
  void report(const char* operation, void* h, double v) {
    log(operation, h);
    values.push_back(v);
  }
  void status(const char* operation, int o, int n, void* h) {
    calls.push_back(std::string(operation) + " " + name_of(h) + " " + std::to_string(o) + "->" + std::to_string(n));
  }
  // Needs room for two doubles and does not accept null.
  void write(double* p) const {
    p[0] = point[0];
    p[1] = point[1];
  }

  std::map<void*, std::string> names_;
};

}  // namespace zrv_test
