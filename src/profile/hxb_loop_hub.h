#pragma once
// The loop hub: an internal g_node (kind HXB_LOOP_HUB_NODE) that stands for one profile loop
// dimension in the graph. It is joined by a spoke to every point and curve of the loop, measures the
// loop's length or signed area, and when resolved moves the loop's free geometry (uniform scaling or
// run reshaping) so that the value meets the dimension. Owned by its node list; the loop d_node
// points at it and it at the loop (neither owns the other).

#include <cstdint>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"
#include "profile/hxb_loop_hub_elements.h"

class ZRV2_hxb_loop_d_node;
class ZRV2_hxb_loop_edge;
class ZRV2_ds_builder;
class ZRV2_flag;
class ZRV2_hxb_provider;
class ZRV2_transform_2d;

// A chain of consecutive edges of edge set 1, from `first` along next up to `last`.
struct ZRV2_hxb_loop_run {
  ZRV2_hxb_loop_edge* first = nullptr;
  ZRV2_hxb_loop_edge* last = nullptr;
};

// The line of a run: a point and a unit direction.
struct zrv2_run_frame {
  ZRV2_vector_2d point;
  ZRV2_vector_2d direction{1.0, 0.0};
};

class ZRV2_hxb_loop_hub_g_node : public ZRV2_g_node {
 public:
  // Hub modes.
  static constexpr int kModeNone = 0;
  static constexpr int kModeVariable = 1;
  static constexpr int kModeScaling = 2;
  static constexpr int kModeReshaping = 3;
  static constexpr int kModeDirect = 4;
  // The resolution method code of a hub that can resolve its loop.
  static constexpr int kHubMethod = 4;
  // Priority of a hub without loop nodes.
  static constexpr double kEmptyPriority = 9e99;

  ZRV2_hxb_loop_hub_g_node(ZRV2_hxb_loop_d_node* loop, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                           ZRV2_manager_globals* context);
  ~ZRV2_hxb_loop_hub_g_node() override;

  // ---- g_node overrides ----
  void erase() override;
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  ZRV2_g_node* requeue_for_resolution(ZRV2_node_list* unknown = nullptr) override;
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  int evaluate_constraints() override;
  void set_resolved_directly() override;
  void mark_not_consistent() override;
  // The collector step over the constraint stack, the movable and fixed stacks and the hub's
  // r_nodes, in that order; 0 at the first refusal.
  int check_rigid_collection(ZRV2_lc_collection_context& context) override;
  // The hub's priority among hubs, stored as its solve value and answered.
  double compute_loop_value() override;

  // ---- Edge sets ----
  bool rebuild_edges();
  void clear_edges();
  void mark_not_scalable_edges();
  bool curve_scales_with_points(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve);
  ZRV2_g_node* map_to_spoke_node(ZRV2_g_node* node, ZRV2_flag& spoke_mark);
  // Set 0 is the loop's own edges, 1 and 2 the hub's; null for another number or index.
  ZRV2_hxb_loop_edge* edge_at(int set, int i);
  int edge_count() const { return static_cast<int>(edges_1.size()); }
  int edge_index(const ZRV2_hxb_loop_edge* edge) const;
  ZRV2_hxb_loop_edge* find_edge_of_node(ZRV2_g_node* node, int* role);
  ZRV2_hxb_loop_edge* find_loop_edge_of_node(ZRV2_g_node* node, int* role);
  bool all_edges_fixed(int set);

  // ---- Node collections ----
  void collect_loop_nodes(ZRV2_stack<ZRV2_g_node>& stack);
  bool collect_nodes_resolved_no_later(ZRV2_stack<ZRV2_g_node>& stack);
  bool collect_nodes_resolved_later(ZRV2_stack<ZRV2_g_node>& stack);
  bool edge_resolved_later(ZRV2_g_node* group, int i);
  bool node_resolved_later(ZRV2_g_node* group, ZRV2_g_node* node);
  bool constraints_satisfied();
  bool collect_copy_nodes(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out);
  bool collect_movable_nodes();
  void collect_loop_constraints();
  bool build_loop_copies();
  bool build_run_copies();
  double resolution_priority();

  // ---- Small accessors ----
  bool closed() const;
  int orientation() const;
  int value_from_profile() const;
  bool is_length() const;
  bool is_area() const;
  void mark_spoke_nodes(ZRV2_flag& flag, bool set);
  ZRV2_g_node* copy_of(ZRV2_g_node* node);
  ZRV2_g_node* variable_node();
  ZRV2_hxb_provider* provider() const;

  // ---- Loop values ----
  ZRV2_vector_2d& compute_reference_point(ZRV2_vector_2d& out);
  double edge_value(ZRV2_hxb_loop_edge* edge);
  // The parameter interval of an elliptical or free-form edge, first to second along the curve;
  // false for an edge without curve geometry.
  bool edge_parameters(ZRV2_hxb_loop_edge* edge, double* first, double* second);
  double edge_value_by_set(int i, int set);
  double sum_edge_values(int set);
  double sum_edge_values_resolved_no_later(int set);
  double sum_edge_values_resolved_later(int set);
  double sum_copy_values_resolved_no_later();
  double sum_copy_values_resolved_later();
  double value_of_copies();
  double profile_loop_value();
  double profile_loop_value_direct(double first, double second);
  double target_value();
  bool begin_copy_evaluation(bool* activated);
  bool end_copy_evaluation(bool activated);

  // ---- Uniform scaling ----
  bool plan_uniform_scaling(ZRV2_flag& free);
  bool solve_by_scaling(int attempt, double* value);
  ZRV2_vector_2d& scale_centre(ZRV2_vector_2d& out);
  ZRV2_g_node* choose_anchor_node();
  bool scale_loop_about(const ZRV2_vector_2d& point, double factor);
  bool transform_run(const ZRV2_hxb_loop_run& run, const ZRV2_transform_2d& transform, ZRV2_stack<ZRV2_g_node>& keep);
  bool scale_runs_from_end(const std::vector<ZRV2_hxb_loop_run>& runs, double factor);
  bool scale_run_from_end(const ZRV2_hxb_loop_run& run, double factor);

  // ---- Run reshaping ----
  bool plan_reshaping_runs(ZRV2_flag& free);
  bool find_free_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t run_bit, ZRV2_flag& free);
  bool find_arc_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t run_bit, ZRV2_flag& free);
  bool find_start_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t run_bit, ZRV2_flag& free);
  bool find_end_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t run_bit, ZRV2_flag& free);
  bool solve_by_reshaping(int attempt, double* value);
  bool reshape_to_area(double current, double wanted);
  bool reshape_to_length(double current, double wanted);
  bool reshape_runs(const std::vector<ZRV2_hxb_loop_run>& runs, double factor);
  bool reshape_run_by_factor(const ZRV2_hxb_loop_run& run, double factor);
  bool reshape_run(const ZRV2_hxb_loop_run& run, const zrv2_run_frame& frame, double factor, ZRV2_flag& visit);
  bool reshape_single_arc(ZRV2_hxb_loop_edge* edge, double factor);
  bool reshape_curve(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, const zrv2_run_frame& frame, double factor,
                     double old_value, const ZRV2_vector_2d& s0, const ZRV2_vector_2d& e0, const ZRV2_vector_2d& s1,
                     const ZRV2_vector_2d& e1, ZRV2_flag& visit);
  bool squash_point(ZRV2_geometry* point, const zrv2_run_frame& frame, double factor);
  bool squash_line(ZRV2_geometry* line, const zrv2_run_frame& frame, double factor);
  bool squash_dependent_curve(ZRV2_g_node* curve, const zrv2_run_frame& frame, double factor, ZRV2_flag& visit);
  bool reshape_arc_in_run(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, double factor, double old_value,
                          const ZRV2_vector_2d& s0, const ZRV2_vector_2d& e0, const ZRV2_vector_2d& s1,
                          const ZRV2_vector_2d& e1);
  bool reshape_ellipse_arc_in_run(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, double factor, double old_value,
                                  const ZRV2_vector_2d& s0, const ZRV2_vector_2d& e0, const ZRV2_vector_2d& s1,
                                  const ZRV2_vector_2d& e1);
  zrv2_run_frame run_frame(const ZRV2_hxb_loop_run& run);
  bool fit_runs_to_chords(const std::vector<ZRV2_hxb_loop_run>& runs);
  bool fit_run_to_chord(const ZRV2_hxb_loop_run& run);
  bool follow_run_ends(const std::vector<ZRV2_hxb_loop_run>& runs);
  bool follow_anchor(const ZRV2_hxb_loop_run& run, ZRV2_g_node* node);
  bool transform_run_nodes(const ZRV2_hxb_loop_run& run, const ZRV2_transform_2d& transform, ZRV2_flag& visit);
  bool transform_curve_node(ZRV2_g_node* curve, const ZRV2_transform_2d& transform, ZRV2_flag& visit);
  bool open_collapsed_run(const ZRV2_hxb_loop_run& run);
  bool inflate_collapsed_run(const ZRV2_hxb_loop_run& run, ZRV2_g_node* anchor);
  bool run_collapsed(const ZRV2_hxb_loop_run& run);
  bool run_flat(const ZRV2_hxb_loop_run& run);
  ZRV2_g_node* end_run_attachment(const ZRV2_hxb_loop_run& run);
  double sum_runs_values(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_chord_areas(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_chord_lengths(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_segment_areas(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_straightened(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_arc_segments(const std::vector<ZRV2_hxb_loop_run>& runs);
  double sum_runs_edge_excess(const std::vector<ZRV2_hxb_loop_run>& runs);
  double run_value(const ZRV2_hxb_loop_run& run);
  double run_chord_area(const ZRV2_hxb_loop_run& run);
  double run_chord_length(const ZRV2_hxb_loop_run& run);
  double run_segment_area(const ZRV2_hxb_loop_run& run);
  double run_straightened(const ZRV2_hxb_loop_run& run);
  double run_arc_segments(const ZRV2_hxb_loop_run& run);
  double run_edge_excess(const ZRV2_hxb_loop_run& run);

  // ---- Arc fitting ----
  bool set_arc_area(double wanted, double current, ZRV2_vector_2d s, ZRV2_vector_2d e, ZRV2_geometry* circle,
                    ZRV2_hxb_loop_edge* edge);
  bool set_arc_length(double wanted, ZRV2_vector_2d s, ZRV2_vector_2d e, ZRV2_geometry* circle,
                      ZRV2_hxb_loop_edge* edge);
  bool set_ellipse_arc_area(double wanted, double current, ZRV2_vector_2d s, ZRV2_vector_2d e, ZRV2_geometry* ellipse,
                            ZRV2_hxb_loop_edge* edge);
  bool set_ellipse_arc_length(double wanted, ZRV2_vector_2d s, ZRV2_vector_2d e, ZRV2_geometry* ellipse,
                              ZRV2_hxb_loop_edge* edge);
  bool crescent_area_arc(double area, double chord, const ZRV2_vector_2d& mid, const ZRV2_vector_2d& dir,
                         ZRV2_vector_2d* centre, double* radius);
  bool gibbous_area_arc(double area, double chord, const ZRV2_vector_2d& mid, const ZRV2_vector_2d& dir,
                        ZRV2_vector_2d* centre, double* radius);
  bool crescent_length_arc(double length, double chord, const ZRV2_vector_2d& mid, const ZRV2_vector_2d& dir,
                           ZRV2_vector_2d* centre, double* radius);
  bool gibbous_length_arc(double length, double chord, const ZRV2_vector_2d& mid, const ZRV2_vector_2d& dir,
                          ZRV2_vector_2d* centre, double* radius);
  // Newton fit of an ellipse (centre offset from the chord midpoint along its normal, two radii)
  // through s and e whose arc from s to e has the value (segment area divided by the chord length
  // when `area`, else arc length). In: start values; out on success: the fitted ellipse.
  bool fit_ellipse_arc(double value, double chord, const ZRV2_vector_2d& s, const ZRV2_vector_2d& e, bool area,
                       ZRV2_vector_2d* centre, ZRV2_vector_2d* axis, double* r1, double* r2);
  bool flip_edge_sense(ZRV2_hxb_loop_edge* edge);

  // ---- Tolerances of the kit context and solve state ----
  double linear_resolution() const;
  double angular_resolution() const;
  double relative_tolerance() const;
  double size_tolerance() const;

  // ---- Fields ----
  ZRV2_hxb_loop_d_node* loop = nullptr;  // the owning loop dimension; not owned
  int mode = kModeNone;
  ZRV2_vector_2d reference_point;     // areas are taken about it
  std::uint8_t evaluating_value = 0;  // 1 during a copy evaluation
  std::uint8_t edges_built = 0;
  std::vector<ZRV2_hxb_loop_edge*> edges_1;  // owned records: the loop mapped onto spoke nodes
  std::vector<ZRV2_hxb_loop_edge*> edges_2;  // owned records: ds copies of edges_1, index for index
  ZRV2_stack<ZRV2_g_node> movable;
  ZRV2_stack<ZRV2_g_node> fixed;
  ZRV2_stack<ZRV2_d_node> constraints;  // constraints that must still hold after the hub moved
  std::uint8_t resolving = 0;
  ZRV2_g_node* anchor_point = nullptr;
  ZRV2_g_node* anchor_line_1 = nullptr;
  ZRV2_g_node* anchor_line_2 = nullptr;
  ZRV2_ds_builder* loop_copy_builder = nullptr;  // owned
  std::vector<ZRV2_hxb_loop_run> chain_runs;
  std::vector<ZRV2_hxb_loop_run> arc_runs;
  std::vector<ZRV2_hxb_loop_run> end_runs;
  std::vector<ZRV2_ds_builder*> run_copy_builders;  // owned
  // The element table: edge set 1 as (curve, start, end) records linked to the previous and the
  // next edge's record; rebuilt and cleared with the edge sets.
  std::vector<zrv2_loop_element> elements;

 private:
  void free_edge_sets();
  void free_run_builders();
  void link_edges(std::vector<ZRV2_hxb_loop_edge*>& set);
  std::vector<ZRV2_hxb_loop_edge*>* edge_set(int set);
  bool node_free(ZRV2_g_node* node, ZRV2_flag& free) const;
};

// The hub of a loop (null when the node is no hub).
ZRV2_hxb_loop_hub_g_node* zrv2_as_loop_hub(ZRV2_g_node* node);
