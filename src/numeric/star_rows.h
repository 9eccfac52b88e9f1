#pragma once
// Star rows: the numerical row of a star node (a symmetry, a pattern instance or an equal relative
// transform between three geometries). One row carries the equations of the whole star; it marks the
// three spokes when it is built, so a star gets one row whichever spoke the set-up meets first. The
// row keeps the spokes' constraint records in step when equations are deactivated.
//
// The symmetry equations by code: 0 the midpoint of A and B lies on the axis X, 1 A - B is
// perpendicular to X, 2 the line directions are mirror images in X, 3 the lines meet X at mirror
// points, 4 the curve directions are mirror images. Angular residuals are lengths (times the
// solve's rotation scale).

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "numeric/dimension_row.h"

class ZRV2_dimension_data;
class ZRV2_flag;
class ZRV2_geometry;
class ZRV2_node_list;
class ZRV2_star_node;
struct ZRV2_derivative_context;

// Equation code of equation `equation` of a symmetry star in state `star_state` by the kind of A; -1
// when none.
int zrv2_symmetry_equation_code(ZRV2_geometry* a, int star_state, int equation);
// Codes 2 and 4 are angles; code 1 too while the normalised-equation switch is on.
bool zrv2_symmetry_equation_is_angular(int code, int normalised);
// Residual of one symmetry equation. `half_space` is the constraint's half-space value (2 mirrors
// directions with opposite sense); `centre` the subdiagram's centre point (code 3 measures at its foot
// on X); `normalised` the subdiagram's normalised-equation switch.
double zrv2_symmetry_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int half_space,
                              const ZRV2_vector_2d& centre, int star_state, int equation, int normalised);
// Its first derivatives into the contexts of A, B and X (each reset first; a null context is skipped).
void zrv2_symmetry_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                               ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int half_space,
                               const ZRV2_vector_2d& centre, int star_state, int equation, int normalised);

// Second derivatives of symmetry equation i (star state s) for the constrained minimisation, codes 0,
// 1 and 3 (codes 2 and 4 are linear in the rotations and leave the blocks zero): blocks A-A, B-B, X-X,
// A-B, A-X, B-X (rows of a cross block are the first geometry's freedoms; all zero on entry). X's
// rotation column is in units of its context's rotation scale; h and the centre point as for the
// residual.
void zrv2_symmetry_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                      const ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                      ZRV2_geometry* x, int h, const ZRV2_vector_2d& centre, int star_state,
                                      int equation, int normalised, zrv2_hessian_block& aa, zrv2_hessian_block& bb,
                                      zrv2_hessian_block& xx, zrv2_hessian_block& ab, zrv2_hessian_block& ax,
                                      zrv2_hessian_block& bx);

// The half-space value (alignment attribute 2) of dimension data; 0 without data.
int zrv2_star_half_space(ZRV2_dimension_data* data);
// The subdiagram's normalised-equation switch.
int zrv2_normalised_equation_switch(ZRV2_subdiagram* subdiagram);

// A set member's diagonal second-derivative block turned into the block of the set that carries it:
// `out` becomes the set's context and the block is transformed by the set's kind. A node that is
// not set-carried keeps the member context and its block.
void zrv2_diagonal_block_to_set(const ZRV2_dimension_row* row, ZRV2_g_node* node, ZRV2_derivative_context* member,
                                ZRV2_derivative_context*& out, zrv2_hessian_block& block);

// The abstract row of a star. Derived from the dimension row only for its shared services (solving
// context, scatter, variable columns); it carries no d_node.
class ZRV2_star_row : public ZRV2_dimension_row {
 public:
  // Equation count: the larger of the first and second spoke's. Built on the first spoke's
  // constraint record; marks the three spokes with the flag and attaches the row to every spoke's
  // record.
  ZRV2_star_row(int first_equation, ZRV2_star_node* star, ZRV2_node_list* list, ZRV2_flag& flag);
  ~ZRV2_star_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  double row_scale(int, int, int) override { return 1.0; }
  void refresh_alignment() override {}
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override {}
  // OVER_DEF on the three end nodes, the star and the three spokes.
  void mark_nodes_solved() override;
  int row_type() override { return kRowMatrix; }
  void report_value(ZRV2_g_node*) override {}
  void clear_marks(ZRV2_flag& mark) override;
  int equal_state() override { return 0; }
  int is_required(int mode) override;
  int involves_geometry(ZRV2_g_node*) override { return 0; }
  // 0 when the first or second end is frozen.
  int is_removable(int mode) override;
  // Keeps the three spokes' records in step (see the source).
  void deactivate_equation(int position, int deactivate, int code) override;
  int is_driving() override { return 0; }
  ZRV2_d_node* d_node() override { return nullptr; }

  ZRV2_star_node* star() const { return star_; }
  ZRV2_g_node* first_end() const;
  ZRV2_g_node* second_end() const;
  ZRV2_g_node* third_end() const;
  int star_state() const;
  // The dimension data of the star's constraint; null without one.
  ZRV2_dimension_data* star_data() const;

 protected:
  // The class's first-derivative kernel and residual of equation i; the base writes nothing.
  virtual void equation_derivatives(ZRV2_derivative_context*, ZRV2_derivative_context*, ZRV2_derivative_context*, int) {
  }
  virtual double equation_residual(int) { return 0.0; }
  virtual bool equation_is_angular(int) { return false; }
  // The three nodes the residual and Jacobian read (the pattern row may substitute them).
  virtual void working_nodes(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const;
  // The derivative context of a node in the owning subdiagram; null without a record.
  ZRV2_derivative_context* context_of(ZRV2_g_node* node) const;
  // The count := 0, then the columns of the star's A, B and X.
  void collect_three(int* count, int* columns) const;

  ZRV2_star_node* star_ = nullptr;  // not owned
};

class ZRV2_symmetry_row : public ZRV2_star_row {
 public:
  ZRV2_symmetry_row(int first_equation, ZRV2_star_node* star, ZRV2_node_list* list, ZRV2_flag& flag)
      : ZRV2_star_row(first_equation, star, list, flag) {}
  int row_type() override { return kRowSymmetry; }
  int is_driving() override { return 1; }
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  // The columns of A, B and X.
  void collect_variables(int* count, int* columns) override;

 protected:
  void equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                            int i) override;
  double equation_residual(int i) override;
  bool equation_is_angular(int i) override;

 private:
  ZRV2_vector_2d centre_point() const;
};

// The equal-relative-transform row: the image of A under X's relative transform coincides with B.
class ZRV2_ert_row : public ZRV2_star_row {
 public:
  ZRV2_ert_row(int first_equation, ZRV2_star_node* star, ZRV2_node_list* list, ZRV2_flag& flag)
      : ZRV2_star_row(first_equation, star, list, flag) {}
  int row_type() override { return kRowErt; }
  int is_driving() override { return 1; }
  // The symmetry row's choice for a caller that needs them: the columns of A, B and X.
  void collect_variables(int* count, int* columns) override;
  // No second derivatives.
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Never removable under a flag with a non-zero low byte.
  int is_removable(int mode) override;

 protected:
  void equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                            int i) override;
  double equation_residual(int i) override;
  bool equation_is_angular(int i) override;
};
