#pragma once
// ZRV2_constraint_census: the counts of one geometry node's active constraints by the freedoms they
// take, read by the method choice of the closed-form resolution. A work record built on the node,
// filled once by count() and then read; it owns nothing and leaves the node unchanged.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// Size parameters of a kind: 1 for CIRCLE, 2 for ELLIPSE, 0 for every other kind.
int zrv2_size_parameter_count(ZRV2_g_node* node);

class ZRV2_constraint_census {
 public:
  // Freedom, direction, size, position and attached counts of `node`; the other counters 0.
  explicit ZRV2_constraint_census(ZRV2_g_node* node);

  // Pushes the node's active end links in list order (the last active link ends on top).
  void collect(ZRV2_stack<ZRV2_h_node>& links);
  // Fills the counters from the active links in list order, with the stopping rules of the kind.
  void count();

  ZRV2_g_node* node;
  std::int32_t F = 0;     // freedoms
  std::int32_t Dd = 0;    // direction freedoms
  std::int32_t Sz = 0;    // size parameters
  std::int32_t Pos = 0;   // position freedoms: F - Dd - Sz
  std::int32_t E = 0;     // equations of the counted constraints, EQUAL_RADIUS ones left out (see ER)
  std::int32_t Ang = 0;   // angular constraints (lines and curves)
  std::int32_t Ctr = 0;   // equations acting on the centre (points and circles)
  std::int32_t Var = 0;   // constraints carried by a variable or in an equality group
  std::int32_t ER = 0;    // EQUAL_RADIUS constraints (points and circles); their equations are not in E
  std::int32_t DepO = 0;  // dependences of which the node is not the second end
  std::int32_t DepN = 0;  // dependences of which it is (counting stops at the first)
  std::int32_t RdO = 0;   // the same for RESOLVING_DEPENDENCE (curves only)
  std::int32_t RdN = 0;
  std::int32_t PvN = 0;   // PARAMETER_VALUE with the node as first end
  std::int32_t PvO = 0;   // PARAMETER_VALUE with another first end
  std::int32_t PvNg = 0;  // of them, equal-parameter-value members
  std::int32_t PvOg = 0;
  std::int32_t PvK = 19;  // geometry kind at the second end of a curve's PvN
  std::int32_t Att = 0;   // freedoms taken by attached r_nodes and help nodes
  std::int32_t Nr = 0;    // constraints in status NOT_RESOLVABLE
  // An active end link's node carries the hold flag (every active link is read for it, past the
  // stopping rules; left false for an ellipse, whose count reads no link).
  bool held = false;
};
