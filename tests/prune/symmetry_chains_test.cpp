// Symmetry chains through the ZRV_ interface, solved from moved starts. Two mirrored lines held
// parallel to each other and an axis held parallel to them: the symmetry's direction part is
// implied and removed. A point X mirrored to Y about one axis and Y to Q about a perpendicular axis
// through O: Q is X's reflection through O, so Q's incidence with the line through X and O is
// implied and released. Near misses keep everything.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "prune/loop_stopper_three.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "prune/symmetry_chains.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

ZRV2_star_node* star_of_symmetric(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s->as_star_node()) : nullptr;
}

class StarWatch : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, lowest] : lowest_states)
      if (ZRV2_star_node* const star = star_of_symmetric(d); star != nullptr && star->get_state() < lowest) {
        lowest = star->get_state();
        if (reduced_at.count(d) == 0) reduced_at[d] = position;
      }
    for (auto& [d, status] : statuses)
      if ((d->status == PRUNED || d->status == REDUNDANT) && released_at.count(d) == 0) released_at[d] = position;
    return PassObserver::rule_ran(position, answer);
  }
  std::map<ZRV2_d_node*, int> lowest_states;
  std::map<ZRV2_d_node*, int> released_at;  // the rule position after which the release was seen
  std::map<ZRV2_d_node*, int> reduced_at;   // the same for a star's first reduction
};

class SymmetryChainsTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &stars;
  }
  ZRV2_d_node* mirror(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, axis);
    EXPECT_NE(d, nullptr);
    stars.lowest_states[d] = 3;
    stars.watch(d);
    return d;
  }
  StarWatch stars;
};

}  // namespace

// X fixed along y = 0, Y and the axis free and moved; the axis passes through a fixed point at
// (0, 1.5). The direction part follows from the parallels: with Y held PARALLEL to X by the user,
// and with Y free too, since the image of X (parallel to the axis) is parallel to the axis.
TEST_F(SymmetryChainsTest, ParallelMirroredLinesLoseTheDirectionPart) {
  for (bool y_parallel : {true, false}) {
    SCOPED_TRACE(y_parallel ? "Y parallel to X" : "Y free");
    FakeGeometry* const x = app.add_line(0, 0, 1, 0);
    FakeGeometry* const y = app.add_line(0.5, 2.6, 1, 0.08);
    FakeGeometry* const a = app.add_line(0.2, 1.2, 1, -0.05);
    FakeGeometry* const f = app.add_point(0, 1.5);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const ny = add(y);
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nf = add(f, true);
    if (y_parallel) constrain(ZRV_PARALLEL, 0.0, y, ny, x, nx);
    constrain(ZRV_PARALLEL, 0.0, a, na, x, nx);
    constrain(ZRV_COINCIDENT, 0.0, f, nf, a, na);
    ZRV2_d_node* const d = mirror(x, nx, y, ny, na);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(stars.lowest_states[d], 1);
    EXPECT_EQ(stars.reduced_at[d], zrv2_tail_position(36));
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // Measured: Y is the line y = 3, parallel to X.
    EXPECT_NEAR(std::fabs(y->dy), 0.0, 1e-8);
    EXPECT_NEAR(y->y + (0.0 - y->x) * y->dy / y->dx, 3.0, 1e-8);
    clear();
    stars = StarWatch();
  }
}

// X fixed at (2, 1); the axis A vertical through the fixed origin O, B perpendicular to A through
// O; Y mirrors X about A, Q mirrors Y about B, and L passes through X, O and Q. Near miss: Q
// mirrors Y about a line through O that is not perpendicular to A, and nothing is released.
TEST_F(SymmetryChainsTest, PointReflectionThroughTheAxesCrossingReleasesTheIncidence) {
  FakeGeometry* const h_line = app.add_line(0, -5, 1, 0);
  FakeGeometry* const o = app.add_point(0, 0);
  FakeGeometry* const x = app.add_point(2, 1);
  FakeGeometry* const a = app.add_line(0.2, 0, 0.05, 1);
  FakeGeometry* const b = app.add_line(0, 0.3, 1, 0.1);
  FakeGeometry* const y = app.add_point(-1.7, 1.3);
  FakeGeometry* const q = app.add_point(-2.2, -0.8);
  FakeGeometry* const l = app.add_line(0.1, 0.1, 2, 1.2);
  ZRV2_g_node* const nh = add(h_line, true);
  ZRV2_g_node* const no = add(o, true);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const ny = add(y);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nl = add(l);
  constrain(ZRV_PERPENDICULAR, 0.0, a, na, h_line, nh);
  constrain(ZRV_COINCIDENT, 0.0, o, no, a, na);
  constrain(ZRV_PERPENDICULAR, 0.0, b, nb, a, na);
  constrain(ZRV_COINCIDENT, 0.0, o, no, b, nb);
  mirror(x, nx, y, ny, na);
  mirror(y, ny, q, nq, nb);
  ZRV2_d_node* const x_on = constrain(ZRV_COINCIDENT, 0.0, x, nx, l, nl);
  ZRV2_d_node* const o_on = constrain(ZRV_COINCIDENT, 0.0, o, no, l, nl);
  ZRV2_d_node* const q_on = constrain(ZRV_COINCIDENT, 0.0, q, nq, l, nl);
  for (ZRV2_d_node* d : {x_on, o_on, q_on}) stars.watch(d);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // X and Q are reflections of each other through O: whichever incidence the rule meets first is
  // implied by the other two and is released by the chain rule; O's stays.
  EXPECT_EQ((stars.released(x_on) ? 1 : 0) + (stars.released(q_on) ? 1 : 0), 1);
  EXPECT_FALSE(stars.released(o_on));
  for (ZRV2_d_node* d : {x_on, q_on})
    if (stars.released(d)) {
      EXPECT_EQ(stars.released_at[d], zrv2_tail_position(36));
    }
  for (ZRV2_d_node* d : {x_on, o_on, q_on}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(y->x, -2.0, 1e-8);
  EXPECT_NEAR(y->y, 1.0, 1e-8);
  EXPECT_NEAR(q->x, -2.0, 1e-8);
  EXPECT_NEAR(q->y, -1.0, 1e-8);
  // Q on L, measured: cross product of L's direction with Q - X.
  EXPECT_NEAR(l->dx * (q->y - x->y) - l->dy * (q->x - x->x), 0.0, 1e-8);
}

namespace {

class MirrorChainTestTest : public zrv_test::PatternModelTest {};

}  // namespace

// Two of the three in one direction class fail at once; a triple met again while in progress
// answers 0 without recursing.
TEST_F(MirrorChainTestTest, ParallelLinesAndTriplesInProgressFail) {
  const Node x = line(0, 0, 0, 1), p = line(1, 0, 1, 0), a = line(2, 0, 1, 0);
  ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, p.owner, a.owner), p.node, a.node);
  prepare();
  number_classes();
  ZRV2_loop_stopper_three stopper;
  EXPECT_EQ(zrv2_mirror_chain_test(x.node, p.node, a.node, stopper, 0, nullptr, kChainAllEvidence), 0);
  std::int32_t code = -1;
  ASSERT_EQ(stopper.find(x.node, p.node, a.node, &code), 1);
  EXPECT_EQ(code, 1);
  ZRV2_loop_stopper_three second;
  second.push(a.node, x.node, p.node);
  EXPECT_EQ(zrv2_mirror_chain_test(a.node, x.node, p.node, second, 0, nullptr, kChainAllEvidence), 0);
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(SymmetryChainsTest, ReflectionAboutASlantedSecondAxisReleasesNothing) {
  FakeGeometry* const h_line = app.add_line(0, -5, 1, 0);
  FakeGeometry* const o = app.add_point(0, 0);
  FakeGeometry* const x = app.add_point(2, 1);
  FakeGeometry* const a = app.add_line(0.2, 0, 0.05, 1);
  FakeGeometry* const b = app.add_line(0, 0.3, 1, 0.6);
  FakeGeometry* const y = app.add_point(-1.7, 1.3);
  FakeGeometry* const q = app.add_point(-0.2, -2.1);
  ZRV2_g_node* const nh = add(h_line, true);
  ZRV2_g_node* const no = add(o, true);
  ZRV2_g_node* const nx = add(x, true);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const ny = add(y);
  ZRV2_g_node* const nq = add(q);
  constrain(ZRV_PERPENDICULAR, 0.0, a, na, h_line, nh);
  constrain(ZRV_COINCIDENT, 0.0, o, no, a, na);
  constrain(ZRV_ANGLE, std::atan(0.5), b, nb, h_line, nh);
  constrain(ZRV_COINCIDENT, 0.0, o, no, b, nb);
  mirror(x, nx, y, ny, na);
  mirror(y, ny, q, nq, nb);
  FakeGeometry* const l = app.add_line(0.1, 0.1, 2, 1.2);
  ZRV2_g_node* const nl = add(l);
  ZRV2_d_node* const x_on = constrain(ZRV_COINCIDENT, 0.0, x, nx, l, nl);
  ZRV2_d_node* const o_on = constrain(ZRV_COINCIDENT, 0.0, o, no, l, nl);
  for (ZRV2_d_node* d : {x_on, o_on}) stars.watch(d);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_FALSE(stars.released(x_on));
  EXPECT_FALSE(stars.released(o_on));
}

// A recursive test enters deeper triples after its own; its result must land on its own entry, not
// on the newest one.
TEST_F(MirrorChainTestTest, ResultLandsOnTheTriplesOwnEntry) {
  const Node a = point(0, 0), b = point(1, 0), c = point(2, 0), d = point(3, 0);
  ZRV2_loop_stopper_three stopper;
  stopper.push(a.node, b.node, c.node);
  stopper.push(b.node, c.node, d.node);
  stopper.set_result_of(a.node, b.node, c.node, 2);
  std::int32_t code = -1;
  ASSERT_EQ(stopper.find(a.node, b.node, c.node, &code), 1);
  EXPECT_EQ(code, 2);
  ASSERT_EQ(stopper.find(b.node, c.node, d.node, &code), 1);
  EXPECT_EQ(code, 0);
}

// Circle C1 (fixed) mirrored onto C2 about a fixed axis, and C1's centre point mirrored onto C2's
// centre point about the same axis: the two symmetries say the same about the centres, so one of
// them is released (by the mirror-image rule's centred-duplicate pass) and the sketch solves from
// moved starts. Near miss: the centre points mirrored about another axis release nothing.
TEST_F(SymmetryChainsTest, CircleAndCentreMirroredAboutOneAxisKeepOneSymmetry) {
  for (bool same_axis : {true, false}) {
    SCOPED_TRACE(same_axis ? "one axis" : "two axes");
    FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
    FakeGeometry* const other = app.add_line(0, 0, 1, 0);
    FakeGeometry* const c1 = app.add_circle(3, 2, 1.5);
    FakeGeometry* const c2 = app.add_circle(-2.6, 2.4, 1.3);
    FakeGeometry* const p1 = app.add_point(3.2, 1.9);
    FakeGeometry* const p2 = app.add_point(same_axis ? -2.7 : 2.8, same_axis ? 2.2 : -2.1);
    ZRV2_g_node* const na = add(axis, true);
    ZRV2_g_node* const no = add(other, true);
    ZRV2_g_node* const n1 = add(c1, true);
    ZRV2_g_node* const n2 = add(c2);
    ZRV2_g_node* const m1 = add(p1);
    ZRV2_g_node* const m2 = add(p2);
    constrain(ZRV_CONCENTRIC, 0.0, p1, m1, c1, n1);
    if (same_axis) constrain(ZRV_CONCENTRIC, 0.0, p2, m2, c2, n2);
    ZRV2_d_node* const circles = mirror(c1, n1, c2, n2, na);
    ZRV2_d_node* const centres = mirror(p1, m1, p2, m2, same_axis ? na : no);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const int released = (stars.lowest_states[circles] == 0 ? 1 : 0) + (stars.lowest_states[centres] == 0 ? 1 : 0);
    EXPECT_EQ(released, same_axis ? 1 : 0);
    for (ZRV2_d_node* d : {circles, centres}) {
      if (stars.lowest_states[d] == 0) {
        EXPECT_EQ(stars.reduced_at[d], zrv2_tail_position(31));
      }
    }
    for (ZRV2_d_node* d : {circles, centres}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // Measured: C2 mirrors C1, and P2 mirrors P1 about its axis.
    EXPECT_NEAR(c2->x, -3.0, 1e-8);
    EXPECT_NEAR(c2->y, 2.0, 1e-8);
    EXPECT_NEAR(c2->radius, 1.5, 1e-8);
    EXPECT_NEAR(p2->x, same_axis ? -3.0 : 3.0, 1e-8);
    EXPECT_NEAR(p2->y, same_axis ? 2.0 : -2.0, 1e-8);
    clear();
    stars = StarWatch();
  }
}

namespace {

struct EvidenceCase;
struct ChainModel;

class MirrorChainEvidenceTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<EvidenceCase> {
 public:
  using PatternModelTest::Node;
  // The constraints of a case are kept in the order they are made: a constraint, or a symmetry
  // whose star is read once the stars stand.
  struct Item {
    ZRV2_d_node* d = nullptr;
    Node a, b, axis;
    ZRV2_star_node* star = nullptr;
  };
  ZRV2_d_node* join(int type, Node a, Node b) {
    ZRV2_d_node* const d = PatternModelTest::join(type, a, b);
    items.push_back({d, a, b, {}, nullptr});
    return d;
  }
  void mirror(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
    items.push_back({nullptr, a, b, axis, nullptr});
  }
  void read_stars() {
    for (Item& i : items) {
      if (i.d != nullptr) continue;
      ZRV2_d_node* const spoke = i.a.node->find_symmetry_constraint(i.b.node, i.axis.node, nullptr);
      i.star = spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
      EXPECT_NE(i.star, nullptr);
    }
  }
  // A star's state word; a constraint 1 while it stands, 0 once released.
  static int state_of(const Item& i) {
    if (i.d != nullptr) return i.d->status == PRUNED || i.d->status == REDUNDANT ? 0 : 1;
    return i.star != nullptr ? i.star->get_state() : -1;
  }
  std::vector<Item> items;
  // The case's model, prepared and numbered.
  ChainModel build_model();
};

// Five lines of five directions and a point, tied by one case's constraints; the test asks whether
// P and A are mirror images about X.
struct ChainModel {
  MirrorChainEvidenceTest::Node x, p, a, v, z, w;
};

struct EvidenceCase {
  const char* name;
  void (*build)(MirrorChainEvidenceTest& t, const ChainModel& m);
  int shown;     // the answer with every kind of evidence
  int evidence;  // a selection of evidence without the one the case rests on (answers 0)
  int acts;      // acting: the constraint that gave the evidence (in the order made), -1 none
  int acted;     // and its state after: 0 released, 2 a line star without its position part
};

const EvidenceCase kEvidenceCases[] = {
    // W lies on X, on P and on A.
    {"CommonPointOfTheThree",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.join(ZRV_COINCIDENT, m.w, m.x);
       t.join(ZRV_COINCIDENT, m.w, m.p);
       t.join(ZRV_COINCIDENT, m.w, m.a);
     },
     1, kChainAllEvidence & ~kChainCoincidences, 0, 0},
    // W lies on X and P only, and nothing mirrors P onto A.
    {"CommonPointOfTwo",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.join(ZRV_COINCIDENT, m.w, m.x);
       t.join(ZRV_COINCIDENT, m.w, m.p);
     },
     0, kChainAllEvidence, -1, 0},
    {"StarAboutX", [](MirrorChainEvidenceTest& t, const ChainModel& m) { t.mirror(m.p, m.a, m.x); }, 1,
     kChainAllEvidence & ~kChainAxisStars, 0, 2},
    // X mirrors Z about P and about A.
    {"PairOfSymmetriesAtX",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.mirror(m.x, m.z, m.p);
       t.mirror(m.x, m.z, m.a);
     },
     1, kChainAllButPairs, 1, 2},
    // X mirrors P about V, and V is the axis of P and A.
    {"SymmetryToAnEnd",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.mirror(m.x, m.p, m.v);
       t.mirror(m.p, m.a, m.v);
     },
     1, kChainAllEvidence & ~kChainSymmetriesToEnds, 0, 2},
    {"SymmetryToAnEndAlone", [](MirrorChainEvidenceTest& t, const ChainModel& m) { t.mirror(m.x, m.p, m.v); }, 0,
     kChainAllEvidence, -1, 0},
    // X mirrors Z about V, and both P and A are axes of Z and V.
    {"SymmetryElsewhere",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.mirror(m.x, m.z, m.v);
       t.mirror(m.z, m.v, m.p);
       t.mirror(m.z, m.v, m.a);
     },
     1, kChainAllEvidence & ~kChainSymmetriesElsewhere, 0, 2},
    // Only P is an axis of Z and V: both halves are needed.
    {"SymmetryElsewhereHalf",
     [](MirrorChainEvidenceTest& t, const ChainModel& m) {
       t.mirror(m.x, m.z, m.v);
       t.mirror(m.z, m.v, m.p);
     },
     0, kChainAllEvidence, -1, 0},
};

ChainModel MirrorChainEvidenceTest::build_model() {
  const ChainModel m{line(0, 0, 0, 1), line(1, 0, 1, 0), line(0, 1, 1, 1),
                     line(2, 0, 1, 2), line(0, 3, 2, 1), point(0.5, 0.5)};
  GetParam().build(*this, m);
  prepare();
  number_classes();
  return m;
}

}  // namespace

// Each kind of evidence alone shows the mirror relation, and the selection without it does not;
// near misses show nothing. A shown triple keeps result 2 in the stopper, one not shown result 1.
TEST_P(MirrorChainEvidenceTest, EvidenceShowsTheMirror) {
  const ChainModel m = build_model();
  ZRV2_loop_stopper_three stopper;
  EXPECT_EQ(zrv2_mirror_chain_test(m.x.node, m.p.node, m.a.node, stopper, 0, nullptr, kChainAllEvidence),
            GetParam().shown);
  std::int32_t code = -1;
  ASSERT_EQ(stopper.find(m.x.node, m.p.node, m.a.node, &code), 1);
  EXPECT_EQ(code, GetParam().shown != 0 ? 2 : 1);
  ZRV2_loop_stopper_three fresh;
  EXPECT_EQ(zrv2_mirror_chain_test(m.x.node, m.p.node, m.a.node, fresh, 0, nullptr, GetParam().evidence), 0);
}

// In acting mode the test also takes back the constraint that gave the evidence: the coincidence of
// X with the common point is released, a star is reduced by its end kind; nothing else changes, and
// a triple not shown changes nothing.
TEST_P(MirrorChainEvidenceTest, ActingTakesBackTheEvidence) {
  const ChainModel m = build_model();
  read_stars();
  for (const Item& i : items) ASSERT_EQ(state_of(i), i.d != nullptr ? 1 : 3);
  ZRV2_loop_stopper_three stopper;
  int out = -1;
  EXPECT_EQ(zrv2_mirror_chain_test(m.x.node, m.p.node, m.a.node, stopper, 1, &out, kChainAllEvidence),
            GetParam().shown);
  EXPECT_EQ(out != 0, GetParam().acts >= 0);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const bool acted = static_cast<int>(k) == GetParam().acts;
    const int standing = items[k].d != nullptr ? 1 : 3;
    EXPECT_EQ(state_of(items[k]), acted ? GetParam().acted : standing) << "constraint " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MirrorChainEvidenceTest, ::testing::ValuesIn(kEvidenceCases),
                         [](const auto& info) { return std::string(info.param.name); });
