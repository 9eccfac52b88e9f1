#pragma once
// Freedom nodes of the freedom analysis: one degree of freedom each (of a geometry node, of a
// constraint's value, of a help parameter, or a generalised combination of other freedoms), with a
// state FIXED / DEPENDENT / INDEPENDENT. A DEPENDENT freedom's relation to the freedoms it depends on
// is a set of link pairs: a dependent half (with the coefficient) in its dependencies list and a
// dependee half in the other freedom's dependees list, each pointing at the other. Freedoms live in
// the processor's lists; erasing a freedom erases its link halves (and their partners) too.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_d_node;
class ZRV2_foa_processor;
class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_p_node;
class ZRV2_v_node;
class ZRV2_foa_auxiliary_freedom_node;
class ZRV2_foa_generalised_freedom;
class ZRV2_foa_dependent_freedom_list;
class ZRV2_foa_dependee_freedom_list;
template <class T>
class ZRV2_stack;
namespace Tarnis::zrv2::matrix::v1 {
class matrix;
}

// Freedom states.
inline constexpr int kFoaFixed = 0;
inline constexpr int kFoaDependent = 1;
inline constexpr int kFoaIndependent = 2;

// The derivatives of one equation with respect to the freedoms of one geometry: entries 0-5
// (translation x, translation y, rotation (index 1 for lines), scale, radius or offset freedoms) and
// the help-parameter derivative with its parameter scale (1, or 1/(2 pi) for circles and ellipses).
struct ZRV2_foa_derivatives {
  double entry[6] = {0, 0, 0, 0, 0, 0};
  double help_parameter = 0.0;
  double parameter_scale = 1.0;
  void clear() {
    for (double& e : entry) e = 0.0;
    help_parameter = 0.0;
  }
};

// A processor's freedom list (owner: the processor; null for "solving_freedoms").
class ZRV2_foa_freedom_node_list : public ZRV2_node_list {
 public:
  ZRV2_foa_freedom_node_list(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                             ZRV2_foa_processor* owner)
      : statistics(statistics), context(context), owner(owner) {}
  ZRV2_model_statistics* statistics;
  ZRV2_manager_globals* context;
  ZRV2_foa_processor* owner;  // not owned
};

class ZRV2_foa_freedom_node : public ZRV2_node {
 public:
  // A freedom of `g_node` (statistics and context from the node) linked into `list`.
  ZRV2_foa_freedom_node(ZRV2_g_node* g_node, ZRV2_foa_freedom_node_list* list);
  // A freedom of no geometry node (statistics and context from the list).
  explicit ZRV2_foa_freedom_node(ZRV2_foa_freedom_node_list* list);
  ~ZRV2_foa_freedom_node() override;

  // Erases every link of both link lists (with their partners) and the lists, then the node.
  void erase() override;
  virtual ZRV2_v_node* constraint() { return nullptr; }
  virtual ZRV2_v_node* auxiliary_constraint() { return nullptr; }
  virtual int is_constraint_freedom() { return 0; }
  // The freedom's derivative from one geometry's derivative record.
  virtual double derivative_in(const ZRV2_foa_derivatives& context);
  virtual double help_parameter_derivative(const ZRV2_foa_derivatives& /*end_1*/,
                                           const ZRV2_foa_derivatives& /*end_2*/) {
    return 0.0;
  }
  virtual ZRV2_foa_auxiliary_freedom_node* as_auxiliary() { return nullptr; }
  virtual ZRV2_foa_generalised_freedom* as_generalised() { return nullptr; }

  // The link lists, made (owner this freedom) on first use; later calls return the same list.
  ZRV2_foa_dependent_freedom_list* make_dependencies_list();
  ZRV2_foa_dependee_freedom_list* make_dependees_list();
  void set_state(int value) { state = value; }
  void set_freedom_index(int value) { freedom_index = value; }
  // DEPENDENT: sum of |coefficient| over links to constraint freedoms; 0.0 in other states.
  double constraint_weight();
  // LINE index 1; ELLIPSE, PARAMETRIC, SPLINE, CONIC, the set kinds and RELATIVE_TRANSFORM index 2.
  bool is_rotation_freedom();
  // The same with CIRCULAR_PATTERN in the second group.
  bool is_rotation_freedom_with_patterns();
  // The processor of the list the freedom is in (through the list's owner); null when none.
  ZRV2_foa_processor* processor() const;
  int dependency_count() const;

  ZRV2_model_statistics* statistics = nullptr;
  ZRV2_manager_globals* context = nullptr;
  ZRV2_g_node* geometry_node = nullptr;  // null for freedoms of no geometry node
  std::int32_t freedom_index = -1;       // in the geometry's own numbering; -1 none
  std::int32_t local_index = -1;         // in the owning record's canonical layout; -1 none
  std::int32_t state = kFoaIndependent;
  ZRV2_foa_dependent_freedom_list* dependencies = nullptr;  // owned; made on first use
  ZRV2_foa_dependee_freedom_list* dependees = nullptr;      // owned; made on first use
  std::int32_t column = 0;                                  // matrix index while a record is analysed, else 0
  std::int32_t second_column = 0;                           // second work index while a record is analysed, else 0
  std::int32_t counter = 0;
};

class ZRV2_foa_constraint_freedom_node : public ZRV2_foa_freedom_node {
 public:
  ZRV2_foa_constraint_freedom_node(ZRV2_v_node* constraint, ZRV2_foa_freedom_node_list* list)
      : ZRV2_foa_freedom_node(list), constraint_node(constraint) {}
  ZRV2_v_node* constraint() override { return constraint_node; }
  int is_constraint_freedom() override { return 1; }
  ZRV2_v_node* constraint_node;  // the constraint whose value this is; not owned
};

class ZRV2_foa_auxiliary_freedom_node : public ZRV2_foa_freedom_node {
 public:
  explicit ZRV2_foa_auxiliary_freedom_node(ZRV2_foa_freedom_node_list* list) : ZRV2_foa_freedom_node(list) {}
  ZRV2_v_node* auxiliary_constraint() override { return constraint_node; }
  double derivative_in(const ZRV2_foa_derivatives&) override { return 0.0; }
  // The help-parameter derivative of its end's record (end 1 unless the end is 1) over its scale.
  double help_parameter_derivative(const ZRV2_foa_derivatives& end_1, const ZRV2_foa_derivatives& end_2) override;
  ZRV2_foa_auxiliary_freedom_node* as_auxiliary() override { return this; }
  // Creates the freedom data of the constraint's help p_node at its end when it has none.
  void make_help_point_data();

  std::int32_t end = -1;                   // 0 or 1: the constraint end whose help parameter this is
  ZRV2_v_node* constraint_node = nullptr;  // not owned
  ZRV2_p_node* help_point = nullptr;       // the p_node of a help point's data; not owned
};

class ZRV2_foa_generalised_freedom : public ZRV2_foa_freedom_node {
 public:
  explicit ZRV2_foa_generalised_freedom(ZRV2_foa_freedom_node_list* list);
  ~ZRV2_foa_generalised_freedom() override;
  void erase() override;
  // Sum over terms of coefficient x the context's derivative at the term's freedom index.
  double derivative_in(const ZRV2_foa_derivatives& context) override;
  ZRV2_foa_generalised_freedom* as_generalised() override { return this; }

  // Terms from the nonzero (or NaN) entries of row `row`; each term is the first freedom on the
  // stack (newest first) whose second column equals the entry's column (null when none).
  void take_row(const Tarnis::zrv2::matrix::v1::matrix& m, int row, ZRV2_stack<ZRV2_foa_freedom_node>& freedoms);
  // Removes, keeping order, the terms whose coefficient is below the angular resolution.
  void drop_small_terms();
  // Linear combination of the stacked freedoms (generalised ones expand into their terms).
  void combine(ZRV2_stack<ZRV2_foa_freedom_node>& freedoms, ZRV2_stack<double>& coefficients);
  void add_to_term(ZRV2_foa_freedom_node* freedom, double value);

  std::int32_t term_count = 0;
  ZRV2_foa_freedom_node** terms = nullptr;  // owned array; entries not owned
  double* coefficients = nullptr;           // owned array

 private:
  void free_arrays();
};

// Dependent half of a link: in the dependencies of the DEPENDENT freedom; holds the coefficient.
class ZRV2_foa_dependent_freedom_node : public ZRV2_node {
 public:
  ZRV2_foa_dependent_freedom_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                  ZRV2_foa_freedom_node* owner, double coefficient);
  // The freedom depended on (partner, its list, that list's owner).
  ZRV2_foa_freedom_node* depended_on() const;
  ZRV2_model_statistics* statistics;
  ZRV2_manager_globals* context;
  double coefficient;
  class ZRV2_foa_dependee_freedom_node* partner = nullptr;
};

// Dependee half of a link: in the dependees of the freedom depended on.
class ZRV2_foa_dependee_freedom_node : public ZRV2_node {
 public:
  ZRV2_foa_dependee_freedom_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                 ZRV2_foa_freedom_node* owner);
  // The DEPENDENT freedom (partner, its list, that list's owner).
  ZRV2_foa_freedom_node* dependent() const;
  ZRV2_model_statistics* statistics;
  ZRV2_manager_globals* context;
  ZRV2_foa_dependent_freedom_node* partner = nullptr;
};

class ZRV2_foa_dependent_freedom_list : public ZRV2_node_list {
 public:
  explicit ZRV2_foa_dependent_freedom_list(ZRV2_foa_freedom_node* owner) : owner(owner) {}
  ZRV2_foa_freedom_node* owner;
};

class ZRV2_foa_dependee_freedom_list : public ZRV2_node_list {
 public:
  explicit ZRV2_foa_dependee_freedom_list(ZRV2_foa_freedom_node* owner) : owner(owner) {}
  ZRV2_foa_freedom_node* owner;
};

// Makes `freedom` depend on `on` with coefficient k: both link lists made when missing, the two
// halves created and paired. Coefficients below 0.001 x angular resolution are not linked (false).
bool zrv2_foa_link(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on, double k);
// Erases one link (both halves), given its dependent half.
void zrv2_foa_unlink(ZRV2_foa_dependent_freedom_node* link);
// The dependent half of freedom's link to `on`, or null.
ZRV2_foa_dependent_freedom_node* zrv2_foa_find_link(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on);
