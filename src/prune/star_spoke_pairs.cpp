#include "prune/star_spoke_pairs.h"

// PROVISIONAL: the star spoke pairing of the over-definition rules is not built; no pairs are found.
bool zrv2_match_star_spokes(ZRV2_h_node* const[4], ZRV2_h_node*[4]) { return false; }
