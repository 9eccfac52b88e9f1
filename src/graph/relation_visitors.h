#pragma once
// Search visitors over one relation: the bonds that leave the region of one relation, and the search
// for a perpendicularity between two lines through PARALLEL and PERPENDICULAR chains.

#include <cstdint>

#include "graph/all_connected_data.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// Spreads through the constraints that carry relation bit `relation_index` and pushes, on the
// caller's stack, the active links of the other constraints it meets (not crossing them).
class ZRV2_collect_bonds_on_set : public ZRV2_all_connected_data {
 public:
  ZRV2_collect_bonds_on_set(ZRV2_stack<ZRV2_h_node>* result_, int relation_index_, std::uint32_t* pool)
      : ZRV2_all_connected_data(pool), result(result_), relation_index(relation_index_) {}

  int follow_end_link(ZRV2_h_node* link) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }

  ZRV2_stack<ZRV2_h_node>* result;  // not owned
  int relation_index;
};

// Looks for the target through PARALLEL and PERPENDICULAR constraints (and renormalised partners of
// PERPENDICULARs); set members other than the target's direction class are not expanded.
class ZRV2_find_perpendicular_data : public ZRV2_all_connected_data {
 public:
  // The pool comes from the target's kit context.
  explicit ZRV2_find_perpendicular_data(ZRV2_g_node* target_);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }

  ZRV2_g_node* target;  // not owned
  int found = 0;
};
