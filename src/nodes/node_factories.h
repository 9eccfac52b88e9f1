#pragma once
// The help-point equation terms and the lists the dimension system's node factories use (the factory
// operations themselves are members of ZRV2_idimension_system, defined in node_factories.cpp).

#include <cstdint>

#include "nodes/ap_node.h"

class ZRV2_p_node;
class ZRV2_e_node;
class ZRV2_pncf_node_list;

// The curve-function link of a help-point term: the equation it belongs to (its value node) and the
// application's term pointer, in the help point's term list; pushed on the equation's stack of
// parameter terms.
class ZRV2_pncf_node : public ZRV2_ap_node {
 public:
  // Linked at the front of `list` and pushed on the equation's parameter terms.
  ZRV2_pncf_node(ZRV2_pncf_node_list* list, ZRV2_e_node* equation, void* pointer, std::uint32_t* pool);
  // Takes the term off the equation's stack, then unlinks and deletes it.
  void erase() override;
  ZRV2_e_node* equation_node() const;

  void* application_pointer;  // the application's term; not owned
};

// The parameter terms of a help-point p_node, owned by the p_node. Its destructor erases the terms
// it still holds.
class ZRV2_pncf_node_list : public ZRV2_ap_node_list {
 public:
  explicit ZRV2_pncf_node_list(ZRV2_p_node* owner_) : ZRV2_ap_node_list(static_cast<void*>(owner_)), owner(owner_) {}
  ~ZRV2_pncf_node_list() override;
  ZRV2_pncf_node_list(const ZRV2_pncf_node_list&) = delete;
  ZRV2_pncf_node_list& operator=(const ZRV2_pncf_node_list&) = delete;
  // The first term of the equation; null when none.
  ZRV2_pncf_node* find_term_of(const ZRV2_e_node* equation) const;

  ZRV2_p_node* owner;  // not owned
};

// The application's equation type that makes an inequality node.
inline constexpr int kEquationTypeInequality = 2;
