#pragma once
// Keeping a help parameter valid through a solve: how much of a proposed step it may take, where it
// stops at a limit or a discontinuity of its curve, when it is held at a corner and when it is pushed
// across, how its curve point is evaluated while it sits on a discontinuity, and how it is wrapped,
// clamped and clipped. These are the per-record bodies of the parametric rows' parameter operations;
// a row applies them to record 0, then record 1. The column of a record carries the parameter times
// its curve context's parameter scale. The records are not owned.
//
// A held record (`placed`) always sits on its holding discontinuity (`discontinuity`); the record is
// in that discontinuity's watcher list exactly while the link is set.

#include "foundation/newton/bound_action.h"
#include "numeric/matrix_row.h"

class ZRV2_discontinuity;
class ZRV2_dimension_data;
class ZRV2_geometry;
class ZRV2_row_help_parameter;
struct ZRV2_curve_point;
struct ZRV2_derivative_context;

// Watches one help parameter: a corner whose parameter window (widened by the tolerance) contains
// the record's parameter holds the record.
class ZRV2_check_dcon : public ZRV2_bound_action {
 public:
  ZRV2_check_dcon(ZRV2_row_help_parameter* record_, double tolerance_) : record(record_), tolerance(tolerance_) {}
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  ZRV2_row_help_parameter* record = nullptr;  // not owned
  double tolerance = 0.0;                     // the curve's parameter tolerance
};

// ---- record operations ----
// The record's curve point: on a discontinuity that contains the parameter with no side asked for,
// the discontinuity's point on its current side; a record that moved off its discontinuity (with
// side match) leaves it first; else the curve evaluated at the normalised parameter from the
// record's side. Non-curves give the parameter with a zero point. 0 without a curve.
int zrv2_help_parameter_evaluate(ZRV2_row_help_parameter& record, ZRV2_curve_point& out);
// Held at d (placed, on-discontinuity link, watcher list); a null d releases the hold.
void zrv2_help_parameter_hold(ZRV2_row_help_parameter& record, ZRV2_discontinuity* d);
void zrv2_help_parameter_release_hold(ZRV2_row_help_parameter& record);
// The on-discontinuity link := d (null clears it), watcher lists kept in step.
void zrv2_help_parameter_set_on(ZRV2_row_help_parameter& record, ZRV2_discontinuity* d);
// x within the curve's parameter tolerance of a limit of a bounded curve.
bool zrv2_help_parameter_at_limit(const ZRV2_row_help_parameter& record, double x);
// Re-checks whether a record that is not held sits on a corner; without discontinuity crossing
// (`crossing` 0) the attempt limit becomes 0.
void zrv2_help_parameter_rearm_watch(ZRV2_row_help_parameter& record, int crossing);

// ---- step control (the row operations, one record each) ----
// The fraction of the column step X(column) that the record may take (2.0 unrestricted); the step
// of a parameter standing on a limit is snapped onto it first. `met_bound` is set when the record
// became held. A fixed or held record answers 2.0.
double zrv2_help_parameter_step_factor(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                       zrv2_vector& step, int& met_bound);
// After a step: a parameter within tolerance of a limit that it moves towards (or `force`) is put on
// it; with fix at limit it also becomes fixed (answer 1). Periodic parameters are wrapped.
int zrv2_help_parameter_check_bounds(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                     const zrv2_vector& step, int force);
// A jiggle step re-expressed through the parameter maps: reversed when it would leave a bounded
// curve, moved to the asked side on a discontinuity, reversed off a singular point.
void zrv2_help_parameter_limit_step(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                    zrv2_vector& step);
// Whether a held record lies on an acceptable side of its discontinuity for the dimension and the
// other end (`other` the other record, `other_geometry` the other end's geometry); `side` the side
// state asked for on the own geometry, `mode` the caller's mode word; `preferred` (may be null)
// receives the end the question prefers. A record that is not held passes.
int zrv2_help_parameter_check_side(ZRV2_row_help_parameter& record, ZRV2_row_help_parameter* other,
                                   ZRV2_geometry* other_geometry, int first, int side, ZRV2_dimension_data* data,
                                   int mode, int* preferred);
// A held record with no side asked for that fails its check: counts the attempt, and beyond the
// attempt limit moves 5 parameter tolerances past the discontinuity and releases the hold.
void zrv2_help_parameter_push_across(ZRV2_row_help_parameter& record, ZRV2_row_help_parameter* other,
                                     ZRV2_geometry* other_geometry, int first, ZRV2_dimension_data* data);
// A held record takes its discontinuity's parameter on the current side.
void zrv2_help_parameter_finalise(ZRV2_row_help_parameter& record);
// Carries out a pending jump across a gap and clears it.
void zrv2_help_parameter_carry_out_jump(ZRV2_row_help_parameter& record);
