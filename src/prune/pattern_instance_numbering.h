#pragma once
// Two small services of the pattern rules. The instance numbering gives every connected set of
// instances of one linear or circular pattern a number (instances join through identity links and
// through the PATTERN constraints of the pattern itself or of a pattern perpendicular to it), so a
// rule can ask whether two geometries belong to one set. The order-word save lends out the order
// words of a dimension system's geometry while a pass that keeps data in them is suspended.

#include <cstdint>

#include "auto/dof_cache.h"

class ZRV2_g_node;
class ZRV2_idimension_system;

// Built complete by its constructor; lives on the stack of one rule run.
class zrv2_pattern_instance_numbering {
 public:
  explicit zrv2_pattern_instance_numbering(ZRV2_g_node* pattern);
  ~zrv2_pattern_instance_numbering() = default;  // the map frees its entries
  zrv2_pattern_instance_numbering(const zrv2_pattern_instance_numbering&) = delete;
  zrv2_pattern_instance_numbering& operator=(const zrv2_pattern_instance_numbering&) = delete;

  // The set number of the geometry's identity class; -1 when no set reached it (or it has no
  // positive identity class).
  std::int32_t number_of(const ZRV2_g_node* geometry) const;
  // How many sets were numbered.
  std::int32_t set_count() const { return next_number; }

  ZRV2_g_node* pattern_node = nullptr;  // the pattern hub being numbered; not owned
  ZRV2_int_hash numbers;                // identity class -> set number
  std::int32_t next_number = 0;         // the number the next set gets
};

// Records and zeroes every order word of the system's geometry (set members one level deep) when
// the context's order-word switch is on, and clears the switch; its end sets the switch again and
// writes every saved word back. Nothing at all when the switch was off.
class zrv2_order_word_save {
 public:
  explicit zrv2_order_word_save(ZRV2_idimension_system* system);
  ~zrv2_order_word_save();
  zrv2_order_word_save(const zrv2_order_word_save&) = delete;
  zrv2_order_word_save& operator=(const zrv2_order_word_save&) = delete;

  struct entry {
    ZRV2_g_node* node;
    std::int32_t order_word;
  };

  std::int32_t active = 0;     // the switch as found (0 or 1)
  std::int32_t count = 0;      // saved entries
  entry* entries = nullptr;    // owned; null when none
  int* switch_word = nullptr;  // the context's order-word switch; not owned
};
