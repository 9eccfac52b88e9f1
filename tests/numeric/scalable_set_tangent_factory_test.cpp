// The scalable-set tangent factory: a circle carried by a scalable set and tangent to a line outside
// the group gets the set-tangent row against the point that a coincidence already holds on the line;
// every configuration short of that keeps the default row (no row from the factory).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/analysis/kind_counts.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "numeric/set_tangent_rows.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

class ScalableSetTangentFactory : public RowsFixture {
 protected:
  ScalableSetTangentFactory() { sub.context = context(); }
  ~ScalableSetTangentFactory() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (set_members.head != nullptr) static_cast<ZRV2_g_node*>(set_members.head)->erase();
  }

  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, 0.0), a, b, &dims, kind, nullptr, 0);
  }
  // A set of kind `set_kind` whose member is a circle of radius 1 at (cx, cy): the set has a primary
  // record, the member a set-member record.
  ZRV2_g_node* circle_in_set(int set_kind, double cx, double cy) {
    ZRV2_g_node* const set =
        new ZRV2_g_node(new ZRV2_geometry(set_kind, nullptr, dimension_system.counts.state(), context(), 0), &unknowns,
                        set_kind, &dimension_system.counts, context(), 1, 0, 0, 0);
    set_members.owner = set;
    ZRV2_g_node* const c = loaded(new ZRV2_g_node(app.add_circle(cx, cy, 1.0), &set_members, kGKindCircle,
                                                  &dimension_system.counts, context(), 0, 0, 0, 0));
    record(set, {0, 1, 2, 3});
    auto member = std::make_unique<ZRV2_subdiagram_g_record>(c, 3, 0);
    member->own_code = 0;
    sub.member_records.push_back(std::move(member));
    return c;
  }

  ZRV2_set_g_node_list set_members;
};

// The circle (0, 0, r 1) in a scalable set, tangent to the line y = 1 that is outside the group, and
// coincident with the point (0.2, 1) on that line: the factory writes the tangency against that point,
// whichever end of the tangency the circle is.
TEST_F(ScalableSetTangentFactory, CircleInAScalableSetTouchesTheLineAtItsCoincidentPoint) {
  for (bool circle_first : {true, false}) {
    SCOPED_TRACE(circle_first ? "circle first" : "line first");
    ZRV2_g_node* const c = circle_in_set(kGKindScalableSet, 0.0, 0.0);
    ZRV2_g_node* const l = line(0.0, 1.0, 0.0);
    ZRV2_g_node* const off_line = point(3.0, 2.0);
    ZRV2_g_node* const q = point(0.2, 1.0);
    c_record(constraint(c, off_line, COINCIDENT));
    c_record(constraint(c, q, COINCIDENT));
    ZRV2_d_node* const tangent = circle_first ? constraint(c, l, TANGENT) : constraint(l, c, TANGENT);
    c_record(tangent);
    ZRV2_matrix_row* const row = sub.create_scalable_set_tangent_row(tangent->first_link(), 4);
    ASSERT_NE(row, nullptr);
    auto* const set_row = dynamic_cast<ZRV2_scalable_set_tangent_row*>(row);
    ASSERT_NE(set_row, nullptr);
    EXPECT_EQ(set_row->touch_point, q);
    EXPECT_EQ(set_row->d_node(), tangent);
    EXPECT_EQ(set_row->circle_end->owner_node(), c);
    EXPECT_EQ(set_row->equation_indices[0], 4);
    sub.delete_rows();
    sub.primary_records.clear();
    sub.member_records.clear();
  }
}

// No row: the circle's set is not scalable; the other end is not a line; the line belongs to the
// group; the coincident point is off the line; the point's coincidence is inactive at its end.
TEST_F(ScalableSetTangentFactory, OtherConfigurationsKeepTheDefaultRow) {
  enum class Case { RigidSet, PointNotOnLine, LineInGroup, CircleAgainstCircle, InactivePointEnd, FreeCircle };
  for (Case k : {Case::RigidSet, Case::PointNotOnLine, Case::LineInGroup, Case::CircleAgainstCircle,
                 Case::InactivePointEnd, Case::FreeCircle}) {
    SCOPED_TRACE(static_cast<int>(k));
    ZRV2_g_node* const c = k == Case::FreeCircle
                               ? circle(0.0, 0.0, 1.0)
                               : circle_in_set(k == Case::RigidSet ? kGKindSet : kGKindScalableSet, 0.0, 0.0);
    if (k == Case::FreeCircle) record(c, {0, 1, 2});
    ZRV2_g_node* const other = k == Case::CircleAgainstCircle ? circle(0.0, 2.0, 1.0) : line(0.0, 1.0, 0.0);
    if (k == Case::LineInGroup) record(other, {4, 5, 6});
    ZRV2_g_node* const q = k == Case::PointNotOnLine ? point(0.2, 1.5) : point(0.2, 1.0);
    ZRV2_d_node* const on_q = constraint(c, q, COINCIDENT);
    c_record(on_q);
    if (k == Case::InactivePointEnd) static_cast<ZRV2_ap_node*>(on_q->second_link())->inactive = 1;
    ZRV2_d_node* const tangent = constraint(c, other, TANGENT);
    c_record(tangent);
    EXPECT_EQ(sub.create_scalable_set_tangent_row(tangent->first_link(), 0), nullptr);
    EXPECT_EQ(sub.rows.head, nullptr);
    sub.primary_records.clear();
    sub.member_records.clear();
  }
}

}  // namespace
}  // namespace rows_test
