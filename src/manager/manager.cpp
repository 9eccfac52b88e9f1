#include "manager/manager.h"

#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/repeat_call_checkers.h"
#include "nodes/status_snapshots.h"
#include "zrv/zrv_enums.h"

void ZRV2_manager::resolve_resolutions(double linear_resolution, double size, double* linear, double* angular) {
  if (linear_resolution > 1e-20 && linear_resolution < 1e20 && size > 1e-10 && size < 1e10) {
    double a = linear_resolution / size;
    if (a > 0.1) a = std::sin(std::atan(a));
    *linear = linear_resolution;
    *angular = a;
  } else {
    *linear = 1e-8;
    *angular = 1e-11;
  }
}

ZRV2_manager::ZRV2_manager(ZRV_dimension_system* handle, ZRV_dimension_system* owner, double linear_resolution,
                           double size)
    : handle(handle) {
  double linear = 0.0;
  double angular = 0.0;
  resolve_resolutions(linear_resolution, size, &linear, &angular);
  context = new ZRV2_manager_globals(owner, linear, angular);
  // PROVISIONAL: the system list and the root dimension system belong to the evaluation driver,
  // which is not built yet; the manager holds no partitions.
}

ZRV2_manager::~ZRV2_manager() {
  // PROVISIONAL: telling an installed profile provider that the system goes, and deleting the root
  // system, the system list and the profile interface object wait for the subsystems that own them;
  // none of them exists yet.
  delete changed_checker;
  discard_checkers();
  delete g_collection_0;
  delete g_collection_1;
  delete context;
}

void ZRV2_manager::teardown() {
  // PROVISIONAL: merging the partitions into the root system and deleting it with its nodes waits
  // for the evaluation driver; there are no partitions yet.
  torn_down = true;
}

void ZRV2_manager::set_option(int value) {
  const int word = context->options->set(value);
  if (word < 0) return;
  if (ZRV2_option_table::resets_model(word)) reset(0, 0);
}

void ZRV2_manager::reset(int, int) {
  discard_checkers();
  // PROVISIONAL: resetting each partition (dropping cached results, clearing its evaluated mark,
  // setting its last evaluation type to ZRV_NOT_EVAL) waits for the evaluation driver.
  ++reset_count;
}

void ZRV2_manager::discard_checkers() {
  delete re_evaluate_checker;
  re_evaluate_checker = nullptr;
  delete dynamic_checker;
  dynamic_checker = nullptr;
}

bool ZRV2_manager::uses_geometry_cache() const {
  return context->option(ZRV2_option_table::CACHE_FRUSTUM) == ZRV_OP_CACHE_FRUSTUM_ON ||
         context->provider != nullptr;
}

bool ZRV2_manager::solve_all_over_rigid() const {
  return context->option(ZRV2_option_table::SOLVE_ALL_OVER_RIGID) == ZRV_OP_SOLVE_ALL_OVER_RIGID_ON;
}

ZRV2_profile_itf_impl* ZRV2_manager::profile_interface() {
  // PROVISIONAL: the profile entry interface belongs to the profile-component support, not built yet;
  // there is none to hand out.
  return nullptr;
}

void ZRV2_manager::set_journal_options(int options, int level) {
  journal_options = options;
  xmit_level = level;
  // PROVISIONAL: an installed profile provider is told of the change once the provider exists.
}
