#pragma once
// Drag to position: the profile component's description of where each dragged geometry should go.
// A ZRV2_drag_data request (owned by the manager, replaced by the next build) holds one target per
// dragged geometry; a target (ZRV2_drag_to_position family, chosen by geometry kind) captures the
// geometry's current position and turns the request into a goal for it. Targets never own nodes.

#include "foundation/values/direction_2d.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_g_node;
class ZRV2_manager_globals;

// Drag kinds of a target.
enum : int {
  kDragTranslation = 1,
  kDragRadius = 2,
  kDragMajorRadius = 3,
  kDragMinorRadius = 4,
  kDragTransformWithRadius = 8,
  kDragGeneral = 9,
};

class ZRV2_drag_to_position {
 public:
  // Stores the node, kind and leader, gives the node a support record and, unless its support mode
  // is already set, support mode 3 (dragged).
  ZRV2_drag_to_position(ZRV2_g_node* node, int kind, ZRV2_g_node* leader);
  virtual ~ZRV2_drag_to_position() = default;
  ZRV2_drag_to_position(const ZRV2_drag_to_position&) = delete;
  ZRV2_drag_to_position& operator=(const ZRV2_drag_to_position&) = delete;

  // Captures the node's current geometry and applies the goal. False (nothing changed) when the
  // node is missing, its geometry is not of the class's kind or its manager does not read positions
  // from its own geometry caches.
  virtual bool set_goal(const ZRV2_transform_2d* transform, const double* first, const double* second);
  virtual bool first_value(double* out) const;
  virtual bool second_value(double* out) const;

  ZRV2_g_node* g_node;             // not owned
  int drag_kind;                   // what the goal changes (kDrag*)
  unsigned char no_transform = 0;  // 1 when the goal was set without a transform
  ZRV2_transform_2d transform;     // the goal transform; identity at construction
  ZRV2_g_node* leader = nullptr;   // for a follower, the node of the target it follows

 protected:
  // Whether the node's geometry is of a kind this class drags.
  virtual bool accepts_kind(int kind) const = 0;
  // Captures the current data and applies the kind; runs after the common checks.
  virtual void apply_goal(const ZRV2_transform_2d* transform, const double* first, const double* second) = 0;
  // The preconditions of set_goal.
  bool goal_allowed() const;
  ZRV2_manager_globals* context() const;
  // Stores the transform (no-transform flag 0) or, without one, sets the no-transform flag.
  void store_transform(const ZRV2_transform_2d* t);
  // The radius rule: the captured radius stays for v <= -r, 0 for |v| < r, else v.
  double goal_radius(double captured, double v) const;
};

class ZRV2_drag_point_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  ZRV2_vector_2d position;

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_line_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  ZRV2_vector_2d point;
  ZRV2_direction_2d direction;  // unit; (1, 0) until captured

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_circle_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  bool first_value(double* out) const override;
  ZRV2_vector_2d centre;
  double radius = 0.0;

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_ellipse_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  bool first_value(double* out) const override;
  bool second_value(double* out) const override;
  ZRV2_vector_2d centre;
  ZRV2_direction_2d direction;  // unit; (1, 0) until captured
  double major_radius = 0.0;
  double minor_radius = 0.0;
  unsigned char major = 1;  // 1: the first value is the major radius, 0: the minor radius

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_parametric_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  double parameter = 0.0;
  ZRV2_vector_2d point;  // the curve point at the parameter, transformed by the goal

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_offset_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  bool first_value(double* out) const override;
  double offset = 0.0;

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

class ZRV2_drag_set_position : public ZRV2_drag_to_position {
 public:
  using ZRV2_drag_to_position::ZRV2_drag_to_position;
  ZRV2_transform_2d second_transform;

 protected:
  bool accepts_kind(int kind) const override;
  void apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) override;
};

// The target class for the node's geometry kind with the given kind and leader; null for a kind
// without one (and for a null node).
ZRV2_drag_to_position* zrv2_make_drag_target(ZRV2_g_node* node, int kind, ZRV2_g_node* leader);

// A drag request. Transforms given to the builders are row-major 3 x 3 matrices of which only the
// cosine (m[0]), sine (m[1]) and translation (m[2], m[5]) are read.
class ZRV2_drag_data {
 public:
  ZRV2_drag_data() = default;
  ~ZRV2_drag_data();
  ZRV2_drag_data(const ZRV2_drag_data&) = delete;
  ZRV2_drag_data& operator=(const ZRV2_drag_data&) = delete;

  // Every target of kind 9, each with an optional transform and optional first and second values.
  void build_with_values(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* first,
                         const double* second, int mode, int request_kind);
  // Per target a kind (1-6 kept, else 9), an optional transform and one optional value (also the
  // second value for kind 4).
  void build_with_kinds(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* values,
                        const int* kinds, int mode, int request_kind);
  // Per target an optional transform and an optional radius; kinds by the radius rule.
  void build_with_radii(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii,
                        int mode, int request_kind);
  // One transform for every target; kinds by the radius rule; the shared-transform flag is 1.
  void build_with_common_transform(int n, ZRV2_g_node* const* nodes, const double* transform, const double* radii,
                                   int mode, int request_kind);

  // Adds m followers, follower i dragged like the target of leader i; false when a follower's kind
  // has no target class (the followers made before it stay, the remaining slots stay empty).
  bool extend(int m, ZRV2_g_node* const* leaders, ZRV2_g_node* const* followers);

  // Accessors; an index outside the targets or an empty slot gives null, kind 9, values 0.
  ZRV2_g_node* dragged_node(int index) const;
  bool target_transform(int index, ZRV2_transform_2d* out) const;
  int target_kind(int index) const;
  double first_value(int index) const;
  double second_value(int index) const;
  ZRV2_drag_to_position* target(int index) const;

  int mode = 0;
  unsigned char shared_transform = 0;
  int request_kind = 0;
  int target_count = 0;
  int follower_count = 0;

 private:
  // Drops every target.
  void clear();
  // Common build: node i of kind kinds_of(i), transform matrix_of(i) and values.
  template <class Kind, class Matrix, class First, class Second>
  void build(int n, ZRV2_g_node* const* nodes, Kind kind_of, Matrix matrix_of, First first_of, Second second_of);
  // The radius rule of build_with_radii and build_with_common_transform.
  static int radius_rule_kind(ZRV2_g_node* node, const double* radius, bool has_transform);

  ZRV2_drag_to_position** targets_ = nullptr;  // owned array of owned targets; slots may be null
};

// A target's goal transform from a given matrix: kind 1 a pure translation, any other kind a
// rotation about the origin by the (sine, cosine) pair (identity rotation when the pair is shorter
// than the linear resolution) followed by the translation.
void zrv2_drag_transform_from_matrix(const double* matrix, int kind, double linear_resolution, ZRV2_transform_2d& out);

// A representative parameter of a PARAMETRIC, SPLINE or CONIC curve (see the source).
double zrv2_curve_reference_parameter(ZRV2_g_node* curve);
