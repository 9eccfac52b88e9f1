#pragma once
// Small concrete nodes for the node-model tests: a list member with a serial number, a sort key and
// a destruction counter, and a value node that reports its erasure through erased_node.

#include <string>
#include <vector>

#include "interface/callback_wrappers.h"
#include "nodes/node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace nodes_test {

// A member that orders by `key` (smaller first) and carries a serial number.
class KeyedNode : public ZRV2_node {
 public:
  KeyedNode(ZRV2_node_list* list, int id_, int key_ = 0, int* deaths_ = nullptr)
      : ZRV2_node(list, nullptr), id(id_), key(key_), deaths(deaths_) {}
  ~KeyedNode() override {
    if (deaths != nullptr) ++*deaths;
  }
  int get_id() const override { return id; }
  int set_id(int value) override {
    id = value;
    return 1;
  }
  int compare(ZRV2_node* other) override {
    const int k = static_cast<KeyedNode*>(other)->key;
    return key < k ? 1 : (key > k ? -1 : 0);
  }
  void sort_attached_lists() override { ++attached_sorts; }
  void set_status(int status, int) override { last_status = status; }
  void move_to_list(ZRV2_node_list* list, ZRV2_node* before) override {
    ++moves;
    ZRV2_node::move_to_list(list, before);
  }

  int id;
  int key;
  int* deaths;
  int attached_sorts = 0;
  int last_status = -1;
  int moves = 0;
};

// Members of a list from the head, by serial number.
inline std::vector<int> ids_of(const ZRV2_node_list& list) {
  std::vector<int> ids;
  if (list.head == nullptr) return ids;
  const ZRV2_node* node = list.head;
  do {
    ids.push_back(node->get_id());
    if (node->next->prev != node) return {-999};  // broken ring
    node = node->next;
  } while (node != list.head);
  return ids;
}

// A value node of radius kind that reports its erasure as the radius node does.
class ReportingVNode : public ZRV2_v_node {
 public:
  ReportingVNode(ZRV2_node_list* list, ZRV2_manager_globals* context_ = nullptr, void* application_ = nullptr)
      : ZRV2_v_node(list, nullptr), context(context_), application(application_) {}
  void erase() override {
    notify_erased();
    ZRV2_v_node::erase();
  }
  void notify_erased() override {
    if (context != nullptr) ZRV_erased_node(ZRV_R_NODE, this, application, context);
  }
  void collect_partition_nodes(ZRV2_partition_collector*) override {}
  int measure_value(double* out) override {
    *out = measured;
    return 1;
  }
  int compare(ZRV2_node* other) override {
    const double k = static_cast<ReportingVNode*>(other)->measured;
    return measured < k ? 1 : (measured > k ? -1 : 0);
  }

  ZRV2_manager_globals* context;
  void* application;
  double measured = 0.0;
};

}  // namespace nodes_test
