#pragma once
// The sketch tests' host for the host entry: it keeps its geometry as plain records indexed by the
// host id (id = index + 1, type 0), answers the container's queries from them and applies every
// transform it receives, so after an evaluation the records hold where the solver put everything.
// Constraints are described from a table of the test (id = index + 1).

#include <cmath>
#include <vector>

#include "sketches/sketch_model.h"
#include "zrv/host.h"

namespace sketch_test {

struct HostConstraintRecord {
  int first = 0;  // geometry ids
  int second = 0;
  double value = 0.0;
};

class SketchHost : public constraint::ConstraintContainerCallbacks_i {
 public:
  // The records outlive the callbacks object (the container deletes it).
  SketchHost(std::vector<Geo>& geometry, std::vector<HostConstraintRecord>& constraints, int& transforms)
      : geometry_(geometry), constraints_(constraints), transforms_(transforms) {}

  int TransformGeometry(const int& id, const int& type, const constraint::Transform3D& t) override {
    if (type != 0 || id < 1 || id > static_cast<int>(geometry_.size())) return 0;
    ++transforms_;
    Geo& g = geometry_[id - 1];
    const double x = t.m[0][0] * g.x + t.m[0][1] * g.y + t.m[0][3];
    const double y = t.m[1][0] * g.x + t.m[1][1] * g.y + t.m[1][3];
    const double dx = t.m[0][0] * g.dx + t.m[0][1] * g.dy;
    const double dy = t.m[1][0] * g.dx + t.m[1][1] * g.dy;
    g.x = x;
    g.y = y;
    g.dx = dx;
    g.dy = dy;
    // A circle's radius follows the transform's scale (a motion keeps it; a radius change arrives as
    // a uniform scale about the centre).
    if (g.kind == GeoKind::circle) g.r *= std::sqrt(std::fabs(t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0]));
    return 1;
  }

  // A point in `first`; a line as two of its points (the second one unit along it); a circle's
  // centre and radius.
  int GetGeometryData(const int& id, const int& type, constraint::Vector3D* first, constraint::Vector3D* second,
                      constraint::Vector3D*, double* radius, constraint::Vector3D* centre) override {
    if (type != 0 || id < 1 || id > static_cast<int>(geometry_.size())) return 0;
    const Geo& g = geometry_[id - 1];
    switch (g.kind) {
      case GeoKind::point:
        *first = {g.x, g.y, 0.0};
        break;
      case GeoKind::line:
        *first = {g.x, g.y, 0.0};
        *second = {g.x + g.dx, g.y + g.dy, 0.0};
        break;
      case GeoKind::circle:
        *centre = {g.x, g.y, 0.0};
        *radius = g.r;
        break;
    }
    return 1;
  }

  int AutoConstraintFound(const int&, const int&, const int&, const int&, const int&) override { return 1; }
  int AutoDimensionFound(const int&, const int&, const int&, const int&, const int&, const double&,
                         const constraint::Vector3D&) override {
    return 1;
  }

  int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        constraint::Vector3D* direction) override {
    if (id < 1 || id > static_cast<int>(constraints_.size())) return 0;
    const HostConstraintRecord& c = constraints_[id - 1];
    *first_id = c.first;
    *first_type = 0;
    *second_id = c.second;
    *second_type = 0;
    *value = c.value;
    *direction = {0.0, 0.0, 0.0};
    return 1;
  }

  int NodeErased(const int&, const int&) override { return 1; }

 private:
  std::vector<Geo>& geometry_;
  std::vector<HostConstraintRecord>& constraints_;
  int& transforms_;
};

}  // namespace sketch_test
