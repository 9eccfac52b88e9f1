#pragma once
// Value holders: the value, direction, help points and pattern multipliers of a constraint that has
// no outside owner to answer them (automatic dimensions and constraints, internal constraints, kit
// copies). A dimension data record owns at most one holder and reads from it instead of asking the
// owner. The holder also reports automatic-dimensioning and automatic-constraining proposals and asks
// their weights through the journalled callback wrappers, passing its value, direction and help
// points along. The directed and help-point variants derive virtually from ZRV2_dimension, so the
// combined class holds one value. Help points given to a holder become its own and die with it.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_help_point;
class ZRV2_manager_globals;

// Root of value holders and dimension data: the internal constraint kind code.
class ZRV2_dimension_base {
 public:
  ZRV2_dimension_base() = default;
  explicit ZRV2_dimension_base(int kind) : kind(kind) {}
  ZRV2_dimension_base(const ZRV2_dimension_base&) = default;
  ZRV2_dimension_base& operator=(const ZRV2_dimension_base&) = default;
  virtual ~ZRV2_dimension_base() = default;

  // A new ZRV2_dimension_base carrying only the kind (caller owns it).
  virtual ZRV2_dimension_base* clone_kind() const;

  std::int32_t kind = 0;  // internal constraint kind (DISTANCE 0, ANGLE 1, ...)
};

class ZRV2_dimension : public ZRV2_dimension_base {
 public:
  // Kind DISTANCE, value 0.
  ZRV2_dimension() = default;
  ZRV2_dimension(const ZRV2_dimension&) = default;
  ZRV2_dimension& operator=(const ZRV2_dimension&) = delete;
  ~ZRV2_dimension() override = default;
  // construct_with_value.
  static ZRV2_dimension* construct_with_value(int kind, double value);
  ZRV2_dimension(int kind, double value) : ZRV2_dimension_base(kind), value(value) {}

  // ---- virtual operations, in slot order ----
  // A copy of the whole holder (help points cloned).
  virtual ZRV2_dimension* clone() const;
  // autodim_weight (or autodim_dir_weight) with this holder's data; answers the weight. The kit
  // context is the first geometry's; a null first geometry asks nobody and answers 0.
  virtual double report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second);
  // automatic_dimension (or automatic_dir_dimension); p and q pass through unchanged.
  virtual void report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second);
  virtual int directed_kind() const { return 0; }
  virtual ZRV2_g_node* direction_reference() const { return nullptr; }
  virtual void* direction_reference_handle() const { return nullptr; }
  // The stored direction vector when no reference node is stored, else null.
  virtual const ZRV2_vector_2d* direction_record() const { return nullptr; }
  // Kind 1 writes the vector, kinds 2 and 3 the reference node; answers the directed kind. Outputs
  // may be null.
  virtual int direction(ZRV2_vector_2d* out_vector, ZRV2_g_node** out_reference, ZRV2_manager_globals* context);
  virtual int directed_flag() const { return 0; }
  virtual ZRV2_help_point* help_point_a() const { return nullptr; }
  virtual ZRV2_help_point* help_point_b() const { return nullptr; }
  // By pointer equality with the stored geometries; a copy standing for one does not match.
  virtual ZRV2_help_point* help_point_on(const ZRV2_geometry* geometry) const;
  // The holder takes ownership of the help point (a previous one is deleted).
  virtual void set_help_point_a(ZRV2_help_point* help_point, ZRV2_geometry* geometry);
  virtual void set_help_point_b(ZRV2_help_point* help_point, ZRV2_geometry* geometry);
  // Writes the help-point measure of the geometry: *position points into the caller's buffer of two
  // doubles or becomes null; *parameter the help parameter. See the source for the kind rules.
  virtual void measure_help_point_a(ZRV2_geometry* geometry, double** position, double* parameter);
  virtual void measure_help_point_b(ZRV2_geometry* geometry, double** position, double* parameter);
  virtual int held_help_point_count() const { return 0; }
  // 1 when the geometry is geometry a or b (the target, when given, takes that help point's current
  // value); else 0.
  virtual int fetch_help_point_on(ZRV2_help_point* target, ZRV2_geometry* geometry);
  // 1 when the geometry is geometry a or b (that help point takes the source's position as its
  // current-phase position); else 0.
  virtual int set_help_point_position_on(const ZRV2_help_point* source, ZRV2_geometry* geometry);
  virtual double report_autocon_weight(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second);
  virtual void report_automatic_constraint(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second);
  virtual int pattern_multiplier() const { return 0; }
  // Writes both multipliers (outputs may be null) and answers the second; base: nothing, 0.
  virtual int pattern_2d_multipliers(int* first, int* second) const;

  // ---- non-virtual reports over three geometries ----
  double report_autocon_weight3(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_geometry* first,
                                ZRV2_geometry* second, ZRV2_geometry* third);
  void report_automatic_constraint3(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_geometry* first,
                                    ZRV2_geometry* second, ZRV2_geometry* third);

  double value = 0.0;
  // ---- candidate checks (post) ----
  // 1 when the holder carries a help point on either geometry; 0 for a plain value.
  int help_point_flag() const { return help_point_a() != nullptr || help_point_b() != nullptr ? 1 : 0; }
  // ---- end candidate checks ----
};

class ZRV2_patterned_dimension : public ZRV2_dimension {
 public:
  ZRV2_patterned_dimension() = default;
  ZRV2_patterned_dimension(int kind, double value) : ZRV2_dimension(kind, value) {}
  ZRV2_patterned_dimension(const ZRV2_patterned_dimension&) = default;
  ZRV2_dimension* clone() const override;
  int pattern_multiplier() const override { return multiplier; }

  std::int32_t multiplier = 0;  // set by the creator
};

class ZRV2_patt2d_dimension : public ZRV2_dimension {
 public:
  ZRV2_patt2d_dimension() = default;
  ZRV2_patt2d_dimension(int kind, double value) : ZRV2_dimension(kind, value) {}
  ZRV2_patt2d_dimension(const ZRV2_patt2d_dimension&) = default;
  ZRV2_dimension* clone() const override;
  int pattern_2d_multipliers(int* first, int* second) const override;

  std::int32_t first_multiplier = 0;
  std::int32_t second_multiplier = 0;
};

// A distance measured along a direction: a fixed vector (kind 1) or a reference line (kinds 2, 3).
class ZRV2_directed_dimension : public virtual ZRV2_dimension {
 public:
  // Fixed direction: directed kind 1, directed flag 0, value 0, constraint kind DISTANCE.
  explicit ZRV2_directed_dimension(const ZRV2_vector_2d& direction);
  ZRV2_directed_dimension(int directed_kind, double value, const ZRV2_vector_2d& direction);
  // Vector (0, 0); the reference handle is the reference geometry's application pointer.
  ZRV2_directed_dimension(int directed_kind, double value, ZRV2_g_node* reference, ZRV2_geometry* reference_geometry);
  // Value 0, no handle.
  ZRV2_directed_dimension(int directed_kind, ZRV2_g_node* reference);
  ZRV2_directed_dimension(const ZRV2_directed_dimension&) = default;

  ZRV2_dimension* clone() const override;
  double report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) override;
  void report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second) override;
  int directed_kind() const override { return directed_kind_; }
  ZRV2_g_node* direction_reference() const override { return reference_; }
  void* direction_reference_handle() const override { return reference_handle_; }
  const ZRV2_vector_2d* direction_record() const override;
  int direction(ZRV2_vector_2d* out_vector, ZRV2_g_node** out_reference, ZRV2_manager_globals* context) override;
  int directed_flag() const override { return directed_flag_; }

  void set_directed_flag(int value) { directed_flag_ = value; }
  const ZRV2_vector_2d& direction_vector() const { return direction_; }

 protected:
  // For the combined class: the ZRV2_dimension part is built by the most derived class.
  ZRV2_directed_dimension(int directed_kind, const ZRV2_vector_2d& direction, ZRV2_g_node* reference,
                          void* reference_handle);

  std::int32_t directed_kind_ = 0;  // ZRV_NOT_DIRECTED 0 ... ZRV_PARALLEL_TO_LINE 3
  std::int32_t directed_flag_ = 0;  // sense of the direction
  ZRV2_vector_2d direction_;
  ZRV2_g_node* reference_ = nullptr;  // geometry node of the reference line, not owned
  void* reference_handle_ = nullptr;  // application pointer of the reference geometry
};

// Help points of the two ends, owned.
class ZRV2_help_point_dimension : public virtual ZRV2_dimension {
 public:
  // Kind DISTANCE with the value, no help points.
  explicit ZRV2_help_point_dimension(double value);
  // Value 0, no help points.
  explicit ZRV2_help_point_dimension(int kind);
  // Help points cloned.
  ZRV2_help_point_dimension(const ZRV2_help_point_dimension& other);
  ~ZRV2_help_point_dimension() override;

  ZRV2_dimension* clone() const override;
  double report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) override;
  void report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second) override;
  ZRV2_help_point* help_point_a() const override { return help_point_a_; }
  ZRV2_help_point* help_point_b() const override { return help_point_b_; }
  ZRV2_help_point* help_point_on(const ZRV2_geometry* geometry) const override;
  void set_help_point_a(ZRV2_help_point* help_point, ZRV2_geometry* geometry) override;
  void set_help_point_b(ZRV2_help_point* help_point, ZRV2_geometry* geometry) override;
  void measure_help_point_a(ZRV2_geometry* geometry, double** position, double* parameter) override;
  void measure_help_point_b(ZRV2_geometry* geometry, double** position, double* parameter) override;
  int held_help_point_count() const override;
  int fetch_help_point_on(ZRV2_help_point* target, ZRV2_geometry* geometry) override;
  int set_help_point_position_on(const ZRV2_help_point* source, ZRV2_geometry* geometry) override;
  double report_autocon_weight(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second) override;
  void report_automatic_constraint(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                   ZRV2_geometry* second) override;

  ZRV2_geometry* geometry_a() const { return geometry_a_; }
  ZRV2_geometry* geometry_b() const { return geometry_b_; }

 protected:
  ZRV2_help_point_dimension();

  ZRV2_help_point* help_point_a_ = nullptr;  // owned
  ZRV2_geometry* geometry_a_ = nullptr;      // not owned
  ZRV2_help_point* help_point_b_ = nullptr;  // owned
  ZRV2_geometry* geometry_b_ = nullptr;
};

class ZRV2_directed_hp_dimension : public ZRV2_directed_dimension, public ZRV2_help_point_dimension {
 public:
  ZRV2_directed_hp_dimension(int directed_kind, double value, const ZRV2_vector_2d& direction);
  ZRV2_directed_hp_dimension(int directed_kind, double value, ZRV2_g_node* reference,
                             ZRV2_geometry* reference_geometry);
  ZRV2_directed_hp_dimension(const ZRV2_directed_hp_dimension& other);

  ZRV2_dimension* clone() const override;
  double report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) override;
  void report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first, ZRV2_geometry* second) override;
};
