// Star reductions of pin hubs (L64, T38, T40). A star of a pattern or relative transform carries a
// position part and a direction part. When the hub or the other stars already fix one part of a
// star, that part is dropped from the star (its equation count falls) rather than releasing a whole
// constraint; and when one star of a relative transform relates the directions of its two ends, every
// star of that transform relates the directions of its ends the same way.

#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

namespace {

// Score bands of a star end link (see zrv2_spoke_keep_score).
constexpr double kScoreDirectlyTied = 50.0;
constexpr double kScoreSupported = 40.0;
constexpr double kScoreByKindBase = 23.0;

template <class F>
void for_each_geometry(ZRV2_g_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    if (ZRV2_g_node* const g = n->as_g_node()) f(g);
    n = next;
  } while (n != nullptr && n != head);
}

bool related_directions(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a->same_direction_class(b) != 0 || a->opposite_direction_class(b) != 0);
}

ZRV2_pin_hub* hub_of(ZRV2_d_node* spoke) {
  ZRV2_g_node* const h = spoke != nullptr ? spoke->get_star_third_end() : nullptr;
  ZRV2_g_node* const hub = h != nullptr ? h->as_pin_hub() : nullptr;
  return hub != nullptr ? static_cast<ZRV2_pin_hub*>(hub) : nullptr;
}

// Gate of L64 and T38, read through the list's first geometry.
bool has_relative_transforms(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr || unknown->head == nullptr) return false;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  return first != nullptr && first->global_data != nullptr && first->global_data->equal_relative_transforms != 0;
}

// Direction pairs of relative transforms: with a list, an implied PARALLEL or PERPENDICULAR between
// the ends of every other direction star of a transform whose first direction star relates its ends;
// without one, the direction part of the later stars whose ends are already related is dropped.
int relative_transform_direction_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list) {
  int changed = 0;
  std::vector<ZRV2_g_node*> hubs;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (g->kind() == kGKindRelativeTransform) hubs.push_back(g);
  });
  for (ZRV2_g_node* r : hubs) {
    std::vector<ZRV2_h_node*> links;
    zrv2_walk::for_active_links(r->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
    // 1.
    std::size_t first = links.size();
    ZRV2_g_node* e1 = nullptr;
    ZRV2_g_node* e2 = nullptr;
    for (std::size_t i = 0; i < links.size(); ++i) {
      ZRV2_d_node* const s = constraint_of(links[i]);
      if (s == nullptr || s->kind != EQUAL_RELATIVE_TRANSFORM_CEN || s->star_in_state_2_or_3() == 0) continue;
      ZRV2_g_node* const a = s->get_star_first_end();
      ZRV2_g_node* const b = s->get_star_second_end();
      if (a == nullptr || a->kind() != kGKindLine || !related_directions(a, b)) continue;
      first = i;
      e1 = a;
      e2 = b;
      break;
    }
    if (first == links.size()) continue;
    ZRV2_d_node* const s = constraint_of(links[first]);
    const bool perpendicular = e1->opposite_direction_class(e2) != 0;
    // 2.
    for (std::size_t i = list != nullptr ? 0 : first + 1; i < links.size(); ++i) {
      ZRV2_d_node* const t = constraint_of(links[i]);
      if (t == nullptr || t == s || t->kind != EQUAL_RELATIVE_TRANSFORM_CEN || t->star_in_state_2_or_3() == 0) continue;
      ZRV2_g_node* const f1 = t->get_star_first_end();
      ZRV2_g_node* const f2 = t->get_star_second_end();
      if (f1 == nullptr || f2 == nullptr || f1->kind() != kGKindLine) continue;
      if (list != nullptr) {
        // 3.
        if (related_directions(f1, f2)) continue;
        if (f1->add_constraint(perpendicular ? PERPENDICULAR : PARALLEL, f2, list, nullptr, nullptr) != nullptr)
          changed = 1;
      } else if (related_directions(f1, f2) && t->star_reduce_once() != 0) {
        // 4.
        changed = 1;
      }
    }
  }
  return changed;
}

// A relative transform that maps a line of fixed direction onto itself and a fixed point on it onto
// another fixed point along it is a slide along the line: the position part of the line's star adds
// nothing.
int relative_transform_fixed_lines(ZRV2_g_node_list* unknown) {
  ZRV2_g_node* const head = unknown->head->as_g_node();
  const double t = zrv2_linear_resolution(head != nullptr ? head->context : nullptr);
  int changed = 0;
  std::vector<ZRV2_g_node*> lines;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (g->kind() == kGKindLine) lines.push_back(g);
  });
  for (ZRV2_g_node* g : lines) {
    ZRV2_vector_2d u;
    if (g->implied_fixed_direction(&u) == 0) continue;
    // 1.
    ZRV2_stack<ZRV2_h_node> ends;
    g->collect_constraints_of_kind(EQUAL_RELATIVE_TRANSFORM_END, ends);
    for (std::size_t i = 0; i < ends.count(); ++i) {
      ZRV2_h_node* const e = ends.at(i);
      ZRV2_d_node* const spoke = constraint_of(e);
      ZRV2_g_node* const x = e->star_partner();
      if (spoke == nullptr || x == nullptr || !same_identity_class(x, g)) continue;
      if (spoke->star_in_state_2_or_3() == 0 || spoke->star_in_state_1_or_3() == 0) continue;
      ZRV2_g_node* const m = spoke->get_star_third_end();
      if (m == nullptr) continue;
      // 2.
      ZRV2_stack<ZRV2_h_node> coincidences;
      x->collect_constraints_of_kind(COINCIDENT, coincidences);
      bool done = false;
      for (std::size_t j = 0; j < coincidences.count() && !done; ++j) {
        ZRV2_g_node* const p = far_node(coincidences.at(j));
        if (p == nullptr || p->kind() != kGKindPoint) continue;
        ZRV2_g_node* const q = p->find_fixed_through_identities(nullptr, nullptr);
        ZRV2_geometry* const qg = q != nullptr ? q->geometry_object() : nullptr;
        if (qg == nullptr) continue;
        ZRV2_vector_2d qp;
        qg->reference_point(qp, 1);
        // 3.
        ZRV2_stack<ZRV2_h_node> images;
        p->collect_constraints_of_kind(EQUAL_RELATIVE_TRANSFORM_END, images);
        for (std::size_t k = 0; k < images.count() && !done; ++k) {
          ZRV2_h_node* const gl = images.at(k);
          ZRV2_d_node* const other = constraint_of(gl);
          if (other == nullptr || !same_identity_class(other->get_star_third_end(), m)) continue;
          if (other->star_in_state_2_or_3() == 0 || other->star_in_state_1_or_3() == 0) continue;
          ZRV2_g_node* const image = gl->star_partner();
          if (image == nullptr || image->kind() != kGKindPoint) continue;
          ZRV2_g_node* const t2 = image->find_fixed_through_identities(nullptr, nullptr);
          ZRV2_geometry* const tg = t2 != nullptr ? t2->geometry_object() : nullptr;
          if (tg == nullptr) continue;
          ZRV2_vector_2d pp;
          tg->reference_point(pp, 1);
          const double vx = pp.x - qp.x, vy = pp.y - qp.y;
          // 4.
          if (std::hypot(vx, vy) > t && std::fabs(vx * u.y - vy * u.x) < t && spoke->star_reduce_by_end_kind() != 0) {
            changed = 1;
            done = true;
          }
        }
      }
    }
  }
  return changed;
}

// The links of the given kind on the boundary of g's class of geometries joined through constraints
// whose relation bits meet `mask`, each pushed once, in the order a walk from g meets them. Only
// active constraints count.
void collect_active_boundary(ZRV2_g_node* g, std::uint32_t mask, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  ZRV2_auto_reset_flag mark(g);
  if (mark.bit() == 0) return;
  ZRV2_stack<ZRV2_g_node> work;
  work.push(g);
  ZRV2_g_node* x = nullptr;
  while (work.pop(&x)) {
    if (mark.is_marked(x)) continue;
    mark.mark(x);
    std::vector<ZRV2_g_node*> children;
    zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || zrv2_walk::is_inactive(d)) return;
      ZRV2_g_node* const far = far_node(link);
      if ((d->relation_bits & mask) == 0) {
        if (d->kind == kind) out.push(link);
      } else if (far != nullptr && !mark.is_marked(far)) {
        children.push_back(far);
      }
    });
    for (std::size_t i = children.size(); i-- > 0;) work.push(children[i]);
  }
}

bool star_has_direction(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && link->is_active() && d->star_in_state_2_or_3() != 0;
}
bool star_has_position(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && link->is_active() && d->star_in_state_1_or_3() != 0;
}

// Keep one direction: among the stars of r that relate a's class to lines in b's direction family,
// the best-scored keeps its direction part.
int keep_one_direction_for(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* r) {
  ZRV2_stack<ZRV2_h_node> found;
  collect_active_boundary(a,
                          ZRV2_d_node::relation_bit(ZRV2_d_node::kRelationOffset) |
                              ZRV2_d_node::relation_bit(ZRV2_d_node::kRelationLocation),
                          EQUAL_RELATIVE_TRANSFORM_END, found);
  ZRV2_auto_reset_flag seen(r);
  if (seen.bit() == 0) return 0;
  std::vector<ZRV2_d_node*> pushed;
  ZRV2_g_node* best_star = nullptr;
  double best = -1.0;
  // Taken one by one, last pushed first (index 0 is the newest), as the position choice does: on a
  // tie of scores the star met last by the boundary walk keeps its part.
  for (std::size_t i = 0; i < found.count(); ++i) {
    ZRV2_h_node* const l = found.at(i);
    if (!star_has_direction(l)) continue;
    ZRV2_d_node* const spoke = constraint_of(l);
    ZRV2_g_node* const p = l->star_partner();
    if (p == nullptr || !related_directions(p, b) || spoke->get_star_third_end() != r) continue;
    ZRV2_g_node* const star = spoke->get_star_node();
    if (star == nullptr) continue;
    if (!seen.is_marked(star)) {
      pushed.push_back(spoke);
      seen.mark(star);
    }
    const double score = zrv2_spoke_keep_score(l);
    if (score > best) {
      best = score;
      best_star = star;
    }
  }
  int changed = 0;
  for (ZRV2_d_node* spoke : pushed)
    if (spoke->get_star_node() != best_star && spoke->star_reduce_once() != 0) changed = 1;
  return changed;
}

int keep_one_direction(const std::vector<ZRV2_pin_hub*>& hubs) {
  int changed = 0;
  for (ZRV2_pin_hub* hub : hubs) {
    if (hub->as_relative_transform_node() == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> centres;
    hub->collect_constraints_of_kind(EQUAL_RELATIVE_TRANSFORM_CEN, centres);
    for (std::size_t i = 0; i < centres.count(); ++i) {
      ZRV2_h_node* const link = centres.at(i);
      if (!star_has_direction(link)) continue;
      ZRV2_d_node* const spoke = constraint_of(link);
      ZRV2_g_node* const a = spoke->get_star_first_end();
      ZRV2_g_node* const b = spoke->get_star_second_end();
      if (a == nullptr || b == nullptr || a->has_direction(1) == 0) continue;
      if (keep_one_direction_for(a, b, hub) != 0) changed = 1;
    }
  }
  return changed;
}

// Keep one position: among the stars of hubs of h's class that send a's class to b's location at the
// same instance, the best-scored keeps its position part.
void keep_one_position_for(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_pin_hub* h, int k) {
  ZRV2_stack<ZRV2_h_node> found;
  collect_active_boundary(a, ZRV2_d_node::relation_bit(ZRV2_d_node::kRelationOffset), EQUAL_RELATIVE_TRANSFORM_END,
                          found);
  ZRV2_stack<ZRV2_h_node> patterns;
  collect_active_boundary(a, ZRV2_d_node::relation_bit(ZRV2_d_node::kRelationOffset), PATTERN, patterns);
  // Taken one by one, last pushed first: the PATTERN links were pushed after the others.
  std::vector<ZRV2_h_node*> links;
  for (std::size_t i = 0; i < patterns.count(); ++i) links.push_back(patterns.at(i));
  for (std::size_t i = 0; i < found.count(); ++i) links.push_back(found.at(i));
  std::vector<ZRV2_d_node*> pushed;
  ZRV2_d_node* best_spoke = nullptr;
  double best = -1.0;
  for (ZRV2_h_node* l : links) {
    if (!star_has_position(l)) continue;
    ZRV2_d_node* const d = constraint_of(l);
    ZRV2_g_node* const hub = d->get_star_third_end();
    ZRV2_g_node* const p = l->star_partner();
    if (hub == nullptr || p == nullptr || !same_identity_class(hub, h) || p->same_location_class(b) == 0) continue;
    if (d->kind == EQUAL_RELATIVE_TRANSFORM_END && d->status == NOT_RESOLVABLE) continue;
    if (h->same_instance(k, d->is_same_transform_pair(l->owner_node(), p)) == 0) continue;
    pushed.push_back(d);
    const double score = zrv2_spoke_keep_score(l);
    if (score > best) {
      best = score;
      best_spoke = d;
    }
  }
  for (ZRV2_d_node* d : pushed)
    if (d != best_spoke) d->star_reduce_by_end_kind();
}

void keep_one_position(const std::vector<ZRV2_pin_hub*>& hubs) {
  for (ZRV2_pin_hub* hub : hubs) {
    ZRV2_stack<ZRV2_h_node> spokes;
    hub->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_CEN, spokes);
    // Taken one by one, last pushed first (index 0 is the newest): the choice walks the boundary from
    // the newest spoke's first end, which decides the kept star on a tie of scores.
    for (std::size_t i = 0; i < spokes.count(); ++i) {
      ZRV2_h_node* const link = spokes.at(i);
      if (!star_has_position(link)) continue;
      ZRV2_d_node* const spoke = constraint_of(link);
      ZRV2_g_node* const a = spoke->get_star_first_end();
      ZRV2_g_node* const b = spoke->get_star_second_end();
      if (a == nullptr || b == nullptr || !zrv2_has_centre_kind(a)) continue;
      keep_one_position_for(a, b, hub, spoke->is_same_transform_pair(a, b));
    }
  }
}

}  // namespace

double zrv2_spoke_keep_score(ZRV2_h_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const p = link != nullptr ? link->star_partner() : nullptr;
  if (g == nullptr || p == nullptr) return -1.0;
  ZRV2_idimension_system* const system = g->dimension_system();
  const double serials = system != nullptr && system->manager != nullptr ? system->manager->geometry_counter : 0.0;
  const double x = (static_cast<double>(g->get_id()) + static_cast<double>(p->get_id())) / (2.0 * serials + 1.0);
  bool tied = false;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* l) {
    ZRV2_d_node* const d = constraint_of(l);
    if (!tied && d != nullptr && d->kind != EQUAL_RADIUS && far_node(l) == p) tied = true;
  });
  if (tied) return kScoreDirectlyTied + x;
  if (g->support_mode() == 0 && p->support_mode() == 0) return kScoreByKindBase - g->kind() + x;
  return kScoreSupported + x;
}

int zrv2_prune_relative_transforms(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (!has_relative_transforms(unknown) || internal == nullptr) return 0;
  return relative_transform_direction_pairs(unknown, internal) != 0 ? 1 : 0;
}

int zrv2_prune_relative_transform_pairs(ZRV2_g_node_list* unknown) {
  if (!has_relative_transforms(unknown)) return 0;
  const int a = relative_transform_fixed_lines(unknown);
  const int b = relative_transform_direction_pairs(unknown, nullptr);
  return a != 0 || b != 0 ? 1 : 0;
}

int zrv2_prune_pattern_transforms(ZRV2_d_node_list* internal, int pattern_count, ZRV2_manager_globals* context) {
  // 1.
  if (pattern_count == 0 || internal == nullptr || internal->head == nullptr || context == nullptr) return 0;
  // 2.
  ZRV2_auto_reset_flag seen(&context->flag_pool);
  if (seen.bit() == 0) return 0;
  std::vector<ZRV2_pin_hub*> hubs;
  int reduced = 0;
  ZRV2_node* const head = internal->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    ZRV2_d_node* const d = n->as_d_node();
    n = next;
    if (d == nullptr ||
        (d->kind != PATTERN && d->kind != EQUAL_RELATIVE_TRANSFORM_END && d->kind != EQUAL_RELATIVE_TRANSFORM_CEN))
      continue;
    ZRV2_h_node* const first_link = d->first_link();
    if (first_link == nullptr || !first_link->is_active()) continue;
    ZRV2_pin_hub* const hub = hub_of(d);
    if (hub == nullptr) continue;
    if (!seen.is_marked(hub)) {
      hubs.push_back(hub);
      seen.mark(hub);
    }
    if (first_link->owner_node() != hub) continue;
    ZRV2_g_node* const a = d->get_star_first_end();
    if (a == nullptr) continue;
    if (hub->kind() == kGKindLinearPattern && a->has_direction(1) != 0) {
      if (d->star_reduce_once() != 0) reduced = 1;
    } else if (hub->kind() == kGKindCircularPattern && a->kind() == kGKindEllipse) {
      ZRV2_g_node* const centre = hub->reference_node();
      if (centre != nullptr && a->same_location_class(centre) != 0 && d->star_reduce_by_end_kind() != 0) reduced = 1;
    }
  } while (n != nullptr && n != head);
  // 3.
  zrv2_pattern_direction_stars(hubs);
  const int kept = keep_one_direction(hubs);
  keep_one_position(hubs);
  return reduced != 0 || kept != 0 ? 1 : 0;
}
