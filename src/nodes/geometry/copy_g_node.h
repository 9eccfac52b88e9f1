#pragma once
// Copy curves: a curve of the same shape as its source, placed by a transform of its own. The copy
// node is a PARAMETRIC g_node whose geometry takes its shape from the source's geometry. Every source
// keeps a list of references to its copies (owned by the source; references own nothing).

#include <cstdint>

#include "nodes/geometry_node.h"
#include "nodes/node.h"

class ZRV2_d_node_list;
class ZRV2_g_node_list;

// Flag-word bit of the root curve and its offset root once a constrained copy grouped them into a
// rigid set: the regeneration walk regenerates such a curve.
inline constexpr std::uint32_t kCopyGroupFlag = 0x20000u;

// The references of one source node to its copies.
class ZRV2_copy_ref_list : public ZRV2_node_list {
 public:
  explicit ZRV2_copy_ref_list(ZRV2_g_node* owner_) : owner(owner_) {}
  // Erases every reference still in the list (the copies stay).
  ~ZRV2_copy_ref_list() override;
  class ZRV2_copy_ref_node* first() const;
  std::int32_t get_count() const { return count; }
  void increment_count() { ++count; }
  void decrement_count() { --count; }

  std::int32_t count = 0;        // references in the list
  ZRV2_g_node* owner = nullptr;  // the source node; not owned
};

// One reference: constructing it counts it in the list, erasing it uncounts it.
class ZRV2_copy_ref_node : public ZRV2_node {
 public:
  ZRV2_copy_ref_node(ZRV2_copy_ref_list* list, ZRV2_g_node* copy_node_);
  void erase() override;

  ZRV2_g_node* copy_node = nullptr;  // not owned
};

// Number of copies made of the node (0 without a reference list).
int zrv2_copy_count(ZRV2_g_node* node);

class ZRV2_copy_g_node : public ZRV2_g_node {
 public:
  // The g_node part as the main g_node constructor makes it; then the source, the geometry's copied
  // curve and the reference in the source's list. A failing step undoes the g_node part.
  ZRV2_copy_g_node(ZRV2_g_node* source, void* geometry_source, ZRV2_node_list* list, int kind,
                   ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, int given, int copy,
                   int profile_owned, int copy_curve);

  void erase() override;
  // Detaching the source erases the copy.
  void detach_node(ZRV2_g_node* node) override;
  int has_curve_extension() override;
  ZRV2_g_node* as_copy_g_node() override { return this; }
  int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                         int* handles) override;
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  void reset_for_evaluation(int argument) override;
  void count_by_kind() override;
  ZRV2_g_node* get_copy_source() override { return source_node; }
  ZRV2_g_node* get_copy_root() override;
  int is_copy_g_node() override { return 1; }
  void update_copy() override;
  // The copy group holds an anchoring node.
  int copy_dependence_group() override;

  ZRV2_g_node* source_node = nullptr;  // not owned
};
