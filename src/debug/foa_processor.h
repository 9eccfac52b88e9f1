#pragma once
// ZRV2_foa_processor: one run of the freedom analysis over a solved partition. Owns the freedom lists
// (every freedom node of the run is on exactly one of them), the failure-code stack, the pending
// indirect records and the kit-made nodes of the analysis. Created by
// ZRV2_idimension_system::run_freedom_analysis and deleted by the test that reads it; its destructor
// deletes every record it caused (the records of the resolved list's nodes included).

#include <cstdint>

#include "debug/foa_freedom_node.h"
#include "manager/stack.h"
#include "nodes/typed_node_lists.h"

class ZRV2_foa_data;
class ZRV2_foa_indirect;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_v_node;

// Singular values below this are null-space directions.
inline constexpr double kFoaTiny = 1e-8;
// Fraction of the angular resolution below which a coefficient is negligible.
inline constexpr double kFoaNegligibleFraction = 0.001;

// A stack of 32-bit codes with 128 inline slots that doubles on overflow.
class ZRV2_foa_code_stack {
 public:
  ZRV2_foa_code_stack() = default;
  ~ZRV2_foa_code_stack() { release(); }
  ZRV2_foa_code_stack(const ZRV2_foa_code_stack&) = delete;
  ZRV2_foa_code_stack& operator=(const ZRV2_foa_code_stack&) = delete;
  void push(std::int32_t code);
  bool pop(std::int32_t* out);
  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  std::size_t capacity() const { return capacity_; }
  // Frees a grown buffer (the inline slots stay).
  void release();

 private:
  std::int32_t slots_[128] = {};
  std::int32_t* data_ = slots_;
  std::size_t capacity_ = 128;
  std::size_t count_ = 0;
};

class ZRV2_foa_processor {
 public:
  ZRV2_foa_processor(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, ZRV2_idimension_system* system);
  ~ZRV2_foa_processor();
  ZRV2_foa_processor(const ZRV2_foa_processor&) = delete;
  ZRV2_foa_processor& operator=(const ZRV2_foa_processor&) = delete;

  // 1 when every node's record was built without a failure code, else 0. The lists keep their
  // freedoms either way.
  int generate();
  void push_code(std::int32_t code) { codes.push(code); }
  bool has_codes() const { return !codes.empty(); }
  // Hands a record that belongs to no node over for deletion with the processor.
  void push_indirect(ZRV2_foa_indirect* record);
  // Stores a record in a node's slot and takes it over: every registered record is deleted with
  // the processor (in order of registration) and its slot cleared.
  void register_record(ZRV2_foa_data* record, void** slot);
  // Moves the freedom to the list its state names (other states: left where it is).
  void file_freedom(ZRV2_foa_freedom_node* freedom);
  // Every freedom on the five lists ends on the list of its state.
  void sort_freedoms();
  void file_supports(ZRV2_foa_freedom_node_list* list);
  // Members of independent_freedoms that are not constraint freedoms.
  int independent_count();
  bool is_negligible(double x) const;
  bool below_resolution(double x) const;
  static bool is_tiny(double x) { return x < kFoaTiny; }
  // 1 when the constraint's value is a freedom of its own in the analysis.
  int has_value_freedom(ZRV2_v_node* constraint);
  void prune_negligible_dependencies();
  int no_free_geometry();
  int finish();

  double angular_resolution() const;
  double linear_resolution() const;
  std::uint32_t* mark_pool() const;

  ZRV2_model_statistics* statistics;
  ZRV2_manager_globals* context;
  ZRV2_idimension_system* system;
  ZRV2_foa_freedom_node_list dependent_freedoms;
  ZRV2_foa_freedom_node_list independent_freedoms;
  ZRV2_foa_freedom_node_list fixed_freedoms;
  ZRV2_foa_freedom_node_list solving_freedoms;  // back link empty
  ZRV2_foa_freedom_node_list local_supports;
  ZRV2_foa_freedom_node_list system_supports;
  ZRV2_ds_g_node_list foa_g_nodes;  // kit-made g_nodes of the analysis; erased with the processor
  ZRV2_d_node_list foa_d_nodes;     // kit-made constraints of the analysis
  ZRV2_stack<ZRV2_foa_indirect>* pending_indirect = nullptr;  // owned; made on first use
  double model_size = 0.0;
  // Published for the derivative records: model size / 2 pi (1.0 when that is below the relative
  // tolerance) and the model size.
  double rotation_radius = 1.0;
  ZRV2_foa_code_stack codes;

 private:
  struct registered {
    ZRV2_foa_data* record;
    void** slot;
  };
  registered* records_ = nullptr;  // owned array
  std::size_t record_count_ = 0;
  std::size_t record_capacity_ = 0;
};

class ZRV2_g_node;
class ZRV2_node_list;
// The scope test of one geometry node (copy, dependent shape, kinds outside the analysis).
int zrv2_foa_node_supported(ZRV2_g_node* g);
// Evaluation left unresolved geometry that blocks the analysis: an over-defined constraint of the
// d_node list, or unresolved application geometry of a kit kind or not fixed.
bool zrv2_foa_blocked_by_unresolved(ZRV2_node_list* unresolved, ZRV2_node_list* d_nodes);
