#pragma once
// Graphs with stand-in star spokes for the query tests: a spoke is a constraint between an outer
// geometry and a star node that answers its star's ends, third geometry, pattern value and state
// the way the star node kinds do, so that the queries can be driven without them.

#include <gtest/gtest.h>

#include "nodes/graph_walk_fixture.h"

namespace queries_test {

class FakeSpoke : public ZRV2_d_node {
 public:
  // A spoke of `kind` at `outer` on `star`; the star joins `first` and `second` about `third`.
  FakeSpoke(ZRV2_g_node* outer, ZRV2_g_node* star_, ZRV2_node_list* list, int kind_, ZRV2_g_node* first_,
            ZRV2_g_node* second_, ZRV2_g_node* third_, double value_ = 0.0)
      : ZRV2_d_node(nullptr, outer, star_, list, kind_, nullptr, 0),
        star(star_),
        first(first_),
        second(second_),
        third(third_),
        value(value_) {}

  ZRV2_g_node* get_star_node() override { return star; }
  ZRV2_g_node* get_star_first_end() override { return first; }
  ZRV2_g_node* get_star_second_end() override { return second; }
  ZRV2_g_node* get_star_third_end() override { return third; }
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override {
    if (g == first) return second;
    if (g == second) return first;
    return nullptr;
  }
  // Steps from the first end to the second count +value.
  double pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) override {
    if (a == first && b == second) return value;
    if (a == second && b == first) return -value;
    return 0.0;
  }
  int star_in_state_2_or_3() override { return (state & 2) != 0 ? 1 : 0; }
  int star_in_state_1_or_3() override { return (state & 1) != 0 ? 1 : 0; }

  ZRV2_g_node* star;
  ZRV2_g_node* first;
  ZRV2_g_node* second;
  ZRV2_g_node* third;
  double value;
  int state = 3;  // 2 directional part, 1 positional part
};

class QueriesTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* star_node() { return add(nullptr, kGKindStarNode); }
  // A star of `kind` spokes joining a and b about `third`: one spoke at each of a and b.
  struct star_pair {
    ZRV2_g_node* star;
    FakeSpoke* at_first;
    FakeSpoke* at_second;
  };
  star_pair star(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* third, int kind = SYMMETRY, double value = 0.0) {
    ZRV2_g_node* s = star_node();
    auto* sa = new FakeSpoke(a, s, &dims, kind, a, b, third, value);
    auto* sb = new FakeSpoke(b, s, &dims, kind, a, b, third, value);
    return {s, sa, sb};
  }
  // Distinct positive identity classes for the nodes, in order from `first`.
  void number(std::initializer_list<ZRV2_g_node*> nodes, int first = 1) {
    for (ZRV2_g_node* g : nodes) g->identity_class = first++;
  }
  bool is_released(ZRV2_d_node* d) { return d->status == PRUNED && !d->first_link()->is_active(); }
};

}  // namespace queries_test
