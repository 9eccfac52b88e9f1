#pragma once
// Work objects that the over-definition pass shares between its rules for one run: the direction
// classes, the pattern-and-axis data, the equal-parameter record and the set-passive record. The pass
// driver makes them at its start and destroys them at its end, also on abort. None owns nodes.

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_idimension_system;
class zrv2_direction_constraint_manager;

// Direction classes of the lines of one system: owns the run's direction-constraint manager.
// Prepared once per run (rule position L09, the manager's start), read by the direction-class rule
// and finished before the tail (the manager's end-of-loop steps). Holds a visit flag from the kit
// context's pool (none without a context) and a work stack.
class ZRV2_direction_class_data {
 public:
  explicit ZRV2_direction_class_data(ZRV2_idimension_system* system);
  ~ZRV2_direction_class_data();
  ZRV2_direction_class_data(const ZRV2_direction_class_data&) = delete;
  ZRV2_direction_class_data& operator=(const ZRV2_direction_class_data&) = delete;

  // Gathers the direction classes of the system's directed constraints.
  void prepare();
  // Enters the remaining constraints, writes the senses and reports contradictions; idempotent. The
  // destructor drops the classes without these steps.
  void finish();
  // Number of direction classes made so far.
  int class_count() const;
  zrv2_direction_constraint_manager* manager() const { return manager_; }
  bool prepared() const { return prepared_; }
  bool finished() const { return finished_; }

  ZRV2_idimension_system* system;  // not owned
  ZRV2_stack<ZRV2_g_node> stack;   // lines of the classes gathered

 private:
  zrv2_direction_constraint_manager* manager_;  // owned
  bool prepared_ = false;
  bool finished_ = false;
};

// Dependence snapshot of one run: the constraints under the dependences of parametric curves that
// held before the parametric-dependence rule (L28) first ran, collected once just before it, and
// read by rule T56 (zrv2_prune_axis_dependences), which asks whether it holds a constraint. The
// first question sorts the collected constraints once, so every question is a binary search. No
// visit mark is set on them: a mark remembers its nodes until it ends, and the tail erases
// constraints before the snapshot ends.
class zrv2_dependence_snapshot {
 public:
  zrv2_dependence_snapshot() = default;
  zrv2_dependence_snapshot(const zrv2_dependence_snapshot&) = delete;
  zrv2_dependence_snapshot& operator=(const zrv2_dependence_snapshot&) = delete;

  void clear();
  // Nothing for an empty list or a system without parametric curves. Otherwise, for each PARAMETRIC
  // of the list and each of its active DEPENDENCE or SIMPLE_DEPENDENCE constraints whose first end is
  // in the curve's identity class: the constraints that depend on it, except those with help-parameter
  // links, equality members of kind PARAMETER_VALUE and those not satisfied now.
  void collect(ZRV2_g_node_list* unknown);
  // 1 when the snapshot holds the constraint; 0 for null and when nothing was collected.
  int contains(const ZRV2_d_node* constraint) const;
  bool collected() const { return collected_; }

  ZRV2_stack<ZRV2_d_node> named;  // the constraints collected, newest first

 private:
  bool collected_ = false;
  mutable std::vector<const ZRV2_d_node*> sorted_;  // `named` sorted, built at the first question
};

// The driver's pattern-and-axis record of one run: today the dependence snapshot alone.
class ZRV2_pattern_axis_data final : public zrv2_dependence_snapshot {};

// Work record of the equal-parameter rules (L33, T59): the coincidences the point rule added wait,
// with the members that caused them, until the finishing rule compares their fate.
class zrv2_equal_parameter_pass {
 public:
  zrv2_equal_parameter_pass(ZRV2_g_node_list* unknown_, ZRV2_d_node_list* internal_)
      : geometries_to_place(unknown_), internal_constraints(internal_) {}
  zrv2_equal_parameter_pass(const zrv2_equal_parameter_pass&) = delete;
  zrv2_equal_parameter_pass& operator=(const zrv2_equal_parameter_pass&) = delete;

  ZRV2_stack<ZRV2_d_node> added_coincidences;   // internal COINCIDENT constraints of the point rule
  ZRV2_stack<ZRV2_d_node> coincidence_members;  // their PARAMETER_VALUE members, pushed in step
  ZRV2_g_node_list* geometries_to_place;        // not owned
  ZRV2_d_node_list* internal_constraints;       // not owned
};

// Set-passive record: pattern points held at the crossing of two perpendicular member lines of their
// set by the set's protected constraints. Built before the tail over the unknown list and the kit-made
// list; its first step takes each such point out of its set (a clone stands in for it there and takes
// its protected constraints) and holds it on the two lines by implied COINCIDENT constraints, so that
// the tail rules see that the pattern places it. Rule T78 puts back every point whose two
// coincidences the tail left alone; the record's end does the same for whatever is still recorded
// (also after an abort).
class zrv2_set_passive_pass {
 public:
  zrv2_set_passive_pass(ZRV2_g_node_list* unknown_, ZRV2_d_node_list* internal_)
      : unknown(unknown_), internal(internal_) {}
  ~zrv2_set_passive_pass();
  zrv2_set_passive_pass(const zrv2_set_passive_pass&) = delete;
  zrv2_set_passive_pass& operator=(const zrv2_set_passive_pass&) = delete;

  // 1 when any point was taken out of its set (the driver then renumbers the identity classes).
  int prepare();

  ZRV2_g_node_list* unknown;        // not owned
  ZRV2_d_node_list* internal;       // not owned
  ZRV2_stack<ZRV2_g_node> members;  // the points taken out, newest first
  ZRV2_stack<ZRV2_g_node> clones;   // their clones in the sets, in step with `members`
  ZRV2_stack<ZRV2_h_node> links;    // per point: the first links of its COINCIDENT to the second line,
                                    // then to the first line (two entries per point)
};
