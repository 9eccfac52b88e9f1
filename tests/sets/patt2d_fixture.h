#pragma once
// Two-dimensional patterns over fake-application geometry: a pattern node on two reference lines,
// relations with kit-made multipliers, and their stars once prepared.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "zrv/zrv_enums.h"

namespace patt2d_test {

class Patt2dTest : public nodes_test::DNodeGeometryTest {
 protected:
  // Value nodes first (they refer to distances), then every constraint wherever the set-up moved it,
  // then the geometry of the system's lists, while the manager still stands.
  ~Patt2dTest() override { clear_model(); }
  // Empties the system's lists, so that one test can build several models in turn.
  void clear_model() {
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.r_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.internal_r_list)})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.d_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.set_aside_d_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.internal_d_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.set_aside_internal_d_list)})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
  }

  // A pattern on two reference lines through the origin along (1, 0) and (0, 1) by default.
  ZRV2_patt2d_g_node* pattern(double ax = 1.0, double ay = 0.0, double bx = 0.0, double by = 1.0) {
    ref1 = line(0, 0, ax, ay);
    ref2 = line(0, 0, bx, by);
    return attached(zrv2_patt2d_g_node_create(&dimension_system, nullptr, ref1, ref2));
  }
  // The pattern attached to its references, as the dimension system attaches it.
  ZRV2_patt2d_g_node* attached(ZRV2_g_node* made) {
    ref1->add_attached_node(made);
    ref2->add_attached_node(made);
    return zrv2_as_patt2d_node(made);
  }
  // A relation from a to b with multipliers (m, n), as the kit makes them.
  ZRV2_patt2d_ext_d_node* relation(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* p, int m, int n) {
    auto* holder = new ZRV2_patt2d_dimension(PATTERNED, 0.0);
    holder->first_multiplier = m;
    holder->second_multiplier = n;
    auto* d = new ZRV2_patt2d_ext_d_node(holder, a, b, p, &dims, nullptr);
    d->refresh_dimension_data();
    return d;
  }
  // Prepared: the relation's star and spokes exist.
  ZRV2_patt2d_ext_d_node* prepared(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* p, int m, int n) {
    ZRV2_patt2d_ext_d_node* d = relation(a, b, p, m, n);
    d->prepare_for_resolution();
    return d;
  }
  // Distinct positive identity classes, in the order given.
  static void classes(std::initializer_list<ZRV2_g_node*> nodes) {
    int k = 100;
    for (ZRV2_g_node* g : nodes) g->identity_class = ++k;
  }
  // The pattern's own values.
  static std::pair<double, double> values(ZRV2_g_node* p, int transformed = 0) {
    double a = 0.0, b = 0.0;
    p->geometry_object()->patt2d_values(a, b, transformed);
    return {a, b};
  }
  // The values with the current size changes added, whatever the solve phase.
  static std::pair<double, double> moved_values(ZRV2_g_node* p) {
    const auto own = values(p, 0);
    ZRV2_transform_2d t;
    p->geometry_object()->current_transform(t);
    return {own.first + t.rc1, own.second + t.rc2};
  }
  // Active value r_nodes of the pattern, in list order.
  static std::vector<ZRV2_r_node*> value_nodes(ZRV2_patt2d_g_node* p) {
    std::vector<ZRV2_r_node*> out;
    p->for_each_value_node(true, [&out](ZRV2_r_node* r) { out.push_back(r); });
    return out;
  }

  ZRV2_g_node* ref1 = nullptr;
  ZRV2_g_node* ref2 = nullptr;
};

}  // namespace patt2d_test
