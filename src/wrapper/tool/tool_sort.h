#pragma once
// Sorting utilities of the tool library: array sorts of 32-bit integers, floats and doubles (plain,
// descending, with removal of duplicates, with merging of near-equal values) and a merge sort for
// chains of cells whose links sit at any word of a cell. Counts are passed by address.

// Element comparisons (addresses of two elements). Ascending: -1 when a < b, 1 when b < a, else 0;
// descending the reverse. A comparison involving NaN answers 0.
int tool_compare_int_ascending(const void* a, const void* b);
int tool_compare_int_descending(const void* a, const void* b);
int tool_compare_float_ascending(const void* a, const void* b);
int tool_compare_float_descending(const void* a, const void* b);
int tool_compare_double_ascending(const void* a, const void* b);
int tool_compare_double_descending(const void* a, const void* b);

using tool_element_compare_f = int (*)(const void* a, const void* b);

// Quicksort of the index range [first, last]; the middle element is the pivot. The kernels differ
// only in element width (4 bytes for int and float, 8 for double).
void tool_quicksort_int(void* array, int first, int last, tool_element_compare_f compare);
void tool_quicksort_float(void* array, int first, int last, tool_element_compare_f compare);
void tool_quicksort_double(void* array, int first, int last, tool_element_compare_f compare);

// Whole-array sorts; a missing array or count, or a count below 2, does nothing.
void tool_sort_int_ascending(int* array, const int* count);
void tool_sort_int_descending(int* array, const int* count);
void tool_sort_float_ascending(float* array, const int* count);
void tool_sort_float_descending(float* array, const int* count);
void tool_sort_double_ascending(double* array, const int* count);
void tool_sort_double_descending(double* array, const int* count);

// Sort, then pack the distinct values at the front; *result_count receives their number.
void tool_sort_unique_int_ascending(int* array, const int* count, int* result_count);
void tool_sort_unique_int_descending(int* array, const int* count, int* result_count);

// Sort ascending, then keep a value only when it exceeds its sorted predecessor (kept or not) by
// more than the tolerance; kept values are packed at the front and counted in *result_count.
void tool_merge_float(float* array, const int* count, const float* tolerance, int* result_count);
void tool_merge_double(double* array, const int* count, const double* tolerance, int* result_count);

// Comparison of two cells of a chain with the caller's user word.
using tool_cell_compare_f = int (*)(void* a, void* b, void* user);

// Merge sort of a chain of cells (arrays of pointer-sized words) linked through word `next_index`.
// Answers the new first cell (null for an empty chain), sets the last link to null and, when
// `count` is given, stores the number of cells. On a tie the cell of the first run goes first.
void* tool_list_merge_sort(void* first, int next_index, tool_cell_compare_f compare, void* user, int* count);
// The same, then the previous links (word `previous_index`) are rebuilt; the first cell's is null.
void* tool_list_merge_sort_double(void* first, int next_index, int previous_index, tool_cell_compare_f compare,
                                  void* user, int* count);
