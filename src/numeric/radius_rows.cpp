/*
 * Turns a size dimension on a single geometry, or the scale factor of a set, into one equation of
 * the numeric solve. Each row joins its r_node's constraint record on construction, then writes
 * its error into the residual vector and its partial derivatives into the columns that the
 * subdiagram's geometry records hand out. Both methods use the same first equation index, and the
 * radius row's satisfaction test reads that residual slot back, so residuals must be computed
 * first. The radius row's answers on being required, removable or driving all derive from one
 * relaxability test.
 */
#include "numeric/radius_rows.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kScaleFreedom = 3;
constexpr std::uint32_t kRelaxableFlag = 0x4u;  // r_node flag word bit 2

// The size is 0 when the node or its geometry is missing, and for kinds other than the three
// radii, so a set-carried row of such a kind gets a zero entry in the scale column.
double set_member_size(ZRV2_g_node* g, int kind) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return 0.0;
  switch (kind) {
    case RADIUS:
      return geometry->circle_radius(1);
    case MAJOR_RADIUS:
      return geometry->ellipse_major_radius(1);
    case MINOR_RADIUS:
      return geometry->ellipse_minor_radius(1);
    default:
      return 0.0;
  }
}

}  // namespace

// ---- ZRV2_radius_row ----

ZRV2_radius_row::ZRV2_radius_row(int first_equation, ZRV2_r_node* r_node_, ZRV2_node_list* list,
                                 std::uint32_t* mark_pool)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, 1), r_node(r_node_) {
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(r_node)) record->attach_row(this);
}

// Without an r_node the slot still receives 0, which the satisfaction test accepts for a positive
// tolerance.
void ZRV2_radius_row::add_residuals(zrv2_vector& residuals) {
  zrv2_set_residual(residuals, first_equation_index(), r_node != nullptr ? r_node->residual_value() : 0.0);
}

// The geometry and the variable contribute independently: a fixed geometry still leaves the
// variable's entry to write, and the reverse. A negative column means there is no free unknown, so
// no entry is written.
void ZRV2_radius_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  if (r_node == nullptr) return;
  const int i = first_equation_index();
  ZRV2_g_node* const g = r_node->geometry_node;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
  if (record != nullptr) {
    // A member carried by its set has no size unknown of its own here; its radius changes through
    // the set's scale. With a member radius of 6 and a length scale of 3, the entry is 6 / 3 = 2.
    if (zrv2_row_is_set_carried(this, g) != 0) {
      const double x = set_member_size(g, r_node->kind);
      const int k = record->free_column(kScaleFreedom);
      ZRV2_g_node* const set = g->containing_set(0);
      const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), set);
      // A missing context or a zero length scale falls back to 1, which keeps the division below
      // defined.
      const double rotation_scale = c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
      if (k >= 0) zrv2_add_jacobian_entry(jacobian, i, k, x / rotation_scale);
    } else {
      const int k = record->free_column(r_node->size_variable_index());
      if (k >= 0) zrv2_add_jacobian_entry(jacobian, i, k, 1.0);
    }
  }
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(r_node->variable_g_node());
  ZRV2_subdiagram_g_record* const carried = zrv2_row_record_of(this, variable);
  const int k = carried != nullptr ? carried->free_column(0) : -1;
  if (k < 0) return;
  // The residual is measured minus required, so a variable supplying the required value enters
  // with -1; only one driven by a dimension and with start sign 1 enters with +1.
  const bool same_sign = variable->is_driven_by_dimension() != 0 && variable->start_sign == 1;
  zrv2_add_jacobian_entry(jacobian, i, k, same_sign ? 1.0 : -1.0);
}

// A row without an equation index counts as satisfied, while an index past the end of the vector
// does not. The comparison is strict: with a tolerance of 0.01, a residual of -0.005 passes and
// 0.01 fails.
int ZRV2_radius_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int i = first_equation_index();
  if (i < 0) return 1;
  if (i >= residuals.size()) return 0;
  return std::fabs(residuals[i]) < linear_tolerance ? 1 : 0;
}

void ZRV2_radius_row::mark_nodes_solved() {
  if (r_node != nullptr) r_node->set_status(OVER_DEF, 0);
}

// A failed measurement stores 0 in the variable rather than leaving its old value; nodes of other
// types are ignored.
void ZRV2_radius_row::report_value(ZRV2_g_node* variable) {
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(variable);
  if (v == nullptr || r_node == nullptr) return;
  double value = 0.0;
  if (r_node->measure_value(&value) == 0) value = 0.0;
  v->set_value(value);
}

// Answers 2 only when the hold flag is set and the r_node's variable is a pass-through one,
// otherwise 1.
int ZRV2_radius_row::equal_state() {
  if (r_node == nullptr || (r_node->flags & ZRV2_v_node::kHoldFlag) == 0) return 1;
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(r_node->variable_g_node());
  return variable != nullptr && variable->is_pass_through() != 0 ? 2 : 1;
}

// The node's own flag decides first, whatever the option says. Without it, both the option and
// renormalising are needed, and a missing context counts as the option being off.
int ZRV2_radius_row::is_relaxable() const {
  if (r_node == nullptr) return 0;
  if ((r_node->r_flags & kRelaxableFlag) != 0) return 1;
  ZRV2_manager_globals* const context = r_node->kit_context();
  const bool solve_all =
      context != nullptr && context->option(ZRV2_option_table::SOLVE_ALL_OVER_RIGID) == ZRV_OP_SOLVE_ALL_OVER_RIGID_ON;
  return solve_all && r_node->is_renormalise() != 0 ? 1 : 0;
}

// Only mode 0 lets a relaxable row be dropped as not required; for other modes it stays required.
int ZRV2_radius_row::is_required(int mode) { return is_relaxable() != 0 && mode == 0 ? 0 : 1; }
int ZRV2_radius_row::is_removable(int) { return is_relaxable(); }
int ZRV2_radius_row::is_driving() { return is_relaxable(); }

void ZRV2_radius_row::deactivate_equation(int, int deactivate, int code) {
  zrv2_deactivate_equations(this, zrv2_c_record_of(r_node), -1, deactivate, code, 0);
}

ZRV2_v_node* ZRV2_radius_row::owner_node() { return r_node; }

// ---- ZRV2_scale_factor_row ----

ZRV2_scale_factor_row::ZRV2_scale_factor_row(int first_equation, ZRV2_r_node* r_node_, ZRV2_node_list* list,
                                             std::uint32_t* mark_pool)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, 1), r_node(r_node_) {
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(r_node)) record->attach_row(this);
}

// The error is weighted by the length scale: a factor of 2.5 against a required 2 with length
// scale 10 gives 5. Without a node or context the slot is left untouched.
void ZRV2_scale_factor_row::add_residuals(zrv2_vector& residuals) {
  if (r_node == nullptr) return;
  const ZRV2_derivative_context* const q = zrv2_g_node_derivative_context(subdiagram(), r_node->geometry_node);
  if (q == nullptr) return;
  double required = 0.0;
  r_node->value_and_kind(nullptr, &required);
  zrv2_set_residual(residuals, first_equation_index(), (q->set_scale_factor - required) * q->length_scale);
}

// The entry is assigned rather than added, so it replaces what the scale column held for this
// equation.
void ZRV2_scale_factor_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  if (r_node == nullptr) return;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, r_node->geometry_node);
  if (record == nullptr || record->derivative_context == nullptr) return;
  const int k = record->free_column(kScaleFreedom);
  if (k >= 0)
    zrv2_set_jacobian_entry(jacobian, first_equation_index(), k, record->derivative_context->set_scale_factor);
}

ZRV2_v_node* ZRV2_scale_factor_row::owner_node() { return r_node; }
