// The solver's timed phases report at their own detail level: a timer manager that accepts the levels
// 0 to L hears exactly the phases of those levels. A frame solved numerically runs the resolution
// phases, the numerical seek and the numerical solvers; each evaluation is driven through the
// interface from a moved start and its result is measured on the application's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/timers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

// Level of every timed phase name.
const std::map<std::string, int>& phase_levels() {
  static const std::map<std::string, int> levels = {
      {"ZRV_evaluate", 0},
      {"ZRV_evaluate_partitions", 0},
      {"ZRV_re_evaluate", 0},
      {"ZRV_re_evaluate_partitions", 0},
      {"ZRV_move_and_evaluate", 0},
      {"ZRV_dynamic_evaluateg", 0},
      {"ZRV_dynamic_evaluate_partitionsg", 0},
      {"ZRV_old_transform_and_evaluate_mode", 0},
      {"ZRV_old_transform_and_evaluate2", 0},
      {"ZRV_old_transform_and_evaluate3", 0},
      {"ZRV_autoconstrain", 0},
      {"ZRV_autoconstrain2", 0},
      {"ZRV_autodimension", 0},
      {"ZRV2_idimension_system::evaluate", 0},
      {"ZRV2_idimension_system::re_evaluate", 0},
      {"ZRV2_idimension_system::dynamic_evaluate", 0},
      {"ZRV2_idimension_system::move_and_evaluate", 0},
      {"ZRV2_idimension_system::old_transform_and_evaluate", 0},
      {"ZRV2_idimension_system::autoconstrain", 0},
      {"ZRV2_idimension_system::autodim_evaluate", 0},
      {"ZRV2_idimension_system::autodimension1", 0},
      {"ZRV2_foa_processor::generate", 0},
      {"ZRV_check_dimension", 1},
      {"ZRV_check_directed", 1},
      {"ZRV_check_type", 1},
      {"ZRV_deduce_constraints0", 1},
      {"ZRV_deduce_constraints1", 1},
      {"ZRV_deduce_constraints2", 1},
      {"ZRV_deduce_constraints3", 1},
      {"ZRV_deduce_constraints4", 1},
      {"ZRV2_idimension_system::check", 1},
      {"ZRV2_idimension_system::compute_resolved", 1},
      {"ZRV2_idimension_system::constraint_balance", 1},
      {"ZRV2_idimension_system::deduce_constraints", 1},
      {"ZRV2_idimension_system::process_soft_references", 1},
      {"ZRV2_idimension_system::prune_overconstrained", 1},
      {"ZRV2_idimension_system::resolve_all_of_list", 1},
      {"ZRV2_idimension_system::resolve_best_level_1", 1},
      {"ZRV2_idimension_system::resolve_geometries", 1},
      {"ZRV2_idimension_system::resolve_more", 1},
      {"ZRV2_idimension_system::resolve_node", 1},
      {"ZRV2_idimension_system::tidy_up", 1},
      {"ZRV2_idimension_system::underdefined_dof", 1},
      {"ZRV2_subdiagram::compute", 1},
      {"ZRV2_subdiagram::minimise", 1},
      {"ZRV2_subdiagram::process_for_compute", 1},
      {"ZRV2_subdiagram::solve_numerically", 1},
      {"ZRV2_subdiagram::solve_numerically_using_homotopy", 1},
      {"ZRV2_idimension_system::empty_unknown_list", 2},
      {"ZRV2_idimension_system::initialise", 2},
      {"ZRV2_idimension_system::seek_numerical", 2},
      {"ZRV2_set_g_node::mark_resolved", 2},
      {"ZRV2_split::split_connected_component", 2},
      {"ZRV2_split_line_set::split_connected_component", 2},
      {"ZRV2_split_reducible", 2},
      {"ZRV2_g_node::move_to_list", 3},
      {"ZRV2_idimension_system::move_to_set", 3},
      {"ZRV2_idimension_system::update_cache", 3},
  };
  return levels;
}

// The innermost phase of each report (the name right after the prefix).
class InnermostPhases : public R8K_timer_sink {
 public:
  void report(const char* text, double, const double*) override {
    std::string t(text);
    const std::string prefix = "ZRV2_timer <";
    ASSERT_EQ(t.compare(0, prefix.size(), prefix), 0) << t;
    t.erase(0, prefix.size());
    names.insert(t.substr(0, t.find(" - ")));
  }
  std::set<std::string> names;
};

// Six points whose nine distances join each of the first three to each of the last three: rigid, with
// no point placed from two others, so the frame is solved numerically. Drawn off the shape.
TEST(TimedPhasesSketch, AManagerHearsExactlyThePhasesOfTheLevelsItAccepts) {
  const double shape[6][2] = {{0, 0}, {4, 0}, {1, 3}, {5, 4}, {-1, 5}, {3, -3}};
  std::set<std::string> heard_below;  // phases heard at the levels already run
  for (int max_level = 0; max_level <= 3; ++max_level) {
    SCOPED_TRACE(max_level);
    zrv_test::FakeApplication app;
    InnermostPhases sink;
    R8K_timer_manager timers(&sink, max_level, 64);
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(1e-8, 10.0, nullptr);
    app.register_with(h);
    ZRV2_set_timing(h, &timers);

    std::vector<zrv_test::FakeGeometry*> p;
    std::vector<ZRV2_g_node*> np;
    for (int i = 0; i < 6; ++i) {
      p.push_back(app.add_point(shape[i][0] + 0.1 * i, shape[i][1] - (i > 1 ? 0.07 * i : 0.0)));
      np.push_back(ZRV_add_g(h, p.back()));
    }
    ZRV_fix(h, np[0]);
    zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const n_axis = ZRV_add_g(h, axis);
    ZRV_fix(h, n_axis);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p[1], axis), np[1], n_axis), nullptr);
    std::vector<std::pair<int, int>> bars;
    for (int i = 0; i < 3; ++i)
      for (int j = 3; j < 6; ++j) {
        bars.emplace_back(i, j);
        const double length = std::hypot(shape[i][0] - shape[j][0], shape[i][1] - shape[j][1]);
        ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, p[i], p[j]), np[i], np[j]), nullptr);
      }
    ASSERT_EQ(ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    for (const auto& [i, j] : bars) {
      const double length = std::hypot(shape[i][0] - shape[j][0], shape[i][1] - shape[j][1]);
      EXPECT_NEAR(std::hypot(p[i]->x - p[j]->x, p[i]->y - p[j]->y), length, 1e-7);
    }
    ZRV2_set_timing(h, nullptr);
    ZRV_delete_dimension_system(h);

    std::set<int> levels_heard;
    for (const std::string& name : sink.names) {
      const auto it = phase_levels().find(name);
      ASSERT_NE(it, phase_levels().end()) << "untabled phase " << name;
      EXPECT_LE(it->second, max_level) << name;
      levels_heard.insert(it->second);
    }
    EXPECT_EQ(levels_heard.count(max_level), 1u) << "no phase of the highest accepted level reported";
    // A higher level adds phases and never loses the lower ones.
    for (const std::string& name : heard_below) EXPECT_EQ(sink.names.count(name), 1u) << name;
    heard_below = sink.names;
  }
  // The phases this evaluation runs, each at its own level.
  for (const char* name : {"ZRV_evaluate", "ZRV2_idimension_system::evaluate", "ZRV2_idimension_system::resolve_node",
                           "ZRV2_subdiagram::solve_numerically", "ZRV2_idimension_system::seek_numerical",
                           "ZRV2_split_reducible", "ZRV2_split::split_connected_component",
                           "ZRV2_split_line_set::split_connected_component", "ZRV2_g_node::move_to_list"})
    EXPECT_EQ(heard_below.count(name), 1u) << name;
}

}  // namespace
