// The small pointer array: in-object storage up to 10, heap beyond, shrink keeps the storage and a
// later growth copies the kept prefix again.

#include <gtest/gtest.h>

#include "sets/small_ptr_array.h"

namespace {

using Array = zrv2_small_ptr_array<int>;

// Only the addresses matter here, the ints are never read. The largest array filled from it has 14
// slots, so 16 elements give each slot its own address.
int values[16];

// Slot i gets &values[i], so a slot that is lost or moved by a later resize or copy shows up as a
// wrong address. The array may hold at most 16 slots.
void fill_distinct(Array& a) {
  for (int i = 0; i < a.size; ++i) *zrv2_small_ptr_array_at(a, i) = &values[i];
}

TEST(SmallPtrArray, InitChoosesStorageBySize) {
  struct Case {
    int n;
    bool null_data;
    bool in_object;
  } cases[] = {{-3, true, false}, {0, true, false}, {1, false, true}, {10, false, true}, {11, false, false}};
  // 10 and 11 sit on either side of the in-object limit. A size of -3 is reported back unchanged,
  // yet gets no storage, just like 0.
  for (const Case& c : cases) {
    Array a;
    zrv2_small_ptr_array_init(a, c.n);
    EXPECT_EQ(c.n, zrv2_small_ptr_array_size(a)) << c.n;
    EXPECT_EQ(c.null_data, a.data == nullptr) << c.n;
    EXPECT_EQ(c.in_object, a.uses_inline_storage()) << c.n;
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(a, i));
  }
}

TEST(SmallPtrArray, GrowthFromEmptyAndAcrossTheInlineLimit) {
  Array a;
  zrv2_small_ptr_array_init(a, 0);
  zrv2_small_ptr_array_resize(a, 3);
  ASSERT_TRUE(a.uses_inline_storage());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(a, i));

  zrv2_small_ptr_array_resize(a, 10);
  fill_distinct(a);
  // Going from 10 to 11 leaves the object for the heap, so ten pointers must be carried over and
  // slot 10 must start null.
  zrv2_small_ptr_array_resize(a, 11);
  ASSERT_FALSE(a.uses_inline_storage());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(&values[i], *zrv2_small_ptr_array_at(a, i));
  EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(a, 10));
}

TEST(SmallPtrArray, ShrinkKeepsHeapThenRegrowthMovesPrefixInline) {
  Array a;
  zrv2_small_ptr_array_init(a, 12);
  fill_distinct(a);
  zrv2_small_ptr_array_resize(a, 5);
  EXPECT_EQ(5, a.size);
  EXPECT_FALSE(a.uses_inline_storage());  // shrinking keeps the heap block
  // Growth picks the storage by the new size, and 8 fits in the object. Slots 5 to 7 held
  // &values[5] to &values[7] before the shrink; they must come back null, as only the five kept
  // pointers are copied.
  zrv2_small_ptr_array_resize(a, 8);
  ASSERT_TRUE(a.uses_inline_storage());  // the heap block was freed (ASan would report a leak)
  for (int i = 0; i < 5; ++i) EXPECT_EQ(&values[i], *zrv2_small_ptr_array_at(a, i));
  for (int i = 5; i < 8; ++i) EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(a, i));
}

TEST(SmallPtrArray, CopyAssignFillClearFree) {
  Array a;
  zrv2_small_ptr_array_init(a, 14);
  fill_distinct(a);
  Array b;
  zrv2_small_ptr_array_copy(b, a);
  EXPECT_EQ(14, b.size);
  EXPECT_NE(a.data, b.data);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(&values[i], *zrv2_small_ptr_array_at(b, i));
  // Copying over an array that already holds a heap block must not leak it.
  zrv2_small_ptr_array_copy(b, a);

  Array c;
  zrv2_small_ptr_array_init(c, 3);
  zrv2_small_ptr_array_assign(c, a);  // sizes differ: nothing changes
  EXPECT_EQ(3, c.size);
  EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(c, 0));
  Array d;
  zrv2_small_ptr_array_init(d, 14);
  zrv2_small_ptr_array_assign(d, a);
  EXPECT_EQ(&values[13], *zrv2_small_ptr_array_at(d, 13));

  EXPECT_EQ(3, zrv2_small_ptr_array_fill(c, &values[7]));
  EXPECT_EQ(&values[7], *zrv2_small_ptr_array_at(c, 2));
  zrv2_small_ptr_array_clear(c);
  EXPECT_EQ(nullptr, *zrv2_small_ptr_array_at(c, 2));

  // No init call here: default construction alone must leave an array that fill and clear accept.
  Array empty;
  EXPECT_EQ(0, zrv2_small_ptr_array_fill(empty, &values[0]));
  zrv2_small_ptr_array_clear(empty);

  zrv2_small_ptr_array_free(a);
  EXPECT_EQ(nullptr, a.data);
  EXPECT_EQ(14, a.size);         // the size is left as it was
  zrv2_small_ptr_array_free(a);  // harmless
  EXPECT_EQ(nullptr, a.data);
}

TEST(SmallPtrArray, CopyConstructedArrayOwnsItsStorage) {
  Array a;
  zrv2_small_ptr_array_init(a, 4);
  fill_distinct(a);
  Array b(a);
  EXPECT_TRUE(b.uses_inline_storage());
  EXPECT_EQ(&values[3], *zrv2_small_ptr_array_at(b, 3));
  *zrv2_small_ptr_array_at(b, 3) = nullptr;
  // If b shared a's slots, the null written through b would show up here.
  EXPECT_EQ(&values[3], *zrv2_small_ptr_array_at(a, 3));
}

}  // namespace
