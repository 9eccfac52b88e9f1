// Row creation of a numerical attempt: which row list a constraint's row joins, which row class each
// constraint kind gets (or none, when shared columns already express it), and the special makers
// behind those choices. Rows join their list on construction; the callers count their equations.

#include <cmath>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "interface/solve_state.h"
#include "nodes/r_node.h"
#include "nodes/geometry/star_node.h"
#include "numeric/curve_length_row.h"
#include "numeric/dependence_rows.h"
#include "numeric/dimension_row.h"
#include "numeric/point_pair_rows.h"
#include "numeric/pp_on_line_search.h"
#include "numeric/tangency_rows.h"
#include "numeric/midstar_rows.h"
#include "numeric/offset_rows.h"
#include "numeric/parameter_rows.h"
#include "numeric/pattern_row.h"
#include "numeric/star_rows.h"
#include "numeric/equation_rows.h"
#include "numeric/radius_rows.h"
#include "numeric/matrix_row.h"
#include "numeric/scale_rows.h"
#include "numeric/set_tangent_rows.h"
#include "numeric/equal_derivative_rows.h"
#include "numeric/spline_condition_rows.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "numeric/star_spoke_images.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv2_subdiagram_rows;

// A variable g_node that passes its value straight through.
bool is_pass_through_variable(ZRV2_g_node* g) {
  // The cast needs both steps: as_variable may give null, and the object it gives need not be a
  // ZRV2_variable_g_node, in which case the answer is false.
  if (g == nullptr || g->as_variable() == nullptr) return false;
  const auto* const variable = dynamic_cast<const ZRV2_variable_g_node*>(g->as_variable());
  return variable != nullptr && variable->is_pass_through() != 0;
}

// The circle that both points of a zero distance lie on through coincidences of the subdiagram: a
// CIRCLE or FIXED_RADIUS_CIRCLE coincident with `a` whose positive identity class a geometry
// coincident with `b` shares; null when there is none.
ZRV2_g_node* zero_distance_circle(ZRV2_subdiagram& s, ZRV2_g_node* a, ZRV2_g_node* b) {
  // Marking the constraints that have records lets the loops below tell in one test whether a
  // collected link belongs to this subdiagram, since the collected links come from the geometry
  // and not from the records.
  ZRV2_auto_reset_flag mark(mark_pool(s));
  for (auto& record : s.constraint_records)
    if (record != nullptr && record->node != nullptr) mark.mark(record->node);
  ZRV2_stack<ZRV2_h_node> first_links;
  a->collect_constraints_of_kind(COINCIDENT, first_links);
  ZRV2_stack<ZRV2_h_node> second_links;
  b->collect_constraints_of_kind(COINCIDENT, second_links);
  for (std::size_t i = 0; i < first_links.count(); ++i) {
    ZRV2_h_node* const link = first_links[i];
    if (link == nullptr || link->node() == nullptr || !mark.is_marked(link->node())) continue;
    ZRV2_d_node* const c = link->node()->to_d_node();
    if (c == nullptr) continue;
    // The point may be either end of its coincidence, so the circle is taken from the opposite
    // side. The same is done for b below.
    ZRV2_g_node* const circle = c->first_end_node() == a ? c->second_end_node() : c->first_end_node();
    if (!is_circle_kind(kind_or_none(circle))) continue;
    for (std::size_t k = 0; k < second_links.count(); ++k) {
      ZRV2_h_node* const other = second_links[k];
      if (other == nullptr || other->node() == nullptr || !mark.is_marked(other->node())) continue;
      ZRV2_d_node* const e = other->node()->to_d_node();
      if (e == nullptr) continue;
      ZRV2_g_node* const end = e->first_end_node() == b ? e->second_end_node() : e->first_end_node();
      // Two circle nodes need not be the same object: if a lies on one of class 7 and b on another
      // of class 7, they match and the circle of a is returned. Classes of zero or below do not
      // match, even when equal.
      if (end != nullptr && end->identity_class > 0 && end->identity_class == circle->identity_class) return circle;
    }
  }
  return nullptr;
}

// The POINTs that depend on `second` as `first` does, share its positive identity class and give
// every freedom the same column as `first`'s record (they move as one, so one row serves them).
void collect_column_sharing_dependents(ZRV2_subdiagram& s, ZRV2_g_node* first, ZRV2_g_node* second,
                                       ZRV2_stack<ZRV2_g_node>& stack) {
  if (first == nullptr || second == nullptr || first->kind() != kGKindPoint) return;
  ZRV2_subdiagram_g_record* const own = s.record_of(first);
  if (own == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  // The walk starts at the geometry depended on, so it finds the siblings of first as well as
  // first itself, which is skipped below.
  second->collect_constraints_of_kinds(DEPENDENCE, SIMPLE_DEPENDENCE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links[i];
    ZRV2_d_node* const d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    ZRV2_g_node* const p = d != nullptr ? zrv2_dependence_first_end(d) : nullptr;
    if (p == nullptr || p == first) continue;
    if (p->identity_class <= 0 || p->identity_class != first->identity_class) continue;
    ZRV2_subdiagram_g_record* const r = s.record_of(p);
    // The sibling may have more freedoms than first but not fewer, which keeps column_ptr(k)
    // within its record in the loop below.
    if (r == nullptr || r->freedom_count < own->freedom_count) continue;
    bool same = true;
    // With columns 4 and 5 in own, a sibling with 4 and 5 is collected and one with 4 and 6 is
    // not. If own has no freedoms the loop does not run and the sibling counts as sharing.
    for (int k = 0; same && k < own->freedom_count; ++k) same = *own->column_ptr(k) == *r->column_ptr(k);
    if (same) stack.push(p);
  }
}

}  // namespace

// ---- row list choice and record bookkeeping ----

ZRV2_row_list* ZRV2_subdiagram::row_list_for(ZRV2_v_node* node) {
  if (node == nullptr) return nullptr;
  // The second list takes the rows of pass-through variables; the analysis makes no such row.
  ZRV2_row_list* const second = in_analysis() != 0 ? nullptr : &rows_second;
  // This test comes first, so a constraint with a variable_link does not reach the objective list
  // below, even if it is a minimum constraint. In an analysis, second is null and the callers make
  // no row.
  if (node->variable_link != nullptr) return is_pass_through_variable(node->variable_g_node()) ? second : &rows;
  if (ZRV2_e_node* const e = node->to_e_node()) {
    // One pass-through term is enough to move the whole equation to the second list, or to leave
    // it without a list in an analysis.
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_cf_node* const term = e->term(i);
      if (term != nullptr && is_pass_through_variable(term->quantity_node())) return second;
    }
    return &rows;
  }
  // A minimum constraint feeds the objective of an attempt; an analysis has no use for a separate
  // objective and keeps its row among the ordinary ones.
  if (ZRV2_d_node* const d = node->to_d_node(); d != nullptr && d->is_minimum_d_node() != 0)
    return in_analysis() != 0 ? &rows : &objective_rows;
  return &rows;
}

int ZRV2_subdiagram::set_equation_states(ZRV2_subdiagram_c_record* record, int value) {
  return record != nullptr ? record->set_all_states(value) : 0;
}

void ZRV2_subdiagram::attach_row(ZRV2_subdiagram_c_record* record, ZRV2_matrix_row* row) {
  if (record != nullptr) record->attach_row(row);
}

void ZRV2_subdiagram::init_constraint_record(ZRV2_subdiagram_c_record* record, ZRV2_v_node* node) {
  if (record == nullptr) return;
  record->node = node;
  record->row = nullptr;
  // A record starts with one active state, or with none when there is no node. create_record_row
  // makes a constraint's row only while the highest state is kStateActive, so this start value is
  // what lets a fresh record get one.
  record->states.assign(node != nullptr ? 1u : 0u, ZRV2_subdiagram_c_record::kStateActive);
  record->inactive_count = 0;
  record->duplicate_link = 0;
}

int ZRV2_subdiagram::is_set_pair_tangency(ZRV2_g_node* owner_a, ZRV2_g_node* owner_b, ZRV2_g_node* end_a,
                                          ZRV2_g_node* end_b) {
  // Owners and ends are tested separately: the owners must be sets, while the geometries that
  // touch must be curves. A set paired with a free curve gives 0.
  return is_set_kind(kind_or_none(owner_a)) && is_set_kind(kind_or_none(owner_b)) && zrv2_is_curve_node(end_a) != 0 &&
                 zrv2_is_curve_node(end_b) != 0
             ? 1
             : 0;
}

ZRV2_matrix_row* ZRV2_subdiagram::unmeasurable_row() {
  // The counter records that a row was wanted but no maker fitted; the null alone would look the
  // same as that of a kind which needs no row.
  ++unmeasurable_row_requests;
  return nullptr;
}

// ---- rows of equations, radii and scale factors ----

ZRV2_matrix_row* ZRV2_subdiagram::create_value_row(ZRV2_subdiagram_c_record* record, int analysis) {
  ZRV2_v_node* const node = record != nullptr ? record->node : nullptr;
  if (node == nullptr) return nullptr;
  std::uint32_t* const pool = mark_pool(*this);
  const int first_equation = equation_count;
  if (ZRV2_e_node* const e = node->to_e_node()) {
    // An inequality joins its own list and takes no equation index, so first_equation is not
    // passed. In an analysis it gets no row.
    if (e->is_inequality() != 0) return analysis == 0 ? new ZRV2_inequality_row(e, &inequalities, pool) : nullptr;
    ZRV2_row_list* const list = row_list_for(e);
    // This happens in an analysis when one of the equation's terms is a pass-through variable.
    if (list == nullptr) return nullptr;
    if (e->is_linear() != 0) return new ZRV2_equation_row(first_equation, e, list, pool);
    return new ZRV2_nl_equation_row(first_equation, e, list, pool);
  }
  if (ZRV2_r_node* const r = node->to_r_node()) {
    ZRV2_g_node* const g = r->geometry_node;
    if (g != nullptr && g->kind() == kGKindHxbLoopHubNode) return nullptr;
    // create_record_row sends radius nodes here before its own duplicate and state test, so the
    // test is repeated; without it a duplicate or inactive radius would get a row.
    if (record->duplicate_link != 0 || record->highest_state() != ZRV2_subdiagram_c_record::kStateActive)
      return nullptr;
    ZRV2_row_list* const list = row_list_for(r);
    if (list == nullptr) return nullptr;
    if (r->kind == SET_SCALE_FACTOR) return new ZRV2_scale_factor_row(first_equation, r, list, pool);
    return new ZRV2_radius_row(first_equation, r, list, pool);
  }
  return nullptr;
}

// ---- the general factory ----

ZRV2_matrix_row* ZRV2_subdiagram::create_general_row(ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1,
                                                     ZRV2_flag& f2) {
  (void)f2;
  if (d == nullptr) return nullptr;
  // A null list does not end the function at once, because DEPENDENCE rows join a list of their
  // own. Each other branch that builds a row here has to test the list itself.
  ZRV2_row_list* const list = row_list_for(d);
  const int eq = static_cast<int>(first_equation);
  if (d->test_flag(ZRV2_d_node::kOffsetPair))
    return list != nullptr ? new ZRV2_offset_row(eq, d, list, mark_pool(*this)) : nullptr;
  ZRV2_g_node* const g1 = end_node(d, 0);
  ZRV2_g_node* const g2 = end_node(d, 1);
  switch (d->kind) {
    case DISTANCE:
      // Only a point-to-point distance with a single equation is offered to the line search; if
      // that gives nothing, the plain dimension row at the end is built.
      if (kind_or_none(g1) == kGKindPoint && kind_or_none(g2) == kGKindPoint && d->equation_count() == 1) {
        if (ZRV2_matrix_row* const row = create_pp_on_l_row(d, first_equation, list)) return row;
      }
      break;
    case ANGLE: {
      ZRV2_g_node* pattern = nullptr;
      int step = 0;
      int offset1 = 0;
      int offset2 = 0;
      // When a pattern ties the two lines, the row is written against the pattern's step and
      // offsets. Other angles break out to the plain dimension row.
      if (find_angled_circular_pattern(&pattern, &step, d, &offset1, &offset2)) {
        return list != nullptr ? new ZRV2_angled_circular_pattern_row(eq, d, list, pattern, step, offset1, offset2)
                               : nullptr;
      }
      break;
    }
    // The special row needs a point with a nonzero support_mode and a line, in either order. Other
    // coincidences, and those for which the maker finds no tangent curve, end in the plain
    // dimension row.
    case COINCIDENT: {
      ZRV2_matrix_row* row = nullptr;
      if (kind_or_none(g1) == kGKindPoint && g1->support_mode() != 0 && kind_or_none(g2) == kGKindLine)
        row = create_dragged_pp_on_l_row(g1, g2, first_equation, list);
      else if (kind_or_none(g2) == kGKindPoint && g2->support_mode() != 0 && kind_or_none(g1) == kGKindLine)
        row = create_dragged_pp_on_l_row(g2, g1, first_equation, list);
      if (row != nullptr) return row;
      break;
    }
    case DEPENDENCE:
      // The list chosen above is not passed on, since make_dependence_row adds to dependences.
      return make_dependence_row(d);
    case CURVE_LENGTH:
      return list != nullptr ? new ZRV2_curve_length_row(eq, d, list, mark_pool(*this)) : nullptr;
    case SYMMETRY:
    case AXIS_SYMMETRY: {
      // Each of the star kinds reaches its star through a different forward link. The cast gives
      // null if the link is empty or leads to another type, and then no row is made.
      ZRV2_star_node* const star = dynamic_cast<ZRV2_star_node*>(d->star_forward());
      return list != nullptr && star != nullptr ? new ZRV2_symmetry_row(eq, star, list, f1) : nullptr;
    }
    case PATTERN: {
      ZRV2_star_node* const star = dynamic_cast<ZRV2_star_node*>(d->star_forward_2());
      return list != nullptr && star != nullptr ? new ZRV2_pattern_row(eq, star, list, f1) : nullptr;
    }
    case EQUAL_RELATIVE_TRANSFORM_CEN: {
      ZRV2_star_node* const star = dynamic_cast<ZRV2_star_node*>(d->star_forward_3());
      return list != nullptr && star != nullptr ? new ZRV2_ert_row(eq, star, list, f1) : nullptr;
    }
    case MIDSTAR_END:
    case MIDSTAR_CEN:
      return list != nullptr ? new ZRV2_midstar_row(eq, d, list, f1) : nullptr;
    case PARAMETER_VALUE: {
      // The order matters: a parameter held on a spline member is taken first, then membership of
      // an equal-value group, then a variable parameter. What remains has a fixed value.
      if (ZRV2_matrix_row* const row = make_interp_parameter_row(first_equation, d, list)) return row;
      if (list == nullptr) return nullptr;
      if (zrv2_is_equal_parameter_value_member(d)) return new ZRV2_equal_parameter_row(eq, d, list, mark_pool(*this));
      if (d->is_variable_parameter() != 0) return new ZRV2_var_parameter_row(eq, d, list, mark_pool(*this));
      // During a freedom analysis a fixed parameter gets no row, so null is the expected result
      // there.
      if (freedom_analysis == 0) return new ZRV2_fixed_parameter_row(eq, d, list, mark_pool(*this));
      return nullptr;
    }
    // These kinds get no row from this factory, and they must be listed because the default below
    // would give them a plain dimension row.
    case EQUAL_RELATIVE_TRANSFORM:
    case HXB_LOOP_SPOKE:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case RESOLVING_DEPENDENCE:
      return nullptr;
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
      if (list == nullptr) return nullptr;
      // A member of an equal-derivative group ties its curve to the group's value; any other
      // constraint of these kinds is a condition of a spline.
      if (ZRV2_matrix_row* const row = zrv2_make_equal_derivative_row(eq, d, list, mark_pool(*this))) return row;
      // The group test above has to come first, since this maker would otherwise be asked about
      // group members too. If both decline, the request is counted as unmeasurable.
      if (ZRV2_matrix_row* const row = zrv2_make_spline_condition_row(eq, d, list, mark_pool(*this))) return row;
      return unmeasurable_row();
    case CP_DEPENDENCE:
      return list != nullptr ? new ZRV2_cp_dependence_row(eq, d, list) : nullptr;
    default:
      break;
  }
  if (list == nullptr) return nullptr;
  // The row takes the constraint's whole equation_count; only make_concentric_row shortens a
  // dimension row for shared columns.
  return new ZRV2_dimension_row(eq, d, list, d->equation_count(), mark_pool(*this));
}

// ---- special makers ----

ZRV2_dimension_row* ZRV2_subdiagram::make_concentric_row(ZRV2_d_node* d, unsigned first_equation) {
  if (d == nullptr) return nullptr;
  ZRV2_g_node* const g1 = end_node(d, 0);
  ZRV2_g_node* const g2 = end_node(d, 1);
  ZRV2_g_node* const r1 = record_node_of(*this, g1);
  ZRV2_g_node* const r2 = record_node_of(*this, g2);
  ZRV2_row_list* const list = row_list_for(d);
  if (list == nullptr) return nullptr;
  // When either end is carried by a set, the comparison of centre columns is skipped and the row
  // keeps its whole equation count.
  bool full_row = is_set_kind(kind_or_none(r1)) || is_set_kind(kind_or_none(r2));
  // The same holds for two different record nodes with one offset root, at least one of them an
  // offset geometry.
  if (!full_row && r1 != nullptr && r2 != nullptr && r1 != r2 &&
      (r1->is_offset_g_node() != 0 || r2->is_offset_g_node() != 0) && r1->get_offset_root() == r2->get_offset_root())
    full_row = true;
  int equations = d->equation_count();
  if (!full_row) {
    ZRV2_subdiagram_g_record* const a = record_of(g1);
    ZRV2_subdiagram_g_record* const b = record_of(g2);
    // Without a record and at least one freedom on each side there are no columns to compare, and
    // no row is made. This also makes the reads of column 0 below valid.
    if (a == nullptr || b == nullptr || a->freedom_count <= 0 || b->freedom_count <= 0) return nullptr;
    if (*a->column_ptr(0) == *b->column_ptr(0)) return nullptr;  // the centres share their columns
    // The equations from the first shared column on are expressed by the sharing.
    for (int i = 0; i < equations && i < a->freedom_count && i < b->freedom_count; ++i) {
      // Equation i is paired with column i of both records. Columns 3, 4 against 5, 4 agree at i =
      // 1, so one equation is kept; 3, 4 against 5, 6 keeps the full count. Column 0 is known to
      // differ here, so the count is not cut to zero. Negative column numbers do not count as
      // shared.
      const int ca = *a->column_ptr(i);
      if (ca >= 0 && ca == *b->column_ptr(i)) {
        equations = i;
        break;
      }
    }
  }
  return new ZRV2_dimension_row(static_cast<int>(first_equation), d, list, equations, mark_pool(*this));
}

bool ZRV2_subdiagram::find_angled_circular_pattern(ZRV2_g_node** pattern, int* step, ZRV2_d_node* d, int* first_offset,
                                                   int* second_offset) {
  // The offsets are cleared before the first exit, so they are zero whenever the result is false.
  // pattern and step are written only on success, and a caller must set their start values itself.
  if (first_offset != nullptr) *first_offset = 0;
  if (second_offset != nullptr) *second_offset = 0;
  // An angle driven by a variable is turned away, so it keeps a plain dimension row.
  if (d == nullptr || d->kind != ANGLE || d->variable_link != nullptr) return false;
  ZRV2_g_node* const line1 = end_node(d, 0);
  ZRV2_g_node* const line2 = end_node(d, 1);
  if (kind_or_none(line1) != kGKindLine || kind_or_none(line2) != kGKindLine) return false;
  ZRV2_stack<ZRV2_h_node> spokes;
  // The search starts from the patterns of the first line only; the second line is reached through
  // the path search below.
  line1->collect_constraints_of_kind(PATTERN, spokes);
  for (std::size_t i = 0; i < spokes.count(); ++i) {
    ZRV2_g_node* const candidate = zrv2_link_pattern_node(spokes[i]);
    if (kind_or_none(candidate) != kGKindCircularPattern || contains_g_node(candidate, 0, 1) == 0) continue;
    int instance_step = 0;
    // The path search fills instance_step, the number of pattern steps between the two lines. The
    // variable is declared afresh for each candidate, so a failed search leaves nothing behind for
    // the next one.
    if (line1->find_constraint_path(line2, candidate, &instance_step, nullptr, nullptr, 0) == 0) continue;
    if (pattern != nullptr) *pattern = candidate;
    if (step != nullptr) *step = instance_step;
    // A line whose patterned copy is its identical twin taken the other way round measures the angle
    // turned by a half turn.
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(spokes[i]);
    ZRV2_g_node* const star = spoke != nullptr ? spoke->get_star_node() : nullptr;
    if (first_offset != nullptr) *first_offset = zrv2_pattern_turning_offset(line1, star);
    if (second_offset != nullptr) *second_offset = zrv2_pattern_turning_offset(line2, star);
    // The first pattern that links both lines decides; later ones are not compared with it.
    return true;
  }
  return false;
}

ZRV2_dependence_row* ZRV2_subdiagram::make_dependence_row(ZRV2_d_node* d) {
  // Dependences flagged as internal get no row at all.
  if (d == nullptr || (d->d_flags & ZRV2_d_node::kInternalDependence) != 0) return nullptr;
  ZRV2_g_node* const s = zrv2_dependence_first_end(d);
  ZRV2_g_node* const r = zrv2_dependence_second_end(d);
  ZRV2_stack<ZRV2_g_node> kept;
  // kept holds the siblings that share their columns with s, without s itself. It stays empty if
  // either end is null or s is not a point.
  collect_column_sharing_dependents(*this, s, r, kept);
  std::vector<ZRV2_g_node*> dependents;
  dependents.reserve(kept.count());
  for (std::size_t i = 0; i < kept.count(); ++i) {
    ZRV2_g_node* const p = kept[i];
    // The dependent with the smallest serial number makes the one row for the group.
    if (s != nullptr && p->get_id() < s->get_id()) return nullptr;
    dependents.push_back(p);
  }
  return new ZRV2_dependence_row(d, &dependences, dependents);
}

ZRV2_interp_parameter_row* ZRV2_subdiagram::make_interp_parameter_row(unsigned first_equation, ZRV2_d_node* d,
                                                                      ZRV2_row_list* list) {
  if (d == nullptr || list == nullptr) return nullptr;
  // Variable parameters and ends that are not on a spline member are refused, which sends
  // PARAMETER_VALUE on to its other row classes.
  if (d->is_variable_parameter() != 0 || d->end_on_spline_member() == 0) return nullptr;
  return new ZRV2_interp_parameter_row(static_cast<int>(first_equation), d, list, mark_pool(*this));
}

ZRV2_zero_pp_dist_row* ZRV2_subdiagram::make_zero_distance_row(unsigned first_equation, ZRV2_d_node* d,
                                                               ZRV2_row_list* list) {
  if (d == nullptr || list == nullptr || !d->on_main_list()) return nullptr;
  ZRV2_g_node* const a = end_node(d, 0);
  ZRV2_g_node* const b = end_node(d, 1);
  // The kind test also rules out null ends, which the call on a below relies on.
  if (kind_or_none(a) != kGKindPoint || kind_or_none(b) != kGKindPoint) return nullptr;
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_solve_state* const state = a->solve_state();
  const double tolerance = zrv2_size_tolerance(state);
  // The sign is ignored: with a tolerance of 1e-6, a value of -5e-7 counts as zero and 2e-6 does
  // not. The cheap tests stand before the circle search, which marks records and walks the links
  // of both points.
  if (data == nullptr || std::fabs(data->value(context)) > tolerance) return nullptr;
  ZRV2_g_node* const circle = zero_distance_circle(*this, a, b);
  // A zero distance alone is not enough; without a common circle the chooser falls back to its
  // default rule.
  if (circle == nullptr) return nullptr;
  return new ZRV2_zero_pp_dist_row(static_cast<int>(first_equation), d, circle, list, mark_pool(*this));
}

ZRV2_matrix_row* ZRV2_subdiagram::create_set_tangent_row(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list) {
  if (d == nullptr || list == nullptr) return nullptr;
  // The curve-row factory is asked first, so a special tangency configuration wins over the set
  // row. With non-null arguments this function therefore returns a row.
  if (ZRV2_matrix_row* const row = create_curve_row(static_cast<int>(first_equation), d, list)) return row;
  return new ZRV2_set_tangent_row(static_cast<int>(first_equation), d, list, mark_pool(*this));
}

ZRV2_matrix_row* ZRV2_subdiagram::create_pp_on_l_row(ZRV2_d_node* d, unsigned first_equation, ZRV2_row_list* list) {
  // The line search and the half-space decision live in numeric/pp_on_line_search.cpp.
  return zrv2_make_pp_on_l_row(this, d, first_equation, list);
}

ZRV2_matrix_row* ZRV2_subdiagram::create_dragged_pp_on_l_row(ZRV2_g_node* point, ZRV2_g_node* line,
                                                             unsigned first_equation, ZRV2_row_list* list) {
  if (point == nullptr || line == nullptr || list == nullptr) return nullptr;
  // A TANGENT of the line with a curve (or an equal-direction member between them, which holds the
  // line along the curve in the same way), and a second point of this subdiagram coincident with
  // both the line and that curve: the dragged point turns the line about the tangent point.
  ZRV2_stack<ZRV2_h_node> tangents;
  line->collect_constraints_of_kind(TANGENT, tangents);
  line->collect_constraints_of_kind(DERIV1_DIR, tangents);
  ZRV2_stack<ZRV2_h_node> coincidences;
  line->collect_constraints_of_kind(COINCIDENT, coincidences);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_h_node* const link = tangents[i];
    ZRV2_d_node* const tangent = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    // A DERIV1_DIR constraint counts only when it is an equal-direction member; a TANGENT passes
    // without that test.
    if (tangent == nullptr || (tangent->kind == DERIV1_DIR && tangent->is_equal_deriv1_dir() == 0)) continue;
    ZRV2_g_node* const curve =
        tangent->first_end_node() == line ? tangent->second_end_node() : tangent->first_end_node();
    const int k = kind_or_none(curve);
    // Other curve kinds, plain circles among them, are passed over and leave the coincidence to
    // its ordinary row.
    if (k != kGKindParametric && k != kGKindSpline && k != kGKindConic) continue;
    for (std::size_t j = 0; j < coincidences.count(); ++j) {
      ZRV2_h_node* const other_link = coincidences[j];
      ZRV2_d_node* const c =
          other_link != nullptr && other_link->node() != nullptr ? other_link->node()->to_d_node() : nullptr;
      if (c == nullptr) continue;
      ZRV2_g_node* const second = c->first_end_node() == line ? c->second_end_node() : c->first_end_node();
      if (second == nullptr || second == point || kind_or_none(second) != kGKindPoint) continue;
      // A point of the same positive identity class as the dragged one is no second point, so it
      // cannot serve as the place about which the line turns.
      if (point->identity_class > 0 && second->identity_class == point->identity_class) continue;
      // The candidate already lies on the line through c; this asks for a coincidence with the
      // curve as well, which makes it the tangent point.
      if (second->find_best_coincident_constraint(curve, nullptr, nullptr) == 0) continue;
      if (contains_g_node(second, 0, 1) == 0) continue;
      // The first fitting pair of tangency and point is used. The tangency is handed to the row
      // together with both points and the line.
      return new ZRV2_dragged_pp_on_l_row(static_cast<int>(first_equation), point, second, line, tangent, list,
                                          mark_pool(*this));
    }
  }
  return nullptr;
}

int ZRV2_subdiagram::find_scale_points(ZRV2_g_node** out_first, ZRV2_g_node** out_second) {
  // Both outputs are cleared before the first exit, so a result of 0 leaves them null. Either
  // pointer may be null if the caller wants only the answer.
  if (out_first != nullptr) *out_first = nullptr;
  if (out_second != nullptr) *out_second = nullptr;
  if (pp_scale_allowed == 0) return 0;
  ZRV2_subdiagram_g_record* anchor = nullptr;
  for (auto& record : primary_records) {
    if (record == nullptr || kind_or_none(record->g_node) != kGKindPoint) continue;
    // The first point record becomes the anchor and is not replaced; later points are compared
    // with it and not with each other.
    if (anchor == nullptr) {
      anchor = record.get();
      continue;
    }
    const ZRV2_vector_2d a = zrv2_row_point_position(anchor->g_node);
    const ZRV2_vector_2d b = zrv2_row_point_position(record->g_node);
    const double distance = std::hypot(b.x - a.x, b.y - a.y);
    // With points at (0,0), (0,0) and (10,0) and a resolution of 1e-8, the second is skipped at
    // distance 0 and the third is taken at distance 10. Without a context this test is left out.
    if (context != nullptr && distance <= context->linear_resolution) continue;
    // Points with the same first column move together, so the distance between them could not
    // answer to a scale. A point without freedoms is not excluded by this test.
    if (record->freedom_count > 0 && anchor->freedom_count > 0 && *record->column_ptr(0) == *anchor->column_ptr(0))
      continue;
    if (out_first != nullptr) *out_first = anchor->g_node;
    if (out_second != nullptr) *out_second = record->g_node;
    return 1;
  }
  return 0;
}

// ---- configurations of the curve-row factory ----

// The fixed-line tangency test (try_fixed_line_tangent) lives in numeric/fixed_line_tangent.cpp.

// The common-dependee tangency test (try_common_dependee_tangent) lives in
// numeric/common_point_tangent.cpp.

// The common-point tangency test (try_cp_parametric_tangent) lives in numeric/common_point_tangent.cpp.

// ---- the coincidence and curve-row factories ----

// A circle carried by a scalable set and tangent to a line of another group touches the line at a point
// that a coincidence already holds on the line: the tangency is then written against that point, so that
// the set's scale and the line's position are not asked to agree through the circle's radius alone.
ZRV2_matrix_row* ZRV2_subdiagram::create_scalable_set_tangent_row(ZRV2_h_node* link, int first_equation) {
  if (link == nullptr || context == nullptr) return nullptr;
  ZRV2_h_node* circle_end = link;
  // The link may belong to either end of the tangency, so the partner is tried when this end is no
  // circle. The rest of the function can then rely on circle_end being the circle's side.
  if (!is_circle_kind(kind_or_none(circle_end->owner_node()))) {
    circle_end = link->partner;
    if (circle_end == nullptr || !is_circle_kind(kind_or_none(circle_end->owner_node()))) return nullptr;
  }
  ZRV2_g_node* const circle = circle_end->owner_node();
  ZRV2_g_node* const line = zrv2_walk::far_node(circle_end);
  // The circle's record owner has to be a scalable set; for other tangencies null sends the
  // chooser to its default rule.
  if (kind_or_none(record_owner_node(circle)) != kGKindScalableSet || kind_or_none(line) != kGKindLine) return nullptr;
  ZRV2_geometry* const line_geometry = line->geometry_object();
  if (line_geometry == nullptr) return nullptr;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  mark_nodes(mark, 0, 1, 1);
  // A marked line is turned away, and the same mark later excludes points, so neither the line nor
  // the touching point may be among the nodes marked here.
  if (mark.is_marked(line)) return nullptr;
  ZRV2_stack<ZRV2_h_node> coincidences;
  zrv2_collect_active_constraints_of_kind(circle, COINCIDENT, coincidences);
  for (std::size_t i = 0; i < coincidences.count(); ++i) {
    ZRV2_h_node* const own = coincidences.at(i);
    // The collected link is the circle's own end of the coincidence, so the point sits at its
    // partner.
    ZRV2_h_node* const far = own != nullptr ? own->partner : nullptr;
    ZRV2_g_node* const q = far != nullptr ? far->owner_node() : nullptr;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(own);
    if (q == nullptr || d == nullptr || kind_or_none(q) != kGKindPoint || mark.is_marked(q)) continue;
    // An inactive far end is still accepted when the constraint carries kHeld.
    if (!far->is_active() && (d->d_flags & ZRV2_d_node::kHeld) == 0) continue;
    double distance = 0.0;
    ZRV2_geometry* const point = q->geometry_object();
    // This is a test of the present geometry, not a search for a constraint: the point must lie on
    // the line within the linear and angular resolutions.
    if (point == nullptr ||
        !point->is_coincident_with(line_geometry, &distance, context->linear_resolution, context->angular_resolution))
      continue;
    // The row goes directly into rows, as this maker is given no list and does not call
    // row_list_for.
    return new ZRV2_scalable_set_tangent_row(circle_end, q, first_equation, &rows, mark_pool(*this));
  }
  return nullptr;
}

// The end-tangent test (try_end_tangent) lives in numeric/end_tangent_test.cpp.

// The special rows of a constraint on a curve, in order of preference; null leaves the caller its
// plain parametric row.
ZRV2_matrix_row* ZRV2_subdiagram::create_curve_row(int first_equation, ZRV2_d_node* d, ZRV2_row_list* list) {
  // The sign has to be tested before the cast below, which would turn -1 into a huge equation
  // index.
  if (d == nullptr || list == nullptr || first_equation < 0) return nullptr;
  const unsigned equation = static_cast<unsigned>(first_equation);
  ZRV2_matrix_row* row = nullptr;
  // The tests run from left to right and stop at the first nonzero answer, so their order is the
  // order of preference. A nonzero answer ends the search with whatever row holds, even if that is
  // null.
  if (try_common_dependee_tangent(equation, d, list, &row) != 0 ||
      try_fixed_line_tangent(equation, d, list, &row) != 0 || try_end_tangent(equation, d, list, &row) != 0)
    return row;
  // The tests above share one output, so it is cleared before the last test. The return value of
  // that test is not used; row alone tells whether it succeeded.
  row = nullptr;
  try_cp_parametric_tangent(equation, d, list, &row);
  return row;
}
