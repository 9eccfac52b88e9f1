#pragma once
// One level's hold on the recursion budget of a dimension system: the units are taken when the
// scope opens and given back by zrv2_recursion_budget_restore, at the latest when it closes, so every
// way out of a level returns them. Never owns the system; a null system makes a scope that does
// nothing and is never exhausted.

#include <cstdint>

class ZRV2_idimension_system;

class ZRV2_recursion_budget_scope {
 public:
  ZRV2_recursion_budget_scope(ZRV2_idimension_system* system, std::int32_t units);
  ~ZRV2_recursion_budget_scope();
  ZRV2_recursion_budget_scope(const ZRV2_recursion_budget_scope&) = delete;
  ZRV2_recursion_budget_scope& operator=(const ZRV2_recursion_budget_scope&) = delete;

  // True while the budget is below zero: the level must return without work (the overflow flag
  // was set when the units were taken).
  bool exhausted() const;

  ZRV2_idimension_system* system;
  std::int32_t units;  // still held; 0 once given back
};

// Gives `units` back to the system's budget and sets the overflow flag when the budget is still
// negative. The flag is never cleared here (only the evaluation start clears it), so a walk cut
// short deep down stays visible after every level above it has given its units back. Null: nothing.
void zrv2_recursion_budget_restore(ZRV2_idimension_system* system, std::int32_t units);
// The same for a scope's units; a second call gives nothing.
void zrv2_recursion_budget_restore(ZRV2_recursion_budget_scope& scope);
