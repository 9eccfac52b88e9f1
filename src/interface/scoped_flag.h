#pragma once
// Guards that set a byte switch of the kit context for the length of a scope and put the old value back.

class ZRV2_scoped_flag {
 public:
  // Saves the flag's byte, then sets it to `value`.
  ZRV2_scoped_flag(unsigned char value, unsigned char* flag) : saved_(*flag), flag_(flag) { *flag = value; }
  // Writes the saved byte back once: by restore() or, when that was not called, at the end of the scope
  // (also when it is left by an exception).
  ~ZRV2_scoped_flag() {
    if (flag_) *flag_ = saved_;
  }
  ZRV2_scoped_flag(const ZRV2_scoped_flag&) = delete;
  ZRV2_scoped_flag& operator=(const ZRV2_scoped_flag&) = delete;

  // Writes the saved value back and returns it; the guard then leaves the flag alone.
  unsigned char restore() {
    if (flag_) *flag_ = saved_;
    flag_ = nullptr;
    return saved_;
  }

 private:
  unsigned char saved_;  // the flag's value when the guard was made
  unsigned char* flag_;  // the switch managed; null once restored
};

class ZRV2_scoped_guarded_flag {
 public:
  // Saves the flag's byte, then sets it to `value` when `guard` is not null, else to 0.
  ZRV2_scoped_guarded_flag(unsigned char value, unsigned char* flag, const void* guard) : saved_(*flag), flag_(flag) {
    *flag = guard ? value : 0;
  }
  ~ZRV2_scoped_guarded_flag() { *flag_ = saved_; }
  ZRV2_scoped_guarded_flag(const ZRV2_scoped_guarded_flag&) = delete;
  ZRV2_scoped_guarded_flag& operator=(const ZRV2_scoped_guarded_flag&) = delete;

 private:
  unsigned char saved_;
  unsigned char* flag_;
};
