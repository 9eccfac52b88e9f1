/*
 * Supplies the shared base of position caches, the list that owns them, and the context services
 * that switch caching on and off. A geometry and its cache point at each other, and that link
 * decides whether create_cache makes a new one. List-wide operations walk the ring and hand the
 * real work to each cache's virtual methods, which can use the record helpers here to read and
 * write transform records 0, 1 and 2. Caching has to be started on a context before
 * zrv2_cache_geometry_position or zrv2_enquire_cached_transform can do anything for its geometry.
 */
#include "geometry/caches/position_cache.h"

#include <new>

#include "foundation/containers/ptr_array.h"
#include "geometry/caches/control_point_position_caches.h"
#include "geometry/caches/copy_geometry_position_cache.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/caches/variable_position_cache.h"
#include "geometry/dimensions/variable.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

// ---- Base ----

ZRV2_geometry_position_cache::ZRV2_geometry_position_cache(ZRV2_geometry* geometry) : geometry_(geometry) {
  // Null is accepted and leaves the cache without a geometry, which is why the small queries below
  // test geometry_ first.
  if (geometry_ != nullptr) geometry_->set_position_cache(this);
}

ZRV2_geometry_position_cache::~ZRV2_geometry_position_cache() {
  // A cache that was never appended has no list, so there is nothing to unlink.
  if (link.list != nullptr) link.list->remove_node(&link);
  // Clears the link only if it still points here, so that deleting an old cache cannot cut a
  // geometry off from a newer one.
  if (geometry_ != nullptr && geometry_->position_cache() == this) geometry_->set_position_cache(nullptr);
}

// -1 stands for no geometry.
int ZRV2_geometry_position_cache::geometry_kind() const { return geometry_ != nullptr ? geometry_->kind() : -1; }
bool ZRV2_geometry_position_cache::geometry_reset_flag() const {
  return geometry_ != nullptr && geometry_->reset_flag();
}
bool ZRV2_geometry_position_cache::geometry_has_profile_owner() const {
  return geometry_ != nullptr && geometry_->profile_handle() != nullptr;
}

int ZRV2_geometry_position_cache::current_record_index(int phase) {
  return ZRV2_geometry::phase_uses_record_2(phase) ? 2 : 0;
}

ZRV2_manager_globals* ZRV2_geometry_position_cache::context() const {
  return geometry_ != nullptr ? geometry_->context : nullptr;
}
double ZRV2_geometry_position_cache::linear_resolution() const { return zrv2_linear_resolution(context()); }
double ZRV2_geometry_position_cache::angular_resolution() const { return zrv2_angular_resolution(context()); }
double ZRV2_geometry_position_cache::relative_tolerance() const { return zrv2_relative_tolerance(context()); }
// Unlike the other tolerances, this one comes from the geometry's solve state and not from its
// context.
double ZRV2_geometry_position_cache::size_tolerance() const {
  return zrv2_size_tolerance(geometry_ != nullptr ? geometry_->solve_state : nullptr);
}

// Needs a non-null geometry_, as do the four capture, restore and store helpers below.
ZRV2_transform_2d& ZRV2_geometry_position_cache::inverse_record_0(ZRV2_transform_2d& out) const {
  out.set_inverse_of(geometry_->record(0), relative_tolerance());
  return out;
}

// Phase 4 saves records 1 and 0, phase 5 saves records 1 and 2.
void ZRV2_geometry_position_cache::capture_records(ZRV2_solve_state* state) {
  const int phase = zrv2_solve_phase(state);
  captured_record_1 = geometry_->record(1);
  captured_current_record = geometry_->record(current_record_index(phase));
}

// The target index is worked out again from the state passed in, not remembered from the capture.
// The captured current record therefore goes to the record that belongs to the phase now in force.
void ZRV2_geometry_position_cache::restore_records(ZRV2_solve_state* state) {
  const int phase = zrv2_solve_phase(state);
  geometry_->set_transform_record(captured_record_1, 1);
  geometry_->set_transform_record(captured_current_record, current_record_index(phase));
}

// The flag and the mark matter only for a geometry with a profile handle; without one the answer
// is true whatever they hold.
bool ZRV2_geometry_position_cache::keeps_current(int keep_current) const {
  return !geometry_has_profile_owner() || keep_current != 0 || keep_current_mark != 0;
}

void ZRV2_geometry_position_cache::store_restore_records(const ZRV2_transform_2d& t1, int reapply,
                                                         const ZRV2_transform_2d* identity) {
  geometry_->set_transform_record(t1, 1);
  ZRV2_transform_2d t0;
  // Power -1 gives the inverse of T1. Reapply takes precedence over the identity argument, which
  // is read only when reapply is 0.
  if (reapply != 0) t1.power(t0, -1, angular_resolution(), relative_tolerance(), size_tolerance());
  else if (identity != nullptr) t0 = *identity;
  geometry_->set_transform_record(t0, 0);
}

void ZRV2_geometry_position_cache::store_rebase_records(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0,
                                                        int compose_record_2) {
  geometry_->set_transform_record(t1, 1);
  geometry_->set_transform_record(t0, 0);
  if (compose_record_2 != 0) {
    ZRV2_transform_2d r2;
    // The second argument receives the result. Record 2 is read here and overwritten only by the
    // next call, so the composition uses its old value.
    ZRV2_transform_2d::compose(geometry_->record(2), r2, t0, angular_resolution(), relative_tolerance());
    geometry_->set_transform_record(r2, 2);
  }
}

// ---- List ----

ZRV2_position_cache_list::ZRV2_position_cache_list() : R8K_new_list(0, false) {}

ZRV2_position_cache_list::~ZRV2_position_cache_list() { delete_all(); }

void ZRV2_position_cache_list::append(ZRV2_geometry_position_cache* cache) {
  if (cache == nullptr) return;
  // The list gets from a node back to its cache through this offset. It is measured from the
  // base-class address because element_of results are cast back to that type, and it must be set
  // before any walk.
  link_offset = static_cast<int>(reinterpret_cast<char*>(&cache->link) - reinterpret_cast<char*>(cache));
  R8K_new_list::append(cache);
}

void ZRV2_position_cache_list::delete_all() {
  // Takes the head again each time instead of stepping along, since the node just visited is gone.
  // The loop ends only because each delete shortens the list.
  while (first != nullptr) {
    auto* cache = static_cast<ZRV2_geometry_position_cache*>(element_of(first));
    delete cache;  // the destructor unlinks it
  }
}

// Counts from 0 and walks the whole ring even after a match. An index outside the list gives null,
// for example index 2 in a list of two.
ZRV2_geometry_position_cache* ZRV2_position_cache_list::cache_at(int index) const {
  ZRV2_geometry_position_cache* found = nullptr;
  int i = 0;
  for_each([&](ZRV2_geometry_position_cache* c) {
    if (i++ == index) found = c;
  });
  return found;
}

// True does not mean that a cache was made: a null geometry, one already cached and a kind without
// a cache class all answer true as well. Callers that need the cache should look at the geometry's
// link.
bool ZRV2_position_cache_list::create_cache(ZRV2_geometry* geometry, void* member_list, int shape_flag) {
  // A second cache would leave the first one in the list without a link back to its geometry.
  if (geometry == nullptr || geometry->position_cache() != nullptr) return true;
  ZRV2_geometry_position_cache* cache = nullptr;
  // This test comes before the switch, so a geometry that stands for another one gets the copy
  // cache whatever its kind.
  if (geometry->underlying_geometry() != geometry) {
    cache = new ZRV2_copy_geometry_position_cache(geometry);
  } else {
    switch (geometry->kind()) {
      case POINT:
        cache = new ZRV2_point_position_cache(geometry);
        break;
      case LINE:
        cache = new ZRV2_line_position_cache(geometry);
        break;
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE:
        cache = new ZRV2_circle_position_cache(geometry);
        break;
      case ELLIPSE:
        cache = new ZRV2_ellipse_position_cache(geometry);
        break;
      case PARAMETRIC:
        cache = new ZRV2_parametric_position_cache(geometry, shape_flag);
        break;
      case SPLINE:
        cache = new ZRV2_spline_position_cache(geometry, shape_flag);
        break;
      case CONIC:
        cache = new ZRV2_conic_position_cache(geometry, shape_flag);
        break;
      case SCALABLE_SET:
      case SET:
        // The cast from void* is unchecked, so the caller must pass exactly this stack type or
        // null.
        cache = new ZRV2_set_position_cache(geometry, static_cast<const ZRV2_stack<ZRV2_geometry>*>(member_list));
        break;
      case UNI_SCALABLE_SET:
        cache = new ZRV2_uni_scalable_set_position_cache(geometry);
        break;
      case LINEAR_PATTERN:
        cache = new ZRV2_linear_pattern_position_cache(geometry);
        break;
      case CIRCULAR_PATTERN:
        cache = new ZRV2_circular_pattern_position_cache(geometry);
        break;
      case OFFSET_PARAMETRIC:
      case OFFSET_ELLIPSE:
        cache = new ZRV2_offset_position_cache(geometry);
        break;
      case PATT2D:
        cache = new ZRV2_patt2d_position_cache(geometry);
        break;
      case RELATIVE_TRANSFORM:
        cache = new ZRV2_relative_transform_position_cache(geometry);
        break;
      default:
        return true;
    }
  }
  append(cache);
  return true;
}

// Variables share the list with geometries, so the list-wide operations reach them too.
bool ZRV2_position_cache_list::create_variable_cache(ZRV2_variable* variable) {
  if (variable == nullptr || variable->position_cache() != nullptr) return true;
  append(new ZRV2_variable_position_cache(variable));
  return true;
}

bool ZRV2_position_cache_list::capture_all() {
  bool ok = true;
  // The call stands before "&& ok" so that a failure does not stop the rest. If the second of
  // three caches fails, the third is still captured and the answer is false.
  for_each([&](ZRV2_geometry_position_cache* c) { ok = c->capture_positions(0) && ok; });
  return ok;
}

bool ZRV2_position_cache_list::mark_all() {
  // With the mark set, keeps_current answers true even for a geometry with a profile handle and a
  // zero flag.
  for_each([](ZRV2_geometry_position_cache* c) { c->keep_current_mark = 1; });
  return true;
}

bool ZRV2_position_cache_list::restore_all(int reapply) {
  bool ok = true;
  for_each([&](ZRV2_geometry_position_cache* c) {
    // A cache left with neither a geometry nor a variable is passed over and does not count as a
    // failure.
    if (c->geometry() != nullptr || c->variable() != nullptr) ok = c->restore(reapply) && ok;
  });
  return ok;
}

bool ZRV2_position_cache_list::restore_all_by_reset_flag() {
  bool ok = true;
  for_each([&](ZRV2_geometry_position_cache* c) {
    // A set reset flag restores without reapply, a clear one with it.
    if (c->geometry() != nullptr || c->variable() != nullptr) ok = c->restore(c->geometry_reset_flag() ? 0 : 1) && ok;
  });
  return ok;
}

bool ZRV2_position_cache_list::rebase_all(int keep_current, int compose_record_2) {
  bool ok = true;
  // Simple geometry and variables, then curves, then sets.
  for (int pass = 0; pass < 3; ++pass) {
    for_each([&](ZRV2_geometry_position_cache* c) {
      if (c->geometry() == nullptr && c->variable() == nullptr) return;
      const int kind = c->geometry_kind();
      // The ranges depend on the enum order, with PARAMETRIC to CONIC as curves and SCALABLE_SET
      // to SET as sets. A new kind placed between CONIC and SCALABLE_SET would match no pass and
      // never be re-based. A cache without a geometry is a variable's and goes in pass 0.
      const bool in_pass = c->geometry() == nullptr ? pass == 0
                           : pass == 0              ? (kind < PARAMETRIC || kind > SET)
                           : pass == 1              ? (kind >= PARAMETRIC && kind <= CONIC)
                                                    : (kind >= SCALABLE_SET && kind <= SET);
      if (in_pass) ok = c->rebase(keep_current, compose_record_2) && ok;
    });
  }
  return ok;
}

// ---- Context services ----

ZRV2_position_cache_list* zrv2_position_cache_list(ZRV2_manager_globals* context) {
  return context != nullptr ? static_cast<ZRV2_position_cache_list*>(context->position_caches) : nullptr;
}

ZRV2_position_cache_list* zrv2_start_position_caching(ZRV2_manager_globals* context) {
  if (context == nullptr) return nullptr;
  // The old caches must go first: create_cache skips a geometry that is still linked to one.
  zrv2_end_position_caching(context);
  auto* list = new ZRV2_position_cache_list();
  context->position_caches = list;
  context->position_store = new ZRV2_ptr_array(7);
  return list;
}

void zrv2_end_position_caching(ZRV2_manager_globals* context) {
  if (context == nullptr) return;
  delete zrv2_position_cache_list(context);
  context->position_caches = nullptr;
  ZRV2_ptr_array* array = zrv2_help_point_cache_array(context);
  if (array != nullptr) {
    // The array does not delete its caches by itself, so they go before the array object does.
    zrv2_help_caches_delete_all(array);
    delete array;
  }
  context->position_store = nullptr;
}

void zrv2_cache_geometry_position(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return;
  ZRV2_position_cache_list* list = zrv2_position_cache_list(geometry->context);
  // Does nothing while caching is off or suspended, or when the geometry already has a cache. The
  // call below passes no member list, even for a set.
  if (list == nullptr || geometry->context->cache_suspended != 0 || geometry->position_cache() != nullptr) return;
  list->create_cache(geometry, nullptr, 0);
}

void zrv2_unlink_and_delete_position_cache(ZRV2_geometry_position_cache* cache) {
  delete cache;  // the destructor unlinks the cache and clears its geometry's link
}

// Yields the transform from the cached geometry's remembered position to the current geometry.
// Both must be of the same kind, and caching must be on in the current geometry's context.
bool zrv2_enquire_cached_transform(ZRV2_geometry* cached, ZRV2_geometry* current, ZRV2_transform_2d* out) {
  if (cached == nullptr || current == nullptr || cached->kind() != current->kind()) return false;
  if (zrv2_position_cache_list(current->context) == nullptr) return false;
  ZRV2_geometry_position_cache* cache = cached->position_cache();
  if (cache == nullptr) return false;
  const int kind = current->kind();
  switch (kind) {
    case POINT:
    case LINE:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case ELLIPSE: {
      if (out == nullptr) return false;
      // The kind alone does not settle the cache class, because create_cache tests for copies
      // before it looks at the kind. The cast decides, and another class answers false.
      auto* data = dynamic_cast<ZRV2_data_position_cache*>(cache);
      if (data == nullptr) return false;
      return data->fit_raw_onto(*out, current);
    }
    case CONIC:
    case CHAIN:
    case PATT2D:
    case UNI_SCALABLE_SET:
    case NUMBER:
    case VECTOR:
    case STAR_NODE:
    case NOT_GEOMETRY:
    case HXB_LOOP_HUB_NODE:
      // No fit is made for these kinds; the caller gets a default transform.
      if (out == nullptr) return false;
      *out = ZRV2_transform_2d();
      return true;
    default: {
      ZRV2_transform_2d t1, t2;
      cache->fit_transform(&t1, 1, nullptr, 0);
      const int phase = current->phase();
      // The cached side is fitted as type 1, the current side by its own phase: type 2 in phase 5,
      // type 0 in phase 4.
      cache->fit_transform(&t2, ZRV2_geometry::phase_uses_record_2(phase) ? 2 : 0, current, 0);
      // A null out is accepted in this branch, unlike the cases above, and still answers true.
      if (out != nullptr) {
        const ZRV2_manager_globals* ctx = current->context;
        ZRV2_transform_2d::compose(t2, *out, t1, zrv2_angular_resolution(ctx), zrv2_relative_tolerance(ctx));
      }
      return true;
    }
  }
}
