#pragma once
// One record of the rank tables of a dimension system (automatic dimensioning): the system owns its
// two optional tables of these, 98 and 3 entries, and frees them with it.

// PROVISIONAL: automatic dimensioning is not built; a record carries nothing yet.
class ZRV2_rank_record {
 public:
  ZRV2_rank_record() = default;
  virtual ~ZRV2_rank_record() = default;
  ZRV2_rank_record(const ZRV2_rank_record&) = delete;
  ZRV2_rank_record& operator=(const ZRV2_rank_record&) = delete;
};
