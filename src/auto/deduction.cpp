// Constraint deduction: the constraints that already hold between geometries of the current model,
// within the caller's tolerances, reported to the application one by one ("deduced_constraint",
// "deduced_constraint4") or, for the class kinds, as classes of equivalent geometry
// ("deduced_class"). A deduction measures only: it adds no node and moves no geometry. Its classes
// are built afresh for every call from the positions as they stand, so no evaluation in between can
// leave them stale.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "auto/deduction_table.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

// ---- The kind table ----

namespace {

constexpr int kPoint = kGKindPoint, kLine = kGKindLine, kCircle = kGKindCircle, kEllipse = kGKindEllipse,
              kParametric = kGKindParametric, kSpline = kGKindSpline, kConic = kGKindConic,
              kFixedCircle = kGKindFixedRadiusCircle, kOffsetParametric = kGKindOffsetParametric,
              kOffsetEllipse = kGKindOffsetEllipse;

using zrv2_kinds::is_set_kind;
bool is_round(int k) { return k == kCircle || k == kFixedCircle; }
// The curve kinds that TANGENT and NORMAL accept. Points and set kinds are outside it.
bool in_curve_set(int k) {
  return k == kLine || k == kCircle || k == kEllipse || k == kParametric || k == kSpline || k == kConic ||
         k == kFixedCircle || k == kOffsetParametric || k == kOffsetEllipse;
}
// Kinds that have a centre; a point counts as its own, so CONCENTRIC can relate a point to a
// circle.
bool centred(int k) { return k == kPoint || k == kCircle || k == kEllipse || k == kFixedCircle; }
// Kinds that PARALLEL and PERPENDICULAR accept. Circles are left out, having no direction of their
// own.
bool directed(int k) { return k == kLine || k == kEllipse || k == kParametric || k == kSpline || k == kConic; }

// Says whether a geometry kind can stand first in a constraint kind. pair_rule judges the second
// place and is only consulted where this holds, so it does not repeat these conditions.
bool first_rule(int kind, int a) {
  switch (kind) {
    case CONCENTRIC:
      return centred(a);
    case PARALLEL:
    case PERPENDICULAR:
      return directed(a);
    case COINCIDENT:
      return true;
    case TANGENT:
    case NORMAL:
      return in_curve_set(a);
    case IDENTICAL:
      return a != kParametric && a != kSpline && a != kConic && !is_set_kind(a);
    case SYMMETRIC:
      return a == kPoint || a == kLine || a == kCircle || a == kEllipse || a == kFixedCircle;
    case EQUAL_RADIUS:
      return is_round(a);
    case EQUAL_DISTANCE:
    case MIDPOINT:
      return a == kPoint || a == kLine;
    default:
      return false;
  }
}

// Judges the second kind b for a first kind a that first_rule has already accepted.
bool pair_rule(int kind, int a, int b) {
  switch (kind) {
    case CONCENTRIC:
      return centred(b);
    case PARALLEL:
    case PERPENDICULAR:
      return directed(b);
    case COINCIDENT:
      // Exactly one side must be a point. Two points fail, as do two curves; those are matters for
      // IDENTICAL or TANGENT.
      return (a == kPoint) != (b == kPoint);
    case TANGENT:
    case NORMAL:
      // Two lines are refused, since at least one side must be a curve other than a line. A line
      // is accepted in either place as long as its partner is such a curve.
      return (in_curve_set(b) && b != kLine) || (b == kLine && in_curve_set(a) && a != kLine);
    case IDENTICAL:
    case SYMMETRIC:
      // Kinds must agree, except that a circle and a fixed-radius circle may be mixed.
      return a == b || (is_round(a) && is_round(b));
    case EQUAL_RADIUS:
      return is_round(b);
    case EQUAL_DISTANCE:
      return b == kPoint || b == kLine;
    case MIDPOINT:
      return b == a;
    default:
      return false;
  }
}

}  // namespace

// The gate for both the table, which gets zero rows for other kinds, and deduce_constraints, which
// returns 0 for them. A new deducible kind needs an entry here as well as in first_rule and
// pair_rule.
bool zrv2_is_deducible_kind(int kind) {
  switch (kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
    case IDENTICAL:
    case SYMMETRIC:
    case EQUAL_RADIUS:
    case EQUAL_DISTANCE:
    case MIDPOINT:
    case NORMAL:
      return true;
    default:
      return false;
  }
}

void ZRV2_deduction_table::fill() {
  // The rules depend on nothing but the kinds, so the rows are computed once per process and
  // shared by all tables; the initialisation of a static local runs only once even under
  // concurrent first calls.
  static const rows shared = [] {
    rows r;
    for (int k = 0; k < constraint_count; ++k) {
      for (int a = 0; a < kind_count; ++a) {
        const bool first = zrv2_is_deducible_kind(k) && first_rule(k, a);
        r.first[static_cast<std::size_t>(k * kind_count + a)] = first ? 1 : 0;
        for (int b = 0; b < kind_count; ++b)
          r.pair[static_cast<std::size_t>((k * kind_count + a) * kind_count + b)] = first && pair_rule(k, a, b) ? 1 : 0;
      }
    }
    return r;
  }();
  // The table only borrows the shared rows, so it must not free them.
  rows_ = &shared;
  built = 1;
}

// The range check comes before the index is formed, and the rows are filled on first use, so
// callers need not call fill themselves.
bool ZRV2_deduction_table::first_allowed(int kind, int geometry_kind) {
  if (kind < 0 || kind >= constraint_count || geometry_kind < 0 || geometry_kind >= kind_count) return false;
  if (built == 0 || rows_ == nullptr) fill();
  return rows_->first[static_cast<std::size_t>(kind * kind_count + geometry_kind)] != 0;
}

// first_allowed must run first: it checks kind and first_kind and makes sure that rows_ is set
// before it is read below.
bool ZRV2_deduction_table::pair_allowed(int kind, int first_kind, int second_kind) {
  if (!first_allowed(kind, first_kind) || second_kind < 0 || second_kind >= kind_count) return false;
  return rows_->pair[static_cast<std::size_t>((kind * kind_count + first_kind) * kind_count + second_kind)] != 0;
}

// ---- Deduction ----

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kDeductionTimerLevel = 1;
// Both the size of the help point arrays in contacts and the limit passed to
// compute_help_parameters.
constexpr int kMaxHelpPairs = 30;

using V = ZRV2_vector_2d;

using zrv2_node_reads::geometry_of;
void* handle_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr ? geometry->application_handle() : nullptr;
}
bool is_application(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr && geometry->has_application_owner();
}
// Falls back to the node itself, so callers get a node to report in either case.
ZRV2_g_node* representative(ZRV2_g_node* g) {
  ZRV2_g_node* const r = g->get_representative();
  return r != nullptr ? r : g;
}
// Identity is tested and classed as IDENTICAL but reaches the application as COINCIDENT. The
// mapping is applied only at the callbacks, so the table lookups still see the original kind.
int reported_kind(int kind) { return kind == IDENTICAL ? COINCIDENT : kind; }

// Curves whose contact is told by a parameter instead of a position. set_end relies on this split,
// and COINCIDENT sends these kinds through the help point search.
bool is_free_curve(int k) { return k == kParametric || k == kSpline || k == kConic || k == kOffsetParametric; }
bool has_extensions(ZRV2_geometry* g) { return g->min_end_extension() != nullptr || g->max_end_extension() != nullptr; }

// One match of a pair test: the help data of each end (a position on a circle or ellipse, a
// parameter on a free curve, nothing on other kinds).
struct match {
  bool has_position[2] = {false, false};
  V position[2];
  double parameter[2] = {0.0, 0.0};
};

// Fills one end of a match according to its geometry kind. Kinds in neither branch keep the
// defaults: no position and parameter 0.0.
void set_end(match& m, int end, ZRV2_geometry* g, const V& position, double parameter) {
  const int k = g->kind();
  if (k == kCircle || k == kEllipse || k == kOffsetEllipse) {
    m.has_position[end] = true;
    m.position[end] = position;
  } else if (is_free_curve(k)) {
    m.parameter[end] = parameter;
  }
}

struct ZRV2_deduction_state;
// Declared ahead because classes, inside the struct, calls it, while its definition needs the
// complete struct.
int zrv2_deduction_pair_test(ZRV2_deduction_state& state, int kind, ZRV2_g_node* a, ZRV2_g_node* b, double linear,
                             double angular, bool report);

// The state of one deduction call: the system, the kind table and the tolerances of the call. The
// classes are built afresh by every call, after the call's own refresh of the geometry, so no class
// number left by an earlier evaluation is ever read.
struct ZRV2_deduction_state {
  // The pointers are borrowed from the caller for the length of one call. The tolerances can
  // change for the span of a pair test, which sets its own and puts these back.
  ZRV2_idimension_system* system;
  ZRV2_manager_globals* context;
  ZRV2_deduction_table* table;
  double linear;
  double angular;

  bool first_kind_allowed(int kind, ZRV2_g_node* a) { return table->first_allowed(kind, a->kind()); }
  bool pair_allowed(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    return table->pair_allowed(kind, a->kind(), b->kind());
  }

  // Contact pairs of two geometries closer than the linear tolerance.
  void contacts(ZRV2_geometry* g, ZRV2_geometry* h, int normal, std::vector<match>& out) {
    ZRV2_help_point* first[kMaxHelpPairs] = {};
    ZRV2_help_point* second[kMaxHelpPairs] = {};
    // The clamp keeps the loop inside the two arrays even if the returned count is negative or
    // above the limit.
    const int n = std::clamp(g->compute_help_parameters(h, first, second, kMaxHelpPairs, normal), 0, kMaxHelpPairs);
    const ZRV2_solve_state* const state = &system->statistics.solve_state;
    for (int i = 0; i < n; ++i) {
      // Ownership is taken before the first test, so the help points are freed on every path,
      // including the pairs skipped by continue.
      std::unique_ptr<ZRV2_help_point> p(first[i]);
      std::unique_ptr<ZRV2_help_point> q(second[i]);
      if (!p || !q) continue;
      V a;
      V b;
      p->position(a, state, 1);
      q->position(b, state, 1);
      // For NORMAL the direction of the tangents decides; otherwise the gap between the two help
      // points does.
      if (normal != 0) {
        V ta;
        V tb;
        g->tangent_at_help_point(ta, *p);
        h->tangent_at_help_point(tb, *q);
        const double la = std::hypot(ta.x, ta.y);
        const double lb = std::hypot(tb.x, tb.y);
        // The quotient is the cosine between the tangents, near 0 for a right angle. Tangents (1,
        // 0) and (0.01, 1) give about 0.01, which passes a tolerance of 0.02. A zero-length
        // tangent has no direction and is rejected before the division, and the negated tests also
        // reject NaN.
        if (!(la > 0.0 && lb > 0.0) || !(std::fabs((ta.x * tb.x + ta.y * tb.y) / (la * lb)) < angular)) continue;
      } else if (!(std::hypot(a.x - b.x, a.y - b.y) < linear)) {
        continue;
      }
      match m;
      set_end(m, 0, g, a, p->parameter(state, 1));
      set_end(m, 1, h, b, q->parameter(state, 1));
      out.push_back(m);
    }
  }

  // The matches of kind between a and b.
  std::vector<match> test(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    // An empty result means that the constraint does not hold. Kinds without help data add one
    // default match, while the contact search can add several, one for each place where the
    // geometries meet.
    std::vector<match> out;
    ZRV2_geometry* const g = geometry_of(a);
    ZRV2_geometry* const h = geometry_of(b);
    if (g == nullptr || h == nullptr || a == b) return out;
    switch (kind) {
      case CONCENTRIC:
        if (g->reference_points_coincide(h, linear)) out.emplace_back();
        break;
      case PARALLEL:
        if (g->is_parallel_to(h, angular)) out.emplace_back();
        break;
      case PERPENDICULAR:
        if (g->is_perpendicular_to(h, angular)) out.emplace_back();
        break;
      case IDENTICAL:
        if (g->is_identical_to(h, linear, angular)) out.emplace_back();
        break;
      case EQUAL_RADIUS:
        if (g->equal_radii(h, linear)) out.emplace_back();
        break;
      case COINCIDENT: {
        // Free curves and curves with end extensions go through the help point search, which can
        // return more than one contact. The remaining kinds take the direct test and give at most
        // one match.
        if (is_free_curve(g->kind()) || is_free_curve(h->kind()) || has_extensions(g) || has_extensions(h)) {
          contacts(g, h, 0, out);
          break;
        }
        double distance = 0.0;
        if (!g->is_coincident_with(h, &distance, linear, angular)) break;
        match m;
        // The point's foot on a circle or ellipse is the help position of that end.
        const bool point_first = g->kind() == kPoint;
        ZRV2_geometry* const point = point_first ? g : h;
        ZRV2_geometry* const curve = point_first ? h : g;
        V p;
        point->point_position(p, 1);
        int unsupported = 0;
        V foot;
        zrv2_project_point_to_geometry(foot, p, curve, &unsupported);
        // If the foot cannot be computed for this curve kind, the coincidence is still reported,
        // only without a help position.
        if (unsupported == 0) set_end(m, point_first ? 1 : 0, curve, foot, 0.0);
        out.push_back(m);
        break;
      }
      case TANGENT: {
        // Geometries that derive from the same offset root are not compared, so an offset and its
        // own base give no tangency. NORMAL applies the same exclusion.
        if (a->get_offset_root() == b->get_offset_root()) break;
        const bool line_first = g->kind() == kLine;
        ZRV2_geometry* const line = line_first ? g : h;
        ZRV2_geometry* const round = line_first ? h : g;
        // A line with a circle is settled directly from the centre distance. When neither side is
        // a line, the kind test fails and the general contact search below takes over.
        if (line->kind() == kLine && round->kind() == kCircle) {
          V centre;
          round->point_position(centre, 1);
          const double r = std::fabs(round->circle_radius(1));
          const double d = zrv2_distance_point_to_line(centre, line);
          // Tangent when the centre's distance from the line equals the radius within the
          // tolerance: distance 5.004 and radius 5 differ by 0.004, which passes at 0.01.
          if (!(std::fabs(d - r) < linear)) break;
          V foot;
          zrv2_project_point_to_line(foot, centre, line);
          match m;
          // The foot of the centre on the line serves as the contact position. It goes to the
          // circle's end; the line's end stays without help data.
          set_end(m, line_first ? 1 : 0, round, foot, 0.0);
          out.push_back(m);
          break;
        }
        contacts(g, h, 0, out);
        break;
      }
      case NORMAL:
        if (a->get_offset_root() == b->get_offset_root()) break;
        contacts(g, h, 1, out);
        break;
      default:
        break;
    }
    return out;
  }

  // Classes of kind over the nodes, walked in order: each node opens a class that every later node
  // without a class joins when the pair test matches. Returns the class number of every node
  // (negative on the node that opened the class, 0 for none).
  std::vector<int> classes(int kind, const std::vector<ZRV2_g_node*>& nodes) {
    // Four lines of which the first and third, and the second and fourth, are parallel give -1,
    // -2, 1, 2: the opener carries the negative number, its members the positive one.
    std::vector<int> id(nodes.size(), 0);
    int next = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ZRV2_g_node* const n = nodes[i];
      if (!is_application(n) || !first_kind_allowed(kind, n)) continue;
      // The number is used up even when no node joins, so class numbers can have gaps. Only their
      // sign and equality are used later.
      const int k = ++next;
      for (std::size_t j = i + 1; j < nodes.size(); ++j) {
        ZRV2_g_node* const m = nodes[j];
        // A node that already has a class is passed over. Members are compared with the opener
        // only, not with one another, so the order of the list affects the classes near the
        // tolerance.
        if (id[j] != 0 || !is_application(m) || !pair_allowed(kind, n, m)) continue;
        if (zrv2_deduction_pair_test(*this, kind, n, m, linear, angular, false) > 0) {
          // The opener is marked only once a partner is found; a node that matches nothing keeps 0
          // and is not reported as a class of one.
          id[i] = -k;
          id[j] = k;
        }
      }
    }
    return id;
  }

  // Makes one callback per class, with the opener first and the members after it in list order.
  // The result counts classes, not geometries.
  int report_classes(int kind, const std::vector<ZRV2_g_node*>& nodes, const std::vector<int>& id) {
    int reported = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (id[i] >= 0) continue;
      std::vector<ZRV2_g_node*> members{representative(nodes[i])};
      std::vector<void*> handles{handle_of(nodes[i])};
      for (std::size_t j = 0; j < nodes.size(); ++j) {
        if (id[j] != -id[i]) continue;
        members.push_back(representative(nodes[j]));
        handles.push_back(handle_of(nodes[j]));
      }
      // The arrays belong to this loop step, so the pointers handed to the callback are valid only
      // while it runs.
      ZRV_deduced_class(reported_kind(kind), static_cast<int>(members.size()), members.data(), handles.data(), context);
      ++reported;
    }
    return reported;
  }
};

// Reports every match of a pair deduction through deduced_constraint (help positions and parameters
// for COINCIDENT, TANGENT and NORMAL); answers the number reported.
int zrv2_report_deduced_pairs(ZRV2_deduction_state& state, int kind, ZRV2_g_node* a, ZRV2_g_node* b,
                              const std::vector<match>& matches) {
  // Only contact kinds have a place to report. For the others the callback gets null positions and
  // zero parameters.
  const bool help = kind == COINCIDENT || kind == TANGENT || kind == NORMAL;
  for (const match& m : matches) {
    // The positions are copied into plain arrays because the callback takes pointers to doubles; a
    // null pointer is passed instead where an end has no position.
    double p0[2] = {m.position[0].x, m.position[0].y};
    double p1[2] = {m.position[1].x, m.position[1].y};
    ZRV_deduced_constraint(reported_kind(kind), representative(a), representative(b), nullptr, handle_of(a),
                           handle_of(b), nullptr, help && m.has_position[0] ? p0 : nullptr,
                           help && m.has_position[1] ? p1 : nullptr, help ? m.parameter[0] : 0.0,
                           help ? m.parameter[1] : 0.0, state.context);
  }
  return static_cast<int>(matches.size());
}

// The matches of `kind` between a and b under the given tolerances, reported when asked; answers
// their number.
int zrv2_deduction_pair_test(ZRV2_deduction_state& state, int kind, ZRV2_g_node* a, ZRV2_g_node* b, double linear,
                             double angular, bool report) {
  // state.test and contacts read the tolerances from the state, not from arguments, so this pair's
  // values are put there for the test and the previous ones restored before reporting.
  const double saved_linear = state.linear;
  const double saved_angular = state.angular;
  state.linear = linear;
  state.angular = angular;
  const std::vector<match> matches = state.test(kind, a, b);
  state.linear = saved_linear;
  state.angular = saved_angular;
  return report ? zrv2_report_deduced_pairs(state, kind, a, b, matches) : static_cast<int>(matches.size());
}

// Reports a three-geometry deduction (z null: SYMMETRIC or MIDPOINT of a and b about y) or a
// four-geometry one (EQUAL_DISTANCE of a-b with y-z).
void zrv2_report_deduced(ZRV2_deduction_state& state, int kind, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* y,
                         ZRV2_g_node* z) {
  // The null fourth node selects the three-geometry callback, so a caller with four geometries
  // must not pass null for z.
  if (z == nullptr) {
    ZRV_deduced_constraint(reported_kind(kind), representative(a), representative(b), representative(y), handle_of(a),
                           handle_of(b), handle_of(y), nullptr, nullptr, 0.0, 0.0, state.context);
    return;
  }
  ZRV_deduced_constraint4(reported_kind(kind), representative(a), representative(b), representative(y),
                          representative(z), handle_of(a), handle_of(b), handle_of(y), handle_of(z), state.context);
}

// The application geometry of the system (set members in place of their sets), by serial number.
std::vector<ZRV2_g_node*> work_list(ZRV2_idimension_system* s) {
  std::vector<ZRV2_g_node*> out;
  auto take = [&out](ZRV2_g_node* g) {
    // Variables are not geometry to compare, and set nodes are left out so that only their members
    // are measured.
    if (g->as_variable() != nullptr || is_set_kind(g->kind())) return;
    // A node met twice, in different lists or through nesting, must appear once, or it would later
    // be compared with itself under a second index.
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  };
  s->unknown_list.for_each_deep(take);
  s->resolved_list.for_each_deep(take);
  s->unresolved_list.for_each_deep(take);
  s->unresolvable_list.for_each_deep(take);
  s->level_1_list.for_each_deep(take);
  // The lists hold nodes in an order that depends on their state. Sorting by serial number makes
  // the lowest number open a class and fixes the order of the reports.
  std::sort(out.begin(), out.end(), [](ZRV2_g_node* x, ZRV2_g_node* y) { return x->get_id() < y->get_id(); });
  return out;
}

bool excluded_from_whole_model(int type) {
  // SYMMETRIC, EQUAL_DISTANCE and MIDPOINT relate three or four geometries, so deduce_constraints
  // serves them only when some of these are named. The EQUAL_ kinds for parameter, direction,
  // curvature and derivatives are not deducible at all and have been refused earlier.
  return type == SYMMETRIC || type == EQUAL_DISTANCE || type == MIDPOINT || type == EQUAL_PARAMETER ||
         type == EQUAL_DIRECTION || type == EQUAL_CURVATURE || type == EQUAL_FIRST_DERIVATIVE ||
         type == EQUAL_SECOND_DERIVATIVE || type >= 58;
}

}  // namespace

// The count selects the form: 0 searches the whole model, 1 or 2 search for partners of the given
// nodes, and 3 or 4 test exactly the given nodes. The result is the number of reports made, that
// is classes for the class kinds and matches otherwise; refused input gives 0.
int ZRV2_idimension_system::deduce_constraints(double linear_tolerance, double angular_tolerance, int type, int count,
                                               ZRV2_g_node* const* nodes) {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr || manager == nullptr || manager->deduction_table == nullptr) return 0;
  R8K_scoped_timer timer(kTimerKindSolver, ctx->timer_manager, "ZRV2_idimension_system::deduce_constraints",
                         kDeductionTimerLevel, false);
  // Tolerances must be usable numbers; kinds outside the table deduce nothing.
  if (!(linear_tolerance > 0.0) || !(angular_tolerance > 0.0) || !std::isfinite(linear_tolerance) ||
      !std::isfinite(angular_tolerance))
    return 0;
  if (type < 0 || type >= ZRV2_deduction_table::constraint_count || !zrv2_is_deducible_kind(type)) return 0;
  if (count < 0 || count > 4 || (count > 0 && nodes == nullptr)) return 0;
  for (int i = 0; i < count; ++i)
    if (nodes[i] == nullptr) return 0;
  // The fields are filled by position, so this line must follow the order in which the struct
  // declares them.
  ZRV2_deduction_state d{this, ctx, manager->deduction_table, linear_tolerance, angular_tolerance};
  // The forms on given geometry read it afresh from the application.
  auto reload = [nodes, count]() {
    // Goes through the offset root, so that for an offset geometry the base it derives from is
    // read again. Nodes without a root are skipped.
    for (int i = 0; i < count; ++i)
      if (ZRV2_g_node* const root = nodes[i]->get_offset_root()) root->reload_geometry();
  };

  // The identity classes: members stand behind their representative for every other kind.
  auto prepare = [this]() {
    // Results cached by an earlier evaluation go first, then geometry is refreshed, then the
    // dimensions. The searching forms must run this before they build a work list, since the pair
    // tests measure the refreshed positions.
    zrv2_drop_cached_results(this);
    cache_state = 5;
    evaluation_kind = kEvaluationDeduction;
    refresh_geometry_nodes(0);
    refresh_dimension_nodes();
  };
  auto representatives = [&d](const std::vector<ZRV2_g_node*>& all) {
    // Keeps class openers (negative) and unclassed nodes (0) and drops the members: identity
    // numbers -1, 0, 1 leave the first two nodes. Coincident duplicates thus do not multiply the
    // reports of other kinds.
    const std::vector<int> identity = d.classes(IDENTICAL, all);
    std::vector<ZRV2_g_node*> kept;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (identity[i] <= 0) kept.push_back(all[i]);
    return kept;
  };

  switch (count) {
    case 0: {
      // Checked before prepare, so a refused kind leaves the system's cached results and state
      // alone.
      if (excluded_from_whole_model(type)) return 0;
      prepare();
      const std::vector<ZRV2_g_node*> all = work_list(this);
      // Uses the full list, because the reduced one has already lost the duplicates that this kind
      // is meant to report.
      if (type == IDENTICAL) return d.report_classes(IDENTICAL, all, d.classes(IDENTICAL, all));
      const std::vector<ZRV2_g_node*> list = representatives(all);
      // These relations carry over from one geometry to the next, so they are reported as classes
      // instead of pair by pair.
      if (type == CONCENTRIC || type == PARALLEL || type == EQUAL_RADIUS)
        return d.report_classes(type, list, d.classes(type, list));
      std::vector<int> direction(list.size(), 0);
      // Perpendicularity to one line implies it for that line's parallels. Grouping by direction
      // first means three parallel lines crossed at right angles by two others give one report
      // instead of six.
      if (type == PERPENDICULAR) direction = d.classes(PARALLEL, list);
      int found = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        ZRV2_g_node* const n = list[i];
        if (!is_application(n) || !d.first_kind_allowed(type, n)) continue;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
          ZRV2_g_node* const m = list[j];
          if (!is_application(m) || !d.pair_allowed(type, n, m)) continue;
          // Each direction class takes part through its representative.
          if (type == PERPENDICULAR && (direction[i] > 0 || direction[j] > 0)) continue;
          // Adds the number of matches, not of pairs: a pair that touches in two places counts
          // twice.
          found += zrv2_deduction_pair_test(d, type, n, m, linear_tolerance, angular_tolerance, true);
        }
      }
      return found;
    }
    case 1: {
      ZRV2_g_node* const n = nodes[0];
      // One geometry is not enough for EQUAL_DISTANCE, which needs a given pair to compare with;
      // the two-node form handles it.
      if (type == EQUAL_DISTANCE || !is_application(n)) return 0;
      prepare();
      const std::vector<ZRV2_g_node*> all = work_list(this);
      const std::vector<ZRV2_g_node*> list = representatives(all);
      int found = 0;
      if (type == SYMMETRIC || type == MIDPOINT) {
        // The given node is the axis for SYMMETRIC, so it must be a line, or the middle for
        // MIDPOINT, so it must be a point.
        if (n->kind() != (type == SYMMETRIC ? kLine : kPoint)) return 0;
        // Every pair (m, y) of other geometry with y after m that n mirrors or halves.
        for (std::size_t i = 0; i < list.size(); ++i) {
          ZRV2_g_node* const m = list[i];
          if (m == n || !is_application(m) || !d.first_kind_allowed(type, m)) continue;
          // Starting after i visits each unordered pair once, since mirroring and halving do not
          // depend on the order of the ends.
          for (std::size_t j = i + 1; j < list.size(); ++j) {
            ZRV2_g_node* const y = list[j];
            if (y == n || !d.pair_allowed(type, m, y)) continue;
            const bool holds = type == SYMMETRIC
                                   ? geometry_of(m)->is_symmetric_to(geometry_of(y), geometry_of(n), linear_tolerance,
                                                                     angular_tolerance)
                                   : geometry_of(m)->equidistant_from(geometry_of(y), geometry_of(n), linear_tolerance);
            if (holds) {
              zrv2_report_deduced(d, type, m, y, n, nullptr);
              ++found;
            }
          }
        }
        return found;
      }
      if (!d.first_kind_allowed(type, n)) return 0;
      // For IDENTICAL the partners come from the full list, as the duplicates of n are just what
      // the reduced list leaves out.
      const std::vector<ZRV2_g_node*>& partners = type == IDENTICAL ? all : list;
      for (ZRV2_g_node* m : partners)
        if (m != n && is_application(m) && d.pair_allowed(type, n, m))
          found += zrv2_deduction_pair_test(d, type, n, m, linear_tolerance, angular_tolerance, true);
      return found;
    }
    case 2: {
      ZRV2_g_node* const a = nodes[0];
      ZRV2_g_node* const b = nodes[1];
      if (a == b) return 0;
      // A geometry without an application owner is still admitted here if it is regenerated; the
      // forms with one, three or four nodes accept application geometry only.
      if (!(is_application(a) || geometry_of(a)->is_regenerated()) ||
          !(is_application(b) || geometry_of(b)->is_regenerated()))
        return 0;
      // For SYMMETRIC and MIDPOINT, a is the axis or middle and b one end, and the other end is
      // searched for. For EQUAL_DISTANCE, a and b are the reference pair and a second pair is
      // searched for.
      if (type == SYMMETRIC || type == MIDPOINT || type == EQUAL_DISTANCE) {
        if (type == SYMMETRIC && a->kind() != kLine) return 0;
        if (type == MIDPOINT && a->kind() != kPoint) return 0;
        if (type == EQUAL_DISTANCE && !d.pair_allowed(type, a, b)) return 0;
        prepare();
        const std::vector<ZRV2_g_node*> list = representatives(work_list(this));
        int found = 0;
        if (type == EQUAL_DISTANCE) {
          for (ZRV2_g_node* y : list) {
            if (!d.first_kind_allowed(type, y)) continue;
            for (ZRV2_g_node* z : list) {
              // Skips a node paired with itself and the reference pair in either order, which
              // would trivially equal its own distance.
              if (y == z || (y == a && z == b) || (y == b && z == a) || !d.pair_allowed(type, y, z)) continue;
              // For two nodes of one kind both orders come up in the loops. Only the one with the
              // lower serial number first is kept: (4, 9) is tested, (9, 4) is not.
              if (y->kind() == z->kind() && z->get_id() < y->get_id()) continue;
              if (geometry_of(a)->equal_pair_distances(geometry_of(b), geometry_of(y), geometry_of(z), linear_tolerance,
                                                       angular_tolerance)) {
                zrv2_report_deduced(d, type, a, b, y, z);
                ++found;
              }
            }
          }
          return found;
        }
        if (!is_application(b) || !d.first_kind_allowed(type, b)) return 0;
        // Looks for the geometry y that completes the relation with b; several may hold, and each
        // is reported and counted.
        for (ZRV2_g_node* y : list) {
          if (y == a || y == b || !d.pair_allowed(type, b, y)) continue;
          const bool holds =
              type == SYMMETRIC
                  ? geometry_of(b)->is_symmetric_to(geometry_of(y), geometry_of(a), linear_tolerance, angular_tolerance)
                  : geometry_of(b)->equidistant_from(geometry_of(y), geometry_of(a), linear_tolerance);
          if (holds) {
            zrv2_report_deduced(d, type, b, y, a, nullptr);
            ++found;
          }
        }
        return found;
      }
      if (!d.pair_allowed(type, a, b)) return 0;
      // Both ends are given, so only these are read again and no model list or identity class is
      // built.
      reload();
      return zrv2_deduction_pair_test(d, type, a, b, linear_tolerance, angular_tolerance, true);
    }
    case 3: {
      // The axis or midpoint comes first, as in the forms with one and two nodes. The validity
      // check and the report take it last, so the order changes below.
      ZRV2_g_node* const m = nodes[0];
      ZRV2_g_node* const a = nodes[1];
      ZRV2_g_node* const b = nodes[2];
      if (!is_application(m) || !is_application(a) || !is_application(b)) return 0;
      // Kinds are checked before reload, so an invalid combination costs no callback to the
      // application.
      if (zrv2_three_geometry_kind_valid(type, geometry_of(a), geometry_of(b), geometry_of(m)) == 0) return 0;
      reload();
      if (type == SYMMETRIC &&
          geometry_of(a)->is_symmetric_to(geometry_of(b), geometry_of(m), linear_tolerance, angular_tolerance)) {
        zrv2_report_deduced(d, type, a, b, m, nullptr);
        return 1;
      }
      // Equal distance from m is what is tested for MIDPOINT; the two ends must be points or lines
      // of one kind to get through the table in the searching forms.
      if (type == MIDPOINT && geometry_of(a)->equidistant_from(geometry_of(b), geometry_of(m), linear_tolerance)) {
        zrv2_report_deduced(d, type, a, b, m, nullptr);
        return 1;
      }
      return 0;
    }
    // The count was limited to 0 to 4 above, so only four nodes arrive here: the first two form
    // one pair, the last two the other.
    default: {
      ZRV2_g_node* const a = nodes[0];
      ZRV2_g_node* const b = nodes[1];
      ZRV2_g_node* const y = nodes[2];
      ZRV2_g_node* const z = nodes[3];
      for (ZRV2_g_node* g : {a, b, y, z})
        if (!is_application(g)) return 0;
      // This check also judges the type itself, so kinds other than those it accepts end here
      // without a report.
      if (zrv2_equal_distance_valid(type, geometry_of(a), geometry_of(b), geometry_of(y), geometry_of(z)) == 0)
        return 0;
      reload();
      if (!geometry_of(a)->equal_pair_distances(geometry_of(b), geometry_of(y), geometry_of(z), linear_tolerance,
                                                angular_tolerance))
        return 0;
      zrv2_report_deduced(d, type, a, b, y, z);
      return 1;
    }
  }
}
