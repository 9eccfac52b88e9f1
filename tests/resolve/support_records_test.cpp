// Support records of geometry nodes: neutral answers without a record, creation on demand, the
// scalable-member drag type rule and the record's end at the next evaluation reset.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "resolve/support_record.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

using SupportRecordTest = StarTest;

TEST_F(SupportRecordTest, NodeWithoutRecordAnswersNeutrallyAndIgnoresSetters) {
  ZRV2_g_node* const p = point(1, 2);
  ASSERT_EQ(p->support, nullptr);
  p->set_support_mode(3);
  p->set_support_value(2);
  p->set_support_flag(0);
  EXPECT_EQ(p->support, nullptr);
  EXPECT_EQ(p->support_drag_type(), 7);
  EXPECT_EQ(p->support_mode(), 0);
  EXPECT_EQ(p->support_mode_value(), 0);
  EXPECT_EQ(p->support_partner(), nullptr);
  EXPECT_EQ(p->support_second_node(), nullptr);
  EXPECT_EQ(p->support_value(), 0);
  EXPECT_EQ(p->support_flag(), 1);
}

TEST_F(SupportRecordTest, RecordMadeOtherwiseAnswersNoDragUntilTypeSet) {
  ZRV2_g_node* const p = point();
  p->make_support_record();
  ZRV2_g_node_support_record* const record = p->support;
  ASSERT_NE(record, nullptr);
  p->make_support_record();  // a second call keeps the record
  EXPECT_EQ(p->support, record);
  EXPECT_EQ(p->support_drag_type(), 7);
  EXPECT_EQ(p->support_flag(), 1);
  p->set_support_mode(3);
  p->set_support_value(2);
  p->set_support_flag(0);
  EXPECT_EQ(p->support_mode(), 3);
  EXPECT_EQ(p->support_mode_value(), 3);
  EXPECT_EQ(p->support_value(), 2);
  EXPECT_EQ(p->support_flag(), 0);
  EXPECT_EQ(p->set_drag_type(1), 1);
  EXPECT_EQ(p->support_drag_type(), 1);
}

TEST_F(SupportRecordTest, SettingDragTypeCreatesRecord) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  EXPECT_EQ(l->set_drag_type(2), 1);
  ASSERT_NE(l->support, nullptr);
  EXPECT_EQ(l->support_drag_type(), 2);
  EXPECT_EQ(l->support_mode(), 0);
}

TEST_F(SupportRecordTest, ScalableMemberDragTypeKeptOnlyInScalableSet) {
  ZRV2_g_node* const p = point();
  p->set_drag_type(8);
  EXPECT_EQ(p->support_drag_type(), 0);
  p->set_drag_type(9);
  EXPECT_EQ(p->support_drag_type(), 9);
}

TEST_F(SupportRecordTest, ResetForEvaluationFreesRecord) {
  ZRV2_g_node* const p = point();
  p->set_drag_type(0);
  p->set_support_mode(6);
  p->reset_for_evaluation(0);
  EXPECT_EQ(p->support, nullptr);
  EXPECT_EQ(p->support_mode(), 0);
  EXPECT_EQ(p->support_drag_type(), 7);
}

TEST_F(SupportRecordTest, AnchoredDraggedNodeIsLeftAlone) {
  ZRV2_g_node* const fixed = point(0, 0, true);
  ZRV2_g_node* const free_point = point(1, 1);
  for (ZRV2_g_node* g : {fixed, free_point}) {
    g->set_drag_type(0);
    g->set_support_mode(2);
    g->make_drag_support(0, nullptr);
  }
  EXPECT_EQ(fixed->support_mode(), 4);
  // A free point outside any set is held by being fixed for the drag.
  EXPECT_EQ(free_point->support_mode(), 3);
  EXPECT_EQ(free_point->fixity, kFixityFixed);
  // A second entry of the same drag (the node carries the visit flag) is held, not left alone.
  ZRV2_auto_reset_flag visited(&ctx()->flag_pool);
  visited.mark(fixed);
  fixed->make_drag_support(0, &visited);
  EXPECT_EQ(fixed->support_mode(), 3);
}

}  // namespace
