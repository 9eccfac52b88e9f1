#pragma once
// One level of a budgeted walk over the graph: spends the system's recursion budget on entry and
// gives it back on exit. A level entered with the budget already spent is not ok (the overflow is
// noted) and spends nothing.

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"

class ZRV2_recursion_budget_level {
 public:
  ZRV2_recursion_budget_level(ZRV2_idimension_system* system, std::int32_t amount) : system_(system), amount_(amount) {
    if (system_ == nullptr) return;
    if (system_->budget_spent()) {
      system_->recursion_overflow = 1;
      ok_ = false;
      system_ = nullptr;
      return;
    }
    system_->take_budget(amount_);
  }
  ~ZRV2_recursion_budget_level() {
    if (system_ != nullptr) zrv2_recursion_budget_restore(system_, amount_);
  }
  ZRV2_recursion_budget_level(const ZRV2_recursion_budget_level&) = delete;
  ZRV2_recursion_budget_level& operator=(const ZRV2_recursion_budget_level&) = delete;
  bool ok() const { return ok_; }

 private:
  ZRV2_idimension_system* system_;
  std::int32_t amount_;
  bool ok_ = true;
};
