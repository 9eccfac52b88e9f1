#pragma once
// Geometry-side records of the freedom analysis. One record per analysed node (geometry node,
// equality group, help point), stored in the node's foa_data slot and deleted by the processor.
// A record owns its freedom nodes (unless said otherwise), its generalised freedoms and its list of
// constraint-side records (ZRV2_foa_c_data). analyse() (foa_analysis.cpp) linearises the record's
// constraints into G (own independent freedoms) and F (local supports) and from their rank structure
// files every own freedom as FIXED, DEPENDENT (with coefficients) or INDEPENDENT.

#include <cstdint>

#include "debug/foa_freedom_node.h"
#include "foundation/linalg/dense_matrix.h"
#include "nodes/node.h"

class ZRV2_d_node;
class ZRV2_foa_c_data;
class ZRV2_foa_data;
class ZRV2_foa_processor;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
class ZRV2_p_node;
class ZRV2_resolved_set;
class ZRV2_symmetric_pair;
class ZRV2_symmpatt_res_set;
class ZRV2_v_node;
template <class T>
class ZRV2_stack;

using zrv2_foa_matrix = Tarnis::zrv2::matrix::v1::matrix;

// The record's list of constraint-side records; never owns them (the record erases them).
class ZRV2_foa_constraint_list : public ZRV2_node_list {
 public:
  ZRV2_foa_constraint_list(ZRV2_idimension_system* system, ZRV2_manager_globals* context, ZRV2_foa_data* owner)
      : system(system), context(context), owner(owner) {}
  ZRV2_idimension_system* system;
  ZRV2_manager_globals* context;
  ZRV2_foa_data* owner;
};

class ZRV2_foa_data {
 public:
  explicit ZRV2_foa_data(ZRV2_foa_processor* processor);
  // Frees the arrays, erases the generalised freedoms and the constraint records.
  virtual ~ZRV2_foa_data();
  ZRV2_foa_data(const ZRV2_foa_data&) = delete;
  ZRV2_foa_data& operator=(const ZRV2_foa_data&) = delete;

  // ---- virtual operations, in slot order ----
  virtual bool needs_row_reduction(int rows, int columns) { return rows > columns; }
  virtual bool row_free_of_supports(const zrv2_foa_matrix& /*f*/, int /*row*/) { return false; }
  virtual ZRV2_g_node* geometry_node() { return nullptr; }
  virtual ZRV2_p_node* parameter_node() { return nullptr; }
  virtual int reserved_query() { return 0; }
  virtual bool create_freedoms();
  virtual void create_constraint_data() {}
  virtual void create_r_node_data() {}
  virtual void create_auxiliary_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>* /*stack*/) {}
  virtual bool add_singular_tangent_data() { return false; }
  // collect_supports of every constraint record into local_supports, then the sum of their rows.
  virtual int count_rows();
  virtual void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f);
  // Null-space generalisation of an under-determined record (foa_analysis.cpp).
  virtual bool generalise_freedoms(zrv2_foa_matrix& g, int* out_t);
  virtual void finish_analysis() {}

  // ---- on the current freedom set (the generalised array while the generalised flag is 1) ----
  int freedom_count() const;
  ZRV2_foa_freedom_node* freedom(int i) const;
  ZRV2_foa_freedom_node* find_freedom_by_index(int index) const;
  ZRV2_foa_freedom_node* find_freedom_by_local_index(int index) const;
  bool owns_freedom(const ZRV2_foa_freedom_node* freedom) const;
  bool all_freedoms_fixed() const;
  // The freedom array becomes the current set followed by the stack's entries (pop order).
  void append_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>& stack);
  ZRV2_foa_constraint_list* ensure_constraint_list();
  void set_all_states(int state);
  void file_all_freedoms();
  void move_all_freedoms(ZRV2_node_list* list);
  void move_open_freedoms(ZRV2_node_list* list);

  // ---- dependency bookkeeping ----
  void fix_freedom(ZRV2_foa_freedom_node* freedom);
  void fix_all_freedoms();
  bool add_dependency(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on, double c, bool merge);
  void copy_dependency(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* from, double factor);
  void adopt_state(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* from);
  void substitute_freedom(ZRV2_foa_freedom_node* freedom);

  // ---- analysis steps (foa_analysis.cpp) ----
  int reduce_dependent_rows(zrv2_foa_matrix& g, zrv2_foa_matrix& f);
  // Pads A to square, decomposes; on success A becomes U when asked. False on failure.
  bool svd(zrv2_foa_matrix& a, Tarnis::zrv2::matrix::v1::vector& sigma, zrv2_foa_matrix* v, bool want_u, bool want_v);
  void partition_columns(zrv2_foa_matrix& s, zrv2_foa_matrix& p, const zrv2_foa_matrix& g, const zrv2_foa_matrix& f);
  int count_support_bases();
  void support_basis_matrix(zrv2_foa_matrix& c);
  bool solve_full_row_rank(const zrv2_foa_matrix& a, const zrv2_foa_matrix& b, zrv2_foa_matrix& x);
  void record_dependencies(const zrv2_foa_matrix& d);

  ZRV2_idimension_system* system;
  ZRV2_manager_globals* context;
  ZRV2_foa_processor* processor;
  ZRV2_foa_constraint_list* constraint_list = nullptr;  // owned
  std::int32_t freedom_count_ = 0;
  ZRV2_foa_freedom_node** freedoms = nullptr;  // owned array
  std::int32_t support_count = 0;
  ZRV2_foa_freedom_node** supports = nullptr;  // owned array
  std::int32_t auxiliary_count = 0;
  ZRV2_foa_auxiliary_freedom_node** auxiliaries = nullptr;  // owned array
  std::int32_t generalised_flag = 0;                        // 1: the generalised array is the current set
  std::int32_t generalised_count = 0;
  ZRV2_foa_generalised_freedom** generalised = nullptr;  // owned array and freedoms
};

// Record of one geometry node.
class ZRV2_foa_g_data : public ZRV2_foa_data {
 public:
  ZRV2_foa_g_data(ZRV2_g_node* node, ZRV2_foa_processor* processor);
  // Erases the owned freedoms (all, or the first owned_count) and frees the array.
  ~ZRV2_foa_g_data() override;

  bool row_free_of_supports(const zrv2_foa_matrix& f, int row) override;
  ZRV2_g_node* geometry_node() override { return node; }
  bool create_freedoms() override;
  void create_constraint_data() override;
  void create_r_node_data() override;
  void create_auxiliary_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>* stack) override;
  bool add_singular_tangent_data() override;

  virtual int constraint_count();
  virtual ZRV2_h_node* constraint_link(int i);
  virtual bool is_fixed();
  virtual int geometry_freedom_count() { return 0; }
  virtual int translation_freedom_count() { return 0; }
  virtual int rotation_freedom_count() { return 0; }
  virtual int size_freedom_count() { return 0; }
  virtual int rigid_freedom_count() { return 0; }
  virtual int motion_freedom_count(int /*translation_only*/) { return 0; }
  // The analysis of the record (foa_analysis.cpp).
  virtual void analyse();

  // geometry_freedom_count independent freedoms; index and local index = position.
  bool make_freedom_nodes();
  // Equality groups met at least twice at the node get an equal-size record whose one freedom is
  // appended (not owned) to this record's freedoms, or pushed on `stack` when one is given.
  void add_equal_group_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>* stack);
  // The first active constraint of `kind` at g whose far geometry has other's positive identity
  // class; null when none.
  ZRV2_d_node* find_constraint_to_class(ZRV2_g_node* g, ZRV2_g_node* other, int kind);

  ZRV2_g_node* node;
  std::int32_t owns_freedoms = 1;
  std::int32_t owned_count = -1;  // -1: every entry owned; n >= 0: the first n
};

// Plain geometry: the canonical layout and counts of its kind.
class ZRV2_foa_g_node_data : public ZRV2_foa_g_data {
 public:
  using ZRV2_foa_g_data::ZRV2_foa_g_data;
  bool create_freedoms() override;
  void create_constraint_data() override;
  int geometry_freedom_count() override;
  int translation_freedom_count() override;
  int rotation_freedom_count() override;
  int size_freedom_count() override;
  int rigid_freedom_count() override;
  int motion_freedom_count(int translation_only) override;
};

// Geometry resolved by a symmetric pair: no constraint records.
class ZRV2_foa_no_constraints_data : public ZRV2_foa_g_node_data {
 public:
  using ZRV2_foa_g_node_data::ZRV2_foa_g_node_data;
  void create_constraint_data() override {}
};

// Member of a set: tied to the set's motion (and scale).
class ZRV2_foa_in_set_g_node_data : public ZRV2_foa_g_node_data {
 public:
  using ZRV2_foa_g_node_data::ZRV2_foa_g_node_data;
  void create_constraint_data() override {}
  bool is_fixed() override;
  int count_rows() override;
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
};

// A two-dimensional pattern: its lattice directions turn with its two reference lines (one tie row
// each, after the rows of its value dimensions, which the r_node records give).
class ZRV2_foa_patt2d_g_node_data : public ZRV2_foa_g_node_data {
 public:
  using ZRV2_foa_g_node_data::ZRV2_foa_g_node_data;
  void create_constraint_data() override { create_r_node_data(); }
  // The rows of the constraint records, then the tie rows: one per value node present (the linear
  // pattern that carries one lattice step after the pattern was decomposed) and the two of the lattice
  // directions. The value nodes' step freedoms and the references' turning freedoms (unless fixed)
  // become local supports.
  int count_rows() override;
  // Own freedoms 0 and 1 (the directions) tied to the references' turns, then own freedoms 2 and 3
  // (the steps), when not fixed, to the steps of the value nodes present.
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  // The turning freedom (index 1) of reference 0 or 1; null when it has no record or freedom.
  ZRV2_foa_freedom_node* reference_turn(int which);
  // The value node 0 or 1 (the first or second linear pattern); null when there is none.
  ZRV2_g_node* value_node(int which);
  // The step freedom (index 0) of value node 0 or 1; null when it has no record or freedom.
  ZRV2_foa_freedom_node* value_step(int which);

  std::int32_t constraint_rows = 0;  // where the tie rows start: the constraint records' row total
};

// The common value of an equality group node.
class ZRV2_foa_equal_size_data : public ZRV2_foa_g_node_data {
 public:
  using ZRV2_foa_g_node_data::ZRV2_foa_g_node_data;
  bool create_freedoms() override;
  void create_constraint_data() override;
  bool is_fixed() override;
  int geometry_freedom_count() override { return 1; }
};

// The common parameter of an equal-parameter group node: one freedom, tied by one row to the help
// parameter of the group's last member constraint, whose record it makes (mode 5) when missing.
// Without a last member the freedoms cannot be made (the analysis reports code 2).
class ZRV2_foa_equal_para_data : public ZRV2_foa_g_node_data {
 public:
  using ZRV2_foa_g_node_data::ZRV2_foa_g_node_data;
  bool create_freedoms() override;
  void create_constraint_data() override {}
  // 1, after the parameter's freedom (unless fixed) has moved to the local supports.
  int count_rows() override;
  // G(0, own freedom) = 1 and F(0, 0) = 1 when the parameter's freedom gives F a column.
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  int geometry_freedom_count() override { return 1; }

  ZRV2_p_node* parameter = nullptr;  // the last member constraint's help parameter; not owned
};

// A curve whose shape depends on other geometry: borrows the non-fixed freedoms it depends on.
class ZRV2_foa_regenerated_g_node_data : public ZRV2_foa_g_data {
 public:
  ZRV2_foa_regenerated_g_node_data(ZRV2_g_node* node, ZRV2_foa_processor* processor);
  bool create_freedoms() override;
  void create_constraint_data() override {}
  int count_rows() override { return 0; }
  int geometry_freedom_count() override { return freedom_count(); }
  int rotation_freedom_count() override { return 1; }
  int size_freedom_count() override { return freedom_count() - 1; }
  int motion_freedom_count(int translation_only) override;
};

// A variable (NUMBER node): one freedom, tied by its one term's constraint.
class ZRV2_foa_variable_g_node_data : public ZRV2_foa_g_data {
 public:
  using ZRV2_foa_g_data::ZRV2_foa_g_data;
  bool create_freedoms() override;
  void create_constraint_data() override;
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  int geometry_freedom_count() override { return 1; }
  int translation_freedom_count() override;
  int rotation_freedom_count() override;
  // The constraint of the variable's only term; null unless it has exactly one.
  ZRV2_v_node* single_term_constraint();
};

// Record of a group placed as a whole (foa_indirect.cpp): its freedoms are the independent base
// freedoms (borrowed) behind the freedoms that the group's constraints involve, and its rows are the
// group's constraint rows by the chain rule. The sub-record holds the involved member freedoms and
// shares the constraint list.
class ZRV2_foa_indirect : public ZRV2_foa_g_data {
 public:
  ZRV2_foa_indirect(ZRV2_g_node* node, ZRV2_foa_processor* processor);
  // Deletes the sub-record (list pointer cleared first) and frees the borrowed array unerased.
  ~ZRV2_foa_indirect() override;
  bool create_freedoms() override;
  void create_constraint_data() override {}
  int count_rows() override;
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  virtual int marker_kind() { return 0; }
  virtual void create_group_constraint_data() {}
  virtual void collect_group_freedoms(ZRV2_foa_freedom_node_list* list);

  // Base collection over `stack` (pop order): freedom array := non-constraint bases, support array
  // := constraint-freedom bases.
  void collect_bases(ZRV2_stack<ZRV2_foa_freedom_node>& stack);
  // B (sub freedoms x own columns) and A (sub freedoms x support columns) of the chain rule.
  void base_matrices(zrv2_foa_matrix& b, zrv2_foa_matrix& a, bool drop_rotations);

  ZRV2_foa_data* sub = nullptr;  // owned
};

// A group placed by its driving constraints (affine and scale-driven nodes, a set's driving
// constraint).
class ZRV2_foa_subsequent_compute_data : public ZRV2_foa_indirect {
 public:
  // The constraints in the stack's pop order (the stack is emptied).
  ZRV2_foa_subsequent_compute_data(ZRV2_g_node* node, ZRV2_stack<ZRV2_v_node>& constraints,
                                   ZRV2_foa_processor* processor);
  ~ZRV2_foa_subsequent_compute_data() override;
  void create_group_constraint_data() override;
  ZRV2_v_node** driving = nullptr;  // owned array
  std::int32_t driving_count = 0;
};

// A fixed member of a movable set: its rows hold each of its non-fixed freedoms.
class ZRV2_foa_subsequent_fix_data : public ZRV2_foa_indirect {
 public:
  using ZRV2_foa_indirect::ZRV2_foa_indirect;
  bool create_freedoms() override;
  int count_rows() override;
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  bool is_fixed() override { return false; }
};

// A star construction inside a symmetric pair or a symmetric-pattern set: the rows of the star
// over the freedoms of its three geometries. Stored in the star node's slot.
class ZRV2_foa_star_data : public ZRV2_foa_indirect {
 public:
  ZRV2_foa_star_data(ZRV2_h_node* spoke_link, ZRV2_foa_processor* processor);
  void create_group_constraint_data() override;
  ZRV2_h_node* spoke_link;
};

// A geometry and its mirror image placed together (with the pair's members): the pair's constraints
// over the freedoms they involve; the star's record is made and analysed first.
class ZRV2_foa_symmetric_pair_data : public ZRV2_foa_indirect {
 public:
  ZRV2_foa_symmetric_pair_data(ZRV2_symmetric_pair* pair, ZRV2_foa_processor* processor);
  void create_group_constraint_data() override;
  // The mirrored tangency search over the list's coincidences (points of sides s1 and s2): the first
  // pair whose second geometry's image about the axis touches the first geometry gets a
  // ZRV2_foa_sym_pair_g_gtang_singular_tangent.
  void add_mirrored_tangent_data(ZRV2_g_node* s1, ZRV2_g_node* s2);
  ZRV2_symmetric_pair* pair;
};

// Records of sets resolved as one body: the set's constraint links and its equality groups.
class ZRV2_foa_resolved_set_base : public ZRV2_foa_indirect {
 public:
  using ZRV2_foa_indirect::ZRV2_foa_indirect;
  int marker_kind() override { return set_marker_kind(); }
  void create_group_constraint_data() override;
  void collect_group_freedoms(ZRV2_foa_freedom_node_list* list) override;
  virtual bool set_mode_is_one() = 0;
  virtual int set_marker_kind() = 0;
  virtual bool detects_tangencies() = 0;
};

class ZRV2_foa_resolved_set_data : public ZRV2_foa_resolved_set_base {
 public:
  ZRV2_foa_resolved_set_data(ZRV2_resolved_set* set, ZRV2_foa_processor* processor);
  int constraint_count() override;
  ZRV2_h_node* constraint_link(int i) override;
  // The ordinary placement state.
  bool set_mode_is_one() override;
  // A translating set keeps no rotation of its own: 1 then (its rotations are dropped), else 0.
  int set_marker_kind() override;
  bool detects_tangencies() override { return true; }
  ZRV2_resolved_set* set;
};

// A chain joined by symmetry and pattern spokes: the stars' records (borrowed, each kept by its
// star node) are made and analysed first.
class ZRV2_foa_symmpatt_res_set_data : public ZRV2_foa_resolved_set_base {
 public:
  ZRV2_foa_symmpatt_res_set_data(ZRV2_symmpatt_res_set* set, ZRV2_foa_processor* processor);
  ~ZRV2_foa_symmpatt_res_set_data() override;
  int constraint_count() override;
  ZRV2_h_node* constraint_link(int i) override;
  bool set_mode_is_one() override { return true; }
  int set_marker_kind() override { return 0; }
  bool detects_tangencies() override { return false; }
  ZRV2_symmpatt_res_set* set;
  ZRV2_foa_star_data** stars = nullptr;  // owned array; records not owned
  std::int32_t star_count = 0;
};

// A help parameter (p_node): one freedom; not analysed.
class ZRV2_foa_p_node_data : public ZRV2_foa_data {
 public:
  ZRV2_foa_p_node_data(ZRV2_p_node* p_node, ZRV2_foa_processor* processor, int mode);
  ~ZRV2_foa_p_node_data() override;
  ZRV2_p_node* parameter_node() override { return p_node; }
  bool create_freedoms() override;

  ZRV2_p_node* p_node;
  std::int32_t owns_freedom = 0;
  std::int32_t mode;  // 1 from the p_node, 5 equal-parameter record, 3 and 4 from constraint records
};

// A freedom that follows the help parameter of a partner p_node (one freedom, borrowed: the record
// never erases it). Made by the records that need such a tie; no geometry-node kind creates it.
class ZRV2_foa_equal_parameter : public ZRV2_foa_data {
 public:
  ZRV2_foa_equal_parameter(ZRV2_foa_freedom_node* freedom, ZRV2_p_node* partner, ZRV2_foa_processor* processor);
  // The freedom takes the state (and dependencies) of the first freedom of the partner's record;
  // false when the partner has no record or the record no freedom.
  bool adopt_partner_state();
  ZRV2_foa_freedom_node* freedom_node;
  ZRV2_p_node* partner;
};

// The p_node's record, made in `mode` (and its freedom) when it has none; the record.
ZRV2_foa_p_node_data* zrv2_foa_make_p_node_record(ZRV2_p_node* p, ZRV2_foa_processor* processor, int mode);
// The record kept in a node's slot (null when none).
ZRV2_foa_data* zrv2_foa_data_of(ZRV2_g_node* node);
// The d_node of an equality group's last member link; null when none.
ZRV2_d_node* zrv2_foa_equal_group_last_member(ZRV2_g_node* group);
// The freedom index a dimension on one geometry fixes (RADIUS 2, MAJOR_RADIUS 3, ...).
int zrv2_foa_r_node_freedom_index(int r_kind, int geometry_kind);
