#pragma once
// Profile-level dimensions: constraints of the sibling profile component that belong to a whole
// profile rather than to two geometries (a profile offset, a loop's length, a loop's area). They have
// no end geometries, live in the high-level list of their dimension system and send what the
// application would answer (value, pointer, status, erasure) to the installed profile provider. A loop
// dimension owns its edge records; a loop hub g_node and spoke constraints solve it.

#include <cstdint>
#include <vector>

#include "nodes/d_node.h"

class ZRV2_hxb_provider;
class ZRV2_variable_g_node;
class ZRV2_g_node;

// One edge of a loop, owned by the loop.
class ZRV2_hxb_loop_edge {
 public:
  ZRV2_hxb_loop_edge() = default;
  ~ZRV2_hxb_loop_edge();
  ZRV2_hxb_loop_edge(const ZRV2_hxb_loop_edge&) = delete;
  ZRV2_hxb_loop_edge& operator=(const ZRV2_hxb_loop_edge&) = delete;
  // Every g_node of the edge is of a public kind and fixed.
  bool is_fixed() const;

  // The loop hub's reading of the record: the sense byte (1 along the curve's natural direction)
  // and the start point, end point and curve (points may be null for a closed curve), with the
  // COINCIDENT links that carry the points' parameters on the curve.
  char& sense() { return edge_kind; }
  char sense() const { return edge_kind; }
  ZRV2_g_node*& start_point() { return edge_node; }
  ZRV2_g_node* start_point() const { return edge_node; }
  ZRV2_g_node*& end_point() { return middle_node; }
  ZRV2_g_node* end_point() const { return middle_node; }
  ZRV2_g_node*& curve() { return end_node; }
  ZRV2_g_node* curve() const { return end_node; }
  ZRV2_d_node*& start_link() { return first_link; }
  ZRV2_d_node*& end_link() { return second_link; }
  std::uint8_t& not_scalable() { return flag; }

  double* scratch = nullptr;           // owned scratch buffer
  char edge_kind = 0;                  // one character of the loop description
  ZRV2_g_node* edge_node = nullptr;    // the edge's curve or line; not owned
  ZRV2_g_node* middle_node = nullptr;  // optional third geometry; not owned
  ZRV2_g_node* end_node = nullptr;     // the geometry at the other end; not owned
  ZRV2_d_node* first_link = nullptr;   // constraint between end and edge node; not owned
  ZRV2_d_node* second_link = nullptr;  // constraint between end and middle node; not owned
  ZRV2_hxb_loop_edge* next = nullptr;  // ring when the loop is closed, else null at the end
  ZRV2_hxb_loop_edge* previous = nullptr;
  std::uint8_t flag = 0;                          // the hub's not-scalable byte
  struct zrv2_flag_mask_record* marks = nullptr;  // owned visit-mark holder, made on first use
  double start_position[2] = {0.0, 0.0};          // scratch of the hub
  double end_position[2] = {0.0, 0.0};            // scratch of the hub
  double value = 0.0;                             // scratch of the hub
};

// Number of edge records from `start` up to `edge` along next (0 when edge is start); -1 when the
// chain never reaches it.
int zrv2_edge_chain_length(const ZRV2_hxb_loop_edge* start, const ZRV2_hxb_loop_edge* edge);

// A {mask, data} record made on first use; visit-flag bits are OR-ed into the mask.
struct zrv2_flag_mask_record {
  std::uint32_t mask = 0;
  void* data = nullptr;
};
// The record behind `slot`, made when missing.
zrv2_flag_mask_record* zrv2_flag_mask_record_of(zrv2_flag_mask_record** slot);
// ORs `bit` into the record of one edge, or of every edge of the chain from `start`.
void zrv2_mark_edge_record(zrv2_flag_mask_record** slot, std::uint32_t bit);
void zrv2_mark_edge_chain(ZRV2_hxb_loop_edge* start, std::vector<zrv2_flag_mask_record*>& records, std::uint32_t bit);

class ZRV2_high_level_hxb_d_node : public ZRV2_d_node {
 public:
  // In `list` (the high-level list) with the provider slot of the list owner's context; the
  // dimension handle is the provider's for `profile_handle`.
  ZRV2_high_level_hxb_d_node(ZRV2_node_list* list, int kind_, void* profile_handle_);
  void erase() override;
  ZRV2_idimension_system* dimension_system() override;
  void set_application_pointer(void* pointer) override;
  void report_status_change(int status_version, ZRV2_manager_globals* context, int use_first) override;
  void refresh_dimension_data() override {}
  void reset_for_evaluation(int argument) override;
  void notify_erased() override;
  void invalidate_status(int code) override { change_code = code; }
  void collect_partition_nodes(ZRV2_partition_collector*) override {}
  int is_profile_level() override { return 1; }
  void prepare_for_resolution() override;
  void compute_orientation_sense() {}
  virtual ZRV2_g_node* loop_hub() { return nullptr; }
  ZRV2_hxb_provider* provider() const { return provider_slot != nullptr ? *provider_slot : nullptr; }

  void* profile_handle = nullptr;               // the profile component's handle
  void* dimension_handle = nullptr;             // the application dimension handle of profile_handle
  ZRV2_hxb_provider** provider_slot = nullptr;  // where the context keeps the current provider
};

// The offset of a profile (kind HXB_OFFSET 23).
class ZRV2_hxb_offset_d_node : public ZRV2_high_level_hxb_d_node {
 public:
  ZRV2_hxb_offset_d_node(ZRV2_node_list* list, void* profile_handle_);
};

class ZRV2_hxb_loop_d_node : public ZRV2_high_level_hxb_d_node {
 public:
  ZRV2_hxb_loop_d_node(ZRV2_node_list* list, int kind_, void* profile_handle_);
  ~ZRV2_hxb_loop_d_node() override;
  void erase() override;
  void refresh_dimension_data() override;
  int check_satisfied(ZRV2_manager_globals* context, int report) override;
  int is_hxb_loop() override { return 1; }
  // The distinct g_nodes of the edges with their serial numbers, up to `capacity`; the count found.
  int count_dependencies(int capacity, ZRV2_g_node** nodes, int* ids) override;
  // loop_variable and its serial number: 1, or 0 without one.
  int get_variable_nodes(ZRV2_g_node** node_out, int* id_out) override;
  ZRV2_g_node* loop_hub() override { return hub; }
  virtual int is_length_loop() { return 0; }
  virtual int is_area_loop() { return 0; }

  // The description equals the stored one (flags, count, each edge's kind and three g_nodes).
  bool same_loop(int closed_, int orientation_, int third_flag_, int count, const char* kinds,
                 ZRV2_g_node* const* edges, ZRV2_g_node* const* middles, ZRV2_g_node* const* ends) const;
  // Stores the description and rebuilds the edge records; true.
  bool set_loop(int closed_, int orientation_, int third_flag_, int count, const char* kinds, ZRV2_g_node* const* edges,
                ZRV2_g_node* const* middles, ZRV2_g_node* const* ends, void* const* values);
  // Each old edge's g_nodes lose the loop from their dependent-constraint sets; records freed.
  void clear_edges();
  // The loop's value variable, made (undriven, value loop_value) when missing.
  ZRV2_g_node* loop_variable_node();
  // The distinct g_nodes of the edges in edge order (edge, end, middle).
  void collect_geometry(std::vector<ZRV2_g_node*>& out) const;
  void set_loop_value(double value) { loop_value = value; }
  void set_loop_variable(ZRV2_variable_g_node* variable) { loop_variable = variable; }
  void set_hub(ZRV2_g_node* hub_) { hub = hub_; }

  double loop_value = 0.0;                        // required length or area
  std::vector<ZRV2_hxb_loop_edge*> loop_edges;    // owned records, in loop order
  std::vector<void*> edge_data;                   // the application's per-edge values
  ZRV2_g_node* hub = nullptr;                     // made by the loop set-up; not owned
  std::uint8_t closed = 0;                        // the edges form a ring
  std::uint8_t orientation = 0;                   // sign of the signed area for the hub
  std::uint8_t third_flag = 0;                    // kept for the hub
  ZRV2_variable_g_node* loop_variable = nullptr;  // the value variable; not owned
};

class ZRV2_hxb_loop_length_d_node : public ZRV2_hxb_loop_d_node {
 public:
  ZRV2_hxb_loop_length_d_node(ZRV2_node_list* list, void* profile_handle_);
  int is_length_loop() override { return 1; }
};

class ZRV2_hxb_loop_area_d_node : public ZRV2_hxb_loop_d_node {
 public:
  ZRV2_hxb_loop_area_d_node(ZRV2_node_list* list, void* profile_handle_);
  int is_area_loop() override { return 1; }
};

// A spoke from a loop hub to one geometry of its loop (kind HXB_LOOP_SPOKE 51); always satisfied.
class ZRV2_hxb_loop_spoke_d_node : public ZRV2_d_node {
 public:
  ZRV2_hxb_loop_spoke_d_node(ZRV2_g_node* hub_node, ZRV2_g_node* g, ZRV2_node_list* list);
  int is_loop_spoke() override { return 1; }
  int check_satisfied(ZRV2_manager_globals*, int) override { return 1; }
  // The end of geometry kind HXB_LOOP_HUB_NODE, the first before the second; null when none.
  ZRV2_g_node* hub();
};

// The satisfaction test of a loop value: a length within `resolution`; an area within it either
// directly or on the length scale (square roots of the magnitudes).
bool zrv2_loop_value_satisfied(int area, double required, double measured, double resolution);
// Makes the loop's hub, its spokes and, with a loop variable, the hub's driving r_node.
void zrv2_set_up_loop_hub(ZRV2_idimension_system* system, ZRV2_hxb_loop_d_node* loop);
