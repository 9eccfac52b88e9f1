#pragma once
// Automatic constraining of one dimension system: the constraint kinds it proposes, the candidate
// records, their two orderings and the run object that carries one request through preparation,
// search, trial and reports. A run lives inside ZRV2_idimension_system::autoconstrain and owns every
// candidate, value holder and trial node it makes until it hands them on (to a trial node, or to the
// application by adoption); it leaves no trial node behind.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "auto/auto_work_budget.h"

class ZRV2_d_node;
class ZRV2_dimension;
class ZRV2_g_node;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
struct ZRV2_autocon_request;

// Bits of the constraint-kind mask of a request, one per kind of the kind table.
inline constexpr int kAutoconIdentical = 0x1;
inline constexpr int kAutoconSymmetric = 0x2;
inline constexpr int kAutoconCoincident = 0x4;
inline constexpr int kAutoconConcentric = 0x8;
inline constexpr int kAutoconParallel = 0x10;
inline constexpr int kAutoconPerpendicular = 0x20;
inline constexpr int kAutoconTangent = 0x40;
inline constexpr int kAutoconEqualRadius = 0x80;
inline constexpr int kAutoconNormal = 0x100;
inline constexpr int kAutoconEqualDistance = 0x200;
inline constexpr int kAutoconAllKinds = 0x3ff;  // every bit above

// One row of the kind table, walked in order: the mask bit, the constraint kind proposed and whether
// accepted proposals are reported as classes (automatic_class) rather than one by one.
struct zrv2_autocon_kind_row {
  int bit;
  int kind;
  bool class_kind;
};
inline constexpr int kAutoconKindCount = 10;
extern const zrv2_autocon_kind_row kAutoconKinds[kAutoconKindCount];

// The full evaluation of automatic constraining (kind 8) and dimensioning (kind 7) with the trial
// nodes in the model; nothing is handed to the application. False when it failed (discarded then).
bool zrv2_auto_evaluate(ZRV2_idimension_system* system, int evaluation_kind, int pruning, bool keep_order, bool staged);

// The mask limited to what the constrain-to geometries allow (the mask unchanged without them).
int zrv2_autocon_limit_mask(int mask, ZRV2_g_node* const* nodes, int count);

class ZRV2_autocon_run;
class ZRV2_geometry;

// The pair tests of the search. A pair a constraint of the kind could join (no common set, kinds
// accepted in kind-code order).
bool zrv2_autocon_pair_valid(int kind, ZRV2_g_node* a, ZRV2_g_node* b);
// The constraint a proposal would add joins the geometries already (c: SYMMETRIC axis; c, d: the
// second equal-distance pair).
bool zrv2_autocon_constraint_exists(int kind, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c = nullptr,
                                    ZRV2_g_node* d = nullptr);
// A SYMMETRIC constraint of a already relates a geometry of b's identity class about an axis of the
// axis's identity class (a proposal between the classes would add nothing).
bool zrv2_autocon_has_symmetric_in_classes(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis);
// The application's weight of a proposal of `kind` (0 for kinds it is not asked about).
double zrv2_autocon_weight(ZRV2_idimension_system* system, int kind, ZRV2_dimension* holder, ZRV2_g_node* a,
                           ZRV2_g_node* b, ZRV2_g_node* c);
// TANGENT between two curves bending alike at the contact parameters (within `linear_resolution`).
bool zrv2_autocon_curvature_match(int kind, ZRV2_geometry* a, ZRV2_geometry* b, double ta, double tb,
                                  double linear_resolution);
void zrv2_autocon_parallel_candidate(ZRV2_autocon_run& run, ZRV2_g_node* a, ZRV2_g_node* b);
// A trial node that holds after its evaluation (see autoconstrain_trial.cpp).
bool zrv2_autocon_trial_satisfied(ZRV2_d_node* d, bool minimum);

// One proposal. As a candidate it owns `holder` until its trial node takes it; as a deferred entry
// it owns the fresh holder made for it (see ZRV2_autocon_run::defer).
struct ZRV2_autocon_candidate {
  ZRV2_dimension* holder = nullptr;
  double weight = 0.0;
  double priority = 0.0;        // from the priority array; 0 for EQUAL_DISTANCE
  int measured = 0;             // 1 when measured_value is valid
  double measured_value = 0.0;  // deviation measured under the run's tolerances
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* c = nullptr;      // SYMMETRIC axis, or first geometry of the second equal-distance pair
  ZRV2_g_node* d = nullptr;      // second geometry of that pair
  ZRV2_d_node* trial = nullptr;  // trial node while tried
  int sequence = 0;              // the manager's proposal counter plus 1 at creation (never reset)
  double key = 0.0;              // pop index in the measure order
};

// True when x ranks after y in the measure order: smallest deviation first, deviations within `r`
// (linear resolution) equal, then the smaller key first.
bool zrv2_autocon_measure_compare(const ZRV2_autocon_candidate& x, const ZRV2_autocon_candidate& y, double r);
// True when x ranks after y in the deferred order (priority, weight, deviation, lines, fixity, kind
// order, sequence); `e` is the angular resolution.
bool zrv2_autocon_deferred_compare(const ZRV2_autocon_candidate& x, const ZRV2_autocon_candidate& y, double e);

// One automatic-constraining request on one system. See autoconstrain_driver.cpp for the order of
// work; the search, trial and reports live in their own sources.
class ZRV2_autocon_run {
 public:
  ZRV2_autocon_run(ZRV2_idimension_system* system, const ZRV2_autocon_request& request);
  ~ZRV2_autocon_run();
  ZRV2_autocon_run(const ZRV2_autocon_run&) = delete;
  ZRV2_autocon_run& operator=(const ZRV2_autocon_run&) = delete;

  // One kind, one pass: true when its candidates went through the trial.
  bool run_kind(int kind, int pass);
  // The application's abort poll.
  bool aborted();
  // The search stops here: aborted, or the work budget spent (then the call is cut short).
  bool stopped();

  // ---- evaluation (autoconstrain_driver.cpp) ----
  // One full evaluation, counted against the budget.
  bool evaluate(int pruning);
  // The geometries the last evaluation that holds only accepted trials left well-defined, taken
  // after each such evaluation; `stale` is set while a rejected trial's evaluation is in the model.
  void note_defined();
  // Evaluates again without the rejected trial when the model still holds its evaluation.
  bool restore();
  // No geometry of the entry can take a constraint more: all were well-defined (minimum mode
  // only: a constraint among them is redundant or over-defines, and either is rejected).
  bool all_defined(const ZRV2_autocon_candidate& c) const;
  int overdefined_equations();
  void drop_caches();
  void erase_trial(ZRV2_d_node* d);
  void discard_trials();

  // ---- preparation (autoconstrain_driver.cpp) ----
  // Pass 0 or 1 of the kind: with the newer behaviour the manager's jiggle counter runs with period
  // 10 + pass during it.
  bool prepare(int* baseline, int pass = 0);
  bool is_ud(ZRV2_g_node* g) const;
  bool in_list(ZRV2_g_node* g) const;

  // ---- search (autoconstrain_search.cpp) ----
  // The run carries the system's search for the current kind: every pair of the candidate list (or
  // of the constrain-to geometries with the list) that passes the kind's test becomes a candidate.
  void autocon_find_candidates();
  // One pair, ordered by kind code, dispatched to the kind's test.
  void autocon_pair_candidates(ZRV2_g_node* a, ZRV2_g_node* b);
  void autocon_concentric_candidate(ZRV2_g_node* a, ZRV2_g_node* b);
  void autocon_perpendicular_candidate(ZRV2_g_node* a, ZRV2_g_node* b);
  void autocon_identical_candidate(ZRV2_g_node* a, ZRV2_g_node* b);
  void autocon_equal_radius_candidate(ZRV2_g_node* a, ZRV2_g_node* b);
  void autocon_symmetric_candidate(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis);
  void autocon_equal_distance_candidate(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* s);
  bool equal_pair_distances(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* s) const;
  // COINCIDENT, TANGENT and NORMAL: the contacts of the two geometries within the linear tolerance.
  void autocon_contact_candidates(ZRV2_g_node* a, ZRV2_g_node* b);
  // NORMAL: the contact pairs where the geometries cross at right angles, found to the run's tolerances.
  void autocon_normal_candidates(ZRV2_g_node* a, ZRV2_g_node* b);
  // The proposals of the contact pairs of two geometries (normal_flag 1: right-angle crossings).
  void autocon_contact_pairs(ZRV2_g_node* a, ZRV2_g_node* b, int normal_flag);
  void restore_checked_spline(ZRV2_g_node* g);
  // Checks, weighs and pushes one proposal (two geometries; with c the SYMMETRIC axis; with c and d
  // the second equal-distance pair); owns `holder` and deletes it when the proposal is dropped.
  void autocon_add_candidate(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
  double priority_of(ZRV2_g_node* g) const;

  // ---- trial (autoconstrain_trial.cpp) ----
  ZRV2_d_node* make_trial_node(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
  void measure(ZRV2_autocon_candidate& c);
  bool satisfied(ZRV2_d_node* d);
  void defer(ZRV2_autocon_candidate* c);
  void free_candidate(ZRV2_autocon_candidate* c);
  bool trial(int baseline);
  // A trial evaluation moved an application geometry further than the request allows.
  bool movement_exceeded();
  bool trial_deferred(int baseline);
  void drop_unfelt_entries();
  // The freedoms of the geometry the baseline left under-defined.
  long open_freedoms() const;

  // ---- reports (autoconstrain_reports.cpp) ----
  void report_constraint(ZRV2_d_node* d);
  void report_classes();
  void report_equal_distance_classes();

  ZRV2_idimension_system* system;
  ZRV2_manager_globals* context;
  const ZRV2_autocon_request& request;
  bool minimum = true;      // AUTOCON_MIN/MAX is MIN
  bool v49 = false;         // AUTOCON_V49 is ON
  bool help_points = true;  // AUTOCON_HELP_POINTS is ON
  int kind = 0;
  bool report_now = true;
  std::vector<ZRV2_g_node*> list;                          // candidate geometries, in search order
  std::vector<ZRV2_g_node*> constrain_to;                  // gathered constrain-to geometries
  std::unordered_map<const ZRV2_g_node*, int> statuses;    // internal status after the baseline
  std::map<int, std::vector<ZRV2_g_node*>> class_members;  // identity class -> members met
  std::vector<ZRV2_autocon_candidate*> candidates;         // the candidate stack (top at the back)
  std::vector<ZRV2_autocon_candidate*> deferred;           // the deferred entries (unordered)
  std::vector<ZRV2_d_node*> accepted_class_trials;         // trial nodes kept for a class report
  ZRV2_auto_work_budget budget;
  long geometry_count = 0;  // geometries of the system when the call began
  long live_trials = 0;     // trial nodes the run made and has not erased
  bool cut_short = false;   // the budget ended the call with work left
  bool stale = false;
  std::unordered_set<const ZRV2_g_node*> well_defined;
};
