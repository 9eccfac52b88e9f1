#pragma once
// The container over the fake host for the host tests: the host's model, the container made through
// the host entry, and helpers that file a host geometry or constraint and add it to the container.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "fake_host.h"
#include "wrapper/constraint_container.h"
#include "zrv/host.h"

namespace host_test {

inline HostGeometry point(double x, double y) {
  HostGeometry g;
  g.kind = 1;
  g.first = {x, y, 0};
  return g;
}

inline HostGeometry line(double x1, double y1, double x2, double y2) {
  HostGeometry g;
  g.kind = 2;
  g.first = {x1, y1, 0};
  g.second = {x2, y2, 0};
  return g;
}

inline HostGeometry circle(double x, double y, double r) {
  HostGeometry g;
  g.kind = 6;
  g.centre = {x, y, 0};
  g.radius = r;
  return g;
}

inline constraint::Transform3D translation(double dx, double dy) {
  constraint::Transform3D t{};
  t.m[0][0] = t.m[1][1] = t.m[3][3] = 1.0;
  t.m[0][3] = dx;
  t.m[1][3] = dy;
  return t;
}

class HostModelTest : public ::testing::Test {
 protected:
  HostModelTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    impl = dynamic_cast<constraint::Constraint2DContainer_ci*>(container.get());
  }

  // Files the host geometry and adds it to the container.
  int add(int id, int type, const HostGeometry& g) {
    geometries[{id, type}] = g;
    return container->AddGeometry(id, type, g.kind);
  }

  HostGeometry& at(int id, int type) { return geometries[{id, type}]; }

  // Files the host constraint between two host geometries and adds it to the container.
  int add_between(int id, int kind, int first_id, int first_type, int second_id, int second_type, double value,
                  int subkind = 0) {
    HostConstraint c;
    c.first_id = first_id;
    c.first_type = first_type;
    c.second_id = second_id;
    c.second_type = second_type;
    c.value = value;
    constraints[id] = c;
    return container->AddConstraint(id, kind, subkind);
  }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  constraint::Constraint2DContainer_ci* impl = nullptr;
};

}  // namespace host_test
