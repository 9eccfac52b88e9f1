// A point at distance 5 from a fixed point, solved through the installed library's host entry.
#include <cmath>
#include <cstdio>
#include <memory>

#include "zrv/host.h"

namespace {

// Solves one distance constraint through the library's host interface and returns the outcome as
// the exit code. These two points are the shared state: GetGeometryData hands them out,
// TransformGeometry moves them, and main measures them after Evaluate. They start sqrt(10), about
// 3.162, apart, so the check for 5 passes only if a point has moved.
constraint::Vector3D fixed_point{0, 0, 0}, free_point{3, 1, 0};

class Host : public constraint::ConstraintContainerCallbacks_i {
 public:
  int TransformGeometry(const int& id, const int&, const constraint::Transform3D& t) override {
    constraint::Vector3D& p = id == 1 ? fixed_point : free_point;
    // The new x waits in a local because the y row still needs the old p.x.
    const double x = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][3];
    p.y = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][3];
    p.x = x;
    return 1;
  }
  int GetGeometryData(const int& id, const int&, constraint::Vector3D* first, constraint::Vector3D*,
                      constraint::Vector3D*, double*, constraint::Vector3D*) override {
    *first = id == 1 ? fixed_point : free_point;
    return 1;
  }
  int AutoConstraintFound(const int&, const int&, const int&, const int&, const int&) override { return 0; }
  int AutoDimensionFound(const int&, const int&, const int&, const int&, const int&, const double&,
                         const constraint::Vector3D&) override {
    return 0;
  }
  // Answers alike for every constraint id: geometries 1 and 2, value 5.
  int GetConstraintData(const int&, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        constraint::Vector3D*) override {
    *first_id = 1;
    *first_type = 0;
    *second_id = 2;
    *second_type = 0;
    *value = 5.0;
    return 1;
  }
  int NodeErased(const int&, const int&) override { return 1; }
};

}  // namespace

int main() {
  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> host = std::make_unique<Host>();
  std::unique_ptr<constraint::ConstraintContainer_c> container = constraint::GetManagerInstance(std::move(host));
  // The chain stops at the first answer other than 1, so Evaluate runs only once both points and
  // the constraint are accepted.
  if (container->AddGeometry(1, 0, 1) != 1 || container->FixGeometry(1, 0, 1) != 1 ||
      container->AddGeometry(2, 0, 1) != 1 || container->AddConstraint(10, 1, 0) != 1 || container->Evaluate() != 1) {
    std::puts("refused");
    return 1;
  }
  const double distance = std::hypot(free_point.x - fixed_point.x, free_point.y - fixed_point.y);
  std::printf("distance %.9f\n", distance);
  // A NaN distance fails the comparison and also exits 1.
  return std::fabs(distance - 5.0) < 1e-9 ? 0 : 1;
}
