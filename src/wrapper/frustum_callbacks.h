#pragma once
// The functions the container registers in the solver's callback table. The solver hands back the
// application pointer of a node, which is always one of the wrapper's objects: a consGeometry_c for
// geometry slots, a Dimension_c for dimension slots. Fifteen functions answer from the object or
// the host; the others are fixed answers for kinds and features the wrapper does not offer. Every
// function answers its neutral value for an empty pointer.

#include "zrv/host.h"

struct ZRV_dimension_system;
class ZRV2_g_node;

namespace constraint {

// Fills 68 slots of the enquired table and registers it; nothing for a null handle.
void RegisterFrustumFunctions(ZRV_dimension_system* handle);
// Registers a table of empty slots, leaving only the solver's defaults.
void UnregisterFrustumFunctions(ZRV_dimension_system* handle);

// ---- Working callbacks ----
int FrustumGIdentify(void* g);
void FrustumPointPoint(double* point, void* g);
void FrustumLinePoint(double* point, void* g);
void FrustumLineDirection(double* direction, void* g);
void FrustumCircleCenter(double* point, void* g);
double FrustumCircleRadius(void* g);
int FrustumDimensionType(void* d);
double FrustumDimensionValue(void* d);
int FrustumDirectedDistance(void* d, double* direction, ZRV2_g_node** line);
// Hands the solver's 3x3 matrix to the host as a Transform3D: rows 0 and 1 carry the motion, row 2
// is zero, row 3 carries the solver's third row.
void FrustumTransform(const double* matrix, void* g);
// A circle's new radius handed to the host as one more Transform3D (see host.h): a uniform scale by
// new / old radius about the circle's centre, with the new radius itself in m[2][3]. The identity
// rows when the old radius is 0 or not finite.
Transform3D RadiusChangeRecord(const Vector3D& centre, double old_radius, double new_radius);
// Asks the host for the circle's (already moved) centre and current radius and sends the radius
// record through the circle's TransformGeometry; nothing for an empty pointer, another kind or a
// radius that is not finite.
void FrustumSetRadius(double radius, void* g);
void FrustumAutomaticDimension(int type, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                               const double* hp1, const double* hp2, double hpar1, double hpar2);
void FrustumAutomaticConstraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                                const double* hp2, double hpar1, double hpar2);
void FrustumErasedNode(int kind, void* node, void* application_pointer);
void FrustumDebugMessage(int kind, const char* text1, const char* text2);

// Host constraint kind of a solver constraint type: type + 1 for types 0-18, else 0.
int HostKindOfSolverType(int type);

// ---- Fixed answers ----
void FrustumEllipseCenter(double* point, void* g);
void FrustumEllipseDirection(double* direction, void* g);
double FrustumEllipseMajorRadius(void* g);
double FrustumEllipseMinorRadius(void* g);
int FrustumDimensionPoint(double* point, void* d, void* g);
void FrustumDimensionPointUpdate(const double* point, void* d, void* g);
int FrustumPatternMultiplier(void* d, void* g1, void* g2);
int FrustumResolveZeroDiamond(void* g1, void* g2, void* g3, void* g4, int proposal);
int FrustumEqualDerivativeAlignment(void* d);
void FrustumScaleTransform(double scale, void* g);
void FrustumSetMajorRadius(double radius, void* g);
void FrustumSetMinorRadius(double radius, void* g);
void FrustumGStatus(int old_status, int new_status, void* g);
void FrustumNewUnderdefinedStatus(int old_flags, int new_flags, void* g);
void FrustumDStatus(int old_status, int new_status, void* d);
int FrustumParametricLimits(double* maximum, double* minimum, void* g);
double FrustumParametricPeriod(void* g);
void FrustumParametricDirection(double* direction, void* g);
void FrustumParametricEvaluator(double* point, double* first, double* second, void* g, double u);
int FrustumParametricNDiscons(void* g);
void FrustumParametricDisconData(double* u, double* point, double* first, double* second, void* g, int index, int side);
void FrustumParametricRegenerate(void* g);
double FrustumDimensionParameter(void* d, void* g);
void FrustumDimensionParameterUpdate(double parameter, void* d, void* g);
void FrustumPStatus(int old_status, int new_status, void* p);
void FrustumSplineUpdate(void* g, int mask);
void FrustumSplineChanged(void* g);
void FrustumSplineStatus(void* g);
int FrustumOffsetOrientation(void* offset, void* base);
double FrustumOffsetDistance(void* offset, void* base);
void FrustumUpdateOffsetData(void* offset, void* base, int side, double distance, int flags);
double FrustumVariableStartValue(void* v);
int FrustumVariableDistStartSign(void* v);
void FrustumVariableNewValue(double value, void* v);
int FrustumEquationType(void* e);
double FrustumEquationConstantValue(void* e);
double FrustumEquationCoefficientValue(void* e, void* v, void* t);
int FrustumEquationResidual(void* e, double* residual);
int FrustumEquationDerivativeValue(void* e, void* v, void* t, double* derivative);
int FrustumEquationPNodeDerivativeValue(void* e, void* p, void* t, double* derivative);
int FrustumInequalityMinimum(double* minimum, void* e);
int FrustumInequalityMaximum(double* maximum, void* e);
void FrustumVStatus(int old_status, int new_status, void* v);
void FrustumEStatus(int old_status, int new_status, void* e);
double FrustumAutodimWeight(int type, double value, void* g1, void* g2, const double* hp1, const double* hp2,
                            double hpar1, double hpar2);
double FrustumAutodimDirWeight(int kind, double value, void* g1, void* g2, const double* direction, void* line,
                               const double* hp1, const double* hp2, double hpar1, double hpar2);
void FrustumAutomaticDirDimension(int kind, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                  const double* direction, ZRV2_g_node* G_line, void* g_line, const double* hp1,
                                  const double* hp2, double hpar1, double hpar2);
void FrustumAutomaticClass(int type, int n, ZRV2_g_node** nodes, void** geometries);
void FrustumAutomaticConstraint3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2,
                                 void* g3);
void FrustumDeducedClass(int type, int n, ZRV2_g_node** nodes, void** geometries);
void FrustumDeducedConstraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                              const double* hp1, const double* hp2, double hpar1, double hpar2);
void FrustumDeducedConstraint4(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, ZRV2_g_node* G4, void* g1,
                               void* g2, void* g3, void* g4);
int FrustumAbort(void);
}  // namespace constraint
