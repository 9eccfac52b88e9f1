// The application may erase geometry and constraints in any order. A constraint that keeps a geometry
// beside its two ends (the centre of a MIDPOINT, the pattern of a PATTERNED relation) must not outlive
// that geometry's node: erasing the geometry takes the constraint with it, and erasing the constraint
// later, evaluating or ending the system never reaches the freed node. Each case runs under the
// sanitizers, which report any read of freed memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "sets/patterned_d_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.14159265358979323846;

struct System {
  System() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~System() { end(); }
  void end() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = nullptr;
  }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    return node;
  }
  bool erased(const void* node) const {
    return std::any_of(app.erased.begin(), app.erased.end(),
                       [&](const zrv_test::ErasedReport& r) { return r.node == node; });
  }
  int times_erased(const void* node) const {
    return static_cast<int>(std::count_if(app.erased.begin(), app.erased.end(),
                                          [&](const zrv_test::ErasedReport& r) { return r.node == node; }));
  }
  // Erases a node the application still holds; a constraint its geometry took along is not erased again
  // (its pointer is no longer the application's to pass).
  void erase_g(ZRV2_g_node* g) {
    if (!erased(g)) ZRV_erase_g(h, g);
  }
  void erase_d(ZRV2_d_node* d) {
    if (!erased(d)) ZRV_erase_d(h, d);
  }
  int evaluate() { return ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// What is erased, in turn.
enum class Item { kFirstEnd, kSecondEnd, kCentre, kConstraint, kPattern, kRelation1, kRelation2 };

std::string item_name(Item i) {
  switch (i) {
    case Item::kFirstEnd:
      return "first end";
    case Item::kSecondEnd:
      return "second end";
    case Item::kCentre:
      return "midpoint";
    case Item::kConstraint:
      return "constraint";
    case Item::kPattern:
      return "pattern";
    case Item::kRelation1:
      return "relation 1";
    case Item::kRelation2:
      return "relation 2";
  }
  return "?";
}

std::string order_name(const std::vector<Item>& order) {
  std::string out;
  for (Item i : order) out += (out.empty() ? "" : ", ") + item_name(i);
  return out;
}

}  // namespace

// A MIDPOINT of two points erased piece by piece in every order, with an evaluation before the first
// erasure (so the solver's own nodes for the midpoint exist) or not, and between erasures. Once the
// midpoint point or an end goes, the constraint goes with it, once; the rest still evaluates and the
// system ends cleanly.
TEST(EraseOrderTest, MidpointErasedInAnyOrder) {
  std::vector<Item> order = {Item::kFirstEnd, Item::kSecondEnd, Item::kCentre, Item::kConstraint};
  std::sort(order.begin(), order.end());
  do {
    for (const bool evaluate_first : {false, true})
      for (const bool evaluate_between : {false, true}) {
        SCOPED_TRACE(order_name(order) + (evaluate_first ? ", evaluated first" : "") +
                     (evaluate_between ? ", evaluated between" : ""));
        System s;
        FakeGeometry* const a = s.app.add_point(0.0, 0.0, "a");
        FakeGeometry* const b = s.app.add_point(10.0, 4.0, "b");
        FakeGeometry* const m = s.app.add_point(3.0, 5.0, "m");
        ZRV2_g_node* const na = s.add(a, true);
        ZRV2_g_node* const nb = s.add(b);
        ZRV2_g_node* const nm = s.add(m);
        ZRV2_d_node* const d = ZRV_add_d3(s.h, s.app.add_dimension(ZRV_MIDPOINT, 0.0, a, b), na, nb, nm);
        ASSERT_NE(d, nullptr);
        if (evaluate_first) {
          s.evaluate();
          // The midpoint lies on the symmetry axis of the two ends: as far from one as from the other.
          if (ZRV_status_d(s.h, d) == D_SOLVED) {
            EXPECT_NEAR(std::hypot(m->x - a->x, m->y - a->y), std::hypot(m->x - b->x, m->y - b->y), 1e-9);
          }
        }
        for (Item i : order) {
          switch (i) {
            case Item::kFirstEnd:
              s.erase_g(na);
              break;
            case Item::kSecondEnd:
              s.erase_g(nb);
              break;
            case Item::kCentre:
              s.erase_g(nm);
              break;
            case Item::kConstraint:
              s.erase_d(d);
              break;
            default:
              break;
          }
          // Once any of its three geometries is gone, the constraint is gone.
          if (i != Item::kConstraint) {
            EXPECT_TRUE(s.erased(d));
          }
          if (evaluate_between) s.evaluate();
        }
        for (const void* node : {static_cast<const void*>(na), static_cast<const void*>(nb),
                                 static_cast<const void*>(nm), static_cast<const void*>(d)})
          EXPECT_EQ(s.times_erased(node), 1);
        s.end();
      }
  } while (std::next_permutation(order.begin(), order.end()));
}

// Only the midpoint point is erased; the system then ends with the constraint's ends still in it, or
// evaluates them first. Neither reaches the freed midpoint.
TEST(EraseOrderTest, MidpointPointErasedThenTeardown) {
  for (const bool evaluate_after : {false, true}) {
    SCOPED_TRACE(evaluate_after ? "evaluated after" : "ended at once");
    System s;
    FakeGeometry* const a = s.app.add_point(0.0, 0.0, "a");
    FakeGeometry* const b = s.app.add_point(10.0, 4.0, "b");
    FakeGeometry* const m = s.app.add_point(3.0, 5.0, "m");
    ZRV2_g_node* const na = s.add(a, true);
    ZRV2_g_node* const nb = s.add(b);
    ZRV2_g_node* const nm = s.add(m);
    // A distance between the ends keeps them related once the midpoint is gone.
    ZRV2_d_node* const dist = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 12.0, a, b), na, nb);
    ZRV2_d_node* const d = ZRV_add_d3(s.h, s.app.add_dimension(ZRV_MIDPOINT, 0.0, a, b), na, nb, nm);
    ASSERT_TRUE(dist != nullptr && d != nullptr);
    s.evaluate();
    s.erase_g(nm);
    EXPECT_TRUE(s.erased(d));
    EXPECT_FALSE(s.erased(dist));
    if (evaluate_after) {
      s.evaluate();
      EXPECT_EQ(ZRV_status_d(s.h, dist), D_SOLVED);
      EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 12.0, 1e-9);
    }
    s.end();
  }
}

// A circular pattern with two PATTERNED relations, evaluated so that the solver builds its own nodes
// for them, then erased piece by piece: the pattern before, between or after its relations. Erasing
// the pattern takes its relations along; the instances still evaluate and the system ends cleanly.
TEST(EraseOrderTest, PatternErasedInAnyOrder) {
  std::vector<Item> order = {Item::kPattern, Item::kRelation1, Item::kRelation2};
  std::sort(order.begin(), order.end());
  do {
    for (const bool evaluate_first : {false, true})
      for (const bool evaluate_between : {false, true}) {
        SCOPED_TRACE(order_name(order) + (evaluate_first ? ", evaluated first" : "") +
                     (evaluate_between ? ", evaluated between" : ""));
        System s;
        ZRV2_g_node* const nc = s.add(s.app.add_point(1.0, -2.0, "centre"), true);
        const double step = kPi / 3.0;
        FakeGeometry* const p0 = s.app.add_point(11.0, -2.0, "p0");
        FakeGeometry* const p1 =
            s.app.add_point(1.0 + 9.0 * std::cos(0.8 * step), -2.0 + 9.0 * std::sin(0.8 * step), "p1");
        FakeGeometry* const p2 =
            s.app.add_point(1.0 + 11.0 * std::cos(2.3 * step), -2.0 + 11.0 * std::sin(2.3 * step), "p2");
        ZRV2_g_node* const n0 = s.add(p0, true);
        ZRV2_g_node* const n1 = s.add(p1);
        ZRV2_g_node* const n2 = s.add(p2);
        ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, nc);
        ASSERT_NE(pattern, nullptr);
        ZRV2_r_node* const value = ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_VALUE, step, nullptr), pattern);
        ASSERT_NE(value, nullptr);
        auto relation = [&](FakeGeometry* x, ZRV2_g_node* nx, FakeGeometry* y, ZRV2_g_node* ny) {
          zrv_test::FakeDimension* const dim = s.app.add_dimension(ZRV_PATTERNED, 0.0, x, y);
          dim->multiplier = 1;
          return ZRV_add_d3(s.h, dim, nx, ny, pattern);
        };
        ZRV2_d_node* const r1 = relation(p0, n0, p1, n1);
        ZRV2_d_node* const r2 = relation(p1, n1, p2, n2);
        ASSERT_TRUE(r1 != nullptr && r2 != nullptr);
        if (evaluate_first) {
          s.evaluate();
          if (ZRV_status_d(s.h, r1) == D_SOLVED && ZRV_status_d(s.h, r2) == D_SOLVED) {
            // The second instance lies two steps round the centre from the first.
            const double turn = std::atan2(p2->y + 2.0, p2->x - 1.0);
            EXPECT_NEAR(std::remainder(turn - 2.0 * step, 2.0 * kPi), 0.0, 1e-9);
          }
        }
        for (Item i : order) {
          switch (i) {
            case Item::kPattern:
              s.erase_g(pattern);
              EXPECT_TRUE(s.erased(r1));
              EXPECT_TRUE(s.erased(r2));
              break;
            case Item::kRelation1:
              s.erase_d(r1);
              break;
            case Item::kRelation2:
              s.erase_d(r2);
              break;
            default:
              break;
          }
          if (evaluate_between) s.evaluate();
        }
        for (const void* node :
             {static_cast<const void*>(pattern), static_cast<const void*>(r1), static_cast<const void*>(r2)})
          EXPECT_EQ(s.times_erased(node), 1);
        s.end();
      }
  } while (std::next_permutation(order.begin(), order.end()));
}

// The pattern is erased after an evaluation and the system ends with its relations' instances still
// in it, evaluated once more or not.
TEST(EraseOrderTest, PatternErasedThenTeardown) {
  for (const bool evaluate_after : {false, true}) {
    SCOPED_TRACE(evaluate_after ? "evaluated after" : "ended at once");
    System s;
    ZRV2_g_node* const nc = s.add(s.app.add_point(0.0, 0.0, "centre"), true);
    FakeGeometry* const p0 = s.app.add_point(5.0, 0.0, "p0");
    FakeGeometry* const p1 = s.app.add_point(0.5, 4.0, "p1");
    ZRV2_g_node* const n0 = s.add(p0, true);
    ZRV2_g_node* const n1 = s.add(p1);
    ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, nc);
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_VALUE, kPi / 2.0, nullptr), pattern), nullptr);
    zrv_test::FakeDimension* const dim = s.app.add_dimension(ZRV_PATTERNED, 0.0, p0, p1);
    dim->multiplier = 1;
    ZRV2_d_node* const r = ZRV_add_d3(s.h, dim, n0, n1, pattern);
    ASSERT_NE(r, nullptr);
    s.evaluate();
    s.erase_g(pattern);
    EXPECT_TRUE(s.erased(r));
    if (evaluate_after) s.evaluate();
    s.end();
  }
}

// The solver's own MIDPOINT and PATTERNED constraints (made by an evaluation and kept with its results)
// refer to the midpoint point or the pattern just as the application's do. The application erases the
// midpoint point or the pattern while such a constraint is kept: the constraint goes with it, so
// neither a later erasure of the application's constraint, an evaluation nor the teardown reaches the
// freed node.
namespace {
void erase_side_geometry_of_kit_made_constraint(bool pattern) {
  for (const bool evaluate_after : {false, true}) {
    SCOPED_TRACE(std::string(pattern ? "pattern" : "midpoint") + (evaluate_after ? ", evaluated after" : ""));
    System s;
    FakeGeometry* const a = s.app.add_point(5.0, 0.0, "a");
    FakeGeometry* const b = s.app.add_point(0.5, 4.0, "b");
    ZRV2_g_node* const na = s.add(a, true);
    ZRV2_g_node* const nb = s.add(b);
    ZRV2_g_node* const side = pattern ? ZRV_add_pattern(s.h, nullptr, s.add(s.app.add_point(0.0, 0.0, "centre"), true))
                                      : s.add(s.app.add_point(1.0, 1.0, "m"));
    ASSERT_NE(side, nullptr);
    ZRV2_d_node* app_constraint = nullptr;
    if (pattern) {
      zrv_test::FakeDimension* const dim = s.app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
      dim->multiplier = 1;
      app_constraint = ZRV_add_d3(s.h, dim, na, nb, side);
    } else {
      app_constraint = ZRV_add_d3(s.h, s.app.add_dimension(ZRV_MIDPOINT, 0.0, a, b), na, nb, side);
    }
    ASSERT_NE(app_constraint, nullptr);
    ZRV2_idimension_system* const system = na->dimension_system();
    ASSERT_NE(system, nullptr);
    ZRV2_d_node* made = nullptr;
    if (pattern) zrv2_add_patterned_d_node(na, nb, side, 1, &system->internal_d_list, &made);
    else made = side->new_constraint(na, MIDPOINT, &system->internal_d_list, nb, 0, nullptr);
    ASSERT_NE(made, nullptr);
    s.erase_g(side);
    EXPECT_TRUE(s.erased(app_constraint));
    for (ZRV2_node* n = system->internal_d_list.head; n != nullptr;) {
      EXPECT_NE(n, static_cast<ZRV2_node*>(made)) << "the solver's constraint outlived its side geometry";
      n = n->next;
      if (n == system->internal_d_list.head) break;
    }
    s.erase_d(app_constraint);
    if (evaluate_after) s.evaluate();
    s.end();
  }
}
}  // namespace

TEST(EraseOrderTest, KitMadeMidpointGoesWithItsMidpointPoint) { erase_side_geometry_of_kit_made_constraint(false); }

TEST(EraseOrderTest, KitMadePatternedGoesWithItsPattern) { erase_side_geometry_of_kit_made_constraint(true); }

// Erasing points of a coincident chain one by one lets later erasures skip looking for constraints
// that name the erased geometry beside their ends, as long as none such has come in since. A MIDPOINT
// added after some erasures (with or without an evaluation in between) must still go with its centre.
TEST(EraseOrderTest, MidpointAddedAfterChainErasuresGoesWithItsCentre) {
  for (const bool evaluate_between : {false, true}) {
    SCOPED_TRACE(evaluate_between ? "evaluated between" : "not evaluated");
    System s;
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> nodes;
    for (int i = 0; i < 6; ++i) {
      points.push_back(s.app.add_point(0.5 * i, 0.0));
      nodes.push_back(s.add(points.back(), i == 0));
      if (i > 0)
        ZRV_add_d(s.h, s.app.add_dimension(ZRV_COINCIDENT, 0.0, points[i - 1], points[i]), nodes[i - 1], nodes[i]);
    }
    if (evaluate_between) s.evaluate();
    // The middle of the chain goes, leaving two pieces.
    s.erase_g(nodes[2]);
    s.erase_g(nodes[3]);
    if (evaluate_between) s.evaluate();
    FakeGeometry* const m = s.app.add_point(3.0, 5.0, "m");
    ZRV2_g_node* const nm = s.add(m);
    ZRV2_d_node* const d =
        ZRV_add_d3(s.h, s.app.add_dimension(ZRV_MIDPOINT, 0.0, points[0], points[5]), nodes[0], nodes[5], nm);
    ASSERT_NE(d, nullptr);
    if (evaluate_between) s.evaluate();
    s.erase_g(nodes[1]);
    s.erase_g(nm);
    EXPECT_TRUE(s.erased(d));
    EXPECT_EQ(s.times_erased(d), 1);
    s.erase_g(nodes[4]);
    s.evaluate();
    s.end();
  }
}

// Relations the solver stands a star node in (a symmetry about an axis, a pattern instance, an equal
// relative transform, a midpoint). An evaluation (undone or not) or a constraint balance builds the
// stars and their spokes; then one of the three geometries is erased, alone or after the relation itself, and the
// system is evaluated, balanced or ended at once. The stars keep their spokes by plain pointers, so
// none may outlive the erasure of a spoke's geometry. b and the midpoint carry a distance to a fixed
// anchor beside the relation, so what is left still solves.
TEST(EraseOrderTest, OneGeometryOfAStarErasedAfterItsStarWasBuilt) {
  enum class Relation { kSymmetry, kPattern, kTransform, kMidpoint };
  enum class Call { kEvaluate, kBalance, kUndoToInitial, kUndoToPrevious, kNone };
  struct Case {
    Relation relation;
    const char* name;
  };
  const Case cases[] = {{Relation::kSymmetry, "symmetry"},
                        {Relation::kPattern, "pattern"},
                        {Relation::kTransform, "relative transform"},
                        {Relation::kMidpoint, "midpoint"}};
  const auto call_name = [](Call k) {
    return k == Call::kEvaluate         ? "evaluate"
           : k == Call::kBalance        ? "balance"
           : k == Call::kUndoToInitial  ? "evaluate, undo to initial"
           : k == Call::kUndoToPrevious ? "evaluate twice, undo to previous"
                                        : "end";
  };
  for (const Case& c : cases)
    for (int erased = 0; erased < 3; ++erased)
      for (const bool relation_first : {false, true})
        for (const Call before : {Call::kEvaluate, Call::kBalance, Call::kUndoToInitial, Call::kUndoToPrevious})
          for (const Call after : {Call::kEvaluate, Call::kBalance, Call::kNone}) {
            SCOPED_TRACE(std::string(c.name) + ", geometry " + std::to_string(erased) +
                         (relation_first ? " after the relation" : "") + ", " + call_name(before) + " then " +
                         call_name(after));
            System s;
            FakeGeometry* const a = s.app.add_point(4.0, 1.0, "a");
            FakeGeometry* const b = s.app.add_point(-3.5, 1.5, "b");
            ZRV2_g_node* const na = s.add(a, true);
            ZRV2_g_node* const nb = s.add(b);
            FakeGeometry* third = nullptr;
            ZRV2_g_node* nthird = nullptr;
            ZRV2_d_node* relation = nullptr;
            switch (c.relation) {
              case Relation::kSymmetry:
                third = s.app.add_line(0.0, 0.0, 0.0, 1.0, "axis");
                nthird = s.add(third, true);
                relation = ZRV_add_d3(s.h, s.app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nthird);
                break;
              case Relation::kPattern: {
                nthird = ZRV_add_pattern(s.h, nullptr, s.add(s.app.add_point(0.0, 0.0, "centre"), true));
                ASSERT_NE(nthird, nullptr);
                ASSERT_NE(ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_VALUE, kPi / 2.0, nullptr), nthird), nullptr);
                zrv_test::FakeDimension* const dim = s.app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
                dim->multiplier = 1;
                relation = ZRV_add_d3(s.h, dim, na, nb, nthird);
                break;
              }
              case Relation::kTransform:
                nthird = ZRV_add_relative_transform(s.h, s.app.add_point(0.0, 0.0, "transform"));
                relation =
                    ZRV_add_d3(s.h, s.app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a, b), na, nb, nthird);
                break;
              case Relation::kMidpoint:
                third = s.app.add_point(0.5, 3.0, "m");
                nthird = s.add(third);
                relation = ZRV_add_d3(s.h, s.app.add_dimension(ZRV_MIDPOINT, 0.0, a, b), na, nb, nthird);
                break;
            }
            ASSERT_NE(nthird, nullptr);
            ASSERT_NE(relation, nullptr);
            FakeGeometry* const anchor = s.app.add_point(0.0, -6.0, "anchor");
            ZRV2_g_node* const nanchor = s.add(anchor, true);
            ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 7.0, b, anchor), nb, nanchor);
            const bool midpoint_kept = c.relation == Relation::kMidpoint && erased != 2;
            if (c.relation == Relation::kMidpoint)
              ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 6.5, third, anchor), nthird, nanchor);
            int freedoms = 0, constraints = 0, total = 0;
            const auto run = [&](Call k) {
              if (k == Call::kEvaluate) s.evaluate();
              else if (k == Call::kBalance) ZRV_constraint_balance(s.h, &freedoms, &constraints, &total);
              else if (k == Call::kUndoToInitial || k == Call::kUndoToPrevious) {
                s.evaluate();
                if (k == Call::kUndoToPrevious) s.evaluate();
                ZRV_undo_evaluation(s.h, k == Call::kUndoToInitial ? ZRV_UNDO_TO_INITIAL : ZRV_UNDO_TO_PREVIOUS);
              }
            };
            run(before);
            if (relation_first) s.erase_d(relation);
            const ZRV2_g_node* const gone[3] = {na, nb, nthird};
            s.erase_g(const_cast<ZRV2_g_node*>(gone[erased]));
            EXPECT_TRUE(s.erased(relation));
            run(after);
            if (after == Call::kEvaluate) {
              run(after);
              if (erased != 1) {
                EXPECT_NEAR(std::hypot(b->x - anchor->x, b->y - anchor->y), 7.0, 1e-9);
              }
              if (midpoint_kept) {
                EXPECT_NEAR(std::hypot(third->x - anchor->x, third->y - anchor->y), 6.5, 1e-9);
              }
            }
            s.end();
          }
}
