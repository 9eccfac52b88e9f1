#pragma once
// Classes of constraint kind codes that rules, residuals and the graph split ask about, each named
// after the set it answers, on a kind code or on a constraint node (false for null). Call sites that
// used a local copy keep their spelling with `using zrv2_constraint_kinds::is_angular_kind;`.

#include "nodes/d_node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_constraint_kinds {

// ANGLE, PARALLEL or PERPENDICULAR: the constraints on directions.
constexpr bool is_angular_kind(int kind) { return kind == ANGLE || kind == PARALLEL || kind == PERPENDICULAR; }
// DEPENDENCE or SIMPLE_DEPENDENCE only (is_dependence_kind adds CP_DEPENDENCE and
// RESOLVING_DEPENDENCE).
constexpr bool is_plain_dependence_kind(int kind) { return kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE; }
// DEPENDENCE, SIMPLE_DEPENDENCE or CP_DEPENDENCE (not RESOLVING_DEPENDENCE).
constexpr bool is_plain_or_cp_dependence_kind(int kind) {
  return is_plain_dependence_kind(kind) || kind == CP_DEPENDENCE;
}
// Every dependence: DEPENDENCE, SIMPLE_DEPENDENCE, CP_DEPENDENCE or RESOLVING_DEPENDENCE.
constexpr bool is_dependence_kind(int kind) {
  return is_plain_or_cp_dependence_kind(kind) || kind == RESOLVING_DEPENDENCE;
}
inline bool is_plain_dependence(const ZRV2_d_node* constraint) {
  return constraint != nullptr && is_plain_dependence_kind(constraint->kind);
}

}  // namespace zrv2_constraint_kinds
