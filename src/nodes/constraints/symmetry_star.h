#pragma once
// The symmetry star and its spokes: a SYMMETRIC constraint (two partners mirrored about an axis) is
// replaced at the start of resolution by a ZRV2_symmetry_star with two SYMMETRY spokes to the
// partners and one AXIS_SYMMETRY spoke to the axis. The star and spokes live in the system's unknown
// geometry list and internal constraint list; the SYMMETRIC constraint only points at its star.

#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"

class ZRV2_symmetry_star : public ZRV2_star_node {
 public:
  // A star in state 3 in `list` standing for `source`.
  ZRV2_symmetry_star(ZRV2_d_node* source, ZRV2_node_list* list, ZRV2_idimension_system* system,
                     ZRV2_manager_globals* context);
  ~ZRV2_symmetry_star() override;

  ZRV2_g_node* as_symmetry_star() override { return this; }
  // Places nothing: RESOLVED, constraints resolved, moved to `resolved`, next order number,
  // neighbours re-examined. 1.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  ZRV2_star_node* as_symmetry_star_node() override { return this; }
  ZRV2_d_node* source_constraint() override { return source_constraint_; }

  ZRV2_d_node* source_constraint_;  // the SYMMETRIC constraint; not owned
  // The stars this one was deduced from when a pass added it as an implied mirror pair (see
  // prune/derived_symmetry_stars.h); not owned, only compared. Overflow: deduced from more than fit.
  static constexpr int kMaxOrigins = 8;
  ZRV2_star_node* origins_[kMaxOrigins] = {};
  bool origins_overflow_ = false;
};

class ZRV2_symmetry_d_node : public ZRV2_star_d_node {
 public:
  // SYMMETRY for the partner spokes, AXIS_SYMMETRY for the axis spoke.
  ZRV2_symmetry_d_node(int kind, ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_symmetry_d_node() override;

  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  // Kind := the spoke's kind; value := the partner's symmetry offset against the axis (SYMMETRY),
  // 0 (AXIS_SYMMETRY). Always 1.
  int target_value(int* out_kind, double* out_value) override;
  // The dimension data of the SYMMETRIC constraint behind the star.
  ZRV2_dimension_data* get_dimension_data_3() override;
};

// RESOLVED star moved to `list` with the next order number; every spoke whose link in the star's
// list is active RESOLVED too.
void zrv2_resolve_star_with_spokes(ZRV2_g_node* star, ZRV2_node_list* list);

// Decomposition of a SYMMETRIC constraint (its preparation for resolution) into the symmetry star
// and spokes; nothing when it already holds a star or its ends are missing.
void zrv2_build_symmetry_star(class ZRV2_symmetric_d_node* constraint);
