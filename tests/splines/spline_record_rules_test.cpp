/*
 * Exercises the spline record rules on plain structs, with no manager or spline node behind them:
 * the bit-subset test, the guard that lends a record a temporary mask, and the checks on knot
 * vectors and change requests. In the change tests InterpolatedSpline stands for the spline as it
 * is and ChangeRecord for the request. The rule reads the request through a guard, returns its
 * verdict and reports the offending fields in the record's bad_mask. Guards keep the record's
 * address, so tests may alter a record between calls without making a new guard.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "splines/spline_change_rules.h"
#include "splines/spline_data_mask_guard.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace spline_test {
namespace {

// Tolerance below which two knots or parameters count as equal: knots 1e-17 apart fall into one
// run, knots 1 apart do not.
constexpr double kTau = 2.220446049250313e-15;

// Argument order matters: 0x2000 lies within 0x22000, but not the reverse. An empty first mask
// passes even against an empty second one.
TEST(SplineRecordBitsTest, AllSetMeansASubset) {
  struct Case {
    std::uint32_t a, b;
    bool expected;
  };
  const Case cases[] = {
      {0u, 0u, true},      {0u, 0xFFFFFFFFu, true}, {0x2000u, 0x22000u, true}, {0x22000u, 0x2000u, false},
      {0x3u, 0x1u, false}, {0x3u, 0x7u, true},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_bits_all_set(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// The inner blocks end the guard's life early, because restoring the mask is the work of its
// destructor.
TEST(SplineRecordGuardTest, OverrideRestoresTheApplicationsMask) {
  ZRV_spline_data record{};
  record.mask = 0x111;
  { zrv2_spline_data_mask_guard guard(&record); }
  EXPECT_EQ(record.mask, 0x111u);  // never overridden: untouched
  {
    zrv2_spline_data_mask_guard guard(&record);
    guard.override_mask(0x2);
    // Were this call to save the mask too, it would save 0x2, and 0x111 would be lost on restore.
    guard.override_mask(0x4);  // already armed: nothing
    EXPECT_EQ(record.mask, 0x2u);
  }
  EXPECT_EQ(record.mask, 0x111u);
  {
    zrv2_spline_data_mask_guard guard(&record);
    guard.override_mask(0x2);
    // Restores before the scope ends and disarms the guard, so the next override starts from 0x111
    // and the destructor has to restore once more.
    guard.end_override();
    EXPECT_EQ(record.mask, 0x111u);
    guard.override_mask(0x8);  // saves the application's mask again
    EXPECT_EQ(record.mask, 0x8u);
  }
  EXPECT_EQ(record.mask, 0x111u);
}

TEST(SplineRecordGuardTest, AccessorsWriteTheRightElements) {
  double vectors[6] = {};
  ZRV2_g_node* v_nodes[4] = {};
  // Made-up addresses that are only stored and compared; nothing may dereference them.
  auto* a = reinterpret_cast<ZRV2_g_node*>(0x10);
  auto* b = reinterpret_cast<ZRV2_g_node*>(0x20);
  ZRV_spline_data record{};
  record.cp_vectors = vectors;
  record.interp_v_nodes = v_nodes;
  zrv2_spline_data_mask_guard guard(&record);
  // The index counts points, not doubles: point 1 occupies elements 2 and 3.
  guard.set_cp_vector(1, ZRV2_vector_2d(3, 4));
  // Each condition owns two node slots, so index 1 fills slots 2 and 3.
  guard.set_interp_v_nodes(1, a, b);
  guard.set_degree(3);
  EXPECT_EQ(vectors[2], 3.0);
  EXPECT_EQ(vectors[3], 4.0);
  EXPECT_EQ(vectors[0], 0.0);
  EXPECT_EQ(v_nodes[2], a);
  EXPECT_EQ(v_nodes[3], b);
  EXPECT_EQ(guard.degree(), 3);
}

TEST(SplineKnotRuleTest, KnotVectors) {
  struct Case {
    const char* name;
    int order;
    std::vector<double> knots;
    bool valid;
  };
  // A run of equal knots may be as long as the order but no longer: four zeros suit order 4 and
  // fail order 3. With order 2, the knots 0, 1e-17 and 2e-17 form a run of three and fail,
  // although they rise strictly.
  const Case cases[] = {
      {"clamped cubic", 4, {0, 0, 0, 0, 1, 1, 1, 1}, true},
      {"multiplicity beyond the order", 3, {0, 0, 0, 0, 1, 1, 1, 1}, false},
      {"decreasing", 3, {0, 0, 0, 2, 1, 3, 3, 3}, false},
      {"empty domain", 3, {0, 0, 0, 0, 0, 0}, false},
      {"near-equal knots count as one run", 2, {0, 1e-17, 2e-17, 1, 1}, false},
      {"interior run of the order", 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, true},
      {"too few knots", 4, {0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zrv2_knot_vector_valid_tol(c.order, static_cast<int>(c.knots.size()), c.knots.data(), kTau), c.valid);
  }
  EXPECT_FALSE(zrv2_knot_vector_valid(3, 6, nullptr, nullptr));
}

// A record over caller-owned arrays for the change rules.
struct ChangeRecord {
  // The record points into this object's own vector. A copy would still point at the original's
  // knots, and resizing the vector could leave the pointer stale, so tests overwrite elements in
  // place.
  ChangeRecord() { record.knots = knots.data(); }
  ZRV_spline_data record{};
  std::vector<double> knots = std::vector<double>(16, 0.0);
  std::vector<double> parameters;
  std::vector<int> types;
  std::vector<double> vectors;
  // Replaces the arrays and then takes their addresses again, since the old storage is gone. The
  // mask is left alone: the caller must set the INTERP bits for the rule to consider these fields.
  void conditions(std::vector<double> t, std::vector<int> ty) {
    parameters = std::move(t);
    types = std::move(ty);
    vectors.assign(2 * parameters.size() + 2, 0.0);
    record.interp_n = static_cast<int>(types.size());
    record.interp_parameters = parameters.data();
    record.interp_types = types.data();
    record.interp_vectors = vectors.data();
  }
};

// A non-periodic interpolated cubic with four COI conditions at 0, 1, 2, 3.
struct InterpolatedSpline {
  InterpolatedSpline() {
    for (int i = 0; i < 4; ++i) {
      conditions[i].type = ZRV_BS_ITYPE_COI;
      conditions[i].parameter = i;
    }
    data.given_mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
                      ZRV_BS_DEGREE | ZRV_BS_PERIODICITY;
    // Order is degree plus one, so a cubic has order 4.
    data.order = 4;
    data.cp_count = 4;
    data.dependence = ZRV_BS_DEPENDENCE_INTERP;
    data.condition_count = 4;
    // Points into this same object, so a copied InterpolatedSpline would refer to the original's
    // conditions.
    data.conditions = conditions;
  }
  ZRV2_spline_condition_view conditions[4];
  ZRV2_spline_current_data data;
};

TEST(SplineChangeRulesTest, UniScalableWithoutDirectionIsRefusedSilently) {
  InterpolatedSpline spline;
  ChangeRecord r;
  r.record.mask = ZRV_BS_RIGIDITY;
  r.record.rigidity = ZRV_BS_RIGIDITY_UNI_SCALABLE;
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_FALSE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
  // A zero bad_mask does not mean success here; only the return value tells of the refusal.
  EXPECT_EQ(r.record.bad_mask, 0u);
}

TEST(SplineChangeRulesTest, PlainConditionUpdateIsAccepted) {
  InterpolatedSpline spline;
  ChangeRecord r;
  r.record.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES;
  r.conditions({0, 1, 2, 3, 4}, {0, 0, 0, 0, 0});
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_TRUE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
  EXPECT_EQ(r.record.bad_mask, 0u);
  // The five conditions of the record decide the count, not the four the spline has now.
  EXPECT_EQ(zrv2_spline_record_cp_count_for(spline.data, &guard, 0, kTau), 5);
}

TEST(SplineChangeRulesTest, ChordLengthEndsNeedAnOddTypeOnChange) {
  InterpolatedSpline spline;
  ChangeRecord r;
  r.record.mask = ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS |
                  ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
  r.record.parameterisation = ZRV_BS_PARAMETERISATION_CHORD_LENGTH;
  r.record.dependence = ZRV_BS_DEPENDENCE_INTERP;
  r.record.bad_mask = ZRV_BS_CP_N;  // replaced, not or-ed
  r.conditions({0, 1, 2, 3}, {0, 0, 0, 0});
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_FALSE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
  // Both sides of the conflict are reported: the chord-length setting and the end types that do
  // not suit it.
  EXPECT_EQ(r.record.bad_mask, static_cast<unsigned>(ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_TYPES));
  // G_COI (odd) at both ends passes.
  r.types = {1, 0, 0, 1};
  // Assigning the vector may move its storage, so the pointer is taken again.
  r.record.interp_types = r.types.data();
  r.record.bad_mask = 0;
  EXPECT_TRUE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
}

TEST(SplineChangeRulesTest, KnotVectorOfAChangeIsChecked) {
  ZRV2_spline_current_data spline;
  spline.given_mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEGREE;
  spline.order = 3;
  // The record carries no knot count; it follows from order plus control points, 3 + 3 = 6, which
  // is how many entries the loops below fill.
  spline.cp_count = 3;
  ChangeRecord r;
  r.record.mask = ZRV_BS_KNOT_VECTOR;
  const double bad[] = {0, 0, 0, 0, 1, 1};  // four equal knots for order 3
  for (int i = 0; i < 6; ++i) r.knots[static_cast<std::size_t>(i)] = bad[i];
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_FALSE(zrv2_spline_change_valid(spline, &guard, 0, 0, kTau));
  EXPECT_EQ(r.record.bad_mask, static_cast<unsigned>(ZRV_BS_KNOT_VECTOR));
  const double good[] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) r.knots[static_cast<std::size_t>(i)] = good[i];
  r.record.bad_mask = 0;
  EXPECT_TRUE(zrv2_spline_change_valid(spline, &guard, 0, 0, kTau));
  // A new control-point count without knots must keep the knot count.
  r.record.mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS;
  // Four control points of order 3 need seven knots, but the spline has six.
  r.record.cp_n = 4;
  double vectors[8] = {};
  r.record.cp_vectors = vectors;
  EXPECT_FALSE(zrv2_spline_change_valid(spline, &guard, 0, 0, kTau));
  EXPECT_EQ(r.record.bad_mask, static_cast<unsigned>(ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_N));
}

TEST(SplineChangeRulesTest, LoneDirectionConditionFailsTheGroupRuleUnlessSwitched) {
  InterpolatedSpline spline;
  ChangeRecord r;
  r.record.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES;
  // The direction at parameter 1 shares its site with a position, which does not make up for the
  // missing length.
  r.conditions({0, 1, 1, 2, 3}, {0, 0, ZRV_BS_ITYPE_DERIV1_DIR, 0, 0});
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_FALSE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
  EXPECT_EQ(r.record.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_TYPES));
  r.record.bad_mask = 0;
  EXPECT_TRUE(zrv2_spline_change_valid(spline.data, &guard, 1, 0, kTau));
  // A direction and a length at one parameter pass.
  r.conditions({0, 1, 1, 1, 2, 3}, {0, 0, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN, 0, 0});
  EXPECT_TRUE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
}

TEST(SplineChangeRulesTest, RecordControlPointCounts) {
  struct Case {
    const char* name;
    int splines_450;
    std::vector<double> parameters;
    std::vector<int> types;
    int periodicity;  // -1: not in the record
    int expected;
  };
  // Traced for types 5 and 6 at one parameter and a position at the next: unswitched, the
  // direction and the position give 2; switched, the pair counts once and the position once, again
  // 2. Two lengths at different parameters have no partner, so each counts when switched: 2 + 1 =
  // 3. The periodic cubic gives 3 + 3 = 6.
  const Case cases[] = {
      {"one per position", 0, {0, 1, 2}, {0, 1, 0}, -1, 3},
      {"derivatives count, unknown types do not", 0, {0, 1, 2}, {2, 3, 9}, -1, 2},
      {"direction counts, length does not", 0, {0, 0, 1}, {5, 6, 0}, -1, 2},
      {"paired by parameter when switched", 1, {0, 0, 1}, {5, 6, 0}, -1, 2},
      {"unpaired lengths count when switched", 1, {0, 1, 2}, {6, 6, 0}, -1, 3},
      {"periodic adds the degree", 0, {0, 1, 2}, {0, 0, 0}, 1, 6},
      {"negative types count nothing", 0, {0, 1}, {-1, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterpolatedSpline spline;
    ChangeRecord r;
    r.record.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS;
    // With -1 the periodicity bit stays out of the mask, so the record makes no statement about
    // it.
    if (c.periodicity >= 0) {
      r.record.mask |= ZRV_BS_PERIODICITY;
      r.record.periodicity = c.periodicity;
    }
    r.conditions(c.parameters, c.types);
    zrv2_spline_data_mask_guard guard(&r.record);
    EXPECT_EQ(zrv2_spline_record_cp_count_for(spline.data, &guard, c.splines_450, kTau), c.expected);
  }
  // A spline given by control points keeps its count unless the record names one.
  ZRV2_spline_current_data by_points;
  by_points.given_mask = ZRV_BS_CP_N;
  by_points.cp_count = 7;
  ChangeRecord r;
  // The record is zero-initialised, so its empty mask names no field and the spline's own 7
  // stands.
  zrv2_spline_data_mask_guard guard(&r.record);
  EXPECT_EQ(zrv2_spline_record_cp_count_for(by_points, &guard, 0, kTau), 7);
  r.record.mask = ZRV_BS_CP_N;
  r.record.cp_n = 9;
  EXPECT_EQ(zrv2_spline_record_cp_count_for(by_points, &guard, 0, kTau), 9);
}

// A guard around a null record and a null guard are both refused, and the guard's destructor must
// cope with having no record to restore.
TEST(SplineChangeRulesTest, NoRecordIsRefused) {
  InterpolatedSpline spline;
  zrv2_spline_data_mask_guard guard(nullptr);
  EXPECT_FALSE(zrv2_spline_change_valid(spline.data, &guard, 0, 0, kTau));
  EXPECT_FALSE(zrv2_spline_change_valid(spline.data, nullptr, 0, 0, kTau));
}

}  // namespace
}  // namespace spline_test
