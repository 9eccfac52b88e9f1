/*
 * Models a repeated arrangement as a node of the constraint graph: its PATTERN relations join
 * pairs of instances by a number of steps, and a reference geometry supplies the direction or the
 * centre. A reset clears the derived state, copies direction or centre from the reference and ties
 * the node to it. The resolution test then weighs the active constraints against the freedom the
 * node has, and evaluation applies a value dimension if there is one. Merging and collapsing
 * rewrite the relations, adding the replacement constraints before the old relations are released.
 */
#include "sets/pattern_node.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_status.h"
#include "nodes/r_node.h"
#include "nodes/relation_enquiries.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

namespace {

// x raised by n while negative, then modulo n (n > 0).
std::int64_t wrap(std::int64_t x, std::int64_t n) {
  // The remainder takes the sign of x in C++, so one addition is enough: -7 with n = 6 gives -1
  // and then 5.
  x %= n;
  return x < 0 ? x + n : x;
}

double angular_resolution(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }

bool is_pattern_spoke(const ZRV2_d_node* d) { return d != nullptr && d->kind == PATTERN; }

// The kit-made constraint list of the node's system (null without one).
ZRV2_node_list* kit_list_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g->dimension_system();
  return system != nullptr ? system->kit_made_list : nullptr;
}

// The reference node's reference direction / point, transformed; false without a geometry.
bool reference_direction_of(ZRV2_g_node* reference, ZRV2_vector_2d& out) {
  // `out` stays untouched when the answer is false, so callers must test the answer before they
  // use it.
  ZRV2_geometry* const g = reference != nullptr ? reference->geometry_object() : nullptr;
  if (g == nullptr) return false;
  g->reference_direction(out, 1);
  return true;
}
bool reference_point_of(ZRV2_g_node* reference, ZRV2_vector_2d& out) {
  ZRV2_geometry* const g = reference != nullptr ? reference->geometry_object() : nullptr;
  if (g == nullptr) return false;
  g->reference_point(out, 1);
  return true;
}

// The PATTERN spokes among the node's active end links, in list order.
template <class F>
void for_active_spokes(ZRV2_g_node* node, F&& f) {
  zrv2_walk::for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (is_pattern_spoke(d)) f(d);
  });
}

// The number of active end links of the node.
int active_constraint_count(const ZRV2_g_node* node) {
  return node->end_links != nullptr ? node->end_links->active_count : 0;
}

// The centre locus of one PATTERN relation between two lines, as a line through the pattern's
// reference point.
void centre_locus(ZRV2_geometry* pattern, ZRV2_d_node* spoke, ZRV2_line& axis) {
  // Both ends must be present; mark_resolved checks that before it passes a relation here. A
  // relation without dimension data uses the alignment word 0.
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_dimension_data* const data = spoke->dimension_data();
  const int word = data != nullptr ? data->alignment_attribute(2) : 0;
  axis.set_symmetry_axis_of(word, a->geometry_object(), b->geometry_object());
  (void)pattern;
}

}  // namespace

// ======================= pattern node =======================

ZRV2_pattern_node::ZRV2_pattern_node(ZRV2_geometry* geometry_, ZRV2_g_node* reference, ZRV2_node_list* list)
    : ZRV2_pin_hub(geometry_, list, reference != nullptr ? reference->global_data : nullptr,
                   reference != nullptr   ? reference->context
                   : geometry_ != nullptr ? geometry_->context
                                          : nullptr),
      reference_(reference) {}

ZRV2_pattern_node::~ZRV2_pattern_node() = default;

void ZRV2_pattern_node::erase() {
  // Also a kit-made pattern leaves the reference's attached nodes when it was attached there (as
  // ZRV_add_pattern does with a null application pointer): the reference must not keep a pointer
  // to an erased node.
  if (reference_ != nullptr && reference_->dependency_record() != nullptr) reference_->remove_attached_node(this);
  ZRV2_g_node::erase();
}

// The pointer is dropped together with the node it names; the other methods treat null as having
// no reference.
void ZRV2_pattern_node::detach_node(ZRV2_g_node* node) {
  ZRV2_g_node::detach_node(node);
  if (node != nullptr && node == reference_) reference_ = nullptr;
}

// The result is the full number found, which can exceed the capacity, while the arrays get no more
// than fits. With capacity 4 and the reference reported, the base class gets 3 places starting at
// index 1.
int ZRV2_pattern_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                          ZRV2_g_node** nodes, int* handles) {
  int count = 0;
  zrv2_report_related_node(reference_, flag, stack, capacity, nodes, handles, &count);
  // The attached-node dependencies follow the reference in the caller's arrays.
  const int used = count < capacity ? count : capacity;
  return count + ZRV2_g_node::count_dependencies(flag, stack, capacity - used,
                                                 nodes != nullptr ? nodes + used : nullptr,
                                                 handles != nullptr ? handles + used : nullptr);
}

void ZRV2_pattern_node::mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_g_node::mark_connected_nodes(flag, stack);
  if (reference_ != nullptr && !flag.is_marked(reference_)) stack.push(reference_);
}

int ZRV2_pattern_node::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int) {
  // find_resolution_method answers 4 when the node can be solved and 0 when it cannot; anything
  // but 4 becomes -1 here, and the stored method is left alone.
  if (find_resolution_method(node_out, nullptr, look_ahead) != 4) return -1;
  // Centre loci: a circular pattern held by exactly two relations whose four instances are lines
  // needs loci that cross.
  if (is_circular() && active_constraint_count(this) == 2) {
    ZRV2_d_node* spokes[2] = {nullptr, nullptr};
    int n = 0;
    bool all_lines = true;
    // A relation with a missing end clears all_lines, so centre_locus is not reached with a null
    // instance.
    zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->get_star_first_end() == nullptr || d->get_star_second_end() == nullptr) {
        all_lines = false;
        return;
      }
      if (d->get_star_first_end()->kind() != kGKindLine || d->get_star_second_end()->kind() != kGKindLine)
        all_lines = false;
      if (n < 2) spokes[n++] = d;
    });
    ZRV2_geometry* const g = geometry_object();
    if (all_lines && n == 2 && g != nullptr) {
      ZRV2_vector_2d z;
      g->reference_point(z, 1);
      // The direction (1, 0) is a mere starting value for both lines; centre_locus sets the real
      // axes.
      ZRV2_line first(z, ZRV2_vector_2d(1.0, 0.0), g->solve_state, g->context);
      ZRV2_line second(z, ZRV2_vector_2d(1.0, 0.0), g->solve_state, g->context);
      centre_locus(g, spokes[0], first);
      centre_locus(g, spokes[1], second);
      // Each locus holds the centre on one line. Parallel loci do not meet in a single point, so
      // the centre would stay undetermined and the node is refused.
      if (first.is_parallel_to(&second, angular_resolution(this))) return -1;
    }
  }
  resolution_method = 4;
  return 0;
}

// Returns 0 when a step fails and 1 otherwise, also when the node is not ready to be evaluated.
int ZRV2_pattern_node::evaluate_constraints(evaluate_record& record) {
  notify_constraints();
  const bool free_kind = zrv2_is_internal_kind(kind()) || is_fixed_or_frozen() == 0;
  // A placed node is RESOLVED in the first compute pass and WELL_DEF or UNDER_DEF in the second; the
  // value dimension is applied again in each pass, as the passes start from reset transforms.
  if (!zrv2_is_resolved_status(status) || !free_kind || solution_choice == -1) return 1;
  if (apply_r_node_value() == 0) return 0;
  if (count_solution_choices() == 0) return 0;
  mark_under_defined();
  ZRV2_geometry* const g = geometry_object();
  // A transform within the angular and linear resolutions of identity does not count as a change,
  // so tiny movements do not mark the node as modified.
  if (record.argument != 0 && g != nullptr) {
    ZRV2_transform_2d t;
    g->current_transform(t);
    if (!t.is_identity_incl_sizes(angular_resolution(this), zrv2_linear_resolution(context))) mark_modified();
  }
  return 1;
}

// The answer 2 means there is nothing to apply: no single active value dimension, or one that is
// not resolved. 0 means an unusable value or no geometry, and evaluate_constraints fails on it.
// Once a value is set, the dimension's own variable state is passed on, so a 0 from there fails
// too.
int ZRV2_pattern_node::apply_r_node_value() {
  if (r_links == nullptr || r_links->active_count != 1 || r_links->head == nullptr) return 2;
  ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(r_links->head)->node();
  ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
  if (r == nullptr || r->status != RESOLVED) return 2;
  int value_kind = -1;
  double value = 0.0;
  r->value_and_kind(&value_kind, &value);
  if (value_kind < 0 || !std::isfinite(value)) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  g->set_pattern_value(value, 0);
  return r->variable_state();
}

// Drops what the last evaluation derived. A collapse state left over would make
// value_is_determined report a fixed value for a pattern that is free again.
void ZRV2_pattern_node::reset_for_evaluation(int argument) {
  ZRV2_g_node::reset_for_evaluation(argument);
  collapsed = 0;
  if (ZRV2_geometry* const g = geometry_object()) {
    g->set_pattern_value_data(0.0);
    g->set_pattern_flag(0);
  }
}

void ZRV2_pattern_node::refresh_derived_values() { compute_pattern_value(); }

int ZRV2_pattern_node::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 1;
  // Read before the geometry is moved, so that a value fixed by a collapse or a count can be put
  // back afterwards.
  const double kept = g->pattern_value(1);
  g->jiggle(zrv2_cycle_counter_fraction(counter), factor);
  zrv2_cycle_counter_next(counter);
  if (value_is_determined() != 0) set_pattern_value(kept);
  return 1;
}

void ZRV2_pattern_node::replace_pattern_member(ZRV2_g_node* old_node, ZRV2_g_node* new_node) {
  if (old_node != nullptr && old_node == reference_) reference_ = new_node;
}

// With a count the multipliers are compared modulo it: for 6 instances 7 matches 1 and -1 matches
// 5. Without one they must be equal as they stand.
int ZRV2_pattern_node::same_instance(std::int32_t a, std::int32_t b) {
  const std::int64_t n = instance_count();
  if (n <= 0) return a == b ? 1 : 0;
  return wrap(a, n) == wrap(b, n) ? 1 : 0;
}

std::int32_t ZRV2_pattern_node::instance_difference(std::int32_t a, std::int32_t b) {
  const std::int64_t n = instance_count();
  // Widened first, as the difference of two 32-bit values can overflow. For 6 instances, a = 1 and
  // b = 5 give -4 and then 2.
  const std::int64_t d = static_cast<std::int64_t>(a) - b;
  if (n <= 0) return static_cast<std::int32_t>(d);
  return static_cast<std::int32_t>(wrap(d, n));
}

// Counts the total of value links, where apply_r_node_value looks at the active ones, so a value
// dimension that is not active is reported here as well.
int ZRV2_pattern_node::has_value_dimension(int* out) {
  const int n = r_links != nullptr ? r_links->total_count : 0;
  if (out != nullptr) *out = n;
  return n >= 1 ? 1 : 0;
}

int ZRV2_pattern_node::value_is_determined() { return collapsed; }

// Nothing is derived in the base class, though collapse and refresh_derived_values make the call
// without asking for the pattern kind.
void ZRV2_pattern_node::compute_pattern_value() {}

double ZRV2_pattern_node::pattern_value() const {
  ZRV2_geometry* const g = geometry_object();
  return g != nullptr ? g->pattern_value(1) : 0.0;
}

void ZRV2_pattern_node::set_pattern_value(double value) {
  if (ZRV2_geometry* const g = geometry_object()) g->set_pattern_value(value, 0);
}

// Moves this pattern's relations and value dimensions to `other`, where one step here counts as k
// steps there: a relation of 3 steps with k = -2 becomes one of -6. An answer of 0 means the merge
// was refused before anything was changed.
int ZRV2_pattern_node::merge_into(ZRV2_pattern_node* other, int k) {
  if (other == nullptr || other == this) return 0;
  // 1. Sense check.
  ZRV2_geometry* const mine = reference_ != nullptr ? reference_->geometry_object() : nullptr;
  ZRV2_g_node* const other_reference = other->reference_node();
  ZRV2_geometry* const theirs = other_reference != nullptr ? other_reference->geometry_object() : nullptr;
  if (mine != nullptr && mine->kind() == kGKindLine) {
    ZRV2_vector_2d d1, d2;
    mine->line_direction(d1, 1);
    if (theirs != nullptr) theirs->line_direction(d2, 1);
    const double dot = ZRV2_vector_2d::dot(d1, d2);
    // With a line as reference the sign of k must fit the two directions: k > 0 needs a dot
    // product of 0 or more, otherwise it must be negative. With other references k must be
    // positive.
    if (!((k > 0 && dot >= 0.0) || (k <= 0 && dot < 0.0))) return 0;
  } else if (k <= 0) {
    return 0;
  }
  ZRV2_node_list* const list = kit_list_of(this);
  // 2. Every relation moves to the other pattern.
  ZRV2_stack<ZRV2_h_node> links;
  // Collected beforehand, because the loop adds and releases relations and so changes the links it
  // would be walking.
  collect_constraints_of_kind(PATTERN, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(links.at(i));
    if (spoke == nullptr) continue;
    ZRV2_g_node* const a = spoke->get_star_first_end();
    ZRV2_g_node* const b = spoke->get_star_second_end();
    if (a == nullptr || b == nullptr) continue;
    const int m = static_cast<int>(spoke->pattern_value_between(a, b));
    // The new relation is in place before the old one is released, so the two instances are not
    // left unrelated in between.
    zrv2_add_patterned_d_node(a, b, other, k * m, list, nullptr);
    spoke->release_with_status(PRUNED);
  }
  // 3. Value dimensions follow.
  while (r_links != nullptr && r_links->head != nullptr)
    static_cast<ZRV2_ap_node*>(r_links->head)->move_to_r_list(other);
  // 4. The two nodes become one.
  add_constraint(IDENTICAL, other, nullptr, nullptr, nullptr);
  // 5. The other pattern follows this one's reference.
  if (reference_ != nullptr) {
    if (!is_circular()) {
      // Tied only if the direction classes do not already say so, which avoids a redundant
      // constraint; the circular case does the same with the location classes.
      if (other->same_direction_class(reference_) == 0)
        other->new_constraint(reference_, PARALLEL, list, nullptr, 0, nullptr);
    } else {
      if (other->same_location_class(reference_) == 0)
        other->new_constraint(reference_, CONCENTRIC, list, nullptr, 0, nullptr);
    }
  }
  // The relations behind the count now belong to `other`, so count and flag are cleared together
  // here.
  if (auto* const c = dynamic_cast<ZRV2_circular_pattern_node*>(this)) {
    c->count = 0;
    if (ZRV2_geometry* const g = geometry_object()) g->set_pattern_flag(0);
  }
  return 1;
}

void ZRV2_pattern_node::record_spoke_outputs() {
  for_active_spokes(this, [](ZRV2_d_node* d) { d->record_output_kind(); });
}

void ZRV2_pattern_node::collapse(ZRV2_node_list* list) {
  // 1. The instances of every open relation become one geometry (unless they are already one),
  // all of them before any relation goes.
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
    if (spoke == nullptr || spoke->kind != PATTERN) return;
    ZRV2_g_node* const a = spoke->get_star_first_end();
    ZRV2_g_node* const b = spoke->get_star_second_end();
    if (a != nullptr && b != nullptr && !zrv2_walk::same_identity_class(a, b))
      a->add_constraint(IDENTICAL, b, list, nullptr, nullptr);
  });
  // 2. Then the relations go, over the links that were open when the release began: a released
  // star's link may move, so each link's successor is read before the link is acted on.
  ZRV2_node* link = end_links != nullptr ? end_links->head : nullptr;
  // Read once before the loop, since releasing relations can lower the active count while it runs.
  const int open = end_links != nullptr ? end_links->active_count : 0;
  for (int i = 0; link != nullptr && i < open; ++i) {
    ZRV2_node* const next = link->next;
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(static_cast<ZRV2_h_node*>(link));
    if (spoke != nullptr && spoke->kind == PATTERN) spoke->release_with_status(PRUNED);
    link = next;
  }
  // 3. (The value is then read again from the pattern geometry, as after any change of its relations.)
  collapsed = 1;
  compute_pattern_value();
}

namespace {
// Passes both ends of each active relation to f, so an instance shared by two relations comes up
// twice; the mark tests in the callers keep its identity group from being handled again. A null
// filter accepts every instance.
template <class F>
void for_member_instances(ZRV2_g_node* node, ZRV2_pattern_member_filter* filter, F&& f) {
  for_active_spokes(node, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const ends[2] = {d->get_star_first_end(), d->get_star_second_end()};
    for (ZRV2_g_node* g : ends)
      if (g != nullptr && (filter == nullptr || filter->accepts(g) != 0)) f(g);
  });
}
}  // namespace

void ZRV2_pattern_node::unmark_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark) {
  for_member_instances(this, filter, [&](ZRV2_g_node* g) {
    if (mark.is_marked(g)) g->unmark_identity_group(mark, nullptr);
  });
}

void ZRV2_pattern_node::mark_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark) {
  for_member_instances(this, filter, [&](ZRV2_g_node* g) {
    if (!mark.is_marked(g)) g->mark_identity_group(mark, nullptr, nullptr);
  });
}

void ZRV2_pattern_node::toggle_member_groups(ZRV2_pattern_member_filter* filter, ZRV2_flag& mark, int flag) {
  if (flag == 0) unmark_member_groups(filter, mark);
  else mark_member_groups(filter, mark);
}

// ======================= linear pattern node =======================

ZRV2_linear_pattern_node::ZRV2_linear_pattern_node(ZRV2_geometry* geometry_, ZRV2_g_node* reference,
                                                   ZRV2_node_list* list, ZRV2_g_node* owner)
    : ZRV2_pattern_node(geometry_, reference, list), status_owner(owner) {}

ZRV2_linear_pattern_node::~ZRV2_linear_pattern_node() = default;

// The owner, if there is one, receives the status too, so a state found on this internal partner
// also shows on the owner.
int ZRV2_linear_pattern_node::merge_public_status(int status_code) {
  if (status_owner != nullptr) status_owner->merge_public_status(status_code);
  return ZRV2_pattern_node::merge_public_status(status_code);
}

// Answers 4 if the active constraints fit the node's freedom and 0 if they ask too much. Without a
// value dimension the limits are 1 for direction and 2 for direction and size together.
int ZRV2_linear_pattern_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  int values = 0;
  const int active = active_constraint_count(this);
  if (has_value_dimension(&values) != 0) {
    // A value dimension already settles the size, so one further active constraint is the most
    // that fits, and a relation in state 1 or 3 is refused beside it.
    if (values > 1 || active > 1) return 0;
    if (active == 1) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(static_cast<ZRV2_h_node*>(end_links->head));
      if (is_pattern_spoke(d) && d->star_in_state_1_or_3() != 0) return 0;
    }
    if (node_out != nullptr) *node_out = this;
    return 4;
  }
  if (active > 2) return 0;
  int direction = 0;
  int size = 0;
  ZRV2_g_node* seen_line = nullptr;
  bool refused = false;
  const double w = angular_resolution(this);
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (refused) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    if (d->is_angular() != 0) {
      direction += 1;
    } else if (is_pattern_spoke(d)) {
      // In state 2 or 3 a relation spends one equation on direction and the rest on size. With two
      // equations that is 1 + 1, which fills the limit of 2, so one more unit from another link
      // refuses the node.
      const int turn = d->star_in_state_2_or_3() != 0 ? 1 : 0;
      direction += turn;
      size += d->equation_count() - turn;
      ZRV2_g_node* const line = d->get_star_first_end();
      if (line != nullptr && line->kind() == kGKindLine) {
        // The first line is compared with the reference and later ones with that first line.
        // Shifting a line along its own direction leaves it in place, so a line parallel to the
        // pattern's direction says nothing about the step.
        ZRV2_g_node* const against = seen_line != nullptr ? seen_line : reference_;
        if (against != nullptr) {
          ZRV2_geometry* const lg = line->geometry_object();
          ZRV2_geometry* const ag = against->geometry_object();
          if (line->same_direction_class(against) != 0 ||
              (lg != nullptr && ag != nullptr && lg->is_parallel_to(ag, w))) {
            refused = true;
            return;
          }
        }
        if (seen_line == nullptr) seen_line = line;
      }
    } else if (d->test_flag(ZRV2_d_node::kIdentity)) {
      // An identity settles direction and size at once and so uses up the whole limit by itself.
      direction += 1;
      size += 1;
    }
    if (direction > 1 || direction + size > 2) refused = true;
  });
  if (refused) return 0;
  if (node_out != nullptr) *node_out = this;
  return 4;
}

void ZRV2_linear_pattern_node::reset_for_evaluation(int argument) {
  // The g_node reset counts the node, which takes the direction from the reference and adds the
  // internal PARALLEL tie (count_by_kind below).
  ZRV2_pattern_node::reset_for_evaluation(argument);
}

void ZRV2_linear_pattern_node::count_by_kind() {
  // Direction and tie are set up before the base class counts the node, so the count sees the
  // PARALLEL constraint. If the reference has no geometry, the stored direction stays as it was.
  ZRV2_vector_2d d;
  if (ZRV2_geometry* const g = geometry_object(); g != nullptr && reference_direction_of(reference_, d))
    g->set_pattern_direction_data(d);
  if (reference_ != nullptr) new_constraint(reference_, PARALLEL, kit_list_of(this), nullptr, 0, nullptr);
  ZRV2_g_node::count_by_kind();
}

// ======================= circular pattern node =======================

ZRV2_circular_pattern_node::ZRV2_circular_pattern_node(ZRV2_geometry* geometry_, ZRV2_g_node* reference,
                                                       ZRV2_node_list* list)
    : ZRV2_pattern_node(geometry_, reference, list) {}

ZRV2_circular_pattern_node::~ZRV2_circular_pattern_node() { clear_cycles(); }

// Follows the linear test with other limits: 2 units of position for the centre, and 1 unit of
// value as long as the turn is still open.
int ZRV2_circular_pattern_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  int values = 0;
  has_value_dimension(&values);
  // 1.
  if (values > 1) return 0;
  // A count and a value dimension each fix the turn, so together they would state it twice.
  if (count != 0 && values != 0) return 0;
  // 2.
  if (active_constraint_count(this) > 2) return 0;
  // A relation may settle the value only while neither a count nor a value dimension does.
  const int free_value = count == 0 && values == 0 ? 1 : 0;
  int position = 0;
  int value = 0;
  bool refused = false;
  // 3-4.
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (refused) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    if (d->kind == CONCENTRIC) {
      position += 2;
    } else if (is_pattern_spoke(d)) {
      // The offset root's kind decides, not the kind of the instance itself; without a root the
      // relation adds nothing to either sum.
      ZRV2_g_node* const first = d->get_star_first_end();
      ZRV2_g_node* const root = first != nullptr ? first->get_offset_root() : nullptr;
      const int k = root != nullptr ? root->kind() : kGKindNotGeometry;
      const bool turn = d->star_in_state_2_or_3() != 0;
      const bool place = d->star_in_state_1_or_3() != 0;
      switch (k) {
        case kGKindPoint:
        case kGKindCircle:
        case kGKindFixedRadiusCircle:
          position += 2;
          break;
        case kGKindLine:
          // A line gives one locus for the centre, so two lines can fix it. With the value still
          // open, two lines in state 3 give position 2 and value 2 and are refused; one in state 3
          // and one in state 1 give 2 and 1 and are accepted.
          value += turn ? 1 : 0;
          position += place ? 1 : 0;
          break;
        case kGKindEllipse:
        case kGKindParametric:
        case kGKindSpline:
        case kGKindConic:
          value += turn ? 1 : 0;
          position += place ? 2 : 0;
          break;
        default:
          break;
      }
    } else if (d->test_flag(ZRV2_d_node::kIdentity)) {
      position += 2;
      value += free_value;
    } else {
      // A constraint of a kind not weighed above refuses the node rather than being ignored.
      refused = true;
      return;
    }
    if (position > 2 || value > free_value) refused = true;
  });
  if (refused) return 0;
  if (node_out != nullptr) *node_out = this;
  return 4;
}

void ZRV2_circular_pattern_node::reset_for_evaluation(int argument) {
  // The g_node reset counts the node, which clears the count, takes the centre from the reference
  // and adds the internal CONCENTRIC tie (count_by_kind below).
  ZRV2_pattern_node::reset_for_evaluation(argument);
  ZRV2_geometry* const g = geometry_object();
  if (ZRV2_circular_pattern* const cp = g != nullptr ? g->as_circular_pattern() : nullptr) {
    cp->set_turn_value(0.0);
    cp->set_sense(1);
  }
  spare_word = 0;
  centre_object = nullptr;
}

void ZRV2_circular_pattern_node::count_by_kind() {
  // Back to 0 on every count of the node, so combine_count takes the next count as it is instead
  // of dividing it with an old one.
  count = 0;
  ZRV2_geometry* const g = geometry_object();
  ZRV2_vector_2d c;
  if (g != nullptr && reference_point_of(reference_, c)) g->set_pattern_centre_data(c);
  if (reference_ != nullptr) new_constraint(reference_, CONCENTRIC, kit_list_of(this), nullptr, 0, nullptr);
  ZRV2_g_node::count_by_kind();
}

// A nonzero count fixes the value as a collapse does, so jiggle then puts the value back after
// moving the geometry.
int ZRV2_circular_pattern_node::value_is_determined() { return collapsed != 0 || count != 0 ? 1 : 0; }

// ======================= creation =======================

ZRV2_pattern_node* zrv2_new_pattern_node(void* application_pointer, ZRV2_g_node* reference, ZRV2_node_list* list) {
  // The kind of the reference decides: a point or circle gives a circular pattern about its
  // reference point, a line or one of the listed curves a linear pattern along its reference
  // direction.
  ZRV2_geometry* const rg = reference != nullptr ? reference->geometry_object() : nullptr;
  if (rg == nullptr) return nullptr;
  ZRV2_solve_state* const state = reference->solve_state();
  ZRV2_manager_globals* const context = reference->context;
  switch (rg->kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle: {
      ZRV2_vector_2d centre;
      rg->reference_point(centre, 1);
      auto* const g = new ZRV2_circular_pattern(application_pointer, centre, state, context);
      return new ZRV2_circular_pattern_node(g, reference, list);
    }
    case kGKindLine:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic: {
      ZRV2_vector_2d direction;
      rg->reference_direction(direction, 1);
      auto* const g = new ZRV2_linear_pattern(application_pointer, direction, state, context);
      return new ZRV2_linear_pattern_node(g, reference, list);
    }
    default:
      // Kinds not listed, such as an ellipse, yield no pattern node, so callers must be ready for
      // null.
      return nullptr;
  }
}
