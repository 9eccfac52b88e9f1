#pragma once
// ZRV2_equal_dist_chain_probe: tests whether an equal-distance group forms a chain P0 .. Pn of points
// on one carrier (LINE, CIRCLE or FIXED_RADIUS_CIRCLE), each consecutive pair joined by one member.
// The whole test runs in the constructor; the caller reads is_chain and destroys the probe, which
// clears its visit mark from every node it marked. Nothing else of the model changes.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

class ZRV2_equal_dist_chain_probe {
 public:
  // Runs the test on `group`. For a chain the member links followed go onto `chain_out` and the
  // carrier links of the interior points onto `carrier_out` (either may be null), each taken from the
  // top of the probe's stack, so the outputs receive them in reverse walk order. Otherwise the
  // outputs stay untouched.
  ZRV2_equal_dist_chain_probe(ZRV2_g_node* group, ZRV2_stack<ZRV2_h_node>* chain_out,
                              ZRV2_stack<ZRV2_h_node>* carrier_out, std::uint32_t* pool);
  ZRV2_equal_dist_chain_probe(const ZRV2_equal_dist_chain_probe&) = delete;
  ZRV2_equal_dist_chain_probe& operator=(const ZRV2_equal_dist_chain_probe&) = delete;

  // A POINT whose identity cluster carries exactly one equal-distance constraint of the group.
  int is_chain_end(ZRV2_g_node* node);
  // Walks the chain from the point p (sets start, and end when it reaches a second end point).
  void walk(ZRV2_g_node* p);
  // Marks the identity cluster of the node and pushes its non-identity active end links on
  // scratch_links; 1 when a node of the cluster is fixed or frozen or has curve-function nodes.
  int collect_cluster_links(ZRV2_g_node* node);

  ZRV2_g_node* start = nullptr;    // first end point; none until the walk sets it
  ZRV2_g_node* end = nullptr;      // last end point; none until the walk reaches it
  ZRV2_g_node* carrier = nullptr;  // the geometry the chain points are coincident with
  ZRV2_g_node* group = nullptr;    // the equal-distance group under test; not owned
  int is_chain = 0;
  ZRV2_auto_reset_flag visited;
  ZRV2_stack<ZRV2_h_node> carrier_links;  // coincidence links of the interior points to the carrier
  ZRV2_stack<ZRV2_h_node> chain_links;    // member links followed along the chain
  ZRV2_stack<ZRV2_h_node> scratch_links;  // the current point's cluster links

 private:
  void run(ZRV2_stack<ZRV2_h_node>* chain_out, ZRV2_stack<ZRV2_h_node>* carrier_out);
};
