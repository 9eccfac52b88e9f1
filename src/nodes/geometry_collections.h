#pragma once
// Geometry collections: named groups of geometry nodes kept by a manager's collection holder. After
// an evaluation each collection gets the transform that best carries its geometries' recorded
// positions onto their new ones. Erasing a geometry node destroys every collection that contains it;
// the holder's sink hears of every destroyed collection. The holder owns its collections; the
// collections never own their geometry nodes.

#include <cstdint>

#include "foundation/containers/new_list.h"
#include "foundation/values/transform_2d.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_g_node_collection_listnode;

// Fit status codes of a collection.
enum zrv2_fit_status : int {
  kFitNotComputed = 0,
  kFitNothingToFit = 1,
  kFitFailed = 2,
  kFitDone = 3,
  kFitDoneWithDeviation = 4,
};

// The holder owner's notification object.
class ZRV2_g_node_collection_sink {
 public:
  virtual ~ZRV2_g_node_collection_sink() = default;
  // Called with the collection and its key whenever a collection is destroyed.
  virtual void collection_destroyed(ZRV2_g_node_collection_listnode* collection, void* key) = 0;
};

class ZRV2_g_node_collection_listnode : public R8K_new_listnode {
 public:
  explicit ZRV2_g_node_collection_listnode(void* key_) : key(key_) {}

  bool contains(const ZRV2_g_node* node) const;
  int member_count() const { return static_cast<int>(members.count()); }
  // Member i in insertion order; null past the end.
  ZRV2_g_node* member(int i) const;
  void push_member(ZRV2_g_node* node) { members.push(node); }
  // Takes the node off the members, keeping the order of the others; false when it was not there.
  bool remove_member(const ZRV2_g_node* node);

  void* key;                                  // the caller's key
  ZRV2_stack<ZRV2_g_node> members;            // not owning
  std::int32_t fit_status = kFitNotComputed;  // zrv2_fit_status
  ZRV2_transform_2d fit_transform;            // identity until fitted
  std::uint8_t being_destroyed = 0;           // set when destruction starts; skipped then
};

// Iterator over a holder's collections: first, last, next, previous.
class ZRV2_g_node_collection_iter {
 public:
  explicit ZRV2_g_node_collection_iter(const R8K_new_list* list);
  virtual ~ZRV2_g_node_collection_iter() = default;
  virtual ZRV2_g_node_collection_listnode* first();
  virtual ZRV2_g_node_collection_listnode* last();
  // Null after the last node (current then null).
  virtual ZRV2_g_node_collection_listnode* next();
  // Null before the first node.
  virtual ZRV2_g_node_collection_listnode* previous();

  const R8K_new_list* list;
  R8K_new_listnode* current = nullptr;
  R8K_new_listnode* first_node;  // captured at construction
  R8K_new_listnode* last_node;
};

class ZRV2_g_node_collection_holder {
 public:
  // Makes the handle cell and an empty list.
  ZRV2_g_node_collection_holder(ZRV2_g_node_collection_sink* sink, ZRV2_manager* manager);
  // Destroys every collection (each notifying the sink) and frees the handle cell.
  ~ZRV2_g_node_collection_holder();
  ZRV2_g_node_collection_holder(const ZRV2_g_node_collection_holder&) = delete;
  ZRV2_g_node_collection_holder& operator=(const ZRV2_g_node_collection_holder&) = delete;

  // The holder behind a handle cell; null for a null handle.
  static ZRV2_g_node_collection_holder* from_handle(void* handle);
  void* handle() const { return handle_cell; }

  // A new, empty collection at the end of the list.
  ZRV2_g_node_collection_listnode* add_collection(void* key);
  // Appends an existing collection; false for null.
  bool append_collection(ZRV2_g_node_collection_listnode* collection);
  // Pushes the node (no duplicate test); false when either is missing.
  bool add_node(ZRV2_g_node* node, ZRV2_g_node_collection_listnode* collection);
  // Takes the node off the members; false when either is missing.
  bool remove_node(ZRV2_g_node* node, ZRV2_g_node_collection_listnode* collection);
  // 1 when given (taken off and destroyed unless it is being destroyed already), 0 for null.
  int delete_collection(ZRV2_g_node_collection_listnode* collection);
  // Takes the collection off the list without destroying it.
  void take_off(ZRV2_g_node_collection_listnode* collection);
  // Destroys every collection that contains the node (the node itself is left alone).
  void forget_node(ZRV2_g_node* node);
  // fit_status; for 0-2 `matrix` (row-major 3 x 3) receives the identity, for 3 and 4 the stored
  // transform, for anything else nothing. -1 for a missing collection.
  int read_fit(ZRV2_g_node_collection_listnode* collection, double* matrix, double* factor) const;
  // Fits every collection after an evaluation.
  void fit_all();
  // Fits one collection.
  void fit(ZRV2_g_node_collection_listnode* collection);

  int collection_count() const { return collections.count(); }
  ZRV2_g_node_collection_iter iterate() const { return ZRV2_g_node_collection_iter(&collections); }

  void** handle_cell;                 // owned; holds this holder
  ZRV2_g_node_collection_sink* sink;  // not owned
  R8K_new_list collections;           // owns its collections
  ZRV2_manager* manager;              // not owned

 private:
  void destroy(ZRV2_g_node_collection_listnode* collection);
};
