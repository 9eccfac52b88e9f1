/*
 * Turns the constraints on an analysed node into rows of a linear system, with the node's own
 * freedoms as columns of G and the freedoms the constraints lean on, the supports, as columns of F
 * with opposite sign. A constraint record first collects its supports, which moves them onto a
 * shared list, and later fills its rows by testing whether the node owns a freedom or that list
 * holds it. Collecting must therefore come before filling. Derivatives come from closed forms, or
 * from differences of residuals where an end has a dependent shape. Rows that cannot be formed are
 * reported to the processor as code 4, a vanished singular tangency as code 3.
 */
#include "debug/foa_c_data.h"

#include <cmath>

#include "debug/foa_freedom_node.h"
#include "debug/foa_help_point_rows.h"
#include "debug/foa_processor.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/numeric_handover.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/midstar_rows.h"
#include "numeric/pattern_row.h"
#include "numeric/singular_tangent_rows.h"
#include "numeric/star_rows.h"
#include "debug/foa_sym_pair_tangent.h"
#include "foundation/values/numeric_constants.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/whole_turns.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "zrv/zrv_enums.h"

namespace {

// Membership is read from the freedom itself, so no list is walked. An unlinked freedom counts as
// on no list, even if owner_list still names one.
bool on_list(const ZRV2_foa_freedom_node* f, const ZRV2_node_list* list) {
  return f != nullptr && f->is_linked() && f->owner_list == list;
}

// The first freedom of a node's record, unless FIXED.
ZRV2_foa_freedom_node* first_open_freedom(ZRV2_g_node* node) {
  ZRV2_foa_data* record = zrv2_foa_data_of(node);
  // Position 0 is where the value of a variable or of an equal-group owner is read, here and again
  // when the value terms are written.
  ZRV2_foa_freedom_node* f = record != nullptr ? record->freedom(0) : nullptr;
  return f != nullptr && f->state != kFoaFixed ? f : nullptr;
}

// Looks up by freedom index, not by position in the record. An index the record does not have, or
// one that is fixed, is passed over silently, so the tables below may name an index without
// checking that it exists.
void push_index(ZRV2_foa_data* record, int index, ZRV2_stack<ZRV2_foa_freedom_node>& stack) {
  ZRV2_foa_freedom_node* f = record->find_freedom_by_index(index);
  if (f != nullptr && f->state != kFoaFixed) stack.push(f);
}

// Matrix entries addressed by a freedom's column: out-of-range columns (a freedom numbered for
// another matrix) are ignored rather than written.
void add_at(zrv2_foa_matrix& m, int r, int c, double v) {
  if (r >= 0 && r < m.rows() && c >= 0 && c < m.cols()) m(r, c) += v;
}
// Overwrites the entry, so it suits a column that a row meets once. Where several terms can land
// on the same column, add_at has to be used instead.
void set_at(zrv2_foa_matrix& m, int r, int c, double v) {
  if (r >= 0 && r < m.rows() && c >= 0 && c < m.cols()) m(r, c) = v;
}

// The derivative contexts of three geometries for the analysis; rotations count as lengths on the
// analysis's rotation radius, as in every other row. False when one of them has no geometry.
bool prepare_contexts(ZRV2_g_node* const (&nodes)[3], ZRV2_derivative_context (&contexts)[3], double radius) {
  // Stops at the first node without geometry, leaving the later contexts unprepared. The callers
  // report code 4 and give up on the rows in that case.
  for (int k = 0; k < 3; ++k) {
    ZRV2_geometry* geometry = nodes[k] != nullptr ? nodes[k]->geometry_object() : nullptr;
    if (geometry == nullptr) return false;
    contexts[k].geometry = geometry;
    contexts[k].prepare_for_analysis();
    // Set after the preparation, so that the analysis's radius stands whatever the preparation
    // leaves in the scale.
    contexts[k].length_scale = radius;
  }
  return true;
}

}  // namespace

// ---- end freedoms by constraint kind and geometry kind ----

void zrv2_foa_end_freedoms(ZRV2_h_node* end, ZRV2_stack<ZRV2_foa_freedom_node>& stack) {
  // Pushes the open freedoms of one end that can change the constraint, chosen from the constraint
  // kind and the geometry kind there. A missing link, record or d_node pushes nothing. The same
  // freedom may be pushed for both ends; move_to_supports drops the repeats.
  if (end == nullptr) return;
  ZRV2_g_node* g = end->owner_node();
  ZRV2_foa_data* record = zrv2_foa_data_of(g);
  ZRV2_d_node* d = end->node() != nullptr ? end->node()->to_d_node() : nullptr;
  if (record == nullptr || d == nullptr) return;
  auto push = [&](int index) { push_index(record, index, stack); };
  // A dependent shape is moved by whatever its record borrows from other geometry, so all its open
  // freedoms are taken without regard to the constraint kind. They are walked by position, because
  // a freedom index counts within the geometry that owns the freedom, and two borrowed ones could
  // share it.
  if (g->has_dependent_shape()) {
    for (int i = 0; i < record->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* f = record->freedom(i);
      if (f != nullptr && f->state != kFoaFixed) stack.push(f);
    }
    return;
  }
  const int gk = g->kind();
  switch (d->kind) {
    case DISTANCE:
    case COINCIDENT:
    case TANGENT:
    case DEPENDENCE:
    case CP_DEPENDENCE:
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
    case PATT2D_INT:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN: {
      // Separates the star kinds from the five plain kinds that share this case. For the plain
      // kinds p, r and s all stay false, so nothing is held back on their account.
      const bool star = d->kind != DISTANCE && d->kind != COINCIDENT && d->kind != TANGENT && d->kind != DEPENDENCE &&
                        d->kind != CP_DEPENDENCE;
      // A star equation may not depend on the whole geometry. p holds back index 0 of a line and
      // indices 0 and 1 of an ellipse; r holds back index 1 of a line and index 2 of an ellipse.
      // If the 1-or-3 test gives 0 and the 2-or-3 test does not, a line contributes index 1 alone.
      const bool p = star && d->star_in_state_1_or_3() == 0;
      const bool r = star && d->star_in_state_2_or_3() == 0;
      // Holds back the radii: index 2 of a circle, indices 3 and 4 of an ellipse. PATT2D_INT is
      // the one star kind here that keeps them.
      const bool s = star && d->kind != PATT2D_INT;
      switch (gk) {
        case POINT:
        case FIXED_RADIUS_CIRCLE:
        case LINEAR_PATTERN:
          push(0);
          push(1);
          break;
        case LINE:
          if (!p) push(0);
          if (!r) push(1);
          break;
        case CIRCLE:
          push(0);
          push(1);
          // A constraint that acts on the circle's centre does not change with the radius, so
          // index 2 is left out for it too.
          if (!s && end->acts_on_circle_centre() == 0) push(2);
          break;
        case ELLIPSE:
          if (!p) {
            push(0);
            push(1);
          }
          if (!r) push(2);
          if (!s) {
            push(3);
            push(4);
          }
          break;
        case PARAMETRIC:
        case SPLINE:
        case CONIC:
        case SET:
        case CIRCULAR_PATTERN:
        case RELATIVE_TRANSFORM:
          // These kinds are taken as rigid bodies here: two displacements and, at index 2, the
          // rotation that the angular kinds below also use.
          push(0);
          push(1);
          push(2);
          break;
        case SCALABLE_SET:
        case PATT2D:
          push(0);
          push(1);
          push(2);
          push(3);
          break;
        case NUMBER:
          push(0);
          break;
        case OFFSET_PARAMETRIC:
          // The offset distance is the one freedom taken from an offset curve. Its index, 3 here
          // and 5 for an offset ellipse, must agree with the entry that ZRV2_foa_offset_data
          // writes.
          push(3);
          break;
        case OFFSET_ELLIPSE:
          push(5);
          break;
        default:
          break;
      }
      break;
    }
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR:
    case EQUAL_ANGLE:
      // Direction depends on rotation alone, which sits at index 1 for lines and linear patterns
      // and at index 2 for the other curves listed. A point or a circle has no direction and
      // pushes nothing.
      if (gk == LINE || gk == LINEAR_PATTERN) push(1);
      else if (gk == ELLIPSE || gk == PARAMETRIC || gk == SPLINE || gk == CONIC) push(2);
      break;
    case CONCENTRIC:
    case DIRECTED_DISTANCE:
      // Only the position of a centre or point matters, so radii and rotations are left out and a
      // line contributes nothing.
      if (gk == POINT || gk == CIRCLE || gk == ELLIPSE || gk == FIXED_RADIUS_CIRCLE || gk == CIRCULAR_PATTERN) {
        push(0);
        push(1);
      }
      break;
    case EQUAL_RADIUS:
      // The radius is at index 2. A circle of fixed radius has nothing to offer, and a geometry
      // whose record lacks that index is passed over by push_index.
      if (gk != FIXED_RADIUS_CIRCLE) push(2);
      break;
    case EQUAL_MAJOR_RADIUS:
      push(3);
      break;
    case EQUAL_MINOR_RADIUS:
      push(4);
      break;
    case DERIV1_DIR:
      if (gk == LINE) {
        push(1);
      } else if (gk == CIRCLE) {
        // A circle changes its direction through its centre here, while an ellipse does so through
        // its rotation and its two radii.
        push(0);
        push(1);
      } else if (gk == ELLIPSE) {
        push(2);
        push(3);
        push(4);
      } else if (gk == PARAMETRIC || gk == SPLINE || gk == CONIC) {
        push(2);
      }
      break;
    default:
      // A kind without a case above brings no freedoms from this end, so its record has no
      // geometric supports here.
      break;
  }
}

// ---- ZRV2_foa_c_data ----

ZRV2_foa_c_data::ZRV2_foa_c_data(ZRV2_v_node* constraint, ZRV2_foa_data* data, int rows)
    : ZRV2_node(data->ensure_constraint_list(), data->processor->mark_pool()),
      constraint(constraint),
      processor(data->processor),
      rows(rows) {
  move_to_back();
}

// The record owns its constraint freedom, so that goes first. The slot in the constraint is
// cleared only while it still names this record: a singular tangent record takes over the slot of
// the first constraint, and erasing the older record must not empty it. The base erase comes last
// because the steps before it still read members.
void ZRV2_foa_c_data::erase() {
  if (constraint_freedom != nullptr) {
    constraint_freedom->erase();
    constraint_freedom = nullptr;
  }
  if (constraint != nullptr && constraint->foa_data == this) constraint->foa_data = nullptr;
  ZRV2_node::erase();
}

// Filters what was collected down to true supports. Null and fixed freedoms, freedoms the analysed
// node owns and freedoms already on the list are dropped. With a null data no freedom counts as
// owned.
void ZRV2_foa_c_data::move_to_supports(ZRV2_stack<ZRV2_foa_freedom_node>& collected,
                                       ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  // Oldest first, so that the supports keep the order in which they were reached.
  for (std::size_t i = collected.count(); i-- > 0;) {
    // Index 0 is the latest push, so three collected freedoms are visited as 2, 1, 0. The
    // decrement inside the loop condition also lets an empty stack pass without the unsigned index
    // wrapping.
    ZRV2_foa_freedom_node* f = collected.at(i);
    if (f == nullptr || f->state == kFoaFixed || (data != nullptr && data->owns_freedom(f)) || on_list(f, supports))
      continue;
    // From here on on_list finds the freedom, which is how a second copy further along in the
    // stack comes to be skipped.
    f->move_to_list(supports, supports->head);
  }
  collected.clear();
}

// Gives a constraint whose value may itself vary a freedom of its own. It is made once per record,
// directly with the support list, and a later call leaves the existing one alone. The record keeps
// the pointer and erases the freedom in erase().
void ZRV2_foa_c_data::make_constraint_freedom(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_processor* p) {
  if (constraint_freedom != nullptr || p->has_value_freedom(constraint) == 0) return;
  has_constraint_freedom = 1;
  constraint_freedom = new ZRV2_foa_constraint_freedom_node(constraint, supports);
}

// Writes what the constraint's value contributes to one row. A variable counts with derivative +1,
// so it gives +1 in G if the node owns it and -1 in F if it is a support. A variable that is
// neither has no column and is left out.
void ZRV2_foa_c_data::add_value_terms(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                      ZRV2_foa_freedom_node_list* supports, int row) {
  if (ZRV2_g_node* variable = variable_g_node()) {
    ZRV2_foa_data* record = zrv2_foa_data_of(variable);
    ZRV2_foa_freedom_node* v = record != nullptr ? record->freedom(0) : nullptr;
    if (v != nullptr) {
      if (data->owns_freedom(v)) add_at(g, row, v->column, 1.0);
      else if (on_list(v, supports)) add_at(f, row, v->column, -1.0);
    }
  }
  // The constraint's own freedom enters with the opposite sign, derivative -1, hence +1 in F. It
  // has no G form because it is made as a support.
  if (has_constraint_freedom != 0 && constraint_freedom != nullptr && on_list(constraint_freedom, supports))
    set_at(f, row, constraint_freedom->column, 1.0);
}

// ---- ZRV2_foa_d_node_data ----

ZRV2_foa_d_node_data::ZRV2_foa_d_node_data(ZRV2_d_node* constraint, ZRV2_foa_data* data, ZRV2_g_node* own)
    : ZRV2_foa_c_data(constraint, data, constraint->equation_count()) {
  // The record looks at the constraint from one end, the analysed one. When the caller names none,
  // the first end is taken. own_end_ later tells the point side from the line side and gives the
  // singular tangents their links.
  ZRV2_g_node* at = own != nullptr ? own : constraint->first_end_node();
  own_end_ = constraint->link_at(at);
}

// The constructor accepts nothing but a ZRV2_d_node, which is what makes the cast valid.
ZRV2_d_node* ZRV2_foa_d_node_data::d_node() const { return static_cast<ZRV2_d_node*>(constraint->to_d_node()); }

ZRV2_g_node* ZRV2_foa_d_node_data::variable_g_node() { return constraint->variable_g_node(); }

// Works out how many rows and freedoms the help points add. Because rows is increased in place,
// this must run once per record and before the rows are laid out. With one equation and help
// points at both ends, rows goes from 1 to 3.
int ZRV2_foa_d_node_data::count_help_freedoms() {
  ZRV2_d_node* d = d_node();
  // Angles, size relations and concentric ends are not measured at help points, so rows and the
  // counts stay as they were.
  if (d->is_angular_value() != 0 || d->is_size_relation() != 0 || d->kind == CONCENTRIC) return help_freedoms;
  ZRV2_p_node* p1 = nullptr;
  ZRV2_p_node* p2 = nullptr;
  // The help points of the ends are those with a help p_node (d_node help-parameter flag set).
  if ((d->d_flags & ZRV2_d_node::kHasHelpParameters) != 0) zrv2_d_node_end_p_nodes(d, &p1, &p2);
  end_1_help_points = p1 != nullptr ? 1 : 0;
  end_2_help_points = p2 != nullptr ? 1 : 0;
  end_1_help_freedoms = end_1_help_points;
  end_2_help_freedoms = end_2_help_points;
  rows += end_1_help_points + end_2_help_points;
  // The point keeps its extra row but asks for no new freedom when its fixity is 0 or it already
  // has a record, whose freedom collect_supports picks up. If only end 1 has such a record, two
  // rows are added but help_freedoms is 1.
  if (p1 != nullptr && (p1->fixity == 0 || p1->foa_data != nullptr)) end_1_help_freedoms = 0;
  if (p2 != nullptr && (p2->fixity == 0 || p2->foa_data != nullptr)) end_2_help_freedoms = 0;
  help_freedoms = end_1_help_freedoms + end_2_help_freedoms;
  return help_freedoms;
}

// Hands out new freedoms for the ends that asked for one, end 1 before end 2. The array must hold
// at least help_freedoms entries. The constraint pointer stored in each is what fill_rows checks
// before it takes a derivative for the freedom.
void ZRV2_foa_d_node_data::take_help_freedoms(ZRV2_foa_freedom_node** array) {
  if (help_freedom_count() <= 0 || array == nullptr) return;
  int next = 0;
  if (end_1_help_freedoms != 0) {
    end_1_help_freedom = array[next++];
    if (auto* aux = end_1_help_freedom->as_auxiliary()) {
      aux->constraint_node = constraint;
      aux->end = 0;
    }
  }
  if (end_2_help_freedoms != 0) {
    // next is still 0 when end 1 took nothing, so a lone end 2 uses the first array entry.
    end_2_help_freedom = array[next];
    if (auto* aux = end_2_help_freedom->as_auxiliary()) {
      aux->constraint_node = constraint;
      aux->end = 1;
    }
  }
}

// Any geometry other than the first end is answered with end 2's freedom, so the caller must pass
// one of the two ends.
ZRV2_foa_freedom_node* ZRV2_foa_d_node_data::help_freedom_at(ZRV2_g_node* g) {
  return g == d_node()->first_end_node() ? end_1_help_freedom : end_2_help_freedom;
}

void ZRV2_foa_d_node_data::set_help_freedom(ZRV2_g_node* g, ZRV2_foa_freedom_node* freedom) {
  end_2_help_freedom = freedom;
  if (g == d_node()->first_end_node()) end_1_help_freedom = freedom;
}

// Puts a freedom supplied from elsewhere in place of the one the end would have asked for. The
// count for that end drops to zero, so take_help_freedoms leaves the end alone, while its help
// point and extra row remain. A geometry at neither end changes nothing.
void ZRV2_foa_d_node_data::replace_help_freedom(ZRV2_g_node* g, ZRV2_foa_freedom_node* freedom) {
  ZRV2_d_node* d = d_node();
  if (g == d->first_end_node()) {
    end_1_help_freedom = freedom;
    end_1_help_freedoms = 0;
  } else if (g == d->second_end_node()) {
    end_2_help_freedom = freedom;
    end_2_help_freedoms = 0;
  }
  help_freedoms = end_1_help_freedoms + end_2_help_freedoms;
}

// Lets another constraint between the same two geometries supply a help parameter. The help point
// read is the one on p's first end, so the order of the ends decides which side it serves: for a
// constraint from A to B, a p from A to B serves end 1 and a p from B to A serves end 2.
void ZRV2_foa_d_node_data::offer_parameter_value(ZRV2_d_node* p, ZRV2_foa_processor* processor_) {
  if (help_freedoms == 0 || p == nullptr) return;
  ZRV2_d_node* d = d_node();
  auto help_freedom_of = [&]() -> ZRV2_foa_freedom_node* {
    ZRV2_p_node* help = zrv2_find_p_node(p->first_end_node(), p);
    ZRV2_foa_p_node_data* record = help != nullptr ? zrv2_foa_make_p_node_record(help, processor_, 1) : nullptr;
    ZRV2_foa_freedom_node* f = record != nullptr ? record->freedom(0) : nullptr;
    return f != nullptr ? f->as_auxiliary() : nullptr;
  };
  if (end_1_help_freedoms != 0 && p->first_end_node() == d->first_end_node() &&
      p->second_end_node() == d->second_end_node()) {
    end_1_help_freedom = help_freedom_of();
    // The parameter now has its freedom, so none is requested for this end. The two cases exclude
    // each other, and one call therefore settles at most one end.
    end_1_help_freedoms = 0;
  } else if (end_2_help_freedoms != 0 && p->first_end_node() == d->second_end_node() &&
             p->second_end_node() == d->first_end_node()) {
    end_2_help_freedom = help_freedom_of();
    end_2_help_freedoms = 0;
  }
  help_freedoms = end_1_help_freedoms + end_2_help_freedoms;
}

// Gathers both ends, the analysed one included, since move_to_supports takes out what the node
// owns. The variable and the equal-group owner are added because add_value_terms gives them
// entries in the first row.
void ZRV2_foa_d_node_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_d_node* d = d_node();
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  zrv2_foa_end_freedoms(d->first_link(), collected);
  zrv2_foa_end_freedoms(d->second_link(), collected);
  if (ZRV2_foa_freedom_node* v = first_open_freedom(d->variable_g_node())) collected.push(v);
  if (ZRV2_foa_freedom_node* v = first_open_freedom(d->get_equal_group_owner())) collected.push(v);
  ZRV2_p_node* p1 = nullptr;
  ZRV2_p_node* p2 = nullptr;
  if (end_1_help_points + end_2_help_points > 0) zrv2_d_node_end_p_nodes(d, &p1, &p2);
  for (ZRV2_p_node* p : {end_1_help_points != 0 ? p1 : nullptr, end_2_help_points != 0 ? p2 : nullptr}) {
    // Only help parameters that have a record of their own are found here. One without a record is
    // represented by an auxiliary freedom handed over in take_help_freedoms.
    auto* record = p != nullptr ? static_cast<ZRV2_foa_data*>(p->foa_data) : nullptr;
    if (record != nullptr && record->freedom(0) != nullptr) collected.push(record->freedom(0));
  }
  move_to_supports(collected, supports, data);
  make_constraint_freedom(supports, processor);
}

bool ZRV2_foa_d_node_data::compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int equation) {
  // With help points the equation is measured at the help parameters, which are columns of their own.
  if (end_1_help_points + end_2_help_points > 0)
    return zrv2_foa_help_point_derivatives(d_node(), equation, processor, end_1, end_2);
  return zrv2_foa_dimension_derivatives(d_node(), equation, processor, end_1, end_2);
}

// Measures how far a row is from being met, numbered exactly as fill_rows orders its rows:
// equations first, help-point conditions after. The difference quotients for dependent shapes rely
// on that match. A missing geometry or a negative index gives 0.
double ZRV2_foa_d_node_data::equation_residual(int equation) {
  ZRV2_d_node* const d = d_node();
  ZRV2_g_node* const n1 = d->first_end_node();
  ZRV2_g_node* const n2 = d->second_end_node();
  ZRV2_geometry* const g1 = n1 != nullptr ? n1->geometry_object() : nullptr;
  ZRV2_geometry* const g2 = n2 != nullptr ? n2->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr || equation < 0) return 0.0;
  // With one equation and help points at both ends, index 0 is the dimension, 1 is end 1's
  // condition and 2 is end 2's.
  if (equation >= d->equation_count()) return help_point_residual(equation - d->equation_count());
  // With help points the main equation is measured at the help parameters, as its rows are.
  if (end_1_help_points + end_2_help_points > 0)
    return equation == 0 ? zrv2_foa_help_point_residual(d, processor) : 0.0;
  const double measured = zrv2_dimension_residual(g1, g2, d->dimension_data(), equation);
  // The coordinate-difference forms of a multi-equation constraint are measured against 0.
  if (d->equation_count() != 1) return measured;
  int measured_kind = d->kind;
  double target = 0.0;
  // The kind is passed by address, so target_value may replace it; the angular test below goes by
  // the kind that comes back.
  d->target_value(&measured_kind, &target);
  // Angles that differ by whole turns describe the same direction, so the raw difference is
  // reduced before it is used.
  if (measured_kind == ANGLE || d->is_angular_value() != 0) return zrv2_numeric::reduced_angle(measured - target);
  return measured - target;
}

double ZRV2_foa_d_node_data::help_point_residual(int condition) {
  // The help-point rows in their order: end 1's, then end 2's.
  const int both = end_1_help_points != 0 && end_2_help_points != 0 ? 1 : 0;
  // k counts only ends that have a help point. If end 2 alone has one, end 1 is skipped without
  // using up a count and condition 0 belongs to end 2. A condition past the last point gives 0.
  int k = condition;
  for (int end = 0; end < 2; ++end) {
    if ((end == 0 ? end_1_help_points : end_2_help_points) == 0) continue;
    if (k-- == 0) return zrv2_foa_help_point_condition_residual(d_node(), end, both, processor);
  }
  return 0.0;
}

// Writes the equations, then the value terms on the first of them, then the help-point rows, and
// lastly the contribution of dependent shapes. On failure it returns at once with code 4, leaving
// the rows already written in the matrices.
void ZRV2_foa_d_node_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                     ZRV2_foa_freedom_node_list* supports, int first_row) {
  ZRV2_d_node* d = d_node();
  ZRV2_g_node* end_1 = d->first_end_node();
  ZRV2_g_node* end_2 = d->second_end_node();
  ZRV2_foa_derivatives c1;
  ZRV2_foa_derivatives c2;
  // The parameter of a circle or ellipse runs over 2 pi, so its scale is 1/(2 pi), about 0.159.
  // Other kinds keep the default scale.
  if (end_1 != nullptr && (end_1->kind() == CIRCLE || end_1->kind() == ELLIPSE))
    c1.parameter_scale = 1.0 / zrv2_numeric::kTwoPi;
  if (end_2 != nullptr && (end_2->kind() == CIRCLE || end_2->kind() == ELLIPSE))
    c2.parameter_scale = 1.0 / zrv2_numeric::kTwoPi;
  // Picks the derivative record by the geometry the freedom belongs to. The taken flag tells a
  // derivative that happens to be zero from a freedom that plays no part in this constraint, whose
  // entry must be left untouched.
  auto geometric = [&](ZRV2_foa_freedom_node* x, bool* taken) -> double {
    *taken = true;
    if (x->geometry_node != nullptr && x->geometry_node == end_1) return x->derivative_in(c1);
    if (x->geometry_node != nullptr && x->geometry_node == end_2) return x->derivative_in(c2);
    *taken = false;
    return 0.0;
  };
  auto derivative = [&](ZRV2_foa_freedom_node* x, bool* taken) -> double {
    *taken = true;
    if (ZRV2_foa_generalised_freedom* gen = x->as_generalised()) {
      // A combination of base freedoms: each term read from the record of its own geometry.
      double sum = 0.0;
      bool any = false;
      for (int t = 0; t < gen->term_count; ++t) {
        bool term_taken = false;
        const double v = gen->terms[t] != nullptr ? geometric(gen->terms[t], &term_taken) : 0.0;
        if (term_taken) {
          sum += gen->coefficients[t] * v;
          any = true;
        }
      }
      *taken = any;
      return sum;
    }
    if (ZRV2_foa_auxiliary_freedom_node* aux = x->as_auxiliary()) {
      // A help parameter has a derivative only in the constraint it was made for; in other
      // constraints of the same node it is passed over.
      if (aux->constraint_node == constraint) return aux->help_parameter_derivative(c1, c2);
      *taken = false;
      return 0.0;
    }
    return geometric(x, taken);
  };
  // One row from the derivatives in c1 and c2: G entries added, F entries minus the derivative.
  const auto fill_row = [&](int r) {
    for (int k = 0; k < data->freedom_count(); ++k) {
      ZRV2_foa_freedom_node* x = data->freedom(k);
      if (x == nullptr || x->state == kFoaFixed) continue;
      bool taken = false;
      const double v = derivative(x, &taken);
      if (taken) add_at(g, r, x->column, v);
    }
    // The support list is circular and its head is null when empty, hence the test before a loop
    // that visits the head first and stops on returning to it.
    if (supports->head != nullptr) {
      ZRV2_node* n = supports->head;
      do {
        auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
        bool taken = false;
        const double v = derivative(s, &taken);
        if (taken) set_at(f, r, s->column, -v);
        n = n->next;
      } while (n != supports->head);
    }
  };
  for (int i = 0; i < d->equation_count(); ++i) {
    // Both records are reused from equation to equation, and an entry left from the previous one
    // would leak into this row.
    c1.clear();
    c2.clear();
    if (!compute_derivatives(c1, c2, i)) {
      // Rows that cannot be linearised are not guessed: the node is outside the analysis.
      processor->push_code(4);
      return;
    }
    fill_row(first_row + i);
  }
  // The value belongs to the first equation only, so a constraint with two equations gets no value
  // term in its second row.
  add_value_terms(g, data, f, supports, first_row);
  // The help-point rows follow the equations: end 1's, then end 2's.
  int r = first_row + d->equation_count();
  const int both = end_1_help_points != 0 && end_2_help_points != 0 ? 1 : 0;
  for (int end = 0; end < 2; ++end) {
    if ((end == 0 ? end_1_help_points : end_2_help_points) == 0) continue;
    c1.clear();
    c2.clear();
    if (!zrv2_foa_help_point_condition_derivatives(d, end, both, processor, c1, c2)) {
      processor->push_code(4);
      return;
    }
    // r advances only for an end that has a help point. With one equation at row 4, end 1's
    // condition goes to row 5 and end 2's to row 6, or to row 5 if end 1 has none.
    fill_row(r++);
  }
  // An end whose shape follows other geometry has no derivative record of its own: its part of every
  // row comes from differences of the residuals over the freedoms it borrows.
  if (end_1 != nullptr && end_1->has_dependent_shape())
    add_dependent_shape_rows(g, data, f, supports, first_row, end_1);
  // The comparison with end_1 keeps a curve constrained to itself from being counted twice. This
  // part has to follow fill_row, which sets F entries outright: a borrowed freedom may also belong
  // to the other end, and the difference must be added on top of its entry.
  if (end_2 != nullptr && end_2 != end_1 && end_2->has_dependent_shape())
    add_dependent_shape_rows(g, data, f, supports, first_row, end_2);
}

namespace {

// Moves one freedom of its geometry by `step` (rotations as lengths on the analysis's rotation radius,
// as in the rows), then brings the dependent curve up to date; false when the curve cannot follow.
bool displace_and_regenerate(ZRV2_foa_freedom_node* x, double step, ZRV2_g_node* curve, double radius) {
  ZRV2_g_node* const owner = x->geometry_node;
  // One component is non-zero. The caller guarantees that the freedom has a geometry node and that
  // its index lies inside this array.
  double increments[kDerivativeContextFreedoms] = {};
  increments[x->freedom_index] = step;
  ZRV2_derivative_context context;
  context.geometry = owner->geometry_object();
  // An owner without a geometry object is still handed its increment, with the context left
  // unprepared.
  if (context.geometry != nullptr) {
    context.prepare_for_analysis();
    context.length_scale = radius;
  }
  // The owner moves first and the curve is then rebuilt from it. If the rebuild fails the step
  // stays applied, so it is up to the caller to take it back.
  zrv2_hand_over_increment(owner, &context, increments, kDerivativeContextFreedoms);
  return curve->regenerate(0, 0) != 0;
}

}  // namespace

// Finds the curve's derivatives numerically: each usable freedom is nudged in the live geometry,
// the residuals are measured again, and the freedom is moved back. Fixed freedoms and those with
// no geometry or an index out of range are skipped.
void ZRV2_foa_d_node_data::add_dependent_shape_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                                    ZRV2_foa_freedom_node_list* supports, int first_row,
                                                    ZRV2_g_node* curve) {
  ZRV2_foa_data* const record = zrv2_foa_data_of(curve);
  if (record == nullptr || rows <= 0) return;
  constexpr int kMostRows = 8;
  // The two residual arrays are of fixed size, so rows past the eighth get no difference
  // contribution.
  const int count = rows < kMostRows ? rows : kMostRows;
  double before[kMostRows] = {};
  double after[kMostRows] = {};
  // Measured once, before anything moves. The same baseline serves all the freedoms, which is why
  // each must be put back before the next is tried.
  for (int j = 0; j < count; ++j) before[j] = equation_residual(j);
  for (int i = 0; i < record->freedom_count(); ++i) {
    ZRV2_foa_freedom_node* const x = record->freedom(i);
    if (x == nullptr || x->state == kFoaFixed || x->geometry_node == nullptr || x->freedom_index < 0 ||
        x->freedom_index >= kDerivativeContextFreedoms)
      continue;
    const bool own = data->owns_freedom(x);
    // A freedom that is neither owned nor a support has no column, so moving the geometry for it
    // would be wasted.
    if (!own && !on_list(x, supports)) continue;
    double h = 10.0 * processor->angular_resolution();
    // Rotations step by ten angular resolutions, displacements by that times the model size. With
    // a resolution of 1e-11 and a model size of 1000 the steps are 1e-10 and 1e-7.
    if (!x->is_rotation_freedom_with_patterns()) h *= processor->model_size;
    // Written as a negated comparison so that a NaN is rejected along with zero. The step is a
    // divisor further down.
    if (!(h > 0.0)) continue;
    // The difference forwards, else backwards; the freedom is put back either way.
    double sign = 0.0;
    // The backward try moves by -2h because the failed forward step is still applied: +h - 2h
    // leaves the freedom at -h.
    if (displace_and_regenerate(x, h, curve, processor->rotation_radius)) {
      sign = 1.0;
    } else if (displace_and_regenerate(x, -2.0 * h, curve, processor->rotation_radius)) {
      sign = -1.0;
    }
    if (sign != 0.0)
      for (int j = 0; j < count; ++j) after[j] = equation_residual(j);
    // After a forward success the freedom stands at +h and needs -h; in the other two cases it
    // stands at -h and needs +h. The curve is rebuilt as well, so the next freedom starts from the
    // original shape.
    displace_and_regenerate(x, sign > 0.0 ? -h : h, curve, processor->rotation_radius);
    if (sign == 0.0) continue;
    for (int j = 0; j < count; ++j) {
      // sign corrects a backward difference. With h = 0.001 and a residual going from 2.0 to 1.997
      // on the backward step, the value is -(-0.003) / 0.001 = 3.
      const double value = sign * (after[j] - before[j]) / h;
      if (own) add_at(g, first_row + j, x->column, value);
      else add_at(f, first_row + j, x->column, -value);
    }
  }
}

// Adds the value shared by an equal group to what the base writes, with the same signs as a
// variable: +1 in G or -1 in F. Both parts accumulate, so they can meet on one column.
void ZRV2_foa_d_node_data::add_value_terms(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                           ZRV2_foa_freedom_node_list* supports, int row) {
  ZRV2_foa_c_data::add_value_terms(g, data, f, supports, row);
  ZRV2_g_node* owner = d_node()->get_equal_group_owner();
  ZRV2_foa_data* record = zrv2_foa_data_of(owner);
  ZRV2_foa_freedom_node* v = record != nullptr ? record->freedom(0) : nullptr;
  if (v != nullptr) {
    if (data->owns_freedom(v)) add_at(g, row, v->column, 1.0);
    else if (on_list(v, supports)) add_at(f, row, v->column, -1.0);
  }
}

// The answer depends on which side the record was made for. It is 1 only when the analysed end is
// the point and the far end the line; the same constraint seen from the line gives 0.
int ZRV2_foa_d_node_data::is_point_line_coincidence() {
  ZRV2_d_node* d = d_node();
  if (d->kind != COINCIDENT || own_end_ == nullptr) return 0;
  ZRV2_g_node* own = own_end_->owner_node();
  ZRV2_g_node* other = own == d->first_end_node() ? d->second_end_node() : d->first_end_node();
  return own != nullptr && other != nullptr && own->kind() == POINT && other->kind() == LINE ? 1 : 0;
}

int ZRV2_foa_d_node_data::is_tangent() { return d_node()->kind == TANGENT ? 1 : 0; }
int ZRV2_foa_d_node_data::is_coincident() { return d_node()->kind == COINCIDENT ? 1 : 0; }

// ---- offset pair ----

bool ZRV2_foa_offset_data::compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int) {
  // Only the two offset distances enter this equation, so both records are cleared and one entry
  // is set in each. The equation index is not used.
  ZRV2_d_node* d = d_node();
  ZRV2_g_node* first = d->first_end_node();
  if (first == nullptr) return false;
  end_1.clear();
  end_2.clear();
  ZRV2_g_node* root = first->get_offset_root();
  // The place of the offset distance depends on the curve the offset goes back to: 5 for an
  // ellipse, 3 otherwise, also when there is no root. zrv2_foa_end_freedoms pushes the same two
  // indices.
  const int index = root != nullptr && root->kind() == ELLIPSE ? 5 : 3;
  ZRV2_dimension_data* data = d->dimension_data();
  const bool reversed = data != nullptr && data->alignment_attribute(2) == 1;
  // The entries are the derivatives of the residual below. Unreversed it is first distance minus
  // second minus target, giving +1 and -1; reversed, both signs change.
  end_1.entry[index] = reversed ? -1.0 : 1.0;
  end_2.entry[index] = reversed ? 1.0 : -1.0;
  return true;
}

double ZRV2_foa_offset_data::equation_residual(int) {
  ZRV2_d_node* d = d_node();
  ZRV2_g_node* first = d->first_end_node();
  ZRV2_g_node* second = d->second_end_node();
  ZRV2_geometry* g1 = first != nullptr ? first->geometry_object() : nullptr;
  ZRV2_geometry* g2 = second != nullptr ? second->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr) return 0.0;
  ZRV2_dimension_data* data = d->dimension_data();
  const bool reversed = data != nullptr && data->alignment_attribute(2) == 1;
  const double apart = g2->offset_distance(1) - g1->offset_distance(1);
  int measured_kind = d->kind;
  double target = 0.0;
  d->target_value(&measured_kind, &target);
  // Unreversed, distances 5 and 2 with target 3 give -(2 - 5) - 3 = 0. Reversed, the same target
  // is met by 2 and 5.
  return (reversed ? apart : -apart) - target;
}

// ---- control-point dependence ----

double ZRV2_foa_cp_dependence_data::equation_residual(int equation) {
  // Two equations tie a point to a control point of the curve: 0 compares x, 1 compares y. Any
  // other index, or a missing geometry, gives 0.
  ZRV2_d_node* d = d_node();
  ZRV2_g_node* first = d->first_end_node();
  ZRV2_g_node* curve_node = zrv2_dependence_second_end(d);
  ZRV2_geometry* curve = curve_node != nullptr ? curve_node->geometry_object() : nullptr;
  if (first == nullptr || curve == nullptr || (equation != 0 && equation != 1)) return 0.0;
  // The ends may come in either order, so the point is the first end if that is of kind POINT and
  // the second end otherwise.
  ZRV2_g_node* point_node = first->kind() != POINT ? d->second_end_node() : first;
  ZRV2_geometry* point = point_node != nullptr ? point_node->geometry_object() : nullptr;
  if (point == nullptr) return 0.0;
  ZRV2_vector_2d control;
  curve->spline_control_point(control, d->cp_dependence_index(), 1);
  ZRV2_vector_2d at;
  point->point_position(at, 1);
  return equation == 0 ? control.x - at.x : control.y - at.y;
}

bool ZRV2_foa_cp_dependence_data::compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2,
                                                      int equation) {
  ZRV2_d_node* d = d_node();
  ZRV2_g_node* first = d->first_end_node();
  ZRV2_g_node* curve_node = zrv2_dependence_second_end(d);
  ZRV2_geometry* curve = curve_node != nullptr ? curve_node->geometry_object() : nullptr;
  if (first == nullptr || curve == nullptr || (equation != 0 && equation != 1)) return false;
  // The point's record first.
  const bool swapped = first->kind() != POINT;
  // The caller matches end_1 and end_2 to the constraint's ends, not to roles. When the curve is
  // the first end the two references are therefore exchanged, and the rest can speak of point and
  // spline.
  ZRV2_foa_derivatives& point = swapped ? end_2 : end_1;
  ZRV2_foa_derivatives& spline = swapped ? end_1 : end_2;
  point.clear();
  spline.clear();
  ZRV2_vector_2d control;
  curve->spline_control_point(control, d->cp_dependence_index(), 1);
  ZRV2_vector_2d centre;
  curve->reference_point(centre, 1);
  // A rotation moves the control point at right angles to its arm from the reference point, in
  // proportion to the arm's length.
  ZRV2_vector_2d arm(control.x - centre.x, control.y - centre.y);
  ZRV2_vector_2d turned;
  ZRV2_vector_2d::perpendicular(arm, turned);
  // The row is written as point minus control point, so the displacements count +1 for the point
  // and -1 for the curve in the chosen coordinate.
  point.entry[equation] = 1.0;
  spline.entry[equation] = -1.0;
  const double component = equation == 0 ? turned.x : turned.y;
  // Rotation is counted as a length on the rotation radius, hence the division: a turned component
  // of 4 with a radius of 10 gives -0.4.
  spline.entry[2] = -(component / processor->rotation_radius);
  return true;
}

// ---- star spokes ----

ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data(ZRV2_d_node* spoke, ZRV2_foa_data* data)
    : ZRV2_foa_d_node_data(spoke, data, spoke->first_end_node()) {}

namespace {

// Gives null for a constraint that is not a spoke or has no star. collect_supports then falls back
// on the single end, and fill_rows ends with code 4 because the three nodes are null.
ZRV2_star_node* star_of_spoke(ZRV2_d_node* spoke) {
  ZRV2_g_node* star = spoke != nullptr && spoke->is_star_spoke() != 0 ? spoke->get_star_node() : nullptr;
  return star != nullptr ? dynamic_cast<ZRV2_star_node*>(star->as_star_node()) : nullptr;
}

}  // namespace

// A star's equations couple three geometries, so the supports come from the first end of each
// spoke present, not just from this one. The analysed geometry is among them and is removed by
// move_to_supports.
void ZRV2_foa_star_d_node_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  ZRV2_star_node* star = star_of_spoke(d_node());
  if (star == nullptr) {
    zrv2_foa_end_freedoms(d_node()->first_link(), collected);
  } else {
    for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
      if (spoke != nullptr) zrv2_foa_end_freedoms(spoke->first_link(), collected);
  }
  // No constraint freedom is made here, unlike in the plain dimension record: the star rows
  // written by fill_rows have no value term.
  move_to_supports(collected, supports, data);
}

// Default for a spoke record without equations of its own; returning false makes fill_rows report
// code 4. An override must leave the derivatives of the requested equation in the three contexts,
// where fill_rows picks them up.
bool ZRV2_foa_star_d_node_data::star_derivatives(ZRV2_star_node*, ZRV2_derivative_context*, int) { return false; }

// Contexts 0 and 1 are the mirrored geometries and context 2 is the axis, following the order of
// the star's ends.
bool ZRV2_foa_symmetry_d_node_data::star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts,
                                                     int equation) {
  ZRV2_d_node* source = star->source_constraint();
  // The axis offset of lines is measured at the axis's own reference point; the plain (not
  // normalised) equations, as the analysis has no subdiagram.
  zrv2_symmetry_derivatives(&contexts[0], &contexts[1], &contexts[2], contexts[0].geometry, contexts[1].geometry,
                            contexts[2].geometry,
                            zrv2_star_half_space(source != nullptr ? source->dimension_data() : nullptr),
                            contexts[2].centre, star->get_state(), equation, 0);
  return true;
}

// The equation index is ignored, so this fits a record with a single row. The half space comes
// from the spoke's own dimension data rather than from the star's source constraint.
bool ZRV2_foa_midstar_d_node_data::star_derivatives(ZRV2_star_node*, ZRV2_derivative_context* contexts, int) {
  zrv2_midstar_derivatives(&contexts[0], &contexts[1], &contexts[2], contexts[0].geometry, contexts[1].geometry,
                           contexts[2].geometry, zrv2_star_half_space(d_node()->get_dimension_data_5()));
  return true;
}

bool ZRV2_foa_ert_d_node_data::star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) {
  contexts[0].relative_transform_derivatives(contexts[1], contexts[2], star->get_state(), equation);
  return true;
}

bool ZRV2_foa_pattern_d_node_data::star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts,
                                                    int equation) {
  // Contexts 0 and 1 are two members of the pattern and context 2 is the pattern itself. Any
  // pattern geometry that is not LINEAR_PATTERN is treated as circular.
  ZRV2_geometry* a = contexts[0].geometry;
  ZRV2_geometry* pattern = contexts[2].geometry;
  ZRV2_d_node* source = star->source_constraint();
  ZRV2_dimension_data* data = source != nullptr ? source->dimension_data() : nullptr;
  zrv2_pattern_terms terms;
  terms.half_space = zrv2_star_half_space(data);
  // The multiplier depends on the first geometry's context as well as on the data; without data it
  // is 0.
  terms.multiplier = data != nullptr ? data->pattern_multiplier(a->context) : 0;
  // The analysis gives each geometry its own rotation freedom: no shared column.
  if (pattern->kind() == LINEAR_PATTERN)
    zrv2_linear_pattern_derivatives(&contexts[0], &contexts[1], &contexts[2], a, contexts[1].geometry, pattern, terms,
                                    star->get_state(), equation, 0);
  else
    zrv2_circular_pattern_derivatives(&contexts[0], &contexts[1], &contexts[2], a, contexts[1].geometry, pattern, terms,
                                      star->get_state(), equation);
  return true;
}

bool ZRV2_foa_patt2d_int_d_node_data::star_derivatives(ZRV2_star_node*, ZRV2_derivative_context* contexts,
                                                       int equation) {
  ZRV2_dimension_data* data = d_node()->get_dimension_data_6();
  // The equations cannot be formed without this data; false turns into code 4 in fill_rows.
  if (data == nullptr) return false;
  contexts[0].patt2d_derivatives(contexts[1], contexts[2], data, equation);
  return true;
}

// For each row the derivatives are first put into the three contexts and then dealt out: own
// freedoms to G, supports negated to F.
void ZRV2_foa_star_d_node_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                          ZRV2_foa_freedom_node_list* supports, int first_row) {
  ZRV2_star_node* star = star_of_spoke(d_node());
  ZRV2_g_node* nodes[3] = {star != nullptr ? star->first_end() : nullptr,
                           star != nullptr ? star->second_end() : nullptr,
                           star != nullptr ? star->third_end() : nullptr};
  ZRV2_derivative_context contexts[3];
  // The contexts are prepared once for all rows, so star_derivatives has to leave them holding
  // nothing from an earlier equation.
  if (!prepare_contexts(nodes, contexts, processor->rotation_radius)) {
    processor->push_code(4);
    return;
  }
  // The entry of a freedom in the context of its geometry; false for a freedom of none of the three.
  auto derivative = [&](ZRV2_foa_freedom_node* x, double* out) {
    // Help parameters play no part in star equations.
    if (x->as_auxiliary() != nullptr) return false;
    if (ZRV2_foa_generalised_freedom* gen = x->as_generalised()) {
      double sum = 0.0;
      bool any = false;
      for (int t = 0; t < gen->term_count; ++t) {
        double v = 0.0;
        ZRV2_foa_freedom_node* term = gen->terms[t];
        for (int k = 0; k < 3 && term != nullptr; ++k)
          if (term->geometry_node == nodes[k] && term->freedom_index >= 0 &&
              term->freedom_index < kDerivativeContextFreedoms) {
            v += contexts[k].derivatives[term->freedom_index];
            // Set when a term belongs to one of the three geometries, even if its entry is zero,
            // so that the caller can tell a zero derivative from no derivative.
            any = true;
          }
        sum += gen->coefficients[t] * v;
      }
      *out = sum;
      return any;
    }
    if (x->freedom_index < 0 || x->freedom_index >= kDerivativeContextFreedoms) return false;
    double v = 0.0;
    bool any = false;
    // The loop does not stop at a match, because one geometry can stand at two places in the star
    // and its entries then add: 0.3 at the first end and -0.1 at the third give 0.2.
    for (int k = 0; k < 3; ++k)
      if (x->geometry_node != nullptr && x->geometry_node == nodes[k]) {
        v += contexts[k].derivatives[x->freedom_index];
        any = true;
      }
    *out = v;
    return any;
  };
  for (int l = 0; l < rows; ++l) {
    if (!star_derivatives(star, contexts, l)) {
      processor->push_code(4);
      return;
    }
    const int r = first_row + l;
    for (int k = 0; k < data->freedom_count(); ++k) {
      ZRV2_foa_freedom_node* x = data->freedom(k);
      double v = 0.0;
      // Entries are added, so the caller must hand in rows that start at zero.
      if (x != nullptr && x->state != kFoaFixed && derivative(x, &v)) add_at(g, r, x->column, v);
    }
    if (supports->head != nullptr) {
      ZRV2_node* n = supports->head;
      do {
        auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
        double v = 0.0;
        if (s->state != kFoaFixed && derivative(s, &v)) add_at(f, r, s->column, -v);
        n = n->next;
      } while (n != supports->head);
    }
  }
}

// ---- r_node ----

ZRV2_foa_r_node_data::ZRV2_foa_r_node_data(ZRV2_r_node* constraint, ZRV2_foa_data* data)
    : ZRV2_foa_c_data(constraint, data, 1) {}

ZRV2_r_node* ZRV2_foa_r_node_data::r_node() const { return constraint->to_r_node(); }

ZRV2_g_node* ZRV2_foa_r_node_data::variable_g_node() { return constraint->variable_g_node(); }

// Besides collecting, this stores the measured, variable and linked freedoms that fill_rows reads
// later, so the row cannot be filled before it has run.
void ZRV2_foa_r_node_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_r_node* r = r_node();
  ZRV2_g_node* g = r->geometry_node;
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  ZRV2_foa_data* record = zrv2_foa_data_of(g);
  measured =
      record != nullptr ? record->find_freedom_by_index(zrv2_foa_r_node_freedom_index(r->kind, g->kind())) : nullptr;
  // A fixed freedom stays stored but is not collected; fill_rows drops it when it writes the row.
  if (measured != nullptr && measured->state != kFoaFixed) collected.push(measured);
  variable = first_open_freedom(r->variable_g_node());
  if (variable != nullptr) collected.push(variable);
  // Reset first, so that collecting again after the link has gone does not keep an old pointer.
  linked = nullptr;
  if (ZRV2_g_node* freedom_node = r->radius_freedom()) {
    ZRV2_foa_data* linked_record = zrv2_foa_data_of(freedom_node);
    linked = linked_record != nullptr
                 ? linked_record->find_freedom_by_index(zrv2_foa_r_node_freedom_index(r->kind, freedom_node->kind()))
                 : nullptr;
    if (linked != nullptr && linked->state != kFoaFixed) collected.push(linked);
  }
  move_to_supports(collected, supports, data);
  make_constraint_freedom(supports, processor);
}

void ZRV2_foa_r_node_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                     ZRV2_foa_freedom_node_list* supports, int first_row) {
  // Puts one term on the proper side of the row: a support goes to F negated, an owned freedom to
  // G as it is. Null and fixed freedoms are left out.
  auto put = [&](ZRV2_foa_freedom_node* x, double v) {
    if (x == nullptr || x->state == kFoaFixed) return;
    if (on_list(x, supports)) set_at(f, first_row, x->column, -v);
    else if (data->owns_freedom(x)) add_at(g, first_row, x->column, v);
  };
  // The row says that the measured value changes by the sum of the other three. With the measured
  // freedom owned and the variable a support, G gets +1 and F gets -(-1) = +1, so both change by
  // the same amount.
  put(measured, 1.0);
  put(variable, -1.0);
  put(linked, -1.0);
  put(constraint_freedom, -1.0);
}

// ---- e_node ----

ZRV2_foa_e_node_data::ZRV2_foa_e_node_data(ZRV2_e_node* constraint, ZRV2_foa_data* data)
    : ZRV2_foa_c_data(constraint, data, 1) {}

ZRV2_e_node* ZRV2_foa_e_node_data::e_node() const { return constraint->to_e_node(); }

// Resolves a term to the freedom it moves: position 0 for a variable, the component's position for
// a term over a geometry. Null comes back when there is no record or the component is out of
// range. Collecting and filling both call it, so they agree on the freedoms.
ZRV2_foa_freedom_node* ZRV2_foa_e_node_data::term_freedom(std::size_t i) {
  ZRV2_cf_node* term = e_node()->term(i);
  ZRV2_g_node* g = term != nullptr ? term->quantity_node() : nullptr;
  ZRV2_foa_data* record = zrv2_foa_data_of(g);
  if (record == nullptr) return nullptr;
  if (g->as_variable() != nullptr) return record->freedom(0);
  // A term over one component of a geometry stands for the freedom at that position.
  auto* component = dynamic_cast<ZRV2_gcf_node*>(term);
  if (component == nullptr || component->component < 0 || component->component >= record->freedom_count())
    return nullptr;
  return record->freedom(component->component);
}

void ZRV2_foa_e_node_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  // A freedom used by several terms is collected several times here and kept once by
  // move_to_supports.
  for (std::size_t i = 0; i < e_node()->term_count(); ++i) {
    ZRV2_foa_freedom_node* f = term_freedom(i);
    if (f != nullptr && f->state != kFoaFixed) collected.push(f);
  }
  move_to_supports(collected, supports, data);
  make_constraint_freedom(supports, processor);
}

void ZRV2_foa_e_node_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                     ZRV2_foa_freedom_node_list* supports, int first_row) {
  ZRV2_e_node* e = e_node();
  // A variable's freedom counts on the rotation radius like a rotation component, unless the
  // equation has an angle-carrying variable or the variable itself is length-valued.
  const bool angle_equation = e->has_active_variable() != 0;
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    ZRV2_cf_node* term = e->term(i);
    ZRV2_foa_freedom_node* x = term_freedom(i);
    double v = 0.0;
    // A term that yields no derivative is passed over without a code, so the remaining terms still
    // form the row.
    if (term == nullptr || x == nullptr || x->state == kFoaFixed || term->derivative(&v) == 0) continue;
    bool rotation = false;
    ZRV2_g_node* const quantity = term->quantity_node();
    if (quantity != nullptr && quantity->as_variable() != nullptr)
      rotation = !angle_equation && static_cast<ZRV2_variable_g_node*>(quantity->as_variable())->length_valued == 0;
    else if (auto* component = dynamic_cast<ZRV2_gcf_node*>(term))
      rotation = component->is_angle_component() != 0;
    // Converts a derivative per angle into one per length on the rotation radius: 6 with a radius
    // of 3 becomes 2. A zero radius leaves the value as it is.
    if (rotation && processor->rotation_radius != 0.0) v /= processor->rotation_radius;
    // Added rather than set, because one freedom may occur in several terms: derivatives 2 and 3
    // on the same freedom give 5.
    if (data->owns_freedom(x)) add_at(g, first_row, x->column, v);
    else if (on_list(x, supports)) add_at(f, first_row, x->column, -v);
  }
  // The base's add_value_terms is not called here, so the equation's own freedom is written
  // directly, with the same +1 in F.
  if (constraint_freedom != nullptr && on_list(constraint_freedom, supports))
    set_at(f, first_row, constraint_freedom->column, 1.0);
}

// ---- parameter bond ----

ZRV2_foa_parameter_bond_data::ZRV2_foa_parameter_bond_data(ZRV2_d_node* bond, ZRV2_foa_data* data)
    : ZRV2_foa_c_data(bond, data, 1), bond(bond) {}

// The support is the help parameter on the bond's first end, whose record is made here if needed.
// The freedom is stored for fill_rows, so this has to run first.
void ZRV2_foa_parameter_bond_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_p_node* help = zrv2_find_p_node(bond->first_end_node(), bond);
  ZRV2_foa_p_node_data* record = help != nullptr ? zrv2_foa_make_p_node_record(help, processor, 4) : nullptr;
  bond_freedom = record != nullptr ? record->freedom(0) : nullptr;
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  if (bond_freedom != nullptr && bond_freedom->state != kFoaFixed) collected.push(bond_freedom);
  move_to_supports(collected, supports, data);
}

void ZRV2_foa_parameter_bond_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                             ZRV2_foa_freedom_node_list* supports, int first_row) {
  ZRV2_foa_freedom_node* own = data->freedom(0);
  // With +1 here and +1 in F the row says that the node's parameter changes exactly as the bonded
  // one does. When the bonded freedom is missing or fixed F stays empty, and the row holds the
  // node's parameter still.
  if (own != nullptr && own->state != kFoaFixed) set_at(g, first_row, own->column, 1.0);
  if (bond_freedom != nullptr && bond_freedom->state != kFoaFixed && on_list(bond_freedom, supports))
    set_at(f, first_row, bond_freedom->column, 1.0);
}

// ---- renormalise ----

ZRV2_foa_renormalise_d_node_data::ZRV2_foa_renormalise_d_node_data(ZRV2_d_node* constraint, ZRV2_foa_data* data,
                                                                   ZRV2_g_node* own)
    : ZRV2_foa_d_node_data(constraint, data, own) {
  // Without a partner constraint the record behaves like a plain dimension record.
  ZRV2_d_node* q = constraint->get_renormalised_node_2();
  if (q == nullptr) return;
  // The partner's record is made at the end of the partner whose record is not the analysed one.
  ZRV2_g_node* at = q->first_end_node();
  // The partner is to be seen from its far side, so the first end is exchanged for the second when
  // it belongs to the analysed node.
  if (zrv2_foa_data_of(at) == data) at = q->second_end_node();
  // The partner's record is hung on a holder of its own. On the analysed node's constraint list it
  // would count as a further constraint with rows of its own.
  partner_holder = new ZRV2_foa_data(processor);
  partner = new ZRV2_foa_d_node_data(q, partner_holder, at);
  q->foa_data = partner;
}

ZRV2_foa_renormalise_d_node_data::~ZRV2_foa_renormalise_d_node_data() {
  // Erases the partner record (which clears the partner constraint's slot).
  delete partner_holder;
}

void ZRV2_foa_renormalise_d_node_data::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  ZRV2_foa_d_node_data::collect_supports(supports, data);
  // The analysed node's data is passed on, not the holder, so that the partner too leaves out the
  // freedoms that node owns. Supports already taken by the first constraint are not added twice.
  if (partner != nullptr) partner->collect_supports(supports, data);
}

// Forms the first constraint's rows minus the partner's, which share the same row numbers. A
// variable that drives both has +1 in each and so cancels.
void ZRV2_foa_renormalise_d_node_data::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                                 ZRV2_foa_freedom_node_list* supports, int first_row) {
  ZRV2_foa_d_node_data::fill_rows(g, data, f, supports, first_row);
  if (partner == nullptr) return;
  // The partner needs matrices of its own: fill_rows sets some entries and adds to others, so
  // writing into g and f directly would mix the two constraints before the subtraction.
  zrv2_foa_matrix pg(g.rows(), g.cols());
  zrv2_foa_matrix pf(f.rows(), f.cols());
  pg.set_zero();
  pf.set_zero();
  partner->fill_rows(pg, data, pf, supports, first_row);
  for (int r = 0; r < g.rows(); ++r)
    for (int c = 0; c < g.cols(); ++c) g(r, c) -= pg(r, c);
  for (int r = 0; r < f.rows(); ++r)
    for (int c = 0; c < f.cols(); ++c) f(r, c) -= pf(r, c);
}

// ---- singular tangents ----

namespace {

// The end of the constraint opposite to the given link, or null when the link carries no d_node.
ZRV2_g_node* far_end_node(ZRV2_h_node* link) {
  ZRV2_d_node* d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
  if (d == nullptr) return nullptr;
  return link == d->first_link() ? d->second_end_node() : d->first_end_node();
}

ZRV2_d_node* link_constraint(ZRV2_h_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
}

}  // namespace

// Replaces two constraint records by one. Both links are read in the initialiser list, before the
// body erases the second record, and must not be taken later. The first constraint becomes this
// record's own.
ZRV2_foa_singular_tangent_base::ZRV2_foa_singular_tangent_base(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second,
                                                               ZRV2_foa_data* data, int rows)
    : ZRV2_foa_c_data(first->constraint, data, rows), first_link(first->own_end()), second_link(second->own_end()) {
  second->erase();
  // Takes over the slot from the first record, whose later erase leaves it alone because the slot
  // no longer names that record.
  constraint->foa_data = this;
}

// These rows are formed without help parameters, so both counts are cleared.
int ZRV2_foa_singular_tangent_base::count_help_freedoms() {
  first_help_freedoms = 0;
  second_help_freedoms = 0;
  return 0;
}

void ZRV2_foa_singular_tangent_base::collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) {
  // The row moves with both partners; the second partner's record is reached by no other record
  // once the second constraint's record is gone.
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  for (ZRV2_g_node* other : {far_end_node(first_link), far_end_node(second_link)}) {
    ZRV2_foa_data* record = zrv2_foa_data_of(other);
    // A partner that is the analysed node itself is skipped, as its freedoms belong in G.
    if (record == nullptr || record == data) continue;
    for (int i = 0; i < record->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* x = record->freedom(i);
      // All open freedoms of the partner are taken, with no choice by constraint kind as in
      // zrv2_foa_end_freedoms.
      if (x != nullptr && x->state != kFoaFixed) collected.push(x);
    }
  }
  move_to_supports(collected, supports, data);
}

void ZRV2_foa_singular_tangent_base::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                               ZRV2_foa_freedom_node_list* supports, int first_row) {
  // The order fixes the context numbers used below: 0 is the analysed geometry, 1 the first link's
  // partner, 2 the second link's. If any has no geometry the rows are given up with code 4.
  ZRV2_g_node* nodes[3] = {first_link != nullptr ? first_link->owner_node() : nullptr, far_end_node(first_link),
                           far_end_node(second_link)};
  ZRV2_derivative_context contexts[3];
  if (!prepare_contexts(nodes, contexts, processor->rotation_radius)) {
    processor->push_code(4);
    return;
  }
  // An index outside the context gives 0, so a freedom the context does not cover contributes
  // nothing.
  auto entry = [&](int k, ZRV2_foa_freedom_node* x) {
    return x->freedom_index >= 0 && x->freedom_index < kDerivativeContextFreedoms
               ? contexts[k].derivatives[x->freedom_index]
               : 0.0;
  };
  // Tracks the largest entry of the node's own freedoms over all rows. Support entries do not
  // count, so rows that move only with the supports still pass for vanished.
  double largest = 0.0;
  for (int l = 0; l < rows; ++l) {
    const int r = first_row + l;
    if (!tangent_derivatives(&contexts[0], &contexts[1], &contexts[2], l)) {
      processor->push_code(4);
      return;
    }
    for (int k = 0; k < data->freedom_count(); ++k) {
      ZRV2_foa_freedom_node* x = data->freedom(k);
      if (x == nullptr || x->state == kFoaFixed || x->geometry_node != nodes[0] || x->as_auxiliary() != nullptr)
        continue;
      const double v = entry(0, x);
      set_at(g, r, x->column, v);
      if (std::fabs(v) > largest) largest = std::fabs(v);
    }
    if (supports->head == nullptr) continue;
    ZRV2_node* n = supports->head;
    do {
      auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
      // Auxiliary and constraint freedoms are not components of a geometry, so the contexts have
      // no entry for them.
      if (s->state != kFoaFixed && s->as_auxiliary() == nullptr && s->is_constraint_freedom() == 0) {
        for (int k = 1; k < 3; ++k)
          if (s->geometry_node != nullptr && s->geometry_node == nodes[k]) set_at(f, r, s->column, -entry(k, s));
      }
      n = n->next;
    } while (n != supports->head);
  }
  // A vanished tangency row cannot stand for the second contact.
  if (processor->below_resolution(largest)) processor->push_code(3);
}

ZRV2_foa_g_gtang_singular_tangent::ZRV2_foa_g_gtang_singular_tangent(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second,
                                                                     ZRV2_foa_data* data)
    : ZRV2_foa_singular_tangent_base(first, second, data, 1) {}

// The plain order: the analysed geometry is tangent to both partners, and each link brings the
// dimension data of its own constraint, null if there is none.
bool ZRV2_foa_g_gtang_singular_tangent::tangent_derivatives(ZRV2_derivative_context* own,
                                                            ZRV2_derivative_context* first_other,
                                                            ZRV2_derivative_context* second_other, int) {
  ZRV2_d_node* a = link_constraint(first_link);
  ZRV2_d_node* b = link_constraint(second_link);
  zrv2_singular_tangent_derivatives(own, first_other, second_other, own->geometry, first_other->geometry,
                                    second_other->geometry, a != nullptr ? a->dimension_data() : nullptr,
                                    b != nullptr ? b->dimension_data() : nullptr);
  return true;
}

// The number of rows follows the third constraint, or is 1 when there is none.
ZRV2_foa_gtang_g_singular_tangent::ZRV2_foa_gtang_g_singular_tangent(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second,
                                                                     ZRV2_d_node* third, ZRV2_foa_data* data)
    : ZRV2_foa_singular_tangent_base(first, second, data, third != nullptr ? third->equation_count() : 1),
      third(third) {}

bool ZRV2_foa_gtang_g_singular_tangent::tangent_derivatives(ZRV2_derivative_context* own,
                                                            ZRV2_derivative_context* first_other,
                                                            ZRV2_derivative_context* second_other, int) {
  // The point is the partner of the coincidence (the second link's far end); the analysed geometry
  // and its tangency partner are the two curves through it.
  ZRV2_d_node* b = link_constraint(second_link);
  // The contexts are passed in another order but are the same objects, so the results still land
  // where fill_rows looks for them: the analysed geometry in 0 and the partners in 1 and 2.
  zrv2_singular_tangent_derivatives(second_other, own, first_other, second_other->geometry, own->geometry,
                                    first_other->geometry, b != nullptr ? b->dimension_data() : nullptr,
                                    third != nullptr ? third->dimension_data() : nullptr);
  return true;
}

// ---- the singular tangency met through the mirror image ----

namespace {

// The axis of a star: the geometry at the first end of its third spoke.
ZRV2_g_node* star_axis(ZRV2_star_node* star) { return star != nullptr ? star->third_end() : nullptr; }

}  // namespace

// The star is kept for its axis, which joins the row as a fifth geometry beside the mirrored pair
// and their two partners.
ZRV2_foa_sym_pair_g_gtang_singular_tangent::ZRV2_foa_sym_pair_g_gtang_singular_tangent(ZRV2_foa_c_data* first,
                                                                                       ZRV2_foa_c_data* second,
                                                                                       ZRV2_foa_data* data,
                                                                                       ZRV2_star_node* star)
    : ZRV2_foa_singular_tangent_base(first, second, data, 1), star(star) {}

void ZRV2_foa_sym_pair_g_gtang_singular_tangent::collect_supports(ZRV2_foa_freedom_node_list* supports,
                                                                  ZRV2_foa_data* data) {
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  // The mirror image moves with the axis too, so the axis's open freedoms are supports along with
  // those of both partners.
  for (ZRV2_g_node* other : {far_end_node(first_link), far_end_node(second_link), star_axis(star)}) {
    ZRV2_foa_data* record = zrv2_foa_data_of(other);
    if (record == nullptr || record == data) continue;
    for (int i = 0; i < record->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* x = record->freedom(i);
      if (x != nullptr && x->state != kFoaFixed) collected.push(x);
    }
  }
  move_to_supports(collected, supports, data);
}

void ZRV2_foa_sym_pair_g_gtang_singular_tangent::fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                                           ZRV2_foa_freedom_node_list* supports, int first_row) {
  // Places 0 and 1 are the mirrored pair at the near ends of the links and feed G; 2 and 3 are
  // their partners and 4 is the axis, and these feed F.
  ZRV2_g_node* const nodes[5] = {first_link != nullptr ? first_link->owner_node() : nullptr,
                                 second_link != nullptr ? second_link->owner_node() : nullptr, far_end_node(first_link),
                                 far_end_node(second_link), star_axis(star)};
  ZRV2_derivative_context contexts[5];
  for (int k = 0; k < 5; ++k) {
    ZRV2_geometry* geometry = nodes[k] != nullptr ? nodes[k]->geometry_object() : nullptr;
    // A null star ends up here as well, since it gives a null axis.
    if (geometry == nullptr) {
      processor->push_code(4);
      return;
    }
    contexts[k].geometry = geometry;
    contexts[k].prepare_for_analysis();
    contexts[k].length_scale = processor->rotation_radius;
  }
  ZRV2_d_node* const a = link_constraint(first_link);
  ZRV2_d_node* const b = link_constraint(second_link);
  if (!zrv2_sym_pair_singular_tangent_derivatives(&contexts[0], &contexts[1], &contexts[2], &contexts[3], &contexts[4],
                                                  a != nullptr ? a->dimension_data() : nullptr,
                                                  b != nullptr ? b->dimension_data() : nullptr)) {
    processor->push_code(4);
    return;
  }
  auto entry = [&](int k, ZRV2_foa_freedom_node* x) {
    return x->freedom_index >= 0 && x->freedom_index < kDerivativeContextFreedoms
               ? contexts[k].derivatives[x->freedom_index]
               : 0.0;
  };
  const int r = first_row;
  double largest = 0.0;
  for (int k = 0; k < data->freedom_count(); ++k) {
    ZRV2_foa_freedom_node* x = data->freedom(k);
    if (x == nullptr || x->state == kFoaFixed || x->as_auxiliary() != nullptr) continue;
    // The two near geometries share the row's own side, so a freedom in the analysed node's record
    // is matched against both.
    for (int own = 0; own < 2; ++own) {
      if (x->geometry_node != nodes[own]) continue;
      const double v = entry(own, x);
      set_at(g, r, x->column, v);
      if (std::fabs(v) > largest) largest = std::fabs(v);
    }
  }
  if (supports->head != nullptr) {
    ZRV2_node* n = supports->head;
    do {
      auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
      if (s->state != kFoaFixed && s->as_auxiliary() == nullptr && s->is_constraint_freedom() == 0 &&
          s->geometry_node != nullptr)
        for (int k = 2; k < 5; ++k)
          if (s->geometry_node == nodes[k]) {
            set_at(f, r, s->column, -entry(k, s));
            // The first matching place supplies the entry; a later place with the same geometry
            // does not replace it.
            break;
          }
      n = n->next;
    } while (n != supports->head);
  }
  // A vanished tangency row cannot stand for the second contact.
  if (processor->below_resolution(largest)) processor->push_code(3);
}
