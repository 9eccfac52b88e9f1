// List services of a dimension system: the kind weights of the level numbering.

#include <gtest/gtest.h>

#include "evaluate/system_list_services.h"
#include "nodes/geometry_node.h"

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
