#pragma once
// Profile loops on the fake application: points, lines and circles joined into a loop dimension
// whose set-up makes the loop hub, its spokes and (with a loop variable) the driving r_node.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/constraints/hxb_d_nodes.h"
#include "profile/hxb_loop_hub.h"
#include "resolve/level_fixture.h"

namespace loop_test {

// One edge of a loop description: start point, curve, end point (points may be null) and sense.
struct EdgeSpec {
  ZRV2_g_node* start;
  ZRV2_g_node* curve;
  ZRV2_g_node* end;
  char sense = 1;
};

class LoopHubTest : public level_test::LevelTest {
 protected:
  ~LoopHubTest() override {
    // The hub (on the unknown list) goes with the fixture; its spokes and r_node first.
    while (ZRV2_node* n = dimension_system.internal_d_list.head) n->erase();
    while (ZRV2_node* n = dimension_system.r_list.head) n->erase();
    while (ZRV2_node* n = dimension_system.hxb_d_list.head) n->erase();
  }

  // A loop dimension over the edges, set up with its hub and the hub's edge sets built.
  ZRV2_hxb_loop_hub_g_node* make_loop(bool area, bool closed, int orientation, const std::vector<EdgeSpec>& edges,
                                      double value = 0.0) {
    ZRV2_d_node* const d =
        area ? dimension_system.new_hxb_loop_area(nullptr) : dimension_system.new_hxb_loop_length(nullptr);
    loop = static_cast<ZRV2_hxb_loop_d_node*>(d);
    std::vector<char> senses;
    std::vector<ZRV2_g_node*> starts, curves, ends;
    for (const EdgeSpec& e : edges) {
      senses.push_back(e.sense);
      starts.push_back(e.start);
      curves.push_back(e.curve);
      ends.push_back(e.end);
    }
    // The record's slots, in order: start point, end point, curve.
    EXPECT_TRUE(dimension_system.set_loop_geometry(loop, closed ? 1 : 0, orientation, 0, static_cast<int>(edges.size()),
                                                   senses.data(), starts.data(), ends.data(), curves.data(), nullptr));
    loop->set_loop_value(value);
    zrv2_set_up_loop_hub(&dimension_system, loop);
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(loop->hub);
    EXPECT_NE(hub, nullptr);
    if (hub != nullptr) {
      EXPECT_TRUE(hub->rebuild_edges());
    }
    return hub;
  }

  // A closed square of side `side` from (x, y), anticlockwise: four points and four lines.
  ZRV2_hxb_loop_hub_g_node* square(bool area, int orientation, double side, double value, double x = 0.0,
                                   double y = 0.0) {
    const double xs[4] = {x, x + side, x + side, x};
    const double ys[4] = {y, y, y + side, y + side};
    for (int i = 0; i < 4; ++i) corners[i] = point(xs[i], ys[i]);
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      sides[i] = line(xs[i], ys[i], xs[j] - xs[i], ys[j] - ys[i]);
    }
    std::vector<EdgeSpec> edges;
    for (int i = 0; i < 4; ++i) edges.push_back({corners[i], sides[i], corners[(i + 1) % 4]});
    return make_loop(area, true, orientation, edges, value);
  }

  // A length loop of one edge, the line `a` from `p` to `q`, driven by its loop variable (returned
  // in `variable`), with the loop's value when given; the hub is set up and driven through its first
  // radius link. Null, with the failure reported, when a step fails.
  ZRV2_hxb_loop_hub_g_node* driven_segment(ZRV2_g_node* p, ZRV2_g_node* a, ZRV2_g_node* q, const double* value,
                                           ZRV2_g_node** variable) {
    loop = static_cast<ZRV2_hxb_loop_d_node*>(dimension_system.new_hxb_loop_length(nullptr));
    ZRV2_g_node* ends[] = {q};
    ZRV2_g_node* starts[] = {p};
    ZRV2_g_node* curves[] = {a};
    const char senses[] = {1};
    EXPECT_TRUE(dimension_system.set_loop_geometry(loop, 0, 1, 0, 1, senses, starts, ends, curves, nullptr));
    if (value != nullptr) loop->set_loop_value(*value);
    *variable = loop->loop_variable_node();
    EXPECT_NE(*variable, nullptr);
    zrv2_set_up_loop_hub(&dimension_system, loop);
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(loop->hub);
    EXPECT_NE(hub, nullptr);
    if (*variable == nullptr || hub == nullptr || hub->r_links == nullptr || hub->r_links->head == nullptr) {
      ADD_FAILURE() << "the loop has no driven hub";
      return nullptr;
    }
    return hub;
  }

  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->point_position(p, 1);
    return p;
  }

  ZRV2_hxb_loop_d_node* loop = nullptr;
  ZRV2_g_node* corners[4] = {nullptr, nullptr, nullptr, nullptr};
  ZRV2_g_node* sides[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace loop_test
