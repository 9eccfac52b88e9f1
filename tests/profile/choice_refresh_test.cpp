// Refreshing the discrete choices of a solution: which constraints the profile component fixes, the
// half space a distance between two points takes from a reference line, and the solution indices of
// solved geometry taken again from the present positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/recording_provider.h"
#include "manager/choice_refresh.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

// A provider that refuses the handles it is told to.
class ChoiceProvider : public zrv_test::RecordingProvider {
 public:
  bool owns_handle(void* handle) override { return handle != nullptr && refused.count(handle) == 0; }
  std::set<void*> refused;
};

class ChoiceRefreshTest : public ProfileFixture {
 protected:
  ~ChoiceRefreshTest() override { itf()->set_provider(nullptr); }
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    return ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, nullptr, nullptr), a, b);
  }
  ChoiceProvider provider;
  int item_a = 0, item_b = 0, item_c = 0, item_d = 0;
};

}  // namespace

TEST_F(ChoiceRefreshTest, ProfileFixesChoicesByOwnershipAndKind) {
  itf()->set_provider(&provider);
  // Application dimensions between application geometry: the application keeps their choices.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  ZRV2_d_node* const plain = distance(a, b, 5.0);
  EXPECT_FALSE(zrv2_profile_choice_fixed(plain));
  EXPECT_FALSE(zrv2_profile_choice_fixed(nullptr));

  // A switched-off constraint is the profile's whatever its ends.
  ZRV2_g_node* const s1 = point(0, 0);
  ZRV2_g_node* const s2 = point(0, 2);
  ZRV2_d_node* const switched = distance(s1, s2, 2.0);
  ASSERT_EQ(itf()->suppress_d_node(switched), 0);
  EXPECT_TRUE(zrv2_profile_choice_fixed(switched));

  // An application dimension whose ends the provider owns is the profile's; one refused end is enough
  // to give it back.
  ZRV2_g_node* const pa = point(10, 0);
  ZRV2_g_node* const pb = point(10, 5);
  ASSERT_EQ(itf()->set_profile_item(pa, &item_a), 0);
  ASSERT_EQ(itf()->set_profile_item(pb, &item_b), 0);
  ZRV2_d_node* const owned_ends = distance(pa, pb, 5.0);
  EXPECT_TRUE(zrv2_profile_choice_fixed(owned_ends));
  EXPECT_FALSE(zrv2_constraint_has_non_provider_node(owned_ends));
  provider.refused.insert(&item_b);
  EXPECT_TRUE(zrv2_constraint_has_non_provider_node(owned_ends));
  EXPECT_FALSE(zrv2_profile_choice_fixed(owned_ends));
  provider.refused.clear();

  // A kit-made dimension between profile geometry: a distance or an angle is not the profile's,
  // other kinds are.
  ZRV2_g_node* const l1 = line(0, 10, 1, 0);
  ZRV2_g_node* const l2 = line(0, 12, 1, 1);
  ASSERT_EQ(itf()->set_profile_item(l1, &item_c), 0);
  ASSERT_EQ(itf()->set_profile_item(l2, &item_d), 0);
  struct Case {
    int kind;
    ZRV2_g_node* first;
    ZRV2_g_node* second;
    bool fixed;
  };
  const Case cases[] = {
      {ZRV_DISTANCE, pa, pb, false},
      {ZRV_ANGLE, l1, l2, false},
      {ZRV_PARALLEL, l1, l2, true},
  };
  for (const Case& c : cases) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(c.kind, 0.5, nullptr, nullptr), c.first, c.second);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->dimension_data(), nullptr) << c.kind;
    d->dimension_data()->set_owner_handle(nullptr);
    EXPECT_FALSE(zrv2_constraint_has_non_profile_node(d)) << c.kind;
    EXPECT_EQ(zrv2_profile_choice_fixed(d), c.fixed) << c.kind;
  }
  // The same kinds with an end outside the profile are never the profile's.
  ZRV2_d_node* const mixed = ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, nullptr, nullptr), l1, line(0, 0, 0, 1));
  ASSERT_NE(mixed, nullptr);
  mixed->dimension_data()->set_owner_handle(nullptr);
  EXPECT_TRUE(zrv2_constraint_has_non_profile_node(mixed));
  EXPECT_FALSE(zrv2_profile_choice_fixed(mixed));
}

TEST_F(ChoiceRefreshTest, DistanceHalfSpaceFollowsTheOrderAlongAReferenceLine) {
  struct Case {
    double x1, y1, x2, y2;  // the two points
    double dx, dy;          // the reference line's direction
    int half_space;
  };
  const Case cases[] = {
      {0, 0, 5, 0, 1, 0, 2},   // first point behind the second
      {5, 0, 0, 0, 1, 0, 1},   // first point ahead
      {0, 0, 5, 0, -1, 0, 1},  // the line's sense decides
      {0, 0, 0, 5, 1, 0, 1},   // side by side across the line: not behind
      {0, 0, 3, 4, 0.6, 0.8, 2},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const p1 = point(c.x1, c.y1);
    ZRV2_g_node* const p2 = point(c.x2, c.y2);
    ZRV2_g_node* const reference = line(c.x1, c.y1, c.dx, c.dy);
    ZRV2_d_node* const d = distance(p1, p2, 5.0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(zrv2_apply_distance_reference(d->dimension_system(), d, reference));
    EXPECT_EQ(d->dimension_data()->alignment_attribute(2), c.half_space)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " along " << c.dx << "," << c.dy;
  }
  // Only a distance between two points, and only along a line.
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(1, 0);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_d_node* const between_points = distance(p, q, 1.0);
  ZRV2_d_node* const to_line = distance(p, l, 1.0);
  EXPECT_FALSE(zrv2_apply_distance_reference(between_points->dimension_system(), between_points, q));
  EXPECT_FALSE(zrv2_apply_distance_reference(to_line->dimension_system(), to_line, l));
  EXPECT_FALSE(zrv2_apply_distance_reference(between_points->dimension_system(), between_points, nullptr));
  ZRV2_g_node* found = l;
  EXPECT_FALSE(zrv2_find_distance_reference(to_line->dimension_system(), to_line, &found));
  EXPECT_EQ(found, nullptr);
}

// A point placed from two fixed points: its solution index, spoiled after the solve, is taken again
// from where the point stands; a point marked as placed by a special solver keeps its mark.
TEST_F(ChoiceRefreshTest, ConstraintRefreshTakesTheEndsSolutionAgain) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(10, 0);
  ZRV2_g_node* const c = point(4, 4);
  ZRV_fix(h, a);
  ZRV_fix(h, b);
  ZRV2_d_node* const ac = distance(c, a, 6.0);
  ZRV2_d_node* const bc = distance(c, b, 8.0);
  ASSERT_NE(ac, nullptr);
  ASSERT_NE(bc, nullptr);
  ZRV2_g_node* const all[] = {a, b, c};
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  const int solved = c->solution_choice;
  ASSERT_NE(solved, -1);

  c->solution_choice = solved + 7;
  EXPECT_EQ(itf()->update_alignment(ac, 0), 0);
  EXPECT_EQ(c->solution_choice, solved + 7) << "without the node flag only the constraint refreshes";
  EXPECT_EQ(itf()->update_alignment(ac, 1), 0);
  EXPECT_EQ(c->solution_choice, solved);

  c->solution_choice = -1;
  EXPECT_EQ(itf()->update_alignment(bc, 1), 0);
  EXPECT_EQ(c->solution_choice, -1);
  EXPECT_EQ(itf()->update_alignment(nullptr, 1), 2);
}

// The node refresh of a list: with no profile geometry no node passes the profile test, so mode 1
// and mode 2 take the choices again and mode 0 leaves them.
TEST_F(ChoiceRefreshTest, NodeRefreshSelectsByTheProfileTest) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(10, 0);
  ZRV2_g_node* const c = point(4, -4);
  ZRV_fix(h, a);
  ZRV_fix(h, b);
  ASSERT_NE(distance(c, a, 6.0), nullptr);
  ASSERT_NE(distance(c, b, 8.0), nullptr);
  ZRV2_g_node* const all[] = {a, b, c};
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV2_idimension_system* const system = c->dimension_system();
  ASSERT_NE(system, nullptr);
  const int solved = c->solution_choice;
  ASSERT_NE(solved, -1);
  EXPECT_FALSE(zrv2_node_is_profile_owned(c));

  struct Case {
    int mode;
    bool rechosen;
  };
  for (const Case& k : {Case{0, false}, Case{1, true}, Case{2, true}}) {
    c->solution_choice = solved + 7;
    EXPECT_TRUE(zrv2_refresh_node_choices(system, &system->resolved_list, k.mode));
    EXPECT_EQ(c->solution_choice, k.rechosen ? solved : solved + 7) << "mode " << k.mode;
  }
  EXPECT_FALSE(zrv2_refresh_node_choices(system, nullptr, 2));
}

// Refreshing every constraint re-measures each dimension's half space from the present positions.
TEST_F(ChoiceRefreshTest, RefreshAllMeasuresHalfSpacesFromPresentPositions) {
  zrv_test::FakeGeometry* const pg = app.add_point(2, 3);
  ZRV2_g_node* const p = ZRV_add_g(h, pg);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_d_node* const d = distance(p, l, 3.0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(itf()->update_all_alignments(), 0);
  const int above = d->dimension_data()->alignment_attribute(2);
  pg->y = -3;
  itf()->reload_geometries();
  ASSERT_EQ(itf()->update_all_alignments(), 0);
  const int below = d->dimension_data()->alignment_attribute(2);
  EXPECT_NE(above, below);
  EXPECT_EQ(above + below, 3) << "the two sides of the line are half spaces 1 and 2";
}

// Switching every constraint back on touches only the redundant ones that were switched off.
TEST_F(ChoiceRefreshTest, UnsuppressAllTouchesOnlySwitchedOffRedundantConstraints) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  ZRV2_g_node* const c = point(6, 0);
  ZRV2_d_node* const off = distance(a, b, 5.0);
  ZRV2_d_node* const redundant = distance(b, c, 5.0);
  ASSERT_EQ(itf()->suppress_d_node(off), 0);
  redundant->status = REDUNDANT;
  EXPECT_EQ(itf()->unsuppress_all_d_nodes(), 0);
  EXPECT_EQ(off->status, UNKNOWN);
  EXPECT_TRUE(off->first_link()->is_active());
  EXPECT_TRUE(off->second_link()->is_active());
  EXPECT_EQ(redundant->status, REDUNDANT);
  EXPECT_EQ(itf()->suppress_d_node(nullptr), 2);
  EXPECT_EQ(itf()->unsuppress_d_node(nullptr), 2);
}

// Taken from the initial positions, a point moved across a line keeps the half space it started in,
// and ends where it was moved to; taken in place, the half space follows the move.
TEST_F(ChoiceRefreshTest, ChoicesFromInitialPositionsThenBackToTheMovedState) {
  ZRV2_g_node* const p = point(2, 3);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_d_node* const d = distance(p, l, 3.0);
  ASSERT_NE(d, nullptr);
  ZRV2_idimension_system* const s = d->dimension_system();
  ASSERT_TRUE(zrv2_refresh_constraint_choices(s, 2));
  const int above = d->dimension_data()->alignment_attribute(2);

  ASSERT_EQ(itf()->capture_positions(1), 0);
  p->geometry_object()->translate(ZRV2_vector_2d(0.0, -6.0), 1);

  EXPECT_TRUE(zrv2_refresh_choices_from_initial(s, 2));
  EXPECT_EQ(d->dimension_data()->alignment_attribute(2), above);
  ZRV2_vector_2d q;
  p->geometry_object()->point_position(q, 1);
  EXPECT_NEAR(q.x, 2.0, r());
  EXPECT_NEAR(q.y, -3.0, r());

  ASSERT_TRUE(zrv2_refresh_constraint_choices(s, 2));
  EXPECT_EQ(d->dimension_data()->alignment_attribute(2), 3 - above);
  EXPECT_FALSE(zrv2_refresh_choices_from_initial(nullptr, 2));
}

namespace {

// A provider that answers the refresh questions as the test sets them and logs them in order.
class RefreshProvider : public zrv_test::RecordingProvider {
 public:
  bool is_ready() override { return note("is_ready", ready); }
  bool begin_choice_refresh() override { return note("begin", begin); }
  bool end_choice_refresh() override { return note("end", end); }
  bool choices_refreshed() override { return note("refreshed", refreshed); }
  int evaluation_kind() override { return kind; }
  int evaluation_mode(int) override { return mode; }
  bool note(const char* what, bool answer) {
    calls.push_back(what);
    return answer;
  }
  bool ready = true, begin = true, end = true, refreshed = true;
  int kind = 0, mode = 0;
};

class SystemRefreshTest : public ChoiceRefreshTest {
 protected:
  ~SystemRefreshTest() override { itf()->set_provider(nullptr); }
  // A point 3 above a line at a distance 3 from it, captured there and then moved 3 below it.
  void SetUp() override {
    p = point(2, 3);
    ZRV2_g_node* const l = line(0, 0, 1, 0);
    d = distance(p, l, 3.0);
    ASSERT_NE(d, nullptr);
    s = d->dimension_system();
    ASSERT_TRUE(zrv2_refresh_constraint_choices(s, 2));
    above = d->dimension_data()->alignment_attribute(2);
    ASSERT_EQ(itf()->capture_positions(1), 0);
    p->geometry_object()->translate(ZRV2_vector_2d(0.0, -6.0), 1);
    itf()->set_provider(&refresh);
  }
  int half_space() const { return d->dimension_data()->alignment_attribute(2); }
  double y() const {
    ZRV2_vector_2d q;
    p->geometry_object()->point_position(q, 1);
    return q.y;
  }

  RefreshProvider refresh;
  ZRV2_g_node* p = nullptr;
  ZRV2_d_node* d = nullptr;
  ZRV2_idimension_system* s = nullptr;
  int above = 0;
};

}  // namespace

// Which reference the choices come from: in place they follow the move; by default a constraint
// outside the profile's control keeps the choice of the initial positions, and so does every
// constraint when the provider reports a re-evaluation after a move in mode 1. The point stays
// where it was moved in every case.
TEST_F(SystemRefreshTest, ChoicesComeFromTheReferenceTheProviderAndFlagSelect) {
  struct Case {
    const char* name;
    int in_place;
    int kind;
    int mode;
    bool follows_move;
  };
  for (const Case& k : {Case{"in place", 1, 0, 0, true}, Case{"initial then in place", 0, 0, 0, false},
                        Case{"after a move, mode 1", 1, 6, 1, false}, Case{"after a move, mode 0", 1, 6, 0, true}}) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(zrv2_refresh_constraint_choices(s, 2));  // measured at the moved point: below
    ASSERT_EQ(half_space(), 3 - above);
    refresh.kind = k.kind;
    refresh.mode = k.mode;
    refresh.calls.clear();
    EXPECT_TRUE(zrv2_refresh_choices(s, k.in_place));
    EXPECT_EQ(half_space(), k.follows_move ? 3 - above : above);
    EXPECT_NEAR(y(), -3.0, r());
    ASSERT_GE(refresh.calls.size(), 2u);
    EXPECT_EQ(refresh.calls[refresh.calls.size() - 2], "is_ready");
    EXPECT_EQ(refresh.calls.back(), "refreshed");
  }
}

// The provider's answers: a refresh in place is framed by its start and end (only a refresh that
// began is ended), and any refusal makes the answer false while the refresh itself still runs.
TEST_F(SystemRefreshTest, ProviderFramesTheRefreshAndItsRefusalsFailIt) {
  EXPECT_TRUE(zrv2_refresh_choices_in_place(s, 2));
  EXPECT_EQ(refresh.calls, (std::vector<std::string>{"is_ready", "begin", "is_ready", "end"}));
  EXPECT_EQ(half_space(), 3 - above);

  struct Case {
    const char* name;
    bool ready, begin, end, refreshed;
  };
  for (const Case& k :
       {Case{"not ready", false, true, true, true}, Case{"start refused", true, false, true, true},
        Case{"end refused", true, true, false, true}, Case{"refresh not confirmed", true, true, true, false}}) {
    SCOPED_TRACE(k.name);
    refresh.ready = k.ready;
    refresh.begin = k.begin;
    refresh.end = k.end;
    refresh.refreshed = k.refreshed;
    d->dimension_data()->set_alignment_attribute(above, 1, 2);
    ASSERT_EQ(half_space(), above);
    refresh.calls.clear();
    EXPECT_FALSE(zrv2_refresh_choices(s, 1));
    EXPECT_EQ(half_space(), 3 - above) << "the constraints refresh all the same";
    const bool ended = std::find(refresh.calls.begin(), refresh.calls.end(), "end") != refresh.calls.end();
    EXPECT_EQ(ended, k.ready && k.begin);
  }
}

// A phase that composes the reference records leaves the system alone; without a provider there is
// nothing to refresh against.
TEST_F(SystemRefreshTest, ComposingPhasesAndAMissingProvider) {
  for (int phase : {2, 5, 6}) {
    s->statistics.solve_state.phase = phase;
    refresh.calls.clear();
    EXPECT_TRUE(zrv2_refresh_choices(s, 1));
    EXPECT_TRUE(refresh.calls.empty());
  }
  s->statistics.solve_state.phase = 0;
  itf()->set_provider(nullptr);
  EXPECT_FALSE(zrv2_refresh_choices(s, 1));
  EXPECT_FALSE(zrv2_refresh_choices_in_place(s, 2));
  EXPECT_FALSE(zrv2_refresh_choices(nullptr, 1));
}
