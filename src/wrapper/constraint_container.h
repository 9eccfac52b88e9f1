#pragma once
// The containers behind the host entry. ConstraintContainer_ci keeps the host's callbacks object,
// the geometry map ((id, type) -> consGeometry_c, a tool hash table of per-id maps) and the
// constraint map (id -> Dimension_c), and the ids of constraints whose solver nodes were erased.
// Constraint2DContainer_ci adds the solver handle and turns every request into ZRV_ calls. The
// container owns the callbacks object, the handle, both maps and every object filed in them.

#include <map>
#include <memory>
#include <vector>

#include "wrapper/cons_dimension.h"
#include "wrapper/cons_geometry.h"
#include "zrv/host.h"

struct ZRV_dimension_system;
struct tool_hash_table;
class ZRV2_g_node;

namespace constraint {

// Geometries filed under one host id, by host type.
using GeometryTypeMap = std::map<int, std::unique_ptr<consGeometry_c>>;

// Cell of the constraint map.
struct ConstraintCell {
  std::unique_ptr<Dimension_c> object;
};

class ConstraintContainer_ci : public ConstraintContainer_c {
 public:
  // Takes the callbacks object; an empty pointer throws a new std::exception* ("No callbacks
  // instance set").
  explicit ConstraintContainer_ci(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks);
  ConstraintContainer_ci(const ConstraintContainer_ci&) = delete;
  ConstraintContainer_ci& operator=(const ConstraintContainer_ci&) = delete;
  ~ConstraintContainer_ci() override;

  int IsInitialised() override = 0;
  int AddGeometry(const int& id, const int& type, const int& kind) override;
  int RemoveGeometry(const int& id, const int& type) override;
  int FixGeometry(const int& id, const int& type, const int& kind) override = 0;
  int GeometryChanged(const int& id, const int& type) override;
  int AddConstraint(const int& id, const int& kind, const int& subkind) override;
  int RemoveConstraint(const int& id) override;
  int ConstraintChanged(const int& id) override;
  int AutoConstrain(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                    const int& mask) override;
  int AutoDimension(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                    const int& mask) override;
  int Drag(const std::vector<int>& ids, const std::vector<int>& types, const Transform3D& transform) override;
  int Evaluate() override;
  int Reset() override;
  int Undo() override;
  int DebugTransmit(const std::string& file_name) override;

  // Erases a solver node of kind ZRV_G_NODE 0, ZRV_D_NODE 1 or ZRV_R_NODE 2.
  virtual int EraseNode(int node_kind, void* node) = 0;
  // Notes a constraint whose solver node was erased (once per id).
  virtual int QueueConstraintRemoval(const int& id);
  // Destroys the objects of the queued ids still filed, then empties the queue.
  virtual int FlushConstraintRemovals();

  // ---- Maps ----
  int CreateMaps();
  int DestroyMaps();
  // Files the object under (id, type), destroying an object it replaces.
  int StoreGeometry(int id, int type, consGeometry_c* object);
  int FindGeometry(int id, int type, consGeometry_c** out) const;
  int EraseGeometry(int id, int type);
  // 0 (with an internal error message) when the id is filed already.
  int StoreConstraint(int id, Dimension_c* object);
  int FindConstraint(int id, Dimension_c** out) const;
  int EraseConstraint(int id);
  int FirstGeometry(int* id, GeometryTypeMap** types) const;
  int NextGeometry(int* id, GeometryTypeMap** types) const;
  int FirstConstraint(int* id, ConstraintCell** cell) const;
  int NextConstraint(int* id, ConstraintCell** cell) const;

  ConstraintContainerCallbacks_i* Callbacks() const { return callbacks_.get(); }

 protected:
  std::vector<int> pending_removals_;          // constraint ids whose solver nodes were erased
  tool_hash_table* geometry_map_ = nullptr;    // id -> owned GeometryTypeMap
  tool_hash_table* constraint_map_ = nullptr;  // id -> owned ConstraintCell
  std::unique_ptr<ConstraintContainerCallbacks_i> callbacks_;
};

class Constraint2DContainer_ci : public ConstraintContainer_ci {
 public:
  explicit Constraint2DContainer_ci(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks);
  ~Constraint2DContainer_ci() override;

  int IsInitialised() override;
  int AddGeometry(const int& id, const int& type, const int& kind) override;
  int RemoveGeometry(const int& id, const int& type) override;
  int FixGeometry(const int& id, const int& type, const int& kind) override;
  int GeometryChanged(const int& id, const int& type) override;
  int AddConstraint(const int& id, const int& kind, const int& subkind) override;
  int RemoveConstraint(const int& id) override;
  int ConstraintChanged(const int& id) override;
  int AutoConstrain(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                    const int& mask) override;
  // Proposes dimensions for the whole under-defined model through AutoDimensionFound; the
  // parameters are not read. 1 when the solver completed the run, 0 otherwise.
  int AutoDimension(const int& first_id, const int& first_type, const int& second_id, const int& second_type,
                    const int& mask) override;
  int Drag(const std::vector<int>& ids, const std::vector<int>& types, const Transform3D& transform) override;
  int Evaluate() override;
  int Reset() override;
  int Undo() override;
  int DebugTransmit(const std::string& file_name) override;
  int EraseNode(int node_kind, void* node) override;
  int QueueConstraintRemoval(const int& id) override;
  int FlushConstraintRemovals() override;

  int AddPointGeometry(int id, int type);
  int AddLineGeometry(int id, int type);
  int AddCircleGeometry(int id, int type);
  int AddParametricGeometry(int id, int type);
  // Step of AddConstraint for a radius on the circle filed under (first id, type 0).
  int AddRadiusConstraint(Dimension_c* object, int id, int first_id);
  // Files the object between the two geometries (a radius on the first only). Takes the object:
  // it is discarded when the answer is 0.
  int AddConstraintBetween(Dimension_c* object, int id, int first_id, int first_type, int second_id, int second_type);
  int FixGeometryNode(ZRV2_g_node* node);
  ZRV2_g_node* GetGeometryNode(int id, int type) const;
  ZRV2_d_node* GetConstraintNode(int id) const;
  bool IsConstraintRemovalQueued(int id) const;

  ZRV_dimension_system* Handle() const { return handle_; }

 private:
  int AddGeometryOfKind(int id, int type, int kind);

  ZRV_dimension_system* handle_ = nullptr;  // owned; constructed in place
  int initialised_ = 0;
};

// Allocates a Constraint2DContainer_ci over the callbacks.
std::unique_ptr<ConstraintContainer_c> CreateContainer(std::unique_ptr<ConstraintContainerCallbacks_i>&& callbacks);

}  // namespace constraint
