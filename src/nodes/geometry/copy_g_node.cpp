// Copy curve nodes: construction over a source, the reference lists, erasure and detaching, the
// anchoring test of a copy group, the grouping of a constrained copy, and the release of constraints
// that a new rigid set holds inside.

#include "nodes/geometry/copy_g_node.h"

#include <memory>
#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_reads.h"
#include "nodes/relation_enquiries.h"
#include "nodes/typed_node_lists.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

using zrv2_node_reads::is_public_kind;

bool fixed_public(ZRV2_g_node* g) { return is_public_kind(g->kind()) && g->fixity != kFixityFree; }

using zrv2_kinds::is_curve_kind;

}  // namespace

// ---- Reference lists ----

ZRV2_copy_ref_list::~ZRV2_copy_ref_list() {
  while (head != nullptr) head->erase();
}

ZRV2_copy_ref_node* ZRV2_copy_ref_list::first() const { return static_cast<ZRV2_copy_ref_node*>(head); }

ZRV2_copy_ref_node::ZRV2_copy_ref_node(ZRV2_copy_ref_list* list, ZRV2_g_node* copy_node_)
    : ZRV2_node(list, nullptr, list != nullptr ? list->head : nullptr), copy_node(copy_node_) {
  if (list != nullptr) list->increment_count();
}

void ZRV2_copy_ref_node::erase() {
  if (auto* const list = static_cast<ZRV2_copy_ref_list*>(owner_list); list != nullptr && is_linked())
    list->decrement_count();
  ZRV2_node::erase();
}

int zrv2_copy_count(ZRV2_g_node* node) {
  return node != nullptr && node->copy_refs != nullptr ? node->copy_refs->count : 0;
}

void ZRV2_g_node::add_copy_reference(ZRV2_g_node* copy_node) {
  if (copy_node == nullptr) return;
  if (copy_refs == nullptr) copy_refs = new ZRV2_copy_ref_list(this);
  new ZRV2_copy_ref_node(copy_refs, copy_node);
}

void ZRV2_g_node::remove_copy_reference(ZRV2_g_node* copy_node) {
  ZRV2_copy_ref_list* const list = copy_refs;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* ref = list->head;
  do {
    if (static_cast<ZRV2_copy_ref_node*>(ref)->copy_node == copy_node) {
      ref->erase();
      return;
    }
    ref = ref->next;
  } while (ref != list->head);
}

// ---- The copy node ----

ZRV2_copy_g_node::ZRV2_copy_g_node(ZRV2_g_node* source, void* geometry_source, ZRV2_node_list* list, int kind,
                                   ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_, int given,
                                   int copy, int profile_owned, int copy_curve)
    : ZRV2_g_node(geometry_source, list, kind, statistics, context_, given, copy, profile_owned, copy_curve),
      source_node(source) {
  try {
    if (source != nullptr) {
      if (ZRV2_geometry* const geometry = geometry_object())
        if (ZRV2_geometry* const source_geometry = source->geometry_object())
          geometry->set_copied_curve(source_geometry);
      source->add_copy_reference(this);
    }
  } catch (...) {
    unlink();
    release_owned();
    throw;
  }
}

void ZRV2_copy_g_node::erase() {
  if (source_node != nullptr) source_node->remove_copy_reference(this);
  source_node = nullptr;
  ZRV2_g_node::erase();
}

void ZRV2_copy_g_node::detach_node(ZRV2_g_node* node) {
  remove_attached_node(node);
  if (node != nullptr && node == source_node) erase();
}

int ZRV2_copy_g_node::has_curve_extension() { return get_copy_root()->get_offset_root()->has_curve_extension(); }

int ZRV2_copy_g_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                         ZRV2_g_node** nodes, int* handles) {
  int count = ZRV2_g_node::count_dependencies(flag, stack, capacity, nodes, handles);
  ZRV2_g_node* const source = source_node != nullptr ? source_node->get_original() : nullptr;
  if (source != this && zrv2_is_public_g_node(source))
    zrv2_report_related_node(source, flag, stack, capacity, nodes, handles, &count);
  return count;
}

int ZRV2_copy_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs, int look_ahead) {
  if (fixed_public(this) || containing_set(0) != nullptr) {
    if (copy_dependence_group() == 0) return 0;
  }
  return ZRV2_g_node::find_resolution_method(node_out, inputs, look_ahead);
}

void ZRV2_copy_g_node::reset_for_evaluation(int argument) {
  // The base reset counts the node by kind, which counts the copy as well.
  ZRV2_g_node::reset_for_evaluation(argument);
}

void ZRV2_copy_g_node::count_by_kind() {
  if (global_data != nullptr) ++global_data->copy_nodes;
  ZRV2_g_node::count_by_kind();
}

ZRV2_g_node* ZRV2_copy_g_node::get_copy_root() {
  return source_node != nullptr && source_node != this ? source_node->get_copy_root() : this;
}

void ZRV2_copy_g_node::update_copy() {
  if (is_internal()) return;
  ZRV2_geometry* const geometry = geometry_object();
  if (geometry == nullptr) return;
  // The solved placement goes to the application when it owns the copy. The profile component takes
  // no copy-transform report (its provider neither supplies nor receives copy transforms), so a copy
  // that only it owns reports nothing; its placement stays readable through the copy-transform query.
  if (geometry->has_application_owner()) geometry->output_copy_transform();
}

int ZRV2_copy_g_node::copy_dependence_group() {
  ZRV2_stack<ZRV2_g_node> collected;
  zrv2_collect_with_attached(get_copy_root(), collected);
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_g_node* const g = collected.at(i);
    if (g == nullptr) continue;
    if (g->is_constrained_copy() || fixed_public(g) || g->in_rigid_set()) return 1;
    if (g->kind() == kGKindParametric && !g->has_dependent_shape()) return 1;
  }
  return 0;
}

// ---- Grouping of a constrained copy ----

int ZRV2_g_node::resolve_copy(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const root = get_copy_root();
  ZRV2_g_node* const base = root->get_offset_root();
  // 2. Nothing to do for an anchored root or a root curve of fixed shape.
  if (fixed_public(root) || root->in_rigid_set()) return 1;
  if (is_curve_kind(base->kind()) && !base->has_dependent_shape()) return 1;
  // 3. A dimensioned offset distance lets the shape change.
  if (root != base) {
    bool dimensioned = false;
    zrv2_walk::for_active_links(root->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (dimensioned || d == nullptr || d->kind != DISTANCE || zrv2_walk::far_node(link) != base) return;
      if (zrv2_in_equal_group(d) || d->test_flag(ZRV2_d_node::kRigidDimension) || d->variable_link != nullptr) return;
      dimensioned = true;
    });
    if (dimensioned) return 0;
  }
  // 4. The dependence partners of the root curve.
  ZRV2_stack<ZRV2_g_node> partners;
  bool refused = false;
  zrv2_walk::for_active_links(base->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (refused || d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
    if (zrv2_dependence_first_end(d) != base) return;
    ZRV2_g_node* const partner = zrv2_dependence_second_end(d);
    if (partner == nullptr) return;
    partners.push(partner);
    if (partner->is_variable() != nullptr || (partner->kind() != kGKindPoint && partner->containing_set(0) != nullptr))
      refused = true;
  });
  if (refused) return 0;
  if (unknown == nullptr) return 0;

  // 5. A kit-made rigid set takes the root curve (and its offset root): the copy moves the shape as
  // one piece, so the curve and what defines it keep their relative positions.
  ZRV2_solve_state* const state = solve_state();
  std::unique_ptr<ZRV2_geometry> geometry = ZRV2_geometry::construct_internal(kGKindSet, state, context);
  if (geometry == nullptr) return 0;
  auto* const set = new ZRV2_set_g_node(geometry.release(), unknown, global_data, context, 1);
  set->reset_for_evaluation(0);
  ZRV2_node_list* const members = set->member_list();
  root->move_to_list(members, nullptr);
  if (base != root) base->move_to_list(members, nullptr);
  ZRV2_stack<ZRV2_h_node> collected;
  zrv2_collect_cluster_constraints(root, collected);
  if (base != root) zrv2_collect_cluster_constraints(base, collected);

  // 6. The partners join the set; one that another set holds already joins through a kit-made point
  // identical to it, which takes over its links to the base curve.
  while (ZRV2_g_node* const partner = partners.pop()) {
    if (partner->containing_set(0) == set) continue;  // named by two dependences
    if (partner->containing_set(0) != nullptr) {
      ZRV2_g_node* const proxy = partner->make_concentric_point(partner->level, unknown);
      if (proxy == nullptr) continue;
      proxy->identity_class = partner->identity_class;
      partner->add_constraint(IDENTICAL, proxy, internal, nullptr, nullptr);
      ZRV2_stack<ZRV2_h_node> to_base;
      zrv2_walk::for_all_links(partner->end_links, [&](ZRV2_h_node* link) {
        if (zrv2_walk::far_node(link) == base) to_base.push(link);
      });
      while (ZRV2_h_node* const link = to_base.pop()) link->move_to_g_node(proxy);
      proxy->move_to_list(members, nullptr);
    } else {
      partner->move_to_list(members, nullptr);
    }
    zrv2_collect_cluster_constraints(partner, collected);
  }

  // 7-8. The set counts its anchored members; the constraints now held inside it are released.
  set->count_fixed_members();
  while (ZRV2_h_node* const link = collected.pop()) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !link->is_active()) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a != nullptr && b != nullptr && a->is_member_of(set) && b->is_member_of(set)) d->release_inside_set();
  }

  // 9. The grouped curves are regenerated with their set.
  base->flags |= kCopyGroupFlag;
  root->flags |= kCopyGroupFlag;
  return 1;
}

// ---- Constraints held inside a new rigid set ----

void ZRV2_d_node::release_inside_set() {
  const int solving = solving_class();
  switch (solving) {
    case 3:
      return;
    case 1:
      set_status(BETWEEN_FIXED, 0);
      deactivate_ends();
      break;
    case 2:
      if (is_valueless_type() != 0 && check_satisfied(kit_context(), 0) != 0) break;
      set_status(BETWEEN_FIXED, 0);
      deactivate_ends();
      break;
    default:
      set_status(PRUNED, 0);
      deactivate_ends();
      break;
  }
  d_flags |= kHeld;
}

// ---- Creation in a dimension system ----

ZRV2_g_node* ZRV2_idimension_system::add_copy_g_node(void* pointer, ZRV2_g_node* source) {
  if (source == nullptr || source->is_copy_g_node() != 0) return nullptr;
  if (source->is_offset_g_node() == 0 && !is_curve_kind(source->kind())) return nullptr;
  auto* const node = new ZRV2_copy_g_node(source, pointer, &unknown_list, kGKindParametric, &statistics, context(),
                                          ZRV2_g_node::kFromPointer, ZRV2_g_node::kNoCopy,
                                          ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  if (ZRV2_geometry* const geometry = node->geometry_object()) geometry->load_from_owner();
  zrv2_drop_cached_results_on_add(this);
  node->add_attached_node(source);
  source->add_attached_node(node);
  return node;
}
