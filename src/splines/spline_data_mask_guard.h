#pragma once
// Scope guard over the application's spline data record for one spline call: every solver routine
// reaches the record through it. The mask may be overridden for a while; when the guard ends armed
// it writes the application's mask back, also when an exception unwinds. The record is borrowed
// (null allowed) and is the guard's first member.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "zrv/zrv_curves.h"

// The largest degree, control-point count and condition count a spline record may give. The counts
// size the arrays read from the record and the solver's own, and sums of them (a knot count is
// degree + control points + 1) must stay within an int.
inline constexpr int kSplineCountLimit = 1 << 20;

// Whether a count of a spline record lies in 0 .. kSplineCountLimit.
inline bool zrv2_spline_count_in_range(int count) { return count >= 0 && count <= kSplineCountLimit; }

// True when every bit of a is also set in b (a == a & b); true for a = 0.
inline bool zrv2_bits_all_set(std::uint32_t a, std::uint32_t b) { return (a & b) == a; }

class zrv2_spline_data_mask_guard {
 public:
  explicit zrv2_spline_data_mask_guard(ZRV_spline_data* record) : record_(record) {}
  ~zrv2_spline_data_mask_guard() { restore(); }
  zrv2_spline_data_mask_guard(const zrv2_spline_data_mask_guard&) = delete;
  zrv2_spline_data_mask_guard& operator=(const zrv2_spline_data_mask_guard&) = delete;

  ZRV_spline_data* record() const { return record_; }
  // The record's degree, control-point count and condition count, where its mask gives them, lie
  // in range (degree from 1, counts from 0, none above kSplineCountLimit); else their bits go into
  // the error mask and the answer is false. Checked before any count sizes a loop.
  bool counts_in_range();
  bool armed() const { return disarmed_ == 0; }
  // Only when disarmed: saves the record's mask, writes `mask` into the record and arms. Armed, or
  // without a record: nothing.
  void override_mask(std::uint32_t mask);
  // Only when armed: writes the saved mask back and disarms.
  void end_override();
  // End of scope: when armed, writes the saved mask back.
  void restore() { end_override(); }

  // ---- Field accessors: no index or null check; callers test presence first ----
  std::uint32_t mask() const { return record_->mask; }
  std::uint32_t bad_mask() const { return record_->bad_mask; }
  void set_bad_mask(std::uint32_t bits) { record_->bad_mask = bits; }
  void add_bad_mask(std::uint32_t bits) { record_->bad_mask |= bits; }

  int rigidity() const { return record_->rigidity; }
  void set_rigidity(int v) { record_->rigidity = v; }
  int periodicity() const { return record_->periodicity; }
  void set_periodicity(int v) { record_->periodicity = v; }
  int rationality() const { return record_->rationality; }
  void set_rationality(int v) { record_->rationality = v; }
  int dependence() const { return record_->dependence; }
  void set_dependence(int v) { record_->dependence = v; }
  int solving_mode() const { return record_->solving_mode; }
  void set_solving_mode(int v) { record_->solving_mode = v; }
  int parameterisation() const { return record_->parameterisation; }
  void set_parameterisation(int v) { record_->parameterisation = v; }
  int degree() const { return record_->degree; }
  void set_degree(int v) { record_->degree = v; }
  double* knots() const { return record_->knots; }
  void set_knot(int i, double v) { record_->knots[i] = v; }
  int cp_n() const { return record_->cp_n; }
  void set_cp_n(int v) { record_->cp_n = v; }
  ZRV2_g_node** cp_g_nodes() const { return record_->cp_g_nodes; }
  void set_cp_g_node(int i, ZRV2_g_node* v) { record_->cp_g_nodes[i] = v; }
  double* cp_vectors() const { return record_->cp_vectors; }
  void set_cp_vector(int i, const ZRV2_vector_2d& v) { set_pair(record_->cp_vectors, i, v); }
  double* cp_weights() const { return record_->cp_weights; }
  void set_cp_weight(int i, double v) { record_->cp_weights[i] = v; }
  int* cp_freedoms() const { return record_->cp_freedoms; }
  void set_cp_freedom(int i, int v) { record_->cp_freedoms[i] = v; }
  int interp_n() const { return record_->interp_n; }
  void set_interp_n(int v) { record_->interp_n = v; }
  ZRV2_g_node** interp_g_nodes() const { return record_->interp_g_nodes; }
  void set_interp_g_node(int i, ZRV2_g_node* v) { record_->interp_g_nodes[i] = v; }
  ZRV2_g_node** interp_v_nodes() const { return record_->interp_v_nodes; }
  // The pair 2i, 2i + 1 of condition i.
  void set_interp_v_nodes(int i, ZRV2_g_node* first, ZRV2_g_node* second) {
    record_->interp_v_nodes[2 * i] = first;
    record_->interp_v_nodes[2 * i + 1] = second;
  }
  double* interp_vectors() const { return record_->interp_vectors; }
  void set_interp_vector(int i, const ZRV2_vector_2d& v) { set_pair(record_->interp_vectors, i, v); }
  double* interp_parameters() const { return record_->interp_parameters; }
  void set_interp_parameter(int i, double v) { record_->interp_parameters[i] = v; }
  int* interp_types() const { return record_->interp_types; }
  void set_interp_type(int i, int v) { record_->interp_types[i] = v; }
  double* interp_weights() const { return record_->interp_weights; }
  void set_interp_weight(int i, double v) { record_->interp_weights[i] = v; }
  int* interp_durations() const { return record_->interp_durations; }
  void set_interp_duration(int i, int v) { record_->interp_durations[i] = v; }
  int* interp_statuses() const { return record_->interp_statuses; }
  void set_interp_status(int i, int v) { record_->interp_statuses[i] = v; }
  int interp_con_bal() const { return record_->interp_con_bal; }
  void set_interp_con_bal(int v) { record_->interp_con_bal = v; }
  int* interp_d_statuses() const { return record_->interp_d_statuses; }
  void set_interp_d_status(int i, int v) { record_->interp_d_statuses[i] = v; }
  double* scale_direction() const { return record_->scale_direction; }
  void set_scale_direction(int i, double v) { record_->scale_direction[i] = v; }

  // True when every array whose bit is in the mask is present; each missing one adds its bit to the
  // record's bad_mask (all are flagged before the answer). The full check also covers the freedoms,
  // the condition nodes and the output arrays; the control-point node array is never part of it.
  bool arrays_present(int full);
  // ZRV_BS_STATUS_OK (0) when the record may create a spline, ZRV_BS_STATUS_BAD_DATA (2) otherwise,
  // with the offending fields in bad_mask. `splines_450` is the back-door switch, `tolerance` the
  // context's relative tolerance.
  int validate_new_spline(int splines_450, double tolerance);

 private:
  // Copies one 2D point (16 bytes) to elements 2i and 2i + 1.
  static void set_pair(double* array, int i, const ZRV2_vector_2d& v) {
    array[2 * i] = v.x;
    array[2 * i + 1] = v.y;
  }

  ZRV_spline_data* record_;       // not owned; null allowed
  std::uint32_t saved_mask_ = 0;  // the application's mask while overridden
  std::int32_t disarmed_ = 1;     // 1 while the record holds the application's own mask
};

// The count rules shared by the new-spline and change checks: degree, minimum numbers of control
// points or conditions, the kinds of the given nodes and the order of the parameters. False (with the
// field in bad_mask) at the first failure; `guard` must hold a record.
bool zrv2_spline_data_check_counts(int interpolated, int periodic, int degree, int cp_count, int condition_count,
                                   zrv2_spline_data_mask_guard* guard, double tolerance);

class ZRV2_manager_globals;

// The knot-vector rule for order k and n knots: non-decreasing; runs of knots closer than tau x b
// (b the largest of tau and every |knot|) no longer than k; a non-empty domain
// |knot[k - 1] - knot[n - k]| >= tau b. tau is the context's relative tolerance.
bool zrv2_knot_vector_valid(int k, int n, const double* knots, ZRV2_manager_globals* context);
bool zrv2_knot_vector_valid_tol(int k, int n, const double* knots, double tolerance);
