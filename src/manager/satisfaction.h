#pragma once
// The scopes and lists of the satisfaction enquiries: the checker of one system's check (its failed
// mark and the pattern values it replaced), the scope that puts the application's resolutions in the
// context for the check and back afterwards, and the per-status node lists of a model check.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_v_node;
class ZRV2_idimension_system;
class ZRV2_manager_globals;

// The state of a pattern geometry that a check overwrites; restore writes it back.
class ZRV2_pattern_value_save {
 public:
  // Reads the pattern value (transformed) and, for a circular pattern, its sense and sense-known flag.
  explicit ZRV2_pattern_value_save(ZRV2_g_node* pattern);
  void restore();

  ZRV2_g_node* pattern;          // not owned
  double value = 0.0;            // the pattern value with transform
  std::int32_t sense = 1;        // +1 or -1 for a circular pattern, 1 otherwise
  std::int32_t sense_known = 0;  // the circular pattern flag
};

// The patterned constraints that name one pattern node (not owned), the one found last on top of
// the stack; made per check and deleted with it.
class ZRV2_pattern_constraint_group {
 public:
  ZRV2_pattern_constraint_group(ZRV2_g_node* pattern_, ZRV2_manager_globals* context_);
  // The linear step agreed by every constraint (each within the linear resolution of the first);
  // constraints between coincident lines are skipped. False when a step cannot be measured.
  bool measure_linear(double* step);
  // The step angle (non-negative) and sense (+1 or -1) agreed by at least two usable constraints.
  bool measure_circular(double* angle, std::int32_t* sense);

  ZRV2_g_node* pattern;             // LINEAR_PATTERN or CIRCULAR_PATTERN node; not owned
  ZRV2_manager_globals* context;    // tolerances; not owned
  ZRV2_stack<ZRV2_d_node> members;  // the patterned constraints; not owned
};

// One system's check. The failed mark (on the context's flag pool) marks constraints whose pattern
// could not be measured; the pattern values replaced during the check are put back and the mark is
// released when the checker ends, also on unwinding.
class ZRV2_satisfaction_checker {
 public:
  explicit ZRV2_satisfaction_checker(ZRV2_idimension_system* system);
  ~ZRV2_satisfaction_checker();
  ZRV2_satisfaction_checker(const ZRV2_satisfaction_checker&) = delete;
  ZRV2_satisfaction_checker& operator=(const ZRV2_satisfaction_checker&) = delete;

  // The pattern pass of the model check over the system's application constraints.
  void measure_patterns();
  // Pops every saved pattern record, restores it and deletes it.
  void restore_patterns();

  ZRV2_idimension_system* system;  // not owned
  ZRV2_manager_globals* context;   // the system's kit context; not owned
  ZRV2_auto_reset_flag failed_mark;
  ZRV2_stack<ZRV2_pattern_value_save> pattern_restore;  // owned records
};

// Saves the context's linear and angular resolutions and writes new ones; the destructor writes the
// saved values back.
class ZRV2_resolution_scope {
 public:
  ZRV2_resolution_scope(ZRV2_manager_globals* context, double linear, double angular);
  ~ZRV2_resolution_scope();
  ZRV2_resolution_scope(const ZRV2_resolution_scope&) = delete;
  ZRV2_resolution_scope& operator=(const ZRV2_resolution_scope&) = delete;

  double saved_linear;
  double saved_angular;
  ZRV2_manager_globals* context;  // not owned
};

// Five node stacks, one per status, in the order SATISFIED, HELP_POINTS_NOT_SATISFIED,
// NOT_SATISFIED, NOT_CHECKED, UNSUPPORTED_TYPE. Nodes are not owned.
class ZRV2_satisfaction_lists {
 public:
  // Pushes the node on the stack of the status; any other status is ignored.
  void record(ZRV2_v_node* node, int status);
  // The stack of a status; null for any other value.
  ZRV2_stack<ZRV2_v_node>* list_of(int status);

  ZRV2_stack<ZRV2_v_node> satisfied;
  ZRV2_stack<ZRV2_v_node> help_points_not_satisfied;
  ZRV2_stack<ZRV2_v_node> not_satisfied;
  ZRV2_stack<ZRV2_v_node> not_checked;
  ZRV2_stack<ZRV2_v_node> unsupported_type;
};

// True when the linear resolution L suits the system at size S: the system's size tolerance is
// recomputed first, and L must not be below it, L / S not below the context's relative tolerance,
// and L not above S / 10. NaN or infinite values never pass.
bool zrv2_resolution_suits_system(ZRV2_idimension_system* system, double linear, double size);

// ---- Pattern steps measured from the instances (manager/satisfaction_patterns.cpp) ----

// At most six candidate angles; a value within the tolerance of one already present, or added to a
// full set, is dropped.
class ZRV2_angle_candidates {
 public:
  static constexpr int kCapacity = 6;
  explicit ZRV2_angle_candidates(double tolerance_);
  ~ZRV2_angle_candidates();
  ZRV2_angle_candidates(const ZRV2_angle_candidates&) = delete;
  ZRV2_angle_candidates& operator=(const ZRV2_angle_candidates&) = delete;
  void add(double value);
  void clear() { count = 0; }

  double* values;  // owned block of kCapacity
  std::int32_t count = 0;
  double tolerance;  // the angular resolution
};

// Adds to `candidates` the signed step angles consistent with one constraint (instance vectors p and
// q, angle quotient u, multiplier n) and the first constraint of its group (quotient t, multiplier m).
void zrv2_circular_candidates(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const double* u, const double* t,
                              std::int32_t n, std::int32_t m, double tolerance, ZRV2_angle_candidates* candidates);

// One patterned constraint of a circular pattern seen from the centre: its instance vectors, its
// multiplier and whether both instances are lines through the centre (p, q their directions).
struct ZRV2_circular_instance {
  ZRV2_vector_2d p;
  ZRV2_vector_2d q;
  std::int32_t multiplier = 0;
  std::int32_t through_centre = 0;
};

// The step angle (non-negative) and sense (+1 or -1) agreed by every usable constraint of a group;
// vectors shorter than the linear resolution are skipped and at least two usable constraints are
// needed. False when the constraints admit no common angle within the angular resolution.
bool zrv2_measure_circular_step(const ZRV2_circular_instance* instances, int count, double linear, double angular,
                                double* angle, std::int32_t* sense);
