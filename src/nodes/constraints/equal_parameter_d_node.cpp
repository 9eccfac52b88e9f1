// Equal-parameter constraints and their group members.

#include "debug/foa_factory.h"
#include "nodes/constraints/equal_parameter_d_node.h"

#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/repartition.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Ties pairs of help parameters that must be equal into shared groups and builds the members of
// those groups. A pair constraint starts on its own, with a curve and a far end for each side;
// merge_into_group looks for a group on either side, then joins, extends or creates one and leaves
// the pair constraint REDUNDANT, so that PARAMETER_VALUE members carry the relation. From then on
// the group pointer feeds the status and owner queries, until reattach_ends clears it. The free
// functions find a group by walking a curve's end links and create members, groups and constraints
// at a given parameter.
ZRV2_d_node* constraint_of(const ZRV2_p_node* p) {
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

// State 0: the help parameter's value is given.
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }

ZRV2_g_node* group_node(ZRV2_equal_para* group) { return group; }

}  // namespace

// ---- EQUAL_PARAMETER ----

ZRV2_equal_parameter_d_node::ZRV2_equal_parameter_d_node(ZRV2_p_node* a, ZRV2_p_node* b, ZRV2_node_list* list,
                                                         void* application_pointer)
    : ZRV2_d_node(nullptr, a->owner_g_node(), zrv2_far_g_node(a), list, EQUAL_PARAMETER, nullptr, 0),
      second_curve(b->owner_g_node()),
      second_far_end(zrv2_far_g_node(b)),
      first_help_parameter(a),
      second_help_parameter(b) {
  set_application_pointer(application_pointer);
}

ZRV2_equal_parameter_d_node::~ZRV2_equal_parameter_d_node() = default;

// The base constraint was built with a's curve and far end only, so the second pair has to be
// withdrawn here. This happens before the base erase, while the four fields can still be read; a
// null field is skipped.
void ZRV2_equal_parameter_d_node::erase() {
  if (first_help_parameter != nullptr) first_help_parameter->remove_equal_parameter_constraint(this);
  if (second_help_parameter != nullptr) second_help_parameter->remove_equal_parameter_constraint(this);
  if (second_curve != nullptr) second_curve->remove_dependent_constraint(this);
  if (second_far_end != nullptr) second_far_end->remove_dependent_constraint(this);
  ZRV2_d_node::erase();
}

// Without a group the constraint's own status is the whole answer. Once merged, the group's public
// status is translated to a constraint status and combined with it, so a change in the group shows
// through the REDUNDANT constraint.
int ZRV2_equal_parameter_d_node::combined_public_status(int value) {
  const int own = ZRV2_d_node::combined_public_status(value);
  if (group == nullptr) return own;
  return zrv2_combine_public_status(own, zrv2_d_status_of_g_status(group_node(group)->public_status));
}

void ZRV2_equal_parameter_d_node::reattach_ends() {
  // With the pointer null, combined_public_status and get_equal_group_owner answer as before a
  // merge; a later merge_into_group searches for the group afresh.
  group = nullptr;
  ZRV2_d_node::reattach_ends();
}

void ZRV2_equal_parameter_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  ZRV2_d_node::collect_partition_nodes(collector);
  if (collector == nullptr) return;
  if (second_curve != nullptr) collector->add_geometry(second_curve);
  if (second_far_end != nullptr) collector->add_geometry(second_far_end);
}

ZRV2_node* ZRV2_equal_parameter_d_node::get_equal_parameter_node_1() { return first_help_parameter; }
ZRV2_node* ZRV2_equal_parameter_d_node::get_equal_parameter_node_2() { return second_help_parameter; }

bool ZRV2_equal_parameter_d_node::is_between_rigid() {
  // Two help parameters of fixity 0 need no common set, so this test comes before the geometry is
  // looked at.
  if (is_free(first_help_parameter) && is_free(second_help_parameter)) return true;
  ZRV2_g_node* const nodes[4] = {first_end, second_end, second_curve, second_far_end};
  // The first end's set is the reference for the other three. A null node, or a first end outside
  // any set, answers false.
  ZRV2_g_node* const set = nodes[0] != nullptr ? nodes[0]->containing_set(0) : nullptr;
  if (set == nullptr) return false;
  for (ZRV2_g_node* g : nodes)
    if (g == nullptr || g->containing_set(0) != set) return false;
  return true;
}

ZRV2_g_node* ZRV2_equal_parameter_d_node::get_equal_group_owner() {
  return group != nullptr ? group_node(group) : nullptr;
}

void ZRV2_equal_parameter_d_node::set_equal_group_owner(ZRV2_g_node* owner) {
  // The downcast relies on as_equal_para, which a ZRV2_equal_para answers with itself. A null
  // owner clears the group.
  group = owner != nullptr ? static_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
}

// One node can stand in both pairs, as when both help parameters lie on the same curve, so all the
// fields are compared and not just the first match. The base call then handles the first pair.
void ZRV2_equal_parameter_d_node::replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) {
  if (second_curve == old_end) second_curve = new_end;
  if (second_far_end == old_end) second_far_end = new_end;
  ZRV2_d_node::replace_end(old_end, new_end);
}

int ZRV2_equal_parameter_d_node::equal_parameter_solving_class() {
  // Tested before the CURVE_LENGTH case, so two parameters of fixity 0 give 1 even when one of
  // them belongs to a curve length.
  if (is_free(first_help_parameter) && is_free(second_help_parameter)) return 1;
  for (ZRV2_p_node* p : {first_help_parameter, second_help_parameter}) {
    ZRV2_d_node* const owner = constraint_of(p);
    if (owner != nullptr && owner->kind == CURVE_LENGTH) return 3;
  }
  return zrv2_joint_fixing4(first_end, second_end, second_curve, second_far_end, 0);
}

// The result counts the distinct nodes even beyond `capacity`, so a caller can pass null to learn
// the size needed. With ends C, P, C, Q the second C is skipped and the answer is 3; with capacity
// 2 only C and P are written.
int ZRV2_equal_parameter_d_node::count_dependencies(int capacity, ZRV2_g_node** nodes) {
  ZRV2_g_node* const all[4] = {first_end, second_end, second_curve, second_far_end};
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    if (all[i] == nullptr) continue;
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || all[j] == all[i];
    if (seen) continue;
    if (nodes != nullptr && count < capacity) nodes[count] = all[i];
    ++count;
  }
  return count;
}

// As above, the count may exceed what was written: two parameters with capacity 1 store the first
// and answer 2. The two are not compared with each other.
int ZRV2_equal_parameter_d_node::list_dependency_geometries(int capacity, ZRV2_p_node** nodes) {
  int count = 0;
  for (ZRV2_p_node* p : {first_help_parameter, second_help_parameter}) {
    if (p == nullptr) continue;
    if (nodes != nullptr && count < capacity) nodes[count] = p;
    ++count;
  }
  return count;
}

int ZRV2_equal_parameter_d_node::merge_into_group(ZRV2_node_list* groups, ZRV2_node_list* members) {
  // Any earlier group is dropped first; the one to use is found again through active member links
  // only.
  group = nullptr;
  ZRV2_equal_para* const of_a = zrv2_find_equal_para_group(first_end, second_end, first_help_parameter, 1);
  ZRV2_equal_para* const of_b = zrv2_find_equal_para_group(second_curve, second_far_end, second_help_parameter, 1);
  if (of_a != nullptr && of_b != nullptr) {
    // Skipped when both sides already share a group, where there is nothing to merge. Otherwise
    // of_a is the group kept, and the constraint points to it.
    if (of_a != of_b) zrv2_merge_equal_groups(of_a, of_b);
    group = of_a;
  } else if (of_a != nullptr) {
    group = of_a;
    // Only the side without a group gets a new member. It names this constraint as its
    // representative.
    zrv2_attach_to_equal_para_group(second_curve, second_far_end, second_help_parameter, group, members, this);
  } else if (of_b != nullptr) {
    group = of_b;
    zrv2_attach_to_equal_para_group(first_end, second_end, first_help_parameter, group, members, this);
  } else {
    // Neither side has a group yet, so one is created and both help parameters get a member in it.
    // The number comes from the dimension system's counter, or is 0 when the first end has no
    // system.
    ZRV2_idimension_system* const system = first_end != nullptr ? first_end->dimension_system() : nullptr;
    std::int32_t* const counter = system != nullptr ? &system->help_parameter_counter() : nullptr;
    const int number = counter != nullptr ? (*counter)++ : 0;
    group = new ZRV2_equal_para(groups, number, first_end->global_data, first_end->context);
    group_node(group)->reset_for_evaluation(0);
    if (counter != nullptr) ++*counter;
    zrv2_attach_to_equal_para_group(first_end, second_end, first_help_parameter, group, members, this);
    zrv2_attach_to_equal_para_group(second_curve, second_far_end, second_help_parameter, group, members, this);
  }
  // Read before deactivate_ends, which would otherwise hide the answer: the return value tells
  // whether the first end link was active on entry.
  const bool was_active = first_link() != nullptr && first_link()->is_active();
  deactivate_ends();
  set_status(REDUNDANT, 0);
  return was_active ? 1 : 0;
}

// ---- PARAMETER_VALUE members ----

ZRV2_equal_para_d_node::ZRV2_equal_para_d_node(ZRV2_g_node* curve, ZRV2_g_node* far_end, ZRV2_p_node* help_parameter_,
                                               ZRV2_equal_para* group, ZRV2_node_list* list,
                                               ZRV2_d_node* representative)
    : ZRV2_equal_d_node(nullptr, curve, far_end, group, list, PARAMETER_VALUE, representative),
      help_parameter(help_parameter_) {}

ZRV2_equal_para_d_node::~ZRV2_equal_para_d_node() = default;

int ZRV2_equal_para_d_node::release_with_status(int status) {
  const int result = ZRV2_equal_d_node::release_with_status(status);
  // Done after the base release, so that the owner recomputes its flag from the state without this
  // member. The base result is returned unchanged.
  if (ZRV2_d_node* const owner = constraint_of(help_parameter)) owner->mark_parameter_value_link();
  return result;
}

int ZRV2_equal_para_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_equal_para_member_record(this, data);
}

int ZRV2_equal_para_d_node::target_value(int*, double*) { return 0; }

ZRV2_node* ZRV2_equal_para_d_node::get_equal_para_node() { return help_parameter; }

void ZRV2_equal_para_d_node::equal_para_mark_unresolved() {
  activate_ends();
  set_status(UNRESOLVED, 0);
}

ZRV2_equal_para* zrv2_find_equal_para_group(ZRV2_g_node* curve, ZRV2_g_node* far_end, ZRV2_p_node* help_parameter,
                                            int active_only) {
  if (curve == nullptr) return nullptr;
  ZRV2_equal_para* found = nullptr;
  // The walk cannot be broken off, so later links return at once after a hit. A link counts when
  // its constraint is a group member, its far node is exactly `far_end` and, if a help parameter
  // was given, it is the one the member ties. A null help parameter accepts any member between the
  // two nodes.
  auto step = [&](ZRV2_h_node* link) {
    if (found != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->get_equal_group_node() == nullptr) return;
    if (zrv2_walk::far_node(link) != far_end) return;
    if (help_parameter != nullptr && d->get_equal_para_node() != help_parameter) return;
    ZRV2_g_node* const owner = d->get_equal_group_owner();
    found = owner != nullptr ? static_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
  };
  if (active_only != 0) zrv2_walk::for_active_links(curve->end_links, step);
  else zrv2_walk::for_all_links(curve->end_links, step);
  return found;
}

ZRV2_equal_para_d_node* zrv2_attach_to_equal_para_group(ZRV2_g_node* curve, ZRV2_g_node* far_end,
                                                        ZRV2_p_node* help_parameter, ZRV2_equal_para* group,
                                                        ZRV2_node_list* list, ZRV2_d_node* representative) {
  if (curve == nullptr || far_end == nullptr || help_parameter == nullptr || group == nullptr || list == nullptr)
    return nullptr;
  auto* const member = new ZRV2_equal_para_d_node(curve, far_end, help_parameter, group, list, representative);
  // Marks the owning constraint as having a parameter tied to a group; release_with_status has the
  // mark recomputed when the member goes.
  if (ZRV2_d_node* const owner = constraint_of(help_parameter)) owner->d_flags |= ZRV2_d_node::kParameterValueMember;
  member->reset_for_evaluation(0);
  return member;
}

void zrv2_collect_group_members(ZRV2_g_node* group, ZRV2_stack<ZRV2_d_node>& out) {
  auto* const size = group != nullptr ? static_cast<ZRV2_equal_size*>(group->as_equal_size()) : nullptr;
  // A node that is not an equality group, or one without members, leaves `out` as it was. Entries
  // are pushed on top of whatever the stack already holds.
  if (size == nullptr || size->member_links == nullptr) return;
  zrv2_walk::for_all_links<ZRV2_ap_node>(size->member_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d != nullptr) out.push(d);
  });
}

ZRV2_d_node* zrv2_new_constraint_at_parameter(int kind, ZRV2_g_node* curve, ZRV2_g_node* other, double t,
                                              ZRV2_node_list* list) {
  ZRV2_geometry* const geometry = curve != nullptr ? curve->geometry_object() : nullptr;
  if (geometry == nullptr || other == nullptr || list == nullptr) return nullptr;
  // Each unique_ptr lets go of its object only in the call that hands it on: the help point to the
  // holder, then the holder to the constraint. An early return therefore leaks nothing.
  std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(geometry, 1, curve->context);
  if (help == nullptr) return nullptr;
  help->set_parameter(t);
  auto holder = std::make_unique<ZRV2_help_point_dimension>(kind);
  holder->set_help_point_a(help.release(), geometry);
  auto* const d = new ZRV2_d_node(holder.release(), curve, other, list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

// The caller picks the number and no counter is advanced here, unlike the group creation in
// merge_into_group.
ZRV2_equal_para* zrv2_make_equal_para(ZRV2_node_list* list, int number) {
  ZRV2_idimension_system* const system = list != nullptr ? zrv2_system_of_list(list) : nullptr;
  if (system == nullptr) return nullptr;
  auto* const group = new ZRV2_equal_para(list, number, &system->counts, system->context());
  group->reset_for_evaluation(0);
  return group;
}

int zrv2_join_equal_para(ZRV2_p_node* node, ZRV2_equal_para* group, ZRV2_node_list* list) {
  // Checked here because the node is dereferenced to build the arguments; a null group, list,
  // curve or far end is caught by the attach function, which then gives 0. The member gets no
  // representative.
  if (node == nullptr) return 0;
  return zrv2_attach_to_equal_para_group(node->owner_g_node(), zrv2_far_g_node(node), node, group, list, nullptr) !=
                 nullptr
             ? 1
             : 0;
}
