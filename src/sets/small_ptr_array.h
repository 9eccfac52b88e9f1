#pragma once
// Fixed-size pointer array for small per-node tables whose length is set once and changed rarely.
// Up to 10 pointers live inside the object; beyond 10 a heap block of exactly the size is used.
// Shrinking only lowers the size (the storage and the elements past it stay), so a heap block may
// remain with a size of 10 or less. Owns its heap block, never what the pointers point to.

#include <cstdint>

template <class T>
struct zrv2_small_ptr_array {
  static constexpr int inline_slots = 10;

  zrv2_small_ptr_array() = default;
  zrv2_small_ptr_array(const zrv2_small_ptr_array& other);
  // Element-wise copy only between arrays of one positive size (see zrv2_small_ptr_array_assign).
  zrv2_small_ptr_array& operator=(const zrv2_small_ptr_array& other);
  ~zrv2_small_ptr_array();

  bool uses_inline_storage() const { return data == slots; }

  T* slots[inline_slots] = {};  // storage while the size is at most 10
  T** data = nullptr;           // the in-object slots, a heap block, or null
  std::int32_t size = 0;        // elements in use
};

// Size n, zero-filled: null data for n <= 0, the in-object slots for n <= 10, else a heap block.
// A heap block the array already held is freed first.
template <class T>
void zrv2_small_ptr_array_init(zrv2_small_ptr_array<T>& a, int n);
// Size and elements of `other`; the in-object slots for sizes up to 10 (0 included).
template <class T>
void zrv2_small_ptr_array_copy(zrv2_small_ptr_array<T>& a, const zrv2_small_ptr_array<T>& other);
// Copies the elements only when both sizes are equal and positive; the size never changes.
template <class T>
void zrv2_small_ptr_array_assign(zrv2_small_ptr_array<T>& a, const zrv2_small_ptr_array<T>& other);
// Address of element i; no bounds check (callers keep 0 <= i < size).
template <class T>
T** zrv2_small_ptr_array_at(zrv2_small_ptr_array<T>& a, int i) {
  return a.data + i;
}
template <class T>
int zrv2_small_ptr_array_size(const zrv2_small_ptr_array<T>& a) {
  return a.size;
}
// Stores `value` in every element; answers the number written.
template <class T>
int zrv2_small_ptr_array_fill(zrv2_small_ptr_array<T>& a, T* value);
// Zeroes every element (nothing for size 0 or less).
template <class T>
void zrv2_small_ptr_array_clear(zrv2_small_ptr_array<T>& a);
// Growth copies the kept elements into the new storage (in-object up to 10) and zeroes the rest;
// shrinking only lowers the size.
template <class T>
void zrv2_small_ptr_array_resize(zrv2_small_ptr_array<T>& a, int n);
// Frees a heap block; the data pointer becomes null and the size stays. Freeing twice is harmless.
template <class T>
void zrv2_small_ptr_array_free(zrv2_small_ptr_array<T>& a);

// ---- definitions ----

template <class T>
zrv2_small_ptr_array<T>::zrv2_small_ptr_array(const zrv2_small_ptr_array& other) {
  zrv2_small_ptr_array_copy(*this, other);
}

template <class T>
zrv2_small_ptr_array<T>& zrv2_small_ptr_array<T>::operator=(const zrv2_small_ptr_array& other) {
  if (&other != this) zrv2_small_ptr_array_assign(*this, other);
  return *this;
}

template <class T>
zrv2_small_ptr_array<T>::~zrv2_small_ptr_array() {
  zrv2_small_ptr_array_free(*this);
}

template <class T>
void zrv2_small_ptr_array_free(zrv2_small_ptr_array<T>& a) {
  if (a.data != nullptr && a.data != a.slots) delete[] a.data;
  a.data = nullptr;
}

template <class T>
void zrv2_small_ptr_array_init(zrv2_small_ptr_array<T>& a, int n) {
  zrv2_small_ptr_array_free(a);
  a.size = n;
  if (n <= 0) return;
  a.data = n <= zrv2_small_ptr_array<T>::inline_slots ? a.slots : new T*[n];
  for (int i = 0; i < n; ++i) a.data[i] = nullptr;
}

template <class T>
void zrv2_small_ptr_array_copy(zrv2_small_ptr_array<T>& a, const zrv2_small_ptr_array<T>& other) {
  if (&a == &other) return;
  const int n = other.size;
  T** const storage = n <= zrv2_small_ptr_array<T>::inline_slots ? a.slots : new T*[n];
  zrv2_small_ptr_array_free(a);
  a.data = storage;
  a.size = n;
  for (int i = 0; i < n; ++i) a.data[i] = other.data[i];
}

template <class T>
void zrv2_small_ptr_array_assign(zrv2_small_ptr_array<T>& a, const zrv2_small_ptr_array<T>& other) {
  if (a.size != other.size || a.size <= 0 || &a == &other) return;
  for (int i = 0; i < a.size; ++i) a.data[i] = other.data[i];
}

template <class T>
int zrv2_small_ptr_array_fill(zrv2_small_ptr_array<T>& a, T* value) {
  int written = 0;
  for (; written < a.size; ++written) a.data[written] = value;
  return written;
}

template <class T>
void zrv2_small_ptr_array_clear(zrv2_small_ptr_array<T>& a) {
  for (int i = 0; i < a.size; ++i) a.data[i] = nullptr;
}

template <class T>
void zrv2_small_ptr_array_resize(zrv2_small_ptr_array<T>& a, int n) {
  if (n > a.size) {
    const int old_size = a.size > 0 ? a.size : 0;
    T** const target = n <= zrv2_small_ptr_array<T>::inline_slots ? a.slots : new T*[n];
    if (target != a.data)
      for (int i = 0; i < old_size; ++i) target[i] = a.data[i];
    for (int i = old_size; i < n; ++i) target[i] = nullptr;
    if (a.data != a.slots && a.data != nullptr && a.data != target) delete[] a.data;
    a.data = target;
  }
  a.size = n;
}
