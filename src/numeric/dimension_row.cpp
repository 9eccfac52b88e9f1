/*
 * Turns one dimension constraint into rows of the solver's equation system: residuals, Jacobian
 * entries and Hessian blocks. residual_of takes the measured value and subtracts a target, and
 * first_derivatives must describe that same quantity. Derivatives are first written into the
 * contexts of the two end geometries and then scattered to the columns held by their subdiagram
 * records, passing through a set's context when a set carries the end. Those contexts are shared
 * and hold one equation at a time, so each equation is scattered before the next is computed. The
 * remaining methods answer questions of the over-definition analysis and publish values and
 * statuses after a solve.
 */
#include "numeric/dimension_row.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "foundation/values/whole_turns.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/angle_terms.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/dimension_row_hessians.h"
#include "numeric/row_creation_nodes.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kTwoPi;
constexpr std::uint32_t kSideFreeTangency = 0x40u;  // dimension data: side-free tangency form
// The flag makes a distance between two points run against a negated group value. residual_of and
// add_equal_group_entry both test it and have to agree, or the derivative would have the wrong
// sign.
constexpr std::uint32_t kSignedPointDistance = ZRV2_dimension_data::kNegated;
constexpr int kExplicitSigns = 0x40;  // alignment code: the signs are explicit
constexpr int kSenseEffective = 1;    // zrv2_d_node_sense: the kernels' sense
constexpr int kSenseAlignment = 2;    // zrv2_d_node_sense: the stored alignment

using zrv2_node_reads::geometry_of;
using zrv2_node_reads::kind_of;
bool is_circle_node(ZRV2_g_node* g) {
  const int k = kind_of(g);
  return k == kGKindCircle || k == kGKindFixedRadiusCircle;
}
using zrv2_node_reads::is_point;
// Nodes without geometry and nodes that are not circles give 0, so the radius terms in residual_of
// drop out for them without a separate case.
double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr && is_circle_node(g) ? geometry->circle_radius(1) : 0.0;
}
// A missing end never shares a location class, so callers need no null test of their own.
bool one_location_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_location_class(b) != 0;
}
// Gives 0 when the constraint is null, has no group owner, or has an owner that is not an
// equal-size node.
double group_common_value(ZRV2_d_node* d) {
  auto* const group = dynamic_cast<ZRV2_equal_size*>(d != nullptr ? d->get_equal_group_owner() : nullptr);
  return group != nullptr ? group->common_value : 0.0;
}
double angle_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }
// The end node reduced to the geometry it stands for: offset root, copy root, offset root.
ZRV2_g_node* reduced_end(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  g = g->get_offset_root();
  // The copy root may itself be an offset, which is why the offset root is taken a second time
  // afterwards. Each step may yield null and ends the chain.
  if (g != nullptr) g = g->get_copy_root();
  if (g != nullptr) g = g->get_offset_root();
  return g != nullptr ? g->get_original() : nullptr;
}

}  // namespace

// std::fmod keeps the sign of its argument, so negative results are moved up by a full turn: -pi /
// 2 becomes 3 pi / 2, and 5 pi becomes pi.
double zrv2_wrap_angle_positive(double angle) {
  double a = std::fmod(angle, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// Either link to a group is enough here. Several callers then look at get_equal_group_node alone
// to tell the two sorts of member apart.
bool zrv2_is_distance_group_member(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE &&
         (d->get_equal_group_node() != nullptr || d->get_equal_group() != nullptr);
}

// Unlike distances, an angle counts as a member only through its group node.
bool zrv2_is_equal_angle_member(ZRV2_d_node* d) {
  return d != nullptr && d->kind == ANGLE && d->get_equal_group_node() != nullptr;
}

// ---- construction ----

ZRV2_dimension_row::ZRV2_dimension_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, int count,
                                       std::uint32_t* mark_pool)
    : ZRV2_matrix_row(zrv2_c_record_of(constraint), first_equation, list, mark_pool, count), d_node_(constraint) {
  // A row without a constraint is allowed: the base is still built, but nothing is attached, and
  // the methods that read d_node_ must allow for null.
  if (constraint == nullptr) return;
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(constraint)) record->attach_row(this);
  ZRV2_subdiagram* const owner = subdiagram();
  zrv2_register_dependee_curve(owner, constraint->first_end_node());
  zrv2_register_dependee_curve(owner, constraint->second_end_node());
}

// ---- shared operations ----

int ZRV2_dimension_row::is_set_carried(ZRV2_g_node* node) const { return zrv2_row_is_set_carried(this, node); }

void ZRV2_dimension_row::context_for_solving(ZRV2_g_node* node, ZRV2_derivative_context* context,
                                             ZRV2_derivative_context*& out) const {
  // There are three outcomes. An end not carried by a set solves in its own context; a carried end
  // gets the context made for its set; and a carried end whose containing set cannot be found
  // leaves out untouched. The caller must therefore give out a usable value first, as
  // write_jacobian does.
  if (node == nullptr || is_set_carried(node) == 0) {
    out = context;
    return;
  }
  ZRV2_g_node* const source = node->get_copy_source();
  ZRV2_g_node* const set = source != nullptr ? source->containing_set(0) : nullptr;
  if (set == nullptr) return;
  out = zrv2_row_solving_context(this, node, context);
}

void ZRV2_dimension_row::scatter_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                          ZRV2_g_node* node, const ZRV2_derivative_context* context) const {
  zrv2_scatter_jacobian(this, jacobian, step_limits, n, node, context);
}

namespace {

// One end of a row's Hessian blocks, looked up once for all the blocks it takes part in: the Hessian
// column of each of its freedoms (-1 when fixed, unnumbered or outside the Hessian), where its entries
// start in its solving context, and for each freedom whether the context has a step limit for it and
// the step-limit vector a place for its column. A null record or context skips the end's blocks.
struct block_end {
  ZRV2_g_node* node = nullptr;
  const ZRV2_derivative_context* context = nullptr;
  int count = 0;
  int entry_start = 0;
  int columns[kSecondDerivativeBlock] = {};
  bool limited[kSecondDerivativeBlock] = {};

  block_end(const ZRV2_matrix_row* row, const zrv2_matrix& hessian, const zrv2_vector& step_limits, ZRV2_g_node* g,
            const ZRV2_subdiagram_g_record* record, const ZRV2_derivative_context* solving) {
    if (record == nullptr || solving == nullptr) return;
    node = g;
    context = solving;
    // An offset curve's own entries follow those of its root curve outside this subdiagram.
    entry_start = zrv2_row_entry_start(row, g, 0);
    // The column arrays have a fixed size, so freedoms beyond the block size are left out.
    count = std::min<int>(record->freedom_count, kSecondDerivativeBlock);
    for (int i = 0; i < count; ++i) {
      const int k = record->free_column(i);
      // The column is tested against both dimensions of the matrix because a mirrored block uses
      // it once as a row and once as a column.
      columns[i] = k < 0 || k >= hessian.cols() || k >= hessian.rows() ? -1 : k;
      // This settles beforehand that both the context's limit and the vector's place exist, so
      // scatter_block can index them without further tests.
      limited[i] = entry_start + i < kDerivativeContextFreedoms && columns[i] >= 0 && columns[i] < step_limits.size();
    }
  }
};

// Block (freedoms of a by freedoms of b) assigned into the Hessian at the ends' columns, mirrored when
// the contexts differ; columns with large entries get the contexts' step limits.
void scatter_block(zrv2_matrix& hessian, zrv2_vector& step_limits, const block_end& a, const block_end& b,
                   const zrv2_hessian_block& block) {
  if (a.context == nullptr || b.context == nullptr) return;
  const double angular = zrv2_angular_resolution(a.node->context);
  // A block of one end with itself already holds both halves of the symmetric matrix. A block
  // between different contexts holds only one of them, so its transpose has to be written as well.
  const bool mirror = a.context != b.context;
  // The stores reach only the Hessian's and the limits' values: their shapes and places are read once.
  double* const h = hessian.data();
  const std::int64_t rows = hessian.rows();
  double* const limits = step_limits.data();
  // The pointers start at the end's first entry, so that limit i belongs to freedom i in the loops
  // below.
  const double* const limits_a = a.context->step_limits + a.entry_start;
  const double* const limits_b = b.context->step_limits + b.entry_start;
  for (int i = 0; i < a.count; ++i) {
    const int ki = a.columns[i];
    if (ki < 0) continue;
    for (int j = 0; j < b.count; ++j) {
      const int kj = b.columns[j];
      if (kj < 0) continue;
      const double m = block[i][j];
      // Storage is by columns: in a matrix with 6 rows, row 2 of column 3 lies at 2 + 3 * 6 = 20.
      // The value replaces what was there and is not added to it.
      h[ki + kj * rows] = m;
      if (mirror) h[kj + ki * rows] = m;
      // Entries at or below the angular resolution set no limit. Limits only ever shrink: 0.5 in
      // the vector and 0.2 in the context leave 0.2, whatever order the blocks come in.
      if (std::fabs(m) > angular) {
        if (b.limited[j]) limits[kj] = std::min(limits[kj], limits_b[j]);
        if (a.limited[i]) limits[ki] = std::min(limits[ki], limits_a[i]);
      }
    }
  }
}

}  // namespace

void ZRV2_dimension_row::scatter_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, ZRV2_g_node* a,
                                                    ZRV2_g_node* b, const ZRV2_derivative_context* ca,
                                                    const ZRV2_derivative_context* cb,
                                                    const zrv2_hessian_block& block) const {
  // Both records are needed to find columns, so a missing one drops the whole block. The columns
  // are looked up anew on each call, whereas add_second_derivatives reuses its two ends for three
  // blocks.
  const ZRV2_subdiagram_g_record* const ra = zrv2_row_record_of(this, a);
  const ZRV2_subdiagram_g_record* const rb = zrv2_row_record_of(this, b);
  if (ra == nullptr || rb == nullptr) return;
  scatter_block(hessian, step_limits, block_end(this, hessian, step_limits, a, ra, ca),
                block_end(this, hessian, step_limits, b, rb, cb), block);
}

// Appends to what is already counted: *count is both the next free place and the running total, so
// the caller must set it beforehand. With null columns it only counts. Fixed freedoms, with a
// negative column, take no place.
void ZRV2_dimension_row::variable_columns(ZRV2_g_node* node, int* count, int* columns) const {
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, node);
  if (record == nullptr || count == nullptr) return;
  for (int i = 0; i < record->freedom_count; ++i) {
    const int k = record->free_column(i);
    if (k < 0) continue;
    if (columns != nullptr) columns[*count] = k;
    ++*count;
  }
}

void ZRV2_dimension_row::add_value_variable_entry(ZRV2_g_node* variable, zrv2_jacobian_sink jacobian, int n) const {
  // Most constraints drive no variable: without one there is no record to look up.
  if (variable == nullptr) return;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, variable);
  const int k = record != nullptr ? record->free_column(0) : -1;
  if (k < 0) return;
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(variable);
  // The residual is the measured value minus the target, so a variable that supplies the target
  // enters with -1. The exception is a variable driven by a dimension with start sign 1, which
  // enters with 1.
  const bool same_sign = v != nullptr && v->is_driven_by_dimension() != 0 && v->start_sign == 1;
  zrv2_add_jacobian_entry(jacobian, n, k, same_sign ? 1.0 : -1.0);
}

void ZRV2_dimension_row::add_equal_group_entry(ZRV2_d_node* constraint, zrv2_jacobian_sink jacobian, int n) const {
  // Only members of an equality group have the group's common value as an unknown; for them it
  // takes a column of its own.
  if (!zrv2_is_distance_group_member(constraint) && !zrv2_is_equal_angle_member(constraint)) return;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, constraint->get_equal_group_owner());
  const int k = record != nullptr ? record->free_column(0) : -1;
  if (k < 0) return;
  ZRV2_dimension_data* const data = constraint->dimension_data();
  // This is the case in which residual_of negates the group value: the flag is set and both ends
  // are points.
  const bool positive =
      data != nullptr && data->test_flag(kSignedPointDistance) &&
      !zrv2_not_both_points(geometry_of(constraint->first_end_node()), geometry_of(constraint->second_end_node()));
  // If the common value rises from 5 to 6, the residual, distance minus value, falls by 1, hence
  // -1. With the negated target it rises by 1 instead.
  zrv2_add_jacobian_entry(jacobian, n, k, positive ? 1.0 : -1.0);
}

// Only the row at the head of the subdiagram's objective list counts. It works with a squared
// distance, so residuals, first and second derivatives must all consult this test.
bool ZRV2_dimension_row::is_objective_row() const {
  ZRV2_subdiagram* const s = subdiagram();
  return s != nullptr && s->objective_rows.head == static_cast<const ZRV2_node*>(this);
}

// Tells the derivative kernel whether both lines turn with the same unknown. Pairs other than two
// lines, and ends without a record, answer 1.
int ZRV2_dimension_row::lines_share_rotation() const {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr) return 1;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (kind_of(a) != kGKindLine || kind_of(b) != kGKindLine) return 1;
  // Any two lines, not only rigid or set-carried ones: with separate rotation columns the along-line
  // residual moves with each line's rotation, and the shared form (no rotation entries) would leave
  // those columns empty while the residual changes with them. Two fixed rotations are not shared:
  // the general form is exact there too and keeps the offset entry at d1 . d2.
  ZRV2_subdiagram_g_record* const ra = zrv2_row_record_of(this, a);
  ZRV2_subdiagram_g_record* const rb = zrv2_row_record_of(this, b);
  if (ra == nullptr || rb == nullptr) return 1;
  const int rotation = zrv2_rotation_freedom_index(kGKindLine);
  // For a line carried by a set the rotation belongs to the set, so the index is taken from the
  // kind of the node that the record stands for.
  const std::int32_t* ka =
      ra->column_ptr(is_set_carried(a) != 0 ? zrv2_rotation_freedom_index(ra->g_node->kind()) : rotation);
  const std::int32_t* kb =
      rb->column_ptr(is_set_carried(b) != 0 ? zrv2_rotation_freedom_index(rb->g_node->kind()) : rotation);
  // Columns 4 and 4 are shared, 4 and 7 are not. Two fixed rotations, both negative, would compare
  // equal, so the test for a real column has to come with the comparison.
  return ka != nullptr && kb != nullptr && *ka >= 0 && *ka == *kb ? 1 : 0;
}

// ---- residuals ----

double ZRV2_dimension_row::residual_of(int p) {
  // Chooses a target, then a measured value, and returns their difference. The constraint must not
  // be null; add_residuals checks that before calling.
  ZRV2_d_node* const d = d_node_;
  ZRV2_g_node* const na = d->first_end_node();
  ZRV2_g_node* const nb = d->second_end_node();
  ZRV2_geometry* const a = geometry_of(na);
  ZRV2_geometry* const b = geometry_of(nb);
  ZRV2_dimension_data* const data = d->dimension_data();
  const int code = zrv2_d_node_sense(d, kSenseAlignment);
  const bool explicit_signs = (code & kExplicitSigns) != 0;
  bool angular = false;
  double target = 0.0;
  const bool distance_member = zrv2_is_distance_group_member(d);
  // Group membership takes precedence over explicit signs and over the constraint's own value, so
  // all members of a group are held to the one common value.
  if (distance_member) {
    target = group_common_value(d);
    if (data != nullptr && data->test_flag(kSignedPointDistance) && is_point(na) && is_point(nb)) target = -target;
    if (!explicit_signs && (is_circle_node(na) || is_circle_node(nb)) && !one_location_class(na, nb)) {
      int s1 = 0, s2 = 0, s3 = 0;
      zrv2_decode_alignment_signs(code, s1, s2, s3);
      // Converts the common value, which counts from the circles' edges, into the distance between
      // centres that the measurement below gives. With a value of 10, radii 3 and 2 and signs -1,
      // 1, 1 the target is (10 + 3 + 2) * 1 = 15. Ends in one location class are kept out, since
      // their distance is measured by radius further down.
      target = (target - s1 * radius_of(na) + s2 * radius_of(nb)) * s3;
    }
  } else if (zrv2_is_equal_angle_member(d)) {
    target = group_common_value(d);
    angular = true;
  } else if (explicit_signs) {
    target = data != nullptr ? data->value(na != nullptr ? na->context : nullptr) : 0.0;
  } else {
    // A local copy is passed because target_value may report another kind than the constraint's
    // own. It is the reported kind that decides whether the value is treated as an angle.
    int measured_kind = d->kind;
    d->target_value(&measured_kind, &target);
    if (measured_kind == ANGLE) {
      angular = true;
      target = zrv2_wrap_angle_positive(target);
    }
  }

  double h = is_objective_row() ? zrv2_reference_distance_squared(a, b) : zrv2_dimension_residual(a, b, data, p);
  if (explicit_signs) {
    // Explicit signs replace the value computed above with one measured by the alignment code; if
    // that measurement fails, the distance of the help points is used.
    double measured = 0.0;
    if (zrv2_measure_dimension_value(measured, a, b, data, code, 0, 0.0)) h = measured;
    else h = zrv2_measure_help_point_distance(code, a, b, 1, data);
  } else if (distance_member && one_location_class(na, nb)) {
    // Ends that share a location have no useful centre distance. Two circles are measured between
    // their help points, and a point with a circle by the radius alone. write_jacobian makes the
    // matching change to the derivatives. Other pairs keep the value from above.
    if (is_circle_node(na) && is_circle_node(nb)) h = zrv2_measure_help_point_distance(code, a, b, 1, data);
    else if (is_point(na) && is_circle_node(nb)) h = radius_of(nb);
    else if (is_circle_node(na) && is_point(nb)) h = radius_of(na);
  }
  h -= target;
  if (angular) {
    // The difference is reduced, not the two angles, because angles close in direction can be
    // almost a turn apart in value: 0.1 against 6.2 differs by -6.1, though the directions are
    // only about 0.18 apart. Scaling comes last, so that it acts on the reduced angle.
    h = zrv2_numeric::reduced_angle(h) * angle_scale_of(a);
  }
  return h;
}

void ZRV2_dimension_row::add_residuals(zrv2_vector& residuals) {
  if (d_node_ == nullptr) return;
  ZRV2_dimension_data* const data = d_node_->dimension_data();
  for (int p = 0, count = entry_count(); p < count; ++p) {
    const int n = equation_indices[p];
    // A negative index marks an equation that is not in the system at present; it is skipped here
    // and in the other loops over equations.
    if (n < 0) continue;
    if (data != nullptr && data->test_flag(kSideFreeTangency) && d_node_->kind == TANGENT) {
      zrv2_set_residual(residuals, n,
                        zrv2_side_free_tangency_residual(geometry_of(d_node_->first_end_node()),
                                                         geometry_of(d_node_->second_end_node()), data));
      return;  // the side-free form carries one equation
    }
    zrv2_set_residual(residuals, n, residual_of(p));
  }
}

// ---- Jacobian ----

void ZRV2_dimension_row::first_derivatives(int p, ZRV2_derivative_context& ca, ZRV2_derivative_context& cb) {
  // Fills the contexts of both ends for equation p, replacing the entries of the previous one. The
  // form chosen must be the one whose residual is written, otherwise the solver would follow the
  // slope of a different function.
  ZRV2_dimension_data* const data = d_node_->dimension_data();
  if (is_objective_row()) ca.objective_derivatives(cb);
  else if (d_node_->kind == TANGENT && data != nullptr && data->test_flag(kSideFreeTangency))
    ca.side_free_tangency_derivatives(cb, data);
  else ca.dimension_derivatives(cb, data, zrv2_d_node_sense(d_node_, kSenseEffective), p, lines_share_rotation());
}

namespace {

// A context for an end whose subdiagram record has none: built on the end's geometry with the kit
// context's resolutions, so the kernels can write both sides; its entries reach no column. Made only
// then: the rows build two holders for every equation they write, and nearly every end has a record.
// `linked` is the end's own record (linked_record), looked up once by the caller for the context and
// the carrying record both.
struct context_holder {
  // use may point into own, so a holder must stay where it was built: a copy would still point at
  // the original's context.
  std::optional<ZRV2_derivative_context> own;
  ZRV2_derivative_context* use = nullptr;
  context_holder(ZRV2_g_node* g, ZRV2_subdiagram_g_record* linked) {
    use = linked != nullptr ? linked->derivative_context.get() : nullptr;
    if (use != nullptr) return;
    ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
    use = &own.emplace(geometry_of(g), zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  }
};

}  // namespace

// Writes each active equation in full, from derivatives through corrections to scattering, before
// going on to the next, because the contexts are reused.
void ZRV2_dimension_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr) return;
  ZRV2_g_node* const na = d->first_end_node();
  ZRV2_g_node* const nb = d->second_end_node();
  if (na == nullptr || nb == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  // The ends' own and carrying records, looked up once: writing the entries only reads the subdiagram.
  ZRV2_subdiagram_g_record* const la = s != nullptr ? s->linked_record(na) : nullptr;
  ZRV2_subdiagram_g_record* const lb = s != nullptr ? s->linked_record(nb) : nullptr;
  const ZRV2_subdiagram_g_record* const ra = s != nullptr ? s->record_of(na, la) : nullptr;
  const ZRV2_subdiagram_g_record* const rb = s != nullptr ? s->record_of(nb, lb) : nullptr;
  for (int p = 0, count = entry_count(); p < count; ++p) {
    const int n = equation_indices[p];
    if (n < 0) continue;
    context_holder ha(na, la), hb(nb, lb);
    ZRV2_derivative_context& ca = *ha.use;
    ZRV2_derivative_context& cb = *hb.use;
    first_derivatives(p, ca, cb);

    const int code = zrv2_d_node_sense(d, kSenseAlignment);
    // Mirrors the shared-location case of residual_of, where the distance depends on radii and not
    // on centres, so the kernel's entries are replaced.
    if ((code & kExplicitSigns) == 0 && zrv2_is_distance_group_member(d) && one_location_class(na, nb)) {
      int s1 = 0, s2 = 0, s3 = 0;
      zrv2_decode_alignment_signs(code, s1, s2, s3);
      bool radius = true;
      if (is_circle_node(na) && is_circle_node(nb)) {
        // Entry 2 is the radius. For signs 1 and 1 the entries 1 and -1 are the slopes of first
        // radius minus second: with 5 and 3 the value is 2, and it grows with the first and
        // shrinks with the second.
        ca.derivatives[2] = s1;
        cb.derivatives[2] = -s2;
      } else if (is_circle_node(na) && is_point(nb)) {
        ca.derivatives[2] = 1.0;
      } else if (is_point(na) && is_circle_node(nb)) {
        cb.derivatives[2] = 1.0;
      } else {
        radius = false;
      }
      // Moving the shared centre leaves a radius unchanged, so the two centre entries must not
      // keep what the kernel wrote.
      if (radius)
        for (ZRV2_derivative_context* c : {&ca, &cb}) c->derivatives[0] = c->derivatives[1] = 0.0;
    }
    // A link that acts on the circle's centre makes the dimension independent of the radius. This
    // comes after the replacement above, so it also clears a radius entry set there.
    if (d->measured_kind() != ANGLE) {
      if (is_circle_node(na) && d->first_link() != nullptr && d->first_link()->acts_on_circle_centre() != 0)
        ca.derivatives[2] = 0.0;
      if (is_circle_node(nb) && d->second_link() != nullptr && d->second_link()->acts_on_circle_centre() != 0)
        cb.derivatives[2] = 0.0;
    }
    // A set-carried end solves through its set's context (context_for_solving); any other end
    // through its own.
    ZRV2_derivative_context* sa = &ca;
    ZRV2_derivative_context* sb = &cb;
    // The set's context is requested from the finished member context, so every correction to the
    // entries has to come before this step.
    if (zrv2_record_is_set(ra) != 0) context_for_solving(na, &ca, sa);
    zrv2_scatter_jacobian_of(this, ra, jacobian, step_limits, n, na, sa);
    if (zrv2_record_is_set(rb) != 0) context_for_solving(nb, &cb, sb);
    zrv2_scatter_jacobian_of(this, rb, jacobian, step_limits, n, nb, sb);
    // The variable and the group add their own columns to the same equation, apart from those of
    // the two ends.
    add_value_variable_entry(d->variable_g_node(), jacobian, n);
    add_equal_group_entry(d, jacobian, n);
  }
}

namespace {

using zrv2_kinds::is_set_kind;

void copy_block(const zrv2_hessian_block& from, zrv2_hessian_block& to) {
  for (int i = 0; i < kSecondDerivativeBlock; ++i)
    for (int j = 0; j < kSecondDerivativeBlock; ++j) to[i][j] = from[i][j];
}

}  // namespace

void ZRV2_dimension_row::add_set_cross_terms(const ZRV2_derivative_context& ca, const ZRV2_derivative_context& cb,
                                             const ZRV2_derivative_context& sa, const ZRV2_derivative_context& sb,
                                             zrv2_hessian_block& block) const {
  // When neither end solves through a set, the block already refers to the right freedoms and
  // stays as it is.
  if (!is_set_kind(zrv2_context_geometry_kind(&sa)) && !is_set_kind(zrv2_context_geometry_kind(&sb))) return;
  // The result is gathered in a separate block because the conversion still reads the old one.
  zrv2_hessian_block out = {};
  zrv2_cross_hessian_to_sets(ca, cb, sa, sb, block, out);
  copy_block(out, block);
}

// Handles a single equation per call, unlike write_jacobian, which loops over all of them. A
// position out of range or an inactive equation writes nothing.
void ZRV2_dimension_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr || position < 0 || position >= entry_count() || equation_indices[position] < 0) return;
  ZRV2_g_node* const na = d->first_end_node();
  ZRV2_g_node* const nb = d->second_end_node();
  if (na == nullptr || nb == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  // The ends' own records (for their contexts) and carrying records (for the set-carried tests and
  // the three blocks), looked up once: the build only reads the subdiagram.
  ZRV2_subdiagram_g_record* const la = s != nullptr ? s->linked_record(na) : nullptr;
  ZRV2_subdiagram_g_record* const lb = s != nullptr ? s->linked_record(nb) : nullptr;
  context_holder ha(na, la), hb(nb, lb);
  ZRV2_derivative_context& ca = *ha.use;
  ZRV2_derivative_context& cb = *hb.use;
  const ZRV2_subdiagram_g_record* const ra = s != nullptr ? s->record_of(na, la) : nullptr;
  const ZRV2_subdiagram_g_record* const rb = s != nullptr ? s->record_of(nb, lb) : nullptr;
  const bool carried_a = zrv2_record_is_set(ra) != 0;
  const bool carried_b = zrv2_record_is_set(rb) != 0;
  zrv2_hessian_block haa = {}, hbb = {}, hab = {};
  if (is_objective_row()) {
    // Moving second derivatives to a set's freedoms also needs the first derivatives, by the chain
    // rule. They are computed again here because the context may still hold another equation's
    // entries. Ends without a set do not need them.
    if (carried_a || carried_b) ca.objective_derivatives(cb);
    zrv2_objective_second_derivatives(ca, cb, haa, hbb, hab);
  } else {
    // An equality group's distance between circles of one location class is a radius: linear.
    const bool radius =
        d->get_equal_group_node() != nullptr && is_circle_node(na) && is_circle_node(nb) && one_location_class(na, nb);
    // In the radius case the three blocks stay zero, but they are still scattered below and so
    // overwrite their places in the Hessian.
    if (!radius) {
      if (carried_a || carried_b) first_derivatives(position, ca, cb);
      ca.dimension_second_derivatives(cb, d->dimension_data(), zrv2_d_node_sense(d, kSenseEffective), position, haa,
                                      hbb, hab);
    }
  }
  const ZRV2_derivative_context* sa = &ca;
  const ZRV2_derivative_context* sb = &cb;
  const auto to_set = [&](ZRV2_g_node* node, const ZRV2_derivative_context& member, zrv2_hessian_block& block,
                          const ZRV2_derivative_context*& solving) {
    // Converts one end's block from the member's freedoms to those of its set. If no set context
    // is found, or the set is of another kind, both the block and the solving context stay as they
    // were.
    ZRV2_g_node* const source = node->get_copy_source();
    ZRV2_g_node* const set = source != nullptr ? source->containing_set(0) : nullptr;
    ZRV2_derivative_context* const set_context = set != nullptr ? zrv2_g_node_derivative_context(s, set) : nullptr;
    if (set_context == nullptr) return;
    zrv2_hessian_block out = {};
    switch (set->kind()) {
      case kGKindSet:
        member.hessian_to_set(*set_context, block, out);
        break;
      case kGKindScalableSet:
        member.hessian_to_scalable_set(*set_context, block, out);
        break;
      case kGKindUniScalableSet:
        member.hessian_to_uni_scalable_set(*set_context, block, out);
        break;
      default:
        return;
    }
    copy_block(out, block);
    // The context is switched only once the block has been converted, so the two always refer to
    // the same freedoms.
    solving = set_context;
  };
  // Both ends must be settled before the cross terms, which read the contexts chosen here.
  if (carried_a) to_set(na, ca, haa, sa);
  if (carried_b) to_set(nb, cb, hbb, sb);
  add_set_cross_terms(ca, cb, *sa, *sb, hab);
  // Both ends' columns looked up once for the three blocks.
  const block_end ea(this, hessian, step_limits, na, ra, sa), eb(this, hessian, step_limits, nb, rb, sb);
  // Passing the same end twice gives the diagonal blocks, written without mirroring; the third
  // call couples the two ends.
  scatter_block(hessian, step_limits, ea, ea, haa);
  scatter_block(hessian, step_limits, eb, eb, hbb);
  scatter_block(hessian, step_limits, ea, eb, hab);
}

// ---- variables, scale, tolerance ----

void ZRV2_dimension_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  *count = 0;
  if (d_node_ == nullptr) return;
  // Both ends append to one list without removing duplicates, so a column that both use appears
  // twice. The array needs room for the free columns of the two together.
  variable_columns(d_node_->first_end_node(), count, columns);
  variable_columns(d_node_->second_end_node(), count, columns);
}

// The square root brings the squared reference distance back to a length. The three arguments play
// no part, and a row without a constraint gives 0.
double ZRV2_dimension_row::row_scale(int, int, int) {
  if (d_node_ == nullptr) return 0.0;
  return std::sqrt(
      zrv2_reference_distance_squared(geometry_of(d_node_->first_end_node()), geometry_of(d_node_->second_end_node())));
}

void ZRV2_dimension_row::refresh_alignment() {
  if (d_node_ != nullptr) d_node_->refresh_alignment();
}

int ZRV2_dimension_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) {
  // One tolerance serves all equations of the row, chosen by whether the constraint as a whole is
  // angular.
  const double tolerance = d_node_ != nullptr && d_node_->is_angular() != 0 ? angular_tolerance : linear_tolerance;
  for (int p = 0, count = entry_count(); p < count; ++p) {
    const int n = equation_indices[p];
    if (n < 0) continue;
    // A residual the vector does not hold cannot be shown to be small.
    if (n >= residuals.size()) return 0;
    // Written as a negated comparison so that a NaN residual, for which every comparison is false,
    // counts as not satisfied. A row with no active equation counts as satisfied.
    if (!(std::fabs(residuals[n]) <= tolerance)) return 0;
  }
  return 1;
}

// ---- end of solve ----

void zrv2_publish_group_value(ZRV2_d_node* d) {
  // Only distance groups write their solved value back to the members; equal-angle members return
  // here.
  if (!zrv2_is_distance_group_member(d)) return;
  if (auto* const group = dynamic_cast<ZRV2_equal_size*>(d->get_equal_group_owner()))
    group->write_value_to_valued_members();
}

// Marks the solving nodes of both ends, then the constraint itself. The group is marked only if it
// has a record for this row, so a group outside the subdiagram keeps its status.
void zrv2_mark_constraint_over_defined(const ZRV2_matrix_row* row, ZRV2_d_node* d) {
  if (d == nullptr) return;
  for (ZRV2_ap_node* link : {static_cast<ZRV2_ap_node*>(d->first_link()), static_cast<ZRV2_ap_node*>(d->second_link())})
    if (link != nullptr)
      if (ZRV2_g_node* const g = link->owner_solving_node()) g->set_status(OVER_DEF, 0);
  d->set_status(OVER_DEF, 0);
  if (d->get_equal_group_node() != nullptr) {
    ZRV2_g_node* const group = d->get_equal_group_owner();
    if (group != nullptr && zrv2_row_record_of(row, group) != nullptr) group->set_status(OVER_DEF, 0);
  }
}

void ZRV2_dimension_row::finish_solve() { zrv2_publish_group_value(d_node_); }

// The status set here is OVER_DEF, on the constraint and the nodes tied to it.
void ZRV2_dimension_row::mark_nodes_solved() { zrv2_mark_constraint_over_defined(this, d_node_); }

// The variable keeps its old value when the node is not a variable node or the constraint cannot
// be measured.
void ZRV2_dimension_row::report_value(ZRV2_g_node* variable) {
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(variable);
  if (v == nullptr || d_node_ == nullptr) return;
  double value = 0.0;
  if (d_node_->measure_value(&value) == 0) return;
  v->set_value(value);
}

// ---- over-definition analysis ----

int ZRV2_dimension_row::equal_state() {
  // Answers 0 unless the constraint is a distance member without a group node. Such a member gives
  // 2 when its variable is passed through, and otherwise 1, or 0 if the hold flag is set.
  ZRV2_d_node* const d = d_node_;
  if (!zrv2_is_distance_group_member(d) || d->get_equal_group_node() != nullptr) return 0;
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(d->variable_g_node());
  if (variable != nullptr && variable->is_pass_through() != 0) return 2;
  return (d->flags & ZRV2_v_node::kHoldFlag) == 0 ? 1 : 0;
}

int ZRV2_dimension_row::is_required(int mode) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr) return 1;
  const bool group = d->get_equal_group_node() != nullptr;
  // Constraints that are neither of an inactive kind, nor grouped, nor renormalised distances are
  // required in every mode; the modes matter only for the rest.
  if (d->is_inactive_kind() == 0 && !group && d->is_renormalised_distance() == 0) return 1;
  int test = 0;
  // Each mode names a class of constraints that may be given up, and test is 1 for its members.
  // Modes 2 to 4 between them cover every constraint that gets this far: tangencies in 3, grouped
  // ones in 4 and all others in 2. An unknown mode gives up nothing.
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

// The ends are traced back through offsets and copies, so a constraint on a copy or an offset also
// counts as involving the geometry behind it. The node asked about is only taken to its original.
int ZRV2_dimension_row::involves_geometry(ZRV2_g_node* node) {
  if (node == nullptr || d_node_ == nullptr) return 0;
  ZRV2_g_node* const original = node->get_original();
  return original != nullptr && (original == reduced_end(d_node_->first_end_node()) ||
                                 original == reduced_end(d_node_->second_end_node()))
             ? 1
             : 0;
}

int ZRV2_dimension_row::is_removable(int mode) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr) return 0;
  // Identities and concentric constraints are protected only when mode is not 0, whereas the
  // parallel constraints tested next are protected in every mode.
  if (mode != 0 && (d->test_flag(ZRV2_d_node::kIdentity) || d->kind == CONCENTRIC)) return 0;
  if (d->kind == PARALLEL) return 0;
  for (ZRV2_g_node* g : {d->first_end_node(), d->second_end_node()})
    if (g != nullptr && g->effective_fixity() == 1) return 0;
  // This is the condition under which is_driving returns 0, so a distance member that does not
  // drive cannot be removed either. The two tests should be changed together.
  if (zrv2_is_distance_group_member(d) && d->get_equal_group_node() == nullptr && d->is_renormalised_distance() == 0 &&
      !d->test_flag(ZRV2_d_node::kRigidDimension))
    return 0;
  return 1;
}

void ZRV2_dimension_row::deactivate_equation(int position, int deactivate, int code) {
  zrv2_deactivate_equations(this, zrv2_c_record_of(d_node_), position, deactivate, code, 1);
}

// Everything outside a distance group drives, and so does a row without a constraint. A group
// member drives only if it has a group node, is a renormalised distance or is a rigid dimension.
int ZRV2_dimension_row::is_driving() {
  ZRV2_d_node* const d = d_node_;
  if (!zrv2_is_distance_group_member(d)) return 1;
  return d->get_equal_group_node() != nullptr || d->is_renormalised_distance() != 0 ||
                 d->test_flag(ZRV2_d_node::kRigidDimension)
             ? 1
             : 0;
}
