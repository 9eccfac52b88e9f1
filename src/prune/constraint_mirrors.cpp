// Mirror images of one constraint through the symmetries at its ends, in prune and in add mode.

#include "prune/constraint_mirrors.h"

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/values/vector_values.h"
#include "graph/geometry_graph_algorithms.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/manager_globals.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}

bool is_symmetry_spoke(const ZRV2_d_node* d) { return d != nullptr && d->kind == SYMMETRY; }

// The axis of the star a SYMMETRY spoke belongs to.
ZRV2_g_node* axis_of(ZRV2_d_node* spoke) { return spoke != nullptr ? spoke->star_end_forward() : nullptr; }

// The pair (a, b) or (b, a) was visited in this run, compared by class.
bool pair_visited(ZRV2_stack<ZRV2_g_node>& firsts, ZRV2_stack<ZRV2_g_node>& seconds, ZRV2_g_node* a, ZRV2_g_node* b) {
  for (std::size_t i = 0; i < firsts.count() && i < seconds.count(); ++i) {
    if (in_class(firsts.at(i), a) && in_class(seconds.at(i), b)) return true;
    if (in_class(firsts.at(i), b) && in_class(seconds.at(i), a)) return true;
  }
  return false;
}

// The classes of the two geometries already say what a constraint of `kind` would say.
bool class_agrees_for_kind(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  switch (kind) {
    case CONCENTRIC:
      return a->same_location_class(b) != 0;
    case PARALLEL:
      return a->same_direction_class(b) != 0;
    case PERPENDICULAR:
      return a->opposite_direction_class(b) != 0;
    default:
      return false;
  }
}

bool fixed_ordinary(ZRV2_g_node* g) { return g->fixity == kFixityFixed && !zrv2_is_internal_kind(g->kind()); }

// The direction-class pair of two lines is held in the counts record's key-pair list.
bool direction_pair_listed(ZRV2_g_node* a, ZRV2_g_node* b) {
  const ZRV2_model_statistics* const counts = a->global_data;
  const ZRV2_key_pair_list* const pairs = counts != nullptr ? counts->key_pairs() : nullptr;
  return pairs != nullptr && pairs->contains(a->direction_class, b->direction_class);
}

struct Candidate {
  ZRV2_g_node* m1;
  ZRV2_g_node* m2;
  ZRV2_g_node* axis;
  ZRV2_d_node* c1;  // the spoke, or the coincidence that puts the geometry on the axis (may be null)
  ZRV2_d_node* c2;
};

// Whether every symmetry spoke of the candidate belongs to a star that maps positions (a point star
// must be whole for that).
bool carries_images(const Candidate& c) {
  for (ZRV2_d_node* spoke : {c.c1, c.c2})
    if (is_symmetry_spoke(spoke) && !zrv2_star_carries_images(spoke)) return false;
  return true;
}

void mark_on(ZRV2_flag& mark, ZRV2_stack<ZRV2_d_node>& results, ZRV2_d_node* d) {
  if (d == nullptr || mark.is_marked(d)) return;
  mark.mark(d);
  results.push(d);
}

using V = ZRV2_vector_2d;

V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::cross;

// A constraint between a circle and a point or a line.
struct CircleContact {
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* other = nullptr;
};
bool circle_contact(ZRV2_d_node* d, CircleContact& out) {
  const auto is_circle = [](ZRV2_g_node* g) {
    return g != nullptr && (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
  };
  const auto point_or_line = [](ZRV2_g_node* g) {
    return g != nullptr && (g->kind() == kGKindPoint || g->kind() == kGKindLine);
  };
  if (is_circle(d->first_end) && point_or_line(d->second_end)) out = CircleContact{d->first_end, d->second_end};
  else if (is_circle(d->second_end) && point_or_line(d->first_end)) out = CircleContact{d->second_end, d->first_end};
  else return false;
  return out.other->geometry_object() != nullptr;
}

// The one help point of a constraint, when it is free and lies on an ellipse, a spline or a conic.
ZRV2_p_node* single_free_curve_point(ZRV2_d_node* d) {
  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  if (d == nullptr || zrv2_d_node_end_p_nodes(d, &first, &second) != 1) return nullptr;
  ZRV2_p_node* const p = first != nullptr ? first : second;
  if (p == nullptr || p->is_fixed()) return nullptr;
  ZRV2_g_node* const owner = zrv2_owner_g_node(p);
  const int k = owner != nullptr ? owner->kind() : -1;
  return k == kGKindEllipse || k == kGKindSpline || k == kGKindConic ? p : nullptr;
}

// A coincidence of a point with a line to which a stated star of the point handed its direction part
// (the right angle of the line to the axis): the right angle stands for that part only through the
// incidences of the star's two points with the line. Pruned as an image, the right angle would no
// longer reach the point: the model keeps its count but no longer places the pair step by step. A
// deduced star is left out: it is itself implied, and its right angle goes with it.
bool premise_of_stated_handover(ZRV2_d_node* f) {
  if (f == nullptr || f->kind != COINCIDENT) return false;
  ZRV2_g_node* point = f->first_end;
  ZRV2_g_node* line = f->second_end;
  if (point != nullptr && point->kind() == kGKindLine) std::swap(point, line);
  if (point == nullptr || line == nullptr || point->kind() != kGKindPoint || line->kind() != kGKindLine) return false;
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(SYMMETRY, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const spoke = constraint_of(links.at(i));
    ZRV2_star_node* const star = spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
    ZRV2_d_node* const handed = star != nullptr ? star->handed_direction : nullptr;
    if (handed == nullptr || handed->status == PRUNED || handed->status == REDUNDANT) continue;
    if (!in_class(handed->first_end, line) && !in_class(handed->second_end, line)) continue;
    ZRV2_d_node* const source = star->source_constraint();
    if (source != nullptr && zrv2_not_in_main_d_node_list(source) == 0) return true;
  }
  return false;
}

}  // namespace

int zrv2_mirrored_tangent_side_matches(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_g_node* axis) {
  CircleContact cd;
  CircleContact cf;
  if (axis == nullptr || !circle_contact(d, cd) || !circle_contact(f, cf)) return 0;
  ZRV2_dimension_data* const data_d = d->dimension_data();
  ZRV2_dimension_data* const data_f = f->dimension_data();
  ZRV2_geometry* const circle_d = cd.circle->geometry_object();
  ZRV2_geometry* const circle_f = cf.circle->geometry_object();
  ZRV2_geometry* const axis_line = axis->geometry_object();
  if (data_d == nullptr || data_f == nullptr || circle_d == nullptr || circle_f == nullptr || axis_line == nullptr)
    return 0;
  ZRV2_help_point* const on_d = data_d->help_point_on(circle_d);
  ZRV2_help_point* const on_f = data_f->help_point_on(circle_f);
  if (on_d == nullptr || on_f == nullptr) return 0;
  // The source's contact mirrored about the axis line through the source circle's centre, then moved
  // with the centre onto the image circle.
  V p;
  on_d->position(p, circle_d->solve_state, 1);
  V g;
  circle_d->reference_point(g, 1);
  V g_image;
  circle_f->reference_point(g_image, 1);
  V u;
  axis_line->reference_direction(u, 1);
  u = unit(u);
  const double along = u.x * (p.x - g.x) + u.y * (p.y - g.y);
  const V mirrored(2.0 * (g.x + u.x * along) - p.x + (g_image.x - g.x),
                   2.0 * (g.y + u.y * along) - p.y + (g_image.y - g.y));
  V h;
  on_f->position(h, circle_f->solve_state, 1);
  V t;
  if (cf.other->kind() == kGKindLine) {
    cf.other->geometry_object()->reference_direction(t, 1);
  } else {
    const V r = unit(V(h.x - g_image.x, h.y - g_image.y));
    t = V(r.y, -r.x);
  }
  const double v = cross(V(h.x - g_image.x, h.y - g_image.y), t);
  const double w = cross(V(mirrored.x - g_image.x, mirrored.y - g_image.y), t);
  const double r = zrv2_linear_resolution(d->first_end != nullptr ? d->first_end->context : nullptr);
  return (v < r && w < r) || (v > r && w > r) ? 1 : 0;
}

int zrv2_mirrored_help_parameters_match(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_d_node* first_spoke,
                                        ZRV2_d_node* second_spoke) {
  ZRV2_p_node* const pd = single_free_curve_point(d);
  ZRV2_p_node* const pf = single_free_curve_point(f);
  if (pd == nullptr || pf == nullptr) return 0;
  const int kd = zrv2_owner_g_node(pd)->kind();
  const int kf = zrv2_owner_g_node(pf)->kind();
  if (kd == kGKindEllipse || kf == kGKindEllipse) {
    // Two ellipses: the parameter of the source, turned by a half turn when the image runs the other
    // way, must be that of the image.
    if (kd != kf) return 0;
    return zrv2_mirror_help_parameters_agree(d, f, first_spoke, second_spoke);
  }
  if (kd != kf) return 0;
  ZRV2_geometry* const curve = zrv2_owner_g_node(pf)->geometry_object();
  if (curve == nullptr || !curve->parameters_coincide(zrv2_p_node_parameter(pd), zrv2_p_node_parameter(pf))) return 0;
  if (ZRV2_v_node* const tied = pf->fixing_constraint()) tied->release_with_status(PRUNED);
  return 1;
}

int zrv2_mirror_configuration_matches(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_g_node* axis) {
  if (d == nullptr || f == nullptr) return 0;
  const int c = d->choice_code;
  if (c == f->choice_code) {
    if (c == 0 || c == 1) return 1;
    return c == 3 && d->has_help_points() && f->has_help_points() ? 1 : 0;
  }
  if (f->configuration_class() == 0) return 1;
  return zrv2_mirrored_tangent_side_matches(d, f, axis);
}

int zrv2_propagate_constraint_mirrors(ZRV2_d_node* d, int kind, int group, ZRV2_g_node* n1, ZRV2_g_node* n2,
                                      ZRV2_stack<ZRV2_g_node>& visited_firsts, ZRV2_stack<ZRV2_g_node>& visited_seconds,
                                      ZRV2_stack<ZRV2_d_node>& results, ZRV2_flag& mark, ZRV2_d_node_list* list) {
  if (d == nullptr || n1 == nullptr || n2 == nullptr) return 0;
  ZRV2_recursion_budget_scope budget(n1->dimension_system(), kMirrorPropagationBudget);
  if (budget.exhausted()) return 0;
  visited_firsts.push(n1);
  visited_seconds.push(n2);
  ZRV2_stack<ZRV2_h_node> at_first;
  ZRV2_stack<ZRV2_h_node> at_second;
  n1->collect_constraints_of_kind(SYMMETRY, at_first);
  n2->collect_constraints_of_kind(SYMMETRY, at_second);

  std::vector<Candidate> candidates;
  // 1. A symmetry at the second end whose axis carries the first end: the first end is its own image.
  for (std::size_t i = 0; i < at_second.count(); ++i) {
    ZRV2_d_node* const spoke = constraint_of(at_second.at(i));
    ZRV2_g_node* const axis = axis_of(spoke);
    ZRV2_d_node* on_axis = nullptr;
    if (axis == nullptr || n1->is_coincident_with(axis, 1, &on_axis) == 0) continue;
    candidates.push_back(Candidate{n1, at_second.at(i)->star_partner(), axis, on_axis, spoke});
  }
  // 2. A symmetry at the first end; the second end is its own image or has a symmetry about the
  //    same axis.
  for (std::size_t i = 0; i < at_first.count(); ++i) {
    ZRV2_d_node* const spoke = constraint_of(at_first.at(i));
    ZRV2_g_node* const axis = axis_of(spoke);
    if (axis == nullptr) continue;
    ZRV2_g_node* const m1 = at_first.at(i)->star_partner();
    ZRV2_d_node* on_axis = nullptr;
    if (n2->is_coincident_with(axis, 1, &on_axis) != 0) {
      candidates.push_back(Candidate{m1, n2, axis, spoke, on_axis});
      continue;
    }
    for (std::size_t j = 0; j < at_second.count(); ++j) {
      ZRV2_d_node* const other = constraint_of(at_second.at(j));
      if (!in_class(axis_of(other), axis)) continue;
      candidates.push_back(Candidate{m1, at_second.at(j)->star_partner(), axis, spoke, other});
      break;
    }
  }

  const bool prune_mode = list == nullptr;
  int result = 0;
  for (const Candidate& c : candidates) {
    if (c.m1 == nullptr || c.m2 == nullptr || in_class(c.m1, c.m2)) continue;
    if (pair_visited(visited_firsts, visited_seconds, c.m1, c.m2)) continue;
    // A coincidence is carried only through stars that map positions. Past one that does not, the
    // pair met is no image of the source: nothing there or beyond it is implied, so the walk does
    // not go on through it (pruning further on would rest on an image that does not hold).
    if (prune_mode && kind == COINCIDENT && !carries_images(c)) continue;
    ZRV2_d_node* f = zrv2_find_constraint_of_kind_to(c.m1, c.m2, kind, group);
    if (prune_mode) {
      bool prune = f != nullptr && !mark.is_marked(f) && !premise_of_stated_handover(f) &&
                   zrv2_mirror_configuration_matches(d, f, c.axis) != 0;
      if (prune && f->has_help_points())
        prune = zrv2_mirrored_help_parameters_match(d, f, is_symmetry_spoke(c.c1) ? c.c1 : nullptr,
                                                    is_symmetry_spoke(c.c2) ? c.c2 : nullptr) != 0;
      if (prune && f->release_with_status(PRUNED) != 0) result = 1;
      if (result != 0 && f != nullptr) mark_on(mark, results, f);
      // The coincidences that put a geometry on the axis are the evidence: they stay while the
      // walk is below this pair.
      for (ZRV2_d_node* witness : {c.c1, c.c2})
        if (witness != nullptr && !is_symmetry_spoke(witness)) mark_on(mark, results, witness);
    } else if (class_agrees_for_kind(c.m1, c.m2, kind)) {
      if (f != nullptr) mark_on(mark, results, f);
    } else if (!(fixed_ordinary(c.m1) && fixed_ordinary(c.m2)) && c.m1->all_fixed_or_any_movable(c.m2) != 0 &&
               !((kind == PARALLEL || kind == PERPENDICULAR) && direction_pair_listed(c.m1, c.m2))) {
      if (f == nullptr) {
        ZRV2_dimension* const dimension = zrv2_mirrored_help_point_dimension(n1, n2, c.axis, c.m1, c.m2, kind, group);
        f = c.m1->add_constraint(kind, c.m2, list, dimension, nullptr);
        // A constraint that was made owns the dimension through its data; else it is ours to free.
        if (f != nullptr) result = 1;
        else delete dimension;
      }
      if (f != nullptr) mark_on(mark, results, f);
    }
    if (zrv2_propagate_constraint_mirrors(d, kind, group, c.m1, c.m2, visited_firsts, visited_seconds, results, mark,
                                          list) != 0)
      result = 1;
    if (prune_mode)
      for (ZRV2_d_node* witness : {c.c1, c.c2})
        if (witness != nullptr && !is_symmetry_spoke(witness)) mark.clear_mark(witness);
  }
  return result;
}

void zrv2_prune_constraint_mirrors(ZRV2_d_node* d, ZRV2_d_node* keep) {
  if (d == nullptr || d->first_end == nullptr || d->second_end == nullptr) return;
  ZRV2_flag mark(pool_of(d->first_end));
  if (!usable(mark)) {
    mark.release();
    return;
  }
  ZRV2_stack<ZRV2_g_node> firsts;
  ZRV2_stack<ZRV2_g_node> seconds;
  ZRV2_stack<ZRV2_d_node> results;
  if (keep != nullptr) mark.mark(keep);
  zrv2_propagate_constraint_mirrors(d, d->kind, d->equal_group_size(), d->first_end, d->second_end, firsts, seconds,
                                    results, mark, nullptr);
  for (std::size_t i = 0; i < results.count(); ++i) mark.clear_mark(results.at(i));
  if (keep != nullptr) mark.clear_mark(keep);
  mark.release();
}

int zrv2_mirror_help_point(ZRV2_g_node* g, ZRV2_g_node* image, ZRV2_g_node* axis, ZRV2_d_node* source,
                           ZRV2_help_point* h, ZRV2_vector_2d* out) {
  ZRV2_geometry* const from = g != nullptr ? g->geometry_object() : nullptr;
  ZRV2_geometry* const to = image != nullptr ? image->geometry_object() : nullptr;
  ZRV2_geometry* const line = axis != nullptr ? axis->geometry_object() : nullptr;
  if (from == nullptr || to == nullptr || line == nullptr) return 1;
  V base;
  from->reference_point(base, 1);
  V moved;
  to->reference_point(moved, 1);
  V p = base;
  ZRV2_dimension_data* const data = source != nullptr ? source->dimension_data() : nullptr;
  if (ZRV2_help_point* const on = data != nullptr ? data->help_point_on(from) : nullptr)
    on->position(p, from->solve_state, 1);
  V u;
  line->reference_direction(u, 1);
  u = unit(u);
  // p mirrored about the line through g parallel to the axis, then moved with g onto its image.
  const double along = u.x * (p.x - base.x) + u.y * (p.y - base.y);
  const V q(2.0 * (base.x + u.x * along) - p.x + (moved.x - base.x),
            2.0 * (base.y + u.y * along) - p.y + (moved.y - base.y));
  if (h != nullptr) h->set_position(q, to->solve_state);
  if (out != nullptr) *out = q;
  return 1;
}

ZRV2_dimension* zrv2_mirrored_help_point_dimension(ZRV2_g_node* n1, ZRV2_g_node* n2, ZRV2_g_node* axis, ZRV2_g_node* m1,
                                                   ZRV2_g_node* m2, int kind, int group) {
  if (n1 == nullptr || n2 == nullptr || m1 == nullptr || m2 == nullptr) return nullptr;
  ZRV2_d_node* const source = zrv2_find_constraint_of_kind_to(n1, n2, kind, group);
  ZRV2_dimension_data* const data = source != nullptr ? source->dimension_data() : nullptr;
  if (data == nullptr) return nullptr;
  ZRV2_geometry* const g1 = n1->geometry_object();
  ZRV2_geometry* const g2 = n2->geometry_object();
  ZRV2_help_point* const on1 = g1 != nullptr ? data->help_point_on(g1) : nullptr;
  ZRV2_help_point* const on2 = g2 != nullptr ? data->help_point_on(g2) : nullptr;
  if (on1 == nullptr && on2 == nullptr) return nullptr;
  auto* const dimension = new ZRV2_help_point_dimension(kind);
  const struct {
    ZRV2_g_node* source_end;
    ZRV2_g_node* image_end;
    ZRV2_help_point* help;
    bool first;
  } ends[2] = {{n1, m1, on1, true}, {n2, m2, on2, false}};
  for (const auto& end : ends) {
    ZRV2_geometry* const target = end.image_end->geometry_object();
    if (end.help == nullptr || target == nullptr) continue;
    std::unique_ptr<ZRV2_help_point> made =
        ZRV2_help_point::construct_on_geometry(target, end.help->parameter_flag(), target->context);
    if (made == nullptr) continue;
    zrv2_mirror_help_point(end.source_end, end.image_end, axis, source, made.get(), nullptr);
    if (end.first) dimension->set_help_point_a(made.release(), target);
    else dimension->set_help_point_b(made.release(), target);
  }
  return dimension;
}
