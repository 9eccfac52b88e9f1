#pragma once
// Continuation state of a subdiagram solved by homotopy: the geometry moved by earlier steps and the
// dimensions whose values changed are walked from where they start (lambda 0) to their targets
// (lambda 1) in adaptive steps, each step solved by the ordinary Newton iteration. Owned by its
// subdiagram for one continuation call; it refers to the subdiagram's nodes and must not outlive them.

#include <memory>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "numeric/subdiagram_snapshot.h"

class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_solve_state;
class ZRV2_subdiagram;
class ZRV2_v_node;

class ZRV2_subdiagram_homotopy {
 public:
  // Built with the defaults below; collects the targets at once.
  ZRV2_subdiagram_homotopy(ZRV2_subdiagram* owner, ZRV2_manager_globals* context, ZRV2_solve_state* state);
  virtual ~ZRV2_subdiagram_homotopy();
  ZRV2_subdiagram_homotopy(const ZRV2_subdiagram_homotopy&) = delete;
  ZRV2_subdiagram_homotopy& operator=(const ZRV2_subdiagram_homotopy&) = delete;

  // (Re)builds the snapshot and both target lists from the subdiagram as it stands.
  void collect_targets(ZRV2_manager_globals* context, ZRV2_solve_state* state);
  int has_targets() const { return geometry_targets.empty() && value_targets.empty() ? 0 : 1; }
  // lambda := 0 and the geometry and values placed there.
  void start(ZRV2_manager_globals* context);
  // 1 while another attempt should run (no abort, active, not done, step not too small, budgets left).
  int has_next(ZRV2_manager_globals* context);
  void record_attempt(int used, int limit);
  // Step control after an attempt whose success is in `succeeded`, then placement at the next lambda.
  void advance(ZRV2_manager_globals* context, ZRV2_solve_state* state);
  void apply_lambda(ZRV2_manager_globals* context);
  void apply_values();
  void place(ZRV2_manager_globals* context) {
    apply_lambda(context);
    apply_values();
  }

  struct geometry_target {
    ZRV2_g_node* node = nullptr;  // not owned
    ZRV2_transform_2d target;     // the current transform found at collection
  };
  struct value_target {
    ZRV2_v_node* node = nullptr;  // not owned
    double target = 0.0;          // the value the constraint demands
    double start = 0.0;           // the value the geometry measured at collection
    double offset = 0.0;          // the dimension data's value offset at collection, put back at 1
    int negated = 0;              // the constraint demands the negated data value (offset pairs)
  };

  ZRV2_subdiagram* subdiagram = nullptr;  // the owner; not owned
  int succeeded = 0;                      // the last attempt solved (result 2 or 3)
  int active = 1;                         // 0 once the attempt at lambda 0 failed
  int iterations_used = 0;                // by the last attempt
  int iteration_limit = 0;                // of the last attempt
  int total_iterations = 0;
  int total_iteration_limit = 100;
  double last_good_lambda = 0.0;
  std::unique_ptr<ZRV2_geometry_snapshot> snapshot;  // the geometry at the last good lambda
  std::vector<geometry_target> geometry_targets;     // in the order found
  std::vector<value_target> value_targets;
  double lambda = 0.0;
  double step = 1.0;
  double growth = 0.35;     // coefficient of the step growth
  double first_step = 0.5;  // the step after a success at lambda 0
  double largest_step = 1.0;
  double smallest_step = 0.05;
  int attempts = 0;
  int attempt_limit = 12;
  int done = 0;  // 1 once a solve at lambda 1 succeeded
  int targets_collected = 0;
};

// T(lambda) of a target transform: the identity at 0, the target at 1, else the rotation by lambda
// times its angle, scaled about the origin by 1 + lambda (s - 1), translated by lambda times its
// translation, with lambda times each radius change.
void zrv2_interpolate_transform(ZRV2_manager_globals* context, const ZRV2_transform_2d& target, double lambda,
                                ZRV2_transform_2d& result);
// (1 - lambda) start + lambda target, exactly start at 0 and target at 1.
void zrv2_interpolate_value(double target, double start, double lambda, double& result);
// step x (1 + 0.35 d^2) with d = (limit - used) / (limit - 1); limit - 1 is returned.
int zrv2_grow_step(ZRV2_subdiagram_homotopy& state);
// Moves `a` by whole turns until it lies within pi of `b`; the remaining distance |a - b|.
double zrv2_angle_near(double& a, double b);
// The factor of the transform's scale part, 1 when it has none.
double zrv2_transform_scale_factor(const ZRV2_transform_2d& transform);
