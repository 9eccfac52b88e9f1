/*
 * Sorts arrays in place with one quicksort template, and chains of cells with a bottom-up merge
 * sort that only rewrites links. The array functions pick an element width and a comparison and
 * pass them to the shared kernel; the unique and merge variants then pack the survivors at the
 * front in a second pass that relies on the sorted order. The chain sort needs no extra memory
 * beyond a few local pointers, and its two-way variant repairs the backward links afterwards.
 */
#include "wrapper/tool/tool_sort.h"

#include <cstring>

namespace {

// Compares instead of subtracting, because a difference such as 2000000000 - (-2000000000) does
// not fit an int.
template <typename T>
int compare_ascending(const void* a, const void* b) {
  const T x = *static_cast<const T*>(a);
  const T y = *static_cast<const T*>(b);
  if (x < y) return -1;
  if (y < x) return 1;
  return 0;
}

template <typename T>
int compare_descending(const void* a, const void* b) {
  const T x = *static_cast<const T*>(a);
  const T y = *static_cast<const T*>(b);
  if (x > y) return -1;
  if (x < y) return 1;
  return 0;
}

// Copies raw bytes, so one kernel serves every plain element type of the same width. Indices count
// elements, not bytes.
template <std::size_t Width>
void swap_elements(unsigned char* base, int i, int j) {
  unsigned char scratch[Width];
  std::memcpy(scratch, base + i * Width, Width);
  std::memcpy(base + i * Width, base + j * Width, Width);
  std::memcpy(base + j * Width, scratch, Width);
}

// The two parts left of and right of the pivot are sorted independently, so the order in which
// they are taken does not change the result: the smaller part is sorted by recursion and the larger
// one by the loop, which keeps the recursion depth below log2 of the element count whatever the
// input (recursing always into the left part could go as deep as the array is long).
template <std::size_t Width>
void quicksort(void* array, int first, int last, tool_element_compare_f compare) {
  if (array == nullptr || compare == nullptr) return;
  auto* const base = static_cast<unsigned char*>(array);
  while (first < last) {
    // Parks the middle element at the front as pivot; on sorted input this splits the range
    // evenly. Halving the difference avoids the overflow that first + last could cause.
    swap_elements<Width>(base, first, first + (last - first) / 2);
    // During the scan, first+1..boundary holds elements below the pivot and boundary+1..i-1 the
    // others. For 5 1 4 2 3 the pivot 4 goes to the front (4 1 5 2 3), the scan gives 4 1 2 3 5
    // with boundary 3, and the last swap gives 3 1 2 4 5.
    int boundary = first;
    for (int i = first + 1; i <= last; ++i) {
      if (compare(base + i * Width, base + first * Width) < 0) swap_elements<Width>(base, ++boundary, i);
    }
    // The element at the boundary is below the pivot or is the pivot itself, so it may go to the
    // front. The pivot is now in its final place and both remaining parts leave it out, which
    // makes every round shrink the range.
    swap_elements<Width>(base, first, boundary);
    if (boundary - first < last - boundary) {
      quicksort<Width>(array, first, boundary - 1, compare);
      first = boundary + 1;
    } else {
      quicksort<Width>(array, boundary + 1, last, compare);
      last = boundary - 1;
    }
  }
}

template <typename T, std::size_t Width = sizeof(T)>
void sort_array(T* array, const int* count, tool_element_compare_f compare) {
  if (array == nullptr || count == nullptr || *count < 2) return;
  quicksort<Width>(array, 0, *count - 1, compare);
}

// Without a result count the array is sorted but not packed. The same variable may serve as count
// and result count, because the packed number is stored only after the loop.
void sort_unique(int* array, const int* count, int* result_count, tool_element_compare_f compare) {
  if (count == nullptr) return;
  if (array != nullptr && *count >= 2) quicksort<sizeof(int)>(array, 0, *count - 1, compare);
  if (result_count == nullptr || array == nullptr) return;
  *result_count = *count;
  if (*count <= 0) return;
  int kept = 1;
  for (int i = 1; i < *count; ++i) {
    // Equal values are neighbours after the sort. Writes land at or before index i, so array[i -
    // 1] still holds its sorted value here. For 3 1 3 2 the sort gives 1 2 3 3 and three values
    // are kept; slots past the kept ones hold leftovers.
    if (array[i] != array[i - 1]) array[kept++] = array[i];
  }
  *result_count = kept;
}

template <typename T>
void merge_near(T* array, const int* count, const T* tolerance, int* result_count) {
  if (array == nullptr || count == nullptr || tolerance == nullptr || result_count == nullptr) return;
  *result_count = *count;
  if (*count <= 0) return;
  if (*count >= 2) quicksort<sizeof(T)>(array, 0, *count - 1, compare_ascending<T>);
  int kept = 1;
  T previous = array[0];
  for (int i = 1; i < *count; ++i) {
    const T value = array[i];
    // The distance is measured from the previous sorted value, even one that was dropped, so close
    // values chain together. With tolerance 0.5, the values 1.0 1.4 1.8 3.0 leave 1.0 and 3.0: 1.8
    // goes because it is near 1.4, though it is 0.8 away from 1.0.
    if (value > previous + *tolerance) array[kept++] = value;
    previous = value;
  }
  *result_count = kept;
}

// Answers a reference, so callers both read and rewrite the link through it.
void*& link_of(void* cell, int index) { return static_cast<void**>(cell)[index]; }

// A run being built: first and last cell.
struct chain {
  void* head = nullptr;
  void* tail = nullptr;
};

// Overwrites the link of the added cell, so the caller must have fetched the next cell already. In
// return the chain is null-terminated after each call.
void append(chain& c, void* cell, int next_index) {
  link_of(cell, next_index) = nullptr;
  if (c.tail == nullptr) {
    c.head = cell;
  } else {
    link_of(c.tail, next_index) = cell;
  }
  c.tail = cell;
}

}  // namespace

int tool_compare_int_ascending(const void* a, const void* b) { return compare_ascending<int>(a, b); }
int tool_compare_int_descending(const void* a, const void* b) { return compare_descending<int>(a, b); }
int tool_compare_float_ascending(const void* a, const void* b) { return compare_ascending<float>(a, b); }
int tool_compare_float_descending(const void* a, const void* b) { return compare_descending<float>(a, b); }
int tool_compare_double_ascending(const void* a, const void* b) { return compare_ascending<double>(a, b); }
int tool_compare_double_descending(const void* a, const void* b) { return compare_descending<double>(a, b); }

void tool_quicksort_int(void* array, int first, int last, tool_element_compare_f compare) {
  quicksort<4>(array, first, last, compare);
}
void tool_quicksort_float(void* array, int first, int last, tool_element_compare_f compare) {
  quicksort<4>(array, first, last, compare);
}
void tool_quicksort_double(void* array, int first, int last, tool_element_compare_f compare) {
  quicksort<8>(array, first, last, compare);
}

void tool_sort_int_ascending(int* array, const int* count) { sort_array(array, count, tool_compare_int_ascending); }
void tool_sort_int_descending(int* array, const int* count) { sort_array(array, count, tool_compare_int_descending); }
void tool_sort_float_ascending(float* array, const int* count) {
  sort_array(array, count, tool_compare_float_ascending);
}
void tool_sort_float_descending(float* array, const int* count) {
  sort_array(array, count, tool_compare_float_descending);
}
void tool_sort_double_ascending(double* array, const int* count) {
  sort_array(array, count, tool_compare_double_ascending);
}
void tool_sort_double_descending(double* array, const int* count) {
  sort_array(array, count, tool_compare_double_descending);
}

void tool_sort_unique_int_ascending(int* array, const int* count, int* result_count) {
  sort_unique(array, count, result_count, tool_compare_int_ascending);
}
void tool_sort_unique_int_descending(int* array, const int* count, int* result_count) {
  sort_unique(array, count, result_count, tool_compare_int_descending);
}

void tool_merge_float(float* array, const int* count, const float* tolerance, int* result_count) {
  merge_near(array, count, tolerance, result_count);
}
void tool_merge_double(double* array, const int* count, const double* tolerance, int* result_count) {
  merge_near(array, count, tolerance, result_count);
}

void* tool_list_merge_sort(void* first, int next_index, tool_cell_compare_f compare, void* user, int* count) {
  // Set first, so that the early return for an empty chain reports zero cells.
  if (count != nullptr) *count = 0;
  if (first == nullptr || next_index < 0) return first;
  if (compare == nullptr) {
    // Nothing to order by: the chain stays as it is.
    if (count != nullptr) {
      for (void* cell = first; cell != nullptr; cell = link_of(cell, next_index)) ++*count;
    }
    return first;
  }
  // Deal the cells alternately onto two runs, each new cell at the front of its run.
  chain runs[2];
  int cells = 0;
  for (void* cell = first; cell != nullptr; ++cells) {
    void* const next = link_of(cell, next_index);
    // Cells A B C D E become the runs E C A and D B. The first run is never shorter than the
    // second, by one cell at most.
    chain& run = runs[cells % 2];
    // Pushing at the front reverses each run, so equal cells do not keep their input order: four
    // equal cells A B C D come out as C D A B.
    link_of(cell, next_index) = run.head;
    if (run.tail == nullptr) run.tail = cell;
    run.head = cell;
    cell = next;
  }
  // Merge runs of length 1, 2, 4, ... pairwise, dealing the merged runs onto two outputs in turn.
  for (long length = 1; runs[1].head != nullptr; length *= 2) {
    chain outputs[2];
    void* a = runs[0].head;
    void* b = runs[1].head;
    for (int which = 0; a != nullptr || b != nullptr; which ^= 1) {
      // Nothing in the links marks where a stretch ends, so these counters keep a merge from
      // running into the next stretch.
      long left_a = length;
      long left_b = length;
      while ((a != nullptr && left_a > 0) || (b != nullptr && left_b > 0)) {
        // The comparison is called only when both stretches still have a cell. Otherwise the side
        // that has one left supplies it.
        const bool take_b = a == nullptr || left_a == 0 || (b != nullptr && left_b > 0 && compare(a, b, user) > 0);
        void*& from = take_b ? b : a;
        void* const cell = from;
        // Advances a or b through the reference. This must come before append, which clears the
        // link being read.
        from = link_of(cell, next_index);
        --(take_b ? left_b : left_a);
        append(outputs[which], cell, next_index);
      }
    }
    runs[0] = outputs[0];
    runs[1] = outputs[1];
  }
  if (runs[0].tail != nullptr) link_of(runs[0].tail, next_index) = nullptr;
  if (count != nullptr) *count = cells;
  return runs[0].head;
}

void* tool_list_merge_sort_double(void* first, int next_index, int previous_index, tool_cell_compare_f compare,
                                  void* user, int* count) {
  // The merge follows and rewrites only the next links, so the previous links are out of date
  // until the loop below has run. A negative previous_index leaves them untouched.
  void* const head = tool_list_merge_sort(first, next_index, compare, user, count);
  if (previous_index < 0) return head;
  void* previous = nullptr;
  for (void* cell = head; cell != nullptr; cell = link_of(cell, next_index)) {
    link_of(cell, previous_index) = previous;
    previous = cell;
  }
  return head;
}
