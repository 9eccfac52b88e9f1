#pragma once
// A stepped-value plan: the order in which the compute passes of a dimension system step the
// values of its constraints towards their targets. Owned by the system that builds it.

class ZRV2_idimension_system;

// PROVISIONAL: building the plan from the system's constraints and stepping through it belong to
// the over-definition pruning subsystem, which is not built; a plan made here holds no step.
class ZRV2_stepped_values {
 public:
  ZRV2_stepped_values(ZRV2_idimension_system* system_, int fallback_, int primary_)
      : system(system_), fallback(fallback_), primary(primary_) {}
  virtual ~ZRV2_stepped_values() = default;
  ZRV2_stepped_values(const ZRV2_stepped_values&) = delete;
  ZRV2_stepped_values& operator=(const ZRV2_stepped_values&) = delete;

  // True when any of the plan's five step counts is above zero.
  virtual bool has_steps() const;
  // Every counter to its first step.
  virtual void start();
  // Advances every counter that is below its maximum; true when any advanced.
  virtual bool next_stage();
  // Back to before the first stage.
  virtual void rewind();

  ZRV2_idimension_system* system;  // not owned
  int fallback;
  int primary;
};
