// Equal-dimension constraints: construction with the second pair's data, the d_node slots that
// forward to the second data, the help points passed between the constraint and its members, and
// the dimension-system step that makes an application equal distance.

#include "nodes/constraints/equal_dimension_d_node.h"

#include "evaluate/dimension_system.h"
#include "nodes/rigid_membership.h"
#include "evaluate/repartition.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/node_status.h"
#include "zrv/zrv_enums.h"

namespace {

// Data flag of constraints made by the profile component, passed to the second data.
constexpr std::uint32_t kProfileFlag = ZRV2_dimension_data::kProfileOwned;

using zrv2_node_reads::geometry_of;

// Holds for two different nodes with the same offset root, at least one of them an offset node.
// The root comparison comes last because both nodes must be known to exist first.
bool offset_pair(ZRV2_g_node* c, ZRV2_g_node* d) {
  return c != nullptr && d != nullptr && c != d && (c->is_offset_g_node() != 0 || d->is_offset_g_node() != 0) &&
         c->get_offset_root() == d->get_offset_root();
}

// The dimension data of the pair (C, D), chosen as the d_node's factory chooses it for its own pair.
ZRV2_dimension_data* make_pair_data(void* pointer, int kind, ZRV2_manager_globals* context, ZRV2_g_node* c,
                                    ZRV2_g_node* d) {
  ZRV2_geometry* const gc = zrv2_d_node_end_geometry(c);
  ZRV2_geometry* const gd = zrv2_d_node_end_geometry(d);
  // An offset pair gets the plain data type whatever the pointer is, so this test has to come
  // before the help-point ends are asked.
  if (offset_pair(c, d))
    return new ZRV2_dimension_data(pointer, nullptr, kind, context, geometry_of(c), geometry_of(d));
  // Without an application pointer the help-point ends are not asked, and the pair gets plain
  // data.
  if (pointer == nullptr) return new ZRV2_dimension_data(nullptr, nullptr, kind, context, gc, gd);
  // Answer 1 puts a point on C, 2 a point on D and 3 one on each. In case 2 the geometries go in
  // swapped, because the constructor takes the one carrying the point first.
  switch (zrv2_help_point_ends(pointer, nullptr, kind, gc, gd, 0)) {
    case 1:
      return new ZRV2_one_dimension_point(pointer, nullptr, kind, context, gc, 0, gd);
    case 2:
      return new ZRV2_one_dimension_point(pointer, nullptr, kind, context, gd, 0, gc);
    case 3:
      // When both ends share one geometry, the single-geometry data takes it once instead of
      // holding two points on the same object.
      if (gc == gd) return new ZRV2_single_geometry_dimension_data(pointer, nullptr, kind, context, gc);
      return new ZRV2_two_dimension_points(pointer, nullptr, kind, context, gc, 0, gd, 0);
    default:
      return new ZRV2_dimension_data(pointer, nullptr, kind, context, gc, gd);
  }
}

// A geometry whose help point carries a parameter: a curve or an ellipse kind.
bool parameter_kind(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  if (geometry == nullptr) return false;
  // Ellipses are recognised by node kind in addition to is_curve(), so that
  // copy_member_help_points moves a parameter for them and not a position.
  return geometry->is_curve() || g->kind() == kGKindEllipse || g->kind() == kGKindOffsetEllipse;
}
}  // namespace

// ---- construction ----

ZRV2_equal_dimension_d_node::ZRV2_equal_dimension_d_node(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b,
                                                         ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_node_list* list,
                                                         int kind_code, void* application_pointer)
    : ZRV2_d_node(holder, a, b, list, kind_code, application_pointer, 0), third_geometry(c), fourth_geometry(d) {
  // Built in the body, once the base part exists, because kit_context() is asked of this object.
  // The type of data depends on C and D alone and may differ from that of the first pair.
  second_data = make_pair_data(application_pointer, kind_code, kit_context(), c, d);
}

ZRV2_equal_dimension_d_node::ZRV2_equal_dimension_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                                         ZRV2_node_list* list, int kind_code, void* application_pointer,
                                                         int flag)
    : ZRV2_d_node(nullptr, a, b, list, kind_code, application_pointer, 0), third_geometry(c), fourth_geometry(d) {
  // make_pair_data makes the same choice for an offset pair, so both constructors give C and D the
  // same type of data; a change to one test has to be made in the other as well.
  if (offset_pair(c, d))
    second_data =
        new ZRV2_dimension_data(application_pointer, nullptr, kind_code, kit_context(), geometry_of(c), geometry_of(d));
  else second_data = make_pair_data(application_pointer, kind_code, kit_context(), c, d);
  // Any nonzero flag marks the data of (C, D). The data of (A, B) is not touched here.
  if (flag != 0) second_data->set_flag(kProfileFlag);
}

ZRV2_equal_dimension_d_node::~ZRV2_equal_dimension_d_node() { delete second_data; }

// ---- d_node slots ----

void ZRV2_equal_dimension_d_node::erase() {
  // C and D are known only to this class, so they are unhooked here before the base erase runs;
  // otherwise their dependent sets would keep pointing at an erased constraint.
  if (on_main_list()) {
    if (third_geometry != nullptr) third_geometry->remove_dependent_constraint(this);
    if (fourth_geometry != nullptr) fourth_geometry->remove_dependent_constraint(this);
  }
  ZRV2_d_node::erase();
}

int ZRV2_equal_dimension_d_node::combined_public_status(int value) {
  const int own = ZRV2_d_node::combined_public_status(value);
  // Before an expansion, and again after reattach_ends, there is no group and the d_node's own
  // answer stands. With a group, its status is first translated from the geometry codes to the
  // constraint codes, since only codes of one sort can be combined.
  if (equality_group == nullptr) return own;
  return zrv2_combine_public_status(own, zrv2_d_status_of_g_status(equality_group->derive_public_status()));
}

// Both data are built with the same application pointer, so a new one has to reach both; otherwise
// the second pair would go on using the old handle.
void ZRV2_equal_dimension_d_node::set_application_pointer(void* pointer) {
  ZRV2_d_node::set_application_pointer(pointer);
  if (second_data != nullptr) second_data->set_owner_handle(pointer);
}

void ZRV2_equal_dimension_d_node::refresh_dimension_data() {
  ZRV2_d_node::refresh_dimension_data();
  // The value of the second pair is refreshed in the context of C, with the constraint's own
  // context standing in when C is null.
  if (second_data != nullptr)
    second_data->refresh_value(1, third_geometry != nullptr ? third_geometry->context : kit_context());
}

void ZRV2_equal_dimension_d_node::reset_for_evaluation(int argument) {
  ZRV2_d_node::reset_for_evaluation(argument);
  // The second data receives only the low byte of the argument, while the base receives it whole:
  // 0x101 arrives here as 1.
  if (second_data != nullptr) second_data->reset_for_evaluation(0, argument & 0xFF);
}

void ZRV2_equal_dimension_d_node::reattach_ends() {
  // The group and members belong to an earlier evaluation and are not owned, so the pointers are
  // dropped before the base reattaches. With null members, update_alignment and both help-point
  // transfers do nothing until the next expansion.
  equality_group = nullptr;
  first_member = nullptr;
  second_member = nullptr;
  ZRV2_d_node::reattach_ends();
}

// The tag of the second data takes precedence; the d_node's answer serves only when that data is
// missing.
int ZRV2_equal_dimension_d_node::data_option() {
  return second_data != nullptr ? second_data->help_point_tag() : ZRV2_d_node::data_option();
}

void ZRV2_equal_dimension_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  // The base call deals with what the d_node itself holds. C and D are added here so that the
  // collector sees the geometries of both pairs.
  ZRV2_d_node::collect_partition_nodes(collector);
  if (collector == nullptr) return;
  if (third_geometry != nullptr) collector->add_geometry(third_geometry);
  if (fourth_geometry != nullptr) collector->add_geometry(fourth_geometry);
}

void ZRV2_equal_dimension_d_node::reset_dimension_data(int a) {
  ZRV2_d_node::reset_dimension_data(a);
  if (second_data == nullptr) return;
  // Only the low byte counts. With a = 0x100 it is 0, so the points are reset and then updated
  // from the geometries of C and D; with a = 1 they are only reset.
  const int low = a & 0xff;
  second_data->reset_help_points(low, 0);
  if (low == 0)
    ZRV2_geometry::update_dimension_help_points(geometry_of(third_geometry), geometry_of(fourth_geometry), second_data,
                                                alignment, 0, 0.0);
}

ZRV2_dimension_data* ZRV2_equal_dimension_d_node::clear_help_points_reported() {
  // The caller gets the data of the first pair back. Clearing the mark on the second data is a
  // side effect that the return value does not show.
  ZRV2_dimension_data* const data = ZRV2_d_node::clear_help_points_reported();
  if (second_data != nullptr) second_data->clear_flag(ZRV2_dimension_data::kHelpPointsReported);
  return data;
}

void ZRV2_equal_dimension_d_node::update_alignment() {
  if (first_member == nullptr || second_member == nullptr) return;
  // The members settle their alignment first and their help points are fetched afterwards; copying
  // earlier would bring back the points from before the update.
  first_member->update_alignment();
  second_member->update_alignment();
  copy_member_help_points();
}

ZRV2_g_node* ZRV2_equal_dimension_d_node::get_equal_group_owner() { return equality_group; }

void ZRV2_equal_dimension_d_node::set_equal_group_owner(ZRV2_g_node* group) {
  // The static_cast below relies on as_equal_size() having been asked first. A null group clears
  // the link.
  ZRV2_g_node* const as_group = group != nullptr ? group->as_equal_size() : nullptr;
  equality_group = static_cast<ZRV2_equal_size*>(as_group);
}

void ZRV2_equal_dimension_d_node::replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) {
  if (old_end != nullptr) {
    // C and D are tested separately, so a node standing at both ends is replaced at both. The
    // result is kept in a flag because the two assignments below destroy the evidence.
    const bool replaced = third_geometry == old_end || fourth_geometry == old_end;
    if (third_geometry == old_end) third_geometry = new_end;
    if (fourth_geometry == old_end) fourth_geometry = new_end;
    // Both geometries are read from the nodes here, so old_end must still have its geometry when
    // this is called.
    if (replaced && second_data != nullptr) second_data->replace_geometry(geometry_of(old_end), geometry_of(new_end));
  }
  // Called in every case, since the same node may also be A or B: with B and C both equal to
  // old_end, both pairs change.
  ZRV2_d_node::replace_end(old_end, new_end);
}

int ZRV2_equal_dimension_d_node::copy_half_spaces(int* out, int n) {
  ZRV2_d_node::copy_half_spaces(out, n);
  // The answer is 4 whatever n is, so a caller can pass null to learn the size. With n = 3 the
  // code of C is written and that of D is left out.
  if (out == nullptr) return 4;
  if (n > 2) out[2] = third_half_space;
  if (n > 3) out[3] = fourth_half_space;
  return 4;
}

// ---- own operations ----

void ZRV2_equal_dimension_d_node::compute_help_parameters() {
  // All four codes are zeroed first, and the locals below start at 0 too, so a pair lacking data
  // or a geometry ends with 0 and not with a code from an earlier call.
  set_half_spaces(0, 0);
  third_half_space = 0;
  fourth_half_space = 0;
  int h1 = 0, h2 = 0;
  if (dimension_data_ != nullptr && geometry_of(first_end) != nullptr && geometry_of(second_end) != nullptr)
    dimension_data_->owner_half_spaces(geometry_of(first_end), geometry_of(second_end), &h1, &h2);
  set_half_spaces(h1, h2);
  int h3 = 0, h4 = 0;
  if (second_data != nullptr && geometry_of(third_geometry) != nullptr && geometry_of(fourth_geometry) != nullptr)
    second_data->owner_half_spaces(geometry_of(third_geometry), geometry_of(fourth_geometry), &h3, &h4);
  third_half_space = h3;
  fourth_half_space = h4;
}

void ZRV2_equal_dimension_d_node::dimension_data_query_6() {
  // Both data refresh their curve help points in the current phase.
  if (dimension_data_ != nullptr) dimension_data_->refresh_curve_help_points(0, 1);
  if (second_data != nullptr) second_data->refresh_curve_help_points(0, 1);
}

namespace {

// Each member not yet marked runs the refresh, is marked and reported to the flag.
void forward_to_members(ZRV2_equal_dimension_d_node* node, ZRV2_flag& flag) {
  if (node->first_member == nullptr || node->second_member == nullptr) return;
  for (ZRV2_equal_d_node* member : {node->first_member, node->second_member}) {
    // The flag outlives this call, so a member reached again with the same flag is not refreshed
    // twice. A member without data is marked as well.
    if (flag.is_marked(member)) continue;
    if (ZRV2_dimension_data* const data = member->dimension_data()) data->refresh_curve_help_points(0, 1);
    flag.mark(member);
  }
  // Runs even when both members were already marked, so the constraint's data still receives their
  // current points.
  node->copy_member_help_points();
}

}  // namespace

void ZRV2_equal_dimension_d_node::dimension_data_query_7(ZRV2_flag& flag) { forward_to_members(this, flag); }
void ZRV2_equal_dimension_d_node::dimension_data_query_8(ZRV2_flag& flag) { forward_to_members(this, flag); }

int ZRV2_equal_dimension_d_node::solving_class_4() {
  return zrv2_joint_fixing4(first_end_node(), second_end_node(), third_geometry, fourth_geometry, 0);
}

void ZRV2_equal_dimension_d_node::copy_member_help_points() {
  if (first_member == nullptr || second_member == nullptr) return;
  // The help point is looked up by geometry in both data, so the order of the ends inside them
  // does not matter. An end without a point in either one is skipped and keeps what it had.
  auto copy = [](ZRV2_g_node* g, ZRV2_d_node* member, ZRV2_dimension_data* data) {
    ZRV2_geometry* const geometry = geometry_of(g);
    ZRV2_dimension_data* const from = member->dimension_data();
    if (geometry == nullptr || data == nullptr || from == nullptr) return;
    ZRV2_help_point* const target = data->help_point_on(geometry);
    ZRV2_help_point* const source = from->help_point_on(geometry);
    if (target == nullptr || source == nullptr) return;
    const ZRV2_solve_state* const state = g->solve_state();
    if (!parameter_kind(g)) {
      ZRV2_vector_2d p;
      source->position(p, state, 1);
      data->set_help_point_position_on(geometry, p);
    } else {
      // For a curve or ellipse the parameter itself is carried over, read and written in the solve
      // state of the same node, so the point stays on its geometry.
      target->set_current_parameter(state, source->parameter(state, 1));
    }
  };
  // The first member supplies A and B, the second C and D; crossing them would look up geometries
  // in the data of the wrong pair.
  copy(first_end, first_member, dimension_data_);
  copy(second_end, first_member, dimension_data_);
  copy(third_geometry, second_member, second_data);
  copy(fourth_geometry, second_member, second_data);
}

void ZRV2_equal_dimension_d_node::give_help_points_to_members() {
  if (first_member == nullptr || second_member == nullptr) return;
  // The reverse of the transfer above: the constraint's data is the source and the member's data
  // is written. Call it only while the constraint holds the points to be kept, because the
  // member's own are overwritten.
  auto give = [](ZRV2_g_node* g, ZRV2_d_node* member, ZRV2_dimension_data* data) {
    ZRV2_geometry* const geometry = geometry_of(g);
    ZRV2_dimension_data* const to = member->dimension_data();
    if (geometry == nullptr || data == nullptr || to == nullptr) return;
    ZRV2_help_point* const source = data->help_point_on(geometry);
    ZRV2_help_point* const target = to->help_point_on(geometry);
    if (source == nullptr || target == nullptr) return;
    const ZRV2_solve_state* const state = g->solve_state();
    if (geometry->is_curve()) {
      target->set_current_parameter(state, source->parameter(state, 1));
    } else {
      ZRV2_vector_2d p;
      source->position(p, state, 1);
      to->set_help_point_position_on(geometry, p);
    }
  };
  give(first_end, first_member, dimension_data_);
  give(second_end, first_member, dimension_data_);
  give(third_geometry, second_member, second_data);
  give(fourth_geometry, second_member, second_data);
}

bool ZRV2_equal_dimension_d_node::involves_pair(ZRV2_g_node* p, ZRV2_g_node* q) const {
  // Nodes are compared by identity, so the original or the offset root of an end does not count as
  // that end.
  auto pair = [&](ZRV2_g_node* x, ZRV2_g_node* y) { return (p == x && q == y) || (p == y && q == x); };
  return pair(first_end, second_end) || pair(third_geometry, fourth_geometry);
}

namespace {

// The data holding the pair {x, y}: the d_node's for {A, B}, the second for {C, D}; null otherwise.
ZRV2_dimension_data* data_for_pair(ZRV2_equal_dimension_d_node* node, ZRV2_g_node* x, ZRV2_g_node* y) {
  auto pair = [&](ZRV2_g_node* a, ZRV2_g_node* b) { return (x == a && y == b) || (x == b && y == a); };
  // The first pair is tried first; if both pairs consist of the same two nodes, the data of (A, B)
  // is the one answered.
  if (pair(node->first_end, node->second_end)) return node->dimension_data();
  if (pair(node->third_geometry, node->fourth_geometry)) return node->second_data;
  return nullptr;
}

void reload_all(ZRV2_equal_dimension_d_node* node) {
  for (ZRV2_g_node* g : {node->first_end, node->second_end, node->third_geometry, node->fourth_geometry}) {
    if (g == nullptr) continue;
    // The reload goes to the offset root of the original node, not to the end itself. Ends sharing
    // a root cause it to be reloaded once for each of them.
    ZRV2_g_node* const original = g->get_original();
    ZRV2_g_node* const root = original != nullptr ? original->get_offset_root() : nullptr;
    if (root != nullptr) root->reload_geometry();
  }
}

}  // namespace

bool ZRV2_equal_dimension_d_node::help_parameter_at(ZRV2_g_node* x, ZRV2_g_node* y, double* out, int reload) {
  // The order matters: geometry is reloaded if asked, then the members' points are fetched, and
  // only then is the constraint's data read. Without the fetch the answer could predate the last
  // solve.
  if (reload != 0) reload_all(this);
  copy_member_help_points();
  ZRV2_dimension_data* const data = data_for_pair(this, x, y);
  ZRV2_geometry* const geometry = geometry_of(x);
  if (data == nullptr || geometry == nullptr || !geometry->is_curve()) return false;
  ZRV2_help_point* const help = data->help_point_on(geometry);
  // A help point that holds no parameter counts as not found, and out is left untouched.
  if (help == nullptr || help->parameter_flag() == 0) return false;
  if (out != nullptr) *out = help->parameter(x->solve_state(), 1);
  return true;
}

bool ZRV2_equal_dimension_d_node::help_point_at(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_vector_2d* out, int reload) {
  // Cleared before any test, so a false answer leaves a default vector and not the caller's old
  // value.
  if (out != nullptr) *out = ZRV2_vector_2d();
  if (reload != 0) reload_all(this);
  copy_member_help_points();
  ZRV2_dimension_data* const data = data_for_pair(this, x, y);
  ZRV2_geometry* const gx = geometry_of(x);
  ZRV2_geometry* const gy = geometry_of(y);
  if (data == nullptr || gx == nullptr) return false;
  ZRV2_vector_2d p;
  // A help point stored on X is used as it is. Without one, the point comes from the closest
  // approach of X and Y, which is why the geometry of Y is needed only in the other branch.
  if (data->help_point_on(gx) != nullptr) {
    data->help_point_position_on(p, gx);
  } else {
    if (gy == nullptr) return false;
    ZRV2_vector_2d on_y(1.0, 0.0);
    int unsupported = 0;
    zrv2_closest_points(on_y, p, gx, gy, &unsupported);
    // A pair the closest-point routine does not handle yields the default vector, and the function
    // still answers true.
    if (unsupported != 0) p = ZRV2_vector_2d();
  }
  if (out != nullptr) *out = p;
  return true;
}

int ZRV2_equal_dimension_d_node::equal_distance_help_parameter(ZRV2_g_node* g, ZRV2_g_node* g2, double* parameter,
                                                               int flag) {
  return help_parameter_at(g, g2, parameter, flag) ? 1 : 0;
}

int ZRV2_equal_dimension_d_node::equal_distance_help_point(ZRV2_g_node* g, ZRV2_g_node* g2, double* point, int flag) {
  ZRV2_vector_2d p;
  const bool found = help_point_at(g, g2, &p, flag);
  // The coordinates are written even when nothing was found; the return value alone tells whether
  // they mean anything.
  if (point != nullptr) {
    point[0] = p.x;
    point[1] = p.y;
  }
  return found ? 1 : 0;
}

// ---- the subclasses ----

ZRV2_equal_distance_d_node::ZRV2_equal_distance_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                                       ZRV2_node_list* list, void* application_pointer, int flag)
    : ZRV2_equal_dimension_d_node(a, b, c, d, list, EQUAL_DISTANCE, application_pointer, flag) {}

ZRV2_equal_distance_d_node::~ZRV2_equal_distance_d_node() = default;

bool ZRV2_equal_distance_d_node::is_between_rigid() {
  // Both pairs keep their distances when none of the four geometries can move, or when one rigid
  // application set holds all four (or their attached nodes).
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  return zrv2_four_held_rigid(a, b, third_geometry, fourth_geometry);
}

// satisfied_status: with the other satisfaction tests (nodes/satisfaction_tests.cpp).

void ZRV2_equal_distance_d_node::expand_into_group(ZRV2_node_list* group_list, ZRV2_node_list* member_list,
                                                   int* group_counter, int numbering) {
  ZRV2_g_node* const a = first_end;
  if (a == nullptr || group_counter == nullptr) return;
  // The group takes the current counter value and the counter moves on below: a counter of 7 gives
  // group 7 and leaves 8 for the next. Global data and context come from A, hence the early return
  // without it.
  auto* const group = new ZRV2_equal_dist(group_list, *group_counter, a->global_data, a->context);
  group->reset_for_evaluation(0);
  if (numbering != 0)
    if (ZRV2_idimension_system* const system = dimension_system()) group->identity_class = ++system->next_number;
  ++*group_counter;
  ZRV2_equal_d_node* member = nullptr;
  // The maker answers the group to continue with, and that answer, not the newly built group, goes
  // to the second call, so both members end in one group.
  ZRV2_equal_size* g = zrv2_make_equal_distance_member(first_end, second_end, dimension_data_, group, member_list, this,
                                                       half_space_1, half_space_2, &member);
  equality_group = g;
  first_member = member;
  // Reset so that a second call producing no member leaves second_member null instead of repeating
  // the first member.
  member = nullptr;
  g = zrv2_make_equal_distance_member(third_geometry, fourth_geometry, second_data, g, member_list, this,
                                      third_half_space, fourth_half_space, &member);
  equality_group = g;
  second_member = member;
  // The members now carry the equality, so the constraint itself is taken out of the solve; left
  // active, it would state the same condition again.
  deactivate_ends();
  set_status(REDUNDANT, 0);
}

ZRV2_equal_angle_d_node::ZRV2_equal_angle_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                                 ZRV2_node_list* list, void* application_pointer, int flag)
    : ZRV2_equal_dimension_d_node(a, b, c, d, list, EQUAL_ANGLE, application_pointer, flag) {}

ZRV2_equal_angle_d_node::~ZRV2_equal_angle_d_node() = default;

void ZRV2_equal_angle_d_node::expand_into_group(ZRV2_node_list* group_list, ZRV2_node_list* member_list,
                                                int* group_counter, int numbering) {
  ZRV2_g_node* const a = first_end;
  if (a == nullptr || group_counter == nullptr) return;
  auto* const group = new ZRV2_equal_angle(group_list, *group_counter, a->global_data, a->context);
  group->reset_for_evaluation(0);
  if (numbering != 0)
    if (ZRV2_idimension_system* const system = dimension_system()) group->identity_class = ++system->next_number;
  ++*group_counter;
  ZRV2_equal_d_node* member = nullptr;
  // Works as for distances, except that the angle maker takes neither dimension data nor
  // half-space codes.
  ZRV2_equal_size* g = zrv2_make_equal_angle_member(first_end, second_end, group, member_list, this, &member);
  equality_group = g;
  first_member = member;
  member = nullptr;
  g = zrv2_make_equal_angle_member(third_geometry, fourth_geometry, g, member_list, this, &member);
  // The group answered last is the one kept, as it has been through both calls.
  equality_group = g;
  second_member = member;
  deactivate_ends();
  set_status(REDUNDANT, 0);
}

// Made with a null application pointer and flag 0, so the second pair gets plain data without the
// profile mark.
ZRV2_inst_marker_equal_distance_d_node::ZRV2_inst_marker_equal_distance_d_node(ZRV2_g_node* a, ZRV2_g_node* b,
                                                                               ZRV2_g_node* c, ZRV2_g_node* d,
                                                                               ZRV2_g_node* first_marker_,
                                                                               ZRV2_g_node* second_marker_,
                                                                               ZRV2_node_list* list)
    : ZRV2_equal_distance_d_node(a, b, c, d, list, nullptr, 0),
      first_marker(first_marker_),
      second_marker(second_marker_) {}

ZRV2_inst_marker_equal_distance_d_node::~ZRV2_inst_marker_equal_distance_d_node() = default;
