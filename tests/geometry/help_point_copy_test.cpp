// Copies of help points and their position caches: a cache belongs to the help point it was made
// for, so a copy that outlives the caches (value holders, scan results) must not reach them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/containers/ptr_array.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/help_point.h"
#include "geometry_fixture.h"

namespace geometry_test {
namespace {

class HelpPointCopyTest : public GeometryFixture {
 protected:
  HelpPointCopyTest() { zrv2_start_position_caching(ctx()); }
  ~HelpPointCopyTest() override { zrv2_end_position_caching(ctx()); }
  ZRV2_ptr_array* array() { return zrv2_help_point_cache_array(ctx()); }
};

struct CopyCase {
  const char* name;
  std::function<std::unique_ptr<ZRV2_help_point>(ZRV2_manager_globals*)> make;
  std::function<ZRV2_help_point*(const ZRV2_help_point&)> copy;
};

std::unique_ptr<ZRV2_help_point> make_parameter(ZRV2_manager_globals* g) {
  auto h = std::make_unique<ZRV2_help_parameter>(g);
  h->set_parameter(1.25);
  return h;
}
std::unique_ptr<ZRV2_help_point> make_vector(ZRV2_manager_globals* g) {
  auto h = std::make_unique<ZRV2_help_vector>(g);
  h->set_position(ZRV2_vector_2d(2.0, -1.0), nullptr);
  return h;
}

const CopyCase kCases[] = {
    {"parameter clone", make_parameter, [](const ZRV2_help_point& h) { return h.clone(); }},
    {"vector clone", make_vector, [](const ZRV2_help_point& h) { return h.clone(); }},
    {"parameter copy", make_parameter,
     [](const ZRV2_help_point& h) -> ZRV2_help_point* {
       return new ZRV2_help_parameter(static_cast<const ZRV2_help_parameter&>(h));
     }},
    {"vector copy", make_vector,
     [](const ZRV2_help_point& h) -> ZRV2_help_point* {
       return new ZRV2_help_vector(static_cast<const ZRV2_help_vector&>(h));
     }},
};

TEST_F(HelpPointCopyTest, CopyDoesNotShareTheOriginalsCacheAndMayOutliveIt) {
  for (const CopyCase& k : kCases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<ZRV2_help_point> original = k.make(ctx());
    ASSERT_TRUE(zrv2_help_caches_create(array(), original.get(), &state));
    ZRV2_help_point_position_cache* const cache = original->position_cache();
    ASSERT_NE(cache, nullptr);

    std::unique_ptr<ZRV2_help_point> copy(k.copy(*original));
    EXPECT_EQ(copy->position_cache(), nullptr);
    EXPECT_EQ(cache->help_point, original.get());
    EXPECT_EQ(copy->is_parameter(), original->is_parameter());

    // The caches go first (end of caching); the copy is freed later and must not touch them.
    zrv2_help_caches_delete_all(array());
    EXPECT_EQ(original->position_cache(), nullptr);
    copy.reset();  // ASan: heap-use-after-free when the copy kept the cache link
  }
}

TEST_F(HelpPointCopyTest, CopyGetsItsOwnCacheAndLeavesTheOriginalsInPlace) {
  for (const CopyCase& k : kCases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<ZRV2_help_point> original = k.make(ctx());
    ASSERT_TRUE(zrv2_help_caches_create(array(), original.get(), &state));
    ZRV2_help_point_position_cache* const cache = original->position_cache();

    std::unique_ptr<ZRV2_help_point> copy(k.copy(*original));
    ASSERT_TRUE(zrv2_help_caches_create(array(), copy.get(), &state));
    ZRV2_help_point_position_cache* const own = copy->position_cache();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, cache);
    EXPECT_EQ(own->help_point, copy.get());

    // The copy going clears only its own cache's link.
    copy.reset();
    EXPECT_EQ(own->help_point, nullptr);
    EXPECT_EQ(cache->help_point, original.get());
    EXPECT_EQ(original->position_cache(), cache);
    zrv2_help_caches_delete_all(array());
  }
}

}  // namespace
}  // namespace geometry_test
