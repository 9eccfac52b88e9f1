// From components to split markers: which cut vertices and separation pairs may be cut, the split
// copies of the geometry at a cut (with copies of the constraints that merge it), the move of the
// piece's constraints onto the copies, and the renormalise constraints and the marker. Every test
// that can reject a candidate runs before anything is copied, so a rejected candidate leaves no
// trace: it is folded back into its neighbouring component.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/split_g_node.h"
#include "graph/split_conic_cut.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "graph/split_offset_copy.h"
#include "graph/split_size_ties.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/split_conic_g_node.h"
#include "nodes/geometry/split_copy_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/split_copies.h"
#include "splines/spline_direction.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Directions of two fixed lines closer than this (|cross| of unit directions) make no separation pair.
constexpr double kMinimumPairCross = 0.2;

using zrv2_constraint_kinds::is_plain_dependence_kind;
using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_point_or_circle_kind;
using zrv2_kinds::is_set_kind;

bool in_freedom_analysis(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g != nullptr ? g->dimension_system() : nullptr;
  return system != nullptr && system->in_freedom_analysis() != 0;
}

template <class F>
void for_members(ZRV2_g_node* node, F&& f) {
  if (!is_set_kind(node->kind())) return;
  ZRV2_node_list* const members = node->member_list();
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* m = members->head;
  do {
    ZRV2_node* const next = m->next;
    if (ZRV2_g_node* const g = m->as_g_node()) f(g);
    m = next;
  } while (m != nullptr && m != members->head);
}

// The centre-merged group of a node, the node first.
void merged_group(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_stack<ZRV2_g_node> marked;
  {
    ZRV2_auto_reset_flag mark(pool_of(node));
    node->mark_merged_group(mark, &marked);
  }
  for (std::size_t i = marked.count(); i-- > 0;) out.push(marked.at(i));
}

bool is_periodic_spline_with_dependent_shape(ZRV2_g_node* g) {
  return g != nullptr && g->kind() == kGKindSpline && g->has_dependent_shape() && g->is_spline_periodic() != 0;
}

int final_copy_test(ZRV2_g_node* node, int ignores) {
  if (ignores != 0) return 0;
  bool blocked = node->support_mode() != 0 && node->has_unresolved_offset() != 0;
  for_members(node, [&](ZRV2_g_node* m) {
    if (m->support_mode() != 0 && m->has_unresolved_offset() != 0) blocked = true;
  });
  return blocked ? 0 : 1;
}

int has_held_constraint(ZRV2_g_node* node) {
  int held = 0;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_v_node* const v = link->node(); v != nullptr && (v->flags & ZRV2_v_node::kHoldFlag) != 0) held = 1;
  });
  for_all_links(node->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_v_node* const v = link->node();
    if (v != nullptr && v->status != RESOLVED && (v->flags & ZRV2_v_node::kHoldFlag) != 0) held = 1;
  });
  return held;
}

int group_blocks_split(ZRV2_g_node* node, int strict) {
  ZRV2_stack<ZRV2_g_node> group;
  merged_group(node, group);
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (g->notify_profile_geometry() || g->on_hxb_loop()) return 1;
    const int support = g->support_value();
    if (support == 2 || (strict != 0 && support == 1)) return 1;
  }
  return 0;
}

int has_offset_renormalise(ZRV2_g_node* node) {
  if (node->is_offset_g_node() != 0 || zrv2_offset_count(node) == 0) return 0;
  int found = 0;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->as_renormalise() == nullptr) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->is_offset_g_node() != 0 && far->get_offset_root() == node) found = 1;
  });
  return found;
}

int coincides_with(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (zrv2_is_internal_kind(a->kind()) || zrv2_is_internal_kind(b->kind())) return 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr || a->context == nullptr) return 0;
  const double linear = a->context->linear_resolution;
  const double angular = a->context->angular_resolution;
  if (a->kind() == b->kind() && !(a->location_class != 0 && a->location_class == b->location_class) &&
      ga->is_identical_to(gb, linear, angular))
    return 1;
  if (a->kind() == kGKindLine && b->kind() == kGKindLine && a->same_direction_class(b) == 0 &&
      ga->is_parallel_to(gb, angular))
    return 1;
  if (ga->reference_kind() == 0 && gb->reference_kind() == 0 && ga->reference_points_coincide(gb, linear)) return 1;
  return 0;
}

int one_point_acceptable(ZRV2_g_node* node, int ignores) {
  if (zrv2_can_copy_for_split(node, ignores) == 0) return 0;
  if (has_held_constraint(node) != 0 || group_blocks_split(node, 0) != 0) return 0;
  bool blocked = node->on_hxb_loop();
  for_members(node, [&](ZRV2_g_node* m) {
    if (m->is_offset_g_node() != 0 || m->on_hxb_loop()) blocked = true;
  });
  if (blocked || has_offset_renormalise(node) != 0) return 0;
  return node->kind() != kGKindRelativeTransform ? 1 : 0;
}

int two_point_acceptable(ZRV2_g_node* a, ZRV2_g_node* b, int ignores, int skip_group_test) {
  if (a->is_equivalent_geometry(b) != 0) return 0;
  if (!in_freedom_analysis(a) && coincides_with(a, b) != 0) return 0;
  if (a->on_hxb_loop()) return 0;
  const int ka = a->kind();
  const int kb = b->kind();
  if (is_point_or_circle_kind(ka)) {
    if (!(is_point_or_circle_kind(kb) || kb == kGKindLine || kb == kGKindChain)) return 0;
  } else if (ka == kGKindLine) {
    if (!(is_point_or_circle_kind(kb) || kb == kGKindChain || kb == kGKindLine)) return 0;
    if (kb == kGKindLine) {
      if (ignores != 0 || a->same_direction_class(b) != 0) return 0;
      ZRV2_vector_2d da;
      ZRV2_vector_2d db;
      if (a->implied_fixed_direction(&da) != 0 && b->implied_fixed_direction(&db) != 0) {
        ZRV2_vector_2d ua;
        ZRV2_vector_2d ub;
        ZRV2_vector_2d::unit(ua, da);
        ZRV2_vector_2d::unit(ub, db);
        if (std::fabs(ZRV2_vector_2d::cross(ua, ub)) < kMinimumPairCross) return 0;
      }
    }
  } else if (ka != kGKindChain) {
    return 0;
  }
  if (has_held_constraint(a) != 0 || has_held_constraint(b) != 0) return 0;
  if (skip_group_test != 0) return 1;
  return group_blocks_split(a, 1) == 0 && group_blocks_split(b, 1) == 0 ? 1 : 0;
}

int pair_blocked_by_direction(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_split_component* c, int ignores) {
  if (ignores == 0 || a->kind() != kGKindPoint || b->kind() != kGKindPoint) return 0;
  ZRV2_g_node* const fa = a->get_original()->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_g_node* const fb = b->get_original()->find_fixed_through_identities(nullptr, nullptr);
  if (fa == nullptr || fb == nullptr) return 0;
  ZRV2_geometry* const ga = fa->geometry_object();
  ZRV2_geometry* const gb = fb->geometry_object();
  if (ga == nullptr || gb == nullptr || a->context == nullptr) return 0;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  ga->reference_point(pa, 1);
  gb->reference_point(pb, 1);
  if (std::hypot(pa.x - pb.x, pa.y - pb.y) < a->context->linear_resolution) return 0;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    ZRV2_g_node* const g = c->edges.at(i)->source->node;
    if (g == nullptr || g->kind() != kGKindLine) continue;
    ZRV2_g_node* const reference = g->find_fixed_direction_reference(nullptr, 0);
    if (reference != nullptr && reference->same_direction_class(g) == 0 && reference->opposite_direction_class(g) == 0)
      return 1;
  }
  return 0;
}

int spline_count_of(ZRV2_g_node* g) {
  const ZRV2_model_statistics* const counts = g != nullptr ? g->global_data : nullptr;
  return counts != nullptr ? counts->splines : 0;
}

int has_blocked_spline(ZRV2_split_component* c, ZRV2_g_node* cut) {
  if (spline_count_of(cut) == 0) return 0;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    ZRV2_split_edge* const e = c->edges.at(i);
    ZRV2_g_node* const g = e->source->node;
    if (e->twin != nullptr || g == nullptr || g->kind() != kGKindSpline) continue;
    if (g->has_dependent_shape() && zrv2_spline_has_direction_condition(g) != 0) return 1;
  }
  return 0;
}

int has_supported_periodic_curve(ZRV2_split_component* c, ZRV2_g_node* cut) {
  if (spline_count_of(cut) == 0) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    ZRV2_split_edge* const e = c->edges.at(i);
    ZRV2_g_node* const g = e->source->node;
    if (e->twin != nullptr || !is_periodic_spline_with_dependent_shape(g)) continue;
    if (g->support_mode() != 0 && (g->flags & ZRV2_g_node::kIdentityDragFlag) == 0) return 0;
    seen = 1;
  }
  return seen;
}

// The first fixed node of a non-internal kind in the node's centre-merged group, or the node.
ZRV2_g_node* fixed_representative(ZRV2_g_node* node) {
  ZRV2_stack<ZRV2_g_node> group;
  merged_group(node, group);
  for (std::size_t i = group.count(); i-- > 0;) {
    ZRV2_g_node* const g = group.at(i);
    if (g->is_fixed_or_frozen() != 0 && !zrv2_is_internal_kind(g->kind())) return g;
  }
  return node;
}

// Whether both ends of a pair would be carried by one geometry: an end that is split is represented
// by the first fixed geometry of its centre-merged group (a circle about a fixed centre by that
// centre), and when both ends come to the same one the pair holds no distance to carry and the
// piece between its copies is never placed (the inscribed rectangle on a circle about a fixed point
// ended over-defined so). Judged before anything is copied.
bool ends_meet_at_one_fixed_geometry(ZRV2_g_node* a, ZRV2_g_node* b, int ignores) {
  ZRV2_g_node* const ra = zrv2_can_copy_for_split(a, ignores) != 0 ? fixed_representative(a) : a;
  ZRV2_g_node* const rb = zrv2_can_copy_for_split(b, ignores) != 0 ? fixed_representative(b) : b;
  return ra != nullptr && rb != nullptr && ra->get_original() == rb->get_original();
}

ZRV2_renormalise_d_node* renormalise_of(ZRV2_d_node* d) {
  return d != nullptr && d->as_renormalise() != nullptr ? static_cast<ZRV2_renormalise_d_node*>(d) : nullptr;
}

// Whether a one-point cut at fixed or frozen geometry would leave a set (of any kind) in the piece.
// Such a piece, when it cannot be placed in closed form, goes to the numerical solver together with
// the split copy of the fixed geometry, and came back not changed with every relation off (a set held
// by two bodies that hang on it, one of them on a fixed point). Folded back, the model is solved as
// the numerical solver alone solves it.
bool fixed_cut_leaves_a_set(ZRV2_split& split, ZRV2_split_component* c, ZRV2_split_vertex* r) {
  if (r->node == nullptr || r->node->is_fixed_or_frozen() == 0) return false;
  ZRV2_auto_reset_flag inside(&split.mark_pool);
  ZRV2_stack<ZRV2_split_vertex> own;
  zrv2_piece_own_vertices(split, c, r, nullptr, inside, own);
  for (std::size_t i = 0; i < own.count(); ++i) {
    ZRV2_g_node* const g = own.at(i)->node;
    if (g != nullptr && is_set_kind(g->kind())) return true;
  }
  return false;
}

// Whether the piece of a candidate cut would hold a star (a mirror pair, its axis and the star node
// that joins them) in part only. A star is a relation of its three geometries together: placed
// across two pieces, each piece is solved without the relation and the marker moves one side of it
// away from the other (the square of tangents about a fixed circle, mirrored about axes through its
// centre, ended not consistent so). The triconnected search keeps a star's spokes in one component,
// but a line of the set being split is a leaf there, so an axis in the set can sit in the piece
// while its star stays with the rest (or the star in the piece while the axis is placed by another
// piece); and a spoke that counts as an angle makes no edge where angles are left out. The star and
// every one of its geometries except the cut ends must lie in the piece, or none of them.
bool piece_cuts_a_star(ZRV2_split& split, ZRV2_split_component* c, const ZRV2_split_vertex* end_a,
                       const ZRV2_split_vertex* end_b) {
  auto is_end = [&](const ZRV2_split_vertex* v) { return zrv2_is_piece_end(split, v, end_a, end_b); };
  ZRV2_auto_reset_flag inside(&split.mark_pool);
  ZRV2_stack<ZRV2_split_vertex> own;
  zrv2_piece_own_vertices(split, c, end_a, end_b, inside, own);
  auto vertex_of = [](ZRV2_g_node* g) { return zrv2_piece_vertex_of(g); };
  // A star geometry that is neither a cut end nor in the piece.
  auto outside = [&](ZRV2_g_node* g) {
    ZRV2_split_vertex* const v = vertex_of(g);
    return v != nullptr && !is_end(v) && !inside.is_marked(v);
  };
  // A line of the set being split is a leaf that every piece may touch, placed by whichever piece
  // holds its other relations: a star on it is not held by this piece alone.
  auto shared_set_line = [&](ZRV2_g_node* g) {
    ZRV2_split_vertex* const v = vertex_of(g);
    return v != nullptr && !is_end(v) && split.is_set_line(v) != 0;
  };
  for (std::size_t i = 0; i < own.count(); ++i) {
    ZRV2_split_vertex* const v = own.at(i);
    if (ZRV2_star_node* const star = zrv2_as_star(v->node)) {
      for (ZRV2_g_node* g : {star->first_end(), star->second_end(), star->third_end()})
        if (outside(g) || shared_set_line(g)) return true;
      continue;
    }
    // A geometry of the piece (any member of its centre-merged group) with a spoke to a star that
    // stays outside.
    ZRV2_stack<ZRV2_g_node> group;
    merged_group(v->node, group);
    for (std::size_t j = 0; j < group.count(); ++j) {
      bool cut = false;
      for_active_links(group.at(j)->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        ZRV2_star_d_node* const spoke = zrv2_as_spoke(d);
        if (spoke != nullptr && outside(spoke->star())) cut = true;
      });
      if (cut) return true;
    }
  }
  return false;
}

// Whether a piece cut off at fixed geometry would hold a free curve that keeps a shape of its own (a
// rigid spline, a parametric curve): such a curve is brought onto its points by the numerical
// solver, which needs the fixed geometry to lead it there. Inside the piece the cut node is a free
// copy, the piece is the same body set loose, and its solve from the drawn start can end elsewhere
// (a rigid spline through a fixed point and two free points at distances solved whole, but not as a
// loose piece). Such a cut is not made; cuts between free geometry are.
bool piece_frees_a_rigid_curve(ZRV2_split_component* c, ZRV2_g_node* cut) {
  if (cut->is_fixed_or_frozen() == 0) return false;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    ZRV2_split_edge* const e = c->edges.at(i);
    if (e->twin != nullptr) continue;
    for (ZRV2_split_vertex* const v : {e->source, e->target}) {
      ZRV2_g_node* const g = v != nullptr ? v->node : nullptr;
      if (g == nullptr || g->is_fixed_or_frozen() != 0) continue;
      const int kind = g->kind();
      if ((kind == kGKindSpline || kind == kGKindConic || kind == kGKindParametric) && !g->has_dependent_shape())
        return true;
    }
  }
  return false;
}

}  // namespace

// ---- copies ----

int zrv2_can_copy_for_split(ZRV2_g_node* node, int ignores) {
  if (node == nullptr) return 0;
  switch (node->kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return 1;
    case kGKindSpline:
    case kGKindConic:
      if (node->support_mode() != 0 && node->has_unresolved_offset() == 0) return 1;
      if (is_periodic_spline_with_dependent_shape(node)) return 0;
      [[fallthrough]];
    case kGKindParametric:
    case kGKindOffsetParametric:
      if (node->has_dependent_shape() && in_freedom_analysis(node)) return 0;
      if (node->is_offset_g_node() != 0) {
        ZRV2_g_node* const root = node->get_offset_root();
        if (root != nullptr && root->containing_set(0) != node->containing_set(0)) return 0;
      }
      return final_copy_test(node, ignores);
    case kGKindLine:
    case kGKindEllipse:
    case kGKindSet:
      return final_copy_test(node, ignores);
    default:
      return 0;
  }
}

ZRV2_g_node* zrv2_create_split_copy(ZRV2_g_node* node, ZRV2_node_list* radius_list, ZRV2_node_list* copies) {
  if (node == nullptr || copies == nullptr) return nullptr;
  // 1.
  ZRV2_g_node* copy = nullptr;
  if (node->is_offset_g_node() != 0) {
    // An offset lies over a copy of its root and takes no size nodes of its own (step 3); an offset
    // that cannot be copied gets no copy at all.
    return zrv2_create_split_offset_copy(node, radius_list, copies);
  }
  if (is_set_kind(node->kind()) && node->as_set_g_node() != nullptr) {
    if (auto* const set = dynamic_cast<ZRV2_set_g_node*>(node)) copy = new ZRV2_split_set_g_node(set, copies);
  } else if (node->is_spline() != 0) {
    if (auto* const spline = dynamic_cast<ZRV2_spline_g_node*>(node))
      copy = new ZRV2_split_spline_g_node(*spline, copies);
  } else if (node->is_copy_g_node() != 0) {
    copy = new ZRV2_split_copy_g_node(node, copies);
  } else if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node)) {
    copy = new ZRV2_split_conic_g_node(*conic, copies);
  }
  if (copy == nullptr) copy = new ZRV2_split_g_node(node, copies);
  // 2.
  node->add_linked_node(copy);
  // 3.
  ZRV2_idimension_system* const system = node->dimension_system();
  const int kind = node->kind();
  auto renormalise_freedom = [&](int size_kind) {
    if (system == nullptr || radius_list == nullptr) return;
    ZRV2_g_node* const freedom = node->make_radius_freedom(&system->unknown_list, radius_list, size_kind);
    auto* const radius = freedom != nullptr ? dynamic_cast<ZRV2_radius_freedom*>(freedom) : nullptr;
    if (radius == nullptr) return;
    auto* const r = new ZRV2_renormalise_r_node(copy, radius, radius_list);
    r->reset_for_evaluation(0);
  };
  if ((kind == kGKindCircle && node->is_radius_g_node() != 0) || kind == kGKindFixedRadiusCircle) {
    if (ZRV2_geometry* const g = copy->geometry_object()) g->set_kind(kGKindFixedRadiusCircle);
    copy->freedom_count = zrv2_geometry_freedom_count(kGKindFixedRadiusCircle);
  } else if (kind == kGKindCircle) {
    renormalise_freedom(RADIUS);
  } else if (kind == kGKindEllipse) {
    renormalise_freedom(MAJOR_RADIUS);
    renormalise_freedom(MINOR_RADIUS);
  }
  return copy;
}

void ZRV2_split::copy_merged_group(ZRV2_g_node* node, ZRV2_flag*) {
  ZRV2_auto_reset_flag mark(pool_of(node));
  ZRV2_auto_reset_flag met(pool_of(node));
  // 1.
  mark.mark(node);
  ZRV2_g_node* const node_copy = zrv2_create_split_copy(node, radius_nodes, &copies);
  ZRV2_g_node* root = nullptr;
  if (node->is_offset_g_node() != 0) {
    root = node->get_offset_root();
    if (root != nullptr && root != node) mark.mark(root);
  }
  // 2. Depth first through the centre-merging constraints, each met once.
  ZRV2_stack<ZRV2_g_node> work;
  work.push(node);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.pop();
    ZRV2_stack<ZRV2_h_node> links;
    for_all_links(g->end_links, [&](ZRV2_h_node* link) { links.push(link); });
    // From the last link to the first: the stack answers the newest (the last) first.
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || zrv2_d_node_merges_centres(d) == 0 || met.is_marked(d)) continue;
      met.mark(d);
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) continue;
      mark.mark(far);
      ZRV2_g_node* const far_copy = zrv2_create_split_copy(far, radius_nodes, &copies);
      far_copy->mark_word = far->mark_word & ~(mark.bit() | met.bit());
      ZRV2_g_node* const g_copy = zrv2_newest_split_copy(g);
      if (g_copy != nullptr && solver_constraints != nullptr) {
        ZRV2_g_node* const first = d->first_end_node() == g ? g_copy : far_copy;
        ZRV2_g_node* const second = first == g_copy ? far_copy : g_copy;
        ZRV2_d_node* const twin =
            d->on_main_list() ? new ZRV2_copy_d_node(d, first, second, solver_constraints)
                              : new ZRV2_d_node(nullptr, first, second, solver_constraints, d->kind, nullptr, 0);
        twin->reset_for_evaluation(0);
        if (first->has_direction(0) != 0 && second->has_direction(0) != 0 && d->existing_parallel() != nullptr) {
          ZRV2_d_node* parallel = nullptr;
          if (twin->replace_by_parallel(solver_constraints, 1, &parallel) != 0 && parallel != nullptr)
            parallel->d_flags |= ZRV2_d_node::kAutoParallel;
        }
      }
      work.push(far);
    }
  }
  // 3.
  const std::uint32_t own = node->mark_word & ~(mark.bit() | met.bit());
  if (node_copy != nullptr) node_copy->mark_word = own;
  if (root != nullptr && root != node)
    if (ZRV2_g_node* const root_copy = zrv2_newest_split_copy(root)) root_copy->mark_word = own;
}

void ZRV2_split::move_link_to_copy(ZRV2_ap_node* link) {
  if (link == nullptr) return;
  ZRV2_g_node* const owner = link->owner_node();
  ZRV2_g_node* const copy = zrv2_newest_split_copy(owner);
  if (copy != nullptr) link->move_to_g_node(copy);
}

namespace {

// The curve-function terms of the equations that the centre-merged groups at both ends of an edge
// share: the terms at this end's group move to the split copy of their node, so the piece's
// equations act on the copies (the copies hand them back when they merge or are erased).
// Whether some node of the node's centre-merged group is a term of an equation: asked once per cut
// end, so that a piece without equations walks no group per edge.
bool group_has_equation_terms(ZRV2_g_node* node) {
  if (node == nullptr) return false;
  ZRV2_stack<ZRV2_g_node> group;
  merged_group(node, group);
  for (std::size_t i = 0; i < group.count(); ++i)
    if (zrv2_cf_node_count(group.at(i)) > 0) return true;
  return false;
}

void move_shared_cf_nodes(ZRV2_g_node* node, ZRV2_g_node* other) {
  if (node == nullptr || other == nullptr || node == other) return;
  ZRV2_stack<ZRV2_g_node> mine;
  merged_group(node, mine);
  ZRV2_stack<ZRV2_g_node> theirs;
  merged_group(other, theirs);
  ZRV2_auto_reset_flag far_side(pool_of(other));
  for (std::size_t i = 0; i < theirs.count(); ++i) far_side.mark(theirs.at(i));
  auto on_far_side = [&](ZRV2_g_node* g) {
    return g != nullptr && (far_side.is_marked(g) || far_side.is_marked(g->outer_node()));
  };
  auto shared = [&](ZRV2_ap_node* cf) {
    ZRV2_e_node* const e = cf->node() != nullptr ? cf->node()->to_e_node() : nullptr;
    if (e == nullptr) return false;
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_cf_node* const term = e->term(i);
      if (term != nullptr && on_far_side(term->owner_node())) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < mine.count(); ++i) {
    ZRV2_g_node* const g = mine.at(i);
    ZRV2_g_node* const copy = zrv2_newest_split_copy(g);
    if (copy == nullptr || copy == g || zrv2_cf_node_count(g) == 0) continue;
    ZRV2_stack<ZRV2_ap_node> moving;
    for_all_links<ZRV2_ap_node>(g->cf_links, [&](ZRV2_ap_node* cf) {
      if (shared(cf)) moving.push(cf);
    });
    if (moving.empty()) continue;
    ZRV2_cf_node_list* const target = zrv2_ensure_cf_node_list(copy);
    for (std::size_t j = 0; j < moving.count(); ++j) moving.at(j)->move_to_link_list(target);
  }
}

// After a cut: the implied constraints of the merged group rebuilt on the cut node and on its split
// copy in `copies` (points and circles by location, lines by their implied parallels, which reach
// the copy already).
void rebuild_implied_constraints(ZRV2_g_node* node, ZRV2_node_list* copies) {
  node->refresh_merged_relations();
  if (node->kind() == kGKindLine) return;
  ZRV2_g_node* const copy = zrv2_newest_split_copy(node);
  if (copy != nullptr && copy != node && copy->owner_list == copies) copy->refresh_merged_relations();
}

void move_curve_links_to_copies(ZRV2_stack<ZRV2_g_node>& curves) {
  for (std::size_t i = 0; i < curves.count(); ++i)
    zrv2_move_curve_links_to_copy(curves.at(i), zrv2_newest_split_copy(curves.at(i)));
}

void remember_curve(ZRV2_stack<ZRV2_g_node>& curves, ZRV2_g_node* owner) {
  for (std::size_t i = 0; i < curves.count(); ++i)
    if (curves.at(i) == owner) return;
  curves.push(owner);
}

bool is_curve_derivative_kind(int kind) {
  return (kind >= DERIV1_DIR && kind <= DERIVATIVE2Y && kind != CP_DEPENDENCE);
}

}  // namespace

// A remembered spline or conic hands its curve-derivative constraints and its curve lengths (with
// the links of their help point) to its split copy.
void zrv2_move_curve_links_to_copy(ZRV2_g_node* node, ZRV2_g_node* copy) {
  if (node == nullptr || copy == nullptr || node == copy) return;
  ZRV2_stack<ZRV2_h_node> moving;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (is_curve_derivative_kind(d->kind) || d->kind == CURVE_LENGTH)) moving.push(link);
  });
  for (std::size_t i = 0; i < moving.count(); ++i) {
    ZRV2_h_node* const link = moving.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == CURVE_LENGTH) {
      if (ZRV2_p_node* const p = zrv2_find_p_node_of_link(node, link)) {
        for (ZRV2_ap_node* own : {p->end_link, p->fixing_link})
          if (own != nullptr && own != link && own->owner_node() == node) own->move_to_g_node(copy);
      }
    }
    link->move_to_g_node(copy);
  }
}


// ---- markers ----

void ZRV2_split::make_markers() {
  ZRV2_stack<ZRV2_split_component> order;
  if (components.head == nullptr) return;
  // Oldest first, the newest left out.
  for (ZRV2_node* n = components.head->prev; n != components.head; n = n->prev)
    order.push(static_cast<ZRV2_split_component*>(n));
  for (std::size_t i = order.count(); i-- > 0;) {
    ZRV2_split_component* const c = order.at(i);
    if (c->edges.empty()) continue;
    if (c->origin == kSplitOriginSeparation) make_two_point_marker(c);
    else if (c->origin == kSplitOriginCutVertex) make_one_point_marker(c);
  }
}

void ZRV2_split::make_one_point_marker(ZRV2_split_component* c) {
  // 1.
  ZRV2_split_edge* const e = c->top_edge();
  ZRV2_split_vertex* const r = e->source->number < e->target->number ? e->source : e->target;
  ZRV2_g_node* const n = r->node;
  const int ignores = ignores_angles();
  if (n == nullptr || r == ground_a || r == ground_b) {
    merge_into_neighbour(c);
    return;
  }
  // 2.
  if (one_point_acceptable(n, ignores) == 0 || (ignores == 0 && has_blocked_spline(c, n) != 0) ||
      has_supported_periodic_curve(c, n) != 0 || piece_cuts_a_star(*this, c, r, nullptr) ||
      fixed_cut_leaves_a_set(*this, c, r) || zrv2_piece_cuts_a_size_tie(*this, c, r, nullptr) ||
      piece_frees_a_rigid_curve(c, n) || zrv2_split_cut_at_a_conic(n)) {
    merge_into_neighbour(c);
    return;
  }
  // 3.
  copy_merged_group(n, nullptr);
  ZRV2_g_node* const n_copy = zrv2_newest_split_copy(n);
  if (n_copy == nullptr) return;
  // 4.
  ZRV2_g_node* const root = n->get_offset_root();
  ZRV2_split_vertex* const root_vertex = root != nullptr && root != n ? vertex_of(root->outer_node()) : nullptr;
  // 5. Offsets at the far end of an edge from r whose root belongs to r take the root's copy.
  if (is_set_kind(n->kind()) || zrv2_offset_count(n) > 0) {
    ZRV2_g_node* const root_copy = zrv2_newest_split_copy(n);
    for (std::size_t i = 0; i < c->edges.count() && root_copy != nullptr; ++i) {
      ZRV2_split_edge* const d = c->edges.at(i);
      ZRV2_split_vertex* const far = d->source == r ? d->target : d->target == r ? d->source : nullptr;
      ZRV2_g_node* const g = far != nullptr ? far->node : nullptr;
      if (g == nullptr || g->is_offset_g_node() == 0 || vertex_of(g->get_offset_root()) != r) continue;
      g->update_offset_base(root_copy);
    }
  }
  // 6.
  ZRV2_stack<ZRV2_g_node> curves;
  const bool n_has_terms = group_has_equation_terms(n);
  while (!c->edges.empty()) {
    ZRV2_split_edge* const d = c->edges.pop();
    // a. Equation terms shared across the edge follow r's copies, whatever the kind of the edge (an
    // edge stands for every relation between its two vertices).
    for (ZRV2_split_vertex* const end : {d->source, d->target}) {
      if (end != r || !n_has_terms) continue;
      ZRV2_split_vertex* const far_end = end == d->source ? d->target : d->source;
      if (is_set_line(far_end) == 0) move_shared_cf_nodes(n, far_end->node);
    }
    if (d->kind != kSplitEdgeConstraint || d->link == nullptr) continue;
    if (root_vertex != nullptr && root_vertex == d->source) move_link_to_copy(d->link);
    auto* const h = static_cast<ZRV2_h_node*>(d->link);
    ZRV2_h_node* l = nullptr;
    if (d->source == r) l = h;
    else if (d->target == r) l = h->partner;
    if (root_vertex != nullptr && root_vertex == d->target && h->partner != nullptr) move_link_to_copy(h->partner);
    if (l == nullptr) continue;
    ZRV2_d_node* const dn = constraint_of(l);
    ZRV2_g_node* const owner = l->owner_node();
    ZRV2_g_node* const far = far_node(l);
    if (dn != nullptr && is_plain_dependence_kind(dn->kind) && far != nullptr &&
        (far->is_spline() != 0 || far->is_conic() != 0) && owner != nullptr && owner->kind() == kGKindPoint)
      far->replace_control_point(owner, zrv2_newest_split_copy(owner));
    if (dn != nullptr && is_plain_dependence_kind(dn->kind) && dn->first_end_node() == owner && owner != nullptr &&
        (owner->is_spline() != 0 || owner->is_conic() != 0))
      remember_curve(curves, owner);
    move_link_to_copy(l);
  }
  // 7.
  move_curve_links_to_copies(curves);
  // 8.
  rebuild_implied_constraints(n, &copies);
  // 9.
  ZRV2_d_node* d1 = nullptr;
  if (root != nullptr && root != n) {
    d1 = zrv2_create_renormalise_d_node(root, n, solver_constraints, DISTANCE);
    ZRV2_d_node* const d2 =
        zrv2_create_renormalise_d_node(zrv2_newest_split_copy(root), n_copy, solver_constraints, DISTANCE);
    if (renormalise_of(d1) != nullptr && renormalise_of(d2) != nullptr)
      renormalise_of(d1)->link_renormalised(renormalise_of(d2));
  }
  // 10.
  auto* const marker = new ZRV2_one_point_marker(n_copy, resolved, ignores, d1);
  markers->push(marker);
}

namespace {

// During a drag, geometry held for it moves after resolution: the dragged node (support mode 3 or
// 4, or 6 once moved) and the kit-made help geometry at the drag target (an internal node with a
// support record of its own).
bool moved_by_drag(ZRV2_g_node* g) {
  ZRV2_g_node* const original = g->get_original() != nullptr ? g->get_original() : g;
  const int mode = original->support_mode();
  if (mode == 3 || mode == 4 || mode == 6) return true;
  return original->is_internal() && original->support != nullptr;
}

// A separation pair of two fixed geometries ties them by the relation the piece between them
// implies, taken as met at their positions when resolved. In a drag (evaluation kinds 3 and 5) one
// of them held for the drag is moved to the target after resolution, and the piece could no longer
// be placed between them: such a pair is not split, so that the over-definition is seen while the
// hold can still be loosened.
bool fixed_pair_moved_by_drag(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a->is_fixed_or_frozen() == 0 || b->is_fixed_or_frozen() == 0) return false;
  ZRV2_idimension_system* const system = a->dimension_system();
  if (system == nullptr ||
      (system->evaluation_kind != kEvaluationTransform && system->evaluation_kind != kEvaluationDynamic))
    return false;
  return moved_by_drag(a) || moved_by_drag(b);
}

// Whether a candidate pair has both ends held by fixed or frozen geometry of the application, one of
// them only through its centre-merged group: a free circle concentric with a fixed circle or about a
// fixed point, cut with another fixed end. Such an end is copied together with the fixed geometry of
// its group; the copy of that fixed geometry is free in the piece, which is solved on its own and then
// placed by the marker onto the two fixed ends, and the marker missed: the copies ended apart from
// their originals (the pair's relation was not kept inside the piece) and the relations at the free
// circle off (two bodies turning about a fixed point, a point of one of them on a circle concentric
// with a fixed circle, ended with the point up to 0.4 off that circle, reported under-defined). Both
// ends are held in place already, so the cut gains nothing: such a pair is not cut, and the pieces
// beside it are still split at their other pairs.
bool ends_fixed_through_a_group(ZRV2_g_node* a, ZRV2_g_node* b) {
  auto fixed = [](ZRV2_g_node* g) {
    ZRV2_g_node* const r = fixed_representative(g);
    return r != nullptr && r->is_fixed_or_frozen() != 0 && !zrv2_is_internal_kind(r->kind());
  };
  auto through_group = [](ZRV2_g_node* g) { return g->is_fixed_or_frozen() == 0; };
  return fixed(a) && fixed(b) && (through_group(a) || through_group(b));
}

}  // namespace

int ZRV2_split::separation_kind(ZRV2_split_component* c, ZRV2_split_component* o, ZRV2_g_node* a, ZRV2_g_node* b) {
  // 1. Through the split this meets only a chain paired with a geometry without a centre (an
  // ellipse): a location relation between ends of the other pair kinds merges them into one vertex.
  ZRV2_g_node* const oa = a->get_original();
  ZRV2_g_node* const ob = b->get_original();
  const bool fixed = a->is_fixed_or_frozen() != 0 && b->is_fixed_or_frozen() != 0;
  if (fixed) {
    int found = -1;
    for_all_links(oa->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (found >= 0 || d == nullptr || !d->joins_in_relation(ZRV2_d_node::kRelationLocation) ||
          d->is_merging_constraint() != 0)
        return;
      if (far_node(link) == ob) found = d->kind;
    });
    if (found >= 0) return found;
  }
  // 2.
  if (a->kind() == kGKindLine && b->kind() == kGKindLine) {
    if (fixed) {
      ZRV2_geometry* const ga = a->geometry_object();
      ZRV2_geometry* const gb = b->geometry_object();
      const double angular = zrv2_angular_resolution(a->context);
      return ga != nullptr && gb != nullptr && ga->is_perpendicular_to(gb, angular) ? PERPENDICULAR : ANGLE;
    }
    return a->opposite_direction_class(b) != 0 ? PERPENDICULAR : ANGLE;
  }
  // 3.
  if (ignores_angles() != 0 && is_point_or_circle_kind(a->kind()) && is_point_or_circle_kind(b->kind()))
    return DIRECTED_DISTANCE;
  // 4.
  auto single_constraint = [](ZRV2_split_component* k) -> ZRV2_d_node* {
    if (k == nullptr || k->type != kSplitBond) return nullptr;
    ZRV2_d_node* only = nullptr;
    int count = 0;
    for (std::size_t i = 0; i < k->edges.count(); ++i) {
      ZRV2_split_edge* const e = k->edges.at(i);
      if (e->twin != nullptr || e->link == nullptr) continue;
      ++count;
      only = constraint_of(e->link);
    }
    return count == 1 ? only : nullptr;
  };
  ZRV2_d_node* d = single_constraint(c);
  if (d == nullptr) d = single_constraint(o);
  if (d != nullptr) {
    ZRV2_g_node* const f = d->first_end_node();
    ZRV2_g_node* const s = d->second_end_node();
    const bool ends = f != nullptr && s != nullptr &&
                      ((a->is_equivalent_geometry(f) != 0 && b->is_equivalent_geometry(s) != 0) ||
                       (a->is_equivalent_geometry(s) != 0 && b->is_equivalent_geometry(f) != 0));
    const bool circle_point = (is_circle_kind(a->kind()) && b->kind() == kGKindPoint) ||
                              (is_circle_kind(b->kind()) && a->kind() == kGKindPoint);
    return ends && d->kind == COINCIDENT && !circle_point ? COINCIDENT : DISTANCE;
  }
  // 5.
  if (a->partial_copy_source() != nullptr || b->partial_copy_source() != nullptr) return RADIUS;
  // 6.
  return DISTANCE;
}

void ZRV2_split::make_two_point_marker(ZRV2_split_component* c) {
  // 1.
  ZRV2_split_edge* const e = c->top_edge();
  ZRV2_split_component* const o = twin_component(e);
  if (e->twin == nullptr || o == nullptr) {
    merge_into_neighbour(c);
    return;
  }
  ZRV2_g_node* const a = e->twin->source->node;
  ZRV2_g_node* const b = e->twin->target->node;
  const int ignores = ignores_angles();
  if (a == nullptr || b == nullptr || e->twin->source == ground_a || e->twin->source == ground_b ||
      e->twin->target == ground_a || e->twin->target == ground_b) {
    merge_into_neighbour(c);
    return;
  }
  // 2.
  auto only_other_kinds = [](ZRV2_split_component* k) {
    bool constraint = false;
    bool other = false;
    for (std::size_t i = 0; i < k->edges.count(); ++i) {
      ZRV2_split_edge* const x = k->edges.at(i);
      if (x->twin != nullptr) continue;
      if (x->kind == kSplitEdgeConstraint) constraint = true;
      else other = true;
    }
    return other && !constraint;
  };
  if (fixed_pair_moved_by_drag(a, b) || ends_fixed_through_a_group(a, b)) {
    merge_into_neighbour(c);
    return;
  }
  if (two_point_acceptable(a, b, ignores, 0) == 0 || only_other_kinds(c) || only_other_kinds(o) ||
      (ignores == 0 && has_blocked_spline(c, a) != 0) || has_supported_periodic_curve(c, a) != 0 ||
      pair_blocked_by_direction(a, b, c, ignores) != 0 || separation_kind(c, o, a, b) == RADIUS ||
      ends_meet_at_one_fixed_geometry(a, b, ignores) || piece_cuts_a_star(*this, c, e->twin->source, e->twin->target) ||
      zrv2_piece_cuts_a_size_tie(*this, c, e->twin->source, e->twin->target)) {
    merge_into_neighbour(c);
    return;
  }
  // 3.
  c->edges.pop();
  ZRV2_split_vertex* const va = e->twin->source;
  ZRV2_split_vertex* const vb = e->twin->target;
  const int split_a = zrv2_can_copy_for_split(a, ignores);
  const int split_b = zrv2_can_copy_for_split(b, ignores);
  // 4.
  ZRV2_g_node* ra = a;
  ZRV2_g_node* rb = b;
  ZRV2_g_node* end_a = a;
  ZRV2_g_node* end_b = b;
  if (split_a != 0) {
    copy_merged_group(a, nullptr);
    ra = fixed_representative(a);
    end_a = zrv2_newest_split_copy(ra);
  }
  if (split_b != 0) {
    copy_merged_group(b, nullptr);
    rb = fixed_representative(b);
    end_b = zrv2_newest_split_copy(rb);
  }
  if (end_a == nullptr) end_a = a;
  if (end_b == nullptr) end_b = b;
  // 5.
  const int k = separation_kind(c, o, ra, rb);
  // 6.
  ZRV2_stack<ZRV2_g_node> curves;
  const bool a_has_terms = split_a != 0 && group_has_equation_terms(a);
  const bool b_has_terms = split_b != 0 && group_has_equation_terms(b);
  while (!c->edges.empty()) {
    ZRV2_split_edge* const d = c->edges.pop();
    const bool joins_ends = (d->source == va && d->target == vb) || (d->source == vb && d->target == va);
    for (ZRV2_split_vertex* const end : {d->source, d->target}) {
      const bool split_end = (end == va && a_has_terms) || (end == vb && b_has_terms);
      if (!split_end || joins_ends) continue;
      ZRV2_split_vertex* const far_end = end == d->source ? d->target : d->source;
      if (end == va && is_set_line(far_end) != 0) continue;
      move_shared_cf_nodes(end->node, far_end->node);
    }
    if (d->link == nullptr) continue;
    auto* const h = static_cast<ZRV2_h_node*>(d->link);
    for (ZRV2_h_node* l : {h, h->partner}) {
      if (l == nullptr) continue;
      ZRV2_split_vertex* const end = l == h ? d->source : d->target;
      const bool split_end = (end == va && split_a != 0) || (end == vb && split_b != 0);
      if (!split_end) continue;
      ZRV2_d_node* const dn = constraint_of(l);
      ZRV2_g_node* const owner = l->owner_node();
      if (dn != nullptr && is_plain_dependence_kind(dn->kind) && dn->first_end_node() == owner && owner != nullptr &&
          (owner->is_spline() != 0 || owner->is_conic() != 0))
        remember_curve(curves, owner);
      move_link_to_copy(l);
    }
  }
  move_curve_links_to_copies(curves);
  // 7.
  ZRV2_d_node* const d1 = zrv2_create_renormalise_d_node(ra, rb, solver_constraints, k);
  if (d1 != nullptr) e->twin->link = d1->first_link();
  ZRV2_d_node* const d2 = zrv2_create_renormalise_d_node(end_a, end_b, solver_constraints, k);
  if (renormalise_of(d1) != nullptr && renormalise_of(d2) != nullptr)
    renormalise_of(d1)->link_renormalised(renormalise_of(d2));
  // 8.
  auto* const marker = new ZRV2_two_point_marker(d2, end_a, split_a, end_b, split_b, resolved, ignores);
  if (is_line_set() != 0) marker->pass = 2;
  markers->push(marker);
  // 9.
  if (split_a != 0) rebuild_implied_constraints(a, &copies);
  if (split_b != 0) rebuild_implied_constraints(b, &copies);
}
