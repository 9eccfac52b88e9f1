// The tolerance records that the resolvers and curve problems read from a geometry: the context record
// and solve state answer their own values; without them (or without a geometry) every record holds the
// answers of a default-constructed system, never a zero that would turn each comparison exact.

#include <gtest/gtest.h>

#include <functional>

#include "geometry/curves/curve_math.h"
#include "resolve/placement_access.h"
#include "resolve/record_frame.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

struct Read {
  double linear, angular, size;
};

struct Reader {
  const char* name;
  std::function<Read(ZRV2_geometry*)> read;
};

const Reader kReaders[] = {
    {"resolver tolerances",
     [](ZRV2_geometry* g) {
       const zrv2_resolve::tolerances t = zrv2_resolve::tolerances_of(g);
       return Read{t.linear, t.angular, t.size};
     }},
    {"placement tolerances",
     [](ZRV2_geometry* g) {
       const zrv2_placement::Tolerances t = zrv2_placement::tolerances_of(g);
       return Read{t.linear, t.angular, t.size};
     }},
    {"record tolerances",
     [](ZRV2_geometry* g) {
       const ZRV2_resolve_record record(g, nullptr, nullptr);
       const zrv2_record_tolerances t = zrv2_record_tolerances_of(&record);
       return Read{t.linear, t.angular, t.size};
     }},
    {"curve tolerances",
     [](ZRV2_geometry* g) {
       const zrv2_curves::Tolerances t = zrv2_curves::tolerances_of(g);
       return Read{t.lin, t.ang, t.tol};
     }},
};

class ToleranceRecordsTest : public ResolveFixture {};

TEST_F(ToleranceRecordsTest, GeometryWithRecordAndStateReadsTheirValues) {
  state.size_tolerance = 3e-9;
  auto p = point(1.0, 2.0);
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    const Read t = r.read(p.get());
    EXPECT_EQ(t.linear, lin());
    EXPECT_EQ(t.angular, ang());
    EXPECT_EQ(t.size, 3e-9);
  }
  EXPECT_EQ(zrv2_resolve::tolerances_of(p.get()).model_size, lin() / ang());
  EXPECT_EQ(zrv2_resolve::tolerances_of(p.get()).relative, ctx()->relative_tolerance);
}

// A hand-built geometry outside any system, and no geometry at all, read the default system.
TEST_F(ToleranceRecordsTest, MissingLinksReadTheDefaultSystem) {
  auto loose = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 2.0), nullptr, nullptr);
  ZRV2_geometry* const cases[] = {loose.get(), nullptr};
  for (ZRV2_geometry* g : cases) {
    SCOPED_TRACE(g == nullptr ? "no geometry" : "geometry without links");
    for (const Reader& r : kReaders) {
      SCOPED_TRACE(r.name);
      const Read t = r.read(g);
      EXPECT_EQ(t.linear, 1e-8);
      EXPECT_DOUBLE_EQ(t.angular, 1e-11);
      EXPECT_DOUBLE_EQ(t.size, 0.2 * 2.220446049250313e-15 * 1000.0);
    }
    EXPECT_DOUBLE_EQ(zrv2_resolve::tolerances_of(g).model_size, 1000.0);
    EXPECT_EQ(zrv2_resolve::tolerances_of(g).relative, 2.220446049250313e-15);
  }
}

}  // namespace
}  // namespace resolve_test
