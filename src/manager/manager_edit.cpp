// The manager's model edits: which system receives each addition, erasure, pointer change, change
// note and fixity change, which systems are queued for re-partitioning, and the dropping of the
// cached call checkers. Null required arguments, and nodes of another manager's systems, make a call
// a no-op answering null or 0.

#include "manager/manager.h"

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "manager/checker.h"
#include "manager/foreign_nodes.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A node in a system of another manager: every edit refuses it before anything changes, since the
// edit would queue, erase or join a system whose manager keeps its own records of it (partitions,
// repartition queue, checkers). A null node or a node in no system is not foreign.
bool foreign(const ZRV2_manager* manager, ZRV2_s_node* node) { return zrv2_foreign_node(manager, node); }

// The node's system when it is one of the manager's; null for a null node, a node in no system or a
// node of another manager.
ZRV2_idimension_system* system_of(const ZRV2_manager* manager, ZRV2_s_node* node) {
  return node != nullptr && !foreign(manager, node) ? node->dimension_system() : nullptr;
}

bool valid_persistence(int persistence) {
  return persistence == CHANGED_UNTIL_RE_EVALUATE || persistence == CHANGED_UNTIL_EVALUATE;
}

// Application equations go to the system's e_list; the factories make into equation_list, so it is
// pointed there for the call.
class application_equation_scope {
 public:
  explicit application_equation_scope(ZRV2_idimension_system* system) : system_(system), saved_(system->equation_list) {
    system->equation_list = &system->e_list;
  }
  ~application_equation_scope() { system_->equation_list = saved_; }
  application_equation_scope(const application_equation_scope&) = delete;
  application_equation_scope& operator=(const application_equation_scope&) = delete;

 private:
  ZRV2_idimension_system* system_;
  ZRV2_node_list* saved_;
};

// The value node's system attaches the label; a null node does nothing.
void set_value_node_label(ZRV2_v_node* node, const char* text) {
  if (node == nullptr) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->set_label(node, text);
  else node->set_debug_name(text);
}

}  // namespace

namespace {

// Nodes of two managers are never joined: an edit that would merge a system of another manager is
// refused before anything changes. A system belongs to the manager that made it.
bool owns_system(const ZRV2_manager* manager, const ZRV2_idimension_system* system) {
  return system != nullptr && system->manager == manager;
}

// The node lies in a system of the manager (false for a null node or one in no system).
bool owns_node(const ZRV2_manager* manager, ZRV2_s_node* node) {
  return node != nullptr && owns_system(manager, node->dimension_system());
}

// A node the application hands in: a live handle of the manager that lies in one of its systems
// (false for a handle whose node is gone, which is not read). The copies chosen for it afterwards
// are the manager's own and are asked only owns_node.
bool owns_handle(const ZRV2_manager* manager, ZRV2_s_node* node) {
  return manager->handles.is_live(node) && owns_node(manager, node);
}

}  // namespace

void ZRV2_manager::drop_if_unused(ZRV2_idimension_system* system, const ZRV2_node* made) {
  // A system made for a node that was refused would linger empty on the list.
  if (made == nullptr && system != root_system && system->is_empty()) delete_system(system);
}

void ZRV2_manager::note_value_change(int persistence) {
  // Persistence 1 lasts until the next evaluate, 0 until the next re-evaluate.
  if (change_state == 0) change_state = persistence == 1 ? 1 : 2;
  else if (change_state == 1 && persistence == 0) change_state = 3;
  else if (change_state == 2 && persistence == 1) change_state = 3;
  if (change_state >= 1 && change_state <= 3 && changed_checker == nullptr)
    changed_checker = new ZRV2_changed_checker();
}

void ZRV2_manager::queue_all_systems() {
  ZRV2_node* node = systems->head;
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining, node = node->next)
    queue_for_repartition(static_cast<ZRV2_idimension_system*>(node));
}

void ZRV2_manager::queue_node_systems(ZRV2_g_node* node) {
  if (node->dimension_system() != nullptr) queue_for_repartition(node->dimension_system());
  const int copies = zrv2_partition_copy_count(node);
  for (int i = 0; i < copies; ++i) {
    ZRV2_idimension_system* system = zrv2_partition_copy_at(node, i)->dimension_system();
    if (system != nullptr) queue_for_repartition(system);
  }
}

// ---- Additions ----

ZRV2_g_node* ZRV2_manager::add_g(void* pointer, int quiet) {
  if (pointer == nullptr) return nullptr;
  ZRV2_g_node* node = root_system->add_g(pointer, quiet);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_v(void* pointer) {
  if (pointer == nullptr) return nullptr;
  ZRV2_idimension_system* system = new_system();
  ZRV2_g_node* node = system->new_variable(pointer);
  drop_if_unused(system, node);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_e_node* ZRV2_manager::add_e(double value) {
  ZRV2_idimension_system* system = new_system();
  ZRV2_e_node* node = nullptr;
  {
    application_equation_scope scope(system);
    node = system->new_equation(value);
  }
  drop_if_unused(system, node);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_e_node* ZRV2_manager::add_e(void* pointer, int kind) {
  ZRV2_idimension_system* system = new_system();
  ZRV2_e_node* node = nullptr;
  {
    application_equation_scope scope(system);
    node = system->new_application_equation(pointer, kind);
  }
  drop_if_unused(system, node);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_e_node* ZRV2_manager::add_e(void* pointer, double value) {
  ZRV2_idimension_system* system = new_system();
  ZRV2_e_node* node = nullptr;
  {
    application_equation_scope scope(system);
    node = system->new_equation_for(value, pointer);
  }
  drop_if_unused(system, node);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_relative_transform(void* pointer) {
  // The transform's value is asked of its application object: without one it could never be read.
  if (pointer == nullptr) return nullptr;
  ZRV2_g_node* const node = root_system->add_relative_transform_node(pointer);
  discard_checkers();
  return handles.hand_out(node);
}

// A copy or an offset stands for application geometry: without an application pointer its geometry
// has no owner, so the node would count as kit-made working data and go at the next cache drop (the
// factory drops the cache itself). Such a node is never made, and the call answers null.

ZRV2_g_node* ZRV2_manager::add_copy_g(void* pointer, ZRV2_g_node* source) {
  if (pointer == nullptr || system_of(this, source) == nullptr) return nullptr;
  ZRV2_g_node* const node = source->dimension_system()->add_copy_g_node(pointer, source);
  if (node != nullptr) discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_offset_g(void* pointer, ZRV2_g_node* curve) {
  if (pointer == nullptr || system_of(this, curve) == nullptr) return nullptr;
  ZRV2_g_node* const node = curve->dimension_system()->add_offset_g_node(pointer, curve);
  if (node != nullptr) discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_pattern(void* pointer, ZRV2_g_node* reference) {
  if (system_of(this, reference) == nullptr) return nullptr;
  ZRV2_g_node* node = reference->dimension_system()->add_pattern(pointer, reference);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_pattern_2d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second) {
  if (first == nullptr || second == nullptr) return nullptr;
  if (!owns_handle(this, first) || !owns_handle(this, second)) return nullptr;
  ZRV2_idimension_system* system =
      merge_systems(first->dimension_system(), second->dimension_system(), nullptr, nullptr, nullptr);
  ZRV2_g_node* node = system->add_pattern_2d(pointer, first, second);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_r_node* ZRV2_manager::add_r(void* pointer, ZRV2_g_node* geometry) {
  if (system_of(this, geometry) == nullptr) return nullptr;
  ZRV2_r_node* node = geometry->dimension_system()->add_r(pointer, geometry);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_d_node* ZRV2_manager::add_d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, int quiet) {
  if (first == nullptr || second == nullptr) return nullptr;
  if (!owns_handle(this, first) || !owns_handle(this, second)) return nullptr;
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, first, second, nullptr, nullptr);
  ZRV2_g_node* a = zrv2_chosen_node(&choice, first);
  ZRV2_g_node* b = zrv2_chosen_node(&choice, second);
  if (!owns_node(this, a) || !owns_node(this, b)) return nullptr;
  ZRV2_idimension_system* system =
      merge_systems(a->dimension_system(), b->dimension_system(), nullptr, nullptr, nullptr);
  ZRV2_d_node* node = system->add_d(pointer, a, b, quiet);
  if (node != nullptr) {
    // A distance measured to a point of a third geometry links that geometry's system too.
    ZRV2_g_node* third = nullptr;
    const int code = node->distance_reference(nullptr, &third);
    if ((code == 2 || code == 3) && third != nullptr) {
      ZRV2_copy_choice reference;
      zrv2_choose_shared_copies(&reference, a, third, nullptr, nullptr);
      ZRV2_g_node* t = zrv2_chosen_node(&reference, third);
      if (owns_node(this, t)) merge_systems(system, t->dimension_system(), nullptr, nullptr, nullptr);
    }
  }
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_d_node* ZRV2_manager::add_d3(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third,
                                  int quiet) {
  if (first == nullptr || second == nullptr || third == nullptr) return nullptr;
  if (!owns_handle(this, first) || !owns_handle(this, second) || !owns_handle(this, third)) return nullptr;
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, first, second, third, nullptr);
  ZRV2_g_node* a = zrv2_chosen_node(&choice, first);
  ZRV2_g_node* b = zrv2_chosen_node(&choice, second);
  ZRV2_g_node* c = zrv2_chosen_node(&choice, third);
  if (!owns_node(this, a) || !owns_node(this, b) || !owns_node(this, c)) return nullptr;
  ZRV2_idimension_system* system =
      merge_systems(a->dimension_system(), b->dimension_system(), c->dimension_system(), nullptr, nullptr);
  ZRV2_d_node* node = system->add_d3(pointer, a, b, c, quiet);
  discard_checkers();
  return handles.hand_out(node);
}

// ---- Erasure ----

void ZRV2_manager::erase_d(ZRV2_d_node* node) {
  ++freedom_edits;
  if (!handles.is_live(node)) return;
  ZRV2_idimension_system* system = system_of(this, node);
  if (system == nullptr) return;
  queue_for_repartition(system);
  system->erase_d(node);
  discard_checkers();
}

void ZRV2_manager::erase_e(ZRV2_e_node* node) {
  ++freedom_edits;
  if (!handles.is_live(node)) return;
  ZRV2_idimension_system* system = system_of(this, node);
  if (system == nullptr) return;
  system->erase_e(node);
  queue_for_repartition(system);
  discard_checkers();
}

void ZRV2_manager::erase_g(ZRV2_g_node* node) {
  ++freedom_edits;
  // A handle whose node went with something it depended on (a spline with its control point, an
  // offset with its curve) is unknown here, as is any address the add functions never answered.
  if (!handles.is_live(node) || system_of(this, node) == nullptr) return;
  while (zrv2_partition_copy_count(node) > 0) {
    ZRV2_g_node* copy = zrv2_partition_copy_at(node, 0);
    ZRV2_idimension_system* system = copy->dimension_system();
    if (system != nullptr) queue_for_repartition(system);
    // Off the copy list first, so the node never lists a copy that is gone.
    zrv2_unregister_partition_copy(node, copy);
    if (system != nullptr) system->erase_g(copy);
    else copy->erase();
  }
  ZRV2_idimension_system* system = node->dimension_system();
  queue_for_repartition(system);
  system->erase_g(node);
  discard_checkers();
}

void ZRV2_manager::erase_r(ZRV2_r_node* node) {
  ++freedom_edits;
  if (!handles.is_live(node)) return;
  ZRV2_idimension_system* system = system_of(this, node);
  if (system == nullptr) return;
  system->erase_r(node);
  discard_checkers();
}

// ---- Pointer changes, chirality and change notes ----

void ZRV2_manager::change_v_pointer(ZRV2_g_node* node, void* pointer) {
  // A variable node keeps its pointer in its geometry, as any g_node; its partition copies keep theirs.
  ZRV2_idimension_system* system = system_of(this, node);
  if (system == nullptr) return;
  system->change_g_pointer(node, pointer);
}

void ZRV2_manager::change_g_pointer(ZRV2_g_node* node, void* pointer) {
  if (system_of(this, node) == nullptr) return;
  node->dimension_system()->change_g_pointer(node, pointer);
  const int copies = zrv2_partition_copy_count(node);
  for (int i = 0; i < copies; ++i) {
    ZRV2_g_node* copy = zrv2_partition_copy_at(node, i);
    if (copy->dimension_system() != nullptr) copy->dimension_system()->change_g_pointer(copy, pointer);
  }
}

int ZRV2_manager::change_chirality(ZRV2_d_node* dimension, ZRV2_g_node* first, ZRV2_g_node* second) {
  ZRV2_idimension_system* system = system_of(this, dimension);
  if (system == nullptr || foreign(this, first) || foreign(this, second)) return 0;
  // Each geometry as its copy in the dimension's system: the representative when it lies there, else
  // the first of its copies that does, else as given.
  auto in_system = [system](ZRV2_g_node* g) -> ZRV2_g_node* {
    if (g == nullptr) return nullptr;
    ZRV2_g_node* found = zrv2_copy_in_system(g->get_representative(), system);
    return found != nullptr ? found : g;
  };
  return system->change_chirality(dimension, in_system(first), in_system(second));
}

// A persistence other than CHANGED_UNTIL_RE_EVALUATE and CHANGED_UNTIL_EVALUATE is no change
// report: it would corrupt the summaries, so it is ignored like a null node.

void ZRV2_manager::changed_d(ZRV2_d_node* node, int persistence) {
  if (node == nullptr || foreign(this, node) || !valid_persistence(persistence)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->note_changed_d(node, persistence);
  note_value_change(persistence);
}

void ZRV2_manager::changed_r(ZRV2_r_node* node, int persistence) {
  if (node == nullptr || foreign(this, node) || !valid_persistence(persistence)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->note_changed_r(node, persistence);
  note_value_change(persistence);
}

void ZRV2_manager::changed_e(ZRV2_e_node* node, int persistence) {
  if (node == nullptr || foreign(this, node) || !valid_persistence(persistence)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->note_changed(node, persistence);
}

void ZRV2_manager::changed_g(ZRV2_g_node* node, int persistence) {
  if (node == nullptr || foreign(this, node) || !valid_persistence(persistence)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->note_changed_g(node, persistence);
  const int copies = zrv2_partition_copy_count(node);
  for (int i = 0; i < copies; ++i) {
    ZRV2_g_node* copy = zrv2_partition_copy_at(node, i);
    if (ZRV2_idimension_system* system = copy->dimension_system()) system->note_changed_g(copy, persistence);
  }
}

// ---- Fixity and sets ----

void ZRV2_manager::fix(ZRV2_g_node* node) {
  ++freedom_edits;
  if (system_of(this, node) == nullptr) return;
  const int kind = node->kind();
  if (kind == kGKindLinearPattern || kind == kGKindCircularPattern || kind == kGKindPatt2d) return;
  // Fixing free geometry, or kit-internal geometry, may join partitions anywhere through shared fixed
  // geometry; fixing what is fixed already only touches the partitions that hold it.
  if (zrv2_is_internal_kind(kind) || node->fixity != kFixityFixed) queue_all_systems();
  else queue_node_systems(node);
  node->dimension_system()->fix(node);
  discard_checkers();
}

void ZRV2_manager::freeze(ZRV2_g_node* node) {
  ++freedom_edits;
  if (system_of(this, node) == nullptr) return;
  if (!zrv2_is_internal_kind(node->kind()) && node->fixity == kFixityFixed) queue_node_systems(node);
  node->dimension_system()->freeze(node);
  discard_checkers();
}

int ZRV2_manager::move_to_set(ZRV2_g_node* node, ZRV2_g_node* set) {
  ++freedom_edits;
  if (system_of(this, node) == nullptr) return 0;
  int result = 0;
  if (set != nullptr) {
    if (!owns_handle(this, node) || !owns_handle(this, set)) return 0;
    ZRV2_idimension_system* system = node->dimension_system();
    if (set->dimension_system() != nullptr)
      system = merge_systems(system, set->dimension_system(), nullptr, nullptr, nullptr);
    const int copies = zrv2_partition_copy_count(node);
    for (int i = 0; i < copies; ++i) {
      ZRV2_idimension_system* other = zrv2_partition_copy_at(node, i)->dimension_system();
      if (other != nullptr) system = merge_systems(system, other, nullptr, nullptr, nullptr);
    }
    result = system->move_to_set(node, set) ? 1 : 0;
    if (result == 0) queue_for_repartition(system);
  } else {
    const bool was_in_set = node->holding_set() != nullptr;
    result = node->dimension_system()->move_to_set(node, nullptr) ? 1 : 0;
    if (was_in_set && partitioning != 0) queue_node_systems(node);
  }
  discard_checkers();
  return result;
}

void ZRV2_manager::fix_p(ZRV2_p_node* node) {
  ++freedom_edits;
  if (node == nullptr || foreign(this, node)) return;
  zrv2_fix_p(node);
  discard_checkers();
}

// ---- Further additions ----

ZRV2_d_node* ZRV2_manager::add_d4(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third,
                                  ZRV2_g_node* fourth, int quiet) {
  if (first == nullptr || second == nullptr || third == nullptr || fourth == nullptr) return nullptr;
  if (!owns_handle(this, first) || !owns_handle(this, second) || !owns_handle(this, third) ||
      !owns_handle(this, fourth))
    return nullptr;
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, first, second, third, fourth);
  ZRV2_g_node* const a = zrv2_chosen_node(&choice, first);
  ZRV2_g_node* const b = zrv2_chosen_node(&choice, second);
  ZRV2_g_node* const c = zrv2_chosen_node(&choice, third);
  ZRV2_g_node* const d = zrv2_chosen_node(&choice, fourth);
  if (!owns_node(this, a) || !owns_node(this, b) || !owns_node(this, c) || !owns_node(this, d)) return nullptr;
  merge_systems(a->dimension_system(), b->dimension_system(), c->dimension_system(), d->dimension_system(), nullptr);
  ZRV2_d_node* const node = zrv2_new_equal_distance_constraint(pointer, a, b, c, d, quiet);
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_d_node* ZRV2_manager::add_dp(void* pointer, ZRV2_g_node* geometry, ZRV2_p_node* parameter) {
  if (geometry == nullptr || parameter == nullptr || !handles.is_live(parameter)) return nullptr;
  // The dimension goes between the geometry and the curve the help parameter lies on; its own help
  // point on that curve is then tied to the help parameter by a kit-made EQUAL_PARAMETER.
  ZRV2_g_node* const curve = parameter->owner_g_node();
  if (curve == nullptr || curve == geometry || !owns_node(this, curve) || !owns_handle(this, geometry) ||
      zrv2_far_g_node(parameter) == nullptr)
    return nullptr;
  ZRV2_idimension_system* const system =
      merge_systems(geometry->dimension_system(), curve->dimension_system(), nullptr, nullptr, nullptr);
  ZRV2_d_node* const node = system->add_d(pointer, geometry, curve, 0);
  if (node == nullptr) {
    discard_checkers();
    return nullptr;
  }
  ZRV2_p_node* const own = zrv2_parameter_node(curve, nullptr, node, 1);
  if (own == nullptr || own == parameter || system->add_equal_parameter(nullptr, own, parameter) == nullptr) {
    // The kind puts no help point on the curve: the dimension cannot follow the help parameter.
    system->erase_d(node);
    queue_for_repartition(system);
    discard_checkers();
    return nullptr;
  }
  discard_checkers();
  return handles.hand_out(node);
}

ZRV2_g_node* ZRV2_manager::add_vd(void* pointer, ZRV2_v_node* node) {
  ZRV2_idimension_system* system = system_of(this, node);
  if (system == nullptr) return nullptr;
  ZRV2_g_node* variable = system->variable_for_value_node(pointer, node);
  discard_checkers();
  return handles.hand_out(variable);
}

ZRV2_idimension_system* ZRV2_manager::merge_term_systems(ZRV2_e_node* equation, ZRV2_s_node* node) {
  // A term never joins an equation to a node of another manager.
  if (foreign(this, equation) || foreign(this, node)) return nullptr;
  ZRV2_idimension_system* a = system_of(this, equation);
  ZRV2_idimension_system* b = system_of(this, node);
  if (a == nullptr || b == nullptr) return a != nullptr ? a : b;
  return merge_systems(a, b, nullptr, nullptr, nullptr);
}

int ZRV2_manager::add_v_to_e(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable) {
  if (equation == nullptr || variable == nullptr) return 0;
  ZRV2_idimension_system* system = merge_term_systems(equation, variable);
  if (system == nullptr) return 0;
  const int added = system->toggle_variable_term(coefficient, equation, variable);
  // A removed or refused term may leave the merged system in pieces.
  if (added == 0 && partitioning != 0) queue_for_repartition(system);
  discard_checkers();
  return added;
}

int ZRV2_manager::add_g_to_e(void* pointer, ZRV2_e_node* equation, ZRV2_g_node* geometry) {
  if (equation == nullptr || geometry == nullptr) return 0;
  ZRV2_idimension_system* system = merge_term_systems(equation, geometry);
  if (system == nullptr) return 0;
  const int added = system->toggle_geometry_term(pointer, equation, geometry);
  if (added == 0 && partitioning != 0) {
    queue_for_repartition(system);
    const int copies = zrv2_partition_copy_count(geometry);
    for (int i = 0; i < copies; ++i) queue_for_repartition(zrv2_partition_copy_at(geometry, i)->dimension_system());
  }
  discard_checkers();
  return added;
}

int ZRV2_manager::add_p_to_e(void* pointer, ZRV2_e_node* equation, ZRV2_p_node* parameter) {
  if (equation == nullptr || parameter == nullptr) return 0;
  ZRV2_idimension_system* system = merge_term_systems(equation, parameter);
  if (system == nullptr) return 0;
  const int added = system->toggle_parameter_term(pointer, equation, parameter);
  if (added == 0 && partitioning != 0) queue_for_repartition(system);
  discard_checkers();
  return added;
}

// A null application pointer is taken: the interface body stores whatever pointer it is given, and
// only a missing geometry or constraint answers null.
ZRV2_p_node* ZRV2_manager::parameter_node(void* pointer, ZRV2_g_node* geometry, ZRV2_d_node* dimension) {
  if (geometry == nullptr || dimension == nullptr || foreign(this, geometry) || foreign(this, dimension))
    return nullptr;
  return handles.hand_out(zrv2_parameter_node(geometry, pointer, dimension, 0));
}

ZRV2_p_node* ZRV2_manager::parameter_node_at_end(void* pointer, ZRV2_d_node* dimension, int end) {
  if (dimension == nullptr || foreign(this, dimension) || (end != 0 && end != 1)) return nullptr;
  return handles.hand_out(zrv2_parameter_node_at_end(dimension, pointer, end, 0));
}

void ZRV2_manager::erase_p(ZRV2_p_node* node) {
  if (!handles.is_live(node) || foreign(this, node)) return;
  // The erasures below put their nodes on the erasing-node stack; none of them stays there.
  const std::size_t depth = erasing_nodes.count();
  ZRV2_idimension_system* system = node->dimension_system();
  // The node's erase takes the constraints that name it along, under its own erasing mark.
  if (system != nullptr) system->forget_evaluation();
  node->erase();
  while (erasing_nodes.count() > depth) erasing_nodes.pop();
  discard_checkers();
}

void ZRV2_manager::change_p_pointer(ZRV2_p_node* node, void* pointer) {
  if (node == nullptr || foreign(this, node)) return;
  ZRV2_idimension_system* system = node->dimension_system();
  if (system != nullptr) system->change_p_pointer(node, pointer);
  else node->set_application_pointer(pointer);
}

// ---- Labels ----
// A label only names the node; a node outside any system keeps it all the same.

void ZRV2_manager::set_d_label(ZRV2_d_node* node, const char* text) {
  if (!foreign(this, node)) set_value_node_label(node, text);
}
void ZRV2_manager::set_e_label(ZRV2_e_node* node, const char* text) {
  if (!foreign(this, node)) set_value_node_label(node, text);
}
void ZRV2_manager::set_r_label(ZRV2_r_node* node, const char* text) {
  if (!foreign(this, node)) set_value_node_label(node, text);
}

void ZRV2_manager::set_g_label(ZRV2_g_node* node, const char* text) {
  if (node == nullptr || foreign(this, node)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->set_label(node, text);
  else node->set_label(text);
}

void ZRV2_manager::set_v_label(ZRV2_g_node* node, const char* text) { set_g_label(node, text); }

void ZRV2_manager::set_p_label(ZRV2_p_node* node, const char* text) {
  if (node == nullptr || foreign(this, node)) return;
  if (ZRV2_idimension_system* system = node->dimension_system()) system->set_label(node, text);
  else node->set_label(text);
}

// ---- Autodimensioning masks and profile dimensions ----

void ZRV2_manager::add_autodimension_mask(int first_kind, int second_kind, int dimension_kind, int mask_kind, int count,
                                          ZRV2_g_node* const* first, ZRV2_g_node* const* second, const double* point,
                                          void* pointer) {
  discard_checkers();
  if (root_system == nullptr) return;
  root_system->add_autodimension_mask(first_kind, second_kind, dimension_kind, mask_kind, count, first, second, point,
                                      pointer);
}

void ZRV2_manager::add_offset_dimension(void* profile_handle, ZRV2_d_node** out) {
  ZRV2_d_node* const node = root_system != nullptr ? root_system->new_hxb_offset(profile_handle) : nullptr;
  if (out != nullptr) *out = handles.hand_out(node);
  discard_checkers();
}

void ZRV2_manager::add_loop_area_dimension(void* profile_handle, ZRV2_d_node** out) {
  ZRV2_d_node* const node = root_system != nullptr ? root_system->new_hxb_loop_area(profile_handle) : nullptr;
  if (out != nullptr) *out = handles.hand_out(node);
  discard_checkers();
}

void ZRV2_manager::add_loop_length_dimension(void* profile_handle, ZRV2_d_node** out) {
  ZRV2_d_node* const node = root_system != nullptr ? root_system->new_hxb_loop_length(profile_handle) : nullptr;
  if (out != nullptr) *out = handles.hand_out(node);
  discard_checkers();
}
