/*
 * Keeps curve data per node, usable only with the geometry it was stored for, in a record the
 * system owns through spare_pointer. A lookup rejects an entry of another geometry, whereas slot
 * resets it.
 */
#include "evaluate/curve_cache_record.h"

#include "evaluate/dimension_system.h"

ZRV2_curve_cache_record::entry* ZRV2_curve_cache_record::find(ZRV2_g_node* node, ZRV2_geometry* geometry) {
  const auto it = entries_.find(node);
  if (it == entries_.end() || it->second.geometry != geometry) return nullptr;
  return &it->second;
}

ZRV2_curve_cache_record::entry& ZRV2_curve_cache_record::slot(ZRV2_g_node* node, ZRV2_geometry* geometry) {
  entry& e = entries_[node];
  if (e.geometry != geometry) {
    e.geometry = geometry;
    e.rho = 0.0;
    e.points.resize(0);
  }
  return e;
}

ZRV2_curve_cache_record* zrv2_curve_cache_record(const ZRV2_idimension_system* system) {
  return system != nullptr ? static_cast<ZRV2_curve_cache_record*>(system->spare_pointer) : nullptr;
}

void zrv2_set_curve_cache_record(ZRV2_idimension_system* system, ZRV2_curve_cache_record* record) {
  if (system == nullptr) {
    delete record;
    return;
  }
  ZRV2_curve_cache_record* const old = zrv2_curve_cache_record(system);
  system->spare_pointer = record;
  // Setting the record already held must not free it.
  if (old != record) delete old;
}

ZRV2_curve_cache_record* zrv2_take_curve_cache_record(ZRV2_idimension_system* system) {
  ZRV2_curve_cache_record* const record = zrv2_curve_cache_record(system);
  // Clearing the pointer hands ownership to the caller, so a later set cannot delete the record.
  if (system != nullptr) system->spare_pointer = nullptr;
  return record;
}
