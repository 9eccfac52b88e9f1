#pragma once
// The work one automatic constraining or dimensioning call may spend. The search of either can try a
// number of proposals that grows with the square of the model, and each trial is a full evaluation
// of the model, so a call counts the work of the evaluations it makes and, once the count reaches the
// limit, starts no further trial: the search ends with what it has proposed so far and the call says it
// stopped early. The count is of work done, never of time, so a call answers the same on every
// machine and under every load. The evaluation that takes a rejected trial out again is still made
// when the budget is spent, so the model is left as the accepted proposals made it.

#include <algorithm>

// The work of one evaluation is the number of nodes it takes in: the geometries of the model and the
// trial constraints in it. One call may spend this much (the baseline evaluation of each kind and
// the evaluations that take rejected trials out again included), or, for a model so large that a
// few evaluations spend that, kAutoMinimumEvaluations evaluations of the model.
inline constexpr long kAutoWorkUnits = 1200;
inline constexpr long kAutoMinimumEvaluations = 8;

class ZRV2_auto_work_budget {
 public:
  ZRV2_auto_work_budget() = default;
  // The limit for a model of `geometries` geometries.
  void size_for(long geometries) { limit_ = std::max(kAutoWorkUnits, kAutoMinimumEvaluations * geometries); }

  // One evaluation of `units` nodes was made.
  void count(long units) { used_ += units > 0 ? units : 1; }
  // No further trial may start.
  bool spent() const { return used_ >= limit_; }
  long used() const { return used_; }

 private:
  long limit_ = kAutoWorkUnits;
  long used_ = 0;
};
