#pragma once
// A subdiagram of the numerical solver: the geometry records and constraints of one numerical solve.
// The node model asks it only whether it holds a geometry node (as a primary or secondary record)
// or a constraint node.

class ZRV2_g_node;
class ZRV2_d_node;

// PROVISIONAL: the subdiagram numerical solver is not built; its records are not kept here yet, so
// the base answers that it holds nothing. The solver's subdiagram replaces these bodies.
class ZRV2_subdiagram {
 public:
  ZRV2_subdiagram() = default;
  virtual ~ZRV2_subdiagram() = default;
  ZRV2_subdiagram(const ZRV2_subdiagram&) = delete;
  ZRV2_subdiagram& operator=(const ZRV2_subdiagram&) = delete;

  // 1 when `g` is the node of one of the searched geometry records (secondary and/or primary).
  virtual int contains_g_node(ZRV2_g_node* /*g*/, int /*search_secondary*/, int /*search_primary*/) { return 0; }
  // 1 when the subdiagram holds the constraint node.
  virtual int contains_d_node(ZRV2_d_node* /*node*/) { return 0; }
};
