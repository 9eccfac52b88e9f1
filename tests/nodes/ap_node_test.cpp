#include "nodes/ap_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "node_fixtures.h"
#include "nodes/end_link_walk.h"

using nodes_test::ReportingVNode;

namespace {

// Links from the head: which value node each stands for (by serial) and whether it is active.
std::vector<std::pair<int, int>> links_of(const ZRV2_ap_node_list& list) {
  std::vector<std::pair<int, int>> out;
  if (list.head == nullptr) return out;
  const ZRV2_node* n = list.head;
  do {
    auto* link = static_cast<const ZRV2_ap_node*>(n);
    out.emplace_back(link->get_id(), link->inactive);
    n = n->next;
  } while (n != list.head);
  return out;
}

// The first active_count links are exactly the active ones, and both counts are right.
void expect_counts_sound(const ZRV2_ap_node_list& list) {
  const auto links = links_of(list);
  int active = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].second == 0) {
      ++active;
      EXPECT_LT(static_cast<int>(i), list.active_count) << "active link behind an inactive one";
    }
  }
  EXPECT_EQ(list.active_count, active);
  EXPECT_EQ(list.total_count, static_cast<int>(links.size()));
}

class ApNodeTest : public ::testing::Test {
 protected:
  ApNodeTest() {
    for (int id = 1; id <= 3; ++id) {
      values.push_back(std::make_unique<ReportingVNode>(&value_list));
      values.back()->set_id(id);
    }
  }
  ~ApNodeTest() override {
    for (auto* list : {&constraints, &others})
      while (list->head != nullptr) static_cast<ZRV2_ap_node*>(list->head)->erase();
    for (auto& v : values) v->unlink();
  }
  // Links A, B, C (value nodes 1, 2, 3) created in that order.
  void make_links() {
    for (auto& v : values) links.push_back(new ZRV2_h_node(v.get(), &constraints, nullptr));
  }

  int owner_tag = 0;
  ZRV2_node_list value_list;
  ZRV2_h_node_list constraints{&owner_tag};
  ZRV2_h_node_list others;
  std::vector<std::unique_ptr<ReportingVNode>> values;
  std::vector<ZRV2_h_node*> links;
};

}  // namespace

TEST_F(ApNodeTest, NewLinksAreActiveAtTheFront) {
  make_links();
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{3, 0}, {2, 0}, {1, 0}}));
  EXPECT_EQ(constraints.active_count, 3);
  EXPECT_EQ(constraints.total_count, 3);
  EXPECT_EQ(links[0]->node(), values[0].get());
  EXPECT_EQ(links[0]->owner(), &owner_tag);
}

TEST_F(ApNodeTest, DeactivatingAndActivatingKeepActiveLinksFirst) {
  make_links();
  links[2]->deactivate();  // the head goes to the tail
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {3, 1}}));
  EXPECT_EQ(constraints.active_count, 2);
  EXPECT_EQ(constraints.total_count, 3);
  links[2]->deactivate();  // already inactive: nothing
  EXPECT_EQ(constraints.active_count, 2);

  links[0]->deactivate();
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {1, 1}}));
  expect_counts_sound(constraints);

  links[0]->activate();  // an inactive tail link comes to the front
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 1}}));
  links[0]->activate();
  expect_counts_sound(constraints);
  EXPECT_EQ(constraints.active_count, 2);
}

TEST_F(ApNodeTest, MovingLinksBetweenListsKeepsBothCounts) {
  make_links();
  new ZRV2_h_node(values[0].get(), &others, nullptr);
  links[0]->deactivate();

  links[0]->move_to_link_list(&others);  // inactive: to the tail of the other list
  EXPECT_EQ(links_of(others), (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  EXPECT_EQ(others.active_count, 1);
  EXPECT_EQ(others.total_count, 2);
  expect_counts_sound(constraints);
  EXPECT_EQ(constraints.total_count, 2);

  links[2]->move_to_link_list(&others);  // active: to the front
  EXPECT_EQ(links_of(others), (std::vector<std::pair<int, int>>{{3, 0}, {1, 0}, {1, 1}}));
  expect_counts_sound(others);
  expect_counts_sound(constraints);
  EXPECT_EQ(constraints.active_count, 1);

  links[1]->move_to_link_list(&constraints);  // its own list: counts unchanged
  expect_counts_sound(constraints);
  links[1]->move_to_link_list(nullptr);
  expect_counts_sound(constraints);
}

TEST_F(ApNodeTest, ErasingUncountsAndActivateAllRestoresEveryLink) {
  make_links();
  links[1]->deactivate();
  links[1]->erase();  // inactive: only the total drops
  EXPECT_EQ(constraints.active_count, 2);
  EXPECT_EQ(constraints.total_count, 2);
  links[0]->erase();
  EXPECT_EQ(constraints.active_count, 1);
  EXPECT_EQ(constraints.total_count, 1);

  for (auto& v : values) new ZRV2_h_node(v.get(), &constraints, nullptr);
  while (constraints.active_count > 0) constraints.first_link()->deactivate();
  EXPECT_EQ(constraints.active_count, 0);
  constraints.activate_all();
  expect_counts_sound(constraints);
  EXPECT_EQ(constraints.active_count, 4);
}

// A list whose links are all active is left exactly as it is; a link that came in inactive from
// another list is counted as the list's own and brought to the front.
TEST_F(ApNodeTest, ActivateAllLeavesActiveLinksInPlaceAndFrontsAnInactiveArrival) {
  make_links();
  links[0]->deactivate();
  links[0]->activate();  // A to the front: A C B, all active
  constraints.activate_all();
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {2, 0}}));
  expect_counts_sound(constraints);

  auto* arrival = new ZRV2_h_node(values[1].get(), &others, nullptr);
  arrival->deactivate();
  arrival->move_to_link_list(&constraints);  // inactive: to the tail
  EXPECT_EQ(others.total_count, 0);
  constraints.activate_all();
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {3, 0}, {2, 0}}));
  expect_counts_sound(constraints);
  EXPECT_EQ(constraints.active_count, 4);
}

TEST_F(ApNodeTest, LinksSortAndIdentifyByTheirValueNodes) {
  values[0]->measured = 2.0;
  values[1]->measured = 1.0;
  values[2]->measured = 2.0;
  make_links();
  links[1]->deactivate();
  constraints.activate_all_and_sort(nullptr, 0);
  // Smaller measure first; equal ones by descending serial.
  EXPECT_EQ(links_of(constraints), (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}, {1, 0}}));
  expect_counts_sound(constraints);
  EXPECT_EQ(links[1]->compare(links[0]), 1);
  EXPECT_EQ(links[0]->compare(links[2]), 0);
  EXPECT_EQ(links[0]->compare(values[0].get()), 0);  // not a link
}

namespace {

// The type name a walk handed its callback, for the kinds of link these lists hold.
template <class T>
std::string walked_type(T*) {
  if constexpr (std::is_same_v<T, ZRV2_h_node>) return "end link";
  if constexpr (std::is_same_v<T, ZRV2_hr_node>) return "radius link";
  if constexpr (std::is_same_v<T, ZRV2_hren_node>) return "renormalise link";
  if constexpr (std::is_same_v<T, ZRV2_ap_node>) return "link";
  return "other";
}

// Walks both ways with the list's own link type and records what each callback saw.
template <class List>
std::vector<std::string> walk(const List* list) {
  std::vector<std::string> seen;
  zrv2_walk::for_all_links(list, [&](auto* link) { seen.push_back("all " + walked_type(link)); });
  zrv2_walk::for_active_links(list, [&](auto* link) { seen.push_back("active " + walked_type(link)); });
  return seen;
}

}  // namespace

// A walk hands out the links a list holds: radius links of a radius list are never taken for end
// links (which would read a partner they do not have), and a list of no particular kind gives the
// common link type. Every link comes once, the active walk stops at the inactive ones.
TEST_F(ApNodeTest, WalksHandOutTheLinkTypeTheListHolds) {
  ZRV2_hr_node_list radius_links;
  ZRV2_hren_node_list renormalise_links;
  ZRV2_ap_node_list plain_links;
  new ZRV2_hr_node(values[0].get(), &radius_links, nullptr);
  new ZRV2_hr_node(values[1].get(), &radius_links, nullptr);
  static_cast<ZRV2_ap_node*>(radius_links.head)->deactivate();
  new ZRV2_hren_node(values[2].get(), &renormalise_links, nullptr);
  new ZRV2_ap_node(values[0].get(), &plain_links, nullptr);
  make_links();

  EXPECT_EQ(walk(&radius_links),
            (std::vector<std::string>{"all radius link", "all radius link", "active radius link"}));
  EXPECT_EQ(walk(&renormalise_links), (std::vector<std::string>{"all renormalise link", "active renormalise link"}));
  EXPECT_EQ(walk(&plain_links), (std::vector<std::string>{"all link", "active link"}));
  EXPECT_EQ(walk(&constraints), (std::vector<std::string>{"all end link", "all end link", "all end link",
                                                          "active end link", "active end link", "active end link"}));
  // A named type on the same line of descent is taken as named.
  std::vector<std::string> named;
  zrv2_walk::for_all_links<ZRV2_ap_node>(&radius_links, [&](auto* link) { named.push_back(walked_type(link)); });
  EXPECT_EQ(named, (std::vector<std::string>{"link", "link"}));

  for (ZRV2_ap_node_list* list : {static_cast<ZRV2_ap_node_list*>(&radius_links),
                                  static_cast<ZRV2_ap_node_list*>(&renormalise_links), &plain_links})
    while (list->head != nullptr) static_cast<ZRV2_ap_node*>(list->head)->erase();
}
