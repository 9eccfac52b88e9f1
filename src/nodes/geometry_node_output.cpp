// Output of a geometry node after an evaluation: reporting solved positions to the owners of the
// geometry (in derived-first collection order, taken last-first), the identity test of the current
// transform, and the owner's regeneration of curves defined outside the solver (through the
// original's duplicate graph when it keeps one).

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"

namespace {

bool has_linked_curves(int kind) { return zrv2_kinds::is_ellipse_or_curve_kind(kind); }

// Reports one geometry: application owner first, then the profile component.
void report_to_owners(ZRV2_g_node* g, int moved) {
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return;
  if (geometry->has_application_owner()) geometry->output_result(moved, 0);
  if (geometry->has_profile_owner()) geometry->output_result(moved, 1);
}

// Whether a duplicate graph is already installed on the node's system or on the graph owner's.
bool regenerating_through_graph(const ZRV2_ds_builder* graph, const ZRV2_idimension_system* system) {
  const ZRV2_ds_system* const holder = graph->ds_system;
  if (holder == nullptr) return false;
  return (system != nullptr && holder->active_builder(system) != nullptr) ||
         holder->active_builder(graph->owner_system()) != nullptr;
}

}  // namespace

void ZRV2_g_node::propagate_transform() {
  const int k = kind();
  if (is_internal() || zrv2_is_internal_kind(k) || get_representative() != this || k == kGKindLinearPattern ||
      k == kGKindCircularPattern)
    return;

  ZRV2_stack<ZRV2_g_node> collected;
  collect_derived_nodes(collected);
  if (has_linked_curves(k) && linked_nodes != nullptr)
    for (ZRV2_g_node** entry = linked_nodes; *entry != nullptr; ++entry) (*entry)->collect_derived_nodes(collected);

  const int moved = collected.count() >= 2 ? depends_on_moved_node() : 0;
  while (ZRV2_g_node* g = collected.pop()) {
    if (g->is_internal()) continue;
    report_to_owners(g, moved);
  }
}

int ZRV2_g_node::is_unmoved() {
  if (zrv2_is_internal_kind(kind())) return 0;
  ZRV2_geometry* const geometry = geometry_object();
  if (geometry == nullptr) return 0;
  ZRV2_transform_2d current;  // identity over the shared identity scale
  geometry->current_transform(current);
  const double eps = zrv2_relative_tolerance(context);
  const ZRV2_solve_state* const state = solve_state();
  const double sigma = zrv2_size_tolerance(state);
  return current.is_identity_incl_sizes(eps, sigma) ? 1 : 0;
}

int ZRV2_g_node::regenerate(int mode, int undo) {
  ZRV2_geometry* const geometry = geometry_object();
  ZRV2_geometry* const owner_curve = geometry != nullptr ? geometry->underlying_geometry() : nullptr;
  const auto ask_owner = [owner_curve, undo] { return owner_curve != nullptr ? owner_curve->regenerate(undo) : 1; };

  // The owner is asked directly unless the original's duplicate graph is to stand in for the model
  // meanwhile: not while a graph already does, while the manager brings parametric dependants up to
  // date, or while the system updates them itself.
  ZRV2_g_node* const original = get_original();
  ZRV2_ds_builder* const graph = zrv2_ds_builder_of(original != nullptr ? original : this);
  ZRV2_idimension_system* const system = dimension_system();
  const bool direct = graph == nullptr || regenerating_through_graph(graph, system) ||
                      (context != nullptr && context->dependant_update != 0) ||
                      (system != nullptr && system->regeneration_routing == 0);
  int result = 1;
  if (direct) {
    result = ask_owner();
  } else if (graph->activate()) {
    result = ask_owner();
    graph->deactivate(mode);
  } else {
    graph->deactivate(mode);
  }

  clear_dependant_caches();

  if (ZRV2_g_node* const root = get_offset_root()) root->reload_geometry(0, 1);
  if (original != nullptr && original != this)
    if (ZRV2_g_node* const root = original->get_offset_root()) root->reload_geometry(0, 1);

  ZRV2_stack<ZRV2_g_node> derived;
  collect_derived_nodes(derived);
  for (std::size_t i = 0; i < derived.count(); ++i) {
    ZRV2_g_node* const source = derived.at(i)->get_original();
    if (source == nullptr || source->help_points == nullptr || source->help_points->head == nullptr) continue;
    ZRV2_node* n = source->help_points->head;
    do {
      auto* const p = static_cast<ZRV2_p_node*>(n);
      n = n->next;
      ZRV2_help_point* const h = p->help_point();
      if (h == nullptr || h->lasting_mark() == 0) p->apply_help_point();
    } while (n != source->help_points->head);
  }
  return result;
}

int ZRV2_g_node::needs_regeneration_of_type(int type) {
  if (zrv2_is_internal_kind(kind()) || !has_dependent_shape()) return 0;
  if (type == 0) return 1;
  ZRV2_g_node* const original = get_original();
  ZRV2_geometry* const geometry = original != nullptr ? original->geometry_object() : nullptr;
  const bool needs = geometry != nullptr && geometry->needs_regeneration();
  if (type == 1) return needs ? 1 : 0;
  if (type == 2) return needs ? 0 : 1;
  return 0;
}
