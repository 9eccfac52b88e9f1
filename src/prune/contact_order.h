#pragma once
// The hand-over order of mirrored contacts: which of two contacts goes first to the mirror pruning
// (the one handed over first is the one that is kept).

#include <cstdint>

class ZRV2_d_node;

// What the order reads of one contact besides the constraint itself.
struct zrv2_contact_rank {
  ZRV2_d_node* contact = nullptr;  // not owned
  double level = 0.0;              // distance rank from the dimensioned geometry; 0 for none
  double value_state = 0.0;        // zrv2_contact_value_state
  std::int32_t patt2d_count = 0;   // zrv2_contact_patt2d_count
};

// 1 when b goes before a, else 0.
int zrv2_contact_rank_order(const zrv2_contact_rank& a, const zrv2_contact_rank& b);
