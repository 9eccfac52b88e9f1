// Whether a line H held by mirrored ties can be the mirror image of a line G: G runs through Q and
// touches the circle K, H runs through R (Q's image about the x axis) and touches K (its own image).
// From R there are two tangents to K, the image of G (y = 1) and the right side of the square of
// tangents (x = 1); only the first is G's image, whatever the lines' directions say.

#include <gtest/gtest.h>

#include "geometry/objects/geometry.h"
#include "prune/symmetry_tail_fixture.h"
#include "resolve/mirror_pair_consistency.h"
#include "nodes/d_node.h"
#include "resolve/resolve_record.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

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

// A line T through Q with the axis direction and a line F through R (Q's image) are mirror images.
// From moved starts Q and R sit off their lines, on sides that the mirror does not carry over: a
// point on a line has no side that tells solutions apart, so the incidence decides nothing and the
// pair is accepted. The same positions with a distance tie (which keeps a side) are refused.
TEST_F(MirrorPairConsistencyTest, APointOnTheTiedLineHasNoSide) {
  struct Case {
    const char* name;
    int tie;
    bool image;
  };
  const Case cases[] = {{"incidences", ZRV_COINCIDENT, true}, {"distances", ZRV_DISTANCE, false}};
  zrv_test::FakeGeometry* const x = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const q = app.add_point(2, -1.1);
  zrv_test::FakeGeometry* const r = app.add_point(2, 0.95);
  zrv_test::FakeGeometry* const t = app.add_line(0, -1, 1, 0);
  zrv_test::FakeGeometry* const f = app.add_line(0, 1, 1, 0.01);
  ZRV2_g_node* const nx = add(x);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const nt = add(t);
  ZRV2_g_node* const nf = add(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_d_node* const on_t = constrain(c.tie, 0.0, q, nq, t, nt);
    ZRV2_d_node* const on_f = constrain(c.tie, 0.0, r, nr, f, nf);
    ASSERT_NE(on_t, nullptr);
    ASSERT_NE(on_f, nullptr);
    const ZRV2_resolve_record r1(nq->geometry_object(), nt->geometry_object(), on_t->dimension_data());
    const ZRV2_resolve_record r2(nr->geometry_object(), nf->geometry_object(), on_f->dimension_data());
    const ZRV2_resolve_record r3(nt->geometry_object(), nx->geometry_object(), nullptr);
    const ZRV2_resolve_record r4(nf->geometry_object(), nx->geometry_object(), nullptr);
    EXPECT_EQ(zrv2_mirror_two_pairs_consistent(r1, r2, r3, r4, nx->geometry_object()), c.image);
  }
}

// An ellipse reference is read by its centre, as a circle is. G lies on the circle K and the ellipse E
// (centred on the axis, the x axis, so its own image); H on K's image and on E. The side of the line
// from K's centre to E's tells the two meetings apart.
TEST_F(MirrorPairConsistencyTest, AnEllipseReferenceIsReadByItsCentre) {
  struct Case {
    const char* name;
    double hx, hy;
    bool image;
  };
  const Case cases[] = {{"image of G", -1, -1.5, true}, {"across the line of the centres", -0.5, 1.5, false}};
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  ZRV2_geometry* const axis = geometry(app.add_line(0, 0, 1, 0));
  ZRV2_geometry* const e = geometry(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 2));
  ZRV2_geometry* const k = geometry(app.add_circle(-2, 1, 1));
  ZRV2_geometry* const k_image = geometry(app.add_circle(-2, -1, 1));
  ZRV2_geometry* const g = geometry(app.add_point(-1, 1.5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_geometry* const hp = geometry(app.add_point(c.hx, c.hy));
    const ZRV2_resolve_record r1(k, g, nullptr);
    const ZRV2_resolve_record r2(k_image, hp, nullptr);
    const ZRV2_resolve_record r3(g, e, nullptr);
    const ZRV2_resolve_record r4(hp, e, nullptr);
    EXPECT_EQ(zrv2_mirror_two_pairs_consistent(r1, r2, r3, r4, axis), c.image);
  }
  zrv_test::ellipse_minor_radii().clear();
}

}  // namespace
