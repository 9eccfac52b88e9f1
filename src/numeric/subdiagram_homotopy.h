#pragma once
// Continuation state of a subdiagram solved by homotopy: the targets of the geometry and of the
// dimension values, the current lambda and the step control. Owned by its subdiagram while the
// continuation runs.

class ZRV2_subdiagram;

class ZRV2_subdiagram_homotopy {
 public:
  // The continuation itself is not built yet: no state is made, so the subdiagram's pointer stays null.
  virtual ~ZRV2_subdiagram_homotopy() = default;

  ZRV2_subdiagram* subdiagram = nullptr;  // the owner; not owned
};
