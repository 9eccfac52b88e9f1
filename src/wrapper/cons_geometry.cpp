/*
 * Ties one host geometry to its solver node and relays what the solver reports or asks to the
 * host, keyed by the id and type pair. The container creates the object by kind, sets both keys,
 * has the solver make the node with the object as its application pointer, then stores that node
 * and files the object. Relayed calls fetch the callbacks object afresh through one helper and
 * answer 0 when there is none; otherwise the host's own answer is returned.
 */
#include "wrapper/cons_geometry.h"

#include "wrapper/constraint_container.h"

namespace constraint {

consGeometry_c::consGeometry_c(ConstraintContainer_ci* container, int kind, int identify_code)
    : container_(container), kind_(kind), identify_code_(identify_code) {}

consGeometry_c::~consGeometry_c() { node_ = nullptr; }

int consGeometry_c::GetIdentifyCode() const { return identify_code_; }
void consGeometry_c::SetId(const int& id) { id_ = id; }
int consGeometry_c::GetId() const { return id_; }
void consGeometry_c::SetType(const int& type) { type_ = type; }
int consGeometry_c::GetType() const { return type_; }
int consGeometry_c::GetKind() const { return kind_; }

int consGeometry_c::SetNode(ZRV2_g_node* node) {
  node_ = node;
  return 1;
}

int consGeometry_c::GetNode(ZRV2_g_node** node) const {
  if (node == nullptr) return 0;
  *node = node_;
  // 1 does not promise a node: AddGeometry tests the written pointer itself and makes the geometry
  // anew when it is null.
  return 1;
}

ConstraintContainerCallbacks_i* consGeometry_c::host() const {
  return container_ != nullptr ? container_->Callbacks() : nullptr;
}

int consGeometry_c::QueryData(Vector3D* first, Vector3D* second, Vector3D* third, double* radius, Vector3D* centre) {
  ConstraintContainerCallbacks_i* const callbacks = host();
  if (callbacks == nullptr) return 0;
  // The output pointers go to the host unchanged, so a null one arrives there as null.
  return callbacks->GetGeometryData(id_, type_, first, second, third, radius, centre);
}

int consGeometry_c::OnAutoConstraint(const int& other_id, const int& other_type, const int& kind) {
  ConstraintContainerCallbacks_i* const callbacks = host();
  if (callbacks == nullptr) return 0;
  return callbacks->AutoConstraintFound(id_, type_, other_id, other_type, kind);
}

int consGeometry_c::OnAutoDimension(const int& other_id, const int& other_type, const int& kind, const double& value,
                                    const Vector3D& extra) {
  ConstraintContainerCallbacks_i* const callbacks = host();
  if (callbacks == nullptr) return 0;
  return callbacks->AutoDimensionFound(id_, type_, other_id, other_type, kind, value, extra);
}

int consGeometry_c::Transform(const Transform3D& transform) {
  ConstraintContainerCallbacks_i* const callbacks = host();
  if (callbacks == nullptr) return 0;
  return callbacks->TransformGeometry(id_, type_, transform);
}

int consGeometry_c::OnErased() {
  node_ = nullptr;  // the solver node is gone: nothing may reach it through this object any more
  ConstraintContainerCallbacks_i* const callbacks = host();
  if (callbacks == nullptr) return 0;
  // Unlike a constraint, no removal is queued. The object stays filed with an empty node until the
  // container removes that id and type or adds it again.
  return callbacks->NodeErased(id_, type_);
}

bool consGeometry_c::operator==(const consGeometry_c& other) const {
  // The node takes no part, so an object still equals its counterpart after the solver erased the
  // node.
  return id_ == other.id_ && type_ == other.type_ && kind_ == other.kind_;
}

consPoint2D_ci::consPoint2D_ci(ConstraintContainer_ci* container) : consGeometry_c(container, 1, 0) {}
consLine2D_ci::consLine2D_ci(ConstraintContainer_ci* container) : consGeometry_c(container, 2, 1) {}
consCircle2D_ci::consCircle2D_ci(ConstraintContainer_ci* container) : consGeometry_c(container, 6, 2) {}
consParametric2D_ci::consParametric2D_ci(ConstraintContainer_ci* container) : consGeometry_c(container, 8, 4) {}

consGeometry_c* CreateGeometryObject(int kind, ConstraintContainer_ci* container) {
  switch (kind) {
    case 2:
      return new consLine2D_ci(container);
    case 6:
      return new consCircle2D_ci(container);
    case 8:
      return new consParametric2D_ci(container);
    default:
      // The kind passed in is not kept here: kind 3 would yield a point whose GetKind is 1.
      // AddGeometry turns such kinds away before they get this far.
      return new consPoint2D_ci(container);
  }
}

}  // namespace constraint
