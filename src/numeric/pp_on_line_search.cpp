#include "numeric/pp_on_line_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/point_pair_rows.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

thread_local ZRV2_pp_line_search_scope* active_scope = nullptr;

constexpr int kHalfSpaceLeft = 1;
constexpr int kHalfSpaceRight = 2;
constexpr std::uint32_t kMeasuredFromOtherEnd = ZRV2_dimension_data::kNegated;  // dimension data bit 17

// The COINCIDENT links around a point: its own and those of the geometry of its location class.
void links_around(ZRV2_subdiagram* s, ZRV2_g_node* point, ZRV2_stack<ZRV2_h_node>& out) {
  zrv2_walk::for_all_links(point->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT) out.push(link);
  });
  if (active_scope != nullptr && active_scope->owner == s) active_scope->cluster_coincidences(point, out);
  else s->collect_cluster_coincidences(point, out);
}

ZRV2_g_node* line_at(ZRV2_h_node* link) {
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  return far != nullptr && far->kind() == kGKindLine ? far : nullptr;
}

bool same_line(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a == b || (a->identity_class > 0 && a->identity_class == b->identity_class);
}

// Some node around the other point is this line or shares its identity class.
bool shared_with(ZRV2_g_node* line, const ZRV2_stack<ZRV2_h_node>& around) {
  for (std::size_t i = 0; i < around.count(); ++i) {
    ZRV2_g_node* const far = zrv2_walk::far_node(around.at(i));
    if (far != nullptr && same_line(line, far)) return true;
  }
  return false;
}

// The line's representative in the subdiagram: through the active scope's table when it serves this
// subdiagram, else by the subdiagram's own search.
ZRV2_g_node* representative_of(ZRV2_subdiagram* s, ZRV2_g_node* line) {
  if (active_scope != nullptr && active_scope->owner == s) return active_scope->representative(line);
  return s->class_representative(line);
}

// Sorts (class, node) pairs by class, keeping the order of the pairs of one class. A short table is
// sorted by insertion, which is stable and needs no buffer; a long one by the library's stable sort.
// Both give the same order.
void stable_sort_by_class(std::vector<std::pair<std::int32_t, ZRV2_g_node*>>& table) {
  constexpr std::size_t kInsertionSortMost = 32;
  if (table.size() > kInsertionSortMost) {
    std::stable_sort(table.begin(), table.end(),
                     [](const std::pair<std::int32_t, ZRV2_g_node*>& a,
                        const std::pair<std::int32_t, ZRV2_g_node*>& b) { return a.first < b.first; });
    return;
  }
  for (std::size_t i = 1; i < table.size(); ++i) {
    const std::pair<std::int32_t, ZRV2_g_node*> entry = table[i];
    std::size_t j = i;
    for (; j > 0 && entry.first < table[j - 1].first; --j) table[j] = table[j - 1];
    table[j] = entry;
  }
}

}  // namespace

ZRV2_pp_line_search_scope::ZRV2_pp_line_search_scope(ZRV2_subdiagram* subdiagram)
    : owner(subdiagram), previous_(active_scope) {
  active_scope = this;
}

ZRV2_pp_line_search_scope::~ZRV2_pp_line_search_scope() { active_scope = previous_; }

void ZRV2_pp_line_search_scope::build() {
  if (built_ || owner == nullptr) return;
  built_ = true;
  // Each table is reserved whole for the records it can take.
  const std::size_t classed = owner->primary_records.size() + owner->secondary_records.size();
  records_.reserve(classed + owner->member_records.size());
  first_of_class_.reserve(classed);
  location_members_.reserve(classed);
  for (const auto* list : {&owner->primary_records, &owner->secondary_records, &owner->member_records})
    for (const auto& r : *list)
      if (r != nullptr && r->g_node != nullptr) records_.push_back(r->g_node);
  std::sort(records_.begin(), records_.end(), std::less<const ZRV2_g_node*>());
  for (const auto* list : {&owner->primary_records, &owner->secondary_records})
    for (const auto& r : *list)
      if (r != nullptr && r->g_node != nullptr && r->g_node->identity_class > 0)
        first_of_class_.emplace_back(r->g_node->identity_class, r->g_node);
  // Stable: the first node of each class met is the first of its run.
  stable_sort_by_class(first_of_class_);
  // The order of the subdiagram's own search: secondary records from the last, then primary ones.
  auto add_member = [this](ZRV2_g_node* node) {
    if (node != nullptr && node->location_class != 0) location_members_.emplace_back(node->location_class, node);
  };
  for (auto it = owner->secondary_records.rbegin(); it != owner->secondary_records.rend(); ++it)
    add_member(*it ? (*it)->g_node : nullptr);
  for (const auto& r : owner->primary_records) add_member(r ? r->g_node : nullptr);
  stable_sort_by_class(location_members_);
}

void ZRV2_pp_line_search_scope::cluster_coincidences(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& out) {
  if (g == nullptr || g->location_class == 0) return;
  build();
  const std::pair<std::int32_t, ZRV2_g_node*> key{g->location_class, nullptr};
  const auto by_class = [](const std::pair<std::int32_t, ZRV2_g_node*>& a,
                           const std::pair<std::int32_t, ZRV2_g_node*>& b) { return a.first < b.first; };
  const auto [first, last] = std::equal_range(location_members_.begin(), location_members_.end(), key, by_class);
  for (auto it = first; it != last; ++it) zrv2_push_location_coincidences(it->second, out);
}

void zrv2_push_location_coincidences(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out) {
  const int kind = node->kind();
  const bool circle = kind == kGKindCircle || kind == kGKindFixedRadiusCircle;
  if (kind != kGKindPoint && !circle) return;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != COINCIDENT) return;
    if (!circle || link->acts_on_circle_centre() != 0) out.push(link);
  });
}

ZRV2_g_node* ZRV2_pp_line_search_scope::representative(ZRV2_g_node* line) {
  if (owner == nullptr || line == nullptr) return nullptr;
  // A set subdiagram's search also looks into the members of its sets: left to the subdiagram.
  if (zrv2_set_search(owner->context) != 0 && owner->is_set_occurrence() == 0) return owner->class_representative(line);
  build();
  if (std::binary_search(records_.begin(), records_.end(), line, std::less<const ZRV2_g_node*>())) return line;
  if (line->identity_class <= 0) return nullptr;
  const auto it =
      std::lower_bound(first_of_class_.begin(), first_of_class_.end(), line->identity_class,
                       [](const std::pair<std::int32_t, ZRV2_g_node*>& p, std::int32_t k) { return p.first < k; });
  return it != first_of_class_.end() && it->first == line->identity_class ? it->second : nullptr;
}

ZRV2_g_node* zrv2_find_pp_line(ZRV2_subdiagram* s, ZRV2_g_node* first, ZRV2_g_node* second) {
  if (s == nullptr || first == nullptr || second == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> around_first;
  ZRV2_stack<ZRV2_h_node> around_second;
  links_around(s, first, around_first);
  links_around(s, second, around_second);
  ZRV2_g_node* best = nullptr;
  ZRV2_g_node* best_line = nullptr;
  for (std::size_t i = 0; i < around_first.count(); ++i) {
    ZRV2_g_node* const line = line_at(around_first.at(i));
    ZRV2_g_node* const derived = line != nullptr ? representative_of(s, line) : nullptr;
    if (derived == nullptr) continue;
    if (best_line != nullptr && line->get_id() <= best_line->get_id()) continue;
    if (shared_with(line, around_second) || s->has_kind_through_images(line, second, COINCIDENT)) {
      best = derived;
      best_line = line;
    }
  }
  if (best != nullptr) return best;
  for (std::size_t i = 0; i < around_second.count(); ++i) {
    ZRV2_g_node* const line = line_at(around_second.at(i));
    ZRV2_g_node* const derived = line != nullptr ? representative_of(s, line) : nullptr;
    if (derived != nullptr && s->has_kind_through_images(derived, first, COINCIDENT)) return derived;
  }
  return nullptr;
}

int zrv2_order_along_line(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_geometry* line, double linear_resolution) {
  if (first == nullptr || second == nullptr || line == nullptr) return 0;
  ZRV2_vector_2d a, b, d(1.0, 0.0);
  first->reference_point(a, 1);
  second->reference_point(b, 1);
  line->line_direction(d, 1);
  const double length = std::hypot(d.x, d.y);
  if (length > 0.0) d = ZRV2_vector_2d(d.x / length, d.y / length);
  const double along = (a.x - b.x) * d.x + (a.y - b.y) * d.y;
  return along < -linear_resolution ? kHalfSpaceRight : kHalfSpaceLeft;
}

ZRV2_matrix_row* zrv2_make_pp_on_l_row(ZRV2_subdiagram* s, ZRV2_d_node* d, unsigned first_equation,
                                       ZRV2_node_list* list) {
  if (s == nullptr || d == nullptr || list == nullptr || s->context == nullptr) return nullptr;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  ZRV2_dimension_data* const data = d->dimension_data();
  if (a == nullptr || b == nullptr || data == nullptr) return nullptr;
  if (a->kind() != kGKindPoint || b->kind() != kGKindPoint) return nullptr;
  // The order below is that of a distance measured from the second point to the first with a value
  // that is not negative; a distance measured the other way or asking a negative value keeps the
  // plain distance row.
  if (data->test_flag(kMeasuredFromOtherEnd) || data->value(s->context) < 0.0) return nullptr;
  ZRV2_g_node* const line = zrv2_find_pp_line(s, a, b);
  if (line == nullptr) return nullptr;
  const double linear = s->context->linear_resolution;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_geometry* const gl = line->geometry_object();
  // The side is the order of the two points along the line: what placing copies of the points on a
  // copy of the line would decide for the dimension, read without making the copies.
  const int order = zrv2_order_along_line(ga, gb, gl, linear);
  if (order == 0) return nullptr;
  // Points within the linear resolution of each other have no order yet: either side starts them.
  const bool apart = zrv2_order_along_line(gb, ga, gl, linear) != order;
  int restore = 0;
  int saved = 0;
  const ZRV2_model_statistics* const counts = a->global_data;
  const int allowed = zrv2_alignment_update(counts != nullptr ? &counts->solve_state : nullptr);
  if (s->in_analysis() != 0) {
    if (s->is_last_chance() != 0) {
      restore = 1;
      saved = data->alignment_attribute(2);
    }
    // The alignment follows the half space (index 0 writes both); frozen attributes keep theirs.
    data->set_alignment_attribute(order, allowed, 0);
  } else {
    const int current = data->alignment_attribute(2);
    // An undecided half space, or one the points do not hold, takes their order as the current half
    // space only (index 2): the dimension's own alignment stays, and the next refresh of the
    // dimension's alignment starts again from it.
    if ((current != kHalfSpaceLeft && current != kHalfSpaceRight) || (apart && current != order))
      data->set_alignment_attribute(order, allowed, 2);
  }
  const int half_space = data->alignment_attribute(2);
  if (half_space != kHalfSpaceLeft && half_space != kHalfSpaceRight) return nullptr;
  // A side the points do not hold (a frozen attribute) would pull them past each other: the plain
  // distance row keeps their arrangement instead.
  if (apart && half_space != order) {
    if (restore != 0) data->set_alignment_attribute(saved, 1, 0);
    return nullptr;
  }
  return new ZRV2_pp_on_l_row(static_cast<int>(first_equation), a, b, line, d, restore, saved, list,
                              &s->context->flag_pool);
}
