/*
 * Saves and restores the values of help points: a number for help parameters, a position for help
 * vectors. Both kinds share the same templates, which reach the help point through a small access
 * struct, so a change to the arithmetic affects both. The value is treated as a base plus offsets,
 * where offset 1 leads from the raw to the untransformed value and offsets 0 and 2 lead on from
 * there. The functions at the end work on an array that owns the caches and run one step over all
 * its entries.
 */
#include "geometry/caches/help_point_position_cache.h"

#include <memory>

#include "foundation/containers/ptr_array.h"
#include "geometry/dimensions/help_point.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace {

// Reads and writes of a help parameter's value through the help point's operations.
struct parameter_access {
  using value = double;
  static double read(ZRV2_help_point* hp, const ZRV2_solve_state* state, int apply) {
    return hp->parameter(state, apply);
  }
  static double offset(ZRV2_help_point* hp, int n) {
    double v = 0.0;
    hp->parameter_offset(v, n);
    return v;
  }
  static void set_base(ZRV2_help_point* hp, double v) { hp->set_base_parameter(v); }
  static void set_offset(ZRV2_help_point* hp, double v, int n) { hp->set_parameter_offset(v, n); }
  static void set_current(ZRV2_help_point* hp, const ZRV2_solve_state* state, double v) {
    hp->set_current_parameter(state, v);
  }
  // This is a plain difference, with no wrapping into a period: 6.2 and 0.1 give 6.1.
  static double minus(double a, double b) { return a - b; }
};

// The same for a help vector's position.
struct vector_access {
  using value = ZRV2_vector_2d;
  static ZRV2_vector_2d read(ZRV2_help_point* hp, const ZRV2_solve_state* state, int apply) {
    ZRV2_vector_2d v;
    hp->position(v, state, apply);
    return v;
  }
  static ZRV2_vector_2d offset(ZRV2_help_point* hp, int n) {
    ZRV2_vector_2d v;
    hp->vector_offset(v, n);
    return v;
  }
  static void set_base(ZRV2_help_point* hp, const ZRV2_vector_2d& v) { hp->set_base_position(v); }
  static void set_offset(ZRV2_help_point* hp, const ZRV2_vector_2d& v, int n) { hp->set_vector_offset(v, n); }
  static void set_current(ZRV2_help_point* hp, const ZRV2_solve_state* state, const ZRV2_vector_2d& v) {
    hp->set_current_position(state, v);
  }
  static ZRV2_vector_2d minus(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
    return ZRV2_vector_2d(a.x - b.x, a.y - b.y);
  }
};

// Runs f with the state's phase set to `phase` for the duration; without a state f runs as it is.
template <class F>
auto in_phase(ZRV2_solve_state* state, int phase, F f) {
  // The result is returned by value and is complete before the guard goes out of scope, so it is
  // still the value of the requested phase.
  if (state == nullptr) return f();
  ZRV2_scoped_phase guard(phase, state, 1);
  return f();
}

template <class A>
void capture(ZRV2_help_point* hp, const ZRV2_solve_state* state, ZRV2_help_cache_copies<typename A::value>& c,
             int also_initial) {
  c.raw = A::read(hp, state, 0);
  // Taking offset 0 away gives the value before that offset: raw 5 with offset 2 gives 3. The
  // initial copy follows only on request, so later captures can keep the first one.
  c.untransformed = A::minus(c.raw, A::offset(hp, 0));
  if (also_initial != 0) c.initial = c.untransformed;
}

// Base value := v, all offsets cleared, state word 2.
template <class A>
void put_back(ZRV2_help_point* hp, const typename A::value& v) {
  A::set_base(hp, v);
  hp->reset_offsets();
  hp->set_state(2);
}

template <class A>
void restore_offsets(ZRV2_help_point* hp, const ZRV2_help_cache_copies<typename A::value>& c, int reapply) {
  // With raw 5 and untransformed 3, the base is 5 and offset 1 is -2. Reapplying sets offset 0 to
  // 2, for a total of 5; otherwise it is cleared and the total stays at 3.
  A::set_base(hp, c.raw);
  A::set_offset(hp, A::minus(c.untransformed, c.raw), 1);
  A::set_offset(hp, reapply != 0 ? A::minus(c.raw, c.untransformed) : typename A::value{}, 0);
}

template <class A>
void rebase_offsets(ZRV2_help_point* hp, ZRV2_solve_state* state, const ZRV2_help_cache_copies<typename A::value>& c,
                    bool keep, int compose_offset_2) {
  using V = typename A::value;
  // Both readings must come before the writes below, which change the base and the offsets they
  // are made of.
  const V current = A::read(hp, state, 1);
  const V phase_5 = in_phase(state, 5, [&] { return A::read(hp, state, 1); });
  // By default offset 0 cancels offset 1, so the help point ends at its raw value.
  V offset_0 = A::minus(c.raw, c.initial);
  V offset_2 = offset_0;
  if (keep) {
    // To keep the present value, the offsets are measured from the initial copy. With raw 5,
    // initial 3, current 9 and 7 in phase 5, offset 1 is -2, offset 0 is 6 and offset 2 is 4; the
    // totals are 9 and 7.
    offset_0 = A::minus(current, c.initial);
    offset_2 = A::minus(phase_5, c.initial);
  }
  A::set_base(hp, c.raw);
  A::set_offset(hp, A::minus(c.initial, c.raw), 1);
  A::set_offset(hp, offset_0, 0);
  if (compose_offset_2 != 0) A::set_offset(hp, offset_2, 2);
}

template <class A>
void apply_phase_4(ZRV2_help_point* hp, ZRV2_solve_state* state, const typename A::value& v) {
  // Setting the current value inside phase 4 makes the write go where that phase keeps its value,
  // whatever phase the caller is in.
  in_phase(state, 4, [&] {
    A::set_current(hp, state, v);
    return 0;
  });
}

template <class Visit>
bool for_each_cache(ZRV2_ptr_array* array, bool live_only, Visit visit) {
  // A missing array counts as an empty one, so callers need no check of their own.
  if (array == nullptr) return true;
  bool ok = true;
  for (int i = 0; i < array->size(); ++i) {
    auto* cache = static_cast<ZRV2_help_point_position_cache*>(array->at(i));
    // Caches without a help point are passed over only on request, for visitors that would use the
    // point themselves.
    if (cache == nullptr || (live_only && cache->help_point == nullptr)) continue;
    // The visit stands to the left of the && so that it still runs after an earlier cache has
    // failed; the result is false if one of them failed.
    ok = visit(cache) && ok;
  }
  return ok;
}

}  // namespace

// ---- Base ----

ZRV2_help_point_position_cache::ZRV2_help_point_position_cache(ZRV2_help_point* point, ZRV2_solve_state* state)
    : help_point(point) {
  solve_state = state;
  // The link goes both ways: the help point knows its cache, and this is how
  // zrv2_help_caches_create sees that one exists.
  if (help_point != nullptr) help_point->set_position_cache(this);
}

ZRV2_help_point_position_cache::~ZRV2_help_point_position_cache() {
  // The link is cleared only if it still leads here, so a cache set later is not lost. The help
  // point is used at this moment, so it must still exist or help_point must already be null.
  if (help_point != nullptr && help_point->position_cache() == this) help_point->set_position_cache(nullptr);
}

// ---- Help parameters ----

ZRV2_help_parameter_position_cache::ZRV2_help_parameter_position_cache(ZRV2_help_point* point, ZRV2_solve_state* state)
    : ZRV2_help_point_position_cache(point, state) {
  // Without a help point the copies keep their starting values, and the methods below do nothing
  // and report success.
  if (help_point == nullptr) return;
  capture<parameter_access>(help_point, solve_state, copies, 1);
  // The base becomes the untransformed value while offset 0 stays, so that base plus offset 0
  // gives the raw value again.
  parameter_access::set_base(help_point, copies.initial);
}

bool ZRV2_help_parameter_position_cache::capture_positions(int also_initial) {
  if (help_point != nullptr) capture<parameter_access>(help_point, solve_state, copies, also_initial);
  return true;
}

bool ZRV2_help_parameter_position_cache::rebase(int keep_current, int compose_offset_2) {
  // Either the argument or the mark set by zrv2_help_caches_mark_all is enough to keep the present
  // value; the mark is not cleared here.
  if (help_point != nullptr)
    rebase_offsets<parameter_access>(help_point, solve_state, copies, keep_current != 0 || keep_current_mark != 0,
                                     compose_offset_2);
  return true;
}

bool ZRV2_help_parameter_position_cache::restore(int reapply) {
  if (help_point != nullptr) restore_offsets<parameter_access>(help_point, copies, reapply);
  return true;
}

bool ZRV2_help_parameter_position_cache::capture_full() {
  // The full copy is read with the apply flag set, unlike the raw copy, which capture reads
  // without it.
  if (help_point != nullptr) copies.full = parameter_access::read(help_point, solve_state, 1);
  return true;
}

bool ZRV2_help_parameter_position_cache::restore_initial_position() {
  // Putting a copy back clears the offsets, so the value no longer depends on what an earlier
  // rebase or restore stored in them.
  if (help_point != nullptr) put_back<parameter_access>(help_point, copies.initial);
  return true;
}

bool ZRV2_help_parameter_position_cache::restore_captured_position() {
  if (help_point != nullptr) put_back<parameter_access>(help_point, copies.raw);
  return true;
}

bool ZRV2_help_parameter_position_cache::restore_full() {
  if (help_point != nullptr) put_back<parameter_access>(help_point, copies.full);
  return true;
}

bool ZRV2_help_parameter_position_cache::save_phase_value() {
  if (help_point != nullptr)
    copies.phase_4 = in_phase(solve_state, 4, [&] { return parameter_access::read(help_point, solve_state, 1); });
  return true;
}

bool ZRV2_help_parameter_position_cache::apply_phase_value() {
  // The value written is the one from the last save_phase_value, so a save has to come first.
  if (help_point != nullptr) apply_phase_4<parameter_access>(help_point, solve_state, copies.phase_4);
  return true;
}

// ---- Help vectors ----

ZRV2_help_vector_position_cache::ZRV2_help_vector_position_cache(ZRV2_help_point* point, ZRV2_solve_state* state)
    : ZRV2_help_point_position_cache(point, state) {
  if (help_point == nullptr) return;
  // The steps match those of a help parameter, with the differences taken separately in x and y.
  capture<vector_access>(help_point, solve_state, copies, 1);
  vector_access::set_base(help_point, copies.initial);
}

bool ZRV2_help_vector_position_cache::capture_positions(int also_initial) {
  if (help_point != nullptr) capture<vector_access>(help_point, solve_state, copies, also_initial);
  return true;
}

bool ZRV2_help_vector_position_cache::rebase(int keep_current, int compose_offset_2) {
  if (help_point != nullptr)
    rebase_offsets<vector_access>(help_point, solve_state, copies, keep_current != 0 || keep_current_mark != 0,
                                  compose_offset_2);
  return true;
}

bool ZRV2_help_vector_position_cache::restore(int reapply) {
  if (help_point != nullptr) restore_offsets<vector_access>(help_point, copies, reapply);
  return true;
}

bool ZRV2_help_vector_position_cache::capture_full() {
  // Like the parameter form, this reads the value in the phase in force, so restore_full brings
  // back what was visible at the time of capture.
  if (help_point != nullptr) copies.full = vector_access::read(help_point, solve_state, 1);
  return true;
}

bool ZRV2_help_vector_position_cache::restore_initial_position() {
  if (help_point != nullptr) put_back<vector_access>(help_point, copies.initial);
  return true;
}

bool ZRV2_help_vector_position_cache::restore_captured_position() {
  if (help_point != nullptr) put_back<vector_access>(help_point, copies.raw);
  return true;
}

bool ZRV2_help_vector_position_cache::restore_full() {
  if (help_point != nullptr) put_back<vector_access>(help_point, copies.full);
  return true;
}

bool ZRV2_help_vector_position_cache::save_phase_value() {
  if (help_point != nullptr) copies.phase_4 = vector_access::read(help_point, solve_state, 1);
  return true;
}

bool ZRV2_help_vector_position_cache::apply_phase_value() {
  if (help_point != nullptr) apply_phase_4<vector_access>(help_point, solve_state, copies.phase_4);
  return true;
}

// ---- The context's array ----

ZRV2_ptr_array* zrv2_help_point_cache_array(ZRV2_manager_globals* context) {
  // The cast checks nothing, so position_store must be null or hold an array of this type.
  return context != nullptr ? static_cast<ZRV2_ptr_array*>(context->position_store) : nullptr;
}

bool zrv2_help_caches_create(ZRV2_ptr_array* array, ZRV2_help_point* help_point, ZRV2_solve_state* state) {
  if (array == nullptr || help_point == nullptr) return false;
  // A second cache would leave the first one pointing at a help point that no longer knows it.
  if (help_point->position_cache() != nullptr) return true;
  array->reserve(1);  // so that appending cannot fail once the help point is linked
  std::unique_ptr<ZRV2_help_point_position_cache> cache;
  if (help_point->as_parameter() != nullptr)
    cache = std::make_unique<ZRV2_help_parameter_position_cache>(help_point, state);
  else cache = std::make_unique<ZRV2_help_vector_position_cache>(help_point, state);
  // The array takes ownership here, and zrv2_help_caches_delete_all gives it up again. The pointer
  // goes in as the base type, which is the type the casts on reading expect.
  array->push_back(cache.release());
  return true;
}

void zrv2_help_caches_delete_all(ZRV2_ptr_array* array) {
  if (array == nullptr) return;
  // Each destructor also unlinks its help point, so a new cache can be created for it later; the
  // array is emptied afterwards to leave no dangling pointers.
  for (int i = 0; i < array->size(); ++i) delete static_cast<ZRV2_help_point_position_cache*>(array->at(i));
  array->clear();
}

bool zrv2_help_caches_capture_all(ZRV2_ptr_array* array) {
  // Caches without a help point need no filter here, because the capture methods check for one
  // themselves.
  return for_each_cache(array, false, [](ZRV2_help_point_position_cache* c) { return c->capture_positions(0); });
}

bool zrv2_help_caches_mark_all(ZRV2_ptr_array* array) {
  return for_each_cache(array, false, [](ZRV2_help_point_position_cache* c) {
    // The mark stays on the cache and takes effect in the next rebase, even if that rebase is
    // called with keep_current 0.
    c->keep_current_mark = 1;
    return true;
  });
}

bool zrv2_help_caches_restore_all(ZRV2_ptr_array* array, int reapply) {
  return for_each_cache(array, true, [reapply](ZRV2_help_point_position_cache* c) { return c->restore(reapply); });
}

bool zrv2_help_caches_restore_all_by_state(ZRV2_ptr_array* array) {
  return for_each_cache(
      array, true, [](ZRV2_help_point_position_cache* c) { return c->restore(c->help_point->tag() == 0 ? 1 : 0); });
}

bool zrv2_help_caches_rebase_all(ZRV2_ptr_array* array, int keep_current, int compose_offset_2) {
  return for_each_cache(array, true,
                        [=](ZRV2_help_point_position_cache* c) { return c->rebase(keep_current, compose_offset_2); });
}

bool zrv2_help_caches_save_phase_values(ZRV2_ptr_array* array) {
  return for_each_cache(array, false, [](ZRV2_help_point_position_cache* c) { return c->save_phase_value(); });
}

bool zrv2_help_caches_apply_phase_values(ZRV2_ptr_array* array) {
  return for_each_cache(array, false, [](ZRV2_help_point_position_cache* c) { return c->apply_phase_value(); });
}

ZRV2_ptr_array* zrv2_help_point_cache_position(ZRV2_help_point* help_point, ZRV2_ptr_array* array,
                                               ZRV2_solve_state* state) {
  // A help point that already has a cache is left alone, so repeated calls add nothing. The array
  // is returned in every case, and the result of the creation is not reported.
  if (array != nullptr && help_point != nullptr && help_point->position_cache() == nullptr)
    zrv2_help_caches_create(array, help_point, state);
  return array;
}
