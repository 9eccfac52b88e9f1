// Replacement of pre-resolved two-dimensional patterns by two linear patterns, one along each
// reference direction, with PATTERNED constraints standing for the relations.

#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/containers/rbtree.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

bool both_ends_inactive(ZRV2_d_node* d) {
  ZRV2_h_node* const a = d->first_link();
  ZRV2_h_node* const b = d->second_link();
  return (a == nullptr || !a->is_active()) && (b == nullptr || !b->is_active());
}

// The end link of d that is not at g.
ZRV2_h_node* link_not_at(ZRV2_d_node* d, ZRV2_g_node* g) {
  ZRV2_h_node* const a = d->first_link();
  if (a != nullptr && a->owner_node() != g) return a;
  return d->second_link();
}

// A linear pattern node on `reference` with the given pattern geometry (owned by the node from its
// construction on), reporting its status through `owner`.
ZRV2_g_node* make_linear_pattern_node(ZRV2_geometry* geometry, ZRV2_g_node* reference, ZRV2_node_list* list,
                                      ZRV2_g_node* owner) {
  ZRV2_g_node* const node = new ZRV2_linear_pattern_node(geometry, reference, list, owner);
  // Attached to its reference as an application pattern is, so that a reference erased first (a
  // partition copy collapsed at teardown) clears the pattern's reference instead of leaving it
  // dangling; the pattern's own erase takes it off the reference again.
  if (reference != nullptr) reference->add_attached_node(node);
  return node;
}

// A PATTERNED constraint from a to b on the linear pattern lp with multiplier k, recording `relation`.
void add_patterned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* lp, int k, ZRV2_node_list* list,
                   ZRV2_d_node* relation) {
  ZRV2_d_node* d = nullptr;
  zrv2_add_patterned_d_node(a, b, lp, k, list, &d);
  if (d != nullptr && d->as_patterned_d_node() != nullptr)
    static_cast<ZRV2_patterned_d_node*>(d)->linked_constraint = relation;
}

// The intermediate instance of a curve: a copy of the curve its copy root stands for, under the
// curve's own copy transform moved by the lattice step, held to the copy root by an internal
// resolving dependence so that it follows the root wherever the root goes.
ZRV2_g_node* make_curve_intermediate(ZRV2_g_node* a, const V& step, ZRV2_patt2d_g_node* p, ZRV2_node_list* unknown) {
  ZRV2_g_node* const root = a->get_copy_root();
  ZRV2_geometry* const root_geometry = root != nullptr ? root->geometry_object() : nullptr;
  ZRV2_idimension_system* const system = p->dimension_system();
  if (root_geometry == nullptr || system == nullptr || system->kit_made_list == nullptr) return nullptr;
  ZRV2_transform_2d t;
  if (ZRV2_geometry* const ga = geometry_of(a))
    if (const ZRV2_transform_2d* const copy = ga->copy_transform()) t = *copy;
  t.translate(step);
  auto made = std::make_unique<ZRV2_copy_parametric>(root_geometry, t, p->solve_state(), p->context);
  ZRV2_copy_parametric* const geometry = made.get();
  auto* const node = new ZRV2_copy_g_node(root, made.release(), unknown, kGKindParametric, p->global_data, p->context,
                                          ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                          ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  geometry->load_from_owner();
  node->add_constraint(RESOLVING_DEPENDENCE, root, system->kit_made_list, nullptr, nullptr);
  node->reset_for_evaluation(0);
  node->identity_class = system->new_class_number();
  return node;
}

// The intermediate instance of `a` at lattice position (m, 0); null for kinds without one.
ZRV2_g_node* make_intermediate(ZRV2_g_node* a, int m, double value_a, const V& dir_a, ZRV2_patt2d_g_node* p,
                               ZRV2_node_list* unknown) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gp = geometry_of(p);
  ZRV2_idimension_system* const system = p->dimension_system();
  if (ga == nullptr || gp == nullptr || system == nullptr) return nullptr;
  ZRV2_solve_state* const state = p->solve_state();
  ZRV2_manager_globals* const ctx = p->context;
  V base(0.0, 0.0);
  ga->reference_point(base, 1);
  const double step = m * value_a;
  const V at(base.x + step * dir_a.x, base.y + step * dir_a.y);
  ZRV2_geometry* made = nullptr;
  const int kind = a->kind();
  switch (kind) {
    case kGKindPoint:
      made = new ZRV2_point(at, state, ctx);
      break;
    case kGKindLine: {
      V dir(0.0, 0.0);
      ga->reference_direction(dir, 1);
      made = new ZRV2_line(at, dir, state, ctx);
      break;
    }
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      made = new ZRV2_circle(at, ga->circle_radius(1), state, ctx);
      break;
    case kGKindEllipse: {
      V dir(0.0, 0.0);
      ga->reference_direction(dir, 1);
      made = ZRV2_ellipse::construct_with(nullptr, at, dir, ga->ellipse_major_radius(1), ga->ellipse_minor_radius(1),
                                          state, ctx)
                 .release();
      break;
    }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return make_curve_intermediate(a, V(step * dir_a.x, step * dir_a.y), p, unknown);
    default:
      return nullptr;
  }
  if (made == nullptr) return nullptr;
  auto* const node = new ZRV2_g_node(made, unknown, kind, p->global_data, ctx, ZRV2_g_node::kGivenGeometry,
                                     ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  node->reset_for_evaluation(0);
  node->identity_class = system->new_class_number();
  return node;
}

}  // namespace

void zrv2_patt2d_add_patterned_for_source(ZRV2_stack<ZRV2_g_node>& group, ZRV2_g_node* lp1, ZRV2_g_node* lp2,
                                          ZRV2_node_list* kit, ZRV2_node_list* unknown, ZRV2_g_node* pattern) {
  ZRV2_patt2d_g_node* const p = zrv2_as_patt2d_node(pattern);
  ZRV2_geometry* const gp = geometry_of(p);
  if (p == nullptr || gp == nullptr || lp1 == nullptr || lp2 == nullptr || kit == nullptr) return;
  // 1.
  double value_a = 0.0, value_b = 0.0;
  gp->patt2d_values(value_a, value_b, 1);
  V dir_a(0.0, 0.0);
  if (ZRV2_geometry* const r1 = geometry_of(p->first_reference)) r1->reference_direction(dir_a, 1);
  R8K_rbtree<int, ZRV2_g_node*> at_first;
  // 2. From the top of the group's stack.
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_star(group.at(i));
    if (relation == nullptr) continue;
    int m = 0, n = 0;
    relation->own_multipliers(&m, &n);
    if (n == 0) at_first.insert(m, zrv2_star_second_end(group.at(i)));
  }
  // 3.
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_star_node* const star = zrv2_as_star(group.at(i));
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_star(star);
    if (star == nullptr || relation == nullptr) continue;
    ZRV2_g_node* const a = star->first_end();
    ZRV2_g_node* const b = star->second_end();
    if (a == nullptr || b == nullptr) continue;
    const int kind = a->kind();
    const bool analytic = kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindEllipse ||
                          kind == kGKindFixedRadiusCircle;
    if (!analytic && a->get_copy_root() != b->get_copy_root()) {
      a->set_status(NOT_RESOLVABLE, 0);
      b->set_status(NOT_RESOLVABLE, 0);
      continue;
    }
    int m = 0, n = 0;
    relation->own_multipliers(&m, &n);
    if (m != 0 && n == 0) {
      add_patterned(a, b, lp1, m, kit, relation);
    } else if (m == 0) {
      add_patterned(a, b, lp2, n, kit, relation);
    } else {
      ZRV2_g_node* mid = nullptr;
      if (at_first.find(m, &mid) && mid != nullptr) {
        add_patterned(mid, b, lp2, n, kit, relation);
      } else {
        mid = make_intermediate(a, m, value_a, dir_a, p, unknown);
        if (mid == nullptr) continue;
        at_first.insert(m, mid);
        add_patterned(a, mid, lp1, m, kit, relation);
        add_patterned(mid, b, lp2, n, kit, relation);
        zrv2_cache_geometry_position(geometry_of(mid));
      }
    }
  }
  // 4.
  at_first.clear();
}

void ZRV2_patt2d_g_node::decompose(ZRV2_stack<ZRV2_g_node>& stars) {
  ZRV2_idimension_system* const system = dimension_system();
  ZRV2_geometry* const geo = geometry_object();
  ZRV2_geometry* const g1 = geometry_of(first_reference);
  ZRV2_geometry* const g2 = geometry_of(second_reference);
  if (system == nullptr || geo == nullptr || g1 == nullptr || g2 == nullptr) return;
  ZRV2_node_list* const kit = system->kit_made_list;
  if (kit == nullptr) return;
  // 1-2. Kit-internal: the linear patterns, and the values and constraints that hang on them, stand
  // for this node only while the evaluation that made them is held. Dropping that evaluation (which
  // every erasure by the application does first) erases them, so nothing made here outlives the
  // pattern's own value dimensions, and the next evaluation decomposes afresh.
  V d1(0.0, 0.0), d2(0.0, 0.0);
  g1->reference_direction(d1, 1);
  g2->reference_direction(d2, 1);
  ZRV2_g_node* const lp1 = make_linear_pattern_node(new ZRV2_linear_pattern(nullptr, d1, solve_state(), context, 1),
                                                    first_reference, &system->unknown_list, this);
  ZRV2_g_node* const lp2 = make_linear_pattern_node(new ZRV2_linear_pattern(nullptr, d2, solve_state(), context, 1),
                                                    second_reference, &system->unknown_list, this);
  // 3.
  lp1->reset_for_evaluation(0);
  lp2->reset_for_evaluation(0);
  // 4.
  lp1->new_constraint(first_reference, PARALLEL, kit, nullptr, 1, nullptr);
  lp2->new_constraint(second_reference, PARALLEL, kit, nullptr, 1, nullptr);
  for (ZRV2_g_node* lp : {lp1, lp2}) {
    if (ZRV2_d_node* const link = lp->new_constraint(this, PATT2D_EQ_LINK, kit, nullptr, 1, nullptr)) {
      if (link->first_link() != nullptr) link->first_link()->deactivate();
      link->set_status(RESOLVED, 0);
    }
  }
  // 5.
  lp1->add_attached_node(this);
  lp2->add_attached_node(this);
  // 6.
  double a = 0.0, b = 0.0;
  geo->patt2d_values(a, b, 1);
  geometry_of(lp1)->set_pattern_value_data(a);
  geometry_of(lp2)->set_pattern_value_data(b);
  zrv2_cache_geometry_position(geometry_of(lp1));
  zrv2_cache_geometry_position(geometry_of(lp2));
  // 7.
  first_linear_pattern = lp1;
  second_linear_pattern = lp2;
  // 8.
  if (r_links != nullptr) {
    ZRV2_stack<ZRV2_r_node> handed;
    for_each_value_node(true, [&](ZRV2_r_node* v) { handed.push(v); });
    for (std::size_t i = handed.count(); i-- > 0;) {
      ZRV2_r_node* const v = handed.at(i);
      auto* const r =
          new ZRV2_int_patt_val_r_node(v->kind == PATT2D_VALUE_1 ? lp1 : lp2, v, &system->r_list, 1, PATTERN_VALUE);
      r->reset_for_evaluation(0);
      if ((v->r_flags & ZRV2_r_node::kInactiveKind) != 0) r->r_flags |= ZRV2_r_node::kInactiveKind;
    }
    for (std::size_t i = handed.count(); i-- > 0;) {
      handed.at(i)->release_with_status(PRUNED);
      handed.at(i)->set_status(REDUNDANT, 0);
    }
  }
  // 9. Groups of stars with one source, in the order of their first star.
  ZRV2_auto_reset_flag marked(this);
  for (std::size_t i = stars.count(); i-- > 0;) {
    ZRV2_g_node* const first = stars.at(i);
    if (marked.is_marked(first)) continue;
    ZRV2_g_node* const source = zrv2_star_first_end(first);
    ZRV2_stack<ZRV2_g_node> group;
    for (std::size_t j = i + 1; j-- > 0;) {
      ZRV2_g_node* const s = stars.at(j);
      if (marked.is_marked(s) || zrv2_star_first_end(s) != source) continue;
      marked.mark(s);
      group.push(s);
    }
    zrv2_patt2d_add_patterned_for_source(group, lp1, lp2, kit, &system->unknown_list, this);
  }
}

void ZRV2_idimension_system::decompose_patt2d() {
  // 1.
  ZRV2_stack<ZRV2_g_node> patterns;
  resolved_list.for_each_deep([&patterns](ZRV2_g_node* g) {
    if (g->kind() == kGKindPatt2d && g->as_patt2d_g_node() != nullptr) patterns.push(g);
  });
  ZRV2_stack<ZRV2_d_node> spokes;
  ZRV2_stack<ZRV2_h_node> links;
  while (ZRV2_g_node* const g = patterns.pop()) {
    auto* const p = static_cast<ZRV2_patt2d_g_node*>(g);
    ZRV2_stack<ZRV2_g_node> stars;
    // 2.
    zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->status == RESOLVED || both_ends_inactive(d)) return;
      ZRV2_g_node* const other = far_node(link);
      if (other != nullptr && other->as_patt2d_star() != nullptr) {
        spokes.push(d);
        stars.push(other);
      } else {
        if (ZRV2_h_node* const far = link_not_at(d, p)) links.push(far);
        d->set_status(RESOLVED, 0);
      }
    });
    // 3.
    if (!stars.empty()) {
      p->decompose(stars);
    } else {
      p->for_each_value_node(true, [](ZRV2_r_node* r) {
        if (r->variable_link != nullptr) r->variable_link->deactivate();
      });
    }
  }
  // 4.
  for (std::size_t i = spokes.count(); i-- > 0;) spokes.at(i)->release_with_status(PRUNED);
  for (std::size_t i = links.count(); i-- > 0;) links.at(i)->deactivate();
}
