#pragma once
// ZRV2_e_node: a value node holding an equation over variable geometry nodes. A linear equation is
// a constant term plus a sum of coefficient x variable value; a non-linear one is evaluated by the
// application. Each variable term is a curve-function link (ZRV2_cf_node) in the variable geometry
// node's link list. An equation with one unknown is solved for it: linear directly, non-linear by
// the one-variable Newton engine.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/newton/newtraph_1d.h"
#include "nodes/ap_node.h"
#include "nodes/v_node.h"
#include "numeric/equation.h"

class ZRV2_e_node;
class ZRV2_pncf_node;

// ---- curve-function terms (terms) ----
// The term record of a cf node: the constant coefficient, or the application's term pointer whose
// coefficient comes from equation_coefficient_value (the coefficient is read only without a handle).
struct ZRV2_cf_term {
  double coefficient = 0.0;
  void* handle = nullptr;  // the application's term; not owned
};

// Curve-function link: one term of an equation over the g_node whose cf_links list holds the link,
// or the plain link of a driven variable to the value node that drives it (no term record). Answers
// the quantity's value, the partial derivative of the owner equation's residual, a difference step
// and a shift of the quantity.
class ZRV2_cf_node : public ZRV2_ap_node {
 public:
  // A coefficient term at the front of `list`, pushed onto the equation's term stack.
  ZRV2_cf_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, double coefficient_,
               double* variable_slot);
  // A term with the application's term handle, pushed onto the equation's term stack.
  ZRV2_cf_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, void* term_handle,
               double* variable_slot);
  // A plain link of a value node that a variable carries: no term record, nothing pushed.
  ZRV2_cf_node(ZRV2_v_node* value_node, ZRV2_ap_node_list* list, std::uint32_t* pool, double* variable_slot);
  // Takes the term off the equation's stack, frees the term record, then unlinks and deletes it.
  void erase() override;
  // d(residual)/d(quantity) into `out`; 1, or 0 with 0 written when it cannot be formed.
  virtual int derivative(double* out);
  // The current value of the quantity.
  virtual double quantity_value();
  // Difference step: max(s, |value| s) with s the square root of the quantity's resolution.
  virtual double step_size(double tolerance);
  // Moves the quantity by d; 1, or 0 when the move leaves the quantity invalid.
  virtual int shift_quantity(double d);
  // The help-parameter term this node stands for (cfp nodes); null otherwise.
  virtual ZRV2_pncf_node* help_point() { return nullptr; }
  // Second derivative of the residual by this quantity and `other`'s (same node: by this one twice).
  int second_derivative(ZRV2_cf_node* other, double* out);
  // Coefficient x quantity of a linear term.
  double term_value() const;
  ZRV2_e_node* equation_node() const;
  // The variable g_node (the owner of the list), null for a link in no list.
  ZRV2_g_node* quantity_node() const { return owner_node(); }

  std::unique_ptr<ZRV2_cf_term> term;  // owned; null for a plain link
  double* variable = nullptr;          // plain value slot of a term not on a variable node; not owned
};
// ---- end curve-function terms (terms) ----

// The curve-function links of a geometry node (its cf_links), owned by the node; the list never
// deletes its links (erasing them is the owner's step).
class ZRV2_cf_node_list : public ZRV2_ap_node_list {
 public:
  using ZRV2_ap_node_list::ZRV2_ap_node_list;
};

// The term's coefficient for the current state: the stored coefficient without a handle, else the
// application's equation_coefficient_value; 1 for a plain link.
double zrv2_cf_node_value(const ZRV2_cf_node* link);
// The current value of the term's variable.
double zrv2_variable_value(const ZRV2_cf_node* link);
void zrv2_set_variable_value(ZRV2_cf_node* link, double value);

class ZRV2_e_node : public ZRV2_v_node {
 public:
  ZRV2_e_node(ZRV2_node_list* list, double constant);
  // Takes over `equation_` (the constant is ignored).
  ZRV2_e_node(ZRV2_node_list* list, double constant, std::unique_ptr<ZRV2_equation> equation_);
  ZRV2_e_node(ZRV2_node_list* list, double constant, void* handle);
  // For an application or profile equation handle: without the profile flag the type is asked
  // through equation_type; with it the equation is linear and profile-owned.
  ZRV2_e_node(ZRV2_node_list* list, void* handle, int profile, ZRV2_manager_globals* context);
  ~ZRV2_e_node() override;

  // ---- node slots ----
  void erase() override;

  // ---- graph searches (graph/search_steps.cpp) ----
  // Search step: a marked equation does nothing; else it is marked and, when the visitor accepts it,
  // the variable node of each term is offered in term-table order with the incoming via.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  // ---- end graph searches ----

  // ---- value-node slots ----
  void set_application_pointer(void* pointer) override;
  void report_status_change(int status_version, ZRV2_manager_globals* context, int use_first) override;
  // ---- Satisfaction checks (isatisfy: nodes/satisfaction_tests.cpp) ----
  // Passes a ZRV_SS_* status with the equation to e_satisfied_status (profile equations report nothing).
  void report_satisfied_status(int status) override;
  // ---- end satisfaction checks ----
  void reset_for_evaluation(int argument) override;
  void notify_erased() override;
  int release_variable_link(ZRV2_ap_node* link) override;
  int release_with_status(int status) override;
  int equation_count() override { return 1; }
  ZRV2_e_node* to_e_node() override { return this; }
  int residual(double* out) override;
  double residual_value() override;
  // The value of the term's variable (`link` is the term) that satisfies the equation; 1, or 0 when
  // there is none.
  int current_value_of(ZRV2_cf_node* link, double* out);
  int equation_unsolved() override { return is_linear() ? 0 : 1; }
  int equation_consistent() override;
  // Whether the node may become a term: always for a non-linear equation or one without terms;
  // else only a variable whose driving value (if any) agrees with the driven terms on being an angle.
  int equation_consistent(ZRV2_g_node* g_node) override;
  void set_status_and_release() override {}
  void release_unmoved_ends() override;
  void requeue_moved_end() override;
  int check_satisfied(ZRV2_manager_globals* context, int report_mode) override;
  // The same with an explicit mode (4: the relative tolerance alone when a variable is active).
  int check_satisfied_in_mode(int mode, int report_mode);
  int is_satisfied_or_exempt() override;
  void invalidate_status(int change_kind) override;
  // The g_node of every term and the curve of every help-parameter term.
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  // Last-chance growth: the variable geometry of every inactive term joins, then the equation goes to
  // the values stack (once).
  int collect_rigid_member(ZRV2_lc_collection_context& context) override;

  // ---- equation-node operations ----
  virtual int has_active_variable();
  virtual int first_variable_open();
  virtual int is_linear() { return equation->type == ZRV2_equation::kLinear ? 1 : 0; }
  virtual int is_inequality() { return 0; }
  // An inequality at (or past) a bound; 0 for an equation.
  virtual int bound_active() { return 0; }
  // Sets the bound mark on the equations connected to an inequality's variable; nothing here.
  virtual void activate_bound() {}
  // Flag bit 0: set by an active inequality on every equation connected to its variable, so that
  // closed-form resolution leaves them to the numerical solver.
  bool has_bound_mark() const { return (flags & 1u) != 0; }

  // ---- enquiries ----
  // True when the node's list is not its system's main equation list; a node outside any system
  // counts as on it.
  bool not_in_main_list() const;
  // True when the node lies in its system's second (kit-made) equation list.
  bool in_second_list() const;
  void activate_all_terms();
  // Row scale of the equation.
  double term_scale();
  // Linear, with terms, every term on a variable whose classification flag is 0.
  bool free_variables();
  // With public status D_SOLVED: the mode-0 satisfaction check when `check` is set, else 1; else 0.
  int reporting_state(int check);
  ZRV2_manager_globals* kit_context() const { return context; }
  void set_kit_context(ZRV2_manager_globals* context_) { context = context_; }
  // Terms, first the one pushed last.
  ZRV2_cf_node* term(std::size_t index) const { return variable_terms[variable_terms.size() - 1 - index]; }
  std::size_t term_count() const { return variable_terms.size(); }
  void push_term(ZRV2_cf_node* link) { variable_terms.push_back(link); }

  std::vector<ZRV2_cf_node*> variable_terms;  // pushed order; the last pushed is the first entry
  std::vector<ZRV2_pncf_node*> parameter_links;
  // The numerical solver's working help-parameter terms (ZRV2_pcf_node): made for one treatment of
  // a subdiagram and erased after it; null while there are none. The list never owns its nodes: the
  // node's destructor erases any that are left.
  std::unique_ptr<ZRV2_node_list> help_parameter_terms;
  std::unique_ptr<char> attachment_owner;                  // attachment slot; deleted with the node
  std::uint32_t e_flags = 0;                               // kIncrementalMark
  static constexpr std::uint32_t kIncrementalMark = 0x1u;  // e_flags: reused by the last incremental evaluation
  std::unique_ptr<ZRV2_equation> equation;

 private:
  double linear_resolution() const;
  double angular_resolution() const;
  double relative_tolerance() const;
  double largest_term();
  ZRV2_manager_globals* context = nullptr;  // kit context of the node's system; not owned
};

// One-variable Newton problem: the equation's residual as a function of one term's variable.
class ZRV2_solve_1_var : public ZRV2_SI_newtraph_1D {
 public:
  ZRV2_solve_1_var(ZRV2_cf_node* link_, ZRV2_e_node* node_, double residual_tolerance_, double step_tolerance_)
      : link(link_), node(node_), residual_tolerance(residual_tolerance_), step_tolerance(step_tolerance_) {}
  int evaluate(double& f, double& df, double x) override;
  int bound_handler(ZRV2_SI_bound_handler** handler) override;
  int is_converged(double f) override { return std::abs(f) < residual_tolerance ? 1 : 0; }
  int is_acceptable(double step) override { return std::abs(step) < step_tolerance ? 1 : 0; }
  int max_step(double& out) override;
  ZRV2_geometry* geometry() override { return nullptr; }
  int flat_threshold(double&, double, double) override { return 0; }
  int samples_sign_changes() override { return 0; }
  int polish_allowed() override { return 1; }

  ZRV2_cf_node* link;
  ZRV2_e_node* node;
  double residual_tolerance;
  double step_tolerance;
};
