/*
 * Carries the kind and value of a constraint or dimension and reports them to the application
 * through the ZRV_ callbacks. Each report method takes its context from the first geometry;
 * without one it skips the callback, and a weight query answers 0.0. The plain holder sends no
 * direction and no help points, the directed one adds a vector or a reference, and the help-point
 * one measures both ends just before the call. The combined holder inherits from both and shares
 * one virtual base for kind and value. Help points are owned by the holder that stores them,
 * geometries and nodes are not.
 */
#include "geometry/dimensions/value_holders.h"

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "zrv/zrv_enums.h"

namespace {

void* handle_of(ZRV2_geometry* geometry) { return geometry != nullptr ? geometry->application_handle() : nullptr; }

ZRV2_manager_globals* context_of(ZRV2_geometry* geometry) { return geometry != nullptr ? geometry->context : nullptr; }

// The help-point measures of both ends: position buffers (or null) and parameters.
struct Measures {
  // The pointers start at the object's own buffers, so a copied Measures would still point into
  // the original. Each report method keeps one as a local until its callback returns.
  double buffer_a[2] = {0.0, 0.0};
  double buffer_b[2] = {0.0, 0.0};
  double* position_a = buffer_a;
  double* position_b = buffer_b;
  double parameter_a = 0.0;
  double parameter_b = 0.0;
};

// Without a second geometry its end has no measure.
void measure_ends(ZRV2_dimension& holder, ZRV2_geometry* first, ZRV2_geometry* second, Measures& m) {
  // The pointers are passed by address so that the measure can null them when an end has no
  // position. It returns early on a null geometry and writes nothing, so the absent end is cleared
  // here.
  holder.measure_help_point_a(first, &m.position_a, &m.parameter_a);
  if (second != nullptr) holder.measure_help_point_b(second, &m.position_b, &m.parameter_b);
  else m.position_b = nullptr;
  // A CHAIN (or unknown kind) end leaves its buffer untouched; it carries no position either.
  if (first == nullptr) m.position_a = nullptr;
}

// The direction vector as the application receives it, or null.
const double* direction_array(const ZRV2_dimension& holder, double* buffer) {
  // The result points into the caller's buffer, which must therefore outlive the callback. Null
  // means the holder has a reference instead of a vector of its own.
  const ZRV2_vector_2d* v = holder.direction_record();
  if (v == nullptr) return nullptr;
  buffer[0] = v->x;
  buffer[1] = v->y;
  return buffer;
}

// The help-point measure rules shared by both ends.
void measure(ZRV2_help_point* help_point, ZRV2_geometry* geometry, double** position, double* parameter) {
  // position works both ways: on entry it points to a two-element buffer, on return it is either
  // that buffer filled in or null for no position. With a null geometry or output nothing is
  // written at all.
  if (geometry == nullptr || position == nullptr || parameter == nullptr) return;
  switch (geometry->kind()) {
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case ELLIPSE:
    case OFFSET_ELLIPSE: {
      *parameter = 0.0;
      if (help_point == nullptr || *position == nullptr) {
        *position = nullptr;
        return;
      }
      ZRV2_vector_2d p;
      help_point->position(p, geometry->solve_state, 1);
      (*position)[0] = p.x;
      (*position)[1] = p.y;
      // The position alone is reported on these kinds, except that a base curve with
      // reference_kind() 3 gets the parameter as well; otherwise the parameter stays 0.0.
      ZRV2_geometry* base = geometry->base_curve();
      if (base != nullptr && base->reference_kind() == 3) *parameter = help_point->parameter(geometry->solve_state, 1);
      return;
    }
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
      *position = nullptr;
      *parameter = help_point != nullptr ? help_point->parameter(geometry->solve_state, 1) : 0.0;
      return;
    // Neither output is written, so both keep what the caller put there.
    case CHAIN:
      return;
    default:
      // A kind outside the known range is treated like CHAIN and writes nothing. A known kind that
      // reaches this point reports no position and parameter 0.0.
      if (geometry->kind() < 0 || geometry->kind() > RELATIVE_TRANSFORM) return;
      *position = nullptr;
      *parameter = 0.0;
      return;
  }
}

}  // namespace

// ---- ZRV2_dimension_base / ZRV2_dimension --------------------------------------------------------

ZRV2_dimension_base* ZRV2_dimension_base::clone_kind() const { return new ZRV2_dimension_base(kind); }

ZRV2_dimension* ZRV2_dimension::construct_with_value(int kind, double value) { return new ZRV2_dimension(kind, value); }

ZRV2_dimension* ZRV2_dimension::clone() const { return new ZRV2_dimension(kind, value); }

// The null positions and 0.0 parameters say that this holder has no help points.
double ZRV2_dimension::report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  return ZRV_autodim_weight(kind, value, handle_of(first), handle_of(second), nullptr, nullptr, 0.0, 0.0, c);
}

void ZRV2_dimension::report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  ZRV_automatic_dimension(kind, value, p, q, handle_of(first), handle_of(second), nullptr, nullptr, 0.0, 0.0, c);
}

// Defaults for holders without direction or help points: outputs stay unwritten and 0 tells the
// caller that nothing was supplied.
int ZRV2_dimension::direction(ZRV2_vector_2d*, ZRV2_g_node**, ZRV2_manager_globals*) { return 0; }
ZRV2_help_point* ZRV2_dimension::help_point_on(const ZRV2_geometry*) const { return nullptr; }
// The passed help point is neither stored nor deleted, so it stays with the caller. The help-point
// holder's override takes ownership instead.
void ZRV2_dimension::set_help_point_a(ZRV2_help_point*, ZRV2_geometry*) {}
void ZRV2_dimension::set_help_point_b(ZRV2_help_point*, ZRV2_geometry*) {}
void ZRV2_dimension::measure_help_point_a(ZRV2_geometry*, double**, double*) {}
void ZRV2_dimension::measure_help_point_b(ZRV2_geometry*, double**, double*) {}
int ZRV2_dimension::fetch_help_point_on(ZRV2_help_point*, ZRV2_geometry*) { return 0; }
int ZRV2_dimension::set_help_point_position_on(const ZRV2_help_point*, ZRV2_geometry*) { return 0; }

double ZRV2_dimension::report_autocon_weight(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                             ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  return ZRV_autocon_weight(kind, p, q, handle_of(first), handle_of(second), nullptr, nullptr, 0.0, 0.0, c);
}

void ZRV2_dimension::report_automatic_constraint(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                 ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  ZRV_automatic_constraint(kind, p, q, handle_of(first), handle_of(second), nullptr, nullptr, 0.0, 0.0, c);
}

int ZRV2_dimension::pattern_2d_multipliers(int*, int*) const { return 0; }

double ZRV2_dimension::report_autocon_weight3(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_geometry* first,
                                              ZRV2_geometry* second, ZRV2_geometry* third) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  return ZRV_autocon_weight3(kind, p, q, r, handle_of(first), handle_of(second), handle_of(third), c);
}

void ZRV2_dimension::report_automatic_constraint3(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_geometry* first,
                                                  ZRV2_geometry* second, ZRV2_geometry* third) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  ZRV_automatic_constraint3(kind, p, q, r, handle_of(first), handle_of(second), handle_of(third), c);
}

// ---- pattern holders -----------------------------------------------------------------------------

ZRV2_dimension* ZRV2_patterned_dimension::clone() const { return new ZRV2_patterned_dimension(*this); }

ZRV2_dimension* ZRV2_patt2d_dimension::clone() const { return new ZRV2_patt2d_dimension(*this); }

// Either output may be null. The second multiplier is also the return value, so 3 and 2 are
// written and 2 comes back; a second multiplier of 0 gives the same return as the base class.
int ZRV2_patt2d_dimension::pattern_2d_multipliers(int* first, int* second) const {
  if (first != nullptr) *first = first_multiplier;
  if (second != nullptr) *second = second_multiplier;
  return second_multiplier;
}

// ---- directed holder -----------------------------------------------------------------------------

ZRV2_directed_dimension::ZRV2_directed_dimension(const ZRV2_vector_2d& direction)
    : ZRV2_dimension(DISTANCE, 0.0), directed_kind_(ZRV_FIXED_DIRECTION), direction_(direction) {}

ZRV2_directed_dimension::ZRV2_directed_dimension(int directed_kind, double value, const ZRV2_vector_2d& direction)
    : ZRV2_dimension(DISTANCE, value), directed_kind_(directed_kind), direction_(direction) {}

// The reference's application handle is captured once here, so later reports do not need the
// geometry and it is not kept.
ZRV2_directed_dimension::ZRV2_directed_dimension(int directed_kind, double value, ZRV2_g_node* reference,
                                                 ZRV2_geometry* reference_geometry)
    : ZRV2_dimension(DISTANCE, value),
      directed_kind_(directed_kind),
      reference_(reference),
      reference_handle_(handle_of(reference_geometry)) {}

ZRV2_directed_dimension::ZRV2_directed_dimension(int directed_kind, ZRV2_g_node* reference)
    : ZRV2_dimension(DISTANCE, 0.0), directed_kind_(directed_kind), reference_(reference) {}

// No ZRV2_dimension initialiser appears because that base is virtual: the most derived class
// builds it, as ZRV2_directed_hp_dimension does.
ZRV2_directed_dimension::ZRV2_directed_dimension(int directed_kind, const ZRV2_vector_2d& direction,
                                                 ZRV2_g_node* reference, void* reference_handle)
    : directed_kind_(directed_kind),
      direction_(direction),
      reference_(reference),
      reference_handle_(reference_handle) {}

ZRV2_dimension* ZRV2_directed_dimension::clone() const { return new ZRV2_directed_dimension(*this); }

// The presence of a reference node decides, not the directed kind. With a reference the stored
// vector is held back and the application receives null in its place.
const ZRV2_vector_2d* ZRV2_directed_dimension::direction_record() const {
  return reference_ == nullptr ? &direction_ : nullptr;
}

// Writes just the output that belongs to the kind, and the returned kind tells the caller which
// one to read. A kind other than these three writes neither.
int ZRV2_directed_dimension::direction(ZRV2_vector_2d* out_vector, ZRV2_g_node** out_reference, ZRV2_manager_globals*) {
  if (directed_kind_ == ZRV_FIXED_DIRECTION) {
    if (out_vector != nullptr) *out_vector = direction_;
  } else if (directed_kind_ == ZRV_PERPENDICULAR_TO_LINE || directed_kind_ == ZRV_PARALLEL_TO_LINE) {
    if (out_reference != nullptr) *out_reference = reference_;
  }
  return directed_kind_;
}

// directed_kind_ goes out in place of kind, which the constructors set to DISTANCE. The weight
// query takes the reference's handle, whereas report_automatic_dimension also passes its node.
double ZRV2_directed_dimension::report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  double d[2];
  return ZRV_autodim_dir_weight(directed_kind_, value, handle_of(first), handle_of(second), direction_array(*this, d),
                                reference_handle_, nullptr, nullptr, 0.0, 0.0, c);
}

void ZRV2_directed_dimension::report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                         ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  double d[2];
  ZRV_automatic_dir_dimension(directed_kind_, value, p, q, handle_of(first), handle_of(second),
                              direction_array(*this, d), reference_, reference_handle_, nullptr, nullptr, 0.0, 0.0, c);
}

// ---- help-point holder ---------------------------------------------------------------------------

ZRV2_help_point_dimension::ZRV2_help_point_dimension() = default;

ZRV2_help_point_dimension::ZRV2_help_point_dimension(double value) : ZRV2_dimension(DISTANCE, value) {}

ZRV2_help_point_dimension::ZRV2_help_point_dimension(int kind) : ZRV2_dimension(kind, 0.0) {}

// Each help point is cloned because the destructor deletes it; sharing the pointers would delete
// them twice. The geometries are not owned and are shared by both copies.
ZRV2_help_point_dimension::ZRV2_help_point_dimension(const ZRV2_help_point_dimension& other)
    : ZRV2_dimension(other),
      help_point_a_(other.help_point_a_ != nullptr ? other.help_point_a_->clone() : nullptr),
      geometry_a_(other.geometry_a_),
      help_point_b_(other.help_point_b_ != nullptr ? other.help_point_b_->clone() : nullptr),
      geometry_b_(other.geometry_b_) {}

ZRV2_help_point_dimension::~ZRV2_help_point_dimension() {
  delete help_point_a_;
  delete help_point_b_;
}

ZRV2_dimension* ZRV2_help_point_dimension::clone() const { return new ZRV2_help_point_dimension(*this); }

// The null check comes first because an end that was never set could have a null geometry and
// would otherwise match. If both ends lie on the same geometry, end a is returned.
ZRV2_help_point* ZRV2_help_point_dimension::help_point_on(const ZRV2_geometry* geometry) const {
  if (geometry == nullptr) return nullptr;
  if (geometry == geometry_a_) return help_point_a_;
  if (geometry == geometry_b_) return help_point_b_;
  return nullptr;
}

// Takes ownership of help_point and deletes the one held before. The comparison lets a caller pass
// the held pointer again to change just the geometry; without it the holder would keep a deleted
// object. Null empties the end. The same help point must not be given to both ends, as each end
// deletes its own.
void ZRV2_help_point_dimension::set_help_point_a(ZRV2_help_point* help_point, ZRV2_geometry* geometry) {
  if (help_point != help_point_a_) delete help_point_a_;
  help_point_a_ = help_point;
  geometry_a_ = geometry;
}

void ZRV2_help_point_dimension::set_help_point_b(ZRV2_help_point* help_point, ZRV2_geometry* geometry) {
  if (help_point != help_point_b_) delete help_point_b_;
  help_point_b_ = help_point;
  geometry_b_ = geometry;
}

void ZRV2_help_point_dimension::measure_help_point_a(ZRV2_geometry* geometry, double** position, double* parameter) {
  measure(help_point_a_, geometry, position, parameter);
}

void ZRV2_help_point_dimension::measure_help_point_b(ZRV2_geometry* geometry, double** position, double* parameter) {
  measure(help_point_b_, geometry, position, parameter);
}

int ZRV2_help_point_dimension::held_help_point_count() const {
  return (help_point_a_ != nullptr ? 1 : 0) + (help_point_b_ != nullptr ? 1 : 0);
}

// Copies the held help point into target; set_help_point_position_on goes the other way. The
// result says whether geometry is one of the ends, not whether a copy took place: with a null
// target or an empty end it is still 1.
int ZRV2_help_point_dimension::fetch_help_point_on(ZRV2_help_point* target, ZRV2_geometry* geometry) {
  if (geometry == nullptr) return 0;
  ZRV2_help_point* held = nullptr;
  if (geometry == geometry_a_) held = help_point_a_;
  else if (geometry == geometry_b_) held = help_point_b_;
  else return 0;
  if (target != nullptr && held != nullptr) target->copy_current_from(geometry->solve_state, *held);
  return 1;
}

int ZRV2_help_point_dimension::set_help_point_position_on(const ZRV2_help_point* source, ZRV2_geometry* geometry) {
  if (geometry == nullptr) return 0;
  ZRV2_help_point* held = nullptr;
  if (geometry == geometry_a_) held = help_point_a_;
  else if (geometry == geometry_b_) held = help_point_b_;
  else return 0;
  if (source != nullptr && held != nullptr) held->set_current_position_from(geometry->solve_state, *source);
  return 1;
}

// The measures are taken at report time, so the application sees where the help points are now
// rather than where they were when stored.
double ZRV2_help_point_dimension::report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  Measures m;
  measure_ends(*this, first, second, m);
  return ZRV_autodim_weight(kind, value, handle_of(first), handle_of(second), m.position_a, m.position_b, m.parameter_a,
                            m.parameter_b, c);
}

void ZRV2_help_point_dimension::report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                           ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  Measures m;
  measure_ends(*this, first, second, m);
  ZRV_automatic_dimension(kind, value, p, q, handle_of(first), handle_of(second), m.position_a, m.position_b,
                          m.parameter_a, m.parameter_b, c);
}

double ZRV2_help_point_dimension::report_autocon_weight(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                        ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  Measures m;
  measure_ends(*this, first, second, m);
  return ZRV_autocon_weight(kind, p, q, handle_of(first), handle_of(second), m.position_a, m.position_b, m.parameter_a,
                            m.parameter_b, c);
}

void ZRV2_help_point_dimension::report_automatic_constraint(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                            ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  Measures m;
  measure_ends(*this, first, second, m);
  ZRV_automatic_constraint(kind, p, q, handle_of(first), handle_of(second), m.position_a, m.position_b, m.parameter_a,
                           m.parameter_b, c);
}

// ---- directed help-point holder ------------------------------------------------------------------

ZRV2_directed_hp_dimension::ZRV2_directed_hp_dimension(int directed_kind, double value, const ZRV2_vector_2d& direction)
    : ZRV2_dimension(DISTANCE, 0.0), ZRV2_directed_dimension(directed_kind, direction, nullptr, nullptr) {
  // The parameter hides the member, hence this->. The virtual base was built with 0.0, and this
  // puts the real value in.
  this->value = value;
}

ZRV2_directed_hp_dimension::ZRV2_directed_hp_dimension(int directed_kind, double value, ZRV2_g_node* reference,
                                                       ZRV2_geometry* reference_geometry)
    : ZRV2_dimension(DISTANCE, 0.0),
      ZRV2_directed_dimension(directed_kind, ZRV2_vector_2d{}, reference, handle_of(reference_geometry)) {
  this->value = value;
}

// The virtual base has to be named here: the initialisers for it in the two middle classes are
// ignored for this object, and without this one it would be default-constructed, losing kind and
// value. The help-point part clones its help points, so the copy owns its own.
ZRV2_directed_hp_dimension::ZRV2_directed_hp_dimension(const ZRV2_directed_hp_dimension& other)
    : ZRV2_dimension(other), ZRV2_directed_dimension(other), ZRV2_help_point_dimension(other) {}

ZRV2_dimension* ZRV2_directed_hp_dimension::clone() const { return new ZRV2_directed_hp_dimension(*this); }

// Both parents override this report, so the combined class needs its own version; it sends the
// direction or reference of one together with the measured ends of the other.
double ZRV2_directed_hp_dimension::report_autodim_weight(ZRV2_geometry* first, ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return 0.0;
  Measures m;
  measure_ends(*this, first, second, m);
  double d[2];
  return ZRV_autodim_dir_weight(directed_kind_, value, handle_of(first), handle_of(second), direction_array(*this, d),
                                reference_handle_, m.position_a, m.position_b, m.parameter_a, m.parameter_b, c);
}

void ZRV2_directed_hp_dimension::report_automatic_dimension(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_geometry* first,
                                                            ZRV2_geometry* second) {
  ZRV2_manager_globals* c = context_of(first);
  if (c == nullptr) return;
  Measures m;
  measure_ends(*this, first, second, m);
  double d[2];
  ZRV_automatic_dir_dimension(directed_kind_, value, p, q, handle_of(first), handle_of(second),
                              direction_array(*this, d), reference_, reference_handle_, m.position_a, m.position_b,
                              m.parameter_a, m.parameter_b, c);
}
