// Holds around resolution and their staged release: the release stages of the spline point hold,
// the pattern hold of the held freedoms with its release order, the relaxation of given geometry,
// and the order of resolve passes in the staged release.

#include "resolve_fixture.h"

#include "evaluate/held_freedoms.h"
#include "evaluate/spline_point_hold.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"

using evaluate_resolve_test::in;
using evaluate_resolve_test::ResolveFixture;
using evaluate_resolve_test::ScriptedNode;

namespace {

// A kit-made TANGENT that carries a normal support.
class NormalTangent : public ZRV2_d_node {
 public:
  // The null first and sixth arguments leave the node without dimension data and without an
  // application pointer, so a test has to supply just the two geometries and the list it joins.
  NormalTangent(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(nullptr, a, b, list, TANGENT, nullptr, 0) {}
  // Answering with the node itself gives a non-null support without a second constraint. The help
  // parameter test at the end of the file builds its tangent from this class for that reason.
  ZRV2_d_node* get_normal_support_node() override { return this; }
};

class StagedReleaseTest : public ResolveFixture {
 protected:
  // Bypasses the collecting done by the hold: the point is fixed, given its level and pushed by
  // hand, so a test decides exactly which levels are held. It starts on the unresolved list, which
  // lets a later check on the unknown list prove that a release really moved it. The hold must
  // exist before the call.
  ScriptedNode* held_point(ZRV2_spline_point_hold& hold, int level) {
    ScriptedNode* p = point(&s->unresolved_list);
    p->fixity = kFixityFixed;
    p->level_2 = level;
    hold.held.push(p);
    return p;
  }
  // Given geometries of a drag: the nodes with their drag kinds (owned by the system).
  void give(std::vector<ZRV2_g_node*> nodes, std::vector<int> kinds) {
    // The two arrays below are allocated with new[] and overwrite raw pointers, so earlier records
    // are freed first; otherwise a second call would leak them.
    s->free_move_records();
    s->drag_count = static_cast<int>(nodes.size());
    // The arrays run in parallel: entry i of the codes belongs to entry i of the nodes. Both are
    // sized by the node count and the loop reads kinds up to that count, so kinds needs at least
    // as many entries as nodes.
    s->moved_nodes = new ZRV2_g_node*[nodes.size()];
    s->move_codes = new std::int32_t[nodes.size()];
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      s->moved_nodes[i] = nodes[i];
      s->move_codes[i] = kinds[i];
    }
  }
};

}  // namespace

TEST_F(StagedReleaseTest, AModelWithoutSplinesHoldsNothing) {
  point(&s->unknown_list);
  ZRV2_spline_point_hold hold(s);
  EXPECT_TRUE(hold.held.empty());
  EXPECT_FALSE(hold.holds_any());
  EXPECT_EQ(hold.release_stage(), 0);
}

// Shows the three answers of a stage. With levels 1 and 101 held, the first call frees level 1 and
// returns 1 because something is still held, the second frees level 101 and returns 2 because that
// was the last, and the third finds nothing and returns 0.
TEST_F(StagedReleaseTest, StagesReleaseTheLowestLevelFirst) {
  ZRV2_spline_point_hold hold(s);
  ScriptedNode* near = held_point(hold, 1);
  ScriptedNode* far = held_point(hold, 101);
  EXPECT_TRUE(hold.holds_any());

  EXPECT_EQ(hold.release_stage(), 1);
  EXPECT_EQ(near->fixity, kFixityFree);
  EXPECT_TRUE(in(s->unknown_list, near));
  EXPECT_EQ(far->fixity, kFixityFixed);
  EXPECT_TRUE(in(s->unresolved_list, far));

  EXPECT_EQ(hold.release_stage(), 2);
  EXPECT_EQ(far->fixity, kFixityFree);
  EXPECT_TRUE(in(s->unknown_list, far));
  EXPECT_FALSE(hold.holds_any());

  EXPECT_EQ(hold.release_stage(), 0);
  // The empty third call is counted too, so the counter follows calls and not successful releases.
  EXPECT_EQ(hold.stages, 3);
}

TEST_F(StagedReleaseTest, FromTheFifthStageEverythingIsReleasedAndResolvedNodesStayPut) {
  ZRV2_spline_point_hold hold(s);
  ScriptedNode* a = held_point(hold, 1);
  ScriptedNode* b = held_point(hold, 101);
  ScriptedNode* c = held_point(hold, 201);
  // The resolved status is set before the release because the release reads it: fixity is cleared
  // as for the others, but the node keeps its place instead of being queued on the unknown list.
  c->set_status(10, 0);
  // Four stages are taken as done, which makes the next call the fifth. Levels 1, 101 and 201
  // would otherwise need three calls; here one call frees them all and returns 2, as nothing is
  // left held.
  hold.stages = 4;
  EXPECT_EQ(hold.release_stage(), 2);
  for (ScriptedNode* n : {a, b, c}) EXPECT_EQ(n->fixity, kFixityFree);
  EXPECT_TRUE(in(s->unknown_list, a));
  EXPECT_TRUE(in(s->unknown_list, b));
  EXPECT_TRUE(in(s->unresolved_list, c));  // RESOLVED: freed, not queued
}

// Without the symmetry the first stage would free just level 1 and return 1. The link to the held
// partner pulls level 101 into the same stage, so the first call already returns 2. The second
// symmetry leads to a point fixed outside the hold, and being a partner is not enough to free it.
TEST_F(StagedReleaseTest, SymmetricPartnersThatAreHeldGoTogether) {
  ZRV2_spline_point_hold hold(s);
  ScriptedNode* near = held_point(hold, 1);
  ScriptedNode* far = held_point(hold, 101);
  ScriptedNode* unheld = point(&s->unresolved_list);
  unheld->fixity = kFixityFixed;
  new ZRV2_d_node(nullptr, near, far, &s->d_list, SYMMETRY, nullptr, 0);
  new ZRV2_d_node(nullptr, near, unheld, &s->d_list, SYMMETRY, nullptr, 0);
  EXPECT_EQ(hold.release_stage(), 2);
  EXPECT_EQ(far->fixity, kFixityFree);
  EXPECT_EQ(unheld->fixity, kFixityFixed);  // not marked by the hold
}

// The star node is pushed into the hold and is fixed, yet holds_any answers false. A non-empty
// held container is therefore no proof that a stage has work to do; callers have to ask holds_any
// or look at the stage's answer.
TEST_F(StagedReleaseTest, InternalKindsDoNotCountAsHeld) {
  ZRV2_spline_point_hold hold(s);
  ScriptedNode* star = node_of_kind(&s->unresolved_list, kGKindStarNode);
  star->fixity = kFixityFixed;
  hold.held.push(star);
  EXPECT_FALSE(hold.holds_any());
  EXPECT_EQ(hold.release_stage(), 0);
}

// Both solve modes run on the same system and pattern layout, and the mode alone changes what is
// held. Minimum move holds the free instance and the first two references; standard holds all four
// references and no instance. The instance that was fixed beforehand is in neither expected list.
TEST_F(StagedReleaseTest, PatternHoldOrderAndRelease) {
  struct Case {
    const char* name;
    int mode;
  };
  for (const Case& c : {Case{"minimum move", ZRV_MINIMUM_MOVE_SOLVE}, Case{"standard", ZRV_STANDARD_SOLVE}}) {
    SCOPED_TRACE(c.name);
    set_mode(c.mode);
    ScriptedNode* pattern = node_of_kind(&s->resolved_list, kGKindPatt2d);
    ScriptedNode* ref[4];
    for (ScriptedNode*& r : ref) r = point(&s->unresolved_list);
    for (int i = 0; i < 4; ++i) pattern->references[i] = ref[i];
    ScriptedNode* instance = point(&s->unresolved_list);
    new ZRV2_d_node(nullptr, pattern, instance, &s->d_list, PATT2D_INT, nullptr, 0);
    ScriptedNode* fixed_instance = point(&s->unresolved_list);
    fixed_instance->fixity = kFixityFixed;
    new ZRV2_d_node(nullptr, pattern, fixed_instance, &s->d_list, PATT2D_INT, nullptr, 0);

    ZRV2_held_freedoms& freedoms = *s->held_freedoms;
    EXPECT_TRUE(freedoms.collect());
    // Index 0 is the top of the held stack, so this copy lists the entries in top-down order. It
    // is taken before the release, which empties the stack.
    std::vector<ZRV2_g_node*> from_top;
    for (std::size_t i = 0; i < freedoms.held_geometry.count(); ++i) from_top.push_back(freedoms.held_geometry.at(i));
    const std::vector<ZRV2_g_node*> expected = c.mode == ZRV_MINIMUM_MOVE_SOLVE
                                                   ? std::vector<ZRV2_g_node*>{instance, ref[0], ref[1]}
                                                   : std::vector<ZRV2_g_node*>{ref[2], ref[3], ref[0], ref[1]};
    EXPECT_EQ(from_top, expected);
    for (ZRV2_g_node* g : expected) EXPECT_EQ(g->fixity, kFixityFixed);

    // Release: one pass after each held geometry, the final flag only on the last one; entries
    // released while the unresolved list still had nodes are dropped from the top.
    s->script_passes = true;
    // Passes recorded for the previous mode would otherwise still stand in front and break the
    // comparison in the second round.
    s->passes.clear();
    freedoms.release(1);
    // One entry for each held geometry, zero except the last: {0, 0, 1} for the three of minimum
    // move and {0, 0, 0, 1} for the four of standard.
    std::vector<int> passes(expected.size(), 0);
    passes.back() = 1;
    EXPECT_EQ(s->passes, passes);
    for (ZRV2_g_node* g : expected) {
      EXPECT_EQ(g->fixity, kFixityFree);
      EXPECT_TRUE(in(s->unknown_list, g));
    }
    EXPECT_EQ(freedoms.held_geometry.count(), 0u);
    s->script_passes = false;
    freedoms.clear();
    // The next mode reuses this system, so every node of the round is removed. The constraint list
    // is emptied before the geometries its constraints join. Each loop erases the head until none
    // is left, which relies on erase taking the node off its list.
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(&s->resolved_list),
          static_cast<ZRV2_node_list*>(&s->unresolved_list), static_cast<ZRV2_node_list*>(&s->unknown_list)})
      while (list->head != nullptr) list->head->erase();
  }
}

// The answer tells the caller how to go on: 2 means released in one step, 1 means released in part
// and to be asked again, 0 means no pass is due for this step. A fixed point gives 1 when it is
// the first given geometry and 2 otherwise. A resolved one is freed but gives 0, because nothing
// was queued.
TEST_F(StagedReleaseTest, RelaxingOneGivenGeometry) {
  struct Case {
    const char* name;
    int kind;
    int fixity;
    int status;
    int drag_kind;
    int is_first;
    int expected;
    bool freed;
    bool queued;
  };
  const Case cases[] = {
      {"fixed point, first", kGKindPoint, kFixityFixed, 1, ZRV_DT_GENERAL, 1, 1, true, true},
      {"fixed point, later", kGKindPoint, kFixityFixed, 1, ZRV_DT_GENERAL, 0, 2, true, true},
      {"fixed point, resolved", kGKindPoint, kFixityFixed, 10, ZRV_DT_GENERAL, 0, 0, true, false},
      {"free point without support", kGKindPoint, kFixityFree, 1, ZRV_DT_GENERAL, 1, 0, false, false},
      {"fixed line", kGKindLine, kFixityFixed, 1, ZRV_DT_GENERAL, 0, 1, true, true},
      {"free line without support", kGKindLine, kFixityFree, 1, ZRV_DT_GENERAL, 0, 0, false, false},
      {"line translation without parallel", kGKindLine, kFixityFixed, 1, ZRV_DT_TRANSLATION, 0, 0, false, false},
      {"uni-scalable set, not translated", kGKindUniScalableSet, kFixityFixed, 1, ZRV_DT_GENERAL, 0, 0, false, false},
      {"internal kind", kGKindNotGeometry, kFixityFixed, 1, ZRV_DT_GENERAL, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode* g = node_of_kind(&s->unresolved_list, c.kind);
    g->fixity = c.fixity;
    g->set_status(c.status, 0);
    EXPECT_EQ(g->relax_given(c.drag_kind, c.is_first, &s->unknown_list), c.expected);
    // The freed column says whether the call did the freeing. Rows that start free have it false
    // and still end free, hence the second half of the condition.
    EXPECT_EQ(g->fixity == kFixityFree, c.freed || c.fixity == kFixityFree);
    EXPECT_EQ(in(s->unknown_list, g), c.queued);
    g->erase();
  }
}

TEST_F(StagedReleaseTest, GivenGeometriesAreRelaxedFromTheLastWithAPassAfterEachStep) {
  s->script_passes = true;
  ScriptedNode* first = point(&s->unresolved_list);
  ScriptedNode* second = point(&s->unresolved_list);
  first->fixity = second->fixity = kFixityFixed;
  // The first argument of release_holds matches the number of given geometries supplied here. The
  // null hold and the false flag leave the spline and held-freedom stages out, so the recorded
  // passes come from the relaxation alone.
  give({first, second}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL});
  // second: released (2) -> pass(0); first: partly (1) -> pass(0), again: nothing (0) -> final pass.
  EXPECT_TRUE(s->release_holds(2, nullptr, false));
  EXPECT_EQ(s->passes, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(first->fixity, kFixityFree);
  EXPECT_EQ(second->fixity, kFixityFree);
}

TEST_F(StagedReleaseTest, WeightedStandardRelaxesEveryGivenGeometryBeforeOneFinalPass) {
  s->script_passes = true;
  // The mode is the one difference from the preceding test. There the same two fixed points
  // produce the passes 0, 0, 1; here both are relaxed first and a single final pass follows.
  set_mode(ZRV_WEIGHTED_STANDARD_SOLVE);
  ScriptedNode* first = point(&s->unresolved_list);
  ScriptedNode* second = point(&s->unresolved_list);
  first->fixity = second->fixity = kFixityFixed;
  give({first, second}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL});
  EXPECT_TRUE(s->release_holds(2, nullptr, false));
  EXPECT_EQ(s->passes, std::vector<int>{1});
  EXPECT_EQ(first->fixity, kFixityFree);
  EXPECT_EQ(second->fixity, kFixityFree);
}

TEST_F(StagedReleaseTest, AFailedPassStopsTheRelease) {
  s->script_passes = true;
  // A zero result makes the scripted pass report failure. The near point was freed before that
  // pass and stays free, as the release does not roll back; the far point is not reached, and the
  // failure comes back as false.
  s->pass_result = 0;
  ZRV2_spline_point_hold hold(s);
  ScriptedNode* near = held_point(hold, 1);
  ScriptedNode* far = held_point(hold, 101);
  EXPECT_FALSE(s->release_holds(0, &hold, false));
  EXPECT_EQ(s->passes, std::vector<int>{0});
  EXPECT_EQ(near->fixity, kFixityFree);
  EXPECT_EQ(far->fixity, kFixityFixed);
}

TEST_F(StagedReleaseTest, TheLastSplineStageIsFinalExceptInTransformDrivenEvaluations) {
  for (int kind : {kEvaluationEvaluate, kEvaluationDynamic}) {
    SCOPED_TRACE(kind);
    s->script_passes = true;
    s->passes.clear();
    s->evaluation_kind = kind;
    // A fresh hold in each round starts its stage count at zero. Levels 1 and 101 give two stages
    // and so two passes: 0, 1 for the ordinary evaluation and 0, 0 for the dynamic one.
    ZRV2_spline_point_hold hold(s);
    held_point(hold, 1);
    held_point(hold, 101);
    EXPECT_TRUE(s->release_holds(0, &hold, false));
    EXPECT_EQ(s->passes, (std::vector<int>{0, kind == kEvaluationDynamic ? 0 : 1}));
  }
}

TEST_F(StagedReleaseTest, HeldFreedomsGetTheFinalFlagOnlyWithoutOtherHolds) {
  s->script_passes = true;
  ScriptedNode* held = point(&s->unresolved_list);
  held->fixity = kFixityFixed;
  s->held_freedoms->held_geometry.push(held);
  EXPECT_TRUE(s->release_holds(0, nullptr, true));
  EXPECT_EQ(s->passes, std::vector<int>{1});

  s->passes.clear();
  // The first release freed this point, so it has to be fixed and pushed again. The second half
  // differs by one given geometry, already resolved, whose presence is enough to withhold the
  // final flag from the pass after the held freedom.
  held->fixity = kFixityFixed;
  s->held_freedoms->held_geometry.clear();
  s->held_freedoms->held_geometry.push(held);
  ScriptedNode* given = point(&s->unresolved_list);
  given->set_status(10, 0);
  give({given}, {ZRV_DT_GENERAL});
  EXPECT_TRUE(s->release_holds(1, nullptr, true));
  EXPECT_EQ(s->passes.front(), 0);
}

TEST_F(StagedReleaseTest, LevelsSpreadAcrossIdentitiesUnchangedAndOtherwisePlusAHundred) {
  ScriptedNode* a = point(&s->unknown_list);
  ScriptedNode* b = point(&s->unknown_list);
  ScriptedNode* c = point(&s->unknown_list);
  ScriptedNode* d = point(&s->unknown_list);
  auto* identity = new ZRV2_d_node(nullptr, a, b, &s->d_list, COINCIDENT, nullptr, 0);
  identity->d_flags |= ZRV2_d_node::kIdentity;
  new ZRV2_d_node(nullptr, b, c, &s->d_list, DISTANCE, nullptr, 0);
  new ZRV2_d_node(nullptr, c, d, &s->d_list, DISTANCE, nullptr, 0);
  // The value -1 stands for no level yet, so the first spread reaches every node. From a at 1 the
  // identity carries 1 to b, and the two distances add 100 each, giving 101 for c and 201 for d.
  for (ScriptedNode* n : {a, b, c, d}) n->level_2 = -1;

  a->spread_level(nullptr, 1);
  EXPECT_EQ(a->level_2, 1);
  EXPECT_EQ(b->level_2, 1);
  EXPECT_EQ(c->level_2, 101);
  EXPECT_EQ(d->level_2, 201);

  // A nearer source lowers what it reaches; the node it comes from is left alone.
  d->spread_level(c, 1);
  EXPECT_EQ(d->level_2, 1);
  EXPECT_EQ(c->level_2, 101);
  // A level replaces another only when it is lower. Starting c at 50 offers b and d 150 each, but
  // both already hold 1 and keep it.
  c->spread_level(nullptr, 50);
  EXPECT_EQ(c->level_2, 50);
  EXPECT_EQ(b->level_2, 1);
  EXPECT_EQ(d->level_2, 1);
}

TEST_F(StagedReleaseTest, TangentHelpParametersAreDrivenForTheFirstPassAndFreedAfter) {
  ScriptedNode* curve = point(&s->resolved_list);
  ScriptedNode* other = point(&s->resolved_list);
  auto* tangent = new NormalTangent(curve, other, &s->internal_d_list);
  tangent->d_flags |= ZRV2_d_node::kHasHelpParameters;
  // The parameter node is made from the tangent's first link, which belongs to the curve; looking
  // it up by curve and tangent must find the same node.
  ZRV2_p_node* p = zrv2_find_or_make_p_node(s, tangent->first_link());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(zrv2_find_p_node(curve, tangent), p);

  // Only with normal rotation.
  set_option(ZRV2_option_table::NORMAL_MOTION, ZRV_OP_NORMAL_TRANSLATION);
  EXPECT_FALSE(s->held_freedoms->collect());
  EXPECT_FALSE(p->is_fixed());

  set_option(ZRV2_option_table::NORMAL_MOTION, ZRV_OP_NORMAL_ROTATION);
  EXPECT_TRUE(s->held_freedoms->collect());
  EXPECT_TRUE(p->is_fixed());
  // The parameter is held by a constraint of kind PARAMETER_VALUE made during the collection, not
  // by a mere flag on the parameter. Bit 0x20 on the tangent is set for as long as the parameter
  // is driven, and the release clears it.
  ASSERT_NE(p->fixing_constraint(), nullptr);
  ZRV2_d_node* value = p->fixing_constraint()->to_d_node();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->kind, PARAMETER_VALUE);
  EXPECT_NE(value->d_flags & 0x8000u, 0u);
  EXPECT_NE(tangent->d_flags & 0x20u, 0u);
  EXPECT_EQ(s->held_freedoms->held_parameters.count(), 1u);

  s->script_passes = true;
  // The value constraint is switched off and not erased, which is why it can still be read below:
  // its status becomes redundant and its link inactive. Both curves leave the resolved list for
  // the unknown list, so that the one final pass can place them again.
  s->held_freedoms->release(1);
  EXPECT_FALSE(p->is_fixed());
  EXPECT_EQ(value->status, 14);  // REDUNDANT
  EXPECT_FALSE(value->first_link()->is_active());
  EXPECT_EQ(tangent->d_flags & 0x20u, 0u);
  EXPECT_TRUE(s->held_freedoms->held_parameters.empty());
  EXPECT_EQ(s->passes, std::vector<int>{1});
  EXPECT_TRUE(in(s->unknown_list, curve));
  EXPECT_TRUE(in(s->unknown_list, other));
}
