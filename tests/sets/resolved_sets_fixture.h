#pragma once
// Models for the compound sets and the star-linked placements: the compute fixture plus real
// symmetry stars (from SYMMETRIC constraints) and hand-made midpoint-star spokes.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/copy_geometry.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "resolve/compute_fixture.h"
#include "sets/star_set_base.h"

namespace resolved_test {

// A star set that shifts far copies by (0, 5) and records the calls it gets.
class ShiftingSet : public ZRV2_star_set_base {
 public:
  using ZRV2_star_set_base::ZRV2_star_set_base;
  void map_partner_dimension(ZRV2_h_node*, ZRV2_geometry* copy, double*) override {
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(0.0, 5.0));
    copy->apply_transform(t, 0);
    ++dimension_calls;
  }
  void map_moved_geometry(ZRV2_h_node*, ZRV2_geometry*) override { ++moved_calls; }
  void take_radius_from(ZRV2_g_node* node) override { radius_from = node; }
  int dimension_calls = 0;
  int moved_calls = 0;
  ZRV2_g_node* radius_from = nullptr;
};

// A midpoint-star spoke at `outer` with the star's two ends and centre; `other` is the outer
// geometry's star partner (the other end for an end spoke, null for the centre spoke).
class MidSpoke : public ZRV2_d_node {
 public:
  MidSpoke(int kind_, ZRV2_g_node* outer, ZRV2_g_node* far, ZRV2_node_list* list, ZRV2_g_node* e1_, ZRV2_g_node* e2_,
           ZRV2_g_node* centre_)
      : ZRV2_d_node(nullptr, outer, far, list, kind_, nullptr, 0), e1(e1_), e2(e2_), centre(centre_) {
    equation_count_ = 1;
  }
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override { return g == e1 ? e2 : (g == e2 ? e1 : nullptr); }
  ZRV2_g_node* get_star_node() override { return centre; }
  ZRV2_g_node* get_star_third_end() override { return centre; }
  ZRV2_g_node* get_star_first_end() override { return e1; }
  ZRV2_g_node* get_star_second_end() override { return e2; }
  int is_star_spoke() override { return 1; }
  ZRV2_g_node* e1;
  ZRV2_g_node* e2;
  ZRV2_g_node* centre;
};

class ResolvedFixture : public compute_test::ComputeFixture {
 protected:
  // Stars and spokes live in the system's lists: they go first, while the manager still stands.
  ~ResolvedFixture() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
  }

  // A valued constraint from `moved` to `far`; answers the end link at `moved`.
  ZRV2_h_node* valued(ZRV2_g_node* moved, ZRV2_g_node* far, int kind, double value) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), moved, far, &dims, kind, nullptr, 0);
    d->equation_count_ = 1;
    return d->first_link();
  }
  // The symmetry star of a and b about `axis`.
  ZRV2_star_node* symmetry(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    s->prepare_for_resolution();
    return zrv2_as_star(s->symmetry_star);
  }
  MidSpoke* midspoke(int kind, ZRV2_g_node* outer, ZRV2_g_node* far, ZRV2_g_node* e1, ZRV2_g_node* e2,
                     ZRV2_g_node* centre) {
    return new MidSpoke(kind, outer, far, &dims, e1, e2, centre);
  }
  // Where `g`'s reference point lands under `t`, without moving `g`.
  static ZRV2_vector_2d moved_position(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    ZRV2_vector_2d p;
    copy.reference_point(p, 1);
    return p;
  }
};

}  // namespace resolved_test
