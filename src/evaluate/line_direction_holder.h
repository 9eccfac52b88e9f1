#pragma once
// Holder of the line-direction prune rule of a dimension system's over-definition pass; made by the
// pass when the rule first needs it and deleted with the system.

// PROVISIONAL: the line-direction rule of the pruning rules (zrv2_prune_line_direction_passes) is
// not built, so its state is not known; the holder carries nothing yet.
class ZRV2_line_direction_holder {
 public:
  ZRV2_line_direction_holder() = default;
  virtual ~ZRV2_line_direction_holder() = default;
  ZRV2_line_direction_holder(const ZRV2_line_direction_holder&) = delete;
  ZRV2_line_direction_holder& operator=(const ZRV2_line_direction_holder&) = delete;
};
