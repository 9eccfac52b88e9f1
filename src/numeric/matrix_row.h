#pragma once
// ZRV2_matrix_row: one row of a numerical solve, carrying one or more equations, each with its own
// equation number (its row in the residual vector and the Jacobian). The numerical subdiagram knows
// constraints only through their rows: it numbers the rows' equations, lets them write residuals and
// Jacobian entries, asks them for their tolerance test and lets them take part in the step control.
// A row lives in exactly one row list of its subdiagram (which owns it) for one attempt.
//
// Equation-index entries: 0 or more is an equation number; -1 inactive (or not yet numbered); -2 and
// -3 set aside by the over-definition analysis; -4 deactivated.

#include <cstdint>
#include <memory>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "numeric/jacobian_sink.h"
#include "nodes/node.h"

class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_foa_collector;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_row_help_parameter;
class ZRV2_subdiagram;
class ZRV2_subdiagram_c_record;
class ZRV2_subdiagram_g_record;
class ZRV2_v_node;
struct ZRV2_derivative_context;

using zrv2_matrix = Tarnis::zrv2::matrix::v1::matrix;
using zrv2_vector = Tarnis::zrv2::matrix::v1::vector;

// Equation-index codes below 0.
inline constexpr std::int32_t kEquationInactive = -1;
inline constexpr std::int32_t kEquationSetAsideOne = -2;
inline constexpr std::int32_t kEquationSetAsideTwo = -3;
inline constexpr std::int32_t kEquationDeactivated = -4;

// Row type ids (ZRV2_matrix_row::row_type). ZRV2_equal_derivative_row answers 1 like its base;
// ZRV2_star_row, ZRV2_parameter_row and ZRV2_spline_constraint_row are abstract and have none.
enum zrv2_row_type : std::int32_t {
  kRowMatrix = 0,
  kRowDimension = 1,
  kRowRadius = 2,
  kRowEquation = 3,
  kRowNlEquation = 4,
  kRowInequality = 5,
  kRowSymmetry = 6,
  kRowPattern = 7,
  kRowSingularTangent = 8,
  kRowPpOnL = 9,
  kRowParametric = 10,
  kRowCpParametric = 11,
  kRowSingTangPara = 12,
  kRowSingularParametric = 13,
  kRowSetTangent = 14,
  kRowDiagSetTangent = 15,
  kRowEndTangent = 16,
  kRowFixedPlTangent = 17,
  kRowCommonDependeeTangent = 18,
  kRowScalableSetTangent = 19,
  kRowScale = 20,
  kRowPpScale = 21,
  kRowFixedParameter = 22,
  kRowOffset = 23,
  kRowEqualParameter = 24,
  kRowMidstar = 25,
  kRowDependence = 26,
  kRowVarParameter = 27,
  kRowAngledCircularPattern = 28,
  kRowDeriv1 = 29,
  kRowDeriv2 = 30,
  kRowDeriv1Dir = 31,
  kRowDeriv1Len = 32,
  kRowCurvature = 33,
  kRowDeriv1x = 34,
  kRowDeriv1y = 35,
  kRowDeriv2x = 36,
  kRowDeriv2y = 37,
  kRowEqualDirection = 38,
  kRowEqualCurvature = 39,
  kRowEqualFirstDerivative = 40,
  kRowEqualSecondDerivative = 41,
  kRowDraggedPpOnL = 42,
  kRowInterpParameter = 43,
  kRowZeroPpDist = 44,
  kRowCpDependence = 45,
  kRowCurveLength = 46,
  kRowHxbLoopDimension = 47,
  kRowScaleFactor = 48,
  kRowErt = 49,
};

class ZRV2_matrix_row : public ZRV2_node {
 public:
  // Linked as the new head of `list` with the mark pool as the node's pool; chain flag 1; `count`
  // entries. With a record: the record is resized to `count` (its states kept when it already has
  // that many) and the entries whose state is 2 are numbered from `first_equation` in order, the
  // others -1. Without one, entry i := first_equation + i. The record is not made to point at the row.
  ZRV2_matrix_row(ZRV2_subdiagram_c_record* record, int first_equation, ZRV2_node_list* list, std::uint32_t* mark_pool,
                  int count);
  // Frees the entries and unlinks the row (lists never own their rows).
  ~ZRV2_matrix_row() override;

  // ---- non-virtual operations ----
  // Entry 0 (negative when the first equation is not active; -1 without entries).
  std::int32_t row_index() const { return first_equation_index(); }
  std::int32_t first_equation_index() const;
  std::int32_t last_equation_index() const;
  int active_equation_count() const;
  int inactive_equation_count() const { return entry_count() - active_equation_count(); }
  // 1 when an entry is below -1.
  int has_parked_equation() const;
  // Entry i := first + i for every entry; returns the equation count.
  int number_all_equations(int first);
  // Every entry := value; returns the equation count.
  int set_all_equation_indices(std::int32_t value);
  // Entry i := value; nothing out of range.
  void set_equation_index(int i, std::int32_t value);
  // Entry i, -1 out of range.
  std::int32_t equation_index(int i) const;
  // The entries in use: the equation count, never below 0 nor above the array.
  int entry_count() const;
  // The subdiagram that owns the row's list; null outside a row list.
  ZRV2_subdiagram* subdiagram() const;
  // Asks the other rows of this row's list, starting after this one and stopping on coming back to
  // it, for the help-parameter record of `constraint` at its end link on `geometry`; the first answer
  // goes to `out` and gives 1, no answer 0 (`out` untouched).
  int find_list_help_parameter(ZRV2_d_node* constraint, ZRV2_g_node* geometry, ZRV2_row_help_parameter*& out);
  // 1 when the row's type keeps the solver from its second-order and singular-solution steps
  // (rows with help parameters, curve conditions and the loop and drag rows).
  int blocks_singular_steps();

  // ---- virtual operations, in slot order ----
  virtual void set_first_equation(int number);
  virtual void mark_help_nodes(ZRV2_flag& mark);
  // Numbers every entry that is 0 or more, in array order from `first`; negative entries stay.
  // Returns how many were numbered.
  virtual int number_equations(ZRV2_flag& mark, int first);
  // Gives the row's free help parameters the columns from `first_column` on; answers how many it
  // gave. With a freedom-analysis collector (null in a numerical attempt) each parameter is asked
  // whether the analysis sees it as a freedom; one that is not becomes fixed (column -2).
  virtual int number_parameters(int first_column, ZRV2_foa_collector* collector);
  // Writes the row's partial derivatives into the sink. The base writes through add_jacobian below
  // into a dense sink, and marks a sparse sink incomplete (the caller then forms a dense Jacobian).
  virtual void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits);
  // The dense entry point: the base hands the matrix to write_jacobian. A row class overrides
  // write_jacobian; overriding this one instead still works, with dense Jacobians only.
  virtual void add_jacobian(zrv2_matrix& jacobian, zrv2_vector& step_limits);
  virtual void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position);
  virtual void collect_variables(int* count, int* columns);
  virtual void add_residuals(zrv2_vector& residuals);
  virtual double row_scale(int caller_position, int equation_position, int count);
  virtual int find_touching_points();
  virtual int check_parameter_bounds(zrv2_vector& step, int mode);
  virtual double parameter_step_factor(zrv2_vector& step);
  virtual void apply_parameter_step(zrv2_vector& step);
  virtual int check_alignment();
  virtual void refresh_alignment();
  virtual void limit_parameter_step(zrv2_vector& step);
  // 0 when an entry that is 0 or more has a residual of magnitude above the linear tolerance; else 1.
  virtual int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance);
  virtual void finish_solve();
  virtual void mark_parameters_changed();
  virtual void mark_nodes_solved();
  virtual int row_type();
  virtual void report_value(ZRV2_g_node* variable);
  virtual void clear_marks(ZRV2_flag& mark);
  virtual int find_help_parameter();
  virtual ZRV2_row_help_parameter* help_parameter(int index);
  virtual ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link);
  virtual int help_parameter_count();
  virtual ZRV2_row_help_parameter* help_parameter_of_node(ZRV2_g_node* node);
  virtual int equal_state();
  virtual int is_required(int mode);
  virtual int check_parameter_sides(int mode);
  virtual void reset_discontinuity_checks();
  virtual void fix_parameter_sides();
  virtual void finalise_parameters();
  virtual int clear_parameter_changed();
  virtual int reset_parameter_at_discontinuity();
  virtual void check_tangent_side();
  virtual int clear_parameter_flag();
  virtual void reset_parameter_cache();
  virtual void end_solve();
  virtual int involves_geometry(ZRV2_g_node* node);
  virtual int end_state();
  virtual int is_removable(int mode);
  virtual void deactivate_equation(int position, int deactivate, int code);
  // Entry at the position := value, or every entry when the position is -1.
  virtual void set_equation_indices(int position, std::int32_t value);
  virtual int is_driving();
  virtual void sync_equal_parameter();
  virtual void dependence_info(int side_word);
  virtual ZRV2_d_node* d_node();
  virtual ZRV2_v_node* owner_node();
  virtual void check_equal_curvature();

  std::int32_t chain_flag = 1;                       // dependence rows chain derivatives only through rows that have it
  std::unique_ptr<std::int32_t[]> equation_indices;  // one entry per equation (see the codes above)
  std::int32_t equation_count = 0;                   // entries; the inequality row keeps -1 here while inactive
  std::int32_t capacity = 0;                         // entries allocated
};

// ---- helpers shared by the row classes ----
// J(i, k) += value when both indices lie inside the matrix; nothing otherwise.
void zrv2_add_jacobian_entry(zrv2_jacobian_sink jacobian, int i, int k, double value);
// J(i, k) := value inside the matrix.
void zrv2_set_jacobian_entry(zrv2_jacobian_sink jacobian, int i, int k, double value);
// r[i] := value when i lies inside the vector.
void zrv2_set_residual(zrv2_vector& residuals, int i, double value);
// r[i], 0 outside the vector.
double zrv2_residual_at(const zrv2_vector& residuals, int i);
// The record of the subdiagram that carries `node` (a set member's set record); null without one.
ZRV2_subdiagram_g_record* zrv2_row_record_of(const ZRV2_matrix_row* row, ZRV2_g_node* node);
// Deactivation of the dimension-row scheme: with `deactivate` the record's state of the equation (or
// of every equation for position -1) := code, the entry := -4 and the record's inactive count := the
// equation count minus the active entries; otherwise state 2 and entry -1, the count untouched.
// `recount` 0 leaves the inactive count alone in both cases.
void zrv2_deactivate_equations(ZRV2_matrix_row* row, ZRV2_subdiagram_c_record* record, int position, int deactivate,
                               int code, int recount);
// 1 when the record that carries `node` is that of a SCALABLE_SET, UNI_SCALABLE_SET or SET.
int zrv2_row_is_set_carried(const ZRV2_matrix_row* row, ZRV2_g_node* node);
// The same for the carrying record itself, as zrv2_row_record_of answers it (0 for null).
int zrv2_record_is_set(const ZRV2_subdiagram_g_record* record);
// Adds the context's derivatives into equation row n of the Jacobian at the columns of the node's
// record (freedoms in index order, fixed ones skipped; the rotational entry negated when the record
// is rotation-reversed) and lowers the step limit of each column whose entry exceeds the angular
// resolution to the context's limit. Nothing without a record.
void zrv2_scatter_jacobian(const ZRV2_matrix_row* row, zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                           ZRV2_g_node* node, const ZRV2_derivative_context* context);
// The same with the carrying record already looked up (zrv2_row_record_of of the row and the node).
void zrv2_scatter_jacobian_of(const ZRV2_matrix_row* row, const ZRV2_subdiagram_g_record* record,
                              zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* node,
                              const ZRV2_derivative_context* context);
// The first entry of a context that the node's record reads: an offset curve's own entries follow
// those of its root curve that this subdiagram does not solve (its total freedoms less its freedoms
// here), so that the offset distance is read after the base curve's entries. With
// `one_freedom_only` only a record of exactly one freedom starts late. 0 for every other node.
int zrv2_row_entry_start(const ZRV2_matrix_row* row, ZRV2_g_node* node, int one_freedom_only);
// The scale column of the SCALABLE_SET or UNI_SCALABLE_SET that holds the root curve of an
// OFFSET_PARAMETRIC or OFFSET_ELLIPSE node, with the set's derivative context (its reference point
// is the scaling centre) and the root's geometry. False when the node is no such offset, or the
// scale freedom has no free column.
struct ZRV2_offset_scale_column {
  int column = -1;
  ZRV2_derivative_context* set_context = nullptr;
  ZRV2_geometry* root = nullptr;
};
bool zrv2_offset_scale_target(const ZRV2_matrix_row* row, ZRV2_g_node* node, ZRV2_offset_scale_column& out);
// The context whose derivatives solve `node`: its own `context` unless the node is set-carried;
// then the context of the set containing the node's copy source, into which the member's
// derivatives are chained by the set's kind. A set-carried node without a containing set (or
// without a set context) gives `context` unchanged.
ZRV2_derivative_context* zrv2_row_solving_context(const ZRV2_matrix_row* row, ZRV2_g_node* node,
                                                  ZRV2_derivative_context* context);
