/*
 * Replaces a PATTERNED constraint by a star and three spokes during an evaluation, and sends
 * status, dimension data and multiplier back to the constraint. Preparation builds the star, the
 * spokes and any equal-size constraints, then retires the constraint as REDUNDANT. Spokes reach
 * the constraint through the star, so they answer null or zero once that link is cut. Constraint
 * and star point at each other without ownership, and whichever is erased first clears the other's
 * pointer. Re-attaching the ends must come before the next preparation, which builds nothing while
 * a star is set.
 */
#include "debug/foa_factory.h"
#include "nodes/constraints/pattern_star.h"

#include "evaluate/dimension_system.h"
#include "evaluate/repartition.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/dependency_record.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/node_status.h"
#include "nodes/r_node.h"
#include "nodes/rigid_membership.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_kinds::is_circle_kind;

// The public status a star's internal status stands for (PRUNED, REDUNDANT, UNKNOWN: D_UNKNOWN).
int star_public_status(const ZRV2_g_node* star) {
  // A constraint whose star is not built yet adds D_UNKNOWN to its combined status.
  if (star == nullptr) return D_UNKNOWN;
  const int s = star->status;
  return s == PRUNED || s == REDUNDANT || s == UNKNOWN ? D_UNKNOWN : zrv2_derive_d_status(s);
}

// The answer 0.0 also stands for missing dimension data or a null node, so a caller cannot tell
// these from a computed 0.
double multiplier_between(ZRV2_d_node* constraint, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_dimension_data* const data = constraint != nullptr ? constraint->dimension_data() : nullptr;
  if (data == nullptr || a == nullptr || b == nullptr) return 0.0;
  return static_cast<double>(
      data->pattern_multiplier_between(a->geometry_object(), b->geometry_object(), constraint->kit_context()));
}

}  // namespace

// ---- PATTERNED constraint ----

ZRV2_patterned_d_node::ZRV2_patterned_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                             ZRV2_g_node* pattern, ZRV2_node_list* list, void* application_pointer,
                                             int flag)
    : ZRV2_d_node(holder, first, second, list, PATTERNED, application_pointer, flag), pattern_node_(pattern) {}

ZRV2_patterned_d_node::~ZRV2_patterned_d_node() = default;

// Both the star and the pattern node hold pointers to this constraint, so they are cut before the
// base erase. The star's pointer is cleared only if it still names this constraint.
void ZRV2_patterned_d_node::erase() {
  if (star != nullptr && star->source_constraint_ == this) star->source_constraint_ = nullptr;
  star = nullptr;
  if (pattern_node_ != nullptr) pattern_node_->remove_dependent_constraint(this);
  ZRV2_d_node::erase();
}

int ZRV2_patterned_d_node::combined_public_status(int) {
  int result = zrv2_combine_public_status(public_status, derive_public_status());
  result = zrv2_combine_public_status(result, star_public_status(star));
  // Equalities exist only for circle and ellipse instances after preparation, so null entries are
  // passed over.
  for (ZRV2_d_node* e : {first_equality, second_equality})
    if (e != nullptr) result = zrv2_combine_public_status(result, e->derive_public_status());
  return result;
}

int ZRV2_patterned_d_node::merge_public_status(int value) {
  const int answer = ZRV2_d_node::merge_public_status(value);
  // The linked constraint merges the value as given, not the merged answer of this one.
  if (linked_constraint != nullptr) linked_constraint->merge_public_status(value);
  return answer;
}

void ZRV2_patterned_d_node::reattach_ends() {
  // The old star stays in its list until the kit-made nodes go; it must not point back here.
  if (star != nullptr && star->source_constraint_ == this) star->source_constraint_ = nullptr;
  // A null star is what allows the next preparation to build again. The equalities are only
  // forgotten here, not erased.
  star = nullptr;
  first_equality = nullptr;
  second_equality = nullptr;
  ZRV2_d_node::reattach_ends();
}

void ZRV2_patterned_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  ZRV2_d_node::collect_partition_nodes(collector);
  // The pattern node is not one of the two ends, so the base collection does not cover it.
  if (collector != nullptr && pattern_node_ != nullptr) collector->add_geometry(pattern_node_);
}

void ZRV2_patterned_d_node::prepare_for_resolution() {
  // 1. The kind counted; one star per evaluation.
  compute_equation_count();
  if (ZRV2_g_node* const g = first_end_node(); g != nullptr && g->global_data != nullptr)
    g->global_data->count_constraint(kind);
  // The star doubles as the mark that the expansion was done. The counting above runs before this
  // test.
  if (star != nullptr) return;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  ZRV2_idimension_system* const system = a != nullptr ? a->dimension_system() : nullptr;
  ZRV2_node_list* const internal = system != nullptr ? system->kit_made_list : nullptr;
  // Everything needed is checked before the first allocation, so a refusal leaves no half-built
  // star and the constraint keeps its ends and status.
  if (a == nullptr || b == nullptr || pattern_node_ == nullptr || internal == nullptr) return;
  // 2. The star.
  star = new ZRV2_pattern_star(this, &system->unknown_list, system, a->context);
  // The star goes to the system's unknown list to be resolved like other geometry, while spokes
  // and equalities go to the kit-made list.
  star->reset_for_evaluation(0);
  // 3. The spokes: first instance, second instance, pattern node.
  auto* first = new ZRV2_pattern_d_node(PATTERN, a, star, internal);
  auto* second = new ZRV2_pattern_d_node(PATTERN, b, star, internal);
  auto* third = new ZRV2_pattern_d_node(PATTERN, pattern_node_, star, internal);
  // The order matters: has_variable_link and pattern_replace_by_parallel expect the pattern node
  // at the third place and the instances at the first two.
  star->set_spokes(first, second, third);
  first->reset_for_evaluation(0);
  second->reset_for_evaluation(0);
  third->reset_for_evaluation(0);
  // 4. Set aside.
  deactivate_ends();
  set_status(REDUNDANT, 0);
  // 5. Equal sizes, whatever the current radii.
  const int k = a->kind();
  // The first instance's kind decides. Two circles get one EQUAL_RADIUS, two ellipses get a major
  // and a minor equality, and two lines get none.
  if (is_circle_kind(k)) {
    first_equality = a->new_constraint(b, EQUAL_RADIUS, internal, nullptr, 0, nullptr);
  } else if (k == kGKindEllipse) {
    first_equality = a->new_constraint(b, EQUAL_MAJOR_RADIUS, internal, nullptr, 0, nullptr);
    second_equality = a->new_constraint(b, EQUAL_MINOR_RADIUS, internal, nullptr, 0, nullptr);
  }
}

bool ZRV2_patterned_d_node::is_between_rigid() {
  // Held only when nothing it relates can move: both instances, the pattern and the pattern's
  // reference. A set holding the instances does not hold the pattern's step.
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  // Each end falls back to the stored end pointer when the end node lookup gives null.
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  ZRV2_g_node* const pattern = pattern_node_ != nullptr ? pattern_node_->as_pattern_node() : nullptr;
  ZRV2_g_node* const reference = pattern != nullptr ? static_cast<ZRV2_pin_hub*>(pattern)->reference_node() : nullptr;
  // A missing pattern or reference node answers false, since nothing then shows that the step is
  // held.
  return reference != nullptr && zrv2_patterned_held_rigid(a, b, pattern, reference);
}

ZRV2_g_node* ZRV2_patterned_d_node::star_forward_2() { return star; }

double ZRV2_patterned_d_node::pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  return multiplier_between(this, a, b);
}

// The multiplier itself is the answer, cut to an integer: 2.0 gives 2, and 0 means no multiplier
// was found or it was zero.
int ZRV2_patterned_d_node::is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) {
  return static_cast<int>(pattern_value_between(a, b));
}

// ---- pattern star ----

ZRV2_pattern_star::ZRV2_pattern_star(ZRV2_patterned_d_node* source, ZRV2_node_list* list, ZRV2_idimension_system* system,
                                     ZRV2_manager_globals* context)
    : ZRV2_star_node(list, system, context, 3), source_constraint_(source) {}

ZRV2_pattern_star::~ZRV2_pattern_star() = default;

void ZRV2_pattern_star::erase() {
  // The constraint may already have dropped this star or built a newer one, so its pointer is
  // cleared only when it names this star.
  if (source_constraint_ != nullptr && source_constraint_->star == this) source_constraint_->star = nullptr;
  source_constraint_ = nullptr;
  ZRV2_star_node::erase();
}

int ZRV2_pattern_star::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  return zrv2_resolve_without_placement(this, resolved, unknown);
}

ZRV2_idimension_system* ZRV2_pattern_star::mark_resolved_direct(ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = dimension_system();
  set_status(RESOLVED, 0);
  // With a null list the star stays where it is, and without a system it gets no order number.
  if (list != nullptr) move_to_list(list, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  return system;
}

// ---- pattern spokes ----

ZRV2_pattern_d_node::ZRV2_pattern_d_node(int kind_, ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_star_d_node(kind_, outer, star_node, list) {}

ZRV2_pattern_d_node::~ZRV2_pattern_d_node() = default;

// Goes from spoke to star to constraint, and answers null when either step is missing.
ZRV2_d_node* ZRV2_pattern_d_node::patterned() const {
  ZRV2_star_node* const s = star();
  return s != nullptr ? s->source_constraint() : nullptr;
}

int ZRV2_pattern_d_node::merge_public_status(int value) {
  const int answer = ZRV2_star_d_node::merge_public_status(value);
  // The status travels on from here: the PATTERNED constraint merges it and then hands it to its
  // linked constraint.
  if (ZRV2_d_node* const source = patterned()) source->merge_public_status(value);
  return answer;
}

int ZRV2_pattern_d_node::has_variable_link() {
  // The pattern's step is carried by a variable when one of the pattern node's value dimensions is
  // a directed one whose directed dimension node is driven by a variable.
  ZRV2_star_node* const s = star();
  // The pattern node is taken from the star's third end, so each of the three spokes gives the
  // same answer.
  ZRV2_g_node* const third = s != nullptr ? s->third_end() : nullptr;
  ZRV2_g_node* const pattern = third != nullptr ? third->as_pattern_node() : nullptr;
  if (pattern == nullptr || pattern->r_links == nullptr) return 0;
  int carried = 0;
  for_all_links(pattern->r_links, [&carried](ZRV2_ap_node* link) {
    // The walk has no early exit, so once a variable is found the remaining links are turned into
    // null and fall through.
    ZRV2_v_node* const value = carried == 0 ? link->node() : nullptr;
    ZRV2_r_node* const r = value != nullptr ? value->to_r_node() : nullptr;
    ZRV2_v_node* const directed = r != nullptr ? r->directed_owner() : nullptr;
    if (directed != nullptr && directed->variable_link != nullptr) carried = 1;
  });
  return carried;
}

int ZRV2_pattern_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_star_record(this, data, 3);
}

int ZRV2_pattern_d_node::target_value(int* out_kind, double* out_value) {
  // Either output may be null when the caller wants only one of them.
  if (out_kind != nullptr) *out_kind = PATTERN;
  if (out_value != nullptr) *out_value = 0.0;
  return 1;
}

// A spoke asks the constraint's data rather than its own, and gives 0.0 after the constraint is
// gone.
double ZRV2_pattern_d_node::pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  return multiplier_between(patterned(), a, b);
}

int ZRV2_pattern_d_node::is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) {
  return static_cast<int>(pattern_value_between(a, b));
}

ZRV2_dimension_data* ZRV2_pattern_d_node::get_dimension_data_4() {
  ZRV2_d_node* const source = patterned();
  return source != nullptr ? source->dimension_data() : nullptr;
}

// Steps of a linear pattern shift an instance without turning it, so two instances with directions
// must be parallel. The other two spokes refuse, which keeps the PARALLEL from being made once per
// spoke.
int ZRV2_pattern_d_node::pattern_replace_by_parallel(ZRV2_node_list* list, int force, ZRV2_d_node** out) {
  if (out != nullptr) *out = nullptr;
  ZRV2_star_node* const s = star();
  if (s == nullptr || s->third_spoke != this) return 0;
  ZRV2_g_node* const pattern = outer_geometry();
  if (pattern == nullptr || pattern->kind() != kGKindLinearPattern) return 0;
  ZRV2_g_node* const a = s->first_end();
  ZRV2_g_node* const b = s->second_end();
  if (a == nullptr || b == nullptr || a->has_direction(1) == 0 || b->has_direction(1) == 0) return 0;
  // Instances already in one direction class need no PARALLEL: force 0 then answers 0 with a null
  // output, while a non-zero force makes the constraint anyway.
  if (force == 0 && a->same_direction_class(b) != 0) return 0;
  ZRV2_d_node* const parallel = a->new_constraint(b, PARALLEL, list, nullptr, 0, nullptr);
  if (parallel == nullptr) return 0;
  parallel->compute_alignment();
  if (out != nullptr) *out = parallel;
  return 1;
}

// ---- transform images ----

ZRV2_d_node* zrv2_add_transform_image_constraint(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* owner,
                                                 int step) {
  if (first == nullptr || second == nullptr || owner == nullptr) return nullptr;
  ZRV2_idimension_system* const system = second->dimension_system();
  ZRV2_node_list* const internal = system != nullptr ? &system->internal_d_list : nullptr;
  if (internal == nullptr) return nullptr;
  // The pattern test comes first, so an owner that answers both conversions gets a PATTERNED
  // constraint.
  if (owner->as_pattern_node() != nullptr) {
    ZRV2_d_node* made = nullptr;
    zrv2_add_patterned_d_node(first, second, owner, step, internal, &made);
    return made;
  }
  ZRV2_g_node* const hub = owner->as_relative_transform_node();
  if (hub == nullptr) return nullptr;
  auto* holder = new ZRV2_dimension(EQUAL_RELATIVE_TRANSFORM_END, 0.0);
  // The constraint owns the holder from its construction on.
  auto* d = step == 1 ? new ZRV2_equal_relative_transform(holder, first, second, hub, internal, nullptr)
                      : new ZRV2_equal_relative_transform(holder, second, first, hub, internal, nullptr);
  d->refresh_dimension_data();
  d->reset_for_evaluation(0);
  return d;
}
