#pragma once
// The geometry object of a geometry node: kind, owner (application, profile component or nobody),
// the solver's own copy of the position data (in the subclasses) and four transform records that
// carry the motion found while solving. The solver never edits the own data during a solve: edits go
// into the record of the current solve phase and the own data change only on load, commit or bake.
// The geometry node owns the object; the object owns its records, the lazily created record 3 and
// the move and saved transforms.
//
// ZRV2_geometry carries the one wide interface of 179 virtual operations through which every
// subsystem reaches geometry; the base answers are neutral values, each class overrides what its
// kind needs. Position, direction and size queries take a transformed flag: with it set in a phase
// other than 0 the current transform is applied (points fully, directions by the rotation and
// normalised, sizes by adding the radius changes).

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_manager_globals;
class ZRV2_solve_state;
class ZRV2_geometry;
class ZRV2_geometry_position_cache;
class ZRV2_help_point;
class ZRV2_intersection_list;
class ZRV2_dimension_data;
class ZRV2_end_extension;
class ZRV2_bound_status;
class ZRV2_SI_bound_handler;
class ZRV2_resolve_record;
class ZRV2_spline;
class ZRV2_patt2d;
class ZRV2_circular_pattern;
class ZRV2_resolve_record;

// Link to the solve state of the dimension system (its phase code picks the transform record).
struct G2_GLOBALS_ACCESSOR {
  ZRV2_solve_state* solve_state = nullptr;
};

// Link to the context record of the dimension system.
struct MANAGER_GLOBALS_ACCESSOR {
  ZRV2_manager_globals* context = nullptr;
};

// A geometry as placed by one transform record: shape code 1 line-like, 2 point-like, 0 other.
struct ZRV2_position_record {
  ZRV2_vector_2d point;
  ZRV2_vector_2d direction;
  std::int32_t shape_code = 0;
};

// Owner bits of ZRV2_geometry_freedom.
inline constexpr std::uint32_t kOwnerApplication = 1u;   // bit 0
inline constexpr std::uint32_t kOwnerProfile = 2u;       // bit 1
inline constexpr std::uint32_t kOwnerRegeneration = 4u;  // bit 2: regeneration flag of profile curves

// Reference kinds answered by ZRV2_geometry_base::reference_kind: the shape class relation tests,
// distances and placements dispatch on; sets and other kinds answer their own kind code.
enum zrv2_reference_kind : int {
  kReferencePointLike = 0,       // points, circles, fixed-radius circles, circular patterns
  kReferenceLineLike = 1,        // lines
  kReferenceFrameLike = 3,       // ellipses and every curve kind
  kReferenceLinearPattern = 14,  // linear patterns
  kReferencePatt2d = 21,         // PATT2D sets
};
// Reference kinds are below the count of kind codes; an ordered pair of them is one switch key.
inline constexpr int kReferenceKindCount = 23;
// Key of an ordered pair of reference kinds: first * 23 + second.
constexpr int reference_pair_key(int first, int second) { return first * kReferenceKindCount + second; }
// The point-, line- and frame-like kinds fit in two bits: a compact key of an ordered pair of them,
// first * 4 + second.
constexpr int plain_reference_pair_key(int first, int second) { return first * 4 + second; }
// Key of an ordered triple of reference kinds: first * 529 + second * 23 + third.
constexpr int reference_triple_key(int first, int second, int third) {
  return first * kReferenceKindCount * kReferenceKindCount + second * kReferenceKindCount + third;
}

// Root of every geometry: links, kind and sequence number. A bare base stands for kinds without a
// class of their own (10, 12-21 when the node factory makes them); it is internal and unowned.
class ZRV2_geometry_base : public G2_GLOBALS_ACCESSOR, public MANAGER_GLOBALS_ACCESSOR {
 public:
  ZRV2_geometry_base() = default;
  ZRV2_geometry_base(ZRV2_solve_state* state, ZRV2_manager_globals* context, int kind);
  // #0 destroy: the deleting destructor.
  virtual ~ZRV2_geometry_base() = default;

  // #1 0 for kinds 2 and 10; 3 for kinds 4-6, 16, 17; otherwise the kind itself.
  virtual int reference_kind() const;
  // #2 the kind field; a copy of a curve answers the kind of the original at the end of its chain.
  // Inline and non-virtual: node code asks it of nearly every node it visits, and only copies walk.
  int kind() const { return kind_from_root_ ? root_kind() : kind_; }
  // The order of two geometries by kind: 1 when this kind code is the lower (it ranks first), -1 when
  // the higher, 0 for equal kinds or a null other.
  int compare_kind(const ZRV2_geometry_base* other) const;
  // #3-7 owner queries; the bare base is internal and has no handles.
  virtual bool is_internal() const { return true; }
  virtual bool has_application_owner() const { return false; }
  virtual bool has_profile_owner() const { return false; }
  virtual void* application_handle() const { return nullptr; }
  virtual void* profile_handle() const { return nullptr; }
  // #8 whether the size is unchanged between records 0 and 2 (base: false).
  virtual bool keeps_size() { return false; }
  // #9 fills the record for transform record n (base: nothing).
  virtual void position_record(ZRV2_position_record& out, int n);

  void construct_with(ZRV2_solve_state* state, ZRV2_manager_globals* context, int kind);
  int kind_field() const { return kind_; }
  void set_kind(int kind) { kind_ = kind; }
  std::int32_t sequence_number() const { return sequence_number_; }
  void set_sequence_number(std::int32_t value) { sequence_number_ = value; }
  // True when the object is a full geometry (ZRV2_geometry or a class below it), so that a static
  // cast gives what a dynamic cast would: node code asks this of nearly every node it visits.
  bool is_full_geometry() const { return full_geometry_; }

 protected:
  // The kind of a geometry whose kind is read from the root of a chain (kind_from_root_ set).
  virtual int root_kind() const { return kind_; }

  std::int32_t kind_ = 19;  // NOT_GEOMETRY for an empty object
  std::int32_t sequence_number_ = 0;
  bool full_geometry_ = false;   // set by every ZRV2_geometry constructor, never copied
  bool kind_from_root_ = false;  // set by the copy-curve constructors, never copied: kind() asks root_kind()
};

// Adds the owner model: handles of the application and of the profile component and the owner bits.
// At most one of owner bits 0 and 1 is set; both clear means solver-internal.
class ZRV2_geometry_freedom : public ZRV2_geometry_base {
 public:
  // Null links, kind 19.
  ZRV2_geometry_freedom() = default;
  // Owner bits = 1 when internal_flag is 0, else 0; profile handle null.
  ZRV2_geometry_freedom(int kind, void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                        int internal_flag);

  bool is_internal() const override { return (owner_bits_ & (kOwnerApplication | kOwnerProfile)) == 0; }
  bool has_application_owner() const override { return (owner_bits_ & kOwnerApplication) != 0; }
  bool has_profile_owner() const override { return (owner_bits_ & kOwnerProfile) != 0; }
  void* application_handle() const override { return application_handle_; }
  void* profile_handle() const override { return profile_handle_; }

  std::uint32_t owner_bits() const { return owner_bits_; }

 protected:
  void* application_handle_ = nullptr;
  void* profile_handle_ = nullptr;
  std::uint32_t owner_bits_ = 0;
};

class ZRV2_geometry : public ZRV2_geometry_freedom {
 public:
  // construct_empty: null links, kind 19, identity records, pointers and both flag words 0.
  ZRV2_geometry();
  // construct_with: kind first; as construct_typed.
  ZRV2_geometry(int kind, void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                int internal_flag);
  // construct_copy: the base data of the other (copy_base_data).
  ZRV2_geometry(const ZRV2_geometry& other);
  // construct_copy_for: as the copy, attached to the given solve state.
  ZRV2_geometry(const ZRV2_geometry& other, ZRV2_solve_state* state);
  ZRV2_geometry& operator=(const ZRV2_geometry&) = delete;
  ~ZRV2_geometry() override;

  // Named constructors.
  static std::unique_ptr<ZRV2_geometry> construct_typed(void* application_handle, int kind, ZRV2_solve_state* state,
                                                        ZRV2_manager_globals* context, int internal_flag);
  static std::unique_ptr<ZRV2_geometry> construct_internal(int kind, ZRV2_solve_state* state,
                                                           ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_geometry> construct_empty();
  static std::unique_ptr<ZRV2_geometry> construct_copy(const ZRV2_geometry& other);
  static std::unique_ptr<ZRV2_geometry> construct_copy_for(const ZRV2_geometry& other, ZRV2_solve_state* state);

  // Copies links, handles (as the source answers them), kind, owner bits, both flag words and
  // records 0-3 of the source's base curve; lazily made pointers of this object become null.
  void copy_base_data(const ZRV2_geometry& source);

  // ---- Owner changes ----
  void make_profile_owned();
  void set_application_owned(int on);
  void set_profile_owned(int on);
  void set_regeneration_flag(int on);
  void copy_owner_bits(const ZRV2_geometry& other);
  void set_application_handle(void* handle) { application_handle_ = handle; }
  void set_profile_handle(void* handle) { profile_handle_ = handle; }

  // ---- Flag word ----
  bool test_flag(int bit) const;
  void set_flag(int bit, int on);
  bool inversion_answer_cached() const { return (flags_ & 2u) != 0; }
  bool cached_inversion_answer() const { return (flags_ & 4u) != 0; }
  void cache_inversion_answer(bool answer);
  void forget_inversion_answer() { flags_ &= ~6u; }
  std::uint32_t flag_word() const { return flags_; }
  std::uint32_t second_flag_word() const { return flags2_; }
  void set_second_flag_word(std::uint32_t word) { flags2_ = word; }
  bool reset_flag() const { return (flags_ & 1u) != 0; }

  // ---- Circle inversion marks (second flag word bits 0 saved, 1 committed, 2 current) ----
  bool is_inverted() const;
  bool committed_inversion() const;
  void set_inverted(int flag);
  void set_committed_inversion(int flag);
  void set_saved_inversion(int flag);
  void toggle_inverted();
  void restore_committed_inversion();
  void commit_inversion();
  void exchange_committed_inversion();
  void exchange_saved_inversion();
  void clear_inversion_marks();

  // ---- Transform records and solve phases ----
  static int phase_record_index(int phase);    // 0-3
  static bool phase_is_composite(int phase);   // 4, 5, 8
  static bool phase_uses_record_2(int phase);  // 2, 5, 6
  static bool phase_uses_record_3(int phase);  // 7, 8, 9
  static bool phase_is_4(int phase);
  int phase() const;  // the solve state's phase code (0 without a solve state)

  ZRV2_transform_2d& current_transform(ZRV2_transform_2d& out) const;
  ZRV2_transform_2d& current_transform_record(ZRV2_transform_2d& out) const;
  ZRV2_transform_2d& get_transform_record(int n, ZRV2_transform_2d& out);
  void set_transform_record(const ZRV2_transform_2d& transform, int n);
  ZRV2_transform_2d& transform_record_3();
  ZRV2_transform_2d& get_record_1(ZRV2_transform_2d& out) const;
  ZRV2_transform_2d& kind_identity(ZRV2_transform_2d& out);
  ZRV2_transform_2d& fitted_phase_transform(ZRV2_transform_2d& out) const;
  ZRV2_vector_2d& transform_point(ZRV2_vector_2d& point) const;
  ZRV2_vector_2d& rotate_direction(ZRV2_vector_2d& v) const;
  double& add_radius_change_to(double& value) const;
  double& add_radius2_change_to(double& value) const;

  void set_move_transform(const ZRV2_transform_2d& transform);
  void apply_adjusted_transform(const ZRV2_transform_2d& t, int move);
  void set_adjusted_current_transform(const ZRV2_transform_2d& t, int move);
  void set_current_transform(const ZRV2_transform_2d& t, int move);
  void set_current_transform_record(const ZRV2_transform_2d& t);
  void store_transform(const ZRV2_transform_2d& t, int flag);

  void translate(const ZRV2_vector_2d& v, int move);
  void rotate_about(const ZRV2_vector_2d& p, double sine, double cosine, int move);
  void rotate_by_angle(double angle, int move);
  void scale_about(const ZRV2_vector_2d& p, double k, int move);
  void scale_about_origin(double k, int move);
  void scale_about_in_direction(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d, double k, int move);
  void change_radius(double dr, int move);
  void change_minor_radius(double dr, int move);

  void reset_current_transform(int keep);
  void reset_phase_record();
  void reset_transforms();
  void reset_all_transforms();
  void free_move_transforms();
  void restore_transforms();
  void copy_transforms_from_underlying();
  void invert_phase_record();
  void swap_base_records();
  bool all_records_identity() const;
  void transform_relative_to(ZRV2_geometry* reference, ZRV2_transform_2d& out);

  // Record access for tests and the output step.
  // Record n (0-3; record 3 reads as the identity until created; other n read record 0).
  const ZRV2_transform_2d& record(int n) const;
  const ZRV2_transform_2d* move_transform() const { return move_.get(); }
  const ZRV2_transform_2d* saved_transform() const { return saved_.get(); }
  ZRV2_geometry_position_cache* position_cache() const { return position_cache_; }
  void set_position_cache(ZRV2_geometry_position_cache* cache) { position_cache_ = cache; }

  // Reports the solved change to the owner (geometry output; defined with the output step).
  bool output_result(int group_value, int owner_flag);

  // ---- Relation tests (relations.cpp). Positions and directions are read transformed. ----
  // Kind classes on a kind code.
  static bool has_direction_or_curve_kind(int kind);  // 1, 3-6, 16, 17
  static bool is_free_form_curve_kind(int kind);      // 4, 5, 16, 17
  // Sort order for the geometry node: 1 when this geometry comes first, -1 when the other does,
  // 0 when neither does (same rank, same position within tolerance, same sequence number).
  int compare_order(ZRV2_geometry* other);
  bool reference_points_coincide(ZRV2_geometry* g, double l);
  bool is_parallel_to(ZRV2_geometry* g, double w);
  bool is_perpendicular_to(ZRV2_geometry* g, double w);
  bool line_contains_point(const ZRV2_vector_2d& p);
  bool equal_radii(ZRV2_geometry* g, double l);
  bool equal_major_radius(ZRV2_geometry* g, double l);
  bool equal_minor_radius(ZRV2_geometry* g, double l);
  bool is_identical_to(ZRV2_geometry* g, double l, double w);
  bool splines_coincide(ZRV2_geometry* g, double l, double w);
  bool is_coincident_with(ZRV2_geometry* g, double* distance, double l, double w);
  bool matches_by_reference_kind(ZRV2_geometry* g);
  bool equidistant_from(ZRV2_geometry* g, ZRV2_geometry* t, double l);
  bool equal_pair_distances(ZRV2_geometry* g, ZRV2_geometry* g2, ZRV2_geometry* g3, double l, double w);
  bool same_side_collinear(ZRV2_geometry* g1, ZRV2_geometry* g2);
  bool parallel_line_distance(ZRV2_geometry* g, double& distance);
  bool is_symmetric_to(ZRV2_geometry* g, ZRV2_geometry* axis, double l, double w);
  bool is_symmetric_position(ZRV2_geometry* g, ZRV2_geometry* axis, double l);
  bool is_symmetric_direction(ZRV2_geometry* g, ZRV2_geometry* axis, double w);
  bool is_pattern_member_image(ZRV2_geometry* g, ZRV2_geometry* pattern, int n, double l, double w);
  // Writes |p|, |q|, |p - q| and, when both are non-zero, cross and dot of their unit vectors.
  bool reference_triangle(ZRV2_geometry* g1, ZRV2_geometry* g2, double& length_p, double& length_q, double& length_pq,
                          double& cross, double& dot);

  // ---- Distances and help-point placement (distances*.cpp) ----
  bool intersect_reference_lines(ZRV2_geometry* g, ZRV2_vector_2d* out);
  bool bisector_of_reference_lines(ZRV2_geometry* g, int type, ZRV2_vector_2d& point, ZRV2_vector_2d* direction);
  bool circle_not_crossing(ZRV2_geometry* g, const ZRV2_help_point* this_help, const ZRV2_help_point* g_help);
  static ZRV2_vector_2d& tangent_direction_towards(ZRV2_vector_2d& out, ZRV2_geometry* geometry,
                                                   const ZRV2_vector_2d& q);
  // Help-point families: g the other geometry; guide_this / guide_g give the current positions that
  // pick among candidates; set_this / set_g receive the placement. 1 when placed, 0 otherwise.
  int locate_intersection_help_points(ZRV2_geometry* g, const ZRV2_help_point* guide_this,
                                      const ZRV2_help_point* guide_g, ZRV2_help_point* set_this, ZRV2_help_point* set_g,
                                      ZRV2_intersection_list* all = nullptr);
  int locate_closest_help_points(ZRV2_geometry* g, const ZRV2_help_point* guide_this, const ZRV2_help_point* guide_g,
                                 ZRV2_help_point* set_this, ZRV2_help_point* set_g);
  // The distance and tangency families take an optional bound status: a curve whose search ends on
  // a limit or discontinuity records it there; pairs without a curve leave it untouched.
  int locate_distance_help_points(ZRV2_geometry* g, const ZRV2_help_point* guide_this, const ZRV2_help_point* guide_g,
                                  ZRV2_help_point* set_this, ZRV2_help_point* set_g,
                                  ZRV2_bound_status* status = nullptr);
  int locate_tangent_help_points(ZRV2_geometry* g, const ZRV2_help_point* guide_this, const ZRV2_help_point* guide_g,
                                 ZRV2_help_point* set_this, ZRV2_help_point* set_g,
                                 ZRV2_bound_status* status = nullptr);
  // Intersections of this circle with a line or another circle, also used by the curves.
  int intersect_circle_line(ZRV2_geometry* line, const ZRV2_help_point* guide_this, ZRV2_help_point* set_this,
                            ZRV2_help_point* set_line, ZRV2_intersection_list* all);
  int intersect_circle_circle(ZRV2_geometry* circle, const ZRV2_help_point* guide_this, ZRV2_help_point* set_this,
                              ZRV2_help_point* set_circle, ZRV2_intersection_list* all);

  // The help-point implementation suited to the kind (help vector or help parameter), or null.
  ZRV2_help_point* create_help_point_impl(int parameter_flag_request);

  // ---- Placing help points for a dimension (help_point_placement*.cpp) ----
  // Puts help_point where the data's help point on the geometry stands: a curve takes the stored
  // parameter; any other kind the stored position, moved by the current transform (unless the help
  // caches were re-based) and dropped onto the geometry. Without a data help point: the reference
  // point, answering 0; else 1.
  static int update_help_point(ZRV2_geometry* geometry, ZRV2_dimension_data* data, ZRV2_help_point* help_point);
  // Judges help points h1 (on this) and h2 (on other) against the alignment flags after the
  // reflections of variant 0-7: 3 match, 2 match reversed, 1 no match or the variant does not apply.
  // Variants 5-7 keep their reflections.
  // The same for one end of the dimension (end 1 the first, 0 the second): single-geometry data
  // take that end's parameter; a circle end whose side is marked set (bit 18 end 1, bit 19 end 0)
  // with its side bit clear (bit 20 end 1, bit 21 end 0) is reflected through the centre before
  // the foot is taken. Answers 1 when the dimension had a help point there.
  static int place_end_help_point(ZRV2_geometry* geometry, ZRV2_dimension_data* data, int end,
                                  ZRV2_help_point* help_point);
  int try_help_point_variant(ZRV2_geometry* other, int flags, ZRV2_help_point* h1, ZRV2_help_point* h2, int variant);
  // For a value below the linear resolution between a POINT (this) and a curve with finite limits:
  // when the point lies on the curve's point at its lower (first) or upper limit, the curve's help
  // point takes that parameter and the point's help point its position; answers 1, else 0.
  int place_point_at_curve_end(ZRV2_geometry* other, double value, ZRV2_help_point* this_help,
                               ZRV2_help_point* other_help);
  // Places h1 (on this) and h2 (on other) for the dimension: 0 failed, 1 placed without agreement
  // with the alignment flags, 2 placed on the opposite side, 3 placed consistently.
  int place_dimension_help_points_code(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags, ZRV2_help_point* h1,
                                       ZRV2_help_point* h2);
  bool place_dimension_help_points(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags, ZRV2_help_point* h1,
                                   ZRV2_help_point* h2);
  // Places help_point (on this) against a temporary help point on other; this first when exchange is
  // set, other first when clear. True when placed.
  bool place_help_points_exchanged(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                   ZRV2_help_point* help_point, int exchange);
  // The placement, followed for circles by the reflection variants until one agrees (3), one agrees
  // reversed (2), or none (1). 0 when the placement failed.
  int place_help_points_retrying(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags, ZRV2_help_point* h1,
                                 ZRV2_help_point* h2);
  // This curve's help point at parameter t; other's help point at the tangency with the curve's
  // tangent line there. 3 when placed, else 0.
  int place_help_points_from_parameter(ZRV2_geometry* other, ZRV2_help_point* this_help, ZRV2_help_point* other_help,
                                       double t, ZRV2_dimension_data* data);
  // Places temporary help points and, when placed, copies them into h1, h2: +1 for codes 1 and 3,
  // -1 for 2, 0 when the placement failed.
  static int place_help_points_signed(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int flags,
                                      ZRV2_help_point* h1, ZRV2_help_point* h2);
  // For a pair with a circle: placed with both geometries taken back by their current transforms,
  // then carried forward and placed again. 3, 1 or 0.
  int place_help_points_in_previous_frame(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                          ZRV2_help_point* h1, ZRV2_help_point* h2);
  // Help points whose signed distance meets the value within the linear resolution, written into
  // o1, o2: the sign (+1 / -1), or 0 when none is found.
  static int match_dimension_value(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int flags,
                                   double value, ZRV2_help_point* o1, ZRV2_help_point* o2);
  // Re-places the dimension's own help points on g1 and g2 (only those it has). A failed placement
  // leaves them as they are.
  static void update_dimension_help_points(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int flags,
                                           int trust, double value);
  // Whether the dimension's help points touch as the flags' signs say (tangency located at them).
  static bool dimension_help_points_touch(ZRV2_geometry* g1, ZRV2_geometry* g2, int flags, ZRV2_dimension_data* data);
  // Whether the dimension holds between this and other (exchanged when end is 0); |values| with the
  // unsigned flag. A failed measurement never holds.
  bool dimension_satisfied(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags, int end, int unsigned_flag);
  // A circle with a line or curve that does not cross it and whose half space has changed.
  bool curve_circle_side_flip(ZRV2_geometry* other, ZRV2_dimension_data* data);

  // The reference point in the current and in the comparison phase of the free-quantity test: a point's
  // position, a circle's or ellipse's centre, a line's intersection with the reference line (a line, not
  // parallel). False for other kinds or without an intersection. Defined with the free-quantity test.
  bool reference_point_in_both_phases(ZRV2_geometry* reference_line, ZRV2_vector_2d& current, ZRV2_vector_2d& other);

  // ---- Candidate help points of geometry pairs (defined with the pair analysis) ----
  // Each fills first[i] (on this geometry) and second[i] (on other) for at most count pairs, creating
  // the help points (the caller owns them), and answers the number of pairs written.
  int compute_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                              int normal_flag);
  int compute_directed_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first, ZRV2_help_point** second,
                                       const ZRV2_vector_2d& w, int count);
  int compute_intersection_help_parameters(ZRV2_geometry* other, ZRV2_help_point** first, ZRV2_help_point** second,
                                           int count);
  int help_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  int help_point_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  int help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                       int normal_flag);
  int help_line_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                        int normal_flag);
  int help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                         int normal_flag);
  int help_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                          int normal_flag);
  int help_scan_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                      int normal_flag);
  int directed_point_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                           const ZRV2_vector_2d& w, int count);
  int directed_circle_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                            const ZRV2_vector_2d& w, int count);
  int directed_ellipse_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                             const ZRV2_vector_2d& w, int count);
  int directed_curve_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                           const ZRV2_vector_2d& w, int count);
  int intersect_help_scan_curve(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  // ---- Curve scans (geometry/analysis/curve_scans.cpp): this is the fixed geometry ----
  int help_scan_bounded(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                        int normal_flag);
  int intersect_scan_bounded(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  int intersect_scan_periodic(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  // The parameter advance from t of this curve by turning angle, between the smallest and largest step.
  double turning_step(double t, double smallest, double largest);
  int directed_point_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                            const ZRV2_vector_2d& w, int count);
  int directed_point_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                             const ZRV2_vector_2d& w, int count);
  int directed_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second,
                             const ZRV2_vector_2d& w, int count);
  int directed_circle_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                              const ZRV2_vector_2d& w, int count);
  int directed_ellipse_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second,
                               const ZRV2_vector_2d& w, int count);
  int intersect_help_line_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  int intersect_help_circle_circle(ZRV2_geometry* circle, ZRV2_help_point** first, ZRV2_help_point** second, int count);
  int intersect_help_line_ellipse(ZRV2_geometry* ellipse, ZRV2_help_point** first, ZRV2_help_point** second, int count);

  // ---- The interface: #8-178 (#0-7 come from the bases) ----
  bool keeps_size() override;                                          // 8
  void position_record(ZRV2_position_record& out, int n) override;     // 9
  virtual void apply_transform(const ZRV2_transform_2d& t, int move);  // 10
  virtual void adjust_transform(ZRV2_transform_2d& t, int flag);       // 11
  virtual void accumulate_move_transform(const ZRV2_transform_2d& t);  // 12
  virtual void set_reset_flag(int on);                                 // 13
  virtual void commit_position();                                      // 14
  virtual void bake_transform();                                       // 15
  virtual bool sync_from_target();                                     // 16
  virtual bool cache_reset_to_initial();                               // 17
  virtual bool cache_reset_to_captured();                              // 18
  virtual bool cache_restore_full();                                   // 19

  virtual ZRV2_vector_2d& point_position(ZRV2_vector_2d& out, int transformed);     // 20
  virtual ZRV2_vector_2d& line_point(ZRV2_vector_2d& out, int transformed);         // 21
  virtual ZRV2_vector_2d& line_direction(ZRV2_vector_2d& out, int transformed);     // 22
  virtual ZRV2_vector_2d& circle_center(ZRV2_vector_2d& out, int transformed);      // 23
  virtual double circle_radius(int transformed);                                    // 24
  virtual ZRV2_vector_2d& ellipse_center(ZRV2_vector_2d& out, int transformed);     // 25
  virtual ZRV2_vector_2d& ellipse_direction(ZRV2_vector_2d& out, int transformed);  // 26
  virtual double ellipse_major_radius(int transformed);                             // 27
  virtual double ellipse_minor_radius(int transformed);                             // 28
  virtual bool allow_zero_radius();                                                 // 29
  virtual bool allow_inversion();                                                   // 30

  // 31: point and derivatives at t; side 0 upper piece, 1 lower piece, 2 no junction handling.
  virtual void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                        int side);
  virtual void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                             int side);                                    // 32
  virtual void second_derivative_estimate(double t, ZRV2_vector_2d& out);  // 33
  // Third derivative at t, transformed; the base answers (0, 0), curves estimate it from the second.
  virtual void third_derivative_estimate(double t, ZRV2_vector_2d& out);
  // Point and derivatives at t under the given transform instead of the current one (the point
  // mapped, the derivatives rotated, radius changes added for an ellipse); side as for evaluate.
  void evaluate_with_transform(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                               const ZRV2_transform_2d& transform, int side);
  virtual ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed);      // 34
  virtual bool limits(double& maximum, double& minimum);                              // 35
  virtual int profile_curve_query(double a, double b);                                // 36
  virtual bool bounded_limits(double& maximum, double& minimum);                      // 37
  virtual bool cached_limits(double& maximum, double& minimum);                       // 38
  virtual bool has_bounds();                                                          // 39
  virtual double period();                                                            // 40
  virtual bool parameter_ranges_overlap(double a0, double a1, double b0, double b1);  // 41
  virtual int discontinuity_count();                                                  // 42
  virtual void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                                  ZRV2_vector_2d* after, int transformed);  // 43
  // The parameter where discontinuity `index` (counted from 0) is left on side 0 (the piece below
  // ends) or reached on side 1 (the piece above starts). The two differ only across a gap, where
  // `discontinuity_data` reports side 0's. Defaults to that one parameter.
  virtual double discontinuity_side_parameter(int index, int side);

  virtual double scale_factor(int transformed);                                     // 44
  virtual ZRV2_vector_2d& scaling_direction(ZRV2_vector_2d& out, int transformed);  // 45
  virtual void set_scaling_direction(const ZRV2_vector_2d& direction);              // 46
  virtual double speed_at(double t);                                                // 47
  virtual bool curve_length(double t0, double t1, double& length);                  // 48
  // Length of the curve between two parameters by quadrature of its speed (evaluation with the
  // transformed flag given); 0 below the parameter tolerance. 1 when measured, 0 for non-finite
  // parameters or a non-finite result. Defined with the curves.
  int length_between_parameters(double from, double to, double& length, int transformed, int with_extensions);
  virtual void set_radius(double r, int move);             // 49
  virtual void set_major_radius(double r, int move);       // 50
  virtual void set_minor_radius(double r, int move);       // 51
  virtual bool is_curve();                                 // 52
  virtual bool parameters_coincide(double t0, double t1);  // 53

  virtual double pattern_value(int transformed);                                                          // 54
  virtual void patt2d_values(double& first, double& second, int transformed);                             // 55
  virtual void set_patt2d_values(double first, double second);                                            // 56
  virtual void set_patt2d_value_pair(double first, double second, int move);                              // 57
  virtual void set_patt2d_value_1(double value, int move);                                                // 58
  virtual void set_patt2d_value_2(double value, int move);                                                // 59
  virtual void patt2d_directions(ZRV2_vector_2d& first, ZRV2_vector_2d& second, int transformed);         // 60
  virtual void set_pattern_value(double value, int move);                                                 // 61
  virtual void set_pattern_flag(int flag);                                                                // 62
  virtual int pattern_flag();                                                                             // 63
  virtual ZRV2_vector_2d& pattern_direction(ZRV2_vector_2d& out, int transformed);                        // 64
  virtual ZRV2_vector_2d& pattern_centre(ZRV2_vector_2d& out, int transformed);                           // 65
  virtual int pattern_sense();                                                                            // 66
  virtual int normalise_pattern_angle(double& angle);                                                     // 67
  virtual ZRV2_patt2d* as_patt2d();                                                                       // 68
  virtual ZRV2_circular_pattern* as_circular_pattern();                                                   // 69
  virtual ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point);  // 70
  virtual bool is_angular_line();                                                                         // 71
  virtual int circular_pattern_flag();                                                                    // 72
  virtual void set_relative_transform(const ZRV2_transform_2d& value);                                    // 73

  virtual ZRV2_end_extension* min_end_extension();                                       // 74
  virtual ZRV2_end_extension* max_end_extension();                                       // 75
  virtual void set_min_end_extension(ZRV2_end_extension* extension);                     // 76
  virtual void set_max_end_extension(ZRV2_end_extension* extension);                     // 77
  virtual void update_end_extensions();                                                  // 78
  virtual int refresh_end_extensions();                                                  // 79
  virtual ZRV2_geometry* base_curve();                                                   // 80
  virtual ZRV2_geometry* offset_owner();                                                 // 81
  virtual void set_offset_data(double distance, int side);                               // 82
  virtual void set_offset_owner(ZRV2_geometry* owner);                                   // 83
  virtual void set_copied_curve(ZRV2_geometry* curve);                                   // 84
  virtual ZRV2_geometry* original_curve();                                               // 85
  virtual ZRV2_geometry* copied_curve();                                                 // 86
  virtual bool is_copy_parametric();                                                     // 87
  virtual void output_copy_transform();                                                  // 88
  virtual ZRV2_transform_2d* copy_transform();                                           // 89
  virtual int output_offset_result(int group_value, int owner_flag);                     // 90
  virtual int offset_side();                                                             // 91
  virtual int offset_sign();                                                             // 92
  virtual double offset_distance(int transformed);                                       // 93
  virtual ZRV2_vector_2d& offset_point(ZRV2_vector_2d& out, double t, int transformed);  // 94

  virtual int spline_is_rational();                                                               // 95
  virtual int spline_order();                                                                     // 96
  virtual int spline_control_point_count();                                                       // 97
  virtual ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int transformed);  // 98
  virtual double spline_weight(int index);                                                        // 99
  virtual double spline_knot(int index);                                                          // 100
  virtual void set_spline_control_point(int index, const ZRV2_vector_2d& point);                  // 101
  virtual void set_spline_control_points(const ZRV2_vector_2d* points, int count);                // 102
  virtual void set_spline_knot(int index, double value);                                          // 103
  virtual void set_spline_weights(const double* weights);                                         // 103b
  virtual void transform_spline(const ZRV2_transform_2d& transform);                              // 104
  virtual int spline_compatibility(ZRV2_geometry* other);                                         // 105
  virtual int conic_type();                                                                       // 106
  virtual bool conic_has_rho();                                                                   // 107
  virtual int conic_shape();                                                                      // 108
  virtual void set_conic_rho(double rho);                                                         // 109
  virtual double conic_rho();                                                                     // 110
  virtual void conic_rho_range(double& lower, double& upper);                                     // 111
  virtual int conic_control_point_count();                                                        // 112
  virtual ZRV2_vector_2d& conic_control_point(ZRV2_vector_2d& out, int index, int transformed);   // 113
  virtual void set_conic_control_point(int index, const ZRV2_vector_2d& point);                   // 114
  virtual void rebuild_conic();                                                                   // 115
  virtual void transform_conic(const ZRV2_transform_2d& transform);                               // 116
  virtual double conic_value_1();                                                                 // 117
  virtual ZRV2_vector_2d& conic_point_1(ZRV2_vector_2d& out);                                     // 118
  virtual ZRV2_vector_2d& conic_point_2(ZRV2_vector_2d& out);                                     // 119

  virtual ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed);                      // 120
  virtual ZRV2_vector_2d& reference_point_plain(ZRV2_vector_2d& out);                                 // 121
  virtual ZRV2_vector_2d& reference_point_current(ZRV2_vector_2d& out, int transformed);              // 122
  virtual ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed);                  // 123
  virtual void refresh_offset_side();                                                                 // 124
  virtual void load_from_owner();                                                                     // 125
  virtual void copy_position_from(ZRV2_geometry& other);                                              // 126
  virtual ZRV2_geometry* underlying_geometry();                                                       // 127
  virtual ZRV2_vector_2d& spline_scale_direction(ZRV2_vector_2d& out);                                // 128
  virtual ZRV2_vector_2d& spline_scale_direction_current(ZRV2_vector_2d& out);                        // 129
  virtual bool is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int multiplier);         // 130
  virtual bool pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, double distance);  // 131
  virtual bool relative_transform_check();                                                            // 132
  virtual bool relative_transform_maps(ZRV2_geometry* first, ZRV2_geometry* second);                  // 133
  virtual bool relative_transform_maps_if(ZRV2_geometry* first, ZRV2_geometry* second, int flag);     // 134
  virtual int relative_transform_kind();                                                              // 135
  virtual ZRV2_transform_2d& relative_transform_value(ZRV2_transform_2d& out, int transformed);       // 136
  virtual void store_relative_transform(const ZRV2_transform_2d& value);                              // 137
  virtual double parameter_tolerance();                                                               // 138
  virtual void refresh_parameter_tolerance();                                                         // 139

  virtual ZRV2_spline* as_spline();                                                                       // 140
  virtual bool has_evaluation_cache();                                                                    // 141
  virtual void cached_evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2);  // 142
  virtual void cache_evaluation(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* d1,
                                const ZRV2_vector_2d* d2);  // 143
  virtual void clear_evaluation_cache();                    // 144
  virtual void suspend_evaluation_cache();                  // 145
  virtual void resume_evaluation_cache();                   // 146
  virtual int limit_handler(ZRV2_SI_bound_handler** out);   // 147
  virtual void update_limit_handler();                      // 148
  virtual void rebuild_bounds();                            // 149
  virtual void set_regeneration_state(int state);           // 150
  virtual int regeneration_state();                         // 151
  virtual bool is_regenerated();                            // 152
  virtual bool needs_regeneration();                        // 153

  virtual void set_point_data(const ZRV2_vector_2d& position);                // 154
  virtual void set_line_point_data(const ZRV2_vector_2d& point);              // 155
  virtual void set_line_direction_data(const ZRV2_vector_2d& direction);      // 156
  virtual void set_line_data(double px, double py, double dx, double dy);     // 157
  virtual void set_circle_data(const ZRV2_vector_2d& centre, double radius);  // 158
  virtual void set_ellipse_data(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                                double minor_radius);                                   // 159
  virtual void set_pattern_value_data(double value);                                    // 160
  virtual void set_circular_pattern_data(const ZRV2_vector_2d& centre, double value);   // 161
  virtual void set_linear_pattern_data(const ZRV2_vector_2d& direction, double value);  // 162
  virtual void set_pattern_direction_data(const ZRV2_vector_2d& direction);             // 163
  virtual void set_pattern_centre_data(const ZRV2_vector_2d& centre);                   // 164
  virtual void set_offset_distance_data(double distance);                               // 165
  virtual void set_scaling_direction_data(const ZRV2_vector_2d& direction);             // 166

  virtual void move_to_point(const ZRV2_vector_2d& q, int move);                          // 167
  virtual void move_point_to(const ZRV2_vector_2d& q, int move);                          // 168
  virtual void move_line_to(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, int move);  // 169
  virtual void move_circle_to(const ZRV2_vector_2d& q, double r, int move);               // 170
  virtual void move_ellipse_to(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                               double minor_radius, int move);                                   // 171
  virtual void move_linear_pattern_to(const ZRV2_vector_2d& direction, double value, int move);  // 172
  virtual void move_circular_pattern_to(const ZRV2_vector_2d& centre, double value, int move);   // 173
  virtual void move_offset_to(double distance, int move);                                        // 174

  virtual double map_parameter_out(double t);    // 175
  virtual double map_parameter_in(double t);     // 176
  virtual double normalise_parameter(double t);  // 177
  virtual int parameter_piece(double t);         // 178

  // ---- Pattern and relative-transform forms with explicit tolerances ----
  // Defined with the pattern geometries (geometry/objects/pattern_geometry.cpp); base answers false or 0.
  // Whether second is the image of first after n steps, within the linear tolerance l and angular w.
  virtual bool is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w);
  // Whether the step distance of n steps separates first and second, within l (w for directions).
  virtual bool pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w);
  // An angle divided into n pattern steps (circular patterns); base 0.
  virtual double normalise_pattern_angle(double angle, int n);
  // Defined with the relative transform (geometry/dimensions/relative_transform.cpp).
  // Whether the current relative transform carries a onto b (mode 2: b's directions reversed).
  virtual bool relative_transform_check(ZRV2_geometry* a, ZRV2_geometry* b, int mode);
  // The relative-transform value; with the flag set outside phase 0 composed after the current
  // transform and renormalised.
  ZRV2_transform_2d& current_relative_transform(ZRV2_transform_2d& out, int flag);

  // ---- Constraint kinds between geometries (geometry/queries/valid_kinds.cpp) ----
  // The freedoms that a constraint of the given kind removes between this geometry and the other.
  int constraint_freedom_count(ZRV2_geometry* other, int constraint_kind);
  // The pair test of the automatic equal-distance table.
  bool is_related_pair(ZRV2_geometry* other);

  // ---- Predicates kept with the dimension data (geometry/dimensions/dimension_data.cpp) ----
  // Kinds POINT, CIRCLE, ELLIPSE, PARAMETRIC, SPLINE, CONIC, FIXED_RADIUS_CIRCLE, OFFSET_PARAMETRIC,
  // OFFSET_ELLIPSE.
  bool allows_directed_distance();
  // Whether this geometry (or its base curve) and `other` stand for the same end of a constraint:
  // by application pointer, else by profile handle, else by underlying geometry.
  bool same_end_geometry(ZRV2_geometry* other);
  // Whether the constraint acts at an end point of this geometry and `other`, by the data's kind.
  bool is_end_point_constraint(const ZRV2_dimension_data* data, ZRV2_geometry* other);

  // ---- Variable classification of the equation rows (numeric/variable_kind.cpp) ----
  // Code of variable i of a row type (1-3), read from the reference kind; -1 for none. Codes 3 and 4
  // are angular.
  int variable_kind(int type, int i) const;
  // 1 when variable_kind gives 3 or 4: the variable is tested against the angular tolerance.
  int is_angular_variable(int type, int i) const;

  // ---- Moves onto other geometry (geometry/objects/geometry_moves.cpp) ----
  // Each builds a transform from the identity, accumulates the named motion and applies it (move 0).
  void move_reference_point_to(ZRV2_geometry* g);
  void move_to_identical(ZRV2_geometry* g);
  void match_major_radius(ZRV2_geometry* g);
  void match_minor_radius(ZRV2_geometry* g);
  void match_radius(ZRV2_geometry* g);
  void align_direction_with(ZRV2_geometry* g, int flag);
  void turn_parallel_to(ZRV2_geometry* g);
  void turn_perpendicular_to(ZRV2_geometry* g);
  void turn_perpendicular_to_sense(ZRV2_geometry* g, int alignment, int flags);
  void make_mirror_of(ZRV2_geometry* g, ZRV2_geometry* axis, int flag);
  void apply_placement_transform(ZRV2_geometry* axis);
  // Moves and resizes this geometry onto g of the same kind, editing the phase record directly.
  void make_identical(ZRV2_geometry* g, int flag);
  // The jiggle of step s with amplitude factor f: motion and size perturbations by kind.
  void jiggle(double step, double factor);
  // Regeneration report or request by kind; 1 on success.
  int regenerate(int flag);

  // ---- Motions accumulated into a transform (resolve/geometry_placements.cpp) ----
  void translation_onto(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void transform_onto(ZRV2_geometry* g, ZRV2_transform_2d& t);
  // Full mirror placement of this geometry as the image of g in the axis line, sizes matched by kind;
  // alignment 0 unspecified, 1 keep the mirrored direction, 2 reverse it (resolve/mirror_placement.cpp).
  void transform_to_mirror_of(ZRV2_geometry* g, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t);
  void rotate_to_direction_of(ZRV2_geometry* g, int flag, ZRV2_transform_2d& t);
  void rotate_parallel_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void rotate_perpendicular_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void rotate_perpendicular_to_sense(ZRV2_geometry* g, int alignment, int flags, ZRV2_transform_2d& t);
  void resize_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void major_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void minor_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  // Per-quantity steps towards g (this geometry moves); positions read in the current state.
  void add_translation_onto(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void resize_major_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void resize_minor_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  void resize_pattern_value_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  // Scales t about the origin by g's current scale factor over this geometry's.
  void rescale_to(ZRV2_geometry* g, ZRV2_transform_2d& t);
  // transform_onto with LINE, ELLIPSE and LINEAR_PATTERN turned by rotate_to_direction_of (sense).
  void transform_onto_with_sense(ZRV2_geometry* g, int sense, ZRV2_transform_2d& t);
  // Sets only: the rotation (and for SCALABLE_SET the size change) and translation between the
  // current transforms of set g and set h; other kinds add nothing.
  static void transform_set_onto(ZRV2_transform_2d& t, ZRV2_geometry* g, ZRV2_geometry* h, int force);
  // t := the transform carrying g's current transform onto h's.
  static void rescale_uni_set_to(ZRV2_transform_2d& t, ZRV2_geometry* g, ZRV2_geometry* h);
  // The record's signed target distance from its line B, carried over to this geometry: translation
  // of this geometry by (foot of A's point on B - this reference point) + t n(d_B). Answers 2.
  int place_at_line_distance_of(class ZRV2_resolve_record* record, ZRV2_transform_2d& t);
  // Half space of data from dot(P_this - P_h, d_line): RIGHT below -linear resolution, else LEFT. 1.
  int set_side_along_direction(ZRV2_geometry* h, ZRV2_geometry* line, ZRV2_dimension_data* data);

  // ---- closed-form resolution (compute) (resolve/geometry_axis_moves.cpp) ----
  // ---- end closed-form resolution (compute) ----
  // ---- Pattern and mirror placements (pattern): resolve/pattern_member_placement.cpp,
  // resolve/pattern_placement.cpp, resolve/mirror_placement.cpp, resolve/axis_placement.cpp ----
  // Each adds its motion to t; results 2 placed (1 where stated), 0 not placed.
  // Translation of this member onto the k-step image of member b under circular pattern c
  // (k = multiplier(b, this)); 1 placed, 0 when k is 0.
  int translate_to_pattern_position(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data,
                                    ZRV2_transform_2d& t);
  // This member placed as the linear-pattern image of b: 2 or 1 for a line, else 1 placed, 0 not.
  int place_as_linear_image(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data, ZRV2_transform_2d& t);
  // Composes k steps of circular pattern c (rotation about its centre) into the current transform.
  void rotate_by_pattern_steps(ZRV2_geometry* c, int k);
  // Composes k steps of linear pattern c (translation k s d) into the current transform.
  void translate_by_pattern_steps(ZRV2_geometry* c, int k);
  // 1 when the k-step image of this curve meets other at four sampled parameters, else 0.
  int matches_circular_image(ZRV2_geometry* other, ZRV2_geometry* c, int k);
  int matches_linear_image(ZRV2_geometry* other, ZRV2_geometry* c, int k);
  // This circular pattern's centre placed so that g2 is the k-step image of g1: 2, 0.
  int place_circular_centre(ZRV2_geometry* g1, ZRV2_geometry* g2, int k, ZRV2_transform_2d& t);
  // place_circular_centre when k is non-zero and g1 is point-like (kind <= 10, not a line or set).
  int place_circular_centre_if_point_like(ZRV2_geometry* g1, ZRV2_geometry* g2, int k, ZRV2_transform_2d& t);
  // Rotation about this geometry's reference point onto the mirror in axis of b's direction.
  void rotate_symmetric_to(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t);
  // Translation of this reference point onto the mirror in axis of b's reference point.
  void translate_to_mirror_point(ZRV2_geometry* b, ZRV2_geometry* axis, ZRV2_transform_2d& t);
  // Rotation onto the mirrored direction, then translation onto the mirrored reference point.
  void place_as_mirror_rigid(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t);
  // This line turned and carried through the mirror of b's reference point.
  void place_line_as_mirror(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t);
  // Mirror placement of the position only (a line keeps its direction).
  void move_to_mirror_position_of(ZRV2_geometry* b, ZRV2_geometry* axis, ZRV2_transform_2d& t);
  // Whether the mirror of this curve in axis meets b at four sampled parameters.
  bool mirror_matches_at_samples(ZRV2_geometry* b, ZRV2_geometry* axis);
  // Point and unit direction of the symmetry axis of line-like b and c; either out may be null.
  void symmetry_axis_frame(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_vector_2d* point, ZRV2_vector_2d* direction);
  // Rotations and translations of this axis line onto the symmetry axis of b and c.
  void rotate_axis_between_lines(ZRV2_geometry* b, ZRV2_geometry* c, int alignment, int relation, ZRV2_transform_2d& t);
  void rotate_axis_between_points(ZRV2_geometry* b, ZRV2_geometry* c, int alignment, ZRV2_transform_2d& t);
  void translate_axis_between_lines(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t);
  void rotate_axis_between(ZRV2_geometry* b, ZRV2_geometry* c, int alignment, ZRV2_transform_2d& t);
  void translate_axis_between(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t);
  // ---- end pattern and mirror placements (pattern) ----

  // ---- Alignment from the current positions (geometry/analysis/alignment_codes.cpp) ----
  // Alignment code of a constraint between this geometry (first) and other: 0 when neither is a
  // circle; the circle relation without help points; else the explicit code of the help points.
  int circle_alignment_code(ZRV2_geometry* other, ZRV2_dimension_data* data);

  // ---- Symmetric pairs and supports (support): resolve/symmetric_alignment.cpp ----
  // Axis relation code of this axis and b by the reference directions u, v and the angular
  // resolution e: 1 when u.v > e, 2 when u.v < -e, 3 when u x v > e, else 4.
  int axis_direction_relation(ZRV2_geometry* b);
  // w = perpendicular of (reference point of p - reference point of q): 0 when |w| is below the size
  // tolerance; else 2 when this reference direction . unit(w) is below minus the relative tolerance,
  // else 1.
  int bisector_side_relation(ZRV2_geometry* p, ZRV2_geometry* q);
  // A DISTANCE or TANGENT between a circle (this or b) and a line or curve whose half space no longer
  // agrees with the positions, the data not reversed.
  bool circle_alignment_stale(ZRV2_geometry* b, ZRV2_dimension_data* data);
  // The flags with the third sign negated (the data's half space swapped, flag 0x400000 set) when an
  // explicit circle alignment must flip; otherwise the flags unchanged.
  std::uint32_t flip_circle_alignment(ZRV2_geometry* b, ZRV2_dimension_data* data, std::uint32_t flags);
  // ---- Sized circles and configuration tests (config; resolve/sized_circle.cpp,
  //      resolve/contact_configuration.cpp, resolve/same_contact.cpp, resolve/symmetric_configuration.cpp) ----
  // Applies zrv2_resize_for_distance with this geometry as the centre partner to the record's A and
  // checks the dimension; 0 when the resize or the check fails. The trial transform is discarded.
  int resize_for_distance_checked(ZRV2_resolve_record* record);
  // Configuration tests, 1 yes, 0 no; they never move geometry.
  // Circles this (G) and h strictly on one side of the line through point k perpendicular to line l.
  int centres_same_side_across(ZRV2_geometry* h, ZRV2_geometry* k, ZRV2_geometry* l);
  // This (T), g1, g2 projected on u and g3, g4, g5 projected on w keep the same middle member.
  int same_projection_order(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3, ZRV2_geometry* g4,
                            ZRV2_geometry* g5, const ZRV2_vector_2d& u, const ZRV2_vector_2d& w);
  // Lines l1 and l2 lean to opposite sides of the normal of this line.
  int lines_lean_apart(ZRV2_geometry* l1, ZRV2_geometry* l2);
  // This line: the A contacts of r0 and r1 are not strictly on one side.
  int contacts_not_same_side(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1);
  int contacts_symmetric_about_line(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1);
  // This point and g2 are not strictly on one side of line l.
  int points_not_same_side(ZRV2_geometry* g2, ZRV2_geometry* l);
  int contact_sides_about_line(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1,
                               const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3);
  // This circle's radius equals the distance between points k and g within lin.
  int radius_matches_distance(ZRV2_geometry* k, ZRV2_geometry* g);
  // A tangency search with other that ended at a curve bound: puts the help points at that bound.
  int tangent_help_points_at_bound(ZRV2_geometry* other, const ZRV2_bound_status* status, ZRV2_help_point* help_this,
                                   ZRV2_help_point* help_other);
  // ELLIPSE, OFFSET_ELLIPSE with an end extension; PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC.
  int is_bounded_curve();
  // Parameter window of this curve around help_this (against other): [low, high] of twice the
  // parameter tolerance about its parameter, clipped to bounded limits; 0 when there is none.
  int parameter_window(const ZRV2_help_point* help_this, ZRV2_geometry* other, const ZRV2_help_point* help_other,
                       double& low, double& high);
  // Symmetric configurations.
  int pairs_same_side_of_curve(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* k, ZRV2_geometry* c);
  int mirror_pair_side_ok(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* c);
  int symmetric_partner_side_ok(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3);
  // This circle C and circle d: (p - o(C)) . (p - o(d)) > 0 with p the point of C nearest d.
  int circles_nested_at_contact(ZRV2_geometry* d);
  // ---- end sized circles and configuration tests (config) ----

  // ---- Measuring (geometry/queries/measure*.cpp); see geometry/queries/measure.h ----
  // The value of a constraint kind between this geometry and other, without help points. *failed
  // (may be null) is set to 1 when the pair could not be measured (the answer is then 0), else 0.
  double measure_dimension(ZRV2_geometry* other, int kind, const ZRV2_vector_2d* direction, int* failed = nullptr);
  bool can_measure(ZRV2_geometry* other, int kind);
  // 1-4 by the signs of dot and cross of the two reference directions (tolerance ang).
  int direction_quadrant(ZRV2_geometry* other);
  // ---- resolution levels (level) ----
  // Writes into `axis` (a line, data only) the symmetry axis of this geometry and other, read
  // transformed: two point-like geometries give the perpendicular bisector through their midpoint;
  // two lines the internal (mode 1) or external (mode 2) bisector through their intersection. False
  // (axis unchanged) for coincident points, parallel lines or other kinds.
  bool symmetry_axis_with(ZRV2_geometry* other, int mode, ZRV2_geometry* axis);
  // ---- end resolution levels (level) ----
  // 1 / 2 parallel same / opposite sense, -1 / -2 perpendicular with cross >= 0 / < 0, else 0.
  int direction_relation(ZRV2_geometry* other);
  // Signed distance of this circle from other (not inverted: (s2 r - s3 d)(-s2)).
  double circle_signed_distance(ZRV2_geometry* other, int flags, int inverted);
  // Projections along the unit direction u of this geometry's extremes: 1 when written.
  int extreme_projections(ZRV2_dimension_data* data, const ZRV2_vector_2d& u, double& first, double& second,
                          int& count);
  int extreme_points(ZRV2_dimension_data* data, const ZRV2_vector_2d& u, ZRV2_vector_2d& first, ZRV2_vector_2d& second,
                     int& count);
  // (other's extreme - this extreme) along the direction, signed by the directed alignment.
  int directed_distance_to(ZRV2_geometry* other, ZRV2_dimension_data* data, const ZRV2_vector_2d& direction,
                           double& out);
  bool help_points_opposed(ZRV2_geometry* other_circle, ZRV2_dimension_data* data);
  bool help_points_same_side(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                             ZRV2_dimension_data* second_data);
  bool zero_radius_tangency_satisfied(ZRV2_geometry* other, ZRV2_dimension_data* data);

  // ---- curve sampling and axis services of closed-form resolution (codes) ----
  // Second derivative at t no longer than 10 x the size tolerance.
  bool is_singular_at(double t);
  // This curve at a and `other` at b: parallel tangents and a connecting vector along the turned
  // first tangent, each within the angular resolution; `distance` (optional) gets the length
  // measured along the turned tangent. False when a tangent is degenerate.
  bool end_tangent_match(ZRV2_geometry* other, double a, double b, double* distance);
  // Straight along its tangent at a: ten samples from a to b with small second derivative and offset.
  bool is_straight_between(double a, double b);
  // Five samples of this curve between a and b project onto `other` (from start s) within the size tolerance.
  bool coincides_along(ZRV2_geometry* other, double a, double b, double s);
  // 1-based index of the discontinuity at parameter t; 0 when none.
  int find_discontinuity_at(double t);
  // ---- end curve sampling and axis services (codes) ----

 protected:
  // Tolerances read from the links (the tolerance accessors' answers without a context or solve state).
  double linear_resolution() const;
  double angular_resolution() const;
  double relative_tolerance() const;
  double size_tolerance() const;
  bool reevaluation() const;
  bool profile_call() const;
  // Whether the context's read-from-owner switch is set.
  bool reads_from_owner() const;
  // True when a transformed answer is wanted: the flag is set and the phase is not 0.
  bool wants_transform(int transformed) const { return transformed != 0 && phase() != 0; }

  // Owner reads of the base class: nothing for an internal geometry; the application handle with
  // owner flag 0 when owner bit 0 is set, else the profile handle with flag 1.
  void owner_point_point(ZRV2_vector_2d& out);
  void owner_line_point(ZRV2_vector_2d& out);
  void owner_line_direction(ZRV2_vector_2d& out);
  void owner_circle_center(ZRV2_vector_2d& out);
  double owner_circle_radius();
  void owner_scale_direction(ZRV2_vector_2d& out);
  int owner_allow_zero_radius();
  int owner_allow_inversion();
  // Curve reads of the base class (kind 4): same routing.
  bool owner_parametric_limits(double& maximum, double& minimum);
  double owner_parametric_period();
  void owner_parametric_direction(ZRV2_vector_2d& out);
  void owner_parametric_evaluator(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, double t);
  int owner_parametric_n_discons();
  int owner_profile_curve_query(double a, double b);

  // Applies the current transform to a value read untransformed.
  ZRV2_vector_2d& finish_point(ZRV2_vector_2d& out, int transformed) const;
  ZRV2_vector_2d& finish_direction(ZRV2_vector_2d& out, int transformed) const;
  double finish_size(double value, int transformed) const;

  // The record that edits go to in the current phase.
  ZRV2_transform_2d& phase_record();
  const ZRV2_transform_2d& phase_record() const;
  // Applies an edit to the move transform (move flag in phase 4) and to the phase record.
  template <class Edit>
  void edit_current(int move, Edit edit);
  ZRV2_transform_2d& ensure_move();
  ZRV2_transform_2d& ensure_saved();
  // Record 3 for reading: the identity when not yet created.
  const ZRV2_transform_2d& record3_or_identity() const;
  // Phase 4, 5, 8 step of the restore: the reset or move-transform choice applied to q.
  void restore_base_choice(ZRV2_transform_2d& q);

  ZRV2_transform_2d records_[3];
  std::optional<ZRV2_transform_2d> record3_;  // made when first written; inline, so copies allocate nothing
  std::unique_ptr<ZRV2_transform_2d> move_;
  std::unique_ptr<ZRV2_transform_2d> saved_;
  std::uint32_t flags_ = 1;   // bit 0 reset flag; bit 1 inversion answer cached; bit 2 the answer
  std::uint32_t flags2_ = 0;  // circle inversion marks
  ZRV2_geometry_position_cache* position_cache_ = nullptr;  // belongs to the context's store
};

// zrv2_apply_transform: apply_transform with the move flag 0.
void zrv2_apply_transform(const ZRV2_transform_2d& transform, ZRV2_geometry* geometry);
// Multiplies a length by the first factor of the current transform's scale part.
double zrv2_scale_length(const ZRV2_geometry* geometry, double length);
// The scale factor of the current transform (see the solve-phase table); 1 for a null geometry.
double zrv2_current_scale_factor(const ZRV2_geometry* geometry);
double zrv2_scale_factor_at_phase_1(const ZRV2_geometry* geometry);
// Whether the reference's saved transform applies to the geometry in transform_relative_to.
bool zrv2_saved_transform_applies(ZRV2_geometry* geometry, ZRV2_geometry* reference);
