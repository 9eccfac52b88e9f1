// The freedom-generation test: per partition, evaluate under the freedom-analysis flags, run the
// analysis and compare the independent geometry freedoms with the system's own balance.

#include <new>

#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

// Checks the freedom analysis against an independent count, one partition at a time. The manager's
// test resets, repartitions and prepares the systems, then collects one code from each. A system
// first tests its scope, evaluates, and turns away unresolved or over-constrained results; only
// then does it restore the geometry, run the analysis and compare the two counts. The processor is
// kept in foa_processor between the run and the comparison, so it must be deleted only after its
// count is read.
template <class F>
void for_each_member(const ZRV2_node_list& list, F&& f) {
  ZRV2_node* n = list.head;
  if (n == nullptr) return;
  do {
    ZRV2_node* const following = n->next;
    f(n);
    n = following;
  } while (n != nullptr && n != list.head);
}

bool outside_scope_kind(int kind) {
  return kind == UNI_SCALABLE_SET || kind == OFFSET_PARAMETRIC || kind == CHAIN || kind == NOT_GEOMETRY ||
         kind == HXB_LOOP_HUB_NODE;
}

bool node_in_scope(ZRV2_g_node* g) {
  return g->is_copy_g_node() == 0 && !g->has_dependent_shape() && !outside_scope_kind(g->kind());
}

}  // namespace

// True when evaluation left unresolved geometry that the analysis cannot take (code 2 of the test):
// an over-defined constraint, or unresolved application geometry of a kit kind or not fixed.
bool zrv2_foa_blocked_by_unresolved(ZRV2_node_list* unresolved, ZRV2_node_list* d_nodes) {
  bool blocked = false;
  if (d_nodes != nullptr) {
    for_each_member(*d_nodes, [&](ZRV2_node* n) {
      auto* v = static_cast<ZRV2_v_node*>(static_cast<ZRV2_s_node*>(n));
      if (v->public_status == D_OVER_DEFINED) blocked = true;
    });
  }
  if (unresolved != nullptr) {
    for_each_member(*unresolved, [&](ZRV2_node* n) {
      auto* g = static_cast<ZRV2_g_node*>(n);
      if (g->is_internal()) return;
      const int k = g->kind();
      // Among nodes that are not internal, only a fixed one outside both kind ranges lets the
      // analysis go ahead.
      if ((k >= NUMBER && k <= STAR_NODE) || (k >= CHAIN && k <= HXB_LOOP_HUB_NODE) || g->fixity != kFixityFixed)
        blocked = true;
    });
  }
  return blocked;
}

// The scope test of one geometry node (copy, dependent shape, kinds outside the analysis); set
// members are not looked at.
int zrv2_foa_node_supported(ZRV2_g_node* g) { return g != nullptr && node_in_scope(g) ? 1 : 0; }

int ZRV2_idimension_system::freedom_analysis_supported() {
  bool supported = true;
  for_each_member(unknown_list, [&](ZRV2_node* n) {
    auto* g = static_cast<ZRV2_g_node*>(n);
    if (!node_in_scope(g)) {
      supported = false;
      return;
    }
    // Sets are opened one level deep: a member that is itself a set is tested as a node, but its
    // own members are not visited.
    if (g->kind() == SCALABLE_SET || g->kind() == SET) {
      ZRV2_g_node* set = g->as_set_g_node();
      ZRV2_node_list* members = set != nullptr ? set->member_list() : nullptr;
      if (members != nullptr) {
        for_each_member(*members, [&](ZRV2_node* m) {
          if (!node_in_scope(static_cast<ZRV2_g_node*>(m))) supported = false;
        });
      }
    }
  });
  for_each_member(d_list, [&](ZRV2_node* n) {
    ZRV2_d_node* d = n->as_d_node();
    if (d != nullptr && d->kind == CURVE_LENGTH && !d->is_between_rigid()) supported = false;
  });
  for_each_member(e_list, [&](ZRV2_node* n) {
    auto* v = static_cast<ZRV2_v_node*>(static_cast<ZRV2_s_node*>(n));
    ZRV2_e_node* e = v->to_e_node();
    if (e != nullptr && e->is_inequality() != 0) supported = false;
  });
  return supported ? 1 : 0;
}

int ZRV2_idimension_system::run_freedom_analysis() {
  // Drops the processor of an earlier run, so the system holds at most one.
  delete_processor();
  foa_processor = new ZRV2_foa_processor(&statistics, context(), this);
  set_foa_flag(1);
  const int generated = foa_processor->generate();
  set_foa_flag(0);
  // 2 means every record was built and 1 that a failure code was raised. In both cases the
  // processor stays alive for the caller to read and delete.
  return generated != 0 ? 2 : 1;
}

void ZRV2_idimension_system::delete_processor() {
  delete foa_processor;
  foa_processor = nullptr;
}

int ZRV2_idimension_system::test_freedom_generation() {
  // Leaves before evaluating, so an unsupported system is not changed by the test.
  if (freedom_analysis_supported() == 0) return -1;
  if (manager != nullptr) manager->set_analyse_overdefined(1);
  set_foa_flag(1);
  evaluate(0, nullptr, 1);
  set_foa_flag(0);
  // Leftover geometry ends the test without an analysis: 2 when it blocks the analysis, 5
  // otherwise.
  if (unresolved_list.head != nullptr) return zrv2_foa_blocked_by_unresolved(&unresolved_list, &d_list) ? 2 : 5;
  compute_balance();
  const int freedom_total = balance_freedoms;
  // With 6 freedoms, 5 constraints and a correction of 1, the equations number 4 and the analysis
  // should find 6 - 4 = 2 independent freedoms.
  const int equation_total = balance_constraints - balance_correction;
  // Past this point the expected count cannot be negative.
  if (freedom_total < equation_total) return 2;
  set_solve_phase(1);
  resolved_list.restore_geometry_all();
  for_each_member(d_list, [](ZRV2_node* n) {
    ZRV2_d_node* d = n->as_d_node();
    if (d != nullptr && d->dimension_data() != nullptr) d->dimension_data()->reset_current_offsets(0);
  });
  int code = 0;
  if (run_freedom_analysis() == 1) {
    code = 10;
  } else {
    // independent_count leaves constraint freedoms out, so only geometry freedoms are compared
    // with the balance.
    code = foa_processor->independent_count() == freedom_total - equation_total ? 0 : 1;
  }
  delete_processor();
  return code;
}

int* ZRV2_manager::test_freedom_generation() {
  reset(0, 0);
  repartition();
  prepare_all_systems(0);
  const int n = systems != nullptr ? systems->count() : 0;
  // The caller owns this array. Its first entry is the total length, itself included: three
  // systems give 4 followed by three codes, and no systems give the single entry 1.
  int* codes = new int[n + 1];
  codes[0] = n + 1;
  int k = 1;
  if (systems != nullptr) {
    for_each_member(*systems, [&](ZRV2_node* node) {
      // Keeps the write inside the array should the walk yield more nodes than count() reported.
      if (k > n) return;
      codes[k++] = static_cast<ZRV2_idimension_system*>(node)->test_freedom_generation();
    });
  }
  reset(0, 0);
  return codes;
}
