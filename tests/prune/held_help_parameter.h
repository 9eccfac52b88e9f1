// Holding a constraint's help parameter on a curve where a test puts it, through the interface.
#pragma once

#include <gtest/gtest.h>

#include "geometry/dimensions/help_point.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv.h"

namespace zrv_test {

// The help parameter of c on g held at t (given, so fixed). Call it after the constraints' reset for
// an evaluation, which clears the help-parameter marks.
inline void hold_help_parameter(ZRV_dimension_system* h, ZRV2_d_node* c, ZRV2_g_node* g, double t) {
  c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->help_point(), nullptr);
  p->help_point()->set_parameter(t);
  if (!p->is_fixed()) p->toggle_help_parameter();
  ASSERT_TRUE(p->is_fixed());
}

}  // namespace zrv_test
