// Whether a line H held by mirrored ties can be the mirror image of a line G: G runs through Q and
// touches the circle K, H runs through R (Q's image about the x axis) and touches K (its own image).
// From R there are two tangents to K, the image of G (y = 1) and the right side of the square of
// tangents (x = 1); only the first is G's image, whatever the lines' directions say.

#include <gtest/gtest.h>

#include "geometry/objects/geometry.h"
#include "prune/symmetry_tail_fixture.h"
#include "resolve/mirror_pair_consistency.h"
#include "resolve/resolve_record.h"

namespace {

class MirrorPairConsistencyTest : public zrv_test::SymmetrySketch {
 protected:
  ZRV2_geometry* geometry(zrv_test::FakeGeometry* g) { return add(g)->geometry_object(); }
};

TEST_F(MirrorPairConsistencyTest, TheOtherTangentFromTheMirroredPointIsNoImage) {
  struct Case {
    const char* name;
    double px, py, dx, dy;  // the candidate H
    bool image;
  };
  const Case cases[] = {
      {"image of G", 0, 1, 1, 0, true},
      {"image of G from a moved start, reversed", 0.3, 1.05, -1, 0.02, true},
      {"other tangent from R", 1, 0, 0, 1, false},
      {"other tangent from R, reversed and tilted", 1.05, 0, 0.03, -1, false},
  };
  ZRV2_geometry* const axis = geometry(app.add_line(0, 0, 1, 0));
  ZRV2_geometry* const k = geometry(app.add_circle(0, 0, 1));
  ZRV2_geometry* const q = geometry(app.add_point(1, -1));
  ZRV2_geometry* const r = geometry(app.add_point(1, 1));
  ZRV2_geometry* const g = geometry(app.add_line(0, -1, 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_geometry* const h = geometry(app.add_line(c.px, c.py, c.dx, c.dy));
    const ZRV2_resolve_record r1(q, g, nullptr);
    const ZRV2_resolve_record r2(r, h, nullptr);
    const ZRV2_resolve_record r3(g, k, nullptr);
    const ZRV2_resolve_record r4(h, k, nullptr);
    EXPECT_EQ(zrv2_mirror_two_pairs_consistent(r1, r2, r3, r4, axis), c.image);
  }
}

}  // namespace
