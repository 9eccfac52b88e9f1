#include "interface/manager_globals.h"

#include "geometry/caches/position_cache.h"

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
  // What is built here is destroyed again with the record's members when a later step throws; the
  // fields are set only once everything stands.
  ZRV2_curve_length_settings& new_curve_length = curve_length_storage_.emplace(relative_tolerance);
  ZRV2_option_table& new_options = options_storage_.emplace();
  // An empty table filled with the defaults is the default table itself (built once per process);
  // it holds no application function, so no deprecated pair can be reported for it.
  ZRV_frustum_function_table& new_callbacks = callbacks_storage_.emplace(zrv2_frustum_default_table());
  ZRV_maths_frustum_function_table& new_maths = maths_storage_.emplace();
  ZRV2_solve_statistics& new_statistics = statistics_storage_.emplace(&statistics_users, &statistics_names);
  curve_length = &new_curve_length;
  options = &new_options;
  callbacks = &new_callbacks;
  maths = &new_maths;
  statistics = &new_statistics;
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
  options_storage_.reset();
  options = nullptr;
  callbacks_storage_.reset();
  callbacks = nullptr;
  maths_storage_.reset();
  maths = nullptr;
  // The geometry caches of the list and the help-point cache array go with the context.
  zrv2_end_position_caching(this);
  statistics_storage_.reset();
  statistics = nullptr;
  curve_length_storage_.reset();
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
