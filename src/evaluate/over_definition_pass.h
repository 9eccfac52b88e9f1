#pragma once
// The over-definition pass of a dimension system (ZRV2_idimension_system::prune_overconstrained) runs
// the rule library at fixed positions: the loop L01-L66 (positions 1-66), restarted from L01 after
// every change, then once each the tail T01-T81 (positions 101-181). This header holds the observer
// of those runs and the rules that belong to the dimension system itself.

class ZRV2_idimension_system;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_pattern_axis_data;

// Position codes of the rule table.
inline constexpr int zrv2_loop_position(int n) { return n; }
inline constexpr int zrv2_tail_position(int n) { return 100 + n; }

// Observer of the pass, installed on a system (prune_observer). Sees every rule run, in order, with
// the rule's answer, and answers the value the driver acts on (normally the answer it was given).
class ZRV2_prune_observer {
 public:
  virtual ~ZRV2_prune_observer() = default;
  virtual int rule_ran(int position, int answer) = 0;
};

// T56: identity links, axis symmetries and patterns between curves with dependent shapes are pruned
// when the shapes already agree (else NOT_RESOLVABLE), and the constraints depending on a DEPENDENCE
// are pruned when the pattern-and-axis data name them or they hold now. Run on the application list,
// then on the kit-made list.
int zrv2_prune_axis_dependences(ZRV2_d_node_list* list, ZRV2_pattern_axis_data* data);
// T57: a TANGENT from a PARAMETRIC curve to a LINE that passes through two points on the curve's
// defining geometry is pruned (flag 2) when the coincidence is generic. Nothing when
// `parametric_count` is 0.
int zrv2_prune_parametric_tangent_points(ZRV2_idimension_system* system, ZRV2_g_node_list* unknown,
                                         int parametric_count);
