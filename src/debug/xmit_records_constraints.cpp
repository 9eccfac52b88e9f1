// Constraint and one-geometry dimension records of the debug transmit dump: help points, the middle
// point and expression of valued constraints, the constraint record with its detail fields, and the
// records of every r_node.

#include <algorithm>
#include <string>

#include "debug/xmit_writer.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/box_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry/variable_g_node.h"
#include "geometry/queries/owner_queries.h"
#include "graph/geometry_predicates.h"
#include "interface/callback_wrappers.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"
#include "debug/xmit_owner_switch.h"

namespace {

// Internal constraint kinds named by the records.
constexpr int kDistance = 0;
// Compared with the kind of the node and also with the kind of its dimension data, which are read
// separately.
constexpr int kAngle = 1;
constexpr int kTangent = 7;
constexpr int kSymmetric = 9;
constexpr int kEqualDistance = 13;
constexpr int kMidpoint = 14;
constexpr int kPatterned = 16;
constexpr int kEqualParameter = 17;
constexpr int kCurveLength = 25;
constexpr int kPatt2dExt = 26;
constexpr int kPatternValue = 27;
constexpr int kEqualRelativeTransform = 30;
constexpr int kArcLength = 31;
// Looked at only when profile_ is nonzero; records of a dimension carrying it then get an extra
// HXB_INTERNAL line.
constexpr std::uint32_t kProfileInternalFlag = 32;

bool is_curve_kind(int kind) { return zrv2_kinds::is_free_form_kind(kind); }

// A node outside any dimension system is written as partition 0.
int partition_of(ZRV2_v_node* node) {
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->order_number : 0;
}

int order_of(const ZRV2_node* node) { return node != nullptr ? node->order_number : 0; }

using zrv2_node_reads::geometry_of;

// An extension at either end is enough.
bool has_extension(ZRV2_geometry* geometry) {
  return geometry != nullptr && (geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr);
}

using owner_switch = zrv2_xmit_owner_switch;

// The point of one end of a constraint without a help point, for the middle point of a valued one.
ZRV2_vector_2d end_point(ZRV2_d_node* d, ZRV2_g_node* a_node, ZRV2_g_node* b_node) {
  // The result is a point for a_node's end, with b_node only as the other side, so the caller
  // swaps the two for the other end. The tests run from special to general and the first match
  // wins. The origin is returned when either geometry is missing.
  ZRV2_vector_2d out(0.0, 0.0);
  ZRV2_geometry* a = geometry_of(a_node);
  ZRV2_geometry* b = geometry_of(b_node);
  if (a == nullptr || b == nullptr) return out;
  const bool a_curve = is_curve_kind(a->kind());
  if (d->measured_kind() == 1 && a_curve) return a->reference_point(out, 1);
  const bool a_offset_curve = a_node->is_offset_g_node() != 0 && zrv2_is_curve_node(a_node) != 0;
  const bool b_offset_curve = b_node->is_offset_g_node() != 0 && zrv2_is_curve_node(b_node) != 0;
  ZRV2_vector_2d reference;
  if (b->kind() == kGKindEllipse && a_offset_curve) return a->reference_point(out, 1);
  // Two free-form curves each answer with their own reference point. If only b is one, its
  // reference point is projected onto a, which keeps the two ends close together.
  if (is_curve_kind(b->kind())) {
    if (a_curve) return a->reference_point(out, 1);
    return zrv2_project_point_to_geometry(out, b->reference_point(reference, 1), a, nullptr);
  }
  if (b_offset_curve) {
    if (zrv2_is_curve_node(a_node) != 0) return a->reference_point(out, 1);
    return zrv2_project_point_to_geometry(out, b->reference_point(reference, 1), a, nullptr);
  }
  // Neither side is a curve of the kinds handled above, so the closest points of the pair are
  // used. The point in out is kept and the one in on_b is dropped.
  if (zrv2_is_valued_kind(d->kind) != 0) {
    ZRV2_vector_2d on_b;
    zrv2_closest_points(on_b, out, a, b, nullptr);
  }
  return out;
}

}  // namespace

// ---- expression and start angle ----

int ZRV2_xmit_writer::write_expression(ZRV2_v_node* node) {
  // Returns the tag of the record written, or 0 when the node has no variable; callers leave out
  // the FEXPRESSION TAG line for 0.
  ZRV2_g_node* variable = node != nullptr ? node->variable_g_node() : nullptr;
  if (variable == nullptr) return 0;
  const int x = take_record_tag();
  write_int("CLASS EXPRESSION", x);
  const std::string text = zrv2_xmit_variable_name(variable_place(variable));
  write_name("EXPRESSION", text.c_str());
  write_end_marker();
  return x;
}

void ZRV2_xmit_writer::write_start_angle(ZRV2_d_node* node) {
  // Only an angle whose variable took its start value from the owner holds a start angle.
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(node != nullptr ? node->variable_g_node() : nullptr);
  // The cast gives null for a null node, for a node without a variable and for a variable node of
  // another type, so the one test below covers all three.
  ZRV2_variable* const geometry = variable != nullptr ? variable->variable_object() : nullptr;
  if (geometry == nullptr) return;
  double angle = 0.0;
  // start_value fills angle and tells through its result what sort of value it is; a result other
  // than an angle writes nothing.
  if (geometry->start_value(angle) == ZRV_VARIABLE_ANGLE_VALUE) write_real("START_ANGLE", angle);
}

// ---- the constraint record ----

void ZRV2_xmit_writer::write_constraint_record(ZRV2_d_node* node, int position) {
  // Writes two complete records and opens a third, which it leaves without an end marker so that
  // the caller can add its own fields and close it. The three rely on consecutive tags: with t =
  // 40, the value record is 40, the info record 41 and the constraint itself 42.
  ZRV2_dimension_data* data = node->dimension_data();
  const int kind = node->kind;
  const bool valued = zrv2_is_valued_kind(kind) != 0;
  const bool hxb = profile_ != 0 && data != nullptr && data->test_flag(kProfileInternalFlag);
  const auto hxb_line = [this, hxb]() {
    if (hxb) write_int("HXB_INTERNAL", 1);
  };
  ZRV2_g_node* first = node->first_end_node();
  ZRV2_g_node* second = node->second_end_node();
  const bool second_internal = second != nullptr && zrv2_is_internal_kind(second->kind());
  const int t = take_record_tag();
  write_int("CLASS ZRV_IDIMENSION", t);
  hxb_line();
  write_int("TYPE", kind);
  write_real("VALUE", data != nullptr ? data->value(context_) : 0.0);
  write_int("DIMENSION_IS_POSITIVE", data != nullptr ? data->non_negative() : 0);
  write_end_marker();
  write_int("CLASS DIMENSION_INFO", take_record_tag());
  hxb_line();
  write_int("FZRV_IDIM TAG", t);
  write_end_marker();
  // The first match decides the name. Specific kinds therefore come before the broad tests for a
  // valued kind and an internal second end, which would otherwise claim them.
  const char* class_name = kind == kSymmetric                 ? "CLASS SYMMETRY_CONSTRAINT"
                           : kind == kEqualDistance           ? "CLASS EQUAL_DIST_CONSTRAINT"
                           : kind == kMidpoint                ? "CLASS CENTERED_CONSTRAINT"
                           : kind == kPatterned               ? "CLASS PATTERN_CONSTRAINT"
                           : kind == kEqualParameter          ? "CLASS EQUAL_PARA_CONSTRAINT"
                           : kind == kPatt2dExt               ? "CLASS PATT2D_CONSTRAINT"
                           : node->is_equal_derivative() != 0 ? "CLASS EQUAL_DERIVATIVE_CONSTRAINT"
                           : kind == kEqualRelativeTransform  ? "CLASS EQUAL_RELATIVE_TRANSFORM"
                           : kind == kArcLength               ? "CLASS ARC_LENGTH_DIMENSION"
                           : valued                           ? "CLASS DIMENSION"
                           : second_internal                  ? "CLASS PARA_VAR_DEPENDENCE"
                                                              : "CLASS CONSTRAINT";
  write_int(class_name, t + 2);
  // Uses up the tag t + 2 that the line above has already written. Without this call the next
  // record would get the same number.
  take_record_tag();
  hxb_line();
  // From here on the node's order number is its record tag. Callers that still need the old number
  // for FDEBUG_INT must read it before calling.
  node->order_number = t + 2;

  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(data);
  // At most one ALIGNMENT line is written, and each group asks for its alignment by its own call.
  // Constraints outside the three groups get no such line.
  if (kind == kTangent) {
    write_alignment_sense("ALIGNMENT", zrv2_dispatch_tangent_alignment(owner, context_), 1);
  } else if (node->is_equal_derivative() != 0) {
    write_alignment_sense(
        "ALIGNMENT", ZRV_equal_derivative_alignment(data != nullptr ? data->owner_handle() : nullptr, context_), 0);
  } else if (node->relates_like_geometries() || node->is_parallel_or_perpendicular()) {
    write_optional_name("ALIGNMENT", zrv2_alignment_name(zrv2_dispatch_dimension_alignment(owner, kind, context_)));
  }
  write_int("POSITION", position);
  write_int("VISIBLE", valued ? 2 : 0);
  write_int("FVIS", 1);
  write_int("PICKING_TAG", take_picking_tag());
  write_d_status("STATUS", node, node->public_status);
  write_int("FEND_1 TAG", tag_of(first));
  // The second end is stored under another field name when its node is of an internal kind.
  write_int(second_internal ? "VAR TAG" : "FEND_2 TAG", tag_of(second));
  write_int("FDIMENSION TAG", t);
  write_int("FDIMENSION_INFO TAG", t + 1);
  // Fields that only one kind has. Kinds not listed go straight on to the labels.
  switch (kind) {
    case kSymmetric:
      write_int("FMID_G TAG", tag_of(node->star_end_forward()));
      break;
    case kEqualDistance:
      write_int("FEND3 TAG", tag_of(node->get_equal_first_node()));
      write_int("FEND4 TAG", tag_of(node->get_equal_second_node()));
      {
        // The half spaces of the two ends and of the two equal nodes (those an equal distance keeps).
        int spaces[4] = {node->half_space_1, node->half_space_2, ZRV_HALF_SPACE_NOT_SPECIFIED,
                         ZRV_HALF_SPACE_NOT_SPECIFIED};
        // The third and fourth entries start as not specified, so they hold a defined value even
        // where the copy has nothing to put there.
        node->copy_half_spaces(spaces, 4);
        write_name("FHS_1", zrv2_half_space_name(spaces[0]));
        write_name("FHS_2", zrv2_half_space_name(spaces[1]));
        write_name("FHS_3", zrv2_half_space_name(spaces[2]));
        write_name("FHS_4", zrv2_half_space_name(spaces[3]));
        break;
      }
    case kMidpoint:
      write_int("FMID_G TAG", tag_of(node->get_midpoint_node()));
      break;
    case kPatterned:
      write_int("FPATTERN_NODE TAG", tag_of(node->star_end_forward_2()));
      write_int("FMULTIPLIER", data != nullptr ? data->pattern_multiplier(context_) : 0);
      break;
    case kEqualParameter:
      write_int("FEND_3 TAG", tag_of(node->get_equal_first_node()));
      write_int("FEND_4 TAG", tag_of(node->get_equal_second_node()));
      write_int("FPN_1 TAG", find_tag(node->get_equal_parameter_node_1()));
      write_int("FPN_2 TAG", find_tag(node->get_equal_parameter_node_2()));
      break;
    case kPatt2dExt: {
      ZRV2_d_node* external = node->as_patt2d_ext_d_node();
      write_int("FPATT2D_G_NODE TAG", tag_of(external != nullptr ? external->get_patt2d_ext_node() : nullptr));
      // Both multipliers are written as 0 when the constraint has no dimension data.
      int m1 = 0;
      int m2 = 0;
      if (data != nullptr) data->pattern_2d_multipliers(geometry_of(first), geometry_of(second), &m1, &m2, context_);
      write_int("FMULT1", m1);
      write_int("FMULT2", m2);
      break;
    }
    case kEqualRelativeTransform:
      write_int("FRELATIVE_TRANSFORM TAG", tag_of(node->star_end_forward_3()));
      break;
    case kArcLength:
      write_int("FEND_ARC TAG", tag_of(node->get_arc_length_node()));
      write_real("FWINDING_ANGLE", node->arc_length_value());
      break;
    default:
      break;
  }
  if (data != nullptr) write_pointer("USER_LABEL", data->owner_handle());
  write_pointer("ZRV_LABEL", node);
  write_text_label(node->get_debug_name());
  // Rigidity is asked only for a distance or an angle that has no variable node.
  if ((kind == kDistance || kind == kAngle) && node->variable_g_node() == nullptr) {
    // Turns reading from the owner on for this one question. The guard restores the setting it
    // found, so one placed around the whole section by the caller stays in force afterwards.
    owner_switch asking(context_, 1);
    if (zrv2_dispatch_dimension_rigid(owner, context_) == 1) write_name("FRIGID", "ZRV_DIMENSION_RIGID");
  }
}

// Writes the constraint through write_constraint_record, then adds the remaining fields and the
// end marker. The tag arguments name records written earlier, and 0 means there is none, so that
// line is left out. The order is passed in because the node's own number is overwritten on the
// way.
void ZRV2_xmit_writer::write_d_node_fields(ZRV2_d_node* node, int order, int expression_tag, ZRV2_solve_state* state,
                                           int hp_data1, int hp_data2, int foot1, int foot2) {
  ZRV2_dimension_data* data = node->dimension_data();
  const int kind = node->kind;
  write_constraint_record(node, take_display_position());
  if (hp_data1 != 0) write_int("HP_DATA1 TAG", hp_data1);
  if (foot1 != 0) write_int("FOOT1 TAG", foot1);
  if (hp_data2 != 0) write_int("HP_DATA2 TAG", hp_data2);
  if (foot2 != 0) write_int("FOOT2 TAG", foot2);
  ZRV2_h_node* link = node->first_link();
  write_int("FDEBUG_INT", order);
  write_int("FDEBUG_H_INT1", order_of(link));
  write_int("FDEBUG_H_INT2", order_of(link != nullptr ? link->partner : nullptr));
  write_int("FPARTITION", partition_of(node));
  if (zrv2_is_valued_kind(kind) != 0) {
    // Counts back to the middle point that write_d_nodes wrote last before this constraint. If
    // that point has tag 50, the three constraint records take 51 to 53 and the next free tag is
    // 54, so 54 - 4 gives 50. Taking another tag in between would make this refer to the wrong
    // record.
    write_int("FCENTRE TAG", next_record_tag() - 4);
    write_int("N_ROOT", 0);
    ZRV2_g_node* first = node->first_end_node();
    ZRV2_g_node* second = node->second_end_node();
    double distance = 0.0;
    // The distance stays 0 when either end is an offset node.
    if ((first == nullptr || first->is_offset_g_node() == 0) &&
        (second == nullptr || second->is_offset_g_node() == 0)) {
      const double linear = zrv2_linear_resolution(context_);
      const double angular = zrv2_angular_resolution(context_);
      // The fallback when there is no valid bounding box: a linear resolution of 1e-8 and an
      // angular one of 1e-11 give 0.025 * 1000 = 25.
      distance = 0.025 * linear / angular;
      ZRV2_box_2d* box = state != nullptr ? state->bounds : nullptr;
      if (box != nullptr && box->valid != 0) {
        // An eighth of the longer side. A box of 80 by 40 gives 10, which replaces the fallback
        // even when smaller; only a result no larger than the linear resolution is refused.
        const double side = 0.125 * std::max(box->width(), box->height());
        if (side > linear) distance = side;
      }
    }
    write_real("DISTANCE", distance);
    write_real("RATIO", 0.5);
    if (data != nullptr && data->kind == kAngle) write_int("FSECTOR", 100);
    write_int("FANTICLOCKWISE", 1);
    if (expression_tag != 0) write_int("FEXPRESSION TAG", expression_tag);
    ZRV2_vector_2d direction(0.0, 0.0);
    ZRV2_g_node* reference = nullptr;
    // Result 1 means the direction was filled in, while 2 or 3 means the reference node is to be
    // named instead. With another result no direction lines are written.
    const int directed = node->distance_reference(&direction, &reference);
    if (directed == 1) {
      write_pair("FDIRECTION", direction);
      write_int("FDIRECTED", 1);
    } else if (directed == 2 || directed == 3) {
      write_int("FDIR_LINE TAG", tag_of(reference));
      write_int("FDIRECTED", directed);
    }
    // Decided by the kind of the data, not by the kind of the node.
    if (data != nullptr && data->kind == kAngle) {
      write_int("FZRV_ANGLE", 1);
      write_start_angle(node);
    }
    ZRV2_g_node* variable = node->variable_g_node();
    if (variable != nullptr) write_int("FVAR_DEBUG_INT", variable->order_number);
    write_name("FHS_1", zrv2_half_space_name(node->half_space_1));
    write_name("FHS_2", zrv2_half_space_name(node->half_space_2));
    // Codes 1 and 2 map to aligned and anti-aligned; other codes are written as not specified.
    const int code = node->dimension_data_code();
    const int alignment = code == 1   ? ZRV_ALIGNMENT_ALIGN
                          : code == 2 ? ZRV_ALIGNMENT_ANTI_ALIGN
                                      : ZRV_ALIGNMENT_NOT_SPECIFIED;
    write_name("FDD_ALIGNMENT_TYPE", zrv2_alignment_name(alignment));
    if (variable != nullptr) write_transform_bias_lines(variable, 0);
  }
  write_end_marker();
}

// ---- sections ----

int ZRV2_xmit_writer::write_d_nodes(ZRV2_solve_state* state) {
  // Goes through the constraints twice: first all but the equal-parameter ones, then those alone.
  // In the first pass, the records a constraint refers to are written before it, so that their
  // tags are known. Returns 0 without writing when the writer has already failed, otherwise 1.
  if (failed_ != 0) return 0;
  // Held by pointer because the phase is entered only under a condition but must last until the
  // function returns.
  std::unique_ptr<ZRV2_scoped_phase> phase;
  if (state != nullptr && mode_ != 0) phase = std::make_unique<ZRV2_scoped_phase>(0, state, 1);
  owner_switch owner(context_, mode_);
  // A negative count is taken as an empty list.
  const int n = d_count_ > 0 ? d_count_ : 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_d_node* d = d_[i];
    if (d->kind == kEqualParameter || d->is_profile_level() != 0) continue;
    // Saved now, because writing the constraint replaces this number with a record tag.
    const int order = d->order_number;
    ZRV2_g_node* ends[2] = {d->first_end_node(), d->second_end_node()};
    ZRV2_geometry* geometries[2] = {geometry_of(ends[0]), geometry_of(ends[1])};
    const bool number_end = (geometries[0] != nullptr && geometries[0]->kind() == kGKindNumber) ||
                            (geometries[1] != nullptr && geometries[1]->kind() == kGKindNumber);
    // A constraint on a number has no help points, expression or middle point written for it, so
    // all the tags passed on are 0.
    if (number_end) {
      write_d_node_fields(d, order, 0, state, 0, 0, 0, 0);
      continue;
    }
    ZRV2_dimension_data* data = d->dimension_data();
    const bool single = data != nullptr && data->is_single_geometry() != 0;
    const bool hxb = profile_ != 0 && data != nullptr && data->test_flag(kProfileInternalFlag);
    int hp_tags[2] = {0, 0};
    int foot_tags[2] = {0, 0};
    ZRV2_vector_2d points[2];
    bool has_help[2] = {false, false};
    ZRV2_h_node* links[2] = {d->first_link(), d->second_link()};
    for (int e = 0; e < 2; ++e) {
      ZRV2_geometry* geometry = geometries[e];
      // The by-end calls count the other way round from this loop: the first end is 1 and the
      // second is 0.
      const int data_end = e == 0 ? 1 : 0;
      ZRV2_vector_2d position(0.0, 0.0);
      if (data == nullptr) continue;
      // With a single geometry the help point is asked for by end number, and the end then always
      // counts as having one. Otherwise it is asked for by geometry, and an end without an answer
      // is skipped with its tags left at 0.
      if (single) {
        data->help_point_position_by_end(position, data_end);
      } else if (geometry == nullptr || data->try_help_point_position(geometry, position) == 0) {
        continue;
      }
      has_help[e] = true;
      points[e] = position;
      // The plain point comes first, because the help point record refers back to it by this tag.
      const int f = take_record_tag();
      foot_tags[e] = f;
      write_int("CLASS POINT", f);
      if (hxb) write_int("HXB_INTERNAL", 1);
      write_pair("FVALUE", position);
      write_end_marker();
      const int h = take_record_tag();
      hp_tags[e] = h;
      write_int("CLASS HELP_POINT_DATA", h);
      if (hxb) write_int("HXB_INTERNAL", 1);
      ZRV2_p_node* p = ends[e] != nullptr ? zrv2_find_p_node_of_link(ends[e], links[e]) : nullptr;
      // A node not made through the interface is treated as absent: IS PNODE becomes 0, and no
      // status, label or tag entry is made for it.
      if (p != nullptr && (p->flags & ZRV2_p_node::kInterfaceMade) == 0) p = nullptr;
      if (p != nullptr) {
        add_tag(p, h);
        write_p_status("STATUS", p, p->public_status);
      }
      write_int("IS PNODE", p != nullptr ? 1 : 0);
      if (p != nullptr) write_text_label(p->label());
      write_int("TMP FIXED", p != nullptr && p->fixity == 0 ? 1 : 0);
      write_int("FPOINT TAG", f);
      write_int("PICKING_TAG", take_picking_tag());
      // A parameter is written for a curve length, a free-form curve or a geometry with an
      // extension, and only if the end has a node to refer to.
      if ((data->kind == kCurveLength || (geometry != nullptr && is_curve_kind(geometry->kind())) ||
           has_extension(geometry)) &&
          ends[e] != nullptr) {
        double t = 0.0;
        if (single) data->help_parameter_by_end(data_end, &t);
        else data->help_parameter_on(geometry, &t);
        write_real("FPARAMETER", t);
        // The tag is worked out, not looked up: an end tagged 30 with 2 interpolation conditions
        // gives 30 - 1 - 2 = 27. This depends on the order in which the geometry's own records
        // took their tags.
        write_int("FPARAMETRIC TAG", tag_of(ends[e]) - 1 - ends[e]->interp_condition_count());
      }
      // Both half spaces go into the first end's record; the second end's record carries neither.
      if (e == 0) {
        write_name("FHS_1", zrv2_half_space_name(d->half_space_1));
        write_name("FHS_2", zrv2_half_space_name(d->half_space_2));
      }
      write_end_marker();
    }
    int expression_tag = 0;
    if (zrv2_is_valued_kind(d->kind) != 0) {
      expression_tag = write_expression(d);
      // Only an end without a help point needs a computed one. The other end is passed as the
      // second node, since the result depends on both.
      for (int e = 0; e < 2; ++e)
        if (!has_help[e]) points[e] = end_point(d, ends[e], ends[1 - e]);
      // Has to be the last record before the constraint, because FCENTRE TAG is found by counting
      // back from there. Points (0, 0) and (4, 2) give the middle (2, 1).
      write_int("CLASS POINT", take_record_tag());
      if (hxb) write_int("HXB_INTERNAL", 1);
      write_pair("FVALUE", 0.5 * (points[0].x + points[1].x), 0.5 * (points[0].y + points[1].y));
      write_end_marker();
    }
    write_d_node_fields(d, order, expression_tag, state, hp_tags[0], hp_tags[1], foot_tags[0], foot_tags[1]);
  }
  // By now the first pass has registered its help point nodes with add_tag; the constraints
  // written here get their FPN_1 and FPN_2 tags through find_tag. They have no help point or
  // expression records of their own.
  for (int i = 0; i < n; ++i) {
    ZRV2_d_node* d = d_[i];
    if (d->kind != kEqualParameter) continue;
    const int order = d->order_number;
    write_constraint_record(d, take_display_position());
    ZRV2_h_node* link = d->first_link();
    write_int("FDEBUG_INT", order);
    write_int("FDEBUG_H_INT1", order_of(link));
    write_int("FDEBUG_H_INT2", order_of(link != nullptr ? link->partner : nullptr));
    write_int("FPARTITION", partition_of(d));
    write_end_marker();
  }
  return 1;
}

// Writes each one-geometry dimension as an optional expression and four linked records. Nodes with
// a directed owner are left out. Like write_d_nodes, it returns 0 only when the writer has already
// failed.
int ZRV2_xmit_writer::write_r_nodes(ZRV2_solve_state* state) {
  if (failed_ != 0) return 0;
  std::unique_ptr<ZRV2_scoped_phase> phase;
  if (state != nullptr && mode_ != 0) phase = std::make_unique<ZRV2_scoped_phase>(0, state, 1);
  owner_switch owner(context_, mode_);
  const int n = r_count_ > 0 ? r_count_ : 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_r_node* r = r_[i];
    if (r->directed_owner() != nullptr) continue;
    // Read before order_number is replaced by the record tag below; FDEBUG_INT needs the old
    // number.
    const int order = r->order_number;
    ZRV2_dimension_data* data = r->dimension_data();
    ZRV2_g_node* g = r->geometry_node;
    ZRV2_geometry* geometry = geometry_of(g);
    const int kind = r->kind;
    const double value = data != nullptr ? data->value(context_) : 0.0;
    // Must come before t is taken. The four records after it refer to each other as t to t + 3,
    // and an expression tag among them would break that numbering.
    const int x = write_expression(r);
    const int t = take_record_tag();
    ZRV2_vector_2d p(0.0, 0.0);
    // Without a geometry the point stays at the origin, and the record is still written because
    // FCENTRE TAG refers to it.
    if (geometry != nullptr) geometry->reference_point(p, 1);
    write_int("CLASS POINT", t);
    write_pair("FVALUE", p);
    write_end_marker();
    write_int("CLASS ZRV_IDIMENSION", take_record_tag());
    write_int("TYPE", kind);
    write_real("VALUE", value);
    write_end_marker();
    write_int("CLASS DIMENSION_INFO", take_record_tag());
    write_int("FZRV_IDIM TAG", t + 1);
    write_end_marker();
    write_int("CLASS DIMENSION", take_record_tag());
    // The dimension is the fourth record: with t = 60 the point is 60, the value 61, the info 62
    // and the dimension 63.
    r->order_number = t + 3;
    write_display_fields(take_display_position());
    write_int("FEND_1 TAG", tag_of(g));
    write_int("FDIMENSION TAG", t + 1);
    write_int("FDIMENSION_INFO TAG", t + 2);
    write_int("FCENTRE TAG", t);
    write_real("RATIO", 0.5);
    // DISTANCE holds the dimension's value except for the two ellipse radii, which get the fixed
    // values 0 for the major and half pi for the minor one.
    if (kind == kPatternValue) {
      write_int("FANTICLOCKWISE", 1);
      write_real("DISTANCE", value);
    } else if (kind == ZRV_MAJOR_RADIUS) {
      write_real("DISTANCE", 0.0);
    } else if (kind == ZRV_MINOR_RADIUS) {
      write_real("DISTANCE", zrv2_numeric::kHalfPi);
    } else {
      write_real("DISTANCE", value);
    }
    if (x != 0) write_int("FEXPRESSION TAG", x);
    if (data != nullptr) write_pointer("USER_LABEL", data->owner_handle());
    write_pointer("ZRV_LABEL", r);
    write_text_label(r->get_debug_name());
    write_int("FDEBUG_INT", order);
    write_int("FDEBUG_HR_INT", order_of(r->end_link));
    ZRV2_g_node* variable = r->variable_g_node();
    if (variable != nullptr) write_int("FVAR_DEBUG_INT", variable->order_number);
    write_int("FPARTITION", partition_of(r));
    // As for distances and angles, rigidity is asked only without a variable node, and with
    // reading from the owner turned on just for that question.
    if (variable == nullptr) {
      owner_switch asking(context_, 1);
      if (zrv2_dispatch_dimension_rigid(zrv2_dimension_owner_of(data), context_) == 1)
        write_name("FRIGID", "ZRV_DIMENSION_RIGID");
    }
    write_end_marker();
  }
  return 1;
}
