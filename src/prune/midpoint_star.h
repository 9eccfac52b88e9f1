#pragma once
// The MIDPOINT constraint and the star that stands for it while a dimension system is evaluated. The
// application adds a MIDPOINT between ends E1 and E2 with midpoint geometry M; the evaluation set-up
// replaces it by a ZRV2_midpt_star (unknown list) joined by two MIDSTAR_END spokes (E1, E2) and one
// MIDSTAR_CEN spoke (M) on the internal list, and the MIDPOINT itself turns REDUNDANT with inactive
// ends. Pruning rules may dissolve the star again. The constraint owns neither star nor spokes.

#include "foundation/values/vector_2d.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"

class ZRV2_dimension;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node_list;
class ZRV2_idimension_system;
class ZRV2_midpt_star;
template <class T>
class ZRV2_stack;

class ZRV2_midpoint_d_node : public ZRV2_d_node {
 public:
  // Ends `first` (E1) and `second` (E2), midpoint geometry `midpoint` (M).
  ZRV2_midpoint_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* midpoint,
                       ZRV2_node_list* list, void* application_pointer, int creation_flag);
  ~ZRV2_midpoint_d_node() override;

  // M drops the node from its dependent constraints first.
  void erase() override;
  // The base answer, combined with the replacing symmetry's (else the axis coincidence's) public
  // status when not both of them are D_SOLVED.
  int combined_public_status(int value) override;
  // Forgets the star, the replacing symmetry and the axis coincidence.
  void reattach_ends() override;
  ZRV2_g_node* get_midpoint_node() override { return midpoint; }
  ZRV2_g_node* dependency_geometry_3() override { return midpoint; }
  // None of E1, E2, M free, or the three held in one rigid body.
  bool is_between_rigid() override;
  void replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) override;

  // The star standing for the constraint; null when there is none.
  ZRV2_midpt_star* star_forward_4() const { return star; }

  ZRV2_midpt_star* star = nullptr;            // not owned (unknown list)
  ZRV2_g_node* midpoint;                      // M; not owned
  ZRV2_d_node* replacing_symmetry = nullptr;  // internal SYMMETRIC standing for the midpoint; not owned
  ZRV2_d_node* axis_coincidence = nullptr;    // internal COINCIDENT of M and that axis; not owned
};

class ZRV2_midpt_star : public ZRV2_star_node {
 public:
  // A star in state 1 in `list` standing for `constraint`.
  ZRV2_midpt_star(ZRV2_midpoint_d_node* constraint, ZRV2_node_list* list, ZRV2_idimension_system* system,
                  ZRV2_manager_globals* context);
  ~ZRV2_midpt_star() override;

  int is_midpoint_star() override { return 1; }
  // Places nothing: resolved with its spokes' end geometries re-queued.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  ZRV2_d_node* source_constraint() override { return constraint_; }
  virtual ZRV2_midpoint_d_node* midpoint_constraint() { return constraint_; }

  ZRV2_midpoint_d_node* constraint_;  // not owned
};

class ZRV2_midstar_d_node : public ZRV2_star_d_node {
 public:
  // MIDSTAR_END for the end spokes, MIDSTAR_CEN for the centre spoke.
  ZRV2_midstar_d_node(int kind, ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_midstar_d_node() override;

  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  // Kind := the spoke's kind; value := 0 (MIDSTAR_CEN) or the distance from M's position to the
  // star's other end (MIDSTAR_END). Always 1.
  int target_value(int* out_kind, double* out_value) override;
  // The dimension data of the MIDPOINT behind the star.
  ZRV2_dimension_data* get_dimension_data_5() override;
};

// The MIDPOINT view of a constraint; null for any other.
ZRV2_midpoint_d_node* zrv2_as_midpoint(ZRV2_d_node* d);
// The midpoint star view of a geometry node; null for any other.
ZRV2_midpt_star* zrv2_as_midpoint_star(ZRV2_g_node* g);

// Builds the star of `constraint` on `g_list` and its three spokes on `d_list`; the constraint turns
// REDUNDANT with inactive ends. Nothing for a null argument or a constraint that has a star.
void zrv2_build_midpoint_star(ZRV2_midpoint_d_node* constraint, ZRV2_node_list* g_list, ZRV2_node_list* d_list);
// Builds the star of every MIDPOINT of the application's list whose first end link is active. 1 when
// at least one was built.
int zrv2_build_midpoint_stars(ZRV2_idimension_system* system);
// The counts record loses one MIDSTAR_CEN; spokes and star are erased; the constraint forgets its star
// and stays REDUNDANT with inactive ends.
void zrv2_dissolve_midpoint_star(ZRV2_midpt_star* star);
// E1, E2 and M of a star (null when a spoke is missing).
ZRV2_g_node* zrv2_midpoint_star_end(ZRV2_midpt_star* star, int index);
// A LINE coincident with M, E1 and E2 (only when E1 is not a LINE); 1 and *out := it, else 0.
int zrv2_star_common_line(ZRV2_midpt_star* star, ZRV2_g_node** out);
// Stars whose first ends are LINEs: their ends agree pairwise by defining class, in either order.
int zrv2_same_line_star_ends(ZRV2_midpt_star* a, ZRV2_midpt_star* b);
// Among B, C, D the first whose equality group size equals A's; out[0] := A, out[1] := it, out[2],
// out[3] := the other two in order. 1 when those two answer one group size too, else 0.
int zrv2_match_star_spokes(ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c, ZRV2_h_node* d, ZRV2_h_node** out_first,
                           ZRV2_h_node** out_match, ZRV2_h_node** out_rest_1, ZRV2_h_node** out_rest_2);
// The first collected MIDPOINT whose star has ends in the identity classes of a and b (either order)
// and a star line; *line and *centre written. 1 on success.
int zrv2_find_star_on_ends(ZRV2_stack<ZRV2_d_node>& midpoints, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node** line,
                           ZRV2_g_node** centre);
