/*
 * Keeps groups of geometry nodes and works out one transform per group that its members'
 * geometries fit. A holder owns the groups in a linked list and reports the end of a group to an
 * optional sink; iterators walk such a list between the ends they saw when built. Fitting gathers
 * a group's geometries oldest first, runs the fitter in up to three stages and stores a transform
 * and a status in the group. Reading the fit only turns that stored result into a matrix, so a fit
 * must have run before the matrix means anything.
 */
#include "nodes/geometry_collections.h"

#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "resolve/transform_fit.h"
#include "zrv/zrv_enums.h"

// ---- Collection ----

bool ZRV2_g_node_collection_listnode::contains(const ZRV2_g_node* node) const {
  for (std::size_t i = 0; i < members.count(); ++i)
    if (members.at(i) == node) return true;
  return false;
}

ZRV2_g_node* ZRV2_g_node_collection_listnode::member(int i) const {
  // The stack answers newest first.
  const int n = member_count();
  // With three members, index 0 reads stack slot 2, the oldest, and index 2 reads slot 0, the
  // newest. An index outside the range gives null.
  if (i < 0 || i >= n) return nullptr;
  return members.at(static_cast<std::size_t>(n - 1 - i));
}

// The stack is rebuilt from its survivors. They are read oldest first and pushed back in that
// order, so member indices keep their relative order; a node held more than once loses all its
// entries.
bool ZRV2_g_node_collection_listnode::remove_member(const ZRV2_g_node* node) {
  if (!contains(node)) return false;
  std::vector<ZRV2_g_node*> kept;
  kept.reserve(members.count());
  for (int i = 0; i < member_count(); ++i)
    if (member(i) != node) kept.push_back(member(i));
  members.clear();
  for (ZRV2_g_node* g : kept) members.push(g);
  return true;
}

// ---- Iterator ----

ZRV2_g_node_collection_iter::ZRV2_g_node_collection_iter(const R8K_new_list* list_)
    : list(list_),
      first_node(list_ != nullptr ? list_->first : nullptr),
      last_node(list_ != nullptr ? list_->last : nullptr) {}

ZRV2_g_node_collection_listnode* ZRV2_g_node_collection_iter::first() {
  current = first_node;
  return static_cast<ZRV2_g_node_collection_listnode*>(current);
}

ZRV2_g_node_collection_listnode* ZRV2_g_node_collection_iter::last() {
  current = last_node;
  return static_cast<ZRV2_g_node_collection_listnode*>(current);
}

// The walk stops at the last node captured by the constructor, not at a null link, so a collection
// appended later is not visited. Once past the end it stays at null until first() or last()
// restarts it.
ZRV2_g_node_collection_listnode* ZRV2_g_node_collection_iter::next() {
  if (current == nullptr) return nullptr;
  current = current == last_node ? nullptr : current->next;
  return static_cast<ZRV2_g_node_collection_listnode*>(current);
}

ZRV2_g_node_collection_listnode* ZRV2_g_node_collection_iter::previous() {
  if (current == nullptr) return nullptr;
  current = current == first_node ? nullptr : current->prev;
  return static_cast<ZRV2_g_node_collection_listnode*>(current);
}

// ---- Holder ----

ZRV2_g_node_collection_holder::ZRV2_g_node_collection_holder(ZRV2_g_node_collection_sink* sink_, ZRV2_manager* manager_)
    : handle_cell(new void*(this)), sink(sink_), manager(manager_) {}

// The loop ends because destroy() unlinks the collection before deleting it, which moves the
// list's first pointer on. The sink still hears of each one, at a time when the handle cell is
// already gone.
ZRV2_g_node_collection_holder::~ZRV2_g_node_collection_holder() {
  delete handle_cell;
  handle_cell = nullptr;
  while (collections.first != nullptr) destroy(static_cast<ZRV2_g_node_collection_listnode*>(collections.first));
}

// The handle is the address of the heap cell that stores the holder's pointer, not the holder's
// own address, hence the extra dereference.
ZRV2_g_node_collection_holder* ZRV2_g_node_collection_holder::from_handle(void* handle) {
  return handle != nullptr ? static_cast<ZRV2_g_node_collection_holder*>(*static_cast<void**>(handle)) : nullptr;
}

ZRV2_g_node_collection_listnode* ZRV2_g_node_collection_holder::add_collection(void* key) {
  auto* collection = new ZRV2_g_node_collection_listnode(key);
  collections.append(collection);
  return collection;
}

bool ZRV2_g_node_collection_holder::append_collection(ZRV2_g_node_collection_listnode* collection) {
  // A collection that already sits in a list is refused and stays with its owner. An accepted one
  // belongs to this holder, which frees it with delete.
  if (collection == nullptr || collection->list != nullptr) return false;
  collections.append(collection);
  return true;
}

bool ZRV2_g_node_collection_holder::add_node(ZRV2_g_node* node, ZRV2_g_node_collection_listnode* collection) {
  if (node == nullptr || collection == nullptr) return false;
  collection->push_member(node);
  return true;
}

bool ZRV2_g_node_collection_holder::remove_node(ZRV2_g_node* node, ZRV2_g_node_collection_listnode* collection) {
  if (node == nullptr || collection == nullptr) return false;
  // The result is ignored: true means both arguments were given, not that the node was a member. A
  // collection emptied this way stays in the list.
  collection->remove_member(node);
  return true;
}

int ZRV2_g_node_collection_holder::delete_collection(ZRV2_g_node_collection_listnode* collection) {
  if (collection == nullptr) return 0;
  // The mark makes a repeated request harmless: a sink that asks for the same collection again
  // from its callback gets 1 and no second delete.
  if (collection->being_destroyed == 0) destroy(collection);
  return 1;
}

void ZRV2_g_node_collection_holder::take_off(ZRV2_g_node_collection_listnode* collection) {
  if (collection != nullptr && collection->list == &collections) collections.remove_node(collection);
}

// The order matters: the mark comes first to stop re-entry, the unlinking next so the sink sees a
// list without the collection, and the delete last because the sink still receives the pointer and
// its key.
void ZRV2_g_node_collection_holder::destroy(ZRV2_g_node_collection_listnode* collection) {
  collection->being_destroyed = 1;
  take_off(collection);
  if (sink != nullptr) sink->collection_destroyed(collection, collection->key);
  delete collection;
}

// A collection containing the node is destroyed whole, not just reduced by that member.
void ZRV2_g_node_collection_holder::forget_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  // Collected first: destroying while walking would cut the walk.
  std::vector<ZRV2_g_node_collection_listnode*> doomed;
  for (R8K_new_listnode* n = collections.first; n != nullptr; n = n == collections.last ? nullptr : n->next) {
    auto* collection = static_cast<ZRV2_g_node_collection_listnode*>(n);
    if (collection->being_destroyed == 0 && collection->contains(node)) doomed.push_back(collection);
  }
  for (ZRV2_g_node_collection_listnode* collection : doomed) destroy(collection);
}

int ZRV2_g_node_collection_holder::read_fit(ZRV2_g_node_collection_listnode* collection, double* matrix,
                                            double* factor) const {
  if (collection == nullptr) return -1;
  const int status = collection->fit_status;
  // A status outside this range returns with matrix and factor untouched, so the caller must check
  // the status before using them.
  if (status < 0 || status > kFitDoneWithDeviation) return status;
  const ZRV2_manager_globals* context = manager != nullptr ? manager->context : nullptr;
  const double angular = zrv2_angular_resolution(context);
  const double linear = zrv2_linear_resolution(context);
  const ZRV2_transform_2d identity;
  // A status in range but below kFitDone yields the identity, not a transform left over from an
  // earlier fit.
  const ZRV2_transform_2d& out = status >= kFitDone ? collection->fit_transform : identity;
  out.to_matrix(matrix, angular, linear, nullptr, nullptr, factor);
  return status;
}

void ZRV2_g_node_collection_holder::fit_all() {
  for (R8K_new_listnode* n = collections.first; n != nullptr; n = n == collections.last ? nullptr : n->next)
    fit(static_cast<ZRV2_g_node_collection_listnode*>(n));
}

namespace {
// The nodes whose geometry is taken: a scoped visit mark, or a search of the nodes taken so far
// when no mark bit is free.
class taken_nodes {
 public:
  explicit taken_nodes(std::uint32_t* pool) : mark_(pool) {}
  bool has(ZRV2_g_node* g) const {
    // The choice between mark and search must match the one in take(), or a node recorded one way
    // would be looked up the other way.
    if (mark_.bit() != 0) return mark_.is_marked(g);
    for (std::size_t i = 0; i < fallback_.count(); ++i)
      if (fallback_.at(i) == g) return true;
    return false;
  }
  void take(ZRV2_g_node* g) {
    if (mark_.bit() != 0) mark_.mark(g);
    else fallback_.push(g);
  }

 private:
  ZRV2_auto_reset_flag mark_;  // cleared from every marked node when the fit ends
  ZRV2_stack<ZRV2_g_node> fallback_;
};

// Each node once, its geometry pushed in collection order (the fit reads its stack oldest first).
void add_geometry(ZRV2_g_node* g, taken_nodes& seen, ZRV2_stack<ZRV2_geometry>& geometries) {
  if (g == nullptr || zrv2_is_internal_kind(g->kind()) || !g->has_geometry() || seen.has(g)) return;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return;
  // Recorded only once a geometry is found, so nodes taken and geometries pushed stay equal in
  // number.
  seen.take(g);
  geometries.push(geometry);
}

bool needs_shape_fit(const ZRV2_geometry* first) {
  const int kind = first->kind();
  return kind == PARAMETRIC || kind == SPLINE || kind == UNI_SCALABLE_SET;
}
}  // namespace

void ZRV2_g_node_collection_holder::fit(ZRV2_g_node_collection_listnode* collection) {
  if (collection == nullptr) return;
  // 1. The geometries: a member whose shape depends on others brings its whole dependence group.
  ZRV2_manager_globals* const context = manager != nullptr ? manager->context : nullptr;
  taken_nodes seen(context != nullptr ? &context->flag_pool : nullptr);
  ZRV2_stack<ZRV2_geometry> geometries;
  ZRV2_solve_state* state = nullptr;
  for (int i = 0; i < collection->member_count(); ++i) {
    ZRV2_g_node* const g = collection->member(i);
    if (g == nullptr || zrv2_is_internal_kind(g->kind())) continue;
    // The solve state comes from the first member that has one, internal kinds excepted.
    if (state == nullptr) state = g->solve_state();
    if (g->has_dependent_shape()) {
      ZRV2_stack<ZRV2_g_node> group;
      g->collect_dependent_nodes(group, 1);
      // The stack gives its newest entry at index 0, so counting down pushes the group oldest
      // first. A group node that is also a member itself is taken once, at its first appearance.
      for (std::size_t k = group.count(); k-- > 0;) add_geometry(group.at(k), seen, geometries);
    } else {
      add_geometry(g, seen, geometries);
    }
  }
  // 2.
  if (geometries.count() == 0) {
    collection->fit_status = kFitNothingToFit;
    return;
  }
  // 3-5. A failed fit leaves the transform as it was.
  ZRV2_transform_fit fitter(geometries, context, state);
  int deviation = 0;
  int scaled = 0;
  ZRV2_transform_2d first;  // identity unless the first geometry's shape is fitted
  // The highest index is the oldest entry, so the first geometry collected decides alone whether
  // the shape stage runs.
  if (needs_shape_fit(geometries.at(geometries.count() - 1))) {
    if (fitter.fit(1, &first, nullptr, nullptr, &scaled) == 0) {
      collection->fit_status = kFitFailed;
      return;
    }
    deviation |= scaled;
  }
  // No transform is requested from this stage; only its success and its deviation flag are used
  // here.
  if (fitter.fit(2, nullptr, nullptr, nullptr, &scaled) == 0) {
    collection->fit_status = kFitFailed;
    return;
  }
  deviation |= scaled;
  ZRV2_transform_2d second;
  if (fitter.fit(0, &second, nullptr, nullptr, &scaled) == 0) {
    collection->fit_status = kFitFailed;
    return;
  }
  deviation |= scaled;
  const double angular = zrv2_angular_resolution(context);
  const double relative = zrv2_relative_tolerance(context);
  // The stored transform is written only here, after all stages succeeded. Without a shape stage,
  // first is still the identity.
  ZRV2_transform_2d::compose(second, collection->fit_transform, first, angular, relative);
  // One stage reporting a deviation is enough: flags 0, 1 and 0 combine to 1 and give
  // kFitDoneWithDeviation.
  collection->fit_status = deviation != 0 ? kFitDoneWithDeviation : kFitDone;
}
