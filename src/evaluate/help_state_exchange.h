#pragma once
// The exchange of help-point states between the constraints of a list and their saved copies, used
// by the undo of an evaluation and by the swap of a manager's reference state.

class ZRV2_d_node_list;

// Every application constraint's dimension data exchanges its help-point state with saved copy A
// (or B); data shared by several constraints exchanges once, so the exchange stays its own inverse.
void zrv2_exchange_help_states(ZRV2_d_node_list& list, bool copy_a);
