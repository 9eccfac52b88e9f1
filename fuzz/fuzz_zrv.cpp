// Fuzz target for the flat ZRV_ interface: two dimension systems at once, driven through a callback
// table whose answers come from the input. The operations add and erase every kind of node, change
// pointers and settings, evaluate, move and evaluate, drag, enquire with odd counts and null arrays,
// switch journalling on and off, undo, reset, check, analyse and dump the model.
//
// The operation stream (see fuzz_input.h) starts with one byte that chooses which optional callback
// groups are registered (see kGroup*), then holds operations: one byte whose low bit picks the system
// (0 or 1) and whose rest picks the operation (see the switch in run()), then its operands. The
// answer stream distorts callback answers: below 128 (or none left) the honest answer from the
// application object, otherwise a value read from the answer stream.
//
// Node handles the application holds are dropped when erased_node reports them, so no call names a
// node the solver has deleted.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "fuzz_input.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_fuzz::ByteStream;

// Counts decoded steps, not calls that reached the solver: a step whose operation does nothing, or
// is refused because a list is full or the solve budget is spent, uses up one of the 200 as well.
constexpr int kMaxOperations = 200;
// Tested by room() before a node is made. Handles dropped by cb_erased_node() make room again, so
// an input can keep adding and erasing for as long as it has steps left.
constexpr int kMaxNodes = 24;   // per node kind, over both systems
// One budget shared by three groups of operations in run(): the evaluate entries, the move and
// drag entries, and the automatic constraint and dimension analysis.
constexpr int kMaxSolves = 12;  // evaluations per input

// Optional callback groups, one bit each in the first byte.
constexpr int kGroupCircleOptions = 1;
// The bits can be combined freely. A first byte of 69 is 64 + 4 + 1, so it registers the tasks,
// parameters and circle option groups and leaves the slots of the other five null.
constexpr int kGroupDimensionDetails = 2;
constexpr int kGroupParameters = 4;
constexpr int kGroupAutomatic = 8;
constexpr int kGroupCurves = 16;
constexpr int kGroupVariables = 32;
// This bit also changes how the input decodes: when it is set, the entry function reads one more
// flag, which decides whether the second system is nested in the first.
constexpr int kGroupTasks = 64;
// The last bit of the first byte. A ninth group would need a second byte, which would shift the
// operations of every saved input.
constexpr int kGroupOutput = 128;

// One application object: a geometry, dimension, variable, equation, term or pattern. The callbacks
// read the fields that fit the slot.
struct AppObject {
  // Holds whatever the decoder read, including values outside the public enumerations such as -1
  // or 1000. Some callbacks reduce it before answering, as cb_equation_type() does with % 3.
  int type = 0;                              // g_identify / dimension_type / equation_type answer
  // The slots are shared between roles. v[0] is the x of a position, but also a dimension value, a
  // variable value, an offset distance and an equation coefficient. v[5] is a minor radius, the
  // upper limit of a curve and a dimension parameter. An update callback for one role therefore
  // changes what the others answer for the same object.
  double v[8] = {0, 0, 1, 0, 1, 0.5, 0, 0};  // position, direction, radii, value ...
  // new_object() fills these with 0 to 7 and the point update sets i[3] to 1, so they stay
  // non-negative. cb_directed() depends on that when it uses one as an index.
  int i[4] = {0, 0, 0, 0};                   // alignment, half spaces, multipliers, directed kind ...
};

// A handle together with the system that was asked to make it. The handle is untyped, so the list
// that holds the node says what it may be cast to. The system number is used for tracing; pick()
// does not filter by it, so a call on one system can be given a node of the other.
struct Node {
  void* handle;
  int system;
};

// Everything the callbacks need for one input. It is reached through g_state, because most
// callback signatures carry an application pointer but no context argument. It has to outlive both
// systems, since deleting them can still call back.
struct State {
  ByteStream* answers = nullptr;
  // The solver is given raw pointers to these objects, so their addresses must not change. Adding
  // at the end of a deque leaves existing elements where they are, which a growing vector would
  // not. Objects are not removed before the state itself goes, so a pointer stays valid after its
  // node is erased or given another object.
  std::deque<AppObject> objects;
  // Handles by kind: g (geometry and sets), v (variables), d, r, e, p.
  std::vector<Node> g, v, d, r, e, p;
  long callbacks = 0;
  // Not owned here: the systems live in a buffer of the entry function, which also destroys them.
  ZRV_dimension_system* systems[2] = {nullptr, nullptr};
  // The journal stream outlives run(): the systems are deleted after it and may still write.
  std::size_t journal_bytes = 0;
  ZRV_journal_stream sink{};
};

// Set before the systems are constructed and cleared after they are destroyed. The callbacks
// dereference it without a test, so a system must not be used outside that span.
State* g_state = nullptr;

// With ZRV_FUZZ_AVOID_KNOWN set, the decoder steers clear of faults already reported, so that a run
// can get past them: copies and offsets are only made with an application pointer and patterns are
// not made over sets. Each use of it goes once its fault is mended.
bool avoid_known() {
  // The environment is read once per process, so changing the variable later has no effect.
  static const bool on = std::getenv("ZRV_FUZZ_AVOID_KNOWN") != nullptr;
  return on;
}

// 0 for an honest answer, else a distortion code.
int distortion() {
  // Each call takes at most one byte from the answer stream. With the stream missing or used up it
  // takes none and answers 0, so later callbacks fall back to the application objects.
  ++g_state->callbacks;
  ByteStream* in = g_state->answers;
  if (in == nullptr || in->empty()) return 0;
  const int code = in->byte();
  // A byte of 130 gives 3, and the largest, 255, gives 128. The callers in this file only test for
  // zero and read the replacement value from the bytes that follow.
  return code < 128 ? 0 : code - 127;
}
// Uses a decision byte and, if that is 128 or more, a number after it. The bytes 200, 104 give
// (104 - 100) * 0.5 = 2.0 whatever the honest value was. If the decision byte was the last one,
// the number reads as code 0 and the answer is -50. The stream pointer needs no test here, because
// distortion() is nonzero only when there is a stream.
double answer(double honest) { return distortion() ? g_state->answers->number() : honest; }
// The integer counterpart: a distorted answer lies between -5 and 34, which reaches below zero and
// past small enumerations. The bytes 200, 47 give 47 % 40 - 5 = 2.
int answer_int(int honest) { return distortion() ? g_state->answers->below(40) - 5 : honest; }

// Valid because the application pointers given to the solver are null or come from new_object(). A
// pointer to something else handed out as an application pointer would be misread here.
AppObject* obj(void* p) { return static_cast<AppObject*>(p); }
// The fallback applies to a null object, not to a missing value: nodes may be created without an
// application object, and their callbacks still need an answer.
double field(void* p, int k, double fallback = 0.0) { return p ? obj(p)->v[k] : fallback; }
int ifield(void* p, int k) { return p ? obj(p)->i[k] : 0; }
// The two components are distorted independently, so one may be honest and the other not. With a
// null output nothing is written and no answer bytes are used, which shifts the answers of the
// callbacks that follow.
void write2(double* out, double a, double b) {
  if (!out) return;
  out[0] = answer(a);
  out[1] = answer(b);
}
// Updates for a node without an application object are dropped here, so the update callbacks need
// no null test of their own.
void store(void* p, int k, double value) {
  if (p) obj(p)->v[k] = value;
}
// The solver hands out values and matrices: they must be readable.
void touch(const double* values, int n) {
  // A null array is accepted, as callers pass on optional arrays unchecked.
  if (!values) return;
  // The volatile sum forces each element to be loaded. Without it the compiler could remove the
  // loop, and a pointer to too little or released memory would go unnoticed by a memory checker.
  volatile double sum = 0.0;
  for (int k = 0; k < n; ++k) sum = sum + values[k];
  (void)sum;
}

// Removes the entries that match the handle and leaves the list unchanged if there are none, so it
// may be called on a list that never held the node.
void forget(std::vector<Node>& nodes, void* handle) {
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [handle](const Node& n) { return n.handle == handle; }),
              nodes.end());
}

// ---- Callbacks ----
int cb_g_identify(void* g) { return answer_int(g ? obj(g)->type : -1); }
// Serves the position slots of points, lines, circles and ellipses alike, which works because they
// keep their position in v[0] and v[1].
void cb_position(double* p, void* g) { write2(p, field(g, 0), field(g, 1)); }
// A null object answers the direction (1, 0), so the honest answer for it is a unit vector and not
// a zero one.
void cb_direction(double* d, void* g) { write2(d, field(g, 2, 1.0), field(g, 3)); }
double cb_radius(void* g) { return answer(field(g, 4, 1.0)); }
double cb_minor_radius(void* g) { return answer(field(g, 5, 0.5)); }
// Registered for both the zero radius and the inversion question, so the honest answers to the two
// are the same for a given object.
int cb_allow(void* g) { return answer_int(ifield(g, 0) % 3); }
int cb_bias(void*, double* weight) {
  if (weight) *weight = answer(1.0);
  return answer_int(0);
}
// The centre is cleared before the answer, so a distorted nonzero answer comes with a null centre
// and not with an uninitialised pointer.
int cb_scaling_centre(void*, ZRV2_g_node** centre) {
  if (centre) *centre = nullptr;
  return answer_int(0);
}
int cb_scale_direction(void* g, double* direction) {
  write2(direction, field(g, 2, 1.0), field(g, 3));
  return answer_int(1);
}
// The entries are distorted one by one, so the result may be far from a rigid transform. With a
// matrix present this takes ten decision bytes: nine for the entries and one for the return value.
int cb_rt_transform(double* m, void*) {
  if (m) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) m[k] = answer(identity[k]);
  }
  return answer_int(1);
}
void cb_copy_transform(void*, void*, double* m) {
  if (m) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) m[k] = answer(identity[k]);
  }
}

int cb_dimension_type(void* d) { return answer_int(d ? obj(d)->type : -1); }
double cb_dimension_value(void* d) { return answer(field(d, 0)); }
// Until the object has a stored point (i[3] is zero) nothing is written to p, even when the
// returned 0 is distorted into something else. Once a point is stored, the coordinates may be
// distorted but the answer is a plain 1.
int cb_dimension_point(double* p, void* d, void*) {
  if (!d || ifield(d, 3) == 0) return answer_int(0);
  write2(p, field(d, 6), field(d, 7));
  return 1;
}
// Closes the loop with cb_dimension_point(). After an update with (2, 3), i[3] is 1 and the next
// enquiry honestly answers 1 with the point (2, 3), so later solves start from what earlier ones
// produced.
void cb_dimension_point_update(const double* p, void* d, void*) {
  touch(p, 2);
  if (p && d) {
    obj(d)->i[3] = 1;
    store(d, 6, p[0]);
    store(d, 7, p[1]);
  }
}
// Unlike cb_dimension_point() this writes the point whatever it answers, and the answer is i[3]
// itself, so values up to 7 are possible without distortion.
int cb_ed_point(double* p, void* d, void*, void*) {
  write2(p, field(d, 6), field(d, 7));
  return answer_int(ifield(d, 3));
}
void cb_ed_point_update(const double* p, void*, void*, void*) { touch(p, 2); }
// The line is taken from the handles held at the time of the call, so it is a node not yet
// reported as erased, but it may be of another geometry type or belong to the other system. An
// i[2] of 5 with three handles picks index 2; with no handles the line is null.
int cb_directed(void* d, double* direction, ZRV2_g_node** line) {
  const int kind = answer_int(ifield(d, 1) % 5);
  write2(direction, field(d, 2, 1.0), field(d, 3));
  if (line) {
    const std::vector<Node>& gs = g_state->g;
    *line = gs.empty() ? nullptr : static_cast<ZRV2_g_node*>(gs[ifield(d, 2) % gs.size()].handle);
  }
  return kind;
}
int cb_int_detail(void* d) { return answer_int(ifield(d, 0) % 4); }
int cb_multiplier(void* d, void*, void*) { return answer_int(ifield(d, 2)); }
// The second multiplier is honestly one more than the first, so the two directions of a pattern
// differ unless the answer stream says otherwise.
void cb_multipliers(void* d, void*, void*, int* a, int* b) {
  if (a) *a = answer_int(ifield(d, 2));
  if (b) *b = answer_int(ifield(d, 2) + 1);
}
// The honest reply accepts what the solver proposes, so the object has no say in it.
int cb_zero_diamond(void*, void*, void*, void*, int proposal) { return answer_int(proposal); }
// Shared by the plain and the equal distance half space slots, whose signatures match. The sides
// come from i[1] and i[2], each reduced to 0, 1 or 2.
void cb_half_space(void* d, void*, void*, int* s1, int* s2) {
  if (s1) *s1 = answer_int(ifield(d, 1) % 3);
  if (s2) *s2 = answer_int(ifield(d, 2) % 3);
}
int cb_winding_start(double* angle, void* d) {
  if (angle) *angle = answer(field(d, 0));
  return answer_int(1);
}
// Kept in v[1] and not in v[0], because v[0] is what cb_dimension_value() answers: writing there
// would change the dimension each time its winding is reported.
void cb_winding_new(double angle, void* d) { store(d, 1, angle); }

// Applies a row-major 3 by 3 plane map to the object. The position takes the translation in m[2]
// and m[5], the direction does not.
void cb_transform(const double* m, void* g) {
  touch(m, 9);
  if (!m || !g) return;
  AppObject* o = obj(g);
  // The new values are computed before any is stored, since y needs the old x. With m = {0, -1, 5,
  // 1, 0, 0, ...}, a position (1, 0) becomes (5, 1) and a direction (1, 0) becomes (0, 1).
  const double x = m[0] * o->v[0] + m[1] * o->v[1] + m[2];
  const double y = m[3] * o->v[0] + m[4] * o->v[1] + m[5];
  const double dx = m[0] * o->v[2] + m[1] * o->v[3];
  const double dy = m[3] * o->v[2] + m[4] * o->v[3];
  o->v[0] = x;
  o->v[1] = y;
  o->v[2] = dx;
  o->v[3] = dy;
}
// Multiplies the stored radius, so repeated scaling accumulates. Position and direction are left
// to cb_transform().
void cb_scale(double s, void* g) { store(g, 4, field(g, 4) * s); }
void cb_set_radius(double radius, void* g) { store(g, 4, radius); }
void cb_set_minor(double radius, void* g) { store(g, 5, radius); }
void cb_status(int, int, void*) {}
void cb_inverted(void*) {}
void cb_pattern_value(void* g, double value) { store(g, 0, value); }
void cb_pattern_2d_value(void* g, double a, double b) {
  store(g, 0, a);
  store(g, 1, b);
}
void cb_update_copy(void*, void*, const double* m) { touch(m, 9); }
void cb_satisfied(int, void*) {}

// An object left at its defaults has v[5] = 0.5 and so answers the range 0 to 0.5, while a null
// object answers 0 to 1.
int cb_limits(double* maximum, double* minimum, void* g) {
  if (maximum) *maximum = answer(field(g, 5, 1.0));
  if (minimum) *minimum = answer(0.0);
  return answer_int(1);
}
double cb_period(void*) { return answer(0.0); }
void cb_param_direction(double* d, void* g) { write2(d, field(g, 2, 1.0), field(g, 3)); }
// A parametric curve is a circle of the object's radius about its position.
void cb_evaluator(double* p, double* first, double* second, void* g, double u) {
  // The derivatives are the exact ones of the honest circle, so the solver sees a consistent curve
  // unless an answer is distorted. With radius 1 about the origin, u = 0 gives the point (1, 0),
  // first derivative (0, 1) and second derivative (-1, 0). Derivative outputs may be null, which
  // write2() handles.
  const double r = field(g, 4, 1.0);
  write2(p, field(g, 0) + r * std::cos(u), field(g, 1) + r * std::sin(u));
  write2(first, -r * std::sin(u), r * std::cos(u));
  write2(second, -r * std::cos(u), -r * std::sin(u));
}
int cb_n_discons(void*) { return answer_int(0); }
// Answers for the parameter 0 whatever index is asked, and takes the point and derivatives from
// cb_evaluator() at 0, so an honest answer agrees with the curve itself.
void cb_discon_data(double* u, double* p, double* first, double* second, void* g, int, int) {
  if (u) *u = answer(0.0);
  cb_evaluator(p, first, second, g, 0.0);
}
int cb_discon_side(void*) { return answer_int(0); }
int cb_extension_data(int* type, int* start, int* end, void*, int) {
  if (type) *type = answer_int(0);
  if (start) *start = answer_int(0);
  if (end) *end = answer_int(0);
  return answer_int(0);
}
// The honest extension range is 0 to 1 for any curve, independent of the limits that cb_limits()
// answers.
void cb_extension_parameters(double* a, double* b, void*, int) {
  if (a) *a = answer(0.0);
  if (b) *b = answer(1.0);
}
void cb_extension_evaluator(double* p, double* first, double* second, void* g, double u, int) {
  cb_evaluator(p, first, second, g, u);
}
void cb_regenerate(void*) {}
int cb_undo_regenerate(void*) { return answer_int(1); }
double cb_dimension_parameter(void* d, void*) { return answer(field(d, 5)); }
void cb_dimension_parameters(void* d, double* two) { write2(two, field(d, 5), field(d, 4)); }
int cb_ed_parameter(void* d, void*, void*, double* parameter) {
  if (parameter) *parameter = answer(field(d, 5));
  return answer_int(0);
}
// Stored where cb_dimension_parameter() reads, so the parameter found by one evaluation is the
// starting value offered to the next.
void cb_dimension_parameter_update(double t, void* d, void*) { store(d, 5, t); }
void cb_dimension_parameters_update(void* d, const double* two) {
  touch(two, 2);
  if (two) store(d, 5, two[0]);
}
void cb_ed_parameter_update(double t, void* d, void*, void*) { store(d, 5, t); }
int cb_ellipse_parameter(void* d, void*, double* parameter) {
  if (parameter) *parameter = answer(field(d, 5));
  return answer_int(0);
}
void cb_curve_mask(void*, int) {}
void cb_curve(void*) {}
int cb_offset_orientation(void* o, void*) { return answer_int(ifield(o, 1) % 2); }
double cb_offset_distance(void* o, void*) { return answer(field(o, 0, 1.0)); }
// The new distance replaces v[0], the slot cb_offset_distance() answers from; the orientation is
// not stored.
void cb_update_offset(void* o, void*, int, double distance, int) { store(o, 0, distance); }

double cb_variable_start(void* v) { return answer(field(v, 0)); }
// The honest sign is i[1] % 3 - 1, that is -1, 0 or 1: an i[1] of 5 gives 1 and of 6 gives -1.
int cb_variable_sign(void* v) { return answer_int(ifield(v, 1) % 3 - 1); }
int cb_variable_angle(void* v, double* angle) {
  if (angle) *angle = answer(field(v, 0));
  return answer_int(ifield(v, 0) % 3);
}
// v[0] is also what cb_variable_start() answers, so a solved value becomes the start value of the
// next evaluation.
void cb_variable_new(double value, void* v) { store(v, 0, value); }
// The remainder keeps the honest answer to 0, 1 or 2, although app_pointer() gives the object a
// type of up to 31.
int cb_equation_type(void* e) { return answer_int(e ? obj(e)->type % 3 : 0); }
double cb_equation_constant(void* e) { return answer(field(e, 0)); }
double cb_equation_coefficient(void*, void*, void* t) { return answer(field(t, 0, 1.0)); }
int cb_equation_residual(void* e, double* residual) {
  if (residual) *residual = answer(field(e, 1));
  return answer_int(0);
}
int cb_equation_derivative(void*, void*, void* t, double* derivative) {
  if (derivative) *derivative = answer(field(t, 0, 1.0));
  return answer_int(0);
}
int cb_inequality(double* bound, void* e) {
  if (bound) *bound = answer(field(e, 2));
  return answer_int(1);
}

double cb_autodim_weight(int, double value, void*, void*, const double* hp1, const double* hp2, double, double) {
  touch(hp1, 2);
  touch(hp2, 2);
  // The comparison of the value with itself is false for NaN alone, so a proposed dimension whose
  // value is not a number honestly gets weight 0 and others get 1.
  return answer(value == value ? 1.0 : 0.0);
}
double cb_autodim_dir_weight(int, double, void*, void*, const double* direction, void*, const double* hp1,
                             const double* hp2, double, double) {
  touch(direction, 2);
  touch(hp1, 2);
  touch(hp2, 2);
  return answer(1.0);
}
// The result is not recorded as a dimension of the model. What is exercised is the reading of the
// two help points, either of which may be null.
void cb_automatic_dimension(int, double, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double* hp1, const double* hp2,
                            double, double) {
  touch(hp1, 2);
  touch(hp2, 2);
}
void cb_automatic_dir_dimension(int, double, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double* direction,
                                ZRV2_g_node*, void*, const double* hp1, const double* hp2, double, double) {
  touch(direction, 2);
  touch(hp1, 2);
  touch(hp2, 2);
}
double cb_autocon_weight(int, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double* hp1, const double* hp2, double,
                         double) {
  touch(hp1, 2);
  touch(hp2, 2);
  return answer(1.0);
}
double cb_autocon_weight3(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*) { return answer(1.0); }
void cb_class(int, int n, ZRV2_g_node** nodes, void** geometries) {
  // Both arrays are read up to n through a volatile sum, so a count larger than the arrays shows
  // up as a bad read. The node handles are used as numbers and not dereferenced.
  volatile std::uintptr_t sum = 0;
  for (int k = 0; k < n && nodes && geometries; ++k)
    sum = sum + reinterpret_cast<std::uintptr_t>(nodes[k]) + reinterpret_cast<std::uintptr_t>(geometries[k]);
  (void)sum;
}
void cb_automatic_constraint(int, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double* hp1, const double* hp2,
                             double, double) {
  touch(hp1, 2);
  touch(hp2, 2);
}
void cb_automatic_constraint3(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*) {}
void cb_deduced_constraint(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*, const double* hp1,
                           const double* hp2, double, double) {
  touch(hp1, 2);
  touch(hp2, 2);
}
void cb_deduced_constraint4(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*, void*) {}

// Asks to stop when the answer stream says so. There is no budget: a solve that never ends must
// show up as a time-out, not be cut short here.
int cb_abort_zrv(ZRV_dimension_system*) { return distortion() ? g_state->answers->below(2) : 0; }
// The same answer as cb_abort_zrv() for the slot that takes no system. Two answer bytes are needed
// to stop a solve: one of 128 or more, then an odd one.
int cb_abort() { return distortion() ? g_state->answers->below(2) : 0; }
// The single place where handles leave the lists, whether the node went through an erase operation
// or the solver removed it on its own account. A node kind added to the lists needs a case here,
// or pick() would hand out handles of deleted nodes.
void cb_erased_node(int kind, void* node, void*) {
  ZRV_FUZZ_TRACE("  erased_node(%d, %p)", kind, node);
  switch (kind) {
    case ZRV_G_NODE:
      // Geometry and variables share one node type and so could be reported under either kind;
      // both lists are searched. The extra search costs nothing when the handle is not there.
      forget(g_state->g, node);
      forget(g_state->v, node);
      break;
    case ZRV_V_NODE:
      forget(g_state->v, node);
      forget(g_state->g, node);
      break;
    case ZRV_D_NODE:
      forget(g_state->d, node);
      break;
    case ZRV_R_NODE:
      forget(g_state->r, node);
      break;
    case ZRV_E_NODE:
      forget(g_state->e, node);
      break;
    case ZRV_P_NODE:
      forget(g_state->p, node);
      break;
    default:
      break;
  }
}
// Runs the tasks one after another on this thread, or answers without running them.
int cb_run_tasks(ZRV_dimension_system* h, int n, ZRV2_task_list* tasks) {
  // The honest mode is 0, which runs the tasks. Of the distorted values just 1 and 2 skip them;
  // the rest, negative ones included, run them too. The answer bytes 128, 46 give 46 % 40 - 5 = 1,
  // so the tasks are reported as failed without having run.
  const int mode = answer_int(0);
  if (mode == 1) return ZRV_F_OUTCOME_ERROR;
  if (mode == 2) return ZRV_F_OUTCOME_NOT_IMPLEMENTED;
  int bad = 0;
  // A failed task does not end the loop: the remaining ones still run, and the failure shows in
  // the overall outcome.
  for (int k = 0; k < n; ++k) bad += ZRV_run_single_task(h, tasks, k) != ZRV_TASK_OUTCOME_OK;
  return bad == 0 ? ZRV_F_OUTCOME_OK : ZRV_F_OUTCOME_ERROR;
}
// Measuring both strings reads them up to their terminators, so a message that is not properly
// ended is noticed. Either may be null.
void cb_integration_debug(ZRV_dimension_system*, int, const char* a, const char* b) {
  volatile std::size_t n = (a ? std::strlen(a) : 0) + (b ? std::strlen(b) : 0);
  (void)n;
}
void cb_debug(int, const char* a, const char* b) { cb_integration_debug(nullptr, 0, a, b); }

// Builds the table once per input; both systems register the same one. Value initialisation makes
// the slots null first, so a group that is not chosen appears to the solver as callbacks the
// application does not supply.
ZRV_frustum_function_table make_table(int groups) {
  ZRV_frustum_function_table t{};
  // This first block is registered for every input. It includes erased_node, which the handle
  // lists depend on, so that slot must not move into an optional group.
  t.g_identify = cb_g_identify;
  t.point_point = cb_position;
  t.line_point = cb_position;
  t.line_direction = cb_direction;
  t.circle_center = cb_position;
  t.circle_radius = cb_radius;
  t.dimension_type = cb_dimension_type;
  t.dimension_value = cb_dimension_value;
  t.dimension_point = cb_dimension_point;
  t.dimension_point_update = cb_dimension_point_update;
  t.transform = cb_transform;
  t.set_radius = cb_set_radius;
  t.g_status = cb_status;
  t.d_status = cb_status;
  t.erased_node = cb_erased_node;
  t.abort_zrv = cb_abort_zrv;
  t.integration_debug_message = cb_integration_debug;
  t.debug_message = cb_debug;
  // The groups are independent tests, not alternatives, so several may fill the table. No slot is
  // set by two groups, and their order does not matter.
  if (groups & kGroupCircleOptions) {
    t.circle_allow_zero_radius = cb_allow;
    t.circle_allow_inversion = cb_allow;
    t.circle_inverted = cb_inverted;
    t.g_transform_bias = cb_bias;
    t.v_transform_bias = cb_bias;
    t.scaling_centre = cb_scaling_centre;
    t.scale_direction = cb_scale_direction;
    t.relative_transform_transform = cb_rt_transform;
    t.copy_transform = cb_copy_transform;
  }
  if (groups & kGroupDimensionDetails) {
    t.equal_distance_dimension_point = cb_ed_point;
    t.equal_distance_dimension_point_update = cb_ed_point_update;
    t.directed_distance = cb_directed;
    // One function stands in for several yes, no or alignment questions, so for one dimension
    // their honest answers agree: i[0] % 4.
    t.dd_alignment = cb_int_detail;
    t.pattern_multiplier = cb_multiplier;
    t.pattern_2d_multipliers = cb_multipliers;
    t.resolve_zero_diamond = cb_zero_diamond;
    t.equal_derivative_alignment = cb_int_detail;
    t.tangent_alignment = cb_int_detail;
    t.dimension_alignment = cb_int_detail;
    t.dimension_rigid = cb_int_detail;
    t.dimension_half_space = cb_half_space;
    t.equal_distance_half_space = cb_half_space;
    t.winding_angle_start_value = cb_winding_start;
    t.winding_angle_new_value = cb_winding_new;
  }
  if (groups & kGroupParameters) {
    t.dimension_parameter = cb_dimension_parameter;
    t.dimension_parameters = cb_dimension_parameters;
    t.equal_distance_dimension_parameter = cb_ed_parameter;
    t.dimension_parameter_update = cb_dimension_parameter_update;
    t.dimension_parameters_update = cb_dimension_parameters_update;
    t.equal_distance_dimension_parameter_update = cb_ed_parameter_update;
    t.ellipse_dimension_parameter = cb_ellipse_parameter;
    t.p_status = cb_status;
  }
  if (groups & kGroupAutomatic) {
    t.autodim_weight = cb_autodim_weight;
    t.autodim_dir_weight = cb_autodim_dir_weight;
    t.automatic_dimension = cb_automatic_dimension;
    t.automatic_dir_dimension = cb_automatic_dir_dimension;
    t.autocon_weight = cb_autocon_weight;
    t.autocon_weight3 = cb_autocon_weight3;
    t.automatic_class = cb_class;
    t.automatic_constraint = cb_automatic_constraint;
    t.automatic_constraint3 = cb_automatic_constraint3;
    t.deduced_class = cb_class;
    t.deduced_constraint = cb_deduced_constraint;
    t.deduced_constraint4 = cb_deduced_constraint4;
  }
  if (groups & kGroupCurves) {
    t.ellipse_center = cb_position;
    t.ellipse_direction = cb_direction;
    t.ellipse_major_radius = cb_radius;
    t.ellipse_minor_radius = cb_minor_radius;
    // A new major radius goes to the same function as a circle radius. Both are kept in v[4],
    // which is also where cb_radius() reads them.
    t.set_major_radius = cb_set_radius;
    t.set_minor_radius = cb_set_minor;
    t.parametric_limits = cb_limits;
    t.parametric_period = cb_period;
    t.parametric_direction = cb_param_direction;
    t.parametric_evaluator = cb_evaluator;
    t.parametric_n_discons = cb_n_discons;
    t.parametric_discon_data = cb_discon_data;
    t.p_node_discon_side = cb_discon_side;
    t.parametric_extension_data = cb_extension_data;
    t.parametric_extension_parameters = cb_extension_parameters;
    t.parametric_extension_evaluator = cb_extension_evaluator;
    t.parametric_regenerate = cb_regenerate;
    t.parametric_undo_regenerate = cb_undo_regenerate;
    t.spline_update = cb_curve_mask;
    t.spline_changed = cb_curve;
    t.spline_status = cb_curve;
    t.conic_update = cb_curve_mask;
    t.conic_changed = cb_curve;
    t.offset_orientation = cb_offset_orientation;
    t.offset_distance = cb_offset_distance;
    t.update_offset_data = cb_update_offset;
  }
  if (groups & kGroupVariables) {
    t.variable_start_value = cb_variable_start;
    t.variable_dist_start_sign = cb_variable_sign;
    t.variable_angle_value = cb_variable_angle;
    t.variable_new_value = cb_variable_new;
    t.equation_type = cb_equation_type;
    t.equation_constant_value = cb_equation_constant;
    t.equation_coefficient_value = cb_equation_coefficient;
    t.equation_residual = cb_equation_residual;
    t.equation_derivative_value = cb_equation_derivative;
    // The derivative for a parameter node uses the same function as the one for a variable; it
    // looks at the term object alone, so the kind of node makes no difference.
    t.equation_p_node_derivative_value = cb_equation_derivative;
    t.inequality_minimum = cb_inequality;
    t.inequality_maximum = cb_inequality;
    t.v_status = cb_status;
    t.e_status = cb_status;
  }
  if (groups & kGroupTasks) {
    t.run_multiple_tasks = cb_run_tasks;
    t.abort = cb_abort;
  }
  if (groups & kGroupOutput) {
    t.scale_transform = cb_scale;
    t.new_underdefined_status = cb_status;
    t.pattern_value_update = cb_pattern_value;
    t.pattern_2d_value_update = cb_pattern_2d_value;
    t.update_copy_transform = cb_update_copy;
    t.d_satisfied_status = cb_satisfied;
    t.r_satisfied_status = cb_satisfied;
    t.e_satisfied_status = cb_satisfied;
  }
  return t;
}

// ---- Decoding helpers ----

// Whether the node is a set by its application object's type.
bool is_set(ZRV_dimension_system* h, ZRV2_g_node* node) {
  // Judges by the type in the application object, which is what the node was created with or last
  // given. A node without an object counts as no set.
  void* const p = node ? ZRV_application_pointer_g(h, node) : nullptr;
  if (p == nullptr) return false;
  const int type = obj(p)->type;
  return type == ZRV_SCALABLE_SET || type == ZRV_UNI_SCALABLE_SET || type == ZRV_SET;
}

// A node of the list, or null (about one pick in eight, and always for an empty list).
template <typename T>
T* pick(ByteStream& in, const std::vector<Node>& nodes) {
  // The byte is read before the list is looked at, so a pick takes one byte whether or not there
  // is a node to choose, and the operands after it stay in place. With three nodes a byte of 10
  // picks index 1, while 15 gives null because 15 % 8 is 7. The caller must name the node type
  // that belongs to the list, as the handle is cast unchecked.
  const int k = in.byte();
  if (nodes.empty() || k % 8 == 7) return nullptr;
  const Node& node = nodes[k % nodes.size()];
  ZRV_FUZZ_TRACE("  pick %p (of system %d)", node.handle, node.system);
  return static_cast<T*>(node.handle);
}

AppObject* new_object(ByteStream& in, int type) {
  State& s = *g_state;
  // The limit bounds memory per input. Once 201 objects exist this returns null without reading
  // any operands, and callers pass that on as a node without an application object.
  if (s.objects.size() > 200) return nullptr;
  AppObject& o = s.objects.emplace_back();
  o.type = type;
  // Fills 0 to 8 of the values from the front and leaves the rest at their defaults. With a count
  // of 2 the position comes from the input, while the direction stays (1, 0) and the radius 1.
  const int filled = in.below(9);
  for (int k = 0; k < filled; ++k) o.v[k] = in.number();
  for (int& value : o.i) value = in.below(8);
  return &o;
}

// A geometry type: mostly the public ones, sometimes anything.
int read_geometry_type(ByteStream& in) {
  // Codes 0 to 11 index the first table, where repeated entries weight the choice: three in
  // sixteen are points. Codes 12 to 15 index the second after subtracting 12. Both tables must
  // keep their lengths of 12 and 4 to match.
  const int code = in.below(16);
  if (code < 12) {
    static const int kinds[] = {ZRV_POINT,
                                ZRV_POINT,
                                ZRV_POINT,
                                ZRV_LINE,
                                ZRV_LINE,
                                ZRV_CIRCLE,
                                ZRV_CIRCLE,
                                ZRV_ELLIPSE,
                                ZRV_PARAMETRIC,
                                ZRV_SCALABLE_SET,
                                ZRV_UNI_SCALABLE_SET,
                                ZRV_SET};
    return kinds[code];
  }
  static const int odd[] = {ZRV_SPLINE, 6, -1, 1000};
  return odd[code - 12];
}

// A dimension type: the common ones first, then every public one, then nonsense.
int read_dimension_type(ByteStream& in) {
  // Bytes below 128 pick a common type by code % 8, 128 to 249 give code % 32 and so reach 0 to
  // 31, 250 gives -1 and the last five give 1000.
  const int code = in.byte();
  if (code < 128) {
    static const int common[] = {ZRV_DISTANCE, ZRV_DISTANCE,      ZRV_ANGLE,      ZRV_RADIUS,
                                 ZRV_PARALLEL, ZRV_PERPENDICULAR, ZRV_COINCIDENT, ZRV_TANGENT};
    return common[code % 8];
  }
  if (code < 250) return code % 32;
  return code == 250 ? -1 : 1000;
}

// A node array for the evaluation and undo entries: its count (sometimes negative) and a null or
// filled array (entries may be null).
struct NodeArray {
  // The array has six places while the count reaches at most 4, so the entries after the count are
  // present and null.
  int n = 0;
  ZRV2_g_node* nodes[6] = {};
  bool null_array = false;
  // The null case leaves n as it is, so the solver can be given a positive count with no array.
  ZRV2_g_node* const* get() const { return null_array ? nullptr : nodes; }
};
NodeArray read_node_array(ByteStream& in) {
  NodeArray a;
  const int code = in.below(16);
  // A code of 14 gives a count of 14 % 5 = 4 with a null array, 15 gives a count of -1 with a
  // valid array, and the other codes give 0 to 4 entries.
  a.n = code == 15 ? -1 : code % 5;
  a.null_array = code == 14;
  // The maximum turns a count of -1 into no entries. The picks are also made when the array will
  // be passed as null, so the bytes are used up either way.
  for (int k = 0; k < std::max(a.n, 0); ++k) a.nodes[k] = pick<ZRV2_g_node>(in, g_state->g);
  return a;
}

// Nine doubles of a plane map: a rotation and translation, or anything.
void read_matrix(ByteStream& in, double* m) {
  // Shape 0 reads an angle, shape 1 keeps the angle at 0 and so gives a pure translation, and
  // shape 2 starts as shape 1 and then overwrites one entry, which may be in the last row.
  const int shape = in.below(3);
  const double angle = shape == 0 ? in.number() : 0.0;
  const double base[9] = {
      std::cos(angle), -std::sin(angle), in.number(), std::sin(angle), std::cos(angle), in.number(), 0, 0, 1};
  std::copy(base, base + 9, m);
  if (shape == 2) m[in.below(9)] = in.number();
}

// Enquiry sizes: a few odd counts, never more than the arrays hold.
constexpr int kEnquiryRoom = 16;
int read_size(ByteStream& in) {
  // The largest size, 16, equals kEnquiryRoom. A larger one must not be added without growing that
  // constant, or the solver would be told of more room than the arrays have.
  static const int sizes[] = {-1, 0, 1, 2, 3, 16, 0, 1};
  return sizes[in.below(8)];
}

// The type read here is 0 to 31 and has nothing to do with the kind of node the object ends up on.
// A null can also come from new_object() when its limit is reached.
void* app_pointer(ByteStream& in) {
  // Mostly a fresh application object, sometimes null.
  return in.below(8) == 0 ? nullptr : new_object(in, in.below(32));
}

template <typename T>
void keep(std::vector<Node>& list, T* node, int system) {
  ZRV_FUZZ_TRACE("  -> %p", static_cast<void*>(node));
  // A null node, from an add that gave nothing, leaves no entry in the list. Callers test room()
  // before making the node, so that a node which exists is also held.
  if (node && static_cast<int>(list.size()) < kMaxNodes * 2) list.push_back({node, system});
}

bool room(const std::vector<Node>& list) { return static_cast<int>(list.size()) < kMaxNodes; }

// A spline record with its arrays, filled from the input within the counts it states.
struct SplineRecord {
  // Owns the storage that the record points into. After attach() the pointers refer to this very
  // object, so it must not be copied or moved: a copy would still point at the arrays of the
  // first.
  ZRV_spline_data data{};
  double knots[64] = {};
  ZRV2_g_node* cp_nodes[32] = {};
  double cp_vectors[64] = {};
  double cp_weights[32] = {};
  int cp_freedoms[32] = {};
  ZRV2_g_node* interp_g[32] = {};
  ZRV2_g_node* interp_v[64] = {};
  double interp_vectors[64] = {};
  double interp_parameters[33] = {};
  int interp_types[32] = {};
  double interp_weights[32] = {};
  int interp_durations[32] = {};
  int interp_statuses[32] = {};
  int interp_d_statuses[32] = {};
  double scale_direction[2] = {1, 0};

  // Sets the array pointers regardless of the mask, so a mask bit in the input cannot select an
  // array that has no storage behind it.
  void attach() {
    data.knots = knots;
    data.cp_g_nodes = cp_nodes;
    data.cp_vectors = cp_vectors;
    data.cp_weights = cp_weights;
    data.cp_freedoms = cp_freedoms;
    data.interp_g_nodes = interp_g;
    data.interp_v_nodes = interp_v;
    data.interp_vectors = interp_vectors;
    data.interp_parameters = interp_parameters;
    data.interp_types = interp_types;
    data.interp_weights = interp_weights;
    data.interp_durations = interp_durations;
    data.interp_statuses = interp_statuses;
    data.interp_d_statuses = interp_d_statuses;
    data.scale_direction = scale_direction;
  }

  void read(ByteStream& in) {
    attach();
    // Puts together 25 bits from three full bytes and one value of 0 or 1, so nearly arbitrary
    // combinations of fields are declared present.
    data.mask = in.byte() | (in.byte() << 8) | (static_cast<unsigned>(in.byte()) << 16) |
                (static_cast<unsigned>(in.below(2)) << 24);
    // Random bits alone would seldom declare a usable spline. For half the flag values the degree,
    // knots, control point count and vectors are declared together, so the decoder gets past the
    // first checks more often.
    if (in.flag()) data.mask |= ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS;
    data.rigidity = in.below(5);
    data.periodicity = in.below(3);
    data.rationality = in.below(3);
    data.dependence = in.below(3);
    data.solving_mode = in.below(3);
    data.parameterisation = in.below(4);
    // The counts stay far below the array sizes: a degree up to 5 and up to 8 control points need
    // at most 5 + 8 + 1 = 14 knots of the 64, and there are at most 5 interpolation points.
    data.degree = in.below(6);
    data.cp_n = in.below(9);
    data.interp_n = in.below(6);
    // Uniform clamped knots unless the input says otherwise.
    const int knot_count = data.degree + data.cp_n + 1;
    // With degree 3 and 4 control points there are 8 knots, and k - 3 limited to 0 to 1 gives 0,
    // 0, 0, 0, 1, 1, 1, 1. With fewer control points than the degree the inner maximum makes the
    // upper limit 0, so the bounds of the clamp stay in order and the knots are all 0.
    for (int k = 0; k < knot_count; ++k)
      knots[k] = std::clamp(k - data.degree, 0, std::max(data.cp_n - data.degree, 0));
    // Overwrites one knot, which can make the sequence decrease or hold NaN. The count is at least
    // 1 even with degree and control points at 0, as below() needs.
    if (in.flag()) knots[in.below(knot_count)] = in.number();
    for (int k = 0; k < data.cp_n; ++k) {
      cp_vectors[2 * k] = in.number();
      cp_vectors[2 * k + 1] = in.number();
      cp_weights[k] = in.flag() ? 1.0 : in.number();
      cp_freedoms[k] = in.below(3);
      cp_nodes[k] = pick<ZRV2_g_node>(in, g_state->g);
    }
    // Variables and vectors are stored in pairs, x at 2k and y at 2k + 1, so these arrays are
    // twice as long as the ones with a single entry per point.
    for (int k = 0; k < data.interp_n; ++k) {
      interp_g[k] = pick<ZRV2_g_node>(in, g_state->g);
      interp_v[2 * k] = pick<ZRV2_g_node>(in, g_state->v);
      interp_v[2 * k + 1] = pick<ZRV2_g_node>(in, g_state->v);
      interp_vectors[2 * k] = in.number();
      interp_vectors[2 * k + 1] = in.number();
      interp_parameters[k] = k;
      interp_types[k] = in.below(8);
      interp_weights[k] = 1.0;
      interp_durations[k] = in.below(4);
      interp_statuses[k] = in.below(4);
    }
    // One parameter more than there are points: with 3 points they are 0, 1, 2, 3. This is why the
    // array has 33 places and not 32, and why the index below may equal the count.
    interp_parameters[data.interp_n] = data.interp_n;
    if (in.flag()) interp_parameters[in.below(data.interp_n + 1)] = in.number();
  }
};

struct ConicRecord {
  ZRV_conic_data data{};
  ZRV2_g_node* cp_nodes[8] = {};
  double cp_vectors[16] = {};
  void read(ByteStream& in) {
    data.mask = in.byte() | (in.below(8) << 8);
    data.type = in.below(4);
    data.shape = in.below(4);
    data.rigidity = in.below(4);
    data.rho = in.number();
    data.cp_n = in.below(5);
    // As in the spline record, these pointers refer to the object itself, so the record has to
    // stay where it is once read() has run.
    data.cp_g_nodes = cp_nodes;
    data.cp_vectors = cp_vectors;
    // All eight nodes and vectors are filled although the stated count is at most 4, so the bytes
    // used do not depend on the count and a changed count keeps the rest of the input in place.
    for (int k = 0; k < 8; ++k) cp_nodes[k] = pick<ZRV2_g_node>(in, g_state->g);
    for (double& value : cp_vectors) value = in.number();
    data.axis_direction[0] = in.number();
    data.axis_direction[1] = in.number();
    data.eccentricity = in.number();
    data.near_vertex[0] = in.number();
    data.near_focus[1] = in.number();
  }
};

// A journal stream that keeps nothing.
std::size_t sink_write(const void*, std::size_t size, std::size_t count, void* bytes) {
  *static_cast<std::size_t*>(bytes) += size * count;
  // Reports the full count as written, as fwrite does on success, so the journal sees no error
  // from this stream.
  return count;
}
int sink_flush(void*) { return 0; }

void run(ByteStream& in) {
  State& s = *g_state;
  int solves = 0;
  // The byte counter is the stream's context, which sink_write() gets back as its last argument.
  // Both live in the state and not in this function.
  s.sink = {&s.journal_bytes, sink_write, sink_flush};
  const ZRV_journal_stream& sink = s.sink;

  for (int step = 0; step < kMaxOperations && !in.empty(); ++step) {
    // The low bit selects the system and the remaining bits the operation. A code of 47 means
    // operation 23, an evaluation, on system 1.
    const int code = in.byte();
    const int which = code & 1;
    ZRV_dimension_system* const h = s.systems[which];
    // The shift leaves 0 to 127 and the remainder folds that in half, so codes 128 apart mean the
    // same: 175 >> 1 is 87, and 87 % 64 is again 23.
    const int op = (code >> 1) % 64;
    ZRV_FUZZ_TRACE("op %d on system %d", op, which);
    switch (op) {
      // ---- Adding nodes ----
      case 0:
      case 1:
      case 2: {  // geometry, most often
        // Leaving here reads no operands, so when the list is full the bytes meant for this
        // operation are decoded as the next ones. The other adding operations start with the same
        // test on their own lists.
        if (!room(s.g)) break;
        const int type = read_geometry_type(in);
        ZRV_FUZZ_TRACE("  geometry type %d", type);
        keep(s.g, ZRV_add_g(h, new_object(in, type)), which);
        break;
      }
      case 3: {
        if (!room(s.g)) break;
        void* p = app_pointer(in);
        ZRV2_g_node* source = pick<ZRV2_g_node>(in, s.g);
        const bool copy = in.flag();
        // Tested after the operands have been read, so an input decodes to the same later
        // operations with the setting on or off.
        if (avoid_known() && p == nullptr) break;
        ZRV_FUZZ_TRACE("  %s (pointer type %d)", copy ? "ZRV_add_copy_g" : "ZRV_add_offset_g",
                       p != nullptr ? static_cast<AppObject*>(p)->type : -1);
        keep(s.g, copy ? ZRV_add_copy_g(h, p, source) : ZRV_add_offset_g(h, p, source), which);
        break;
      }
      case 4: {
        if (!room(s.g)) break;
        void* p = app_pointer(in);
        const int kind = in.below(3);
        ZRV2_g_node* a = pick<ZRV2_g_node>(in, s.g);
        ZRV2_g_node* b = pick<ZRV2_g_node>(in, s.g);
        // The nodes must be picked first, both because is_set() needs them and so that skipping
        // leaves the stream where it would be otherwise. A relative transform (kind 0) takes
        // neither node and is not held back.
        if (avoid_known() && kind != 0 && (is_set(h, a) || is_set(h, b))) break;
        ZRV2_g_node* node = kind == 0   ? ZRV_add_relative_transform(h, p)
                            : kind == 1 ? ZRV_add_pattern(h, p, a)
                                        : ZRV_add_pattern_2d(h, p, a, b);
        keep(s.g, node, which);
        break;
      }
      case 5:
      case 6:
      case 7: {  // dimensions between geometries, most often
        if (!room(s.d)) break;
        AppObject* dim = new_object(in, read_dimension_type(in));
        // Five of the eight values give the plain form with two geometries; one each gives three
        // and four geometries, and the last uses a flag to choose a variable or a parameter node
        // as the second operand.
        const int arity = in.below(8);
        ZRV2_g_node* a = pick<ZRV2_g_node>(in, s.g);
        ZRV2_g_node* b = pick<ZRV2_g_node>(in, s.g);
        ZRV2_d_node* node = nullptr;
        if (arity < 5) {
          node = ZRV_add_d(h, dim, a, b);
        } else if (arity == 5) {
          node = ZRV_add_d3(h, dim, a, b, pick<ZRV2_g_node>(in, s.g));
        } else if (arity == 6) {
          // The third node is picked in a statement of its own. Two picks inside one argument list
          // could be evaluated in either order, and the same input would then mean different
          // things under different compilers.
          ZRV2_g_node* c = pick<ZRV2_g_node>(in, s.g);
          node = ZRV_add_d4(h, dim, a, b, c, pick<ZRV2_g_node>(in, s.g));
        } else if (in.flag()) {
          node = ZRV_add_dv(h, dim, a, pick<ZRV2_g_node>(in, s.v));
        } else {
          node = ZRV_add_dp(h, dim, a, pick<ZRV2_p_node>(in, s.p));
        }
        keep(s.d, node, which);
        break;
      }
      case 8: {
        if (!room(s.r)) break;
        // Half the flag values give a radius type directly; the others go through the general
        // decoder and so may give a type that does not fit a single geometry.
        AppObject* dim = new_object(in, in.flag() ? ZRV_RADIUS : read_dimension_type(in));
        keep(s.r, ZRV_add_r(h, dim, pick<ZRV2_g_node>(in, s.g)), which);
        break;
      }
      case 9: {
        if (!room(s.e)) break;
        const int kind = in.below(3);
        void* p = app_pointer(in);
        const double value = in.number();
        keep(s.e,
             kind == 0   ? ZRV_add_e(h, p)
             : kind == 1 ? ZRV_add_e_value(h, value)
                         : ZRV_add_e_pointer_value(h, p, value),
             which);
        break;
      }
      case 10: {
        if (!room(s.v)) break;
        const int kind = in.below(3);
        // Read for kind 1 of the equations and for each kind here alike, ahead of the choice of
        // call, so the kind does not alter where the next operand starts.
        void* p = app_pointer(in);
        ZRV2_g_node* node = kind == 0   ? ZRV_add_v(h, p)
                            : kind == 1 ? ZRV_add_vd(h, p, pick<ZRV2_d_node>(in, s.d))
                                        : ZRV_add_vr(h, p, pick<ZRV2_r_node>(in, s.r));
        keep(s.v, node, which);
        break;
      }
      case 11: {
        const int kind = in.below(4);
        void* term = app_pointer(in);
        // The term and the equation are read before the kind is acted on. The equation may be
        // null, and it may come from the other system.
        ZRV2_e_node* eq = pick<ZRV2_e_node>(in, s.e);
        int r = 0;
        if (kind == 0) r = ZRV_add_g_to_e(h, term, eq, pick<ZRV2_g_node>(in, s.g));
        if (kind == 1) r = ZRV_add_v_to_e(h, term, eq, pick<ZRV2_g_node>(in, s.v));
        if (kind == 2) r = ZRV_add_v_to_e_value(h, in.number(), eq, pick<ZRV2_g_node>(in, s.v));
        if (kind == 3) r = ZRV_add_p_to_e(h, term, eq, pick<ZRV2_p_node>(in, s.p));
        ZRV_FUZZ_TRACE("  term %d = %d", kind, r);
        break;
      }
      case 12: {
        if (!room(s.p)) break;
        void* p = app_pointer(in);
        ZRV2_d_node* dim = pick<ZRV2_d_node>(in, s.d);
        // A true flag ties the parameter node to a geometry and the dimension; otherwise it sits
        // at an end, given by a number from -1 to 2.
        ZRV2_p_node* node = in.flag() ? ZRV_parameter_node(h, p, pick<ZRV2_g_node>(in, s.g), dim)
                                      : ZRV_parameter_node_at_end(h, p, dim, in.below(4) - 1);
        keep(s.p, node, which);
        break;
      }
      case 13: {
        if (!room(s.g)) break;
        // The record and its arrays last for this one operation. The node lists inside it come
        // from the handles held now, null entries included.
        SplineRecord record;
        record.read(in);
        int status = -1;
        keep(s.g, ZRV_add_spline_g(h, new_object(in, ZRV_SPLINE), &record.data, in.flag() ? &status : nullptr), which);
        break;
      }
      case 14: {
        if (!room(s.g)) break;
        ConicRecord record;
        record.read(in);
        int status = -1;
        keep(s.g, ZRV_add_conic_g(h, new_object(in, ZRV_PARAMETRIC), &record.data, in.flag() ? &status : nullptr),
             which);
        break;
      }

      // ---- Erasing ----
      case 15: {
        // The handle is not removed from the list here: cb_erased_node() does that when the solver
        // reports the deletion. A null pick goes to the erase call as it is.
        const int kind = in.below(6);
        if (kind == 0) ZRV_erase_g(h, pick<ZRV2_g_node>(in, s.g));
        if (kind == 1) ZRV_erase_d(h, pick<ZRV2_d_node>(in, s.d));
        if (kind == 2) ZRV_erase_r(h, pick<ZRV2_r_node>(in, s.r));
        if (kind == 3) ZRV_erase_e(h, pick<ZRV2_e_node>(in, s.e));
        if (kind == 4) ZRV_erase_p(h, pick<ZRV2_p_node>(in, s.p));
        if (kind == 5) ZRV_erase_v(h, pick<ZRV2_g_node>(in, s.v));
        break;
      }

      // ---- Pointers, notices, settings ----
      case 16: {
        const int kind = in.below(6);
        // The node gets a different object while the earlier one stays in the state's deque, so
        // other nodes or saved pointers that still refer to it remain valid.
        void* p = app_pointer(in);
        if (kind == 0) ZRV_change_g_pointer(h, pick<ZRV2_g_node>(in, s.g), p);
        if (kind == 1) ZRV_change_d_pointer(h, pick<ZRV2_d_node>(in, s.d), p);
        if (kind == 2) ZRV_change_r_pointer(h, pick<ZRV2_r_node>(in, s.r), p);
        if (kind == 3) ZRV_change_e_pointer(h, pick<ZRV2_e_node>(in, s.e), p);
        if (kind == 4) ZRV_change_p_pointer(h, pick<ZRV2_p_node>(in, s.p), p);
        if (kind == 5) ZRV_change_v_pointer(h, pick<ZRV2_g_node>(in, s.v), p);
        break;
      }
      case 17:
      case 18: {  // the application changes an object and says so
        const int kind = in.below(4);
        const int persistence = in.below(3);
        if (kind == 0) {
          ZRV2_g_node* node = pick<ZRV2_g_node>(in, s.g);
          // The object is looked up through the solver, so it is the one the node has now, even
          // after a pointer change. A null node is not looked up, but is still passed to the
          // notice below.
          void* p = node ? ZRV_application_pointer_g(h, node) : nullptr;
          if (p) obj(p)->v[in.below(6)] = in.number();
          ZRV_changed_g(h, node, persistence);
        }
        if (kind == 1) {
          ZRV2_d_node* node = pick<ZRV2_d_node>(in, s.d);
          void* p = node ? ZRV_application_pointer_d(h, node) : nullptr;
          if (p) obj(p)->v[0] = in.number();
          ZRV_changed_d(h, node, persistence);
        }
        // For these two kinds the notice is sent although nothing was altered, so the solver also
        // handles a change report without a change.
        if (kind == 2) ZRV_changed_r(h, pick<ZRV2_r_node>(in, s.r), persistence);
        if (kind == 3) ZRV_changed_e(h, pick<ZRV2_e_node>(in, s.e), persistence);
        break;
      }
      case 19: {
        const int kind = in.below(5);
        if (kind == 0 || kind == 1) ZRV_fix(h, pick<ZRV2_g_node>(in, s.g));
        if (kind == 2) ZRV_freeze(h, pick<ZRV2_g_node>(in, s.g));
        if (kind == 3) ZRV_fix_p(h, pick<ZRV2_p_node>(in, s.p));
        if (kind == 4) ZRV_set_non_algebraic(h, in.below(3));
        break;
      }
      case 20: {
        // The labels are static, so the strings stay valid for as long as the process runs,
        // whatever is done with the pointer. Empty, null and long ones are among the choices.
        static const char* const labels[] = {"a", "", nullptr, "a label that is rather longer than most"};
        const char* label = labels[in.below(4)];
        const int kind = in.below(6);
        if (kind == 0) ZRV_set_g_label(h, pick<ZRV2_g_node>(in, s.g), label);
        if (kind == 1) ZRV_set_d_label(h, pick<ZRV2_d_node>(in, s.d), label);
        if (kind == 2) ZRV_set_r_label(h, pick<ZRV2_r_node>(in, s.r), label);
        if (kind == 3) ZRV_set_e_label(h, pick<ZRV2_e_node>(in, s.e), label);
        if (kind == 4) ZRV_set_p_label(h, pick<ZRV2_p_node>(in, s.p), label);
        if (kind == 5) ZRV_set_v_label(h, pick<ZRV2_g_node>(in, s.v), label);
        break;
      }
      case 21: {
        ZRV2_g_node* node = pick<ZRV2_g_node>(in, s.g);
        ZRV_FUZZ_TRACE("  move_to_set = %d", ZRV_move_to_set(h, node, pick<ZRV2_g_node>(in, s.g)));
        break;
      }
      case 22:
        // A set flag gives an option from 0 to 61; a clear one gives -64 to 191, so numbers below
        // and above that range are tried as well.
        ZRV_set_option(h, in.flag() ? in.below(62) : in.byte() - 64);
        break;

      // ---- Evaluation ----
      case 23:
      case 24:
      case 25:
      case 26: {
        // The budget is tested before the operands are read. Once it is spent, the bytes that
        // follow are decoded as operations, so the rest of an input can still add, erase and
        // enquire.
        if (solves++ >= kMaxSolves) break;
        const int entry = in.below(5);
        const NodeArray a = read_node_array(in);
        const int mode = in.below(5);
        int r = 0;
        if (entry == 0) r = ZRV_evaluate(h, a.n, a.get(), mode);
        if (entry == 1) r = ZRV_re_evaluate(h, a.n, a.get(), in.below(3), mode);
        // The partition entries take two arrays. The one read first is passed second: it holds the
        // nodes to evaluate, while the one read here names the partitions.
        if (entry == 2 || entry == 3) {
          const NodeArray parts = read_node_array(in);
          r = entry == 2 ? ZRV_evaluate_partitions(h, parts.n, parts.get(), a.n, a.get(), mode)
                         : ZRV_re_evaluate_partitions(h, parts.n, parts.get(), a.n, a.get(), in.below(3), mode);
        }
        if (entry == 4) r = ZRV_old_re_evaluate(h, a.n, a.get(), in.below(3), mode);
        ZRV_FUZZ_TRACE("  evaluate entry %d, %d nodes: %d", entry, a.n, r);
        break;
      }
      case 27:
      case 28:
      case 29: {  // move and evaluate, drag
        if (solves++ >= kMaxSolves) break;
        const int entry = in.below(6);
        const NodeArray a = read_node_array(in);
        // There are six of everything while a node array states at most 4 nodes, so the arrays are
        // longer than the count the solver is given.
        double matrices[6][9];
        const double* transforms[6] = {};
        double values[6], values2[6];
        int kinds[6];
        // Fills the six places whatever the count or entry, so changing either leaves the later
        // operands at the same bytes and no uninitialised value can be passed.
        for (int k = 0; k < 6; ++k) {
          read_matrix(in, matrices[k]);
          transforms[k] = in.below(6) == 0 ? nullptr : matrices[k];
          values[k] = in.number();
          values2[k] = in.number();
          kinds[k] = in.below(8);
        }
        // Separate from the null entries inside the transform array: here a whole array is
        // withheld. values2 follows null_values, so the two value arrays are present or absent
        // together.
        const bool null_transforms = in.below(6) == 0, null_values = in.below(4) == 0, null_kinds = in.below(8) == 0;
        int outcome = -1;
        // When this is null the trace line below prints the initial -1, as it does when the call
        // leaves the outcome untouched.
        int* drag_outcome = in.flag() ? &outcome : nullptr;
        const double* const* tr = null_transforms ? nullptr : transforms;
        const double* vals = null_values ? nullptr : values;
        const int* kd = null_kinds ? nullptr : kinds;
        const int request = in.below(3), mode = in.below(5);
        int r = 0;
        if (entry == 0) r = ZRV_move_and_evaluate(h, a.n, a.get(), tr, vals, null_values ? nullptr : values2, mode);
        if (entry == 1) r = ZRV_dynamic_evaluateg(h, a.n, a.get(), tr, vals, kd, drag_outcome, request, mode);
        if (entry == 2) {
          const NodeArray parts = read_node_array(in);
          r = ZRV_dynamic_evaluate_partitionsg(h, parts.n, parts.get(), a.n, a.get(), tr, vals, kd, drag_outcome,
                                               request, mode);
        }
        if (entry == 3) r = ZRV_old_transform_and_evaluate3(h, a.n, a.get(), tr, vals, kd, request, drag_outcome, mode);
        if (entry == 4) r = ZRV_old_transform_and_evaluate2(h, a.n, a.get(), tr, vals, request, drag_outcome, mode);
        // This entry takes one matrix for the whole call and not an array of pointers, so the
        // first matrix is passed directly and its own entry in transforms is not consulted.
        if (entry == 5)
          r = ZRV_old_transform_and_evaluate_mode(h, a.n, a.get(), null_transforms ? nullptr : matrices[0], vals,
                                                  request, drag_outcome, mode);
        ZRV_FUZZ_TRACE("  move entry %d, %d nodes: %d (drag %d)", entry, a.n, r, outcome);
        break;
      }
      case 30: {
        const NodeArray a = read_node_array(in);
        ZRV_FUZZ_TRACE("  next type %d", ZRV_next_re_evaluate_type(h, a.n, a.get(), in.below(5)));
        break;
      }

      // ---- Undo and reset ----
      case 31: {
        const int target = in.below(3);
        if (in.flag()) {
          ZRV_undo_evaluation(h, target);
        } else {
          const NodeArray a = read_node_array(in);
          ZRV_undo_evaluation_partitions(h, a.n, a.get(), target);
        }
        break;
      }
      case 32: {
        const int kind = in.below(7);
        if (kind == 0) ZRV_reset(h, in.below(3));
        if (kind == 1) ZRV_reset_g(h, pick<ZRV2_g_node>(in, s.g));
        if (kind == 2) ZRV_reset_d(h, pick<ZRV2_d_node>(in, s.d));
        if (kind == 3) ZRV_reset_r(h, pick<ZRV2_r_node>(in, s.r));
        if (kind == 4) ZRV_reset_e(h, pick<ZRV2_e_node>(in, s.e));
        if (kind == 5) ZRV_reset_p(h, pick<ZRV2_p_node>(in, s.p));
        if (kind == 6) ZRV_reset_v(h, pick<ZRV2_g_node>(in, s.v));
        break;
      }
      case 33: {
        volatile int sum = ZRV_is_evaluated(h) + ZRV_last_evaluation_type(h) +
                           ZRV_last_evaluation_type_g(h, pick<ZRV2_g_node>(in, s.g)) +
                           ZRV_last_evaluation_type_d(h, pick<ZRV2_d_node>(in, s.d)) +
                           ZRV_last_evaluation_type_r(h, pick<ZRV2_r_node>(in, s.r)) +
                           ZRV_last_evaluation_type_e(h, pick<ZRV2_e_node>(in, s.e)) +
                           ZRV_last_evaluation_type_p(h, pick<ZRV2_p_node>(in, s.p)) +
                           ZRV_last_evaluation_type_v(h, pick<ZRV2_g_node>(in, s.v));
        (void)sum;
        break;
      }

      // ---- Enquiries ----
      case 34:
      case 35: {
        // The size is read apart from the null flags, so a size of 16 can go with null arrays and
        // a size of 0 or -1 with valid ones.
        const int size = read_size(in);
        const bool nodes_null = in.below(4) == 0, pointers_null = in.below(4) == 0;
        // Left uninitialised, as the contents are written by the enquiry and not read here.
        // Untyped arrays let one pair serve the five node types that the kinds ask for.
        void* nodes[kEnquiryRoom];
        void* pointers[kEnquiryRoom];
        void** no = nodes_null ? nullptr : nodes;
        void** po = pointers_null ? nullptr : pointers;
        const int kind = in.below(14);
        // One node of each type is picked whichever kind is chosen, so changing the kind byte
        // alone keeps the remaining operands in place.
        ZRV2_g_node* g = pick<ZRV2_g_node>(in, s.g);
        ZRV2_g_node* v = pick<ZRV2_g_node>(in, s.v);
        ZRV2_d_node* d = pick<ZRV2_d_node>(in, s.d);
        ZRV2_e_node* e = pick<ZRV2_e_node>(in, s.e);
        ZRV2_p_node* p = pick<ZRV2_p_node>(in, s.p);
        int count = 0;
        switch (kind) {
          case 0:
            count = ZRV_get_d_of_g(h, g, size, reinterpret_cast<ZRV2_d_node**>(no), po);
            break;
          case 1:
            count = ZRV_get_d_of_p(h, p, size, reinterpret_cast<ZRV2_d_node**>(no), po);
            break;
          case 2:
            count = ZRV_get_d_of_v(h, v, size, reinterpret_cast<ZRV2_d_node**>(no), po);
            break;
          case 3:
            count = ZRV_get_e_of_g(h, g, size, reinterpret_cast<ZRV2_e_node**>(no), po);
            break;
          case 4:
            count = ZRV_get_e_of_p(h, p, size, reinterpret_cast<ZRV2_e_node**>(no), po);
            break;
          case 5:
            count = ZRV_get_e_of_v(h, v, size, reinterpret_cast<ZRV2_e_node**>(no), po);
            break;
          case 6:
            count = ZRV_get_g_of_d(h, d, size, reinterpret_cast<ZRV2_g_node**>(no), po);
            break;
          case 7:
            count = ZRV_get_g_of_e(h, e, size, reinterpret_cast<ZRV2_g_node**>(no), po);
            break;
          case 8:
            count = ZRV_get_g_of_g(h, g, size, reinterpret_cast<ZRV2_g_node**>(no), po);
            break;
          case 9:
            count = ZRV_get_p_of_d(h, d, size, reinterpret_cast<ZRV2_p_node**>(no), po);
            break;
          case 10:
            count = ZRV_get_p_of_e(h, e, size, reinterpret_cast<ZRV2_p_node**>(no), po);
            break;
          case 11:
            count = ZRV_get_p_of_g(h, g, size, reinterpret_cast<ZRV2_p_node**>(no), po);
            break;
          case 12:
            count = ZRV_get_r_of_g(h, g, size, reinterpret_cast<ZRV2_r_node**>(no), po);
            break;
          default:
            count = ZRV_get_v_of_e(h, e, size, reinterpret_cast<ZRV2_g_node**>(no), po);
            break;
        }
        ZRV_FUZZ_TRACE("  related kind %d size %d: %d", kind, size, count);
        break;
      }
      case 36: {
        ZRV2_g_node* node_out = nullptr;
        void* pointer_out = nullptr;
        ZRV2_g_node** no = in.flag() ? &node_out : nullptr;
        void** po = in.flag() ? &pointer_out : nullptr;
        ZRV2_r_node* r_out = nullptr;
        const int kind = in.below(6);
        if (kind == 0) ZRV_get_g_of_p(h, pick<ZRV2_p_node>(in, s.p), no, po);
        if (kind == 1) ZRV_get_g_of_r(h, pick<ZRV2_r_node>(in, s.r), no, po);
        // This call delivers a radius node and not a geometry, so it needs its own output
        // variable; the flag read for the geometry output decides here too whether it is null.
        if (kind == 2) ZRV_get_r_of_v(h, pick<ZRV2_g_node>(in, s.v), no ? &r_out : nullptr, po);
        if (kind == 3) ZRV_get_s_of_g(h, pick<ZRV2_g_node>(in, s.g), no, po);
        if (kind == 4) ZRV_get_v_of_d(h, pick<ZRV2_d_node>(in, s.d), no, po);
        if (kind == 5) ZRV_get_v_of_r(h, pick<ZRV2_r_node>(in, s.r), no, po);
        break;
      }
      case 37: {
        const int size = read_size(in);
        void* a[kEnquiryRoom];
        void* b[kEnquiryRoom];
        void* c[kEnquiryRoom];
        // An array is null for one value in four of its byte. Each is decided on its own, so
        // mixtures of null and valid arrays occur.
        void** first = in.below(4) ? a : nullptr;
        void** second = in.below(4) ? b : nullptr;
        void** third = in.below(4) ? c : nullptr;
        const int kind = in.below(6);
        int count = 0;
        if (kind == 0)
          count = ZRV_list_d_nodes(h, size, reinterpret_cast<ZRV2_d_node**>(first),
                                   reinterpret_cast<ZRV2_g_node**>(second), third);
        if (kind == 1) count = ZRV_list_e_nodes(h, size, reinterpret_cast<ZRV2_e_node**>(first), third);
        if (kind == 2) count = ZRV_list_g_nodes(h, size, reinterpret_cast<ZRV2_g_node**>(first), third);
        if (kind == 3) count = ZRV_list_p_nodes(h, size, reinterpret_cast<ZRV2_p_node**>(first), third);
        if (kind == 4)
          count = ZRV_list_r_nodes(h, size, reinterpret_cast<ZRV2_r_node**>(first),
                                   reinterpret_cast<ZRV2_g_node**>(second), third);
        if (kind == 5) count = ZRV_list_v_nodes(h, size, reinterpret_cast<ZRV2_g_node**>(first), third);
        ZRV_FUZZ_TRACE("  list kind %d size %d: %d", kind, size, count);
        break;
      }
      case 38: {
        volatile int sum = ZRV_status_g(h, pick<ZRV2_g_node>(in, s.g)) + ZRV_status_d(h, pick<ZRV2_d_node>(in, s.d)) +
                           ZRV_status_r(h, pick<ZRV2_r_node>(in, s.r)) + ZRV_status_e(h, pick<ZRV2_e_node>(in, s.e)) +
                           ZRV_status_p(h, pick<ZRV2_p_node>(in, s.p)) + ZRV_status_v(h, pick<ZRV2_g_node>(in, s.v)) +
                           ZRV_underdefined_status(h, pick<ZRV2_g_node>(in, s.g));
        (void)sum;
        volatile void* pointers[] = {ZRV_application_pointer_g(h, pick<ZRV2_g_node>(in, s.g)),
                                     ZRV_application_pointer_d(h, pick<ZRV2_d_node>(in, s.d)),
                                     ZRV_application_pointer_r(h, pick<ZRV2_r_node>(in, s.r)),
                                     ZRV_application_pointer_e(h, pick<ZRV2_e_node>(in, s.e)),
                                     ZRV_application_pointer_p(h, pick<ZRV2_p_node>(in, s.p)),
                                     ZRV_application_pointer_v(h, pick<ZRV2_g_node>(in, s.v))};
        (void)pointers;
        break;
      }
      case 39: {
        // The outputs start at zero because the sum at the end reads several of them whichever
        // call was made, including calls that may leave them unwritten.
        double value = 0.0, params[2] = {0, 0}, point[2] = {0, 0}, matrix[3][3] = {};
        double c1 = 0, c2 = 0, c3 = 0;
        int side = 0;
        const int kind = in.below(12);
        ZRV2_g_node* g = pick<ZRV2_g_node>(in, s.g);
        ZRV2_d_node* d = pick<ZRV2_d_node>(in, s.d);
        // One flag withholds the optional outputs of the call together. Outputs such as point and
        // matrix are passed as valid arrays regardless.
        const bool nulls = in.below(4) == 0;
        switch (kind) {
          case 0:
            value = ZRV_value(h, pick<ZRV2_g_node>(in, s.v));
            break;
          case 1:
            ZRV_measured_value(h, d, nulls ? nullptr : &value);
            break;
          case 2:
            value = ZRV_help_parameter(h, g, d);
            break;
          case 3:
            ZRV_help_parameters(h, d, nulls ? nullptr : params);
            break;
          case 4:
            ZRV_help_point(h, g, d, point);
            break;
          case 5:
            value = ZRV_pattern_value(h, g);
            break;
          case 6:
            ZRV_pattern_2d_value(h, g, nulls ? nullptr : &c1, nulls ? nullptr : &c2);
            break;
          case 7:
            ZRV_query_copy_transform(h, g, matrix);
            break;
          case 8:
            value = ZRV_query_offset_distance(h, g, nulls ? nullptr : &side);
            break;
          case 9:
            ZRV_enquire_transform(h, g, matrix, nulls ? nullptr : &c1, nulls ? nullptr : &c2, nulls ? nullptr : &c3);
            break;
          case 10:
            ZRV_enquire_transform_from_initial(h, g, matrix, nulls ? nullptr : &c1, nulls ? nullptr : &c2,
                                               nulls ? nullptr : &c3);
            break;
          default: {
            int rot = 0, tr = 0, sizes = 0, second = 0, kind1 = 0, kind2 = 0;
            double direction[2] = {0, 0};
            ZRV_underdefined_dof(h, g, &rot, &tr, &sizes, &second, &kind1, point, nulls ? nullptr : &kind2,
                                 nulls ? nullptr : direction);
            break;
          }
        }
        // The volatile read makes sure the returned numbers are used, so a checker for
        // uninitialised memory can report one that was written from undefined data.
        volatile double read = value + params[0] + point[0] + matrix[0][0] + c1 + c2 + c3;
        (void)read;
        ZRV_kit_version version{};
        ZRV_get_version(h, in.flag() ? &version : nullptr);
        break;
      }

      // ---- Journal ----
      case 40: {
        const int kind = in.below(4);
        const int options = in.below(8), level = in.below(12);
        int r = 0;
        if (kind == 0) r = ZRV_journal(h, "");
        // The stream object lives in the state, since its address may be kept beyond this
        // operation. Options run from 0 to 7 and the level from 0 to 11.
        if (kind == 1) r = ZRV_journal_by_ptr(h, in.flag() ? &sink : nullptr, options, level);
        if (kind == 2) r = ZRV_journal_by_name(h, in.flag() ? "/dev/null" : "/nonexistent-dir/journal", options, level);
        if (kind == 3) r = ZRV_journal(h, nullptr);
        ZRV_FUZZ_TRACE("  journal %d = %d", kind, r);
        break;
      }

      // ---- Checks, analysis, dump ----
      case 41: {
        const double resolution = in.number(), size = in.number();
        const int kind = in.below(4);
        int r = 0;
        if (kind == 0) r = ZRV_model_satisfied(h, in.below(2), resolution, size);
        if (kind == 1) r = ZRV_satisfied_d(h, pick<ZRV2_d_node>(in, s.d), resolution, size);
        if (kind == 2) r = ZRV_satisfied_r(h, pick<ZRV2_r_node>(in, s.r), resolution, size);
        if (kind == 3) r = ZRV_satisfied_e(h, pick<ZRV2_e_node>(in, s.e), resolution, size);
        ZRV_FUZZ_TRACE("  satisfied %d = %d", kind, r);
        break;
      }
      case 42: {
        // Shares the budget with the evaluations, and the attempt is counted even if the analysis
        // turns out to be refused.
        if (solves++ >= kMaxSolves) break;
        const int kind = in.below(4);
        ZRV2_g_node* arrays[6][4];
        int counts[6];
        for (int k = 0; k < 6; ++k) {
          // Counts run from -1 to 4 and each row holds 4 nodes, so a positive count does not
          // exceed its row. Widening the range of the counts would need longer rows; the minimum
          // with 4 in the calls keeps the same limit.
          counts[k] = in.below(6) - 1;
          for (int j = 0; j < 4; ++j) arrays[k][j] = pick<ZRV2_g_node>(in, s.g);
        }
        const double lt = in.number(), at = in.number();
        const int mask = in.byte() | (in.below(4) << 8);
        int r = 0;
        if (kind == 0) {
          r = ZRV_autoconstrain(h, lt, at, mask, arrays[0], std::min(counts[0], 4), arrays[1], std::min(counts[1], 4),
                                arrays[2], std::min(counts[2], 4), arrays[3], std::min(counts[3], 4), arrays[4],
                                std::min(counts[4], 4), in.flag() ? nullptr : arrays[5], std::min(counts[5], 4));
        } else if (kind == 1) {
          // The record starts as zeros, so fields not set below are zero or null. Its node
          // pointers refer to the rows above, which last until the end of this operation.
          ZRV_autocon_data data{};
          data.version = in.below(4);
          data.linear_tolerance = lt;
          data.angular_tolerance = at;
          data.kind_mask = mask;
          data.g_nodes_1 = arrays[0];
          data.n_g_nodes_1 = std::min(counts[0], 4);
          data.g_nodes_2 = arrays[1];
          data.n_g_nodes_2 = std::min(counts[1], 4);
          data.g_nodes_4 = arrays[3];
          data.n_g_nodes_4 = std::min(counts[3], 4);
          data.solving_mode = in.below(5);
          data.check_movement = in.below(3);
          data.movement_limit_1 = in.number();
          data.movement_limit_2 = in.number();
          r = ZRV_autoconstrain2(h, in.below(8) == 0 ? nullptr : &data);
        } else if (kind == 2) {
          ZRV_add_autodimension_mask(h, in.below(8), in.below(8), in.below(8), in.below(4), std::min(counts[0], 4),
                                     arrays[0], in.flag() ? nullptr : arrays[1], nullptr, app_pointer(in));
          r = ZRV_autodimension(h);
        } else {
          const int type = read_dimension_type(in);
          // Tries the forms with no node up to four nodes, taken from the front of the first row.
          // The rows are read in full beforehand, so the form does not change how many bytes are
          // used.
          switch (in.below(5)) {
            case 0:
              r = ZRV_deduce_constraints0(h, lt, at, type);
              break;
            case 1:
              r = ZRV_deduce_constraints1(h, lt, at, type, arrays[0][0]);
              break;
            case 2:
              r = ZRV_deduce_constraints2(h, lt, at, type, arrays[0][0], arrays[0][1]);
              break;
            case 3:
              r = ZRV_deduce_constraints3(h, lt, at, type, arrays[0][0], arrays[0][1], arrays[0][2]);
              break;
            default:
              r = ZRV_deduce_constraints4(h, lt, at, type, arrays[0][0], arrays[0][1], arrays[0][2], arrays[0][3]);
              break;
          }
        }
        ZRV_FUZZ_TRACE("  analysis %d = %d", kind, r);
        break;
      }
      case 43: {
        int freedoms = 0, constraints = 0, total = 0;
        const bool nulls = in.below(4) == 0;
        // The middle output alone may be null; the first and last are always given.
        ZRV_constraint_balance(h, &freedoms, nulls ? nullptr : &constraints, &total);
        break;
      }
      case 44: {
        ZRV2_g_node* g[4];
        for (ZRV2_g_node*& node : g) node = pick<ZRV2_g_node>(in, s.g);
        const double direction[2] = {in.number(), in.number()};
        double out = 0.0, point[2] = {0, 0};
        const int kind = in.below(6);
        ZRV2_d_node* d = pick<ZRV2_d_node>(in, s.d);
        if (kind == 0) ZRV_check_dimension(h, new_object(in, read_dimension_type(in)), g[0], g[1], g[2], g[3]);
        if (kind == 1) ZRV_check_type(h, read_dimension_type(in), g[0], g[1], g[2], g[3]);
        if (kind == 2) ZRV_check_directed(h, g[0], g[1], in.flag() ? direction : nullptr);
        if (kind == 3) ZRV_change_chirality(h, d, g[0], g[1]);
        if (kind == 4) ZRV_enquire_winding_angle(h, d, in.flag() ? &out : nullptr);
        // Both equal distance enquiries are made with the same nodes: the parameter output may be
        // null, while the point output is a valid pair.
        if (kind == 5) {
          ZRV_equal_distance_help_parameter(h, g[0], g[1], d, in.flag() ? &out : nullptr);
          ZRV_equal_distance_help_point(h, g[0], g[1], d, point);
        }
        break;
      }
      case 45: {
        static const char* const names[] = {"/dev/null", "/nonexistent-dir/dump", nullptr};
        const int r = ZRV_debug_xmit(h, names[in.below(3)], in.below(12) - 1, in.below(2));
        ZRV_FUZZ_TRACE("  debug dump = %d", r);
        break;
      }

      // ---- Curves ----
      case 46:
      case 47: {
        ZRV2_g_node* curve = pick<ZRV2_g_node>(in, s.g);
        const int kind = in.below(10);
        double matrix[3][3];
        // read_matrix() writes nine doubles in a row, which fills the 3 by 3 array row by row from
        // its first element.
        read_matrix(in, &matrix[0][0]);
        double points[2 * 6] = {};
        // Runs from -1 to 5. The position and five derivatives make six vectors of two numbers,
        // which is the size of points, so the two have to be changed together.
        const int derivatives = in.below(7) - 1;
        const double parameter = in.number();
        int r = 0;
        if (kind <= 2) {
          SplineRecord record;
          record.read(in);
          if (kind == 0) {
            // The mask is read afresh for the enquiry, so it holds 24 arbitrary bits without the
            // four that read() may have forced on. The counts and array pointers of the record
            // stay as read() left them.
            record.data.mask = in.byte() | (in.byte() << 8) | (static_cast<unsigned>(in.byte()) << 16);
            r = ZRV_enquire_spline(h, curve, &record.data);
          }
          if (kind == 1) r = ZRV_replace_spline(h, curve, &record.data);
          if (kind == 2) r = ZRV_update_spline(h, curve, &record.data);
        }
        if (kind == 3) r = ZRV_transform_spline(h, curve, matrix);
        if (kind == 4)
          r = ZRV_spline_evaluator(h, curve, parameter, derivatives, in.below(3), in.flag() ? points : nullptr);
        if (kind == 5) {
          int count = 0;
          double parameters[64];
          r = ZRV_spline_discontinuities(h, curve, in.below(6) - 1, in.flag() ? &count : nullptr,
                                         in.flag() ? parameters : nullptr);
        }
        if (kind == 6) {
          double lower = 0, upper = 0;
          r = ZRV_spline_parameter_limits(h, curve, in.flag() ? &lower : nullptr, &upper);
        }
        if (kind == 7) {
          ConicRecord record;
          record.read(in);
          r = in.flag() ? ZRV_enquire_conic(h, curve, &record.data) : ZRV_update_conic(h, curve, &record.data);
        }
        if (kind == 8) {
          r = in.flag() ? ZRV_transform_conic(h, curve, matrix)
                        : ZRV_conic_evaluator(h, curve, parameter, derivatives, in.flag() ? points : nullptr);
        }
        if (kind == 9) r = ZRV_update_extensions(h, curve);
        ZRV_FUZZ_TRACE("  curve call %d = %d", kind, r);
        break;
      }
      default:
        break;  // codes 48-63: nothing, so that mutations of the code byte often keep the stream aligned
    }
  }
}

}  // namespace

// One input is one complete life of two systems: decode the streams, build the table, construct
// and register, run the operations, then take the systems down in reverse. Nothing of the model
// carries over to the next input, so a saved input can be replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zrv_fuzz::Input input(data, size);
  State state;
  state.answers = &input.answers;
  g_state = &state;
  const int groups = input.ops.byte();
  const ZRV_frustum_function_table table = make_table(groups);

  // The systems are built in raw storage, so construction and destruction can be placed exactly.
  // The alignment is needed for placement new, and the storage is declared after the state, so it
  // goes away first.
  alignas(ZRV_dimension_system) unsigned char memory[2][sizeof(ZRV_dimension_system)];
  // The flag is read only if the tasks group is on, because the second operand is not evaluated
  // otherwise. Without that group the operations start at the second byte of the stream, with it
  // at the third.
  const bool nested = (groups & kGroupTasks) && input.ops.flag();
  state.systems[0] = new (memory[0]) ZRV_dimension_system(nullptr);
  // A nested system is given the first one as its third argument, so system 0 must be constructed
  // before it and outlive it.
  state.systems[1] = nested ? new (memory[1]) ZRV_dimension_system(1e-6, 100.0, state.systems[0])
                            : new (memory[1]) ZRV_dimension_system(nullptr);
  // Registered before any operation, since adding a node can already call back. Both systems use
  // the same callbacks and the same state, so their answers come from one stream in the order the
  // calls happen.
  ZRV_register_frustum_functions(state.systems[0], &table);
  ZRV_register_frustum_functions(state.systems[1], &table);

  run(input.ops);

  // System 1 goes first because it may be nested in system 0. Each is emptied by the interface
  // call and then destroyed explicitly, as placement new has no matching automatic destruction.
  // Callbacks can still arrive here, so the state and its objects must be intact.
  ZRV_delete_dimension_system(state.systems[1]);
  state.systems[1]->~ZRV_dimension_system();
  ZRV_delete_dimension_system(state.systems[0]);
  state.systems[0]->~ZRV_dimension_system();
  // Cleared last, once no system is left to call back. The state is a local variable, so the
  // pointer would otherwise dangle after the return.
  g_state = nullptr;
  return 0;
}
