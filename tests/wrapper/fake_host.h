#pragma once
// A small host for the container tests: geometries and constraints kept in maps under the host's
// keys, answering the container's queries and recording every report it receives. Transforms move
// the stored geometry as host.h asks (points and centres by the plane map, a circle's radius by the
// map's scale), so a later query sees the solved position and radius.

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "zrv/host.h"

namespace host_test {

struct HostGeometry {
  int kind = 1;
  constraint::Vector3D first{0, 0, 0};
  constraint::Vector3D second{0, 0, 0};
  double radius = 0.0;
  constraint::Vector3D centre{0, 0, 0};
};

struct HostConstraint {
  int first_id = 0, first_type = 0, second_id = 0, second_type = 0;
  double value = 0.0;
  constraint::Vector3D direction{0, 0, 0};
  int answer = 1;
};

struct Report {
  int id, type, other_id, other_type, kind;
  bool operator==(const Report&) const = default;
};

class FakeHost : public constraint::ConstraintContainerCallbacks_i {
 public:
  struct Log {
    std::vector<std::pair<int, int>> transformed;  // (id, type) per TransformGeometry
    std::vector<constraint::Transform3D> transforms;
    std::vector<std::pair<int, int>> erased;  // (id, type) per NodeErased
    std::vector<Report> auto_constraints;
    std::vector<Report> auto_dimensions;
    std::vector<double> auto_dimension_values;  // one per auto_dimensions entry
    int geometry_queries = 0;
    std::vector<int> constraint_queries;  // ids
  };

  // The model and the log outlive the callbacks object (the container deletes it).
  FakeHost(std::map<std::pair<int, int>, HostGeometry>& geometries, std::map<int, HostConstraint>& constraints,
           Log& log)
      : geometries_(geometries), constraints_(constraints), log_(log) {}

  int TransformGeometry(const int& id, const int& type, const constraint::Transform3D& t) override {
    log_.transformed.emplace_back(id, type);
    log_.transforms.push_back(t);
    auto it = geometries_.find({id, type});
    if (it == geometries_.end()) return 0;
    auto move = [&t](constraint::Vector3D& p) {
      const double x = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][3];
      const double y = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][3];
      p.x = x;
      p.y = y;
    };
    move(it->second.first);
    move(it->second.second);
    move(it->second.centre);
    // A circle's radius follows the map's scale (1 for a motion, new / old for a radius change).
    if (it->second.kind == 6) {
      const double determinant = t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0];
      it->second.radius *= std::sqrt(std::fabs(determinant));
    }
    return 1;
  }

  int GetGeometryData(const int& id, const int& type, constraint::Vector3D* first, constraint::Vector3D* second,
                      constraint::Vector3D*, double* radius, constraint::Vector3D* centre) override {
    ++log_.geometry_queries;
    auto it = geometries_.find({id, type});
    if (it == geometries_.end()) return 0;
    *first = it->second.first;
    *second = it->second.second;
    *radius = it->second.radius;
    *centre = it->second.centre;
    return 1;
  }

  int AutoConstraintFound(const int& id, const int& type, const int& other_id, const int& other_type,
                          const int& kind) override {
    log_.auto_constraints.push_back({id, type, other_id, other_type, kind});
    return 1;
  }

  int AutoDimensionFound(const int& id, const int& type, const int& other_id, const int& other_type, const int& kind,
                         const double& value, const constraint::Vector3D&) override {
    log_.auto_dimensions.push_back({id, type, other_id, other_type, kind});
    log_.auto_dimension_values.push_back(value);
    return 1;
  }

  int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        constraint::Vector3D* direction) override {
    log_.constraint_queries.push_back(id);
    auto it = constraints_.find(id);
    if (it == constraints_.end()) return 0;
    *first_id = it->second.first_id;
    *first_type = it->second.first_type;
    *second_id = it->second.second_id;
    *second_type = it->second.second_type;
    *value = it->second.value;
    *direction = it->second.direction;
    return it->second.answer;
  }

  int NodeErased(const int& id, const int& type) override {
    log_.erased.emplace_back(id, type);
    return 1;
  }

 private:
  std::map<std::pair<int, int>, HostGeometry>& geometries_;
  std::map<int, HostConstraint>& constraints_;
  Log& log_;
};

}  // namespace host_test
