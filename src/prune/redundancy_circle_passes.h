#pragma once
// Redundancy passes on chords, tangents and inscribed figures of circles, and on equal distances
// along lines: the record that the chord collector keeps of a chord that is a diameter, and the two
// passes that make and judge those records. The other passes of this family are declared with the
// per-geometry passes (prune/redundancy_neighbour_passes.h); all of them release the implied
// constraint PRUNED and answer how many they released.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// A chord P-Q on a line L, joined by an equal-distance member, of a circle R whose centre point also
// lies on L: the chord is a diameter of R. Made one by one by zrv2_collect_diameter_chords, owned by
// the stack it is pushed on; the frame deletes the records after zrv2_prune_implied_diameter_centres.
struct zrv2_diameter_chord_record {
  ZRV2_g_node* circle = nullptr;       // R
  ZRV2_h_node* centre_link = nullptr;  // L's end link of the COINCIDENT between L and R's centre point
  std::int32_t group = 0;              // the equality group number of the member P-Q
  ZRV2_d_node* member = nullptr;       // the member P-Q itself: the record is evidence while it is open
};

// On a LINE with at least 2 active COINCIDENT links (`links`): pushes one record for every chord of
// the line that is a diameter of a circle centred on the line; answers the number pushed.
int zrv2_collect_diameter_chords(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links,
                                 ZRV2_stack<zrv2_diameter_chord_record>& records);
// Once after the per-node loop: of two records of one group whose circles share a radius class, the
// earlier record's centre-on-line COINCIDENT is implied and released (the last record of a group and
// radius class keeps its constraint). A record whose member was released in the meantime (another
// pass found the equality implied, possibly by this very centre incidence) is no evidence: it
// neither loses nor proves a centre incidence. Answers the number released.
int zrv2_prune_implied_diameter_centres(ZRV2_stack<zrv2_diameter_chord_record>& records);
