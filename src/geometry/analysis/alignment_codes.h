#pragma once
// Alignment codes: the small integer by which a constraint says on which side of its geometries it
// acts, decoded into three signs (s1 for the first geometry's help point measured from its reference
// point, s2 likewise for the second, s3 for the vector from the second reference point to the first).
//
// Two forms. Implicit (bit 0x40 clear): the values 1-8 name a sign triple (table in the source); any
// other value decodes as (0, 0, +1). Explicit (bit 0x40 set): bits 0-2 are s1-s3 (set = +1, clear = -1),
// bits 3-5 (8, 16, 32) mark s1-s3 undetermined (the length that decided the sign was below the linear
// resolution). The implicit codes 1-6 coincide with the circle relations of zrv2_circle_relation.
//
// The ZRV2_geometry and ZRV2_dimension_data members of this family are declared with their classes.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_d_node;

// Bit of the explicit form, and the undetermined bits 8 << i.
inline constexpr int kAlignmentExplicit = 0x40;
inline constexpr int kAlignmentUndeterminedMask = 0x38;
inline constexpr int kAlignmentUndetermined1 = 0x8;   // s1 undetermined
inline constexpr int kAlignmentUndetermined2 = 0x10;  // s2 undetermined
inline constexpr int kAlignmentUndetermined3 = 0x20;  // s3 undetermined

// Writes s1, s2, s3 of the code (explicit by bits 0-2, implicit by the table); undetermined bits are
// ignored.
void zrv2_decode_alignment_signs(int code, int& s1, int& s2, int& s3);
// Explicit: 0x40 + (s1 > 0) + 2 (s2 > 0) + 4 (s3 > 0); else the implicit code of the triple.
int zrv2_encode_alignment_signs(int explicit_flag, int s1, int s2, int s3);
// 1 when bit 0x40 is clear.
int zrv2_signs_implicit(int code);
// 1 when the code is explicit and sign i (0-2) is marked undetermined; 0 for any other i.
int zrv2_sign_undetermined(int code, int i);
// The code with all signs (index 0) or sign index (1-3) negated, re-encoded in the form of the input;
// the undetermined bits of an explicit code are carried over. Any other index answers the code.
int zrv2_flip_alignment_sign(int code, int index);

// Relation of two circles with centre distance d and tolerance tau, in this order: 1 apart
// (d > r1 + r2 - tau), 2 crossing with each centre outside the other circle, 3 / 4 crossing with a
// centre inside (3 when r1 > r2), 5 / 6 one inside the other (5 when r1 > r2).
int zrv2_circle_relation(const ZRV2_vector_2d& c1, const ZRV2_vector_2d& c2, double r1, double r2, double tolerance);

// The reference direction of two help points q1, q2 on geometries with reference points p1, p2:
// unit(q1 - q2); when both pairs coincide within lin unit(q1 - p1); else when q1, q2 lie within the
// size tolerance unit(p1 - p2), or unit(q1 - p1) when p1, p2 do too.
ZRV2_vector_2d& zrv2_alignment_direction(ZRV2_vector_2d& out, const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2,
                                         const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, double linear_tolerance,
                                         double size_tolerance);
// The explicit code of four points along t: s1 from (q1 - p1).t > -lin, s2 from (q2 - p2).t > -lin,
// s3 from (p1 - p2).t > +lin; each undetermined when its vector is shorter than lin.
int zrv2_explicit_alignment_code(const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2, const ZRV2_vector_2d& p1,
                                 const ZRV2_vector_2d& p2, const ZRV2_vector_2d& t, double linear_tolerance);
// 0 when the masked explicit code of the points agrees with the code's signs, 1 when it agrees with
// the direction reversed, 2 when neither.
int zrv2_match_alignment_code(const ZRV2_vector_2d& q1, const ZRV2_vector_2d& q2, const ZRV2_vector_2d& p1,
                              const ZRV2_vector_2d& p2, int code, int mask, double linear_tolerance,
                              double size_tolerance);

// Side of a tangency: 4 both circles, 0 neither; with one circle 1 when its sign says the far side
// (first circle s1 = +1, second circle s2 = -1), else 3 when s3 = -1 and 2 otherwise. Null counts as
// not a circle.
int zrv2_tangency_side(int code, ZRV2_geometry* first, ZRV2_geometry* second);

// Per-end half spaces of a constraint with half space h and alignment code between geometries of the
// two kinds. 1 when the kind pair is handled (outputs start at 0 and take the table's values); 0 with
// the outputs untouched for unhandled kinds, point-point, and when both outputs are null.
int zrv2_end_half_spaces(int half_space, int code, int kind1, int kind2, int* first_end, int* second_end);

// Copies the base half space (attribute 0, which sets both fields) and then the current half space
// (attribute 2) from source to target through the target's attribute setter. Null data: nothing.
void zrv2_copy_alignment_attributes(ZRV2_dimension_data* source, ZRV2_dimension_data* target, int permission);

// Captures a dimension's half spaces and alignment flag bits 0x40000, 0x80000, 0x20000 and 0x10, and
// writes them back on restore and when the scope ends. Without dimension data it does nothing.
// Made for a constraint, it also keeps the constraint's current alignment (sense 2) and stored sense
// (sense 0) and writes them back first on restore, with the solve state's flag as the permission.
class ZRV2_alignment_saver {
 public:
  ZRV2_alignment_saver(ZRV2_dimension_data* data, int permission);
  // Defined with the constraint alignment refresh (numeric/subdiagram_alignment.cpp).
  explicit ZRV2_alignment_saver(ZRV2_d_node* node);
  ~ZRV2_alignment_saver() { restore(); }
  ZRV2_alignment_saver(const ZRV2_alignment_saver&) = delete;
  ZRV2_alignment_saver& operator=(const ZRV2_alignment_saver&) = delete;

  // Base half space (attribute 0) then current (attribute 2) through the attribute setter with the
  // permission (no change while frozen or with permission 0); the four flag bits set directly.
  void restore();

 private:
  ZRV2_dimension_data* data_;  // not owned; may be null
  std::int32_t current_half_space_ = 0;
  std::int32_t base_half_space_ = 0;
  std::int32_t end1_flipped_ = 0;      // flag 0x40000
  std::int32_t end2_flipped_ = 0;      // flag 0x80000
  std::int32_t negated_ = 0;           // flag 0x20000
  std::int32_t directions_agree_ = 0;  // flag 0x10
  std::int32_t permission_ = 0;
  ZRV2_d_node* node_ = nullptr;          // not owned; null for a saver of bare dimension data
  std::int32_t saved_alignment_ = 0;     // sense 2
  std::int32_t saved_stored_sense_ = 0;  // sense 0
};

// Writes a saved stored sense (sense 0) and current alignment (sense 2) back into the constraint
// with the solve state's flag. Null: nothing.
void zrv2_restore_alignment_senses(ZRV2_d_node* node, int stored_sense, int alignment);

// The dimension's sense for the two geometries under an alignment code; 0 when it has none.
int zrv2_dimension_sense(ZRV2_dimension_data* data, ZRV2_geometry* first, ZRV2_geometry* second, int alignment);
// The geometry pair check under which toggling the circle ends of a constraint between two
// geometries neither of which is a circle swaps its half space: 1 when the half space picks a side of
// the pair (a line with any non-circle, a point with an ellipse or free curve), else 0 (also for a
// null geometry, a circle or a kind without sides).
int zrv2_geometry_pair_check(ZRV2_geometry* first, ZRV2_geometry* second);
