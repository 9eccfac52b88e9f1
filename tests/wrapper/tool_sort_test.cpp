// Array and chain sorts, the pointer list and the zero-filling memory functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_ptrlist.h"
#include "wrapper/tool/tool_sort.h"

namespace {

// Checks C-style array sorts that work in place on a data pointer and a count passed by address,
// then a merge sort over linked cells, a pointer list with its own cursor, and allocation that
// zero-fills. The comparison callbacks report back through file-level globals: one records how
// deep the stack went, another counts calls. A test must therefore reset its global just before
// the sort it measures. Counts of surviving elements come back through an extra pointer, and the
// tests read no further than that count.
TEST(ToolSortTest, UniqueSortsDropDuplicates) {
  std::vector<int> a = {3, 1, 3, 2, 1};
  int count = 5;
  int result = 0;
  tool_sort_unique_int_ascending(a.data(), &count, &result);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + result), (std::vector<int>{1, 2, 3}));

  // Two distinct values remain of the three, so b[2] is left over and the check stops at result.
  std::vector<int> b = {1, 2, 2};
  count = 3;
  tool_sort_unique_int_descending(b.data(), &count, &result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + result), (std::vector<int>{2, 1}));

  count = 0;
  // The 9 is a marker: the 0 expected below can only come from the function writing the result for
  // an empty array.
  result = 9;
  tool_sort_unique_int_ascending(b.data(), &count, &result);
  EXPECT_EQ(result, 0);
  tool_sort_unique_int_ascending(nullptr, nullptr, nullptr);  // nothing at all
}

TEST(ToolSortTest, MergeKeepsValuesStrictlyBeyondTolerance) {
  struct Case {
    std::vector<double> values;
    double tolerance;
    std::vector<double> kept;
  };
  // The first case fixes what a value is measured against: 1.1 is 0.1 above the kept 1.0, more
  // than 0.06, yet it is dropped because it is only 0.05 above 1.05.
  const std::vector<Case> cases = {
      {{1.0, 1.05, 1.1, 2.0}, 0.06, {1.0, 2.0}},  // each within tolerance of its sorted predecessor
      {{1.1, 1.0}, 0.1, {1.0}},                   // 1.0 + 0.1 == 1.1: an equal difference merges
      {{3.0, 1.0, 2.0}, 0.5, {1.0, 2.0, 3.0}},
      {{5.0}, 1.0, {5.0}},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    int count = static_cast<int>(v.size());
    // No valid count is negative, so -1 cannot pass for a result.
    int result = -1;
    tool_merge_double(v.data(), &count, &c.tolerance, &result);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + result), c.kept);
  }
  std::vector<float> f = {2.0f, 1.0f, 1.25f};
  int count = 3;
  int result = 0;
  // Sorted, the input is 1.0, 1.25, 2.0. The gap of 0.25 merges 1.25 away, and 2.0 stays because
  // it is 0.75 above 1.25.
  const float tolerance = 0.5f;
  tool_merge_float(f.data(), &count, &tolerance, &result);
  EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + result), (std::vector<float>{1.0f, 2.0f}));
}

TEST(ToolSortTest, ArraySortsOrderBothWays) {
  std::vector<int> i = {5, -2, 9, 0, 5, 7, -8, 1};
  int n = static_cast<int>(i.size());
  tool_sort_int_ascending(i.data(), &n);
  EXPECT_TRUE(std::is_sorted(i.begin(), i.end()));
  tool_sort_int_descending(i.data(), &n);
  // Descending order is ascending order read from the back, hence the reverse iterators.
  EXPECT_TRUE(std::is_sorted(i.rbegin(), i.rend()));
  std::vector<double> d = {0.5, -1.5, 3.25, 2.0};
  n = 4;
  tool_sort_double_descending(d.data(), &n);
  EXPECT_EQ(d, (std::vector<double>{3.25, 2.0, 0.5, -1.5}));
  tool_sort_double_ascending(d.data(), &n);
  EXPECT_EQ(d, (std::vector<double>{-1.5, 0.5, 2.0, 3.25}));
  std::vector<float> f = {3, 1, 2};
  n = 3;
  tool_sort_float_ascending(f.data(), &n);
  EXPECT_EQ(f, (std::vector<float>{1, 2, 3}));
  tool_sort_float_descending(f.data(), &n);
  EXPECT_EQ(f, (std::vector<float>{3, 2, 1}));
  // A null array with a count of 3, and then a null count as well, must both return without
  // touching memory.
  tool_sort_int_ascending(nullptr, &n);
  tool_sort_double_ascending(nullptr, nullptr);

  const double nan = std::nan("");
  const double one = 1.0;
  // NaN is neither less nor greater than 1.0, so a comparison built on those two tests reports
  // equality in either argument position.
  EXPECT_EQ(tool_compare_double_ascending(&nan, &one), 0);
  EXPECT_EQ(tool_compare_double_descending(&one, &nan), 0);
  EXPECT_EQ(tool_compare_double_descending(&one, &nan), 0);
  const int a = 1, b = 2;
  EXPECT_EQ(tool_compare_int_ascending(&a, &b), -1);
  EXPECT_EQ(tool_compare_int_descending(&a, &b), 1);
}

// The deepest stack frame a comparison ran in, as a distance below the frame of the test.
std::uintptr_t g_stack_top = 0;
// It only grows while comparisons run, so it is set to 0 before a measured sort.
std::uintptr_t g_stack_depth = 0;

// Orders like tool_compare_int_ascending, and on the way notes how far its own frame lies below
// g_stack_top.
int ascending_measuring_stack(const void* a, const void* b) {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // The first condition keeps the unsigned subtraction from wrapping when the frame is not below
  // the reference address.
  if (g_stack_top > here && g_stack_top - here > g_stack_depth) g_stack_depth = g_stack_top - here;
  return tool_compare_int_ascending(a, b);
}

// An input on which every pivot (the middle element of its range) is the range's largest value:
// each partition leaves all but the pivot on the left. Built by running the partition steps on
// element labels and handing out the values from the top as the pivots are chosen.
std::vector<int> middle_pivot_killer(int n) {
  // label[p] is the original index of the element now at position p, while value is filled by
  // original index. For n = 3 the pivots are labels 1, 2, 0, which receive 3, 2, 1, giving {1, 3,
  // 2}. With n = 0 the loop never runs and the result is empty.
  std::vector<int> label(static_cast<std::size_t>(n));
  std::vector<int> value(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) label[static_cast<std::size_t>(i)] = i;
  int next = n;
  for (int first = 0, last = n - 1; first <= last; --last) {
    // Moves the middle element to the front as the pivot; first stays 0 throughout and only last
    // shrinks.
    std::swap(label[static_cast<std::size_t>(first)], label[static_cast<std::size_t>(first + (last - first) / 2)]);
    // The pivot receives the largest value not handed out yet, so everything still unlabelled in
    // the range will be smaller.
    value[static_cast<std::size_t>(label[static_cast<std::size_t>(first)])] = next--;
    // The largest value belongs at the end of the range, so the pivot goes there and the next
    // round leaves it out.
    std::swap(label[static_cast<std::size_t>(first)], label[static_cast<std::size_t>(last)]);
  }
  return value;
}

// The worst input for the middle pivot is still sorted, and the recursion stays shallow (it went
// one level deeper per element before, so a long enough array overflowed the stack).
TEST(ToolSortTest, QuicksortRecursionStaysShallowOnItsWorstInput) {
  constexpr int kCount = 4000;
  std::vector<int> values = middle_pivot_killer(kCount);
  std::vector<int> expected = values;
  std::sort(expected.begin(), expected.end());
  // Taken in the test's own frame and before the sort, because the comparison measures its
  // distance from this address.
  g_stack_top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  g_stack_depth = 0;
  // The bounds are inclusive, so the last index is kCount - 1.
  tool_quicksort_int(values.data(), 0, kCount - 1, ascending_measuring_stack);
  EXPECT_EQ(values, expected);
  // log2(4000) is 12: a few kilobytes however large the frames of a sanitised build are; one
  // frame per element would be hundreds of kilobytes.
  EXPECT_LT(g_stack_depth, 32u * 1024u);
  // A depth of 0 would mean that the measuring comparison never ran, and the upper limit would
  // then prove nothing.
  EXPECT_GT(g_stack_depth, 0u);
}

// Cells of three words: value, previous link, next link.
struct Cell {
  void* words[3];
};

int by_value(void* a, void* b, void*) {
  const auto x = reinterpret_cast<std::intptr_t>(static_cast<Cell*>(a)->words[0]);
  const auto y = reinterpret_cast<std::intptr_t>(static_cast<Cell*>(b)->words[0]);
  // Yields -1, 0 or 1 without a subtraction of the values, which could overflow.
  return (x > y) - (x < y);
}

TEST(ToolSortTest, ChainMergeSortOrdersAndCounts) {
  // The 3 occurs twice, so prefixes of five or more values also cover equal keys.
  const std::vector<std::intptr_t> values = {7, 3, 9, 1, 3, 8, 2, 6, 5, 4, 0};
  for (std::size_t length = 0; length <= values.size(); ++length) {
    std::vector<Cell> cells(length);
    for (std::size_t i = 0; i < length; ++i) {
      cells[i].words[0] = reinterpret_cast<void*>(values[i]);
      // Only the next links are set here. The previous links start out null and have to be filled
      // in by the sort.
      cells[i].words[2] = i + 1 < length ? &cells[i + 1] : nullptr;
    }
    int count = -1;
    // The 2 and the 1 are the word indexes of the next and previous links in a Cell. A null head
    // is the empty chain.
    void* head = tool_list_merge_sort_double(length > 0 ? &cells[0] : nullptr, 2, 1, by_value, nullptr, &count);
    EXPECT_EQ(count, static_cast<int>(length));
    std::vector<std::intptr_t> seen;
    void* previous = nullptr;
    for (auto* c = static_cast<Cell*>(head); c != nullptr; c = static_cast<Cell*>(c->words[2])) {
      // Walking by the next links while checking the previous ones proves both directions agree,
      // starting with null before the head.
      EXPECT_EQ(c->words[1], previous);
      previous = c;
      seen.push_back(reinterpret_cast<std::intptr_t>(c->words[0]));
    }
    std::vector<std::intptr_t> want(values.begin(), values.begin() + static_cast<long>(length));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(seen, want) << "length " << length;
  }
}

TEST(ToolPtrlistTest, AdditionsGoToTheFront) {
  tool_ptrlist* list = tool_ptrlist_create();
  int p = 0, q = 0, r = 0;
  for (int* x : {&p, &q, &r}) EXPECT_EQ(tool_ptrlist_add(list, x), 1);
  std::vector<void*> order;
  // The cursor loop: first and next return 1 while the cursor stands on a cell, and current reads
  // that cell.
  for (int more = tool_ptrlist_first(list); more == 1; more = tool_ptrlist_next(list)) {
    order.push_back(tool_ptrlist_current(list));
  }
  EXPECT_EQ(order, (std::vector<void*>{&r, &q, &p}));
  EXPECT_EQ(tool_ptrlist_next(list), 0);

  // Puts the cursor on the front cell, which holds &r, so that the removal takes away the very
  // cell the cursor is on.
  ASSERT_EQ(tool_ptrlist_first(list), 1);
  EXPECT_EQ(tool_ptrlist_remove(list, &r, nullptr, nullptr), 1);  // the current cell
  EXPECT_EQ(tool_ptrlist_remove(list, &r, nullptr, nullptr), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(tool_ptrlist_current(list), nullptr);
  // The whole message is compared, including the place it names, so a change to that text has to
  // be made here too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: List current not found. (FILE 'tool_ptrlist', LINE 194)\n");

  int visited = 0;
  EXPECT_EQ(tool_ptrlist_destroy(
                &list, [](tool_ptrlist_cell*, void* n) { ++*static_cast<int*>(n); }, &visited),
            1);
  // Two cells are left for the callback after &r was removed.
  EXPECT_EQ(visited, 2);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(tool_ptrlist_destroy(&list, nullptr, nullptr), 0);
}

int g_comparisons = 0;
// Counts its calls and orders cells by their data pointers. The order arrives as a pointer to an
// int, and a negative one turns the result around.
int by_data(void* a, void* b, void* order) {
  ++g_comparisons;
  const auto x = reinterpret_cast<std::uintptr_t>(static_cast<tool_ptrlist_cell*>(a)->data);
  const auto y = reinterpret_cast<std::uintptr_t>(static_cast<tool_ptrlist_cell*>(b)->data);
  const int sign = *static_cast<int*>(order) < 0 ? -1 : 1;
  return sign * ((x > y) - (x < y));
}

// Moves the list's cursor to the end as a side effect.
std::vector<std::uintptr_t> contents(tool_ptrlist* list) {
  std::vector<std::uintptr_t> out;
  for (int more = tool_ptrlist_first(list); more == 1; more = tool_ptrlist_next(list)) {
    out.push_back(reinterpret_cast<std::uintptr_t>(tool_ptrlist_current(list)));
  }
  return out;
}

TEST(ToolPtrlistTest, SortRunsOnlyWhenSomethingChanged) {
  tool_ptrlist* list = tool_ptrlist_create();
  // The small integers are stored as pointers and never dereferenced. Each goes to the front, so
  // the unsorted chain is 3, 1, 4.
  for (std::uintptr_t v : {4u, 1u, 3u}) tool_ptrlist_add(list, reinterpret_cast<void*>(v));
  g_comparisons = 0;
  EXPECT_EQ(tool_ptrlist_sort(list, 1, by_data), 1);
  EXPECT_EQ(contents(list), (std::vector<std::uintptr_t>{1, 3, 4}));
  const int first = g_comparisons;
  EXPECT_GT(first, 0);
  tool_ptrlist_sort(list, 1, by_data);
  EXPECT_EQ(g_comparisons, first) << "sorted already";
  // An addition makes the next sort compare again, where the repeated sort just before it did not.
  tool_ptrlist_add(list, reinterpret_cast<void*>(std::uintptr_t{2}));
  tool_ptrlist_sort(list, 1, by_data);
  EXPECT_GT(g_comparisons, first);
  EXPECT_EQ(contents(list), (std::vector<std::uintptr_t>{1, 2, 3, 4}));
  // Nothing was added, but the changed order alone must trigger a new sort.
  tool_ptrlist_sort(list, -1, by_data);
  EXPECT_EQ(contents(list), (std::vector<std::uintptr_t>{4, 3, 2, 1}));
  // The default comparison orders the cells by their addresses.
  tool_ptrlist_sort(list, 2, nullptr);
  std::vector<tool_ptrlist_cell*> cells;
  for (tool_ptrlist_cell* c = list->front; c != nullptr; c = c->next) cells.push_back(c);
  // std::less gives a total order even for pointers to unrelated objects, which the built-in <
  // does not promise.
  EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end(), std::less<tool_ptrlist_cell*>()));
  EXPECT_EQ(tool_ptrlist_sort(nullptr, 1, nullptr), 0);
  tool_ptrlist_destroy(&list, nullptr, nullptr);
}

TEST(ToolMemoryTest, BlocksAreZeroFilledWhenMadeAndGrown) {
  EXPECT_EQ(tool_malloc(0, "test", __LINE__), nullptr);
  auto* block = static_cast<unsigned char*>(tool_malloc(8, "test", __LINE__));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0);
  // A non-zero fill lets the kept bytes be told from the newly zeroed ones.
  std::fill(block, block + 8, 0xAB);
  block = static_cast<unsigned char*>(tool_realloc(block, 64, "test", __LINE__));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0xAB);
  for (int i = 8; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  // Bytes 4 and 5 held 0xAB before the block shrank to 4, so reading 0 after growing to 6 shows
  // that growth clears from the shrunken size on.
  block = static_cast<unsigned char*>(tool_realloc(block, 4, "test", __LINE__));
  block = static_cast<unsigned char*>(tool_realloc(block, 6, "test", __LINE__));
  EXPECT_EQ(block[4], 0);
  EXPECT_EQ(block[5], 0);
  EXPECT_EQ(tool_realloc(block, 0, "test", __LINE__), nullptr);  // freed
  // Reallocating null makes a new block.
  void* fresh = tool_realloc(nullptr, 3, "test", __LINE__);
  EXPECT_NE(fresh, nullptr);
  tool_free(fresh, "test", __LINE__);
  tool_free(nullptr, "test", __LINE__);
  // The largest size_t cannot be satisfied, so the failure must come back as null.
  EXPECT_EQ(tool_malloc(static_cast<std::size_t>(-1), "test", __LINE__), nullptr);
}

}  // namespace
