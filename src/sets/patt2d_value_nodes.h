#pragma once
// Value dimensions of two-dimensional patterns whose value comes from other value nodes: one source
// divided by an integer multiplier, or two instance distances combined (perpendicular lattice
// directions assumed). Kit-made, without application pointer, in the system's r lists.

#include <cstdint>

#include "nodes/r_node.h"

class ZRV2_f_node;

// A value dimension on a pattern node (kinds PATTERN_VALUE, PATT2D_VALUE_1, PATT2D_VALUE_2) whose
// value is source / (divisor factor x multiplier). When the source is solved as a variable, this
// node takes over its variable link for its lifetime and gives it back when erased.
class ZRV2_int_patt_val_r_node : public ZRV2_r_node {
 public:
  ZRV2_int_patt_val_r_node(ZRV2_g_node* pattern, ZRV2_v_node* source, ZRV2_node_list* list, int multiplier, int kind);
  ~ZRV2_int_patt_val_r_node() override;

  // Erases the values that read this one, clears the f_node's reference, gives the variable link
  // back, then the r_node erase.
  void erase() override;
  // Into the source first, then into this node.
  int merge_public_status(int value) override;
  ZRV2_v_node* master_node() override { return source; }
  double required_value() override;
  // Sets multiplier x value on the source.
  void set_value(double value) override;
  void value_and_kind(int* out_kind, double* out_value) override;
  ZRV2_r_node* as_int_pattern_value() override { return this; }

  // value_and_kind with its result: 0 when an r_node source cannot answer.
  int value_and_kind_checked(int* out_kind, double* out_value);
  // The divisor of the source value (0 stands for no usable divisor).
  double divisor() const { return static_cast<double>(divisor_factor) * static_cast<double>(multiplier); }

  ZRV2_v_node* source;              // not owned
  std::int32_t multiplier;          // divides the source value
  ZRV2_f_node* f_node = nullptr;    // the chirality request that refers to this node; not owned
  std::int32_t divisor_factor = 1;  // always 1
  bool took_variable_link = false;  // the source's variable link was taken over
};

// sign x sqrt((cb db^2 + ca da^2) / determinant) from the two sources' values da and db.
class ZRV2_paired_int_patt_val : public ZRV2_r_node {
 public:
  ZRV2_paired_int_patt_val(ZRV2_g_node* pattern, ZRV2_d_node* first, ZRV2_d_node* second, ZRV2_node_list* list,
                           int first_coefficient, int second_coefficient, int determinant, int sign, int kind);
  ~ZRV2_paired_int_patt_val() override;

  // Erases the values that read this one, then the r_node erase.
  void erase() override;
  // Into both sources first, then into this node.
  int merge_public_status(int value) override;
  // The formula on the sources' required values (0 when it has no real value).
  double required_value() override;
  // The kind; the formula on the sources' data values (value untouched when it has no real value).
  void value_and_kind(int* out_kind, double* out_value) override;

  // value_and_kind with its result: 0 when the square root's argument is negative.
  int value_and_kind_checked(int* out_kind, double* out_value);
  // The formula for the two values; false when it has no real value.
  bool evaluate(double da, double db, double* out) const;

  ZRV2_d_node* first_source;        // first instance distance; not owned
  ZRV2_d_node* second_source;       // second instance distance; not owned
  std::int32_t first_coefficient;   // ca, multiplies da^2
  std::int32_t second_coefficient;  // cb, multiplies db^2
  std::int32_t determinant;
  std::int32_t sign;  // +1 or -1
};

// d_node flag word bit: the distance was turned into a pattern value, so pattern values read it.
inline constexpr std::uint32_t kPatt2dTurnedIntoValue = 0x4000u;

// Run when `source` starts to go: every pattern value of its system that reads it (an int pattern
// value whose source it is, a paired value with it as either source), and every value that reads
// one of those in turn, is erased first, the farthest reader first, so none is left pointing at an
// erased node. Only a source that can have readers is looked at: a value dimension of kind
// PATT2D_VALUE_1 or PATT2D_VALUE_2, and a d_node turned into a pattern value; other nodes, and nodes
// outside any system, cost nothing.
void zrv2_erase_pattern_values_reading(ZRV2_v_node* source);

// The kind and value of a pattern value r_node with the result its class gives (1 for plain ones).
int zrv2_patt2d_value_and_kind(ZRV2_r_node* r, int* out_kind, double* out_value);
// The source of an int pattern value; null for other r_nodes.
ZRV2_v_node* zrv2_patt2d_value_source(ZRV2_r_node* r);
// The first d_node of a source chain of int pattern values; null at the end.
ZRV2_d_node* zrv2_int_patt_val_root_d_node(ZRV2_v_node* source);
