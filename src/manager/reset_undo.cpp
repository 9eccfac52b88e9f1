// Reset and undo over the manager's systems, the evaluated-state enquiry and the last evaluation
// type as a node sees it.

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Incremental marks the evaluation driver sets on the nodes of an incrementally re-evaluated
// partition.
constexpr std::uint32_t kDNodeIncremental = ZRV2_d_node::kIncrementalMark;
constexpr std::uint32_t kENodeIncremental = ZRV2_e_node::kIncrementalMark;
constexpr std::uint32_t kGNodeIncremental = ZRV2_g_node::kIncrementalMark;
constexpr std::uint32_t kRNodeIncremental = ZRV2_r_node::kFlaggedBySystem;

template <class F>
void each_listed_system(ZRV2_idimension_system_list* systems, F&& f) {
  if (systems == nullptr) return;
  ZRV2_node* node = systems->head;
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* following = node->next;
    f(static_cast<ZRV2_idimension_system*>(node));
    node = following;
  }
}

// The node's answer from the stored type: `unknown` when it never had a status, `incremental` for
// the partially incremental type.
int node_view_of_type(int stored, bool unknown, bool incremental) {
  if (unknown) return ZRV_NOT_EVAL;
  switch (stored) {
    case ZRV_FULL_EVAL:
    case ZRV_FULLY_INCREMENTAL_EVAL:
    case ZRV_EVAL_ABORTED:
    case ZRV_NOT_EVAL:
      return stored;
    case ZRV_PARTIALLY_INCREMENTAL_EVAL:
      return incremental ? ZRV_FULLY_INCREMENTAL_EVAL : ZRV_FULL_EVAL;
    default:
      return ZRV_NOT_EVAL;
  }
}

bool value_codes_unknown(const ZRV2_v_node* v) {
  return v->public_status == 0 && v->saved_public_status == 0 && v->saved_public_status_2 == 0;
}

}  // namespace

void ZRV2_manager::reset(int erase_f_nodes, int clear_notes) {
  discard_checkers();
  each_listed_system(systems, [=](ZRV2_idimension_system* s) { s->reset(erase_f_nodes, 0, 1, clear_notes); });
  ++reset_count;
}

namespace {

void reset_system_of(ZRV2_manager* manager, ZRV2_idimension_system* system) {
  if (system == nullptr || system->manager != manager) return;
  system->reset(0, 0, 1, 0);
}

}  // namespace

void ZRV2_manager::reset_d(ZRV2_d_node* node) {
  if (node != nullptr) reset_system_of(this, node->dimension_system());
}
void ZRV2_manager::reset_e(ZRV2_e_node* node) {
  if (node != nullptr) reset_system_of(this, node->dimension_system());
}
void ZRV2_manager::reset_g(ZRV2_g_node* node) {
  if (node != nullptr) reset_system_of(this, node->dimension_system());
}
void ZRV2_manager::reset_p(ZRV2_p_node* node) {
  if (node != nullptr) reset_system_of(this, node->dimension_system());
}
void ZRV2_manager::reset_r(ZRV2_r_node* node) {
  if (node != nullptr) reset_system_of(this, node->dimension_system());
}

void ZRV2_manager::undo(int count, ZRV2_g_node* const* nodes, int target, int output_flag, int partitions) {
  ZRV2_stack<ZRV2_idimension_system> collected;
  if (partitions != 0 && count > 0 && nodes != nullptr) {
    collect_systems(count, nodes, &collected, context, 0, target);
  } else {
    each_listed_system(systems, [&collected, target](ZRV2_idimension_system* s) {
      if (s->accepts_evaluation_type(target)) collected.push(s);
    });
  }
  if (!collected.empty()) {
    prepare_systems(&collected, 6);
    for (std::size_t i = 0; i < collected.count(); ++i) collected.at(i)->undo(target);
    if (output_flag != 0) output(&collected, 1);
  }
  discard_checkers();
}

void ZRV2_manager::undo_evaluation(int target, int output_flag) { undo(0, nullptr, target, output_flag, 0); }

void ZRV2_manager::undo_evaluation_partitions(int count, ZRV2_g_node* const* nodes, int target, int output_flag) {
  undo(count, nodes, target, output_flag, 1);
}

int ZRV2_manager::is_evaluated() const {
  // Every partition is looked at: an evaluated first partition does not make the model evaluated
  // while a later non-empty one is not.
  int evaluated = 0;
  int waiting = 0;
  each_listed_system(systems, [&](ZRV2_idimension_system* s) {
    if (s->evaluation_kind != kEvaluationNone) ++evaluated;
    else if (!s->is_empty()) ++waiting;
  });
  if (evaluated == 0) return ZRV_EVALUATED_NONE;
  return waiting == 0 ? ZRV_EVALUATED_FULLY : ZRV_EVALUATED_PARTIALLY;
}

int ZRV2_manager::last_evaluation_type_d(const ZRV2_d_node* node) const {
  if (node == nullptr) return last_evaluation_type;
  return node_view_of_type(last_evaluation_type, value_codes_unknown(node), (node->d_flags & kDNodeIncremental) != 0);
}

int ZRV2_manager::last_evaluation_type_e(const ZRV2_e_node* node) const {
  if (node == nullptr) return last_evaluation_type;
  return node_view_of_type(last_evaluation_type, value_codes_unknown(node), (node->e_flags & kENodeIncremental) != 0);
}

int ZRV2_manager::last_evaluation_type_g(const ZRV2_g_node* node) const {
  if (node == nullptr) return last_evaluation_type;
  return node_view_of_type(last_evaluation_type, node->public_codes_unknown(), (node->flags & kGNodeIncremental) != 0);
}

int ZRV2_manager::last_evaluation_type_p(const ZRV2_p_node* node) const {
  return zrv2_last_evaluation_type_p(node, last_evaluation_type);
}

int ZRV2_manager::last_evaluation_type_r(const ZRV2_r_node* node) const {
  if (node == nullptr) return last_evaluation_type;
  return node_view_of_type(last_evaluation_type, value_codes_unknown(node), (node->r_flags & kRNodeIncremental) != 0);
}
