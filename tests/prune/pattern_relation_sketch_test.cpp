// Pattern relations through the whole evaluation: sketches built through the ZRV_ interface on the
// fake application and evaluated from moved starts. The observer notes which relations a pass
// released, the instance count it found and the classes it joined, while the pass runs. (The solve
// does not place pattern instances yet, so these sketches check the pass's decisions; the unit tests
// check the rules' worked values.)

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "nodes/constraints/pattern_star.h"
#include "prune/prune_fixture.h"
#include "sets/pattern_node.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-6;

// A PATTERNED constraint stands aside while its star's spokes carry the relation: the relation counts
// as released when a pass released one of its spokes.
class RelationObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, status] : relations) {
      if (status == REDUNDANT || status == PRUNED) continue;
      auto* const patterned = static_cast<ZRV2_patterned_d_node*>(d->as_patterned_d_node());
      if (patterned == nullptr || patterned->star == nullptr) continue;
      for (ZRV2_d_node* spoke : {patterned->star->first_spoke, patterned->star->second_spoke})
        if (spoke != nullptr && (spoke->status == REDUNDANT || spoke->status == PRUNED)) status = spoke->status;
    }
    if (watched_pattern != nullptr) {
      auto* const c = static_cast<ZRV2_circular_pattern_node*>(watched_pattern->as_circular_pattern_node());
      if (c != nullptr && c->instance_count() > seen_count) seen_count = c->instance_count();
      ZRV2_g_node* const centre = c != nullptr ? c->reference_node() : nullptr;
      if (watched_outside != nullptr && centre != nullptr && watched_outside->same_location_class(centre) != 0)
        outside_concentric = true;
    }
    return PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* watched_pattern = nullptr;
  ZRV2_g_node* watched_outside = nullptr;
  int seen_count = 0;               // the largest instance count the watched pattern had in the pass
  bool outside_concentric = false;  // the watched outside circle shared the centre's location
  bool relation_released(ZRV2_d_node* d) const {
    const auto it = relations.find(d);
    return it != relations.end() && (it->second == REDUNDANT || it->second == PRUNED);
  }
  std::map<ZRV2_d_node*, int> relations;
};

class PatternRelationSketch : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system(true);  // values are rigid: an angle value can stand against a count
    h->manager->root_system->prune_observer = &relations;
  }
  // A circular pattern about a fixed point at the origin.
  ZRV2_g_node* circular_pattern() {
    FakeGeometry* const centre = app.add_point(0, 0);
    centre_node = add(centre, true);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre_node);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    return p;
  }
  ZRV2_d_node* relate(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, p);
    EXPECT_NE(node, nullptr);
    if (node != nullptr) relations.relations[node] = -1;
    return node;
  }
  int count_of(ZRV2_g_node*) { return relations.seen_count; }
  static double angle_of(const FakeGeometry* g) { return std::atan2(g->y, g->x); }
  // The turn from a to b about the origin, in [0, 2 pi).
  static double turn(const FakeGeometry* a, const FakeGeometry* b) {
    double t = angle_of(b) - angle_of(a);
    while (t < 0) t += 2 * kPi;
    return std::fmod(t, 2 * kPi);
  }
  static double radius_of(const FakeGeometry* g) { return std::hypot(g->x, g->y); }

  RelationObserver relations;
  ZRV2_g_node* centre_node = nullptr;
};

// Three points patterned round a cycle of one step each: the cycle implies three instances a turn, a
// rigid angle value of 120 degrees agrees, and the relation that closes the cycle is implied by the
// other two and goes. With 100 degrees the count is refused, and without a count the cycle of three
// steps does not close: nothing is released.
TEST_F(PatternRelationSketch, CountImpliedByACycleAndItsAngleReleasesTheClosingRelation) {
  for (const double degrees : {120.0, 100.0}) {
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    ZRV2_g_node* const p = circular_pattern();
    relations.watched_pattern = p;
    relations.seen_count = 0;
    FakeGeometry* const a = app.add_point(2, 0);
    FakeGeometry* const b = app.add_point(-0.7, 1.9);
    FakeGeometry* const c = app.add_point(-1.2, -1.5);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nc = add(c);
    ZRV2_d_node* const ab = relate(a, na, b, nb, p, 1);
    ZRV2_d_node* const bc = relate(b, nb, c, nc, p, 1);
    ZRV2_d_node* const ca = relate(c, nc, a, na, p, 1);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, degrees * kPi / 180.0, nullptr), p), nullptr);
    evaluate();
    const bool agrees = degrees == 120.0;
    EXPECT_EQ(relations.seen_count, agrees ? 3 : 0);
    EXPECT_EQ((relations.relation_released(ab) ? 1 : 0) + (relations.relation_released(bc) ? 1 : 0) +
                  (relations.relation_released(ca) ? 1 : 0),
              agrees ? 1 : 0);
    relations.watched_pattern = nullptr;
    relations.relations.clear();
    relations.changes.clear();
    clear();
  }
}

// A circle tangent to every instance circle of a circular pattern, all from outside: the tangencies
// repeated on the instances say the circle is concentric with the pattern's centre, and the pattern
// rules add that. The near miss, one instance touched from inside, adds nothing.
TEST_F(PatternRelationSketch, TangenciesRepeatedOnEveryInstanceMakeTheCircleConcentric) {
  for (const bool one_inside : {false, true}) {
    SCOPED_TRACE(one_inside ? "one touched from inside" : "all from outside");
    ZRV2_g_node* const p = circular_pattern();
    relations.watched_pattern = p;
    relations.outside_concentric = false;
    std::vector<FakeGeometry*> circles;
    std::vector<ZRV2_g_node*> circle_nodes;
    for (int i = 0; i < 3; ++i) {
      const double angle = 2 * kPi * i / 3 + 0.05 * i;
      const bool big = one_inside && i == 1;
      circles.push_back(app.add_circle(3.1 * std::cos(angle), 3.1 * std::sin(angle), big ? 5.0 : 1.0));
      circle_nodes.push_back(add(circles.back()));
    }
    for (int i = 0; i < 2; ++i) relate(circles[i], circle_nodes[i], circles[i + 1], circle_nodes[i + 1], p, 1);
    FakeGeometry* const outside = app.add_circle(0.2, -0.1, 2.1);
    ZRV2_g_node* const outside_node = add(outside);
    relations.watched_outside = outside_node;
    for (int i = 0; i < 3; ++i) constrain(ZRV_TANGENT, 0.0, outside, outside_node, circles[i], circle_nodes[i]);
    evaluate();
    EXPECT_EQ(relations.outside_concentric, !one_inside);
    if (!one_inside) {
      EXPECT_GE(relations.changes[zrv2_loop_position(36)], 1);
    }
    relations.watched_pattern = nullptr;
    relations.watched_outside = nullptr;
    relations.relations.clear();
    relations.changes.clear();
    clear();
  }
}

}  // namespace
