/*
 * Turns the measured length or area of a profile loop into a single residual and the matching
 * Jacobian line. The constructor fixes the difference steps and groups the loop nodes that share
 * columns; add_residuals then measures the loop, and write_jacobian walks the edge records,
 * sorting nodes into closed-form vertices, finite differences and carrying sets. Sets are gathered
 * during the walk and differenced after it, as are the nodes on which dependent curve shapes rest.
 * The differences compare against one base value taken before anything moves, so a move has to be
 * undone before the next one starts. The hub's derived state goes stale after differences, which
 * hub_state_current_ tracks until the next evaluation.
 */
#include "numeric/loop_dimension_row.h"

#include <algorithm>
#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/numeric_handover.h"
#include "nodes/typed_node_lists.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "profile/hxb_loop_hub.h"

namespace {

// The step of freedoms beyond the rotation of a set (a scale, a stretch).
constexpr double kSetHigherFreedomStep = 1e-05;
// Slots of one increment vector handed to a node (as many as a numerical step hands over).
constexpr int kIncrementSlots = 16;

// Caps the record's count at what a derivative context can hold, so loops over the result stay
// inside derivatives and values_. A null record gives 0, which makes such loops run empty without
// a separate check.
int freedoms_of(const ZRV2_subdiagram_g_record* r) {
  return r != nullptr ? std::min<int>(r->freedom_count, kDerivativeContextFreedoms) : 0;
}

// A negative free_column means the freedom has no column to solve for. Nodes with none are skipped
// before any move, since a difference would have nowhere to put its result.
bool has_free_freedom(const ZRV2_subdiagram_g_record* r) {
  for (int i = 0; i < freedoms_of(r); ++i)
    if (r->free_column(i) >= 0) return true;
  return false;
}

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (g != nullptr && g->geometry_object() != nullptr) g->geometry_object()->point_position(p, 1);
  return p;
}

// d|P - N| / dP, with 1 for both components when the two lie closer than the tolerance.
ZRV2_vector_2d distance_gradient(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, double tolerance) {
  // The gradient is the unit vector from q to p: p = (3, 4) and q = (0, 0) give d = 5 and (0.6,
  // 0.8). The tolerance test comes before the division because coincident points would divide by
  // zero.
  const double dx = p.x - q.x, dy = p.y - q.y;
  const double d = std::hypot(dx, dy);
  if (d < tolerance) return {1.0, 1.0};
  return {dx / d, dy / d};
}

// Compares the full column lists, not just the free part: (4, 5) matches (4, 5) but not (4, 6). A
// missing record matches nothing, so a node without one is never grouped through this test.
bool same_columns(const ZRV2_subdiagram_g_record* a, const ZRV2_subdiagram_g_record* b) {
  if (a == nullptr || b == nullptr || a->freedom_count != b->freedom_count) return false;
  for (int i = 0; i < a->freedom_count; ++i)
    if (a->columns[static_cast<std::size_t>(i)] != b->columns[static_cast<std::size_t>(i)]) return false;
  return true;
}

void reread(ZRV2_g_node* curve) {
  if (curve != nullptr) curve->refresh_from_application(0, 0);
}

// True when the curve's shape depends on `node` (the node is in the curve's dependence group).
bool shape_depends_on(ZRV2_g_node* curve, ZRV2_g_node* node) {
  // Asks has_dependent_shape first, so the dependence group is gathered only for curves that have
  // one.
  if (curve == nullptr || node == nullptr || !curve->has_dependent_shape()) return false;
  ZRV2_stack<ZRV2_g_node> group;
  curve->collect_dependent_nodes(group, 0);
  for (std::size_t i = 0; i < group.count(); ++i)
    if (group.at(i) == node) return true;
  return false;
}

}  // namespace

ZRV2_vector_2d zrv2_loop_vertex_derivatives(const ZRV2_vector_2d& p, const ZRV2_vector_2d& a, const ZRV2_vector_2d& b,
                                            bool two_lines, bool area, int orientation, double size, double tolerance) {
  // For a = (0, 0), b = (4, 0), size 2 and a non-zero orientation, w is (4, 0) and the result (0,
  // -1); orientation 0 turns w round and gives (0, 1). The position of P does not enter, as the
  // area is linear in P while a and b stand still. A zero size returns zeros instead of dividing.
  if (area) {
    if (!two_lines || size == 0.0) return {0.0, 0.0};
    ZRV2_vector_2d w{b.x - a.x, b.y - a.y};
    if (orientation == 0) w = {-w.x, -w.y};
    return {0.5 * w.y / size, -0.5 * w.x / size};
  }
  // With p = (0, 3), a = (0, 0) and b = (4, 0) the unit vectors are (0, 1) and (-0.8, 0.6), so the
  // length of both sides changes by (-0.8, 1.6) per unit move of P.
  const ZRV2_vector_2d ga = distance_gradient(p, a, tolerance);
  if (!two_lines) return ga;
  const ZRV2_vector_2d gb = distance_gradient(p, b, tolerance);
  return {ga.x + gb.x, ga.y + gb.y};
}

// ---- column groups ----

ZRV2_shared_column_groups::ZRV2_shared_column_groups(ZRV2_matrix_row* owner, ZRV2_hxb_loop_hub_g_node* hub)
    : row(owner) {
  // Without a hub the groups stay empty, and the lookups below then treat a node as a group of its
  // own.
  if (hub == nullptr) return;
  ZRV2_stack<ZRV2_g_node> collected;
  hub->collect_loop_nodes(collected);
  // The stack answers newest first: walk it oldest first to keep the loop's order.
  std::vector<ZRV2_g_node*> nodes;
  nodes.reserve(collected.count());
  for (std::size_t i = collected.count(); i-- > 0;) nodes.push_back(collected.at(i));
  std::vector<char> grouped(nodes.size(), 0);
  // The first ungrouped node opens a group and later nodes join it. With A and C in class 7 on
  // equal columns and B in class 0, the order A, B, C gives {A, C} and {B}. Comparing with the
  // opening node is enough, because equality of columns carries over to the other members.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (grouped[i] != 0) continue;
    ZRV2_g_node* const a = nodes[i];
    std::vector<ZRV2_g_node*> group{a};
    grouped[i] = 1;
    const ZRV2_subdiagram_g_record* const ra = zrv2_row_record_of(owner, a);
    // A node with no positive identity class or no record keeps a group of one; class 0 must not
    // tie unrelated nodes together.
    if (a->identity_class > 0 && ra != nullptr) {
      for (std::size_t j = i + 1; j < nodes.size(); ++j) {
        ZRV2_g_node* const b = nodes[j];
        if (grouped[j] != 0 || b->identity_class != a->identity_class) continue;
        // Equal class alone is not enough: nodes on different columns are separate unknowns and
        // have to be differenced separately.
        if (!same_columns(ra, zrv2_row_record_of(owner, b))) continue;
        group.push_back(b);
        grouped[j] = 1;
      }
    }
    groups.push_back(std::move(group));
  }
  group_of.reserve(nodes.size());
  // Filled after the groups are complete, and it stores indices rather than pointers into the
  // vector, so the growth of groups while they were being built does not matter.
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (ZRV2_g_node* member : groups[g]) group_of.emplace(member, g);
}

const std::vector<ZRV2_g_node*>* ZRV2_shared_column_groups::find(const ZRV2_g_node* node) const {
  const auto it = group_of.find(node);
  return it != group_of.end() ? &groups[it->second] : nullptr;
}

// Marking the whole group is what stops the edge walk from differencing a second member and
// writing the shared columns again.
void ZRV2_shared_column_groups::mark(ZRV2_g_node* node, ZRV2_flag& flag, bool set) const {
  const std::vector<ZRV2_g_node*>* const group = find(node);
  if (group == nullptr) {
    if (set) flag.mark(node);
    else flag.clear_mark(node);
    return;
  }
  for (ZRV2_g_node* member : *group) {
    if (set) flag.mark(member);
    else flag.clear_mark(member);
  }
}

ZRV2_g_node* ZRV2_shared_column_groups::member(ZRV2_g_node* node, int i) const {
  const std::vector<ZRV2_g_node*>* const group = find(node);
  if (group == nullptr) return i == 0 ? node : nullptr;
  // An index outside the group gives null, negative ones included; callers run i from 0 to
  // size(node) - 1 and still test the result.
  return i >= 0 && static_cast<std::size_t>(i) < group->size() ? (*group)[static_cast<std::size_t>(i)] : nullptr;
}

int ZRV2_shared_column_groups::size(ZRV2_g_node* node) const {
  const std::vector<ZRV2_g_node*>* const group = find(node);
  return group != nullptr ? static_cast<int>(group->size()) : 1;
}

// ---- construction ----

ZRV2_hxb_loop_dimension_row::ZRV2_hxb_loop_dimension_row(int first_equation, ZRV2_hxb_loop_hub_g_node* hub,
                                                         ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, nullptr, list, 1, mark_pool), loop_hub(hub) {
  // The hub may be null here, so the resolution is asked for with a null context in that case, and
  // the size falls back to 1 without a subdiagram.
  ZRV2_manager_globals* const kit = hub != nullptr ? hub->context : nullptr;
  const double angular = zrv2_angular_resolution(kit);
  ZRV2_subdiagram* const s = subdiagram();
  const double size = s != nullptr ? s->size : 1.0;
  // Scaling by the size keeps the positional step in proportion to the model. With size 100 and an
  // angular resolution of 1e-6 the linear step is 1e-3 and the angular step 1e-5.
  linear_step = size * 10.0 * angular;
  angular_step = 10.0 * angular;
  // The residual and Jacobian walks read the hub's edge records, so these are built before the row
  // is used and before the loop's nodes are grouped.
  if (hub != nullptr && hub->edges_built == 0) hub->rebuild_edges();
  column_groups = std::make_unique<ZRV2_shared_column_groups>(this, hub);
  saved_transforms_.reserve(8);
  // The length equals the cap in freedoms_of, so indexing by freedom stays in range and no
  // difference has to resize it.
  values_.assign(kDerivativeContextFreedoms, 0.0);
}

ZRV2_hxb_loop_dimension_row::~ZRV2_hxb_loop_dimension_row() { column_groups.reset(); }

// ---- value and residual ----

bool ZRV2_hxb_loop_dimension_row::is_area() const { return loop_hub != nullptr && loop_hub->is_area(); }

// Measures the geometry where it stands at the moment of the call. The finite differences rely on
// this: they move a node, call it again and compare.
double ZRV2_hxb_loop_dimension_row::loop_value() {
  if (loop_hub == nullptr) return 0.0;
  return loop_hub->value_from_profile() != 0 ? loop_hub->profile_loop_value() : loop_hub->value_of_copies();
}

void ZRV2_hxb_loop_dimension_row::add_residuals(zrv2_vector& residuals) {
  // A negative index means the equation has no line in the system, so nothing is written.
  const int n = equation_index(0);
  if (n < 0 || loop_hub == nullptr) return;
  // Dependent curves are re-read before the measurement; otherwise the loop value would still use
  // shapes from before the last change of the nodes they follow.
  for (ZRV2_hxb_loop_edge* e : loop_hub->edges_1) {
    ZRV2_g_node* const curve = e != nullptr ? e->curve() : nullptr;
    if (curve != nullptr && curve->has_dependent_shape()) curve->refresh_from_application(1, 0);
  }
  double r = loop_value() - loop_hub->target_value();
  ZRV2_subdiagram* const s = subdiagram();
  // An area of 120 against a target of 100 with size 10 gives a residual of 2. The Jacobian
  // entries are divided by the same size, and the two must stay in step.
  if (is_area() && s != nullptr && s->size != 0.0) r /= s->size;
  zrv2_set_residual(residuals, n, r);
  hub_state_current_ = true;
}

// Reads back the residual that add_residuals stored, so that has to run first. The comparison is
// strict: a residual equal to the limit does not pass. A row without an equation or hub counts as
// satisfied, and the angular tolerance is not used.
int ZRV2_hxb_loop_dimension_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int n = equation_index(0);
  if (n < 0 || loop_hub == nullptr) return 1;
  const double r = std::fabs(zrv2_residual_at(residuals, n));
  if (loop_hub->is_length()) return linear_tolerance > r ? 1 : 0;
  ZRV2_subdiagram* const s = subdiagram();
  if (loop_hub->is_area()) return linear_tolerance * (s != nullptr ? s->size : 1.0) > r ? 1 : 0;
  return 0;
}

// ---- Jacobian ----

ZRV2_g_node* ZRV2_hxb_loop_dimension_row::carrying_set(ZRV2_g_node* node) const {
  // For a carried node the row's record is that of the set, so the record's g_node is the set
  // itself and not the node asked about.
  if (node == nullptr || is_set_carried(node) == 0) return nullptr;
  ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, node);
  return r != nullptr ? r->g_node : nullptr;
}

// Several loop nodes can ride on one set, whose freedoms are the real unknowns. The mark lets the
// set in once, so its columns are differenced a single time.
void ZRV2_hxb_loop_dimension_row::collect_set(ZRV2_g_node* node, ZRV2_flag& sets_seen) {
  ZRV2_g_node* const set = carrying_set(node);
  if (set == nullptr || sets_seen.is_marked(set)) return;
  sets_seen.mark(set);
  collected_sets_.push(set);
}

// Differences put the geometry back but leave the hub with what it derived at the last moved
// position. One evaluation, whose result is dropped, brings it up to date before closed-form code
// reads it.
void ZRV2_hxb_loop_dimension_row::refresh_hub_if_stale() {
  if (hub_state_current_ || loop_hub == nullptr) return;
  // Evaluating the copies again brings the hub's derived state back to the current positions.
  loop_value();
  hub_state_current_ = true;
}

ZRV2_hxb_loop_dimension_row::vertex_form ZRV2_hxb_loop_dimension_row::classify(ZRV2_g_node* node,
                                                                               ZRV2_g_node* counterpart) {
  // A value supplied by the profile has no edge formula to differentiate here, so the node is
  // moved and the value measured again.
  if (loop_hub->value_from_profile() != 0) return vertex_form::finite;
  std::vector<ZRV2_g_node*>& joined = joined_;
  joined.clear();
  const bool with_copies = loop_hub->loop_copy_builder != nullptr;
  // With a copy builder, a line counterpart collects nothing, so joined stays empty and the answer
  // is none: no entries are written for that line itself.
  if (!(with_copies && counterpart != nullptr && counterpart->kind() == kGKindLine))
    loop_hub->collect_copy_nodes(counterpart, joined);
  if (joined.empty()) return vertex_form::none;
  // The closed form applies to points that are not themselves among the joined geometries; other
  // nodes go to finite differences.
  if (node->kind() != kGKindPoint || std::find(joined.begin(), joined.end(), node) != joined.end())
    return vertex_form::finite;
  // Counts what meets at the vertex, leaving out the counterpart and points. Two lines give
  // two_lines and one line gives one_line; a line with an arc, no line at all or three lines fall
  // through to finite.
  int lines = 0, others = 0;
  for (ZRV2_g_node* g : joined) {
    if (g == nullptr || g == counterpart) continue;
    if (g->kind() == kGKindLine) ++lines;
    else if (g->kind() != kGKindPoint) ++others;
  }
  if (others == 0 && lines == 2) return vertex_form::two_lines;
  if (others == 0 && lines == 1) return vertex_form::one_line;
  return vertex_form::finite;
}

// Needs a form of two_lines or one_line with its neighbours present; differentiate_vertex checks
// both before calling. For one line, `neighbour` takes the place of a, and b has no influence.
void ZRV2_hxb_loop_dimension_row::vertex_entries(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                                 ZRV2_g_node* vertex, vertex_form form, ZRV2_g_node* a, ZRV2_g_node* b,
                                                 ZRV2_g_node* neighbour) {
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const x = zrv2_g_node_derivative_context(s, vertex);
  ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, vertex);
  if (x == nullptr || r == nullptr) return;
  // Has to precede the call to orientation() below, since a finite difference on an earlier node
  // may have left the hub stale.
  refresh_hub_if_stale();
  ZRV2_manager_globals* const kit = vertex->context;
  x->reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  const double size = s != nullptr && s->size != 0.0 ? s->size : 1.0;
  const bool two = form == vertex_form::two_lines;
  const ZRV2_vector_2d d =
      zrv2_loop_vertex_derivatives(position_of(vertex), position_of(two ? a : neighbour), position_of(b), two,
                                   is_area(), loop_hub->orientation(), size, loop_hub->size_tolerance());
  if (r->free_column(0) >= 0) x->derivatives[0] = d.x;
  if (r->free_column(1) >= 0) x->derivatives[1] = d.y;
  // context_for_solving may put another context into `solving`, so the entries are scattered from
  // that one and not directly from x.
  ZRV2_derivative_context* solving = x;
  context_for_solving(vertex, x, solving);
  scatter_jacobian(jacobian, step_limits, n, vertex, solving);
}

// Forward differences: each free freedom is stepped by h, the loop measured, and the step taken
// back before the next. x must be the loop value at the unmoved position, or the quotients would
// carry a constant error.
void ZRV2_hxb_loop_dimension_row::node_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                                   ZRV2_g_node* node, ZRV2_g_node* reread_curve, double x) {
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, node);
  ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(s, node);
  if (r == nullptr || c == nullptr || !has_free_freedom(r)) return;
  const int freedoms = freedoms_of(r);
  const int rotation = zrv2_rotation_freedom_index(node->kind());
  const int members = column_groups->size(node);
  double increments[kIncrementSlots] = {};
  const int count = std::max(static_cast<int>(r->freedom_count), kDerivativeContextFreedoms);
  // Hands over at least as many slots as a context has freedoms, with zeros where nothing moves,
  // but no more than the buffer holds.
  const int slots = std::min(count, kIncrementSlots);
  // Moves all members of the column group by the same increment, because the solver will move them
  // together through their shared columns. The slot is zeroed afterwards so the next freedom
  // starts from a clean vector, and the dependent curve is re-read so the measurement sees its new
  // shape.
  auto move_group = [&](int i, double h) {
    increments[i] = h;
    for (int m = 0; m < members; ++m) {
      ZRV2_g_node* const g = column_groups->member(node, m);
      if (g == nullptr) continue;
      zrv2_hand_over_increment(g, zrv2_g_node_derivative_context(s, g), increments, slots);
    }
    increments[i] = 0.0;
    reread(reread_curve);
  };
  for (int i = 0; i < freedoms; ++i) {
    // Preset to the base value, so a freedom that is not moved shows no difference.
    values_[static_cast<std::size_t>(i)] = x;
    if (r->free_column(i) < 0) continue;
    const double h = i == rotation ? angular_step : linear_step;
    if (h == 0.0) continue;
    move_group(i, h);
    values_[static_cast<std::size_t>(i)] = loop_value();
    // The opposite step goes through the same group and re-reads the curve again, which returns
    // both the nodes and the dependent shape.
    move_group(i, -h);
  }
  ZRV2_manager_globals* const kit = node->context;
  const double relative = zrv2_relative_tolerance(kit);
  // The moves above were handed over through this context, so it is reset only now, just before
  // the derivatives are filled in.
  c->reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  const double size = s != nullptr && s->size != 0.0 ? s->size : 1.0;
  for (int i = 0; i < freedoms; ++i) {
    if (r->free_column(i) < 0) continue;
    const double v = values_[static_cast<std::size_t>(i)];
    const double h = i == rotation ? angular_step : linear_step;
    // Drops differences that are lost in rounding. With a relative tolerance of 1e-9 and x = 1000
    // a change below 1e-6 leaves no entry; the floor of 1 keeps the threshold at 1e-9 for small
    // values.
    if (h == 0.0 || std::fabs(v - x) < relative * std::max({std::fabs(x), std::fabs(v), 1.0})) continue;
    // For x = 50, v = 50.002 and h = 0.001 the entry is 2; for an area with size 10 it is 0.2.
    c->derivatives[i] = (v - x) / h / (is_area() ? size : 1.0);
  }
  hub_state_current_ = false;
  ZRV2_derivative_context* solving = c;
  context_for_solving(node, c, solving);
  scatter_jacobian(jacobian, step_limits, n, node, solving);
}

void ZRV2_hxb_loop_dimension_row::differentiate_by_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits,
                                                               int n, ZRV2_g_node* node, ZRV2_g_node* reread_curve,
                                                               double x, ZRV2_flag& sets_seen) {
  // An offset curve also follows its root, so the root's unknowns affect the loop value too. A
  // root with its own shape is moved directly, a root on a set sends that set to the later pass,
  // and a root with a dependent shape is reached through the nodes it depends on.
  if (node->is_offset_g_node() != 0) {
    ZRV2_g_node* const root = node->get_offset_root();
    if (root != nullptr && root != node) {
      if (!root->has_dependent_shape()) {
        node_differences(jacobian, step_limits, n, root, node, x);
      } else if (ZRV2_g_node* const set = carrying_set(root); set != nullptr) {
        if (!sets_seen.is_marked(set) && has_free_freedom(zrv2_row_record_of(this, set))) collect_set(root, sets_seen);
      } else {
        ZRV2_stack<ZRV2_g_node> group;
        root->collect_dependent_nodes(group, 0);
        for (std::size_t k = group.count(); k-- > 0;) {
          ZRV2_g_node* const g = group.at(k);
          if (g != nullptr && g != root && has_free_freedom(zrv2_row_record_of(this, g)))
            node_differences(jacobian, step_limits, n, g, root, x);
        }
      }
    }
  }
  node_differences(jacobian, step_limits, n, node, reread_curve, x);
}

// Differences a set as a whole. Unlike node_differences it does not step back by -h but restores
// captured transforms, for the set and its members alike.
void ZRV2_hxb_loop_dimension_row::set_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                                  ZRV2_g_node* set, double x) {
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, set);
  ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(s, set);
  ZRV2_geometry* const geometry = set->geometry_object();
  if (r == nullptr || c == nullptr || !has_free_freedom(r)) return;
  ZRV2_node_list* const list = set->member_list();
  ZRV2_g_node_list* const members =
      list != nullptr && list->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(list) : nullptr;
  // Capture: the set's transform record first, then each member's, in list order.
  saved_transforms_.clear();
  ZRV2_transform_2d t;
  // Restoring walks the same list with the same null tests, so the order and the conditions here
  // and in `restore` must match; otherwise a member would receive another one's transform.
  if (geometry != nullptr) saved_transforms_.push_back(geometry->current_transform_record(t));
  if (members != nullptr)
    members->for_each_flat([&](ZRV2_g_node* g) {
      if (g->geometry_object() != nullptr)
        saved_transforms_.push_back(g->geometry_object()->current_transform_record(t));
    });
  // The centre lives in the derivative context and not in a transform record, so it is kept
  // separately and put back with them.
  const ZRV2_vector_2d centre = c->centre;
  auto restore = [&]() {
    std::size_t k = 0;
    if (geometry != nullptr) geometry->set_current_transform_record(saved_transforms_[k++]);
    if (members != nullptr)
      members->for_each_flat([&](ZRV2_g_node* g) {
        if (g->geometry_object() != nullptr && k < saved_transforms_.size())
          g->geometry_object()->set_current_transform_record(saved_transforms_[k++]);
      });
    c->centre = centre;
  };
  const int freedoms = freedoms_of(r);
  const int count = std::max(static_cast<int>(r->freedom_count), kDerivativeContextFreedoms);
  double increments[kIncrementSlots] = {};
  // Freedoms 0 and 1 take the positional step, 2 the rotational one, and higher ones a fixed step
  // that does not depend on the size.
  auto step_of = [&](int i) { return i < 2 ? linear_step : i == 2 ? angular_step : kSetHigherFreedomStep; };
  for (int i = 0; i < freedoms; ++i) {
    values_[static_cast<std::size_t>(i)] = x;
    if (r->free_column(i) < 0 || step_of(i) == 0.0) continue;
    increments[i] = step_of(i);
    zrv2_hand_over_increment(set, c, increments, std::min(count, kIncrementSlots));
    increments[i] = 0.0;
    // The value is stored before restoring, and the restore comes before the next freedom, so each
    // quotient is measured from the same starting position.
    values_[static_cast<std::size_t>(i)] = loop_value();
    restore();
  }
  ZRV2_manager_globals* const kit = set->context;
  c->reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  const double size = s != nullptr && s->size != 0.0 ? s->size : 1.0;
  for (int i = 0; i < freedoms; ++i) {
    if (r->free_column(i) < 0 || step_of(i) == 0.0) continue;
    // No rounding threshold is applied here: a free column with a non-zero step takes its quotient
    // even when that is tiny.
    c->derivatives[i] = (values_[static_cast<std::size_t>(i)] - x) / step_of(i) / (is_area() ? size : 1.0);
  }
  hub_state_current_ = false;
  scatter_jacobian(jacobian, step_limits, n, set, c);
}

void ZRV2_hxb_loop_dimension_row::differentiate_vertex(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                                                       int index, bool start, double x, ZRV2_flag& visited,
                                                       ZRV2_flag& sets_seen) {
  ZRV2_hxb_loop_edge* const e = loop_hub->edge_at(1, index);
  ZRV2_hxb_loop_edge* const copy = loop_hub->edge_at(2, index);
  ZRV2_g_node* const vertex = start ? e->start_point() : e->end_point();
  if (vertex == nullptr || visited.is_marked(vertex)) return;
  // An end vertex that is also the next edge's start is left to that edge. In a closed square of
  // four edges the four corners are thus handled as starts; an open loop's last point is handled
  // as an end.
  if (!start && e->next != nullptr && e->next->start_point() == vertex) return;
  if (carrying_set(vertex) != nullptr) {
    collect_set(vertex, sets_seen);
  } else {
    ZRV2_hxb_loop_edge* const other = start ? e->previous : e->next;
    ZRV2_g_node* dependent = nullptr;
    // If the shape of either adjoining curve follows the vertex, the straight-side formula does
    // not hold, so the vertex is differenced and that curve re-read after each move.
    if (shape_depends_on(e->curve(), vertex)) dependent = e->curve();
    else if (other != nullptr && shape_depends_on(other->curve(), vertex)) dependent = other->curve();
    if (dependent != nullptr) {
      differentiate_by_differences(jacobian, step_limits, n, vertex, dependent, x, sets_seen);
    } else if (has_free_freedom(zrv2_row_record_of(this, vertex))) {
      ZRV2_g_node* const counterpart = copy != nullptr ? (start ? copy->start_point() : copy->end_point()) : vertex;
      const vertex_form form = classify(vertex, counterpart);
      if (form == vertex_form::finite) {
        differentiate_by_differences(jacobian, step_limits, n, vertex, nullptr, x, sets_seen);
      } else if (form != vertex_form::none) {
        // Start vertex: from the previous record's start to this record's end; end vertex: from this
        // record's start to the next record's end.
        ZRV2_g_node* const a =
            start ? (e->previous != nullptr ? e->previous->start_point() : nullptr) : e->start_point();
        ZRV2_g_node* const b = start ? e->end_point() : (e->next != nullptr ? e->next->end_point() : nullptr);
        // The far end of this edge itself, whichever end the vertex is: for a one-line vertex the
        // side that counts is the edge being walked.
        ZRV2_g_node* const neighbour = start ? b : a;
        // A vertex whose needed neighbours are missing, as at the end of an open chain, falls back
        // to finite differences.
        const bool complete = form == vertex_form::two_lines ? a != nullptr && b != nullptr : neighbour != nullptr;
        if (complete) vertex_entries(jacobian, step_limits, n, vertex, form, a, b, neighbour);
        else differentiate_by_differences(jacobian, step_limits, n, vertex, nullptr, x, sets_seen);
      }
    }
  }
  // Done in all branches, also when the vertex went to a set or had no entries, so the walk does
  // not come back to it from another edge.
  column_groups->mark(vertex, visited, true);
}

void ZRV2_hxb_loop_dimension_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = equation_index(0);
  if (n < 0 || loop_hub == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  const double size = s != nullptr && s->size != 0.0 ? s->size : 1.0;

  // The value variable.
  if (ZRV2_g_node* const variable = loop_hub->variable_node()) {
    ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, variable);
    const int k = r != nullptr ? r->free_column(0) : -1;
    // The residual is value minus target, so a variable target enters with -1; for an area with
    // size 50 the entry is -0.02.
    if (k >= 0) zrv2_add_jacobian_entry(jacobian, n, k, is_area() ? -1.0 / size : -1.0);
  }

  // Taken once, before any node moves, and passed on as the base value for all the differences
  // below.
  const double x = loop_value();
  hub_state_current_ = true;
  collected_sets_.clear();
  ZRV2_auto_reset_flag visited(mark_pool);
  ZRV2_auto_reset_flag sets_seen(mark_pool);
  bool dependency_pass = false;
  const int edges = loop_hub->edge_count();
  for (int i = 0; i < edges; ++i) {
    ZRV2_hxb_loop_edge* const e = loop_hub->edge_at(1, i);
    if (e == nullptr) continue;
    differentiate_vertex(jacobian, step_limits, n, i, true, x, visited, sets_seen);
    ZRV2_g_node* const curve = e->curve();
    if (curve != nullptr && !visited.is_marked(curve)) {
      if (carrying_set(curve) != nullptr) {
        collect_set(curve, sets_seen);
        visited.mark(curve);
      } else if (curve->has_dependent_shape()) {
        // Curves with a dependent shape are not differenced in their own right; the flag asks for
        // the pass below, which moves the nodes that shape them.
        dependency_pass = true;
      } else {
        ZRV2_hxb_loop_edge* const copy = loop_hub->edge_at(2, i);
        const vertex_form form = classify(curve, copy != nullptr ? copy->curve() : curve);
        if (form != vertex_form::none)
          differentiate_by_differences(jacobian, step_limits, n, curve, nullptr, x, sets_seen);
        column_groups->mark(curve, visited, true);
      }
    }
    differentiate_vertex(jacobian, step_limits, n, i, false, x, visited, sets_seen);
  }

  if (dependency_pass) {
    ZRV2_auto_reset_flag remembered(mark_pool);
    for (ZRV2_hxb_loop_edge* e : loop_hub->edges_1) {
      ZRV2_g_node* const curve = e != nullptr ? e->curve() : nullptr;
      if (curve == nullptr || !curve->has_dependent_shape() || carrying_set(curve) != nullptr) continue;
      ZRV2_stack<ZRV2_g_node> group;
      curve->collect_dependent_nodes(group, 0);
      for (std::size_t k = group.count(); k-- > 0;) {
        ZRV2_g_node* const g = group.at(k);
        // Vertices already handled in the edge walk were differenced with their dependent curve
        // re-read, so moving them again would repeat their entries. Nodes without a record have no
        // columns to fill.
        if (g == nullptr || visited.is_marked(g) || zrv2_row_record_of(this, g) == nullptr) continue;
        node_differences(jacobian, step_limits, n, g, curve, x);
        visited.mark(g);
        remembered.mark(g);
      }
    }
    // The remembered nodes leave the visited mark as the pass ends.
    for (std::size_t k = 0; k < remembered.marked().count(); ++k) visited.clear_mark(remembered.marked().at(k));
  }

  // Runs last because both the edge walk and the offset roots can add sets. Counting down visits
  // them in the order they were collected, as the stack answers newest first.
  for (std::size_t k = collected_sets_.count(); k-- > 0;)
    set_differences(jacobian, step_limits, n, collected_sets_.at(k), x);
  collected_sets_.clear();
}
