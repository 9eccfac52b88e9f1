#pragma once
// Solve counters of one dimension system, numbered from 1, with a name map shared by every statistics
// object of the context. add and set do nothing while frozen; finish freezes, reset clears and unfreezes.

#include <array>
#include <string>

class ZRV2_solve_statistics {
 public:
  // PROVISIONAL: the entry catalogue, the name map contents, the averaged entries of `finish` and the
  // solve signature belong to the debug facilities and are not built yet. Entries are plain counters.
  static constexpr int entry_count = 64;

  // Named entries.
  static constexpr int average_nr1_steps = 1;
  static constexpr int worst_nr1_steps = 2;
  static constexpr int average_nr2_steps = 3;
  static constexpr int worst_nr2_steps = 4;
  static constexpr int math_frustum_used = 18;
  static constexpr int nr1_tot_loops = 22;
  static constexpr int nr1_calls = 23;
  static constexpr int nr2_tot_loops = 24;
  static constexpr int nr2_calls = 25;

  // The first object of a context creates the shared name map; every object counts itself as a user.
  ZRV2_solve_statistics(int* users, void** shared_names);
  ~ZRV2_solve_statistics();
  ZRV2_solve_statistics(const ZRV2_solve_statistics&) = delete;
  ZRV2_solve_statistics& operator=(const ZRV2_solve_statistics&) = delete;

  void add(int index, double amount);
  void set(int index, double value);
  double get(int index) const;
  void reset();
  void finish();
  bool name(int index, std::string* out) const;
  bool signature(std::string* out) const;
  bool frozen() const { return frozen_; }

 private:
  static bool in_range(int index) { return index >= 1 && index <= entry_count; }

  std::array<double, entry_count + 1> entries_{};  // entry 0 unused
  bool frozen_ = false;
  int* users_;
  void** shared_names_;
};
