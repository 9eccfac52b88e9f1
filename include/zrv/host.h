#pragma once
// The host entry: the host hands its callbacks object to GetManagerInstance and drives the returned
// container with its own integer ids. Geometries are keyed by (id, type), constraints by id.
//
// Ownership: the container owns the callbacks object from GetManagerInstance on and deletes it when
// the container is deleted; the host owns the container (a std::unique_ptr) and its own geometry and
// constraint records, which the solver only reads and moves through the callbacks. A record reported
// through NodeErased is no longer used by the solver.
// Threading: one thread uses a container at a time; callbacks arrive on the calling thread, during
// the call that causes them. The solver keeps a process-wide current system, so a process drives one
// container at a time.
// Results: 1 success, 0 failure (an unknown geometry id included), 2 unknown constraint id (from
// RemoveConstraint only), 4 not supported. Evaluate and Drag answer 1 only when the solved model
// meets its constraints; the geometry then holds the solution, received through TransformGeometry.

#include <memory>
#include <string>
#include <vector>

#include "zrv/export.h"

namespace constraint {

// A point or direction; the wrapper zeroes the records it hands out, reads x and y and ignores z.
struct Vector3D {
  double x;
  double y;
  double z;
};

// A 4x4 matrix stored row by row. The plane motion sits in rows 0 and 1: rotation in columns 0 and
// 1, translation in column 3.
struct Transform3D {
  double m[4][4];
};

// Implemented by the host. Inputs by constant reference, outputs by pointer.
class ConstraintContainerCallbacks_i {
 public:
  virtual ~ConstraintContainerCallbacks_i() = default;
  // Moves the host geometry (id, type) by the transform; the answer is not read. A host applies the
  // plane map of rows 0 and 1 to every point it keeps (a circle's centre included) and multiplies a
  // circle's radius by sqrt(|m[0][0] * m[1][1] - m[0][1] * m[1][0]|), which is 1 for a motion.
  // A circle whose radius the solve changed receives, right after its motion, one more transform:
  // the uniform scale s = new radius / current radius about its (moved) centre c, rows 0 and 1 =
  // (s, 0, 0, c.x * (1 - s)) and (0, s, 0, c.y * (1 - s)), row 3 = (0, 0, 0, 1). The same record
  // carries the new radius itself in m[2][3] (0 in every motion), for a host that sets radii rather
  // than scaling them; when the current radius is 0 the rows are the identity and m[2][3] alone
  // carries the change.
  virtual int TransformGeometry(const int& id, const int& type, const Transform3D& transform) = 0;
  // Fills what fits the geometry: a point in `first`; two points of a line in `first` and
  // `second`; a circle's `radius` and `centre`. The outputs arrive zeroed; the answer is not read.
  virtual int GetGeometryData(const int& id, const int& type, Vector3D* first, Vector3D* second, Vector3D* third,
                              double* radius, Vector3D* centre) = 0;
  // A proposed constraint of host kind `kind` between (id, type) and (other id, other type).
  virtual int AutoConstraintFound(const int& id, const int& type, const int& other_id, const int& other_type,
                                  const int& kind) = 0;
  // A proposed dimension with its value; `extra` is a zero record of the wrapper's. A dimension of
  // one geometry (a radius) comes with other id and other type 0.
  virtual int AutoDimensionFound(const int& id, const int& type, const int& other_id, const int& other_type,
                                 const int& kind, const double& value, const Vector3D& extra) = 0;
  // Describes constraint id: the geometries it joins (for a radius only the first, whose type is not
  // used), its value and, for a distance, its direction. 0 when the host cannot describe it.
  virtual int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type,
                                double* value, Vector3D* direction) = 0;
  // The solver erased the node of geometry (id, type) or of constraint (id, type 0).
  virtual int NodeErased(const int& id, const int& type) = 0;
};

// The container the host drives.
class ConstraintContainer_c {
 public:
  virtual ~ConstraintContainer_c() {}
  virtual int IsInitialised() = 0;
  // Kinds: 1 point, 2 line, 6 circle, 8 parametric curve. Adding a filed (id, type) answers 1.
  virtual int AddGeometry(const int& id, const int& type, const int& kind) = 0;
  virtual int RemoveGeometry(const int& id, const int& type) = 0;
  // Only points (1) and lines (2) are fixed.
  virtual int FixGeometry(const int& id, const int& type, const int& kind) = 0;
  virtual int GeometryChanged(const int& id, const int& type) = 0;
  // Kinds: 1 distance (with its subkind), 2 angle, 4 radius, 5 parallel, 6 perpendicular,
  // 7 coincident. The geometries and the value come from GetConstraintData.
  virtual int AddConstraint(const int& id, const int& kind, const int& subkind) = 0;
  virtual int RemoveConstraint(const int& id) = 0;
  virtual int ConstraintChanged(const int& id) = 0;
  // Proposals come back through AutoConstraintFound; geometry id 0 stands for no geometry.
  virtual int AutoConstrain(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                            const int& mask) = 0;
  virtual int AutoDimension(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                            const int& mask) = 0;
  // Moves every listed geometry by the same plane motion and solves. 1 only when the solve
  // succeeded and the geometry satisfies every constraint afterwards; 0 otherwise.
  virtual int Drag(const std::vector<int>& ids, const std::vector<int>& types, const Transform3D& transform) = 0;
  // Solves the model (from scratch when it was never solved or was edited since). 1 only when the
  // geometry satisfies every constraint afterwards, 0 otherwise.
  virtual int Evaluate() = 0;
  virtual int Reset() = 0;
  virtual int Undo() = 0;
  // Writes the solver's debug dump into the named file.
  virtual int DebugTransmit(const std::string& file_name) = 0;
};

// Takes the callbacks object (the caller's pointer is left empty) and answers a new container. An
// empty pointer throws a newly allocated std::exception* ("No callbacks instance set") that the
// receiver owns.
ZRV_EXPORT std::unique_ptr<ConstraintContainer_c> GetManagerInstance(
    std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks);

}  // namespace constraint
