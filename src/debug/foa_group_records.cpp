// Records of groups resolved as a whole by closed-form methods: a star construction, a symmetric pair,
// a resolved set and a symmetric-pattern chain. Each collects the freedoms that the group's
// constraints involve and runs the common chain-rule analysis of ZRV2_foa_indirect over the
// independent freedoms behind them.

#include <memory>
#include <vector>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_list_walk.h"
#include "debug/foa_processor.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "resolve/resolved_set.h"
#include "resolve/support_record.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_d_node* constraint_of(ZRV2_h_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
}

ZRV2_star_node* star_of(ZRV2_g_node* g) {
  return g != nullptr ? dynamic_cast<ZRV2_star_node*>(g->as_star_node()) : nullptr;
}

// The star node of a spoke link's constraint.
ZRV2_g_node* star_node_of_link(ZRV2_h_node* link) {
  ZRV2_d_node* d = constraint_of(link);
  return d != nullptr ? d->get_star_node() : nullptr;
}

// The single open r_node of a geometry; null when it has none or several.
ZRV2_v_node* single_r_node(ZRV2_g_node* g) {
  if (g == nullptr || g->r_links == nullptr || g->r_links->active_count != 1 || g->r_links->head == nullptr)
    return nullptr;
  return static_cast<ZRV2_ap_node*>(g->r_links->head)->node();
}

// Makes, stores and analyses the record of the star behind a spoke link, unless the star has one.
ZRV2_foa_star_data* make_star_record(ZRV2_h_node* spoke_link, ZRV2_foa_processor* processor) {
  ZRV2_g_node* star = star_node_of_link(spoke_link);
  if (star == nullptr || processor == nullptr) return nullptr;
  if (star->foa_data != nullptr) return dynamic_cast<ZRV2_foa_star_data*>(static_cast<ZRV2_foa_data*>(star->foa_data));
  auto* record = new ZRV2_foa_star_data(spoke_link, processor);
  processor->register_record(record, &star->foa_data);
  record->analyse();
  return record;
}

}  // namespace

// ---- star ----

ZRV2_foa_star_data::ZRV2_foa_star_data(ZRV2_h_node* spoke_link, ZRV2_foa_processor* processor)
    : ZRV2_foa_indirect(star_node_of_link(spoke_link), processor), spoke_link(spoke_link) {}

void ZRV2_foa_star_data::create_group_constraint_data() {
  if (ZRV2_d_node* spoke = constraint_of(spoke_link)) spoke->create_foa_data(this, spoke_link->owner_node());
}

// ---- symmetric pair ----

ZRV2_foa_symmetric_pair_data::ZRV2_foa_symmetric_pair_data(ZRV2_symmetric_pair* pair, ZRV2_foa_processor* processor)
    : ZRV2_foa_indirect(pair, processor), pair(pair) {
  ZRV2_star_node* star = star_of(pair->star);
  if (star != nullptr && star->first_spoke != nullptr) make_star_record(star->first_spoke->first_link(), processor);
}

void ZRV2_foa_symmetric_pair_data::create_group_constraint_data() {
  // 1. the members, then the radius equality kept apart
  for (std::int32_t i = 0; i < pair->member_count; ++i) {
    ZRV2_h_node* link = pair->members != nullptr ? pair->members[i] : nullptr;
    if (ZRV2_d_node* d = constraint_of(link)) d->create_foa_data(this, link->owner_node());
  }
  if (ZRV2_d_node* extra = pair->equal_radius) extra->create_foa_data(this, extra->first_end_node());
  // 2. a single dimension on one of the two mirrored geometries
  ZRV2_g_node* s1 = pair->star != nullptr ? zrv2_star_first_end(pair->star) : nullptr;
  ZRV2_g_node* s2 = pair->star != nullptr ? zrv2_star_second_end(pair->star) : nullptr;
  ZRV2_v_node* r = single_r_node(s1);
  if (r == nullptr) r = single_r_node(s2);
  if (r != nullptr) r->create_foa_data(this, nullptr);
  // 3.
  if (add_singular_tangent_data() && pair->member_count <= 2) return;
  // 4. A tangency met through the mirror image: a point held on a geometry on one side, its partner
  // on the other side held on a geometry whose image touches the first.
  add_mirrored_tangent_data(s1, s2);
}

void ZRV2_foa_symmetric_pair_data::add_mirrored_tangent_data(ZRV2_g_node* s1, ZRV2_g_node* s2) {
  ZRV2_star_node* const star = star_of(pair->star);
  ZRV2_g_node* const axis_node = star != nullptr ? star->third_end() : nullptr;
  ZRV2_geometry* const axis = axis_node != nullptr ? axis_node->geometry_object() : nullptr;
  if (constraint_list == nullptr || axis == nullptr) return;
  // The coincidences of the list, in list order.
  std::vector<ZRV2_foa_c_data*> b;
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* m) {
    auto* c = static_cast<ZRV2_foa_c_data*>(m);
    if (c->own_end() != nullptr && c->is_tangent() == 0 && c->is_coincident() != 0) b.push_back(c);
  });
  if (b.size() < 2) return;
  auto side_of = [s1, s2](ZRV2_foa_c_data* c) {
    ZRV2_g_node* const own = c->own_end() != nullptr ? c->own_end()->owner_node() : nullptr;
    if (own == nullptr || own->identity_class <= 0) return 0;
    if (s1 != nullptr && own->identity_class == s1->identity_class) return 1;
    if (s2 != nullptr && own->identity_class == s2->identity_class) return 2;
    return 0;
  };
  auto other_of = [](ZRV2_foa_c_data* c) -> ZRV2_g_node* {
    ZRV2_h_node* const own = c->own_end();
    ZRV2_d_node* const d = constraint_of(own);
    if (d == nullptr) return nullptr;
    return own == d->first_link() ? d->second_end_node() : d->first_end_node();
  };
  // Lines and circles only: the image of a free-form curve is not tested.
  auto plain = [](ZRV2_g_node* g) {
    const int k = g->kind();
    return k == LINE || k == CIRCLE || k == FIXED_RADIUS_CIRCLE;
  };
  const double touch = processor->linear_resolution();
  for (std::size_t i = 0; i < b.size(); ++i) {
    for (std::size_t j = i + 1; j < b.size(); ++j) {
      ZRV2_foa_c_data* const p = b[i];
      ZRV2_foa_c_data* const q = b[j];
      const int side_p = side_of(p);
      const int side_q = side_of(q);
      if (side_p == 0 || side_q == 0 || side_p == side_q) continue;
      ZRV2_g_node* const g1 = other_of(p);
      ZRV2_g_node* const g2 = other_of(q);
      if (g1 == nullptr || g2 == nullptr || !plain(g1) || !plain(g2)) continue;
      if (g1->kind() == LINE && g2->kind() == LINE) continue;
      ZRV2_geometry* const x = g1->geometry_object();
      ZRV2_geometry* const y = g2->geometry_object();
      if (x == nullptr || y == nullptr) continue;
      std::unique_ptr<ZRV2_copy_geometry> image = ZRV2_copy_geometry::construct_copy_of(*y);
      image->apply_placement_transform(axis);
      if (!zrv2_geometries_touch(x, image.get(), touch)) continue;
      auto* record = new ZRV2_foa_sym_pair_g_gtang_singular_tangent(p, q, this, star);
      record->count_help_freedoms();
      return;
    }
  }
}

// ---- resolved sets ----

void ZRV2_foa_resolved_set_base::create_group_constraint_data() {
  const int n = constraint_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_h_node* link = constraint_link(i);
    if (link != nullptr && link->node() != nullptr) link->node()->create_foa_data(this, link->owner_node());
  }
  if (detects_tangencies()) add_singular_tangent_data();
}

void ZRV2_foa_resolved_set_base::collect_group_freedoms(ZRV2_foa_freedom_node_list* list) {
  ZRV2_stack<ZRV2_foa_freedom_node> groups;
  add_equal_group_freedoms(&groups);
  while (ZRV2_foa_freedom_node* f = groups.pop()) f->move_to_list(list, list->head);
  ZRV2_foa_indirect::collect_group_freedoms(list);
}

ZRV2_foa_resolved_set_data::ZRV2_foa_resolved_set_data(ZRV2_resolved_set* set, ZRV2_foa_processor* processor)
    : ZRV2_foa_resolved_set_base(set, processor), set(set) {}

int ZRV2_foa_resolved_set_data::constraint_count() { return set->link_count(); }
ZRV2_h_node* ZRV2_foa_resolved_set_data::constraint_link(int i) { return set->link(i); }
bool ZRV2_foa_resolved_set_data::set_mode_is_one() { return set->state() == 1; }
int ZRV2_foa_resolved_set_data::set_marker_kind() { return set->translating != 0 ? 1 : 0; }

ZRV2_foa_symmpatt_res_set_data::ZRV2_foa_symmpatt_res_set_data(ZRV2_symmpatt_res_set* set,
                                                               ZRV2_foa_processor* processor)
    : ZRV2_foa_resolved_set_base(set, processor), set(set) {
  if (set->spoke_count <= 0 || set->supports == nullptr) return;
  stars = new ZRV2_foa_star_data*[set->spoke_count];
  for (std::int32_t i = 0; i < set->spoke_count; ++i) {
    ZRV2_star_support* support = set->supports[i];
    ZRV2_foa_star_data* record = support != nullptr ? make_star_record(support->link, processor) : nullptr;
    // Spokes of one star share its record: each star once.
    bool seen = record == nullptr;
    for (std::int32_t k = 0; k < star_count && !seen; ++k) seen = stars[k] == record;
    if (!seen) stars[star_count++] = record;
  }
}

ZRV2_foa_symmpatt_res_set_data::~ZRV2_foa_symmpatt_res_set_data() { delete[] stars; }

int ZRV2_foa_symmpatt_res_set_data::constraint_count() { return set->member_count; }

ZRV2_h_node* ZRV2_foa_symmpatt_res_set_data::constraint_link(int i) {
  return i >= 0 && i < set->member_count && set->members != nullptr ? set->members[i] : nullptr;
}
