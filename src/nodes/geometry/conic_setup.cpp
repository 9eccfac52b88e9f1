#include "nodes/geometry/conic_setup.h"

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry/rho_variable_g_node.h"
#include "numeric/equation.h"
#include "zrv/zrv_enums.h"
#include "nodes/list_snapshot.h"

namespace {

// A coincidence constraint made by the solver for a curve end or control point carries this bit.
constexpr std::uint32_t kHelpPointCoincidenceFlag = 0x20u;

// Every constraint on an end link of the node, in link order.
template <class F>
void for_each_constraint(ZRV2_g_node* node, F&& visit) {
  if (node == nullptr || node->end_links == nullptr || node->end_links->head == nullptr) return;
  std::vector<ZRV2_d_node*> constraints;
  ZRV2_node* link = node->end_links->head;
  do {
    if (ZRV2_d_node* const d = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(link))) constraints.push_back(d);
    link = link->next;
  } while (link != nullptr && link != node->end_links->head);
  for (ZRV2_d_node* d : constraints) visit(d);
}

bool is_dependence_kind(int kind) { return kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE; }

// True when `node` already has a DEPENDENCE constraint whose other end is `partner`.
bool has_dependence_to(ZRV2_g_node* node, ZRV2_g_node* partner) {
  bool found = false;
  for_each_constraint(node, [&](ZRV2_d_node* d) {
    if (d->kind == DEPENDENCE && (d->second_end == partner || d->first_end == partner)) found = true;
  });
  return found;
}

// A node's coincidence with the curve made for a help point (flag bit 5).
bool has_flagged_coincidence(ZRV2_g_node* point, ZRV2_g_node* curve) {
  ZRV2_d_node* d = nullptr;
  return point->find_coincident_constraint(curve, &d, nullptr) != 0 && d != nullptr &&
         d->test_flag(kHelpPointCoincidenceFlag);
}

ZRV2_d_node* make_dependence(ZRV2_g_node* dependent, ZRV2_g_node* on, ZRV2_node_list* list) {
  auto* const d = new ZRV2_d_node(nullptr, dependent, on, list, DEPENDENCE, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

}  // namespace

void zrv2_conic_setup(ZRV2_idimension_system* system) {
  if (system != nullptr) system->prepare_conics();
}

int ZRV2_idimension_system::prepare_conics() {
  if (counts.conics == 0) return 0;
  zrv2_prepare_conics_in_list(&unknown_list, &unknown_list, &internal_d_list, 1);
  zrv2_group_rigid_conics(&unknown_list, &internal_d_list);
  return 1;
}

void zrv2_prepare_conics_in_list(ZRV2_node_list* list, ZRV2_node_list* member_list, ZRV2_node_list* constraint_list,
                                 int top_level) {
  for (ZRV2_node* node : zrv2_list_members(list)) {
    auto* const g = static_cast<ZRV2_g_node*>(node);
    if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) {
      conic->prepare_for_evaluation(member_list, constraint_list, top_level);
    } else if (zrv2_is_set_kind(g->kind())) {
      if (ZRV2_node_list* const members = g->member_list())
        zrv2_prepare_conics_in_list(members, member_list, constraint_list, 0);
    }
  }
}

void zrv2_group_rigid_conics(ZRV2_node_list* list, ZRV2_node_list* constraint_list) {
  ZRV2_stack<ZRV2_conic_g_node> rigid;
  ZRV2_stack<ZRV2_conic_g_node> scalable;
  for (ZRV2_node* node : zrv2_list_members(list)) {
    ZRV2_conic_g_node* const conic = zrv2_as_conic_node(static_cast<ZRV2_g_node*>(node));
    if (conic == nullptr || conic->containing_set(0) != nullptr) continue;
    if (conic->rigidity == ZRV_CONIC_RIGIDITY_RIGID || (conic->is_fixed_direct() && !conic->is_internal()) ||
        zrv2_has_fixed_offset(conic) != 0)
      rigid.push(conic);
    else if (conic->rigidity == ZRV_CONIC_RIGIDITY_SCALABLE)
      scalable.push(conic);
  }
  zrv2_make_conic_sets(rigid, list, constraint_list, 0);
  zrv2_make_conic_sets(scalable, list, constraint_list, 1);
}

void zrv2_make_conic_sets(ZRV2_stack<ZRV2_conic_g_node>& conics, ZRV2_node_list* /*member_list*/,
                          ZRV2_node_list* /*constraint_list*/, int /*scalable*/) {
  if (conics.empty()) return;
  // PROVISIONAL: the kit-internal set geometries and set nodes (SET 9, SCALABLE_SET 7) belong to the
  // sets subsystem, and the clone nodes to the partly-known copies; neither can be made here, so rigid
  // and scalable conics are not wrapped into sets and keep their control points as prepared.
}

bool zrv2_rho_equation_missing(ZRV2_g_node* rho_variable, ZRV2_g_node* other_rho_variable, double value) {
  if (rho_variable == nullptr || rho_variable->cf_links == nullptr || rho_variable->cf_links->head == nullptr)
    return true;
  ZRV2_manager_globals* const context = rho_variable->context;
  const double e = context != nullptr ? context->relative_tolerance : 2.220446049250313e-15;
  ZRV2_node* link = rho_variable->cf_links->head;
  do {
    auto* const term = static_cast<ZRV2_cf_node*>(link);
    link = link->next;
    ZRV2_e_node* const equation = term->equation_node();
    if (equation == nullptr || equation->equation == nullptr || equation->equation->type != ZRV2_equation::kLinear)
      continue;
    const double c = zrv2_cf_node_value(term);
    if (other_rho_variable != nullptr) {
      if (std::fabs(std::fabs(c) - 1.0) > e || equation->term_count() != 2) continue;
      if (std::fabs(equation->equation->constant) > e) continue;
      for (std::size_t i = 0; i < 2; ++i) {
        ZRV2_cf_node* const other = equation->term(i);
        if (other == nullptr || other == term) continue;
        ZRV2_g_node* const owner = other->owner_node();
        if (owner == other_rho_variable && std::fabs(zrv2_cf_node_value(other) + c) <= e) return false;
      }
    } else {
      if (std::fabs(c + 1.0) > e || equation->term_count() != 1) continue;
      if (std::fabs(equation->equation->constant - value) <= e * std::max(1.0, std::fabs(value))) return false;
    }
  } while (link != rho_variable->cf_links->head);
  return true;
}

namespace {

ZRV2_g_node* find_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter,
                                    int rigidity, ZRV2_flag& mark) {
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  if (conic != nullptr && conic->rigidity == rigidity) return node;
  mark.mark(node);
  if (node->end_links == nullptr || node->end_links->head == nullptr) return nullptr;
  std::vector<ZRV2_h_node*> links;
  ZRV2_node* link = node->end_links->head;
  do {
    links.push_back(static_cast<ZRV2_h_node*>(link));
    link = link->next;
  } while (link != nullptr && link != node->end_links->head);
  for (ZRV2_h_node* l : links) {
    if (l == arriving) continue;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
    if (!zrv2_walk::is_identity(d)) continue;
    ZRV2_g_node* const far = zrv2_walk::far_node(l);
    if (far == nullptr || mark.is_marked(far)) continue;
    if (filter != nullptr && filter->rejects(far) != 0) continue;
    if (ZRV2_g_node* const found = find_conic_by_identity(far, l->partner, filter, rigidity, mark)) return found;
  }
  return nullptr;
}

ZRV2_g_node* find_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter, int rigidity) {
  if (node == nullptr) return nullptr;
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  if (conic != nullptr && conic->rigidity == rigidity) return node;
  ZRV2_auto_reset_flag mark(node->context != nullptr ? &node->context->flag_pool : nullptr);
  if (mark.bit() == 0) return nullptr;
  return find_conic_by_identity(node, arriving, filter, rigidity, mark);
}

}  // namespace

ZRV2_g_node* zrv2_find_rigid_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter) {
  return find_by_identity(node, arriving, filter, ZRV_CONIC_RIGIDITY_RIGID);
}

ZRV2_g_node* zrv2_find_scalable_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                  ZRV2_g_node_filter* filter) {
  return find_by_identity(node, arriving, filter, ZRV_CONIC_RIGIDITY_SCALABLE);
}

ZRV2_d_node* ZRV2_g_node::add_help_point_coincidence(ZRV2_g_node* curve, ZRV2_g_node* point, double parameter,
                                                     ZRV2_node_list* list) {
  if (curve == nullptr || point == nullptr || list == nullptr || std::isnan(parameter)) return nullptr;
  auto* const d = new ZRV2_d_node(nullptr, curve, point, list, COINCIDENT, nullptr, 0);
  d->d_flags |= kHelpPointCoincidenceFlag;
  d->reset_for_evaluation(0);
  if (ZRV2_dimension_data* const data = d->dimension_data())
    data->set_help_parameter_on(curve->geometry_object(), parameter);
  // PROVISIONAL: switching the help point's p_node between free and driven belongs to the help-point
  // model of the node subsystem, which keeps no p_node for a kit-made coincidence yet.
  return d;
}

// ---- The conic's own set-up ----

void ZRV2_conic_g_node::prepare_for_evaluation(ZRV2_node_list* member_list, ZRV2_node_list* constraint_list,
                                               int top_level) {
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr || member_list == nullptr || constraint_list == nullptr) return;
  ZRV2_g_node* const set = containing_set(1);
  if (set != nullptr && set->kind() == kGKindSet) {
    add_end_coincidences(constraint_list);
    return;
  }
  ZRV2_idimension_system* const system = dimension_system();
  const bool fixed_public = is_fixed_direct() && !is_internal();
  if (top_level != 0 && conic->conic_has_rho() && rigidity != ZRV_CONIC_RIGIDITY_RIGID &&
      rigidity != ZRV_CONIC_RIGIDITY_SCALABLE && !fixed_public && rho_variable == nullptr) {
    auto* const rho = new ZRV2_rho_variable_g_node(this, nullptr, member_list, global_data, context);
    rho->reset_for_evaluation(0);
    rho_variable = rho;
    make_dependence(this, rho, constraint_list);
    const int type = conic->conic_type();
    const bool fixed_rho = type == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER ||
                           (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER && conic->conic_shape() == ZRV_CONIC_SHAPE_PARABOLA);
    if (fixed_rho && system != nullptr) {
      auto* const equation = new ZRV2_e_node(&system->e_list, conic->conic_rho());
      if (rho->add_equation_term(equation, -1.0) != nullptr) {
        rho_equation = equation;
      } else {
        equation->erase();
      }
    }
  }
  for (int i = 0; i < control_count_; ++i) {
    if (control_points[i] != nullptr || system == nullptr) continue;
    ZRV2_vector_2d p;
    conic->conic_control_point(p, i, 0);
    std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(p, solve_state(), context);
    auto* const point = new ZRV2_g_node(made.release(), member_list, kGKindPoint, global_data, context, 1, 0, 0, 0);
    point->reset_for_evaluation(0);
    point->identity_class = system->new_class_number();
    zrv2_cache_geometry_position(point->geometry_object());
    control_points[i] = point;
    if (i < 32) made_points_ |= 1u << i;
  }
  if (top_level != 0)
    for (int i = 0; i < control_count_; ++i)
      if (control_points[i] != nullptr && !has_dependence_to(this, control_points[i]))
        make_dependence(this, control_points[i], constraint_list);
  update_from_control_points();
  add_end_coincidences(constraint_list);
  propagate_dependences(constraint_list);
}

void ZRV2_conic_g_node::add_end_coincidences(ZRV2_node_list* constraint_list) {
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr || !conic->conic_has_rho() || control_count_ < 2) return;
  ZRV2_end_extension_guard suspended(conic);
  ZRV2_g_node* const first = control_points[0];
  ZRV2_g_node* const last = control_points[control_count_ - 1];
  if (first != nullptr && !has_flagged_coincidence(first, this))
    add_help_point_coincidence(this, first, 0.0, constraint_list);
  if (last != nullptr && !has_flagged_coincidence(last, this))
    add_help_point_coincidence(this, last, 1.0, constraint_list);
}

void ZRV2_conic_g_node::add_control_point_coincidence(int index, double parameter, ZRV2_node_list* constraint_list) {
  if (index < 0 || index >= control_count_) return;
  ZRV2_g_node* const point = control_points[index];
  if (point == nullptr || has_flagged_coincidence(point, this)) return;
  add_help_point_coincidence(this, point, parameter, constraint_list);
}

void ZRV2_conic_g_node::propagate_dependences(ZRV2_node_list* constraint_list) {
  // The nodes the conic depends on: second ends of its own dependence constraints.
  std::vector<ZRV2_g_node*> sources;
  for_each_constraint(this, [&](ZRV2_d_node* d) {
    if (is_dependence_kind(d->kind) && d->first_end == this && d->second_end != nullptr)
      sources.push_back(d->second_end);
  });
  if (sources.empty()) return;
  // The nodes whose shape depends on the conic, recursively.
  std::vector<ZRV2_g_node*> dependants;
  std::vector<ZRV2_g_node*> work = {this};
  while (!work.empty()) {
    ZRV2_g_node* const node = work.back();
    work.pop_back();
    for_each_constraint(node, [&](ZRV2_d_node* d) {
      if (!is_dependence_kind(d->kind) || d->second_end != node || d->first_end == nullptr || d->first_end == this)
        return;
      for (ZRV2_g_node* seen : dependants)
        if (seen == d->first_end) return;
      dependants.push_back(d->first_end);
      work.push_back(d->first_end);
    });
  }
  for (ZRV2_g_node* dependent : dependants)
    for (ZRV2_g_node* source : sources)
      if (!has_dependence_to(dependent, source)) make_dependence(dependent, source, constraint_list);
}

void ZRV2_conic_g_node::set_control_point_node(int index, ZRV2_g_node* node) {
  if (index < 0 || index >= control_count_ || node == nullptr) return;
  ZRV2_g_node* const old = control_points[index];
  if (old != nullptr && old != node) {
    for_each_constraint(old, [&](ZRV2_d_node* d) {
      if (d->kind == DEPENDENCE && d->first_end == this && d->second_end == old) d->move_end_link(old, node);
    });
  }
  control_points[index] = node;
}

void ZRV2_conic_g_node::release_held_derivative_equalities() {
  // PROVISIONAL: the equal-derivative member constraints belong to another node-kind branch that is not
  // merged yet; no member is released.
}

void ZRV2_conic_g_node::add_rho_equation(ZRV2_conic_g_node* other) {
  if (other == nullptr) return;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return;
  ZRV2_g_node* a = rho_variable;
  ZRV2_g_node* b = other->rho_variable;
  auto* va = dynamic_cast<ZRV2_variable_g_node*>(a);
  auto* vb = dynamic_cast<ZRV2_variable_g_node*>(b);
  if (va != nullptr && vb != nullptr) {
    if (rho_equation != nullptr && other->rho_equation != nullptr) return;
    if (!zrv2_rho_equation_missing(a, b, 0.0)) return;
    auto* const equation = new ZRV2_e_node(&system->e_list, 0.0);
    va->add_equation_term(equation, 1.0);
    vb->add_equation_term(equation, -1.0);
    return;
  }
  ZRV2_variable_g_node* const only = va != nullptr ? va : vb;
  if (only == nullptr) return;
  ZRV2_conic_g_node* const fixed = va != nullptr ? other : this;
  ZRV2_geometry* const g = fixed->get_conic_geometry();
  if (g == nullptr) return;
  const double value = g->conic_rho();
  if (!zrv2_rho_equation_missing(only, nullptr, value)) return;
  auto* const equation = new ZRV2_e_node(&system->e_list, value);
  only->add_equation_term(equation, -1.0);
}

void ZRV2_conic_g_node::sync_control_points_in_set() {
  if (is_internal()) return;
  ZRV2_g_node* const set = containing_set(1);
  if (set == nullptr || set->kind() != kGKindSet) return;
  if (context != nullptr && context->position_caches != nullptr) return;
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr) return;
  const double limit = context != nullptr ? context->linear_resolution : 0.0;
  for (int i = 0; i < control_count_ && i < conic->conic_control_point_count(); ++i) {
    ZRV2_g_node* const point = control_points[i];
    ZRV2_geometry* const g = point != nullptr ? point->geometry_object() : nullptr;
    if (g == nullptr) continue;
    ZRV2_vector_2d stored, position, d;
    conic->conic_control_point(stored, i, 0);
    g->point_position(position, 1);
    ZRV2_vector_2d::set(d, position.x - stored.x, position.y - stored.y);
    if (ZRV2_vector_2d::length(d) > limit) conic->set_conic_control_point(i, position);
  }
}

namespace {

// Rejects one node (the other conic's control point of the same index).
class ExcludeOne : public ZRV2_g_node_filter {
 public:
  explicit ExcludeOne(ZRV2_g_node* node) : excluded(node) {}
  int rejects(ZRV2_g_node* node) override { return node == excluded ? 1 : 0; }
  ZRV2_g_node* excluded;
};

}  // namespace

int ZRV2_conic_g_node::count_identified_control_points(ZRV2_conic_g_node* other) {
  if (other == nullptr) return 0;
  ZRV2_auto_reset_flag seen(context != nullptr ? &context->flag_pool : nullptr);
  if (seen.bit() == 0) return 0;
  int count = 0;
  const int n = std::min(control_count_, other->control_count_);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const point = control_points[i];
    if (point == nullptr || seen.is_marked(point)) continue;
    seen.mark(point);
    ExcludeOne filter(other->control_points[i]);
    if (point->find_fixed_through_identities(nullptr, &filter) != nullptr) ++count;
  }
  return count;
}
