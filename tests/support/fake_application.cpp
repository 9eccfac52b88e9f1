/*
 * Plays the host application for the solver under test: callbacks read and change the fake
 * geometry and dimension records, and append what they were told to report lists that tests
 * inspect. A constructor call fills the basic slots, the enable functions add optional groups, and
 * register_with() hands the table over, so the enabling has to come first. Callbacks given a model
 * pointer reach their application through the record itself. Those given a system handle look it
 * up in a shared registry, and those with neither use the application registered last. The
 * destructor checks that the table did not change after registration and withdraws the application
 * from the shared state.
 */
#include "support/fake_application.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "interface/callback_table.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {
namespace {

// Maps each system handle to the application that registered with it last. register_with() writes
// the entries and the application's destructor removes them. The map is a function-local static,
// so it is built on first use and does not depend on initialisation order between translation
// units.
std::map<ZRV_dimension_system*, FakeApplication*>& registry() {
  static std::map<ZRV_dimension_system*, FakeApplication*> map;
  return map;
}
// Set by each register_with() call and cleared when that same application is destroyed. It does
// not fall back to an earlier application, so after that it stays null until the next
// registration.
FakeApplication* g_current = nullptr;

// The table each application last handed to the solver. The solver keeps a copy, so a slot filled in
// table() after registering never reaches it: the application is checked against this when it goes.
std::map<const FakeApplication*, ZRV_frustum_function_table>& registered_tables() {
  static std::map<const FakeApplication*, ZRV_frustum_function_table> tables;
  return tables;
}

// An unchecked cast: it holds only for pointers that began as a FakeGeometry*. Code that receives
// pointers of several kinds, such as cb_erased_node, must test the kind first.
FakeGeometry* geo(void* g) { return static_cast<FakeGeometry*>(g); }
FakeDimension* dim(void* d) { return static_cast<FakeDimension*>(d); }

// A null destination is accepted and skipped, so callers can pass on optional output arguments
// without testing them.
void write2(double* out, double a, double b) {
  if (!out) return;
  out[0] = a;
  out[1] = b;
}

// Geometry queries.
int cb_g_identify(void* g) { return g ? geo(g)->type : -1; }
// Fills the point, line and circle position slots alike, because all three kinds keep their
// position in x and y. The query is counted even when p is null; a null geometry leaves p as it
// was.
void cb_position(double* p, void* g) {
  if (!g) return;
  ++geo(g)->queries;
  write2(p, geo(g)->x, geo(g)->y);
}
void cb_direction(double* d, void* g) {
  if (!g) return;
  ++geo(g)->queries;
  write2(d, geo(g)->dx, geo(g)->dy);
}
double cb_circle_radius(void* g) {
  if (!g) return 0.0;
  ++geo(g)->queries;
  return geo(g)->radius;
}
// A null geometry gets 2, the same answer a new FakeGeometry gives by default. These calls are
// counted in option_queries, apart from the position, direction and radius reads.
int cb_circle_allow_inversion(void* g) {
  if (!g) return 2;
  ++geo(g)->option_queries;
  return geo(g)->allow_inversion;
}
int cb_circle_allow_zero_radius(void* g) {
  if (!g) return 2;
  ++geo(g)->option_queries;
  return geo(g)->allow_zero_radius;
}

// Dimension queries.
// A uni-scalable set's direction as the solver's stand-in gives it (none: the set's own is used);
// the host must register a function for such a set to be accepted at all.
int cb_scale_direction(void*, double* direction) {
  if (direction) direction[0] = direction[1] = 0.0;
  return ZRV_SCALING_DIRECTION_SPECIFIED;
}
int cb_dimension_type(void* d) { return d ? dim(d)->type : -1; }
double cb_dimension_value(void* d) { return d ? dim(d)->value : 0.0; }
// The return value tells whether p was filled: 0 leaves it untouched. The geometry argument is
// ignored, so a dimension has one help point whichever geometry is asked about.
int cb_dimension_point(double* p, void* d, void*) {
  if (!d || !dim(d)->has_help_point) return 0;
  write2(p, dim(d)->help_point[0], dim(d)->help_point[1]);
  return 1;
}
// Stores the point as well as reporting it, so the next cb_dimension_point call for this dimension
// answers with the updated position.
void cb_dimension_point_update(const double* p, void* d, void* g) {
  if (!d || !p) return;
  FakeDimension* fd = dim(d);
  fd->has_help_point = true;
  fd->help_point[0] = p[0];
  fd->help_point[1] = p[1];
  fd->app->help_points.push_back({fd, geo(g), {p[0], p[1]}});
}

// Help parameters per end. The end of a geometry: 0 first, 1 second, -1 neither.
int end_of(FakeDimension* fd, void* g) {
  // The null test matters because second is null for a dimension on one geometry. Without it, a
  // null g would match that empty end and be taken for end 1.
  if (g != nullptr && g == fd->first) return 0;
  // When both ends are the same geometry the test above has already answered 0, so end 1 is never
  // reported for such a dimension.
  if (g != nullptr && g == fd->second) return 1;
  return -1;
}
// Without stored parameters the output array keeps what the caller put there, but the query is
// still counted.
void cb_dimension_parameters(void* d, double* two) {
  if (!d || !two) return;
  FakeDimension* fd = dim(d);
  ++fd->parameter_queries;
  if (fd->has_parameters) write2(two, fd->parameters[0], fd->parameters[1]);
}
void cb_dimension_parameters_update(void* d, const double* two) {
  if (!d || !two) return;
  FakeDimension* fd = dim(d);
  fd->has_parameters = true;
  fd->parameters[0] = two[0];
  fd->parameters[1] = two[1];
  // A null geometry with end -1 marks a report that covers both ends; the single-end callback
  // below passes on the geometry it was given.
  fd->app->parameter_reports.push_back({fd, nullptr, -1, {two[0], two[1]}});
}
double cb_dimension_parameter(void* d, void* g) {
  if (!d) return 0.0;
  FakeDimension* fd = dim(d);
  ++fd->parameter_queries;
  const int end = end_of(fd, g);
  // There is no output array to leave alone here, so missing parameters and a geometry that is
  // neither end both answer 0.0.
  return fd->has_parameters && end >= 0 ? fd->parameters[end] : 0.0;
}
// One flag covers both ends, so storing one makes both readable. For example, t = 0.5 for the
// second end of a new dimension leaves {0.0, 0.5}, and cb_dimension_parameters then writes both
// numbers.
void cb_dimension_parameter_update(double t, void* d, void* g) {
  if (!d) return;
  FakeDimension* fd = dim(d);
  const int end = end_of(fd, g);
  if (end >= 0) {
    fd->has_parameters = true;
    fd->parameters[end] = t;
  }
  // Recorded outside the test on purpose of the end value: a geometry that is neither end changes
  // nothing in the dimension but still shows up with end -1.
  fd->app->parameter_reports.push_back({fd, geo(g), end, {t, 0.0}});
}

// Dimension details.
int cb_directed_distance(void* d, double* direction, ZRV2_g_node** line) {
  // The returned kind tells which output is meaningful: a fixed direction fills direction, the two
  // line kinds fill line, and with any other kind both stay untouched.
  if (!d) return 0;
  FakeDimension* fd = dim(d);
  ++fd->detail_queries;
  if (fd->directed_kind == ZRV_FIXED_DIRECTION) write2(direction, fd->direction[0], fd->direction[1]);
  if ((fd->directed_kind == ZRV_PERPENDICULAR_TO_LINE || fd->directed_kind == ZRV_PARALLEL_TO_LINE) && line)
    *line = fd->direction_line;
  return fd->directed_kind;
}
int cb_dd_alignment(void* d) {
  if (!d) return 0;
  ++dim(d)->detail_queries;
  return dim(d)->dd_alignment;
}
int cb_dimension_alignment(void* d) {
  if (!d) return 0;
  ++dim(d)->detail_queries;
  return dim(d)->alignment;
}
// Fills both the dimension and the equal-distance half-space slots. The geometry arguments are
// ignored, so the sides come back in the order stored in the dimension, and either output may be
// null.
void cb_half_space(void* d, void*, void*, int* side1, int* side2) {
  if (!d) return;
  ++dim(d)->detail_queries;
  if (side1) *side1 = dim(d)->half_space1;
  if (side2) *side2 = dim(d)->half_space2;
}
int cb_pattern_multiplier(void* d, void*, void*) {
  if (!d) return 0;
  ++dim(d)->detail_queries;
  return dim(d)->multiplier;
}
void cb_pattern_2d_multipliers(void* d, void*, void*, int* first, int* second) {
  if (!d) return;
  ++dim(d)->detail_queries;
  if (first) *first = dim(d)->multiplier2[0];
  if (second) *second = dim(d)->multiplier2[1];
}

// Automatic dimensioning and constraining.
AutoReport make_auto(const char* name, int type, double value) {
  AutoReport r;
  r.callback = name;
  r.type = type;
  r.value = value;
  return r;
}
// g3 defaults to null, which is how a report on two geometries differs from one on three.
void set_handles(AutoReport& r, void* g1, void* g2, void* g3 = nullptr) {
  r.handles[0] = g1;
  r.handles[1] = g2;
  r.handles[2] = g3;
}
// Copies the coordinates instead of keeping the pointers, so a report stays readable after the
// callback returns. has_hp separates an absent point from one that lies at (0, 0). The two
// parameters are stored whether or not the points are present.
void set_help_points(AutoReport& r, const double* hp1, const double* hp2, double hpar1, double hpar2) {
  const double* hp[2] = {hp1, hp2};
  for (int i = 0; i < 2; ++i) {
    r.has_hp[i] = hp[i] != nullptr;
    if (hp[i]) {
      r.hp[i][0] = hp[i][0];
      r.hp[i][1] = hp[i][1];
    }
  }
  r.hpar[0] = hpar1;
  r.hpar[1] = hpar2;
}
void set_direction(AutoReport& r, const double* direction) {
  r.has_direction = direction != nullptr;
  if (direction) {
    r.direction[0] = direction[0];
    r.direction[1] = direction[1];
  }
}
// Common end of the automatic callbacks that build an AutoReport. The callback name chooses the
// path, so the strings given to make_auto() must match those compared here. Proposals go to
// on_proposal and their return value is dropped by the callers. With no current application the
// report is discarded and the weight is 0.0.
double record_auto(AutoReport r) {
  FakeApplication* app = FakeApplication::current();
  if (!app) return 0.0;
  // Stores a copy before any hook runs. The hooks receive the local r, not the stored element, so
  // a hook may clear auto_reports or cause it to grow without invalidating its argument.
  app->auto_reports.push_back(r);
  const std::string& name = r.callback;
  const bool proposal = name == "automatic_constraint" || name == "automatic_constraint3" ||
                        name == "automatic_dimension" || name == "automatic_dir_dimension";
  if (proposal && app->on_proposal) app->on_proposal(r);
  // Everything that is not a proposal comes here, including deduced_constraint, whose callback
  // ignores the answer. A weigh function that counts its calls or tests the callback name has to
  // allow for that.
  if (!proposal && app->weigh) return app->weigh(r);
  return app->auto_weight;
}
void cb_deduced_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                           const double* hp1, const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("deduced_constraint", type, 0.0);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  r.nodes[2] = G3;
  set_handles(r, g1, g2, g3);
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  record_auto(std::move(r));
}
// Kept as a ClassReport because AutoReport has room for three nodes and three handles. Entry i of
// nodes belongs to entry i of handles, in argument order.
void cb_deduced_constraint4(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, ZRV2_g_node* G4, void* g1,
                            void* g2, void* g3, void* g4) {
  FakeApplication* app = FakeApplication::current();
  if (!app) return;
  ClassReport r;
  r.type = type;
  r.nodes = {G1, G2, G3, G4};
  r.handles = {g1, g2, g3, g4};
  app->deduced_fours.push_back(std::move(r));
}
// Both lists always get n entries, with null standing in when a whole array is absent, so the same
// index can be used in both. With n = 0 the report is still recorded, with empty lists.
void cb_deduced_class(int type, int n, ZRV2_g_node** nodes, void** geometries) {
  FakeApplication* app = FakeApplication::current();
  if (!app) return;
  ClassReport r;
  r.type = type;
  for (int i = 0; i < n; ++i) {
    r.nodes.push_back(nodes != nullptr ? nodes[i] : nullptr);
    r.handles.push_back(geometries != nullptr ? geometries[i] : nullptr);
  }
  app->deduced_classes.push_back(std::move(r));
}
void cb_automatic_class(int type, int n, ZRV2_g_node** nodes, void** geometries) {
  FakeApplication* app = FakeApplication::current();
  if (!app) return;
  ClassReport r;
  r.type = type;
  for (int i = 0; i < n; ++i) {
    r.nodes.push_back(nodes != nullptr ? nodes[i] : nullptr);
    r.handles.push_back(geometries != nullptr ? geometries[i] : nullptr);
  }
  // Copied instead of moved because r is still needed for the hook below. As the hook sees the
  // local report, it may alter class_reports freely.
  app->class_reports.push_back(r);
  if (app->on_class) app->on_class(r);
}
double cb_autodim_weight(int type, double value, void* g1, void* g2, const double* hp1, const double* hp2, double hpar1,
                         double hpar2) {
  AutoReport r = make_auto("autodim_weight", type, value);
  set_handles(r, g1, g2);
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  return record_auto(std::move(r));
}
// The directed kind goes into the type field. The reference line arrives only as an application
// pointer, so line_node stays null, unlike in cb_automatic_dir_dimension, which receives both.
double cb_autodim_dir_weight(int kind, double value, void* g1, void* g2, const double* direction, void* line,
                             const double* hp1, const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("autodim_dir_weight", kind, value);
  set_handles(r, g1, g2);
  set_direction(r, direction);
  r.line = line;
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  return record_auto(std::move(r));
}
void cb_automatic_dimension(int type, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                            const double* hp1, const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("automatic_dimension", type, value);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  set_handles(r, g1, g2);
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  record_auto(std::move(r));
}
void cb_automatic_dir_dimension(int kind, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                const double* direction, ZRV2_g_node* G_line, void* g_line, const double* hp1,
                                const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("automatic_dir_dimension", kind, value);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  set_handles(r, g1, g2);
  set_direction(r, direction);
  r.line_node = G_line;
  r.line = g_line;
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  record_auto(std::move(r));
}
// Constraint reports carry the value 0.0 because the callback receives no value. This holds for
// the other constraint callbacks too.
double cb_autocon_weight(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                         const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("autocon_weight", type, 0.0);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  set_handles(r, g1, g2);
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  return record_auto(std::move(r));
}
double cb_autocon_weight3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3) {
  AutoReport r = make_auto("autocon_weight3", type, 0.0);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  r.nodes[2] = G3;
  set_handles(r, g1, g2, g3);
  return record_auto(std::move(r));
}
void cb_automatic_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                             const double* hp2, double hpar1, double hpar2) {
  AutoReport r = make_auto("automatic_constraint", type, 0.0);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  set_handles(r, g1, g2);
  set_help_points(r, hp1, hp2, hpar1, hpar2);
  record_auto(std::move(r));
}
void cb_automatic_constraint3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2,
                              void* g3) {
  AutoReport r = make_auto("automatic_constraint3", type, 0.0);
  r.nodes[0] = G1;
  r.nodes[1] = G2;
  r.nodes[2] = G3;
  set_handles(r, g1, g2, g3);
  record_auto(std::move(r));
}

// Output.
void cb_transform(const double* m, void* g) {
  if (!g || !m) return;
  FakeGeometry* fg = geo(g);
  // The report keeps all nine numbers as received, although the model update below uses only the
  // first two rows.
  TransformReport r{fg, {}};
  std::copy(m, m + 9, r.matrix.begin());
  fg->app->transforms.push_back(r);
  // The position takes the whole transform, while the direction takes only its 2 x 2 part, since a
  // translation must not turn it. With rows (0, -1, 5) and (1, 0, 0), a line at (1, 0) with
  // direction (1, 0) moves to (5, 1) with direction (0, 1). The direction is not normalised again,
  // so a scaling matrix changes its length.
  apply_matrix(m, fg->x, fg->y);
  // Both components are computed before either is stored, because the second still needs the old
  // dx.
  const double dx = m[0] * fg->dx + m[1] * fg->dy;
  const double dy = m[3] * fg->dx + m[4] * fg->dy;
  fg->dx = dx;
  fg->dy = dy;
}
void cb_set_radius(double r, void* g) {
  if (!g) return;
  geo(g)->radius = r;
  geo(g)->app->radii.push_back({geo(g), r});
}
// The report goes to the application that owns the geometry, not to the current one, so several
// applications can be alive at once without mixing their statuses.
void cb_g_status(int o, int n, void* g) {
  if (g) geo(g)->app->g_statuses.push_back({g, o, n});
}
void cb_underdefined_status(int o, int n, void* g) {
  if (g) geo(g)->app->underdefined_statuses.push_back({g, o, n});
}
void cb_d_status(int o, int n, void* d) {
  if (d) dim(d)->app->d_statuses.push_back({d, o, n});
}

// System level.
int cb_abort_zrv(ZRV_dimension_system* h) {
  FakeApplication* app = FakeApplication::of(h);
  if (!app) return 0;
  ++app->abort_polls;
  // The poll has already been counted, so the limit is the number of polls that still get the
  // normal answer. With abort_after_polls = 2, polls 1 and 2 return abort_answer and poll 3
  // returns 1; with 0 the first poll already stops.
  if (app->abort_after_polls >= 0 && app->abort_polls > app->abort_after_polls) return 1;
  return app->abort_answer;
}
void cb_erased_node(int kind, void* node, void* application_pointer) {
  // Geometries and dimensions of the model know their application; other nodes (equations,
  // variables, parameter nodes, nodes the solver made itself) go to the current application.
  FakeApplication* app = nullptr;
  // The kind is tested before the cast because application_pointer has no type of its own. The
  // owner is read from the record, so geometry and dimensions must still exist when their nodes
  // are erased; an application should therefore outlive the deletion of its systems.
  if (application_pointer && kind == ZRV_G_NODE) app = geo(application_pointer)->app;
  if (application_pointer && (kind == ZRV_D_NODE || kind == ZRV_R_NODE)) app = dim(application_pointer)->app;
  if (!app) app = FakeApplication::current();
  if (app) app->erased.push_back({kind, node, application_pointer});
}
void cb_integration_debug_message(ZRV_dimension_system* h, int kind, const char* t1, const char* t2) {
  FakeApplication* app = FakeApplication::of(h);
  if (!app) app = FakeApplication::current();
  // Null texts become empty strings, because building a std::string from a null pointer is
  // undefined.
  if (app) app->debug_messages.push_back({true, kind, t1 ? t1 : "", t2 ? t2 : ""});
}

}  // namespace

// x and y are both input and output, so the results are held in locals until both are known. The
// third row is not read, which means there is no division by a homogeneous coordinate.
void apply_matrix(const double* m, double& x, double& y) {
  const double nx = m[0] * x + m[1] * y + m[2];
  const double ny = m[3] * x + m[4] * y + m[5];
  x = nx;
  y = ny;
}

FakeApplication::FakeApplication() { build_table(); }

FakeApplication::~FakeApplication() {
  // Only an application that has registered has an entry here, so one that never did is not
  // checked.
  const auto registered = registered_tables().find(this);
  if (registered != registered_tables().end()) {
    std::string changed;
    // Compares the latest registered copy with the live table slot by slot and gathers the names
    // of those that differ, so one failure message lists them all.
    for (int slot = 0; slot < zrv2_frustum_slot_count; ++slot)
      if (zrv2_frustum_slot(registered->second, slot) != zrv2_frustum_slot(table_, slot))
        changed += std::string(changed.empty() ? "" : ", ") + zrv2_frustum_slot_name(slot);
    // Removed after the comparison, which reads through this iterator. The key is the object's
    // address, so an entry left behind could be mistaken for that of a later application at the
    // same address.
    registered_tables().erase(registered);
    if (!changed.empty())
      ADD_FAILURE() << "callback slots changed after the table was registered, so the solver never saw them: "
                    << changed << " (fill them before register_with() or register the table again)";
  }
  // After this a callback carrying one of these handles finds no application instead of a dangling
  // pointer.
  for (ZRV_dimension_system* h : systems_) registry().erase(h);
  if (g_current == this) g_current = nullptr;
}

void FakeApplication::enable_circle_options() {
  table_.circle_allow_inversion = cb_circle_allow_inversion;
  table_.circle_allow_zero_radius = cb_circle_allow_zero_radius;
}

// Changes only this object's table; a copy the solver already holds is unaffected. One function
// serves both half-space slots because a FakeDimension stores a single pair of sides.
void FakeApplication::enable_dimension_details() {
  table_.directed_distance = cb_directed_distance;
  table_.dd_alignment = cb_dd_alignment;
  table_.dimension_alignment = cb_dimension_alignment;
  table_.dimension_half_space = cb_half_space;
  table_.equal_distance_half_space = cb_half_space;
  table_.pattern_multiplier = cb_pattern_multiplier;
  table_.pattern_2d_multipliers = cb_pattern_2d_multipliers;
}

void FakeApplication::enable_dimension_parameters() {
  table_.dimension_parameters = cb_dimension_parameters;
  table_.dimension_parameters_update = cb_dimension_parameters_update;
  table_.dimension_parameter = cb_dimension_parameter;
  table_.dimension_parameter_update = cb_dimension_parameter_update;
}

void FakeApplication::enable_automatic_reports() {
  table_.autodim_weight = cb_autodim_weight;
  table_.autodim_dir_weight = cb_autodim_dir_weight;
  table_.automatic_dimension = cb_automatic_dimension;
  table_.automatic_dir_dimension = cb_automatic_dir_dimension;
  table_.autocon_weight = cb_autocon_weight;
  table_.autocon_weight3 = cb_autocon_weight3;
  table_.automatic_constraint = cb_automatic_constraint;
  table_.automatic_constraint3 = cb_automatic_constraint3;
  table_.automatic_class = cb_automatic_class;
  table_.deduced_constraint = cb_deduced_constraint;
  table_.deduced_constraint4 = cb_deduced_constraint4;
  table_.deduced_class = cb_deduced_class;
}

void FakeApplication::build_table() {
  // Starts from empty slots, so those not assigned below stay null until an enable function or a
  // test fills them.
  table_ = ZRV_frustum_function_table{};
  table_.g_identify = cb_g_identify;
  table_.point_point = cb_position;
  table_.line_point = cb_position;
  table_.line_direction = cb_direction;
  table_.circle_center = cb_position;
  table_.circle_radius = cb_circle_radius;
  table_.dimension_type = cb_dimension_type;
  table_.scale_direction = cb_scale_direction;
  table_.dimension_value = cb_dimension_value;
  table_.dimension_point = cb_dimension_point;
  table_.dimension_point_update = cb_dimension_point_update;
  table_.transform = cb_transform;
  table_.set_radius = cb_set_radius;
  table_.g_status = cb_g_status;
  table_.new_underdefined_status = cb_underdefined_status;
  table_.d_status = cb_d_status;
  table_.abort_zrv = cb_abort_zrv;
  table_.erased_node = cb_erased_node;
  table_.integration_debug_message = cb_integration_debug_message;
}

// The application owns the geometry. Each one is allocated separately, so the returned pointer
// stays valid as more are added and can serve as the solver's application pointer until the
// application is destroyed. add_line() and add_circle() build on this and then change the type.
FakeGeometry* FakeApplication::add_point(double x, double y, std::string name) {
  auto g = std::make_unique<FakeGeometry>();
  g->app = this;
  g->type = ZRV_POINT;
  g->name = std::move(name);
  g->x = x;
  g->y = y;
  geometries_.push_back(std::move(g));
  return geometries_.back().get();
}

FakeGeometry* FakeApplication::add_line(double px, double py, double dx, double dy, std::string name) {
  FakeGeometry* g = add_point(px, py, std::move(name));
  g->type = ZRV_LINE;
  const double length = std::hypot(dx, dy);
  // Stores a unit vector: (3, 4) has length 5 and becomes (0.6, 0.8). A zero direction cannot be
  // normalised and becomes (1, 0).
  g->dx = length > 0.0 ? dx / length : 1.0;
  g->dy = length > 0.0 ? dy / length : 0.0;
  return g;
}

FakeGeometry* FakeApplication::add_circle(double cx, double cy, double radius, std::string name) {
  FakeGeometry* g = add_point(cx, cy, std::move(name));
  g->type = ZRV_CIRCLE;
  g->radius = radius;
  return g;
}

// The ends are borrowed pointers and their order counts: end_of() numbers first as 0 and second as
// 1, and parameters uses the same indices.
FakeDimension* FakeApplication::add_dimension(int type, double value, FakeGeometry* first, FakeGeometry* second,
                                              std::string name) {
  auto d = std::make_unique<FakeDimension>();
  d->app = this;
  d->type = type;
  d->value = value;
  d->first = first;
  d->second = second;
  d->name = std::move(name);
  dimensions_.push_back(std::move(d));
  return dimensions_.back().get();
}

// The bookkeeping comes before the solver call, so a callback made during registration would
// already find its application. A null system is not entered in the registry, but the application
// still becomes current and the call is still passed on.
int FakeApplication::register_with(ZRV_dimension_system* system) {
  if (system) {
    registry()[system] = this;
    // Registering the same system again, for instance after editing the table, must not list its
    // handle twice.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
  }
  g_current = this;
  // Replaces any earlier copy, so the destructor compares the table with what was registered last.
  registered_tables()[this] = table_;
  return ZRV_register_frustum_functions(system, &table_);
}

// Picks the slot names out of the recorded messages in arrival order. Repeats are kept, and
// clear_reports() empties the source as well.
std::vector<std::string> FakeApplication::missing_functions() const {
  std::vector<std::string> names;
  for (const DebugReport& m : debug_messages)
    if (m.kind == ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION && m.text1 == "unregistered frustum function")
      names.push_back(m.text2);
  return names;
}

// Clears what was recorded, not how the application answers: hooks, weights, abort settings and
// the model stay, as do the query counters in the records. Resetting abort_polls also restarts the
// count that abort_after_polls is measured against.
void FakeApplication::clear_reports() {
  transforms.clear();
  radii.clear();
  g_statuses.clear();
  d_statuses.clear();
  underdefined_statuses.clear();
  erased.clear();
  debug_messages.clear();
  help_points.clear();
  parameter_reports.clear();
  auto_reports.clear();
  class_reports.clear();
  deduced_classes.clear();
  deduced_fours.clear();
  abort_polls = 0;
}

FakeApplication* FakeApplication::of(ZRV_dimension_system* system) {
  // Uses find() because operator[] would add a null entry for every unknown handle.
  auto it = registry().find(system);
  return it == registry().end() ? nullptr : it->second;
}

FakeApplication* FakeApplication::current() { return g_current; }

}  // namespace zrv_test
