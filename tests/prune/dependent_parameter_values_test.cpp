// A point on a curve, held there at a fixed help parameter: the kit makes a PARAMETER_VALUE that fixes
// the help parameter, tied to the incidence that owns it. When the curve's shape follows that point
// (a DEPENDENCE of the curve on the point), the dependence already carries the point along the
// curve: the tail releases the value, which holds now, and with it the incidence whose help
// parameter it fixes; the dependence stays. Without the dependence nothing goes. The sketch is built
// through the ZRV_ interface and evaluated; the pass observer reads the releases as they happen.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// The point the application regenerates its curve from, while the curve follows one: the curve is
// moved so that the point stays at parameter 0.5 of it.
FakeGeometry* followed = nullptr;
void regenerate(void* g) {
  if (followed == nullptr) return;
  FakeGeometry* const curve = static_cast<FakeGeometry*>(g);
  curve->x = followed->x - 0.5;
  curve->y = followed->y - 0.25;
}

class DependentParameterValueTest : public zrv_test::SymmetrySketch {
 protected:
  void SetUp() override {
    // The curve (x + u, y + u^2) from its vertex (x, y), u in [0, 1].
    zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
    app.table().parametric_regenerate = regenerate;
    app.enable_dimension_parameters();
    SymmetrySketch::SetUp();
  }
  void TearDown() override { followed = nullptr; }
  // The kit-made PARAMETER_VALUEs of every partition.
  std::vector<ZRV2_d_node*> parameter_values() {
    std::vector<ZRV2_d_node*> found;
    ZRV2_node* const head = h->manager->systems->head;
    for (ZRV2_node* n = head; n != nullptr; n = n->next != head ? n->next : nullptr)
      static_cast<ZRV2_idimension_system*>(n)->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
        ZRV2_d_node* const d = v->to_d_node();
        if (d != nullptr && d->kind == PARAMETER_VALUE) found.push_back(d);
      });
    return found;
  }
};

}  // namespace

TEST_F(DependentParameterValueTest, ValueHeldByTheDependenceGoesWithItsIncidence) {
  for (const bool follows : {true, false}) {
    SCOPED_TRACE(follows ? "curve follows the point" : "curve independent of the point");
    FakeGeometry* const curve = app.add_point(0, 0, "curve");
    curve->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const k = add(curve);
    FakeGeometry* const b = app.add_point(0.5, 0.25);
    ZRV2_g_node* const nb = add(b);
    zrv_test::FakeDimension* const at = app.add_dimension(ZRV_COINCIDENT, 0.0, b, curve);
    at->has_parameters = true;
    at->parameters[1] = 0.5;
    ZRV2_d_node* const on = ZRV_add_d(h, at, nb, k);
    ASSERT_NE(on, nullptr);
    watcher.watch(on);
    int token = 0;
    ZRV2_p_node* const p = ZRV_parameter_node(h, &token, k, on);
    ASSERT_NE(p, nullptr);
    ZRV_fix_p(h, p);
    ZRV2_d_node* const dependence = follows ? constrain(ZRV_DEPENDENCE, 0.0, curve, k, b, nb) : nullptr;
    followed = follows ? b : nullptr;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const std::vector<ZRV2_d_node*> values = parameter_values();
    ASSERT_EQ(values.size(), 1u);
    if (follows) {
      EXPECT_EQ(values[0]->status, PRUNED);
      EXPECT_EQ(watcher.released_at_position(on), tail(56));
      EXPECT_EQ(watcher.released_at_position(dependence), -1);
    } else {
      EXPECT_NE(values[0]->status, PRUNED);
      EXPECT_EQ(watcher.released_at_position(on), -1);
    }
    EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
    // The point stays where the help parameter puts it on the curve.
    EXPECT_NEAR(b->x, 0.5, 1e-8);
    EXPECT_NEAR(b->y, 0.25, 1e-8);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}
