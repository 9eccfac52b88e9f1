// A flexible clamped spline on [0, 1] added through the interface for prune tests: the fake
// geometry that stands for it and its node.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "support/spline_records.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

// Control points as x, y pairs; the knots are spread evenly between the clamped ends.
inline std::pair<FakeGeometry*, ZRV2_g_node*> add_plain_spline(FakeApplication& app, ZRV_dimension_system* h,
                                                               int degree, std::vector<double> xy) {
  const int n = static_cast<int>(xy.size() / 2);
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(static_cast<double>(i) / (n - degree));
  for (int i = 0; i <= degree; ++i) knots.push_back(1);
  ZRV_spline_data r = plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, degree, n, xy.data(), knots.data());
  FakeGeometry* const owner = app.add_point(0, 0);
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
  EXPECT_NE(node, nullptr) << status;
  return {owner, node};
}

// A rigid clamped cubic over the control points (0, 0), (1, 3), (3, 3), (4, 0), shifted right by
// `dx`: at parameter 0.5 it passes (2 + dx, 2.25).
inline ZRV2_g_node* add_rigid_cubic(FakeApplication& app, ZRV_dimension_system* h, double dx) {
  double xy[8] = {0 + dx, 0, 1 + dx, 3, 3 + dx, 3, 4 + dx, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r = plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 4, xy, knots);
  FakeGeometry* const g = app.add_point(0, 0, "s");
  g->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const n = ZRV_add_spline_g(h, g, &r, &status);
  EXPECT_NE(n, nullptr) << status;
  return n;
}

// A rigid clamped cubic over four control-point nodes, returned as the test's own record of an
// application geometry and its node (any record with `owner` and `node` in that order).
template <class Record>
Record add_rigid_cubic_over_nodes(FakeApplication& app, ZRV_dimension_system* h, const std::vector<Record>& poles) {
  std::vector<ZRV2_g_node*> nodes;
  for (const Record& r : poles) nodes.push_back(r.node);
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r =
      spline_record_over_nodes(ZRV_BS_RIGIDITY_RIGID, 3, static_cast<int>(nodes.size()), nodes.data(), knots);
  FakeGeometry* const owner = app.add_point(0, 0, "spline");
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
  EXPECT_NE(node, nullptr) << status;
  return {owner, node};
}

}  // namespace zrv_test
