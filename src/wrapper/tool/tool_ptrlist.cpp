/*
 * Builds and walks a front-insertion list whose cells come zero-filled from tool_malloc. Iteration
 * state lives in the list itself: tool_ptrlist_first sets the current cell, tool_ptrlist_next
 * advances it and tool_ptrlist_current reads its data, so one list carries one iteration at a
 * time. Sorting hands the chain to tool_list_merge_sort, which relinks the cells instead of moving
 * their data.
 */
#include "wrapper/tool/tool_ptrlist.h"

#include <cstdio>
#include <functional>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_sort.h"

namespace {

constexpr const char* kTag = "tool_ptrlist";
// The sort sees a cell as an array of pointers: data is word 0, reserved word 1, next word 2.
// Reordering the cell's fields means changing this index.
constexpr int kNextWord = 2;

void report(const char* message, int line) {
  std::fprintf(stderr, "Error: %s (FILE '%s', LINE %d)\n", message, kTag, line);
}

}  // namespace

tool_ptrlist* tool_ptrlist_create() { return static_cast<tool_ptrlist*>(tool_malloc(sizeof(tool_ptrlist), kTag, 0)); }

int tool_ptrlist_destroy(tool_ptrlist** list, tool_ptrlist_cell_f cell_function, void* user) {
  if (list == nullptr || *list == nullptr) return 0;
  tool_ptrlist_cell* cell = (*list)->front;
  while (cell != nullptr) {
    // Read before the callback and the free, since the cell is gone afterwards.
    tool_ptrlist_cell* const next = cell->next;
    if (cell_function != nullptr) cell_function(cell, user);
    tool_free(cell, kTag, 0);
    cell = next;
  }
  tool_free(*list, kTag, 0);
  *list = nullptr;
  return 1;
}

int tool_ptrlist_add(tool_ptrlist* list, void* data) {
  if (list == nullptr) return 0;
  auto* const cell = static_cast<tool_ptrlist_cell*>(tool_malloc(sizeof(tool_ptrlist_cell), kTag, 0));
  if (cell == nullptr) {
    report("Memory allocation failed!", 118);
    return 0;
  }
  cell->data = data;
  cell->next = list->front;
  list->front = cell;
  list->sorted = 0;
  return 1;
}

int tool_ptrlist_remove(tool_ptrlist* list, void* data, tool_ptrlist_cell_f cell_function, void* user) {
  if (list == nullptr) return 0;
  // Walks the address of each link, so removing the front cell needs no case of its own.
  for (tool_ptrlist_cell** link = &list->front; *link != nullptr; link = &(*link)->next) {
    tool_ptrlist_cell* const cell = *link;
    if (cell->data != data) continue;
    *link = cell->next;
    // Removing the current cell ends the iteration: the following tool_ptrlist_next answers 0.
    if (list->current == cell) list->current = nullptr;
    if (cell_function != nullptr) cell_function(cell, user);
    tool_free(cell, kTag, 0);
    return 1;
  }
  return 0;
}

int tool_ptrlist_first(tool_ptrlist* list) {
  if (list == nullptr) return 0;
  list->current = list->front;
  return list->current != nullptr ? 1 : 0;
}

int tool_ptrlist_next(tool_ptrlist* list) {
  if (list == nullptr || list->current == nullptr) return 0;
  list->current = list->current->next;
  return list->current != nullptr ? 1 : 0;
}

void* tool_ptrlist_current(const tool_ptrlist* list) {
  if (list == nullptr) return nullptr;
  if (list->current == nullptr) {
    report("List current not found.", 194);
    return nullptr;
  }
  return list->current->data;
}

int tool_ptrlist_sort(tool_ptrlist* list, int order, tool_ptrlist_compare_f compare) {
  if (list == nullptr) return 0;
  if (list->sorted == 1 && list->order == order) return 1;
  list->front = static_cast<tool_ptrlist_cell*>(tool_list_merge_sort(
      list->front, kNextWord, compare != nullptr ? compare : tool_ptrlist_compare_cells, &order, nullptr));
  list->order = order;
  list->sorted = 1;
  return 1;
}

int tool_ptrlist_compare_cells(void* a, void* b, void* order) {
  int result = 0;
  // The standard function objects order unrelated pointers consistently, which the built-in
  // operators do not promise.
  if (std::greater<void*>()(a, b)) result = 1;
  if (std::less<void*>()(a, b)) result = -1;
  if (order != nullptr && *static_cast<const int*>(order) < 0) result = -result;
  return result;
}
