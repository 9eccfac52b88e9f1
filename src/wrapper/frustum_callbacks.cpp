/*
 * Connects the solver to the host's objects through plain functions that RegisterFrustumFunctions
 * puts into the solver's function table. The solver hands back the application pointer of a node;
 * the functions cast it to consGeometry_c or Dimension_c and ask that object for its data or tell
 * it of a result. Geometry, values and directions flow to the solver, while motions, new radii,
 * proposed dimensions and constraints, and erased nodes flow back to the host. The functions keep
 * no state between calls, so everything depends on the pointer being the right one for its node.
 */
#include "wrapper/frustum_callbacks.h"

#include <cmath>
#include <cstdio>

#include "wrapper/cons_dimension.h"
#include "wrapper/cons_geometry.h"
#include "zrv/zrv.h"

namespace constraint {

namespace {

// Highest solver type with a host kind. Host kinds are the solver types shifted up by one, so they
// run from 1 to 19.
constexpr int kLastSolverType = 18;  // ZRV_NORMAL
// The zero record handed with automatic dimensions; never written.
const Vector3D kZeroRecord{0.0, 0.0, 0.0};

// A void pointer may only be cast back to the type it was made from. The pointer given to the
// solver must therefore have been a consGeometry_c*, not a pointer to a derived class, whose
// address can differ.
consGeometry_c* geometry_of(void* g) { return static_cast<consGeometry_c*>(g); }
// The same rule holds here: the pointer must have been a Dimension_c* when the solver received it.
Dimension_c* dimension_of(void* d) { return static_cast<Dimension_c*>(d); }

// The host's data of a geometry of the given kind, outputs zeroed first; null when the pointer is
// empty or the object is of another kind (the host is not asked then).
struct geometry_data {
  // The readers below take a point from first, a line from first and second, and a circle from
  // radius and centre; third only completes the QueryData call.
  Vector3D first{0.0, 0.0, 0.0};
  Vector3D second{0.0, 0.0, 0.0};
  Vector3D third{0.0, 0.0, 0.0};
  double radius = 0.0;
  Vector3D centre{0.0, 0.0, 0.0};
};

// The zeros come from the initialisers of the record, not from this function, so each caller needs
// a fresh record. Several callers ignore the answer and pass those zeros on to the solver.
bool query(void* g, int kind, geometry_data& data) {
  consGeometry_c* const object = geometry_of(g);
  if (object == nullptr || object->GetKind() != kind) return false;
  object->QueryData(&data.first, &data.second, &data.third, &data.radius, &data.centre);
  return true;
}

// Narrows to the solver's two coordinates: z is dropped by the callers. A null output is skipped.
void put(double* out, double x, double y) {
  if (out == nullptr) return;
  out[0] = x;
  out[1] = y;
}

}  // namespace

// Type 0 becomes kind 1 and type 18 becomes kind 19; -1 and 19 both give 0, which is no host kind.
int HostKindOfSolverType(int type) { return type >= 0 && type <= kLastSolverType ? type + 1 : 0; }

int FrustumGIdentify(void* g) { return g == nullptr ? 0 : geometry_of(g)->GetIdentifyCode(); }

// Kind 1 is the only one accepted; for another object or a null pointer the solver receives (0,
// 0).
void FrustumPointPoint(double* point, void* g) {
  geometry_data data;
  query(g, 1, data);
  put(point, data.first.x, data.first.y);
}

// The line's point is the first of the two points that also give its direction, so both answers
// describe the same line.
void FrustumLinePoint(double* point, void* g) {
  geometry_data data;
  query(g, 2, data);
  put(point, data.first.x, data.first.y);
}

// The direction is the difference of the host's two points, not scaled to length one: from (1, 2)
// to (4, 6) it is (3, 4).
void FrustumLineDirection(double* direction, void* g) {
  geometry_data data;
  if (query(g, 2, data)) {
    put(direction, data.second.x - data.first.x, data.second.y - data.first.y);
  } else {
    put(direction, 0.0, 0.0);
  }
}

// Circles are kind 6, and their centre has its own field; first is not used for them.
void FrustumCircleCenter(double* point, void* g) {
  geometry_data data;
  query(g, 6, data);
  put(point, data.centre.x, data.centre.y);
}

// Answers 0.0 for a null pointer or an object that is not a circle.
double FrustumCircleRadius(void* g) {
  geometry_data data;
  query(g, 6, data);
  return data.radius;
}

int FrustumDimensionType(void* d) { return d == nullptr ? 0 : dimension_of(d)->SolverType(); }

double FrustumDimensionValue(void* d) {
  if (d == nullptr) return 0.0;
  Dimension_c* const object = dimension_of(d);
  const int kind = object->GetKind();
  // Host kinds 1 to 19 match solver types 0 to 18. An object outside that range has no solver
  // type, so its value is given as 0.0 without asking the host.
  if (kind < 1 || kind > kLastSolverType + 1) return 0.0;
  double value = 0.0;
  // QueryData fills value and direction together; the direction is dropped here and is read by
  // FrustumDirectedDistance instead.
  Vector3D direction{0.0, 0.0, 0.0};
  object->QueryData(&value, &direction);
  return value;
}

int FrustumDirectedDistance(void* d, double* direction, ZRV2_g_node** /*line*/) {
  if (d == nullptr) return 0;
  Dimension_c* const object = dimension_of(d);
  const int subkind = object->GetSubKind();
  double value = 0.0;
  Vector3D host_direction{0.0, 0.0, 0.0};
  object->QueryData(&value, &host_direction);
  // Written before the subkind is checked, so the solver receives the host's direction even when
  // the answer is 0.
  put(direction, host_direction.x, host_direction.y);
  // Subkinds share the solver's numbering and pass through unchanged; one outside the two named
  // bounds is answered with 0.
  return subkind >= ZRV_NOT_DIRECTED && subkind <= ZRV_PARALLEL_TO_LINE ? subkind : 0;
}

// Widens the solver's 3x3 matrix, stored row by row, to the host's 4x4 record. Row 2 and column 2
// belong to z and stay zero.
void FrustumTransform(const double* matrix, void* g) {
  if (matrix == nullptr || g == nullptr) return;
  Transform3D record{};
  for (int row : {0, 1}) {
    record.m[row][0] = matrix[3 * row + 0];
    record.m[row][1] = matrix[3 * row + 1];
    // The third number of a row is the shift, and it moves to column 3. For a shift by (5, 7) the
    // matrix is 1 0 5, 0 1 7, 0 0 1, which gives m[0][3] = 5, m[1][3] = 7 and m[3][3] = 1.
    record.m[row][3] = matrix[3 * row + 2];
  }
  record.m[3][0] = matrix[6];
  record.m[3][1] = matrix[7];
  record.m[3][3] = matrix[8];
  geometry_of(g)->Transform(record);
}

// Expresses a new radius as a scaling about the centre, so that it can travel through the same
// Transform call as a motion.
Transform3D RadiusChangeRecord(const Vector3D& centre, double old_radius, double new_radius) {
  Transform3D record{};
  // With no old radius to scale, the rows keep the identity and the new radius travels alone.
  const double scale = old_radius != 0.0 && std::isfinite(old_radius) ? new_radius / old_radius : 1.0;
  record.m[0][0] = scale;
  record.m[1][1] = scale;
  // The shift keeps the centre in place. With centre (10, 4) and a radius going from 2 to 3 the
  // scale is 1.5 and the shifts are -5 and -2, so x stays 1.5 * 10 - 5 = 10 and y stays 1.5 * 4 -
  // 2 = 4.
  record.m[0][3] = centre.x * (1.0 - scale);
  record.m[1][3] = centre.y * (1.0 - scale);
  // This element is zero in the records of FrustumTransform; here it carries the radius itself,
  // which the scale alone could not give when the old radius was 0.
  record.m[2][3] = new_radius;
  record.m[3][3] = 1.0;
  return record;
}

// Not a stub: without it a solved radius would never reach the host, whose circle kept its old size.
void FrustumSetRadius(double radius, void* g) {
  geometry_data data;
  // A NaN or infinite radius is dropped before the host is asked, since it would spoil every
  // scaled element of the record. Objects other than circles are dropped too.
  if (!std::isfinite(radius) || !query(g, 6, data)) return;
  // The solver reports the motion first, so the host's centre is the moved one.
  geometry_of(g)->Transform(RadiusChangeRecord(data.centre, data.radius, radius));
}

// Reports a proposed dimension to its first geometry, which receives the identity of the second.
// The nodes, positions and other trailing arguments are not passed on.
void FrustumAutomaticDimension(int type, double value, ZRV2_g_node*, ZRV2_g_node*, void* g1, void* g2, const double*,
                               const double*, double, double) {
  if (g1 == nullptr) return;
  consGeometry_c* const first = geometry_of(g1);
  if (first->GetId() == 0) return;
  // A dimension of one geometry (a radius) names no second geometry: id and type 0.
  if (g2 == nullptr) {
    first->OnAutoDimension(0, 0, HostKindOfSolverType(type), value, kZeroRecord);
    return;
  }
  consGeometry_c* const second = geometry_of(g2);
  // An id of 0 already means "no second geometry" in the report above, so passing one on would
  // make a dimension between two geometries look like a radius.
  if (second->GetId() == 0) return;
  first->OnAutoDimension(second->GetId(), second->GetType(), HostKindOfSolverType(type), value, kZeroRecord);
}

// A constraint needs two geometries with non-zero ids, so unlike a dimension it is dropped when
// the second is null.
void FrustumAutomaticConstraint(int type, ZRV2_g_node*, ZRV2_g_node*, void* g1, void* g2, const double*, const double*,
                                double, double) {
  if (g1 == nullptr || g2 == nullptr) return;
  consGeometry_c* const first = geometry_of(g1);
  consGeometry_c* const second = geometry_of(g2);
  if (first->GetId() == 0 || second->GetId() == 0) return;
  first->OnAutoConstraint(second->GetId(), second->GetType(), HostKindOfSolverType(type));
}

void FrustumErasedNode(int kind, void* /*node*/, void* application_pointer) {
  if (application_pointer == nullptr) return;
  // The node kind decides the cast: only geometry nodes carry a consGeometry_c, while both other
  // kinds carry a Dimension_c. Adding a kind means settling its object type first, as a wrong cast
  // is undefined behaviour.
  switch (kind) {
    case ZRV_G_NODE:
      geometry_of(application_pointer)->OnErased();
      break;
    case ZRV_D_NODE:
    case ZRV_R_NODE:
      dimension_of(application_pointer)->OnErased();
      break;
    default:
      break;
  }
}

void FrustumDebugMessage(int /*kind*/, const char* text1, const char* text2) {
  // Passing a null pointer for %s is undefined, so a missing text is printed as an empty one.
  std::printf("*** Frustum debug message: %s %s\n", text1 != nullptr ? text1 : "", text2 != nullptr ? text2 : "");
  std::printf("stop testing\n");
}

// The one-line functions from here to FrustumAutodimWeight ask no host object and write to no
// output. They answer zero, except for a parametric period of 1.0, an offset orientation of 2 and
// an equation derivative answer of 1.
void FrustumEllipseCenter(double*, void*) {}
void FrustumEllipseDirection(double*, void*) {}
double FrustumEllipseMajorRadius(void*) { return 0.0; }
double FrustumEllipseMinorRadius(void*) { return 0.0; }
int FrustumDimensionPoint(double*, void*, void*) { return 0; }
void FrustumDimensionPointUpdate(const double*, void*, void*) {}
int FrustumPatternMultiplier(void*, void*, void*) { return 0; }
int FrustumResolveZeroDiamond(void*, void*, void*, void*, int) { return 0; }
int FrustumEqualDerivativeAlignment(void*) { return 0; }
void FrustumScaleTransform(double, void*) {}
void FrustumSetMajorRadius(double, void*) {}
void FrustumSetMinorRadius(double, void*) {}
void FrustumGStatus(int, int, void*) {}
void FrustumNewUnderdefinedStatus(int, int, void*) {}
void FrustumDStatus(int, int, void*) {}
int FrustumParametricLimits(double*, double*, void*) { return 0; }
double FrustumParametricPeriod(void*) { return 1.0; }
void FrustumParametricDirection(double*, void*) {}
void FrustumParametricEvaluator(double*, double*, double*, void*, double) {}
int FrustumParametricNDiscons(void*) { return 0; }
void FrustumParametricDisconData(double*, double*, double*, double*, void*, int, int) {}
void FrustumParametricRegenerate(void*) {}
double FrustumDimensionParameter(void*, void*) { return 0.0; }
void FrustumDimensionParameterUpdate(double, void*, void*) {}
void FrustumPStatus(int, int, void*) {}
void FrustumSplineUpdate(void*, int) {}
void FrustumSplineChanged(void*) {}
void FrustumSplineStatus(void*) {}
int FrustumOffsetOrientation(void*, void*) { return 2; }
double FrustumOffsetDistance(void*, void*) { return 0.0; }
void FrustumUpdateOffsetData(void*, void*, int, double, int) {}
double FrustumVariableStartValue(void*) { return 0.0; }
int FrustumVariableDistStartSign(void*) { return 0; }
void FrustumVariableNewValue(double, void*) {}
int FrustumEquationType(void*) { return 0; }
double FrustumEquationConstantValue(void*) { return 0.0; }
double FrustumEquationCoefficientValue(void*, void*, void*) { return 0.0; }
int FrustumEquationResidual(void*, double*) { return 0; }
int FrustumEquationDerivativeValue(void*, void*, void*, double*) { return 1; }
int FrustumEquationPNodeDerivativeValue(void*, void*, void*, double*) { return 0; }
int FrustumInequalityMinimum(double*, void*) { return 0; }
int FrustumInequalityMaximum(double*, void*) { return 0; }
void FrustumVStatus(int, int, void*) {}
void FrustumEStatus(int, int, void*) {}
// Each candidate receives the same weight, as with the directed form below, so the host states no
// preference between proposals.
double FrustumAutodimWeight(int, double, void*, void*, const double*, const double*, double, double) { return 0.0; }
double FrustumAutodimDirWeight(int, double, void*, void*, const double*, void*, const double*, const double*, double,
                               double) {
  return 0.0;
}
// Directed proposals end here; the host hears only of those that arrive through
// FrustumAutomaticDimension.
void FrustumAutomaticDirDimension(int, double, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double*, ZRV2_g_node*,
                                  void*, const double*, const double*, double, double) {}
// A class of equivalent geometry reaches the host as one proposal from its first member to each
// other member. Equal-distance classes hold pairs of geometry, which the host has no kind for.
void FrustumAutomaticClass(int type, int n, ZRV2_g_node** nodes, void** geometries) {
  if (n < 2 || nodes == nullptr || geometries == nullptr || type == EQUAL_DISTANCE) return;
  // Four members give three proposals, 0-1, 0-2 and 0-3; the other pairs follow from these because
  // the members are equivalent. The called function drops a pair with a null pointer or an id of
  // 0, so such a first member silences the whole class.
  for (int i = 1; i < n; ++i)
    FrustumAutomaticConstraint(type, nodes[0], nodes[i], geometries[0], geometries[i], nullptr, nullptr, 0.0, 0.0);
}
// Constraints on three geometries have no counterpart in OnAutoConstraint, which names one
// partner, so they are not forwarded; nor are the deduced ones below.
void FrustumAutomaticConstraint3(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*) {}
void FrustumDeducedClass(int, int, ZRV2_g_node**, void**) {}
void FrustumDeducedConstraint(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*, const double*,
                              const double*, double, double) {}
void FrustumDeducedConstraint4(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*,
                               void*) {}
// Consults nothing, so the solver gets the same 0 at each call.
int FrustumAbort() { return 0; }

// Has to run before the solver needs any host data, because the functions above are reached only
// through this table.
void RegisterFrustumFunctions(ZRV_dimension_system* handle) {
  if (handle == nullptr) return;
  ZRV_frustum_function_table table{};
  // Starts from the table the solver holds now, so a slot that is not assigned below keeps its
  // present function instead of becoming null.
  ZRV_enquire_frustum_functions(handle, &table);
  table.g_identify = FrustumGIdentify;                                           // 0
  table.point_point = FrustumPointPoint;                                         // 1
  table.line_point = FrustumLinePoint;                                           // 2
  table.line_direction = FrustumLineDirection;                                   // 3
  table.circle_center = FrustumCircleCenter;                                     // 4
  table.circle_radius = FrustumCircleRadius;                                     // 5
  table.dimension_type = FrustumDimensionType;                                   // 18
  table.dimension_value = FrustumDimensionValue;                                 // 19
  table.directed_distance = FrustumDirectedDistance;                             // 24
  table.transform = FrustumTransform;                                            // 37
  // Proposals come back through this slot, automatic_constraint and automatic_class; the last
  // splits a class into calls of the second's function.
  table.automatic_dimension = FrustumAutomaticDimension;                         // 96
  table.automatic_constraint = FrustumAutomaticConstraint;                       // 101
  table.erased_node = FrustumErasedNode;                                         // 108
  table.debug_message = FrustumDebugMessage;                                     // 111
  table.ellipse_center = FrustumEllipseCenter;                                   // 6
  table.ellipse_direction = FrustumEllipseDirection;                             // 7
  table.ellipse_major_radius = FrustumEllipseMajorRadius;                        // 8
  table.ellipse_minor_radius = FrustumEllipseMinorRadius;                        // 9
  table.dimension_point = FrustumDimensionPoint;                                 // 20
  table.dimension_point_update = FrustumDimensionPointUpdate;                    // 21
  table.pattern_multiplier = FrustumPatternMultiplier;                           // 26
  table.resolve_zero_diamond = FrustumResolveZeroDiamond;                        // 28
  table.equal_derivative_alignment = FrustumEqualDerivativeAlignment;            // 29
  table.scale_transform = FrustumScaleTransform;                                 // 38
  // Works together with the transform slot: a motion arrives there and a changed radius here, and
  // both end in consGeometry_c::Transform.
  table.set_radius = FrustumSetRadius;                                           // 39
  table.set_major_radius = FrustumSetMajorRadius;                                // 40
  table.set_minor_radius = FrustumSetMinorRadius;                                // 41
  table.g_status = FrustumGStatus;                                               // 42
  table.new_underdefined_status = FrustumNewUnderdefinedStatus;                  // 43
  table.d_status = FrustumDStatus;                                               // 44
  table.parametric_limits = FrustumParametricLimits;                             // 52
  table.parametric_period = FrustumParametricPeriod;                             // 53
  table.parametric_direction = FrustumParametricDirection;                       // 54
  table.parametric_evaluator = FrustumParametricEvaluator;                       // 55
  table.parametric_n_discons = FrustumParametricNDiscons;                        // 56
  table.parametric_discon_data = FrustumParametricDisconData;                    // 57
  table.parametric_regenerate = FrustumParametricRegenerate;                     // 62
  table.dimension_parameter = FrustumDimensionParameter;                         // 64
  table.dimension_parameter_update = FrustumDimensionParameterUpdate;            // 67
  table.p_status = FrustumPStatus;                                               // 71
  table.spline_update = FrustumSplineUpdate;                                     // 72
  table.spline_changed = FrustumSplineChanged;                                   // 73
  table.spline_status = FrustumSplineStatus;                                     // 74
  table.offset_orientation = FrustumOffsetOrientation;                           // 77
  table.offset_distance = FrustumOffsetDistance;                                 // 78
  table.update_offset_data = FrustumUpdateOffsetData;                            // 79
  table.variable_start_value = FrustumVariableStartValue;                        // 80
  table.variable_dist_start_sign = FrustumVariableDistStartSign;                 // 81
  table.variable_new_value = FrustumVariableNewValue;                            // 83
  table.equation_type = FrustumEquationType;                                     // 84
  table.equation_constant_value = FrustumEquationConstantValue;                  // 85
  table.equation_coefficient_value = FrustumEquationCoefficientValue;            // 86
  table.equation_residual = FrustumEquationResidual;                             // 87
  table.equation_derivative_value = FrustumEquationDerivativeValue;              // 88
  table.equation_p_node_derivative_value = FrustumEquationPNodeDerivativeValue;  // 89
  table.inequality_minimum = FrustumInequalityMinimum;                           // 90
  table.inequality_maximum = FrustumInequalityMaximum;                           // 91
  table.v_status = FrustumVStatus;                                               // 92
  table.e_status = FrustumEStatus;                                               // 93
  table.autodim_weight = FrustumAutodimWeight;                                   // 94
  table.autodim_dir_weight = FrustumAutodimDirWeight;                            // 95
  table.automatic_dir_dimension = FrustumAutomaticDirDimension;                  // 97
  table.automatic_class = FrustumAutomaticClass;                                 // 100
  table.automatic_constraint3 = FrustumAutomaticConstraint3;                     // 102
  table.deduced_class = FrustumDeducedClass;                                     // 103
  table.deduced_constraint = FrustumDeducedConstraint;                           // 104
  table.deduced_constraint4 = FrustumDeducedConstraint4;                         // 105
  table.abort = FrustumAbort;                                                    // 107
  // The assignments above change only the local table; this call is what hands them to the solver.
  ZRV_register_frustum_functions(handle, &table);
}

// Replaces the whole table with an empty one, without enquiring first, since no slot is to be
// kept. Call it only when the solver will no longer need the host's data for this handle.
void UnregisterFrustumFunctions(ZRV_dimension_system* handle) {
  if (handle == nullptr) return;
  const ZRV_frustum_function_table empty{};
  ZRV_register_frustum_functions(handle, &empty);
}

}  // namespace constraint
