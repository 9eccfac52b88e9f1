#pragma once
// Equal-derivative constraints. The user's ZRV2_equal_derivative_d_node (EQUAL_DIRECTION 19,
// EQUAL_CURVATURE 20, EQUAL_FIRST_DERIVATIVE 21, EQUAL_SECOND_DERIVATIVE 22) is expanded at every
// evaluation set-up into an equality group that carries the common quantity and one member
// ZRV2_equal_der_d_node per end, measuring the quantity on that end's curve at its help point; the
// constraint is then REDUNDANT until its ends are re-attached. Alignment: data flag 0x10 set means
// the two quantities are equal, clear means opposite. None of the classes owns the nodes it names.

#include "foundation/values/vector_2d.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/int_geometry.h"

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node_list;
class ZRV2_idimension_system;
class ZRV2_model_statistics;
class ZRV2_node_list;
class ZRV2_p_node;
class ZRV2_dimension;

// Bit of the dimension data flag word: the two quantities are equal (clear: opposite).
inline constexpr std::uint32_t kEqualDerivativeAligned = 0x10u;

class ZRV2_equal_derivative_d_node : public ZRV2_d_node {
 public:
  // Between the curves `a` and `b`, or (second form) between `c` and itself. No value holder.
  ZRV2_equal_derivative_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, int kind,
                               void* application_pointer);
  ZRV2_equal_derivative_d_node(ZRV2_g_node* c, ZRV2_node_list* list, int kind, void* application_pointer);
  ~ZRV2_equal_derivative_d_node() override;

  // The d_node answer combined with the code derived from the group's G_* status.
  int combined_public_status(int value) override;
  // Forgets the group, then the d_node re-attachment.
  void reattach_ends() override;
  int is_equal_derivative() override { return 1; }
  // The help parameters on A and B: read where placed, computed from the geometry otherwise.
  int get_two_values(double* first, double* second) override;
  // A solved constraint with help points rewrites them from get_two_values.
  void update_alignment() override;
  int equal_derivative_order() override { return static_cast<int>(curvature_flag); }
  // Solves for the parameters where the condition holds, started at the help parameters, under the
  // application's sense; a help point held by a parameter node must lie there
  // (nodes/constraints/equal_derivative_satisfaction.cpp). Two ends that are not curves: the plain test.
  int satisfied_status() override;
  ZRV2_g_node* get_equal_group_owner() override { return equality_group; }

  // Both ends curves, and every help-point p_node at the ends (with those tied to it through equal
  // parameters) driven and owned by equal-derivative members.
  bool parameters_tied_by_members();
  // Replaces this EQUAL_DIRECTION by an internal TANGENT in `list` (see the source); the tangency.
  ZRV2_d_node* replace_by_tangency(ZRV2_node_list* list);

  std::uint32_t curvature_flag = 1;       // 1: curvature groups compare curvatures, else radii
  ZRV2_g_node* equality_group = nullptr;  // the group after expansion; not owned
};

// One end of an equal-derivative constraint: measures the quantity on its first end, the curve, at
// its help point. The origin constraint and the group link live in the member base.
class ZRV2_equal_der_d_node : public ZRV2_equal_d_node {
 public:
  // A member of kind `member_kind` (41, 43, 44, 45) measuring on `first_end` with the holder's help
  // point; data flag 0x10 set.
  ZRV2_equal_der_d_node(int member_kind, ZRV2_dimension* holder, ZRV2_g_node* first_end, ZRV2_g_node* second_end,
                        ZRV2_ap_node* origin_end_link_, ZRV2_g_node* group, ZRV2_node_list* list, ZRV2_d_node* origin);
  ~ZRV2_equal_der_d_node() override;

  // Releases the constraints tied to the member's help parameter (flags 0x20, 0x40), then the member.
  int release_with_status(int status) override;
  // The origin constraint.
  ZRV2_v_node* equal_derivative_partner() override;
  // Passes the option to the origin's data too.
  void set_data_option(int tag) override;
  // No plain target value: 0.
  int target_value(int* out_kind, double* out_value) override;
  // The d_node reset, then the help point refreshed from the origin's at the same end.
  void reset_dimension_data(int a) override;
  // The parameter on the member's curve where the quantity equals the group's value; 0 on failure.
  int get_value_out(double* out) override;
  // A solved member moves its help parameter to get_value_out.
  void update_alignment() override;
  ZRV2_d_node* as_equal_der_d_node() override { return this; }
  ZRV2_d_node* as_equal_der_d_node_2() override { return this; }

  // The stored orientation sense of the member (see the source).
  int compute_orientation_sense();
  // The pair orientation of the two geometries, minus 1 when the first end is a curve.
  int get_value_39();
  // Whether the member's curve has the same point and quantity at t1 and t2.
  bool equal_derivative_residual(double t1, double t2, double linear_tolerance, double angular_tolerance);
  using ZRV2_d_node::equal_derivative_residual;
  // Whether this and `other` act at one help point on `curve`.
  bool same_help_point_on(ZRV2_d_node* other, ZRV2_g_node* curve);
  // This member keeps, `other` was pruned: a driven help parameter of this member takes over the
  // other's free one.
  void take_help_point_from(ZRV2_equal_der_d_node* other);
  // Free help-point p_nodes among this member's and the partner's at their first ends.
  int free_parameter_count(ZRV2_equal_der_d_node* partner);
  // The data lack flag 0x10.
  bool is_opposite();
  // The origin as an equal-derivative constraint (null when it is none).
  ZRV2_equal_derivative_d_node* origin() const;

  ZRV2_ap_node* origin_end_link = nullptr;  // the origin's end link at this member's first end
};

// Auxiliary geometry of an internal tangent point: the point lies on both curves of its two
// coincidences, at the tangency's help parameter.
class ZRV2_ig_tangent_point : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_tangent_point(ZRV2_d_node* first, ZRV2_d_node* second)
      : first_coincidence(first), second_coincidence(second) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  ZRV2_d_node* first_coincidence;   // not owned
  ZRV2_d_node* second_coincidence;  // not owned
};

// Expands every active equal-derivative constraint of `list` into a group with two members; true
// when any was expanded.
bool zrv2_expand_equal_derivatives(ZRV2_idimension_system* system, ZRV2_d_node_list* list);
// One member on `curve` for the origin end link; null when the kind is outside 19-22.
ZRV2_equal_der_d_node* zrv2_make_equal_derivative_member(ZRV2_g_node* curve, int constraint_kind,
                                                         ZRV2_ap_node* origin_end_link, ZRV2_p_node* origin_p_node,
                                                         ZRV2_g_node* group, ZRV2_node_list* group_list,
                                                         ZRV2_node_list* member_list, ZRV2_d_node* origin);
// ZRV_ED_ALIGNMENT_EQUAL 0 or ZRV_ED_ALIGNMENT_OPPOSITE 1 from the current geometry.
int zrv2_decide_equal_derivative_alignment(ZRV2_equal_derivative_d_node* constraint);
// The internal tangent point of a tangency between two curves; the new point node or null.
ZRV2_g_node* zrv2_make_tangent_point(ZRV2_d_node* tangency, ZRV2_node_list* group_list,
                                     ZRV2_node_list* constraint_list);
// The member of the next link in the member's group list (for an equal-derivative member: its
// partner); null outside a group.
ZRV2_d_node* zrv2_equal_group_reference(ZRV2_d_node* member);
// Whether constraints a and b act at one help point on g: always off a curve; else both need a
// help-point p_node there with one side state, and then one group (either driven) or parameters
// within the curve's parameter tolerance (both in state 0).
bool zrv2_same_help_point_on(ZRV2_d_node* a, ZRV2_d_node* b, ZRV2_g_node* g);
