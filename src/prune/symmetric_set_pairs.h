#pragma once
// Point symmetries between two rigid sets about one axis. Two point pairs and the symmetry of the
// lines through them fix how the whole of one set mirrors the other, so every further point
// symmetry between the same two sets that agrees with that frame is implied. The tail entry
// (zrv2_prune_axis_symmetric_sets) is declared with the rule library.

#include <cstddef>
#include <vector>

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_star_node;

// The point symmetries (stars) between one pair of rigid sets, with the pairs chosen to span the
// mirror frame. Created for one group of stars with one axis class and deleted at its end.
struct ZRV2_set_pair_record {
  ZRV2_g_node* first_set = nullptr;    // S1: the set of the first star's first point
  ZRV2_g_node* second_set = nullptr;   // S2: the set of the first star's second point
  std::vector<ZRV2_star_node*> stars;  // in group order
  ZRV2_g_node* p1 = nullptr;           // first chosen pair: p1 in S1, q1 in S2
  ZRV2_g_node* q1 = nullptr;
  ZRV2_g_node* p2 = nullptr;  // second chosen pair, null until recorded
  ZRV2_g_node* q2 = nullptr;
  ZRV2_star_node* chosen_star = nullptr;  // the star of the first pair
  ZRV2_star_node* line_star = nullptr;    // the star of the symmetry between the two chord lines
  bool visiting = false;                  // on the current path of a propagation walk
  bool links_followed = false;            // its identity links were followed in the current walk
};

// The rule over one group of stars whose axes share a class, in list order; `internal` takes the
// chord lines and line symmetries it makes.
void zrv2_prune_set_pair_symmetry_group(std::vector<ZRV2_star_node*>& group, ZRV2_d_node_list* internal);
// Chooses the two spanning pairs of the record and releases the point symmetries they imply.
void zrv2_resolve_set_pair_record(ZRV2_set_pair_record& record, ZRV2_d_node_list* internal);
// Follows identity links from the record's sets to the sets of other records; (p, q) is the pair
// by which the record was reached (both null at the start). The walk keeps its path on the heap and
// follows each record's links once.
void zrv2_propagate_set_pair_records(ZRV2_set_pair_record& record, std::vector<ZRV2_set_pair_record*>& records,
                                     ZRV2_g_node* p, ZRV2_g_node* q);
// 1 when (p, q) mirrors like the record's two chosen pairs (p in the record's first set); 0 without
// both a chosen star and a line star; 1 when p or q is missing.
int zrv2_set_pair_third_point_consistent(const ZRV2_set_pair_record& record, ZRV2_g_node* p, ZRV2_g_node* q);
