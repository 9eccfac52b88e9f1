// Two free lines tied by a distance and a direction constraint (parallel or perpendicular), each
// held by one constraint to fixed references: the direction constraint must hold after a numerical
// solve, either through a shared direction column or through its own row; lines that share their
// direction are solved whichever way each runs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/local_subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class SubdiagramDirectionTest : public ::testing::Test {
 protected:
  SubdiagramDirectionTest() { app.register_with(system); }
  ~SubdiagramDirectionTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_model_statistics* counts() { return &dimension_system.counts; }

  ZRV2_g_node* loaded(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, counts(), ctx(), 0, 0, 0, 0);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return loaded(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(app.add_line(px, py, dx, dy), kGKindLine);
  }
  template <class G>
  G* fixed(G* g) {
    g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* constrain(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value = 0.0) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  static void expect_holds(ZRV2_d_node* d, double value) {
    double measured = -1.0;
    ASSERT_NE(d->measure_value(&measured), 0);
    EXPECT_NEAR(measured, value, 1e-7);
  }
  static ZRV2_vector_2d direction(ZRV2_g_node* g) {
    ZRV2_vector_2d v{0.0, 0.0};
    g->geometry_object()->reference_direction(v, 1);
    const double n = std::hypot(v.x, v.y);
    return {v.x / n, v.y / n};
  }
  void expect_no_marks() { EXPECT_EQ(ctx()->flag_pool, 0u); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

int accept_perpendicular(ZRV2_d_node* d) { return d->kind == PERPENDICULAR ? 1 : 0; }

// Two free lines l1, l2 with a direction constraint between them; l1 makes an angle with a fixed
// base line, and each line keeps a distance to a fixed point (a parallel pair: l2 to an anchor and
// l1 to l2 by a distance; a perpendicular pair: each line to its own anchor).
struct Pair {
  ZRV2_g_node *l1, *l2;
  ZRV2_d_node *direction, *angle;
  std::vector<std::pair<ZRV2_d_node*, double>> distances;
};

struct Case {
  const char* name;
  int kind;             // PARALLEL or PERPENDICULAR
  bool classes;         // the evaluation set-up put the lines into (opposite) direction classes
  double l2_dx, l2_dy;  // the starting direction of l2, off the relation when there are no classes
};

class SubdiagramDirectionPairTest : public SubdiagramDirectionTest {
 protected:
  Pair build(const Case& c) {
    Pair p{};
    p.l1 = line(0.0, 1.0, 1.0, 0.2);
    p.l2 = line(0.0, 3.0, c.l2_dx, c.l2_dy);
    ZRV2_g_node* const base = fixed(line(0.0, 0.0, 1.0, 0.0));
    if (c.classes) {
      p.l1->direction_class = 5;
      p.l2->direction_class = c.kind == PARALLEL ? 5 : -5;
    }
    p.direction = constrain(p.l1, p.l2, c.kind);
    p.angle = constrain(p.l1, base, ANGLE, kPi / 6.0);
    if (c.kind == PARALLEL) {
      p.l1->minor_radius_class = p.l2->minor_radius_class = 5;
      p.distances.emplace_back(constrain(p.l1, p.l2, DISTANCE, 2.0), 2.0);
      p.distances.emplace_back(constrain(p.l2, fixed(point(0.0, -4.0)), DISTANCE, 1.0), 1.0);
    } else {
      p.distances.emplace_back(constrain(p.l1, fixed(point(0.0, -4.0)), DISTANCE, 1.0), 1.0);
      p.distances.emplace_back(constrain(p.l2, fixed(point(6.0, 0.0)), DISTANCE, 1.5), 1.5);
    }
    return p;
  }
  std::unique_ptr<ZRV2_local_subdiagram> cluster(const Case& c, ZRV2_g_node* seed) {
    auto sub = c.kind == PARALLEL
                   ? std::make_unique<ZRV2_local_subdiagram>(seed, ctx(), counts())
                   : std::make_unique<ZRV2_local_subdiagram>(seed, accept_perpendicular, ctx(), counts());
    sub->collect_nodes();
    sub->remove_inactive_nodes(0);
    sub->compute_size();
    return sub;
  }
};

const Case kCases[] = {
    {"parallel in one class", PARALLEL, true, 1.0, 0.2},
    // l1 is turned onto l2 by the sharing, and the pair is solved from there.
    {"parallel in one class, turned", PARALLEL, true, 1.0, -0.5},
    {"parallel in one class, turned the other way", PARALLEL, true, -1.0, 0.5},
    {"parallel without a class", PARALLEL, false, 1.0, 0.5},
    {"perpendicular in opposite classes", PERPENDICULAR, true, -0.2, 1.0},
    {"perpendicular without a class", PERPENDICULAR, false, -0.5, 1.0},
};

// Lines of one direction class share one direction column and the constraint makes no row; without
// a class the directions stay apart and the constraint makes its own row. Either way the count of
// equations matches the count of unknowns.
TEST_F(SubdiagramDirectionPairTest, DirectionConstraintIsSharedOrGetsARow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pair p = build(c);
    auto sub = cluster(c, p.l1);
    ASSERT_EQ(sub->primary_count(), 2);
    ZRV2_stack<ZRV2_g_node> altered;
    int frozen = 0;
    ASSERT_NE(sub->process_for_compute(0, &frozen, altered, 0), 0);
    ZRV2_subdiagram_g_record* const r1 = sub->record_of(p.l1);
    ZRV2_subdiagram_g_record* const r2 = sub->record_of(p.l2);
    ASSERT_TRUE(r1 != nullptr && r2 != nullptr);
    EXPECT_EQ(r1->columns[1] == r2->columns[1], c.classes);
    EXPECT_EQ(sub->same_direction_column(p.direction), c.classes ? 1 : 0);
    EXPECT_EQ(sub->needs_direction_row(p.direction, 0), c.classes ? 0 : 1);
    EXPECT_EQ(sub->variable_count, c.classes ? 3 : 4);
    EXPECT_EQ(sub->equation_count, sub->variable_count);
    sub->delete_rows();
    sub.reset();
  }
  expect_no_marks();
}

// After the solve the lines keep the relation, and the other constraints hold too.
TEST_F(SubdiagramDirectionPairTest, SolvedLinesKeepTheirRelation) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pair p = build(c);
    {
      auto sub = cluster(c, p.l1);
      ASSERT_EQ(sub->primary_count(), 2);
      const int code = sub->compute(0, 0, 0, 1);
      EXPECT_TRUE(code == 2 || code == 3) << code;
    }
    const ZRV2_vector_2d a = direction(p.l1);
    const ZRV2_vector_2d b = direction(p.l2);
    if (c.kind == PARALLEL) EXPECT_NEAR(a.x * b.y - a.y * b.x, 0.0, 1e-9);
    else EXPECT_NEAR(a.x * b.x + a.y * b.y, 0.0, 1e-9);
    expect_holds(p.angle, kPi / 6.0);
    for (const auto& [d, value] : p.distances) expect_holds(d, value);
  }
  expect_no_marks();
}

}  // namespace
