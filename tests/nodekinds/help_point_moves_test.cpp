// Whether a help point that a resolution step fixed may be let go again, by the kind of evaluation.

#include "terms_fixture.h"

namespace terms_test {
namespace {

class HelpPointMovesTest : public TermsFixture {};

// Trial insertions of automatic dimensioning and constraining measure the model as it stands; every
// other evaluation may move the help point when the search from it finds nothing.
TEST_F(HelpPointMovesTest, OnlyTrialInsertionsKeepFixedHelpPoints) {
  struct Case {
    int kind;
    int may_move;
  };
  const Case cases[] = {
      {kEvaluationNone, 1},
      {kEvaluationEvaluate, 1},
      {kEvaluationReEvaluate, 1},
      {kEvaluationTransform, 1},
      {kEvaluationMove, 1},
      {kEvaluationDynamic, 1},
      {kEvaluationReEvaluateAfterMove, 1},
      {kEvaluationAutodimension, 0},
      {kEvaluationAutoconstrain, 0},
      {kEvaluationDeduction, 1},
  };
  for (const Case& c : cases) {
    dimension_system.set_evaluation_kind(c.kind);
    EXPECT_EQ(dimension_system.may_move_help_points(), c.may_move) << c.kind;
  }
}

}  // namespace
}  // namespace terms_test
