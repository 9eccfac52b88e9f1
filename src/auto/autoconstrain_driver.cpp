// Automatic constraining of the root system: the walk over the constraint kinds, the preparation of
// one kind (baseline evaluation, geometry selection and class representatives), the evaluation that
// every step of a run uses, the status report at the end and the clean-up. A run proposes only what
// holds at the current positions and what the model takes without over-definition; it moves no
// application geometry and ends with the system reset, so the application evaluates again.

#include "auto/autoconstrain.h"

#include <algorithm>
#include <vector>

#include "auto/autocon_request.h"
#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/post_solve.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/owner_queries.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

const zrv2_autocon_kind_row kAutoconKinds[kAutoconKindCount] = {
    {kAutoconIdentical, IDENTICAL, true},    {kAutoconSymmetric, SYMMETRIC, false},
    {kAutoconCoincident, COINCIDENT, false}, {kAutoconConcentric, CONCENTRIC, true},
    {kAutoconParallel, PARALLEL, true},      {kAutoconPerpendicular, PERPENDICULAR, false},
    {kAutoconTangent, TANGENT, false},       {kAutoconEqualRadius, EQUAL_RADIUS, true},
    {kAutoconNormal, NORMAL, false},         {kAutoconEqualDistance, EQUAL_DISTANCE, true},
};

namespace {

// The journal snapshot events at the start and the end of a run.
constexpr int kSnapshotStartAutoconstrain = 9;
constexpr int kSnapshotEndAutoconstrain = 10;

constexpr int kTimerKindSolver = 1;
constexpr int kAutoconTimerLevel = 0;
// Requested tolerances at or above this are not usable numbers.
constexpr double kLargestTolerance = 1e300;
constexpr int kAllKinds = kAutoconAllKinds;
constexpr int kAlwaysAllowed = kAutoconIdentical | kAutoconSymmetric | kAutoconCoincident | kAutoconEqualDistance;
constexpr int kArrayConstrainTo = 0;
constexpr int kArrayConsider = 1;
constexpr int kArrayPriority = 2;

using zrv2_kinds::is_set_kind;

// Status of every application-visible node at the start of a run, reported where it changed when
// the run ends (variables through their own status report, geometry with an application pointer
// through the geometry's, and the under-defined flags of every geometry).
class ZRV2_autocon_status_guard {
 public:
  explicit ZRV2_autocon_status_guard(ZRV2_idimension_system* system) {
    system->reset(0, 0, 1, 0);
    auto record = [this](ZRV2_g_node* g) {
      if (g->is_internal()) return;
      entries_.push_back({g, g->public_status, g->underdefined_flags});
    };
    system->unknown_list.for_each_deep(record);
    system->resolved_list.for_each_deep(record);
    system->unresolved_list.for_each_deep(record);
  }
  ~ZRV2_autocon_status_guard() {
    for (const entry& e : entries_) {
      ZRV2_g_node* const g = e.node;
      if (g->as_variable() != nullptr) {
        auto* const variable = static_cast<ZRV2_variable_g_node*>(g->as_variable())->variable_object();
        if (g->public_status != e.status && variable != nullptr)
          zrv2_dispatch_v_status(e.status, g->public_status, variable, 0);
        continue;
      }
      ZRV2_geometry* const geometry = g->geometry_object();
      if (geometry == nullptr) continue;
      if (g->public_status != e.status && geometry->application_handle() != nullptr)
        zrv2_dispatch_g_status(e.status, g->public_status, geometry, 0);
      if (g->underdefined_flags != e.underdefined)
        zrv2_dispatch_new_underdefined_status(e.underdefined, g->underdefined_flags, geometry, 0);
    }
  }
  ZRV2_autocon_status_guard(const ZRV2_autocon_status_guard&) = delete;
  ZRV2_autocon_status_guard& operator=(const ZRV2_autocon_status_guard&) = delete;

 private:
  struct entry {
    ZRV2_g_node* node;
    int status;
    int underdefined;
  };
  std::vector<entry> entries_;
};

// The geometries of a gathered node: itself, or the members of a set (sorted by serial number),
// recursively. A visited set is not entered twice, so a cycle of sets ends.
void gather_members(ZRV2_g_node* g, std::vector<ZRV2_g_node*>& out, std::vector<ZRV2_g_node*>& seen_sets) {
  std::vector<ZRV2_g_node*> work{g};
  while (!work.empty()) {
    ZRV2_g_node* const n = work.back();
    work.pop_back();
    if (n == nullptr) continue;
    if (!is_set_kind(n->kind())) {
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
      continue;
    }
    if (std::find(seen_sets.begin(), seen_sets.end(), n) != seen_sets.end()) continue;
    seen_sets.push_back(n);
    std::vector<ZRV2_g_node*> members;
    if (ZRV2_node_list* const list = n->member_list(); list != nullptr && list->is_g_node_list() != 0)
      static_cast<ZRV2_g_node_list*>(list)->for_each_flat([&members](ZRV2_g_node* m) { members.push_back(m); });
    std::sort(members.begin(), members.end(), [](ZRV2_g_node* x, ZRV2_g_node* y) { return x->get_id() < y->get_id(); });
    // Pushed in reverse so that the lowest serial number is gathered first.
    for (auto it = members.rbegin(); it != members.rend(); ++it) work.push_back(*it);
  }
}

// The class a kind pairs by: location for CONCENTRIC, direction for PARALLEL and PERPENDICULAR,
// radius for EQUAL_RADIUS; 0 for the other kinds.
int class_for_kind(ZRV2_g_node* g, int kind) {
  switch (kind) {
    case CONCENTRIC:
      return g->location_class;
    case PARALLEL:
    case PERPENDICULAR:
      return g->direction_class;
    case EQUAL_RADIUS:
      return g->radius_class;
    default:
      return 0;
  }
}

}  // namespace

int zrv2_autocon_limit_mask(int mask, ZRV2_g_node* const* nodes, int count) {
  if (nodes == nullptr || count <= 0) return mask;
  int allowed = kAlwaysAllowed;
  for (int i = 0; i < count && allowed != kAllKinds; ++i) {
    ZRV2_g_node* const g = nodes[i];
    if (g == nullptr) continue;
    const int k = g->kind();
    if (zrv2_has_centre_kind(g)) allowed |= kAutoconConcentric;
    if (zrv2_has_direction_kind(k)) allowed |= kAutoconParallel | kAutoconPerpendicular;
    ZRV2_g_node* const root = g->get_offset_root();
    if (k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle ||
        (root != nullptr && zrv2_is_curve_node(root) != 0))
      allowed |= kAutoconTangent | kAutoconNormal;
    if (k == kGKindCircle || k == kGKindFixedRadiusCircle) allowed |= kAutoconEqualRadius;
  }
  return mask & allowed;
}

// ---- The run ----

ZRV2_autocon_run::ZRV2_autocon_run(ZRV2_idimension_system* s, const ZRV2_autocon_request& r)
    : system(s), context(s->context()), request(r) {
  auto take = [this](ZRV2_g_node*) { ++geometry_count; };
  s->unknown_list.for_each_deep(take);
  s->resolved_list.for_each_deep(take);
  s->unresolved_list.for_each_deep(take);
  s->unresolvable_list.for_each_deep(take);
  s->level_1_list.for_each_deep(take);
  budget.size_for(geometry_count);
  minimum = context->option(ZRV2_option_table::AUTOCON_CONSTRAINTS) != ZRV_OP_AUTOCON_MAX_CONSTRAINTS;
  v49 = context->option(ZRV2_option_table::AUTOCON_V49) == ZRV_OP_AUTOCON_V49_ON;
  help_points = context->option(ZRV2_option_table::AUTOCON_HELP_POINTS) == ZRV_OP_AUTOCON_HELP_POINTS_ON;
}

ZRV2_autocon_run::~ZRV2_autocon_run() {
  for (ZRV2_autocon_candidate* c : candidates) free_candidate(c);
  for (ZRV2_autocon_candidate* c : deferred) free_candidate(c);
  candidates.clear();
  deferred.clear();
  discard_trials();
  system->candidate_node = nullptr;
}

bool ZRV2_autocon_run::aborted() { return zrv2_poll_abort_by_option(context, 0) != 0; }

bool ZRV2_autocon_run::stopped() {
  if (aborted()) return true;
  if (!budget.spent()) return false;
  cut_short = true;
  return true;
}

bool ZRV2_autocon_run::is_ud(ZRV2_g_node* g) const {
  if (g == nullptr) return false;
  const auto it = statuses.find(g);
  return it != statuses.end() && it->second == UNDER_DEF;
}

bool ZRV2_autocon_run::in_list(ZRV2_g_node* g) const { return std::find(list.begin(), list.end(), g) != list.end(); }

void ZRV2_autocon_run::drop_caches() { zrv2_drop_cached_results(system); }

void ZRV2_autocon_run::erase_trial(ZRV2_d_node* d) {
  if (d == nullptr) return;
  if (system->candidate_node == d) system->candidate_node = nullptr;
  // Cached results of the trial evaluations may hold records of the node: they go first.
  drop_caches();
  accepted_class_trials.erase(std::remove(accepted_class_trials.begin(), accepted_class_trials.end(), d),
                              accepted_class_trials.end());
  // A trial node has no application pointer: its erasure is not reported.
  if (ZRV2_dimension_data* const data = d->dimension_data()) data->set_owner_handle(nullptr);
  d->erase();
  if (live_trials > 0) --live_trials;
}

void ZRV2_autocon_run::discard_trials() {
  if (system->candidate_d_list.head == nullptr) return;
  system->reset(1, 1, 1, 0);
  std::vector<ZRV2_d_node*> trials;
  system->candidate_d_list.for_each_flat([&trials](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) trials.push_back(d);
  });
  for (ZRV2_d_node* d : trials) erase_trial(d);
  accepted_class_trials.clear();
}

// The evaluation of automatic constraining and dimensioning: the system's full evaluation with the
// trial nodes in the model, keeping the given evaluation kind (so that an addition of the
// application inside a report adopts the pending trial node) and handing nothing to the
// application. `staged` runs the first compute pass twice, as automatic constraining does.
namespace {
constexpr int kFirstStagePeriod = 37;   // jiggle counter period of the first stage
constexpr int kSecondStagePeriod = 41;  // and of the second
}  // namespace

bool zrv2_auto_evaluate(ZRV2_idimension_system* s, int kind, int pruning, bool keep_order, bool staged) {
  s->reset(0, 0, 0, 0);
  s->evaluation_kind = kind;
  s->set_solve_phase(1);
  s->clear_state_flags();
  if (!keep_order) s->apply_list_order();
  if (s->statistics.splines > 0 || s->statistics.conics > 0) s->refresh_curve_data(0, 1);
  s->prepare_lists(0);
  bool ok = s->resolve_geometries(0, nullptr, 0, pruning, 0) != 0 && s->process_soft_references(0, nullptr);
  if (ok) {
    zrv2_post_resolve_step(s);
    s->reset_transforms_and_data();
    s->set_solve_phase(2);
    ok = s->sort_lists_for_compute(0) != 0;
    // The staged evaluation jiggles each of its two stages with a counter period of its own.
    if (ok && staged) s->prepare_compute_with_period(kFirstStagePeriod);
    if (ok && !staged) s->prepare_compute();
    if (ok && staged) {
      ok = s->compute_resolved(1, 0, 0);
      if (ok) {
        s->set_solve_phase(7);
        ok = s->sort_lists_for_compute(0) != 0;
        if (ok) s->prepare_compute_with_period(kSecondStagePeriod);
      }
    }
  }
  if (ok) ok = s->compute_resolved(1, 0, 0);
  if (ok) {
    s->set_solve_phase(1);
    ok = s->sort_lists_for_compute(0) != 0 && s->compute_resolved(0, 0, 0);
  }
  if (ok) {
    zrv2_post_solve_update(s);
    s->apply_soft_references(0, nullptr, 1);
    ok = s->tidy_up(nullptr, 0, nullptr) != 0;
  }
  if (!ok) {
    s->discard_evaluation();
    s->evaluation_kind = kind;
    return false;
  }
  // tidy_up does not look at the trial lists: their statuses are derived here.
  auto merge = [](ZRV2_v_node* v) { v->merge_public_status(v->derive_public_status()); };
  s->candidate_d_list.for_each_flat(merge);
  s->candidate_r_list.for_each_flat(merge);
  s->evaluation_kind = kind;
  s->set_solve_phase(0);
  return true;
}

bool ZRV2_autocon_run::evaluate(int pruning) {
  budget.count(geometry_count + live_trials);
  stale = false;
  return zrv2_auto_evaluate(system, kEvaluationAutoconstrain, pruning, v49, !v49);
}

void ZRV2_autocon_run::note_defined() {
  well_defined.clear();
  auto take = [this](ZRV2_g_node* g) {
    if (g->status == WELL_DEF) well_defined.insert(g);
  };
  system->resolved_list.for_each_deep(take);
  system->unresolved_list.for_each_deep(take);
}

bool ZRV2_autocon_run::restore() {
  if (!stale) return true;
  if (!evaluate(0)) return false;
  note_defined();
  return true;
}

bool ZRV2_autocon_run::all_defined(const ZRV2_autocon_candidate& c) const {
  if (!minimum) return false;
  for (const ZRV2_g_node* g : {c.a, c.b, c.c, c.d})
    if (g != nullptr && well_defined.count(g) == 0) return false;
  return true;
}

int ZRV2_autocon_run::overdefined_equations() {
  int total = 0;
  auto count = [&total](ZRV2_v_node* v) {
    if ((v->flags & ZRV2_v_node::kNotCountedFlag) != 0) return;
    if (v->status == UNRESOLVED || v->status == NOT_RESOLVABLE || v->status == OVER_DEF) total += v->equation_count();
  };
  system->d_list.for_each_flat(count);
  system->internal_d_list.for_each_flat(count);
  system->candidate_d_list.for_each_flat(count);
  return total;
}

bool ZRV2_autocon_run::prepare(int* baseline, int pass) {
  ZRV2_idimension_system* const s = system;
  s->evaluation_kind = kEvaluationAutoconstrain;
  report_now = true;
  for (const zrv2_autocon_kind_row& row : kAutoconKinds)
    if (row.kind == kind) report_now = !row.class_kind;
  s->candidate_node = nullptr;
  // The second pass jiggles with steps of its own.
  if (v49) zrv2_cycle_counter_init(*s->jiggle_counter(), 10 + pass);
  if (!evaluate(1)) return false;
  *baseline = overdefined_equations();

  // The statuses the search reads, taken before the lists go back home. Only the application's
  // geometry: the working nodes the evaluation made (a rigid spline's set wrapper) are erased when
  // the caches are dropped just below, and a status kept for them would outlive them.
  statuses.clear();
  auto record = [this](ZRV2_g_node* g) {
    if (!g->is_not_application_geometry()) statuses[g] = g->status;
  };
  s->unknown_list.for_each_deep(record);
  s->resolved_list.for_each_deep(record);
  s->unresolved_list.for_each_deep(record);
  s->unresolvable_list.for_each_deep(record);
  s->level_1_list.for_each_deep(record);
  drop_caches();
  s->set_solve_phase(0);

  list.clear();
  constrain_to.clear();
  class_members.clear();
  if (kind == EQUAL_DISTANCE) return true;

  // Constrain-to geometries: sets stand for their members.
  std::vector<ZRV2_g_node*> seen_sets;
  for (int i = 0; i < request.counts[kArrayConstrainTo]; ++i)
    gather_members(request.nodes[kArrayConstrainTo][i], constrain_to, seen_sets);

  // The geometries to consider, sets replaced by their members.
  std::vector<ZRV2_g_node*> work;
  seen_sets.clear();
  if (request.counts[kArrayConsider] > 0) {
    for (int i = 0; i < request.counts[kArrayConsider]; ++i)
      gather_members(request.nodes[kArrayConsider][i], work, seen_sets);
  } else {
    auto take = [&work](ZRV2_g_node* g) {
      if (!is_set_kind(g->kind()) && std::find(work.begin(), work.end(), g) == work.end()) work.push_back(g);
    };
    s->unknown_list.for_each_deep(take);
    s->resolved_list.for_each_deep(take);
    s->unresolved_list.for_each_deep(take);
    s->unresolvable_list.for_each_deep(take);
    s->level_1_list.for_each_deep(take);
  }
  // Each gathered geometry joins the work list at its head, so the list holds them in reverse
  // gathering order.
  std::reverse(work.begin(), work.end());
  // The constrain-to geometries come to the front last, so they lead in gathering order; the
  // priority geometries follow in priority order, then the rest.
  std::vector<ZRV2_g_node*> front;
  for (ZRV2_g_node* g : constrain_to)
    if (std::find(work.begin(), work.end(), g) != work.end() && std::find(front.begin(), front.end(), g) == front.end())
      front.push_back(g);
  for (int i = 0; i < request.counts[kArrayPriority]; ++i) {
    ZRV2_g_node* const g = request.nodes[kArrayPriority][i];
    if (std::find(work.begin(), work.end(), g) != work.end() && std::find(front.begin(), front.end(), g) == front.end())
      front.push_back(g);
  }
  for (ZRV2_g_node* g : work)
    if (std::find(front.begin(), front.end(), g) == front.end()) front.push_back(g);
  work.swap(front);

  if (!minimum) {
    list = work;
    return true;
  }

  // Minimum mode: one representative per class of geometry the evaluation already found equivalent.
  std::vector<int> identity_marks;
  std::vector<int> class_marks;
  std::vector<int> second_marks;
  auto marked = [](std::vector<int>& marks, int k) {
    return k > 0 && static_cast<std::size_t>(k) < marks.size() && marks[static_cast<std::size_t>(k)] != 0;
  };
  auto mark = [](std::vector<int>& marks, int k) {
    if (k <= 0) return;
    if (static_cast<std::size_t>(k) >= marks.size()) marks.resize(static_cast<std::size_t>(k) + 1, 0);
    marks[static_cast<std::size_t>(k)] = 1;
  };
  auto add_member = [this](int k, ZRV2_g_node* g) {
    std::vector<ZRV2_g_node*>& members = class_members[k];
    if (std::find(members.begin(), members.end(), g) == members.end()) members.push_back(g);
  };
  const bool class_kind = kind == CONCENTRIC || kind == PARALLEL || kind == PERPENDICULAR || kind == EQUAL_RADIUS;
  // Returns true when g becomes a candidate (or a constrain-to representative).
  auto pick = [&](ZRV2_g_node* g) -> bool {
    if (g->as_variable() != nullptr || g->is_not_application_geometry() || is_set_kind(g->kind())) return false;
    const int identity = g->identity_class;
    if (identity <= 0) return false;
    if (marked(identity_marks, identity)) {
      add_member(identity, g);
      return false;
    }
    if (class_kind) {
      const int k = class_for_kind(g, kind);
      if (k == 0) {
        mark(identity_marks, identity);
        return false;
      }
      std::vector<int>& marks = k < 0 ? second_marks : class_marks;
      const int key = k < 0 ? -k : k;
      mark(identity_marks, identity);
      if (marked(marks, key)) return false;
      mark(marks, key);
      return true;
    }
    mark(identity_marks, identity);
    if ((kind == TANGENT && g->kind() == kGKindPoint) || (kind == IDENTICAL && g->kind() == kGKindParametric))
      return false;
    add_member(identity, g);
    return true;
  };
  // For CONCENTRIC a centred geometry represents its location class before a point of that class.
  std::vector<ZRV2_g_node*> later;
  if (kind == CONCENTRIC) {
    std::vector<int> centred;
    for (ZRV2_g_node* g : work)
      if (g->kind() != kGKindPoint && g->location_class != 0) centred.push_back(g->location_class);
    std::vector<ZRV2_g_node*> first;
    for (ZRV2_g_node* g : work) {
      const bool deferred_point = g->kind() == kGKindPoint && g->location_class != 0 &&
                                  std::find(centred.begin(), centred.end(), g->location_class) != centred.end();
      (deferred_point ? later : first).push_back(g);
    }
    work.swap(first);
  }
  for (ZRV2_g_node* g : work)
    if (pick(g)) list.push_back(g);
  for (ZRV2_g_node* g : later)
    if (pick(g)) list.push_back(g);
  if (!constrain_to.empty()) {
    identity_marks.clear();
    class_marks.clear();
    second_marks.clear();
    std::vector<ZRV2_g_node*> picked;
    for (ZRV2_g_node* g : constrain_to)
      if (pick(g)) picked.push_back(g);
    constrain_to.swap(picked);
  }
  return true;
}

bool ZRV2_autocon_run::run_kind(int k, int pass) {
  kind = k;
  int baseline = 0;
  if (!prepare(&baseline, pass)) {
    discard_trials();
    system->reset(0, 0, 1, 0);
    return false;
  }
  system->set_solve_phase(0);
  autocon_find_candidates();
  class_members.clear();
  bool result = false;
  if (!stopped() && trial(baseline)) {
    if (!report_now) {
      if (kind == EQUAL_DISTANCE) report_equal_distance_classes();
      else report_classes();
    }
    result = true;
  }
  for (ZRV2_autocon_candidate* c : candidates) free_candidate(c);
  candidates.clear();
  for (ZRV2_autocon_candidate* c : deferred) free_candidate(c);
  deferred.clear();
  discard_trials();
  system->candidate_node = nullptr;
  system->reset(0, 0, 1, 0);
  return result;
}

// ---- The system's entry ----

bool ZRV2_idimension_system::autoconstrain(const ZRV2_autocon_request& request) {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr) return true;
  R8K_scoped_timer timer(kTimerKindSolver, ctx->timer_manager, "ZRV2_idimension_system::autoconstrain",
                         kAutoconTimerLevel, false);
  solving_mode = request.solving_mode;
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return false;
  // Tolerances must be usable numbers; anything else proposes nothing.
  if (!(request.linear_tolerance > 0.0) || !(request.angular_tolerance > 0.0) ||
      !(request.linear_tolerance < kLargestTolerance) || !(request.angular_tolerance < kLargestTolerance))
    return true;
  ZRV2_autocon_status_guard guard(this);
  refresh_geometry_nodes(0);
  refresh_dimension_nodes();
  if (manager != nullptr && manager->journal_xmit()) manager->journal_xmit_snapshot(kSnapshotStartAutoconstrain);
  biases_loaded = 0;
  refresh_curve_data(1, 0);
  const int mask =
      zrv2_autocon_limit_mask(request.kind_mask, request.nodes[kArrayConstrainTo], request.counts[kArrayConstrainTo]);
  ZRV2_autocon_run run(this, request);
  for (const zrv2_autocon_kind_row& row : kAutoconKinds) {
    if ((mask & row.bit) == 0) continue;
    if (row.kind == SYMMETRIC && request.counts[3] == 0) continue;
    if (row.kind == EQUAL_DISTANCE && request.counts[5] == 0) continue;
    // Polled before each kind that is to run, so that a budget spent by the last one cuts nothing.
    if (run.stopped()) break;
    const int passes = run.v49 && run.minimum ? 2 : 1;
    const bool first = run.run_kind(row.kind, 0);
    if (passes == 2 && first && !run.stopped()) run.run_kind(row.kind, 1);
  }
  if (manager != nullptr && manager->journal_xmit()) manager->journal_xmit_snapshot(kSnapshotEndAutoconstrain);
  // Back to the period of ten, whichever option the run had.
  zrv2_cycle_counter_init(*jiggle_counter(), 10);
  reset(0, 0, 1, 0);
  return !run.cut_short && !run.aborted();
}
