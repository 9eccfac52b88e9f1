#pragma once
// Holder of the line-direction prune rule of a dimension system's over-definition pass; made by the
// pass when the rule first needs it and deleted with the system.

// PROVISIONAL: the rule's state belongs to the over-definition pass driver, which is not built;
// the holder carries nothing yet.
class ZRV2_line_direction_holder {
 public:
  ZRV2_line_direction_holder() = default;
  virtual ~ZRV2_line_direction_holder() = default;
  ZRV2_line_direction_holder(const ZRV2_line_direction_holder&) = delete;
  ZRV2_line_direction_holder& operator=(const ZRV2_line_direction_holder&) = delete;
};
