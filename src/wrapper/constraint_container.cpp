// The common container: construction, the two id maps and the answers of operations that only the
// two-dimensional container gives.

#include "wrapper/constraint_container.h"

#include <cstdio>
#include <stdexcept>

#include "wrapper/tool/tool_hash.h"

namespace constraint {

namespace {

constexpr std::uint64_t kMapBuckets = 5000;
// A map holding more than this many entries per bucket is filed again over four times the buckets,
// so a lookup walks a short chain however large the model grows.
constexpr std::uint64_t kMapEntriesPerBucket = 2;
constexpr std::uint64_t kMapGrowth = 4;
// Being non-zero, this answer also passes a plain truth test, so a caller has to compare with it
// to tell a refusal from the 1 that the map methods return on success.
constexpr int kNotSupported = 4;

// Deletes the per-id map and, through its unique_ptrs, every geometry filed under that id. The map
// keeps bare void pointers, so this function must match the type StoreGeometry files.
void release_types(void** value, void* /*user*/) {
  delete static_cast<GeometryTypeMap*>(*value);
  *value = nullptr;
}

// Counterpart of release_types for the constraint map: deleting the cell deletes the Dimension_c
// it owns.
void release_cell(void** value, void* /*user*/) {
  delete static_cast<ConstraintCell*>(*value);
  *value = nullptr;
}

// A null map reads as "id not filed", which lets the erasing methods call this without checking
// their map first.
GeometryTypeMap* types_of(const tool_hash_table* map, int id) {
  return map == nullptr ? nullptr : static_cast<GeometryTypeMap*>(tool_hash_find(map, tool_hash_int_to_key(id)));
}

ConstraintCell* cell_of(const tool_hash_table* map, int id) {
  return map == nullptr ? nullptr : static_cast<ConstraintCell*>(tool_hash_find(map, tool_hash_int_to_key(id)));
}

// A map that could not grow stays as it is: only its lookups are slower.
void grow_if_crowded(tool_hash_table* map) {
  // With 5000 buckets a map is left alone up to 10000 entries; the 10001st has it filed again over
  // 20000.
  if (map->entry_count > kMapEntriesPerBucket * map->bucket_count)
    tool_hash_resize(map, kMapGrowth * map->bucket_count);
}

}  // namespace

ConstraintContainer_ci::ConstraintContainer_ci(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks)
    : callbacks_(std::move(callbacks)) {
  // The exception is thrown as a pointer, so only a handler for std::exception* catches it, and
  // that handler has to delete it. The test comes before CreateMaps: the destructor does not run
  // when a constructor throws, so maps made earlier would leak.
  if (!callbacks_) throw static_cast<std::exception*>(new std::runtime_error("No callbacks instance set"));
  CreateMaps();
}

// The maps are raw pointers that nothing else frees here. They go first, so the filed objects are
// destroyed while the callbacks object still exists.
ConstraintContainer_ci::~ConstraintContainer_ci() {
  DestroyMaps();
  callbacks_.reset();
  pending_removals_.clear();
}

int ConstraintContainer_ci::AddGeometry(const int&, const int&, const int&) { return kNotSupported; }
int ConstraintContainer_ci::RemoveGeometry(const int&, const int&) { return kNotSupported; }
int ConstraintContainer_ci::GeometryChanged(const int&, const int&) { return kNotSupported; }
int ConstraintContainer_ci::AddConstraint(const int&, const int&, const int&) { return kNotSupported; }
int ConstraintContainer_ci::RemoveConstraint(const int&) { return kNotSupported; }
int ConstraintContainer_ci::ConstraintChanged(const int&) { return kNotSupported; }
int ConstraintContainer_ci::AutoConstrain(const int&, const int&, const int&, const int&, const int&) {
  return kNotSupported;
}
int ConstraintContainer_ci::AutoDimension(const int&, const int&, const int&, const int&, const int&) {
  return kNotSupported;
}
int ConstraintContainer_ci::Drag(const std::vector<int>&, const std::vector<int>&, const Transform3D&) {
  return kNotSupported;
}
int ConstraintContainer_ci::Evaluate() { return kNotSupported; }
int ConstraintContainer_ci::Reset() { return kNotSupported; }
int ConstraintContainer_ci::Undo() { return kNotSupported; }
int ConstraintContainer_ci::DebugTransmit(const std::string&) { return kNotSupported; }
// The base class never fills pending_removals_, so queueing and flushing answer 0 (nothing done)
// rather than kNotSupported.
int ConstraintContainer_ci::QueueConstraintRemoval(const int&) { return 0; }
int ConstraintContainer_ci::FlushConstraintRemovals() { return 0; }

// Makes only the map that is missing, so a repeated call keeps what is filed. After a failure the
// store, find and walk methods answer 0 for the map that stayed null.
int ConstraintContainer_ci::CreateMaps() {
  if (geometry_map_ == nullptr) geometry_map_ = tool_hash_create(kMapBuckets, nullptr, nullptr);
  if (constraint_map_ == nullptr) constraint_map_ = tool_hash_create(kMapBuckets, nullptr, nullptr);
  return geometry_map_ != nullptr && constraint_map_ != nullptr ? 1 : 0;
}

int ConstraintContainer_ci::DestroyMaps() {
  tool_hash_destroy(&geometry_map_, nullptr, release_types, nullptr);
  tool_hash_destroy(&constraint_map_, nullptr, release_cell, nullptr);
  return 1;
}

// Ownership passes to the container only with the answer 1; on 0 the caller still has to free the
// object.
int ConstraintContainer_ci::StoreGeometry(int id, int type, consGeometry_c* object) {
  if (object == nullptr || geometry_map_ == nullptr) return 0;
  if (GeometryTypeMap* const types = types_of(geometry_map_, id)) {
    std::unique_ptr<consGeometry_c>& slot = (*types)[type];
    // Resetting a unique_ptr to the pointer it already holds would delete the object and leave the
    // slot dangling, so filing the same object twice must change nothing.
    if (slot.get() != object) slot.reset(object);
    return 1;
  }
  auto types = std::make_unique<GeometryTypeMap>();
  (*types)[type].reset(object);
  // Until the insertion succeeds the new map belongs to the local unique_ptr. On failure the
  // object is released first, or it would be destroyed along with that map.
  if (tool_hash_insert(geometry_map_, tool_hash_int_to_key(id), types.get()) != 1) {
    (*types)[type].release();  // the caller keeps the object
    return 0;
  }
  types.release();
  // Only a new id adds a table entry: types 0 and 3 under id 7 share one, so the branch above has
  // no need to grow the table.
  grow_if_crowded(geometry_map_);
  return 1;
}

// Lends the pointer, which stays owned by the map and is invalid once the entry is erased or
// replaced. The output is untouched when the answer is 0.
int ConstraintContainer_ci::FindGeometry(int id, int type, consGeometry_c** out) const {
  if (geometry_map_ == nullptr || out == nullptr) return 0;
  const GeometryTypeMap* const types = types_of(geometry_map_, id);
  if (types == nullptr) return 0;
  const auto it = types->find(type);
  if (it == types->end()) return 0;
  *out = it->second.get();
  return 1;
}

int ConstraintContainer_ci::EraseGeometry(int id, int type) {
  GeometryTypeMap* const types = types_of(geometry_map_, id);
  if (types == nullptr) return 0;
  const bool erased = types->erase(type) == 1;
  // With types 0 and 1 filed, erasing type 0 answers 1 and keeps the id. Erasing type 1 then
  // empties the map, and the id's entry goes too, so a walk over the ids meets no empty map.
  if (!types->empty()) return erased ? 1 : 0;
  tool_hash_remove(geometry_map_, tool_hash_int_to_key(id), nullptr, release_types, nullptr);
  return 1;
}

// Unlike StoreGeometry, this never replaces: a second object for an id is refused and stays with
// the caller.
int ConstraintContainer_ci::StoreConstraint(int id, Dimension_c* object) {
  if (object == nullptr || constraint_map_ == nullptr) return 0;
  if (cell_of(constraint_map_, id) != nullptr) {
    // Only reports; the program runs on and the constraint filed earlier is unchanged.
    std::fprintf(stderr, "Assertion failed: %s (FILE '%s', LINE %d)\n", "false", "cons_constraint_container", 190);
    return 0;
  }
  auto cell = std::make_unique<ConstraintCell>();
  cell->object.reset(object);
  if (tool_hash_insert(constraint_map_, tool_hash_int_to_key(id), cell.get()) != 1) {
    cell->object.release();  // the caller keeps the object
    return 0;
  }
  cell.release();
  grow_if_crowded(constraint_map_);
  return 1;
}

int ConstraintContainer_ci::FindConstraint(int id, Dimension_c** out) const {
  if (constraint_map_ == nullptr || out == nullptr) return 0;
  const ConstraintCell* const cell = cell_of(constraint_map_, id);
  // The walk methods hand out the cells themselves, so a cell may have been emptied; that counts
  // as not found.
  if (cell == nullptr || !cell->object) return 0;
  *out = cell->object.get();
  return 1;
}

// Destroys the Dimension_c with its cell, so pointers obtained from FindConstraint for this id
// become invalid.
int ConstraintContainer_ci::EraseConstraint(int id) {
  if (cell_of(constraint_map_, id) == nullptr) return 0;
  return tool_hash_remove(constraint_map_, tool_hash_int_to_key(id), nullptr, release_cell, nullptr);
}

int ConstraintContainer_ci::FirstGeometry(int* id, GeometryTypeMap** types) const {
  if (id == nullptr || types == nullptr || geometry_map_ == nullptr) return 0;
  tool_hash_key key = 0;
  void* value = nullptr;
  if (tool_hash_first(geometry_map_, &key, &value) != 1) return 0;
  *id = tool_hash_key_to_int(key);
  *types = static_cast<GeometryTypeMap*>(value);
  return 1;
}

// The position of the walk lies in the id alone: pass back the id received last from FirstGeometry
// or from this method. At the end the answer is 0 and both outputs keep their values.
int ConstraintContainer_ci::NextGeometry(int* id, GeometryTypeMap** types) const {
  if (id == nullptr || types == nullptr || geometry_map_ == nullptr) return 0;
  tool_hash_key key = tool_hash_int_to_key(*id);
  void* value = nullptr;
  if (tool_hash_next(geometry_map_, &key, &value) != 1) return 0;
  *id = tool_hash_key_to_int(key);
  *types = static_cast<GeometryTypeMap*>(value);
  return 1;
}

int ConstraintContainer_ci::FirstConstraint(int* id, ConstraintCell** cell) const {
  if (id == nullptr || cell == nullptr || constraint_map_ == nullptr) return 0;
  tool_hash_key key = 0;
  void* value = nullptr;
  if (tool_hash_first(constraint_map_, &key, &value) != 1) return 0;
  *id = tool_hash_key_to_int(key);
  *cell = static_cast<ConstraintCell*>(value);
  return 1;
}

// Walks like NextGeometry, but lends the cell and not the object, so the caller must allow for an
// empty one.
int ConstraintContainer_ci::NextConstraint(int* id, ConstraintCell** cell) const {
  if (id == nullptr || cell == nullptr || constraint_map_ == nullptr) return 0;
  tool_hash_key key = tool_hash_int_to_key(*id);
  void* value = nullptr;
  if (tool_hash_next(constraint_map_, &key, &value) != 1) return 0;
  *id = tool_hash_key_to_int(key);
  *cell = static_cast<ConstraintCell*>(value);
  return 1;
}

}  // namespace constraint
