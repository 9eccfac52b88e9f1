// Copy nodes of a partly known geometry node: construction with the classes each kind shares with
// its source, and the status hand-back to the source.

#include "nodes/geometry/partial_copy_nodes.h"

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/d_node.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"
#include "sets/set_g_node.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

void* source_geometry(ZRV2_g_node* source) { return source != nullptr ? source->geometry_object() : nullptr; }

int source_kind(ZRV2_g_node* source) { return source != nullptr ? source->kind() : kGKindNotGeometry; }

bool is_internal_node_kind(int kind) { return zrv2_is_internal_kind(kind); }

using zrv2_node_reads::system_of;

std::int32_t new_identity(ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = system_of(node);
  return system != nullptr ? system->new_class_number() : 0;
}

std::int32_t new_shape_class(ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = system_of(node);
  return system != nullptr ? system->new_shape_class_number() : 0;
}

// The position snapshot of a new copy, unless its kind has no position.
void cache_position(ZRV2_g_node* node) {
  if (is_internal_node_kind(node->kind())) return;
  if (ZRV2_geometry* const geometry = node->geometry_object()) zrv2_cache_geometry_position(geometry);
}

// Level and cached solve value of the source.
void take_level_and_value(ZRV2_g_node* copy, ZRV2_g_node* source) {
  copy->level = source->level;
  copy->set_solve_value(source->cached_method_weight);
}

bool worst_partial_status_on(ZRV2_manager_globals* context) {
  return context != nullptr &&
         context->option(ZRV2_option_table::USE_WORST_PARTIAL_STATUS) == ZRV_OP_USE_WORST_PARTIAL_STATUS_ON;
}

}  // namespace

std::int32_t ZRV2_idimension_system::new_shape_class_number() {
  // Kept above the identity numbers, and above the location and radius classes of the last class
  // numbering (balance_reserved is its last number, balance_extra covers its radius classes), so
  // that a fresh class is never one already in use.
  std::int32_t floor = class_counter;
  if (floor < balance_extra) floor = balance_extra;
  if (floor < balance_reserved) floor = balance_reserved;
  if (location_class_counter < floor) location_class_counter = floor;
  return ++location_class_counter;
}

// ---- Angular copy ----

ZRV2_angular_g_node::ZRV2_angular_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context,
                  source_->is_internal() ? 1 : 0, 1, 0, 0),
      source(source_) {
  reset_for_evaluation(0);
  identity_class = new_identity(this);
  direction_class = source_->direction_class;
  cache_position(this);
  take_level_and_value(this, source_);
}

namespace {

// Whether `link` still stands in the list. The copy remembers the source's first link and its tie
// without owning them: a drag retires (erases) the support constraint at the head of the source's
// list while the copy lives on, and the copy must not read through a link that is gone.
bool still_listed(const ZRV2_h_node_list* list, const ZRV2_h_node* link) {
  if (list == nullptr || link == nullptr) return false;
  bool found = false;
  zrv2_walk::for_all_links(list, [&](ZRV2_h_node* l) { found = found || l == link; });
  return found;
}

bool ties(const ZRV2_h_node_list* list, const ZRV2_d_node* d) {
  if (list == nullptr || d == nullptr) return false;
  bool found = false;
  zrv2_walk::for_all_links(list, [&](ZRV2_h_node* l) { found = found || constraint_of(l) == d; });
  return found;
}

}  // namespace

int ZRV2_angular_g_node::merge_public_status(int status_) {
  const int answer = source->merge_public_status(status_);
  if (!still_listed(source->end_links, source_link) || !worst_partial_status_on(context)) return answer;
  ZRV2_d_node* const source_constraint = constraint_of(source_link);
  ZRV2_g_node* const partner = far_node(source_link);
  if (source_constraint == nullptr || partner == nullptr) return answer;
  bool done = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (done) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const other = far_node(link);
    if (d == nullptr || other == nullptr || d->on_main_list() || other->get_original() != partner) return;
    source_constraint->merge_public_status(d->public_status);
    done = true;
  });
  return answer;
}

void ZRV2_angular_g_node::clear_dependence_marks() {
  // An angle left free whose region carries a single equation: that equation fixes the angle of the
  // copied direction, so what is left free is its position. The region is marked so and the
  // neighbours are analysed again, their help points following; the base analysis does not run.
  if ((underdefined_flags & ZRV_ANGLE_UNDERDEFINED) == 0) return;
  ZRV2_stack<ZRV2_v_node> counted;
  if (count_cluster_freedom_constraints(counted) != 1) return;
  mark_rigid_cluster(UNDER_DEF, ZRV_POSITION_UNDERDEFINED);
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return;
  spread_under_definition(this, mark, true);
}

void ZRV2_angular_g_node::set_status_keep(int status_) {
  if (!still_listed(source->end_links, source_link)) return;
  ZRV2_g_node* const partner = far_node(source_link);
  if (partner == nullptr || partner->kind() != kGKindLine) return;
  bool tied = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const other = far_node(link);
    if (d != nullptr && other != nullptr && d->kind == PARALLEL && other->get_original() == partner->get_original())
      tied = true;
  });
  if (!tied && partner->status != status_) return;
  ZRV2_d_node* const source_constraint = constraint_of(source_link);
  ZRV2_geometry* const geometry = geometry_object();
  ZRV2_geometry* const partner_geometry = partner->geometry_object();
  if (source_constraint == nullptr || geometry == nullptr || partner_geometry == nullptr) return;
  if (source_constraint->has_variable_link() != 0) return;
  const double angular = zrv2_angular_resolution(context);
  if (geometry->is_parallel_to(partner_geometry, angular)) return;
  source->set_status_keep(status_);
  source_constraint->lower_status(status_);
  if (ties(end_links, parallel_tie)) parallel_tie->lower_status(NOT_CHANGED);
}

// ---- Position copy ----

ZRV2_position_g_node::ZRV2_position_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context,
                  source_->is_internal() ? 1 : 0, 1, 0, 0),
      source(source_) {
  reset_for_evaluation(0);
  identity_class = new_identity(this);
  location_class = new_shape_class(this);
  radius_class = source_->radius_class;
  cache_position(this);
  take_level_and_value(this, source_);
}

// ---- Radius copy ----

ZRV2_radius_g_node::ZRV2_radius_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context,
                  source_->is_internal() ? 1 : 0, 1, 0, 0),
      source(source_) {
  reset_for_evaluation(0);
  identity_class = new_identity(this);
  location_class = source_->location_class;
  radius_class = new_shape_class(this);
  cache_position(this);
}

// ---- Fix copy ----

ZRV2_fix_g_node::ZRV2_fix_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context,
                  source_->is_internal() ? 1 : 0, 1, 0, 0),
      source(source_) {
  reset_for_evaluation(0);
  identity_class = source_->identity_class;
  direction_class = source_->direction_class;
  cache_position(this);
  take_level_and_value(this, source_);
  // The copy takes the source's place in its set; the source goes to the given list. The copy keeps
  // the free fixity of a new node: the ties its creator makes to the source hold it, and the set's
  // recount then no longer sees the member's fixity inside the set.
  if (ZRV2_g_node* const set = source_->containing_set(0); set != nullptr && set != source_) {
    ZRV2_node_list* const members = set->member_list();
    source_->move_to_list(list, nullptr);
    if (members != nullptr) move_to_list(members, nullptr);
    if (ZRV2_set_g_node* const holder = zrv2_as_set(set)) holder->count_fixed_members();
  }
}

ZRV2_fix_g_node::ZRV2_fix_g_node(ZRV2_g_node* source_) : ZRV2_g_node(*source_), source(source_) {
  if (ZRV2_geometry* const geometry = geometry_object()) zrv2_cache_geometry_position(geometry);
}

// ---- Clone ----

ZRV2_clone_g_node::ZRV2_clone_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context,
                  source_->is_internal() ? 1 : 0, 1, 0, 0),
      source(source_) {
  reset_for_evaluation(0);
  identity_class = source_->identity_class;
  direction_class = source_->direction_class;
  location_class = source_->location_class;
  radius_class = source_->radius_class;
  minor_radius_class = source_->minor_radius_class;
  cache_position(this);
  take_level_and_value(this, source_);
  if (const int mode = source_->support_mode(); mode != 0) {
    make_support_record();
    set_support_mode(mode == 4 ? 3 : mode);
  }
  source_->add_clone(this);
}

int ZRV2_clone_g_node::merge_public_status(int status_) {
  ZRV2_g_node* const original = get_original();
  if (fixity == kFixityFrozen && original != nullptr && original->fixity == kFixityFree)
    original->merge_public_status(G_FROZEN);
  const int answer = source->merge_public_status(status_);
  if (ZRV2_g_node* const set = containing_set(0); set != nullptr && set != this) {
    const int source_status = source->public_status;
    if (source_status != G_FIXED && source_status != G_FROZEN) set->merge_public_status(source_status);
  }
  return answer;
}
