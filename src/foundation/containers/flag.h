#pragma once
// Visit marks. A ZRV2_flag owns one bit of a 32-bit pool word (the context's mark-bit pool) from
// construction until release; a pass ors that bit into the mark word of each node it reaches, tests
// it to avoid a second visit, clears it from its nodes and then gives the bit back. Nested passes
// hold different bits. The pool word itself records which bits are in use.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_flag {
 public:
  // Takes the lowest clear bit of the pool word and sets it there. With all 32 bits taken the
  // flag gets bit 0 (it marks nothing) and the exhaustion is written to the warning stream.
  explicit ZRV2_flag(std::uint32_t* pool) : pool_(pool) { acquire(); }
  // Ends the flag without releasing its bit (the scoped variants release).
  virtual ~ZRV2_flag() = default;
  // Called for every node that a pass marks with this flag; nothing for the base.
  virtual void note_marked(ZRV2_node* node);

  ZRV2_flag(const ZRV2_flag&) = delete;
  ZRV2_flag& operator=(const ZRV2_flag&) = delete;

  // Takes a new lowest clear bit of the same pool (the previous one must have been released).
  void acquire() {
    if (pool_ == nullptr) {
      bit_ = 0;
      return;
    }
    const std::uint32_t clear = ~*pool_;
    bit_ = clear & (0u - clear);  // the lowest clear bit; 0 when all 32 are taken
    if (bit_ == 0) {
      warn_exhausted();
      return;
    }
    *pool_ |= bit_;
  }
  // Clears the bit from the pool word and sets the flag's bit to 0; returns the complement of
  // the released bit (all ones for a flag holding no bit).
  std::uint32_t release() {
    const std::uint32_t mask = ~bit_;
    if (pool_ != nullptr) *pool_ &= mask;
    bit_ = 0;
    return mask;
  }
  // Pool word AND bit: non-zero while the bit is taken in the pool.
  std::uint32_t holds_bit() const { return pool_ != nullptr ? (*pool_ & bit_) : 0u; }

  std::uint32_t bit() const { return bit_; }
  std::uint32_t* pool() const { return pool_; }

  // Ors the bit into the node's mark word, then note_marked(node). Nothing for a null node.
  void mark(ZRV2_node* node) {
    if (node == nullptr) return;
    node->mark_word |= bit_;
    note_marked(node);
  }
  // Node mark word AND bit is non-zero; false for a null node and for a flag holding no bit.
  bool is_marked(const ZRV2_node* node) const { return node != nullptr && (node->mark_word & bit_) != 0; }
  // Clears the bit from the node's mark word.
  void clear_mark(ZRV2_node* node) const {
    if (node != nullptr) node->mark_word &= ~bit_;
  }

 protected:
  // Says on the warning stream that a new mark found no clear bit.
  static void warn_exhausted();

  std::uint32_t bit_ = 0;          // exactly one bit while held, 0 once released or when none was free
  std::uint32_t* pool_ = nullptr;  // the pool word the bit was taken from; not owned
};

// True when every bit of the mask is set in the word.
bool zrv2_mask_all_set(std::uint32_t mask, std::uint32_t word);
// Store 1 / 0 into the word (the context's switch word that follows the pool word).
void zrv2_switch_on(int* word);
void zrv2_switch_off(int* word);
// Stores 0 into both words.
void zrv2_clear_two_words(int* first, int* second);
// The word's value (0 for a null word).
int zrv2_read_word(const int* word);
