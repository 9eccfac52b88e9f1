/*
 * Ties one host constraint to the solver node made for it and passes data requests and erase
 * notices on to the host's callbacks object. The factory picks the class by host kind and returns
 * the object with id 0 and no node. The container then sets the id, creates the node with this
 * object as its application pointer, stores the node here and files the object.
 */
#include "wrapper/cons_dimension.h"

#include "wrapper/constraint_container.h"

namespace constraint {

Dimension_c::Dimension_c(ConstraintContainer_ci* container, int solver_type)
    : container_(container), solver_type_(solver_type) {}

Dimension_c::~Dimension_c() {
  node_ = nullptr;
  radius_node_ = nullptr;
}

int Dimension_c::QueryData(double* value, Vector3D* direction) {
  if (container_ == nullptr || container_->Callbacks() == nullptr) return 0;
  int first_id = 0;
  int first_type = 0;
  int second_id = 0;
  int second_type = 0;
  double value_sink = 0.0;
  Vector3D direction_sink{0.0, 0.0, 0.0};
  return container_->Callbacks()->GetConstraintData(id_, &first_id, &first_type, &second_id, &second_type,
                                                    value != nullptr ? value : &value_sink,
                                                    direction != nullptr ? direction : &direction_sink);
}

int Dimension_c::GetId() const { return id_; }

int Dimension_c::GetNode(ZRV2_d_node** node) const {
  if (node == nullptr) return 0;
  *node = node_;
  return 1;
}

int Dimension_c::GetRadiusNode(ZRV2_r_node** node) const {
  if (node == nullptr) return 0;
  *node = radius_node_;
  return 1;
}

void Dimension_c::SetId(const int& id) { id_ = id; }

int Dimension_c::SetRadiusNode(ZRV2_r_node* node) {
  radius_node_ = node;
  return 1;
}

int Dimension_c::SetNode(ZRV2_d_node* node) {
  node_ = node;
  return 1;
}

int Dimension_c::OnErased() {
  // The solver nodes are gone: nothing may reach them through this object any more.
  node_ = nullptr;
  radius_node_ = nullptr;
  if (container_ == nullptr || container_->Callbacks() == nullptr) return 0;
  const int answer = container_->Callbacks()->NodeErased(id_, 0);
  // Only queued: dropping the map entry here would destroy this object inside its own method. The
  // container's FlushConstraintRemovals erases it later.
  container_->QueueConstraintRemoval(id_);
  return answer;
}

consDistance2D_ci::consDistance2D_ci(ConstraintContainer_ci* container, int subkind)
    : Dimension_c(container, 0), subkind_(subkind) {}

Dimension_c* CreateConstraintObject(int kind, int subkind, ConstraintContainer_ci* container) {
  if (container == nullptr || container->IsInitialised() != 1) return nullptr;
  switch (kind) {
    case 1:
      return new consDistance2D_ci(container, subkind);
    case 2:
      return new consAngle2D_ci(container);
    case 4:
      // Host kind 4 becomes solver type 3 through the template. Kind 3 has no class and ends in
      // the default branch.
      return new consRadius2D_ci(container);
    case 5:
      return new consParallel2D_ci(container);
    case 6:
      return new consPerpendicular2D_ci(container);
    case 7:
      return new consCoincident2D_ci(container);
    default:
      return nullptr;
  }
}

}  // namespace constraint
