#pragma once
// Heap accounting for the benchmark programs: replaces the global allocator so that a program can
// read the heap it holds (heap_now), its peak since it was last reset (heap_peak) and the number of
// allocations made (heap_allocations). Include it in exactly one file of a program: it defines the
// replacement operators new and delete.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

// ---- Heap accounting: every ordinary allocation carries its size in a header ----

namespace {

std::atomic<long long> heap_now{0};
std::atomic<long long> heap_peak{0};
std::atomic<long long> heap_allocations{0};

constexpr std::size_t kHeader = 16;  // keeps the payload aligned for every ordinary type

void* counted_alloc(std::size_t size) {
  // No object is larger than the largest difference of pointers: such a size (and one the header
  // would wrap around) is refused, as the plain allocator refuses it.
  if (size > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - kHeader) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  heap_allocations.fetch_add(1, std::memory_order_relaxed);
  const long long now =
      heap_now.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
  long long peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(raw) + kHeader;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  void* raw = static_cast<char*>(p) - kHeader;
  heap_now.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(raw)), std::memory_order_relaxed);
  std::free(raw);
}

void* counted_new(std::size_t size) {
  void* p = counted_alloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
