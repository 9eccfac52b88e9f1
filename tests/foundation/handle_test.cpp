/*
 * Checks reference-counted handles, and an array of them, with an object that keeps a static tally
 * of living instances. Taking an object raises its count, letting go lowers it, and the object
 * deletes itself when the last handle leaves. TearDown runs once the test body's local handles are
 * gone, so a tally other than zero there means a leak or an extra delete.
 */
#include "foundation/containers/handle.h"

#include <gtest/gtest.h>

namespace {

// Counts live objects so every test can end with none.
struct Counted : R8K_MMgt_Base {
  explicit Counted(int v = 0) : value(v) { ++live; }
  // Copies must be tallied by hand, since the destructor lowers the tally for them too.
  Counted(const Counted& other) : R8K_MMgt_Base(other), value(other.value) { ++live; }
  ~Counted() override { --live; }
  int value;
  static int live;
};
int Counted::live = 0;

class HandleTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

}  // namespace

TEST_F(HandleTest, NullHandleIsTheSharedSentinel) {
  R8K_handle a;
  R8K_handle b(static_cast<R8K_MMgt_Base*>(nullptr));
  EXPECT_TRUE(a.is_null());
  EXPECT_TRUE(b.is_null());
  EXPECT_EQ(a.raw(), b.raw());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.raw()), 0xFEFDFEFDFEFD0000ULL);
  // The raw pointer of a null handle is a nonzero pattern that must not be dereferenced; get()
  // turns it into nullptr.
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(a.new_reference(), nullptr);
  a.nullify();
  R8K_handle c(a);
  c = b;
  EXPECT_TRUE(c.is_null());
}

TEST_F(HandleTest, ObjectLivesWhileCountedAndDeletesItselfAtZero) {
  auto* object = new Counted(5);
  {
    R8K_handle first(object);
    {
      R8K_handle second(first);
      EXPECT_EQ(object->count(), 2);
    }
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(object->count(), 1);
    R8K_handle third = object->this_handle();
    EXPECT_EQ(object->count(), 2);
    third.nullify();
    EXPECT_TRUE(third.is_null());
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(HandleTest, AssignReleasesTheOldObject) {
  R8K_handle h(new Counted(1));
  h.assign(new Counted(2));
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(static_cast<Counted*>(h.get())->value, 2);
  // Assigning the object a handle already holds must not delete it on the way.
  h.assign(h.get());
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(h.get()->count(), 1);
  h.assign(h);
  R8K_handle other(new Counted(3));
  h.assign(other);
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(other.get()->count(), 2);
  h.assign(static_cast<R8K_MMgt_Base*>(nullptr));
  EXPECT_TRUE(h.is_null());
}

TEST_F(HandleTest, NewReferenceCountsAndObjectCopiesStartUncounted) {
  auto* object = new Counted(4);
  {
    R8K_handle h(object);
    EXPECT_EQ(h.new_reference(), object);
    EXPECT_EQ(object->count(), 2);
    Counted copy(*object);
    EXPECT_EQ(copy.count(), 0);
  }
  EXPECT_EQ(Counted::live, 1);  // the raw reference keeps it alive
  EXPECT_EQ(object->count(), 1);
  // No handle is left to drop the remaining count, so the object has to be deleted explicitly.
  object->delete_self();
}

TEST_F(HandleTest, HandleArrayHoldsCountedSlots) {
  {
    R8K_handle_array array(1);
    R8K_handle a(new Counted(1)), b(new Counted(2));
    array.push_back(a);
    array.push_back(b);
    EXPECT_EQ(array.capacity(), 4);
    EXPECT_EQ(a.get()->count(), 2);
    // Writing past the end extends the array from 2 to 5 slots, leaving slots 2 and 3 null.
    array.set_at(4, a);
    EXPECT_EQ(array.size(), 5);
    EXPECT_TRUE(array.at(2).is_null());
    EXPECT_EQ(array.at(4).get(), a.get());
    EXPECT_TRUE(array.at(9).is_null());

    R8K_handle_array copy(array);
    // The five are the handle a, slots 0 and 4 of array, and the same two slots of the copy.
    EXPECT_EQ(a.get()->count(), 5);
    array.remove_at(0);
    EXPECT_EQ(array.at(0).get(), b.get());
    EXPECT_EQ(array.size(), 4);

    array.resize(1);  // dropped slots let go, and come back null
    array.resize(4);
    EXPECT_TRUE(array.at(3).is_null());
    // After the removal a sat in slot 3, which the shrink released; a itself and the copy's two
    // slots remain.
    EXPECT_EQ(a.get()->count(), 3);

    array.push_back(array.at(0));
    copy.assign(array);
    EXPECT_EQ(copy.size(), 5);
    copy.clear();
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(a.get()->count(), 1);
  }
}
