#pragma once
// The walk over the strategy table of ZRV2_subdiagram::compute: which entries run, in which order,
// under which columns, and where the walk stops. The subdiagram supplies the gates that depend on its
// state and the actions of one entry through ZRV2_strategy_steps, so the walk itself holds no solver
// state.

struct ZRV2_strategy_options;

// The strategy table: nine entries of eight columns, tried in this order.
//   c0 0: seed strategy (freeze one surplus freedom)   c1 0: pair mode, 1 plain rows, 2 parameter mode
//   c2 1: pseudo-inverse fall-back allowed              c3 1: a failure becomes the fallback geometry
//   c4 1: circle-ellipse tangency pre-step              c5 1: only after a help parameter met its bound
//   c6 0: anchoring forced, only with flagged records   c7 1: disabled entry (never runs)
inline constexpr int kStrategyCount = 9;
inline constexpr int kStrategyColumns = 8;
inline constexpr int kStrategyTable[kStrategyCount][kStrategyColumns] = {
    {0, 0, 0, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 1, 0}, {1, 1, 1, 0, 0, 1, 1, 0},
    {1, 2, 0, 0, 0, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 1},
};

// What one walk asks of its subdiagram. Every gate is asked only when the entry's earlier gates
// passed, in the table's column order.
class ZRV2_strategy_steps {
 public:
  virtual ~ZRV2_strategy_steps() = default;
  // A help parameter met its bound during an earlier entry (gate of c5 = 1).
  virtual bool bound_met() = 0;
  // The parametric curves need the parameter strategy (gate of c1 = 2).
  virtual bool parameter_strategy_needed() = 0;
  // Sets the entry's flags (step 2 of an entry).
  virtual void begin_entry(int entry, const int* columns, ZRV2_strategy_options& options) = 0;
  // The circle-ellipse pre-step applies (gate of c4 = 1); asked after begin_entry.
  virtual bool circle_ellipse_applies() = 0;
  // Prepares rows and numbers; false ends the walk.
  virtual bool prepare(ZRV2_strategy_options& options) = 0;
  // A scale subdiagram whose equations outnumber its variables ends the walk here.
  virtual bool stops_overdetermined(ZRV2_strategy_options& options) = 0;
  // Runs the Newton solve under `columns` (c2 and c5 read) and clears the attempt; the result code.
  virtual int solve(const int* columns, ZRV2_strategy_options& options) = 0;
  // After a failed solve under `columns` (c3 read): keeps the fallback, puts the start geometry back.
  virtual void failed(const int* columns) = 0;
};

// Walks the table. The result goes to options.result; the answer is the last entry whose preparation
// ran (-1 when none did).
int zrv2_run_strategy_table(ZRV2_strategy_steps& steps, ZRV2_strategy_options& options);

class ZRV2_geometry;

// t, or t moved by 10 parameter tolerances of `curve` away from a place where `other` is singular at
// u and `curve` is singular at the same point (used for the start values of coincidences of curves).
double zrv2_nudge_parameter(double t, double u, ZRV2_geometry* curve, ZRV2_geometry* other);
