#pragma once
// Scoped guard around a numerical solve that runs while a position pass keeps its known-quantity masks
// in the nodes' order words: when the context's pass switch is on, it saves and clears the order word
// of every node of the system's unknown list and of every set member, switches the pass off, and on
// exit switches it on again and puts every saved word back. With the switch off it does nothing.

#include <cstdint>
#include <utility>
#include <vector>

class ZRV2_idimension_system;
class ZRV2_node;

class zrv2_solve_state_guard {
 public:
  explicit zrv2_solve_state_guard(ZRV2_idimension_system* system);
  ~zrv2_solve_state_guard();
  zrv2_solve_state_guard(const zrv2_solve_state_guard&) = delete;
  zrv2_solve_state_guard& operator=(const zrv2_solve_state_guard&) = delete;

 private:
  int* word_ = nullptr;                                     // the pass switch while it was on; else null
  std::vector<std::pair<ZRV2_node*, std::int32_t>> saved_;  // nodes and their order words
};
