#pragma once
// A heap sort that pops exactly as ZRV2_heap does, on a plain array: for sorts that fill a heap
// once and empty it, where the heap's level ring, its per-entry positions and the indirect call per
// comparison cost more than the comparisons themselves.

#include <utility>

// The pops of a ZRV2_heap filled with entries[0, n) in that order, handed to `take` one by one, on a
// plain array: the same 1-based positions, the same sift steps and the same comparisons in the same
// order, so the same pops for any comparison, without the heap's level ring, its per-entry
// position upkeep or the indirect call per comparison. `before(a, b)` is the heap's comparison.
template <class Entry, class Before, class Take>
void zrv2_heap_pop_order(Entry* entries, int n, Entry** slots, Before&& before, Take&& take) {
  if (n == 2) {
    // The heap's one comparison for two entries: the second is sifted up past the first unless it
    // goes before it; the root is taken first and the other after it.
    if (before(&entries[1], &entries[0])) {
      take(&entries[0]);
      take(&entries[1]);
    } else {
      take(&entries[1]);
      take(&entries[0]);
    }
    return;
  }
  // slots[1..n]; slots[0] unused.
  int count = 0;
  for (int e = 0; e < n; ++e) {
    int index = ++count;
    slots[index] = &entries[e];
    while (index > 1) {  // sift up
      const int parent = index / 2;
      if (before(slots[index], slots[parent])) break;
      std::swap(slots[index], slots[parent]);
      index = parent;
    }
  }
  while (count > 0) {
    Entry* const root = slots[1];
    slots[1] = slots[count];
    slots[count] = nullptr;
    --count;
    int index = 1;
    for (;;) {  // sift down
      const int left = 2 * index;
      if (left > count) break;
      int child = left;
      if (left + 1 <= count && before(slots[left], slots[left + 1])) child = left + 1;
      if (before(slots[child], slots[index])) break;
      std::swap(slots[child], slots[index]);
      index = child;
    }
    take(root);
  }
}
