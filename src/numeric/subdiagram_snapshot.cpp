// Geometry snapshots of a subdiagram: save and restore around numerical attempts.

#include "numeric/subdiagram_snapshot.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/row_help_parameter.h"
#include "numeric/subdiagram.h"
#include "resolve/curve_control_snapshot.h"
#include "resolve/method_choice.h"

namespace {

// Kinds without geometry of their own: never copied, never put back.
bool is_skipped_kind(int kind) { return zrv2_is_internal_kind(kind); }

using zrv2_kinds::is_set_kind;

// Takes the node (and a set's proper members) onto the stack.
void take(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& taken) {
  // Dropping nodes without a geometry object here lets copy_taken use geometry_object() with no
  // check of its own.
  if (g == nullptr || is_skipped_kind(g->kind()) || g->geometry_object() == nullptr) return;
  // The set goes on before its members. With the newest first in the copy array, a set S with
  // members A and B is taken as S, A, B and copied as B, A, S, so restore reaches the members
  // before their set.
  taken.push(g);
  if (!is_set_kind(g->kind())) return;
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* n = members->head;
  // The member list may be a ring or end in null; the loop accepts both. It goes one level down: a
  // member that is itself a set is taken, but its own members are not.
  do {
    ZRV2_g_node* const m = n->as_g_node();
    if (m != nullptr && !is_skipped_kind(m->kind()) && m->geometry_object() != nullptr) taken.push(m);
    n = n->next;
  } while (n != nullptr && n != members->head);
}

// One copy per taken node, newest first (the reverse of the order of taking).
int copy_taken(ZRV2_stack<ZRV2_g_node>& taken, std::unique_ptr<std::unique_ptr<ZRV2_copy_geometry>[]>& out) {
  const int n = static_cast<int>(taken.count());
  // With nothing taken, `out` is left as it was; save relies on discard having emptied it first.
  if (n <= 0) return 0;
  out = std::make_unique<std::unique_ptr<ZRV2_copy_geometry>[]>(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto copy = std::make_unique<ZRV2_copy_geometry>();
    // The copy carries its target, so restore_copy can put the geometry back without knowing which
    // node it came from.
    copy->set_target_direct(taken.at(static_cast<std::size_t>(i))->geometry_object());
    out[static_cast<std::size_t>(i)] = std::move(copy);
  }
  return n;
}

// Undoes one copy. A null copy and a copy without a target are both passed over.
void restore_copy(ZRV2_copy_geometry* copy, int mode) {
  ZRV2_geometry* const target = copy != nullptr ? copy->target() : nullptr;
  if (target == nullptr) return;
  ZRV2_transform_2d t;
  const int kind = copy->kind();
  // Only the value 1 selects the transform record for ordinary geometry; any other mode takes the
  // rigid move below.
  if (kind == kGKindLinearPattern || kind == kGKindCircularPattern || mode == 1) {
    copy->current_transform_record(t);
    target->set_current_transform_record(t);
  } else {
    target->move_to_identical(copy);
  }
}

// Null for a null node or one that is no variable, so save can use it as a filter and restore can
// turn the base pointer kept in an entry back into the variable node.
ZRV2_variable_g_node* as_variable_node(ZRV2_g_node* g) {
  return g != nullptr && g->is_variable() != nullptr ? static_cast<ZRV2_variable_g_node*>(g->is_variable()) : nullptr;
}

int primary_total(ZRV2_subdiagram* s) { return s->primary_count(); }
ZRV2_g_node* primary_at(ZRV2_subdiagram* s, int i) { return s->primary_node(i); }
int secondary_total(ZRV2_subdiagram* s) { return s->secondary_count(); }
ZRV2_g_node* secondary_at(ZRV2_subdiagram* s, int i) { return s->secondary_node(i); }
int constraint_total(ZRV2_subdiagram* s) { return s->constraint_count(); }
ZRV2_v_node* constraint_at(ZRV2_subdiagram* s, int i) { return s->constraint_node(i); }

}  // namespace

ZRV2_geometry_snapshot::ZRV2_geometry_snapshot(ZRV2_manager_globals* globals, ZRV2_subdiagram* subdiagram,
                                               int with_secondary_)
    : with_secondary(with_secondary_) {
  if (subdiagram != nullptr) save(subdiagram, globals);
}

// Defined here because the header only forward-declares ZRV2_curve_control_snapshot, and the array
// of owning pointers needs the complete type to delete its elements.
ZRV2_geometry_snapshot::~ZRV2_geometry_snapshot() { discard(); }

// The counts go to zero together with the arrays because the restore loops trust the counts alone.
// `with_secondary` stays: it is a setting for the next save, not saved content.
void ZRV2_geometry_snapshot::discard() {
  copies.reset();
  copy_count = 0;
  help_points.reset();
  parameters.reset();
  parameter_count = 0;
  curves.reset();
  curve_count = 0;
  values.reset();
  value_count = 0;
  variables.reset();
  variable_count = 0;
  secondary_copies.reset();
  secondary_count = 0;
}

void ZRV2_geometry_snapshot::save(ZRV2_subdiagram* subdiagram, ZRV2_manager_globals* globals) {
  discard();
  if (subdiagram == nullptr) return;
  const int primaries = primary_total(subdiagram);

  ZRV2_stack<ZRV2_g_node> taken;
  for (int i = 0; i < primaries; ++i) take(primary_at(subdiagram, i), taken);
  copy_count = copy_taken(taken, copies);

  // Counts first, then fills. Both passes must keep the same condition, since the array is sized
  // by the first and indexed by the second: 5 primaries with 2 such splines give 2 slots, and
  // curve_count ends at 2.
  int splines = 0;
  for (int i = 0; i < primaries; ++i) {
    ZRV2_g_node* const g = primary_at(subdiagram, i);
    if (g != nullptr && g->kind() == kGKindSpline && g->has_dependent_shape()) ++splines;
  }
  if (splines > 0) {
    curves = std::make_unique<std::unique_ptr<ZRV2_curve_control_snapshot>[]>(static_cast<std::size_t>(splines));
    for (int i = 0; i < primaries; ++i) {
      ZRV2_g_node* const g = primary_at(subdiagram, i);
      if (g != nullptr && g->kind() == kGKindSpline && g->has_dependent_shape())
        curves[static_cast<std::size_t>(curve_count++)] = std::make_unique<ZRV2_curve_control_snapshot>(g);
    }
  }

  const int constraints = constraint_total(subdiagram);
  // Created even when there are no constraints, so it is null only in a snapshot that holds
  // nothing; restore tests for that.
  help_points = std::make_unique<ZRV2_help_point_snapshot>();
  for (int i = 0; i < constraints; ++i) {
    ZRV2_v_node* const v = constraint_at(subdiagram, i);
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) continue;
    help_points->add(d->help_point_object(d->first_link()), globals);
    help_points->add(d->help_point_object(d->second_link()), globals);
  }

  // An upper bound, as null help parameters are counted too. Rows with 2 and 3 parameters, one of
  // them null, give 5 slots and a parameter_count of 4.
  int count = 0;
  subdiagram->rows.for_each([&](ZRV2_matrix_row* row) { count += row->help_parameter_count(); });
  if (count > 0) {
    parameters = std::make_unique<parameter_entry[]>(static_cast<std::size_t>(count));
    subdiagram->rows.for_each([&](ZRV2_matrix_row* row) {
      for (int k = 0, n = row->help_parameter_count(); k < n && parameter_count < count; ++k) {
        ZRV2_row_help_parameter* const p = row->help_parameter(k);
        if (p == nullptr) continue;
        // The index within the row is kept as `k`, since skipped nulls make the entry's own
        // position differ from it.
        parameters[static_cast<std::size_t>(parameter_count++)] = {p->parameter, row, k, p->fixed, p->changed,
                                                                   p->end_code};
      }
    });
  }

  if (constraints > 0) {
    // Unlike the other arrays this one is not packed: slot i belongs to constraint i, and a
    // constraint without a value leaves a null node that restore skips.
    values = std::make_unique<value_entry[]>(static_cast<std::size_t>(constraints));
    value_count = constraints;
    for (int i = 0; i < constraints; ++i) {
      ZRV2_v_node* const v = constraint_at(subdiagram, i);
      if (v == nullptr) continue;
      ZRV2_d_node* const d = v->to_d_node();
      // A d-node carries a value according to its kind; other constraints do so only if they are
      // r-nodes.
      const bool valued = d != nullptr ? zrv2_is_valued_kind(d->kind) != 0 : v->is_r_node();
      ZRV2_dimension_data* const data = valued ? v->dimension_data() : nullptr;
      if (data != nullptr) values[static_cast<std::size_t>(i)] = {v, data->value(globals)};
    }
  }

  int variable_nodes = 0;
  for (int i = 0; i < primaries; ++i)
    if (as_variable_node(primary_at(subdiagram, i)) != nullptr) ++variable_nodes;
  if (variable_nodes > 0) {
    variables = std::make_unique<variable_entry[]>(static_cast<std::size_t>(variable_nodes));
    for (int i = 0; i < primaries; ++i)
      if (ZRV2_variable_g_node* const v = as_variable_node(primary_at(subdiagram, i)))
        variables[static_cast<std::size_t>(variable_count++)] = {v, v->value};
  }

  if (with_secondary != 0) {
    // The stack still holds the primaries; without clearing it they would be copied again among
    // the secondaries.
    taken.clear();
    for (int i = 0, n = secondary_total(subdiagram); i < n; ++i) take(secondary_at(subdiagram, i), taken);
    secondary_count = copy_taken(taken, secondary_copies);
  }
}

void ZRV2_geometry_snapshot::restore_geometry_at(int index, int mode) {
  if (index < 0 || index >= copy_count) return;
  restore_copy(copies[static_cast<std::size_t>(index)].get(), mode);
}

void ZRV2_geometry_snapshot::restore_secondary_at(int index, int mode) {
  if (index < 0 || index >= secondary_count) return;
  restore_copy(secondary_copies[static_cast<std::size_t>(index)].get(), mode);
}

// Geometry and help points go first, because the dependent geometry refreshed next is recomputed
// from what it depends on. A null subdiagram skips that refresh, the row parameters and the
// derivative contexts; the rest is still restored.
void ZRV2_geometry_snapshot::restore(ZRV2_subdiagram* subdiagram, ZRV2_solve_state* state, int mode) {
  for (int i = 0; i < copy_count; ++i) restore_geometry_at(i, mode);

  if (help_points != nullptr) help_points->restore(state);
  if (subdiagram != nullptr) {
    for (int i = 0, n = primary_total(subdiagram); i < n; ++i) {
      ZRV2_g_node* const g = primary_at(subdiagram, i);
      if (g != nullptr && zrv2_is_dependence_first_end(g)) g->refresh_from_application(0, 0);
    }
  }

  // Comes after the refresh above, so where both write the same spline's shape, the saved control
  // state is what remains.
  for (int i = 0; i < curve_count; ++i) curves[static_cast<std::size_t>(i)]->restore();

  if (subdiagram != nullptr && parameter_count > 0) {
    // Walks the rows the subdiagram has now and only compares the saved row pointers. A row with
    // no matching entry keeps its parameter values, though its discontinuity is still detached.
    subdiagram->rows.for_each([&](ZRV2_matrix_row* row) {
      for (int k = 0, n = row->help_parameter_count(); k < n; ++k) {
        ZRV2_row_help_parameter* const p = row->help_parameter(k);
        if (p == nullptr) continue;
        for (int e = 0; e < parameter_count; ++e) {
          const parameter_entry& entry = parameters[static_cast<std::size_t>(e)];
          if (entry.row != row || entry.index != k) continue;
          // The hold goes back with the value: left fixed at the limit the failed attempt ran it
          // onto, the parameter put back inside would count as no freedom in the next attempt.
          p->parameter = entry.value;
          p->fixed = entry.fixed;
          p->changed = entry.changed;
          p->end_code = entry.end_code;
        }
        // The value put back is off whatever discontinuity the attempt left the record on.
        if (p->discontinuity != nullptr) p->detach();
      }
    });
  }

  for (int i = 0; i < value_count; ++i) {
    const value_entry& entry = values[static_cast<std::size_t>(i)];
    ZRV2_dimension_data* const data = entry.node != nullptr ? entry.node->dimension_data() : nullptr;
    // The value goes back as an offset from the cached one: saved 12.0 with 10.0 cached sets an
    // offset of 2.0.
    if (data != nullptr) data->set_value_offset(entry.value - data->cached_value());
  }

  for (int i = 0; i < variable_count; ++i) {
    const variable_entry& entry = variables[static_cast<std::size_t>(i)];
    ZRV2_variable_g_node* const v = as_variable_node(entry.node);
    // Passes on the node's present unmoved state, which the snapshot does not record.
    if (v != nullptr) v->set_value(entry.value, v->is_unmoved());
  }

  if (with_secondary != 0)
    for (int i = 0; i < secondary_count; ++i) restore_secondary_at(i, mode);

  // Last, so that the contexts are refreshed from transform records that are already back, the
  // secondary ones included.
  if (mode == 1 && subdiagram != nullptr) subdiagram->refresh_derivative_contexts();
}
