// Equality member links: construction, the release cascade, the leader's end links, re-queueing and
// target values. Creation and the group queries are in equal_member_creation.cpp.

#include "nodes/constraints/equal_d_node.h"

#include <atomic>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/node_reads.h"

namespace {

// Data flag of a DISTANCE member between two points measured in the negative sense.
constexpr std::uint32_t kNegativeSense = ZRV2_dimension_data::kNegated;

using zrv2_node_reads::is_circle;

// Relaxed ordering is enough because the count guards no other data. The constructor without a
// value holder delegates to the full one, so a member is counted once whichever form built it.
std::atomic<std::int64_t> live_equal_members{0};

// A null node or a node without geometry gives 0.0, so the value falls through the target formula
// unchanged by that end.
double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->circle_radius(1) : 0.0;
}

}  // namespace

std::int64_t zrv2_live_equal_member_count() { return live_equal_members.load(std::memory_order_relaxed); }

// The base constructor sets up the ends and list before the member is linked, because the link
// takes this member's mark_pool. Given no group, or a group without a member list, the member
// stays unlinked and group() answers null.
ZRV2_equal_d_node::ZRV2_equal_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                     ZRV2_equal_size* group_, ZRV2_node_list* list, int kind_code, ZRV2_d_node* origin)
    : ZRV2_d_node(holder, first, second, list, kind_code, nullptr, 0), origin_constraint(origin) {
  live_equal_members.fetch_add(1, std::memory_order_relaxed);
  if (group_ != nullptr && group_->member_links != nullptr)
    group_link = new ZRV2_hes_node(this, group_->member_links, mark_pool);
  if (dimension_data_ != nullptr) dimension_data_->ensure_value_holder();
}

ZRV2_equal_d_node::ZRV2_equal_d_node(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_equal_size* group_,
                                     ZRV2_node_list* list, int kind_code, ZRV2_d_node* origin)
    : ZRV2_equal_d_node(nullptr, first, second, group_, list, kind_code, origin) {}

// Balances only the count taken in the constructor. Leaving the group's member list is the job of
// erase().
ZRV2_equal_d_node::~ZRV2_equal_d_node() { live_equal_members.fetch_sub(1, std::memory_order_relaxed); }

// Asked of the link on every call instead of being cached in the member, so there is no second
// group pointer to keep in step when the link's list changes.
ZRV2_equal_size* ZRV2_equal_d_node::group() const { return group_link != nullptr ? group_link->group() : nullptr; }

ZRV2_g_node* ZRV2_equal_d_node::get_equal_group_node() { return group(); }

int ZRV2_equal_d_node::equal_group_size() {
  ZRV2_equal_size* const g = group();
  return g != nullptr ? g->group_number : 0;
}

void ZRV2_equal_d_node::erase() {
  if (group_link != nullptr) {
    // The field is cleared before the link is erased, so anything that asks this member for its
    // group during that erase gets null and not a half-removed link.
    ZRV2_hes_node* const link = group_link;
    group_link = nullptr;
    link->erase();
  }
  ZRV2_d_node::erase();
}

// The link is deactivated before open_count() is read, so that this member no longer counts as
// open. Example: with three open members, releasing one leaves two and stops there; releasing a
// second leaves one, which is then released with the same status.
int ZRV2_equal_d_node::release_with_status(int new_status) {
  if (group_link != nullptr) group_link->deactivate();
  deactivate_ends();
  set_status(new_status, 0);
  released = 1;
  // A group never keeps a single open member: the last one no longer constrains anything.
  ZRV2_equal_size* const g = group();
  if (g != nullptr && g->open_count() == 1) {
    ZRV2_hes_node* const head = g->first_member_link();
    ZRV2_equal_d_node* const last = head != nullptr ? head->member() : nullptr;
    // The test against this keeps the member from calling itself again. The call is virtual, so a
    // derived member also releases what is tied to its help parameter.
    if (last != nullptr && last != this) last->release_with_status(new_status);
  }
  return 1;
}

// Lighter than release_with_status: the end links, the status and the released mark stay as they
// are, and no other member is released.
void ZRV2_equal_d_node::release_variable() {
  if (group_link != nullptr) group_link->deactivate();
}

// The leader is the last link of the group. With links A, B, C only B's call activates the ends of
// C: A is followed by B, and C is itself the leader, so both return without effect.
void ZRV2_equal_d_node::reactivate_ends() {
  ZRV2_equal_size* const g = group();
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(g);
  if (leader == nullptr || leader == group_link || group_link == nullptr) return;
  if (g->next_member_link(group_link) != leader) return;
  if (ZRV2_equal_d_node* const member = leader->member()) member->activate_ends();
}

void ZRV2_equal_d_node::requeue_variable() {
  if (ZRV2_equal_size* const g = group()) g->requeue_members(nullptr);
}

// A RESOLVED group already has its common value, so its members are left out of the queue.
void ZRV2_equal_d_node::requeue_variable_if_free() {
  ZRV2_equal_size* const g = group();
  if (g != nullptr && g->status != RESOLVED) g->requeue_members(nullptr);
}

void ZRV2_equal_d_node::prepare_for_resolution() {
  ZRV2_d_node::prepare_for_resolution();
  double value = 0.0;
  // A nonzero answer from constraint_error means that value was measured; on zero the earlier
  // dimension value is kept. The qualified call stores directly and skips any override of
  // set_value.
  if (constraint_error(&value, 0, 1, 0) != 0) ZRV2_v_node::set_value(value);
}

void ZRV2_equal_d_node::equal_group_notify_1() {
  // The null test on group_link matters: an unlinked member would otherwise compare equal to a
  // null leader and touch its own ends.
  if (group_link != nullptr && zrv2_equal_group_last_member(group()) == group_link) deactivate_ends();
}

void ZRV2_equal_d_node::equal_group_notify_2() {
  if (group_link != nullptr && zrv2_equal_group_last_member(group()) == group_link) activate_ends();
}

// Answers 1 at the first member that qualifies and 0 when an end is missing, the ends lie in
// different sets, or the group is gone.
int ZRV2_equal_d_node::is_within_one_set_2_member() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_g_node* const set = a->containing_set(0);
  if (set == nullptr || b->containing_set(0) != set) return 0;
  ZRV2_equal_size* const g = group();
  if (g == nullptr) return 0;
  for (ZRV2_hes_node* link = g->first_member_link(); link != nullptr; link = g->next_member_link(link)) {
    ZRV2_equal_d_node* const other = link->member();
    if (other == nullptr || other == this) continue;
    ZRV2_h_node* const la = other->first_link();
    ZRV2_h_node* const lb = other->second_link();
    // Other members are judged by the solving node that owns their end links, and both links have
    // to belong to the set found for this member.
    if (la == nullptr || lb == nullptr || la->owner_solving_node() != set || lb->owner_solving_node() != set) continue;
    ZRV2_g_node* const x = other->first_end_node();
    ZRV2_g_node* const y = other->second_end_node();
    // A member over the same pair, in either order, adds nothing. For a member P-Q, another one
    // Q-P is passed over, while P-R held in the same set gives 1.
    if ((x == a && y == b) || (x == b && y == a)) continue;
    return 1;
  }
  return 0;
}

// Searches from the first point outwards: the DISTANCE constraints at a are collected and those
// whose far end is b are examined. Ends that are not both points answer 0.
int ZRV2_equal_d_node::endpoints_fix_other_point() {
  constexpr std::uint32_t kSkipped = ZRV2_d_node::kHeld | ZRV2_d_node::kRigidDimension;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr || a->kind() != kGKindPoint || b->kind() != kGKindPoint) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  a->collect_constraints_of_kind(DISTANCE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->as_d_node() : nullptr;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || far == nullptr) continue;
    // b itself counts even while it has no identity class yet.
    if (far != b && !zrv2_walk::same_identity_class(far, b)) continue;
    if (!d->on_main_list() || (d->d_flags & kSkipped) != 0 || d->variable_link != nullptr) continue;
    // The fixing test uses the ends of the constraint found, not a and b, since it may reach
    // another node of b's identity class.
    ZRV2_g_node* const first = d->first_end_node();
    ZRV2_g_node* const second = d->second_end_node();
    if (first != nullptr && second != nullptr && first->joint_fixing2(second, 0) == 3) return 1;
  }
  return 0;
}

// ---- target values ----

ZRV2_equal_dist_d_node::~ZRV2_equal_dist_d_node() = default;

// The kind is written even when the call fails, but out_value stays untouched on a 0 answer. The
// value stored in the member is the group value with its sign; only out_value is converted for
// circle radii.
int ZRV2_equal_dist_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = DISTANCE;
  ZRV2_equal_size* const g = group();
  double v = 0.0;
  if (g == nullptr || !g->resolved_value(&v)) return 0;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  const bool points = a != nullptr && b != nullptr && a->kind() == kGKindPoint && b->kind() == kGKindPoint;
  // The sense applies to point pairs alone: a group value of 5 becomes -5 here, and both the
  // stored and the returned value carry that sign.
  if (points && dimension_data_ != nullptr && dimension_data_->test_flag(kNegativeSense)) v = -v;
  ZRV2_v_node::set_value(v);
  // Without a circle, or with both ends in one location class, no radius enters and the value goes
  // out as it is.
  if ((!is_circle(a) && !is_circle(b)) || (a != nullptr && b != nullptr && a->same_location_class(b) != 0)) {
    if (out_value != nullptr) *out_value = v;
    return 1;
  }
  const double ra = is_circle(a) ? radius_of(a) : 0.0;
  const double rb = is_circle(b) ? radius_of(b) : 0.0;
  int s0 = 0, s1 = 0, s2 = 0;
  zrv2_decode_alignment_signs(zrv2_d_node_sense(this, 2), s0, s1, s2);
  // An end that is no circle has radius 0, so one formula serves circle-line and circle-circle
  // pairs. With v = 10, ra = 2, rb = 3 and all three signs 1 the result is 10 - 2 + 3 = 11; with
  // s2 = -1 it is -11.
  if (out_value != nullptr) *out_value = (v - s0 * ra + s1 * rb) * s2;
  return 1;
}

// The answer of resolved_value is ignored, so the result is whatever it left in v, starting from
// 0.0; a member without a group gives 0.0. Nothing is stored in the member.
double ZRV2_equal_dist_d_node::value_forward_58() {
  double v = 0.0;
  if (ZRV2_equal_size* const g = group()) g->resolved_value(&v);
  return v;
}

ZRV2_equal_ang_d_node::~ZRV2_equal_ang_d_node() = default;

// Angles need neither sense nor radius correction, so the stored and the returned value are the
// same.
int ZRV2_equal_ang_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = ANGLE;
  ZRV2_equal_size* const g = group();
  double v = 0.0;
  if (g == nullptr || !g->resolved_value(&v)) return 0;
  ZRV2_v_node::set_value(v);
  if (out_value != nullptr) *out_value = v;
  return 1;
}
