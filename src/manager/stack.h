#pragma once
// ZRV2_stack: the work stack of graph walks. 128 pointer slots live inside the object, so common
// walks never allocate; beyond them the storage doubles onto the heap. Entries fill the storage
// from its high end downwards: index 0 is the newest entry, index count - 1 the oldest. A plain
// record without virtual operations; build it once per owner and clear it rather than rebuild it.

#include <cstddef>
#include <cstdint>
#include <new>

template <class T>
class ZRV2_stack {
 public:
  static constexpr std::size_t inline_capacity = 128;

  ZRV2_stack() noexcept : storage_(slots_), top_(slots_ + inline_capacity) {}
  ~ZRV2_stack() { free_heap(); }

  ZRV2_stack(const ZRV2_stack&) = delete;
  ZRV2_stack& operator=(const ZRV2_stack&) = delete;

  std::size_t count() const { return count_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return count_ == 0; }
  // True while the entries are in the inline slots.
  bool is_inline() const { return storage_ == slots_; }

  // Pushes one pointer, doubling the storage first when it is full.
  void push(T* entry) {
    if (count_ == capacity_) [[unlikely]]
      grow_for_push();
    --top_;
    *top_ = entry;
    ++count_;
  }

  // Takes the newest entry; null (and nothing changes) on an empty stack.
  T* pop() {
    if (count_ == 0) return nullptr;
    T* entry = *top_;
    ++top_;
    --count_;
    return entry;
  }

  // Checked pop: false when empty; else stores the newest entry (when out is given) and pops it.
  bool pop(T** out) {
    if (count_ == 0) return false;
    T* entry = pop();
    if (out != nullptr) *out = entry;
    return true;
  }

  // Entry i, newest first; null when i is not below the count.
  T* at(std::size_t i) const { return i < count_ ? top_[i] : nullptr; }
  T* operator[](std::size_t i) const { return at(i); }

  // Checked read: false (out left alone) when i is negative or not below the count; else stores
  // entry i (when out is given) and returns true.
  bool at(std::int64_t i, T** out) const {
    if (i < 0 || static_cast<std::uint64_t>(i) >= count_) return false;
    if (out != nullptr) *out = top_[i];
    return true;
  }

  // Empties the stack, keeping whatever storage it has.
  void clear() {
    top_ = storage_ + capacity_;
    count_ = 0;
  }

  // Moves the entries, in order, to the high end of `block` (n slots, from new T*[n]), which the
  // stack then owns. False (the block stays the caller's) when n is not above the capacity.
  bool adopt(T** block, std::size_t n) {
    if (block == nullptr || n <= capacity_) return false;
    T** new_top = block + (n - count_);
    for (std::size_t i = 0; i < count_; ++i) new_top[i] = top_[i];
    free_heap();
    storage_ = block;
    capacity_ = n;
    top_ = new_top;
    return true;
  }

  // Hands an empty stack's heap block (and its slot count) to the caller and goes back to the
  // inline slots; null when the stack is not empty or holds no heap block.
  T** release_block(std::size_t* n) {
    if (count_ != 0 || storage_ == slots_) return nullptr;
    T** const block = storage_;
    if (n != nullptr) *n = capacity_;
    storage_ = slots_;
    capacity_ = inline_capacity;
    top_ = slots_ + inline_capacity;
    return block;
  }

  // Moves the entries, in order, to the high end of a new block of n slots. Only growth is
  // meaningful: n not above the capacity does nothing. The old block is freed when it is a heap block.
  void grow(std::size_t n) {
    if (n <= capacity_) return;
    if (n > SIZE_MAX / sizeof(T*)) throw std::bad_alloc();
    adopt(new T*[n], n);
  }

 private:
  // The growth of a full stack, kept out of push so that push itself stays small enough to be
  // inlined at every walk that pushes.
  [[gnu::noinline, gnu::cold]] void grow_for_push() { grow(capacity_ * 2); }

  void free_heap() {
    if (storage_ != slots_) delete[] storage_;
  }

  T* slots_[inline_capacity];               // inline storage
  T** storage_;                             // slots_ until the first growth, then a heap block
  T** top_;                                 // newest entry; one past the end of storage_ when empty
  std::size_t count_ = 0;                   // number of entries
  std::size_t capacity_ = inline_capacity;  // size of storage_ in pointers
};
