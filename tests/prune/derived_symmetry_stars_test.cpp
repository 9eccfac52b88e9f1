// Origins of deduced symmetry stars: a star deduced from others rests on them, and through a
// deduced origin on what that origin rests on; never the other way round.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nodes/constraints/symmetry_star.h"
#include "prune/derived_symmetry_stars.h"

namespace {

// A star outside any system; what the node owns goes with it.
struct LooseStar : ZRV2_symmetry_star {
  LooseStar() : ZRV2_symmetry_star(nullptr, nullptr, nullptr, nullptr) {}
  ~LooseStar() override { release_owned(); }
};

std::unique_ptr<ZRV2_symmetry_star> make_star() { return std::make_unique<LooseStar>(); }

}  // namespace

TEST(DerivedSymmetryStarsTest, ADeducedStarRestsOnItsOriginsAndTheirsButNotTheReverse) {
  auto given_a = make_star();
  auto given_b = make_star();
  auto first = make_star();   // deduced from a
  auto second = make_star();  // deduced from first and b
  auto other = make_star();
  zrv2_record_star_origin(first.get(), given_a.get());
  zrv2_record_star_origin(second.get(), first.get());
  zrv2_record_star_origin(second.get(), given_b.get());

  EXPECT_TRUE(zrv2_star_rests_on(first.get(), given_a.get()));
  EXPECT_TRUE(zrv2_star_rests_on(second.get(), first.get()));
  EXPECT_TRUE(zrv2_star_rests_on(second.get(), given_a.get()));  // through the deduced origin
  EXPECT_TRUE(zrv2_star_rests_on(second.get(), given_b.get()));
  EXPECT_FALSE(zrv2_star_rests_on(given_a.get(), first.get()));
  EXPECT_FALSE(zrv2_star_rests_on(first.get(), given_b.get()));
  EXPECT_FALSE(zrv2_star_rests_on(first.get(), other.get()));
  EXPECT_FALSE(zrv2_star_rests_on(other.get(), given_a.get()));
}

TEST(DerivedSymmetryStarsTest, NullsAndSelfRecordNothing) {
  auto s = make_star();
  zrv2_record_star_origin(s.get(), nullptr);
  zrv2_record_star_origin(nullptr, s.get());
  zrv2_record_star_origin(s.get(), s.get());
  EXPECT_FALSE(zrv2_star_rests_on(s.get(), s.get()));
  EXPECT_FALSE(zrv2_star_rests_on(s.get(), nullptr));
  EXPECT_FALSE(zrv2_star_rests_on(static_cast<ZRV2_star_node*>(nullptr), s.get()));
  EXPECT_FALSE(s->origins_overflow_);
}

TEST(DerivedSymmetryStarsTest, MoreOriginsThanSlotsMakeTheStarRestOnEverything) {
  // A star whose origins cannot all be kept must never serve as evidence against any star.
  std::vector<std::unique_ptr<ZRV2_symmetry_star>> given;
  auto deduced = make_star();
  for (int i = 0; i <= ZRV2_symmetry_star::kMaxOrigins; ++i) {
    given.push_back(make_star());
    zrv2_record_star_origin(deduced.get(), given.back().get());
  }
  auto unrelated = make_star();
  EXPECT_TRUE(zrv2_star_rests_on(deduced.get(), given.back().get()));
  EXPECT_TRUE(zrv2_star_rests_on(deduced.get(), unrelated.get()));
  // The overflow passes on to a star deduced from it.
  auto next = make_star();
  zrv2_record_star_origin(next.get(), deduced.get());
  EXPECT_TRUE(zrv2_star_rests_on(next.get(), unrelated.get()));
}
