#pragma once
// ZRV2_dimension_data: the constraint's side of the geometry model, owned by every value node. It
// knows the constraint kind, the outside owner's pointer, the cached value and how to read it, the
// direction of a directed distance, the alignment and half-space choices, a 32-bit word of state
// flags that the solver's passes read and flip, and (in the subclasses) the help points where the
// constraint acts on curved geometry. The record owns its value holder and direction record.
// The base answers the help-point operations neutrally; the help-point subclasses override them.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_r_node;
class ZRV2_manager_globals;
class ZRV2_cyclic_counter;
template <class T>
class ZRV2_stack;

// Direction of a directed distance: fixed vector (kind 1) or reference line (kinds 2, 3).
class ZRV2_direction_record {
 public:
  ZRV2_direction_record() = default;
  ZRV2_direction_record(int kind, const ZRV2_vector_2d& direction, ZRV2_g_node* reference)
      : kind(kind), direction(direction), reference(reference) {}
  ZRV2_direction_record(const ZRV2_direction_record&) = default;
  // Member-wise; self-assignment is a no-op.
  ZRV2_direction_record& operator=(const ZRV2_direction_record& other);

  std::int32_t kind = 0;  // ZRV_NOT_DIRECTED 0, FIXED_DIRECTION 1, PERPENDICULAR_TO_LINE 2, PARALLEL_TO_LINE 3
  ZRV2_vector_2d direction;
  ZRV2_g_node* reference = nullptr;  // geometry node of the reference line, not owned
};

class ZRV2_dimension_data : public ZRV2_dimension_base {
 public:
  // ---- flag word bits ----
  static constexpr std::uint32_t kValued = 0x1u;                  // 0: carries a value
  static constexpr std::uint32_t kMagnitude = 0x2u;               // 1: every read takes |value|
  static constexpr std::uint32_t kMayBeDirected = 0x4u;           // 2: directed distance possible
  static constexpr std::uint32_t kHelpPointsReported = 0x8u;      // 3: reported in this evaluation
  static constexpr std::uint32_t kDirectionsAgree = 0x10u;        // 4: ends' directions are to agree
  static constexpr std::uint32_t kProfileOwned = 0x20u;           // 5: owner is the profile component
  static constexpr std::uint32_t kAlignmentSpecified = 0x40u;     // 6
  static constexpr std::uint32_t kAlignmentAlign = 0x80u;         // 7: ALIGN / ANTICLOCKWISE (with bit 8)
  static constexpr std::uint32_t kAlignmentExplicit = 0x100u;     // 8
  static constexpr std::uint32_t kSideSpecified1 = 0x200u;        // 9
  static constexpr std::uint32_t kSideSpecified2 = 0x400u;        // 10
  static constexpr std::uint32_t kSideValue1 = 0x800u;            // 11
  static constexpr std::uint32_t kSideValue2 = 0x1000u;           // 12
  static constexpr std::uint32_t kPatternMark = 0x2000u;          // 13
  static constexpr std::uint32_t kDistanceSideFlipped = 0x4000u;  // 14
  static constexpr std::uint32_t kCircleSideFlipped1 = 0x8000u;   // 15
  static constexpr std::uint32_t kCircleSideFlipped2 = 0x10000u;  // 16
  static constexpr std::uint32_t kNegated = 0x20000u;             // 17: measured from the other end
  static constexpr std::uint32_t kAlignmentFlipped1 = 0x40000u;   // 18
  static constexpr std::uint32_t kAlignmentFlipped2 = 0x80000u;   // 19
  static constexpr std::uint32_t kSavedFlipped1 = 0x100000u;      // 20: copy of 18
  static constexpr std::uint32_t kSavedFlipped2 = 0x200000u;      // 21: copy of 19
  static constexpr std::uint32_t kHalfSpaceReversed = 0x400000u;  // 22
  static constexpr std::uint32_t kNeedsRegeneration = 0x800000u;  // 23
  static constexpr std::uint32_t kSignedPlacement = 0x1000000u;   // 24
  static constexpr std::uint32_t kAttributesFrozen = 0x2000000u;  // 25
  // Bits 14-21: the ones that may be toggled.
  static constexpr std::uint32_t kToggleMask = 0x3FC000u;

  // construct_for: kind, owner and holder (owned) stored, everything else zero; bit 2 for a DISTANCE
  // between two geometries that allow a directed distance; bit 23 when an end needs regeneration;
  // the cached value from the holder. The context may be null (linear resolution then 0).
  ZRV2_dimension_data(void* owner_handle, ZRV2_dimension* holder, int kind, ZRV2_manager_globals* context,
                      ZRV2_geometry* first, ZRV2_geometry* second);
  ZRV2_dimension_data(const ZRV2_dimension_data&) = delete;
  ZRV2_dimension_data& operator=(const ZRV2_dimension_data&) = delete;
  // #1 deletes the value holder and the direction record.
  ~ZRV2_dimension_data() override;

  // ---- virtual operations, in declaration order (#0 clone_kind is the base's) ----
  virtual int is_single_geometry() const;  // 2
  // Clears both half spaces (flag set, attributes not frozen) and the evaluation word; sets bits 0
  // and 1 by kind. The no-owner flag is for the help-point subclasses.
  virtual void reset_for_evaluation(int flag, int no_owner);                                         // 3
  virtual void refresh_value(int flag, ZRV2_manager_globals* context);                               // 4
  virtual int help_point_status();                                                                   // 5
  virtual void report_help_points();                                                                 // 6
  virtual void exchange_help_state_a();                                                              // 7
  virtual void exchange_help_state_b();                                                              // 8
  virtual void save_help_state();                                                                    // 9
  virtual int has_help_point_on(ZRV2_geometry* geometry);                                            // 10
  virtual ZRV2_vector_2d& help_point_position_by_end(ZRV2_vector_2d& out, int end);                  // 11
  virtual ZRV2_vector_2d& help_point_position_on(ZRV2_vector_2d& out, ZRV2_geometry* geometry);      // 12
  virtual int help_parameter_by_end(int end, double* out);                                           // 13
  virtual int help_parameter_on(ZRV2_geometry* geometry, double* out);                               // 14
  virtual void copy_help_point_by_end(int end, const ZRV2_help_point* help_point);                   // 15
  virtual void copy_help_point_on(ZRV2_geometry* geometry, const ZRV2_help_point* help_point);       // 16
  virtual void set_help_point_position_on(ZRV2_geometry* geometry, const ZRV2_vector_2d& position);  // 17
  virtual void set_help_parameter_by_end(int end, double t);                                         // 18
  virtual void set_help_parameter_on(ZRV2_geometry* geometry, double t);                             // 19
  virtual void set_help_parameter_mapped_on(ZRV2_geometry* geometry, double t);                      // 20
  virtual ZRV2_help_point* unmark_help_point_by_end(int end);                                        // 21
  virtual void unmark_help_point_on(ZRV2_geometry* geometry);                                        // 22
  virtual ZRV2_help_point* help_point_by_end(int end);                                               // 23
  virtual ZRV2_help_point* help_point_on(ZRV2_geometry* geometry);                                   // 24
  // Writes (first, second) into out[0], out[1] (when out is given) and answers the second; base: nulls.
  virtual ZRV2_help_point* end_help_points(ZRV2_help_point** out);                                            // 25
  virtual int help_point_count() const;                                                                       // 26
  virtual ZRV2_help_point* help_point_at(int index);                                                          // 27
  virtual void reset_help_points(int force, int no_owner);                                                    // 28
  virtual void refresh_curve_help_points(int flag, int current);                                              // 29
  virtual void reload_help_points();                                                                          // 30
  virtual void refresh_marked_help_points(ZRV2_geometry* geometry);                                           // 31
  virtual void set_help_point_tag(int tag);                                                                   // 32
  virtual void help_points_reset_offsets();                                                                   // 33
  virtual void jiggle_help_points(ZRV2_cyclic_counter& counter, double size);                                 // 34
  virtual void reset_current_offset_by_end(int end, int keep);                                                // 35
  virtual void reset_current_offset_on(ZRV2_geometry* geometry, int keep);                                    // 36
  virtual void reset_current_offsets(int keep);                                                               // 37
  virtual int pattern_multiplier(ZRV2_manager_globals* context);                                              // 38
  virtual int pattern_multiplier_between(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_manager_globals* context);  // 39
  virtual void pattern_2d_multipliers(ZRV2_geometry* a, ZRV2_geometry* b, int* first, int* second,
                                      ZRV2_manager_globals* context);  // 40
  virtual void reserved_41();                                          // 41
  // Every stored geometry equal to `old_geometry` becomes `new_geometry`.
  virtual void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry);  // 42
  virtual void forget_help_point_on(ZRV2_geometry* geometry);                               // 43
  // 1 when kind, value and direction agree within the resolutions.
  virtual int same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context);  // 44
  virtual int pending() const;                                                     // 45
  virtual void set_pending(int end);                                               // 46
  virtual void clear_pending(int end);                                             // 47
  virtual int set_side_specified_on(ZRV2_geometry* geometry, int on);              // 48
  virtual int set_side_value_on(ZRV2_geometry* geometry, int on);                  // 49
  virtual int side_specified_on(ZRV2_geometry* geometry);                          // 50
  virtual int side_value_on(ZRV2_geometry* geometry);                              // 51
  virtual void set_side_specified_by_end(int end, int on);                         // 52
  virtual void set_side_value_by_end(int end, int on);                             // 53
  virtual int side_specified_by_end(int end);                                      // 54
  virtual int side_value_by_end(int end);                                          // 55
  // Help-point collection for the manager's passes: push each help point whose visit marks lack the
  // mark's bit onto the stack and set the bit (form a also shifts the offsets). Base: a nothing,
  // b-g answer true.
  virtual bool collect_help_points_a(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 56
  virtual bool collect_help_points_b(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 57
  virtual bool collect_help_points_c(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 58
  virtual bool collect_help_points_d(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 59
  virtual bool collect_help_points_e(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 60
  virtual bool collect_help_points_f(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 61
  virtual bool collect_help_points_g(const ZRV2_flag& mark, ZRV2_stack<ZRV2_help_point>& stack);  // 62
  virtual int half_space();                                                                       // 63
  virtual int is_reversed();                                                                      // 64

  // The tag that set_help_point_tag last gave the help points: the first help point's (help_point_at
  // 0, else 1); 1, the tag a help point starts with, for data without help points.
  int help_point_tag();

  // ---- ownership of the value holder ----
  // Deletes the holder and nulls it.
  void release_value_holder();
  // Creates a ZRV2_dimension (this kind, value 0) when missing; magnitude kinds lose bit 1 and get
  // the non-negative flag. Answers the holder.
  ZRV2_dimension* ensure_value_holder();
  // Owned constraints only: deletes the holder, sets bit 1 for DISTANCE, refresh_value (1, context).
  void drop_value_holder(ZRV2_manager_globals* context);
  ZRV2_dimension* value_holder() const { return value_holder_; }

  // ---- value ----
  // 0 while bit 0 is clear; else the owner's value (context reading from the owner) or the cached
  // value plus the offset; |answer| with bit 1.
  double value(ZRV2_manager_globals* context) const;
  // Writes the holder's value and the cached value when a holder exists; answers the holder.
  ZRV2_dimension* set_value(double value);
  double cached_value() const { return value_; }
  int non_negative() const { return non_negative_; }
  double value_offset() const { return value_offset_; }
  void set_value_offset(double offset) { value_offset_ = offset; }

  // ---- direction ----
  // Directed kind; outputs may be null.
  int direction(ZRV2_vector_2d* out_vector, ZRV2_g_node** out_reference, ZRV2_manager_globals* context) const;
  void refresh_direction_record(ZRV2_manager_globals* context);
  void refresh_direction_sense(ZRV2_manager_globals* context);
  // Replaces the record with a copy of `record` (null frees it).
  void set_direction_record(const ZRV2_direction_record* record);
  const ZRV2_direction_record* direction_record() const { return direction_record_; }
  int direction_sense() const { return direction_sense_; }
  void set_direction_sense(int sense) { direction_sense_ = sense; }

  // ---- alignment attributes and half spaces ----
  // 0 base half space, 1 current half space seen from the other side, 2 current half space, else 0.
  int alignment_attribute(int index) const;
  // Unless frozen and when `apply` is nonzero: index 0 writes both half spaces, 2 the current one.
  // Answers bit 25.
  int set_alignment_attribute(int value, int apply, int index);
  // The current half space, or 3 - it while bit 22 is set.
  int oriented_half_space() const;
  // The code with s3 flipped while bit 22 (reversed) is set (geometry/analysis/alignment_from_positions.cpp).
  int effective_alignment_code(int code) const;
  // PARALLEL and PERPENDICULAR measure as ANGLE; COINCIDENT, TANGENT, NORMAL as DISTANCE
  // (geometry/queries/measure_targets.cpp).
  int measured_kind() const;
  // With bit 0x40: whether the tangent directions of g1 and g2 at the help points agree (the second
  // negated unless bit 0x10); degenerate directions (shorter than the length limit, or lin) agree.
  // Without bit 0x40 true (geometry/queries/measure_help_points.cpp).
  bool tangent_directions_agree(ZRV2_geometry* g1, ZRV2_geometry* g2, int flags, double length_limit);
  int base_half_space() const { return base_half_space_; }
  int current_half_space() const { return current_half_space_; }
  // ---- axis relation (pattern) ----
  // Relation of an AXIS_SYMMETRY axis to its first symmetric geometry: 0 none recorded,
  // 1 codirectional, 2 opposite, 3 perpendicular with positive cross (axis x geometry), 4 otherwise.
  int axis_relation() const { return axis_relation_; }
  void set_axis_relation(int relation) { axis_relation_ = relation; }
  // ---- pattern-value radius node ----
  // The PATTERN_VALUE r_node made for the pattern constraint that owns this data (not owned; null when
  // none). The r_node clears it when erased.
  ZRV2_r_node* pattern_value_node() const { return pattern_value_node_; }
  void set_pattern_value_node(ZRV2_r_node* node) { pattern_value_node_ = node; }
  // ---- end axis relation (pattern) ----
  // Flag bits 6-8 from an owner alignment answer (ZRV_ALIGNMENT_*); unknown answers change nothing.
  void apply_owner_alignment(int answer);
  // Asks the owner's alignment for this kind and applies it; answers the owner's answer.
  int read_owner_alignment(ZRV2_manager_globals* context);
  // The owner's half spaces of the two ends (dimension_half_space / equal_distance_half_space);
  // outputs may be null and keep their values when nobody is asked.
  void owner_half_spaces(ZRV2_geometry* first, ZRV2_geometry* second, int* side1, int* side2) const;

  // ---- sides and help points over the virtual operations ----
  // 2 side not specified, 1 specified with value clear, 0 specified with value set.
  int side_state(int end);
  int help_parameter_flag_on(ZRV2_geometry* geometry);
  int help_parameter_flag_by_end(int end);
  // 0 for single-geometry data or without a help point on the geometry; else writes its position.
  int try_help_point_position(ZRV2_geometry* geometry, ZRV2_vector_2d& out);
  // Writes the end's help-point position; answers is_single_geometry.
  int end_help_point_position(int end, ZRV2_vector_2d& out);
  // Owned constraints whose status changed report it through d_status (or the profile provider).
  void report_status(int old_status, int new_status, int code, ZRV2_manager_globals* context);

  // ---- owner, evaluation word and flags ----
  void* owner_handle() const { return owner_handle_; }
  void set_owner_handle(void* handle) { owner_handle_ = handle; }
  bool is_owned() const { return owner_handle_ != nullptr; }
  int evaluation_word() const { return evaluation_word_; }
  void set_evaluation_word(int value) { evaluation_word_ = value; }

  std::uint32_t flags() const { return flags_; }
  bool test_flag(std::uint32_t mask) const { return (flags_ & mask) != 0; }
  void set_flag(std::uint32_t mask) { flags_ |= mask; }
  void clear_flag(std::uint32_t mask) { flags_ &= ~mask; }
  void assign_flag(std::uint32_t mask, bool on) { on ? set_flag(mask) : clear_flag(mask); }
  // Only bits 14-21 toggle; other bits of the mask are ignored.
  void toggle_flag(std::uint32_t mask) { flags_ ^= (mask & kToggleMask); }
  bool is_profile_owned() const { return test_flag(kProfileOwned); }
  void set_profile_owned(bool on) { assign_flag(kProfileOwned, on); }
  // Bit 24: the measurement places help points with a signed result.
  bool signed_placement() const { return test_flag(kSignedPlacement); }
  // Copies bits 18 and 19 into 20 and 21.
  void save_alignment_flips();

  // ---- symmetric pairs and supports (support): geometry/dimensions/half_space_check.cpp ----
  // 1 when the alignment attribute `index` differs from the half space that the point-line side
  // test gives for the current positions of g1 and g2; 0 for COINCIDENT data and for pairs the side
  // test does not cover.
  int half_space_disagrees(ZRV2_geometry* g1, ZRV2_geometry* g2, int index);

 protected:
  void* owner_handle_ = nullptr;                       // application pointer or profile handle; null: kit-made
  double value_ = 0.0;                                 // cached value
  std::int32_t non_negative_ = 1;                      // 1 unless a magnitude read below -linear resolution
  std::int32_t direction_sense_ = 0;                   // 0 none, 1 aligned, 2 anti-aligned
  ZRV2_direction_record* direction_record_ = nullptr;  // &direction_storage_ while there is a record, else null
  ZRV2_direction_record direction_storage_;            // the record, kept in place: a re-set allocates nothing
  std::int32_t base_half_space_ = 0;                   // ZRV_HALF_SPACE_* or a small node-model code
  std::int32_t current_half_space_ = 0;
  std::int32_t axis_relation_ = 0;  // see axis_relation()
  std::int32_t evaluation_word_ = 0;
  double value_offset_ = 0.0;  // added to the cached value on reads
  std::uint32_t flags_ = 0;
  ZRV2_dimension* value_holder_ = nullptr;     // owned
  ZRV2_r_node* pattern_value_node_ = nullptr;  // not owned
};

// Data of PATTERNED constraints: the multiplier between the two pattern members.
class ZRV2_patterned_dimension_data : public ZRV2_dimension_data {
 public:
  // Kind forced to PATTERNED.
  ZRV2_patterned_dimension_data(void* owner_handle, ZRV2_dimension* holder, ZRV2_manager_globals* context,
                                ZRV2_geometry* first, ZRV2_geometry* second);
  void refresh_value(int flag, ZRV2_manager_globals* context) override;
  int pattern_multiplier(ZRV2_manager_globals* context) override;
  int pattern_multiplier_between(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_manager_globals* context) override;
  void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) override;

  ZRV2_geometry* first_geometry() const { return first_; }
  ZRV2_geometry* second_geometry() const { return second_; }
  int cached_multiplier() const { return multiplier_; }

 private:
  // The multiplier from the holder or the owner's pattern_multiplier callback.
  int read_multiplier(ZRV2_manager_globals* context);

  ZRV2_geometry* first_ = nullptr;
  ZRV2_geometry* second_ = nullptr;
  std::int32_t multiplier_ = 0;  // 0 until the first refresh_value with its flag set
};

// Data of two-dimensional pattern constraints (kind forced to PATT2D_EXT).
class ZRV2_patt2d_dimension_data : public ZRV2_dimension_data {
 public:
  ZRV2_patt2d_dimension_data(void* owner_handle, ZRV2_dimension* holder, ZRV2_manager_globals* context,
                             ZRV2_geometry* first, ZRV2_geometry* second);
  void refresh_value(int flag, ZRV2_manager_globals* context) override;
  void pattern_2d_multipliers(ZRV2_geometry* a, ZRV2_geometry* b, int* first, int* second,
                              ZRV2_manager_globals* context) override;
  void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) override;

  ZRV2_geometry* first_geometry() const { return first_; }
  ZRV2_geometry* second_geometry() const { return second_; }
  int cached_first_multiplier() const { return first_multiplier_; }
  int cached_second_multiplier() const { return second_multiplier_; }

 private:
  void read_multipliers(ZRV2_manager_globals* context, int* first, int* second);

  ZRV2_geometry* first_ = nullptr;
  ZRV2_geometry* second_ = nullptr;
  std::int32_t first_multiplier_ = 0;
  std::int32_t second_multiplier_ = 0;
};

// help_parameter_by_end / help_parameter_on into a local double, answered.
double zrv2_help_parameter_by_end_value(ZRV2_dimension_data* data, int end);
double zrv2_help_parameter_on_value(ZRV2_dimension_data* data, ZRV2_geometry* geometry);
// 1 <-> 2 in place; answers the previous value.
int zrv2_swap_half_space(int& half_space);
// 2 side not specified on the geometry, 1 specified with value clear, 0 with value set.
int zrv2_dimension_side_state(ZRV2_dimension_data* data, ZRV2_geometry* geometry);
// Which ends of a new constraint carry help points: bit 0 first end, bit 1 second end (0-3). The
// owner queries go to the profile provider while `profile` is set.
int zrv2_help_point_ends(void* owner_handle, ZRV2_dimension* holder, int kind, ZRV2_geometry* first,
                         ZRV2_geometry* second, int profile);
