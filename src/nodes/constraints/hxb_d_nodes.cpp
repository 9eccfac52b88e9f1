// Profile-level dimensions: the profile offset, loop length and loop area, their edge records, the
// loop spokes, and their creation in a dimension system.

#include "nodes/constraints/hxb_d_nodes.h"

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "profile/ds_builder.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_node_reads::is_public_kind;

ZRV2_manager_globals* context_of_list(ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = list != nullptr ? zrv2_system_of_list(list) : nullptr;
  return system != nullptr ? system->context() : nullptr;
}

// Works from the list because the constructor below needs the pool before its node exists. The
// pointer goes into the context, which therefore has to outlive its users.
std::uint32_t* pool_of_list(ZRV2_node_list* list) {
  ZRV2_manager_globals* const context = context_of_list(list);
  return context != nullptr ? &context->flag_pool : nullptr;
}

// The constraint joining a and b, or null.
ZRV2_d_node* constraint_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  // The end links form a ring, so the walk ends when it is back at the head. The owner of
  // h->partner is the geometry at the constraint's other end; the first constraint in ring order
  // that has b there is taken.
  if (a == nullptr || b == nullptr || a->end_links == nullptr || a->end_links->head == nullptr) return nullptr;
  ZRV2_node* link = a->end_links->head;
  do {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    ZRV2_v_node* const v = h->node();
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    if (d != nullptr && h->partner != nullptr && h->partner->owner_node() == b) return d;
    link = link->next;
  } while (link != a->end_links->head);
  return nullptr;
}

}  // namespace

// ---- Edge records and small utilities ----

ZRV2_hxb_loop_edge::~ZRV2_hxb_loop_edge() {
  delete[] scratch;
  delete marks;
}

// Null slots are passed over, so a record without any nodes counts as fixed. One node of a
// non-public kind is enough for false, whatever its fixity.
bool ZRV2_hxb_loop_edge::is_fixed() const {
  for (ZRV2_g_node* g : {edge_node, middle_node, end_node}) {
    if (g == nullptr) continue;
    if (!is_public_kind(g->kind()) || g->fixity != kFixityFixed) return false;
  }
  return true;
}

// Counts the steps from start along next: in a ring A, B, C with start A, C gives 2 and A gives 0.
// The test on next ends a closed ring after one round and the null test ends an open chain; -1
// means the edge was not met.
int zrv2_edge_chain_length(const ZRV2_hxb_loop_edge* start, const ZRV2_hxb_loop_edge* edge) {
  int steps = 0;
  for (const ZRV2_hxb_loop_edge* e = start; e != nullptr; e = e->next) {
    if (e == edge) return steps;
    ++steps;
    if (e->next == start) break;
  }
  return -1;
}

zrv2_flag_mask_record* zrv2_flag_mask_record_of(zrv2_flag_mask_record** slot) {
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new zrv2_flag_mask_record();
  return *slot;
}

void zrv2_mark_edge_record(zrv2_flag_mask_record** slot, std::uint32_t bit) {
  if (zrv2_flag_mask_record* const record = zrv2_flag_mask_record_of(slot)) record->mask |= bit;
}

// The records run parallel to the chain, entry i for the i-th edge from start. The vector is
// lengthened where too short, so three edges and one existing record leave three, and bits already
// set stay set. Calls that share a vector must therefore begin at the same edge.
void zrv2_mark_edge_chain(ZRV2_hxb_loop_edge* start, std::vector<zrv2_flag_mask_record*>& records, std::uint32_t bit) {
  std::size_t i = 0;
  for (ZRV2_hxb_loop_edge* e = start; e != nullptr; e = e->next, ++i) {
    if (i >= records.size()) records.push_back(nullptr);
    zrv2_mark_edge_record(&records[i], bit);
    if (e->next == start) break;
  }
}

// For an area the roots are compared as well, which brings the difference to a length like the
// resolution. With 10000 required, 10001 measured and a resolution of 0.01 the plain difference of
// 1 fails, but the roots 100 and about 100.005 pass. The comparisons are strict, so a resolution
// of 0 accepts nothing.
bool zrv2_loop_value_satisfied(int area, double required, double measured, double resolution) {
  if (resolution > std::fabs(required - measured)) return true;
  if (area == 0) return false;
  return resolution > std::fabs(std::sqrt(std::fabs(required)) - std::sqrt(std::fabs(measured)));
}

// ---- Profile-level base ----

ZRV2_high_level_hxb_d_node::ZRV2_high_level_hxb_d_node(ZRV2_node_list* list, int kind_, void* profile_handle_)
    : ZRV2_d_node(list, pool_of_list(list)), profile_handle(profile_handle_) {
  kind = kind_;
  ZRV2_manager_globals* const context = context_of_list(list);
  zrv2_note_constraint_kind(context, kind);
  // Keeps the address of the context's provider field rather than the provider itself, so the
  // field can be set or replaced after the node is made. The dimension handle is looked up at
  // construction and is not filled in here when no provider is present yet.
  provider_slot = context != nullptr ? &context->provider : nullptr;
  if (ZRV2_hxb_provider* const p = provider()) dimension_handle = p->dimension_handle_of(profile_handle);
}

// Both notices go out before ZRV2_node::erase, while the node still has its list: the dimension
// system and the context are found through owner_list.
void ZRV2_high_level_hxb_d_node::erase() {
  if (ZRV2_idimension_system* const system = dimension_system()) system->note_erasing_node(this);
  notify_erased();
  ZRV2_node::erase();
}

ZRV2_idimension_system* ZRV2_high_level_hxb_d_node::dimension_system() {
  return owner_list != nullptr ? zrv2_system_of_list(owner_list) : nullptr;
}

void ZRV2_high_level_hxb_d_node::set_application_pointer(void* pointer) {
  if (ZRV2_hxb_provider* const p = provider()) p->dimension_pointer_changed(profile_handle, this, pointer);
}

// The profile handle and the dimension handle are told separately, and either may be null; the 1
// or 0 in the call says which of the two it is. use_first picks the saved status that counts as
// the old one.
void ZRV2_high_level_hxb_d_node::report_status_change(int status_version, ZRV2_manager_globals* context,
                                                      int use_first) {
  const int old_status = use_first != 0 ? saved_public_status : saved_public_status_2;
  if (profile_handle != nullptr)
    zrv2_dispatch_d_status(old_status, public_status, status_version, profile_handle, 1, context);
  if (dimension_handle != nullptr)
    zrv2_dispatch_d_status(old_status, public_status, status_version, dimension_handle, 0, context);
}

void ZRV2_high_level_hxb_d_node::reset_for_evaluation(int argument) { ZRV2_v_node::reset_for_evaluation(argument); }

void ZRV2_high_level_hxb_d_node::notify_erased() {
  ZRV2_hxb_provider* const p = provider();
  if (p == nullptr) return;
  // Without a profile handle, just a loop with a dimension handle is reported, straight through
  // ZRV_erased_node. With one, the provider gets event 1 instead. With no provider, neither
  // happens.
  if (profile_handle == nullptr) {
    if (is_hxb_loop() != 0 && dimension_handle != nullptr)
      ZRV_erased_node(ZRV_D_NODE, this, dimension_handle, context_of_list(owner_list));
    return;
  }
  p->dimension_event(1, this, profile_handle);
}

void ZRV2_high_level_hxb_d_node::prepare_for_resolution() {
  compute_orientation_sense();
  set_status(UNRESOLVED, 0);
}

ZRV2_hxb_offset_d_node::ZRV2_hxb_offset_d_node(ZRV2_node_list* list, void* profile_handle_)
    : ZRV2_high_level_hxb_d_node(list, HXB_OFFSET, profile_handle_) {}

// ---- Loops ----

ZRV2_hxb_loop_d_node::ZRV2_hxb_loop_d_node(ZRV2_node_list* list, int kind_, void* profile_handle_)
    : ZRV2_high_level_hxb_d_node(list, kind_, profile_handle_) {
  loop_edges.reserve(7);
  edge_data.reserve(7);
}

ZRV2_hxb_loop_d_node::~ZRV2_hxb_loop_d_node() { clear_edges(); }

void ZRV2_hxb_loop_d_node::erase() {
  // The value variable may outlive the loop: it must not reach the erased loop either.
  if (loop_variable != nullptr && loop_variable->companion_node == this) loop_variable->companion_node = nullptr;
  loop_variable = nullptr;
  // The hub outlives its loop only as an empty node: it must not reach the erased loop.
  if (ZRV2_hxb_loop_hub_g_node* const loop_hub_node = zrv2_as_loop_hub(hub)) loop_hub_node->loop = nullptr;
  hub = nullptr;
  ZRV2_high_level_hxb_d_node::erase();
}

// The provider answers 0 on success. With no provider, or on a failed read, loop_value keeps its
// previous value.
void ZRV2_hxb_loop_d_node::refresh_dimension_data() {
  double value = 0.0;
  if (ZRV2_hxb_provider* const p = provider(); p != nullptr && p->dimension_value(dimension_handle, &value) == 0)
    loop_value = value;
}

int ZRV2_hxb_loop_d_node::check_satisfied(ZRV2_manager_globals* context, int) {
  // A loop with a value variable has no fixed value to meet and counts as satisfied. Otherwise the
  // hub does the measuring, so a loop whose hub has not been set up yet answers 0.
  if (loop_variable != nullptr) return 1;
  ZRV2_hxb_loop_hub_g_node* const loop_hub_node = zrv2_as_loop_hub(hub);
  if (loop_hub_node == nullptr) return 0;
  // The loop's own edges measure the current positions whether or not the hub's edge sets are built.
  const double measured = loop_hub_node->sum_edge_values(0);
  const double resolution = zrv2_linear_resolution(context != nullptr ? context : loop_hub_node->context);
  return zrv2_loop_value_satisfied(is_area_loop(), loop_value, measured, resolution) ? 1 : 0;
}

// In the marked case just the nodes met during this call are recognised as duplicates, not entries
// already in out; the callers here pass an empty vector. The linear search stands in when the flag
// is not usable.
void ZRV2_hxb_loop_d_node::collect_geometry(std::vector<ZRV2_g_node*>& out) const {
  // Distinct under a visit mark: searching the output for every node costs the square of the loop.
  ZRV2_auto_reset_flag seen(pool_of_list(owner_list));
  const bool marked = zrv2_walk::usable(seen);
  for (const ZRV2_hxb_loop_edge* e : loop_edges)
    for (ZRV2_g_node* g : {e->edge_node, e->end_node, e->middle_node}) {
      if (g == nullptr) continue;
      if (marked ? seen.is_marked(g) : std::find(out.begin(), out.end(), g) != out.end()) continue;
      if (marked) seen.mark(g);
      out.push_back(g);
    }
}

// Answers the full count even when it exceeds capacity, so a caller can ask with capacity 0, size
// its arrays and ask again. Nine nodes with capacity 4 fill four entries and return 9.
int ZRV2_hxb_loop_d_node::count_dependencies(int capacity, ZRV2_g_node** nodes, int* ids) {
  std::vector<ZRV2_g_node*> found;
  collect_geometry(found);
  const int n = static_cast<int>(found.size());
  for (int i = 0; i < n && i < capacity; ++i) {
    if (nodes != nullptr) nodes[i] = found[i];
    if (ids != nullptr) ids[i] = found[i]->get_id();
  }
  return n;
}

int ZRV2_hxb_loop_d_node::get_variable_nodes(ZRV2_g_node** node_out, int* id_out) {
  if (node_out != nullptr) *node_out = loop_variable;
  if (id_out != nullptr) *id_out = loop_variable != nullptr ? loop_variable->get_id() : 0;
  return loop_variable != nullptr ? 1 : 0;
}

// Applies the conversions of set_loop, flags cut to 8 bits and null arrays read as 0 or null, so
// that a repeated call with the same arguments compares equal to what was stored.
bool ZRV2_hxb_loop_d_node::same_loop(int closed_, int orientation_, int third_flag_, int count, const char* kinds,
                                     ZRV2_g_node* const* edges, ZRV2_g_node* const* middles,
                                     ZRV2_g_node* const* ends) const {
  if (closed != static_cast<std::uint8_t>(closed_) || orientation != static_cast<std::uint8_t>(orientation_) ||
      third_flag != static_cast<std::uint8_t>(third_flag_) || count != static_cast<int>(loop_edges.size()))
    return false;
  for (int i = 0; i < count; ++i) {
    const ZRV2_hxb_loop_edge* const e = loop_edges[i];
    if (e->edge_kind != (kinds != nullptr ? kinds[i] : 0) || e->edge_node != (edges != nullptr ? edges[i] : nullptr) ||
        e->middle_node != (middles != nullptr ? middles[i] : nullptr) ||
        e->end_node != (ends != nullptr ? ends[i] : nullptr))
      return false;
  }
  return true;
}

// Undoes the registrations of set_loop slot by slot: a node that appears in two edges was added
// twice and is removed twice. The nodes themselves are not deleted, and they must still exist,
// also when the destructor calls this.
void ZRV2_hxb_loop_d_node::clear_edges() {
  for (ZRV2_hxb_loop_edge* e : loop_edges) {
    for (ZRV2_g_node* g : {e->edge_node, e->middle_node, e->end_node})
      if (g != nullptr) g->remove_dependent_constraint(this);
    delete e;
  }
  loop_edges.clear();
  edge_data.clear();
}

bool ZRV2_hxb_loop_d_node::set_loop(int closed_, int orientation_, int third_flag_, int count, const char* kinds,
                                    ZRV2_g_node* const* edges, ZRV2_g_node* const* middles, ZRV2_g_node* const* ends,
                                    void* const* values) {
  closed = static_cast<std::uint8_t>(closed_);
  orientation = static_cast<std::uint8_t>(orientation_);
  third_flag = static_cast<std::uint8_t>(third_flag_);
  clear_edges();
  ZRV2_hxb_loop_edge* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    auto* const e = new ZRV2_hxb_loop_edge();
    e->edge_kind = kinds != nullptr ? kinds[i] : 0;
    e->edge_node = edges != nullptr ? edges[i] : nullptr;
    e->middle_node = middles != nullptr ? middles[i] : nullptr;
    e->end_node = ends != nullptr ? ends[i] : nullptr;
    e->first_link = constraint_between(e->end_node, e->edge_node);
    e->second_link = constraint_between(e->end_node, e->middle_node);
    loop_edges.push_back(e);
    e->previous = previous;
    if (previous != nullptr) previous->next = e;
    previous = e;
    edge_data.push_back(values != nullptr ? values[i] : nullptr);
    for (ZRV2_g_node* g : {e->edge_node, e->middle_node, e->end_node})
      if (g != nullptr) g->add_dependent_constraint(this);
  }
  // With three edges e0, e1, e2 a closed loop gets e2->next = e0 and e0->previous = e2, an open
  // one null at both ends. A single closed edge points to itself, which the chain walks above
  // handle by testing next against start.
  if (!loop_edges.empty()) {
    ZRV2_hxb_loop_edge* const first = loop_edges.front();
    ZRV2_hxb_loop_edge* const last = loop_edges.back();
    last->next = closed != 0 ? first : nullptr;
    first->previous = closed != 0 ? last : nullptr;
  }
  return true;
}

ZRV2_g_node* ZRV2_hxb_loop_d_node::loop_variable_node() {
  if (loop_variable != nullptr) return loop_variable;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return nullptr;
  // Made on first request and then kept. While it is set, check_satisfied answers 1, and the
  // variable and the loop point at each other until erase cuts both links.
  auto* const variable =
      new ZRV2_variable_g_node(nullptr, &system->unknown_list, nullptr, &system->counts, system->context());
  // The stored value; the variable object gets its position cache as it loads it.
  variable->load_stored_value(loop_value);
  variable->companion_node = this;
  loop_variable = variable;
  return variable;
}

ZRV2_hxb_loop_length_d_node::ZRV2_hxb_loop_length_d_node(ZRV2_node_list* list, void* profile_handle_)
    : ZRV2_hxb_loop_d_node(list, HXB_LOOP_LENGTH, profile_handle_) {}

ZRV2_hxb_loop_area_d_node::ZRV2_hxb_loop_area_d_node(ZRV2_node_list* list, void* profile_handle_)
    : ZRV2_hxb_loop_d_node(list, HXB_LOOP_AREA, profile_handle_) {}

// ---- Spokes ----

ZRV2_hxb_loop_spoke_d_node::ZRV2_hxb_loop_spoke_d_node(ZRV2_g_node* hub_node, ZRV2_g_node* g, ZRV2_node_list* list)
    : ZRV2_d_node(new ZRV2_dimension(HXB_LOOP_SPOKE, 0.0), hub_node, g, list, HXB_LOOP_SPOKE, nullptr, 0) {
  // A spoke ties a geometry to the hub in the constraint graph but takes no equation of its own.
  equation_count_ = 0;
}

ZRV2_g_node* ZRV2_hxb_loop_spoke_d_node::hub() {
  ZRV2_g_node* const a = first_end_node();
  if (a != nullptr && a->kind() == kGKindHxbLoopHubNode) return a;
  ZRV2_g_node* const b = second_end_node();
  if (b != nullptr && b->kind() == kGKindHxbLoopHubNode) return b;
  return nullptr;
}

// ---- Loop set-up ----

void zrv2_set_up_loop_hub(ZRV2_idimension_system* system, ZRV2_hxb_loop_d_node* loop) {
  if (system == nullptr || loop == nullptr || loop->hub != nullptr) return;
  auto* const hub = new ZRV2_hxb_loop_hub_g_node(loop, &system->unknown_list, &system->counts, system->context());
  loop->set_hub(hub);
  ++system->loop_hub_count;
  hub->reset_for_evaluation(0);
  std::vector<ZRV2_g_node*> nodes;
  loop->collect_geometry(nodes);
  // One spoke per distinct node: four edges with their own edge and end nodes and one common
  // middle node give 9 spokes, not 12. The spokes go into internal_d_list, apart from the profile
  // dimensions in hxb_d_list.
  for (ZRV2_g_node* g : nodes) new ZRV2_hxb_loop_spoke_d_node(hub, g, &system->internal_d_list);
  // A value variable gets a driving r_node on the hub when it has none yet. Both start from the
  // loop's stored value, so variable and pattern value agree at the outset.
  if (loop->loop_variable != nullptr && loop->loop_variable->driving_node() == nullptr) {
    auto* const driven =
        new ZRV2_r_node(new ZRV2_dimension(loop->kind, loop->loop_value), hub, &system->r_list, loop->kind, nullptr);
    loop->loop_variable->link_driving_node(driven);
    loop->loop_variable->value = loop->loop_value;
  }
  if (zrv2_ds_builder_of(hub) == nullptr) zrv2_make_ds_builder(hub);
  if (hub->edges_built == 0) hub->rebuild_edges();
}

// ---- Creation in a dimension system ----

ZRV2_d_node* ZRV2_idimension_system::new_hxb_offset(void* profile_handle) {
  return new ZRV2_hxb_offset_d_node(&hxb_d_list, profile_handle);
}

ZRV2_d_node* ZRV2_idimension_system::new_hxb_loop_length(void* profile_handle) {
  zrv2_drop_cached_results(this);
  auto* const loop = new ZRV2_hxb_loop_length_d_node(&hxb_d_list, profile_handle);
  loop->refresh_dimension_data();
  return loop;
}

ZRV2_d_node* ZRV2_idimension_system::new_hxb_loop_area(void* profile_handle) {
  zrv2_drop_cached_results(this);
  auto* const loop = new ZRV2_hxb_loop_area_d_node(&hxb_d_list, profile_handle);
  loop->refresh_dimension_data();
  return loop;
}

bool ZRV2_idimension_system::set_loop_geometry(ZRV2_d_node* node, int closed, int orientation, int third_flag,
                                               int count, const char* edge_kinds, ZRV2_g_node* const* edge_nodes,
                                               ZRV2_g_node* const* middle_nodes, ZRV2_g_node* const* end_nodes,
                                               void* const* edge_values) {
  if (node == nullptr || node->is_hxb_loop() == 0 || count < 0) return false;
  auto* const loop = static_cast<ZRV2_hxb_loop_d_node*>(node);
  // An unchanged description returns before the cached results are dropped, so repeating the same
  // call does not cost the system its earlier results.
  if (loop->same_loop(closed, orientation, third_flag, count, edge_kinds, edge_nodes, middle_nodes, end_nodes))
    return true;
  zrv2_drop_cached_results(this);
  return loop->set_loop(closed, orientation, third_flag, count, edge_kinds, edge_nodes, middle_nodes, end_nodes,
                        edge_values);
}

bool ZRV2_idimension_system::dimension_value_of(void* handle, double* out) {
  ZRV2_manager_globals* const ctx = context();
  ZRV2_hxb_provider* const p = ctx != nullptr ? ctx->provider : nullptr;
  if (out == nullptr || p == nullptr) return false;
  return p->dimension_value(handle, out) == 0;
}

// Asks the provider afresh through the dimension handle; the loop_value stored in the loop is
// neither used nor updated.
bool ZRV2_idimension_system::loop_value_of(ZRV2_d_node* node, double* out) {
  if (node == nullptr || out == nullptr || node->is_hxb_loop() == 0) return false;
  return dimension_value_of(static_cast<ZRV2_hxb_loop_d_node*>(node)->dimension_handle, out);
}

void ZRV2_idimension_system::set_up_loop_hubs() {
  if (hxb_d_list.head == nullptr) return;
  ZRV2_node* node = hxb_d_list.head;
  do {
    // The next pointer is read before the loop is worked on. The set-up passes its new nodes other
    // lists (unknown_list, internal_d_list and r_list), not the ring walked here. The walk stops
    // at the head or on a null next.
    ZRV2_node* const next = node->next;
    ZRV2_d_node* const d = node->as_d_node();
    if (d != nullptr && d->is_hxb_loop() != 0) {
      auto* const loop = static_cast<ZRV2_hxb_loop_d_node*>(d);
      if (loop->hub == nullptr) zrv2_set_up_loop_hub(this, loop);
    }
    node = next;
  } while (node != hxb_d_list.head && node != nullptr);
}
