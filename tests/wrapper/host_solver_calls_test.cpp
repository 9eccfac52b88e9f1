// What each host operation asks of the solver, read from the solver's journal: which interface
// functions the container calls, with which arguments, and which requests reach no solver call at
// all. Then the effects of the change and undo requests, of a drag's shared motion and of the
// container's own id maps, each measured on the host's model or on the maps themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host_model_fixture.h"
#include "support/journal_capture.h"
#include "wrapper/constraint_container.h"
#include "zrv/host.h"
#include "zrv/zrv.h"

namespace {

using host_test::HostGeometry;

constexpr int kPoint = 1, kLine = 2, kCircle = 6, kParametric = 8;
constexpr int kDistance = 1, kRadius = 4;

using host_test::circle;
using host_test::point;

constraint::Transform3D identity() { return host_test::translation(0, 0); }

class HostSolverCallsTest : public host_test::HostModelTest {
 protected:
  // Starts reading the solver's journal afresh.
  void watch() {
    if (!attached) journal.attach(impl->Handle());
    attached = true;
    journal.clear();
  }

  // The interface calls the container made since watch(), one per call (its entry line, from the
  // function name on; nested calls and callbacks left out).
  std::vector<std::string> calls() const {
    // A long line goes on after a trailing backslash: join the pieces first.
    std::vector<std::string> joined;
    bool continued = false;
    for (const std::string& line : journal.masked_lines()) {
      if (continued) joined.back() += line;
      else joined.push_back(line);
      continued = !joined.back().empty() && joined.back().back() == '\\';
      if (continued) joined.back().pop_back();
    }
    std::vector<std::string> out;
    for (const std::string& line : joined) {
      if (line.empty() || line[0] == ' ') continue;
      const std::size_t at = line.find("-> ");
      if (at == std::string::npos) continue;
      const std::string body = line.substr(at + 3);
      if (body.size() >= 3 && body.compare(body.size() - 3, 3, "(T)") == 0) continue;
      if (body.rfind("ZRV_", 0) == 0) out.push_back(body);
    }
    return out;
  }

  // The names of those calls.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const std::string& c : calls()) out.push_back(c.substr(0, c.find(' ')));
    return out;
  }

  double distance(int a, int b) {
    const HostGeometry& p = at(a, 0);
    const HostGeometry& q = at(b, 0);
    return std::hypot(p.first.x - q.first.x, p.first.y - q.first.y);
  }

  zrv_test::JournalCapture journal;
  bool attached = false;
};

using Names = std::vector<std::string>;

// Adding, fixing and changing geometry: a new key reaches the solver once, a filed key or an
// unknown kind not at all; a fix asks the status first and fixes only what is not fixed; a change
// is noted until the next evaluation.
TEST_F(HostSolverCallsTest, GeometryRequestsCallTheSolverOnlyWhenTheyMust) {
  watch();
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  EXPECT_EQ(names(), Names{"ZRV_add_g"}) << journal.masked();

  watch();
  EXPECT_EQ(container->AddGeometry(1, 0, kCircle), 1);
  EXPECT_EQ(container->AddGeometry(2, 0, 3), 0);
  EXPECT_EQ(container->FixGeometry(1, 0, kCircle), 0);
  EXPECT_EQ(container->FixGeometry(1, 0, kParametric), 0);
  EXPECT_EQ(container->FixGeometry(2, 0, kPoint), 0);
  EXPECT_EQ(container->GeometryChanged(2, 0), 0);
  EXPECT_EQ(calls(), Names{}) << journal.masked();

  watch();
  EXPECT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  EXPECT_EQ(names(), (Names{"ZRV_status_g", "ZRV_fix"})) << journal.masked();
  watch();
  EXPECT_EQ(container->FixGeometry(1, 0, kLine), 1);
  EXPECT_EQ(names(), Names{"ZRV_status_g"}) << journal.masked();

  watch();
  EXPECT_EQ(container->GeometryChanged(1, 0), 1);
  ASSERT_EQ(calls().size(), 1u) << journal.masked();
  EXPECT_EQ(calls()[0], "ZRV_changed_g ( %P CHANGED_UNTIL_RE_EVALUATE )");

  watch();
  EXPECT_EQ(container->RemoveGeometry(1, 0), 1);
  EXPECT_EQ(names(), Names{"ZRV_erase_g"}) << journal.masked();
  watch();
  EXPECT_EQ(container->RemoveGeometry(1, 0), 0);
  EXPECT_EQ(calls(), Names{}) << journal.masked();
}

// Constraints: a filed id and a kind without a class reach no solver call; a radius reaches the
// solver on the circle alone, every other kind between its two geometries; each is erased as what
// it was added as.
TEST_F(HostSolverCallsTest, ConstraintRequestsCallTheSolverOnlyWhenTheyMust) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(3, 0)), 1);
  ASSERT_EQ(add(3, 0, circle(0, 0, 2)), 1);

  watch();
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 4.0), 1);
  EXPECT_EQ(names(), Names{"ZRV_add_d"}) << journal.masked();
  watch();
  ASSERT_EQ(add_between(11, kRadius, 3, 0, 0, 0, 2.5), 1);
  EXPECT_EQ(names(), Names{"ZRV_add_r"}) << journal.masked();

  watch();
  log.constraint_queries.clear();
  EXPECT_EQ(container->AddConstraint(10, kRadius, 0), 1);
  EXPECT_EQ(add_between(12, 3, 1, 0, 2, 0, 1.0), 0);
  EXPECT_EQ(add_between(13, kDistance, 1, 0, 2, 7, 1.0), 0);
  EXPECT_EQ(container->ConstraintChanged(11), 0) << "a radius has no dimension node";
  EXPECT_EQ(calls(), Names{}) << journal.masked();
  EXPECT_EQ(log.constraint_queries, (std::vector<int>{12, 13}));

  watch();
  EXPECT_EQ(container->ConstraintChanged(10), 1);
  ASSERT_EQ(calls().size(), 1u) << journal.masked();
  EXPECT_EQ(calls()[0], "ZRV_changed_d ( %P CHANGED_UNTIL_RE_EVALUATE )");

  watch();
  EXPECT_EQ(container->RemoveConstraint(11), 1);
  EXPECT_EQ(container->RemoveConstraint(10), 1);
  EXPECT_EQ(container->RemoveConstraint(10), 2);
  EXPECT_EQ(names(), (Names{"ZRV_erase_r", "ZRV_erase_d"})) << journal.masked();
}

// The whole-model requests and the arguments they pass: the automatic run with the container's
// tolerances and the host's low ten mask bits, an id 0 or an unknown geometry as an empty list;
// evaluation in the standard mode; reset that keeps requests; undo to the previous state; a dump
// at detail 10.
TEST_F(HostSolverCallsTest, ModelRequestsPassTheirArguments) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(0, 1e-9)), 1);

  watch();
  EXPECT_EQ(container->AutoConstrain(0, 0, 2, 0, -1), 1);
  EXPECT_EQ(container->AutoConstrain(1, 0, 99, 0, 0x404), 1);
  const std::vector<std::string> lines = calls();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[0].rfind("ZRV_autoconstrain ( 0.0001 9.9999999999999995e-08 1023 NULL 0 [ %P ] 1 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("ZRV_autoconstrain ( 0.0001 9.9999999999999995e-08 4 [ %P ] 1 NULL 0 ", 0), 0u) << lines[1];

  watch();
  container->Evaluate();
  ASSERT_FALSE(calls().empty()) << journal.masked();
  EXPECT_EQ(calls()[0], "ZRV_re_evaluate ( 0 NULL FALSE ZRV_STANDARD_SOLVE )");

  watch();
  EXPECT_EQ(container->Reset(), 1);
  EXPECT_EQ(container->Undo(), 1);
  EXPECT_EQ(calls(), (Names{"ZRV_reset ( FALSE )", "ZRV_undo_evaluation ( ZRV_UNDO_TO_PREVIOUS )"}))
      << journal.masked();
}

// A drag checks every argument before it touches the solver: lists of different lengths or an
// unknown geometry reach no call, not even the reset. Empty lists reset and move nothing.
TEST_F(HostSolverCallsTest, DragRefusedBeforeItResets) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  const constraint::Transform3D t = identity();
  watch();
  EXPECT_EQ(container->Drag({1, 1}, {0, 0, 0}, t), 0);
  EXPECT_EQ(container->Drag({1, 5}, {0, 0}, t), 0);
  EXPECT_EQ(calls(), Names{}) << journal.masked();

  watch();
  container->Drag({}, {}, t);
  const std::vector<std::string> lines = calls();
  ASSERT_GE(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[0], "ZRV_reset ( FALSE )");
  EXPECT_EQ(lines[1].rfind("ZRV_move_and_evaluate ( 0 ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("ZRV_RELAXATION_SOLVE"), std::string::npos) << lines[1];
}

// Every dragged geometry receives the one motion made of the rotation and translation of rows 0
// and 1; column 2 and rows 2 and 3 of the host's matrix are never read, not even when they are
// not numbers.
TEST_F(HostSolverCallsTest, DragGivesEveryGeometryTheSameMotion) {
  ASSERT_EQ(add(1, 0, point(1, 0)), 1);
  ASSERT_EQ(add(2, 0, point(0, 2)), 1);
  ASSERT_EQ(add(3, 0, point(5, 5)), 1);
  const double c = std::cos(0.5), s = std::sin(0.5);
  constraint::Transform3D t{};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto& row : t.m) std::fill(std::begin(row), std::end(row), nan);
  t.m[0][0] = c;
  t.m[0][1] = -s;
  t.m[0][3] = 2.0;
  t.m[1][0] = s;
  t.m[1][1] = c;
  t.m[1][3] = -1.0;
  EXPECT_EQ(container->Drag({1, 2}, {0, 0}, t), 1);
  EXPECT_NEAR(at(1, 0).first.x, c + 2.0, 1e-9);
  EXPECT_NEAR(at(1, 0).first.y, s - 1.0, 1e-9);
  EXPECT_NEAR(at(2, 0).first.x, -2.0 * s + 2.0, 1e-9);
  EXPECT_NEAR(at(2, 0).first.y, 2.0 * c - 1.0, 1e-9);
  EXPECT_EQ(at(3, 0).first.x, 5.0);
  EXPECT_EQ(at(3, 0).first.y, 5.0);
}

// A geometry or a value the host changed reaches the next evaluation once the host says so; undo
// hands the previous positions back to the host.
TEST_F(HostSolverCallsTest, ChangesReachTheSolveAndUndoRestoresTheHost) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(4, 1)), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 5.0), 1);
  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(1, 2), 5.0, 1e-7);

  // A new value: the point goes to the new distance.
  constraints[10].value = 7.0;
  ASSERT_EQ(container->ConstraintChanged(10), 1);
  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(1, 2), 7.0, 1e-7);

  // The fixed point moved by the host: the other point follows it.
  at(1, 0).first = {10, 0, 0};
  ASSERT_EQ(container->GeometryChanged(1, 0), 1);
  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_EQ(at(1, 0).first.x, 10.0);
  EXPECT_NEAR(distance(1, 2), 7.0, 1e-7);
  const HostGeometry solved = at(2, 0);

  // Undo of the last evaluation puts the point back where it was before it.
  constraints[10].value = 9.0;
  ASSERT_EQ(container->ConstraintChanged(10), 1);
  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(1, 2), 9.0, 1e-7);
  EXPECT_EQ(container->Undo(), 1);
  EXPECT_NEAR(at(2, 0).first.x, solved.first.x, 1e-9);
  EXPECT_NEAR(at(2, 0).first.y, solved.first.y, 1e-9);
}

// The container's id maps: one id carries geometries of several types, erased one by one; filing a
// type again replaces (and destroys) the object; a constraint id is filed once; a flush skips ids
// no longer filed; iteration visits every id once.
TEST_F(HostSolverCallsTest, IdMapsFileFindAndEraseByTheirKeys) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(1, 3, circle(0, 0, 1)), 1);
  ASSERT_EQ(add(2, 0, point(1, 0)), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 1.0), 1);

  int id = 0;
  constraint::GeometryTypeMap* types = nullptr;
  std::set<int> seen;
  for (int more = impl->FirstGeometry(&id, &types); more == 1; more = impl->NextGeometry(&id, &types)) {
    EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_EQ(types->size(), id == 1 ? 2u : 1u);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2}));

  EXPECT_EQ(impl->EraseGeometry(1, 9), 0) << "no such type: nothing erased, the id stays";
  EXPECT_EQ(impl->EraseGeometry(9, 0), 0);
  EXPECT_EQ(container->RemoveGeometry(1, 3), 1);
  EXPECT_NE(impl->GetGeometryNode(1, 0), nullptr) << "the other type of the id stays";

  constraint::Dimension_c* filed = nullptr;
  ASSERT_EQ(impl->FindConstraint(10, &filed), 1);
  EXPECT_EQ(impl->StoreConstraint(10, filed), 0) << "an id is filed once";
  EXPECT_EQ(impl->FindConstraint(10, &filed), 1);

  int count = 0;
  constraint::ConstraintCell* cell = nullptr;
  for (int more = impl->FirstConstraint(&id, &cell); more == 1; more = impl->NextConstraint(&id, &cell)) {
    EXPECT_EQ(id, 10);
    EXPECT_EQ(cell->object.get(), filed);
    ++count;
  }
  EXPECT_EQ(count, 1);

  EXPECT_EQ(impl->QueueConstraintRemoval(77), 1);
  EXPECT_EQ(impl->FlushConstraintRemovals(), 1);
  EXPECT_FALSE(impl->IsConstraintRemovalQueued(77));
  EXPECT_EQ(impl->FindConstraint(10, &filed), 1);

  // An id queued at another time is gone with the next removal, even of an unknown id.
  ASSERT_EQ(impl->EraseNode(1, impl->GetConstraintNode(10)), 1);
  EXPECT_TRUE(impl->IsConstraintRemovalQueued(10));
  EXPECT_EQ(container->RemoveConstraint(42), 2);
  EXPECT_FALSE(impl->IsConstraintRemovalQueued(10));
  EXPECT_EQ(impl->FindConstraint(10, &filed), 0);

  EXPECT_EQ(impl->EraseNode(7, impl->GetGeometryNode(2, 0)), 0) << "not a node kind";
  EXPECT_EQ(impl->EraseNode(0, nullptr), 0);
  EXPECT_NE(impl->GetGeometryNode(2, 0), nullptr);

  // Filing under a key in use replaces the object (the old one is destroyed: no leak).
  constraint::consGeometry_c* const fresh = constraint::CreateGeometryObject(kPoint, impl);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(impl->StoreGeometry(1, 5, fresh), 1);
  EXPECT_EQ(impl->StoreGeometry(1, 5, constraint::CreateGeometryObject(kLine, impl)), 1);
  constraint::consGeometry_c* found = nullptr;
  ASSERT_EQ(impl->FindGeometry(1, 5, &found), 1);
  EXPECT_EQ(found->GetKind(), kLine);
  EXPECT_EQ(impl->StoreGeometry(1, 6, nullptr), 0);
}

// The container's end tells the host nothing: the solver's teardown erases every node without a
// wrapper function registered, so the host hears of no erasure and no motion.
TEST_F(HostSolverCallsTest, ReleasingTheContainerReportsNothingToTheHost) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(4, 1)), 1);
  ASSERT_EQ(add(3, 0, circle(1, 1, 2)), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 5.0), 1);
  ASSERT_EQ(add_between(11, kRadius, 3, 0, 0, 0, 3.0), 1);
  ASSERT_EQ(container->Evaluate(), 1);
  log.erased.clear();
  log.transformed.clear();
  const std::size_t queries = log.constraint_queries.size();
  impl = nullptr;
  container.reset();
  EXPECT_TRUE(log.erased.empty());
  EXPECT_TRUE(log.transformed.empty());
  EXPECT_EQ(log.constraint_queries.size(), queries);
}

}  // namespace
