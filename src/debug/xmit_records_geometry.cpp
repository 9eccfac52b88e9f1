// The geometry section of the debug transmit dump: the order of the records, the records of points,
// lines, circles, ellipses, patterns, sets, relative transforms and variables, and the fields shared by
// every main record. Curves, conics and splines are in xmit_records_curves.cpp and
// xmit_records_splines.cpp.

#include <vector>

#include "debug/xmit_writer.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "sets/non_rigid_set.h"
#include "sets/patt2d_node.h"
#include "sets/pattern_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"
#include "debug/xmit_owner_switch.h"

namespace {

// Gives the order number of the node's dimension system, or 0 when the node belongs to none. A 0
// in FPARTITION can therefore also mean that there is no system.
int partition_of(ZRV2_g_node* node) {
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->order_number : 0;
}

// Kinds that write_g_nodes puts in the back list before any other test. Its later passes all
// exclude them again with this same function, so adding a kind here moves it in every pass at once
// and keeps a node from being listed twice.
bool is_set_or_pattern_kind(int kind) {
  return kind == kGKindSet || kind == kGKindScalableSet || kind == kGKindUniScalableSet ||
         kind == kGKindLinearPattern || kind == kGKindCircularPattern || kind == kGKindPatt2d;
}

// A node without geometry counts as not regenerating. Such a node still gets a place in the order
// and is skipped when the records are written.
bool needs_regeneration(ZRV2_g_node* node) {
  ZRV2_geometry* geometry = node->geometry_object();
  return geometry != nullptr && geometry->needs_regeneration();
}

using owner_switch = zrv2_xmit_owner_switch;

}  // namespace

// ---- shared pieces ----

bool ZRV2_xmit_writer::hxb_internal(ZRV2_geometry* geometry) const {
  // True only under a nonzero profile, for geometry that a profile owner holds and no application
  // owner shares. Null geometry gives false, so callers need not test for it.
  return profile_ != 0 && geometry != nullptr && geometry->has_profile_owner() && !geometry->has_application_owner();
}

// The line is left out altogether when the answer is no; a 0 is never written.
void ZRV2_xmit_writer::write_hxb_internal_line(ZRV2_geometry* geometry) {
  if (hxb_internal(geometry)) write_int("HXB_INTERNAL", 1);
}

void ZRV2_xmit_writer::write_pair(const char* key, const ZRV2_vector_2d& v) { write_pair(key, v.x, v.y); }

void ZRV2_xmit_writer::write_vector_row(const ZRV2_vector_2d& v) { write_vector_row(v.x, v.y); }

// The caller passes the position in, while the picking tag is taken here. Call this once for each
// displayed record, because a second call would ask for another picking tag.
void ZRV2_xmit_writer::write_display_fields(int position) {
  write_int("POSITION", position);
  write_int("VISIBLE", 2);
  write_int("FVIS", 1);
  write_int("PICKING_TAG", take_picking_tag());
}

// Writes the bias of a node only when its value state is 0 or 2; for other states neither line
// appears. with_hxb is 1 from write_common_fields and 0 from write_variable, which keeps the
// provider line out of variable records.
void ZRV2_xmit_writer::write_transform_bias_lines(ZRV2_g_node* node, int with_hxb) {
  double value = 0.0;
  int state = 1;
  {
    // The switch is scoped to this block, so it is in force while the value is asked for and
    // destroyed before the first line is written.
    owner_switch asking(context_, 1);
    state = node->get_value_state(&value);
  }
  if (state != 0 && state != 2) return;
  write_transform_bias("TRANSFORM_BIAS", state);
  write_real("TRANSFORM_BIAS_VALUE", value);
  ZRV2_geometry* geometry = node->geometry_object();
  if (with_hxb != 0 && profile_ != 0 && geometry != nullptr && zrv2_provider_decides_transform_bias(geometry))
    write_int("TRANSFORM_BIAS_HXB_INTERNAL", 1);
}

// Writes the fields shared by the main records, in a fixed order, and leaves the record open so
// that the caller can add its own fields and the end marker. Geometry may be null here: the label
// is then written as a null pointer and the lines that depend on geometry are dropped.
void ZRV2_xmit_writer::write_common_fields(ZRV2_g_node* node, int position) {
  ZRV2_geometry* geometry = node->geometry_object();
  const bool internal_kind = zrv2_is_internal_kind(node->kind());
  write_hxb_internal_line(geometry);
  write_display_fields(position);
  write_g_status("STATUS", node, node->public_status);
  // Fixity 0 gives FIXED 1. Fixity 1 gives FIXED 0 followed by FROZEN 1, and other values give
  // FIXED 0 alone. Internal kinds are reported as FIXED 0 without FROZEN whatever their fixity is.
  write_int("FIXED", node->fixity == 0 && !internal_kind ? 1 : 0);
  if (node->fixity == 1 && !internal_kind) write_int("FROZEN", 1);
  write_pointer("USER_LABEL", geometry != nullptr ? geometry->application_handle() : nullptr);
  write_transform_bias_lines(node, 1);
  write_pointer("ZRV_LABEL", node);
  write_text_label(node->label());
}

// Writes nothing unless a centre was specified and the object exists. The cast from void pointer
// is unchecked, so the caller must pass a pointer that was a ZRV2_g_node pointer when it was
// converted.
void ZRV2_xmit_writer::write_scaling_centre(int answer, void* object) {
  if (answer != kScalingCentreSpecified || object == nullptr) return;
  write_int("FSCALING_CENTRE TAG", tag_of(static_cast<ZRV2_g_node*>(object)));
}

// ---- section ----

ZRV2_g_node* ZRV2_xmit_writer::order_entry(int i) const { return g_[i]; }

// Works in two stages: it first sorts the nodes into one order, then writes the records of each
// node in that order. Most kinds get a geometry record with tag t and a main record with tag t + 1
// that points back to it, and add_tag ties the node to the main one. Returns 0 without writing
// when the writer has already failed, otherwise 1.
int ZRV2_xmit_writer::write_g_nodes(ZRV2_solve_state* state) {
  if (failed_ != 0) return 0;
  std::unique_ptr<ZRV2_scoped_phase> phase;
  // Held by a pointer because the phase is entered only with a solve state and a nonzero mode. It
  // lasts until the function returns, and since the owner switch is declared after it, the switch
  // is undone first.
  if (state != nullptr && mode_ != 0) phase = std::make_unique<ZRV2_scoped_phase>(0, state, 1);
  owner_switch owner(context_, mode_);

  // Negative counts are treated as empty lists.
  const int n = g_count_ > 0 ? g_count_ : 0;
  const int v_count = v_count_ > 0 ? v_count_ : 0;
  // Front: ordinary nodes, variables, third geometries. Back (from the end): sets and patterns,
  // regenerating curves, splines, conics.
  std::vector<ZRV2_g_node*> front;
  // Filled in the reverse of the order in which it is written. With g_ holding set A, conic B,
  // spline C, conic D and point P, front gets P and back gets A, C, B, D, so the final order is P,
  // D, B, C, A. Sets thus come after their ordinary members, whose add_tag calls have run by the
  // time write_set looks up the member tags.
  std::vector<ZRV2_g_node*> back;
  // First pass: sets and patterns go to the back, and plain nodes without dependent constraints go
  // to the front. Plain nodes that do have dependent constraints are passed over here and picked
  // up by the last pass.
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* g = g_[i];
    if (is_set_or_pattern_kind(g->kind())) back.push_back(g);
    else if (g->dependent_constraints() == nullptr && g->is_spline() == 0 && g->is_conic() == 0 &&
             !needs_regeneration(g))
      front.push_back(g);
  }
  // A node that meets more than one of the back tests is written once, in the first group it meets.
  for (int i = 0; i < n; ++i)
    if (!is_set_or_pattern_kind(g_[i]->kind()) && needs_regeneration(g_[i])) back.push_back(g_[i]);
  for (int i = 0; i < n; ++i)
    if (!is_set_or_pattern_kind(g_[i]->kind()) && !needs_regeneration(g_[i]) && g_[i]->is_spline() != 0)
      back.push_back(g_[i]);
  // The spline test is repeated because a node that answers yes to both is already in the list as
  // a spline.
  for (int i = 0; i < n; ++i)
    if (!is_set_or_pattern_kind(g_[i]->kind()) && !needs_regeneration(g_[i]) && g_[i]->is_spline() == 0 &&
        g_[i]->is_conic() != 0)
      back.push_back(g_[i]);
  // A variable is left out only when it has a driving node and no value condition. An entry that
  // is not a ZRV2_variable_g_node is kept.
  for (int i = 0; i < v_count; ++i) {
    auto* variable = dynamic_cast<ZRV2_variable_g_node*>(v_[i]);
    if (variable == nullptr || variable->driving_node() == nullptr || variable->value_condition != nullptr)
      front.push_back(v_[i]);
  }
  // Picks up the nodes the first pass left, so that they follow the variables. The conditions of
  // the passes over g_ exclude one another and together cover all cases, so each entry lands in
  // the order exactly once; keep that true when changing one of them.
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* g = g_[i];
    if (!is_set_or_pattern_kind(g->kind()) && g->dependent_constraints() != nullptr && g->is_spline() == 0 &&
        g->is_conic() == 0 && !needs_regeneration(g))
      front.push_back(g);
  }
  std::vector<ZRV2_g_node*> order = front;
  // Reverse iterators turn the back list round, both between its groups and within each group.
  order.insert(order.end(), back.rbegin(), back.rend());

  for (ZRV2_g_node* g : order) {
    // Variables are handled before the geometry test, since they may have no geometry.
    // write_variable takes its own record tags and leaves its last record open, so the debug
    // number and end marker are added here. The counter gives each variable its own row in the
    // drawing.
    if (g->is_variable() != nullptr) {
      write_variable(g, take_display_position(), equation_counter_++);
      write_int("FDEBUG_INT", g->order_number);
      write_end_marker();
      continue;
    }
    ZRV2_geometry* geometry = g->geometry_object();
    if (geometry == nullptr) continue;  // a node without geometry has nothing to describe
    // Only looks at the next tag without taking it, so a kind that ends in the default case uses
    // none. The cases below rely on their own two take_record_tag calls yielding t and t + 1, and
    // nothing may take a tag in between. With t = 7 a point becomes POINT 7 and VERTEX 8, and the
    // vertex names 7 as its point.
    const int t = next_record_tag();
    const int kind = g->kind();
    switch (kind) {
      case kGKindPoint: {
        take_record_tag();
        ZRV2_vector_2d p;
        write_int("CLASS POINT", t);
        write_hxb_internal_line(geometry);
        write_pair("FVALUE", geometry->point_position(p, 1));
        write_end_marker();
        // Registers the main record, not the geometry record, so that references to this node from
        // other records lead to the VERTEX.
        add_tag(g, take_record_tag());
        write_int("CLASS VERTEX", t + 1);
        write_common_fields(g, take_display_position());
        write_int("FMY_POINT TAG", t);
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        break;
      }
      case kGKindLine: {
        take_record_tag();
        // Scratch vector shared by both queries; each result is written before the next query can
        // overwrite it.
        ZRV2_vector_2d p;
        write_int("CLASS LINE", t);
        write_hxb_internal_line(geometry);
        write_pair("FBASE_POINT", geometry->line_point(p, 1));
        write_pair("FDIRECTION", geometry->line_direction(p, 1));
        write_end_marker();
        add_tag(g, take_record_tag());
        write_int("CLASS BOUNDED_LINE", t + 1);
        write_common_fields(g, take_display_position());
        write_int("FMY_LINE TAG", t);
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        break;
      }
      case kGKindCircle:
      case kGKindFixedRadiusCircle: {
        take_record_tag();
        ZRV2_vector_2d p;
        write_int("CLASS CIRCLE", t);
        write_hxb_internal_line(geometry);
        write_pair("FCENTRE", geometry->circle_center(p, 1));
        // A circle has no direction of its own to report here, so the x axis is written for all of
        // them.
        write_pair("FDIRECTION", 1.0, 0.0);
        write_real("FRADIUS", geometry->circle_radius(1));
        // Start values that hold when nothing better is known. With a nonzero mode both answers
        // are asked for; with mode 0 only an inversion answer that is already cached replaces its
        // default, and zero radius keeps its default.
        int zero_radius = ZRV_ALLOW_ZERO_RADIUS_DEFAULT;
        int inversion = ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT;
        if (mode_ != 0) {
          zero_radius = zrv2_dispatch_circle_allow_zero_radius(geometry);
          inversion = zrv2_dispatch_circle_allow_inversion(geometry);
        } else if (geometry->inversion_answer_cached()) {
          inversion =
              geometry->cached_inversion_answer() ? ZRV_ALLOW_CIRCLE_INVERSION_ON : ZRV_ALLOW_CIRCLE_INVERSION_OFF;
        }
        write_name("ALLOW_ZERO_RADIUS", zrv2_allow_zero_radius_name(zero_radius));
        // Added only under a nonzero profile and when the provider decides the option, as with the
        // inversion line below.
        if (profile_ != 0 && zrv2_provider_decides_zero_radius(geometry))
          write_int("ALLOW_ZERO_RADIUS_HXB_INTERNAL", 1);
        write_name("ALLOW_CIRCLE_INVERSION", zrv2_allow_circle_inversion_name(inversion));
        if (profile_ != 0 && zrv2_provider_decides_circle_inversion(geometry))
          write_int("ALLOW_CIRCLE_INVERSION_HXB_INTERNAL", 1);
        write_end_marker();
        add_tag(g, take_record_tag());
        write_int("CLASS ARC", t + 1);
        write_common_fields(g, take_display_position());
        write_int("FCIRCLE TAG", t);
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        break;
      }
      case kGKindEllipse:
        // Both tags are taken before anything is written, because write_ellipse writes both
        // records in one go using t and t + 1. It leaves the second one open for the fields below,
        // and the offsets and copies follow only after the end marker.
        take_record_tag();
        add_tag(g, take_record_tag());
        write_ellipse(g, t);
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        write_offsets_and_copies(g, t, t + 1);
        break;
      case kGKindParametric: {
        // The number of tags used depends on the writer called, so the tags are worked out
        // afterwards by counting back from the next free one. If the next tag is 12, the main
        // record is 11 and the geometry record is 10, which is also what the offsets call below
        // receives.
        if (geometry != nullptr && geometry->needs_regeneration()) {
          write_hxb_geometry(g);
          write_int("FDEBUG_INT", g->order_number);
          write_int("FPARTITION", partition_of(g));
          add_tag(g, next_record_tag() - 1);
          write_end_marker();
        } else if (g->is_copy_g_node() != 0) {
          write_end_marker();
        } else {
          write_debug_parametric(level_, g);
          write_int("FDEBUG_INT", g->order_number);
          write_int("FPARTITION", partition_of(g));
          add_tag(g, next_record_tag() - 1);
          write_end_marker();
        }
        // A copy's offsets and copies are written with the copy, below its root curve; written here
        // they would name tags of records that do not exist (the copy wrote none) and take its root's
        // offsets away from it.
        if (g->is_copy_g_node() == 0 && (geometry == nullptr || !geometry->is_copy_parametric()))
          write_offsets_and_copies(g, next_record_tag() - 2, next_record_tag() - 1);
        break;
      }
      case kGKindSpline: {
        int geometry_tag = 0;
        int main_tag = 0;
        // t is not used for splines: the records of the interpolation conditions lie between the
        // geometry and main records, so the main tag need not be t + 1. write_spline takes its own
        // tags, registers the node, closes its records and hands both tags back.
        write_spline(g, &geometry_tag, &main_tag);
        if (geometry == nullptr || !geometry->is_copy_parametric()) write_offsets_and_copies(g, geometry_tag, main_tag);
        break;
      }
      case kGKindConic: {
        int geometry_tag = 0;
        int main_tag = 0;
        write_conic(g, &geometry_tag, &main_tag);
        if (geometry == nullptr || !geometry->is_copy_parametric()) write_offsets_and_copies(g, geometry_tag, main_tag);
        break;
      }
      case kGKindScalableSet:
      case kGKindUniScalableSet:
      case kGKindSet:
        // Takes both tags up front for write_set, which writes the two records and leaves the
        // second open after the member list.
        take_record_tag();
        add_tag(g, take_record_tag());
        write_set(g, t, take_display_position());
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        break;
      case kGKindLinearPattern:
      case kGKindCircularPattern: {
        take_record_tag();
        ZRV2_vector_2d p;
        // Stays null when the node is not a ZRV2_pattern_node; the linear position then falls back
        // to the origin and FPATREF TAG to 0.
        ZRV2_g_node* reference = nullptr;
        if (auto* pattern = dynamic_cast<ZRV2_pattern_node*>(g)) reference = pattern->reference_node();
        if (kind == kGKindLinearPattern) {
          write_int("CLASS LINEAR_PATTERN", t);
          ZRV2_geometry* reference_geometry = reference != nullptr ? reference->geometry_object() : nullptr;
          // A linear pattern has no centre, so it is placed at the reference point of the geometry
          // it repeats.
          if (reference_geometry != nullptr) reference_geometry->reference_point(p, 1);
          write_pair("FPOSITION", reference_geometry != nullptr ? p : ZRV2_vector_2d(0.0, 0.0));
          write_real("FVALUE", geometry->pattern_value(1));
          write_pair("FDIRECTION", geometry->pattern_direction(p, 1));
        } else {
          write_int("CLASS CIRCULAR_PATTERN", t);
          // The centre serves as both the position and FCENTRE, so p must not be reused between
          // the two writes.
          geometry->pattern_centre(p, 1);
          write_pair("FPOSITION", p);
          write_real("FVALUE", geometry->pattern_value(1));
          write_pair("FCENTRE", p);
        }
        write_end_marker();
        add_tag(g, take_record_tag());
        write_int("CLASS PATTERN_NODE", t + 1);
        write_common_fields(g, take_display_position());
        write_int("FPATTERN TAG", t);
        // The representative is named rather than the reference itself, so the tag is that of the
        // node standing for it.
        write_int("FPATREF TAG", reference != nullptr ? tag_of(reference->get_representative()) : 0);
        write_int("FDEBUG_INT", g->order_number);
        write_int("FPARTITION", partition_of(g));
        write_end_marker();
        break;
      }
      case kGKindPatt2d: {
        take_record_tag();
        auto* patt2d = dynamic_cast<ZRV2_patt2d_g_node*>(g);
        ZRV2_g_node* first = patt2d != nullptr ? patt2d->first_reference : nullptr;
        ZRV2_g_node* second = patt2d != nullptr ? patt2d->second_reference : nullptr;
        double value1 = 0.0;
        double value2 = 0.0;
        geometry->patt2d_values(value1, value2, 1);
        // Gives the zero vector for a missing reference or one without geometry, so both direction
        // lines are always present.
        const auto direction = [](ZRV2_g_node* node) {
          ZRV2_vector_2d d(0.0, 0.0);
          ZRV2_geometry* gg = node != nullptr ? node->geometry_object() : nullptr;
          if (gg != nullptr) gg->reference_direction(d, 1);
          return d;
        };
        write_int("CLASS PATT2D", t);
        write_real("FVAL1", value1);
        write_real("FVAL2", value2);
        write_pair("FDIR1", direction(first));
        write_pair("FDIR2", direction(second));
        write_end_marker();
        add_tag(g, take_record_tag());
        write_int("CLASS PATT2D_NODE", t + 1);
        write_common_fields(g, take_display_position());
        write_int("FDEBUG_INT", g->order_number);
        write_int("FREF1 TAG", tag_of(first));
        write_int("FREF2 TAG", tag_of(second));
        write_int("FPATT2D TAG", t);
        write_end_marker();
        break;
      }
      case kGKindRelativeTransform:
        // Only the geometry tag is taken here. write_relative_transform takes the second one
        // itself and also writes its own end marker, unlike the ellipse and set writers.
        take_record_tag();
        write_relative_transform(g, t);
        break;
      default:
        break;
    }
  }
  return 1;
}

// ---- record writers ----

void ZRV2_xmit_writer::write_ellipse(ZRV2_g_node* node, int t) {
  ZRV2_geometry* geometry = node->geometry_object();
  ZRV2_vector_2d p;
  write_int("CLASS ELLIPSE", t);
  write_int("FIS_PERIODIC", 1);
  write_curve_extensions(geometry);
  write_pair("FCENTRE", geometry->ellipse_center(p, 1));
  write_pair("FDIRECTION", geometry->ellipse_direction(p, 1));
  write_real("FMAJOR_RADIUS", geometry->ellipse_major_radius(1));
  write_real("FMINOR_RADIUS", geometry->ellipse_minor_radius(1));
  write_end_marker();
  // This record is left open on return; the caller adds the debug number, the partition and the
  // end marker.
  write_int("CLASS BOUNDED_ELLIPSE", t + 1);
  write_common_fields(node, take_display_position());
  write_int("FELLIPSE TAG", t);
}

// Mean of the reference points of the direct members, leaving out those without geometry or with
// internal geometry. Members at (0, 0) and (4, 2) give (2, 1). A null node, an empty list or a
// list with nothing to count gives the origin.
ZRV2_vector_2d zrv2_xmit_set_position(ZRV2_g_node* node) {
  ZRV2_vector_2d sum(0.0, 0.0);
  int count = 0;
  ZRV2_node_list* members = node != nullptr ? node->member_list() : nullptr;
  if (members == nullptr || members->head == nullptr) return sum;
  ZRV2_node* m = members->head;
  // The list is circular, so the walk ends on coming back to the head. Testing at the bottom is
  // what lets a list of one member be visited; the null head was ruled out above.
  do {
    ZRV2_geometry* geometry = static_cast<ZRV2_g_node*>(m)->geometry_object();
    if (geometry != nullptr && !geometry->is_internal()) {
      ZRV2_vector_2d p;
      geometry->reference_point(p, 1);
      sum.x += p.x;
      sum.y += p.y;
      ++count;
    }
    m = m->next;
  } while (m != members->head);
  // Guards the division when every member was skipped.
  if (count > 0) {
    sum.x /= count;
    sum.y /= count;
  }
  return sum;
}

// Writes the set geometry as record t and the set as record t + 1, and leaves the latter open. The
// caller must have taken both tags and registered the node. It writes its own selection of fields
// instead of using write_common_fields, so a change to the shared fields has to be considered here
// too.
void ZRV2_xmit_writer::write_set(ZRV2_g_node* node, int t, int position) {
  const int kind = node->kind();
  ZRV2_geometry* geometry = node->geometry_object();
  write_int(kind == kGKindScalableSet      ? "CLASS SCALABLE_SET_GEOM"
            : kind == kGKindUniScalableSet ? "CLASS UNI_SCALABLE_SET_GEOM"
                                           : "CLASS SET_GEOM",
            t);
  write_pair("POS", zrv2_xmit_set_position(node));
  write_pair("DIR", 0.0, 1.0);
  if (kind == kGKindUniScalableSet) {
    ZRV2_vector_2d d;
    // Geometry is used without a test, so a uni-scalable set must have it; write_g_nodes skips
    // nodes without geometry before calling.
    write_pair("SCALE_DIRECTION", geometry->scaling_direction(d, 1));
  }
  write_end_marker();
  write_int(kind == kGKindScalableSet      ? "CLASS SCALABLE_SET"
            : kind == kGKindUniScalableSet ? "CLASS UNI_SCALABLE_SET"
                                           : "CLASS SET",
            t + 1);
  write_display_fields(position);
  write_g_status("STATUS", node, node->public_status);
  write_int("FIXED", node->fixity == 0 ? 1 : 0);
  // Scalable sets get no FROZEN line even with fixity 1.
  if (kind == kGKindSet && node->fixity == 1) write_int("FROZEN", 1);
  write_int("FSET_GEOM TAG", t);
  if (auto* scalable = dynamic_cast<ZRV2_non_rigid_set*>(node)) {
    // The query runs before the mode and node fields are read, and its result is ignored; the line
    // is written from the fields as they stand afterwards.
    if (zrv2_read_from_owner(context_) != 0) scalable->query_scaling_centre();
    write_scaling_centre(scalable->scaling_centre_mode, scalable->scaling_centre_node);
  }
  write_pointer("USER_LABEL", geometry != nullptr ? geometry->application_handle() : nullptr);
  write_pointer("ZRV_LABEL", node);
  write_text_label(node->label());
  begin_list("MEMBER TAGS");
  ZRV2_node_list* members = node->member_list();
  if (members != nullptr && members->head != nullptr) {
    ZRV2_node* m = members->head;
    do {
      // Goes from the member to its original and then to the representative, because the tag is
      // looked up for the node that stands for the member. Two members with the same
      // representative list the same tag twice.
      ZRV2_g_node* original = static_cast<ZRV2_g_node*>(m)->get_original();
      ZRV2_g_node* representative = original != nullptr ? original->get_representative() : nullptr;
      if (representative != nullptr && !representative->is_internal() && !zrv2_is_internal_kind(representative->kind()))
        write_list_int(find_tag(representative));
      m = m->next;
    } while (m != members->head);
  }
  end_list();
}

// Expects the caller to have taken t and takes the second tag itself. The position is drawn from
// what the transform connects, since the transform has no place of its own.
void ZRV2_xmit_writer::write_relative_transform(ZRV2_g_node* node, int t) {
  ZRV2_geometry* geometry = node->geometry_object();
  ZRV2_transform_2d transform;
  geometry->current_relative_transform(transform, 1);
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double angular = zrv2_angular_resolution(context_);
  const double linear = zrv2_linear_resolution(context_);
  transform.to_matrix(matrix, angular, linear, nullptr, nullptr, nullptr);
  double scale = 1.0;
  double second = 1.0;
  ZRV2_direction_2d direction;
  ZRV2_direction_2d normal;
  transform.scale_parts(scale, second, direction, normal);

  ZRV2_vector_2d sum(0.0, 0.0);
  int points = 0;
  // Walks the circular list of end links and sums the reference points of both ends of each star
  // node. Links that do not lead to a ZRV2_d_node with a star node are passed over. An end shared
  // by two stars is counted twice, which pulls the mean towards it.
  if (node->end_links != nullptr && node->end_links->head != nullptr) {
    ZRV2_node* link = node->end_links->head;
    do {
      auto* d = dynamic_cast<ZRV2_d_node*>(static_cast<ZRV2_ap_node*>(link)->node());
      ZRV2_g_node* star = d != nullptr ? d->get_star_node() : nullptr;
      if (star != nullptr) {
        ZRV2_g_node* ends[2] = {zrv2_star_first_end(star), zrv2_star_second_end(star)};
        for (ZRV2_g_node* end : ends) {
          ZRV2_geometry* end_geometry = end != nullptr ? end->geometry_object() : nullptr;
          if (end_geometry == nullptr) continue;
          ZRV2_vector_2d p;
          end_geometry->reference_point(p, 1);
          sum.x += p.x;
          sum.y += p.y;
          ++points;
        }
      }
      link = link->next;
    } while (link != node->end_links->head);
  }
  // With one point the sum already is the mean, and with none it stays at the origin without a
  // division by zero.
  if (points >= 2) {
    sum.x /= points;
    sum.y /= points;
  }
  write_int("CLASS RELATIVE_TRANSFORM_GEOMETRY", t);
  write_pair("FVALUE", sum);
  begin_list("FTRANSFORM");
  // Five numbers are written: matrix entries 0, 1, 2 and 5, then the scale. An identity matrix
  // gives 1, 0, 0, 0 before the scale.
  write_list_real(matrix[0]);
  write_list_real(matrix[1]);
  write_list_real(matrix[2]);
  write_list_real(matrix[5]);
  write_list_real(scale);
  end_list();
  write_end_marker();
  // Must yield t + 1, the number written on the next line, so nothing above may take a record tag.
  add_tag(node, take_record_tag());
  write_int("CLASS RELATIVE_TRANSFORM", t + 1);
  write_common_fields(node, take_display_position());
  write_int("FMY_GEOMETRY TAG", t);
  write_name("FTRANSFORM TYPE", zrv2_relative_transform_kind_name(geometry->relative_transform_kind()));
  write_end_marker();
}

void ZRV2_xmit_writer::write_variable(ZRV2_g_node* node, int position, int ordinal) {
  const int t = take_record_tag();
  // Default place in a column at x = 100, six units apart going down: ordinal 0 is at y = 128 and
  // ordinal 3 at y = 110.
  ZRV2_vector_2d point(100.0, 128.0 - 6.0 * ordinal);
  auto* variable = dynamic_cast<ZRV2_variable_g_node*>(node);
  ZRV2_ic_node* condition = variable != nullptr ? variable->value_condition : nullptr;
  // A variable tied to an interpolation condition is drawn on the curve at the condition's
  // parameter instead of in the column. Without a spline or its geometry the column place stands.
  if (condition != nullptr) {
    ZRV2_g_node* spline = reinterpret_cast<ZRV2_g_node*>(condition->spline());
    ZRV2_geometry* curve = spline != nullptr ? spline->geometry_object() : nullptr;
    if (curve != nullptr) {
      curve->evaluate(condition->parameter(), &point, nullptr, nullptr, 1, 2);
      // Both variables of a condition share one parameter and would coincide, so the second is
      // moved down by 6.
      if (condition->second_variable == node) point.y -= 6.0;
    }
  }
  write_int("CLASS POINT", t);
  write_pair("FVALUE", point);
  write_end_marker();
  add_tag(node, take_record_tag());
  write_int("CLASS VARIABLE", t + 1);
  write_display_fields(position);
  ZRV2_geometry* geometry = node->geometry_object();
  if (geometry != nullptr) write_pointer("USER_LABEL", geometry->application_handle());
  write_transform_bias_lines(node, 0);
  write_pointer("ZRV_LABEL", node);
  write_text_label(node->label());
  write_g_status("STATUS", node, node->public_status);
  // The name comes from the place in the variable list, counted from 1, and not from the ordinal,
  // so it does not depend on which variables were left out of the dump.
  std::string name = zrv2_xmit_variable_name(variable_place(node));
  write_name("FNAME", name.c_str());
  write_int("FPOINT TAG", t);
  // The record stays open here; write_g_nodes adds the debug number and the end marker.
  write_real("FVALUE", zrv2_variable_value(node));
}

// Counts from 1, so that 0 can mean that the node is not in the list.
int ZRV2_xmit_writer::variable_place(const ZRV2_g_node* node) const {
  for (int i = 0; i < v_count_; ++i)
    if (v_[i] == node) return i + 1;
  return 0;
}

int ZRV2_xmit_writer::geometry_number(ZRV2_g_node* node) const {
  int rank = 0;
  for (int i = 0; i < g_count_; ++i) {
    if (g_[i]->kind() != node->kind()) continue;
    ++rank;
    if (g_[i] == node) return variable_count() + rank;
  }
  return 0;
}
