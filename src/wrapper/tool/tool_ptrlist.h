#pragma once
// Singly linked list of pointers of the tool library. Additions go to the front; the list never owns
// the data it holds. A sort is remembered (flag and order) until the next addition.

struct tool_ptrlist_cell {
  void* data;
  void* reserved;           // left zero by the list
  tool_ptrlist_cell* next;  // word 2: the link the merge sort follows
};

struct tool_ptrlist {
  int sorted;  // 1 after a sort, cleared by every addition
  int order;   // order of the last sort
  tool_ptrlist_cell* front;
  tool_ptrlist_cell* current;  // cell of the running iteration, or null
};

using tool_ptrlist_cell_f = void (*)(tool_ptrlist_cell* cell, void* user);
// (cell a, cell b, address of the int order) -> negative, 0 or positive.
using tool_ptrlist_compare_f = int (*)(void* a, void* b, void* order);

tool_ptrlist* tool_ptrlist_create();
// Calls `cell_function` (when given) for every cell from the front, frees the cells and the list and
// sets *list to null; 0 when the address or the list is missing.
int tool_ptrlist_destroy(tool_ptrlist** list, tool_ptrlist_cell_f cell_function, void* user);
int tool_ptrlist_add(tool_ptrlist* list, void* data);
// Unlinks and frees the first cell holding `data`; 0 when none does.
int tool_ptrlist_remove(tool_ptrlist* list, void* data, tool_ptrlist_cell_f cell_function, void* user);
int tool_ptrlist_first(tool_ptrlist* list);
int tool_ptrlist_next(tool_ptrlist* list);
void* tool_ptrlist_current(const tool_ptrlist* list);
// Merge sort of the cells; skipped when already sorted in the same order. A null comparison orders
// the cells by their own addresses (tool_ptrlist_compare_cells).
int tool_ptrlist_sort(tool_ptrlist* list, int order, tool_ptrlist_compare_f compare);
int tool_ptrlist_compare_cells(void* a, void* b, void* order);
