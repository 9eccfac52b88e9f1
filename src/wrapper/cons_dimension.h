#pragma once
// The wrapper's object for one host constraint: the host id, the host kind and subkind, the type the
// solver's dimension_type receives (host kind - 1) and the solver node made for it (a radius node for
// a radius, else a dimension node). It is the application pointer of that node. Owned by the
// container's constraint map; the nodes belong to the solver.

#include "zrv/host.h"

class ZRV2_d_node;
class ZRV2_r_node;

namespace constraint {

class ConstraintContainer_ci;

class Dimension_c {
 public:
  Dimension_c(ConstraintContainer_ci* container, int solver_type);
  Dimension_c(const Dimension_c&) = delete;
  Dimension_c& operator=(const Dimension_c&) = delete;
  // Clears both node pointers; erasing the solver node is the container's step before.
  virtual ~Dimension_c();

  // Host GetConstraintData for this id; only the value and the direction are kept. 0 without a
  // container.
  virtual int QueryData(double* value, Vector3D* direction);
  virtual int GetId() const;
  virtual int GetKind() const = 0;
  virtual int GetSubKind() const = 0;
  // Write the node (possibly empty); 0 only when the output is missing.
  virtual int GetNode(ZRV2_d_node** node) const;
  virtual int GetRadiusNode(ZRV2_r_node** node) const;
  virtual void SetId(const int& id);
  virtual int SetRadiusNode(ZRV2_r_node* node);
  virtual int SetNode(ZRV2_d_node* node);
  // The solver erased the node: forgets it (the container must never hand it back to the solver),
  // tells the host NodeErased (id, 0), then queues the id for removal from the container.
  virtual int OnErased();

  // The solver's constraint type (ZRV_DISTANCE 0 ...).
  int SolverType() const { return solver_type_; }
  bool operator==(const Dimension_c& other) const { return id_ == other.id_; }

 protected:
  ConstraintContainer_ci* container_;  // not owned
  int id_ = 0;
  int solver_type_;
  ZRV2_d_node* node_ = nullptr;         // not owned; empty for a radius
  ZRV2_r_node* radius_node_ = nullptr;  // not owned; used by the radius only
};

// Distance: host kind 1, solver type ZRV_DISTANCE; keeps the host's subkind (direction kind).
class consDistance2D_ci : public Dimension_c {
 public:
  consDistance2D_ci(ConstraintContainer_ci* container, int subkind);
  int GetKind() const override { return 1; }
  int GetSubKind() const override { return subkind_; }

 private:
  int subkind_;
};

// The other kinds carry subkind 0; host kind = solver type + 1.
template <int HostKind>
class consSimpleDimension2D_ci : public Dimension_c {
 public:
  explicit consSimpleDimension2D_ci(ConstraintContainer_ci* container) : Dimension_c(container, HostKind - 1) {}
  int GetKind() const override { return HostKind; }
  int GetSubKind() const override { return 0; }
};

class consAngle2D_ci : public consSimpleDimension2D_ci<2> {
 public:
  using consSimpleDimension2D_ci::consSimpleDimension2D_ci;
};
class consRadius2D_ci : public consSimpleDimension2D_ci<4> {
 public:
  using consSimpleDimension2D_ci::consSimpleDimension2D_ci;
};
class consParallel2D_ci : public consSimpleDimension2D_ci<5> {
 public:
  using consSimpleDimension2D_ci::consSimpleDimension2D_ci;
};
class consPerpendicular2D_ci : public consSimpleDimension2D_ci<6> {
 public:
  using consSimpleDimension2D_ci::consSimpleDimension2D_ci;
};
class consCoincident2D_ci : public consSimpleDimension2D_ci<7> {
 public:
  using consSimpleDimension2D_ci::consSimpleDimension2D_ci;
};

// Kinds 1, 2, 4, 5, 6, 7; none for any other kind, without a container, or when the container does
// not answer IsInitialised with 1.
Dimension_c* CreateConstraintObject(int kind, int subkind, ConstraintContainer_ci* container);

}  // namespace constraint
