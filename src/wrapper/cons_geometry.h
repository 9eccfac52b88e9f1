#pragma once
// The wrapper's object for one host geometry: the host keys (id, type), the host kind, the code the
// solver's g_identify receives, and the solver node made for it. It is the application pointer of
// that node. Owned by the container's geometry map; the node belongs to the solver.

#include "zrv/host.h"

class ZRV2_g_node;

namespace constraint {

class ConstraintContainer_ci;

class consGeometry_c {
 public:
  consGeometry_c(ConstraintContainer_ci* container, int kind, int identify_code);
  consGeometry_c(const consGeometry_c&) = delete;
  consGeometry_c& operator=(const consGeometry_c&) = delete;
  // Clears the node pointer; erasing the solver node is the container's step before.
  virtual ~consGeometry_c();

  virtual int GetIdentifyCode() const;
  virtual void SetId(const int& id);
  virtual int GetId() const;
  virtual void SetType(const int& type);
  virtual int GetType() const;
  virtual int GetKind() const;
  virtual int SetNode(ZRV2_g_node* node);
  // Host GetGeometryData for this id and type; 0 without a container.
  virtual int QueryData(Vector3D* first, Vector3D* second, Vector3D* third, double* radius, Vector3D* centre);
  // Writes the node (possibly empty); 0 only when the output is missing.
  virtual int GetNode(ZRV2_g_node** node) const;
  virtual int OnAutoConstraint(const int& other_id, const int& other_type, const int& kind);
  virtual int OnAutoDimension(const int& other_id, const int& other_type, const int& kind, const double& value,
                              const Vector3D& extra);
  virtual int Transform(const Transform3D& transform);
  // The solver erased the node: forgets it (the container must never hand it back to the solver) and
  // tells the host NodeErased with this id and type.
  virtual int OnErased();

  // Same id, type and kind.
  bool operator==(const consGeometry_c& other) const;

 private:
  ConstraintContainerCallbacks_i* host() const;

  ConstraintContainer_ci* container_;  // not owned; reaches the host's callbacks object
  ZRV2_g_node* node_ = nullptr;        // not owned; empty until the solver made it
  int id_ = 0;
  int type_ = 0;       // second host key
  int kind_;           // host geometry kind: 1, 2, 6 or 8
  int identify_code_;  // ZRV_POINT 0, ZRV_LINE 1, ZRV_CIRCLE 2, ZRV_PARAMETRIC 4
};

class consPoint2D_ci : public consGeometry_c {
 public:
  explicit consPoint2D_ci(ConstraintContainer_ci* container);
};

class consLine2D_ci : public consGeometry_c {
 public:
  explicit consLine2D_ci(ConstraintContainer_ci* container);
};

class consCircle2D_ci : public consGeometry_c {
 public:
  explicit consCircle2D_ci(ConstraintContainer_ci* container);
};

class consParametric2D_ci : public consGeometry_c {
 public:
  explicit consParametric2D_ci(ConstraintContainer_ci* container);
};

// Kind 2 a line, 6 a circle, 8 a parametric curve, anything else a point.
consGeometry_c* CreateGeometryObject(int kind, ConstraintContainer_ci* container);

}  // namespace constraint
