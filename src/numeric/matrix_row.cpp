/*
 * Gives a solver row its equation numbers and its default behaviour, and supplies the helpers that
 * carry derivatives from a node's context into the Jacobian. The shared state is the array of
 * equation indices: an entry of 0 or more is both the mark of an active equation and its place in
 * the residual vector, while negative codes keep it out of the solve. The helpers go from row to
 * subdiagram to the record carrying a node, and that record maps freedoms to columns. For a node
 * carried by a set, the context has to be chained to the set's before its entries match those
 * columns.
 */
#include "numeric/matrix_row.h"

#include <algorithm>
#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/offset_root_layout.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/svd.h"

ZRV2_matrix_row::ZRV2_matrix_row(ZRV2_subdiagram_c_record* record, int first_equation, ZRV2_node_list* list,
                                 std::uint32_t* mark_pool, int count)
    : ZRV2_node(list, mark_pool, nullptr) {
  // The base constructor has already been given the list when the body runs, and a throwing
  // constructor does not run ~ZRV2_matrix_row. The guard therefore unlinks the row if the
  // allocation or the record's resize throws; it is disarmed as the last step.
  struct unlink_on_failure {
    ZRV2_node* node;
    bool armed = true;
    ~unlink_on_failure() {
      if (armed) node->unlink();
    }
  } guard{this};
  if (count < 0) count = 0;
  // At least one element is allocated, so the pointer is not null for an empty row; capacity still
  // says 0, and the accessors go by that.
  equation_indices = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(count > 0 ? count : 1));
  equation_count = count;
  capacity = count;
  if (record != nullptr) {
    // The resize has to come before the loop, which reads one state per equation.
    record->resize(count);
    int running = first_equation;
    for (int i = 0; i < count; ++i) {
      // The number advances on active states alone, so the active equations stay consecutive. With
      // first_equation 5 and the states active, inactive, active, the entries become 5, -1, 6.
      if (record->states[static_cast<std::size_t>(i)] == ZRV2_subdiagram_c_record::kStateActive)
        equation_indices[i] = running++;
      else equation_indices[i] = kEquationInactive;
    }
  } else {
    for (int i = 0; i < count; ++i) equation_indices[i] = first_equation + i;
  }
  guard.armed = false;
}

ZRV2_matrix_row::~ZRV2_matrix_row() {
  equation_indices.reset();
  unlink();
}

// equation_count can be -1, which gives 0 here, so loops over the entries do nothing. std::clamp
// needs its bounds in order, so capacity must not be negative.
int ZRV2_matrix_row::entry_count() const { return std::clamp<int>(equation_count, 0, capacity); }

// Tests the capacity and not the entry count: a row whose equation_count is -1 still answers its
// entry 0 here, while last_equation_index answers -1.
std::int32_t ZRV2_matrix_row::first_equation_index() const { return capacity > 0 ? equation_indices[0] : -1; }

std::int32_t ZRV2_matrix_row::last_equation_index() const {
  const int n = entry_count();
  return n > 0 ? equation_indices[n - 1] : -1;
}

int ZRV2_matrix_row::active_equation_count() const {
  int active = 0;
  for (int i = 0, n = entry_count(); i < n; ++i)
    if (equation_indices[i] >= 0) ++active;
  return active;
}

// The codes -2, -3 and -4 count as parked; a plain inactive -1 does not.
int ZRV2_matrix_row::has_parked_equation() const {
  for (int i = 0, n = entry_count(); i < n; ++i)
    if (equation_indices[i] < kEquationInactive) return 1;
  return 0;
}

// Overwrites negative codes too, so it reactivates whatever was set aside; number_equations is the
// variant that respects them. The result is the raw equation_count, which may be -1 when no entry
// was touched.
int ZRV2_matrix_row::number_all_equations(int first) {
  for (int i = 0, n = entry_count(); i < n; ++i) equation_indices[i] = first + i;
  return equation_count;
}

int ZRV2_matrix_row::set_all_equation_indices(std::int32_t value) {
  for (int i = 0, n = entry_count(); i < n; ++i) equation_indices[i] = value;
  return equation_count;
}

// The bound is the capacity, so an entry can be written even while equation_count is lower.
void ZRV2_matrix_row::set_equation_index(int i, std::int32_t value) {
  if (i >= 0 && i < capacity) equation_indices[i] = value;
}

std::int32_t ZRV2_matrix_row::equation_index(int i) const {
  return i >= 0 && i < capacity ? equation_indices[i] : kEquationInactive;
}

ZRV2_subdiagram* ZRV2_matrix_row::subdiagram() const { return zrv2_row_subdiagram(this); }

int ZRV2_matrix_row::find_list_help_parameter(ZRV2_d_node* constraint, ZRV2_g_node* geometry,
                                              ZRV2_row_help_parameter*& out) {
  if (constraint == nullptr || next == nullptr) return 0;
  ZRV2_h_node* const first = constraint->first_link();
  if (first == nullptr) return 0;
  // A constraint is held through a link and its partner. If the first link does not belong to the
  // geometry, the partner is taken without checking its owner, so the caller must pass a geometry
  // at one of the two ends.
  ZRV2_h_node* const link = first->owner_node() == geometry ? first : first->partner;
  if (link == nullptr) return 0;
  // The list is a ring: the walk ends on coming back to this row.
  for (ZRV2_node* n = next; n != nullptr && n != this; n = n->next) {
    // The cast is unchecked and relies on the list holding nothing but matrix rows.
    auto* const row = static_cast<ZRV2_matrix_row*>(n);
    if (ZRV2_row_help_parameter* const found = row->help_parameter_for(constraint, link)) {
      out = found;
      return 1;
    }
  }
  return 0;
}

int ZRV2_matrix_row::blocks_singular_steps() { return zrv2_row_blocks_singular_steps(this); }

// ---- base behaviour of the virtual operations ----

void ZRV2_matrix_row::set_first_equation(int) {}
void ZRV2_matrix_row::mark_help_nodes(ZRV2_flag&) {}

// The old value serves only as an active mark, so the numbering can be repeated. With first 10,
// the entries -1, 0, 3 become -1, 10, 11 and the answer is 2.
int ZRV2_matrix_row::number_equations(ZRV2_flag&, int first) {
  int numbered = 0;
  for (int i = 0, n = entry_count(); i < n; ++i)
    if (equation_indices[i] >= 0) equation_indices[i] = first + numbered++;
  return numbered;
}

int ZRV2_matrix_row::number_parameters(int, ZRV2_foa_collector*) { return 0; }
// This and add_jacobian forward to each other, so a derived class need override just one. The
// adapter mark set by add_jacobian ends the cycle: a dense call goes here, to add_jacobian, and
// back here marked, where it returns. Without the mark, a row overriding neither would recurse
// without end.
void ZRV2_matrix_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (jacobian.is_adapter_call()) return;  // neither entry point is overridden: nothing to write
  if (zrv2_matrix* const dense = jacobian.dense()) add_jacobian(*dense, step_limits);
  else jacobian.mark_incomplete();
}
void ZRV2_matrix_row::add_jacobian(zrv2_matrix& jacobian, zrv2_vector& step_limits) {
  write_jacobian(zrv2_jacobian_sink(jacobian).adapter_call(), step_limits);
}
void ZRV2_matrix_row::add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) {}

// Only the count is written; the column array stays untouched, so callers must read no columns
// after a count of 0.
void ZRV2_matrix_row::collect_variables(int* count, int*) {
  if (count != nullptr) *count = 0;
}

void ZRV2_matrix_row::add_residuals(zrv2_vector&) {}
double ZRV2_matrix_row::row_scale(int, int, int) { return 1.0; }
int ZRV2_matrix_row::find_touching_points() { return 0; }
int ZRV2_matrix_row::check_parameter_bounds(zrv2_vector&, int) { return 0; }
double ZRV2_matrix_row::parameter_step_factor(zrv2_vector&) { return 2.0; }
void ZRV2_matrix_row::apply_parameter_step(zrv2_vector&) {}
int ZRV2_matrix_row::check_alignment() { return 1; }
void ZRV2_matrix_row::refresh_alignment() {}
void ZRV2_matrix_row::limit_parameter_step(zrv2_vector&) {}

// Inactive equations are skipped, so a row with no active entry counts as satisfied. The base
// applies the linear tolerance alone; the angular one is ignored.
int ZRV2_matrix_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  for (int i = 0, n = entry_count(); i < n; ++i) {
    const std::int32_t e = equation_indices[i];
    if (e < 0) continue;
    // A residual the vector does not hold cannot be shown to be small.
    if (e >= residuals.size()) return 0;
    // Written as a negated <= so that a NaN residual fails the test; a plain > would let it pass.
    if (!(std::fabs(residuals[e]) <= linear_tolerance)) return 0;
  }
  return 1;
}

void ZRV2_matrix_row::finish_solve() {}
void ZRV2_matrix_row::mark_parameters_changed() {}
void ZRV2_matrix_row::mark_nodes_solved() {}
int ZRV2_matrix_row::row_type() { return kRowMatrix; }
void ZRV2_matrix_row::report_value(ZRV2_g_node*) {}
void ZRV2_matrix_row::clear_marks(ZRV2_flag&) {}
int ZRV2_matrix_row::find_help_parameter() { return 1; }
ZRV2_row_help_parameter* ZRV2_matrix_row::help_parameter(int) { return nullptr; }
// The null answer makes find_list_help_parameter pass over this row and go on to the next one.
ZRV2_row_help_parameter* ZRV2_matrix_row::help_parameter_for(ZRV2_v_node*, ZRV2_ap_node*) { return nullptr; }
int ZRV2_matrix_row::help_parameter_count() { return 0; }
ZRV2_row_help_parameter* ZRV2_matrix_row::help_parameter_of_node(ZRV2_g_node*) { return nullptr; }
int ZRV2_matrix_row::equal_state() { return 0; }
int ZRV2_matrix_row::is_required(int) { return 1; }
int ZRV2_matrix_row::check_parameter_sides(int) { return 1; }
void ZRV2_matrix_row::reset_discontinuity_checks() {}
void ZRV2_matrix_row::fix_parameter_sides() {}
void ZRV2_matrix_row::finalise_parameters() {}
int ZRV2_matrix_row::clear_parameter_changed() { return 0; }
int ZRV2_matrix_row::reset_parameter_at_discontinuity() { return 0; }
void ZRV2_matrix_row::check_tangent_side() {}
int ZRV2_matrix_row::clear_parameter_flag() { return 0; }
void ZRV2_matrix_row::reset_parameter_cache() {}
void ZRV2_matrix_row::end_solve() {}
int ZRV2_matrix_row::involves_geometry(ZRV2_g_node*) { return 0; }
int ZRV2_matrix_row::end_state() { return 0; }
int ZRV2_matrix_row::is_removable(int) { return 0; }
void ZRV2_matrix_row::deactivate_equation(int, int, int) {}

// Just -1 means every entry. Another negative position reaches set_equation_index, which ignores
// it.
void ZRV2_matrix_row::set_equation_indices(int position, std::int32_t value) {
  if (position == -1) set_all_equation_indices(value);
  else set_equation_index(position, value);
}

int ZRV2_matrix_row::is_driving() { return 0; }
void ZRV2_matrix_row::sync_equal_parameter() {}
void ZRV2_matrix_row::dependence_info(int) {}
ZRV2_d_node* ZRV2_matrix_row::d_node() { return nullptr; }
ZRV2_v_node* ZRV2_matrix_row::owner_node() { return nullptr; }
void ZRV2_matrix_row::check_equal_curvature() {}

// ---- helpers ----

void zrv2_add_jacobian_entry(zrv2_jacobian_sink jacobian, int i, int k, double value) { jacobian.add(i, k, value); }

void zrv2_set_jacobian_entry(zrv2_jacobian_sink jacobian, int i, int k, double value) { jacobian.set(i, k, value); }

// Dropping indices outside the vector lets a row pass the negative code of an inactive equation
// directly.
void zrv2_set_residual(zrv2_vector& residuals, int i, double value) {
  if (i >= 0 && i < residuals.size()) residuals[i] = value;
}

// An inactive equation reads as 0 here, and so does an index past the end, whereas is_satisfied
// treats the latter as a failure.
double zrv2_residual_at(const zrv2_vector& residuals, int i) {
  return i >= 0 && i < residuals.size() ? residuals[i] : 0.0;
}

ZRV2_subdiagram_g_record* zrv2_row_record_of(const ZRV2_matrix_row* row, ZRV2_g_node* node) {
  ZRV2_subdiagram* const s = row != nullptr ? row->subdiagram() : nullptr;
  return s != nullptr ? s->record_of(node) : nullptr;
}

void zrv2_deactivate_equations(ZRV2_matrix_row* row, ZRV2_subdiagram_c_record* record, int position, int deactivate,
                               int code, int recount) {
  if (row == nullptr) return;
  const int n = row->entry_count();
  const int begin = position == -1 ? 0 : position;
  const int end = position == -1 ? n : position + 1;
  // A position outside the entries is refused before anything is written, so record and row change
  // together or not at all.
  if (begin < 0 || end > n) return;
  for (int i = begin; i < end; ++i) {
    // The record may hold fewer states than the row has entries; the row's entry is still updated.
    if (record != nullptr && i < record->state_count())
      record->states[static_cast<std::size_t>(i)] = deactivate != 0 ? code : ZRV2_subdiagram_c_record::kStateActive;
    // Reactivating gives -1 and not a number, so number_equations keeps skipping the entry until
    // some other call writes a value of 0 or more.
    row->equation_indices[i] = deactivate != 0 ? kEquationDeactivated : kEquationInactive;
  }
  // Counted after the loop so that the new codes are included, along with entries that were
  // negative before. Deactivating position 0 of 4, -1, 5 leaves -4, -1, 5 and a count of 2.
  if (deactivate != 0 && recount != 0 && record != nullptr)
    record->inactive_count = row->equation_count - row->active_equation_count();
}

int zrv2_record_is_set(const ZRV2_subdiagram_g_record* record) {
  if (record == nullptr || record->g_node == nullptr) return 0;
  // The kind is that of the record's own node, which for a set member is the set and not the
  // member.
  const int kind = record->g_node->kind();
  return kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet ? 1 : 0;
}

int zrv2_row_is_set_carried(const ZRV2_matrix_row* row, ZRV2_g_node* node) {
  return zrv2_record_is_set(zrv2_row_record_of(row, node));
}

void zrv2_scatter_jacobian(const ZRV2_matrix_row* row, zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                           ZRV2_g_node* node, const ZRV2_derivative_context* context) {
  zrv2_scatter_jacobian_of(row, zrv2_row_record_of(row, node), jacobian, step_limits, n, node, context);
}

void zrv2_scatter_jacobian_of(const ZRV2_matrix_row* row, const ZRV2_subdiagram_g_record* record,
                              zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* node,
                              const ZRV2_derivative_context* context) {
  if (record == nullptr || context == nullptr) return;
  // Three indices run below: e is the position in the context, i the freedom in the record and k
  // the Jacobian column. The node is dereferenced next, so it must not be null once a record is
  // given.
  int e = zrv2_row_entry_start(row, node, 1);
  const double angular = zrv2_angular_resolution(node->context);
  int rotation = zrv2_rotation_freedom_index(record->g_node != nullptr ? record->g_node->kind() : -1);
  // An offset of a line or circle reads its frame entries folded into its root's freedoms (the
  // root's reversals already applied).
  double folded[kDerivativeContextFreedoms];
  double folded_limits[kDerivativeContextFreedoms];
  const double* entries = context->derivatives;
  const double* limits = context->step_limits;
  if (zrv2_offset_root_entries(row, node, context, folded, folded_limits)) {
    entries = folded;
    limits = folded_limits;
    // With no index matching, the sign change below is not applied a second time to folded
    // entries.
    rotation = -1;
  }
  for (int i = 0; i < record->freedom_count && e < kDerivativeContextFreedoms; ++i, ++e) {
    const int k = record->free_column(i);
    // A fixed freedom has no column but still uses up its context entry, which is why i and e
    // advance before the next test.
    if (k < 0) continue;
    double x = entries[e];
    if (record->rotation_reversed != 0 && i == rotation) x = -x;
    if (x != 0.0) zrv2_add_jacobian_entry(jacobian, n, k, x);
    // The limit depends on the entry's magnitude, so the unreversed value serves. Taking the
    // minimum lets several rows share a column: limits of 0.5 and then 0.2 leave 0.2, in either
    // order.
    if (std::fabs(entries[e]) > angular && k < step_limits.size()) step_limits[k] = std::min(step_limits[k], limits[e]);
  }
}

int zrv2_row_entry_start(const ZRV2_matrix_row* row, ZRV2_g_node* node, int one_freedom_only) {
  // Only an offset's entries start past 0: the node is asked first, the row's subdiagram only then.
  if (node == nullptr || node->is_offset_g_node() == 0) return 0;
  ZRV2_subdiagram* const s = row != nullptr ? row->subdiagram() : nullptr;
  if (s == nullptr) return 0;
  ZRV2_subdiagram_g_record* const record = s->record_of(node);
  if (record == nullptr || (one_freedom_only != 0 && record->freedom_count != 1)) return 0;
  ZRV2_g_node* const root = node->get_offset_root();
  if (root == nullptr || root == node) return 0;
  // A root with 4 freedoms in total, 3 of them solved here, gives 1: the offset's own entry is
  // read from position 1.
  const int e = s->total_freedom_count(root) - s->freedom_count(root);
  // The upper bound equals the array length, so a start clamped there makes the scatter loop write
  // nothing.
  return std::clamp(e, 0, kDerivativeContextFreedoms);
}

// The output is reset first, but the last test can fail after the column and context are filled
// in. Callers must go by the return value and not by the column.
bool zrv2_offset_scale_target(const ZRV2_matrix_row* row, ZRV2_g_node* node, ZRV2_offset_scale_column& out) {
  out = ZRV2_offset_scale_column{};
  ZRV2_subdiagram* const s = row != nullptr ? row->subdiagram() : nullptr;
  if (s == nullptr || node == nullptr) return false;
  const int kind = node->kind();
  if (kind != kGKindOffsetParametric && kind != kGKindOffsetEllipse) return false;
  ZRV2_g_node* const root = node->get_offset_root();
  if (root == nullptr || root == node) return false;
  ZRV2_g_node* const set = root->containing_set(0);
  if (set == nullptr || (set->kind() != kGKindScalableSet && set->kind() != kGKindUniScalableSet)) return false;
  ZRV2_subdiagram_g_record* const record = s->record_of(set);
  const int index = s->scale_freedom_index(set);
  // The index is checked against the freedom count before it is used to ask the record about that
  // freedom.
  if (record == nullptr || index < 0 || index >= record->freedom_count || record->is_fixed(index) != 0) return false;
  const int column = record->free_column(index);
  ZRV2_derivative_context* const context = zrv2_g_node_derivative_context(s, set);
  if (column < 0 || context == nullptr) return false;
  out.column = column;
  out.set_context = context;
  out.root = root->geometry_object();
  return out.root != nullptr;
}

ZRV2_derivative_context* zrv2_row_solving_context(const ZRV2_matrix_row* row, ZRV2_g_node* node,
                                                  ZRV2_derivative_context* context) {
  // A set-carried answer implies a row with a subdiagram, so the row is used below without another
  // null test.
  if (node == nullptr || context == nullptr || zrv2_row_is_set_carried(row, node) == 0) return context;
  ZRV2_g_node* const source = node->get_copy_source();
  ZRV2_g_node* const set = source != nullptr ? source->containing_set(0) : nullptr;
  ZRV2_derivative_context* const set_context =
      set != nullptr ? zrv2_g_node_derivative_context(row->subdiagram(), set) : nullptr;
  if (set_context == nullptr) return context;
  // The chaining must match the freedoms of the set's kind. For another kind nothing is chained
  // and the node's own context is returned.
  switch (set->kind()) {
    case kGKindSet:
      context->chain_to_rigid_set(*set_context);
      break;
    case kGKindScalableSet:
      context->chain_to_scalable_set(*set_context);
      break;
    case kGKindUniScalableSet:
      context->chain_to_uni_scalable_set(*set_context);
      break;
    default:
      return context;
  }
  // The caller must scatter this context and not the one it passed in, because the record found
  // for the node has the set's columns.
  return set_context;
}
