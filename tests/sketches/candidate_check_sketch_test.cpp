// Asking whether a dimension could still be added, through the interface, on a solved sketch: fixed
// A (0, 0); B at distance 5 from A (free to turn about A); C free and unconstrained. Each answer is
// compared with what the sketch leaves free, and every check leaves the geometry where the
// evaluation put it.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class CandidateSketch {
 public:
  CandidateSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    a = app.add_point(0, 0, "A");
    b = app.add_point(3.5, 2.5, "B");  // off its circle: the evaluation moves it
    c = app.add_point(7, 3, "C");
    for (zrv_test::FakeGeometry* g : {a, b, c}) nodes.push_back(ZRV_add_g(h, g));
    ZRV_fix(h, nodes[0]);
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, a, b), nodes[0], nodes[1]);
  }
  ~CandidateSketch() { ZRV_delete_dimension_system(h); }
  CandidateSketch(const CandidateSketch&) = delete;
  CandidateSketch& operator=(const CandidateSketch&) = delete;

  void evaluate() { ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  int check(int kind, int i, int j) { return ZRV_check_type(h, kind, nodes[i], nodes[j], nullptr, nullptr); }
  std::vector<double> positions() const { return {a->x, a->y, b->x, b->y, c->x, c->y}; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry *a, *b, *c;
  std::vector<ZRV2_g_node*> nodes;
};

constexpr int kA = 0, kB = 1, kC = 2;

TEST(CandidateCheckSketch, AnswersFollowWhatTheSketchLeavesFree) {
  CandidateSketch sk;
  // Nothing is known before the first evaluation.
  EXPECT_EQ(sk.check(ZRV_DISTANCE, kB, kC), ZRV_CHECK_NOT_EVALUATED);
  sk.evaluate();
  ASSERT_NEAR(std::hypot(sk.b->x - sk.a->x, sk.b->y - sk.a->y), 5.0, 1e-9);
  const std::vector<double> solved = sk.positions();
  const std::size_t transforms = sk.app.transforms.size();

  struct Case {
    const char* name;
    int kind, first, second, expected;
  };
  const Case cases[] = {
      {"the distance the sketch already fixes", ZRV_DISTANCE, kA, kB, ZRV_CHECK_NOT_POSSIBLE},
      {"a distance to the free point", ZRV_DISTANCE, kB, kC, ZRV_CHECK_POSSIBLE},
      {"a distance from the fixed point to the free one", ZRV_DISTANCE, kA, kC, ZRV_CHECK_POSSIBLE},
      {"the same geometry twice", ZRV_DISTANCE, kB, kB, ZRV_CHECK_NOT_POSSIBLE},
      {"a curve length", ZRV_CURVE_LENGTH, kB, kC, ZRV_CHECK_POSSIBLE},
  };
  // Twice over: the second round reuses the alternatives the first one computed.
  for (int round = 0; round < 2; ++round)
    for (const Case& t : cases) EXPECT_EQ(sk.check(t.kind, t.first, t.second), t.expected) << t.name;
  // The checks moved nothing and reported nothing.
  EXPECT_EQ(sk.positions(), solved);
  EXPECT_EQ(sk.app.transforms.size(), transforms);

  // Once B and C are fixed, the distance between them is settled before any trial.
  ZRV_fix(sk.h, sk.nodes[kB]);
  ZRV_fix(sk.h, sk.nodes[kC]);
  sk.evaluate();
  EXPECT_EQ(sk.check(ZRV_DISTANCE, kB, kC), ZRV_CHECK_NOT_POSSIBLE);
}

}  // namespace
