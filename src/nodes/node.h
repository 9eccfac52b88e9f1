#pragma once
// A node of the constraint graph, as far as the visit marks need it: the 32-bit mark word into
// which the bits of live visit marks are or-ed.

#include <cstdint>

// PROVISIONAL: only the mark word; the node model (list links, order word, statuses, virtual
// move and erase operations) replaces this class.
class ZRV2_node {
 public:
  std::uint32_t mark_word = 0;  // or of the bits of the visit marks that reached this node
};
