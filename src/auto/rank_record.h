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

class ZRV2_autodim_mask;
class ZRV2_idimension_system;

// What a mask walks over during one run of automatic dimensioning: the flattened candidate list
// (application geometry, sets replaced by their members), the nodes a mask names that are still
// live, and the proposal steps of the run.
class ZRV2_autodim_mask_walk {
 public:
  virtual ~ZRV2_autodim_mask_walk() = default;
  virtual const std::vector<ZRV2_g_node*>& flattened() const = 0;
  virtual ZRV2_g_node* live(const ZRV2_autodim_mask_ref& r) const = 0;
  virtual bool is_ud(ZRV2_g_node* g) const = 0;
  virtual ZRV2_idimension_system* walked_system() const = 0;
  // The radius proposal of kind RADIUS, MAJOR_RADIUS or MINOR_RADIUS for one geometry.
  virtual void radius_candidate(ZRV2_g_node* g, int kind) = 0;
  // The pair proposals of DISTANCE or ANGLE (distances measured along the mask's direction when it
  // has one); pairs of one geometry or without an under-defined geometry are ignored.
  virtual void add_pair(const ZRV2_autodim_mask& mask, int kind, ZRV2_g_node* a, ZRV2_g_node* b) = 0;
};

// One mask: the measuring direction of a directed distance (mode 0 none, 1 the vector, 2 the
// direction geometry taken perpendicular, 3 the direction geometry as it is) and the geometries it
// names (first list; second list for the pairs of BETWEEN_PAIRS). Each ZRV_ADM_* kind is a subclass
// that knows which proposals it lets through.
class ZRV2_autodim_mask {
 public:
  virtual ~ZRV2_autodim_mask() = default;
  // The radius proposals of `dimension_kind` for geometry of `geometry_kind`; none in the base.
  virtual void single_candidates(ZRV2_autodim_mask_walk& /*walk*/, int /*geometry_kind*/,
                                 int /*dimension_kind*/) const {}
  // The pair proposals of `kind` (DISTANCE or ANGLE) between geometry kinds i <= j; none in the base.
  virtual void pair_candidates(ZRV2_autodim_mask_walk& /*walk*/, int /*i*/, int /*j*/, int /*kind*/) const {}
  // The ZRV_ADM_* value of the class; -1 for the base.
  virtual int mask_kind() const { return -1; }

  int direction_mode = 0;
  double vector[2] = {0.0, 0.0};
  ZRV2_autodim_mask_ref direction;
  std::vector<ZRV2_autodim_mask_ref> first;
  std::vector<ZRV2_autodim_mask_ref> second;
};

// Every geometry of the candidate list.
class ZRV2_ad_all_mask : public ZRV2_autodim_mask {
 public:
  void single_candidates(ZRV2_autodim_mask_walk& walk, int geometry_kind, int dimension_kind) const override;
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
};
// The two ends of every SYMMETRIC constraint at a geometry of the list.
class ZRV2_ad_symmetric_pairs_mask : public ZRV2_autodim_mask {
 public:
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
};
// Geometry of the list with the stored geometry.
class ZRV2_ad_from_g_mask : public ZRV2_autodim_mask {
 public:
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
};
// The stored geometry among itself (and its radii).
class ZRV2_ad_inter_g_mask : public ZRV2_autodim_mask {
 public:
  void single_candidates(ZRV2_autodim_mask_walk& walk, int geometry_kind, int dimension_kind) const override;
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
};
// The axis of a SYMMETRIC constraint (one of the stored lines, any when none is stored) with the
// constraint's ends.
class ZRV2_ad_from_symmetry_axes_mask : public ZRV2_autodim_mask {
 public:
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
};
// Every stored pair.
class ZRV2_ad_between_pairs_mask : public ZRV2_autodim_mask {
 public:
  void pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const override;
  int mask_kind() const override;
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
