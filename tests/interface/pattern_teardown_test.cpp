// A two-dimensional pattern keeps its two references and their geometries. When a reference goes
// (erased by the application, erased by an evaluation, or erased while the system ends) the pattern
// must forget it at once: later evaluations, enquiries and the teardown must never reach it again.
// Each case ends with the system deleted, so the sanitizers see the teardown too.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// One dimension system on its own fake application; `end()` deletes it early.
struct System {
  System() {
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

  // A geometry of the given public type added to the system (a set is an application object like
  // any other; its type is what identify answers).
  ZRV2_g_node* add(int type) {
    zrv_test::FakeGeometry* const g = type == ZRV_LINE     ? app.add_line(0, 0, 1, 0)
                                      : type == ZRV_CIRCLE ? app.add_circle(0, 0, 2)
                                                           : app.add_point(1, 1);
    g->type = type;
    return ZRV_add_g(h, g);
  }

  std::vector<ZRV2_g_node*> live_nodes() {
    std::vector<ZRV2_g_node*> nodes(64);
    const int n = ZRV_list_g_nodes(h, static_cast<int>(nodes.size()), nodes.data(), nullptr);
    nodes.resize(static_cast<std::size_t>(std::clamp(n, 0, 64)));
    return nodes;
  }

  bool erased_reported(const void* node) const {
    return std::any_of(app.erased.begin(), app.erased.end(),
                       [&](const zrv_test::ErasedReport& r) { return r.node == node; });
  }

  // Every node an enquiry names about `node` is a live node of the system, and none is `gone`.
  void expect_related_nodes_live(ZRV2_g_node* node, ZRV2_g_node* gone) {
    ZRV2_g_node* related[16] = {};
    const int n = ZRV_get_g_of_g(h, node, 16, related, nullptr);
    const std::vector<ZRV2_g_node*> live = live_nodes();
    for (int i = 0; i < std::min(n, 16); ++i) {
      EXPECT_NE(related[i], gone);
      EXPECT_TRUE(related[i] == nullptr || std::find(live.begin(), live.end(), related[i]) != live.end())
          << "related node " << i << " is not a live node";
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

const int kSetTypes[] = {ZRV_SET, ZRV_SCALABLE_SET, ZRV_UNI_SCALABLE_SET};
const int kSolveModes[] = {ZRV_STANDARD_SOLVE, ZRV_MINIMUM_MOVE_SOLVE};

}  // namespace

// A pattern over a set (as both references, or beside a line) evaluates, and whatever the
// evaluation erases, every later enquiry and the teardown see only live nodes. A set the
// evaluation erases is reported once and leaves the pattern's references.
TEST(PatternTeardownTest, PatternOverASetSurvivesEvaluationAndTeardown) {
  for (const int set_type : kSetTypes)
    for (const bool second_is_line : {false, true})
      for (const bool with_pointer : {false, true})
        for (const int mode : kSolveModes) {
          SCOPED_TRACE(::testing::Message()
                       << "set type " << set_type << (second_is_line ? ", set and line" : ", set twice")
                       << (with_pointer ? ", pattern object" : ", no pattern object") << ", mode " << mode);
          System s;
          ZRV2_g_node* const set = s.add(set_type);
          ASSERT_NE(set, nullptr);
          ZRV2_g_node* const line = second_is_line ? s.add(ZRV_LINE) : nullptr;
          void* const pointer = with_pointer ? s.app.add_point(0, 0) : nullptr;
          ZRV2_g_node* const pattern = ZRV_add_pattern_2d(s.h, pointer, set, second_is_line ? line : set);
          ASSERT_NE(pattern, nullptr);

          ZRV_evaluate(s.h, 0, nullptr, mode);
          const bool set_gone = s.erased_reported(set);
          if (set_gone) {
            EXPECT_EQ(std::count_if(s.app.erased.begin(), s.app.erased.end(),
                                    [&](const zrv_test::ErasedReport& r) { return r.node == set; }),
                      1);
            const std::vector<ZRV2_g_node*> live = s.live_nodes();
            EXPECT_EQ(std::find(live.begin(), live.end(), set), live.end());
          }
          if (!s.erased_reported(pattern)) {
            s.expect_related_nodes_live(pattern, set_gone ? set : nullptr);
            ZRV2_g_node* const rest[] = {pattern};
            ZRV_evaluate(s.h, 1, rest, mode);
            ZRV_re_evaluate(s.h, 1, rest, 1, mode);
          }
          s.end();
        }
}

// The application erases a set that a pattern takes as a reference: the pattern forgets it, and
// the next evaluation, an enquiry on the pattern and the teardown run on what is left.
TEST(PatternTeardownTest, ErasingASetReferenceLeavesThePattern) {
  for (const int set_type : kSetTypes)
    for (const bool second_is_line : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "set type " << set_type
                                        << (second_is_line ? ", set and line" : ", set twice"));
      System s;
      ZRV2_g_node* const set = s.add(set_type);
      ZRV2_g_node* const line = second_is_line ? s.add(ZRV_LINE) : nullptr;
      ASSERT_NE(set, nullptr);
      ZRV2_g_node* const pattern = ZRV_add_pattern_2d(s.h, s.app.add_point(0, 0), set, second_is_line ? line : set);
      ASSERT_NE(pattern, nullptr);
      ZRV_erase_g(s.h, set);
      EXPECT_TRUE(s.erased_reported(set));
      if (!s.erased_reported(pattern)) {
        s.expect_related_nodes_live(pattern, set);
        ZRV2_g_node* const rest[] = {pattern};
        ZRV_evaluate(s.h, 1, rest, ZRV_STANDARD_SOLVE);
      }
      s.end();
    }
}

// The system ends with patterns whose references are sets, lines and other patterns, in every
// order of creation: each node goes once, and no pattern reaches a reference that went before it.
TEST(PatternTeardownTest, TeardownWithPatternsOverSetsAndGeometry) {
  for (const int set_type : kSetTypes)
    for (const bool set_first : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "set type " << set_type << (set_first ? ", set first" : ", line first"));
      System s;
      ZRV2_g_node* const a = s.add(ZRV_LINE);
      ZRV2_g_node* const set = s.add(set_type);
      ZRV2_g_node* const c = s.add(ZRV_POINT);
      ASSERT_TRUE(a != nullptr && set != nullptr && c != nullptr);
      ZRV2_g_node* const p1 = ZRV_add_pattern_2d(s.h, nullptr, c, c);
      ZRV2_g_node* const p2 = ZRV_add_pattern_2d(s.h, nullptr, a, a);
      ZRV2_g_node* const p3 =
          set_first ? ZRV_add_pattern_2d(s.h, nullptr, set, a) : ZRV_add_pattern_2d(s.h, nullptr, a, set);
      ZRV2_g_node* const p4 = p1 != nullptr ? ZRV_add_pattern_2d(s.h, nullptr, p1, p1) : nullptr;
      ASSERT_TRUE(p1 != nullptr && p2 != nullptr && p3 != nullptr);
      ZRV_evaluate(s.h, 0, nullptr, ZRV_STANDARD_SOLVE);
      ZRV2_g_node* const some[] = {c, p2};
      ZRV_evaluate(s.h, 2, some, ZRV_STANDARD_SOLVE);
      ZRV_evaluate(s.h, 0, nullptr, ZRV_MINIMUM_MOVE_SOLVE);
      s.end();
      for (ZRV2_g_node* const node : {a, set, c, p1, p2, p3, p4}) {
        if (node == nullptr) continue;
        EXPECT_LE(std::count_if(s.app.erased.begin(), s.app.erased.end(),
                                [&](const zrv_test::ErasedReport& r) { return r.node == node; }),
                  1);
      }
    }
}
