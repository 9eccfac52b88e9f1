// End points of dependent parametric curves (L28). A parametric curve the application regenerates
// from other geometry may pass through some of its defining points with its ends. The rule finds them
// by experiment: it nudges the points near an end, has the application regenerate the curve, and
// sees whether the end followed. Each point found gets an internal COINCIDENT with the curve at that
// end, released PRUNED at once: the coincidence is known to the later rules but not counted.
//
// The experiment displaces geometry: the nudged points, the curve's regenerated shape and the solve
// phase are put back by a guard on every way out, including a failing regeneration or an exception.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/over_definition_rules.h"
#include "prune/parametric_end_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;

namespace {

// The solve phase under which the curve follows the nudged points.
constexpr int kExperimentPhase = 2;
// Period of the nudge steps.
constexpr int kJigglePeriod = 10;
// The help parameter's end code: the curve's start or end.
constexpr int kAtStart = 2;
constexpr int kAtEnd = 1;

using zrv2_constraint_kinds::is_plain_dependence;

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->point_position(p, 1);
  return p;
}

using zrv2_vec::distance;

// The curve's ends: the range [s, e] and the points there; false for an unbounded range.
struct CurveEnds {
  double s = 0.0;
  double e = 0.0;
  ZRV2_vector_2d start;
  ZRV2_vector_2d end;
};
bool ends_of(ZRV2_g_node* k, CurveEnds& out) {
  ZRV2_geometry* const g = k->geometry_object();
  if (g == nullptr) return false;
  double maximum = 0.0;
  double minimum = 0.0;
  if (!g->limits(maximum, minimum)) return false;
  out.s = minimum;
  out.e = maximum;
  g->evaluate(out.s, &out.start, nullptr, nullptr, 1, 2);
  g->evaluate(out.e, &out.end, nullptr, nullptr, 1, 2);
  return true;
}

// While alive, the experiment's displacements stand; when it ends, whatever way, every nudged
// candidate's transform is reset, the phase is restored and the curve is regenerated again.
class ExperimentScope {
 public:
  ExperimentScope(ZRV2_g_node* curve, ZRV2_solve_state* state)
      : curve_(curve), phase_(kExperimentPhase, state, state != nullptr ? 1 : 0) {}
  ~ExperimentScope() { finish(); }
  ExperimentScope(const ExperimentScope&) = delete;
  ExperimentScope& operator=(const ExperimentScope&) = delete;

  // Noted before it is moved, so that a throw during the move still takes it back.
  void note_nudged(ZRV2_g_node* g) { nudged_.push_back(g); }
  // Takes one candidate back now (the rule does so after its measurement).
  void take_back(ZRV2_g_node* g) {
    for (ZRV2_g_node*& n : nudged_) {
      if (n != g) continue;
      reset(n);
      n = nullptr;
    }
  }
  void finish() {
    if (finished_) return;
    finished_ = true;
    for (ZRV2_g_node* n : nudged_) reset(n);
    nudged_.clear();
    phase_.restore();
    curve_->regenerate(0, 0);
  }

 private:
  static void reset(ZRV2_g_node* g) {
    if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
      geometry->reset_current_transform(0);
  }
  ZRV2_g_node* curve_;
  ZRV2_scoped_phase phase_;
  std::vector<ZRV2_g_node*> nudged_;
  bool finished_ = false;
};

// The PRUNED coincidence of the curve with F at the curve's parameter t.
bool record_end_coincidence(ZRV2_g_node* k, ZRV2_g_node* f, double t, bool at_start, ZRV2_d_node_list* internal) {
  ZRV2_geometry* const curve = k->geometry_object();
  if (curve == nullptr || internal == nullptr) return false;
  auto holder = std::make_unique<ZRV2_help_point_dimension>(COINCIDENT);
  std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(curve, 1, k->context);
  if (help != nullptr) {
    help->set_parameter(t);
    holder->set_help_point_a(help.release(), curve);
  }
  auto* const d = new ZRV2_d_node(holder.release(), k, f, internal, COINCIDENT, nullptr, 0);
  d->reset_for_evaluation(0);
  ZRV2_p_node* p = nullptr;
  zrv2_find_help_point(k, d, &p);
  if (p != nullptr) {
    p->toggle_help_parameter();
    p->prepare_help_parameter(k->dimension_system(), k->context);
    p->placement_mode = at_start ? kAtStart : kAtEnd;
  }
  d->release_with_status(PRUNED);
  return true;
}

}  // namespace

int zrv2_prune_parametric_end_points(ZRV2_g_node* k, ZRV2_d_node_list* internal) {
  if (k == nullptr || k->context == nullptr) return 0;
  // 1. A curve held by something besides its dependences, bounded.
  bool other_constraint = false;
  bool has_dependence = false;
  zrv2_walk::for_active_links(k->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    if (is_plain_dependence(d)) {
      if (d->kind == DEPENDENCE) has_dependence = true;
    } else {
      other_constraint = true;
    }
  });
  if (!other_constraint || !has_dependence) return 0;
  CurveEnds before;
  if (!ends_of(k, before)) return 0;
  const double lin = k->context->linear_resolution;

  ZRV2_auto_flag near_start(&k->context->flag_pool);
  ZRV2_auto_flag near_end(&k->context->flag_pool);
  ZRV2_auto_flag confirmed(&k->context->flag_pool);
  if (!zrv2_walk::usable(near_start) || !zrv2_walk::usable(near_end) || !zrv2_walk::usable(confirmed)) return 0;
  std::vector<ZRV2_g_node*> candidates;
  // Clears the candidates' marks on every way out.
  struct MarkCleanup {
    std::vector<ZRV2_g_node*>& nodes;
    ZRV2_auto_flag& a;
    ZRV2_auto_flag& b;
    ZRV2_auto_flag& c;
    ~MarkCleanup() {
      for (ZRV2_g_node* g : nodes) {
        c.clear_mark(g);
        if (a.is_marked(g)) g->unmark_identity_group(a, nullptr);
        if (b.is_marked(g)) g->unmark_identity_group(b, nullptr);
      }
    }
  } cleanup{candidates, near_start, near_end, confirmed};

  // 3. Points the curve depends on, near one of its ends and not yet on it.
  for (const Incidence& c : collect(k, DEPENDENCE)) {
    if (!is_plain_dependence(c.d) || !one_class(zrv2_dependence_first_end(c.d), k)) continue;
    ZRV2_g_node* const f = c.far;
    if (!is_point(f) || near_start.is_marked(f) || near_end.is_marked(f)) continue;
    const ZRV2_vector_2d at = position_of(f);
    const bool by_start = distance(at, before.start) < lin;
    if (!by_start && !(distance(at, before.end) < lin)) continue;
    ZRV2_d_node* on = nullptr;
    if (f->find_best_coincident_constraint(k, &on, nullptr) != 0) continue;
    f->mark_identity_group(by_start ? near_start : near_end, nullptr, nullptr);
    candidates.push_back(f);
  }
  if (candidates.empty()) return 0;

  // 4. The experiment.
  {
    ExperimentScope experiment(k, k->solve_state());
    ZRV2_cyclic_counter counter;
    zrv2_cycle_counter_init(counter, kJigglePeriod);
    for (ZRV2_g_node* f : candidates) {
      experiment.note_nudged(f);
      if (ZRV2_geometry* const g = f->geometry_object()) {
        g->jiggle(static_cast<double>(counter.position) / counter.period, 1.0);
        zrv2_cycle_counter_next(counter);
      }
    }
    k->regenerate(0, 0);
    CurveEnds after;
    const bool bounded = ends_of(k, after);
    for (ZRV2_g_node* f : candidates) {
      if (bounded) {
        const ZRV2_vector_2d at = position_of(f);
        if ((near_start.is_marked(f) && distance(at, after.start) < lin) ||
            (near_end.is_marked(f) && distance(at, after.end) < lin))
          confirmed.mark(f);
      }
      experiment.take_back(f);
    }
  }

  // 5. The coincidences found.
  int changed = 0;
  for (ZRV2_g_node* f : candidates) {
    if (!confirmed.is_marked(f)) continue;
    const bool at_start = near_start.is_marked(f);
    if (record_end_coincidence(k, f, at_start ? before.s : before.e, at_start, internal)) changed = 1;
  }
  return changed;
}

int zrv2_prune_parametric_dependences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr || first->global_data == nullptr || first->global_data->parametrics == 0) return 0;
  std::vector<ZRV2_g_node*> curves;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* n = head;
  do {
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && g->kind() == kGKindParametric) curves.push_back(g);
    n = n->next;
  } while (n != nullptr && n != head);
  int result = 0;
  for (ZRV2_g_node* k : curves)
    if (zrv2_prune_parametric_end_points(k, internal) != 0) result = 1;
  return result;
}
