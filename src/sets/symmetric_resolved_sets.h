#pragma once
// Compound resolvers of the sets subsystem for geometry placed through symmetry and pattern stars:
// the mirror pair (resolution method 6) and the symmetric or patterned resolved set (methods 7 and 8).
// Created by the resolving node, they belong to the dimension system once they resolved; a failed one
// is erased at once by its creator.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node_list;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
template <class T>
class ZRV2_stack;

class ZRV2_symmetric_pair {
 public:
  ZRV2_symmetric_pair(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* star, ZRV2_node_list* list,
                      ZRV2_idimension_system* system, ZRV2_manager_globals* context);
  virtual ~ZRV2_symmetric_pair() = default;
  ZRV2_symmetric_pair(const ZRV2_symmetric_pair&) = delete;
  ZRV2_symmetric_pair& operator=(const ZRV2_symmetric_pair&) = delete;

  // Resolves the pair into `result`; 1 on success.
  virtual int resolve(ZRV2_node_list* result);
  // Discards a pair that did not resolve.
  virtual void erase();

  ZRV2_g_node* star;                 // not owned
  ZRV2_node_list* list;              // not owned
  ZRV2_idimension_system* system;    // not owned
  ZRV2_manager_globals* context;     // not owned
  std::int32_t resolution_order = -1;
};

class ZRV2_symmpatt_res_set {
 public:
  ZRV2_symmpatt_res_set(ZRV2_stack<ZRV2_h_node>& plain_links, ZRV2_stack<ZRV2_h_node>& star_links,
                        int support_relation, ZRV2_node_list* list, ZRV2_idimension_system* system,
                        ZRV2_manager_globals* context);
  virtual ~ZRV2_symmpatt_res_set() = default;
  ZRV2_symmpatt_res_set(const ZRV2_symmpatt_res_set&) = delete;
  ZRV2_symmpatt_res_set& operator=(const ZRV2_symmpatt_res_set&) = delete;

  // Resolves the set into `result` (and `second`); 1 on success.
  virtual int resolve(ZRV2_node_list* result, ZRV2_node_list* second);
  // Discards a set that did not resolve.
  virtual void erase();

  std::int32_t support_relation;
  ZRV2_node_list* list;              // not owned
  ZRV2_idimension_system* system;    // not owned
  ZRV2_manager_globals* context;     // not owned
  std::int32_t resolution_order = -1;
};
