#pragma once
// The fake application of the tests: an in-memory model of points, lines, circles and dimensions that
// answers the solver's geometry and dimension queries through the callback table and records every
// report (transforms, radius changes, statuses, erased nodes, debug messages). Solved transforms and
// radii are applied to the model, so a test can check where everything went.
//
// Application pointers handed to the solver are the FakeGeometry / FakeDimension objects themselves.
// Callbacks that carry only the dimension-system handle find their application through the handle
// given to register_with(); debug_message (no handle) goes to the most recently registered one.
//
// Extend the model by adding fields to the records, a static callback in fake_application.cpp and
// its slot in build_table().

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zrv/zrv_callbacks.h"

namespace zrv_test {

class FakeApplication;

struct FakeGeometry {
  FakeApplication* app = nullptr;
  int type = 0;  // ZRV_POINT, ZRV_LINE or ZRV_CIRCLE
  std::string name;
  double x = 0.0, y = 0.0;    // point position, a point on the line, circle centre
  double dx = 1.0, dy = 0.0;  // line direction (unit)
  double radius = 0.0;        // circle radius
  int queries = 0;            // position, direction and radius reads answered
  int allow_inversion = 2;    // answer of circle_allow_inversion (ZRV_ALLOW_CIRCLE_INVERSION_*)
  int allow_zero_radius = 2;  // answer of circle_allow_zero_radius (ZRV_ALLOW_ZERO_RADIUS_*)
  int option_queries = 0;     // circle_allow_inversion and circle_allow_zero_radius calls
};

struct FakeDimension {
  FakeApplication* app = nullptr;
  int type = 0;  // ZRV_DISTANCE, ZRV_ANGLE, ZRV_RADIUS ...
  std::string name;
  double value = 0.0;
  FakeGeometry* first = nullptr;
  FakeGeometry* second = nullptr;  // null for dimensions on one geometry
  bool has_help_point = false;     // dimension_point answers help_point when set
  double help_point[2] = {0.0, 0.0};
  // Answered once enable_dimension_details() has filled their slots:
  int directed_kind = 0;                  // directed_distance (ZRV_NOT_DIRECTED ...)
  double direction[2] = {1.0, 0.0};       // written for ZRV_FIXED_DIRECTION
  ZRV2_g_node* direction_line = nullptr;  // written for the line kinds
  int dd_alignment = 0;                   // ZRV_ALIGNMENT_* of a directed distance
  int alignment = 0;                      // dimension_alignment (ZRV_ALIGNMENT_*)
  int half_space1 = 0, half_space2 = 0;   // dimension_half_space / equal_distance_half_space
  int multiplier = 0;                     // pattern_multiplier
  int multiplier2[2] = {0, 0};            // pattern_2d_multipliers
  int detail_queries = 0;                 // calls of the slots above
  // Help parameters per end (first, second), answered once enable_dimension_parameters() has filled
  // their slots: dimension_parameters gives both, dimension_parameter the end on the geometry asked.
  // Without has_parameters the queries leave the solver's values alone.
  bool has_parameters = false;
  double parameters[2] = {0.0, 0.0};
  int parameter_queries = 0;  // dimension_parameters and dimension_parameter calls
};

struct TransformReport {
  FakeGeometry* geometry;
  std::array<double, 9> matrix;  // row by row
};
struct RadiusReport {
  FakeGeometry* geometry;
  double radius;
};
struct StatusReport {
  void* object;  // FakeGeometry* or FakeDimension*
  int old_status;
  int new_status;
};
struct ErasedReport {
  int kind;  // ZRV_G_NODE ...
  void* node;
  void* application_pointer;
};
struct DebugReport {
  bool with_handle;  // integration_debug_message (true) or debug_message (false)
  int kind;
  std::string text1;
  std::string text2;
};
// One automatic-dimensioning or automatic-constraining call (weights and proposals).
struct AutoReport {
  std::string callback;  // "autodim_weight", "automatic_dir_dimension" ...
  int type = 0;          // constraint type or directed kind
  double value = 0.0;
  ZRV2_g_node* nodes[3] = {nullptr, nullptr, nullptr};
  void* handles[3] = {nullptr, nullptr, nullptr};
  bool has_direction = false;
  double direction[2] = {0.0, 0.0};
  ZRV2_g_node* line_node = nullptr;
  void* line = nullptr;
  bool has_hp[2] = {false, false};
  double hp[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double hpar[2] = {0.0, 0.0};
};
// One automatic_class report: the kind and the members with their application pointers.
struct ClassReport {
  int type = 0;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<void*> handles;
};
struct HelpPointReport {
  FakeDimension* dimension;
  FakeGeometry* geometry;
  double point[2];
};
// One help-parameter report: both ends (dimension_parameters_update, geometry null) or one end
// (dimension_parameter_update; `end` 0 first, 1 second, -1 when the geometry is neither).
struct HelpParameterReport {
  FakeDimension* dimension;
  FakeGeometry* geometry;
  int end;
  double parameters[2];
};

class FakeApplication {
 public:
  FakeApplication();
  ~FakeApplication();
  FakeApplication(const FakeApplication&) = delete;
  FakeApplication& operator=(const FakeApplication&) = delete;

  FakeGeometry* add_point(double x, double y, std::string name = "");
  // The direction is normalised.
  FakeGeometry* add_line(double px, double py, double dx, double dy, std::string name = "");
  FakeGeometry* add_circle(double cx, double cy, double radius, std::string name = "");
  FakeDimension* add_dimension(int type, double value, FakeGeometry* first, FakeGeometry* second = nullptr,
                               std::string name = "");

  // The callback table of this application: the slots it models, the rest empty. Tests may edit it
  // before registering.
  ZRV_frustum_function_table& table() { return table_; }

  // Fills the circle_allow_inversion and circle_allow_zero_radius slots (empty otherwise), answering
  // each geometry's allow_inversion / allow_zero_radius. Call before register_with().
  void enable_circle_options();
  // Fills the dimension detail slots (directed_distance, dd_alignment, dimension_alignment, the two
  // half-space questions, the pattern multipliers), answering from each FakeDimension. Call before
  // register_with().
  void enable_dimension_details();
  // Fills dimension_parameters, dimension_parameters_update, dimension_parameter and
  // dimension_parameter_update, answering from each FakeDimension's parameters; updates are stored
  // and recorded in parameter_reports. Call before register_with().
  void enable_dimension_parameters();
  // Fills the automatic dimensioning and constraining slots (weights and proposals), recorded in
  // auto_reports; weights answer auto_weight. The calls carry no system handle: they go to the current
  // application.
  void enable_automatic_reports();
  double auto_weight = 0.0;
  std::vector<AutoReport> auto_reports;
  // Also fills automatic_class, recorded in class_reports, and the three deduction reports:
  // deduced_constraint in auto_reports, deduced_class in deduced_classes and deduced_constraint4 in
  // deduced_fours (its four geometries as a class of four).
  std::vector<ClassReport> class_reports;
  std::vector<ClassReport> deduced_classes;
  std::vector<ClassReport> deduced_fours;
  // Called with each automatic_constraint, automatic_constraint3, automatic_dimension and
  // automatic_dir_dimension report once recorded (a test adopts a proposal from here).
  std::function<void(const AutoReport&)> on_proposal;
  // Called with each automatic_class report once recorded.
  std::function<void(const ClassReport&)> on_class;
  // When set, autocon_weight and autodim_weight answer it instead of auto_weight.
  std::function<double(const AutoReport&)> weigh;

  // Registers the table with the system and remembers the handle for the system-level callbacks.
  // Returns the result of ZRV_register_frustum_functions.
  int register_with(ZRV_dimension_system* system);

  // Answer of abort_zrv (and of the older abort when a test registers it).
  int abort_answer = 0;
  int abort_polls = 0;
  // When not negative, abort_zrv answers "stop" from the poll after this many answered polls on.
  int abort_after_polls = -1;

  // Reports, in arrival order.
  std::vector<TransformReport> transforms;
  std::vector<RadiusReport> radii;
  std::vector<StatusReport> g_statuses;
  std::vector<StatusReport> d_statuses;
  std::vector<StatusReport> underdefined_statuses;
  std::vector<ErasedReport> erased;
  std::vector<DebugReport> debug_messages;
  std::vector<HelpPointReport> help_points;
  std::vector<HelpParameterReport> parameter_reports;

  // Debug messages about unregistered callbacks, as their journal names ("ZRV_point_point" ...).
  std::vector<std::string> missing_functions() const;
  void clear_reports();

  // The application registered for a handle, or null.
  static FakeApplication* of(ZRV_dimension_system* system);
  // The application that receives debug_message (no handle): the most recently registered one.
  static FakeApplication* current();

 private:
  void build_table();

  ZRV_frustum_function_table table_{};
  std::vector<std::unique_ptr<FakeGeometry>> geometries_;
  std::vector<std::unique_ptr<FakeDimension>> dimensions_;
  std::vector<ZRV_dimension_system*> systems_;
};

// A 3 x 3 row-major matrix applied to a point: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
void apply_matrix(const double* m, double& x, double& y);

}  // namespace zrv_test
