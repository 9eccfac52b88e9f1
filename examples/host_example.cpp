// A small host of the solver: reads a sketch from a plain text file, hands it to the container from
// constraint::GetManagerInstance, evaluates, and prints every geometry's solved position and each
// constraint's measured value next to its asked value. Exits 0 when the sketch solved, 1 when it did
// not, 2 on a bad file.
//
// Sketch lines (ids are the host's own; '#' starts a comment):
//   point  <id> <x> <y> [fixed]
//   line   <id> <x1> <y1> <x2> <y2> [fixed]      through two points
//   circle <id> <cx> <cy> <r>
//   distance      <cid> <g1> <g2> <value>
//   angle         <cid> <line1> <line2> <degrees>
//   radius        <cid> <circle> <value>
//   parallel      <cid> <line1> <line2>
//   perpendicular <cid> <line1> <line2>
//   coincident    <cid> <g1> <g2>                 a point on a point, a line or a circle

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zrv/host.h"

namespace {

constexpr int kPoint = 1, kLine = 2, kCircle = 6;
constexpr int kDistance = 1, kAngle = 2, kRadius = 4, kParallel = 5, kPerpendicular = 6, kCoincident = 7;
constexpr double kPi = 3.14159265358979323846;

struct Geometry {
  int kind = kPoint;
  bool fixed = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // point; line through (x1, y1) and (x2, y2)
  double cx = 0, cy = 0, r = 0;           // circle
};

struct Constraint {
  int kind = kDistance;
  int first = 0, second = 0;
  double value = 0;  // lengths; angles in radians
  std::string name;
};

struct Sketch {
  std::map<int, Geometry> geometries;
  std::map<int, Constraint> constraints;
  std::vector<int> geometry_order, constraint_order;
};

// Every geometry is filed under (id, 0).
class Host : public constraint::ConstraintContainerCallbacks_i {
 public:
  explicit Host(Sketch& sketch) : sketch_(sketch) {}

  // The plane motion sits in rows 0 and 1; a circle's radius follows the motion's scale.
  int TransformGeometry(const int& id, const int&, const constraint::Transform3D& t) override {
    auto it = sketch_.geometries.find(id);
    if (it == sketch_.geometries.end()) return 0;
    Geometry& g = it->second;
    auto move = [&t](double& x, double& y) {
      const double nx = t.m[0][0] * x + t.m[0][1] * y + t.m[0][3];
      const double ny = t.m[1][0] * x + t.m[1][1] * y + t.m[1][3];
      x = nx;
      y = ny;
    };
    move(g.x1, g.y1);
    move(g.x2, g.y2);
    move(g.cx, g.cy);
    g.r *= std::sqrt(std::fabs(t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0]));
    return 1;
  }

  int GetGeometryData(const int& id, const int&, constraint::Vector3D* first, constraint::Vector3D* second,
                      constraint::Vector3D*, double* radius, constraint::Vector3D* centre) override {
    auto it = sketch_.geometries.find(id);
    if (it == sketch_.geometries.end()) return 0;
    const Geometry& g = it->second;
    *first = {g.x1, g.y1, 0};
    *second = {g.x2, g.y2, 0};
    *radius = g.r;
    *centre = {g.cx, g.cy, 0};
    return 1;
  }

  int AutoConstraintFound(const int&, const int&, const int&, const int&, const int&) override { return 0; }
  int AutoDimensionFound(const int&, const int&, const int&, const int&, const int&, const double&,
                         const constraint::Vector3D&) override {
    return 0;
  }

  int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        constraint::Vector3D* direction) override {
    auto it = sketch_.constraints.find(id);
    if (it == sketch_.constraints.end()) return 0;
    *first_id = it->second.first;
    *first_type = 0;
    *second_id = it->second.second;
    *second_type = 0;
    *value = it->second.value;
    *direction = {0, 0, 0};
    return 1;
  }

  int NodeErased(const int&, const int&) override { return 1; }

 private:
  Sketch& sketch_;
};

bool read_sketch(const char* path, Sketch& sketch) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  const std::map<std::string, int> constraint_kinds = {
      {"distance", kDistance},           {"angle", kAngle},          {"radius", kRadius}, {"parallel", kParallel},
      {"perpendicular", kPerpendicular}, {"coincident", kCoincident}};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    int id = 0;
    bool ok = static_cast<bool>(words >> id);
    if (ok && (word == "point" || word == "line" || word == "circle")) {
      Geometry g;
      if (word == "point") {
        ok = static_cast<bool>(words >> g.x1 >> g.y1);
      } else if (word == "line") {
        g.kind = kLine;
        ok = static_cast<bool>(words >> g.x1 >> g.y1 >> g.x2 >> g.y2) && (g.x1 != g.x2 || g.y1 != g.y2);
      } else {
        g.kind = kCircle;
        ok = static_cast<bool>(words >> g.cx >> g.cy >> g.r) && g.r > 0;
      }
      std::string flag;
      if (ok && words >> flag) ok = flag == "fixed" && g.kind != kCircle;
      g.fixed = !flag.empty();
      ok = ok && sketch.geometries.emplace(id, g).second;
      if (ok) sketch.geometry_order.push_back(id);
    } else if (ok && constraint_kinds.count(word) != 0) {
      Constraint c;
      c.kind = constraint_kinds.at(word);
      c.name = word;
      ok = static_cast<bool>(words >> c.first);
      if (ok && c.kind != kRadius) ok = static_cast<bool>(words >> c.second);
      if (ok && (c.kind == kDistance || c.kind == kAngle || c.kind == kRadius))
        ok = static_cast<bool>(words >> c.value);
      if (c.kind == kAngle) c.value *= kPi / 180.0;
      ok = ok && sketch.constraints.emplace(id, c).second;
      if (ok) sketch.constraint_order.push_back(id);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "%s:%d: cannot read \"%s\"\n", path, number, line.c_str());
      return false;
    }
  }
  for (const auto& [id, c] : sketch.constraints) {
    if (sketch.geometries.count(c.first) == 0 || (c.kind != kRadius && sketch.geometries.count(c.second) == 0)) {
      std::fprintf(stderr, "%s: constraint %d names a geometry the sketch does not have\n", path, id);
      return false;
    }
  }
  return true;
}

// Distance from (x, y) to the line through g's two points.
double to_line(const Geometry& g, double x, double y) {
  const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
  return std::fabs((x - g.x1) * dy - (y - g.y1) * dx) / std::hypot(dx, dy);
}

// The angle between two lines, in [0, pi/2], as undirected lines.
double line_angle(const Geometry& a, const Geometry& b) {
  const double angle = std::fabs(std::atan2((a.x2 - a.x1) * (b.y2 - b.y1) - (a.y2 - a.y1) * (b.x2 - b.x1),
                                            (a.x2 - a.x1) * (b.x2 - b.x1) + (a.y2 - a.y1) * (b.y2 - b.y1)));
  return std::fmin(angle, kPi - angle);
}

// What the constraint asks, measured on the host's geometry: {measured, asked}. Pairs the solver's
// host kinds do not take measure as NaN.
std::pair<double, double> measure(const Sketch& sketch, const Constraint& c) {
  const Geometry& a = sketch.geometries.at(c.first);
  if (c.kind == kRadius) return {a.r, c.value};
  const Geometry& b = sketch.geometries.at(c.second);
  const Geometry& p = a.kind == kPoint ? a : b;  // the point of a mixed pair
  const Geometry& o = a.kind == kPoint ? b : a;
  switch (c.kind) {
    case kDistance:
    case kCoincident: {
      const double asked = c.kind == kDistance ? c.value : 0.0;
      if (a.kind == kPoint && b.kind == kPoint) return {std::hypot(a.x1 - b.x1, a.y1 - b.y1), asked};
      if (p.kind == kPoint && o.kind == kLine) return {to_line(o, p.x1, p.y1), asked};
      if (p.kind == kPoint && o.kind == kCircle) {
        const double d = std::hypot(p.x1 - o.cx, p.y1 - o.cy);
        return {c.kind == kCoincident ? std::fabs(d - o.r) : d, asked};
      }
      if (a.kind == kLine && b.kind == kLine) return {to_line(a, b.x1, b.y1), asked};
      break;
    }
    case kAngle:
      if (a.kind == kLine && b.kind == kLine) return {line_angle(a, b), std::fmin(c.value, kPi - c.value)};
      break;
    case kParallel:
      if (a.kind == kLine && b.kind == kLine) return {line_angle(a, b), 0.0};
      break;
    case kPerpendicular:
      if (a.kind == kLine && b.kind == kLine) return {line_angle(a, b), kPi / 2};
      break;
  }
  return {std::nan(""), c.value};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <sketch file>\n", argv[0]);
    return 2;
  }
  Sketch sketch;
  if (!read_sketch(argv[1], sketch)) return 2;

  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> callbacks = std::make_unique<Host>(sketch);
  std::unique_ptr<constraint::ConstraintContainer_c> container = constraint::GetManagerInstance(std::move(callbacks));
  if (container == nullptr || container->IsInitialised() != 1) {
    std::fprintf(stderr, "the solver did not start\n");
    return 1;
  }
  bool refused = false;
  for (int id : sketch.geometry_order) {
    const Geometry& g = sketch.geometries.at(id);
    if (container->AddGeometry(id, 0, g.kind) != 1 || (g.fixed && container->FixGeometry(id, 0, g.kind) != 1)) {
      std::printf("geometry %d refused\n", id);
      refused = true;
    }
  }
  for (int id : sketch.constraint_order) {
    if (container->AddConstraint(id, sketch.constraints.at(id).kind, 0) != 1) {
      std::printf("constraint %d refused\n", id);
      refused = true;
    }
  }
  const bool evaluated = container->Evaluate() == 1;

  std::printf("geometry\n");
  for (int id : sketch.geometry_order) {
    const Geometry& g = sketch.geometries.at(id);
    if (g.kind == kPoint) std::printf("  point  %3d  (%.6f, %.6f)\n", id, g.x1, g.y1);
    if (g.kind == kLine) std::printf("  line   %3d  (%.6f, %.6f) (%.6f, %.6f)\n", id, g.x1, g.y1, g.x2, g.y2);
    if (g.kind == kCircle) std::printf("  circle %3d  centre (%.6f, %.6f) radius %.6f\n", id, g.cx, g.cy, g.r);
  }
  // A constraint holds when it is met to a millionth of the sketch's extent.
  double extent = 0.0;
  for (const auto& [id, g] : sketch.geometries) {
    for (double v : {g.x1, g.y1, g.x2, g.y2, g.cx, g.cy, g.r}) extent = std::fmax(extent, std::fabs(v));
  }
  const double tolerance = 1e-6 * std::fmax(extent, 1.0);
  bool held = true;
  std::printf("constraints (measured / asked)\n");
  for (int id : sketch.constraint_order) {
    const Constraint& c = sketch.constraints.at(id);
    const auto [measured, asked] = measure(sketch, c);
    const bool angular = c.kind == kAngle || c.kind == kParallel || c.kind == kPerpendicular;
    const double scale = angular ? 180.0 / kPi : 1.0;
    const bool ok = std::fabs(measured - asked) <= (angular ? tolerance / std::fmax(extent, 1.0) : tolerance);
    held = held && ok;
    std::printf("  %-13s %3d  %12.6f / %12.6f%s%s\n", c.name.c_str(), id, measured * scale, asked * scale,
                angular ? " deg" : "", ok ? "" : "   NOT MET");
  }
  const bool solved = !refused && evaluated && held;
  std::printf("%s\n", solved ? "solved" : evaluated ? "not solved" : "not solved (the solver reported failure)");
  return solved ? 0 : 1;
}
