#pragma once
// Pattern nodes: the geometry node of a linear pattern (step distance along a direction) or of a
// circular pattern (step angle about a centre). Instances of the pattern are tied by PATTERNED
// constraints, whose stars send their third spoke to the pattern node; the node finds its instances
// through those spokes. The node's geometry kind equals its node kind (14 or 15). The reference node
// (the line or point the pattern follows) is not owned: it outlives the pattern node or is detached
// from it first. Owned by the list it is linked into, like every geometry node.

#include <cstdint>

#include "nodes/geometry/relative_transform_node.h"

class ZRV2_dimension_data;
class ZRV2_flag;
class ZRV2_pattern_cycle;
class ZRV2_circular_pattern_node;

// Accepts or refuses an instance for the member marking operations.
class ZRV2_pattern_member_filter {
 public:
  virtual ~ZRV2_pattern_member_filter() = default;
  virtual int accepts(ZRV2_g_node* instance) = 0;
};

class ZRV2_pattern_node : public ZRV2_pin_hub {
 public:
  // Built on `geometry` (kind 14 or 15, owned from here on) in `list`, with the reference node's
  // counts record and context; collapsed 0.
  ZRV2_pattern_node(ZRV2_geometry* geometry, ZRV2_g_node* reference, ZRV2_node_list* list);
  ~ZRV2_pattern_node() override;

  // ---- g_node slots ----
  // An application node first leaves its reference node's attached nodes.
  void erase() override;
  // A detached reference node is forgotten.
  void detach_node(ZRV2_g_node* node) override;
  ZRV2_g_node* as_pattern_node() override { return this; }
  // The reference node first (marked, pushed, its id reported), then the attached nodes.
  int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                         int* handles) override;
  // The flood fill reaches the reference node too.
  void mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) override;
  // Method 4 gives level 0 (centre loci permitting); else -1.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // Notifies the constraints; a free resolved node takes its value dimension and solution choices.
  int evaluate_constraints(evaluate_record& record) override;
  using ZRV2_g_node::evaluate_constraints;
  // Sets the pattern value from its one resolved value dimension: 0 failed read, else the value
  // node's variable state; 2 when none applies.
  int apply_r_node_value() override;
  // Collapsed 0, own value 0, pattern flag 0.
  void reset_for_evaluation(int argument) override;
  // The value from the current positions of the instances.
  void refresh_derived_values() override;
  // Jiggles the geometry; a determined value is kept. 1.
  int jiggle(ZRV2_cyclic_counter& counter, double factor) override;
  using ZRV2_g_node::jiggle;
  void update_linked_value() override {}
  // A replaced reference node is followed.
  void replace_pattern_member(ZRV2_g_node* old_node, ZRV2_g_node* new_node) override;
  // `to` is `from` carried by `multiplier` steps: a path of this pattern's relations (and identity
  // links) joins them and its step count is the same instance as the multiplier.
  int corresponds_under_pattern(ZRV2_g_node* from, ZRV2_g_node* to, double multiplier) override;

  // ---- pin hub ----
  int same_instance(std::int32_t a, std::int32_t b) override;
  std::int32_t instance_difference(std::int32_t a, std::int32_t b) override;
  ZRV2_g_node* reference_node() override { return reference_; }
  // The number of value dimensions (r_nodes) on the node into *count; true when at least 1.
  int has_value_dimension(int* count = nullptr) override;

  // ---- pattern node ----
  // Collapsed (circular: or an instance count is known).
  virtual int value_is_determined();
  // The pattern value from the current positions; nothing in the base.
  virtual void compute_pattern_value();
  // Moves this pattern's relations, value dimensions and ties onto `other` with ratio k; 1 merged,
  // 0 refused (the sense of k disagrees with the reference lines), nothing changed then.
  virtual int merge_into(ZRV2_pattern_node* other, int k);

  // Combines a chain length k into the instance count (circular patterns): the count becomes k, or
  // the greatest common divisor of the old count and k; the value is recomputed.
  void combine_count(int k);
  // Calls record_output_kind on each PATTERN spoke among the active end links, in list order.
  void record_spoke_outputs();
  // Every PATTERN relation's instances made IDENTICAL (into `list`), every PATTERN spoke pruned,
  // collapsed set.
  void collapse(ZRV2_node_list* list);
  // Member marking over the PATTERN spokes among the active end links (first then second instance
  // of each star), for instances `filter` accepts (null: all).
  void unmark_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark);
  void mark_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark);
  void toggle_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark, int flag);

  // The transformed pattern value and its setter through the current transform.
  double pattern_value() const;
  void set_pattern_value(double value);
  void set_reference_node(ZRV2_g_node* node) { reference_ = node; }
  bool is_circular() const { return kind() == kGKindCircularPattern; }
  // The instance count of a circular pattern (0 unknown); 0 for a linear one.
  virtual std::int32_t instance_count() const { return 0; }
  // Two step counts reach the same instance: equal for a linear pattern (and a circular one of
  // unknown count); congruent modulo the instance count for a circular one.
  bool same_step(std::int32_t s1, std::int32_t s2) const;

  // ---- Fields ----
  ZRV2_g_node* reference_ = nullptr;  // not owned; null once detached
  std::int32_t collapsed = 0;         // 1 once every instance pair was made IDENTICAL
};

class ZRV2_linear_pattern_node : public ZRV2_pattern_node {
 public:
  ZRV2_linear_pattern_node(ZRV2_geometry* geometry, ZRV2_g_node* reference, ZRV2_node_list* list,
                           ZRV2_g_node* status_owner = nullptr);
  ~ZRV2_linear_pattern_node() override;

  // The status owner merges the status first.
  int merge_public_status(int status) override;
  ZRV2_g_node* as_linear_pattern_node() override { return this; }
  // 4 or 0 (node-out: this for 4).
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  // The base reset, then the direction from the reference and the internal PARALLEL tie.
  void reset_for_evaluation(int argument) override;
  void count_by_kind() override;
  // Clustering of the measured steps.
  void compute_pattern_value() override;

  ZRV2_g_node* status_owner = nullptr;  // not owned; receives merged statuses first
};

class ZRV2_circular_pattern_node : public ZRV2_pattern_node {
 public:
  ZRV2_circular_pattern_node(ZRV2_geometry* geometry, ZRV2_g_node* reference, ZRV2_node_list* list);
  // Frees the cycle records and the cycle array.
  ~ZRV2_circular_pattern_node() override;

  ZRV2_g_node* as_circular_pattern_node() override { return this; }
  ZRV2_g_node* get_pattern_centre() override { return centre_object; }
  void set_pattern_centre(ZRV2_g_node* centre) override { centre_object = centre; }
  // The geometry a moved hub follows: the reference node.
  ZRV2_g_node* pattern_g_node() override { return reference_; }
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  // The base reset, then count 0, centre from the reference, sense +1 and the internal CONCENTRIC.
  void reset_for_evaluation(int argument) override;
  void count_by_kind() override;
  // Count, unit relation or agreement of the measured angles; the sense first.
  void compute_pattern_value() override;
  int value_is_determined() override;
  std::int32_t instance_count() const override { return count; }
  void set_instance_count(std::int32_t n) { count = n; }

  // ---- rotation sense (+1, -1, 0 undecided) ----
  void determine_sense();
  int sense_from_instances(ZRV2_stack<ZRV2_g_node>& instances);
  int sense_from_two_instances(ZRV2_g_node* first, ZRV2_g_node* second);
  int sense_from_measured_angles();
  // 1 when a relation of multiplier +-1 fixed the value by agreement.
  int angle_from_unit_relation();
  void choose_angle_from_measurements();
  // Scores the angle of one spoke against all: 0/1, the angle, deviation sum and agree count out.
  int score_angle_candidate(ZRV2_d_node* spoke, double* angle, double* sum, int* agree);

  // ---- instance count ----
  // 1 when the count changed.
  int evaluate_instance_count();
  void collect_cycles();
  void add_cycle(int length, ZRV2_stack<ZRV2_g_node>& instances, ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& mark);
  void clear_cycles();
  int common_cycle_divisor();
  void rebuild_from_cycles();
  void find_count_bound();
  void count_bound_from_line(ZRV2_g_node* line);
  void count_bound_from_point(ZRV2_g_node* point);

  // ---- Fields ----
  std::int32_t count = 0;                 // instances per full turn; 0 unknown
  std::int32_t spare_word = 0;            // cleared at reset
  std::int32_t count_bound = -1;          // smallest count implied by lines and points; -1 none
  std::int32_t cycle_count = 0;           // cycles held
  std::int32_t cycle_capacity = 0;        // slots of `cycles`
  ZRV2_pattern_cycle** cycles = nullptr;  // owned records; only during an instance-count evaluation
  ZRV2_g_node* centre_object = nullptr;   // not owned; opaque
};

// One closed chain of a circular pattern: L unit steps, the instance and the leaving spoke at each
// step (null inside a multi-step relation). Owned by the pattern node's cycle array.
class ZRV2_pattern_cycle {
 public:
  ZRV2_pattern_cycle() = default;
  ~ZRV2_pattern_cycle();
  ZRV2_pattern_cycle(const ZRV2_pattern_cycle&) = delete;
  ZRV2_pattern_cycle& operator=(const ZRV2_pattern_cycle&) = delete;

  // Fills from the stacks (top = step 0), rotated so that the last position whose instance carries
  // `mark` comes first.
  void fill(ZRV2_circular_pattern_node* node, int length, ZRV2_stack<ZRV2_g_node>& instances,
            ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& mark);
  // Rebuilds the chain for count n into `list`.
  void rebuild(int n, ZRV2_node_list* list);

  ZRV2_circular_pattern_node* pattern_node = nullptr;  // not owned
  std::int32_t length = 0;
  ZRV2_g_node** instances = nullptr;  // owned array of `length`
  ZRV2_d_node** spokes = nullptr;     // owned array of `length`
};

// A pattern node for the reference node's geometry: circular for POINT, CIRCLE and
// FIXED_RADIUS_CIRCLE, linear for LINE, PARAMETRIC, SPLINE and CONIC; null for any other kind.
ZRV2_pattern_node* zrv2_new_pattern_node(void* application_pointer, ZRV2_g_node* reference, ZRV2_node_list* list);
