#pragma once
// ZRV2_dof_record: the freedoms left to an under-defined geometry, as the public freedom enquiry
// hands them to the application: counts of rotational, translational and size freedoms, a point
// (rotation centre or translation direction, by kind), a second direction, and two freedom kinds
// (ZRV_DOF_* codes 0-7). A plain value owned by the caller.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_dof_record {
 public:
  // Freedom kinds, in the numbering of the ZRV_DOF_* family.
  static constexpr int kind_no_info = 0;
  static constexpr int kind_rot_centre = 1;
  static constexpr int kind_trans_direction = 2;
  static constexpr int kind_trans_inst_direction = 3;
  static constexpr int kind_trans_around = 4;
  static constexpr int kind_trans_free_direction = 5;
  static constexpr int kind_rot_free_centre = 6;
  static constexpr int kind_free_position = 7;

  // "ZRV_DOF_NO_INFO" ... "ZRV_DOF_FREE_POSITION"; null for a code without a name.
  static const char* kind_name(int kind);

  // Zeroes every field, then sets the counts by geometry kind code (POINT 0 and
  // FIXED_RADIUS_CIRCLE 10: 0/2/0/0; LINE 1: 1/1/0/0; CIRCLE 2: 0/2/1/0; ELLIPSE 3: 1/2/1/1;
  // SPLINE 5, CONIC 6, SET 9: 1/2/0/0; every other kind all 0).
  ZRV2_dof_record& init_for_kind(int geometry_kind);
  // The same for a geometry, by its kind code.
  template <class Geometry>
  ZRV2_dof_record& init_for_geometry(const Geometry& geometry) {
    return init_for_kind(static_cast<int>(geometry.kind()));
  }
  // Copies point and direction, then sets both counts and both kinds by the outcome 0-15; sizes
  // are untouched. Any other outcome only copies the point and the direction.
  ZRV2_dof_record& set_from_outcome(int outcome, const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction);
  ZRV2_dof_record& set_form(int form, const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction) {
    return set_from_outcome(form, point, direction);
  }

  // Rotations 1, kind ROT_CENTRE, point := centre (translations untouched).
  void set_rotation_centre(const ZRV2_vector_2d& centre);
  // Rotations 1, translations 0, both kinds NO_INFO.
  void set_free_rotation();
  void set_rotation_only() { set_free_rotation(); }
  // Translations 1, kind TRANS_DIRECTION, point := direction.
  void set_translation_direction(const ZRV2_vector_2d& direction);
  // Translations 1, kind TRANS_INST_DIRECTION, point := direction.
  void set_instant_translation_direction(const ZRV2_vector_2d& direction);
  void set_instantaneous_direction(const ZRV2_vector_2d& direction) { set_instant_translation_direction(direction); }
  // Translations 1, kind TRANS_AROUND, point := the point.
  void set_translation_around(const ZRV2_vector_2d& point);
  void set_sizes(int n) { sizes = n; }
  void set_second_size(int n) { second_size = n; }
  void clear_rotation() { rotations = 0; }
  void clear_rotations() { clear_rotation(); }
  void clear_translation() { translations = 0; }
  void clear_translations() { clear_translation(); }
  // Rotations, translations, sizes and second size := 0.
  void clear_counts();
  // Sizes and second size := 0.
  void clear_sizes();
  bool has_no_rotation() const { return rotations == 0; }
  bool has_no_translation() const { return translations == 0; }
  bool is_rotation_centre() const { return kind == kind_rot_centre; }
  // Copies the point out.
  ZRV2_vector_2d& point_out(ZRV2_vector_2d& out) const {
    out = point;
    return out;
  }

  // Copies the fields to the caller's outputs; the optional second kind and direction only when
  // given. Null required outputs are skipped.
  void write_out(int* rotations_out, int* translations_out, int* sizes_out, int* second_size_out, int* kind_out,
                 int* second_kind_out, double* point_xy, double* direction_xy) const;
  void copy_out(int* rotations_out, int* translations_out, int* sizes_out, int* second_size_out, int* kind_out,
                int* second_kind_out, double* point_xy, double* direction_xy) const {
    write_out(rotations_out, translations_out, sizes_out, second_size_out, kind_out, second_kind_out, point_xy,
              direction_xy);
  }

  std::int32_t rotations = 0;     // rotational freedoms left (0 or 1)
  std::int32_t translations = 0;  // translational freedoms left (0, 1 or 2)
  std::int32_t sizes = 0;         // size freedoms (radius, major radius) left
  std::int32_t second_size = 0;   // 1 when a second size (minor radius) is free
  ZRV2_vector_2d point;           // rotation centre, or translation direction, by kind
  ZRV2_vector_2d direction;       // a second direction
  std::int32_t kind = 0;          // freedom kind
  std::int32_t second_kind = 0;   // second freedom kind
};
