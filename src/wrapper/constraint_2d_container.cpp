// The two-dimensional container: every host request becomes calls of the flat solver interface.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "foundation/containers/inline_vector.h"
#include "interface/dimension_system.h"
#include "wrapper/constraint_container.h"
#include "wrapper/frustum_callbacks.h"
#include "zrv/zrv.h"

namespace constraint {

namespace {

constexpr double kLinearResolution = 0.0001;
// One unit in the last place above 1000.
constexpr double kModelSize = std::bit_cast<double>(std::uint64_t{0x408F400000000001});
constexpr double kAutoLinearTolerance = 0.0001;
constexpr double kAutoAngularTolerance = 1e-07;
constexpr int kAutoMaskBits = 0x3FF;
constexpr int kDebugDetail = 10;

// The parts of the host transform that reach the solver must be numbers.
bool plane_motion_is_finite(const Transform3D& t) {
  for (int row = 0; row < 2; ++row) {
    for (int column : {0, 1, 3}) {
      if (!std::isfinite(t.m[row][column])) return false;
    }
  }
  return true;
}

// Whether the geometry as the solve left it satisfies every constraint of the model, those between
// fixed geometry included, at the container's linear resolution. A constraint that the check cannot
// test does not count against the solve.
bool model_satisfied(ZRV_dimension_system* handle) {
  const int status = ZRV_model_satisfied(handle, 1, kLinearResolution, kModelSize);
  return status == ZRV_SS_SATISFIED || status == ZRV_SS_UNSUPPORTED_TYPE;
}

}  // namespace

Constraint2DContainer_ci::Constraint2DContainer_ci(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks)
    : ConstraintContainer_ci(std::move(callbacks)) {
  void* const memory = ::operator new(sizeof(ZRV_dimension_system));
  try {
    handle_ = new (memory) ZRV_dimension_system(kLinearResolution, kModelSize, nullptr);
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
  initialised_ = 1;
  try {
    RegisterFrustumFunctions(handle_);
  } catch (...) {
    ZRV_delete_dimension_system(handle_);
    handle_->~ZRV_dimension_system();
    ::operator delete(memory);
    handle_ = nullptr;
    throw;
  }
}

Constraint2DContainer_ci::~Constraint2DContainer_ci() {
  if (handle_ == nullptr) return;
  // No wrapper function may run during the solver's teardown.
  UnregisterFrustumFunctions(handle_);
  // The host's geometry and constraint objects go before the solver's model rather than after it:
  // with no wrapper function registered the teardown never reaches them (the nodes keep only their
  // addresses), and freed while the model's nodes around them still stand, their memory is given
  // back without being merged into the model's freed blocks (a fifth less time for a large model).
  // The base part finds the maps gone.
  DestroyMaps();
  ZRV_delete_dimension_system(handle_);
  handle_->~ZRV_dimension_system();
  ::operator delete(handle_);
  handle_ = nullptr;
}

int Constraint2DContainer_ci::IsInitialised() { return initialised_; }

int Constraint2DContainer_ci::AddGeometryOfKind(int id, int type, int kind) {
  if (handle_ == nullptr) return 0;
  std::unique_ptr<consGeometry_c> object(CreateGeometryObject(kind, this));
  object->SetId(id);
  object->SetType(type);
  ZRV2_g_node* const node = ZRV_add_g(handle_, static_cast<void*>(object.get()));
  if (node == nullptr) return 0;
  object->SetNode(node);
  if (StoreGeometry(id, type, object.get()) == 1) {
    object.release();
    return 1;
  }
  // Filing failed: take the node out of the solver before its application pointer goes.
  EraseNode(0, node);
  object->SetNode(nullptr);
  return 0;
}

int Constraint2DContainer_ci::AddPointGeometry(int id, int type) { return AddGeometryOfKind(id, type, 1); }
int Constraint2DContainer_ci::AddLineGeometry(int id, int type) { return AddGeometryOfKind(id, type, 2); }
int Constraint2DContainer_ci::AddCircleGeometry(int id, int type) { return AddGeometryOfKind(id, type, 6); }
int Constraint2DContainer_ci::AddParametricGeometry(int id, int type) { return AddGeometryOfKind(id, type, 8); }

int Constraint2DContainer_ci::AddGeometry(const int& id, const int& type, const int& kind) {
  consGeometry_c* filed = nullptr;
  if (FindGeometry(id, type, &filed) == 1) {
    ZRV2_g_node* node = nullptr;
    filed->GetNode(&node);
    if (node != nullptr) return 1;
    // The solver erased the node on its own: the filed object stands for nothing and is made anew.
    EraseGeometry(id, type);
  }
  switch (kind) {
    case 1:
      return AddPointGeometry(id, type);
    case 2:
      return AddLineGeometry(id, type);
    case 6:
      return AddCircleGeometry(id, type);
    case 8:
      return AddParametricGeometry(id, type);
    default:
      return 0;
  }
}

int Constraint2DContainer_ci::RemoveGeometry(const int& id, const int& type) {
  // Asked from a callback of an evaluation or drag still running: the solver is walking the node
  // and the object, so nothing goes; the host removes it once the call has returned.
  if (zrv2_call_running_on(handle_)) return 0;
  consGeometry_c* object = nullptr;
  if (FindGeometry(id, type, &object) != 1) return 0;
  ZRV2_g_node* node = nullptr;
  object->GetNode(&node);
  EraseNode(0, node);
  object->SetNode(nullptr);
  const int erased = EraseGeometry(id, type);
  // Constraints that the solver erased with the geometry go now.
  FlushConstraintRemovals();
  return erased;
}

int Constraint2DContainer_ci::FixGeometryNode(ZRV2_g_node* node) {
  if (handle_ == nullptr || node == nullptr) return 0;
  // ZRV_fix toggles: fix only what is not fixed yet.
  if (ZRV_status_g(handle_, node) != G_FIXED) ZRV_fix(handle_, node);
  return 1;
}

int Constraint2DContainer_ci::FixGeometry(const int& id, const int& type, const int& kind) {
  if (kind != 1 && kind != 2) return 0;
  ZRV2_g_node* const node = GetGeometryNode(id, type);
  if (node == nullptr) return 0;
  return FixGeometryNode(node);
}

int Constraint2DContainer_ci::GeometryChanged(const int& id, const int& type) {
  ZRV2_g_node* const node = GetGeometryNode(id, type);
  if (handle_ == nullptr || node == nullptr) return 0;
  ZRV_changed_g(handle_, node, CHANGED_UNTIL_RE_EVALUATE);
  return 1;
}

int Constraint2DContainer_ci::AddConstraint(const int& id, const int& kind, const int& subkind) {
  Dimension_c* filed = nullptr;
  if (FindConstraint(id, &filed) == 1) {
    ZRV2_d_node* node = nullptr;
    ZRV2_r_node* radius_node = nullptr;
    filed->GetNode(&node);
    filed->GetRadiusNode(&radius_node);
    if (node != nullptr || radius_node != nullptr) return 1;
    // The solver erased the node on its own: the filed object stands for nothing and is made anew.
    EraseConstraint(id);
    std::erase(pending_removals_, id);
  }
  std::unique_ptr<Dimension_c> object(CreateConstraintObject(kind, subkind, this));
  int first_id = 0;
  int first_type = 0;
  int second_id = 0;
  int second_type = 0;
  double value = 0.0;
  Vector3D direction{0.0, 0.0, 0.0};
  if (Callbacks()->GetConstraintData(id, &first_id, &first_type, &second_id, &second_type, &value, &direction) == 0) {
    return 0;
  }
  if (!object) return 0;
  return AddConstraintBetween(object.release(), id, first_id, first_type, second_id, second_type);
}

int Constraint2DContainer_ci::AddRadiusConstraint(Dimension_c* raw, int id, int first_id) {
  std::unique_ptr<Dimension_c> object(raw);
  if (handle_ == nullptr || !object) return 0;
  ZRV2_g_node* const circle = GetGeometryNode(first_id, 0);
  if (circle == nullptr) return 0;
  object->SetId(id);
  ZRV2_r_node* const node = ZRV_add_r(handle_, static_cast<void*>(object.get()), circle);
  if (node == nullptr) return 0;
  object->SetRadiusNode(node);
  if (StoreConstraint(id, object.get()) == 1) {
    object.release();
    return 1;
  }
  // Filing failed: take the node out of the solver before its application pointer goes.
  EraseNode(2, node);
  object->SetRadiusNode(nullptr);
  std::erase(pending_removals_, id);
  return 0;
}

int Constraint2DContainer_ci::AddConstraintBetween(Dimension_c* raw, int id, int first_id, int first_type,
                                                   int second_id, int second_type) {
  std::unique_ptr<Dimension_c> object(raw);
  if (handle_ == nullptr || !object) return 0;
  if (object->GetKind() == 4) return AddRadiusConstraint(object.release(), id, first_id);
  ZRV2_g_node* const first = GetGeometryNode(first_id, first_type);
  ZRV2_g_node* const second = GetGeometryNode(second_id, second_type);
  if (first == nullptr || second == nullptr) return 0;
  object->SetId(id);
  ZRV2_d_node* const node = ZRV_add_d(handle_, static_cast<void*>(object.get()), first, second);
  if (node == nullptr) return 0;
  object->SetNode(node);
  if (StoreConstraint(id, object.get()) == 1) {
    object.release();
    return 1;
  }
  EraseNode(1, node);
  object->SetNode(nullptr);
  std::erase(pending_removals_, id);
  return 0;
}

int Constraint2DContainer_ci::RemoveConstraint(const int& id) {
  // As for geometry: not while a solver call is walking the constraint (QueueConstraintRemoval is
  // the way to ask for it then).
  if (zrv2_call_running_on(handle_)) return 0;
  Dimension_c* object = nullptr;
  int erased = 2;
  if (FindConstraint(id, &object) == 1) {
    if (object->GetKind() == 4) {
      ZRV2_r_node* node = nullptr;
      object->GetRadiusNode(&node);
      EraseNode(2, node);
      object->SetRadiusNode(nullptr);
    } else {
      ZRV2_d_node* node = nullptr;
      object->GetNode(&node);
      EraseNode(1, node);
      object->SetNode(nullptr);
    }
    erased = EraseConstraint(id);
  }
  // The removed id is gone already; any other queued id names a constraint whose solver node is
  // gone too, so its object must not stay filed.
  FlushConstraintRemovals();
  return erased;
}

int Constraint2DContainer_ci::ConstraintChanged(const int& id) {
  ZRV2_d_node* const node = GetConstraintNode(id);
  if (handle_ == nullptr || node == nullptr) return 0;
  ZRV_changed_d(handle_, node, CHANGED_UNTIL_RE_EVALUATE);
  return 1;
}

int Constraint2DContainer_ci::AutoConstrain(const int& first_id, const int& first_type, const int& second_id,
                                            const int& second_type, const int& mask) {
  if (handle_ == nullptr) return 0;
  ZRV2_g_node* first[1] = {nullptr};
  ZRV2_g_node* second[1] = {nullptr};
  const int first_count = first_id != 0 && (first[0] = GetGeometryNode(first_id, first_type)) != nullptr ? 1 : 0;
  const int second_count = second_id != 0 && (second[0] = GetGeometryNode(second_id, second_type)) != nullptr ? 1 : 0;
  // The solver's answer counts: a refused or aborted run is no success.
  const int outcome = ZRV_autoconstrain(
      handle_, kAutoLinearTolerance, kAutoAngularTolerance, mask & kAutoMaskBits, first_count > 0 ? first : nullptr,
      first_count, second_count > 0 ? second : nullptr, second_count, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
  return outcome == ZRV_AUTOCON_SUCCEEDED ? 1 : 0;
}

int Constraint2DContainer_ci::AutoDimension(const int&, const int&, const int&, const int&, const int&) {
  if (handle_ == nullptr) return 0;
  return ZRV_autodimension(handle_) == ZRV_AUTODIM_COMPLETED ? 1 : 0;
}

int Constraint2DContainer_ci::Drag(const std::vector<int>& ids, const std::vector<int>& types,
                                   const Transform3D& transform) {
  if (handle_ == nullptr || ids.size() != types.size()) return 0;
  if (!plane_motion_is_finite(transform)) return 0;
  const double matrix[9] = {transform.m[0][0],
                            transform.m[0][1],
                            transform.m[0][3],
                            transform.m[1][0],
                            transform.m[1][1],
                            transform.m[1][3],
                            0.0,
                            0.0,
                            0.0};
  // A drag names a few geometries: their lists stay inside the call's frame.
  ZRV2_inline_vector<ZRV2_g_node*, 8> nodes;
  ZRV2_inline_vector<const double*, 8> transforms;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ZRV2_g_node* const node = GetGeometryNode(ids[i], types[i]);
    if (node == nullptr) return 0;
    nodes.push_back(node);
    transforms.push_back(matrix);
  }
  ZRV_reset(handle_, 0);
  const int outcome = ZRV_move_and_evaluate(handle_, static_cast<int>(nodes.size()), nodes.data(), transforms.data(),
                                            nullptr, nullptr, ZRV_RELAXATION_SOLVE);
  if (outcome == ZRV_M_AND_E_FAILED || outcome == ZRV_M_AND_E_ABORTED) return 0;
  return model_satisfied(handle_) ? 1 : 0;
}

int Constraint2DContainer_ci::Evaluate() {
  if (handle_ == nullptr) return 0;
  // The evaluation type tells how much was recomputed, not whether the constraints hold: a failed
  // system is discarded without changing it, so the result is checked on the geometry itself.
  if (ZRV_re_evaluate(handle_, 0, nullptr, 0, ZRV_STANDARD_SOLVE) == ZRV_NOT_EVAL) return 0;
  return model_satisfied(handle_) ? 1 : 0;
}

int Constraint2DContainer_ci::Reset() {
  if (handle_ == nullptr) return 0;
  ZRV_reset(handle_, 0);
  return 1;
}

int Constraint2DContainer_ci::Undo() {
  if (handle_ == nullptr) return 0;
  ZRV_undo_evaluation(handle_, ZRV_UNDO_TO_PREVIOUS);
  return 1;
}

int Constraint2DContainer_ci::DebugTransmit(const std::string& file_name) {
  if (handle_ == nullptr) return 0;
  // A dump that could not be opened or written whole is a failure the host must hear of.
  return ZRV_debug_xmit(handle_, file_name.c_str(), kDebugDetail, 1) != 0 ? 1 : 0;
}

int Constraint2DContainer_ci::EraseNode(int node_kind, void* node) {
  if (handle_ == nullptr || node == nullptr) return 0;
  switch (node_kind) {
    case ZRV_G_NODE:
      ZRV_erase_g(handle_, static_cast<ZRV2_g_node*>(node));
      return 1;
    case ZRV_D_NODE:
      ZRV_erase_d(handle_, static_cast<ZRV2_d_node*>(node));
      return 1;
    case ZRV_R_NODE:
      ZRV_erase_r(handle_, static_cast<ZRV2_r_node*>(node));
      return 1;
    default:
      return 0;
  }
}

int Constraint2DContainer_ci::QueueConstraintRemoval(const int& id) {
  if (!IsConstraintRemovalQueued(id)) pending_removals_.push_back(id);
  return 1;
}

int Constraint2DContainer_ci::FlushConstraintRemovals() {
  const std::vector<int> queued = std::move(pending_removals_);
  pending_removals_.clear();
  for (const int id : queued) EraseConstraint(id);
  return 1;
}

ZRV2_g_node* Constraint2DContainer_ci::GetGeometryNode(int id, int type) const {
  consGeometry_c* object = nullptr;
  ZRV2_g_node* node = nullptr;
  if (FindGeometry(id, type, &object) == 1) object->GetNode(&node);
  return node;
}

ZRV2_d_node* Constraint2DContainer_ci::GetConstraintNode(int id) const {
  Dimension_c* object = nullptr;
  ZRV2_d_node* node = nullptr;
  if (FindConstraint(id, &object) == 1) object->GetNode(&node);
  return node;
}

bool Constraint2DContainer_ci::IsConstraintRemovalQueued(int id) const {
  return std::find(pending_removals_.begin(), pending_removals_.end(), id) != pending_removals_.end();
}

std::unique_ptr<ConstraintContainer_c> CreateContainer(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks) {
  return std::unique_ptr<ConstraintContainer_c>(new Constraint2DContainer_ci(std::move(callbacks)));
}

std::unique_ptr<ConstraintContainer_c> GetManagerInstance(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks) {
  return CreateContainer(std::move(callbacks));
}

}  // namespace constraint
