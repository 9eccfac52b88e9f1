// The rigid set node: construction and teardown, member counts, registration of the nodes that join
// the set, fixity, statuses passed to members, and the member-following geometry operations.

#include "sets/set_g_node.h"

#include "prune/passive_in_set_repository.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/v_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

// The flag word bit of a node being erased (the geometry node's erase sets it).
constexpr std::uint32_t kFlagBeingErased = 1u << 30;

// Calls f on every member; the next member is read first, so f may move the current one out.
template <class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  const int n = list->count();
  ZRV2_node* node = list->head;
  for (int i = 0; i < n && node != nullptr; ++i) {
    ZRV2_node* const next = node->next;
    const bool last = next == list->head;
    if (ZRV2_g_node* const g = node->as_g_node()) f(g);
    if (last || next == nullptr) break;
    node = next;
  }
}

}  // namespace

bool zrv2_is_public_kind(int kind) { return !zrv2_is_internal_kind(kind); }

ZRV2_set_g_node* zrv2_as_set(ZRV2_g_node* node) {
  return node != nullptr && node->as_set_g_node() != nullptr ? dynamic_cast<ZRV2_set_g_node*>(node) : nullptr;
}

// ---- Construction and teardown ----

ZRV2_set_g_node::ZRV2_set_g_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_record,
                                 int /*build_node*/)
    : ZRV2_g_node(statistics, context_record) {
  initialise_set_part();
}

ZRV2_set_g_node::ZRV2_set_g_node(void* geometry_source, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                 ZRV2_manager_globals* context_record, int geometry_option)
    : ZRV2_g_node(geometry_source, list, kGKindSet, statistics, context_record,
                  geometry_option != 0 && geometry_source != nullptr ? 1 : 0, 0, 0, 0) {
  initialise_set_part();
}

ZRV2_set_g_node::~ZRV2_set_g_node() {
  // Parked members come back to the member list first, so that they are let go with the others.
  restore_passive_members(nullptr, nullptr, nullptr, nullptr, 0);
  release_set_part();
}

void ZRV2_set_g_node::initialise_set_part() {
  members = new ZRV2_set_g_node_list(this);
  registered = nullptr;
  registered_size = registered_cap = 0;
  fixed_members = frozen_members = 0;
  sole_fixed = nullptr;
  set_state = 0;
  passive = nullptr;
}

void ZRV2_set_g_node::release_set_part() {
  if (members != nullptr) {
    // Members are never owned: a set deleted without erase lets them go unlinked.
    while (members->head != nullptr) members->head->move_to_list(nullptr, nullptr);
    delete members;
    members = nullptr;
  }
  delete[] registered;
  registered = nullptr;
  registered_size = registered_cap = 0;
}

void ZRV2_set_g_node::erase() {
  if ((flags & kFlagBeingErased) != 0) return;
  restore_passive_members(nullptr, nullptr, nullptr, nullptr, 0);
  // Registrations go first: leaving clears each node's record of the set. A node registered for
  // another reason (a pattern or a copy over the set) is told the set goes, as any attached node is
  // when its base node is erased; it may erase itself then, and reads nothing of the set after.
  while (registered_size > 0) {
    ZRV2_g_node* const node = registered[registered_size - 1];
    if (node != nullptr && node->dependent_constraints() == this) {
      node->leave_set();  // calls remove_attached_node on this set
    }
    if (registered_size > 0 && registered[registered_size - 1] == node) remove_attached_node(node);
    if (node != nullptr) node->detach_node(this);
  }
  ZRV2_node_list* const home = owner_list != nullptr && is_linked() ? owner_list : nullptr;
  if (members != nullptr) {
    while (members->head != nullptr) {
      ZRV2_node* const member = members->head;
      member->move_to_list(home, nullptr);
      if (home == nullptr) break;
    }
  }
  release_set_part();
  ZRV2_g_node::erase();
}

// ---- Counts ----

void ZRV2_set_g_node::count_fixed_members() {
  fixed_members = frozen_members = 0;
  sole_fixed = nullptr;
  for_each_member(members, [this](ZRV2_g_node* m) {
    if (!zrv2_is_public_kind(m->kind())) return;
    if (m->fixity == kFixityFixed) {
      ++fixed_members;
      sole_fixed = m;
    } else if (m->fixity == kFixityFrozen) {
      ++frozen_members;
    }
  });
  if (fixed_members > 1) sole_fixed = nullptr;
}

void ZRV2_set_g_node::refresh_derived_values() { count_fixed_members(); }

ZRV2_vector_2d ZRV2_set_g_node::average_member_position() {
  ZRV2_vector_2d sum;
  int n = 0;
  for_each_member(members, [&](ZRV2_g_node* m) {
    ZRV2_geometry* const g = m->geometry_object();
    if (g == nullptr) return;
    ZRV2_vector_2d p;
    g->reference_point(p, 1);
    sum.x += p.x;
    sum.y += p.y;
    ++n;
  });
  if (n > 0) {
    sum.x /= n;
    sum.y /= n;
  }
  return sum;
}

bool ZRV2_set_g_node::build_passive_repository() {
  delete passive;
  passive = new ZRV2_passive_in_set_repository(this);
  if (passive->analyse() != 0) return true;
  delete passive;
  passive = nullptr;
  return false;
}

void ZRV2_set_g_node::restore_passive_members(std::int32_t* identity_counter, std::int32_t* class_counter,
                                              std::int32_t* sum_counter, std::int32_t* line_class_counter, int mode) {
  if (passive == nullptr) return;
  ZRV2_passive_in_set_repository* const repository = passive;
  passive = nullptr;
  repository->restore(identity_counter, class_counter, sum_counter, line_class_counter, mode);
  delete repository;
}

void ZRV2_set_g_node::collect_passive_results(ZRV2_flag& /*flag*/, void* out_1, void* out_2, void* out_3, void* out_4) {
  restore_passive_members(static_cast<std::int32_t*>(out_1), static_cast<std::int32_t*>(out_2),
                          static_cast<std::int32_t*>(out_3), static_cast<std::int32_t*>(out_4), 0);
}

// ---- Registration ----

void ZRV2_set_g_node::add_attached_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  for (int i = 0; i < registered_size; ++i)
    if (registered[i] == node) return;
  if (registered == nullptr) {
    registered = new ZRV2_g_node*[2]();
    registered_cap = 2;
    registered_size = 0;
  } else if (registered_size >= registered_cap) {
    int grown = registered_cap * 4 / 3;
    if (grown <= registered_cap) grown = registered_cap + 1;
    auto* const bigger = new ZRV2_g_node*[grown]();
    for (int i = 0; i < registered_size; ++i) bigger[i] = registered[i];
    delete[] registered;
    registered = bigger;
    registered_cap = grown;
  }
  registered[registered_size++] = node;
}

void ZRV2_set_g_node::remove_attached_node(ZRV2_g_node* node) {
  if (node == nullptr || registered == nullptr) return;
  int at = -1;
  for (int i = 0; i < registered_size; ++i)
    if (registered[i] == node) {
      at = i;
      break;
    }
  if (registered_size * 4 > registered_cap * 3 || registered_cap < 3) {
    if (at < 0) return;
    for (int i = at; i + 1 < registered_size; ++i) registered[i] = registered[i + 1];
    registered[--registered_size] = nullptr;
    return;
  }
  int smaller = registered_cap * 7 / 8;
  if (smaller < 2) smaller = 2;
  auto* const kept = new ZRV2_g_node*[smaller]();
  int n = 0;
  for (int i = 0; i < registered_size; ++i)
    if (i != at && n < smaller) kept[n++] = registered[i];
  delete[] registered;
  registered = kept;
  registered_cap = smaller;
  if (at >= 0) --registered_size;
}

int ZRV2_set_g_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                        ZRV2_g_node** nodes, int* handles) {
  int count = 0;
  for (int i = 0; i < registered_size; ++i) {
    ZRV2_g_node* const node = registered[i];
    if (node == nullptr || node->is_internal() || zrv2_is_internal_kind(node->kind()) || flag.is_marked(node)) continue;
    flag.mark(node);
    stack.push(node);
    if (count < capacity) {
      if (nodes != nullptr) nodes[count] = node;
      if (handles != nullptr) handles[count] = node->get_id();
    }
    ++count;
  }
  return count;
}

// Like every flood step, this only offers the neighbours: the collector marks what it takes, and
// skips what is marked already. A neighbour marked here would never be taken, so a flood that
// reached the set before its members would lose them, their constraints and all tied to them.
void ZRV2_set_g_node::mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_g_node::mark_connected_nodes(flag, stack);
  for (int i = 0; i < registered_size; ++i) {
    ZRV2_g_node* const node = registered[i];
    if (node != nullptr && !flag.is_marked(node)) stack.push(node);
  }
}

// ---- Fixity ----

bool ZRV2_set_g_node::is_fixed() { return fixed_members > 0; }

int ZRV2_set_g_node::is_fixed_or_frozen() {
  if (effective_fixity() != kFixityFree) return 1;
  if (fixed_members == 0) return 0;
  if (fixed_members > 1) return 1;
  ZRV2_g_node* const only = sole_fixed;
  const int k = only != nullptr ? only->kind() : kGKindNotGeometry;
  return k == kGKindPoint || k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle ? 0 : 1;
}

int ZRV2_set_g_node::freedom_split(int* open_freedoms) {
  int held = 0;
  if (zrv2_is_public_kind(kind()) && fixity == kFixityFixed) {
    held = 3;
  } else if (members == nullptr || members->head == nullptr) {
    held = 0;
  } else {
    for_each_member(members, [&held](ZRV2_g_node* m) {
      if (held >= 3) return;
      bool counts = zrv2_is_public_kind(m->kind()) && m->fixity == kFixityFixed;
      if (!counts && m->is_offset_g_node() != 0) {
        ZRV2_g_node* const base = m->get_offset_base();
        counts = base != nullptr && base != m && base->is_fixed_or_frozen() != 0;
      }
      if (counts) held += m->rigid_freedoms();
    });
    if (held > 3) held = 3;
  }
  if (open_freedoms != nullptr) *open_freedoms = 3 - held;
  return held;
}

// ---- Statuses ----

void ZRV2_set_g_node::set_members_status(int status_) {
  for_each_member(members, [status_](ZRV2_g_node* m) { m->set_status(status_, 0); });
}

void ZRV2_set_g_node::mark_under_defined() {
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
  for_each_member(members, [](ZRV2_g_node* m) {
    if (m->status == RESOLVED) m->set_status(UNDER_DEF, 0);
  });
}

void ZRV2_set_g_node::pass_status_to_members(int status_) {
  int passed = -1;
  if (zrv2_is_public_kind(kind()) && is_fixed_or_frozen() != 0) {
    if (status == UNRESOLVED) passed = G_OVER_DEFINED;
    else if (status == NOT_CHANGED) passed = G_NOT_CHANGED;
  } else if (status_ != G_WELL_DEFINED && status_ != G_UNDER_DEFINED) {
    passed = status_;
  }
  if (passed < 0) return;
  for_each_member(members, [passed](ZRV2_g_node* m) {
    m->lower_public_status(passed);
    if (m->get_split_original() != nullptr) {
      ZRV2_g_node* const original = m->get_original();
      if (original != nullptr && original != m) original->lower_public_status(passed);
    }
  });
}

void ZRV2_set_g_node::set_resolved_directly() { set_resolved_directly(nullptr, nullptr); }

void ZRV2_set_g_node::set_resolved_directly(ZRV2_subdiagram* subdiagram, ZRV2_node_list* /*list*/) {
  // Members the subdiagram holds records for (a fixed member held as a reference, say) keep the
  // status that group gives them; every other member was carried by the set and is resolved with it.
  ZRV2_auto_reset_flag covered(context != nullptr ? &context->flag_pool : nullptr);
  if (subdiagram != nullptr) {
    for (int i = 0, n = subdiagram->primary_count(); i < n; ++i)
      if (ZRV2_g_node* const g = subdiagram->primary_node(i)) covered.mark(g);
    for (int i = 0, n = subdiagram->secondary_count(); i < n; ++i)
      if (ZRV2_g_node* const g = subdiagram->secondary_node(i)) covered.mark(g);
  }
  const bool rigid = kind() == kGKindSet;
  for_each_member(members, [rigid, &covered](ZRV2_g_node* m) {
    if (covered.is_marked(m)) return;
    m->set_status(RESOLVED, 0);
    if (rigid) m->resolve_first_r_node();
  });
  ZRV2_g_node::set_resolved_directly();
}

// ---- Single-anchor state ----

int ZRV2_set_g_node::check_set_state() {
  if (set_state == 2) return 1;
  if (set_state == 3) return 0;
  const bool set_movable = zrv2_is_internal_kind(kind()) || fixity != kFixityFixed;
  int anchors = 0;
  for_each_member(members, [&](ZRV2_g_node* m) {
    if (anchors > 1) return;
    bool anchor = set_movable && zrv2_is_public_kind(m->kind()) && m->fixity == kFixityFixed;
    if (!anchor) {
      zrv2_walk::for_active_links(m->end_links, [&anchor](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) anchor = true;
      });
    }
    if (anchor) ++anchors;
  });
  const int answer = anchors == 1 ? 1 : 0;
  if (set_state == 1) set_state = answer != 0 ? 2 : 3;
  return answer;
}

void ZRV2_set_g_node::mark_set_state(int /*state*/) { set_state = 1; }
void ZRV2_set_g_node::clear_set_state() { set_state = 0; }

// ---- Own virtual operations ----

bool ZRV2_set_g_node::fixes_scale(ZRV2_d_node* /*constraint*/) { return false; }
bool ZRV2_set_g_node::accepts_member_constraint(ZRV2_d_node* /*constraint*/) { return false; }
