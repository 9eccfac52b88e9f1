#pragma once
// The solution chooser for an end of a midpoint star, and the scope that keeps a constraint's senses
// and half spaces while a chooser is run on it only to read what it would record.

#include <cstdint>

#include "geometry/analysis/alignment_codes.h"

class ZRV2_d_node;
class ZRV2_h_node;

// Solution index for the end geometry that owns `link` (a MIDSTAR_END end link): 0, after recording
// in the spoke's half space the side of the line end on which the star's centre stands now (a point
// end records nothing, it has no side). -1 for a link that is not a MIDSTAR_END end link; `flag`
// (may be null) is then cleared, else left as the caller set it.
int zrv2_choose_midpoint_end(ZRV2_h_node* link, int* flag);

// Remembers a constraint's senses (stored alignment, sense 0, and alignment, sense 2) and its
// dimension data's half spaces and alignment flags, and writes them all back when the scope ends,
// whatever the solve state's alignment switch says: what a chooser wrote inside the scope never
// outlives it. Null constraint: nothing.
class zrv2_sense_saver {
 public:
  explicit zrv2_sense_saver(ZRV2_d_node* node);
  ~zrv2_sense_saver();
  zrv2_sense_saver(const zrv2_sense_saver&) = delete;
  zrv2_sense_saver& operator=(const zrv2_sense_saver&) = delete;

 private:
  ZRV2_d_node* node_;                // not owned; may be null
  ZRV2_alignment_saver attributes_;  // the data's half spaces and flags, restored with permission 1
  std::int32_t stored_alignment_ = 0;
  std::int32_t alignment_ = 0;
};
