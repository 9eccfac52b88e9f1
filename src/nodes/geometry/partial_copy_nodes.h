#pragma once
// Copy nodes of a partly known geometry node. Closed-form resolution splits a node whose one aspect
// is known before the rest (direction, position, radius): the source node keeps some constraints and
// is resolved at once, a copy takes over the others, tied to the source by an internal constraint
// that shares the known aspect. The fix copy takes a fixed set member's place; the clone lets a set
// member take part in a construction outside its set. Every one is an internal node of the source's
// kind over a copy proxy of the source's geometry, made in the given list (which owns it like any
// node), and folds statuses and results back onto its source.

#include "nodes/geometry_node.h"

// Direction known: shares the source's direction class; new identity class.
class ZRV2_angular_g_node : public ZRV2_g_node {
 public:
  ZRV2_angular_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  ZRV2_g_node* get_base_node() override { return source; }
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* is_resolved_kind() { return source; }
  ZRV2_g_node* get_original() override { return source->get_original(); }
  // The source merges the status; with the worst-partial-status option, the first kit-made
  // constraint of the copy to the source constraint's partner folds its status into that constraint.
  int merge_public_status(int status) override;
  // Bit 3 of the under-defined flags and exactly one region equation: the region is marked
  // under-defined and the under-definition spreads. The base tests are not run.
  void clear_dependence_marks();
  int is_angle_resolved() override { return 1; }
  // Lowers the source's statuses when the copy is no longer parallel to the source constraint's
  // LINE partner; the copy's own status is not touched.
  void set_status_keep(int status) override;

  ZRV2_g_node* source = nullptr;        // not owned
  ZRV2_h_node* source_link = nullptr;   // the source's first link after the moves; not owned
  ZRV2_d_node* parallel_tie = nullptr;  // the internal PARALLEL between source and copy; not owned
};

// Position known: shares the source's radius class; new identity and location classes.
class ZRV2_position_g_node : public ZRV2_g_node {
 public:
  ZRV2_position_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  ZRV2_g_node* get_base_node() override { return source; }
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* is_resolved_kind() { return source; }
  ZRV2_g_node* get_original() override { return source->get_original(); }
  int merge_public_status(int status) override { return source->merge_public_status(status); }
  int is_position_g_node() override { return 1; }

  ZRV2_g_node* source = nullptr;      // not owned
  ZRV2_d_node* radius_tie = nullptr;  // the internal EQUAL_RADIUS tie, or null; not owned
};

// Radius known: shares the source's location class; new identity and radius classes.
class ZRV2_radius_g_node : public ZRV2_g_node {
 public:
  ZRV2_radius_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* get_original() override { return source->get_original(); }
  int merge_public_status(int status) override { return source->merge_public_status(status); }
  int is_radius_g_node() override { return 1; }

  ZRV2_g_node* source = nullptr;  // not owned
};

// A fixed copy in its source's identity class.
class ZRV2_fix_g_node : public ZRV2_g_node {
 public:
  // Tying constructor: takes the place of `source_` (a set member) in its set; the source moves to
  // `list`.
  ZRV2_fix_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  // Snapshot constructor: a fresh point, line, circle or ellipse at the source's current position.
  explicit ZRV2_fix_g_node(ZRV2_g_node* source_);
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* get_original() override { return source->get_original(); }
  int is_fix_node() override { return 1; }
  int merge_public_status(int status) override { return source->merge_public_status(status); }

  ZRV2_g_node* source = nullptr;  // not owned
};

// A set member's stand-in outside its set: every class of the source, registered in its clone list.
class ZRV2_clone_g_node : public ZRV2_g_node {
 public:
  ZRV2_clone_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  bool is_internal() override { return true; }
  ZRV2_g_node* get_original() override { return source->get_original(); }
  ZRV2_g_node* get_original_2() override { return this; }
  // A frozen clone of a free original freezes it; the source merges the status; a containing set
  // merges the source's status unless that is G_FIXD or G_FRZN.
  int merge_public_status(int status) override;

  ZRV2_g_node* source = nullptr;  // not owned
};
