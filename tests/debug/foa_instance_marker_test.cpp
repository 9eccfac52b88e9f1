// The freedom record of an instance marker: a relative transform placed from one pair of instances
// follows the pair. The analysis runs on sketches built through the interface; the free motions it
// finds are compared with what the geometry allows (each pair relation takes the pair's first
// geometry's motion freedoms from the transform, the turn stays free for a point pair).

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using Build = std::function<void(zrv_test::FakeApplication&, ZRV_dimension_system*)>;

struct Outcome {
  int code = -1;         // the generation test's code of the first partition
  int independent = -1;  // free motions the analysis finds over every partition
};

// The generation test's code, then the analysis repeated by hand (evaluation under the analysis
// flag, solved positions restored) to read the processor's independent count, which the
// generation test only compares with the constraint balance.
Outcome analyse(const Build& build) {
  Outcome out;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(h);
  build(app, h);
  int* const raw = ZRV2_test_FO_generation(h);
  if (raw != nullptr && raw[0] > 1) out.code = raw[1];
  ZRV2_delete_int_array(raw);

  ZRV2_manager* const m = h->manager;
  m->reset(0, 0);
  m->repartition();
  m->prepare_all_systems(0);
  out.independent = 0;
  ZRV2_node* const head = m->systems != nullptr ? m->systems->head : nullptr;
  ZRV2_node* n = head;
  while (n != nullptr) {
    auto* s = static_cast<ZRV2_idimension_system*>(n);
    s->set_foa_flag(1);
    s->evaluate(0, nullptr, 1);
    s->set_foa_flag(0);
    s->set_solve_phase(1);
    s->resolved_list.restore_geometry_all();
    if (s->run_freedom_analysis() == 2) out.independent += s->foa_processor->independent_count();
    else out.independent = -100;
    s->delete_processor();
    n = n->next;
    if (n == head) break;
  }
  m->reset(0, 0);
  ZRV_delete_dimension_system(h);
  return out;
}

// b = T(a) for the transform node rt.
void same_transform(zrv_test::FakeApplication& app, ZRV_dimension_system* h, zrv_test::FakeGeometry* a, ZRV2_g_node* na,
                    zrv_test::FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* rt) {
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a, b), na, nb, rt), nullptr);
}

}  // namespace

TEST(FoaInstanceMarkerTest, TransformPlacedFromOnePairFollowsThePair) {
  struct Case {
    const char* name;
    bool point_pair;  // points, else lines
    bool fix_first;
    bool fix_second;
    int independent;  // transform (3) + free pair freedoms - pair relations
  };
  const Case cases[] = {
      // Two fixed points fix the translation only: the transform keeps its turn.
      {"fixed point pair", true, true, true, 1},
      // Two fixed lines fix the turn and the offset across them: the slide along them is left.
      {"fixed line pair", false, true, true, 1},
      {"fixed point, free image", true, true, false, 3},
      {"free line pair", false, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = analyse([&](zrv_test::FakeApplication& app, ZRV_dimension_system* h) {
      ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
      zrv_test::FakeGeometry* const a = c.point_pair ? app.add_point(0, 0) : app.add_line(0, 0, 1, 0);
      zrv_test::FakeGeometry* const b = c.point_pair ? app.add_point(3, 1) : app.add_line(3, 1, 0.6, 0.8);
      ZRV2_g_node* const na = ZRV_add_g(h, a);
      ZRV2_g_node* const nb = ZRV_add_g(h, b);
      if (c.fix_first) ZRV_fix(h, na);
      if (c.fix_second) ZRV_fix(h, nb);
      same_transform(app, h, a, na, b, nb, rt);
    });
    EXPECT_EQ(out.independent, c.independent);
    // The constraint balance counts free pairs differently, so only the fixed pairs are held to it.
    if (c.fix_first && c.fix_second) {
      EXPECT_EQ(out.code, 0);
    }
  }
}
