#include "graph/split_conic_cut.h"

#include "nodes/geometry_node.h"

bool zrv2_split_cut_at_a_conic(ZRV2_g_node* cut) {
  if (cut == nullptr) return false;
  if (cut->kind() == kGKindConic) return true;
  if (cut->kind() != kGKindSet && cut->kind() != kGKindScalableSet && cut->kind() != kGKindUniScalableSet) return false;
  ZRV2_node_list* const members = cut->member_list();
  if (members == nullptr || members->head == nullptr) return false;
  // Members of a set are never sets themselves: one level, one pass round the ring.
  ZRV2_node* m = members->head;
  do {
    ZRV2_g_node* const g = m->as_g_node();
    if (g != nullptr && g->kind() == kGKindConic) return true;
    m = m->next;
  } while (m != nullptr && m != members->head);
  return false;
}
