#pragma once
// Creation of PATTERNED constraints between pattern instances by the solver itself.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node_list;

// A PATTERNED constraint from `a` to `b` (b is a moved by m steps) under `pattern`, in `list`, with
// a solver-made value holder carrying m; its dimension data is refreshed and it is reset for
// evaluation, which builds its pattern star. The constraint goes to *out when out is given. Answers
// the star's third spoke (the PATTERN constraint to the pattern node); null when nothing could be made
// (a missing node or list; *out is then null).
ZRV2_d_node* zrv2_add_patterned_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int m,
                                       ZRV2_node_list* list, ZRV2_d_node** out = nullptr);
