#pragma once
// Copy nodes of the duplicate node graph: the kit's node of the same kind with one more field, the
// source (not owned). A copy lives only in the duplicate system's lists; its geometry has no owner
// bits, so no callback or provider is ever asked about it.

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry/rho_variable_g_node.h"
#include "zrv/zrv_curves.h"

class ZRV2_ds_g_node : public ZRV2_g_node {
 public:
  // A copy of `source` (null for a kit-internal control point) over the given geometry, taken over.
  ZRV2_ds_g_node(ZRV2_g_node* source, void* geometry, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
                 ZRV2_manager_globals* context)
      : ZRV2_g_node(geometry, list, kind, statistics, context, 1, 0, 0, 0), ds_original(source) {}
  int is_ds_node() override { return 1; }
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }

  ZRV2_g_node* ds_original;  // the node copied; not owned
};

class ZRV2_ds_copy_g_node : public ZRV2_copy_g_node {
 public:
  // The copy of the copy curve `source`: a copy node over `copied_copy` (the copy of the source's
  // copied node) holding `geometry` (a kit-internal copy curve, taken over).
  ZRV2_ds_copy_g_node(ZRV2_g_node* source, ZRV2_g_node* copied_copy, void* geometry, ZRV2_node_list* list,
                      ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
      : ZRV2_copy_g_node(copied_copy, geometry, list, PARAMETRIC, statistics, context, 1, 0, 0, 0),
        ds_original(source) {}
  int is_ds_node() override { return 1; }
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }

  ZRV2_g_node* ds_original;  // the node copied; not owned
};

class ZRV2_ds_offset_g_node : public ZRV2_offset_g_node {
 public:
  // A copy of the offset `source` over `base` (the copy of the source's offset base), with a new
  // kit-internal offset geometry of the source's kind; the caller gives it the source's offset data.
  ZRV2_ds_offset_g_node(ZRV2_g_node* source, ZRV2_g_node* base, ZRV2_node_list* list, int kind,
                        ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
      : ZRV2_offset_g_node(base, nullptr, list, kind, statistics, context, 0, 0, 0, 0), ds_original(source) {}
  int is_ds_node() override { return 1; }
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }

  ZRV2_g_node* ds_original;  // the node copied; not owned
};

class ZRV2_ds_conic_g_node : public ZRV2_conic_g_node {
 public:
  // A kit-owned copy of the conic `source` from a record whose control-point nodes are copies;
  // *status receives the record's application result.
  ZRV2_ds_conic_g_node(ZRV2_g_node* source, const ZRV_conic_data* record, int* status, ZRV2_node_list* list,
                       ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
      : ZRV2_conic_g_node(nullptr, record, status, list, statistics, context, 1), ds_original(source) {}
  int is_ds_node() override { return 1; }
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }

  ZRV2_g_node* ds_original;  // the node copied; not owned
};

class ZRV2_ds_rho_variable_g_node : public ZRV2_rho_variable_g_node {
 public:
  // The copy of the rho variable `source` for the conic copy `conic`; its value starts at the conic
  // copy's rho.
  ZRV2_ds_rho_variable_g_node(ZRV2_g_node* source, ZRV2_conic_g_node* conic, ZRV2_node_list* list,
                              ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
      : ZRV2_rho_variable_g_node(conic, nullptr, list, statistics, context), ds_original(source) {}
  int is_ds_node() override { return 1; }
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }

  ZRV2_g_node* ds_original;  // the node copied; not owned
};

class ZRV2_ds_d_node : public ZRV2_d_node {
 public:
  // A COINCIDENT copy of `source` between two copies.
  ZRV2_ds_d_node(ZRV2_d_node* source, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list, int kind)
      : ZRV2_d_node(nullptr, first, second, list, kind, nullptr, 0), ds_original(source) {}
  ZRV2_d_node* get_ds_original() override { return ds_original; }

  ZRV2_d_node* ds_original;  // the constraint copied; not owned
};
