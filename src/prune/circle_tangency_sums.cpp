// Tangency configurations around circles (tail rule). Every circle gets the per-circle sub-rules;
// then the configurations of two concentric pairs of circles touching two parallel lines are
// recorded, and a later record whose pairs carry the radius classes of an earlier one (but are not
// the same four circles up to identity and symmetry) repeats it: one of its tangencies is implied.
// A second pass over concentric groups prunes a tangency repeated with swapped radii.

#include "prune/circle_tangency_sums.h"

#include "geometry/analysis/alignment_codes.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/circle_tangency_subrules.h"
#include "prune/over_definition_rules.h"
#include "prune/tangent_chain_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// The concentric relation's bit among the relation bits of a constraint.
constexpr int kConcentricRelation = ZRV2_d_node::kRelationLocation;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
bool distinct(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && (x->identity_class <= 0 || x->identity_class != y->identity_class);
}

void links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

// {x, y} = {u, v} as unordered pairs.
bool same_pair(std::int32_t x, std::int32_t y, std::int32_t u, std::int32_t v) {
  return (x == u && y == v) || (x == v && y == u);
}

// The product of the first two alignment signs of the constraint.
int alignment_product(ZRV2_d_node* d) {
  int s1 = 0;
  int s2 = 0;
  int s3 = 0;
  zrv2_decode_alignment_signs(zrv2_d_node_sense(d, 2), s1, s2, s3);
  return s1 * s2;
}

// The pass switch of the context is on while the duplicate records are pruned.
class PassSwitchScope {
 public:
  explicit PassSwitchScope(ZRV2_manager_globals* context)
      : word_(context != nullptr ? &context->pass_switch : nullptr) {
    if (word_ != nullptr) zrv2_switch_on(word_);
  }
  ~PassSwitchScope() {
    if (word_ != nullptr) zrv2_switch_off(word_);
  }
  PassSwitchScope(const PassSwitchScope&) = delete;
  PassSwitchScope& operator=(const PassSwitchScope&) = delete;

 private:
  int* word_;
};

// Frees the records left on the stack, whatever path leaves the rule.
struct RecordStackOwner {
  zrv2_tangent_record_stack& stack;
  ~RecordStackOwner() {
    while (zrv2_tangent_line_record* r = stack.pop()) delete r;
  }
};

}  // namespace

// ---- Mirror-class numbers ----

zrv2_mirror_class_loan::~zrv2_mirror_class_loan() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->first->order_number = it->second;
}

std::int32_t zrv2_mirror_class_loan::number_of(const ZRV2_node* node) const {
  return node != nullptr && numbered_.is_marked(node) ? node->order_number : 0;
}

void zrv2_mirror_class_loan::set_mirror_class_number(ZRV2_g_node* node, std::int32_t number) {
  if (node == nullptr || number_of(node) != 0) return;
  ZRV2_stack<ZRV2_g_node> work;
  auto give = [&](ZRV2_g_node* g) {
    if (g == nullptr || number_of(g) != 0) return;
    saved_.emplace_back(g, g->order_number);
    numbered_.mark(g);
    g->order_number = number;
    work.push(g);
  };
  give(node);
  while (ZRV2_g_node* g = work.pop()) {
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      if (is_identity(d)) give(far_node(link));
      else if (d->kind == SYMMETRY) give(link->star_partner());
    });
  }
}

// ---- Records ----

void zrv2_collect_tangent_line_records(ZRV2_g_node* a, zrv2_tangent_record_stack& stack, ZRV2_flag& flag) {
  if (!is_circle(a)) return;
  ZRV2_stack<ZRV2_h_node> on_a;
  links_of(a, TANGENT, on_a);
  ZRV2_stack<ZRV2_h_node> on_group;
  a->collect_relation_boundary_of_kind(kConcentricRelation, TANGENT, on_group);
  ZRV2_stack<ZRV2_h_node> on_l;
  ZRV2_stack<ZRV2_h_node> on_l2;
  for (std::size_t i1 = 0; i1 < on_a.count(); ++i1) {
    ZRV2_h_node* const t1 = on_a.at(i1);
    ZRV2_g_node* const l = far_node(t1);
    if (!is_line(l)) continue;
    for (std::size_t i2 = 0; i2 < on_group.count(); ++i2) {
      ZRV2_h_node* const t2 = on_group.at(i2);
      if (!t2->is_active()) continue;
      ZRV2_g_node* const b = t2->owner_node();
      ZRV2_g_node* const l2 = far_node(t2);
      if (!is_circle(b) || !distinct(b, a) || !is_line(l2) || l2->same_direction_class(l) == 0) continue;
      links_of(l, TANGENT, on_l);
      for (std::size_t i3 = 0; i3 < on_l.count(); ++i3) {
        ZRV2_h_node* const t3 = on_l.at(i3);
        ZRV2_g_node* const e = far_node(t3);
        if (!is_circle(e)) continue;
        links_of(l2, TANGENT, on_l2);
        for (std::size_t i4 = 0; i4 < on_l2.count(); ++i4) {
          ZRV2_h_node* const t4 = on_l2.at(i4);
          ZRV2_g_node* const h = far_node(t4);
          if (!is_circle(h) || h->same_location_class(e) == 0) continue;
          if (!distinct(h, e)) continue;
          if ((a->same_radius_class(e) != 0 && b->same_radius_class(h) != 0) ||
              (a->same_radius_class(h) != 0 && b->same_radius_class(e) != 0))
            continue;
          if (flag.is_marked(a) && flag.is_marked(b) && flag.is_marked(e) && flag.is_marked(h)) continue;
          for (ZRV2_g_node* g : {a, b, e, h}) flag.mark(g);
          auto* const record = new zrv2_tangent_line_record;
          record->link1 = t1;
          record->link2 = t2;
          record->link3 = t3->partner;
          record->link4 = t4->partner;
          stack.push(record);
        }
      }
    }
  }
}

int zrv2_tangent_records_repeat(zrv2_tangent_line_record* earlier, zrv2_tangent_line_record* later,
                                zrv2_mirror_class_loan& numbers) {
  if (earlier == nullptr || later == nullptr) return 0;
  std::int32_t rc[4], mc[4], rd[4], md[4];
  auto read = [&](zrv2_tangent_line_record* r, std::int32_t* radius, std::int32_t* mirror) {
    ZRV2_h_node* const links[4] = {r->link1, r->link2, r->link3, r->link4};
    for (int i = 0; i < 4; ++i) {
      ZRV2_g_node* const circle = links[i] != nullptr ? links[i]->owner_node() : nullptr;
      radius[i] = circle != nullptr ? circle->radius_class : 0;
      if (circle != nullptr && numbers.number_of(circle) == 0)
        numbers.set_mirror_class_number(circle, numbers.next_number());
      mirror[i] = circle != nullptr ? numbers.number_of(circle) : 0;
    }
  };
  read(earlier, rc, mc);
  read(later, rd, md);
  // Each pair of a record states one relation between its two radii and the distance of the lines.
  // A pair of the later record with the radius classes of a pair of the earlier one states that
  // relation again, unless it is the same two circles (up to identity and symmetry): the answer
  // names the later record's pair that repeats.
  if (same_pair(rc[0], rc[1], rd[0], rd[1]) && same_pair(rc[2], rc[3], rd[2], rd[3])) {
    if (!same_pair(mc[0], mc[1], md[0], md[1])) return kFirstPairRepeats;
    return same_pair(md[2], md[3], mc[2], mc[3]) ? 0 : kSecondPairRepeats;
  }
  if (same_pair(rc[0], rc[1], rd[2], rd[3]) && same_pair(rd[0], rd[1], rc[2], rc[3])) {
    if (!same_pair(mc[0], mc[1], md[2], md[3])) return kSecondPairRepeats;
    return same_pair(md[0], md[1], mc[2], mc[3]) ? 0 : kFirstPairRepeats;
  }
  return 0;
}

int zrv2_prune_tangent_record(zrv2_tangent_line_record* record, int pair) {
  if (record == nullptr) return 0;
  record->active = 0;
  ZRV2_h_node* const links[4] = {record->link1, record->link2, record->link3, record->link4};
  // Only a tangency of the repeating pair is implied; the other pair's are not.
  const int from = pair == kSecondPairRepeats ? 2 : 0;
  // The pair says one thing twice: once one of its tangencies is gone (another rule found it implied
  // after the records were made), the repetition is taken out and the other one must stay.
  for (int i = from; i < from + 2; ++i)
    if (links[i] == nullptr || !links[i]->is_active()) return 0;
  for (int i = from; i < from + 2; ++i) {
    ZRV2_h_node* const link = links[i];
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !link->is_active()) continue;
    d->release_with_status(PRUNED);
    ZRV2_stack<ZRV2_node> start;
    for (ZRV2_h_node* l : links)
      if (ZRV2_d_node* const s = constraint_of(l)) start.push(s);
    ZRV2_h_node* const first = d->first_link();
    ZRV2_g_node* const first_end = first != nullptr ? first->owner_node() : nullptr;
    ZRV2_manager_globals* const context = first_end != nullptr ? first_end->context : nullptr;
    zrv2_mirror_prune_same_kind(d, &start, context, 1);
    zrv2_mirror_prune_equal_distances(d, &start, context);
    return 1;
  }
  return 0;
}

int zrv2_prune_duplicate_tangent_records(zrv2_tangent_record_stack& stack) {
  RecordStackOwner owner{stack};
  zrv2_tangent_line_record* const top = stack.at(0);
  ZRV2_g_node* const circle = top != nullptr && top->link1 != nullptr ? top->link1->owner_node() : nullptr;
  if (circle == nullptr || circle->context == nullptr) return 0;
  zrv2_mirror_class_loan numbers(&circle->context->flag_pool);
  int pruned = 0;
  for (std::size_t i = 0; i < stack.count(); ++i) {
    zrv2_tangent_line_record* const r1 = stack.at(i);
    if (r1->active == 0) continue;
    for (std::size_t j = i + 1; j < stack.count(); ++j) {
      zrv2_tangent_line_record* const r2 = stack.at(j);
      if (r2->active == 0 || r1->active == 0) continue;
      if (const int pair = zrv2_tangent_records_repeat(r1, r2, numbers)) pruned += zrv2_prune_tangent_record(r2, pair);
    }
  }
  return pruned;
}

// ---- Concentric groups with swapped radii ----

int zrv2_prune_concentric_swapped_tangents(ZRV2_g_node* a, ZRV2_flag& flag) {
  if (!is_circle(a)) return 0;
  ZRV2_stack<ZRV2_g_node> group;
  a->collect_concentric_group(1, group);
  ZRV2_stack<ZRV2_g_node> listed;
  ZRV2_stack<ZRV2_h_node> scratch;
  // Gathering order: the group stack from its oldest entry (A first).
  for (std::size_t i = group.count(); i-- > 0;) {
    ZRV2_g_node* const c = group.at(i);
    if (!is_circle(c)) continue;
    flag.mark(c);
    links_of(c, TANGENT, scratch);
    if (!scratch.empty()) listed.push(c);
  }
  if (listed.count() < 2) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> on_x;
  ZRV2_stack<ZRV2_h_node> on_y;
  // listed.at(count - 1) is the first listed.
  const std::size_t n = listed.count();
  for (std::size_t ix = 0; ix < n; ++ix) {
    ZRV2_g_node* const x = listed.at(n - 1 - ix);
    for (std::size_t iy = ix + 1; iy < n; ++iy) {
      ZRV2_g_node* const y = listed.at(n - 1 - iy);
      links_of(x, TANGENT, on_x);
      for (std::size_t iq = 0; iq < on_x.count(); ++iq) {
        ZRV2_h_node* const q = on_x.at(iq);
        ZRV2_g_node* const z = far_node(q);
        ZRV2_d_node* const qd = constraint_of(q);
        if (!is_circle(z) || z->same_radius_class(y) == 0 || qd == nullptr) continue;
        links_of(y, TANGENT, on_y);
        for (std::size_t io = 0; io < on_y.count(); ++io) {
          ZRV2_h_node* const o = on_y.at(io);
          ZRV2_g_node* const w = far_node(o);
          ZRV2_d_node* const od = constraint_of(o);
          if (!is_circle(w) || w->same_radius_class(x) == 0 || w->same_location_class(z) == 0 || od == nullptr)
            continue;
          if (!o->is_active()) continue;
          if (alignment_product(qd) == alignment_product(od)) {
            od->release_with_status(PRUNED);
            result = 1;
            break;
          }
        }
      }
    }
  }
  return result;
}

// ---- Rule entry ----

int zrv2_prune_circle_tangency_sums(ZRV2_g_node_list* unknown, int equal_radii) {
  if (equal_radii == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = static_cast<ZRV2_g_node*>(unknown->head);
  ZRV2_manager_globals* const context = first->context;
  if (context == nullptr) return 0;
  int sum = 0;
  zrv2_tangent_record_stack records;
  RecordStackOwner owner{records};
  {
    ZRV2_auto_flag f1(&context->flag_pool);
    ZRV2_auto_flag f2(&context->flag_pool);
    unknown->for_each_flat([&](ZRV2_g_node* g) {
      if (f1.is_marked(g)) return;
      if (is_circle(g)) {
        sum += zrv2_prune_equal_tangents_to_common(g);
        sum += zrv2_prune_equal_tangents_across_line(g);
        sum += zrv2_prune_equal_tangents_in_corner(g);
        sum += zrv2_prune_mutual_centre_coincidence(g);
        sum += zrv2_prune_swapped_tangents_through_parallel(g);
        zrv2_collect_tangent_line_records(g, records, f2);
        sum += zrv2_prune_mirrored_tangent_lines(g);
        sum += zrv2_prune_tangent_circle_ring(g);
        sum += zrv2_prune_tangent_chains_rows(g, nullptr, nullptr);
        sum += zrv2_prune_parallelogram_centres(g);
      }
      g->mark_identity_group(f1, nullptr, nullptr);
    });
    unknown->clear_flag(&f1);
    unknown->clear_flag(&f2);
    unknown->for_each_flat([&](ZRV2_g_node* g) {
      if (f1.is_marked(g)) return;
      if (is_circle(g)) sum += zrv2_prune_concentric_swapped_tangents(g, f1);
      g->mark_identity_group(f1, nullptr, nullptr);
    });
    unknown->clear_flag(&f1);
  }
  {
    PassSwitchScope on(context);
    sum += zrv2_prune_duplicate_tangent_records(records);
  }
  return sum > 0 ? 1 : 0;
}
