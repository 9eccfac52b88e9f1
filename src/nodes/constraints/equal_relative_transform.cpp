/*
 * Turns a constraint that relates two geometries through a transform node into a star node with
 * three spokes, which stand in for it during resolution. Preparation builds the star, ties it to
 * both ends and the transform, then deactivates the original ends; circles and ellipses also get
 * equal-radius constraints. Constraint and star point at each other, and whichever is erased first
 * clears the other's pointer. Re-attaching the ends forgets the star, which is what lets the next
 * preparation build a new one.
 */
#include "debug/foa_factory.h"
#include "nodes/constraints/equal_relative_transform.h"

#include "evaluate/dimension_system.h"
#include "evaluate/repartition.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "nodes/node_status.h"
#include "zrv/zrv_enums.h"

// ---- constraint ----

ZRV2_equal_relative_transform::ZRV2_equal_relative_transform(ZRV2_dimension* dimension, ZRV2_g_node* first,
                                                             ZRV2_g_node* second, ZRV2_g_node* transform,
                                                             ZRV2_node_list* list, void* application_pointer)
    : ZRV2_d_node(dimension, first, second, list, EQUAL_RELATIVE_TRANSFORM, application_pointer, 0),
      transform_node(transform) {}

ZRV2_equal_relative_transform::~ZRV2_equal_relative_transform() = default;

void ZRV2_equal_relative_transform::erase() {
  // The star outlives this call, so its back pointer is cleared first; otherwise its own erase
  // would later write through a dead constraint.
  if (star != nullptr) star->source_constraint_ = nullptr;
  if (transform_node != nullptr) transform_node->remove_dependent_constraint(this);
  star = nullptr;
  ZRV2_d_node::erase();
}

int ZRV2_equal_relative_transform::combined_public_status(int value) {
  const int b = ZRV2_d_node::combined_public_status(value);
  if (star == nullptr) return b;
  const int s = star->status;
  // PRUNED, REDUNDANT and UNKNOWN are mapped by hand to D_UNKNOWN before the combination; other
  // star statuses go through the usual derivation. Without a star the d_node answer stands alone.
  const int code = s == PRUNED || s == REDUNDANT || s == UNKNOWN ? D_UNKNOWN : zrv2_derive_d_status(s);
  return zrv2_combine_public_status(b, code);
}

void ZRV2_equal_relative_transform::reattach_ends() {
  // The pointers are dropped without erasing what they name, since the system's lists hold those
  // nodes. A null star is also the signal that prepare_for_resolution has to build again.
  star = nullptr;
  first_size_constraint = nullptr;
  second_size_constraint = nullptr;
  ZRV2_d_node::reattach_ends();
}

void ZRV2_equal_relative_transform::collect_partition_nodes(ZRV2_partition_collector* collector) {
  ZRV2_d_node::collect_partition_nodes(collector);
  if (collector != nullptr && transform_node != nullptr) collector->add_geometry(transform_node);
}

ZRV2_g_node* ZRV2_equal_relative_transform::star_forward_3() { return star; }

void ZRV2_equal_relative_transform::prepare_for_resolution() {
  // 1. The own count and the kind counted (the orientation sense of the constraint has nothing to
  // orient: the kind carries no alignment).
  compute_equation_count();
  ZRV2_g_node* const e1 = first_end_node();
  ZRV2_g_node* const e2 = second_end_node();
  // This count runs on each call, even when the star already exists, because it stands before the
  // once-only check.
  if (e1 != nullptr && e1->global_data != nullptr) e1->global_data->count_constraint(kind);
  // 2. Once per evaluation.
  if (star != nullptr) return;
  // 3.
  ZRV2_idimension_system* const system = e1 != nullptr ? e1->dimension_system() : nullptr;
  // Everything the build needs is checked before the first node is made. If something is missing,
  // star stays null, the constraint keeps its ends and status, and a later call can try again.
  ZRV2_node_list* const internal = system != nullptr ? system->kit_made_list : nullptr;
  if (e1 == nullptr || e2 == nullptr || transform_node == nullptr || internal == nullptr) return;
  // 4.
  star = new ZRV2_equal_relative_transform_star(this, &system->unknown_list);
  star->reset_for_evaluation(0);
  // 5.
  auto* first = new ZRV2_ert_d_node(EQUAL_RELATIVE_TRANSFORM_END, e1, star, internal);
  auto* second = new ZRV2_ert_d_node(EQUAL_RELATIVE_TRANSFORM_END, e2, star, internal);
  auto* third = new ZRV2_ert_d_node(EQUAL_RELATIVE_TRANSFORM_CEN, transform_node, star, internal);
  // The order matters: is_same_transform_pair compares against the star's first and second end, so
  // the two END spokes go first and the transform spoke last.
  star->set_spokes(first, second, third);
  first->reset_for_evaluation(0);
  second->reset_for_evaluation(0);
  third->reset_for_evaluation(0);
  // 6.
  deactivate_ends();
  // From here the spokes carry the relation. Leaving the original ends active as well would make
  // the same relation count twice.
  set_status(REDUNDANT, 0);
  // 7. A rigid transform keeps sizes.
  switch (e1->kind()) {
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      // The size constraint joins the two ends directly, not through the star, and goes into the
      // same internal list as the spokes.
      first_size_constraint = e1->new_constraint(e2, EQUAL_RADIUS, internal, nullptr, 0, nullptr);
      break;
    case kGKindEllipse:
      first_size_constraint = e1->new_constraint(e2, EQUAL_MAJOR_RADIUS, internal, nullptr, 0, nullptr);
      // An ellipse has two independent sizes, so it needs a second constraint; for circles
      // second_size_constraint stays null.
      second_size_constraint = e1->new_constraint(e2, EQUAL_MINOR_RADIUS, internal, nullptr, 0, nullptr);
      break;
    default:
      break;
  }
}

// ---- star ----

namespace {

// Used while the star's base class is being constructed, before any member exists, so it works
// from the constraint alone and passes null on when the constraint or its first end is missing.
ZRV2_idimension_system* system_of_constraint(ZRV2_d_node* d) {
  ZRV2_g_node* const g = d != nullptr ? d->first_end_node() : nullptr;
  return g != nullptr ? g->dimension_system() : nullptr;
}

ZRV2_manager_globals* context_of_constraint(ZRV2_d_node* d) { return d != nullptr ? d->kit_context() : nullptr; }

}  // namespace

ZRV2_equal_relative_transform_star::ZRV2_equal_relative_transform_star(ZRV2_equal_relative_transform* constraint,
                                                                       ZRV2_node_list* list)
    : ZRV2_star_node(list, system_of_constraint(constraint), context_of_constraint(constraint), 3),
      source_constraint_(constraint) {}

ZRV2_equal_relative_transform_star::~ZRV2_equal_relative_transform_star() = default;

void ZRV2_equal_relative_transform_star::erase() {
  if (source_constraint_ != nullptr) source_constraint_->star = nullptr;
  source_constraint_ = nullptr;
  ZRV2_star_node::erase();
}

// ---- spokes ----

ZRV2_ert_d_node::ZRV2_ert_d_node(int kind_, ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_star_d_node(kind_, outer, star_node, list) {}

ZRV2_ert_d_node::~ZRV2_ert_d_node() = default;

int ZRV2_ert_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_star_record(this, data, 2);
}

int ZRV2_ert_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  if (out_value != nullptr) *out_value = 0.0;
  return 1;
}

int ZRV2_ert_d_node::is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_star_node* const s = star();
  if (s == nullptr || a == nullptr || b == nullptr) return -1;
  // The order of the pair counts: for a star with ends A and B, (A, B) gives 1 and (B, A) gives
  // -1, because the transform leads from the first to the second.
  return a == s->first_end() && b == s->second_end() ? 1 : -1;
}

ZRV2_dimension_data* ZRV2_ert_d_node::get_dimension_data_6() {
  // The spoke has no dimension of its own to report; it goes from the star back to the source
  // constraint. Once that constraint is erased, the star's back pointer is null and so is the
  // answer.
  ZRV2_star_node* const s = zrv2_as_star(star_forward_3());
  ZRV2_d_node* const source = s != nullptr ? s->source_constraint() : nullptr;
  return source != nullptr ? source->dimension_data() : nullptr;
}
