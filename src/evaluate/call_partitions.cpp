// Call partitions (a counting sort by dimension system), partition copies and the copy chooser.

#include "evaluate/call_partitions.h"

#include <new>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

// ---- Partition copies ----

namespace {

// An application geometry is read again through its handle; a kit-made one (no handle) is copied.
void* copy_source(ZRV2_g_node* representative) {
  // The handle wins whenever there is one, even if a geometry object also exists, so the copy
  // reads the same application data as its representative.
  if (void* pointer = representative->application_pointer()) return pointer;
  return representative->geometry_object();
}
// Yields 1 only when there is no handle but there is a geometry object, the one case in which
// copy_source hands over that object. With neither of them the source is null and nothing is to be
// copied.
int copies_geometry(ZRV2_g_node* representative) {
  return representative->application_pointer() == nullptr && representative->geometry_object() != nullptr ? 1 : 0;
}

}  // namespace

ZRV2_part_g_node::ZRV2_part_g_node(ZRV2_g_node* representative_, ZRV2_node_list* list)
    : ZRV2_g_node(copy_source(representative_), list, representative_->kind(), representative_->global_data,
                  representative_->context, 0, copies_geometry(representative_), 0, 0),
      representative(representative_) {
  identity_class = representative_->identity_class;
}

// The link is cleared before the base erase runs, so from then on get_representative answers with
// the copy itself and is_internal falls back to the base class.
void ZRV2_part_g_node::erase() {
  // A copy erased on its own must not stay behind in its representative's array.
  if (representative != nullptr) zrv2_unregister_partition_copy(representative, this);
  representative = nullptr;
  ZRV2_g_node::erase();
}

// Cuts both directions of the link: the representative loses its array, and each copy that still
// points back gets a null representative. The copies stay alive; only the array is deleted. A copy
// erased later finds a null representative and skips the unregistering, so it never reaches the
// node that has gone.
void zrv2_forget_partition_copies(ZRV2_g_node* representative) {
  if (representative == nullptr || representative->partition_copies == nullptr) return;
  zrv2_node_array* copies = representative->partition_copies;
  representative->partition_copies = nullptr;
  // The test on the back pointer leaves alone an entry that is not a partition copy or that
  // already stands for another node.
  for (std::int32_t i = 0; i < copies->count(); ++i)
    if (auto* copy = dynamic_cast<ZRV2_part_g_node*>(copies->at(i));
        copy != nullptr && copy->representative == representative)
      copy->representative = nullptr;
  delete copies;
}

ZRV2_g_node* zrv2_copy_in_system(ZRV2_g_node* node, ZRV2_idimension_system* system) {
  if (node == nullptr || system == nullptr) return nullptr;
  if (node->dimension_system() == system) return node;
  for (std::int32_t i = 0, n = zrv2_partition_copy_count(node); i < n; ++i) {
    ZRV2_g_node* copy = zrv2_partition_copy_at(node, i);
    if (copy != nullptr && copy->dimension_system() == system) return copy;
  }
  return nullptr;
}

// Tries the systems of node 1 in turn and stops at the first that can serve every request.
// Example: node 1 lies in system A with a copy in B, and node 2 lies only in B. Pass -1 tries A
// and finds no node 2 there; pass 0 tries B, so chosen becomes the copy, node 2, null, null.
void zrv2_choose_shared_copies(ZRV2_copy_choice* choice, ZRV2_g_node* node_1, ZRV2_g_node* node_2, ZRV2_g_node* node_3,
                               ZRV2_g_node* node_4) {
  if (choice == nullptr) return;
  ZRV2_g_node* const requested[4] = {node_1, node_2, node_3, node_4};
  for (int i = 0; i < 4; ++i) {
    choice->requested[i] = requested[i];
    // Filling in the requests first provides the fallback: when node 1 is null or no system holds
    // them all, the function just returns and these values stand.
    choice->chosen[i] = requested[i];
  }
  if (node_1 == nullptr) return;
  for (std::int32_t c = -1, n = zrv2_partition_copy_count(node_1); c < n; ++c) {
    ZRV2_g_node* candidate = c < 0 ? node_1 : zrv2_partition_copy_at(node_1, c);
    ZRV2_idimension_system* system = candidate != nullptr ? candidate->dimension_system() : nullptr;
    // A candidate that belongs to no system cannot be a meeting place for the others.
    if (system == nullptr) continue;
    ZRV2_g_node* found[4] = {candidate, nullptr, nullptr, nullptr};
    bool all = true;
    for (int i = 1; i < 4 && all; ++i) {
      // A null request puts no condition on the system, and its chosen slot ends up null as well.
      if (requested[i] == nullptr) continue;
      found[i] = zrv2_copy_in_system(requested[i], system);
      all = found[i] != nullptr;
    }
    if (!all) continue;
    // The result is written only after all four slots are settled, so a system that fails halfway
    // leaves no partial choice behind.
    for (int i = 0; i < 4; ++i) choice->chosen[i] = found[i];
    return;
  }
}

ZRV2_g_node* zrv2_chosen_node(const ZRV2_copy_choice* choice, ZRV2_g_node* requested) {
  if (choice == nullptr || requested == nullptr) return nullptr;
  for (int i = 0; i < 4; ++i)
    if (choice->requested[i] == requested) return choice->chosen[i];
  return nullptr;
}

// ---- Call partitions ----

namespace {

// Example: three nodes with 0, 2 and 1 copies give 3 + 3 = 6. Null nodes and nodes without a
// system are counted too although sort never places them, so the total is an upper bound for the
// sorted entries, and the unused places at the end of the array stay null.
int count_entries(int given_count, ZRV2_g_node* const* given) {
  if (given_count <= 0 || given == nullptr) return given_count > 0 ? given_count : 0;
  // The sum is kept in a wider type so that it can be compared with the int limit before it is
  // narrowed; a total beyond it is reported as an allocation failure.
  long long total = given_count;
  for (int i = 0; i < given_count; ++i) total += zrv2_partition_copy_count(given[i]);
  if (total > INT32_MAX) throw std::bad_alloc();
  return static_cast<int>(total);
}

}  // namespace

// Does everything but the sort. A subclass needs this because a virtual call made in a base
// constructor does not reach the subclass's copy_payload, and its sorted arrays do not exist yet
// at that point.
ZRV2_partition::ZRV2_partition(deferred, int given_count_, ZRV2_g_node* const* given_, ZRV2_node_list* system_list_,
                               std::uint32_t* mark_pool)
    : given_count(given_count_),
      entry_count(count_entries(given_count_, given_)),
      given(given_),
      system_list(system_list_) {
  if (mark_pool != nullptr) mark = std::make_unique<ZRV2_auto_flag>(mark_pool);
}

// The sort runs inside the base constructor, so copy_payload resolves to the empty base version
// and a plain partition carries nodes only.
ZRV2_partition::ZRV2_partition(int given_count_, ZRV2_g_node* const* given_, ZRV2_node_list* system_list_,
                               std::uint32_t* mark_pool, int include_pending)
    : ZRV2_partition(deferred{}, given_count_, given_, system_list_, mark_pool) {
  sort(include_pending);
}

// The marks must come off while the flag object still exists, which holds here because members are
// destroyed after this body. A mark left behind would make has_met take the system for known in a
// later partition using the same bit, and it would then be missing from that partition's stack.
ZRV2_partition::~ZRV2_partition() {
  for (std::size_t i = 0; i < systems.count(); ++i) {
    ZRV2_idimension_system* system = systems.at(i);
    system->partition_index = 0;
    if (mark) mark->clear_mark(system);
  }
}

void ZRV2_partition::copy_payload(int, int) {}

// Answers -1 until sort has built the offsets, since before that the index word is a counter and
// not a slice index.
int ZRV2_partition::index_of(ZRV2_idimension_system* system) const {
  if (system == nullptr || !offsets) return -1;
  if (mark && mark->bit() != 0) {
    if (!mark->is_marked(system)) return -1;
    const int k = system->partition_index;
    // The index word is believed only if the stack holds this very system at that position.
    return k >= 0 && k < system_count && systems.at(static_cast<std::size_t>(k)) == system ? k : -1;
  }
  // Without a mark bit the stack itself tells which systems were met.
  for (std::size_t k = 0; k < systems.count(); ++k)
    if (systems.at(k) == system) return static_cast<int>(k);
  return -1;
}

// A slice's length is the distance between two neighbouring starts; the extra last offset makes
// this work for the last slice too. A system listed only for its pending work gives 0.
int ZRV2_partition::node_count(ZRV2_idimension_system* system) const {
  if (system == nullptr) return entry_count;
  const int k = index_of(system);
  return k >= 0 ? static_cast<int>(offsets[static_cast<unsigned>(k) + 1] - offsets[static_cast<unsigned>(k)]) : 0;
}

// A system listed without entries still gets the position where its empty slice starts, so
// node_count must decide how many elements may be read.
ZRV2_g_node** ZRV2_partition::nodes(ZRV2_idimension_system* system) const {
  if (!entries) return nullptr;
  return slice(entries.get(), system);
}

ZRV2_idimension_system* ZRV2_partition::system_at(int k) const {
  return k >= 0 && k < system_count ? systems.at(static_cast<std::size_t>(k)) : nullptr;
}

// Used while counting, when the offsets do not exist yet and index_of could not answer.
bool ZRV2_partition::has_met(ZRV2_idimension_system* system) const {
  if (mark && mark->bit() != 0) return mark->is_marked(system);
  for (std::size_t k = 0; k < systems.count(); ++k)
    if (systems.at(k) == system) return true;
  return false;
}

// The index word is reset at the first meeting, so a value left in it from elsewhere does not
// enter the count. Adding 0 lists a system with an empty slice.
void ZRV2_partition::note_system(ZRV2_idimension_system* system, int entries_to_add) {
  if (!has_met(system)) {
    ++system_count;
    if (mark) mark->mark(system);
    systems.push(system);
    system->partition_index = 0;
  }
  system->partition_index += entries_to_add;
}

// Example: node a lies in system A with a copy a' in B, and node b lies in B. Counting gives A 1
// and B 2. B was met last and gets index 0, so the offsets are 0, 2, 3 and the entries become a',
// b, a.
void ZRV2_partition::sort(int include_pending) {
  if (entry_count <= 0 || given == nullptr) return;
  // 2. Count by system, the index word serving as counter.
  for (int i = 0; i < given_count; ++i) {
    ZRV2_g_node* node = given[i];
    if (node == nullptr) continue;
    if (ZRV2_idimension_system* system = node->dimension_system()) note_system(system, 1);
    for (std::int32_t c = 0, n = zrv2_partition_copy_count(node); c < n; ++c) {
      ZRV2_g_node* copy = zrv2_partition_copy_at(node, c);
      if (ZRV2_idimension_system* system = copy != nullptr ? copy->dimension_system() : nullptr) note_system(system, 1);
    }
  }
  // 3. Systems left with pending work.
  if (include_pending != 0 && system_list != nullptr && system_list->head != nullptr) {
    // The list is circular, so the walk ends on reaching the head again, and the head itself is
    // visited first.
    ZRV2_node* node = system_list->head;
    do {
      auto* system = static_cast<ZRV2_idimension_system*>(node);
      // Systems already met through a node are passed over, so they are not listed twice and their
      // pending flag is left as it was.
      if (!has_met(system) && (system->change_state != 0 || system->partition_pending != 0)) {
        note_system(system, 0);
        // The flag outlasts this call only while change notes remain; a system listed for its flag
        // alone has it cleared here.
        system->partition_pending = system->change_state != 0 ? 1 : 0;
      }
      node = node->next;
    } while (node != system_list->head);
  }
  // 4. Slice starts; index 0 is the system met last.
  entries = std::make_unique<ZRV2_g_node*[]>(static_cast<std::size_t>(entry_count));
  // One more than the number of systems, so that the last slice also has an end.
  offsets = std::make_unique<unsigned[]>(static_cast<std::size_t>(system_count) + 1);
  offsets[0] = 0;
  for (int k = 0; k < system_count; ++k) {
    ZRV2_idimension_system* system = systems.at(static_cast<std::size_t>(k));
    offsets[k + 1] = offsets[k] + static_cast<unsigned>(system->partition_index);
    // The word changes meaning here from entry count to slice index, so this has to follow the
    // line that adds the count to the offsets.
    system->partition_index = k;
  }
  // 5. Placement, keeping the caller's order within each slice.
  auto place = [this](ZRV2_g_node* node, int source) {
    ZRV2_idimension_system* system = node->dimension_system();
    if (system == nullptr) return;
    // Each start doubles as the write position of its slice. After placement offsets[k] has moved
    // to the end of slice k, which is the start of slice k + 1; in the example above 0, 2, 3 has
    // become 2, 3, 3. Shifting the values up one place from the top down restores the starts.
    // Until then slices must not be looked up, not even from copy_payload.
    const unsigned at = offsets[system->partition_index]++;
    entries[at] = node;
    copy_payload(static_cast<int>(at), source);
  };
  for (int i = 0; i < given_count; ++i) {
    ZRV2_g_node* node = given[i];
    if (node == nullptr) continue;
    // A node and its copies share the source index i, so each copy receives the data the caller
    // gave for the node.
    place(node, i);
    for (std::int32_t c = 0, n = zrv2_partition_copy_count(node); c < n; ++c)
      if (ZRV2_g_node* copy = zrv2_partition_copy_at(node, c)) place(copy, i);
  }
  // 6. Back to slice starts.
  for (int k = system_count - 1; k >= 1; --k) offsets[k] = offsets[k - 1];
  offsets[0] = 0;
}

// ---- Per-node data ----

namespace {

using zrv2_kinds::is_round_kind;

// A null result means the caller gave no such data, and copy_payload tests for exactly that before
// it writes.
template <class T>
std::unique_ptr<T[]> sorted_array_for(const void* caller, int count) {
  if (caller == nullptr || count <= 0) return nullptr;
  return std::make_unique<T[]>(static_cast<std::size_t>(count));  // value-initialised: 0 / null
}

// The plain array form for whole transform records; the partition that receives it must release it
// with delete[].
template <class T>
T* sorted_records_for(const void* caller, int count) {
  if (caller == nullptr || count <= 0) return nullptr;
  return new T[static_cast<std::size_t>(count)];
}

}  // namespace

ZRV2_partition_moved::ZRV2_partition_moved(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_,
                                           std::uint32_t* mark_pool, int include_pending,
                                           ZRV2_transform_2d* const* transforms_, const double* first_sizes_,
                                           const double* second_sizes_)
    : ZRV2_partition(deferred{}, count, nodes_, system_list_, mark_pool),
      caller_transforms(transforms_),
      caller_first(first_sizes_),
      caller_second(second_sizes_) {
  // Sized by entry_count and not by count, because the copies need places of their own.
  sorted_transforms = sorted_array_for<ZRV2_transform_2d*>(transforms_, entry_count);
  sorted_first = sorted_array_for<double>(first_sizes_, entry_count);
  sorted_second = sorted_array_for<double>(second_sizes_, entry_count);
  // Sorting comes last: it calls copy_payload for each placed entry, which writes into the arrays
  // allocated above.
  if (count > 0 && nodes_ != nullptr) sort(include_pending);
}

// The kind is read from the caller's node, which is never null here because sort skips null nodes;
// a copy was built with the same kind.
void ZRV2_partition_moved::copy_payload(int d, int i) {
  const int kind = given[i]->kind();
  if (sorted_transforms) sorted_transforms[d] = caller_transforms[i];
  if (sorted_first && is_round_kind(kind)) sorted_first[d] = caller_first[i];
  if (sorted_second && kind == kGKindEllipse) sorted_second[d] = caller_second[i];
}

ZRV2_partition_moved_hxb::ZRV2_partition_moved_hxb(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_,
                                                   std::uint32_t* mark_pool, int include_pending,
                                                   const ZRV2_transform_2d* transforms_,
                                                   const unsigned char* has_transform_, const double* first_sizes_,
                                                   const double* second_sizes_)
    : ZRV2_partition(deferred{}, count, nodes_, system_list_, mark_pool),
      caller_transforms(transforms_),
      caller_flags(has_transform_),
      caller_first(first_sizes_),
      caller_second(second_sizes_) {
  sorted_flags = sorted_array_for<unsigned char>(has_transform_, entry_count);
  sorted_first = sorted_array_for<double>(first_sizes_, entry_count);
  sorted_second = sorted_array_for<double>(second_sizes_, entry_count);
  sorted_transforms = sorted_records_for<ZRV2_transform_2d>(transforms_, entry_count);
  if (count > 0 && nodes_ != nullptr) sort(include_pending);
}

ZRV2_partition_moved_hxb::~ZRV2_partition_moved_hxb() { delete[] sorted_transforms; }

// The record is copied whether or not its flag is set, so a reader has to consult has_transform
// before using it.
void ZRV2_partition_moved_hxb::copy_payload(int d, int i) {
  const int kind = given[i]->kind();
  if (sorted_transforms != nullptr) sorted_transforms[d] = caller_transforms[i];
  if (sorted_flags) sorted_flags[d] = caller_flags[i];
  if (sorted_first && is_round_kind(kind)) sorted_first[d] = caller_first[i];
  if (sorted_second && kind == kGKindEllipse) sorted_second[d] = caller_second[i];
}

// The caller's pointers must be stored before allocate_common, which reads them to decide which
// sorted arrays to make. The record pointer stays null in this form, so transform_records gives
// null.
ZRV2_partition_dragged::ZRV2_partition_dragged(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_,
                                               std::uint32_t* mark_pool, int include_pending,
                                               ZRV2_transform_2d* const* transforms_, const double* values_,
                                               const int* drag_kinds_)
    : ZRV2_partition(deferred{}, count, nodes_, system_list_, mark_pool) {
  caller_transforms = transforms_;
  caller_values = values_;
  caller_kinds = drag_kinds_;
  allocate_common();
  if (count > 0 && nodes_ != nullptr) sort(include_pending);
}

ZRV2_partition_dragged::ZRV2_partition_dragged(int count, ZRV2_g_node* const* nodes_, ZRV2_node_list* system_list_,
                                               std::uint32_t* mark_pool, int include_pending,
                                               const ZRV2_transform_2d* transform_records_, const double* values_,
                                               const int* drag_kinds_)
    : ZRV2_partition(deferred{}, count, nodes_, system_list_, mark_pool) {
  caller_records = transform_records_;
  caller_values = values_;
  caller_kinds = drag_kinds_;
  allocate_common();
  if (count > 0 && nodes_ != nullptr) sort(include_pending);
}

// Never sorts and takes no mark, so the by-system accessors find nothing and the destructor has no
// system to reset. The nodes and ints are read straight from the caller's arrays, which must
// outlive this object.
ZRV2_partition_dragged::ZRV2_partition_dragged(int count, int first_integer_, ZRV2_g_node* const* nodes_,
                                               const int* drag_kinds_)
    : ZRV2_partition(deferred{}, count, nodes_, nullptr, nullptr) {
  caller_kinds = drag_kinds_;
  first_integer_value = first_integer_;
}

ZRV2_partition_dragged::~ZRV2_partition_dragged() { delete[] sorted_records; }

void ZRV2_partition_dragged::allocate_common() {
  sorted_transforms = sorted_array_for<ZRV2_transform_2d*>(caller_transforms, entry_count);
  sorted_values = sorted_array_for<double>(caller_values, entry_count);
  sorted_kinds = sorted_array_for<int>(caller_kinds, entry_count);
  sorted_records = sorted_records_for<ZRV2_transform_2d>(caller_records, entry_count);
}

// With a drag kind, both the node and the kind have to fit: an offset node accepts the offset
// distance, while a radius drag on a node that is neither round nor anything else listed sets
// nothing. The tests fall through, so a node that fits several groups is checked against each of
// them.
bool ZRV2_partition_dragged::value_applies(ZRV2_g_node* node, const int* drag_kind) {
  if (node == nullptr) return false;
  const int kind = node->kind();
  const bool round = is_round_kind(kind);
  const bool offset = node->is_offset_g_node() != 0;
  const bool scalable = kind == kGKindScalableSet;
  if (drag_kind == nullptr) return round || offset || scalable;
  const int k = *drag_kind;
  if (round &&
      (k == ZRV_DT_RADIUS || k == ZRV_DT_MAJOR_RADIUS || k == ZRV_DT_MINOR_RADIUS || k == kDragTransformAndRadius))
    return true;
  if (offset && k == ZRV_DT_OFFSET_DISTANCE) return true;
  return scalable && k == ZRV_DT_SCALE_FACTOR;
}

void ZRV2_partition_dragged::copy_payload(int d, int i) {
  if (sorted_records != nullptr) sorted_records[d] = caller_records[i];
  if (sorted_transforms) sorted_transforms[d] = caller_transforms[i];
  if (sorted_kinds) sorted_kinds[d] = caller_kinds[i];
  // The address of the i-th kind is passed only when there is a kind array; null selects the rule
  // that looks at the node alone. Where the value does not apply the entry keeps its initial 0, so
  // that 0 does not show that the caller gave 0.
  if (sorted_values && value_applies(given[i], caller_kinds != nullptr ? caller_kinds + i : nullptr))
    sorted_values[d] = caller_values[i];
}
