// The coincidence factory's searches beyond the direct configuration: through the mirror image of the
// point (P on a line A with no tangency of its own, P' on the mirror line A' where A' touches a
// circle), and through equal distances.

#include <gtest/gtest.h>

#include <memory>

#include "manager/auto_flag.h"
#include "nodekinds/queries_fixture.h"
#include "nodes/end_link_walk.h"
#include "numeric/matrix_row.h"
#include "numeric/singular_tangency.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace {

class CoincidenceImagesTest : public queries_test::QueriesTest {
 protected:
  CoincidenceImagesTest() { sub.context = ctx(); }
  ~CoincidenceImagesTest() override { sub.delete_rows(); }
  ZRV2_g_node* primary(ZRV2_g_node* g) {
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    const int n = g->kind() == kGKindPoint ? 2 : 3;
    sub.primary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size())));
    return g;
  }
  ZRV2_g_node* circle_at(double x, double y, double r) { return primary(add(app.add_circle(x, y, r), kGKindCircle)); }
  // The factory on the coincidence's end link at `p`; the row's type, or -1 for none.
  int row_type_for(ZRV2_d_node* coincidence, ZRV2_g_node* p) {
    ZRV2_auto_reset_flag f1(pool()), f2(pool());
    ZRV2_h_node* link = coincidence->first_end_node() == p ? coincidence->first_link() : coincidence->second_link();
    ZRV2_matrix_row* row = sub.create_coincidence_row(link, 0, f1, f2);
    return row != nullptr ? row->row_type() : -1;
  }
  std::uint32_t* pool() { return &ctx()->flag_pool; }
  ZRV2_subdiagram sub;
};

TEST_F(CoincidenceImagesTest, MirrorImageOfThePointCarriesTheTangency) {
  // The axis is x = 0. P = (-1, 0) on A (y = 0); P' = (1, 0) on A' (y = 0 as well, a second line),
  // and P' on the circle B' of centre (1, 1) and radius 1 that A' touches at P'.
  ZRV2_g_node* axis = primary(line(0, 1));
  ZRV2_g_node* p = primary(point(-1, 0));
  ZRV2_g_node* p2 = primary(point(1, 0));
  ZRV2_g_node* a = primary(line(1, 0));
  ZRV2_g_node* a2 = primary(line(1, 0));
  ZRV2_g_node* b2 = circle_at(1, 1, 1);
  number({axis, p, p2, a, a2, b2});
  star(p, p2, axis);
  star(a, a2, axis);
  ZRV2_d_node* pa = join(p, a, COINCIDENT);
  join(p2, a2, COINCIDENT);
  join(p2, b2, COINCIDENT);
  join(a2, b2, TANGENT);
  EXPECT_EQ(row_type_for(pa, p), kRowSingularTangent);
  expect_no_marks();
}

TEST_F(CoincidenceImagesTest, NoCopyNoRow) {
  // The same point and line without the symmetry: P's coincidences form no tangency anywhere.
  ZRV2_g_node* p = primary(point(-1, 0));
  ZRV2_g_node* a = primary(line(1, 0));
  ZRV2_g_node* b = circle_at(1, 1, 1);
  number({p, a, b});
  ZRV2_d_node* pa = join(p, a, COINCIDENT);
  join(a, b, TANGENT);
  EXPECT_EQ(row_type_for(pa, p), -1);
  expect_no_marks();
}

}  // namespace

namespace {

// P on line A and on circle Y; A is at the group's distance from line X, X touches circle G, and G is
// at the same distance from Y: the tangency of X with G stands for one of A with Y.
TEST_F(CoincidenceImagesTest, TangencyFoundThroughEqualDistances) {
  for (bool same_group : {true, false}) {
    SCOPED_TRACE(same_group ? "one group" : "two groups");
    sub.constraint_records.clear();
    ZRV2_g_node* group = star_node();
    ZRV2_g_node* other_group = star_node();
    ZRV2_g_node* p = primary(point(0, 0));
    ZRV2_g_node* a = primary(line(1, 0));
    ZRV2_g_node* x = primary(line(1, 0));
    ZRV2_g_node* g = circle_at(0, 3, 1);
    ZRV2_g_node* y = circle_at(0, 1, 1);
    number({p, a, x, g, y});
    ZRV2_d_node* pa = join(p, a, COINCIDENT);
    join(p, y, COINCIDENT);
    ZRV2_d_node* t = join(x, g, TANGENT);
    auto* q = new graph_test::GroupMemberDNode(a, x, &dims, group);
    auto* e = new graph_test::GroupMemberDNode(g, y, &dims, same_group ? group : other_group);
    for (ZRV2_d_node* d : {static_cast<ZRV2_d_node*>(q), static_cast<ZRV2_d_node*>(e)})
      sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    ZRV2_singular_tangency r;
    ZRV2_h_node* const at_p = pa->first_end_node() == p ? pa->first_link() : pa->second_link();
    const bool found = zrv2_match_singular_tangency(&sub, at_p, r);
    EXPECT_EQ(found, same_group);
    if (found) {
      EXPECT_EQ(r.second, y);
      EXPECT_EQ(zrv2_walk::constraint_of(r.tangency), t);
    }
  }
  sub.constraint_records.clear();
  expect_no_marks();
}

}  // namespace
