// Spline records of the debug transmit dump: the spline geometry, one record per interpolation
// condition, the bounded spline and the records of weighted and fixed control points.

#include <string>
#include <vector>

#include "debug/xmit_writer.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"

namespace {

// Order number of the node's dimension system, with 0 for a node that has none.
int partition_of(ZRV2_g_node* node) {
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->order_number : 0;
}

// The conditions of the spline that the application gave (solver-added ones left out), in list order.
std::vector<ZRV2_ic_node*> listed_conditions(ZRV2_g_node* node) {
  std::vector<ZRV2_ic_node*> out;
  ZRV2_node_list* list = node->get_interp_condition_list();
  // A missing or empty list gives an empty result, which makes write_spline leave out the
  // interpolation lists.
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* n = list->head;
  // The list is circular, so the walk stops on returning to the head.
  do {
    auto* condition = static_cast<ZRV2_ic_node*>(n);
    if (condition->solver_added == 0) out.push_back(condition);
    n = n->next;
  } while (n != list->head);
  return out;
}

// The one rigidity for which a scale direction is written.
constexpr int kRigidityUniScalable = 2;
// Control points with this freedom get no SPLINE_FREEDOM record. It equals the value the freedom
// lambda returns when there is no spline node.
constexpr int kCpFreedomFree = 0;

}  // namespace

// Takes tags in writing order: geometry, conditions, bounded spline, then weights and freedoms.
// Starting at 20 with two conditions, the geometry is 20, the conditions 21 and 22, and the
// bounded spline 23. The geometry and bounded spline tags go back through the two pointers, which
// must not be null.
void ZRV2_xmit_writer::write_spline(ZRV2_g_node* node, int* geometry_tag, int* main_tag) {
  auto* spline = dynamic_cast<ZRV2_spline_g_node*>(node);
  ZRV2_geometry* geometry = node->geometry_object();
  // If the node is not a ZRV2_spline_g_node the mask is 0, so the fields that depend on a mask bit
  // are omitted.
  const std::uint32_t mask = spline != nullptr ? static_cast<std::uint32_t>(spline->given_mask) : 0u;
  const int rigidity = spline != nullptr ? spline->rigidity : 3;
  double upper = 0.0;
  double lower = 0.0;
  // Only the answer matters here: a curve without limits is reported as periodic.
  const bool bounded = geometry->limits(upper, lower);
  const int order = geometry->spline_order();
  const int points = node->control_point_total();
  const bool rational = geometry->spline_is_rational() != 0;
  const std::vector<ZRV2_ic_node*> conditions = listed_conditions(node);
  const int n = static_cast<int>(conditions.size());
  const auto freedom = [spline](int i) { return spline != nullptr ? spline->declared_cp_freedom(i) : 0; };
  const auto vertex = [spline](int i) { return spline != nullptr ? spline->cp_node(i) : nullptr; };

  // Spline geometry.
  const int t = take_record_tag();
  *geometry_tag = t;
  write_int("CLASS SPLINE_GEOMETRY", t);
  write_int("FIS_PERIODIC", bounded ? 0 : 1);
  write_name("MASK", zrv2_xmit_mask_text(mask, 25, zrv2_bs_mask_name).c_str());
  write_spline_rigidity("RIGIDITY", rigidity);
  write_periodicity("PERIODICITY", bounded ? 0 : 1);
  // Each of the next fields appears only if its bit is set in the given mask: 4 for rationality, 8
  // for dependence, 16 for solving mode and 32 for parameterization.
  if ((mask & 4u) != 0) write_rationality("RATIONALITY", rational ? 1 : 0);
  if ((mask & 8u) != 0) write_name("DEPENDENCE", zrv2_bs_dependence_name(spline != nullptr ? spline->dependence : 0));
  if ((mask & 16u) != 0)
    write_name("SOLVING_MODE", zrv2_bs_solving_mode_name(spline != nullptr ? spline->solving_mode : 0));
  if ((mask & 32u) != 0)
    write_name("PARAMETERIZATION", zrv2_bs_parameterisation_name(spline != nullptr ? spline->parameterisation : 0));
  write_int("DEGREE", order - 1);
  begin_list("KNOT_VECTOR");
  // A spline has as many knots as its order plus its control points: order 4 with 6 points gives
  // 10 knots and degree 3.
  for (int i = 0; i < order + points; ++i) write_list_real(geometry->spline_knot(i));
  end_list();
  write_int("N_CPOINTS", points);
  begin_list("CP_VECTORS");
  for (int i = 0; i < points; ++i) {
    ZRV2_vector_2d p;
    write_vector_row(geometry->spline_control_point(p, i, 1));
  }
  begin_list("CP_WEIGHTS");
  for (int i = 0; i < points; ++i) write_list_real(geometry->spline_weight(i));
  end_list();
  begin_list("CP_FREEDOMS");
  for (int i = 0; i < points; ++i) write_list_name(zrv2_bs_cp_freedom_name(freedom(i)));
  end_list();
  write_int("N_IPOINTS", n);
  // The lists below all run over the same conditions in the same order, so entry i of each
  // describes condition i.
  if (n >= 1) {
    ZRV2_solve_state* state = node->solve_state();
    begin_list("INTERP_VECTORS");
    for (ZRV2_ic_node* c : conditions) {
      ZRV2_vector_2d p(0.0, 0.0);
      // Conditions of duration 2 report the point on the spline; the others report their own
      // position, which needs the solve state.
      if (c->duration() == 2) p = c->point_on_spline();
      else c->position(p, state);
      write_vector_row(p);
    }
    begin_list("INTERP_PARAMETERS");
    for (ZRV2_ic_node* c : conditions) write_list_real(c->parameter());
    // A curve without bounds gets one more parameter for the end of its period, so this list then
    // has n + 1 entries.
    if (!geometry->has_bounds()) write_list_real(spline != nullptr ? spline->periodic_end_parameter() : 0.0);
    end_list();
    begin_list("INTERP_TYPES");
    for (ZRV2_ic_node* c : conditions) write_list_name(zrv2_bs_itype_name(c->type()));
    end_list();
    begin_list("INTERP_WEIGHTS");
    for (ZRV2_ic_node* c : conditions) write_list_real(c->weight());
    end_list();
    begin_list("INTERP_DURATIONS");
    for (ZRV2_ic_node* c : conditions) write_list_name(zrv2_bs_iduration_name(c->duration()));
    end_list();
    begin_list("INTERP_STATUSES");
    for (ZRV2_ic_node* c : conditions) write_list_name(zrv2_bs_istatus_name(c->status));
    end_list();
    begin_list("INTERP_D_STATUSES");
    for (ZRV2_ic_node* c : conditions) write_list_name(zrv2_d_status_name(c->public_status[2]));
    end_list();
  }
  if (rigidity == kRigidityUniScalable) {
    ZRV2_vector_2d d;
    geometry->spline_scale_direction(d);
    begin_list("SCALE_DIRECTION");
    write_list_real(d.x);
    write_list_real(d.y);
    end_list();
  }
  write_curve_extensions(geometry);
  write_end_marker();

  // Interpolation conditions.
  std::vector<int> condition_tags;
  for (ZRV2_ic_node* c : conditions) {
    const int tag = take_record_tag();
    condition_tags.push_back(tag);
    static const char* const classes[] = {
        "CLASS SPLINE_COINCIDENT", "CLASS SPLINE_COINCIDENT", "CLASS SPLINE_DERIV1",           "CLASS SPLINE_DERIV2",
        "CLASS SPLINE_CURVATURE",  "CLASS SPLINE_TANGENT",    "CLASS SPLINE_TANGENT_MAGNITUDE"};
    // Types 0 and 1 share a class. The range test keeps the index inside the seven names.
    if (c->type() >= 0 && c->type() <= 6) write_int(classes[c->type()], tag);
    write_display_fields(take_display_position());
    if (c->g_node() != nullptr) write_int("GEOMETRY_TAG", tag_of(c->g_node()));
    if (c->first_variable != nullptr) write_int("VARIABLE1_TAG", tag_of(c->first_variable));
    if (c->second_variable != nullptr) write_int("VARIABLE2_TAG", tag_of(c->second_variable));
    write_end_marker();
  }

  // Bounded spline.
  const int t2 = take_record_tag();
  *main_tag = t2;
  // Registered before the weight and freedom records, which ask for this node's tag.
  add_tag(node, t2);
  write_int("CLASS BOUNDED_SPLINE", t2);
  write_common_fields(node, take_display_position());
  write_int("FPARAMETRIC TAG", t);
  write_int("FREGENERATED", 1);
  write_int("FADD_CONSTRAINTS", 0);
  if ((mask & 512u) != 0) {
    begin_list("CONTROL VERTICES");
    for (int i = 0; i < points; ++i) {
      ZRV2_g_node* v = vertex(i);
      ZRV2_geometry* vg = v != nullptr ? v->geometry_object() : nullptr;
      // Writes 0 for a control point without a usable vertex instead of skipping it, so that entry
      // i still belongs to control point i.
      write_list_int(v == nullptr || vg == nullptr || vg->is_internal() ? 0 : tag_of(v->get_original()));
    }
    end_list();
  }
  if (n > 0) {
    begin_list("SPLINE_CONSTRAINTS");
    for (int tag : condition_tags) write_list_int(tag);
    end_list();
  }
  write_int("FDEBUG_INT", node->order_number);
  write_int("FPARTITION", partition_of(node));
  write_end_marker();

  // Control points.
  if (rational) {
    // Weights get records of their own only on a rational spline, and only at control points with
    // a vertex that is not internal.
    for (int i = 0; i < points; ++i) {
      ZRV2_g_node* v = vertex(i);
      if (v == nullptr || v->is_internal()) continue;
      write_int("CLASS SPLINE_WEIGHT", take_record_tag());
      write_display_fields(take_display_position());
      write_real("WEIGHT", geometry->spline_weight(i));
      write_int("MY CONTROL VERTEX TAG", tag_of(v));
      write_int("MY SPLINE TAG", tag_of(node));
      write_marker("OFFSET 0 -10");
      write_end_marker();
    }
  }
  for (int i = 0; i < points; ++i) {
    ZRV2_g_node* v = vertex(i);
    ZRV2_g_node* original = v != nullptr ? v->get_original() : nullptr;
    // Tested on the original vertex, which is also the one named in the record.
    if (original == nullptr || original->is_internal() || freedom(i) == kCpFreedomFree) continue;
    write_int("CLASS SPLINE_FREEDOM", take_record_tag());
    write_display_fields(take_display_position());
    write_name("FREEDOM", zrv2_bs_cp_freedom_name(freedom(i)));
    write_int("VERTEX_TAG", tag_of(original));
    write_int("SPLINE_TAG", tag_of(node));
    write_end_marker();
  }
  if (spline != nullptr) {
    // The returned centre is not used; the call comes first so that the mode and node fields are
    // read after it.
    if (zrv2_read_from_owner(context_) != 0) {
      ZRV2_g_node* centre = nullptr;
      spline->query_scaling_centre(&centre);
    }
    write_scaling_centre(spline->scaling_centre_mode, spline->scaling_centre_node);
  }
}
