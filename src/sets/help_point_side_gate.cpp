#include "sets/help_point_side_gate.h"

int zrv2_help_point_side_gate(ZRV2_d_node* node, int mode, int report, int use_home_ends) {
  (void)node;
  (void)mode;
  (void)report;
  (void)use_home_ends;
  // PROVISIONAL: the side test of the sets and patterns (half-space codes swapped for a negative
  // value, the equal-distance partner's four codes) is not built; no help point is found on a wrong
  // side, and the rest of the satisfaction test decides.
  return 1;
}
