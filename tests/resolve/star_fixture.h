#pragma once
// Models for the star and support tests: a manager on the fake application whose root system is
// filled with points, lines and circles joined by constraints, and stand-in star spokes (SYMMETRY and
// PATTERN constraints that answer their star's ends) for the node kinds of stars.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace star_test {

// A star spoke between `first` and `second` whose third end is `third` (the axis line of a symmetry,
// the pattern geometry of a pattern). `star` stands for the star node.
class SpokeNode : public ZRV2_d_node {
 public:
  SpokeNode(ZRV2_g_node* first_, ZRV2_g_node* second_, ZRV2_node_list* list, int kind_, ZRV2_g_node* third_,
            ZRV2_g_node* star_, double pattern_value_ = 0.0)
      : ZRV2_d_node(nullptr, first_, second_, list, kind_, nullptr, 0),
        first(first_),
        second(second_),
        third(third_),
        star(star_),
        pattern_value(pattern_value_) {}
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override {
    return g == first ? second : (g == second ? first : nullptr);
  }
  ZRV2_g_node* get_star_node() override { return star; }
  ZRV2_g_node* get_star_third_end() override { return third; }
  ZRV2_g_node* get_star_first_end() override { return first; }
  ZRV2_g_node* get_star_second_end() override { return second; }
  double pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) override {
    return a == first && b == second ? pattern_value : (a == second && b == first ? -pattern_value : 0.0);
  }
  int is_star_spoke() override { return 1; }
  ZRV2_g_node* first;
  ZRV2_g_node* second;
  ZRV2_g_node* third;
  ZRV2_g_node* star;
  double pattern_value;
};

class StarTest : public ::testing::Test {
 protected:
  StarTest() { app.register_with(handle); }
  ~StarTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_manager* manager() const { return handle->manager; }
  ZRV2_manager_globals* ctx() const { return manager()->context; }
  ZRV2_idimension_system* root() const { return manager()->root_system; }

  ZRV2_g_node* point(double x = 0.0, double y = 0.0, bool fixed = false) {
    return add(app.add_point(x, y), kGKindPoint, fixed);
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy, bool fixed = false) {
    return add(app.add_line(px, py, dx, dy), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(double x, double y, double r, bool fixed = false) {
    return add(app.add_circle(x, y, r), kGKindCircle, fixed);
  }
  ZRV2_g_node* add(void* pointer, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(pointer, &root()->unknown_list, kind, &root()->counts, ctx(), 0, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  // A linear pattern node stepping `value` along `direction`.
  ZRV2_g_node* linear_pattern(double dx, double dy, double value) {
    auto* geometry = new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(dx, dy), root()->counts.state(), ctx());
    geometry->set_pattern_value_data(value);
    return new ZRV2_g_node(geometry, &root()->unknown_list, kGKindLinearPattern, &root()->counts, ctx(), 1, 0, 0, 0);
  }
  // A circular pattern node about (cx, cy) with `count` instances (step 2 pi / count).
  ZRV2_g_node* circular_pattern(double cx, double cy, int count) {
    auto* geometry = new ZRV2_circular_pattern(nullptr, ZRV2_vector_2d(cx, cy), root()->counts.state(), ctx());
    geometry->set_circular_pattern_data(ZRV2_vector_2d(cx, cy), 1.0);
    geometry->set_pattern_flag(count);
    return new ZRV2_g_node(geometry, &root()->unknown_list, kGKindCircularPattern, &root()->counts, ctx(), 1, 0, 0, 0);
  }
  ZRV2_vector_2d where(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
  ZRV2_vector_2d direction(ZRV2_g_node* g) {
    ZRV2_vector_2d d;
    g->geometry_object()->reference_direction(d, 1);
    return d;
  }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind = DISTANCE) {
    return prepared(new ZRV2_d_node(nullptr, a, b, &root()->d_list, kind, nullptr, 0));
  }
  template <class D>
  static D* prepared(D* d) {
    d->compute_equation_count();
    d->compute_relation_bits();
    return d;
  }
  // A SYMMETRY spoke between a and b about `axis`; `star` (null: the axis) stands for the star node.
  SpokeNode* mirror(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, ZRV2_g_node* star = nullptr) {
    return prepared(new SpokeNode(a, b, &root()->d_list, SYMMETRY, axis, star != nullptr ? star : axis));
  }
  // A PATTERN spoke from a to b of `pattern` with the pattern value between them.
  SpokeNode* pattern(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern_node, double value,
                     ZRV2_g_node* star = nullptr) {
    return prepared(
        new SpokeNode(a, b, &root()->d_list, PATTERN, pattern_node, star != nullptr ? star : pattern_node, value));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

}  // namespace star_test
