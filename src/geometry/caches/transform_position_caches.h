#pragma once
// Position caches that remember a geometry by transforms rather than by its data: parametric curves
// (whose shape belongs to their owner) and rigid or scalable sets. The base transform is the inverse
// of record 0 at the last capture; restores and re-bases write transform records only, never the
// geometry's own data. The context's cache list owns these caches like any other.

#include <cstdint>

#include "geometry/caches/position_cache.h"
#include "manager/stack.h"

// Transform state shared by the parametric and the set cache.
class ZRV2_transform_position_cache : public ZRV2_geometry_position_cache {
 public:
  explicit ZRV2_transform_position_cache(ZRV2_geometry* geometry) : ZRV2_geometry_position_cache(geometry) {}

  bool capture_positions(int also_initial) override;
  bool restore(int reapply) override;
  bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) override;
  bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) override;
  bool restore_captured_position() override;
  bool restore_full(ZRV2_solve_state* state) override;
  // Type 1: the base transform; types 0 and 2: the current transform in phase 4 (5) applied after the
  // inverse of the base transform. Answered whatever the shape flag says.
  bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) override;

  const ZRV2_transform_2d& base_transform() const { return base_; }
  const ZRV2_transform_2d& phase4_composite() const { return composite4_; }
  const ZRV2_transform_2d& phase5_composite() const { return composite5_; }
  const ZRV2_transform_2d& full_record_1() const { return full_record_1_; }
  const ZRV2_transform_2d& full_current_record() const { return full_current_; }

 protected:
  // Whether captures, restores and re-bases act (the parametric shape flag; sets always act).
  virtual bool acts() const { return true; }
  int geometry_phase() const;
  ZRV2_transform_2d& inverse_base(ZRV2_transform_2d& out) const;

  ZRV2_transform_2d base_;        // inverse of record 0 at the last capture
  ZRV2_transform_2d composite4_;  // set by save_composite outside phases 2, 5, 6
  ZRV2_transform_2d composite5_;  // set by save_composite in phases 2, 5, 6
  ZRV2_transform_2d full_record_1_;
  ZRV2_transform_2d full_current_;
};

// PARAMETRIC. With the shape flag clear (the owner defines the shape) every capture, restore and
// rebase answers true and changes nothing.
class ZRV2_parametric_position_cache : public ZRV2_transform_position_cache {
 public:
  ZRV2_parametric_position_cache(ZRV2_geometry* geometry, int shape_flag);

  bool rebase(int keep_current, int compose_record_2) override;
  bool holds_transforms() const override { return shape_flag_ != 0; }

  // Folds record 1 into a composite (phase-5 composite in phases 2, 5, 6, else phase-4) and
  // restore_composite writes it back, so that the pair keeps the composite position with record 1
  // the identity. Both do nothing with the shape flag clear; both answer true.
  bool save_composite();
  bool restore_composite();

  std::uint8_t shape_flag() const { return shape_flag_; }

 protected:
  bool acts() const override { return shape_flag_ != 0; }

 private:
  std::uint8_t shape_flag_ = 0;
};

// SCALABLE_SET and SET: the member list holds the underlying geometry of each member, in the order the
// creator gave them. A rebase fits records 1, 0 (and 2) from the members' movement; a rigid SET
// refuses a fit that scales and hands its records on to its curve members.
class ZRV2_set_position_cache : public ZRV2_transform_position_cache {
 public:
  // `members` may be null (no members); entries are read oldest first.
  ZRV2_set_position_cache(ZRV2_geometry* geometry, const ZRV2_stack<ZRV2_geometry>* members);

  bool rebase(int keep_current, int compose_record_2) override;
  bool holds_transforms() const override { return true; }

  const ZRV2_stack<ZRV2_geometry>& members() const { return members_; }

 private:
  ZRV2_stack<ZRV2_geometry> members_;
};
