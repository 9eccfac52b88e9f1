// The geometry key index: keys, the sorted build and the windowed queries.

#include "sets/geometry_key_index.h"

#include <cmath>

#include "foundation/containers/heap_sort.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

namespace {

// -1 smaller, 1 larger or unordered (NaN), 0 equal.
int compare_keys(const void* a, const void* b) {
  const double x = static_cast<const zrv2_geometry_key_entry*>(a)->key;
  const double y = static_cast<const zrv2_geometry_key_entry*>(b)->key;
  if (x < y) return -1;
  if (x == y) return 0;
  return 1;
}

// Restores insertion order among query results. Comparing instead of subtracting cannot overflow.
int compare_positions(const void* a, const void* b) {
  const int x = static_cast<const zrv2_geometry_key_entry*>(a)->position;
  const int y = static_cast<const zrv2_geometry_key_entry*>(b)->position;
  return x < y ? -1 : (x > y ? 1 : 0);
}

double linear_resolution_of(ZRV2_geometry* g) {
  const ZRV2_manager_globals* const c = g != nullptr ? g->context : nullptr;
  return zrv2_linear_resolution(c);
}

double angular_resolution_of(ZRV2_geometry* g) {
  const ZRV2_manager_globals* const c = g != nullptr ? g->context : nullptr;
  return zrv2_angular_resolution(c);
}

// The real identity test behind the key window: near keys only make an entry a candidate. A
// missing geometry on either side never matches, and a shared geometry object matches without any
// tolerance test.
bool matches(ZRV2_g_node* node, ZRV2_geometry* g) {
  ZRV2_geometry* const other = node != nullptr ? node->geometry_object() : nullptr;
  if (other == nullptr || g == nullptr) return false;
  if (other == g) return true;
  // A spline is matched by the spline identity test, which also takes it reversed.
  if (g->kind() == kGKindSpline)
    return other->kind() == kGKindSpline &&
           g->splines_coincide(other, linear_resolution_of(g), angular_resolution_of(g));
  return g->is_identical_to(other, linear_resolution_of(g), angular_resolution_of(g));
}

// Frees the old arrays first, so the index must already be initialised, with null pointers or
// arrays it owns. For n of 0 or less both arrays stay null. The scratch array is as long as the
// entries, so a query that copies each entry at most once cannot overrun it.
void allocate(zrv2_geometry_key_index& index, int n) {
  zrv2_geometry_key_index_free(index);
  if (n <= 0) return;
  index.entries = new zrv2_geometry_key_entry[n];
  index.scratch = new zrv2_geometry_key_entry[n];
}

// Does not check capacity: the caller puts at most the n entries it allocated, and the node must
// not be null. A node without geometry is kept under key 0 but is refused later by matches.
void put(zrv2_geometry_key_index& index, ZRV2_g_node* node, int position) {
  ZRV2_geometry* const g = node->geometry_object();
  index.entries[index.count++] = {node, g != nullptr ? zrv2_geometry_key(g) : 0.0, position};
}

// Walks the window of key x: downwards from lo, then upwards from hi; f(entry) answers false to stop.
template <class F>
void scan_window(const zrv2_geometry_key_index& index, double x, double resolution, F&& f) {
  // The two walks start at neighbouring entries, so none is visited twice, and each stops at the
  // first key outside the resolution, which relies on the ascending order. For keys 1, 2, 2, 3
  // with x = 2 and resolution 0, lo is 2 and hi is 3: the downward walk takes both 2s and stops at
  // 1, the upward walk stops at once.
  int lo = -1;
  int hi = 0;
  zrv2_geometry_key_index_locate(index, x, &lo, &hi);
  for (int i = lo; i >= 0 && x - index.entries[i].key <= resolution; --i)
    if (!f(index.entries[i])) return;
  for (int i = hi; i < index.count && index.entries[i].key - x <= resolution; ++i)
    if (!f(index.entries[i])) return;
}

}  // namespace

double zrv2_geometry_key(ZRV2_geometry* g) {
  if (g == nullptr) return 0.0;
  ZRV2_vector_2d p;
  switch (g->kind()) {
    case kGKindLine: {
      ZRV2_vector_2d d;
      g->line_point(p, 1);
      g->line_direction(d, 1);
      // The direction need not have unit length; a zero length is left undivided.
      const double length = std::sqrt(d.x * d.x + d.y * d.y);
      if (length > 0.0) {
        d.x /= length;
        d.y /= length;
      }
      // The absolute value makes the key the same for both directions of a line. Point (0, 3) with
      // direction (2, 0) normalises to (1, 0) and gives |0 * 0 - 3 * 1| = 3.
      return std::fabs(p.x * d.y - p.y * d.x);
    }
    case kGKindSpline: {
      double maximum = 0.0;
      double minimum = 0.0;
      g->limits(maximum, minimum);
      ZRV2_vector_2d start;
      ZRV2_vector_2d end;
      g->evaluate(minimum, &start, nullptr, nullptr, 1, 2);
      g->evaluate(maximum, &end, nullptr, nullptr, 1, 2);
      // Reversing the spline moves the key by no more than the resolution: ends at x 5 and 2 give
      // 2 either way round, and ends closer than the resolution give one or the other of two
      // nearly equal values.
      return start.x < end.x - linear_resolution_of(g) ? start.x : end.x;
    }
    default:
      g->reference_point(p, 1);
      // Different points can share a key, as (3, 4) and (5, 0) both give 5, so a key match alone
      // proves nothing.
      return std::sqrt(p.x * p.x + p.y * p.y);
  }
}

void zrv2_geometry_key_index_init(zrv2_geometry_key_index& index, ZRV2_stack<ZRV2_g_node>& stack) {
  int n = 0;
  while (static_cast<std::size_t>(n) < stack.count() && stack.at(n) != nullptr) ++n;
  allocate(index, n);
  for (int i = 0; i < n; ++i) put(index, stack.at(i), i);
  // The binary search and the window walks need this order, so sorting comes after the last put.
  zrv2_heap_sort(index.entries, index.count, sizeof(zrv2_geometry_key_entry), compare_keys);
}

void zrv2_geometry_key_index_from_list(zrv2_geometry_key_index& index, ZRV2_node_list* list) {
  const int n = list != nullptr ? list->count() : 0;
  allocate(index, n);
  if (n == 0) return;
  // Head first, then backwards from the tail.
  ZRV2_node* node = list->head;
  // The count ends the walk. Position i also advances past nodes that are not geometry nodes, so
  // positions may have gaps but still rise in visiting order. Members A, B, C get 0, 2, 1.
  for (int i = 0; i < n && node != nullptr; ++i) {
    if (ZRV2_g_node* const g = node->as_g_node()) put(index, g, i);
    node = i == 0 ? list->head->prev : node->prev;
  }
  zrv2_heap_sort(index.entries, index.count, sizeof(zrv2_geometry_key_entry), compare_keys);
}

void zrv2_geometry_key_index_free(zrv2_geometry_key_index& index) {
  delete[] index.entries;
  delete[] index.scratch;
  // Null pointers and a zero count make a second call harmless and let the index be built again.
  index.entries = nullptr;
  index.scratch = nullptr;
  index.count = 0;
}

void zrv2_geometry_key_index_locate(const zrv2_geometry_key_index& index, double x, int* lo, int* hi) {
  int l = -1;
  int h = 0;
  const int n = index.count;
  if (n > 0 && x > index.entries[0].key) {
    // An x equal to the last key lands here too, so the downward walk from n - 1 meets every entry
    // with that key.
    if (!(x < index.entries[n - 1].key)) {
      l = n - 1;
      h = n;
    } else {
      // key[l] <= x < key[h]
      l = 0;
      h = n - 1;
      // Keeps key[l] <= x < key[h] while the gap halves. For keys 1, 4, 6, 9 and x = 5, (0, 3)
      // becomes (1, 3), then (1, 2).
      while (h - l > 1) {
        const int mid = l + (h - l) / 2;
        if (index.entries[mid].key <= x) l = mid;
        else h = mid;
      }
    }
  }
  if (lo != nullptr) *lo = l;
  if (hi != nullptr) *hi = h;
}

bool zrv2_geometry_key_index_has_match(const zrv2_geometry_key_index& index, ZRV2_g_node* node) {
  if (index.count == 0 || node == nullptr) return false;
  ZRV2_geometry* const g = node->geometry_object();
  if (g == nullptr) return false;
  const double x = zrv2_geometry_key(g);
  bool found = false;
  scan_window(index, x, linear_resolution_of(g), [&](const zrv2_geometry_key_entry& e) {
    // The node itself is passed over and the scan goes on; a different node sharing its geometry
    // still counts. The first match ends the scan.
    if (e.node == node) return true;
    found = matches(e.node, g);
    return !found;
  });
  return found;
}

int zrv2_geometry_key_index_collect(zrv2_geometry_key_index& index, ZRV2_geometry* g, int sort,
                                    ZRV2_stack<ZRV2_g_node>& stack) {
  if (index.count == 0 || g == nullptr) return 0;
  const double x = zrv2_geometry_key(g);
  int n = 0;
  scan_window(index, x, linear_resolution_of(g), [&](const zrv2_geometry_key_entry& e) {
    // Results go to scratch, overwriting those of the previous query, and the sorted entries stay
    // untouched.
    if (matches(e.node, g)) index.scratch[n++] = e;
    return true;
  });
  if (sort != 0 && n > 1) zrv2_heap_sort(index.scratch, n, sizeof(zrv2_geometry_key_entry), compare_positions);
  // Pushed backwards so that the first result ends on top: positions 0, 2, 5 are pushed as 5, 2,
  // 0. Without sort the order is that of the window scan.
  for (int i = n; i-- > 0;) stack.push(index.scratch[i].node);
  return n;
}
