/*
 * Charges a system's budget when a level opens and refunds it through one shared path, called
 * early or by the destructor.
 */
#include "evaluate/recursion_budget.h"

#include "evaluate/dimension_system.h"

ZRV2_recursion_budget_scope::ZRV2_recursion_budget_scope(ZRV2_idimension_system* system_, std::int32_t units_)
    : system(system_), units(system_ != nullptr ? units_ : 0) {
  if (system != nullptr) system->take_budget(units);
}

ZRV2_recursion_budget_scope::~ZRV2_recursion_budget_scope() { zrv2_recursion_budget_restore(*this); }

bool ZRV2_recursion_budget_scope::exhausted() const { return system != nullptr && system->budget_spent(); }

void zrv2_recursion_budget_restore(ZRV2_idimension_system* system, std::int32_t units) {
  if (system == nullptr) return;
  system->recursion_budget += units;
  // Tested after the refund: -5 given back 3 leaves -2 and sets the flag.
  if (system->recursion_budget < 0) system->recursion_overflow = 1;
}

void zrv2_recursion_budget_restore(ZRV2_recursion_budget_scope& scope) {
  if (scope.units == 0) return;
  zrv2_recursion_budget_restore(scope.system, scope.units);
  // Zeroed so the destructor's later call cannot refund twice.
  scope.units = 0;
}
