#pragma once
// The spline point hold of one resolve pass: free points that drive a locally solved spline are held
// fixed for the first pass when nothing fixed reaches them, and released in stages, nearest level
// first. Made on the stack of the resolve set-up; holds pointers to nodes of its system only.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_idimension_system;

class ZRV2_spline_point_hold {
 public:
  // Assigns the levels and holds the points (nothing unless the system counts splines and a spline
  // of the unknown list is solved locally).
  explicit ZRV2_spline_point_hold(ZRV2_idimension_system* system_);
  ZRV2_spline_point_hold(const ZRV2_spline_point_hold&) = delete;
  ZRV2_spline_point_hold& operator=(const ZRV2_spline_point_hold&) = delete;

  // True while a held node of an ordinary (non-internal) kind is still fixed.
  bool holds_any() const;
  // One release stage: 0 nothing released; 2 released and nothing held any more; else 1.
  int release_stage();

  ZRV2_idimension_system* system;  // not owned
  ZRV2_stack<ZRV2_g_node> held;    // points held fixed
  int stages = 0;                  // release stages run
};

// The jiggle of held geometry: the k-th node of the stack (k from 1, wrapping from 10 back to 1) is
// moved by the jiggle of step 0.1 k about the origin in the transform of the current phase. With
// constraints, a point's translation is shortened so that it stays clear of the points coincident
// with the same geometry.
void zrv2_jiggle_held(ZRV2_stack<ZRV2_g_node>& stack, int with_constraints);
