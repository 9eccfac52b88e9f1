// Mirror pruning: the images of a pruned constraint under symmetries, patterns and equal relative
// transforms, and along chains of equal distances.

#include "nodes/constraints/mirror_pruning.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/hub_image_pairs.h"
#include "sets/solution_choice.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Constraint flag: a free help parameter with its own PARAMETER_VALUE link.
constexpr std::uint32_t kFreeHelpParameter = ZRV2_d_node::kHelpParameterLinks;

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}

std::uint32_t* pool_of_context(ZRV2_manager_globals* context, ZRV2_d_node* source) {
  if (context != nullptr) return &context->flag_pool;
  return source != nullptr ? pool_of(source->first_end) : nullptr;
}

// The spoke link at scope index i of a side stack; null past the scope.
ZRV2_h_node* spoke_link_at(const zrv2_ptr_stack& side, std::int64_t i) {
  ZRV2_node* entry = nullptr;
  if (!zrv2_node_stack_scope_item(&side, &entry, i)) return nullptr;
  return static_cast<ZRV2_h_node*>(entry);
}

// The partner of a spoke's link owner through the spoke's star.
ZRV2_g_node* partner_through(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->get_star_other_end(link->owner_node()) : nullptr;
}

bool pair_kinds_walked(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  const int ka = a->kind();
  const int kb = b->kind();
  const auto circle = [](int k) { return k == kGKindCircle || k == kGKindFixedRadiusCircle; };
  return (ka == kGKindLine && (kb == kGKindLine || circle(kb))) || (circle(ka) && kb == kGKindLine);
}

// The one free help-point p_node of a constraint, when its geometry is an ELLIPSE.
ZRV2_p_node* single_free_ellipse_point(ZRV2_d_node* d) {
  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  if (zrv2_d_node_end_p_nodes(d, &first, &second) != 1) return nullptr;
  ZRV2_p_node* const p = first != nullptr ? first : second;
  if (p == nullptr || p->is_fixed()) return nullptr;
  ZRV2_g_node* const e = zrv2_owner_g_node(p);
  return e != nullptr && e->kind() == kGKindEllipse ? p : nullptr;
}

// A SYMMETRY spoke whose first or second end geometry is in e's class.
bool spoke_at(ZRV2_d_node* w, ZRV2_g_node* e) {
  return w != nullptr && w->kind == SYMMETRY &&
         (in_class(w->get_star_first_end(), e) || in_class(w->get_star_second_end(), e));
}

// Whether the mirror walk from the pair (a, b) can leave it: it goes on only across a SYMMETRY spoke
// at either end or a pattern or relative-transform hub of either end's stars. Most pairs have none,
// and their walk would find nothing after setting up its work list, pair record and hub step.
bool pair_has_images(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  for (ZRV2_g_node* g : {a, b}) {
    g->collect_constraints_of_three_kinds(SYMMETRY, PATTERN, EQUAL_RELATIVE_TRANSFORM_END, links);
    if (links.count() != 0) return true;
  }
  return false;
}

// A constraint the kit made (off the main list) holds only as a consequence of the model's own; one
// between the mirror images of a model constraint of its kind is that constraint carried across the
// axis (the symmetry rule makes such copies). When the copy is found implied and released, the
// model's constraint stays: the relation would otherwise rest on the evidence of the copy alone,
// which need not have a mirror image.
bool carried_onto_own_source(ZRV2_d_node* source, ZRV2_d_node* image) {
  return source != nullptr && image != nullptr && !source->on_main_list() && image->on_main_list();
}

}  // namespace

// ---- The context ----

zrv2_mirror_prune_context::zrv2_mirror_prune_context(ZRV2_d_node* source_node, ZRV2_manager_globals* context,
                                                     ZRV2_node* start)
    : source(source_node), handled_mark(pool_of_context(context, source_node)), mode(1) {
  mark_start_nodes(start);
}

zrv2_mirror_prune_context::zrv2_mirror_prune_context(ZRV2_d_node* source_node, ZRV2_manager_globals* context,
                                                     ZRV2_stack<ZRV2_node>* start_list, int mode_value)
    : source(source_node), handled_mark(pool_of_context(context, source_node)), mode(mode_value) {
  if (start_list != nullptr)
    for (std::size_t i = 0; i < start_list->count(); ++i) mark_start_nodes(start_list->at(i));
}

zrv2_mirror_prune_context::~zrv2_mirror_prune_context() {
  for (std::size_t i = 0; i < handled_stack.count(); ++i) handled_mark.clear_mark(handled_stack.at(i));
  handled_mark.release();
}

void zrv2_mirror_prune_context::mark_start_nodes(ZRV2_node* node) { mark_handled(node); }

void zrv2_mirror_prune_context::mark_handled(ZRV2_node* node) {
  if (node == nullptr || handled_mark.bit() == 0 || handled_mark.is_marked(node)) return;
  handled_mark.mark(node);
  handled_stack.push(node);
}

namespace {

// A pair of the mirror walk waiting on its work list: the symmetry walk's two phases, then the hub
// step. The scopes of the two spoke stacks are open through the two phases.
struct pair_level {
  pair_level(ZRV2_g_node* a_, ZRV2_g_node* b_, ZRV2_g_node* owner_, ZRV2_auto_reset_flag* flag_)
      : a(a_), b(b_), owner(owner_), flag(flag_) {}
  ZRV2_g_node* a;
  ZRV2_g_node* b;
  ZRV2_g_node* owner;
  ZRV2_auto_reset_flag* flag;
  int stage = 0;           // 0: A on the axes of B's spokes, 1: A's partners, 2: the hub step
  std::int64_t index = 0;  // stage 0: B's spokes from here on
  std::int64_t spoke = 0;  // stage 1: A's next spoke
  zrv2_stack_scope first_scope;
  zrv2_stack_scope second_scope;
  std::unique_ptr<ZRV2_hub_image_step> hub_step;
};

void end_scopes(pair_level& level) {
  zrv2_ptr_stack_scope_end(&level.second_scope);
  zrv2_ptr_stack_scope_end(&level.first_scope);
}

// Ends the scopes still open when the walk leaves early (an exception): innermost first.
class open_levels_guard {
 public:
  explicit open_levels_guard(std::vector<pair_level>& levels) : levels_(levels) {}
  ~open_levels_guard() {
    for (std::size_t i = levels_.size(); i-- > 0;)
      if (levels_[i].stage < 2) end_scopes(levels_[i]);
  }
  open_levels_guard(const open_levels_guard&) = delete;
  open_levels_guard& operator=(const open_levels_guard&) = delete;

 private:
  std::vector<pair_level>& levels_;
};

}  // namespace

void zrv2_mirror_prune_context::visit_pair(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* owner,
                                           ZRV2_auto_reset_flag* flag) {
  if (first == nullptr) {
    if (source == nullptr) return;
    first = source->first_end;
    second = source->second_end;
  }
  std::vector<pair_level> levels;
  const open_levels_guard guard(levels);
  // Records the pair and opens its symmetry walk.
  auto open = [&](ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* by, ZRV2_auto_reset_flag* mark) {
    if (a == nullptr || b == nullptr) return;
    first_node = a;
    second_node = b;
    const std::int32_t ca = a->identity_class;
    const std::int32_t cb = b->identity_class;
    visited_pairs.insert(ZRV2_int_pair{std::min(ca, cb), std::max(ca, cb)}, 1);
    pair_level& level = levels.emplace_back(a, b, by, mark);
    zrv2_ptr_stack_scope_begin(&level.first_scope, &first_side);
    zrv2_ptr_stack_scope_begin(&level.second_scope, &second_side);
    zrv2_collect_constraints_of_kind(&first_side, a, SYMMETRY);
    zrv2_collect_constraints_of_kind(&second_side, b, SYMMETRY);
  };
  open(first, second, owner, flag);
  while (!levels.empty()) {
    pair_level& level = levels.back();
    ZRV2_g_node* const a = level.a;
    ZRV2_g_node* const b = level.b;
    if (level.stage == 0) {
      // Phase one: A on the axis of one of B's spokes gives (A, B's partner).
      ZRV2_g_node* partner = nullptr;
      ZRV2_d_node* witness = nullptr;
      ZRV2_d_node* const spoke = next_axis_image(a, second_side, &level.index, &partner, &witness);
      if (spoke == nullptr) level.stage = 1;
      else if (take_candidate(a, partner, witness, spoke)) open(a, partner, nullptr, nullptr);
      continue;
    }
    if (level.stage == 1) {
      // Phase two: A's partner through each of A's spokes, with B itself on that axis or B's partner
      // about an axis of the same class.
      ZRV2_h_node* const link = spoke_link_at(first_side, level.spoke);
      if (link == nullptr) {
        end_scopes(level);
        level.stage = 2;
        level.hub_step = std::make_unique<ZRV2_hub_image_step>(*this, a, b, level.owner, level.flag);
        continue;
      }
      ++level.spoke;
      ZRV2_d_node* const spoke = constraint_of(link);
      ZRV2_g_node* const axis = spoke != nullptr ? spoke->star_end_forward() : nullptr;
      ZRV2_g_node* const a_image = partner_through(link);
      if (axis == nullptr || a_image == nullptr) continue;
      ZRV2_d_node* second_witness = nullptr;
      ZRV2_g_node* b_image = nullptr;
      if (b->is_coincident_with(axis, mode, &second_witness) != 0) b_image = b;
      else b_image = find_partner_image(b, second_side, axis, &second_witness);
      if (b_image == nullptr) continue;
      if (take_candidate(a_image, b_image, spoke, second_witness)) open(a_image, b_image, nullptr, nullptr);
      continue;
    }
    // The images under patterns and equal relative transforms.
    ZRV2_g_node* p = nullptr;
    ZRV2_g_node* q = nullptr;
    ZRV2_g_node* hub = nullptr;
    if (level.hub_step->next(&p, &q, &hub)) open(p, q, hub, level.flag);
    else levels.pop_back();
  }
}

bool zrv2_mirror_prune_context::pair_is_new(ZRV2_g_node* p, ZRV2_g_node* q) {
  const std::int32_t a = p->identity_class;
  const std::int32_t b = q->identity_class;
  const ZRV2_int_pair key{std::min(a, b), std::max(a, b)};
  if (visited_pairs.contains(key)) return false;
  visited_pairs.insert(key, 1);
  return true;
}

ZRV2_d_node* zrv2_mirror_prune_context::find_image_constraint(ZRV2_g_node* p, ZRV2_g_node* q) {
  if (source == nullptr || p == nullptr || q == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_constraints_of_kind(source->kind, links);
  const int group_size = source->equal_group_size();
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    if (d == nullptr || d->equal_group_size() != group_size) continue;
    if (in_class(far_node(links.at(i)), q)) return d;
  }
  return nullptr;
}

ZRV2_g_node* zrv2_mirror_prune_context::find_partner_image(ZRV2_g_node* /*node*/, zrv2_ptr_stack& side,
                                                           ZRV2_g_node* axis, ZRV2_d_node** spoke) {
  if (spoke != nullptr) *spoke = nullptr;
  for (std::int64_t i = 0;; ++i) {
    ZRV2_h_node* const link = spoke_link_at(side, i);
    if (link == nullptr) return nullptr;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !in_class(d->star_end_forward(), axis)) continue;
    ZRV2_g_node* const partner = partner_through(link);
    if (partner == nullptr) continue;
    if (spoke != nullptr) *spoke = d;
    return partner;
  }
}

bool zrv2_mirror_prune_context::same_solution_choice(ZRV2_d_node* image) {
  return zrv2_same_solution_choice(source, image);
}

ZRV2_d_node* zrv2_mirror_prune_context::next_axis_image(ZRV2_g_node* node, zrv2_ptr_stack& side, std::int64_t* index,
                                                        ZRV2_g_node** partner, ZRV2_d_node** witness) {
  for (std::int64_t i = index != nullptr ? *index : 0;; ++i) {
    ZRV2_h_node* const link = spoke_link_at(side, i);
    if (link == nullptr) {
      if (index != nullptr) *index = i;
      return nullptr;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_d_node* found = nullptr;
    if (d == nullptr || node->is_coincident_with(d->star_end_forward(), 1, &found) == 0) continue;
    if (index != nullptr) *index = i + 1;
    if (partner != nullptr) *partner = partner_through(link);
    if (witness != nullptr) *witness = found;
    return d;
  }
}

bool zrv2_mirror_prune_context::take_candidate(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_d_node* first_witness,
                                               ZRV2_d_node* second_witness) {
  if (p == nullptr || q == nullptr || in_class(p, q) || !pair_is_new(p, q)) return false;
  // A pair reached through a star that no longer maps its ends is no image pair.
  for (ZRV2_d_node* w : {first_witness, second_witness})
    if (w != nullptr && w->kind == SYMMETRY && !zrv2_star_carries_images(w)) return false;
  ZRV2_d_node* const image = find_image_constraint(p, q);
  if (image != nullptr) {
    if (!is_handled(image) && same_solution_choice(image) && !carried_onto_own_source(source, image)) {
      if (!image->test_flag(kFreeHelpParameter) ||
          zrv2_mirror_help_parameters_agree(source, image, first_witness, second_witness) != 0)
        image->release_with_status(PRUNED);
    }
    mark_handled(image);
  }
  // The coincidence witnesses are handled too; spokes are not marked.
  for (ZRV2_d_node* w : {first_witness, second_witness})
    if (w != nullptr && w->kind != SYMMETRY) mark_handled(w);
  return true;
}

void zrv2_mirror_prune_context::walk_equal_distances(ZRV2_g_node* first, ZRV2_g_node* second) {
  if (first == nullptr) {
    if (source == nullptr) return;
    first = source->first_end;
    second = source->second_end;
  }
  if (first == nullptr || second == nullptr) return;
  zrv2_equal_distance_walk(*this, first, second);
}

// ---- Entry points ----

void zrv2_mirror_prune_same_kind(ZRV2_d_node* source, ZRV2_stack<ZRV2_node>* start_list, ZRV2_manager_globals* context,
                                 int mode) {
  if (source == nullptr || source->kind == EQUAL_DISTANCE) return;
  if (!pair_has_images(source->first_end, source->second_end)) return;
  zrv2_mirror_prune_context walk(source, context, start_list, mode);
  if (walk.handled_mark.bit() == 0) return;
  walk.visit_pair(nullptr, nullptr, nullptr, nullptr);
}

void zrv2_mirror_prune_same_kind_at(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_node* start,
                                    ZRV2_auto_reset_flag* flag) {
  if (source == nullptr || source->kind == EQUAL_DISTANCE) return;
  zrv2_mirror_prune_context walk(source, context, start);
  if (walk.handled_mark.bit() == 0) return;
  walk.visit_pair(nullptr, nullptr, nullptr, flag);
}

void zrv2_mirror_prune_equal_distances(ZRV2_d_node* source, ZRV2_stack<ZRV2_node>* start_list,
                                       ZRV2_manager_globals* context) {
  // The walk goes only between lines, and between lines and circles.
  if (source == nullptr || source->first_end == nullptr || source->second_end == nullptr ||
      !pair_kinds_walked(source->first_end, source->second_end))
    return;
  zrv2_mirror_prune_context walk(source, context, start_list, 1);
  if (walk.handled_mark.bit() == 0) return;
  walk.walk_equal_distances(nullptr, nullptr);
}

void zrv2_mirror_prune_equal_distances_at(ZRV2_d_node* source, ZRV2_manager_globals* context, ZRV2_node* start) {
  if (source == nullptr) return;
  zrv2_mirror_prune_context walk(source, context, start);
  if (walk.handled_mark.bit() == 0) return;
  walk.walk_equal_distances(nullptr, nullptr);
}

int zrv2_mirror_help_parameters_agree(ZRV2_d_node* source, ZRV2_d_node* image, ZRV2_d_node* first_witness,
                                      ZRV2_d_node* second_witness) {
  ZRV2_p_node* const ps = single_free_ellipse_point(source);
  ZRV2_p_node* const pl = single_free_ellipse_point(image);
  if (ps == nullptr || pl == nullptr) return 0;
  ZRV2_g_node* const e = zrv2_owner_g_node(ps);
  ZRV2_g_node* const e_image = zrv2_owner_g_node(pl);
  ZRV2_geometry* const ge = e->geometry_object();
  ZRV2_geometry* const ge_image = e_image->geometry_object();
  if (ge == nullptr || ge_image == nullptr) return 0;
  double x = zrv2_p_node_parameter(ps);
  const double y = zrv2_p_node_parameter(pl);
  if (in_class(e, e_image) && e->same_direction_class(e_image) != 0) {
    ZRV2_vector_2d u;
    ZRV2_vector_2d v;
    ge->reference_direction(u, 1);
    ge_image->reference_direction(v, 1);
    if (u.x * v.x + u.y * v.y > 0.0) x += zrv2_numeric::kPi;
  } else {
    ZRV2_d_node* const spoke = spoke_at(first_witness, e) ? first_witness : second_witness;
    ZRV2_dimension_data* const data = spoke != nullptr ? spoke->get_dimension_data_3() : nullptr;
    if (data != nullptr && data->alignment_attribute(2) == 2) x += zrv2_numeric::kPi;
  }
  if (!ge_image->parameters_coincide(x, y)) return 0;
  if (ZRV2_v_node* const tied = pl->fixing_constraint()) tied->release_with_status(PRUNED);
  return 1;
}

namespace {

// member(A, A') and member(B, B') belong to one equality group.
bool same_equal_group(ZRV2_g_node* a, ZRV2_g_node* a_partner, ZRV2_g_node* b, ZRV2_g_node* b_partner) {
  return zrv2_same_equal_group(a, a_partner, b, b_partner);
}

// The walk keeps its levels on a work list: a chain of equal distances between parallel lines is as
// long as the host makes it. The order is that of a call per step: each distance of A's cluster from
// the last collected, each candidate of A''s cluster from the last collected, the step from (A', B')
// taken whole before the next candidate.
struct equal_distance_walk {
  zrv2_mirror_prune_context& context;
  ZRV2_flag& flag;
  ZRV2_stack<ZRV2_g_node>& marked;

  void mark(ZRV2_g_node* g) {
    if (flag.is_marked(g)) return;
    flag.mark(g);
    marked.push(g);
  }

  struct level {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    std::vector<ZRV2_h_node*> distances;  // oldest first; read from the back
    std::size_t next_distance;
    ZRV2_g_node* a_partner = nullptr;
    std::vector<ZRV2_h_node*> candidates;  // of the current distance's partner
    std::size_t next_candidate = 0;
  };

  static std::vector<ZRV2_h_node*> collected(ZRV2_g_node* g, int kind) {
    ZRV2_stack<ZRV2_h_node> links;
    g->collect_constraints_of_kind(kind, links);
    std::vector<ZRV2_h_node*> out(links.count());
    for (std::size_t i = 0; i < links.count(); ++i) out[i] = links.at(i);
    return out;
  }

  void run(ZRV2_g_node* start_a, ZRV2_g_node* start_b) {
    ZRV2_d_node* const source = context.source;
    const bool source_member = zrv2_is_equal_distance_member(source);
    std::vector<level> levels;
    auto enter = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
      if (a == nullptr || b == nullptr || !pair_kinds_walked(a, b)) return;
      mark(a);
      mark(b);
      std::vector<ZRV2_h_node*> distances = collected(a, DISTANCE);
      const std::size_t n = distances.size();
      levels.push_back(level{a, b, std::move(distances), n, nullptr, {}, 0});
    };
    enter(start_a, start_b);
    while (!levels.empty()) {
      level& top = levels.back();
      if (top.next_candidate == 0) {
        // The next distance of A's cluster whose partner is not in B's class.
        top.a_partner = nullptr;
        while (top.next_distance > 0 && top.a_partner == nullptr) {
          ZRV2_h_node* const link = top.distances[--top.next_distance];
          ZRV2_d_node* const e = constraint_of(link);
          ZRV2_g_node* const a_partner = far_node(link);
          if (e == nullptr || !zrv2_is_equal_distance_member(e) || a_partner == nullptr || in_class(a_partner, top.b))
            continue;
          top.a_partner = a_partner;
        }
        if (top.a_partner == nullptr) {
          levels.pop_back();
          continue;
        }
        top.candidates = collected(top.a_partner, source->kind);
        top.next_candidate = top.candidates.size();
        if (top.next_candidate == 0) continue;
      }
      ZRV2_h_node* const link = top.candidates[--top.next_candidate];
      ZRV2_d_node* const l = constraint_of(link);
      ZRV2_g_node* const b_partner = far_node(link);
      ZRV2_g_node* const a = top.a;
      ZRV2_g_node* const b = top.b;
      ZRV2_g_node* const a_partner = top.a_partner;
      if (l == nullptr || b_partner == nullptr || in_class(b_partner, a)) continue;
      if (!same_equal_group(a, a_partner, b, b_partner)) continue;
      if (context.is_handled(l)) continue;
      if (flag.is_marked(a_partner) && flag.is_marked(b_partner)) continue;
      if (zrv2_is_equal_distance_member(l) == source_member) l->release_with_status(PRUNED);
      enter(a_partner, b_partner);  // `top` may move with the list; it is not read again here
    }
  }
};

}  // namespace

void zrv2_equal_distance_walk(zrv2_mirror_prune_context& context, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (context.source == nullptr || a == nullptr || b == nullptr) return;
  ZRV2_flag flag(pool_of(a));
  if (!usable(flag)) return;
  ZRV2_stack<ZRV2_g_node> marked;
  equal_distance_walk walk{context, flag, marked};
  walk.run(a, b);
  for (std::size_t i = 0; i < marked.count(); ++i) flag.clear_mark(marked.at(i));
  flag.release();
}
