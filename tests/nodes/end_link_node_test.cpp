// End links made from value nodes and geometry nodes: the lists they enter, moves between geometry
// nodes with their counts, the owner and centre enquiries, the chain walk, the variable state of a
// value node and the reactivation of constraints from a geometry node.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "node_fixtures.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

using nodes_test::ReportingVNode;

namespace {

// A value node that counts how often it was asked to reactivate its ends, and in which order, and
// that can stand for a dimension with equations (radius nodes).
class CountingVNode : public ReportingVNode {
 public:
  CountingVNode(ZRV2_node_list* list, std::vector<int>* calls_) : ReportingVNode(list), calls(calls_) {}
  void reactivate_ends() override {
    if (calls != nullptr) calls->push_back(get_id());
    for (ZRV2_ap_node* link : own_links) link->activate();
  }
  int equation_count() override { return equations; }
  void set_data_option(int tag) override { data_options.push_back(tag); }

  std::vector<int>* calls;
  std::vector<ZRV2_ap_node*> own_links;
  std::vector<int> data_options;
  int equations = 0;
};

// A geometry node that presents itself as a variable.
class VariableLikeGNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* as_variable() override { return this; }
};

class EndLinkNodeTest : public ::testing::Test {
 protected:
  EndLinkNodeTest() {
    app.register_with(system);
    ctx()->options->words[ZRV2_option_table::CACHE_FRUSTUM] = ZRV_OP_CACHE_FRUSTUM_ON;
  }
  ~EndLinkNodeTest() override {
    // Links first (the geometry nodes own the lists, not the links), then the nodes.
    std::vector<ZRV2_g_node*> nodes;
    if (ZRV2_node* n = list.head) {
      do {
        nodes.push_back(static_cast<ZRV2_g_node*>(n));
        n = n->next;
      } while (n != list.head);
    }
    for (ZRV2_g_node* g : nodes)
      for (ZRV2_ap_node_list* links :
           {static_cast<ZRV2_ap_node_list*>(g->end_links), static_cast<ZRV2_ap_node_list*>(g->r_links)})
        while (links != nullptr && links->head != nullptr) static_cast<ZRV2_ap_node*>(links->head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    for (auto& v : values) v->unlink();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point() { return add(app.add_point(0, 0), kGKindPoint); }
  ZRV2_g_node* circle() { return add(app.add_circle(0, 0, 1), kGKindCircle); }
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  CountingVNode* value(std::vector<int>* calls = nullptr) {
    values.push_back(std::make_unique<CountingVNode>(&value_list, calls));
    values.back()->set_id(static_cast<int>(values.size()));
    return values.back().get();
  }
  // A dimension between a and b: its two links, partners of each other.
  std::pair<ZRV2_h_node*, ZRV2_h_node*> dimension(ZRV2_g_node* a, ZRV2_g_node* b) {
    CountingVNode* d = value();
    auto* at_a = new ZRV2_h_node(d, a);
    auto* at_b = new ZRV2_h_node(d, b);
    at_a->partner = at_b;
    at_b->partner = at_a;
    d->own_links = {at_a, at_b};
    return {at_a, at_b};
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list value_list;
  std::vector<std::unique_ptr<CountingVNode>> values;
};

void expect_counts(const ZRV2_ap_node_list* links, int active, int total) {
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->active_count, active);
  EXPECT_EQ(links->total_count, total);
  EXPECT_EQ(links->count(), total);
}

}  // namespace

TEST_F(EndLinkNodeTest, LinksFromNodesEnterTheGeometryNodesLists) {
  ZRV2_g_node* g = circle();
  CountingVNode* d = value();
  CountingVNode* r = value();
  EXPECT_EQ(g->r_links, nullptr);

  auto* h = new ZRV2_h_node(d, g);
  auto* hr = new ZRV2_hr_node(r, g);
  EXPECT_EQ(h->owner_list, g->end_links);
  EXPECT_EQ(h->mark_pool, &ctx()->flag_pool);
  EXPECT_EQ(h->owner_node(), g);
  EXPECT_EQ(h->node(), d);
  ASSERT_NE(g->r_links, nullptr);  // made on first use
  EXPECT_EQ(hr->owner_list, g->r_links);
  EXPECT_EQ(hr->owner_node(), g);
  expect_counts(g->end_links, 1, 1);
  expect_counts(g->r_links, 1, 1);

  // A second radius link reuses the list.
  ZRV2_hr_node_list* const r_list = g->r_links;
  new ZRV2_hr_node(value(), g);
  EXPECT_EQ(g->r_links, r_list);
  expect_counts(g->r_links, 2, 2);

  // Without a geometry node the link is in no list and its enquiries answer neutrally.
  ZRV2_h_node loose(d, static_cast<ZRV2_g_node*>(nullptr));
  EXPECT_FALSE(loose.is_linked());
  EXPECT_EQ(loose.owner_node(), nullptr);
  EXPECT_EQ(loose.owner_solving_node(), nullptr);
  EXPECT_EQ(loose.acts_on_circle_centre(), 1);
  EXPECT_EQ(loose.chain_end(), &loose);
}

TEST_F(EndLinkNodeTest, MovesBetweenGeometryNodesKeepBothListsCounted) {
  ZRV2_g_node* from = point();
  ZRV2_g_node* to = point();
  auto [a, a_far] = dimension(from, to);
  auto [b, b_far] = dimension(from, to);
  auto [c, c_far] = dimension(from, to);
  b->deactivate();
  expect_counts(from->end_links, 2, 3);
  expect_counts(to->end_links, 3, 3);

  c->move_to_g_node(to);  // active: front of the target
  EXPECT_EQ(to->end_links->head, c);
  EXPECT_EQ(c->owner_node(), to);
  expect_counts(from->end_links, 1, 2);
  expect_counts(to->end_links, 4, 4);

  b_far->deactivate();
  b->move_to_g_node(to);  // inactive: stays behind the active links, at the tail
  EXPECT_EQ(to->end_links->head->prev, b);
  EXPECT_EQ(b->inactive, 1);
  expect_counts(from->end_links, 1, 1);
  expect_counts(to->end_links, 3, 5);  // b_far inactive too

  // Into a radius-node list, which the target makes first.
  ZRV2_g_node* c3 = circle();
  a->move_to_r_list(c3);
  ASSERT_NE(c3->r_links, nullptr);
  EXPECT_EQ(a->owner_list, c3->r_links);
  expect_counts(from->end_links, 0, 0);
  expect_counts(c3->r_links, 1, 1);

  a->move_to_g_node(nullptr);  // refused: nothing changes
  expect_counts(c3->r_links, 1, 1);
  (void)a_far;
  (void)c_far;
}

TEST_F(EndLinkNodeTest, OwnerSolvingNodeIsTheOwnerOutsideSets) {
  ZRV2_g_node* p = point();
  auto [at_p, at_q] = dimension(p, point());
  EXPECT_EQ(at_p->owner_solving_node(), p);
  EXPECT_EQ(p->outer_node(), p);
  EXPECT_EQ(at_q->partner->owner_solving_node(), p);
  EXPECT_EQ(at_p->star_partner(), nullptr);  // not a star spoke
}

TEST_F(EndLinkNodeTest, PointLikeGeometry) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* line = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* free_circle = circle();
  ZRV2_g_node* fixed_circle = circle();
  fixed_circle->fixity = kFixityFixed;
  ZRV2_g_node* radius_held = circle();
  CountingVNode* radius = value();
  radius->equations = 1;
  auto* radius_link = new ZRV2_hr_node(radius, radius_held);

  EXPECT_TRUE(p->is_point_like());
  EXPECT_FALSE(line->is_point_like());
  EXPECT_FALSE(free_circle->is_point_like());  // radius still free
  EXPECT_TRUE(fixed_circle->is_point_like());
  EXPECT_TRUE(radius_held->is_point_like());
  radius_link->deactivate();  // an inactive radius link no longer holds the radius
  EXPECT_FALSE(radius_held->is_point_like());
  radius_held->freedom_count = -1;  // freedoms not counted
  EXPECT_TRUE(radius_held->is_point_like());
}

TEST_F(EndLinkNodeTest, CentreEnquiries) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* free_circle = circle();
  ZRV2_g_node* fixed_circle = circle();
  fixed_circle->fixity = kFixityFixed;
  ZRV2_g_node* fixed_radius = add(app.add_circle(0, 0, 1), kGKindFixedRadiusCircle);
  ZRV2_g_node* line = add(app.add_line(0, 0, 1, 0), kGKindLine);

  // The links' value nodes are no dimension nodes, so none acts on a circle's centre.
  auto at_point = dimension(p, free_circle).first;
  auto at_free = dimension(free_circle, p).first;
  auto at_fixed = dimension(fixed_circle, p).first;
  auto at_frc = dimension(fixed_radius, p).first;
  auto at_line = dimension(line, p).first;

  EXPECT_EQ(at_point->acts_on_circle_centre(), 1);
  EXPECT_EQ(at_line->acts_on_circle_centre(), 1);
  EXPECT_EQ(at_frc->acts_on_circle_centre(), 1);  // not asked: only a CIRCLE owner is
  EXPECT_EQ(at_free->acts_on_circle_centre(), 0);
  EXPECT_EQ(at_fixed->acts_on_circle_centre(), 0);

  struct Case {
    ZRV2_ap_node* link;
    ZRV2_g_node* against;
    int expected;
  } cases[] = {
      {at_point, p, 0},  // the given node is no circle
      {at_point, line, 0},
      {at_point, nullptr, 0},
      {at_point, free_circle, 1},  // point owner
      {at_point, fixed_radius, 1},
      {at_fixed, free_circle, 1},  // a circle held in place
      {at_frc, free_circle, 1},    // a fixed-radius circle is point-like
      {at_free, free_circle, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.link->is_centre_link(k.against), k.expected);
}

TEST_F(EndLinkNodeTest, PatternEnquiriesAnswerNullForOtherConstraints) {
  ZRV2_g_node* pattern = add(nullptr, kGKindStarNode);
  auto [at_pattern, at_point] = dimension(pattern, point());
  EXPECT_EQ(zrv2_link_pattern_node(at_pattern), nullptr);
  EXPECT_EQ(zrv2_link_pattern_star(at_point), nullptr);
  EXPECT_EQ(zrv2_link_pattern_node(nullptr), nullptr);
  EXPECT_EQ(zrv2_link_pattern_star(nullptr), nullptr);
}

// Chain g0 - g1 - g2 - g3 of three used constraints: at each inner node the arriving link is
// inactive and the leaving one the only active link.
class ChainTest : public EndLinkNodeTest {
 protected:
  ChainTest() {
    for (int i = 0; i < 4; ++i) g.push_back(point());
    for (int i = 0; i < 3; ++i) {
      auto [near, far] = dimension(g[i], g[i + 1]);
      out.push_back(near);
      in.push_back(far);
      far->deactivate();
    }
  }
  std::vector<ZRV2_g_node*> g;
  std::vector<ZRV2_h_node*> out;  // link i at g[i]
  std::vector<ZRV2_h_node*> in;   // link i at g[i + 1]
};

TEST_F(ChainTest, WalkReachesTheEndOfTheChain) {
  EXPECT_EQ(out[0]->chain_end(), in[2]);
  EXPECT_EQ(out[1]->chain_end(), in[2]);
}

TEST_F(ChainTest, WalkStopsAtAnActivePartnerABranchOrAnOrdinaryFixedGeometry) {
  in[2]->activate();  // the last constraint is not used yet
  EXPECT_EQ(out[0]->chain_end(), in[1]);
  in[2]->deactivate();

  dimension(g[2], point());  // a second active link at g2
  EXPECT_EQ(out[0]->chain_end(), in[1]);
}

TEST_F(ChainTest, FixedGeometryEndsTheWalkUnlessOfAnInternalKind) {
  g[2]->fixity = kFixityFixed;
  EXPECT_EQ(out[0]->chain_end(), in[1]);

  // The walk goes on through a fixed node of an internal kind.
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  star->fixity = kFixityFixed;
  auto [to_star, at_star] = dimension(g[3], star);
  at_star->deactivate();
  auto [from_star, beyond] = dimension(star, point());
  beyond->deactivate();
  EXPECT_EQ(out[2]->chain_end(), beyond);
  (void)to_star;
  (void)from_star;
}

TEST_F(EndLinkNodeTest, ChainWalkRoundALoopEnds) {
  // g0 - g1 - g2 - g0: the walk comes back to its starting link and stops before it.
  std::vector<ZRV2_g_node*> g = {point(), point(), point()};
  std::vector<ZRV2_h_node*> out, in;
  for (int i = 0; i < 3; ++i) {
    auto [near, far] = dimension(g[i], g[(i + 1) % 3]);
    out.push_back(near);
    in.push_back(far);
  }
  for (ZRV2_h_node* link : in) link->deactivate();
  EXPECT_EQ(out[0]->chain_end(), in[2]);

  // A loop that does not pass the start: p - q, then q - r - s - q. The walk must still end, on
  // one of the loop's links.
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  ZRV2_g_node* s = point();
  auto [start, into_q] = dimension(p, q);
  into_q->deactivate();
  std::vector<ZRV2_h_node*> loop_in;
  for (auto [a, b] : {std::pair{q, r}, std::pair{r, s}, std::pair{s, q}}) {
    auto [near, far] = dimension(a, b);
    far->deactivate();
    loop_in.push_back(far);
    (void)near;
  }
  ZRV2_h_node* end = start->chain_end();
  EXPECT_TRUE(end == loop_in[0] || end == loop_in[1] || end == loop_in[2]);
}

TEST_F(EndLinkNodeTest, VariableStateFollowsAnInactiveVariableLink) {
  auto* variable =
      new VariableLikeGNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* plain = point();
  CountingVNode* driven = value();
  EXPECT_EQ(driven->variable_g_node(), nullptr);
  EXPECT_EQ(driven->variable_state(), 2);  // no link

  auto* link = new ZRV2_h_node(driven, static_cast<ZRV2_g_node*>(variable));
  driven->variable_link = link;
  EXPECT_EQ(driven->variable_g_node(), variable);
  dimension_system.counts.solve_state.phase = 0;
  const int record = ZRV2_geometry::phase_record_index(0);

  struct Case {
    int active;
    int change_state;
    int expected;
  } cases[] = {{1, 1, 2}, {0, 1, 1}, {0, 0, 2}, {0, 2, 2}, {0, 3, 2}};
  for (const Case& k : cases) {
    if (k.active != 0) link->activate();
    else link->deactivate();
    variable->change_states[record] = k.change_state;
    EXPECT_EQ(driven->variable_state(), k.expected) << k.active << " " << k.change_state;
  }

  // A link owned by a geometry node that is no variable.
  link->move_to_g_node(plain);
  EXPECT_EQ(driven->variable_g_node(), nullptr);
  EXPECT_EQ(driven->variable_state(), 2);
}

TEST_F(EndLinkNodeTest, NotifyConstraintsAsksEveryActiveConstraintInListOrder) {
  ZRV2_g_node* g = point();
  std::vector<int> calls;
  std::vector<CountingVNode*> d;
  std::vector<ZRV2_h_node*> links;
  for (int i = 0; i < 4; ++i) {
    d.push_back(value(&calls));
    links.push_back(new ZRV2_h_node(d.back(), g));
    d.back()->own_links = {links.back()};
  }
  // List from the head: 4, 3, 2, 1; deactivating 3 and 1 leaves 4, 2 active (then 3, 1).
  links[2]->deactivate();
  links[0]->deactivate();
  g->notify_constraints();
  EXPECT_EQ(calls, (std::vector<int>{d[3]->get_id(), d[1]->get_id()}));

  // A constraint that reactivates its ends reorders the list while the walk runs; every active
  // constraint is still asked exactly once.
  calls.clear();
  d[3]->own_links = {links[3], links[0]};
  g->notify_constraints();
  EXPECT_EQ(calls, (std::vector<int>{d[3]->get_id(), d[1]->get_id()}));
  expect_counts(g->end_links, 3, 4);

  ZRV2_g_node* lonely = point();
  lonely->notify_constraints();  // no links: nothing happens
}

TEST_F(EndLinkNodeTest, ClearingTheResetFlagResetsTheDataOfEveryConstraintWhenAsked) {
  ZRV2_g_node* g = point();
  auto [first, first_far] = dimension(g, point());
  auto [second, second_far] = dimension(g, point());
  second->deactivate();  // inactive constraints are attached too
  auto* d1 = static_cast<CountingVNode*>(first->node());
  auto* d2 = static_cast<CountingVNode*>(second->node());

  g->set_reset_flag(1, 1);  // setting the flag leaves the constraints alone
  g->set_reset_flag(0, 0);  // so does clearing it without the constraints flag
  EXPECT_TRUE(d1->data_options.empty());
  g->set_reset_flag(0, 1);
  EXPECT_EQ(d1->data_options, std::vector<int>{0});
  EXPECT_EQ(d2->data_options, std::vector<int>{0});
  (void)first_far;
  (void)second_far;
}
