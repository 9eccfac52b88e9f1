#pragma once
// A per-system cache of freedom-search results, keyed by g_node id. A dimension system keeps eleven,
// created empty and dropped together with its evaluation cache.

// PROVISIONAL: the freedom searches that fill the cache and its integer hash are not built; the
// cache is always empty.
class ZRV2_dof_cache {
 public:
  ZRV2_dof_cache() = default;
  ZRV2_dof_cache(const ZRV2_dof_cache&) = delete;
  ZRV2_dof_cache& operator=(const ZRV2_dof_cache&) = delete;

  bool empty() const { return true; }
};
