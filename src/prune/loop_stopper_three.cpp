// The loop stopper of the recursive symmetry tests: a triple met again answers with the code it was
// left with (0 while it is still being examined further up the recursion).

#include "prune/loop_stopper_three.h"

void ZRV2_loop_stopper_three::push(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3) {
  first_.push(g1);
  second_.push(g2);
  third_.push(g3);
  codes_.push(&code_in_progress_);
}

void ZRV2_loop_stopper_three::set_last_result(std::int32_t kind) {
  if (!codes_.empty()) codes_.pop();
  codes_.push(kind == 1 ? &code_degenerate_ : kind == 2 ? &code_proven_ : &code_in_progress_);
}

void ZRV2_loop_stopper_three::set_result_of(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, std::int32_t kind) {
  std::int32_t* const code = kind == 1 ? &code_degenerate_ : kind == 2 ? &code_proven_ : &code_in_progress_;
  ZRV2_stack<std::int32_t> later;
  // The codes above the entry are lifted off and put back: the stack is addressed from its top.
  for (std::size_t i = 0; i < first_.count() && i < second_.count() && i < third_.count() && i < codes_.count(); ++i) {
    if (same(first_.at(i), g1) == 0 || same(second_.at(i), g2) == 0 || same(third_.at(i), g3) == 0) continue;
    for (std::size_t k = 0; k < i; ++k) later.push(codes_.pop());
    codes_.pop();
    codes_.push(code);
    while (!later.empty()) codes_.push(later.pop());
    return;
  }
}

int ZRV2_loop_stopper_three::find(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, std::int32_t* code) {
  for (std::size_t i = 0; i < first_.count() && i < second_.count() && i < third_.count(); ++i) {
    if (same(first_.at(i), g1) == 0 || same(second_.at(i), g2) == 0 || same(third_.at(i), g3) == 0) continue;
    // A set_last_result on an empty stopper leaves a code without a triple; the code stack is read
    // only where it has an entry.
    const std::int32_t* const c = codes_.at(i);
    if (code != nullptr && c != nullptr) *code = *c;
    return 1;
  }
  return 0;
}

void ZRV2_loop_stopper_three::reset() {
  first_.clear();
  second_.clear();
  third_.clear();
  codes_.clear();
}
