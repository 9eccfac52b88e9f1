#pragma once
// The automatic-dimensioning masks of a dimension system. The system owns two optional tables of
// mask lists: 98 pair-mask lists (first geometry kind x 14 + second kind x 2 + slot; slot 0 distances,
// slot 1 angles; kinds 0-6, first <= second) and 3 single-kind lists (RADIUS, MAJOR_RADIUS,
// MINOR_RADIUS). A list owns its masks; the system frees the tables with it, and a run of automatic
// dimensioning deletes them once its candidates are collected, so a mask serves one run.

#include <memory>
#include <vector>

class ZRV2_g_node;

// A geometry named by a mask: the node and its serial number when the mask was made. A mask uses a
// geometry only when that node is still part of the system with the same serial number, so an
// erased geometry (or a new node at its address) never takes part.
struct ZRV2_autodim_mask_ref {
  ZRV2_g_node* node = nullptr;
  int serial = 0;
};

// One mask: its ZRV_ADM_* kind, the measuring direction of a directed distance (mode 0 none, 1 the
// vector, 2 the direction geometry taken perpendicular, 3 the direction geometry as it is) and the
// geometries it names (first list; second list for the pairs of BETWEEN_PAIRS).
struct ZRV2_autodim_mask {
  int mask_kind = 0;
  int direction_mode = 0;
  double vector[2] = {0.0, 0.0};
  ZRV2_autodim_mask_ref direction;
  std::vector<ZRV2_autodim_mask_ref> first;
  std::vector<ZRV2_autodim_mask_ref> second;
};

// One mask list of the tables.
class ZRV2_rank_record {
 public:
  ZRV2_rank_record() = default;
  virtual ~ZRV2_rank_record() = default;
  ZRV2_rank_record(const ZRV2_rank_record&) = delete;
  ZRV2_rank_record& operator=(const ZRV2_rank_record&) = delete;

  std::vector<std::unique_ptr<ZRV2_autodim_mask>> masks;  // in the order added
};

// Index of a pair-mask list; -1 unless both kinds lie in 0-6 and the slot in 0-1.
int zrv2_autodim_pair_index(int first_kind, int second_kind, int slot);

class ZRV2_idimension_system;
// Deletes every mask list of the system and both tables.
void zrv2_delete_autodimension_masks(ZRV2_idimension_system* system);
