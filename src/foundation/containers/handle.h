#pragma once
// Reference-counted objects and their handles. The count lives in the object (copies of an object
// start uncounted); every R8K_handle on an object counts once, and the object deletes itself when
// the last handle lets go. The null handle is not a zero pointer but a fixed sentinel address that
// is only ever compared, never dereferenced.

#include <cstdint>

class R8K_handle;

class R8K_MMgt_Base {
 public:
  R8K_MMgt_Base() = default;
  R8K_MMgt_Base(const R8K_MMgt_Base&) : count_(0) {}
  R8K_MMgt_Base& operator=(const R8K_MMgt_Base&) { return *this; }

  // A new handle to this object, counting it.
  virtual R8K_handle this_handle();
  // Deletes the object through its virtual destructor (nothing for null).
  virtual void delete_self();
  virtual ~R8K_MMgt_Base() = default;
  // Count := 0.
  virtual void reset_count() { count_ = 0; }

  std::int32_t count() const { return count_; }

 private:
  friend class R8K_handle;
  std::int32_t count_ = 0;  // handles counting this object; plain integer, no locking
};

// The shared null sentinel of every handle.
inline R8K_MMgt_Base* r8k_null_handle() {
  return reinterpret_cast<R8K_MMgt_Base*>(static_cast<std::uintptr_t>(0xFEFDFEFDFEFD0000ULL));
}

class R8K_handle {
 public:
  R8K_handle() noexcept : object_(r8k_null_handle()) {}
  // Counts the object; a null pointer gives the sentinel.
  explicit R8K_handle(R8K_MMgt_Base* object);
  R8K_handle(const R8K_handle& other);
  R8K_handle& operator=(const R8K_handle& other) {
    assign(other);
    return *this;
  }
  // Releases: count - 1, and at 0 the object deletes itself.
  ~R8K_handle() { release(); }

  // Holds the new object (counted) or the sentinel for null, letting go of the old one.
  void assign(R8K_MMgt_Base* object);
  // The same with the other's object; nothing when it is the same handle.
  void assign(const R8K_handle& other);
  // Releases, then holds the sentinel.
  void nullify();
  // Counts the object once more and returns its raw pointer (null for the sentinel).
  R8K_MMgt_Base* new_reference();

  bool is_null() const { return object_ == r8k_null_handle(); }
  // The object, or null for the sentinel.
  R8K_MMgt_Base* get() const { return is_null() ? nullptr : object_; }
  // The raw pointer held (the sentinel for the null handle).
  R8K_MMgt_Base* raw() const { return object_; }

 private:
  void release();
  R8K_MMgt_Base* object_;  // counted object, or the sentinel
};

// Growable array of handles; every slot is a handle, null from construction.
class R8K_handle_array {
 public:
  explicit R8K_handle_array(int capacity = 0);
  R8K_handle_array(const R8K_handle_array& other);
  R8K_handle_array& operator=(const R8K_handle_array& other) {
    assign(other);
    return *this;
  }
  // Releases every slot and frees the block.
  ~R8K_handle_array();

  void assign(const R8K_handle_array& other);
  void push_back(const R8K_handle& handle);
  // Makes room for n more (2 x (count + n) when short).
  void reserve(int n);
  // Overwrites slot i, or grows to i + 1 (the slots between stay null). Negative i does nothing.
  void set_at(int i, const R8K_handle& handle);
  // Count := n, growing the block when needed; slots dropped by shrinking are nullified, so
  // slots that come back are null.
  void resize(int n);
  // A counted copy of slot i (the null handle outside 0 .. count - 1).
  R8K_handle at(int i) const;
  // Later handles move down by assignment, the last is nullified.
  void remove_at(int i);
  // Every slot nullified, count 0.
  void clear();
  int size() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  int capacity_ = 0;
  int count_ = 0;
  R8K_handle* slots_ = nullptr;  // owned block of capacity_ handles
};
