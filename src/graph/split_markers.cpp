// Split markers of the triconnected split: usability, re-check, discard, and the placement of the
// separated piece onto the originals.

#include "graph/split_markers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/geometry_moves.h"
#include "graph/set_search.h"
#include "graph/split_landing_failure.h"
#include "graph/transform_visitors.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "sets/patt2d_queries.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kSplitMarkerStatistic = 9;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

using zrv2_kinds::is_circle_kind;

bool is_fixed_public(ZRV2_g_node* g) { return g->is_fixed_or_frozen() != 0 && !zrv2_is_internal_kind(g->kind()); }

// The centre-merged group of a node, the node first, in marking order.
void merged_group(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_stack<ZRV2_g_node> marked;
  {
    ZRV2_auto_reset_flag mark(pool_of(node));
    node->mark_merged_group(mark, &marked);
  }
  for (std::size_t i = marked.count(); i-- > 0;) out.push(marked.at(i));
}

ZRV2_renormalise_d_node* as_renormalise(ZRV2_d_node* d) {
  return d != nullptr && d->as_renormalise() != nullptr ? static_cast<ZRV2_renormalise_d_node*>(d) : nullptr;
}

ZRV2_renormalise_d_node* chain_partner(ZRV2_renormalise_d_node* d) {
  return d != nullptr && d->ring_next != d ? d->ring_next : nullptr;
}

int lowest_change_code(std::initializer_list<ZRV2_g_node*> nodes) {
  int m = 2;
  for (ZRV2_g_node* g : nodes)
    if (g != nullptr) m = std::min(m, zrv2_change_code_for_mode(g));
  return m;
}

// The copy's split original, or the node itself.
ZRV2_g_node* split_original_of(ZRV2_g_node* g) {
  ZRV2_g_node* const o = g != nullptr ? g->get_split_original() : nullptr;
  return o != nullptr ? o : g;
}

// Erases a renormalise pair; the marker no longer answers for it.
void erase_pair(ZRV2_renormalise_d_node*& d) {
  if (d == nullptr) return;
  ZRV2_renormalise_d_node* const partner = chain_partner(d);
  if (partner != nullptr) {
    partner->renormalise_node = nullptr;
    partner->erase();
  }
  d->renormalise_node = nullptr;
  d->erase();
  d = nullptr;
}

// The geometry a split node stands for: its split original, followed through copies of copies.
ZRV2_g_node* split_root_of(ZRV2_g_node* g) {
  for (int budget = 64; g != nullptr && budget > 0; --budget) {
    ZRV2_g_node* const o = g->get_split_original();
    if (o == nullptr || o == g) return g;
    g = o;
  }
  return g;
}

// Where a split end of a two-point marker merges back when the marker is discarded: the node that
// now holds the same end on the far side of the cut (the chain partner's end), or, without one, the
// copy's split original. The far side may have been split again after this marker was made (a later
// marker on the same pair, or on a pair sharing this end, moved the partner's end onto a newer
// copy); merging into the first original then would join this piece to the wrong side of that later
// cut and leave its pair's distance unconstrained.
ZRV2_g_node* merge_target(ZRV2_g_node* copy, ZRV2_g_node* held_end, ZRV2_g_node* far_end) {
  if (copy == nullptr) return nullptr;
  if (far_end != nullptr && copy == held_end && far_end != copy && split_root_of(far_end) == split_root_of(copy))
    return far_end;
  return copy->get_split_original();
}

}  // namespace

ZRV2_g_node* zrv2_newest_split_copy(ZRV2_g_node* node) {
  if (node == nullptr || node->linked_nodes == nullptr) return nullptr;
  ZRV2_g_node* const c = node->linked_nodes[0];
  return c != nullptr && c->get_split_original() == node ? c : nullptr;
}

void zrv2_requeue_group(ZRV2_g_node* node, ZRV2_node_list* list) {
  if (node == nullptr || list == nullptr) return;
  ZRV2_stack<ZRV2_g_node> group;
  merged_group(node, group);
  // The last of the group first, so the group stands at the head in its own order.
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (g->status == RESOLVED || g->containing_set(0) != nullptr) continue;
    // A node already on the list is brought to its head too (moving to its own list leaves it put).
    if (g->owner_list == list && g->is_linked()) {
      g->move_to_front();
    } else {
      g->move_to_list(list, nullptr);
    }
  }
}

// The renormalise radius nodes of the copy's group stay as they are while the level-0 test runs: no
// suspended state of such a node is defined anywhere, and a radius node that is not counted for
// one test only would need one.
int zrv2_piece_resolvable(ZRV2_g_node* copy, ZRV2_g_node* original) {
  if (copy == nullptr || original == nullptr) return 0;
  if ((copy->has_dependent_shape() || original->has_dependent_shape()) &&
      (is_fixed_public(copy) || is_fixed_public(original)))
    return 0;
  if (copy->is_copy_g_node() != 0) {
    if (original->resolvable_at_level_0() == 0) return 0;
    for (int i = 0; original->linked_nodes != nullptr && original->linked_nodes[i] != nullptr; ++i)
      if (original->linked_nodes[i]->resolvable_at_level_0() == 0) return 0;
    return 1;
  }
  if (copy->resolvable_at_level_0() == 0 && original->resolvable_at_level_0() == 0) return 0;
  if (copy->is_offset_g_node() == 0) return 1;
  ZRV2_g_node* const rc = copy->get_offset_root();
  ZRV2_g_node* const ro = original->get_offset_root();
  if (rc == nullptr || ro == nullptr) return 1;
  if (rc->has_dependent_shape() && ro->find_resolution_method(nullptr, nullptr, 1) == 0) return 0;
  if (ro->has_dependent_shape()) return rc->find_resolution_method(nullptr, nullptr, 1) != 0 ? 1 : 0;
  return 1;
}

int zrv2_copies_coincide(ZRV2_g_node* copy, ZRV2_g_node* original, ZRV2_g_node* marker) {
  if (copy == nullptr || original == nullptr) return 0;
  if (copy->containing_set(0) != nullptr || original->containing_set(0) != nullptr) return 1;
  const int order = marker != nullptr ? marker->resolve_index : -1;
  // Each node's group over active centre-merging links, leaving out nodes resolved before the marker.
  auto collect = [&](ZRV2_g_node* start, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& out) {
    ZRV2_stack<ZRV2_g_node> work;
    mark.mark(start);
    work.push(start);
    out.push(start);
    while (!work.empty()) {
      ZRV2_g_node* const g = work.pop();
      for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        if (!link->is_active() && (link->partner == nullptr || !link->partner->is_active())) return;
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr || zrv2_d_node_merges_centres(d) == 0) return;
        ZRV2_g_node* const far = far_node(link);
        if (far == nullptr || mark.is_marked(far)) return;
        if (far->resolve_index != -1 && far->resolve_index < order) return;
        mark.mark(far);
        work.push(far);
        out.push(far);
      });
    }
  };
  ZRV2_stack<ZRV2_g_node> copies;
  ZRV2_stack<ZRV2_g_node> originals;
  {
    ZRV2_auto_reset_flag mark(pool_of(copy));
    collect(copy, mark, copies);
    collect(original, mark, originals);
  }
  const double linear = linear_of(copy);
  const double angular = angular_of(copy);
  while (!copies.empty() && !originals.empty()) {
    ZRV2_g_node* const q = copies.pop();
    ZRV2_g_node* t = originals.at(0);
    if (t->get_original() != q->get_original()) {
      for (std::size_t i = 0; i < originals.count(); ++i)
        if (originals.at(i)->get_original() == q->get_original()) {
          t = originals.at(i);
          break;
        }
    } else {
      originals.pop();
    }
    if (q->status == RESOLVED || t->status == RESOLVED || t->get_original() != q->get_original()) continue;
    const int k = q->kind();
    if (k == kGKindScalableSet || k == kGKindUniScalableSet || k == kGKindSet) continue;
    ZRV2_geometry* const a = q->geometry_object();
    ZRV2_geometry* const b = t->geometry_object();
    if (a == nullptr || b == nullptr) return 0;
    const int ra = a->reference_kind();
    if (ra != b->reference_kind()) return 0;
    bool match = false;
    switch (ra) {
      case 0:
        // A circle is point-like by its centre, but a copy whose radius drifted from its original's
        // has not landed on it: every point held on the copy would end off the original. Free-size
        // circles go through the pieces with their radius solved on each side, so the size is
        // compared as well, else such a misfit would be reported placed.
        match =
            a->reference_points_coincide(b, linear) && (!is_circle_kind(k) || !is_circle_kind(t->kind()) ||
                                                        std::fabs(a->circle_radius(1) - b->circle_radius(1)) <= linear);
        break;
      case 1:
        match = a->is_parallel_to(b, angular);
        break;
      case 3:
        match = a->is_identical_to(b, linear, angular);
        break;
      default:
        match = false;
        break;
    }
    if (!match) return 0;
  }
  return 1;
}

// ---- base ----

ZRV2_split_marker_g_node::ZRV2_split_marker_g_node(ZRV2_g_node* like, ZRV2_node_list* list, int ignores_angles)
    : ZRV2_marker_g_node(list, ignores_angles, like != nullptr ? like->dimension_system() : nullptr,
                         like != nullptr ? like->context : nullptr) {
  if (like != nullptr) global_data = like->global_data;
  pass = ignores_angles != 0 ? 1 : 0;
  status = RESOLVED;
}

int ZRV2_split_marker_g_node::evaluate_constraints(evaluate_record& record) {
  return place_piece(record.reserved, record.argument, nullptr);
}

void ZRV2_split_marker_g_node::add_flagged_statistic(int) {
  if (context != nullptr) context->add_statistic(kSplitMarkerStatistic, 1.0);
}

// ---- one-point ----

ZRV2_one_point_marker::ZRV2_one_point_marker(ZRV2_g_node* copy_, ZRV2_node_list* list, int ignores_angles,
                                             ZRV2_d_node* renormalise_)
    : ZRV2_split_marker_g_node(copy_, list, ignores_angles), copy(copy_), renormalise(as_renormalise(renormalise_)) {
  if (renormalise != nullptr) {
    renormalise->renormalise_node = this;
    if (ZRV2_renormalise_d_node* const partner = chain_partner(renormalise)) partner->renormalise_node = this;
  }
}

ZRV2_d_node* ZRV2_one_point_marker::renormalise_node() { return renormalise; }

ZRV2_g_node* ZRV2_one_point_marker::piece_start(ZRV2_d_node** renormalise_out) {
  if (renormalise_out != nullptr) *renormalise_out = nullptr;
  return copy;
}

int ZRV2_one_point_marker::is_usable(ZRV2_node_list* list) {
  ZRV2_g_node* const original = copy->get_split_original();
  const int usable = zrv2_piece_resolvable(copy, original);
  if (usable != 0 && list != nullptr) {
    zrv2_requeue_group(copy, list);
    zrv2_requeue_group(original, list);
    ZRV2_g_node* const root = copy->get_offset_root();
    if (root != nullptr && root != copy) {
      zrv2_requeue_group(root, list);
      zrv2_requeue_group(root->get_split_original(), list);
    }
  }
  return usable;
}

void ZRV2_one_point_marker::discard() {
  ZRV2_g_node* const original = copy->get_split_original();
  ZRV2_g_node* const root = copy->get_offset_root();
  ZRV2_g_node* const root_original = root != nullptr && root != copy ? root->get_split_original() : nullptr;
  erase_pair(renormalise);
  if (original != nullptr) copy->finish_split(original);
  if (root_original != nullptr) root->finish_split(root_original);
  erase();
}

// Moves the piece so that the copy lies on its original.
//
// At a lattice line (a reference line of a two-dimensional pattern) the piece turns as a whole about
// the lattice's pivot, the source of the pattern's relations, by the angle that brings the copy's
// direction onto the original's, and is then shifted by the difference of the two line points. The
// two steps compose to the one rigid motion with that turn which carries the copy's line point onto
// the original's, so every node the shift reaches lands where a single rigid move would put it and
// every relation inside the piece is kept; the shift's search (angles ignored) leaves out only nodes
// held to the piece by relations that a shift keeps, such as the lattice's directions, which turn
// about the pivot and stay there. The shift runs whenever it is not negligible, also when the turn
// is: a copy parallel to its original but off it passes the fit test (lines need only be parallel)
// and would otherwise leave the piece beside the line it hangs on.
//
// Elsewhere the coincidence transform of copy and original moves the piece.
int ZRV2_one_point_marker::place_piece(int look_ahead, int mark_modified_, ZRV2_transform_2d* out) {
  ZRV2_g_node* const c = copy;
  ZRV2_g_node* const o = c->get_split_original();
  if (o == nullptr) return 0;
  const int m = lowest_change_code({c, o});
  clear_partner_split_flag();
  ZRV2_transform_2d t;
  ZRV2_geometry* const cg = c->geometry_object();
  ZRV2_geometry* const og = o->geometry_object();
  if (cg == nullptr || og == nullptr) return 0;
  const double linear = linear_of(c);
  const double angular = angular_of(c);
  // 1. The pattern case.
  ZRV2_g_node* const pivot =
      o->kind() == kGKindLine && c->kind() == kGKindLine ? zrv2_patt2d_pivot(zrv2_patt2d_of_lattice_line(o)) : nullptr;
  ZRV2_geometry* const pivot_geometry = pivot != nullptr ? pivot->geometry_object() : nullptr;
  ZRV2_vector_2d shift(0.0, 0.0);
  if (pivot_geometry != nullptr) {
    ZRV2_vector_2d d_o, d_c, centre;
    og->reference_direction(d_o, 1);
    cg->reference_direction(d_c, 1);
    pivot_geometry->reference_point(centre, 1);
    const double relative = zrv2_relative_tolerance(c->context);
    t.rotate_about(centre, ZRV2_vector_2d::cross(d_o, d_c), ZRV2_vector_2d::dot(d_o, d_c), linear, angular, relative);
    // Where the turn takes the copy's line point, and the shift from there onto the original's.
    ZRV2_vector_2d p, q;
    cg->line_point(p, 1);
    t.apply_to_point(p, linear);
    og->line_point(q, 1);
    shift = ZRV2_vector_2d(q.x - p.x, q.y - p.y);
    if (out != nullptr) {
      *out = t;
      out->translate(shift);
    }
  } else {
    // 2.
    zrv2_coincidence_transform(t, cg, og, nullptr, nullptr, 1);
    if (c->kind() == kGKindLine && o->kind() == kGKindLine &&
        (c->is_angle_resolved() != 0 || o->is_angle_resolved() != 0)) {
      // Keep the rotation only: the line point goes where the working copy puts it after a reset.
      t.set_translation_xy(0.0, 0.0);
      std::unique_ptr<ZRV2_copy_geometry> work = ZRV2_copy_geometry::construct_copy_of(*cg);
      ZRV2_vector_2d p;
      work->line_point(p, 1);
      t.apply_to_point(p, linear);
      work->reset_current_transform(0);
      ZRV2_solve_state* const state = c->solve_state();
      const int phase = zrv2_solve_phase(state);
      if (phase == 2 || phase == 5 || phase == 6) work->jiggle(1.0, 1.0);
      ZRV2_vector_2d q;
      work->line_point(q, 1);
      t.translate(ZRV2_vector_2d(q.x - p.x, q.y - p.y));
    }
    // 3.
    if (out != nullptr) *out = t;
  }
  // 4.
  bool moved = false;
  if (!t.is_identity(angular, linear)) {
    ZRV2_one_point_data visitor(&t, marker_value, nullptr, look_ahead == 0 ? 1 : 0, m, pool_of(c));
    c->search_recursive(&visitor, nullptr, 1, 1);
    moved = true;
  }
  if (linear * linear <= shift.x * shift.x + shift.y * shift.y) {
    ZRV2_transform_2d translation;
    translation.set_translation(shift);
    ZRV2_one_point_data visitor(&translation, 1, nullptr, look_ahead == 0 ? 1 : 0, m, pool_of(c));
    c->search_recursive(&visitor, nullptr, 1, 1);
    moved = true;
  }
  if (moved && mark_modified_ != 0) mark_modified();
  // 5.
  const int answer = zrv2_copies_coincide(c, o, this);
  mark_under_defined();
  return answer;
}

int ZRV2_one_point_marker::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  int answer = copy->collect_not_changed_region(stack);
  if (ZRV2_g_node* const o = copy->get_split_original()) answer = o->collect_not_changed_region(stack);
  return answer;
}

void ZRV2_one_point_marker::reset_transforms() {
  copy->reset_transforms();
  if (ZRV2_g_node* const o = copy->get_split_original()) o->reset_transforms();
}

void ZRV2_one_point_marker::mark_not_consistent_region() {
  copy->mark_not_consistent_region();
  ZRV2_g_node* const o = copy->get_split_original();
  if (o != nullptr) o->mark_not_consistent_region();
  // The piece on the copy was not landed on the original: none of it is solved. Nor is the rest
  // of the model, which did not put the original where the piece stands: which side is at fault
  // cannot be told, as the model solved whole could not tell it.
  ZRV2_g_node* const starts[] = {copy};
  ZRV2_g_node* const stops[] = {o};
  zrv2_mark_piece_not_consistent(starts, 1, stops, 1, NOT_CONSISTENT_UNKNOWN);
  zrv2_mark_piece_not_consistent(stops, 1, starts, 1, NOT_CONSISTENT_UNKNOWN);
}

void ZRV2_one_point_marker::clear_partner_split_flag() { copy->clear_split_flag(); }
int ZRV2_one_point_marker::split_flag_set() { return copy->split_flag_set(); }

void ZRV2_one_point_marker::mark_under_defined() {
  copy->set_split_flag();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

// ---- two-point ----

ZRV2_two_point_marker::ZRV2_two_point_marker(ZRV2_d_node* renormalise_, ZRV2_g_node* end_a_, int a_split_,
                                             ZRV2_g_node* end_b_, int b_split_, ZRV2_node_list* list,
                                             int ignores_angles)
    : ZRV2_split_marker_g_node(end_a_, list, ignores_angles),
      renormalise(as_renormalise(renormalise_)),
      end_a(end_a_),
      end_b(end_b_),
      a_split(a_split_),
      b_split(b_split_) {
  if (renormalise != nullptr) {
    renormalise->renormalise_node = this;
    if (ZRV2_renormalise_d_node* const partner = chain_partner(renormalise)) partner->renormalise_node = this;
  }
}

ZRV2_d_node* ZRV2_two_point_marker::renormalise_node() { return renormalise; }

ZRV2_g_node* ZRV2_two_point_marker::first_split_end() { return a_split != 0 ? end_a : b_split != 0 ? end_b : nullptr; }

int ZRV2_two_point_marker::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  ZRV2_g_node* const node = first_split_end();
  return node != nullptr ? node->visit_for_collection(flag, stack, seed) : 0;
}

ZRV2_g_node* ZRV2_two_point_marker::piece_start(ZRV2_d_node** renormalise_out) {
  if (renormalise_out != nullptr) *renormalise_out = renormalise;
  return first_split_end();
}

ZRV2_g_node* ZRV2_two_point_marker::end_node(int i) {
  if (i == 0) return a_split != 0 ? end_a : renormalise != nullptr ? renormalise->first_end_node() : nullptr;
  if (i == 1) return b_split != 0 ? end_b : renormalise != nullptr ? renormalise->second_end_node() : nullptr;
  return nullptr;
}

int ZRV2_two_point_marker::is_usable(ZRV2_node_list* list) {
  if (renormalise == nullptr) return 0;
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* const c_a = renormalise->first_end_node();
  ZRV2_g_node* const c_b = renormalise->second_end_node();
  ZRV2_g_node* const o_a = partner != nullptr ? partner->first_end_node() : c_a;
  ZRV2_g_node* const o_b = partner != nullptr ? partner->second_end_node() : c_b;
  bool usable = false;
  if (end_a->kind() == kGKindLine && end_b->kind() == kGKindLine) usable = true;
  else if (a_split != 0 && c_a != o_a && zrv2_piece_resolvable(c_a, o_a) != 0) usable = true;
  else if (b_split != 0 && c_b != o_b && zrv2_piece_resolvable(c_b, o_b) != 0) usable = true;
  // The set test too runs with the radius nodes as they are (see zrv2_piece_resolvable).
  else if (zrv2_in_scalable_or_affine_set(c_a, o_a, c_b, o_b) != 0) usable = true;
  if (usable) {
    if (list != nullptr) {
      if (a_split != 0) {
        zrv2_requeue_group(c_a, list);
        zrv2_requeue_group(o_a, list);
      }
      if (b_split != 0) {
        zrv2_requeue_group(c_b, list);
        zrv2_requeue_group(o_b, list);
      }
    }
    return 1;
  }
  // A split end that is not an end of the renormalise constraint keeps the marker without requeueing.
  if ((a_split != 0 && end_a != c_a && end_a != c_b) || (b_split != 0 && end_b != c_a && end_b != c_b)) return 1;
  return 0;
}

int ZRV2_two_point_marker::re_check() {
  if (renormalise == nullptr || renormalise->equation_count() != 2) return 0;
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* const c = renormalise->first_end_node();
  ZRV2_g_node* const o = partner != nullptr ? partner->first_end_node() : nullptr;
  // Radius nodes as they are, as in zrv2_piece_resolvable.
  if ((c != nullptr && c->resolvable_at_level_0() != 0) || (o != nullptr && o->resolvable_at_level_0() != 0)) return 1;
  return zrv2_in_scalable_or_affine_set(c, o, nullptr, nullptr) != 0 ? 1 : 2;
}

void ZRV2_two_point_marker::discard() {
  ZRV2_g_node* const a = a_split != 0 ? end_a : nullptr;
  ZRV2_g_node* const b = b_split != 0 ? end_b : nullptr;
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* const c_a = renormalise != nullptr ? renormalise->first_end_node() : nullptr;
  ZRV2_g_node* const c_b = renormalise != nullptr ? renormalise->second_end_node() : nullptr;
  ZRV2_g_node* const o_a = partner != nullptr ? partner->first_end_node() : nullptr;
  ZRV2_g_node* const o_b = partner != nullptr ? partner->second_end_node() : nullptr;
  ZRV2_g_node* const a_target = merge_target(a, a == c_b ? c_b : c_a, a == c_b ? o_b : o_a);
  ZRV2_g_node* const b_target = merge_target(b, b == c_a ? c_a : c_b, b == c_a ? o_a : o_b);
  erase_pair(renormalise);
  if (a != nullptr && a_target != nullptr) a->finish_split(a_target);
  if (b != nullptr && b_target != nullptr) b->finish_split(b_target);
  erase();
}

int ZRV2_two_point_marker::place_piece(int look_ahead, int mark_modified_, ZRV2_transform_2d* out) {
  if (renormalise == nullptr) return 0;
  ZRV2_g_node* const a1 = a_split != 0 ? end_a : renormalise->first_end_node();
  ZRV2_g_node* const b1 = b_split != 0 ? end_b : renormalise->second_end_node();
  ZRV2_g_node* const o1 = a_split != 0 ? split_original_of(a1) : a1;
  ZRV2_g_node* const o2 = b_split != 0 ? split_original_of(b1) : b1;
  if (a1 == nullptr || b1 == nullptr || o1 == nullptr || o2 == nullptr) return 0;
  int m = lowest_change_code({a1, o1, b1, o2});
  if (a_split == 0) m = std::min(m, 2);
  ZRV2_geometry* const ag = a1->geometry_object();
  ZRV2_geometry* const og = o1->geometry_object();
  ZRV2_geometry* const bg = b1->geometry_object();
  ZRV2_geometry* const pg = o2->geometry_object();
  if (ag == nullptr || og == nullptr || bg == nullptr || pg == nullptr) return 0;
  // A marker placed again (a later stage or pass) starts with its copies unflagged: a flagged copy
  // leads the move across to its original, which would then move with the piece.
  clear_partner_split_flag();
  // 1.
  ZRV2_transform_2d t;
  const int ok = zrv2_coincidence_transform(t, ag, og, bg, pg, marker_value == 0 ? 1 : 0);
  if (out != nullptr) *out = t;
  // 2.
  ZRV2_g_node* const excluded = b_split == 0 ? b1 : a_split == 0 ? a1 : nullptr;
  // 3.
  if (ok != 0 && !t.is_identity(angular_of(a1), linear_of(a1))) {
    ZRV2_two_point_data visitor(&t, marker_value, excluded, look_ahead == 0 ? 1 : 0, m, pool_of(a1));
    visitor.carries_scalable_sets = owner_set == nullptr ? 1 : 0;
    // One mark over both searches, so the piece moves once; cleared and given back afterwards.
    ZRV2_stack<ZRV2_s_node> reached;
    if (a_split != 0) a1->search_recursive(&visitor, &reached, 0, 0);
    if (b_split != 0) b1->search_recursive(&visitor, &reached, 0, 0);
    for (std::size_t i = 0; i < reached.count(); ++i) visitor.mark->clear_mark(reached.at(i));
    visitor.release_mark();
    if (mark_modified_ != 0) mark_modified();
  }
  // 4.
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  if (partner != nullptr && (renormalise->status == NON_ALGEBRAIC) != (partner->status == NON_ALGEBRAIC)) {
    ZRV2_d_node* const other = partner->status == NON_ALGEBRAIC ? static_cast<ZRV2_d_node*>(renormalise) : partner;
    for (ZRV2_g_node* start : {other->first_end_node(), other->second_end_node()}) {
      if (start == nullptr) continue;
      ZRV2_non_algebraic_data visitor(excluded, ok == 0 ? 1 : 0, pool_of(start));
      start->search_recursive(&visitor, nullptr, 1, 1);
    }
  }
  // 5.
  int answer = 0;
  if (ok != 0) answer = zrv2_copies_coincide(a1, o1, this) != 0 && zrv2_copies_coincide(b1, o2, this) != 0 ? 1 : 0;
  mark_under_defined();
  return answer;
}

int ZRV2_two_point_marker::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  int answer = 1;
  if (renormalise == nullptr) return answer;
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* ends[4] = {renormalise->first_end_node(), renormalise->second_end_node(),
                          partner != nullptr ? partner->first_end_node() : nullptr,
                          partner != nullptr ? partner->second_end_node() : nullptr};
  for (int i = 0; i < 4; ++i) {
    if (ends[i] == nullptr || (i >= 2 && ends[i] == ends[i - 2])) continue;
    answer = ends[i]->collect_not_changed_region(stack);
  }
  return answer;
}

void ZRV2_two_point_marker::reset_transforms() {
  if (renormalise == nullptr) return;
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* ends[4] = {renormalise->first_end_node(), renormalise->second_end_node(),
                          partner != nullptr ? partner->first_end_node() : nullptr,
                          partner != nullptr ? partner->second_end_node() : nullptr};
  for (int i = 0; i < 4; ++i)
    if (ends[i] != nullptr && !(i >= 2 && ends[i] == ends[i - 2])) ends[i]->reset_transforms();
}

void ZRV2_two_point_marker::mark_not_consistent_region() {
  if (renormalise == nullptr) return;
  ZRV2_d_node* d = renormalise->renormalise_mode() != 0 ? static_cast<ZRV2_d_node*>(renormalise)
                                                        : static_cast<ZRV2_d_node*>(chain_partner(renormalise));
  if (d == nullptr) return;
  ZRV2_stack<ZRV2_h_node> constraints;
  if (ZRV2_h_node* const link = d->first_link()) constraints.push(link);
  if (ZRV2_g_node* const g = d->first_end_node()) g->spread_not_consistent(constraints, NOT_CONSISTENT_UNKNOWN);
  if (d->renormalise_mode() != 0) d->deactivate_ends();
  // The piece on the split ends was not landed on the originals: none of it is solved. The walk
  // stays off the originals' side and off an end the cut did not split, which both sides share.
  ZRV2_renormalise_d_node* const partner = chain_partner(renormalise);
  ZRV2_g_node* const starts[] = {a_split != 0 ? end_a : nullptr, b_split != 0 ? end_b : nullptr};
  ZRV2_g_node* const stops[] = {a_split != 0 ? split_original_of(end_a) : renormalise->first_end_node(),
                                b_split != 0 ? split_original_of(end_b) : renormalise->second_end_node(),
                                partner != nullptr ? partner->first_end_node() : nullptr,
                                partner != nullptr ? partner->second_end_node() : nullptr};
  zrv2_mark_piece_not_consistent(starts, 2, stops, 4, NOT_CONSISTENT_UNKNOWN);
  // Nor is the rest of the model, which did not put the originals where the piece stands: which
  // side is at fault cannot be told, as the model solved whole could not tell it. That walk starts
  // at the originals (an end the cut did not split is on both sides) and stays off the piece.
  ZRV2_g_node* const rest[] = {stops[0], stops[1], stops[2], stops[3]};
  zrv2_mark_piece_not_consistent(rest, 4, starts, 2, NOT_CONSISTENT_UNKNOWN);
}

void ZRV2_two_point_marker::notify_equal_groups_1() {
  if (renormalise == nullptr) return;
  ZRV2_d_node* d = renormalise->renormalise_mode() != 0 ? static_cast<ZRV2_d_node*>(renormalise)
                                                        : static_cast<ZRV2_d_node*>(chain_partner(renormalise));
  if (d != nullptr && d->renormalise_mode() != 0) d->deactivate_ends();
}

void ZRV2_two_point_marker::clear_partner_split_flag() {
  if (renormalise == nullptr) return;
  if (ZRV2_g_node* const a = renormalise->first_end_node()) a->clear_split_flag();
  if (ZRV2_g_node* const b = renormalise->second_end_node()) b->clear_split_flag();
}

int ZRV2_two_point_marker::split_flag_set() {
  if (a_split != 0) return end_a->split_flag_set();
  if (b_split != 0) return end_b->split_flag_set();
  return 0;
}

void ZRV2_two_point_marker::mark_under_defined() {
  if (a_split != 0) end_a->set_split_flag();
  if (b_split != 0) end_b->set_split_flag();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}
