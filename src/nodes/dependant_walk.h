#pragma once
// The nodes whose shape hangs on a geometry through DEPENDENCE or SIMPLE_DEPENDENCE constraints,
// directly or along a chain (an offset chain, a copy of a copy), as the curve set-ups that pass a
// curve's own sources on to its dependants ask for them.

#include <vector>

class ZRV2_g_node;

// Every node that is the first end of a plain dependence whose second end is `root` or a node found
// so, each once, in the order found (depth first); `root` itself is never in the list. Each node is
// found under a visit mark, so a chain of n dependants costs n steps; without a free mark bit the
// found list itself is searched instead. `out` is cleared first.
void zrv2_collect_dependants(ZRV2_g_node* root, std::vector<ZRV2_g_node*>& out);
