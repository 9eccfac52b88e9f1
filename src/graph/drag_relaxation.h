#pragma once
// Drag-support services of the graph analysis used when the given geometries of a drag are relaxed
// after a resolve pass: the relaxation steps of the geometry kinds other than points and lines, the
// minimum-move and translation supports, and the support constraints of a support partner.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node_list;

// The relaxation steps of the other geometry kinds.
enum zrv2_relax_step : int {
  kRelaxLineTranslation = 0,  // translation step of a line (built with the line steps)
  kRelaxTransformOnlyLine = 1,
  kRelaxCircle = 2,
  kRelaxTransformAndRadiusCircle = 3,
  kRelaxSize = 4,
  kRelaxEllipse = 5,
  kRelaxEllipseTranslation = 6,
  kRelaxCurve = 7,
  kRelaxCurveTranslation = 8,
  kRelaxSpline = 9,
  kRelaxSplineTranslation = 10,
  kRelaxSet = 11,
  kRelaxSetTranslation = 12,
  kRelaxSetScale = 13,
  kRelaxTransformOnlySet = 14,
  kRelaxOffset = 15,
};

// One relaxation step of `step` on a given geometry: 0 nothing released, 1 partly released (relax
// again after a resolve pass), 2 released.
int zrv2_relax_given_kind_step(ZRV2_g_node* node, int step, int is_first, ZRV2_node_list* unknown);
// Attaches a minimum-move support to the node.
void zrv2_attach_minimum_move_support(ZRV2_g_node* node);
// Rebuilds the node's drag support in translation form; 1 when rebuilt.
int zrv2_rebuild_translation_support(ZRV2_g_node* node);
// Takes a support constraint out of the model: erased, or, while a numerical group of the system
// still records it, only switched off (both ends inactive) and left to the kit-made list, which
// disposes of it with the evaluation. A null constraint is ignored.
void zrv2_retire_support_constraint(ZRV2_d_node* d);
// The support constraint of `kind` that joins the support partner to its owner; null when none.
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node* partner, int kind);
