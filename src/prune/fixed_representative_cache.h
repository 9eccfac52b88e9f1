#pragma once
// For a geometry node, the first fixed geometry of an ordinary kind found by a depth-first search
// along the constraints that carry one relation bit, remembered for every node the search passed, so
// that each relation class is searched once per rule run. Lives for one run of its rule.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/containers/flat_index.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/containers/ptr_array.h"

class ZRV2_g_node;
class ZRV2_h_node;

class zrv2_fixed_representative_cache {
 public:
  // `relation_bit` is an index 0-31 into a constraint's relation bits; others follow nothing.
  explicit zrv2_fixed_representative_cache(std::int32_t relation_bit);
  ~zrv2_fixed_representative_cache() = default;
  zrv2_fixed_representative_cache(const zrv2_fixed_representative_cache&) = delete;
  zrv2_fixed_representative_cache& operator=(const zrv2_fixed_representative_cache&) = delete;

  // The representative of the node's relation class; null when the class has no fixed ordinary
  // member (or for a null node).
  ZRV2_g_node* find(ZRV2_g_node* node);
  // The search that find runs on a miss: answers every node it passes.
  void fill(ZRV2_g_node* node);
  // Fills run so far (each a real search).
  std::int32_t fill_count() const { return fills_; }

  // A fixed geometry of an ordinary kind.
  static bool qualifies(ZRV2_g_node* g);

 private:
  std::int32_t relation_bit_;
  ZRV2_ptr_array representatives_;   // distinct answers; entry 0 is null (no representative)
  ZRV2_flat_index<int, int> index_;  // node id -> position in representatives_
  std::int32_t fills_ = 0;

  // Scratch of the searches, kept between fills: the nodes visited, the open links of every node on
  // the current path one after the other, and one frame per node on the path (where its links start
  // and the next one to follow). The link and frame stacks of a small model's searches stay within
  // their inline slots; storage once grown serves the later fills.
  struct frame {
    std::size_t first = 0;
    std::size_t next = 0;
  };
  std::vector<ZRV2_g_node*> visited_;
  ZRV2_inline_vector<ZRV2_h_node*, 32> links_;
  ZRV2_inline_vector<frame, 16> frames_;
};
