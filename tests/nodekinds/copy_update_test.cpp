// The solved placement of a copy curve goes back to its owner: to the application when it owns the
// copy, to nobody when only the profile component does (it takes no copy-transform report).

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/copy_curve.h"
#include "interface/solve_state.h"
#include "nodes/geometry/copy_g_node.h"
#include "resolve/level_fixture.h"
#include "zrv/zrv_enums.h"

namespace level_test {
namespace {

int g_copy_reports = 0;
void identity_copy_transform(void*, void*, double* matrix) {
  for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
}
void count_copy_report(void*, void*, const double*) { ++g_copy_reports; }

class CopyUpdateTest : public LevelTest {
 protected:
  CopyUpdateTest() {
    app.table().copy_transform = identity_copy_transform;
    app.table().update_copy_transform = count_copy_report;
    app.register_with(system);
    g_copy_reports = 0;
  }
};

TEST_F(CopyUpdateTest, SolvedCopyIsReportedOnlyToTheApplicationThatOwnsIt) {
  struct Case {
    const char* name;
    bool application, profile;
    int reports;
  };
  const Case cases[] = {
      {"application-owned", true, false, 1},
      {"owned by both", true, true, 1},
      {"profile-owned only", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_copy_reports = 0;
    ZRV2_g_node* const source = line(0.0, 0.0, 1.0, 0.0);
    ZRV2_solve_state* const state = dimension_system.counts.state();
    // The fake application answers for its own records: the copy's handle is one of them.
    auto* const geometry = new ZRV2_copy_parametric(app.add_line(0.0, 1.0, 1.0, 0.0), state, ctx());
    auto* const copy =
        new ZRV2_copy_g_node(source, geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
    geometry->load_from_owner();
    geometry->set_application_owned(c.application ? 1 : 0);
    geometry->set_profile_owned(c.profile ? 1 : 0);
    // Solved two units up from where the owner placed it.
    state->phase = 1;
    geometry->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 2.0)), 0);
    copy->update_copy();
    state->phase = 0;
    EXPECT_EQ(g_copy_reports, c.reports);
  }
}

}  // namespace
}  // namespace level_test
