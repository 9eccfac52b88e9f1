#pragma once
// Parameter rows: the rows of PARAMETER_VALUE constraints, which tie a help parameter (a curve
// parameter carried by the row of another constraint) to the help point's stored parameter (fixed
// rows), to a variable g_node (variable rows) or to the common parameter of an equal-parameter group
// (equal rows). One equation. A parameter row owns no help parameter in the usual case: it finds the
// record of the row that carries the parameter and writes into that record's column; the rows of a
// subdiagram are deleted together, so the record outlives it. When no row carries the parameter, an
// equal row (and, for a settled curve length, a fixed or variable row) makes and owns its record.

#include <memory>

#include "numeric/dimension_row.h"
#include "numeric/row_help_parameter.h"

class ZRV2_equal_para;
class ZRV2_p_node;

class ZRV2_parameter_row : public ZRV2_dimension_row {
 public:
  ~ZRV2_parameter_row() override;

  // Numbers an owned record that is not fixed; 0 otherwise.
  int number_parameters(int first_column, ZRV2_foa_collector* collector) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void collect_variables(int* count, int* columns) override;
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override = 0;
  void report_value(ZRV2_g_node*) override {}
  // Finds the record in another row of the list (after this one, wrapping), else makes it when the
  // class may; 0 when there is none.
  int find_help_parameter() override;
  ZRV2_row_help_parameter* help_parameter(int index) override;
  ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) override;
  int help_parameter_count() override;
  ZRV2_row_help_parameter* help_parameter_of_node(ZRV2_g_node* node) override;
  void dependence_info(int side_word) override;

  ZRV2_p_node* help_point = nullptr;          // the help point the constraint ties; not owned
  ZRV2_row_help_parameter* record = nullptr;  // the record of its parameter; null until found
  int owns_record = 0;                        // 1 when this row made the record

 protected:
  ZRV2_parameter_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  // Whether the class may make its own record when no row carries the parameter.
  virtual bool may_make_record();
  // Fills an own record made by find_help_parameter (the fields common to every class are set).
  virtual void prepare_own_record(ZRV2_row_help_parameter& own);
  // The residual of the fixed and variable rows: the record's parameter against the help point's.
  double parameter_residual();
  // The parameter scale of the context of the constraint's first end (1 without one).
  double parameter_scale();
  // The column of freedom 0 of `node`'s record in this row's subdiagram; -1 without one.
  int record_column(ZRV2_g_node* node) const;

  std::unique_ptr<ZRV2_row_help_parameter> own_;  // the owned record
};

class ZRV2_fixed_parameter_row : public ZRV2_parameter_row {
 public:
  ZRV2_fixed_parameter_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_parameter_row(e, d, list, pool) {}
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowFixedParameter; }
  int is_required(int mode) override { return mode == 0 ? 0 : 1; }
};

class ZRV2_var_parameter_row : public ZRV2_parameter_row {
 public:
  ZRV2_var_parameter_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_parameter_row(e, d, list, pool) {}
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowVarParameter; }
  int is_required(int) override { return 1; }
  int is_removable(int) override { return 0; }
  int is_driving() override { return 0; }
};

class ZRV2_equal_parameter_row : public ZRV2_parameter_row {
 public:
  // The group's common parameter is initialised when the group has no last member.
  ZRV2_equal_parameter_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  // The record's parameter against the group's common parameter.
  void add_residuals(zrv2_vector& residuals) override;
  int row_type() override { return kRowEqualParameter; }
  int is_required(int mode) override { return mode == 0 ? 0 : 1; }
  int is_removable(int) override { return 0; }
  int involves_geometry(ZRV2_g_node* node) override;
  void sync_equal_parameter() override;

  ZRV2_equal_para* group = nullptr;  // the equal-parameter group; not owned

 protected:
  bool may_make_record() override { return true; }
  void prepare_own_record(ZRV2_row_help_parameter& own) override;

 private:
  // The geometry the help parameter is measured against: the constraint's first end, or its second
  // when the first shares the help point owner's (positive) identity class.
  ZRV2_g_node* other_geometry() const;
};

class ZRV2_ic_node;

// The row of a PARAMETER_VALUE constraint between a rigid spline and the geometry of one of its
// interpolation conditions: the condition's parameter equals the help point's parameter, or for a
// member of an equal-parameter group the group's common parameter (moved by whole periods next to
// the condition's on an unbounded curve). Only the group member writes a Jacobian entry (the group's
// column); the help point's side is moved by the rows that carry it.
class ZRV2_interp_parameter_row : public ZRV2_dimension_row {
 public:
  ZRV2_interp_parameter_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                            std::uint32_t* mark_pool);
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  int row_type() override { return kRowInterpParameter; }

  ZRV2_ic_node* condition = nullptr;  // the condition whose geometry is the constraint's second end; not owned
};
