#pragma once
// Call-repetition checkers that the manager caches: each remembers the arguments of the last
// evaluation call of its kind and counts the calls since it was made, so that an identical
// consecutive call can be recognised as a repeat. The manager owns them and drops them on edits.
// The re-evaluate (kind 0) and dynamic-evaluate (kind 1) checkers live with the node model
// (nodes/repeat_call_checkers.h).

#include <cstdint>

class ZRV2_checker {
 public:
  virtual ~ZRV2_checker() = default;
  // 0 re-evaluate, 1 dynamic evaluation, 2 pending value changes.
  virtual int kind() const = 0;

  std::int32_t count = 0;  // calls counted since the checker was made (1 after the first)
};

// Exists while value changes are pending; its count is the number of dynamic evaluations since.
class ZRV2_changed_checker : public ZRV2_checker {
 public:
  int kind() const override { return 2; }
};
