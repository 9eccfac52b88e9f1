// Symmetry within patterns, on sketches built through the ZRV_ interface from moved starts, and the
// step test of pattern nodes. P (-1, 0) and N (1, 0) mirror each other about the fixed axis x = 0
// and N is P's instance one step along a linear pattern across the axis; the vertical line u
// through P and its mirror image B are instances of the same pattern. When u reaches B in the
// same step as P reaches N, the pattern relation of P and N repeats the mirror and is released
// whole at the pattern-symmetry rule; when u reaches B in two steps it keeps its step and gives up
// only the part the mirror repeats (where N lies across the pattern's line).
// (The pass's decisions are read: point instances of a linear pattern are not placed by the solve
// yet.)

#include <gtest/gtest.h>

#include <functional>

#include "nodes/geometry/star_node.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/symmetry_tail_fixture.h"
#include "sets/pattern_node.h"

namespace {

using zrv_test::FakeGeometry;

// Notes the first rule position at which one pattern star (looked up until found, as the stars are
// made during the evaluation) fell below state 3.
class PatternStarWatcher : public zrv_test::StarWatcher {
 public:
  int rule_ran(int position, int answer) override {
    if (star == nullptr && lookup) star = lookup();
    ZRV2_star_node* const s = star;
    if (s != nullptr && position == zrv2_tail_position(27) && state_after_rule < 0) state_after_rule = s->get_state();
    if (s != nullptr && fell_at_position < 0) {
      if (seen_whole && s->get_state() < 3) fell_at_position = position;
      if (s->get_state() == 3) seen_whole = true;
    }
    return StarWatcher::rule_ran(position, answer);
  }
  std::function<ZRV2_star_node*()> lookup;
  ZRV2_star_node* star = nullptr;
  bool seen_whole = false;
  int fell_at_position = -1;
  int state_after_rule = -1;  // the star's state right after the first run of the pattern-symmetry tail rule
};

class PatternSymmetrySketch : public zrv_test::SymmetrySketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system();
    h->manager->root_system->prune_observer = &stars;
  }
  struct G {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  G point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  G line(double x, double y, double dx, double dy, bool fixed = false) {
    FakeGeometry* const g = app.add_line(x, y, dx, dy);
    return {g, add(g, fixed)};
  }
  void instance(G a, G b, ZRV2_g_node* pattern, int k) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.g, b.g);
    d->multiplier = k;
    ASSERT_NE(ZRV_add_d3(h, d, a.n, b.n, pattern), nullptr);
  }
  ZRV2_d_node* relate(int type, G a, G b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, a.g, b.g), a.n, b.n);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) stars.watch(d);
    return d;
  }
  ZRV2_d_node* mirror(G a, G b, G axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.g, b.g), a.n, b.n, axis.n);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) stars.watch_star(d);
    return d;
  }
  // The pattern star between a and b (null when none).
  static ZRV2_star_node* pattern_star(ZRV2_g_node* a, ZRV2_g_node* b) {
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(a, PATTERN))
      if (s.node == b) return zrv2_pattern_rules::star_of(s.constraint);
    return nullptr;
  }
  PatternStarWatcher stars;
};

TEST_F(PatternSymmetrySketch, PatternStepRepeatedByAMirroredLineIsReleased) {
  for (const int u_step : {1, 2}) {
    SCOPED_TRACE(u_step);
    const G x = line(0, 0, 0, 1, true);
    const G across = line(0, -3, 1, 0, true);
    relate(ZRV_PERPENDICULAR, across, x);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, across.n);
    ASSERT_NE(pattern, nullptr);
    nodes.push_back(pattern);
    const G p = point(-1, 0, true), n = point(1.3, 0.2);
    const G u = line(-1.2, 0.1, 0.05, 1.0), b = line(1.1, -0.2, -0.03, 1.0);
    instance(p, n, pattern, 1);
    instance(u, b, pattern, u_step);
    mirror(p, n, x);
    mirror(u, b, x);
    relate(ZRV_COINCIDENT, p, u);
    relate(ZRV_PARALLEL, u, x);
    stars.lookup = [pn = p.n, nn = n.n]() { return pattern_star(pn, nn); };
    evaluate();
    // The mirror of P and N states where N lies across the pattern's line, so at the same tail rule the
    // star gives up that part at least; it goes whole only when the mirrored line repeats its step.
    EXPECT_EQ(stars.fell_at_position, tail(27));
    EXPECT_EQ(stars.state_after_rule, u_step == 1 ? 0 : 1);
    for (const auto& [d, seen] : stars.stars) EXPECT_NE(seen.fell_at, tail(27));
    for (const auto& [d, at] : stars.released_at) EXPECT_NE(at, tail(27));
    clear();
    stars = PatternStarWatcher();
  }
}

// Steps of a linear pattern are compared as they are; those of a circular pattern of six go round,
// and with no count known they are compared as they are.
TEST_F(PatternSymmetrySketch, StepsOfACircularPatternGoRound) {
  const G line_reference = line(0, 0, 1, 0, true);
  const G centre = point(0, 0, true);
  auto* const linear = zrv2_pattern_rules::as_pattern(ZRV_add_pattern(h, nullptr, line_reference.n));
  ZRV2_g_node* const circular_node = ZRV_add_pattern(h, nullptr, centre.n);
  auto* const circular = zrv2_pattern_rules::as_pattern(circular_node);
  ASSERT_NE(linear, nullptr);
  ASSERT_NE(circular, nullptr);
  EXPECT_TRUE(linear->same_step(2, 2));
  EXPECT_FALSE(linear->same_step(1, -5));
  EXPECT_FALSE(circular->same_step(1, 7));
  static_cast<ZRV2_circular_pattern_node*>(circular_node->as_circular_pattern_node())->set_instance_count(6);
  struct Case {
    int a, b;
    bool same;
  };
  for (const Case& c : {Case{1, -5, true}, Case{1, 7, true}, Case{-1, 5, true}, Case{1, 2, false}, Case{0, 6, true},
                        Case{3, -3, true}, Case{2, -2, false}}) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(circular->same_step(c.a, c.b), c.same);
  }
}

}  // namespace
