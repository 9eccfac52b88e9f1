#include "prune/over_definition_work.h"

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"

ZRV2_direction_class_data::ZRV2_direction_class_data(ZRV2_idimension_system* system_)
    : system(system_), flag(nullptr) {
  ZRV2_manager_globals* const context = system != nullptr ? system->context() : nullptr;
  if (context != nullptr) flag = new ZRV2_auto_reset_flag(&context->flag_pool);
}

ZRV2_direction_class_data::~ZRV2_direction_class_data() {
  finish();
  delete flag;
}

void ZRV2_direction_class_data::prepare() {
  // PROVISIONAL: gathering the direction classes belongs to the over-definition rule library, which
  // is not built; no class is found, so the direction-class rule has nothing to do.
  prepared_ = true;
  class_count_ = 0;
}

void ZRV2_direction_class_data::finish() {
  if (finished_) return;
  finished_ = true;
  stack.clear();
  class_count_ = 0;
}

void ZRV2_pattern_axis_data::clear() {
  named.clear();
  collected_ = false;
}

void ZRV2_pattern_axis_data::collect(ZRV2_g_node_list* /*unknown*/) {
  // PROVISIONAL: the pattern and axis analysis belongs to the over-definition rule library, which is
  // not built; nothing is named, so T56 relies on its satisfaction test alone.
  collected_ = true;
}

bool ZRV2_pattern_axis_data::names(const ZRV2_d_node* constraint) const {
  for (std::size_t i = 0; i < named.count(); ++i)
    if (named.at(i) == constraint) return true;
  return false;
}

int zrv2_set_passive_pass::first_step() {
  // PROVISIONAL: the set-passive analysis belongs to the over-definition rule library, which is not
  // built; the first step changes nothing.
  return 0;
}

int zrv2_scan_passive_members(ZRV2_g_node_list* /*unknown*/) {
  // PROVISIONAL: the passive-member scan belongs to the over-definition rule library, which is not
  // built; no set is reported as holding passive members.
  return 0;
}
