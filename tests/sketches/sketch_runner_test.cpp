// The end-to-end sketch suite: every sketch of tests/sketches/data, moved from its drawn position by
// a seeded offset, solved through the ZRV_ interface (the fake application) and through the host
// entry (a host of our own), and checked with the measurements of sketch_checks.h: residuals,
// branches, fixed geometry, and the statuses the library reports.
//
// Parameters: sketch x seed x mode (zrv_all, zrv_none, zrv_edit, host; see sketch_model.h). A
// sketch's `pending` line skips the modes it names. Set ZRV_SKETCH_RUN_PENDING=1 to run them anyway
// (to see what still fails); ZRV_SKETCH_REPORT=1 prints one summary line per run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sketches/sketch_checks.h"
#include "sketches/sketch_host.h"
#include "sketches/sketch_model.h"
#include "support/fake_application.h"
#include "zrv/host.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#ifndef ZRV_SKETCH_DIR
#error "ZRV_SKETCH_DIR must name the sketch data directory"
#endif

namespace sketch_test {
namespace {

// Runs the sketches through the solver from displaced starting positions and checks where the
// geometry ends up. The files are read once by library(), all_cases() combines each sketch with
// the modes that suit it and these seeds, and the parameterised test sends a case to run_zrv() or
// run_host(). Both start from moved_start(), build the sketch through their own interface,
// evaluate it and pass the resulting positions to check_solution(), which compares them with the
// constraints and with the branches of the drawing. Two further tests check the data files
// themselves without calling the solver.
constexpr unsigned kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
// Residual bounds: lengths relative to the sketch size, angles in radians.
constexpr double kRelativeLinear = 1e-9;
constexpr double kAngular = 1e-9;

// The cases keep only an index into this result, so it is read once and stays unchanged for the
// whole run.
const ReadResult& library() {
  static const ReadResult result = read_sketch_directory(ZRV_SKETCH_DIR);
  return result;
}

// Unset, empty and anything that begins with 0 count as off.
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' && v[0] != '0';
}

// ---- The cases ----

struct RunCase {
  // Index into library().sketches.
  int sketch = 0;
  unsigned seed = 0;
  std::string mode;
};

// The host kinds reach points, lines and circles with distance, angle, radius, parallel,
// perpendicular and coincident, and fix points and lines only.
bool host_can_express(const Sketch& s) {
  for (const Constraint& c : s.constraints) {
    switch (c.kind) {
      case Kind::distance:
      case Kind::angle:
      case Kind::radius:
      case Kind::parallel:
      case Kind::perpendicular:
      case Kind::coincident:
        break;
      default:
        return false;
    }
  }
  for (std::size_t i = 0; i < s.drawn.size(); ++i) {
    // A fixed circle rules out the host mode for the whole sketch, even when its constraints could
    // be expressed.
    if (s.fixed[i] && s.drawn[i].kind == GeoKind::circle) return false;
  }
  return true;
}

std::vector<RunCase> all_cases() {
  std::vector<RunCase> cases;
  const ReadResult& lib = library();
  for (std::size_t i = 0; i < lib.sketches.size(); ++i) {
    const Sketch& s = lib.sketches[i];
    std::vector<std::string> modes = {"zrv_all", "zrv_none"};
    // An edit run needs a solved state to start from and a dimension with a nonzero value to
    // change.
    if (!s.expect_fail && s.edit_index >= 0) modes.push_back("zrv_edit");
    if (host_can_express(s)) modes.push_back("host");
    for (const std::string& mode : modes) {
      // Ten seeds in up to four modes give at most 40 runs per sketch.
      for (unsigned seed : kSeeds) cases.push_back({static_cast<int>(i), seed, mode});
    }
  }
  return cases;
}

// Readable parameters in failure lines.
void PrintTo(const RunCase& rc, std::ostream* os) {
  *os << library().sketches[rc.sketch].name << " " << rc.mode << " seed " << rc.seed;
}

std::string case_name(const ::testing::TestParamInfo<RunCase>& info) {
  std::string name =
      library().sketches[info.param.sketch].name + "_" + info.param.mode + "_seed" + std::to_string(info.param.seed);
  // Test names may hold only letters, digits and underscores. Two sketch names that differ only in
  // replaced characters would end up as the same test name.
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// ---- Moving the drawing ----

std::uint32_t name_hash(const std::string& name) {
  // This is the 32-bit FNV-1a hash, which relies on unsigned wrap-around. Unlike std::hash it
  // gives the same number with any standard library.
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
  return h;
}

// Every free geometry moved by up to a few percent of the sketch size and at most a quarter of its
// smallest feature; lines also turned, circles also resized, by as little.
std::vector<Geo> moved_start(const Sketch& s, unsigned seed) {
  // Mixing in the name gives each sketch its own offsets for the same seed. The numbers are drawn
  // in geometry order, so adding or removing a geometry in a file also changes the start of those
  // after it.
  std::mt19937 rng(seed ^ name_hash(s.name));
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // With size 100 and smallest feature 5 the limits are 3 and 1.25, so a coordinate moves by at
  // most 1.25. Small features keep the start near the drawn branch.
  const double offset = std::min(0.03 * s.size, 0.25 * s.feature);
  const double turn = std::min(0.03, 0.25 * s.smallest_angle);
  std::vector<Geo> start = s.drawn;
  for (std::size_t i = 0; i < start.size(); ++i) {
    // Fixed geometry keeps its drawn position, so for it start and drawing are equal.
    if (s.fixed[i]) continue;
    Geo& g = start[i];
    g.x += offset * unit(rng);
    g.y += offset * unit(rng);
    if (g.kind == GeoKind::line) {
      const double t = turn * unit(rng);
      // Both components are computed from the old direction before either is stored. Writing g.dx
      // first would spoil dy and the unit length.
      const double dx = std::cos(t) * g.dx - std::sin(t) * g.dy;
      const double dy = std::sin(t) * g.dx + std::cos(t) * g.dy;
      g.dx = dx;
      g.dy = dy;
    }
    // The radius stays positive: the offset is at most a quarter of the smallest feature, which is
    // no larger than any radius, so the change is at most an eighth of the radius.
    if (g.kind == GeoKind::circle) g.r += 0.5 * offset * unit(rng);
  }
  return start;
}

// ---- Checks common to both surfaces ----

struct Worst {
  // The largest residuals seen over the constraints, kept for the summary line. They do not decide
  // whether a run passes.
  double linear = 0.0;
  double angular = 0.0;
};

// Every constraint holds on its drawn branch and fixed geometry stayed where it was. On failure the
// whole table of residuals is printed.
Worst check_solution(const Sketch& s, const std::vector<Constraint>& constraints, const std::vector<Geo>& now,
                     const std::vector<Geo>& start, const std::string& stage) {
  Worst worst;
  // The bound grows with the sketch: a size of 100 allows 1e-7.
  const double linear_bound = kRelativeLinear * s.size;
  bool bad = false;
  std::ostringstream table;
  table.precision(3);
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    const Constraint& c = constraints[i];
    // The branch is judged against the drawing and not the moved start, since the drawing shows
    // which solution is wanted.
    const Measure m = measure(c, now, s.drawn);
    worst.linear = std::max(worst.linear, m.linear);
    worst.angular = std::max(worst.angular, m.angular);
    // Written as "not within the bound" so that a NaN residual counts as a failure; a plain
    // "greater than" would let it pass. The std::max calls above keep the old value when given
    // NaN, so the worst values do not show it.
    const bool fails = !(m.linear <= linear_bound) || !(m.angular <= kAngular) || !m.same_branch;
    bad = bad || fails;
    table << (fails ? "  FAIL " : "       ") << "#" << i << " " << kind_name(c.kind);
    for (int g : c.g) table << " " << s.names[g];
    table << " (line " << c.line << ")";
    if (has_value(c.kind)) table << " value " << c.value;
    table << ": linear " << m.linear << ", angular " << m.angular;
    if (!m.same_branch) table << ", branch changed: " << m.branch;
    table << "\n";
  }
  std::ostringstream moved;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!s.fixed[i]) continue;
    const Geo& a = now[i];
    const Geo& b = start[i];
    // Directions are compared by their cross product, which is near zero for a reversed line too,
    // so a flipped direction does not count as a move. The base point of a fixed line has to stay
    // where it was.
    if (std::hypot(a.x - b.x, a.y - b.y) > linear_bound || std::fabs(a.r - b.r) > linear_bound ||
        std::fabs(a.dx * b.dy - a.dy * b.dx) > kAngular) {
      moved << "  fixed " << s.names[i] << " moved: " << describe(b) << " -> " << describe(a) << "\n";
    }
  }
  if (bad || !moved.str().empty()) {
    std::ostringstream geometry;
    for (std::size_t i = 0; i < now.size(); ++i) {
      geometry << "  " << s.names[i] << ": drawn " << describe(s.drawn[i]) << "; start " << describe(start[i])
               << "; now " << describe(now[i]) << "\n";
    }
    // One failure carries the residuals, the moved fixed geometry and the drawn, start and present
    // positions. It does not end the test, so the caller still gets the worst values and writes
    // its report.
    ADD_FAILURE() << stage << ": the solution does not hold (linear bound " << linear_bound << ", angular bound "
                  << kAngular << ")\n"
                  << table.str() << moved.str() << geometry.str();
  }
  return worst;
}

// Statuses outside this list, such as D_UNKNOWN or D_NOT_CHANGED, are not failures, but they are
// not success either: check_statuses() accepts only D_SOLVED for a solvable sketch.
bool failure_status(int status) {
  switch (status) {
    case D_OVER_DEFINED:
    case D_NON_ALGEBRAIC:
    case D_NOT_CONSISTENT:
    case D_NOT_CONSISTENT_DIMENSIONS:
    case D_NOT_CONSISTENT_OTHER:
    case D_NOT_CONSISTENT_UNKNOWN:
    case D_NOT_SOLVED:
      return true;
    default:
      return false;
  }
}

const char* status_name(int status) {
  // The status itself is the index, so the names must follow the order of the enum. The assertion
  // below checks only their number and would not notice two names swapped.
  static const char* const names[] = {"D_UNKNOWN",
                                      "D_BETWEEN_FIXED",
                                      "D_BETWEEN_SET_MEMBERS",
                                      "D_OVER_DEFINED",
                                      "D_NON_ALGEBRAIC",
                                      "D_NOT_CONSISTENT",
                                      "D_NOT_CONSISTENT_DIMENSIONS",
                                      "D_NOT_CONSISTENT_OTHER",
                                      "D_NOT_CONSISTENT_UNKNOWN",
                                      "D_NOT_SOLVED",
                                      "D_NOT_CHANGED",
                                      "D_SOLVED"};
  static_assert(sizeof names / sizeof names[0] == D_SOLVED + 1, "one name per dimension status");
  return status >= 0 && status <= D_SOLVED ? names[status] : "?";
}

// Prints only when ZRV_SKETCH_REPORT is on, and has no influence on the result of the test.
void report(const Sketch& s, const RunCase& rc, const Worst& w, const char* outcome) {
  if (!env_set("ZRV_SKETCH_REPORT")) return;
  std::printf("SKETCH %s %s seed %u: %s, worst linear %.3g (bound %.3g), worst angular %.3g\n", s.name.c_str(),
              rc.mode.c_str(), rc.seed, outcome, w.linear, kRelativeLinear * s.size, w.angular);
}

int zrv_type(Kind kind) {
  switch (kind) {
    case Kind::distance:
      return ZRV_DISTANCE;
    case Kind::angle:
      return ZRV_ANGLE;
    case Kind::radius:
      return ZRV_RADIUS;
    case Kind::parallel:
      return ZRV_PARALLEL;
    case Kind::perpendicular:
      return ZRV_PERPENDICULAR;
    case Kind::coincident:
      return ZRV_COINCIDENT;
    case Kind::concentric:
      return ZRV_CONCENTRIC;
    case Kind::tangent:
      return ZRV_TANGENT;
    case Kind::equal_radius:
      return ZRV_EQUAL_RADIUS;
    case Kind::equal_distance:
      return ZRV_EQUAL_DISTANCE;
    case Kind::midpoint:
      return ZRV_MIDPOINT;
    case Kind::symmetric:
      return ZRV_SYMMETRIC;
  }
  return -1;
}

// ---- The ZRV_ surface ----

// A dimension system with the fake application, built from the moved sketch.
struct ZrvModel {
  // The application is a member, so it is destroyed only after the destructor's body has deleted
  // the dimension system registered with it.
  zrv_test::FakeApplication app;
  // Raw storage inside the model in which the constructor builds the system by placement new. The
  // pointer h refers to this storage, which is why copying is disabled: a copy would point into
  // the other model and delete its system a second time.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  // The two geometry vectors are indexed like the sketch's geometry, the three below like its
  // constraints. Each constraint has one node, either in d_nodes or in r_nodes, with null in the
  // other.
  std::vector<zrv_test::FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> g_nodes;
  std::vector<zrv_test::FakeDimension*> dimensions;
  std::vector<ZRV2_d_node*> d_nodes;  // null for a radius
  std::vector<ZRV2_r_node*> r_nodes;  // null for the others

  ZrvModel() {
    h = new (memory) ZRV_dimension_system(nullptr);
    // Registered before any geometry is added, so the system has its application when build()
    // starts.
    app.register_with(h);
  }
  ~ZrvModel() { ZRV_delete_dimension_system(h); }
  ZrvModel(const ZrvModel&) = delete;
  ZrvModel& operator=(const ZrvModel&) = delete;

  // False (with a test failure) when the interface refused a node.
  bool build(const Sketch& s, const std::vector<Geo>& start) {
    for (std::size_t i = 0; i < start.size(); ++i) {
      const Geo& g = start[i];
      zrv_test::FakeGeometry* fg = nullptr;
      switch (g.kind) {
        case GeoKind::point:
          fg = app.add_point(g.x, g.y, s.names[i]);
          break;
        case GeoKind::line:
          fg = app.add_line(g.x, g.y, g.dx, g.dy, s.names[i]);
          break;
        case GeoKind::circle:
          fg = app.add_circle(g.x, g.y, g.r, s.names[i]);
          break;
      }
      ZRV2_g_node* const node = ZRV_add_g(h, fg);
      if (node == nullptr) {
        ADD_FAILURE() << "ZRV_add_g refused " << s.names[i];
        return false;
      }
      // Fixing works on the node, so it can only follow a successful ZRV_add_g.
      if (s.fixed[i]) ZRV_fix(h, node);
      geometry.push_back(fg);
      g_nodes.push_back(node);
    }
    for (const Constraint& c : s.constraints) {
      zrv_test::FakeGeometry* const first = geometry[c.g[0]];
      // A radius has one geometry and leaves the second null. For kinds with three or four, the
      // dimension record holds the first two and the others are passed only as nodes below.
      zrv_test::FakeGeometry* const second = c.g.size() > 1 ? geometry[c.g[1]] : nullptr;
      zrv_test::FakeDimension* const d = app.add_dimension(zrv_type(c.kind), c.value, first, second);
      dimensions.push_back(d);
      ZRV2_d_node* dn = nullptr;
      ZRV2_r_node* rn = nullptr;
      const auto node = [&](int i) { return g_nodes[c.g[i]]; };
      // The number of geometries selects the call: one makes a radius node, two, three and four
      // make dimension nodes through ZRV_add_d, ZRV_add_d3 and ZRV_add_d4. The default case is the
      // one with four.
      switch (c.g.size()) {
        case 1:
          rn = ZRV_add_r(h, d, node(0));
          break;
        case 2:
          dn = ZRV_add_d(h, d, node(0), node(1));
          break;
        case 3:
          dn = ZRV_add_d3(h, d, node(0), node(1), node(2));
          break;
        default:
          dn = ZRV_add_d4(h, d, node(0), node(1), node(2), node(3));
          break;
      }
      if (dn == nullptr && rn == nullptr) {
        ADD_FAILURE() << "the interface refused " << kind_name(c.kind) << " (line " << c.line << ")";
        return false;
      }
      // Both are stored although one of them is null, so that index i means the same constraint in
      // both vectors.
      d_nodes.push_back(dn);
      r_nodes.push_back(rn);
    }
    return true;
  }

  std::vector<Geo> read_back(const Sketch& s) const {
    // The copy of the drawing supplies the number and kind of each geometry; the numbers are then
    // replaced by those of the application's records. Call it only after build() has succeeded,
    // since it expects a record for each geometry.
    std::vector<Geo> now = s.drawn;
    for (std::size_t i = 0; i < now.size(); ++i) {
      const zrv_test::FakeGeometry* fg = geometry[i];
      now[i].x = fg->x;
      now[i].y = fg->y;
      now[i].dx = fg->dx;
      now[i].dy = fg->dy;
      now[i].r = fg->radius;
    }
    return now;
  }

  // The node that is not null tells whether this is a dimension or a radius, and each has its own
  // status call.
  int status(std::size_t i) {
    return d_nodes[i] != nullptr ? ZRV_status_d(h, d_nodes[i]) : ZRV_status_r(h, r_nodes[i]);
  }
};

bool evaluated(int result) {
  return result == ZRV_FULL_EVAL || result == ZRV_PARTIALLY_INCREMENTAL_EVAL || result == ZRV_FULLY_INCREMENTAL_EVAL;
}

// A solved sketch: evaluated, and no constraint reports a failure; an unsolvable one: some constraint
// reports one.
void check_statuses(const Sketch& s, ZrvModel& model, int result, const std::string& stage) {
  std::ostringstream list;
  int failures = 0;
  int not_solved = 0;
  for (std::size_t i = 0; i < s.constraints.size(); ++i) {
    const int st = model.status(i);
    if (failure_status(st)) ++failures;
    // Stricter than the failure count: anything but D_SOLVED goes into the list, so the message
    // shows the statuses that were reported in its place.
    if (st != D_SOLVED) {
      ++not_solved;
      list << "  #" << i << " " << kind_name(s.constraints[i].kind) << " (line " << s.constraints[i].line
           << "): " << status_name(st) << "\n";
    }
  }
  if (s.expect_fail) {
    // One failing constraint is enough, because which one the library blames is left open. The
    // evaluation result is only printed and not judged.
    EXPECT_GT(failures, 0) << stage << ": an unsolvable sketch reports no failing constraint (evaluation result "
                           << result << ")\n"
                           << list.str();
    return;
  }
  EXPECT_TRUE(evaluated(result)) << stage << ": evaluation result " << result;
  EXPECT_EQ(not_solved, 0) << stage << ": constraints not reported solved\n" << list.str();
}

void run_zrv(const Sketch& s, const RunCase& rc) {
  const std::vector<Geo> start = moved_start(s, rc.seed);
  auto model = std::make_unique<ZrvModel>();
  // build() has already recorded the failure, so the run just ends here.
  if (!model->build(s, start)) return;
  const bool list_all = rc.mode == "zrv_all";
  // Only zrv_all passes the nodes. The zrv_none and zrv_edit modes both pass a count of 0 and a
  // null list for their first evaluation.
  const int result = ZRV_evaluate(model->h, list_all ? static_cast<int>(model->g_nodes.size()) : 0,
                                  list_all ? model->g_nodes.data() : nullptr, ZRV_STANDARD_SOLVE);
  const std::string stage = "evaluate (" + rc.mode + ")";
  check_statuses(s, *model, result, stage);
  if (s.expect_fail) {
    // Nothing to measure but the fixed geometry.
    std::vector<Geo> now = model->read_back(s);
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (s.fixed[i]) {
        EXPECT_NEAR(now[i].x, start[i].x, kRelativeLinear * s.size) << s.names[i];
        EXPECT_NEAR(now[i].y, start[i].y, kRelativeLinear * s.size) << s.names[i];
      }
    }
    report(s, rc, Worst{}, ::testing::Test::HasFailure() ? "FAILED" : "failure reported");
    return;
  }
  // The first solution is checked in the edit mode as well, so a fault there is reported under its
  // own stage and not mistaken for a fault of the edit.
  Worst worst = check_solution(s, s.constraints, model->read_back(s), start, stage);
  if (rc.mode == "zrv_edit") {
    // Change one dimension a little and re-evaluate, as an application does after an edit.
    std::vector<Constraint> edited = s.constraints;
    const std::size_t i = static_cast<std::size_t>(s.edit_index);
    // Applied to a copy, since the sketch is shared with the other cases. With the default factor
    // of 1.01 a distance of 5 becomes 5.05.
    edited[i].value *= s.edit_factor;
    // The application's record must hold the new value before the change is announced and the
    // system is evaluated again.
    model->dimensions[i]->value = edited[i].value;
    if (model->d_nodes[i] != nullptr) {
      ZRV_changed_d(model->h, model->d_nodes[i], CHANGED_UNTIL_RE_EVALUATE);
    } else {
      ZRV_changed_r(model->h, model->r_nodes[i], CHANGED_UNTIL_RE_EVALUATE);
    }
    // No geometry is listed here; the edit is known to the system only through the change call
    // above.
    const int again = ZRV_re_evaluate(model->h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
    const std::string edit_stage =
        "re-evaluate after editing #" + std::to_string(i) + " to " + std::to_string(edited[i].value);
    check_statuses(s, *model, again, edit_stage);
    // Measured against the edited values, but still on the branches of the drawing: a small edit
    // must not flip the sketch. Fixed geometry is compared with the original start, so movement
    // over both evaluations counts.
    const Worst w = check_solution(s, edited, model->read_back(s), start, edit_stage);
    worst.linear = std::max(worst.linear, w.linear);
    worst.angular = std::max(worst.angular, w.angular);
  }
  report(s, rc, worst, ::testing::Test::HasFailure() ? "FAILED" : "solved");
}

// ---- The host surface ----

int host_kind(GeoKind kind) {
  switch (kind) {
    case GeoKind::point:
      return 1;
    case GeoKind::line:
      return 2;
    case GeoKind::circle:
      return 6;
  }
  return 0;
}

int host_constraint_kind(Kind kind) {
  switch (kind) {
    case Kind::distance:
      return 1;
    case Kind::angle:
      return 2;
    case Kind::radius:
      return 4;
    case Kind::parallel:
      return 5;
    case Kind::perpendicular:
      return 6;
    case Kind::coincident:
      return 7;
    // Not reached for the sketches run here, since host_can_express() admits only the kinds listed
    // above.
    default:
      return 0;
  }
}

void run_host(const Sketch& s, const RunCase& rc) {
  const std::vector<Geo> start = moved_start(s, rc.seed);
  // The host writes the transforms it receives into this copy, while the untouched start remains
  // for comparing fixed geometry.
  std::vector<Geo> geometry = start;
  std::vector<HostConstraintRecord> constraints;
  // The geometry, the constraint records and this counter are held by reference in the host, which
  // the container owns. They are declared before the container so that they are destroyed after
  // it.
  int transforms = 0;
  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> callbacks =
      std::make_unique<SketchHost>(geometry, constraints, transforms);
  std::unique_ptr<constraint::ConstraintContainer_c> container = constraint::GetManagerInstance(std::move(callbacks));
  ASSERT_TRUE(container != nullptr);
  for (std::size_t i = 0; i < start.size(); ++i) {
    // Host ids begin at 1, because SketchHost answers a lower id with 0. Index 0 therefore becomes
    // id 1.
    const int id = static_cast<int>(i) + 1;
    ASSERT_EQ(container->AddGeometry(id, 0, host_kind(start[i].kind)), 1) << s.names[i];
    if (s.fixed[i]) {
      ASSERT_EQ(container->FixGeometry(id, 0, host_kind(start[i].kind)), 1) << s.names[i];
    }
  }
  // This only saves reallocations. The host refers to the vector itself and looks the record up on
  // each query, so growth would not break it.
  constraints.reserve(s.constraints.size());
  for (std::size_t i = 0; i < s.constraints.size(); ++i) {
    const Constraint& c = s.constraints[i];
    // The record is stored before the constraint is announced, so a query for its data from within
    // AddConstraint finds it. A radius gets 0 as its second id, which stands for no geometry.
    constraints.push_back({c.g[0] + 1, c.g.size() > 1 ? c.g[1] + 1 : 0, c.value});
    ASSERT_EQ(container->AddConstraint(static_cast<int>(i) + 1, host_constraint_kind(c.kind), ZRV_NOT_DIRECTED), 1)
        << kind_name(c.kind) << " (line " << c.line << ")";
  }
  const int answer = container->Evaluate();
  if (s.expect_fail) {
    // Evaluate answers only whether an evaluation ran; the host has no status to read. What it can
    // check: fixed geometry stays.
    for (std::size_t i = 0; i < geometry.size(); ++i) {
      if (s.fixed[i]) {
        EXPECT_NEAR(geometry[i].x, start[i].x, kRelativeLinear * s.size) << s.names[i];
        EXPECT_NEAR(geometry[i].y, start[i].y, kRelativeLinear * s.size) << s.names[i];
      }
    }
    report(s, rc, Worst{}, ::testing::Test::HasFailure() ? "FAILED" : "no crash");
    return;
  }
  // A wrong answer does not stop the run, so the geometry is still measured and the failure shows
  // how far off it is.
  EXPECT_EQ(answer, 1) << "Evaluate";
  // Nothing has to be read back: the transforms were applied to these records as they arrived. A
  // count of 0 in the message shows that the solver moved nothing.
  const Worst worst = check_solution(s, s.constraints, geometry, start,
                                     "host Evaluate (" + std::to_string(transforms) + " transforms received)");
  report(s, rc, worst, ::testing::Test::HasFailure() ? "FAILED" : "solved");
}

// ---- The runner ----

class SketchRun : public ::testing::TestWithParam<RunCase> {};

// Picks the surface by mode. A pending mode is skipped with its cause as the message, before
// anything is built, unless the environment asks for such runs.
TEST_P(SketchRun, SolvesFromMovedStart) {
  const RunCase& rc = GetParam();
  const Sketch& s = library().sketches[rc.sketch];
  const std::string cause = s.pending_cause(rc.mode);
  if (!cause.empty() && !env_set("ZRV_SKETCH_RUN_PENDING")) GTEST_SKIP() << "pending: " << cause;
  // Adds the file, sketch, mode and seed to any failure below, which is what is needed to repeat
  // that one case.
  SCOPED_TRACE(s.file + ": sketch " + s.name + ", mode " + rc.mode + ", seed " + std::to_string(rc.seed));
  if (rc.mode == "host") {
    run_host(s, rc);
  } else {
    run_zrv(s, rc);
  }
}

INSTANTIATE_TEST_SUITE_P(Sketches, SketchRun, ::testing::ValuesIn(all_cases()), case_name);

// The data directory reads without errors and holds the sketches the suite is about.
TEST(SketchFiles, ReadWithoutErrors) {
  const ReadResult& lib = library();
  for (const std::string& e : lib.errors) ADD_FAILURE() << e;
  EXPECT_FALSE(lib.sketches.empty()) << "no sketches in " << ZRV_SKETCH_DIR;
  std::vector<std::string> names;
  for (const Sketch& s : lib.sketches) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  // After sorting, equal names are neighbours. Names must differ because the test names are built
  // from them together with the mode and seed.
  EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end()) << "two sketches share a name";
}

// Every drawing satisfies its own constraints (values written in the file included), unless it is
// meant to be unsolvable: a sketch that fails here has a mistake in its file, not in the solver.
TEST(SketchFiles, DrawingsSatisfyTheirConstraints) {
  for (const Sketch& s : library().sketches) {
    if (s.expect_fail) continue;
    SCOPED_TRACE(s.file + ": sketch " + s.name);
    // The drawing serves as both the present state and the start, so the check for moved fixed
    // geometry cannot fail and only the residuals count. The solver's bounds apply: in a sketch of
    // size 10, a distance written as 5.001 for points 5 apart is off by 0.001 against a bound of
    // 1e-8.
    check_solution(s, s.constraints, s.drawn, s.drawn, "the drawing");
  }
}

}  // namespace
}  // namespace sketch_test
