// Instance numbering of a pattern and the order-word save, on prepared models built through the
// ZRV_ interface.

#include <gtest/gtest.h>

#include "interface/manager_globals.h"
#include "prune/pattern_instance_numbering.h"
#include "prune/pattern_model_fixture.h"

namespace {

class PatternInstanceNumberingTest : public zrv_test::PatternModelTest {};

// A-B-C joined by the pattern's own steps make one set, D-E another; a point outside the pattern
// has no number.
TEST_F(PatternInstanceNumberingTest, ConnectedInstancesShareOneNumber) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 1), b = point(1, 1), c = point(2, 1);
  const Node d = point(0, 5), e = point(1, 5), f = point(9, 9);
  instance(a, b, p, 1);
  instance(b, c, p, 1);
  instance(d, e, p, 1);
  prepare();
  number_classes();
  const zrv2_pattern_instance_numbering numbering(p);
  EXPECT_EQ(numbering.set_count(), 2);
  const int first = numbering.number_of(a.node);
  ASSERT_GE(first, 0);
  EXPECT_EQ(numbering.number_of(b.node), first);
  EXPECT_EQ(numbering.number_of(c.node), first);
  const int second = numbering.number_of(d.node);
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(numbering.number_of(e.node), second);
  EXPECT_EQ(numbering.number_of(f.node), -1);
  EXPECT_EQ(numbering.number_of(nullptr), -1);
  // No mark is left behind.
  for (const Node& n : {a, b, c, d, e}) EXPECT_EQ(n.node->mark_word, 0u);
  const zrv2_pattern_instance_numbering empty(nullptr);
  EXPECT_EQ(empty.set_count(), 0);
}

// An instance reached through a pattern across this one (its line perpendicular to this one's) joins
// the set; through a pattern whose line is merely another line it does not.
TEST_F(PatternInstanceNumberingTest, PatternAcrossJoinsItsInstancesToTheSet) {
  for (const bool across : {true, false}) {
    const Node along = line(0, 0, 1, 0);
    const Node other = line(0, 0, across ? 0 : 0.6, across ? 1 : 0.8);
    ZRV_fix(h, along.node);
    ZRV_fix(h, other.node);
    if (across)
      ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, other.owner, along.owner), other.node, along.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, along.node);
    ZRV2_g_node* const q = ZRV_add_pattern(h, nullptr, other.node);
    const Node a = point(0, 1), b = point(1, 1), c = point(1, 2);
    instance(a, b, p, 1);
    instance(b, c, q, 1);
    prepare();
    number_classes();
    const zrv2_pattern_instance_numbering numbering(p);
    EXPECT_EQ(numbering.set_count(), 1);
    EXPECT_EQ(numbering.number_of(a.node), numbering.number_of(b.node));
    EXPECT_EQ(numbering.number_of(c.node), across ? numbering.number_of(a.node) : -1);
    erase_all();
  }
}

// With the switch off the save does nothing; with it on the words are lent out as zero and come
// back, and the switch with them.
TEST_F(PatternInstanceNumberingTest, OrderWordsAreLentOutAndComeBack) {
  const Node a = point(0, 1), b = point(1, 1);
  ZRV2_manager_globals* const context = root()->context();
  ASSERT_NE(context, nullptr);
  a.node->order_number = 7;
  b.node->order_number = -3;
  {
    const zrv2_order_word_save save(root());
    EXPECT_EQ(save.active, 0);
    EXPECT_EQ(a.node->order_number, 7);
  }
  EXPECT_EQ(a.node->order_number, 7);
  context->pass_switch = 1;
  {
    const zrv2_order_word_save save(root());
    EXPECT_EQ(save.active, 1);
    EXPECT_GE(save.count, 2);
    EXPECT_EQ(context->pass_switch, 0);
    EXPECT_EQ(a.node->order_number, 0);
    EXPECT_EQ(b.node->order_number, 0);
    a.node->order_number = 42;  // the borrowing code's own use
  }
  EXPECT_EQ(context->pass_switch, 1);
  EXPECT_EQ(a.node->order_number, 7);
  EXPECT_EQ(b.node->order_number, -3);
  context->pass_switch = 0;
  const zrv2_order_word_save none(nullptr);
  EXPECT_EQ(none.active, 0);
}

}  // namespace
