#pragma once
// Subdiagrams whose records are assembled by their owners rather than grown from the seed:
// ZRV2_scalable_set_subdiagram solves one non-rigid set as a whole (its transform and scale are the
// unknowns, the geometry its members are constrained to is held), ZRV2_scal_set_occ_subdiagram solves
// one node against the far ends of a chosen group of its constraints. Both live on the caller's
// stack for one solve; they never own the nodes they name.

#include <vector>

#include "manager/stack.h"
#include "numeric/subdiagram.h"

class ZRV2_h_node;
class ZRV2_v_node;

// Three record arrays, in record order: solved geometries (indices 0 up), constraints, held
// geometries (the negative indices of the solver).
class ZRV2_assembled_subdiagram : public ZRV2_subdiagram {
 public:
  using ZRV2_subdiagram::ZRV2_subdiagram;

  int contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) override;
  int contains_d_node(ZRV2_d_node* node) override;
  int primary_count() override { return static_cast<int>(solved.size()); }
  ZRV2_g_node* primary_node(int index) override;
  int secondary_count() override { return static_cast<int>(held.size()); }
  ZRV2_g_node* secondary_node(int index) override;
  int constraint_count() override { return static_cast<int>(constraints.size()); }
  ZRV2_v_node* constraint_node(int index) override;
  int allows_homotopy() override { return 0; }

  std::vector<ZRV2_g_node*> solved;
  std::vector<ZRV2_v_node*> constraints;
  std::vector<ZRV2_g_node*> held;

 protected:
  // Hands the three arrays to the solver's own records, in array order: each geometry record holds
  // its node only, each constraint record its node with one equation to solve. The set-up of every
  // attempt works on those records.
  void adopt_records();
};

class ZRV2_scalable_set_subdiagram : public ZRV2_assembled_subdiagram {
 public:
  // On the set's node, with the scale mode (the centre-held flag of the set code); evaluation mode 1.
  ZRV2_scalable_set_subdiagram(ZRV2_g_node* set, int scale_mode, ZRV2_manager_globals* context,
                               ZRV2_model_statistics* statistics);

  int scale_mode() override { return scale_mode_; }
  void note_overdetermined() override { over_determined = 1; }
  // Builds the records from the set: the set and the star nodes met solved, the fixed members and
  // the outside geometry held, the constraints between them.
  void collect_nodes() override;
  // Collects, drops inactive records, sizes, detects minimisation and computes with (a, b, 1, 1):
  // 2 solved, 1 over-defined or failed without over-determination, 0 over-determined or otherwise.
  int solve(int a, int b);

  int scale_mode_ = 0;
  int over_determined = 0;  // 0 or 1, set by note_overdetermined
};

class ZRV2_scal_set_occ_subdiagram : public ZRV2_assembled_subdiagram {
 public:
  // On the seed; evaluation mode 0.
  ZRV2_scal_set_occ_subdiagram(ZRV2_g_node* seed, ZRV2_manager_globals* context, ZRV2_model_statistics* statistics);

  int is_set_occurrence() override { return 1; }
  // The caller builds the records (build_from_constraints).
  void collect_nodes() override {}
  // One solved record (the seed), a constraint record per end link (stack order) and the solving
  // nodes of the far ends held; with `add_fixed_members`, also the fixed members of the sets that
  // hold the seed's ends.
  void build_from_constraints(ZRV2_g_node* seed_node, ZRV2_stack<ZRV2_h_node>& links, int add_fixed_members);

  // The built arrays become the solver's records, which the set-up of an attempt may change (an
  // anchored fixed member stands in a held record as its copy): the queries read those records.
  int contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) override {
    return ZRV2_subdiagram::contains_g_node(g, search_secondary, search_primary);
  }
  int contains_d_node(ZRV2_d_node* node) override { return ZRV2_subdiagram::contains_d_node(node); }
  int primary_count() override { return ZRV2_subdiagram::primary_count(); }
  ZRV2_g_node* primary_node(int index) override { return ZRV2_subdiagram::primary_node(index); }
  int secondary_count() override { return ZRV2_subdiagram::secondary_count(); }
  ZRV2_g_node* secondary_node(int index) override { return ZRV2_subdiagram::secondary_node(index); }
  int constraint_count() override { return ZRV2_subdiagram::constraint_count(); }
  ZRV2_v_node* constraint_node(int index) override { return ZRV2_subdiagram::constraint_node(index); }
};
