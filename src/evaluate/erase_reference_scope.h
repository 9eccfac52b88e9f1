#pragma once

#include <vector>

class ZRV2_g_node;
class ZRV2_idimension_system;

// While a system releases the geometry an evaluation made, each released node would sweep every
// constraint list for constraints that name it beside their end links (a kept midpoint point, a
// star's third geometry, a measured reference ...). This scope gathers, once, every geometry that
// any constraint names that way; a released node outside that gathering skips the sweep. Nothing
// made inside the scope may add such a reference: the scope covers releases only.
class ZRV2_erase_reference_scope {
 public:
  explicit ZRV2_erase_reference_scope(ZRV2_idimension_system* system);
  ~ZRV2_erase_reference_scope();
  ZRV2_erase_reference_scope(const ZRV2_erase_reference_scope&) = delete;
  ZRV2_erase_reference_scope& operator=(const ZRV2_erase_reference_scope&) = delete;

  // True when some constraint of the system may name g beside its end links.
  bool may_be_named(const ZRV2_idimension_system* system, const ZRV2_g_node* g) const;
  // The scope open on this thread, or null.
  static const ZRV2_erase_reference_scope* active();

 private:
  ZRV2_idimension_system* system_;
  std::vector<const ZRV2_g_node*> named_;  // sorted
  const ZRV2_erase_reference_scope* outer_;
};
