#pragma once
// A dynamic cast whose answer is remembered per dynamic type. The walks ask the same cast of
// nearly every node or list they visit (is this link an end link, is this list a value list), and a
// dynamic cast searches the type records with string compares every time, some hundred
// instructions. For each target class a few slots, one per hash of the type record's address, hold
// that address with bit 0 set when the cast succeeds and lands where the static cast lands; a slot
// that holds another type answers nothing and is overwritten. Types of one program never change, so
// a stale or racing slot can only miss, never mislead; a cast that would move the pointer otherwise
// than the static cast (or a cross cast) is not remembered and always searches.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace zrv2_memo {

inline constexpr int kCastSlots = 16;
static_assert(alignof(std::type_info) >= 2, "bit 0 of a type record's address holds the answer");

// The slots of one target class.
template <class To>
struct cast_slots {
  static inline std::atomic<std::uintptr_t> slots[kCastSlots] = {};
};

}  // namespace zrv2_memo

// dynamic_cast<To*>(p) (const kept), answered from the slots when p's dynamic type was met before.
template <class To, class From>
auto zrv2_memo_cast(From* p) -> std::conditional_t<std::is_const_v<From>, const To*, To*> {
  using Result = std::conditional_t<std::is_const_v<From>, const To*, To*>;
  if constexpr (!std::is_base_of_v<std::remove_const_t<From>, To>) {
    return dynamic_cast<Result>(p);
  } else {
    if (p == nullptr) return nullptr;
    const auto type = reinterpret_cast<std::uintptr_t>(&typeid(*p));
    std::atomic<std::uintptr_t>& slot =
        zrv2_memo::cast_slots<To>::slots[(type >> 4) % static_cast<std::uintptr_t>(zrv2_memo::kCastSlots)];
    const std::uintptr_t known = slot.load(std::memory_order_relaxed);
    if ((known & ~std::uintptr_t{1}) == type) return (known & 1u) != 0 ? static_cast<Result>(p) : nullptr;
    Result const cast = dynamic_cast<Result>(p);
    if (cast == nullptr) slot.store(type, std::memory_order_relaxed);
    else if (cast == static_cast<Result>(p)) slot.store(type | 1u, std::memory_order_relaxed);
    return cast;
  }
}
