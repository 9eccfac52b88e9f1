/*
 * Builds constraint nodes between two geometry nodes and keeps them consistent from creation
 * through each evaluation to erasure. A constraint hangs on its ends by two links that name each
 * other as partner, and holds the dimension data that says what is measured. Flags are derived
 * from the kinds of the ends, and relation bits from those flags, so that order must be kept. A
 * reset also recounts equations and reactivates the links. Erasing clears what depends on the
 * links while they still stand, then removes the links, reports the loss and lets the node go
 * last.
 */
#include "nodes/d_node.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry/variable_g_node.h"
#include "graph/all_connected_search.h"

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "profile/hxb_provider.h"
#include "sets/patt2d_value_nodes.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

namespace {

constexpr int kCurveReferenceClass = 3;

using zrv2_kinds::is_circle_kind;

// FIXED_RADIUS_CIRCLE counts as CIRCLE when comparing end kinds.
int reference_g_kind(ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindFixedRadiusCircle ? kGKindCircle : k;
}

// Missing geometry gives -1, which cannot equal kCurveReferenceClass, so callers can compare
// without a null test of their own.
int reference_class(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->reference_kind() : -1;
}

bool is_curve_or_offset_kind(int g_kind) { return zrv2_kinds::is_ellipse_or_curve_kind(g_kind); }

using zrv2_kinds::is_offset_kind;

// Kinds whose dimension data carries a value.
bool carries_value(int kind) {
  switch (kind) {
    case DISTANCE:
    case ANGLE:
    case RADIUS:
    case MAJOR_RADIUS:
    case MINOR_RADIUS:
    case PATTERN_VALUE:
    case PATT2D_VALUE_1:
    case PATT2D_VALUE_2:
    case CURVE_LENGTH:
    case ARC_LENGTH:
    case DIRECTED_DISTANCE:
    case PARAMETER_VALUE:
    case SET_SCALE_FACTOR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
    case EQUAL_ANGLE:
    case HXB_LOOP_LENGTH:
    case HXB_LOOP_AREA:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Filters an end down to geometry that ordinary dimension data is built on: points, lines, circles
// and whatever reports reference class 3. Other geometry comes back as null, just like a missing
// end, so a null here does not prove that the node has no geometry.
ZRV2_geometry* zrv2_d_node_end_geometry(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return nullptr;
  const int k = g->kind();
  if (k == kGKindPoint || k == kGKindLine || is_circle_kind(k)) return geometry;
  return geometry->reference_kind() == kCurveReferenceClass ? geometry : nullptr;
}

// Each kind owns one bit of a 64-bit mask; kind 5, for instance, sets the bit worth 32. The range
// test is needed because shifting by a negative amount or by 64 and more is undefined. A kind
// outside the range is left unrecorded.
void zrv2_note_constraint_kind(ZRV2_manager_globals* context, int kind) {
  if (context != nullptr && kind >= 0 && kind <= 63) context->constraint_kinds_made |= std::uint64_t{1} << kind;
}

// A null context answers true: without a record the caller has to assume that such a kind exists.
// The three HXB kinds are the ones for which zrv2_d_node_equation_count returns -1, so a kind
// given a negative count there must be added here as well.
bool zrv2_negative_equation_counts_made(const ZRV2_manager_globals* context) {
  return context == nullptr || context->constraint_kind_made(HXB_OFFSET) ||
         context->constraint_kind_made(HXB_LOOP_LENGTH) || context->constraint_kind_made(HXB_LOOP_AREA) ||
         context->constraint_kind_made(CURVE_LENGTH);
}

// Kinds are recorded when a constraint is made and the bits are not cleared here, so true means
// that one was made at some time, not that one still exists.
bool zrv2_mirror_spokes_made(const ZRV2_manager_globals* context) {
  return context == nullptr || context->star_spokes_made || context->constraint_kind_made(SYMMETRY) ||
         context->constraint_kind_made(PATTERN);
}

bool zrv2_derivative_conditions_made(const ZRV2_manager_globals* context) {
  if (context == nullptr || context->constraint_kind_made(CURVE_LENGTH)) return true;
  for (int kind : {DERIV1_DIR, DERIV1_LEN, CURVATURE, DERIVATIVE1, DERIVATIVE2, DERIVATIVE1X, DERIVATIVE1Y,
                   DERIVATIVE2X, DERIVATIVE2Y})
    if (context->constraint_kind_made(kind)) return true;
  return false;
}

// Gives the number of equations by kind and, for some kinds, by the geometry at the ends.
// SYMMETRY, PATTERN, PATT2D_INT and their like look at the first end only, so swapping the ends
// can change the result: SYMMETRY with a point first gives 2, with an ellipse first 3. A null end
// counts as kGKindNotGeometry and falls through to the general answers.
int zrv2_d_node_equation_count(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
  const int ka = a != nullptr ? a->kind() : kGKindNotGeometry;
  const int kb = b != nullptr ? b->kind() : kGKindNotGeometry;
  switch (kind) {
    case COINCIDENT:
    case PATT2D_EXT:
    case PATTERN_VALUE:
    case PATT2D_VALUE_1:
    case PATT2D_VALUE_2:
    case SET_SCALE_FACTOR: {
      // Two geometries of one kind become one geometry, which fixes all of its freedoms (two lines
      // count one). Kinds that merely share a reference class are not the same: a point on a circle
      // is the one equation |p - c| = r, not a point placed on the centre.
      if (ka == kb && ka != kGKindNotGeometry && ka != kGKindLine) return a->freedom_count;
      // These two kinds differ, so the test above misses them although both are circles. The count
      // is 3 in either order: two for the centre and one for the radius.
      if ((ka == kGKindCircle && kb == kGKindFixedRadiusCircle) ||
          (ka == kGKindFixedRadiusCircle && kb == kGKindCircle))
        return 3;
      return 1;
    }
    case HXB_OFFSET:
    case HXB_LOOP_LENGTH:
    case HXB_LOOP_AREA:
      return -1;
    case EQUAL_RELATIVE_TRANSFORM:
    case HXB_LOOP_SPOKE:
    case RESOLVING_DEPENDENCE:
      return 0;
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      if (is_curve_or_offset_kind(ka)) return 3;
      return is_offset_kind(ka) ? 1 : 2;
    case PATTERN:
      return is_curve_or_offset_kind(ka) || is_offset_kind(ka) ? 3 : 2;
    case CONCENTRIC:
    case PATTERNED:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
    case DIRECTED_DISTANCE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case CP_DEPENDENCE:
      return 2;
    case PATT2D_INT:
      if (ka == kGKindPoint || ka == kGKindLine) return 2;
      if (ka == kGKindCircle) return 3;
      return ka == kGKindEllipse ? 5 : 1;
    default:
      // HXB_LOOP_AREA serves as the upper end of the valid kinds. A kind added after it would
      // count 0 equations until this bound is moved.
      return kind >= 0 && kind <= HXB_LOOP_AREA ? 1 : 0;
  }
}

// The raw ends are stored before anything else because make_dimension_data reads the context and
// the end geometry from them. The flag pool comes from the first end; with no first end, or none
// with a context, the base class is given null.
ZRV2_d_node::ZRV2_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list,
                         int kind_, void* application_pointer, int creation_flag)
    : ZRV2_v_node(list, first != nullptr && first->context != nullptr ? &first->context->flag_pool : nullptr),
      kind(kind_) {
  node_class |= kConstraintNodeClass;
  first_end = first;
  second_end = second;
  // A throwing constructor does not run this class's destructor, so whatever was already made has
  // to be undone by hand in the handler before the exception is passed on.
  try {
    dimension_data_ = make_dimension_data(holder, application_pointer, creation_flag);
    kind = kind_;
    // The base version is named on purpose. An unqualified call would run this class's own reset,
    // which prepares the constraint for resolution and needs the end links that are only made
    // below.
    ZRV2_v_node::reset_for_evaluation(0);
    auto* link1 = new ZRV2_h_node(this, first);
    end_link = link1;
    auto* link2 = new ZRV2_h_node(this, second);
    link1->partner = link2;
    link2->partner = link1;
    first_end = first_end_node();
    second_end = second_end_node();
    compute_kind_flags();
    proxy = nullptr;
    choice_code = 0;
    compute_relation_bits();
    zrv2_note_constraint_kind(first != nullptr ? first->context : second != nullptr ? second->context : nullptr, kind);
  } catch (...) {
    // The links are freed with the node's own list membership; the value-node part unwinds.
    if (end_link != nullptr) {
      ZRV2_h_node* const partner = first_link()->partner;
      if (partner != nullptr) partner->erase();
      end_link->erase();
      end_link = nullptr;
    }
    delete dimension_data_;
    dimension_data_ = nullptr;
    unlink();
    throw;
  }
}

// This form makes neither end links nor dimension data and derives no flags; it only marks the
// node as a constraint.
ZRV2_d_node::ZRV2_d_node(ZRV2_node_list* list, std::uint32_t* data) : ZRV2_v_node(list, data) {
  node_class |= kConstraintNodeClass;
}

ZRV2_d_node::~ZRV2_d_node() = default;

// Picks the class of dimension data, with the special kinds tested first. PATTERNED and PATT2D_EXT
// get their own classes whatever the ends are; next come two ends with one offset root, then
// dimensions with an application pointer or holder. A constraint with neither pointer nor holder
// ends in plain data without geometry.
ZRV2_dimension_data* ZRV2_d_node::make_dimension_data(ZRV2_dimension* holder, void* pointer, int creation_flag) {
  ZRV2_manager_globals* const context = kit_context();
  ZRV2_geometry* const a = zrv2_d_node_end_geometry(first_end);
  ZRV2_geometry* const b = zrv2_d_node_end_geometry(second_end);
  ZRV2_dimension_data* data = nullptr;
  const bool offset_pair = first_end != second_end && first_end != nullptr && second_end != nullptr &&
                           (first_end->is_offset_g_node() != 0 || second_end->is_offset_g_node() != 0) &&
                           first_end->get_offset_root() == second_end->get_offset_root();
  if (kind == PATTERNED) {
    data = new ZRV2_patterned_dimension_data(pointer, holder, context, a, b);
  } else if (kind == PATT2D_EXT) {
    data = new ZRV2_patt2d_dimension_data(pointer, holder, context, a, b);
  } else if (offset_pair) {
    // The geometry is taken straight from the nodes, because a and b have passed through
    // zrv2_d_node_end_geometry and may be null for an offset curve.
    data = new ZRV2_dimension_data(pointer, holder, kind, context, first_end->geometry_object(),
                                   second_end->geometry_object());
  } else if (pointer != nullptr || holder != nullptr) {
    // The answer says which ends carry a help point: 1 the first, 2 the second, 3 both. The
    // one-point class takes the end with the help point first, so case 2 passes b before a. In
    // case 3, when both ends are the same geometry, a single-geometry object replaces the
    // two-point one.
    switch (zrv2_help_point_ends(pointer, holder, kind, a, b, creation_flag)) {
      case 1:
        data = new ZRV2_one_dimension_point(pointer, holder, kind, context, a, 0, b);
        break;
      case 2:
        data = new ZRV2_one_dimension_point(pointer, holder, kind, context, b, 0, a);
        break;
      case 3:
        if (a == b) data = new ZRV2_single_geometry_dimension_data(pointer, holder, kind, context, a);
        else data = new ZRV2_two_dimension_points(pointer, holder, kind, context, a, 0, b, 0);
        break;
      default:
        data = new ZRV2_dimension_data(pointer, holder, kind, context, a, b);
        break;
    }
  } else {
    data = new ZRV2_dimension_data(nullptr, nullptr, kind, context, nullptr, nullptr);
  }
  // This mark decides later who hears of the erasure: notify_erased then turns to the profile
  // provider instead of the application.
  if (creation_flag != 0) data->set_profile_owned(true);
  return data;
}

ZRV2_manager_globals* ZRV2_d_node::kit_context() const {
  if (first_end != nullptr) return first_end->context;
  return second_end != nullptr ? second_end->context : nullptr;
}

bool ZRV2_d_node::on_main_list() const {
  // When the list belongs to a system, the comparison with d_list settles the answer alone. A
  // constraint on another list of that system is not on the main list, whatever its dimension data
  // says.
  if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list)) return owner_list == &system->d_list;
  // Outside any system the application's dimensions (an owner pointer that is not the profile
  // component's) stand for the main list.
  return dimension_data_ != nullptr && dimension_data_->is_owned() && !dimension_data_->is_profile_owned();
}

// kOffsetPair is settled first because kIdentity reads it, and kRigidLink last because it reads
// kIdentity. Only kIdentity is cleared here when it no longer applies; the other two rely on
// reset_for_evaluation wiping the flags beforehand.
void ZRV2_d_node::compute_kind_flags() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  // A fixed root shared by several partitions is met through its copy in this one: the copy stands
  // for the same root.
  if (a != nullptr && b != nullptr && a != b && (a->is_offset_g_node() != 0 || b->is_offset_g_node() != 0) &&
      a->get_offset_root()->get_representative() == b->get_offset_root()->get_representative())
    d_flags |= kOffsetPair;
  if (kind == COINCIDENT && a != nullptr && b != nullptr &&
      (reference_g_kind(a) == reference_g_kind(b) || test_flag(kOffsetPair)))
    d_flags |= kIdentity;
  else d_flags &= ~kIdentity;
  const bool two_lines = a != nullptr && b != nullptr && a->kind() == kGKindLine && b->kind() == kGKindLine;
  if ((kind == DISTANCE && two_lines) || kind == CONCENTRIC || kind == DIRECTED_DISTANCE || test_flag(kIdentity))
    d_flags |= kRigidLink;
}

void ZRV2_d_node::compute_relation_bits() {
  std::uint32_t bits = 0;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  const bool identity = test_flag(kIdentity);
  const int ka = a != nullptr ? a->kind() : kGKindNotGeometry;
  const bool two_lines = a != nullptr && b != nullptr && ka == kGKindLine && b->kind() == kGKindLine;
  if (identity || (kind == DISTANCE && two_lines)) bits |= 1u << 0;
  if (kind == CONCENTRIC ||
      (identity && (ka == kGKindPoint || is_circle_kind(ka) || ka == kGKindEllipse || ka == kGKindCircularPattern)))
    bits |= 1u << 1;
  if (identity) bits |= 1u << 2;
  if (kind == PARALLEL || kind == PERPENDICULAR || (identity && reference_class(a) == kCurveReferenceClass))
    bits |= 1u << 3;
  if (kind == EQUAL_RADIUS || (identity && is_circle_kind(ka))) bits |= 1u << 4;
  if (kind == EQUAL_MAJOR_RADIUS || (identity && ka == kGKindEllipse)) bits |= 1u << 5;
  if (kind == EQUAL_MINOR_RADIUS || (identity && ka == kGKindEllipse)) bits |= 1u << 6;
  // The change is announced only when the word differs, so a reset that finds the same relations
  // does not report a link change.
  if (bits != relation_bits) {
    relation_bits = bits;
    zrv2_note_link_change(a != nullptr ? a : b);
  }
}

void ZRV2_d_node::erase() {
  // A distance turned into a pattern value takes the values that read it along, before it goes.
  zrv2_erase_pattern_values_reading(this);
  if (on_main_list())
    if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list)) system->note_erasing_node(this);
  ZRV2_h_node* const links[2] = {first_link(), second_link()};
  for (ZRV2_h_node* link : links) {
    ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
    if (g == nullptr) continue;
    if (g->dependency_record() != nullptr) g->dependency_record()->remove_constraint(this);
    // Parameter nodes read the constraint through its end links: they go while both still stand.
    if (kind != PARAMETER_VALUE) zrv2_erase_p_nodes_of_link(link);
  }
  // A line that the distance is measured along (or across) holds it in its dependency record. The
  // reference recorded in the data is the one registered; erasing that line drops it first.
  if (kind == DISTANCE && dimension_data_ != nullptr && dimension_data_->direction_record() != nullptr)
    if (ZRV2_g_node* const reference = dimension_data_->direction_record()->reference;
        reference != nullptr && reference->dependency_record() != nullptr)
      reference->dependency_record()->remove_constraint(this);
  if (kind == PARAMETER_VALUE && get_equal_para_node() == nullptr) {
    // The parameter nodes this constraint fixes stay; they lose their fixing link and the held mark.
    for (ZRV2_h_node* link : links) {
      ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
      if (g == nullptr) continue;
      // The search starts again after each node. Clearing fixing_link lets it end, since the same
      // node found once more no longer passes the loop test.
      for (ZRV2_p_node* p = zrv2_find_p_node_of_link(g, link); p != nullptr && p->fixing_link == link;
           p = zrv2_find_p_node_of_link(g, link)) {
        p->fixing_link = nullptr;
        p->set_help_point_held(0);
      }
    }
  }
  // The first link drops its partner before the second link is erased, so it is not left pointing
  // at a node that has gone.
  if (ZRV2_h_node* const second = second_link(); second != nullptr) {
    first_link()->partner = nullptr;
    second->erase();
  }
  if (end_link != nullptr) {
    end_link->erase();
    end_link = nullptr;
  }
  zrv2_detach_variable_link(this);  // the variable forgets its driving constraint
  // Reporting reads the owner list, the dimension data and the end nodes' context, so it has to
  // come before the value holder is released and the base class erases the node.
  notify_erased();
  if (dimension_data_ != nullptr && dimension_data_->value_holder() != nullptr) dimension_data_->release_value_holder();
  ZRV2_v_node::erase();
}

void ZRV2_d_node::notify_erased() {
  if (!on_main_list()) return;
  // A profile-owned constraint is the profile component's item: its provider is told, never the
  // application, whose erased_node would receive a pointer that is not its own.
  if (dimension_data_ != nullptr && dimension_data_->is_profile_owned()) {
    ZRV2_manager_globals* const context = kit_context();
    if (context != nullptr && context->provider != nullptr)
      context->provider->dimension_event(1, this, dimension_data_->owner_handle());
    return;
  }
  ZRV_erased_node(ZRV_D_NODE, this, dimension_data_ != nullptr ? dimension_data_->owner_handle() : nullptr,
                  kit_context());
}

// Smaller kinds rank higher: kind 3 against kind 5 gives 1, the reverse gives -1. Equal kinds are
// ordered by the first end, then by the second. A result of 0 does not prove equality, because it
// is also given for a node that is no constraint and when a second end is missing.
int ZRV2_d_node::compare(ZRV2_node* other) {
  ZRV2_d_node* const d = other != nullptr ? other->as_d_node() : nullptr;
  if (d == nullptr) return 0;
  if (kind != d->kind) return kind < d->kind ? 1 : -1;
  if (first_end != d->first_end && first_end != nullptr && d->first_end != nullptr) {
    const int c = first_end->compare(d->first_end);
    if (c != 0) return c;
  }
  if (second_end == nullptr || d->second_end == nullptr) return 0;
  return second_end->compare(d->second_end);
}

int ZRV2_d_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr) return 0;
  if (ZRV2_g_node* const a = first_end_node(); a != nullptr) strategy->visit_via(a, via);
  if (ZRV2_g_node* const b = second_end_node(); b != nullptr) strategy->visit_via(b, via);
  return 0;
}

void ZRV2_d_node::refresh_dimension_data() {
  if (dimension_data_ != nullptr) dimension_data_->refresh_value(1, kit_context());
}

void ZRV2_d_node::reset_for_evaluation(int argument) {
  ZRV2_v_node::reset_for_evaluation(argument);
  proxy = nullptr;
  // A switch-off by the profile component lasts until it is switched on again, so its bit outlives
  // the reset (cleared with the rest, the next evaluation would apply the constraint it switched off).
  d_flags &= kSwitchedOff;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  // Two points with a common centre are the same point, so the constraint becomes COINCIDENT and
  // can then earn kIdentity. This has to happen before the flags are computed. The data's kind
  // follows because measured_kind prefers it, and the new kind is recorded because the constructor
  // only noted the old one. Later resets do not turn it back.
  if (kind == CONCENTRIC && a != nullptr && b != nullptr && a->kind() == kGKindPoint && b->kind() == kGKindPoint) {
    kind = COINCIDENT;
    zrv2_note_constraint_kind(kit_context(), COINCIDENT);
    if (dimension_data_ != nullptr) dimension_data_->kind = COINCIDENT;
  }
  compute_kind_flags();
  prepare_for_resolution();
}

int ZRV2_d_node::compute_equation_count() {
  equation_count_ = zrv2_d_node_equation_count(kind, first_end_node(), second_end_node());
  return equation_count_;
}

void ZRV2_d_node::prepare_for_resolution() {
  compute_equation_count();
  if (end_link != nullptr) end_link->activate();
  if (ZRV2_h_node* const second = second_link(); second != nullptr) second->activate();
  if (variable_link != nullptr) variable_link->activate();
  set_status(UNRESOLVED, 0);
  // The constraint is counted through its first end only, so it adds one to its kind even when
  // both ends share the same global data. Each call adds again.
  if (ZRV2_g_node* const g = first_end_node(); g != nullptr && g->global_data != nullptr) {
    g->global_data->count_constraint(kind);
    if (dimension_data_ != nullptr) g->global_data->help_points += dimension_data_->help_point_count();
  }
  if (dimension_data_ != nullptr) {
    zrv2_ensure_help_points(dimension_data_, nullptr);
    dimension_data_->clear_flag(ZRV2_dimension_data::kAttributesFrozen);
  }
  tangent_configuration(0);
  record_output_kind();
  compute_alignment();
  reset_side_flags();  // the side flips of this node and of a directed distance's proxy and supports
  compute_choice_code();
  compute_relation_bits();
  d_flags &= ~kHeld;
  // While switched off the constraint stands REDUNDANT with both ends inactive, in every resolution.
  if (test_flag(kSwitchedOff)) {
    // This has to stand at the end, because the steps above have activated both links and set the
    // status to UNRESOLVED.
    deactivate_ends();
    set_status(REDUNDANT, 0);
  }
}

int ZRV2_d_node::is_inactive_kind() { return test_flag(kRigidDimension) || !carries_value(kind) ? 1 : 0; }

// The ends must match in order: the same pair given as b, a answers 0 even when the dimension data
// agrees.
int ZRV2_d_node::is_same_between(ZRV2_dimension_data* other, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (other == nullptr || dimension_data_ == nullptr) return 0;
  if (a != first_end || b != second_end) return 0;
  return dimension_data_->same_as(other, kit_context()) != 0 ? 1 : 0;
}

// Maps a kind to the quantity that measures it: PARALLEL is checked as an ANGLE, TANGENT as a
// DISTANCE. The dimension data's kind goes before the node's own when there is data.
int ZRV2_d_node::measured_kind() {
  const int k = dimension_data_ != nullptr ? dimension_data_->kind : kind;
  switch (k) {
    case PARALLEL:
    case PERPENDICULAR:
      return ANGLE;
    case COINCIDENT:
    case TANGENT:
    case NORMAL:
      return DISTANCE;
    default:
      return k;
  }
}

// Removes one link per call, so a constraint with both ends on the same node needs two calls to
// lose both. The surviving link loses its partner pointer, and if the first link goes the other
// takes its place in end_link, which keeps it reachable.
int ZRV2_d_node::unlink_end(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  ZRV2_h_node* const links[2] = {first_link(), second_link()};
  for (ZRV2_h_node* link : links) {
    if (link == nullptr || link->owner_node() != g) continue;
    if (link->partner != nullptr) link->partner->partner = nullptr;
    if (link == end_link) end_link = link->partner;
    link->erase();
    return 1;
  }
  return 0;
}

void ZRV2_d_node::place_help_points_by_data() {
  if (dimension_data_ != nullptr) dimension_data_->report_help_points();
}

ZRV2_dimension_data* ZRV2_d_node::clear_help_points_reported() {
  if (dimension_data_ != nullptr) dimension_data_->clear_flag(ZRV2_dimension_data::kHelpPointsReported);
  return dimension_data_;
}

int ZRV2_d_node::get_two_values(double* first, double* second) {
  if (first != nullptr) *first = 0.0;
  if (second != nullptr) *second = 0.0;
  return 0;
}

int ZRV2_d_node::get_value_out(double* out) {
  if (out != nullptr) *out = 0.0;
  return 0;
}

// The answer is 1 even when no parameter could be read. The output is then 0.0, which a caller
// cannot tell from a true parameter of 0.
int ZRV2_d_node::value_at_geometry(ZRV2_g_node* g, double* out) {
  double t = 0.0;
  if (dimension_data_ != nullptr && g != nullptr && g->geometry_object() != nullptr)
    dimension_data_->help_parameter_on(g->geometry_object(), &t);
  if (out != nullptr) *out = t;
  return 1;
}

void ZRV2_d_node::exchange_help_state_a() {
  if (dimension_data_ != nullptr) dimension_data_->exchange_help_state_a();
}

void ZRV2_d_node::exchange_help_state_b() {
  if (dimension_data_ != nullptr) dimension_data_->exchange_help_state_b();
}

int ZRV2_d_node::is_angular() { return kind == ANGLE || kind == PARALLEL || kind == PERPENDICULAR ? 1 : 0; }

int ZRV2_d_node::is_centre_kind(ZRV2_g_node* g) {
  if (g == nullptr || !is_circle_kind(g->kind())) return 0;
  return kind == CONCENTRIC || kind == SYMMETRY || kind == PATTERN || kind == DIRECTED_DISTANCE ? 1 : 0;
}

// ---- overdef: over-definition pass and evaluation set-up ----
int ZRV2_d_node::is_valueless_type() {
  // This list is not the opposite of carries_value: NORMAL, for example, carries no value and
  // still answers 0 here.
  switch (kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
    case EQUAL_RADIUS:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return 1;
    default:
      return 0;
  }
}
// ---- end overdef ----
