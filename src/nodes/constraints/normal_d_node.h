#pragma once
// ZRV2_normal_d_node: a NORMAL constraint (two geometries meeting where their tangents are
// perpendicular). The solver never solves it directly: the first pass of the over-definition loop
// expands it into a foot point and a tangent line per curved end and up to eight support
// constraints, and releases it REDUNDANT. From then on the node answers for its supports (status,
// help points). It owns the slot array, not the supports (those live in the internal list). A NORMAL
// released as a duplicate points at the kept one through `primary`; following `primary` always
// ends at a node that is its own primary.

#include "foundation/values/vector_2d.h"
#include "nodes/d_node.h"

class ZRV2_bound_status;
class ZRV2_dimension;
class ZRV2_dimension_data;
class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_help_point;
class ZRV2_node_list;

class ZRV2_normal_d_node : public ZRV2_d_node {
 public:
  // Support slots; the even slot of a pair belongs to end A, the odd one to end B.
  static constexpr int kSlotCount = 8;
  static constexpr int kFootOnEnd = 0;      // COINCIDENT: foot point on its end (0 A, 1 B)
  static constexpr int kTangentOfEnd = 2;   // TANGENT: tangent line touches its end (2 A, 3 B)
  static constexpr int kFootOnTangent = 4;  // COINCIDENT: foot point on its tangent line (4 A, 5 B)
  static constexpr int kFeetMeet = 6;       // COINCIDENT: the two feet coincide
  static constexpr int kPerpendicular = 7;  // PERPENDICULAR: the two tangent lines

  ZRV2_normal_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list,
                     void* application_pointer, int creation_flag);
  ~ZRV2_normal_d_node() override;

  // ---- overrides ----
  // reattach_ends first, then the d_node erase.
  void erase() override;
  // The public status derived from the worst (lowest internal status) of this node and its supports;
  // the value given is ignored.
  int combined_public_status(int value) override;
  // Merges that derived status; at OVER_DEF or below also sets the worst status on both end nodes.
  int merge_public_status(int value) override;
  // Frees the slot array and makes the node its own primary again.
  void reattach_ends() override;
  // The kind pre-tests of line, circle and curve pairs, then the d_node test.
  int check_satisfied(ZRV2_manager_globals* context, int report) override;
  // The d_node reset; then the data's help points handed on to the TANGENT supports.
  void reset_dimension_data(int a) override;
  // The data's help points taken from the TANGENT supports (placed afresh when there is none).
  void update_alignment() override;
  // The help-point position of the support at g (TANGENT, else the foot COINCIDENT); 0 for a
  // geometry that is no end.
  int value_at_geometry(ZRV2_g_node* g, double* out) override;
  // The supports' help states too (those on the application's list are exchanged by its walk).
  void exchange_help_state_a() override;
  void exchange_help_state_b() override;
  int is_normal() override { return 1; }

  // ---- own operations ----
  // The support in `index` (0-7) as seen from this node, through the primary chain; null before
  // expansion or for an empty slot.
  ZRV2_d_node* support_node(int index);
  // The rotation mode applies: the context's NORMAL option is rotation, the node is on its system's
  // main list and its data (if any) has flag bit 5 clear.
  int is_rotation_normal();
  // Places help points `ha` (on end A) and `hb` (on end B) for the normal condition; 1 placed, 0 not.
  int locate_help_points(ZRV2_help_point* ha, ZRV2_help_point* hb, ZRV2_bound_status* bounds, int allow_rotation);
  // Expansion into auxiliary geometry and supports (new g_nodes on `g_list`, supports on `d_list`);
  // the node ends REDUNDANT.
  void expand(ZRV2_node_list* g_list, ZRV2_node_list* d_list);
  // The foot support of slot i on end E replaced by one at the same help parameter to F; the old one
  // is released REDUNDANT.
  void move_foot_support(int i, ZRV2_g_node* foot, ZRV2_g_node* end);
  ZRV2_d_node* slot(int i) const { return supports != nullptr && i >= 0 && i < kSlotCount ? supports[i] : nullptr; }
  void set_slot(int i, ZRV2_d_node* d);

  ZRV2_d_node** supports = nullptr;  // owned array of kSlotCount; the supports are not owned
  ZRV2_normal_d_node* primary;       // this node, or the NORMAL kept in its place; not owned

 private:
  // The worst node among this one and its supports.
  ZRV2_v_node* worst_node();
  // Slot i holds a support to exchange here: not on the application list, not in an earlier slot.
  bool exchange_once(int i) const;
};

// The NORMAL view of a constraint; null for any other.
ZRV2_normal_d_node* zrv2_as_normal(ZRV2_d_node* d);

// Whether a help point is on a curve (a help parameter). A handle's own is_parameter answers 0
// whatever it holds, so the implementation is asked.
bool zrv2_normal_help_on_parameter(const ZRV2_help_point* h);

// Final placement of a NORMAL's help points (step 7 of the placement): without rotation, help-point
// state 2 places them on the common normal, states 0 and 1 keep them; with rotation, at an
// intersection or a tangency point of fresh implementations (limits clamped on failure, result 0).
// A fixed help point (lasting mark set) keeps its value.
int zrv2_normal_finish_help_points(ZRV2_geometry* a, ZRV2_help_point* ha, ZRV2_geometry* b, ZRV2_help_point* hb,
                                   int state, int rotation, ZRV2_dimension_data* data, ZRV2_bound_status* bounds);

// Satisfaction pre-tests by end kinds; each passes when the side state it is given is not 2 or a help
// point it needs is missing.
int zrv2_normal_satisfied_line_curve(ZRV2_geometry* line, ZRV2_geometry* curve, ZRV2_help_point* h_curve,
                                     int side_state);
int zrv2_normal_satisfied_circle_curve(ZRV2_geometry* circle, ZRV2_geometry* curve, ZRV2_help_point* h_circle,
                                       ZRV2_help_point* h_curve, int side_state);
int zrv2_normal_satisfied_curve_curve(ZRV2_geometry* a, ZRV2_help_point* ha, int side_a, ZRV2_geometry* b,
                                      ZRV2_help_point* hb, int side_b);
