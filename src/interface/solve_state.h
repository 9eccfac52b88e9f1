#pragma once
// The solve state of one dimension system: the solve phase that tells the geometry model which of a
// geometry's transform records is current, the bounds of the solve and the freedom-analysis flags.
// Created and owned by the evaluation state of the system. ZRV2_scoped_phase switches the phase for
// one block and restores it.

#include "foundation/values/box_2d.h"

class ZRV2_solve_state {
 public:
  // `phase` is left for the creator to set; `bounds` starts as the empty box.
  ZRV2_solve_state() = default;
  ~ZRV2_solve_state() = default;
  ZRV2_solve_state(const ZRV2_solve_state&) = delete;
  ZRV2_solve_state& operator=(const ZRV2_solve_state&) = delete;

  void set_phase(int phase) { this->phase = phase; }

  int phase = 0;                   // solve phase code 0-9
  // The bounds of the solve: the state's own box, unless a scope lends it another for its duration.
  ZRV2_box_2d* bounds = &own_bounds_;
  int analysis_flags[2] = {0, 0};  // freedom analysis
  // Fields of the evaluation driver that the geometry model reads.
  double size_tolerance = 0.0;  // sigma: size-dependent tolerance of identity tests
  double linear_tolerance = 0.0;
  int reevaluation = 0;  // set while preparing one kind of evaluation; composite phases
                         // then act like plain ones in reset, restore and relative reads
  // ---- post-solve tidy-up and candidate checks (post) ----
  int trial_flag = 0;      // set while the candidate checks restore curve shapes and compute
                           // alternatives; the transform enquiry then answers the identity
  int previous_phase = 0;  // the solve phase at the last tidy-up
  // ---- end post-solve tidy-up and candidate checks ----

  // ---- pattern configuration codes (pattern) ----
  int alignment_update = 1;  // nonzero allows placements to write alignment attributes
  // ---- end pattern configuration codes ----

  // ---- numerical scales read by the variable nodes (terms) ----
  double angle_scale = 1.0;           // divides the numerical increments of angle-driven variables
  double curvature_scale = 1.0;       // divides the increments of curvature-condition variables
  double length_scale = 1.0;          // multiplies the angle-type curve terms of equation rows
  int ellipse_tangency_selector = 0;  // nonzero: fewer start angles in ellipse-circle tangency placement
  // ---- end numerical scales ----

  // ---- System output and list services (listsvc) ----
  unsigned char old_entry = 0;  // cleared around a re-evaluation entered by the older entry
  // ---- end system output and list services ----

  // ---- settings of the numerical solve of a subdiagram (subdiagram strategy cascade) ----
  double squared_size_tolerance = 0.01;  // 0.01 x size^2 of the group being solved
  double scale_values[2] = {1.0, 1.0};   // first and second size value of the group
  int pre_step_mark = 0;                 // 1 while a strategy entry with a pre-step runs
  // ---- end settings of the numerical solve ----

 private:
  ZRV2_box_2d own_bounds_;  // held in place: every system has one, so it costs no heap block
};

// Two sets of solve phases that many readers test; callers name what the set means to them (the
// phases that read a second transform record, those a jiggle or drag composes, ...).
constexpr bool zrv2_phase_is_2_5_or_6(int phase) { return phase == 2 || phase == 5 || phase == 6; }
constexpr bool zrv2_phase_is_4_5_or_8(int phase) { return phase == 4 || phase == 5 || phase == 8; }

// Sets a phase for the life of the guard. The new phase is stored at once; when `active` is not 0 the
// destructor writes the saved phase back. Guards nest, each restoring the phase it found.
class ZRV2_scoped_phase {
 public:
  ZRV2_scoped_phase(int new_phase, ZRV2_solve_state* state, int active)
      : saved_phase(state->phase), state(state), active(active) {
    state->phase = new_phase;
  }
  ~ZRV2_scoped_phase() {
    if (active != 0) state->phase = saved_phase;
  }
  ZRV2_scoped_phase(const ZRV2_scoped_phase&) = delete;
  ZRV2_scoped_phase& operator=(const ZRV2_scoped_phase&) = delete;

  // Writes the saved phase back now, whatever `active` says.
  void restore() { state->phase = saved_phase; }
  // Stores another phase without touching the saved one.
  void set(int phase) { state->phase = phase; }

  int saved_phase;
  ZRV2_solve_state* state;
  int active;
};
