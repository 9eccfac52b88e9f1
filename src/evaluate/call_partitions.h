#pragma once
// Call partitions: the geometry nodes named by one evaluation-type call, with their per-node data,
// sorted by the dimension system that holds each node (or a partition copy of it), so that every
// system receives one contiguous slice. Lives for one call; while it lives every system met carries
// its mark and holds its slice index in its partition index word. Also the partition copy of a
// shared geometry (ZRV2_part_g_node) and the chooser that picks copies sharing one system.

#include <cstdint>
#include <memory>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"

class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_transform_2d;

// ---- Partition copies ----

// The copy, in one partition, of a fixed geometry shared by several partitions. It is made for the
// representative's application geometry (same handle, kind, counts record and context) and takes
// its identity class; it stands for the representative.
class ZRV2_part_g_node : public ZRV2_g_node {
 public:
  // Linked at the head of `list`; the caller registers it with the representative.
  ZRV2_part_g_node(ZRV2_g_node* representative_, ZRV2_node_list* list);
  // Takes the copy off its representative's copy array, then erases it as a geometry node.
  void erase() override;
  // Nothing: the copy's application geometry is its representative's, which the application still
  // owns (or was told about when the representative went), so the copy's end is never reported.
  void notify_erased() override {}
  // A copy is internal exactly when its representative is. The copy of an application geometry
  // whose handle was cleared holds a geometry of its own (nothing to read through), yet it is still
  // the application's geometry in this partition and carries the ends of the application's
  // constraints: a reset must not release it as working data, which would erase them.
  bool is_internal() override {
    return representative != nullptr ? representative->is_internal() : ZRV2_g_node::is_internal();
  }
  // The shared node; the copy itself once the shared node is gone.
  ZRV2_g_node* get_representative() override { return representative != nullptr ? representative : this; }

  ZRV2_g_node* representative;  // the shared node; not owned; null once it was erased
};

// The node itself when it belongs to the system, else its copy there, else null.
ZRV2_g_node* zrv2_copy_in_system(ZRV2_g_node* node, ZRV2_idimension_system* system);

// The copy chooser's record: the requested nodes (any may be null) and the chosen ones in the same
// positions.
struct ZRV2_copy_choice {
  ZRV2_g_node* requested[4] = {nullptr, nullptr, nullptr, nullptr};
  ZRV2_g_node* chosen[4] = {nullptr, nullptr, nullptr, nullptr};
};
// Picks, among node 1 (first itself, then its copies in copy order), the first whose system also
// holds every further non-null request (itself or a copy); failing that the requests themselves.
void zrv2_choose_shared_copies(ZRV2_copy_choice* choice, ZRV2_g_node* node_1, ZRV2_g_node* node_2, ZRV2_g_node* node_3,
                               ZRV2_g_node* node_4);
// The node chosen for a request; null when it was not requested (or for null).
ZRV2_g_node* zrv2_chosen_node(const ZRV2_copy_choice* choice, ZRV2_g_node* requested);

// ---- Call partitions ----

class ZRV2_partition {
 public:
  // Takes a mark from `mark_pool`, counts the entries (the given nodes and their copies) and sorts
  // them by system; with `include_pending` also lists, with no entries, every system of
  // `system_list` that has change notes pending or its pending flag set.
  ZRV2_partition(int given_count_, ZRV2_g_node* const* given_, ZRV2_node_list* system_list_, std::uint32_t* mark_pool,
                 int include_pending);
  // Every system met gets index word 0 and loses the mark; the mark is released.
  virtual ~ZRV2_partition();
  ZRV2_partition(const ZRV2_partition&) = delete;
  ZRV2_partition& operator=(const ZRV2_partition&) = delete;

  // Fills the per-node data of sorted entry `destination` from the caller's entry `source`.
  virtual void copy_payload(int destination, int source);

  // With a null system the total entry count; else the system's slice length (0 for a system the
  // partition did not meet).
  int node_count(ZRV2_idimension_system* system) const;
  // The system's first entry; null for a system not met or without entries.
  ZRV2_g_node** nodes(ZRV2_idimension_system* system) const;
  // The k-th system met (index 0 is the one met last); null outside 0 .. system_count - 1.
  ZRV2_idimension_system* system_at(int k) const;

  int given_count;                             // nodes given by the caller
  int entry_count;                             // given_count plus the copies of the given nodes
  ZRV2_g_node* const* given;                   // the caller's nodes; not owned
  std::unique_ptr<ZRV2_g_node*[]> entries;     // sorted by system
  int system_count = 0;                        // distinct systems met
  ZRV2_node_list* system_list;                 // the manager's list of systems; not owned
  std::unique_ptr<unsigned[]> offsets;         // system_count + 1 slice starts into `entries`
  ZRV2_stack<ZRV2_idimension_system> systems;  // the systems met, the last met on top
  std::unique_ptr<ZRV2_auto_flag> mark;        // carried by every system met; null without a pool

 protected:
  struct deferred {};
  // The base of a subclass: counts but does not sort, so that the subclass can allocate its
  // sorted arrays first.
  ZRV2_partition(deferred, int given_count_, ZRV2_g_node* const* given_, ZRV2_node_list* system_list_,
                 std::uint32_t* mark_pool);
  // The counting sort; nothing without nodes or entries.
  void sort(int include_pending);
  // The slice index of a system this partition met, else -1.
  int index_of(ZRV2_idimension_system* system) const;
  // The sorted array's first element of a system's slice (null for a null array or a system not met).
  template <class T>
  T* slice(T* array, ZRV2_idimension_system* system) const {
    const int k = index_of(system);
    return array != nullptr && k >= 0 ? array + offsets[static_cast<unsigned>(k)] : nullptr;
  }

 private:
  bool has_met(ZRV2_idimension_system* system) const;
  void note_system(ZRV2_idimension_system* system, int entries_to_add);
};

// Move-and-evaluate: transforms (one pointer per node), first sizes (radius or major radius) and
// second sizes (minor radius). Sizes are copied only for the kinds they apply to; other sorted
// entries stay 0 (null for transforms).
class ZRV2_partition_moved : public ZRV2_partition {
 public:
  ZRV2_partition_moved(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_, std::uint32_t* mark_pool,
                       int include_pending, ZRV2_transform_2d* const* transforms_, const double* first_sizes_,
                       const double* second_sizes_);
  void copy_payload(int destination, int source) override;
  ZRV2_transform_2d** transforms(ZRV2_idimension_system* system) const {
    return slice(sorted_transforms.get(), system);
  }
  double* first_sizes(ZRV2_idimension_system* system) const { return slice(sorted_first.get(), system); }
  double* second_sizes(ZRV2_idimension_system* system) const { return slice(sorted_second.get(), system); }

  ZRV2_transform_2d* const* caller_transforms;
  const double* caller_first;
  const double* caller_second;
  std::unique_ptr<ZRV2_transform_2d*[]> sorted_transforms;
  std::unique_ptr<double[]> sorted_first;
  std::unique_ptr<double[]> sorted_second;
};

// The profile component's move: transform records, has-transform flags, first and second sizes.
class ZRV2_partition_moved_hxb : public ZRV2_partition {
 public:
  ZRV2_partition_moved_hxb(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_,
                           std::uint32_t* mark_pool, int include_pending, const ZRV2_transform_2d* transforms_,
                           const unsigned char* has_transform_, const double* first_sizes_,
                           const double* second_sizes_);
  ~ZRV2_partition_moved_hxb() override;
  void copy_payload(int destination, int source) override;
  ZRV2_transform_2d* transforms(ZRV2_idimension_system* system) const { return slice(sorted_transforms, system); }
  unsigned char* has_transform(ZRV2_idimension_system* system) const { return slice(sorted_flags.get(), system); }
  double* first_sizes(ZRV2_idimension_system* system) const { return slice(sorted_first.get(), system); }
  double* second_sizes(ZRV2_idimension_system* system) const { return slice(sorted_second.get(), system); }

  const ZRV2_transform_2d* caller_transforms;
  const unsigned char* caller_flags;
  const double* caller_first;
  const double* caller_second;
  ZRV2_transform_2d* sorted_transforms = nullptr;  // owned (array new)
  std::unique_ptr<unsigned char[]> sorted_flags;
  std::unique_ptr<double[]> sorted_first;
  std::unique_ptr<double[]> sorted_second;
};

// Dynamic evaluation and the older transform-and-evaluate entries (first form: one transform
// pointer per node), and the profile component's drag (second form: transform records). Values are
// copied only where the drag kind applies to the node; other sorted values stay 0.
class ZRV2_partition_dragged : public ZRV2_partition {
 public:
  // The drag kind that moves a circle and sets its radius in one step.
  static constexpr int kDragTransformAndRadius = 8;

  // First form.
  ZRV2_partition_dragged(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_, std::uint32_t* mark_pool,
                         int include_pending, ZRV2_transform_2d* const* transforms_, const double* values_,
                         const int* drag_kinds_);
  // Second form.
  ZRV2_partition_dragged(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_, std::uint32_t* mark_pool,
                         int include_pending, const ZRV2_transform_2d* transform_records_, const double* values_,
                         const int* drag_kinds_);
  // An unsorted record of the caller's nodes, one int per node and a leading int (what the repeat
  // checkers compare); it meets no system.
  ZRV2_partition_dragged(int count, int first_integer_, ZRV2_g_node* const* nodes_, const int* drag_kinds_);
  ~ZRV2_partition_dragged() override;
  void copy_payload(int destination, int source) override;

  ZRV2_transform_2d** transforms(ZRV2_idimension_system* system) const {
    return slice(sorted_transforms.get(), system);
  }
  ZRV2_transform_2d* transform_records(ZRV2_idimension_system* system) const { return slice(sorted_records, system); }
  double* values(ZRV2_idimension_system* system) const { return slice(sorted_values.get(), system); }
  int* drag_kinds(ZRV2_idimension_system* system) const { return slice(sorted_kinds.get(), system); }

  // The caller's view, in the caller's order: the node count, the leading int, node i and its int
  // (drag kind; 0 without one). Outside 0 .. count - 1: null and 0.
  int count() const { return given_count > 0 ? given_count : 0; }
  int first_integer() const { return first_integer_value; }
  ZRV2_g_node* node_at(int index) const {
    return given != nullptr && index >= 0 && index < count() ? given[index] : nullptr;
  }
  int value_at(int index) const {
    return caller_kinds != nullptr && index >= 0 && index < count() ? caller_kinds[index] : 0;
  }

  // True when a drag of this kind sets a value of the node (without a kind array: the kind of the
  // node alone decides).
  static bool value_applies(ZRV2_g_node* node, const int* drag_kind);

  ZRV2_transform_2d* const* caller_transforms = nullptr;
  const ZRV2_transform_2d* caller_records = nullptr;
  const double* caller_values = nullptr;
  const int* caller_kinds = nullptr;
  int first_integer_value = 0;
  std::unique_ptr<ZRV2_transform_2d*[]> sorted_transforms;
  ZRV2_transform_2d* sorted_records = nullptr;  // owned (array new)
  std::unique_ptr<double[]> sorted_values;
  std::unique_ptr<int[]> sorted_kinds;

 private:
  void allocate_common();
};
