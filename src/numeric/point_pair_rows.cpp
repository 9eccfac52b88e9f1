/*
 * Builds three kinds of single-equation solver rows over pairs of points. The first holds the
 * distance of two points measured along a line to a target, the second keeps a dragged point and a
 * tangent point in the line's direction, and the third keeps two points in line with a centre. A
 * row reads current positions into a residual, fills derivative contexts for its nodes and
 * scatters them into the Jacobian columns given by the subdiagram's records, or by a set's context
 * when a set carries the node. The distance row also supplies second derivatives and writes solved
 * values and statuses back to its constraint. Residual and derivatives must keep the same sign
 * rule, so the distance kernels share one sign helper.
 */
#include "numeric/point_pair_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_row_hessians.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kRelativeTolerance;
using zrv2_numeric::kTwoPi;
constexpr std::uint32_t kNegatedDistance =
    ZRV2_dimension_data::kNegated;  // dimension data bit 17: measured from the other end
constexpr int kHalfSpaceRight = 2;

using V = ZRV2_vector_2d;

using zrv2_node_reads::geometry_of;
// Residuals and derivatives both read positions through here, in the current solve state (the
// argument 1), so that they describe the same iterate.
V position(ZRV2_geometry* g) {
  V p;
  if (g != nullptr) g->reference_point(p, 1);
  return p;
}
// Without a line the direction falls back to (1, 0), so an along-line measure becomes a plain
// difference of x.
V direction(ZRV2_geometry* g) {
  V d(1.0, 0.0);
  if (g != nullptr) g->line_direction(d, 1);
  return d;
}
using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
// atan2 of the vector, 0 for the zero vector.
double angle_of(const V& v) { return v.x == 0.0 && v.y == 0.0 ? 0.0 : std::atan2(v.y, v.x); }
// Just the value 2 reverses the measure. The 0 that half_space_of returns for missing dimension
// data counts as positive.
double half_space_sign(int h) { return h == kHalfSpaceRight ? -1.0 : 1.0; }
int half_space_of(ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }
// The full sign of the along-line measure: the half space's, flipped by bit 17.
double measure_sign(ZRV2_dimension_data* data) {
  double s = half_space_sign(half_space_of(data));
  if (data != nullptr && data->test_flag(kNegatedDistance)) s = -s;
  return s;
}
double size_tolerance_of(ZRV2_geometry* g) { return zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr); }

// A context for a node whose subdiagram record has none: built on its geometry with the kit
// context's resolutions, so the kernels can write it; its entries reach no column.
struct context_holder {
  // `use` may point at `own` inside the same object, so a holder must stay where it was built: the
  // pointer in a copy would still refer to the source's storage.
  ZRV2_derivative_context own;
  ZRV2_derivative_context* use = nullptr;
  context_holder(ZRV2_subdiagram* s, ZRV2_g_node* g) {
    // When the subdiagram has a context for the node, the kernels write straight into it, and the
    // values stay there after the holder has gone.
    use = zrv2_g_node_derivative_context(s, g);
    if (use != nullptr) return;
    ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
    own = ZRV2_derivative_context(geometry_of(g), zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
    use = &own;
  }
};

// Clears the previous equation's entries from a context before new ones are written. The
// resolutions come from `kit_node`, which need not be the node the context belongs to.
void reset_with_kit(ZRV2_derivative_context& c, ZRV2_g_node* kit_node) {
  ZRV2_manager_globals* const kit = kit_node != nullptr ? kit_node->context : nullptr;
  c.reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
}

// Scatter of one node's derivatives through its solving context (the set's when set-carried).
void scatter(const ZRV2_matrix_row* row, zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
             ZRV2_g_node* node, ZRV2_derivative_context* context) {
  zrv2_scatter_jacobian(row, jacobian, step_limits, n, node, zrv2_row_solving_context(row, node, context));
}

// Appends at `*count` and does not clear it, so one call can follow another for the next node.
// With null `columns` it just counts, which lets a caller size the array first. A column that two
// nodes share is listed once for each of them.
void variable_columns(const ZRV2_matrix_row* row, ZRV2_g_node* node, int* count, int* columns) {
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(row, node);
  if (record == nullptr) return;
  for (int i = 0; i < record->freedom_count; ++i) {
    const int k = record->free_column(i);
    // A negative column number marks a freedom that is not a variable of this system.
    if (k < 0) continue;
    if (columns != nullptr) columns[*count] = k;
    ++*count;
  }
}

// A rigid dimension is treated like a member of an equal group, even when it has no group node.
bool has_equal_group(ZRV2_d_node* d) {
  return d != nullptr && (d->get_equal_group_node() != nullptr || d->test_flag(ZRV2_d_node::kRigidDimension));
}

// The first COINCIDENT constraint of `point` inside the subdiagram whose far end's owner (or its
// original, with `originals`) shares the line's positive coincidence class; OVER_DEF on it and its
// two owners.
void mark_coincidence_with_line(ZRV2_g_node* point, ZRV2_g_node* line, bool originals) {
  if (point == nullptr || line == nullptr || point->end_links == nullptr) return;
  ZRV2_g_node* const line_class_node = originals ? line->get_original() : line;
  const std::int32_t line_class = line_class_node != nullptr ? line_class_node->identity_class : 0;
  // Class numbers of zero or below mean no coincidence class. Without this exit, two unrelated
  // nodes that both carry 0 would compare as coincident.
  if (line_class <= 0) return;
  ZRV2_node* const head = point->end_links->head;
  ZRV2_node* n = head;
  if (n == nullptr) return;
  // The links form a ring, so the walk stops on returning to the head; the null test also ends a
  // list that is not closed.
  do {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    auto* const d = dynamic_cast<ZRV2_d_node*>(link->node());
    if (d != nullptr && d->kind == COINCIDENT && zrv2_c_record_of(d) != nullptr) {
      ZRV2_g_node* far = d->other_end(point);
      if (far != nullptr && originals) far = far->get_original();
      if (far != nullptr && far->identity_class == line_class) {
        d->set_status(OVER_DEF, 0);
        for (ZRV2_ap_node* end :
             {static_cast<ZRV2_ap_node*>(d->first_link()), static_cast<ZRV2_ap_node*>(d->second_link())})
          if (end != nullptr)
            if (ZRV2_g_node* const owner = end->owner_solving_node()) owner->set_status(OVER_DEF, 0);
        // One match is enough: further coincidences of the point with the same class keep their
        // status.
        return;
      }
    }
    n = n->next;
  } while (n != nullptr && n != head);
}

using zrv2_kinds::is_set_kind;

// Lets a transformation read one block while writing a separate one, with the result then put back
// in place of its input.
void copy_block(const zrv2_hessian_block& from, zrv2_hessian_block& to) {
  for (int i = 0; i < kSecondDerivativeBlock; ++i)
    for (int j = 0; j < kSecondDerivativeBlock; ++j) to[i][j] = from[i][j];
}

// A cross block turned into set freedoms when either solving context is a set's.
void cross_terms_to_sets(const ZRV2_derivative_context& ca, const ZRV2_derivative_context& cb,
                         const ZRV2_derivative_context& sa, const ZRV2_derivative_context& sb,
                         zrv2_hessian_block& block) {
  // With no set on either side the block is already expressed in the freedoms that will be
  // scattered, so it stays as it is.
  if (!is_set_kind(zrv2_context_geometry_kind(&sa)) && !is_set_kind(zrv2_context_geometry_kind(&sb))) return;
  zrv2_hessian_block out = {};
  zrv2_cross_hessian_to_sets(ca, cb, sa, sb, block, out);
  copy_block(out, block);
}

// Block (freedoms of a by freedoms of b) assigned into the Hessian at the records' columns, mirrored
// when the contexts differ; columns with large entries get the contexts' step limits.
void scatter_block(const ZRV2_matrix_row* row, zrv2_matrix& hessian, zrv2_vector& step_limits, ZRV2_g_node* a,
                   ZRV2_g_node* b, const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                   const zrv2_hessian_block& block) {
  // A node without a record has no columns in this system, so its whole block is dropped.
  ZRV2_subdiagram_g_record* const ra = zrv2_row_record_of(row, a);
  ZRV2_subdiagram_g_record* const rb = zrv2_row_record_of(row, b);
  if (ra == nullptr || rb == nullptr || ca == nullptr || cb == nullptr) return;
  const double angular = zrv2_angular_resolution(a->context);
  // A record may have more freedoms than a block has rows, so the loops stop at the smaller of the
  // two numbers.
  const int na = std::min<int>(ra->freedom_count, kSecondDerivativeBlock);
  const int nb = std::min<int>(rb->freedom_count, kSecondDerivativeBlock);
  for (int i = 0; i < na; ++i) {
    const int ki = ra->free_column(i);
    // The index is tested against both dimensions because the same number serves as a row here and
    // as a column in the mirrored entry.
    if (ki < 0 || ki >= hessian.cols() || ki >= hessian.rows()) continue;
    for (int j = 0; j < nb; ++j) {
      const int kj = rb->free_column(j);
      if (kj < 0 || kj >= hessian.cols() || kj >= hessian.rows()) continue;
      const double m = block[i][j];
      hessian(ki, kj) = m;
      // Equal contexts mean a diagonal block, whose loops already visit both (i, j) and (j, i). A
      // cross block holds each pair once and needs the second write to keep the Hessian symmetric.
      if (ca != cb) hessian(kj, ki) = m;
      // Entries at or below the angular resolution count as zero here and leave the step limits
      // alone. Larger ones can only tighten a limit, as the minimum is kept.
      if (std::fabs(m) > angular) {
        if (j < kDerivativeContextFreedoms && kj < step_limits.size())
          step_limits[kj] = std::min(step_limits[kj], cb->step_limits[j]);
        if (i < kDerivativeContextFreedoms && ki < step_limits.size())
          step_limits[ki] = std::min(step_limits[ki], ca->step_limits[i]);
      }
    }
  }
}

}  // namespace

// ---- measures ----

double zrv2_pp_on_l_measure(ZRV2_geometry* first_point, ZRV2_geometry* second_point, ZRV2_geometry* line,
                            ZRV2_dimension_data* data, int half_space) {
  // The measure is the component of P1 - P2 along the line, with its sign set by the half space
  // and flipped by the negated flag. For P1 = (5, 2), P2 = (1, 7) and direction (1, 0) the product
  // is 4; half space 2 makes it -4, and the flag turns that back into 4. The line's position plays
  // no part.
  double s = half_space_sign(half_space);
  if (data != nullptr && data->test_flag(kNegatedDistance)) s = -s;
  return s * dot(minus(position(first_point), position(second_point)), direction(line));
}

// Applies the half space's sign but not the negated flag, so for flagged data the result has the
// opposite sign to zrv2_pp_on_l_measure called with the same half space.
double zrv2_signed_along_line_distance(ZRV2_geometry* first_point, ZRV2_geometry* second_point, ZRV2_geometry* line,
                                       ZRV2_dimension_data* data) {
  return half_space_sign(half_space_of(data)) *
         dot(minus(position(first_point), position(second_point)), direction(line));
}

// ---- kernels ----

void ZRV2_derivative_context::pp_on_l_derivatives(ZRV2_derivative_context& second, ZRV2_derivative_context& line,
                                                  ZRV2_dimension_data* data) {
  // The resolutions for all three contexts are taken from the first point's geometry; the second
  // point's and the line's own are not consulted.
  const ZRV2_manager_globals* kit = geometry != nullptr ? geometry->context : nullptr;
  const double linear = zrv2_linear_resolution(kit);
  const double angular = zrv2_angular_resolution(kit);
  // Resetting comes before any entry is written, so nothing is left over from another equation
  // that used the same contexts.
  reset(linear, angular);
  second.reset(linear, angular);
  line.reset(linear, angular);
  const double s = measure_sign(data);
  const V d = direction(line.geometry);
  const V ab = minus(position(geometry), position(second.geometry));
  // The measure is linear in both positions, so the points' entries are the signed direction
  // itself, with opposite signs for the two ends.
  derivatives[0] = s * d.x;
  derivatives[1] = s * d.y;
  second.derivatives[0] = -s * d.x;
  second.derivatives[1] = -s * d.y;
  // The measure reads just the line's direction, so its freedom 0 has no effect. Freedom 1 is a
  // rotation expressed as a length, hence the division by the length scale: with direction (1, 0),
  // P1 - P2 = (3, 4), scale 10 and a positive sign, the entry is 4 / 10 = 0.4.
  line.derivatives[0] = 0.0;
  // d' = (-d.y, d.x): the direction turned anticlockwise by one radian of rotation.
  line.derivatives[1] = s * dot(ab, V(-d.y, d.x)) / line.length_scale;
}

// Writes just the entries that can differ from zero, so the caller must pass zeroed blocks.
// Point-by-point blocks do not exist because the measure is linear in the positions. What remains
// is the point entries' change with the line's rotation, and the rotation taken twice.
void ZRV2_derivative_context::pp_on_l_second_derivatives(ZRV2_derivative_context& second, ZRV2_derivative_context& line,
                                                         ZRV2_dimension_data* data, double (*al)[7], double (*bl)[7],
                                                         double (*ll)[7]) {
  const double s = measure_sign(data);
  const double scale = line.length_scale;
  const V d = direction(line.geometry);
  const V turned(-d.y, d.x);
  const V ab = minus(position(geometry), position(second.geometry));
  al[0][1] = s * turned.x / scale;
  al[1][1] = s * turned.y / scale;
  bl[0][1] = -s * turned.x / scale;
  bl[1][1] = -s * turned.y / scale;
  // Turning a unit direction twice by a quarter gives its negative, hence the minus sign. Two
  // derivatives by a rotation measured in lengths divide by the scale twice.
  ll[1][1] = -s * dot(ab, d) / (scale * scale);
}

// ---- ZRV2_pp_on_l_row ----

ZRV2_pp_on_l_row::ZRV2_pp_on_l_row(int first_equation, ZRV2_g_node* first_point_, ZRV2_g_node* second_point_,
                                   ZRV2_g_node* line_node_, ZRV2_d_node* distance_constraint_, int restore_half_space_,
                                   int saved_half_space_, ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_matrix_row(zrv2_c_record_of(distance_constraint_), first_equation, list, mark_pool, 1),
      first_point(first_point_),
      second_point(second_point_),
      line_node(line_node_),
      distance_constraint(distance_constraint_),
      restore_half_space(restore_half_space_),
      saved_half_space(saved_half_space_) {
  // The constraint's record learns of the row here; a constraint outside the subdiagram has no
  // record, and the row is then left unattached.
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(distance_constraint_)) record->attach_row(this);
}

// Puts back the half space saved at construction when the row was told to restore it. This reaches
// through the constraint to its dimension data, so the constraint must outlive the row.
ZRV2_pp_on_l_row::~ZRV2_pp_on_l_row() {
  if (restore_half_space == 0 || distance_constraint == nullptr) return;
  if (ZRV2_dimension_data* const data = distance_constraint->dimension_data())
    data->set_alignment_attribute(saved_half_space, 1, 0);
}

// Chooses the value to reach in a fixed order: an equal-distance group's common value, then a
// renormalised constraint's required value, then the value in the dimension data. A missing group
// or missing data gives 0. The constraint is dereferenced without a test, so callers check it
// first.
double ZRV2_pp_on_l_row::target() const {
  ZRV2_d_node* const d = distance_constraint;
  if (zrv2_is_distance_group_member(d)) {
    auto* const group = dynamic_cast<ZRV2_equal_size*>(d->get_equal_group_owner());
    return group != nullptr ? group->common_value : 0.0;
  }
  if (d->is_renormalise() != 0) return d->required_value();
  ZRV2_dimension_data* const data = d->dimension_data();
  return data != nullptr ? data->value(first_point != nullptr ? first_point->context : nullptr) : 0.0;
}

void ZRV2_pp_on_l_row::add_residuals(zrv2_vector& residuals) {
  // A negative index means the row has no place in the system at present, so nothing is written.
  const int n = row_index();
  if (n < 0 || distance_constraint == nullptr) return;
  ZRV2_dimension_data* const data = distance_constraint->dimension_data();
  const double m = zrv2_pp_on_l_measure(geometry_of(first_point), geometry_of(second_point), geometry_of(line_node),
                                        data, half_space_of(data));
  zrv2_set_residual(residuals, n, m - target());
}

void ZRV2_pp_on_l_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0 || distance_constraint == nullptr || first_point == nullptr || second_point == nullptr ||
      line_node == nullptr)
    return;
  ZRV2_subdiagram* const s = subdiagram();
  // The holders stay in scope until the scattering is done, as a context without a record lives
  // inside its holder.
  context_holder ha(s, first_point), hb(s, second_point), hl(s, line_node);
  // One call fills all three contexts, so it has to come before the first scatter.
  ha.use->pp_on_l_derivatives(*hb.use, *hl.use, distance_constraint->dimension_data());
  scatter(this, jacobian, step_limits, n, first_point, ha.use);
  scatter(this, jacobian, step_limits, n, second_point, hb.use);
  scatter(this, jacobian, step_limits, n, line_node, hl.use);
  // The value-variable columns follow the dimension rows' sign rules.
  ZRV2_d_node* const d = distance_constraint;
  if (ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, d->variable_g_node())) {
    const int k = record->free_column(0);
    auto* const v = dynamic_cast<ZRV2_variable_g_node*>(d->variable_g_node());
    const bool same_sign = v != nullptr && v->is_driven_by_dimension() != 0 && v->start_sign == 1;
    if (k >= 0) zrv2_add_jacobian_entry(jacobian, n, k, same_sign ? 1.0 : -1.0);
  }
  if (zrv2_is_distance_group_member(d))
    if (ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, d->get_equal_group_owner())) {
      const int k = record->free_column(0);
      ZRV2_dimension_data* const data = d->dimension_data();
      // Both ends of this row's distance are points.
      const bool positive = data != nullptr && data->test_flag(kNegatedDistance);
      if (k >= 0) zrv2_add_jacobian_entry(jacobian, n, k, positive ? 1.0 : -1.0);
    }
}

// The row has one equation, so position 0 is the only one that contributes. The work runs in a
// fixed order: raw blocks in the members' own freedoms, the line's diagonal block turned into set
// freedoms, then the cross blocks, then the scatter.
void ZRV2_pp_on_l_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (position != 0 || row_index() < 0 || distance_constraint == nullptr || first_point == nullptr ||
      second_point == nullptr || line_node == nullptr)
    return;
  ZRV2_subdiagram* const s = subdiagram();
  context_holder ha(s, first_point), hb(s, second_point), hl(s, line_node);
  ZRV2_derivative_context& ca = *ha.use;
  ZRV2_derivative_context& cb = *hb.use;
  ZRV2_derivative_context& cl = *hl.use;
  ZRV2_dimension_data* const data = distance_constraint->dimension_data();
  const bool carried_a = zrv2_row_is_set_carried(this, first_point) != 0;
  const bool carried_b = zrv2_row_is_set_carried(this, second_point) != 0;
  const bool carried_l = zrv2_row_is_set_carried(this, line_node) != 0;
  // The set transformations read the members' cached first derivatives.
  if (carried_a || carried_b || carried_l) ca.pp_on_l_derivatives(cb, cl, data);
  // Zeroed because the kernel fills in only some of the entries.
  zrv2_hessian_block al = {}, bl = {}, ll = {};
  ca.pp_on_l_second_derivatives(cb, cl, data, al, bl, ll);

  const ZRV2_derivative_context* sa = zrv2_row_solving_context(this, first_point, &ca);
  const ZRV2_derivative_context* sb = zrv2_row_solving_context(this, second_point, &cb);
  // Starts as the line's own context and changes to the set's only once `ll` has been transformed,
  // so the block and the context it is scattered with refer to the same freedoms.
  const ZRV2_derivative_context* sl = &cl;
  if (carried_l) {
    // The set is looked up through the node's copy source, not through the line node itself.
    ZRV2_g_node* const source = line_node->get_copy_source();
    ZRV2_g_node* const set = source != nullptr ? source->containing_set(0) : nullptr;
    ZRV2_derivative_context* const set_context = set != nullptr ? zrv2_g_node_derivative_context(s, set) : nullptr;
    if (set_context != nullptr) {
      zrv2_hessian_block out = {};
      bool done = true;
      switch (set->kind()) {
        case kGKindSet:
          cl.hessian_to_set(*set_context, ll, out);
          break;
        case kGKindScalableSet:
          cl.hessian_to_scalable_set(*set_context, ll, out);
          break;
        case kGKindUniScalableSet:
          cl.hessian_to_uni_scalable_set(*set_context, ll, out);
          break;
        default:
          // For another kind of node no transformation exists here, so the line keeps its own
          // freedoms.
          done = false;
          break;
      }
      if (done) {
        copy_block(out, ll);
        sl = set_context;
      }
    }
  }
  // These calls need the final `sl`, so they come after the switch. The members' contexts give the
  // freedoms converted from, the solving contexts those converted to.
  cross_terms_to_sets(ca, cl, *sa, *sl, al);
  cross_terms_to_sets(cb, cl, *sb, *sl, bl);
  // The same context is passed twice, which tells scatter_block that this is a diagonal block and
  // needs no mirroring.
  scatter_block(this, hessian, step_limits, line_node, line_node, sl, sl, ll);
  scatter_block(this, hessian, step_limits, first_point, line_node, sa, sl, al);
  scatter_block(this, hessian, step_limits, second_point, line_node, sb, sl, bl);
}

// Null `columns` gives the count alone. The order is first point, second point, line, and
// duplicates are not removed.
void ZRV2_pp_on_l_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  *count = 0;
  variable_columns(this, first_point, count, columns);
  variable_columns(this, second_point, count, columns);
  variable_columns(this, line_node, count, columns);
}

void ZRV2_pp_on_l_row::finish_solve() { zrv2_publish_group_value(distance_constraint); }

// The constraint is marked first, then a coincidence of either point with the line. The second
// point is compared through original nodes, the first through the nodes as they stand.
void ZRV2_pp_on_l_row::mark_nodes_solved() {
  ZRV2_d_node* const d = distance_constraint;
  if (d == nullptr) return;
  zrv2_mark_constraint_over_defined(this, d);
  mark_coincidence_with_line(first_point, line_node, false);
  mark_coincidence_with_line(second_point, line_node, true);
}

// Stores the signed distance the solution reached. The sign follows the half space alone, without
// the negated flag that the residual's measure applies.
void ZRV2_pp_on_l_row::report_value(ZRV2_g_node* variable) {
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(variable);
  if (v == nullptr || distance_constraint == nullptr) return;
  v->set_value(zrv2_signed_along_line_distance(geometry_of(first_point), geometry_of(second_point),
                                               geometry_of(line_node), distance_constraint->dimension_data()));
}

// Returns 0 for a grouped or rigid dimension, 2 when its variable is passed through, and otherwise
// 1 unless the constraint carries the hold flag. The order matters: a grouped dimension gives 0
// even with a pass-through variable.
int ZRV2_pp_on_l_row::equal_state() {
  ZRV2_d_node* const d = distance_constraint;
  if (d == nullptr || has_equal_group(d)) return 0;
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(d->variable_g_node());
  if (variable != nullptr && variable->is_pass_through() != 0) return 2;
  return (d->flags & ZRV2_v_node::kHoldFlag) == 0 ? 1 : 0;
}

// An ordinary dimension is required in every mode. For inactive, grouped, renormalised or rigid
// ones `mode` picks a test, and passing that test makes the row dispensable. A grouped distance,
// for example, gives test 1 and so returns 0 in mode 4, but gives test 0 and returns 1 in mode 2.
// An unknown mode returns 1.
int ZRV2_pp_on_l_row::is_required(int mode) {
  ZRV2_d_node* const d = distance_constraint;
  if (d == nullptr) return 1;
  const bool group = d->get_equal_group_node() != nullptr;
  if (d->is_inactive_kind() == 0 && !group && d->is_renormalised_distance() == 0 &&
      !d->test_flag(ZRV2_d_node::kRigidDimension))
    return 1;
  int test = 0;
  switch (mode) {
    case 0:
      test =
          d->kind == PARALLEL || d->kind == SYMMETRY || d->test_flag(ZRV2_d_node::kIdentity) || d->kind == CONCENTRIC;
      break;
    case 1:
      test = d->get_star_node() != nullptr || d->kind == PERPENDICULAR || d->equation_count() > 1;
      break;
    case 2:
      test = d->kind == TANGENT ? 0 : !group;
      break;
    case 3:
      test = d->kind == TANGENT;
      break;
    case 4:
      test = group;
      break;
    default:
      test = 0;
      break;
  }
  return 1 - test;
}

// A point whose effective fixity is 1 keeps the row in place, whatever the dimension. Otherwise
// only a grouped or rigid dimension lets it go.
int ZRV2_pp_on_l_row::is_removable(int) {
  for (ZRV2_g_node* g : {first_point, second_point})
    if (g != nullptr && g->effective_fixity() == 1) return 0;
  return has_equal_group(distance_constraint) ? 1 : 0;
}

void ZRV2_pp_on_l_row::deactivate_equation(int position, int deactivate, int code) {
  zrv2_deactivate_equations(this, zrv2_c_record_of(distance_constraint), position, deactivate, code, 1);
}

// Grouped, rigid and renormalised distances drive; a plain dimension and a missing constraint do
// not.
int ZRV2_pp_on_l_row::is_driving() {
  ZRV2_d_node* const d = distance_constraint;
  return d != nullptr && (has_equal_group(d) || d->is_renormalised_distance() != 0) ? 1 : 0;
}

// ---- ZRV2_dragged_pp_on_l_row ----

ZRV2_dragged_pp_on_l_row::ZRV2_dragged_pp_on_l_row(int first_equation, ZRV2_g_node* dragged_point_,
                                                   ZRV2_g_node* tangent_point, ZRV2_g_node* line_node_,
                                                   ZRV2_d_node* tangent_constraint, ZRV2_node_list* list,
                                                   std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, tangent_constraint, list, 1, mark_pool),
      dragged_point(dragged_point_),
      first_point(dragged_point_),
      second_point(tangent_point),
      line_node(line_node_) {
  // Without both geometries the order cannot be decided, and the dragged point stays first.
  ZRV2_geometry* const a = geometry_of(dragged_point_);
  ZRV2_geometry* const b = geometry_of(tangent_point);
  if (a == nullptr || b == nullptr) return;
  // The positions as stored, the direction in the current solve state.
  V pa, pb;
  a->reference_point(pa, 0);
  b->reference_point(pb, 0);
  const ZRV2_manager_globals* kit = a->context;
  const double linear = zrv2_linear_resolution(kit);
  // Orders the ends so that the vector from second to first runs with the line. With the dragged
  // point at (1, 0), the tangent point at (4, 0) and direction (1, 0) the product is -3, so they
  // swap and the vector becomes (3, 0) at angle 0. Unswapped, the residual would start half a turn
  // away from zero. Points closer than the linear resolution keep their order, which avoids a swap
  // on noise.
  if (dot(minus(pa, pb), direction(geometry_of(line_node_))) < -linear) {
    first_point = tangent_point;
    second_point = dragged_point_;
  }
}

void ZRV2_dragged_pp_on_l_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0 || line_node == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  context_holder hl(s, line_node);
  // The residual is the line's angle minus the angle of the vector between the points. Both lie
  // within half a turn of zero, so their difference is less than or equal to a full turn in size
  // and one correction suffices: 3.0 - (-3.0) = 6.0 becomes about -0.283.
  double a = angle_of(direction(geometry_of(line_node))) -
             angle_of(minus(position(geometry_of(first_point)), position(geometry_of(second_point))));
  if (a > kPi) a -= kTwoPi;
  else if (a < -kPi) a += kTwoPi;
  // Multiplying by the line's length scale turns the angle into a length, the unit in which the
  // line's rotation freedom is also measured.
  zrv2_set_residual(residuals, n, a * hl.use->length_scale);
}

void ZRV2_dragged_pp_on_l_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0 || first_point == nullptr || second_point == nullptr || line_node == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  context_holder hf(s, first_point), hg(s, second_point), hl(s, line_node);
  for (ZRV2_derivative_context* c : {hf.use, hg.use, hl.use}) reset_with_kit(*c, line_node);
  const V v = minus(position(geometry_of(first_point)), position(geometry_of(second_point)));
  const double tolerance = size_tolerance_of(geometry_of(line_node));
  double e = dot(v, v);
  // The floor keeps the divisor from vanishing when the points coincide, so the entries stay
  // bounded.
  if (e < tolerance * tolerance) e = tolerance * tolerance;
  const double scale = hl.use->length_scale;
  if (e > 0.0) {
    // These are the derivatives of minus the vector's angle. For v = (2, 0) and scale 10 the first
    // point's entries are 0 and -5: raising it by 0.1 turns the vector by about 0.05 and lowers
    // the residual by about 0.5.
    hf.use->derivatives[0] = v.y * scale / e;
    hf.use->derivatives[1] = -v.x * scale / e;
    hg.use->derivatives[0] = -v.y * scale / e;
    hg.use->derivatives[1] = v.x * scale / e;
  }
  hl.use->derivatives[0] = 0.0;
  // The residual's length scale and that of the rotation freedom cancel, leaving exactly 1.
  hl.use->derivatives[1] = 1.0;
  // Preset to the node's own context, which is what gets scattered unless context_for_solving puts
  // another one in its place.
  ZRV2_derivative_context* solving = hf.use;
  context_for_solving(first_point, hf.use, solving);
  scatter_jacobian(jacobian, step_limits, n, first_point, solving);
  solving = hg.use;
  context_for_solving(second_point, hg.use, solving);
  scatter_jacobian(jacobian, step_limits, n, second_point, solving);
  solving = hl.use;
  context_for_solving(line_node, hl.use, solving);
  scatter_jacobian(jacobian, step_limits, n, line_node, solving);
}

// ---- ZRV2_zero_pp_dist_row ----

ZRV2_zero_pp_dist_row::ZRV2_zero_pp_dist_row(int first_equation, ZRV2_d_node* distance_constraint,
                                             ZRV2_g_node* circle_node_, ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, distance_constraint, list, 1, mark_pool), circle_node(circle_node_) {}

// The residual is the signed distance of the first point from the line through the centre and the
// midpoint of both points. At zero the first point lies on that line, and since the midpoint does
// too, so does the second. With the centre at the origin, P1 = (1, 1) and P2 = (3, 1), the
// midpoint is (2, 1) and the residual is -1 / sqrt(5), about -0.447.
void ZRV2_zero_pp_dist_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr || circle_node == nullptr) return;
  const V p1 = position(geometry_of(d_node_->first_end_node()));
  const V p2 = position(geometry_of(d_node_->second_end_node()));
  const V c = position(geometry_of(circle_node));
  const V w(0.5 * (p1.x + p2.x) - c.x, 0.5 * (p1.y + p2.y) - c.y);
  const double b = std::hypot(w.x, w.y);
  // With the midpoint on the centre no direction is defined, and the x axis stands in to avoid a
  // division by zero.
  const V u = b > 0.0 ? V(w.x / b, w.y / b) : V(1.0, 0.0);
  zrv2_set_residual(residuals, n, cross(minus(p1, c), u));
}

void ZRV2_zero_pp_dist_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr || circle_node == nullptr) return;
  ZRV2_g_node* const first = d_node_->first_end_node();
  ZRV2_g_node* const second = d_node_->second_end_node();
  if (first == nullptr || second == nullptr) return;
  const V p1 = position(geometry_of(first));
  const V p2 = position(geometry_of(second));
  const V c = position(geometry_of(circle_node));
  const V r = minus(p1, c);
  const V w(0.5 * (p1.x + p2.x) - c.x, 0.5 * (p1.y + p2.y) - c.y);
  const double b = std::hypot(w.x, w.y);
  // The derivatives divide by b squared, so with the midpoint this close to the centre the row
  // leaves its Jacobian entries unwritten.
  if (b < kRelativeTolerance) return;
  // Residual a / b with a = cross(r, w) = r.x w.y - r.y w.x and b = |w|; dw/dP1 = dw/dP2 = I/2,
  // dw/dc = -I, dr/dP1 = I, dr/dc = -I.
  const double a = cross(r, w);
  const V da_dr(w.y, -w.x);  // d a / d r
  const V da_dw(-r.y, r.x);  // d a / d w
  const V db_dw(w.x / b, w.y / b);
  // The quotient rule for a / b, taking the gradients of a and b by the same point.
  const auto quotient = [&](const V& da, const V& db) {
    return V((da.x * b - a * db.x) / (b * b), (da.y * b - a * db.y) / (b * b));
  };
  // The first point acts through both r and w, the second through half of w, and the centre
  // through both with reversed sign. The three gradients therefore add up to zero, as they must
  // when moving everything together changes nothing; a change to one has to keep that sum.
  const V g1 = quotient(V(da_dr.x + 0.5 * da_dw.x, da_dr.y + 0.5 * da_dw.y), V(0.5 * db_dw.x, 0.5 * db_dw.y));
  const V g2 = quotient(V(0.5 * da_dw.x, 0.5 * da_dw.y), V(0.5 * db_dw.x, 0.5 * db_dw.y));
  const V gc = quotient(V(-da_dr.x - da_dw.x, -da_dr.y - da_dw.y), V(-db_dw.x, -db_dw.y));
  ZRV2_subdiagram* const s = subdiagram();
  context_holder h1(s, first), h2(s, second), hc(s, circle_node);
  const struct {
    ZRV2_g_node* node;
    ZRV2_derivative_context* context;
    V g;
  } ends[] = {{first, h1.use, g1}, {second, h2.use, g2}, {circle_node, hc.use, gc}};
  // An end is reset, filled and scattered before the next one starts, so its entries are used
  // before another end's reset could clear them.
  for (const auto& end : ends) {
    reset_with_kit(*end.context, end.node);
    end.context->derivatives[0] = end.g.x;
    end.context->derivatives[1] = end.g.y;
    ZRV2_derivative_context* solving = end.context;
    context_for_solving(end.node, end.context, solving);
    scatter_jacobian(jacobian, step_limits, n, end.node, solving);
  }
}

// Records for each dragged row whether its line can turn in this system. The answer depends on the
// records' column numbers, so these must be assigned before the call.
void zrv2_note_dragged_line_directions(ZRV2_subdiagram* s) {
  if (s == nullptr) return;
  s->rows.for_each([s](ZRV2_matrix_row* row) {
    if (row->row_type() != kRowDraggedPpOnL) return;
    // The cast relies on the row type tested just above.
    auto* const dragged = static_cast<ZRV2_dragged_pp_on_l_row*>(row);
    ZRV2_subdiagram_g_record* const line = s->record_of(dragged->line_node);
    // Freedom 1 is the line's rotation, so the record must have at least two freedoms before its
    // column is read.
    const std::int32_t* const direction = line != nullptr && line->freedom_count > 1 ? line->column_ptr(1) : nullptr;
    // No record (the line is held outside) or a negative number: the direction is not a variable.
    dragged->fixed_direction = direction == nullptr || *direction < 0 ? 1 : 0;
  });
}
