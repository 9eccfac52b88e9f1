/*
 * Counts references inside the objects themselves and keeps growable arrays of such handles.
 * Handle construction and assignment raise the count and release lowers it, deleting the object at
 * zero, so counted objects must come from new. The arrays move handles only by assignment, which
 * keeps the counts right, and they keep the slots beyond their count null.
 */
#include "foundation/containers/handle.h"

#include <new>

R8K_handle R8K_MMgt_Base::this_handle() { return R8K_handle(this); }

void R8K_MMgt_Base::delete_self() { delete this; }

R8K_handle::R8K_handle(R8K_MMgt_Base* object) : object_(object != nullptr ? object : r8k_null_handle()) {
  if (!is_null()) ++object_->count_;
}

R8K_handle::R8K_handle(const R8K_handle& other) : object_(other.object_) {
  if (!is_null()) ++object_->count_;
}

void R8K_handle::release() {
  if (is_null()) return;
  R8K_MMgt_Base* object = object_;
  // The handle lets go before the count drops, so a destructor that reaches back to this handle
  // finds it null and can't release twice.
  object_ = r8k_null_handle();
  if (--object->count_ == 0) object->delete_self();
}

void R8K_handle::assign(R8K_MMgt_Base* object) {
  if (object == nullptr) object = r8k_null_handle();
  // Count the new object before letting go of the old one, so that assigning a handle the object
  // it already holds never deletes it.
  if (object != r8k_null_handle()) ++object->count_;
  release();
  object_ = object;
}

void R8K_handle::assign(const R8K_handle& other) {
  if (&other == this) return;
  // The raw pointer is read before anything is released, so it stays usable even if letting go of
  // the old object destroys the other handle.
  assign(other.object_ == r8k_null_handle() ? nullptr : other.object_);
}

void R8K_handle::nullify() { release(); }

// The added count belongs to no handle: with one handle and one such call the count is 2, and
// releasing the handle leaves the object alive at 1.
R8K_MMgt_Base* R8K_handle::new_reference() {
  if (is_null()) return nullptr;
  ++object_->count_;
  return object_;
}

namespace {

R8K_handle* allocate_handles(long long n) {
  if (n <= 0) return nullptr;
  // Sizes arrive as long long so that a doubled capacity is checked here before it is narrowed to
  // int.
  if (n > INT32_MAX) throw std::bad_alloc();
  return new R8K_handle[static_cast<std::size_t>(n)];
}

}  // namespace

R8K_handle_array::R8K_handle_array(int capacity) {
  if (capacity > 0) {
    slots_ = allocate_handles(capacity);
    capacity_ = capacity;
  }
}

R8K_handle_array::R8K_handle_array(const R8K_handle_array& other)
    : capacity_(other.capacity_), count_(other.count_), slots_(allocate_handles(other.capacity_)) {
  for (int i = 0; i < count_; ++i) slots_[i] = other.slots_[i];
}

R8K_handle_array::~R8K_handle_array() { delete[] slots_; }

void R8K_handle_array::assign(const R8K_handle_array& other) {
  if (&other == this) return;
  if (capacity_ < other.count_) {
    // Allocating before the delete leaves this array intact if the allocation throws.
    R8K_handle* block = allocate_handles(other.capacity_);
    delete[] slots_;
    slots_ = block;
    capacity_ = other.capacity_;
  } else {
    for (int i = other.count_; i < count_; ++i) slots_[i].nullify();
  }
  count_ = other.count_;
  for (int i = 0; i < count_; ++i) slots_[i] = other.slots_[i];
}

void R8K_handle_array::push_back(const R8K_handle& handle) {
  // Copy first: the handle may live in this array's own block, which reserve may replace.
  R8K_handle copy(handle);
  reserve(1);
  slots_[count_++] = copy;
}

void R8K_handle_array::reserve(int n) {
  const long long needed = static_cast<long long>(count_) + n;
  if (n <= 0 || capacity_ >= needed) return;
  // With 3 handles and room for 1 more, needed is 4 and the new block holds 8.
  const long long new_capacity = 2 * needed;
  R8K_handle* block = allocate_handles(new_capacity);
  for (int i = 0; i < count_; ++i) block[i] = slots_[i];
  delete[] slots_;
  slots_ = block;
  capacity_ = static_cast<int>(new_capacity);
}

void R8K_handle_array::set_at(int i, const R8K_handle& handle) {
  if (i < 0) return;
  R8K_handle copy(handle);
  if (i >= count_) {
    // With count 2 and i 5 this asks for 4 more slots; slots 2 to 4 are null already.
    reserve(i - count_ + 1);
    count_ = i + 1;
  }
  slots_[i] = copy;
}

void R8K_handle_array::resize(int n) {
  if (n < 0) return;
  if (n > count_) {
    reserve(n - count_);
  } else {
    for (int i = n; i < count_; ++i) slots_[i].nullify();
  }
  count_ = n;
}

R8K_handle R8K_handle_array::at(int i) const {
  if (i < 0 || i >= count_) return R8K_handle();
  return slots_[i];
}

void R8K_handle_array::remove_at(int i) {
  if (i < 0 || i >= count_) return;
  // Removing slot 0 of A, B, C gives B, C, C, and nullifying the last slot drops the duplicate.
  for (int k = i; k + 1 < count_; ++k) slots_[k] = slots_[k + 1];
  slots_[count_ - 1].nullify();
  --count_;
}

void R8K_handle_array::clear() {
  for (int i = 0; i < count_; ++i) slots_[i].nullify();
  count_ = 0;
}
