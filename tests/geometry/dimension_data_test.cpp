/*
 * Checks the data object that stands behind one dimension between two geometries: where its value,
 * direction, alignment, half spaces, help points and pattern multipliers come from, and which flag
 * bits guard them. Data is built either with an owner, usually a FakeDimension whose fields a test
 * edits to act as the application's answers, or without one, as a kit constraint that relies on a
 * value holder. The usual order is reset_for_evaluation to set the flags, then refresh_value to
 * read the source into the cache, then the getters. Setting read_from_owner in the shared context
 * makes owned data ask its owner directly instead, so each test that sets it to 1 puts it back to
 * 0 before going on to cached reads.
 */
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/queries/owner_queries.h"
#include "owner_fixture.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {
namespace {

// A geometry whose owner asks for regeneration.
class RegeneratingCurve : public TestCurve {
 public:
  using TestCurve::TestCurve;
  bool needs_regeneration() override { return true; }
};

// Common setting: a point at the origin and a circle of radius 2 about (5, 0), each present as an
// application object and as the internal geometry wrapped round it. Both are fixture members, so
// they outlive the data that a test body builds on them.
class DimensionDataTest : public OwnerFixture {
 protected:
  // The order matters at the end: p and c must have been added before app_geometry can be given
  // their pointers.
  DimensionDataTest() {
    app.enable_dimension_details();
    register_app();
    p = app.add_point(0.0, 0.0, "p");
    c = app.add_circle(5.0, 0.0, 2.0, "c");
    point = app_geometry(POINT, p);
    circle = app_geometry(CIRCLE, c);
  }

  // Owned data between the point and the circle; `kind` is the internal constraint kind.
  std::unique_ptr<ZRV2_dimension_data> owned(FakeDimension* d, int kind) {
    // The owner is non-null and the holder null, so the value comes from the FakeDimension until a
    // test creates a holder. The geometries are passed as plain pointers that the fixture keeps
    // owning.
    return std::make_unique<ZRV2_dimension_data>(d, nullptr, kind, context(), point.get(), circle.get());
  }
  // Linear tolerance of the context, used as the yardstick for how far two values may differ and
  // still count as the same.
  double lin() const { return context()->linear_resolution; }

  // Handed out by app. Tests pass these to add_dimension, and some wrap them a second time to get
  // a different geometry object with the same application pointer.
  FakeGeometry* p = nullptr;
  FakeGeometry* c = nullptr;
  std::unique_ptr<TestCurve> point;
  std::unique_ptr<TestCurve> circle;
};

using Flags = ZRV2_dimension_data;

// Both bits are settled by the constructor, before any reset or refresh. Among the four rows only
// the distance between a point and a circle may be directed; a line as partner, no partner at all,
// or an angle leaves the bit clear.
TEST_F(DimensionDataTest, ConstructionSetsDirectedAndRegenerationBits) {
  FakeGeometry* l = app.add_line(0.0, 1.0, 1.0, 0.0, "l");
  auto line = app_geometry(LINE, l);
  struct Case {
    int kind;
    ZRV2_geometry* first;
    ZRV2_geometry* second;
    bool directed;
  } cases[] = {
      {DISTANCE, point.get(), circle.get(), true},
      {DISTANCE, point.get(), line.get(), false},
      {DISTANCE, point.get(), nullptr, false},
      {ANGLE, point.get(), circle.get(), false},
  };
  for (const Case& k : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, k.kind, context(), k.first, k.second);
    EXPECT_EQ(data.test_flag(Flags::kMayBeDirected), k.directed) << k.kind;
    EXPECT_FALSE(data.test_flag(Flags::kNeedsRegeneration));
    EXPECT_EQ(data.non_negative(), 1);
  }
  auto regenerating = std::make_unique<RegeneratingCurve>(PARAMETRIC, nullptr, &state, context(), 1);
  // The regenerating curve is deliberately the second geometry: the bit would stay clear if the
  // constructor asked only the first one.
  ZRV2_dimension_data second_regenerates(nullptr, nullptr, DISTANCE, context(), point.get(), regenerating.get());
  EXPECT_TRUE(second_regenerates.test_flag(Flags::kNeedsRegeneration));

  // A holder gives the cached value; a negative one clears the non-negative flag.
  ZRV2_dimension_data held(nullptr, new ZRV2_dimension(DISTANCE, -2.0), DISTANCE, context(), nullptr, nullptr);
  // No refresh has run at this point, so the constructor itself must have taken -2 from the
  // holder.
  EXPECT_DOUBLE_EQ(held.cached_value(), -2.0);
  EXPECT_EQ(held.non_negative(), 0);
  // No context at all: nothing crashes, the value stays 0.
  ZRV2_dimension_data bare(nullptr, nullptr, 999, nullptr, nullptr, nullptr);
  bare.reset_for_evaluation(1, 0);
  bare.refresh_value(1, nullptr);
  EXPECT_EQ(bare.value(nullptr), 0.0);
  EXPECT_EQ(bare.flags(), 0u);  // an unknown kind keeps its flags
}

TEST_F(DimensionDataTest, ValueReadFromTheApplication) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, -3.0, p, c);
  auto distance = owned(d, DISTANCE);
  distance->set_value_offset(100.0);           // only used when not reading from the owner
  EXPECT_EQ(distance->value(context()), 0.0);  // bit 0 clear: no value yet
  // For a distance the reset sets two bits: kValued lets value() answer at all, and kMagnitude
  // makes the refresh store |-3| = 3. The lost sign is remembered only by non_negative() turning
  // 0.
  distance->reset_for_evaluation(1, 0);
  EXPECT_TRUE(distance->test_flag(Flags::kValued));
  EXPECT_TRUE(distance->test_flag(Flags::kMagnitude));
  distance->refresh_value(0, context());
  EXPECT_DOUBLE_EQ(distance->cached_value(), 3.0);
  EXPECT_EQ(distance->non_negative(), 0);
  // The offset was already 100 when the cache was checked to be 3, so it is not part of the cached
  // value but added when the value is asked for: 3 + 100 = 103.
  EXPECT_DOUBLE_EQ(distance->value(context()), 103.0);

  // With bit 1 clear the sign stays and the flag stays 1.
  FakeDimension* a = app.add_dimension(ZRV_ANGLE, -3.0, p, c);
  auto angle = owned(a, ANGLE);
  angle->reset_for_evaluation(1, 0);
  EXPECT_FALSE(angle->test_flag(Flags::kMagnitude));
  angle->refresh_value(0, context());
  EXPECT_DOUBLE_EQ(angle->cached_value(), -3.0);
  EXPECT_EQ(angle->non_negative(), 1);

  // Bit 0 cleared again: the cached value is hidden.
  angle->clear_flag(Flags::kValued);
  EXPECT_EQ(angle->value(context()), 0.0);

  // Reading from the owner asks every time and ignores the offset; magnitude still applies.
  context()->read_from_owner = 1;
  // There is no refresh after this change. The direct read still follows it and gives |-7.5| =
  // 7.5, where adding the offset would have given 107.5.
  d->value = -7.5;
  EXPECT_DOUBLE_EQ(distance->value(context()), 7.5);
  context()->read_from_owner = 0;
}

// A number that is not finite must not displace a good one, whether NaN arrives from the
// application or infinity through set_value.
TEST_F(DimensionDataTest, BadValuesKeepTheCachedValue) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 4.0, p, c);
  auto distance = owned(d, DISTANCE);
  distance->reset_for_evaluation(1, 0);
  distance->refresh_value(0, context());
  ASSERT_DOUBLE_EQ(distance->cached_value(), 4.0);

  d->value = std::numeric_limits<double>::quiet_NaN();
  distance->refresh_value(0, context());
  EXPECT_DOUBLE_EQ(distance->cached_value(), 4.0);
  context()->read_from_owner = 1;
  // A direct read has no usable answer here either, so it falls back on the cached 4 rather than
  // passing the NaN on.
  EXPECT_DOUBLE_EQ(distance->value(context()), 4.0);
  context()->read_from_owner = 0;

  // A kit constraint without holder keeps whatever it had; reading from the owner does not zero it.
  ZRV2_dimension_data kit(nullptr, nullptr, RADIUS, context(), circle.get(), nullptr);
  kit.reset_for_evaluation(1, 0);
  kit.refresh_value(1, context());
  EXPECT_EQ(kit.cached_value(), 0.0);
  EXPECT_EQ(kit.set_value(5.0), nullptr);  // no holder: nothing written
  EXPECT_EQ(kit.cached_value(), 0.0);
  ZRV2_dimension* holder = kit.ensure_value_holder();
  // The holder comes back although infinity was turned down, so the return value tells the caller
  // whether a holder exists, not whether the number was stored.
  EXPECT_EQ(kit.set_value(std::numeric_limits<double>::infinity()), holder);
  EXPECT_EQ(holder->value, 0.0);
}

// The profile mark decides who is asked: with it set, the value comes from the installed provider
// and the owner pointer serves as a handle, here simply the address of a local int. The magnitude
// rule is the same as for application dimensions, so -6 is cached as 6.
TEST_F(DimensionDataTest, ProfileConstraintsAskTheProvider) {
  install_provider();
  int handle = 0;
  ZRV2_dimension_data data(&handle, nullptr, DISTANCE, context(), nullptr, nullptr);
  data.set_profile_owned(true);
  data.reset_for_evaluation(1, 0);
  provider.dimension_value_answer = -6.0;
  data.refresh_value(0, context());
  EXPECT_DOUBLE_EQ(data.cached_value(), 6.0);
  EXPECT_EQ(data.non_negative(), 0);
  // An invalid provider status leaves the value.
  provider.dimension_status = 1;
  provider.dimension_value_answer = 9.0;
  data.refresh_value(0, context());
  EXPECT_DOUBLE_EQ(data.cached_value(), 6.0);

  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(&data);
  EXPECT_EQ(owner.handle, &handle);
  EXPECT_TRUE(owner.profile);
  EXPECT_EQ(zrv2_dimension_owner_of(nullptr).handle, nullptr);
}

// A holder takes precedence over the application's value while it exists. Creating it clears
// kMagnitude so that signed values survive; dropping it sets the bit again.
TEST_F(DimensionDataTest, ValueHolderLifecycle) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 8.0, p, c);
  auto data = owned(d, DISTANCE);
  data->reset_for_evaluation(1, 0);
  ZRV2_dimension* holder = data->ensure_value_holder();
  ASSERT_NE(holder, nullptr);
  // Asking again must not replace the holder, or the pointer kept from the first call would no
  // longer be the one in use.
  EXPECT_EQ(data->ensure_value_holder(), holder);
  EXPECT_EQ(holder->kind, DISTANCE);
  EXPECT_FALSE(data->test_flag(Flags::kMagnitude));
  EXPECT_EQ(data->set_value(-1.5), holder);
  EXPECT_DOUBLE_EQ(holder->value, -1.5);
  // The application still answers 8 here, but the refresh takes -1.5 from the holder.
  data->refresh_value(0, context());
  EXPECT_DOUBLE_EQ(data->value(context()), -1.5);  // the holder's value, sign kept

  // Dropping the holder of an owned constraint goes back to the application's value.
  data->drop_value_holder(context());
  EXPECT_EQ(data->value_holder(), nullptr);
  EXPECT_TRUE(data->test_flag(Flags::kMagnitude));
  // No refresh is called in between: dropping the holder has already read 8 back into the cache.
  EXPECT_DOUBLE_EQ(data->cached_value(), 8.0);

  // A kit constraint keeps its holder.
  ZRV2_dimension_data kit(nullptr, new ZRV2_dimension(DISTANCE, 2.0), DISTANCE, context(), nullptr, nullptr);
  kit.drop_value_holder(context());
  EXPECT_NE(kit.value_holder(), nullptr);
  // Unlike drop_value_holder, this removes the holder even from a kit constraint, which has no
  // owner to supply a value afterwards.
  kit.release_value_holder();
  EXPECT_EQ(kit.value_holder(), nullptr);
}

TEST_F(DimensionDataTest, DirectionRecordAndSenseFromTheApplication) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, p, c);
  auto data = owned(d, DISTANCE);
  ASSERT_TRUE(data->test_flag(Flags::kMayBeDirected));
  d->directed_kind = ZRV_FIXED_DIRECTION;
  d->direction[0] = 0.0;
  d->direction[1] = 1.0;
  d->dd_alignment = ZRV_ALIGNMENT_ANTI_ALIGN;
  // With 1 as its first argument this single call brings in both the direction record and the
  // sense. The owner's ANTI_ALIGN answer becomes sense 2.
  data->refresh_value(1, context());
  ASSERT_NE(data->direction_record(), nullptr);
  EXPECT_EQ(data->direction_record()->kind, ZRV_FIXED_DIRECTION);
  EXPECT_DOUBLE_EQ(data->direction_record()->direction.y, 1.0);
  EXPECT_EQ(data->direction_record()->reference, nullptr);
  EXPECT_EQ(data->direction_sense(), 2);
  ZRV2_vector_2d v;
  EXPECT_EQ(data->direction(&v, nullptr, context()), ZRV_FIXED_DIRECTION);
  EXPECT_DOUBLE_EQ(v.y, 1.0);

  // An unknown answer leaves the record as it is.
  const ZRV2_direction_record* before = data->direction_record();
  d->directed_kind = 5;
  data->refresh_direction_record(context());
  EXPECT_EQ(data->direction_record(), before);
  EXPECT_EQ(data->direction_record()->kind, ZRV_FIXED_DIRECTION);

  // Perpendicular to a line: vector cleared, reference kept, sense 0 without asking dd_alignment. The
  // reference must be a line node of this dimension system (a node of another one is not kept).
  ZRV2_g_node* const line_node = ZRV_add_g(h, app.add_line(0.0, 1.0, 1.0, 0.0, "l"));
  ASSERT_NE(line_node, nullptr);
  d->directed_kind = ZRV_PERPENDICULAR_TO_LINE;
  d->direction_line = line_node;
  data->refresh_direction_record(context());
  EXPECT_EQ(data->direction_record()->reference, line_node);
  EXPECT_EQ(data->direction_record()->direction.x, 0.0);
  // The counter is read after the record refresh, so whatever that call asked is left out and only
  // a query made for the sense would show.
  const int queries = d->detail_queries;
  data->refresh_direction_sense(context());
  EXPECT_EQ(data->direction_sense(), 0);
  EXPECT_EQ(d->detail_queries, queries);

  // Not directed any more: the record goes.
  d->directed_kind = ZRV_NOT_DIRECTED;
  data->refresh_direction_record(context());
  EXPECT_EQ(data->direction_record(), nullptr);
  // With no record left, direction() reports kind 0, the answer for an undirected dimension.
  EXPECT_EQ(data->direction(&v, nullptr, context()), 0);

  // Without bit 2 the owner is never asked.
  FakeDimension* a = app.add_dimension(ZRV_ANGLE, 1.0, p, c);
  auto angle = owned(a, ANGLE);
  a->directed_kind = ZRV_FIXED_DIRECTION;
  angle->refresh_value(1, context());
  EXPECT_EQ(angle->direction_record(), nullptr);
  EXPECT_EQ(a->detail_queries, 0);
}

TEST_F(DimensionDataTest, KitConstraintTakesDirectionFromItsHolder) {
  // For a kit constraint the directed holder plays the part of the owner: it supplies the kind,
  // the vector and, through its directed flag, the sense 1.
  auto* holder = new ZRV2_directed_dimension(ZRV_FIXED_DIRECTION, 3.0, ZRV2_vector_2d(1.0, 0.0));
  holder->set_directed_flag(1);
  ZRV2_dimension_data data(nullptr, holder, DISTANCE, context(), point.get(), circle.get());
  data.refresh_value(1, context());
  ASSERT_NE(data.direction_record(), nullptr);
  EXPECT_EQ(data.direction_record()->kind, ZRV_FIXED_DIRECTION);
  EXPECT_EQ(data.direction_sense(), 1);
  // Reading from the owner does not apply to a kit constraint.
  context()->read_from_owner = 1;
  // Both output pointers may be null when only the kind is wanted.
  EXPECT_EQ(data.direction(nullptr, nullptr, context()), ZRV_FIXED_DIRECTION);
  context()->read_from_owner = 0;
}

// Each row gives the owner's answer, the bits before and the bits after. NOT_SPECIFIED clears only
// the specified bit, so s|a|e becomes a|e. CURRENT sets that bit but clears the explicit one, so
// a|e becomes s|a. ALIGN and ANTICLOCKWISE end with all three set, while their opposites lose the
// align bit. The answers 9 and -1 change nothing.
TEST_F(DimensionDataTest, OwnerAlignmentSetsBitsSixToEight) {
  constexpr std::uint32_t s = Flags::kAlignmentSpecified, a = Flags::kAlignmentAlign, e = Flags::kAlignmentExplicit;
  struct Case {
    int answer;
    std::uint32_t start;
    std::uint32_t expected;
  } cases[] = {
      {ZRV_ALIGNMENT_NOT_SPECIFIED, s | a | e, a | e},
      {ZRV_ALIGNMENT_CURRENT, a | e, s | a},
      {ZRV_ALIGNMENT_ALIGN, 0, s | a | e},
      {ZRV_ALIGNMENT_ANTICLOCKWISE, 0, s | a | e},
      {ZRV_ALIGNMENT_ANTI_ALIGN, a, s | e},
      {ZRV_ALIGNMENT_CLOCKWISE, a, s | e},
      {9, s | a, s | a},
      {-1, e, e},
  };
  for (const Case& k : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, ANGLE, context(), nullptr, nullptr);
    data.set_flag(k.start);
    data.apply_owner_alignment(k.answer);
    // The whole flag word is compared, so a row also fails if the call touches a bit outside these
    // three.
    EXPECT_EQ(data.flags(), k.expected) << "answer " << k.answer;
  }

  // Through the application: an ANGLE asked for ALIGN.
  FakeDimension* d = app.add_dimension(ZRV_ANGLE, 1.0, p, c);
  d->alignment = ZRV_ALIGNMENT_ALIGN;
  auto angle = owned(d, ANGLE);
  EXPECT_EQ(angle->read_owner_alignment(context()), ZRV_ALIGNMENT_ALIGN);
  EXPECT_EQ(angle->flags() & (s | a | e), s | a | e);
  EXPECT_EQ(d->detail_queries, 1);
}

TEST_F(DimensionDataTest, HalfSpacesAndAlignmentAttributes) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, p, c);
  d->half_space1 = ZRV_HALF_SPACE_LEFT;
  d->half_space2 = ZRV_HALF_SPACE_RIGHT;
  auto data = owned(d, DISTANCE);
  int s1 = -1, s2 = -1;
  data->owner_half_spaces(point.get(), circle.get(), &s1, &s2);
  EXPECT_EQ(s1, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(s2, ZRV_HALF_SPACE_RIGHT);

  // Index 0 writes both fields, index 2 the current one, index 1 nothing.
  EXPECT_EQ(data->set_alignment_attribute(2, 1, 0), 0);
  EXPECT_EQ(data->base_half_space(), 2);
  EXPECT_EQ(data->current_half_space(), 2);
  data->set_alignment_attribute(1, 1, 2);
  EXPECT_EQ(data->alignment_attribute(0), 2);
  EXPECT_EQ(data->alignment_attribute(2), 1);
  // Either of these two calls would turn the current half space from 1 into 2 if it were not
  // ignored.
  data->set_alignment_attribute(2, 1, 1);
  data->set_alignment_attribute(2, 0, 2);  // apply flag clear
  EXPECT_EQ(data->alignment_attribute(2), 1);
  EXPECT_EQ(data->alignment_attribute(7), 0);
  // The base field holds 2 and the current one 1, so this getter follows the current field.
  EXPECT_EQ(data->half_space(), 1);

  // Seen from the other side.
  EXPECT_EQ(data->alignment_attribute(1), 1);
  data->set_flag(Flags::kHalfSpaceReversed);
  EXPECT_EQ(data->alignment_attribute(1), 2);
  data->set_alignment_attribute(0, 1, 2);
  EXPECT_EQ(data->alignment_attribute(1), 3);

  // The bound status of a distance reads the current half space; other data answers -1.
  data->set_alignment_attribute(2, 1, 0);
  EXPECT_EQ(ZRV2_bound_status(data.get(), 1, circle.get(), nullptr).half_space(), 2);
  EXPECT_EQ(ZRV2_bound_status(nullptr, 1, circle.get(), nullptr).half_space(), -1);
  ZRV2_dimension_data angle(nullptr, nullptr, ANGLE, context(), nullptr, nullptr);
  angle.set_alignment_attribute(2, 1, 0);
  EXPECT_EQ(ZRV2_bound_status(&angle, 1, circle.get(), nullptr).half_space(), -1);

  // Frozen: no change, answer 1, and the evaluation reset keeps both fields.
  data->set_flag(Flags::kAttributesFrozen);
  EXPECT_EQ(data->set_alignment_attribute(1, 1, 0), 1);
  EXPECT_EQ(data->alignment_attribute(0), 2);
  // Freezing protects the half spaces only; the evaluation word is cleared by the reset all the
  // same, from 5 to 0.
  data->set_evaluation_word(5);
  data->reset_for_evaluation(1, 0);
  EXPECT_EQ(data->alignment_attribute(0), 2);
  EXPECT_EQ(data->alignment_attribute(2), 2);
  EXPECT_EQ(data->evaluation_word(), 0);
  data->clear_flag(Flags::kAttributesFrozen);
  data->reset_for_evaluation(0, 0);
  EXPECT_EQ(data->alignment_attribute(0), 2);  // flag clear: kept
  data->reset_for_evaluation(1, 0);
  EXPECT_EQ(data->alignment_attribute(0), 0);
  EXPECT_EQ(data->alignment_attribute(2), 0);

  // The function swaps its argument in place and returns what it held before. A 1 becomes 2, while
  // 4 is not a half space and stays as it is.
  int h = 1;
  EXPECT_EQ(zrv2_swap_half_space(h), 1);
  EXPECT_EQ(h, 2);
  h = 4;
  EXPECT_EQ(zrv2_swap_half_space(h), 4);
  EXPECT_EQ(h, 4);
}

TEST_F(DimensionDataTest, FlagTogglesAndSavedFlips) {
  ZRV2_dimension_data data(nullptr, nullptr, TANGENT, context(), nullptr, nullptr);
  data.toggle_flag(Flags::kValued | Flags::kDistanceSideFlipped);
  EXPECT_EQ(data.flags(), Flags::kDistanceSideFlipped);  // bit 0 is not a toggle bit
  data.toggle_flag(Flags::kDistanceSideFlipped);
  EXPECT_EQ(data.flags(), 0u);
  data.set_flag(Flags::kAlignmentFlipped2 | Flags::kSavedFlipped1);
  // Saving overwrites both saved bits with the current flips instead of adding to them: flip 2 is
  // set and gets saved, while the older saved flip 1 is cleared because flip 1 is not set now.
  data.save_alignment_flips();
  EXPECT_EQ(data.flags(), Flags::kAlignmentFlipped2 | Flags::kSavedFlipped2);
  data.set_flag(Flags::kSignedPlacement);
  EXPECT_TRUE(data.signed_placement());
}

TEST_F(DimensionDataTest, SameAsComparesKindValueAndDirection) {
  // Builds kit data with its own holder and loads the value into the cache. The direction is set
  // after the refresh, so it is the last word on the record.
  auto make = [&](int kind, double value, const ZRV2_vector_2d* direction) {
    auto data = std::make_unique<ZRV2_dimension_data>(nullptr, new ZRV2_dimension(kind, value), kind, context(),
                                                      point.get(), circle.get());
    data->reset_for_evaluation(1, 0);
    data->refresh_value(0, context());
    if (direction != nullptr) {
      const ZRV2_direction_record record(ZRV_FIXED_DIRECTION, *direction, nullptr);
      data->set_direction_record(&record);
    }
    return data;
  };
  const double l = lin();
  const ZRV2_vector_2d x(1.0, 0.0), y(0.0, 1.0);
  // Half a tolerance apart counts as equal and three tolerances do not. Both temporaries live
  // until the end of the statement, which keeps the pointer from get() valid during the
  // comparison.
  EXPECT_EQ(make(DISTANCE, 2.0, nullptr)->same_as(make(DISTANCE, 2.0 + 0.5 * l, nullptr).get(), context()), 1);
  EXPECT_EQ(make(DISTANCE, 2.0, nullptr)->same_as(make(DISTANCE, 2.0 + 3.0 * l, nullptr).get(), context()), 0);
  EXPECT_EQ(make(DISTANCE, 2.0, nullptr)->same_as(make(RADIUS, 2.0, nullptr).get(), context()), 0);
  EXPECT_EQ(make(DISTANCE, 2.0, &x)->same_as(make(DISTANCE, 2.0, &x).get(), context()), 1);
  EXPECT_EQ(make(DISTANCE, 2.0, &x)->same_as(make(DISTANCE, 2.0, &y).get(), context()), 0);
  EXPECT_EQ(make(DISTANCE, 2.0, &x)->same_as(make(DISTANCE, 2.0, nullptr).get(), context()), 0);
  EXPECT_EQ(make(DISTANCE, 2.0, nullptr)->same_as(nullptr, context()), 0);
  auto nan = make(ANGLE, std::numeric_limits<double>::quiet_NaN(), nullptr);
  EXPECT_EQ(nan->same_as(make(ANGLE, 0.0, nullptr).get(), context()), 1);  // NaN never stored: 0 vs 0
}

// Of the three reports only the first gets through: the second has equal old and new states, and
// the third belongs to a kit constraint without an owner to tell.
TEST_F(DimensionDataTest, StatusReportsOnlyForOwnedChanges) {
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, p, c);
  auto data = owned(d, DISTANCE);
  data->report_status(D_UNKNOWN, D_SOLVED, ZRV_OP_STATUS_420, context());
  data->report_status(D_SOLVED, D_SOLVED, ZRV_OP_STATUS_420, context());
  ZRV2_dimension_data kit(nullptr, nullptr, DISTANCE, context(), nullptr, nullptr);
  kit.report_status(D_UNKNOWN, D_SOLVED, ZRV_OP_STATUS_420, context());
  ASSERT_EQ(app.d_statuses.size(), 1u);
  EXPECT_EQ(app.d_statuses[0].object, d);
  EXPECT_EQ(app.d_statuses[0].new_status, D_SOLVED);
}

TEST_F(DimensionDataTest, BaseHelpPointSlotsAnswerNeutrally) {
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, context(), point.get(), circle.get());
  EXPECT_EQ(data.help_point_count(), 0);
  EXPECT_EQ(data.help_point_on(circle.get()), nullptr);
  // The cast only provides a non-null marker in slot 0, to show that the call overwrites it with
  // null. It does not point to a help point and must not be used as one.
  ZRV2_help_point* ends[2] = {reinterpret_cast<ZRV2_help_point*>(&data), nullptr};
  EXPECT_EQ(data.end_help_points(ends), nullptr);
  EXPECT_EQ(ends[0], nullptr);
  // The start value (9, 9) matches none of the expected results, so the later checks prove that
  // the position was really written.
  ZRV2_vector_2d at(9.0, 9.0);
  EXPECT_EQ(data.try_help_point_position(circle.get(), at), 0);
  data.help_point_position_on(at, circle.get());
  EXPECT_DOUBLE_EQ(at.x, 5.0);  // the circle's reference point: its centre
  // A failed lookup of an end position also resets the vector, here from the circle's centre back
  // to 0.
  EXPECT_EQ(data.end_help_point_position(1, at), 0);
  EXPECT_EQ(at.x, 0.0);
  EXPECT_EQ(zrv2_dimension_side_state(&data, circle.get()), 2);
  EXPECT_EQ(data.side_state(1), 2);
  EXPECT_EQ(zrv2_help_parameter_on_value(&data, circle.get()), 0.0);
  data.report_help_points();
  EXPECT_TRUE(data.test_flag(Flags::kHelpPointsReported));
}

TEST_F(DimensionDataTest, HelpPointEndsRule) {
  auto curve = app_geometry(PARAMETRIC, nullptr);
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, p, c);
  // The expected number works as a mask of the ends that carry a help point: 1 for the first
  // geometry, 2 for the second, 3 for both, 0 for neither.
  struct Case {
    const char* name;
    void* owner;
    bool holder_with_help_points;
    int kind;
    ZRV2_geometry* first;
    ZRV2_geometry* second;
    int expected;
  } cases[] = {
      {"curve length, holder with help points", nullptr, true, CURVE_LENGTH, curve.get(), curve.get(), 3},
      {"curve length, kit without holder", nullptr, false, CURVE_LENGTH, curve.get(), curve.get(), 0},
      {"point to point", d, false, DISTANCE, point.get(), point.get(), 0},
      {"point to curve", d, false, DISTANCE, point.get(), curve.get(), 2},
      {"curve to circle, owner gives no point", d, false, TANGENT, curve.get(), circle.get(), 1},
      {"coincident, both eligible", d, false, COINCIDENT, curve.get(), circle.get(), 0},
      {"derivative on a curve", d, false, DERIVATIVE1, curve.get(), nullptr, 1},
      {"derivative on a circle", d, false, DERIVATIVE1, circle.get(), nullptr, 0},
      {"equal direction", d, false, EQUAL_DIRECTION, curve.get(), circle.get(), 1},
      {"equal distance, same base curve", d, false, EQUAL_DISTANCE, curve.get(), curve.get(), 0},
      {"angle", d, false, ANGLE, curve.get(), circle.get(), 0},
  };
  for (const Case& k : cases) {
    ZRV2_help_point_dimension holder(k.kind);
    // Only one help point is set, yet the curve length row expects 3, so the holder's single point
    // is enough for both ends to be reported.
    if (k.holder_with_help_points)
      holder.set_help_point_a(new ZRV2_help_parameter(curve.get(), 0.0, context()), curve.get());
    EXPECT_EQ(
        zrv2_help_point_ends(k.owner, k.holder_with_help_points ? &holder : nullptr, k.kind, k.first, k.second, 0),
        k.expected)
        << k.name;
  }
  // The owner's help point on the circle counts.
  d->has_help_point = true;
  EXPECT_EQ(zrv2_help_point_ends(d, nullptr, DISTANCE, point.get(), circle.get(), 0), 2);
  // An ellipse that the owner places by a vector (the default answer) still carries the help point the
  // owner gives it; without one it carries none.
  FakeGeometry* e = app.add_circle(0.0, 0.0, 1.0, "e");
  auto ellipse = app_geometry(ELLIPSE, e);
  EXPECT_EQ(zrv2_help_point_ends(d, nullptr, DISTANCE, point.get(), ellipse.get(), 0), 2);
  d->has_help_point = false;
  EXPECT_EQ(zrv2_help_point_ends(d, nullptr, DISTANCE, point.get(), ellipse.get(), 0), 0);
}

// Two wrappers count as the same end when they share an application object. Geometries without one
// match by identity or through their underlying link, so two separate internal points differ until
// one names the other.
TEST_F(DimensionDataTest, GeometryPredicates) {
  auto same_handle = app_geometry(CIRCLE, c);
  auto internal_a = app_geometry(POINT, nullptr);
  auto internal_b = app_geometry(POINT, nullptr);
  EXPECT_TRUE(circle->same_end_geometry(same_handle.get()));
  EXPECT_FALSE(circle->same_end_geometry(point.get()));
  EXPECT_FALSE(circle->same_end_geometry(nullptr));
  EXPECT_TRUE(internal_a->same_end_geometry(internal_a.get()));
  EXPECT_FALSE(internal_a->same_end_geometry(internal_b.get()));
  internal_b->underlying = internal_a.get();
  EXPECT_TRUE(internal_a->same_end_geometry(internal_b.get()));

  FakeGeometry* l = app.add_line(0.0, 0.0, 1.0, 0.0, "l");
  auto line = app_geometry(LINE, l);
  struct Case {
    int kind;
    ZRV2_geometry* a;
    ZRV2_geometry* b;
    bool expected;
  } cases[] = {
      {DISTANCE, line.get(), line.get(), false},   {DISTANCE, line.get(), circle.get(), true},
      {TANGENT, circle.get(), line.get(), true},   {NORMAL, line.get(), line.get(), true},
      {COINCIDENT, line.get(), point.get(), true}, {COINCIDENT, line.get(), circle.get(), false},
      {ANGLE, point.get(), point.get(), false},
  };
  // The data carries only a kind and no geometries, so the answer depends on that kind and the two
  // geometries of the row. Two lines fail for a distance but pass for NORMAL; a line coincides at
  // an end with a point but not with a circle.
  for (const Case& k : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, k.kind, context(), nullptr, nullptr);
    EXPECT_EQ(k.a->is_end_point_constraint(&data, k.b), k.expected) << k.kind;
  }
  EXPECT_FALSE(line->is_end_point_constraint(nullptr, line.get()));
}

TEST_F(DimensionDataTest, PatternMultipliers) {
  FakeDimension* d = app.add_dimension(ZRV_PATTERNED, 0.0, p, c);
  d->multiplier = 3;
  ZRV2_patterned_dimension_data data(d, nullptr, context(), point.get(), circle.get());
  EXPECT_EQ(data.kind, PATTERNED);
  EXPECT_EQ(data.pattern_multiplier(context()), 0);  // cached, not yet read
  data.refresh_value(1, context());
  EXPECT_EQ(data.cached_multiplier(), 3);
  // Changed without a refresh, so the cached 3 keeps being reported until the owner is read
  // directly.
  d->multiplier = 4;
  EXPECT_EQ(data.pattern_multiplier_between(point.get(), circle.get(), context()), 3);
  // The sign follows the order of the pair: as stored it gives 3, and swapped it gives -3.
  EXPECT_EQ(data.pattern_multiplier_between(circle.get(), point.get(), context()), -3);
  context()->read_from_owner = 1;
  EXPECT_EQ(data.pattern_multiplier_between(circle.get(), point.get(), context()), -4);
  context()->read_from_owner = 0;
  // Other geometries with the same application pointers match; unrelated ones answer 0.
  auto point_copy = app_geometry(POINT, p);
  auto circle_copy = app_geometry(CIRCLE, c);
  EXPECT_EQ(data.pattern_multiplier_between(circle_copy.get(), point_copy.get(), context()), -3);
  // Both arguments match the same end, so there is no direction between them and the answer is 0.
  EXPECT_EQ(data.pattern_multiplier_between(point_copy.get(), point_copy.get(), context()), 0);
  EXPECT_EQ(data.pattern_multiplier_between(nullptr, point.get(), context()), 0);
  data.replace_geometry(circle.get(), circle_copy.get());
  EXPECT_EQ(data.second_geometry(), circle_copy.get());

  // Internal members compare by underlying geometry.
  auto a = app_geometry(POINT, nullptr);
  auto b = app_geometry(POINT, nullptr);
  auto* holder = new ZRV2_patterned_dimension(PATTERNED, 0.0);
  holder->multiplier = 2;
  ZRV2_patterned_dimension_data kit(nullptr, holder, context(), a.get(), b.get());
  kit.refresh_value(1, context());
  auto stand_in = app_geometry(POINT, nullptr);
  stand_in->underlying = b.get();
  EXPECT_EQ(kit.pattern_multiplier_between(stand_in.get(), a.get(), context()), -2);

  FakeDimension* d2 = app.add_dimension(ZRV_PATTERNED_2D, 0.0, p, c);
  d2->multiplier2[0] = 2;
  d2->multiplier2[1] = -5;
  ZRV2_patt2d_dimension_data patt2d(d2, nullptr, context(), point.get(), circle.get());
  EXPECT_EQ(patt2d.kind, PATT2D_EXT);
  patt2d.refresh_value(1, context());
  int m1 = 0, m2 = 0;
  // Reversing the pair negates both multipliers, each keeping its own sign otherwise: (2, -5)
  // becomes (-2, 5).
  patt2d.pattern_2d_multipliers(circle.get(), point.get(), &m1, &m2, context());
  EXPECT_EQ(m1, -2);
  EXPECT_EQ(m2, 5);
  // A caller that needs just the first multiplier may pass null for the second.
  patt2d.pattern_2d_multipliers(point.get(), circle.get(), &m1, nullptr, context());
  EXPECT_EQ(m1, 2);
}

}  // namespace
}  // namespace zrv_test
