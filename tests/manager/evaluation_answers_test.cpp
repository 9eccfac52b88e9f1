// The answers of every evaluation entry for models the solve leaves solved, not consistent or
// over-defined: the evaluation type says how much was evaluated, the move outcome and the drag
// outcome say whether the constraints hold, and none of them claims a solve that the geometry does
// not show. The test measures the distances on the application's own model.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "numeric/evaluation_call_memory.h"
#include "interface/dimension_system.h"
#include "manager/manager.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::ZrvSketch;

constexpr double kMeasured = 1e-6;  // well inside the linear resolution of the sketches

// A distance the model asks for, between two points of the fake application.
struct Asked {
  FakeGeometry* a;
  FakeGeometry* b;
  double value;
  ZRV2_d_node* node;
};

struct Built {
  FakeGeometry* dragged = nullptr;
  std::vector<Asked> asked;
};

enum class Shape { WellDefined, UnderDefined, NotConsistent, OverDefined, OverDefinedAgreeing, BrokenTriangle };

struct ModelCase {
  const char* name;
  Shape shape;
  // What the statuses report: every constraint D_SOLVED, or every constraint in the given range.
  int status_low, status_high;
  // Whether the model's solved state is settled; where it is not, only the answers are held against
  // what the geometry shows.
  bool settled = true;
};

void ask(ZrvSketch& s, Built& b, FakeGeometry* p, FakeGeometry* q, double value) {
  b.asked.push_back({p, q, value, s.constrain(ZRV_DISTANCE, value, p, q)});
}

// A free point C held by distances from fixed points A (0, 0), B (10, 0) and D (5, 10), or three free
// points whose distances break the triangle inequality.
Built build(ZrvSketch& s, Shape shape) {
  Built b;
  if (shape == Shape::BrokenTriangle) {
    FakeGeometry* p = s.keep(s.app.add_point(0, 0), false);
    FakeGeometry* q = s.keep(s.app.add_point(1, 0.5), false);
    b.dragged = s.keep(s.app.add_point(2, -0.5), false);
    ask(s, b, p, q, 1.0);
    ask(s, b, q, b.dragged, 1.0);
    ask(s, b, b.dragged, p, 5.0);
    return b;
  }
  FakeGeometry* a = s.keep(s.app.add_point(0, 0), true);
  FakeGeometry* fixed_b = s.keep(s.app.add_point(10, 0), true);
  b.dragged = s.keep(s.app.add_point(3, 3), false);
  switch (shape) {
    case Shape::WellDefined:
      ask(s, b, b.dragged, a, 6.0);
      ask(s, b, b.dragged, fixed_b, 8.0);
      break;
    case Shape::UnderDefined:
      ask(s, b, b.dragged, a, 6.0);
      break;
    case Shape::NotConsistent:
      ask(s, b, b.dragged, a, 3.0);
      ask(s, b, b.dragged, fixed_b, 4.0);
      break;
    case Shape::OverDefined:
    case Shape::OverDefinedAgreeing: {
      FakeGeometry* d = s.keep(s.app.add_point(5, 10), true);
      ask(s, b, b.dragged, a, 6.0);
      ask(s, b, b.dragged, fixed_b, 8.0);
      // (3.6, 4.8) meets the first two; the third agrees with them there, or not.
      ask(s, b, b.dragged, d, shape == Shape::OverDefined ? 1.0 : std::sqrt(1.4 * 1.4 + 5.2 * 5.2));
      break;
    }
    case Shape::BrokenTriangle:
      break;
  }
  return b;
}

bool measured_solved(const Built& b) {
  for (const Asked& d : b.asked)
    if (std::fabs(std::hypot(d.a->x - d.b->x, d.a->y - d.b->y) - d.value) > kMeasured) return false;
  return true;
}

// What an entry answers: an evaluation type, a move outcome, or the logical of the older entries;
// the drag entries also write a drag outcome.
enum class Answer { Type, Move, Logical };

struct EntryCase {
  const char* name;
  Answer answer;
  bool drag;      // writes a drag outcome
  bool specific;  // ZRV_DRAG_SPECIFIC: the dragged point must also end where it was asked to go
  std::function<int(ZrvSketch&, ZRV2_g_node*, int*)> call;
};

const double kStep[9] = {1, 0, 0.5, 0, 1, 0.25, 0, 0, 1};  // a translation by (0.5, 0.25)
const double* const kSteps[1] = {kStep};
const int kGeneral[1] = {ZRV_DT_GENERAL};

std::vector<EntryCase> entries() {
  return {
      {"ZRV_evaluate", Answer::Type, false, false, [](ZrvSketch& s, ZRV2_g_node*, int*) { return s.evaluate(); }},
      {"ZRV_evaluate_partitions", Answer::Type, false, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int*) {
         return ZRV_evaluate_partitions(s.h, 1, &g, 0, nullptr, ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_re_evaluate", Answer::Type, false, false,
       [](ZrvSketch& s, ZRV2_g_node*, int*) { return ZRV_re_evaluate(s.h, 0, nullptr, 0, ZRV_STANDARD_SOLVE); }},
      {"ZRV_re_evaluate_partitions", Answer::Type, false, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int*) {
         return ZRV_re_evaluate_partitions(s.h, 1, &g, 0, nullptr, 0, ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_move_and_evaluate", Answer::Move, false, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int*) {
         return ZRV_move_and_evaluate(s.h, 1, &g, kSteps, nullptr, nullptr, ZRV_RELAXATION_SOLVE);
       }},
      {"ZRV_dynamic_evaluateg", Answer::Type, true, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_dynamic_evaluateg(s.h, 1, &g, kSteps, nullptr, kGeneral, out, ZRV_DRAG_POSSIBLE,
                                      ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_dynamic_evaluateg specific", Answer::Type, true, true,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_dynamic_evaluateg(s.h, 1, &g, kSteps, nullptr, kGeneral, out, ZRV_DRAG_SPECIFIC,
                                      ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_dynamic_evaluate_partitionsg", Answer::Type, true, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_dynamic_evaluate_partitionsg(s.h, 1, &g, 1, &g, kSteps, nullptr, kGeneral, out, ZRV_DRAG_POSSIBLE,
                                                 ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_old_re_evaluate", Answer::Logical, false, false,
       [](ZrvSketch& s, ZRV2_g_node*, int*) { return ZRV_old_re_evaluate(s.h, 0, nullptr, 0, ZRV_STANDARD_SOLVE); }},
      {"ZRV_old_transform_and_evaluate3", Answer::Logical, true, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_old_transform_and_evaluate3(s.h, 1, &g, kSteps, nullptr, kGeneral, ZRV_DRAG_POSSIBLE, out,
                                                ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_old_transform_and_evaluate2", Answer::Logical, true, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_old_transform_and_evaluate2(s.h, 1, &g, kSteps, nullptr, ZRV_DRAG_POSSIBLE, out,
                                                ZRV_STANDARD_SOLVE);
       }},
      {"ZRV_old_transform_and_evaluate_mode", Answer::Logical, true, false,
       [](ZrvSketch& s, ZRV2_g_node* g, int* out) {
         return ZRV_old_transform_and_evaluate_mode(s.h, 1, &g, kStep, nullptr, ZRV_DRAG_POSSIBLE, out,
                                                    ZRV_STANDARD_SOLVE);
       }},
  };
}

const ModelCase kModels[] = {
    {"well defined", Shape::WellDefined, D_SOLVED, D_SOLVED},
    {"under-defined", Shape::UnderDefined, D_SOLVED, D_SOLVED},
    {"not consistent", Shape::NotConsistent, D_NOT_CONSISTENT, D_NOT_CONSISTENT_UNKNOWN},
    {"over-defined", Shape::OverDefined, D_OVER_DEFINED, D_OVER_DEFINED},
    // The third distance agrees with the other two: not recognised as implied yet, all three are
    // reported over-defined and the point stays as drawn; the answers must say so.
    {"over-defined, values agreeing", Shape::OverDefinedAgreeing, D_UNKNOWN, D_SOLVED, false},
    {"triangle inequality broken", Shape::BrokenTriangle, D_NOT_CONSISTENT, D_NOT_CONSISTENT_UNKNOWN},
};

// Every entry on every model, twice in a row on the same model (the repeat may reuse the first
// call's resolution), fresh and after a full evaluation.
TEST(EvaluationAnswersTest, EveryEntryAnswersWhatItDidOnEveryModel) {
  for (const ModelCase& model : kModels) {
    for (const EntryCase& entry : entries()) {
      for (const bool evaluated_before : {false, true}) {
        SCOPED_TRACE(std::string(model.name) + " / " + entry.name + (evaluated_before ? " after ZRV_evaluate" : ""));
        ZrvSketch s;
        const Built b = build(s, model.shape);
        ZRV2_g_node* const dragged = s.node_of(b.dragged);
        if (evaluated_before) {
          ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
        }
        for (int call = 0; call < 2; ++call) {
          SCOPED_TRACE(call == 0 ? "first call" : "repeat");
          if (std::string(entry.name) == "ZRV_re_evaluate" && call == 1) {
            // The prediction (of a whole-model re-evaluation) agrees with what the repeat is about to
            // answer.
            EXPECT_EQ(ZRV_next_re_evaluate_type(s.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULLY_INCREMENTAL_EVAL);
          }
          int outcome = -1;
          const int answer = entry.call(s, dragged, &outcome);
          const bool solved = measured_solved(b);
          // A repeat of the same call on an unchanged model reuses the cached evaluation, also one
          // that left constraints unmet; a first call (a drag's first step included) evaluates anew,
          // except a re-evaluation right after a full one.
          const bool reused = call == 1 || (evaluated_before && !entry.drag && entry.answer != Answer::Move &&
                                            std::string(entry.name).find("re_evaluate") != std::string::npos);
          switch (entry.answer) {
            case Answer::Type: {
              const bool full_only = std::string(entry.name).rfind("ZRV_evaluate", 0) == 0;
              const int expected = full_only || !reused ? ZRV_FULL_EVAL : ZRV_FULLY_INCREMENTAL_EVAL;
              EXPECT_EQ(answer, expected);
              EXPECT_EQ(ZRV_last_evaluation_type(s.h), expected);
              break;
            }
            case Answer::Move:
              // The point is never where it was moved to: at best solved, never exactly.
              EXPECT_EQ(answer, solved ? ZRV_M_AND_E_SOLVED : ZRV_M_AND_E_FAILED);
              EXPECT_EQ(ZRV_last_evaluation_type(s.h), ZRV_FULL_EVAL);
              break;
            case Answer::Logical:
              EXPECT_EQ(answer, reused ? 1 : 0);
              EXPECT_EQ(ZRV_last_evaluation_type(s.h), reused ? ZRV_FULLY_INCREMENTAL_EVAL : ZRV_FULL_EVAL);
              break;
          }
          if (entry.drag) {
            // A drag succeeds only where every constraint holds; a specific drag also needs the point
            // where it was asked to go, which none of these models allows.
            EXPECT_EQ(outcome, solved && !entry.specific ? ZRV_DRAG_SUCCEEDED : ZRV_DRAG_FAILED);
          }
          // Whatever the answer, the statuses say what the solve made of every constraint.
          for (const Asked& d : b.asked) {
            const int status = ZRV_status_d(s.h, d.node);
            EXPECT_GE(status, model.status_low);
            EXPECT_LE(status, model.status_high);
          }
          if (model.settled) {
            EXPECT_EQ(solved, model.status_low == D_SOLVED);
          }
        }
      }
    }
  }
}

// A re-evaluation from the cached resolution that fails on the way (here: the application asks to
// stop) discards the evaluation; the system then answers 0, not incremental, so that no count
// treats the discarded system as re-used.
TEST(EvaluationAnswersTest, DiscardedCachedReEvaluationIsNotIncremental) {
  int discarded_calls = 0;
  for (int polls = 0; polls < 40; ++polls) {
    SCOPED_TRACE(polls);
    ZrvSketch s;
    const Built b = build(s, Shape::WellDefined);
    ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    ZRV_set_option(s.h, ZRV_OP_ABORT_ON);
    ZRV2_idimension_system* const system = s.node_of(b.dragged)->dimension_system();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->cache_state, 1);
    s.app.abort_polls = 0;
    s.app.abort_after_polls = polls;
    const int result = system->re_evaluate(0, nullptr, 0, ZRV_STANDARD_SOLVE);
    if (system->cache_state == 0 && system->evaluation_kind == kEvaluationNone) {
      ++discarded_calls;
      EXPECT_EQ(result, 0);
    }
    s.app.abort_after_polls = -1;
  }
  EXPECT_GT(discarded_calls, 0) << "no poll count stopped the cached re-evaluation";
}

}  // namespace
