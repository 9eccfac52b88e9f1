#pragma once
// Constraint-side records of the freedom analysis: one per constraint analysed with a geometry-side
// record (ZRV2_foa_data), linked into that record's constraint list and kept in the constraint's
// foa_data slot. A record knows its rows, collects the freedoms outside the analysed record that its
// rows reach (local supports), makes the constraint freedom when the constraint's value is free, and
// fills its rows: derivatives with respect to own freedoms are added into G, negated derivatives
// with respect to supports go into F.

#include <cstdint>

#include "debug/foa_data.h"
#include "nodes/node.h"

class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_foa_constraint_freedom_node;
class ZRV2_foa_freedom_node;
class ZRV2_foa_freedom_node_list;
class ZRV2_foa_processor;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_r_node;
class ZRV2_v_node;
class ZRV2_star_node;
struct ZRV2_derivative_context;

class ZRV2_foa_c_data : public ZRV2_node {
 public:
  // Linked at the back of the record's constraint list; rows start at `rows`.
  ZRV2_foa_c_data(ZRV2_v_node* constraint, ZRV2_foa_data* data, int rows);
  // Erases the constraint freedom, clears the constraint's slot, then unlinks and deletes.
  void erase() override;

  virtual void add_value_terms(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                               ZRV2_foa_freedom_node_list* supports, int row);
  virtual ZRV2_g_node* variable_g_node() { return nullptr; }
  virtual int count_help_freedoms() { return 0; }
  virtual void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) = 0;
  virtual void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                         ZRV2_foa_freedom_node_list* supports, int first_row) = 0;
  virtual int is_point_line_coincidence() { return 0; }
  virtual int is_tangent() { return 0; }
  virtual int is_coincident() { return 0; }
  virtual int help_freedom_count() { return 0; }
  virtual void take_help_freedoms(ZRV2_foa_freedom_node** /*array*/) {}
  virtual ZRV2_foa_freedom_node* help_freedom_at(ZRV2_g_node* /*g*/) { return nullptr; }
  virtual void set_help_freedom(ZRV2_g_node* /*g*/, ZRV2_foa_freedom_node* /*freedom*/) {}
  virtual void replace_help_freedom(ZRV2_g_node* /*g*/, ZRV2_foa_freedom_node* /*freedom*/) {}
  virtual void offer_parameter_value(ZRV2_d_node* /*p*/, ZRV2_foa_processor* /*processor*/) {}
  virtual ZRV2_h_node* own_end() { return nullptr; }

  // Moves each freedom of the stack that is not FIXED, not one of data's own freedoms and not yet on
  // the supports list to the back of the list (each once).
  void move_to_supports(ZRV2_stack<ZRV2_foa_freedom_node>& collected, ZRV2_foa_freedom_node_list* supports,
                        ZRV2_foa_data* data);
  // The constraint freedom on the supports list when the processor gives the value a freedom.
  void make_constraint_freedom(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_processor* processor);

  ZRV2_v_node* constraint;
  ZRV2_foa_processor* processor;
  std::int32_t has_constraint_freedom = 0;
  ZRV2_foa_constraint_freedom_node* constraint_freedom = nullptr;  // in a processor list; erased with us
  std::int32_t rows;
};

// An ordinary two-geometry constraint.
class ZRV2_foa_d_node_data : public ZRV2_foa_c_data {
 public:
  // `own`: the analysed geometry node (null for group records: the first end is taken).
  ZRV2_foa_d_node_data(ZRV2_d_node* constraint, ZRV2_foa_data* data, ZRV2_g_node* own);
  void add_value_terms(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                       ZRV2_foa_freedom_node_list* supports, int row) override;
  ZRV2_g_node* variable_g_node() override;
  int count_help_freedoms() override;
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  int is_point_line_coincidence() override;
  int is_tangent() override;
  int is_coincident() override;
  int help_freedom_count() override { return help_freedoms; }
  void take_help_freedoms(ZRV2_foa_freedom_node** array) override;
  ZRV2_foa_freedom_node* help_freedom_at(ZRV2_g_node* g) override;
  void set_help_freedom(ZRV2_g_node* g, ZRV2_foa_freedom_node* freedom) override;
  void replace_help_freedom(ZRV2_g_node* g, ZRV2_foa_freedom_node* freedom) override;
  void offer_parameter_value(ZRV2_d_node* p, ZRV2_foa_processor* processor) override;
  ZRV2_h_node* own_end() override { return own_end_; }
  // Derivatives of equation i into both records; false when they cannot be computed.
  virtual bool compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int equation);
  // The residual of equation i on the ends' current geometry: the measured quantity less the
  // constraint's target (a difference of angles reduced to a half turn); for i from the equation
  // count on, the residual of the help-point conditions.
  virtual double equation_residual(int equation);
  // Rows of an end whose shape depends on other geometry (`curve`): for each freedom of its record,
  // the difference of every row's residual as the freedom moves by a small step and the curve is
  // regenerated (forwards, else backwards; nothing when neither succeeds), added into G for own
  // freedoms and subtracted from F for supports. The freedoms are put back.
  void add_dependent_shape_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f,
                                ZRV2_foa_freedom_node_list* supports, int first_row, ZRV2_g_node* curve);
  // The residual of help-point row `condition` (0 the first of them: end 1's when it has one).
  double help_point_residual(int condition);

  ZRV2_d_node* d_node() const;

  ZRV2_h_node* own_end_ = nullptr;
  std::int32_t help_freedoms = 0;
  std::int32_t end_1_help_freedoms = 0;
  std::int32_t end_2_help_freedoms = 0;
  ZRV2_foa_freedom_node* end_1_help_freedom = nullptr;
  ZRV2_foa_freedom_node* end_2_help_freedom = nullptr;
  std::int32_t end_1_help_points = 0;
  std::int32_t end_2_help_points = 0;
};

// Offset pair: the two ends share one offset root; the equation ties their offset distances.
class ZRV2_foa_offset_data : public ZRV2_foa_d_node_data {
 public:
  using ZRV2_foa_d_node_data::ZRV2_foa_d_node_data;
  bool compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int equation) override;
  // The second end's offset distance less the first's (negated unless the half-space attribute is
  // 1), less the target.
  double equation_residual(int equation) override;
};

// Control-point dependence (two equations, x and y): control point n of the spline at the second
// end follows the point.
class ZRV2_foa_cp_dependence_data : public ZRV2_foa_d_node_data {
 public:
  using ZRV2_foa_d_node_data::ZRV2_foa_d_node_data;
  bool compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int equation) override;
  // The control point less the point: the x difference for equation 0, the y difference for 1.
  double equation_residual(int equation) override;
};

// Spoke of a star constraint: the rows of the star over its three geometries (the first-end
// geometries of its first, second and third spoke). The kinds differ only in their derivatives; the
// base star record has none (it fills nothing and reports the star unsupported).
class ZRV2_foa_star_d_node_data : public ZRV2_foa_d_node_data {
 public:
  ZRV2_foa_star_d_node_data(ZRV2_d_node* spoke, ZRV2_foa_data* data);
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  // Derivatives of equation `equation` of the star into the contexts of its first, second and third
  // geometry (in that order); false when the star's kind has no analysis form.
  virtual bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation);
};

// Mirror image about an axis.
class ZRV2_foa_symmetry_d_node_data : public ZRV2_foa_star_d_node_data {
 public:
  using ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data;
  bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) override;
};

// Midpoint of two geometries.
class ZRV2_foa_midstar_d_node_data : public ZRV2_foa_star_d_node_data {
 public:
  using ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data;
  bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) override;
};

// Equal relative transform: the second geometry is the first under the third (a RELATIVE_TRANSFORM).
class ZRV2_foa_ert_d_node_data : public ZRV2_foa_star_d_node_data {
 public:
  using ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data;
  bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) override;
};

// Instance of a linear or circular pattern (the third geometry).
class ZRV2_foa_pattern_d_node_data : public ZRV2_foa_star_d_node_data {
 public:
  using ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data;
  bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) override;
};

// Instance of a two-dimensional pattern (the third geometry).
class ZRV2_foa_patt2d_int_d_node_data : public ZRV2_foa_star_d_node_data {
 public:
  using ZRV2_foa_star_d_node_data::ZRV2_foa_star_d_node_data;
  bool star_derivatives(ZRV2_star_node* star, ZRV2_derivative_context* contexts, int equation) override;
};

// A constraint renormalised against a partner constraint: its rows less the partner's. The partner's
// own record (kept in a scratch record owned here, so it adds no rows elsewhere) is also the partner
// constraint's data.
class ZRV2_foa_renormalise_d_node_data : public ZRV2_foa_d_node_data {
 public:
  ZRV2_foa_renormalise_d_node_data(ZRV2_d_node* constraint, ZRV2_foa_data* data, ZRV2_g_node* own);
  ~ZRV2_foa_renormalise_d_node_data() override;
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;

  ZRV2_foa_data* partner_holder = nullptr;  // owned; its constraint list holds the partner record only
  ZRV2_foa_d_node_data* partner = nullptr;  // in partner_holder's list
};

// Two constraint records that meet at a singular point of tangency, replaced by one record (made by
// the geometry-side search): the first record's constraint, the two records' own end links. The
// second record is erased at construction and the first link's constraint points here.
class ZRV2_foa_singular_tangent_base : public ZRV2_foa_c_data {
 public:
  ZRV2_foa_singular_tangent_base(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second, ZRV2_foa_data* data, int rows);
  int count_help_freedoms() override;
  void take_help_freedoms(ZRV2_foa_freedom_node** /*array*/) override {}
  ZRV2_h_node* own_end() override { return first_link; }
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  // Fills with the derivatives of contexts (own geometry, other end of the first link, other end of
  // the second link) and pushes code 3 when the own row vanishes.
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  // The derivatives of equation `equation` into the three contexts; false when not covered.
  virtual bool tangent_derivatives(ZRV2_derivative_context* own, ZRV2_derivative_context* first_other,
                                   ZRV2_derivative_context* second_other, int equation) = 0;

  ZRV2_h_node* first_link = nullptr;
  ZRV2_h_node* second_link = nullptr;
  std::int32_t first_help_freedoms = 0;
  std::int32_t second_help_freedoms = 0;
};

// Tangency through a point held by two coincidences (with two other geometries that touch there).
class ZRV2_foa_g_gtang_singular_tangent : public ZRV2_foa_singular_tangent_base {
 public:
  ZRV2_foa_g_gtang_singular_tangent(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second, ZRV2_foa_data* data);
  bool tangent_derivatives(ZRV2_derivative_context* own, ZRV2_derivative_context* first_other,
                           ZRV2_derivative_context* second_other, int equation) override;
};

// A tangency and a coincidence of the analysed geometry whose partners are joined by a third
// constraint (a coincidence): the rows of that third constraint.
class ZRV2_foa_gtang_g_singular_tangent : public ZRV2_foa_singular_tangent_base {
 public:
  ZRV2_foa_gtang_g_singular_tangent(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second, ZRV2_d_node* third,
                                    ZRV2_foa_data* data);
  bool tangent_derivatives(ZRV2_derivative_context* own, ZRV2_derivative_context* first_other,
                           ZRV2_derivative_context* second_other, int equation) override;
  ZRV2_d_node* third = nullptr;
};

// A point and its mirror partner each held on a geometry by a coincidence, where the mirror image of
// the second geometry touches the first at the point (found by the symmetric pair's search): one
// tangency row over the two points, the two geometries and the symmetry axis.
class ZRV2_foa_sym_pair_g_gtang_singular_tangent : public ZRV2_foa_singular_tangent_base {
 public:
  ZRV2_foa_sym_pair_g_gtang_singular_tangent(ZRV2_foa_c_data* first, ZRV2_foa_c_data* second, ZRV2_foa_data* data,
                                             ZRV2_star_node* star);
  // Answers 0 and keeps the help counts.
  int count_help_freedoms() override { return 0; }
  // The freedoms of both partners' records and of the axis's record, not the analysed record's.
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  // Five contexts (both points, both partners, the axis); own freedoms on either point get their
  // entries set, supports on the partners and the axis minus theirs; code 3 when the row vanishes.
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  bool tangent_derivatives(ZRV2_derivative_context*, ZRV2_derivative_context*, ZRV2_derivative_context*, int) override {
    return false;
  }

  ZRV2_star_node* star = nullptr;  // the symmetric pair's star; not owned
};

// A dimension on one geometry (one row).
class ZRV2_foa_r_node_data : public ZRV2_foa_c_data {
 public:
  ZRV2_foa_r_node_data(ZRV2_r_node* constraint, ZRV2_foa_data* data);
  ZRV2_g_node* variable_g_node() override;
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  ZRV2_r_node* r_node() const;
  // The measured freedom of the r_node's geometry (null when absent).
  ZRV2_foa_freedom_node* measured = nullptr;
  ZRV2_foa_freedom_node* variable = nullptr;
  ZRV2_foa_freedom_node* linked = nullptr;
};

// An equation (one row).
class ZRV2_foa_e_node_data : public ZRV2_foa_c_data {
 public:
  ZRV2_foa_e_node_data(ZRV2_e_node* constraint, ZRV2_foa_data* data);
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  ZRV2_e_node* e_node() const;
  // The freedom a term stands for (null when none).
  ZRV2_foa_freedom_node* term_freedom(std::size_t term);
};

// PARAMETER_VALUE of a help parameter (one row).
class ZRV2_foa_parameter_bond_data : public ZRV2_foa_c_data {
 public:
  ZRV2_foa_parameter_bond_data(ZRV2_d_node* bond, ZRV2_foa_data* data);
  void collect_supports(ZRV2_foa_freedom_node_list* supports, ZRV2_foa_data* data) override;
  void fill_rows(zrv2_foa_matrix& g, ZRV2_foa_data* data, zrv2_foa_matrix& f, ZRV2_foa_freedom_node_list* supports,
                 int first_row) override;
  ZRV2_d_node* bond;
  ZRV2_foa_freedom_node* bond_freedom = nullptr;
};

// Derivatives of equation `equation` of a two-geometry constraint into the records of its first
// (t) and second (o) end; false when the pair of geometries is not covered.
bool zrv2_foa_dimension_derivatives(ZRV2_d_node* d, int equation, ZRV2_foa_processor* processor,
                                    ZRV2_foa_derivatives& t, ZRV2_foa_derivatives& o);

// Pushes the non-FIXED freedoms of the end's geometry record that a constraint of the link's kind
// reaches.
void zrv2_foa_end_freedoms(ZRV2_h_node* end, ZRV2_stack<ZRV2_foa_freedom_node>& stack);
