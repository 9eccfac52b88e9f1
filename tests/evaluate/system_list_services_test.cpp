// List services of a dimension system: the kind weights of the level numbering and the list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/system_list_services.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

TEST(GeometryKindWeightTest, WeightsFollowTheKindGroups) {
  struct Case {
    int kind;
    int weight;
  };
  const Case cases[] = {
      {kGKindPoint, 10},          {kGKindLine, 10},           {kGKindCircle, 20},
      {kGKindFixedRadiusCircle, 20}, {kGKindEllipse, 30},     {kGKindSpline, 30},
      {kGKindSet, 30},            {kGKindNumber, 30},         {kGKindNotGeometry, 30},
      {kGKindPatt2d, 30},         {kGKindRelativeTransform, 30}, {kGKindChain, 0},
      {23, 0},                    {1000, 0},                  {-1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(zrv2_geometry_kind_weight(c.kind), c.weight);
  }
}

namespace {

std::vector<int> serials_from_head(ZRV2_node_list& list) {
  std::vector<int> ids;
  ZRV2_node* node = list.head;
  if (node == nullptr) return ids;
  do {
    ids.push_back(node->get_id());
    node = node->next;
  } while (node != list.head);
  return ids;
}

}  // namespace

TEST(ListOrderTest, OrderByCreationSortsTheUnknownListByDescendingSerial) {
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(system);
  ZRV2_manager* m = system->manager;
  ZRV2_idimension_system* s = m->root_system;
  ZRV2_g_node* first = m->add_g(app.add_point(0, 0), 0);
  ZRV2_g_node* second = m->add_g(app.add_point(1, 0), 0);
  ZRV2_g_node* third = m->add_g(app.add_point(2, 0), 0);
  ASSERT_NE(third, nullptr);
  first->move_to_front();  // the oldest goes to the head
  std::vector<int> expected = {first->get_id(), second->get_id(), third->get_id()};
  std::sort(expected.rbegin(), expected.rend());
  ASSERT_NE(serials_from_head(s->unknown_list), expected);
  m->context->order_by_creation = 1;
  s->apply_list_order();
  EXPECT_EQ(serials_from_head(s->unknown_list), expected);
  ZRV_delete_dimension_system(system);
}
