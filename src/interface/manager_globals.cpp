#include "interface/manager_globals.h"

#include "geometry/caches/position_cache.h"

#include <memory>

#include "debug/solve_statistics.h"
#include "geometry/curves/gl_integral.h"
#include "interface/callback_table.h"
#include "interface/journal_registry.h"
#include "interface/option_table.h"
#include "nodes/geometry_node_order_key.h"

// The record's tables are the process-wide set only while the two tolerances agree.
static_assert(ZRV2_manager_globals::kRelativeTolerance == kZrv2GaussLegendreTolerance);

ZRV2_manager_globals::ZRV2_manager_globals(ZRV_dimension_system* owner, double linear_resolution,
                                           double angular_resolution)
    : owner(owner), linear_resolution(linear_resolution), angular_resolution(angular_resolution) {
  journal_registry = &R8K_journal_registry::instance();
  auto new_curve_length = std::make_unique<ZRV2_curve_length_settings>(relative_tolerance);
  auto new_options = std::make_unique<ZRV2_option_table>();
  auto new_callbacks = std::make_unique<ZRV_frustum_function_table>();
  auto new_maths = std::make_unique<ZRV_maths_frustum_function_table>();
  // An empty table filled with the defaults is the default table itself (built once per process);
  // it holds no application function, so no deprecated pair can be reported for it.
  *new_callbacks = zrv2_frustum_default_table();
  *new_maths = ZRV_maths_frustum_function_table{};
  auto new_statistics = std::make_unique<ZRV2_solve_statistics>(&statistics_users, &statistics_names);
  curve_length = new_curve_length.release();
  options = new_options.release();
  callbacks = new_callbacks.release();
  maths = new_maths.release();
  statistics = new_statistics.release();
}

ZRV2_manager_globals::~ZRV2_manager_globals() {
  // Normally forgotten already by the system's deletion; a record that goes any other way must not
  // stay attached under an address that a later record may get.
  if (journal_registry != nullptr) {
    try {
      journal_registry->forget(this);
    } catch (...) {
    }
  }
  zrv2_release_order_key_storage();
  delete options;
  delete callbacks;
  delete maths;
  // The geometry caches of the list and the help-point cache array go with the context.
  zrv2_end_position_caching(this);
  delete statistics;
  statistics = nullptr;
  delete curve_length;
  curve_length = nullptr;
  delete integrator;
  integrator = nullptr;
  timer_manager = nullptr;
}

R8K_journal_file* ZRV2_manager_globals::journal() const {
  return journal_registry ? journal_registry->journal_of(this) : nullptr;
}

R8K_journal_file* ZRV2_manager_globals::callback_journal() const {
  return journal_callbacks == 0 ? nullptr : journal();
}

void ZRV2_manager_globals::add_statistic(int index, double amount) { statistics->add(index, amount); }
void ZRV2_manager_globals::set_statistic(int index, double value) { statistics->set(index, value); }
void ZRV2_manager_globals::raise_statistic(int index, double value) {
  if (value > statistics->get(index)) statistics->set(index, value);
}
double ZRV2_manager_globals::statistic(int index) const { return statistics->get(index); }
void ZRV2_manager_globals::reset_statistics() { statistics->reset(); }
void ZRV2_manager_globals::finish_statistics() { statistics->finish(); }

int ZRV2_manager_globals::option(int word) const { return options->get(word); }
