// Small enquiries of a geometry node about its neighbourhood, its canonical ordering and the iterator
// over a geometry-node list that descends into set members.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/memo_cast.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/tolerances.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry_node_order_key.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "manager/stack.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kConstraintCoincident = 6;
constexpr int kConstraintTangent = 7;

// The g_node at the other end of an end link's constraint; null for a link without partner.
ZRV2_g_node* partner_of(ZRV2_node* link) {
  const ZRV2_h_node* partner = static_cast<ZRV2_h_node*>(link)->partner;
  return partner != nullptr ? partner->owner_node() : nullptr;
}

ZRV2_d_node* constraint_of(ZRV2_node* link) {
  ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(link)->node();
  return v != nullptr ? v->to_d_node() : nullptr;
}

bool in_one_identity_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// Visits the end links of g (every link, or the active ones only) until `visit` answers true; that
// link is returned, else null.
template <class Visit>
ZRV2_node* first_link(const ZRV2_g_node* g, bool active_only, Visit visit) {
  if (g->end_links == nullptr || g->end_links->head == nullptr) return nullptr;
  ZRV2_node* link = g->end_links->head;
  do {
    if (active_only && !static_cast<ZRV2_ap_node*>(link)->is_active()) return nullptr;  // active ones lead
    if (visit(link)) return link;
    link = link->next;
  } while (link != g->end_links->head);
  return nullptr;
}

using zrv2_kinds::is_set_kind;

// 1 when a is larger than b by more than tol, -1 when smaller by more, else 0.
int compare_with_tolerance(double a, double b, double tol) {
  if (a > b + tol) return 1;
  if (a < b - tol) return -1;
  return 0;
}

int compare_points(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, double tol) {
  const int by_x = compare_with_tolerance(a.x, b.x, tol);
  return by_x != 0 ? by_x : compare_with_tolerance(a.y, b.y, tol);
}

// Foot point of the origin on the line through p with unit direction d.
ZRV2_vector_2d origin_foot(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d) {
  const double t = -(p.x * d.x + p.y * d.y);
  return ZRV2_vector_2d{p.x + t * d.x, p.y + t * d.y};
}

int member_count(ZRV2_g_node* g) {
  ZRV2_node_list* members = g->member_list();
  if (members == nullptr || members->head == nullptr) return 0;
  int count = 0;
  ZRV2_node* node = members->head;
  do {
    ++count;
    node = node->next;
  } while (node != members->head);
  return count;
}

// Shape rules of the ordering (rule 6), chosen by kind.
enum : std::int32_t {
  kOrderShapeNone = 0,     // internal kinds: every pair ties
  kOrderShapeMembers = 1,  // sets: the member count
  kOrderShapeLine = 2,     // |direction x|, then the foot of the origin on the line
  kOrderShapePatt2d = 3,   // |first value|, |second value|, |first direction x|, |second direction x|
  kOrderShapePoint = 4,    // the reference point
  kOrderShapeCircle = 5,   // the reference point, then the radius
  kOrderShapeEllipse = 6,  // the reference point, the major and minor radii, |direction x|
};

}  // namespace

// ---- Canonical ordering keys ----

void zrv2_g_node_order_head(ZRV2_g_node* g, ZRV2_g_node_order_key& key) {
  key.fixed = g->is_fixed() ? 1 : 0;
  key.kind = g->kind();
  key.links = g->end_links != nullptr ? g->end_links->total_count : 0;
  key.radius_links = g->r_links != nullptr ? g->r_links->total_count : 0;
  key.variable = g->is_variable() != nullptr ? 1 : 0;
  key.value = key.variable != 0 ? zrv2_variable_value(g) : 0.0;
}

void zrv2_g_node_order_shape(ZRV2_g_node* g, ZRV2_g_node_order_key& key) {
  const int kind = key.kind;
  if (is_set_kind(kind)) {
    key.shape = kOrderShapeMembers;
    key.members = member_count(g);
    return;
  }
  if (zrv2_is_internal_kind(kind) && kind != kGKindPatt2d) {
    key.shape = kOrderShapeNone;
    return;
  }
  ZRV2_geometry* const geometry = g->geometry_object();
  key.has_geometry = geometry != nullptr ? 1 : 0;
  if (geometry == nullptr) {
    key.shape = kOrderShapeNone;
    return;
  }
  key.has_context = geometry->context != nullptr ? 1 : 0;
  if (geometry->context != nullptr) {
    key.linear = geometry->context->linear_resolution;
    key.angular = geometry->context->angular_resolution;
  }
  double* const v = key.values;
  if (kind == kGKindLine) {
    key.shape = kOrderShapeLine;
    ZRV2_vector_2d p, d;
    geometry->line_point(p, 1);
    geometry->line_direction(d, 1);
    const ZRV2_vector_2d foot = origin_foot(p, d);
    v[0] = std::fabs(d.x);
    v[1] = foot.x;
    v[2] = foot.y;
    return;
  }
  if (kind == kGKindPatt2d) {
    key.shape = kOrderShapePatt2d;
    double first = 0.0, second = 0.0;
    geometry->patt2d_values(first, second, 1);
    ZRV2_vector_2d d1, d2;
    geometry->patt2d_directions(d1, d2, 1);
    v[0] = std::fabs(first);
    v[1] = std::fabs(second);
    v[2] = std::fabs(d1.x);
    v[3] = std::fabs(d2.x);
    return;
  }
  ZRV2_vector_2d r;
  geometry->reference_point(r, 1);
  v[0] = r.x;
  v[1] = r.y;
  key.shape = kOrderShapePoint;
  if (kind == kGKindCircle) {
    key.shape = kOrderShapeCircle;
    v[2] = geometry->circle_radius(1);
  } else if (kind == kGKindEllipse) {
    key.shape = kOrderShapeEllipse;
    v[2] = geometry->ellipse_major_radius(1);
    v[3] = geometry->ellipse_minor_radius(1);
    ZRV2_vector_2d d;
    geometry->ellipse_direction(d, 1);
    v[4] = std::fabs(d.x);
  }
}

namespace {

// Rule 6 between two keys of one kind; the first node's context gives the tolerances.
int compare_order_shapes(const ZRV2_g_node_order_key& a, const ZRV2_g_node_order_key& b) {
  if (a.shape == kOrderShapeMembers) return a.members < b.members ? 1 : (a.members > b.members ? -1 : 0);
  if (a.shape == kOrderShapeNone || a.has_geometry == 0 || b.has_geometry == 0 || a.has_context == 0) return 0;
  const double linear = a.linear, angular = a.angular;
  const double* const u = a.values;
  const double* const w = b.values;
  int result = 0;
  switch (a.shape) {
    case kOrderShapeLine:
      result = compare_with_tolerance(u[0], w[0], angular);
      return result != 0 ? result : compare_points({u[1], u[2]}, {w[1], w[2]}, linear);
    case kOrderShapePatt2d:
      result = compare_with_tolerance(u[0], w[0], linear);
      if (result == 0) result = compare_with_tolerance(u[1], w[1], linear);
      if (result == 0) result = compare_with_tolerance(u[2], w[2], angular);
      return result != 0 ? result : compare_with_tolerance(u[3], w[3], angular);
    case kOrderShapePoint:
      return compare_points({u[0], u[1]}, {w[0], w[1]}, linear);
    case kOrderShapeCircle:
      result = compare_points({u[0], u[1]}, {w[0], w[1]}, linear);
      return result != 0 ? result : compare_with_tolerance(u[2], w[2], linear);
    case kOrderShapeEllipse:
      result = compare_points({u[0], u[1]}, {w[0], w[1]}, linear);
      if (result == 0) result = compare_with_tolerance(u[2], w[2], linear);
      if (result == 0) result = compare_with_tolerance(u[3], w[3], linear);
      return result != 0 ? result : compare_with_tolerance(u[4], w[4], angular);
    default:
      return 0;
  }
}

// Rules 1 to 5: fixity, kind, link counts, variables. 2 when the keys tie there and the shapes decide.
constexpr int kShapesDecide = 2;
int compare_order_heads(const ZRV2_g_node_order_key& a, const ZRV2_g_node_order_key& b) {
  if (a.fixed != b.fixed) return a.fixed != 0 ? 1 : -1;
  if (a.kind != b.kind) return a.kind < b.kind ? 1 : -1;
  if (a.links != b.links) return a.links < b.links ? 1 : -1;
  if (a.radius_links != b.radius_links) return a.radius_links < b.radius_links ? 1 : -1;
  if (a.variable != b.variable) return a.variable != 0 ? -1 : 1;
  if (a.variable != 0) return a.value > b.value ? 1 : (a.value < b.value ? -1 : 0);
  return kShapesDecide;
}

}  // namespace

int zrv2_compare_g_node_order_keys(const ZRV2_g_node_order_key& a, const ZRV2_g_node_order_key& b) {
  const int head = compare_order_heads(a, b);
  return head != kShapesDecide ? head : compare_order_shapes(a, b);
}

std::int32_t zrv2_link_order_key(ZRV2_node* node, ZRV2_link_order_key& key) {
  if (node == nullptr) return ZRV2_link_order_key::kNone;
  std::int32_t category = ZRV2_link_order_key::kConstraint;
  ZRV2_d_node* d = node->as_d_node();
  if (d == nullptr) {
    auto* const ap = zrv2_memo_cast<ZRV2_ap_node>(node);
    if (ap == nullptr || ap->linked_node == nullptr) return ZRV2_link_order_key::kNone;
    d = ap->linked_node->as_d_node();
    if (d == nullptr) return ZRV2_link_order_key::kNone;
    category = ZRV2_link_order_key::kLink;
  }
  key.category = category;
  key.kind = d->kind;
  key.first = d->first_end;
  key.second = d->second_end;
  key.first_read = ZRV2_link_order_key::kUnread;
  key.second_read = ZRV2_link_order_key::kUnread;
  key.first_kept = -1;
  key.second_kept = -1;
  return category;
}

namespace {

// Reads the key of end g up to `state` (head, or head and shape).
void read_end_key(ZRV2_g_node* g, ZRV2_g_node_order_key& key, std::int32_t& read, std::int32_t state) {
  if (read < ZRV2_link_order_key::kHeadRead) {
    zrv2_g_node_order_head(g, key);
    read = ZRV2_link_order_key::kHeadRead;
  }
  if (state == ZRV2_link_order_key::kShapeRead && read < ZRV2_link_order_key::kShapeRead) {
    zrv2_g_node_order_shape(g, key);
    read = ZRV2_link_order_key::kShapeRead;
  }
}

// The keys kept by an open ZRV2_order_key_scope: an open-addressed table from node to entry. The entry
// indices follow first sight, so the slots (placed by address) decide nothing about any order.
struct kept_key {
  ZRV2_g_node* node = nullptr;
  std::int32_t read = ZRV2_link_order_key::kUnread;
  ZRV2_g_node_order_key key;
};

class kept_keys {
 public:
  // The index of g's entry, made unread on first sight. A later call may move the entries.
  std::size_t find_or_add(ZRV2_g_node* g) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = slot_of(g, mask);; s = (s + 1) & mask) {
      const std::int32_t index = slots_[s];
      if (index < 0) {
        slots_[s] = static_cast<std::int32_t>(entries_.size());
        entries_.emplace_back();
        entries_.back().node = g;
        return entries_.size() - 1;
      }
      if (entries_[static_cast<std::size_t>(index)].node == g) return static_cast<std::size_t>(index);
    }
  }
  kept_key& at(std::size_t index) { return entries_[index]; }

  // Forgets every key. The storage stays for the next scope while the table has at most `kept_slots`
  // slots, else it goes. A few keys in a large table empty their own slots rather than the whole.
  void clear(std::size_t kept_slots) {
    if (slots_.size() > kept_slots) {
      std::vector<std::int32_t>().swap(slots_);
      std::vector<kept_key>().swap(entries_);
      return;
    }
    constexpr std::size_t kSlotsPerEntryToSweep = 16;
    if (kSlotsPerEntryToSweep * entries_.size() < slots_.size()) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t s = slot_of(entries_[i].node, mask);
        while (slots_[s] != static_cast<std::int32_t>(i)) s = (s + 1) & mask;  // entry i is in the table
        slots_[s] = -1;
      }
    } else if (!entries_.empty()) {
      std::fill(slots_.begin(), slots_.end(), -1);
    }
    entries_.clear();
  }

 private:
  static std::size_t slot_of(const ZRV2_g_node* g, std::size_t mask) {
    std::uint64_t v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(g));
    v ^= v >> 29;
    v *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(v >> 32) & mask;
  }
  void grow() {
    constexpr std::size_t kFirstSlots = 64;
    const std::size_t size = slots_.empty() ? kFirstSlots : 2 * slots_.size();
    slots_.assign(size, -1);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t s = slot_of(entries_[i].node, mask);
      while (slots_[s] >= 0) s = (s + 1) & mask;
      slots_[s] = static_cast<std::int32_t>(i);
    }
  }

  std::vector<std::int32_t> slots_;  // entry index, -1 when empty; a power of two long
  std::vector<kept_key> entries_;
};

// The keys of this thread's scopes. The storage stays from one scope to the next: a model of a few
// thousand ends grows the table to 8,192 slots (about 1 MB with its entries), which its next sorts
// then reuse; a larger table goes when its scope closes, and one larger than a small model needs
// (a few hundred keys) when a context is deleted.
thread_local kept_keys t_kept_keys;
// The table of the scope open on this thread, null when none is: a plain pointer, which the
// comparisons read without the guard that the table's own thread-local construction needs.
thread_local kept_keys* t_open_keys = nullptr;
constexpr std::size_t kKeptSlots = 8192;
constexpr std::size_t kSmallModelSlots = 1024;

[[gnu::always_inline]] inline int compare_read_end_keys(ZRV2_g_node* a, ZRV2_g_node_order_key& ka, std::int32_t& a_read, ZRV2_g_node* b,
                          ZRV2_g_node_order_key& kb, std::int32_t& b_read) {
  read_end_key(a, ka, a_read, ZRV2_link_order_key::kHeadRead);
  read_end_key(b, kb, b_read, ZRV2_link_order_key::kHeadRead);
  const int head = compare_order_heads(ka, kb);
  if (head != kShapesDecide) return head;
  read_end_key(a, ka, a_read, ZRV2_link_order_key::kShapeRead);
  read_end_key(b, kb, b_read, ZRV2_link_order_key::kShapeRead);
  return compare_order_shapes(ka, kb);
}

// ZRV2_g_node::compare of two different ends on their keys, the shapes read when the heads tie; in an
// open key scope the kept keys serve (each link looks its end up once), and the link's own copies
// stay unread.
int compare_end_keys(ZRV2_g_node* a, ZRV2_g_node_order_key& ka, std::int32_t& a_read, std::int32_t& a_kept,
                     ZRV2_g_node* b, ZRV2_g_node_order_key& kb, std::int32_t& b_read, std::int32_t& b_kept) {
  kept_keys* const open = t_open_keys;
  if (open == nullptr) return compare_read_end_keys(a, ka, a_read, b, kb, b_read);
  kept_keys& kept = *open;
  if (a_kept < 0) a_kept = static_cast<std::int32_t>(kept.find_or_add(a));
  if (b_kept < 0) b_kept = static_cast<std::int32_t>(kept.find_or_add(b));
  kept_key& ea = kept.at(static_cast<std::size_t>(a_kept));
  kept_key& eb = kept.at(static_cast<std::size_t>(b_kept));
  return compare_read_end_keys(a, ea.key, ea.read, b, eb.key, eb.read);
}

}  // namespace

ZRV2_order_key_scope::ZRV2_order_key_scope(const ZRV2_manager_globals* context) {
  if (t_open_keys != nullptr || zrv2_read_from_owner(context) != 0) return;
  t_open_keys = &t_kept_keys;
  opened_ = true;
}

ZRV2_order_key_scope::~ZRV2_order_key_scope() {
  if (!opened_) return;
  t_open_keys = nullptr;
  t_kept_keys.clear(kKeptSlots);
}

void zrv2_release_order_key_storage() {
  if (t_open_keys == nullptr) t_kept_keys.clear(kSmallModelSlots);
}

void zrv2_g_node_order_key(ZRV2_g_node* g, ZRV2_g_node_order_key& key) {
  kept_keys* const kept = t_open_keys;
  if (kept == nullptr) {
    zrv2_g_node_order_head(g, key);
    zrv2_g_node_order_shape(g, key);
    return;
  }
  kept_key& entry = kept->at(kept->find_or_add(g));
  read_end_key(g, entry.key, entry.read, ZRV2_link_order_key::kShapeRead);
  key = entry.key;
}

int zrv2_compare_link_order_keys(ZRV2_link_order_key& a, ZRV2_link_order_key& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? 1 : -1;
  if (a.first != b.first && a.first != nullptr && b.first != nullptr) {
    const int c = compare_end_keys(a.first, a.first_key, a.first_read, a.first_kept, b.first, b.first_key,
                                   b.first_read, b.first_kept);
    if (c != 0) return c;
  }
  if (a.second == nullptr || b.second == nullptr || a.second == b.second) return 0;
  return compare_end_keys(a.second, a.second_key, a.second_read, a.second_kept, b.second, b.second_key, b.second_read,
                          b.second_kept);
}

// ---- Canonical ordering ----

// The shapes are read only when the cheaper rules tie.
int ZRV2_g_node::compare(ZRV2_node* other_node) {
  if (other_node == this) return 0;
  ZRV2_g_node* other = other_node != nullptr ? other_node->as_g_node() : nullptr;
  if (other == nullptr) return 0;
  ZRV2_g_node_order_key a, b;
  zrv2_g_node_order_head(this, a);
  zrv2_g_node_order_head(other, b);
  const int head = compare_order_heads(a, b);
  if (head != kShapesDecide) return head;
  zrv2_g_node_order_shape(this, a);
  zrv2_g_node_order_shape(other, b);
  return compare_order_shapes(a, b);
}

// ---- Constraint finders ----

ZRV2_d_node* ZRV2_g_node::find_constraint(int constraint_kind, ZRV2_g_node* other, int active_only) {
  ZRV2_node* link = first_link(this, active_only != 0, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && d->kind == constraint_kind && partner_of(l) == other;
  });
  return link != nullptr ? constraint_of(link) : nullptr;
}

ZRV2_d_node* ZRV2_g_node::find_other_kind_constraint(ZRV2_g_node* other, int constraint_kind) {
  ZRV2_node* link = first_link(this, false, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && d->kind != constraint_kind && partner_of(l) == other;
  });
  return link != nullptr ? constraint_of(link) : nullptr;
}

int ZRV2_g_node::find_identity_constraint(ZRV2_g_node* other, ZRV2_d_node** out) {
  ZRV2_node* link = first_link(this, false, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && (d->d_flags & ZRV2_d_node::kIdentity) != 0 && partner_of(l) == other;
  });
  if (link == nullptr) return 0;
  if (out != nullptr) *out = constraint_of(link);
  return 1;
}

bool ZRV2_g_node::is_coincident_by_class(ZRV2_g_node* other) {
  return first_link(this, true, [&](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d != nullptr && d->kind == kConstraintCoincident && in_one_identity_class(partner_of(l), other);
         }) != nullptr;
}

bool ZRV2_g_node::is_tangent_by_class(ZRV2_g_node* other) {
  return first_link(this, true, [&](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d != nullptr && d->kind == kConstraintTangent && in_one_identity_class(partner_of(l), other);
         }) != nullptr;
}

int ZRV2_g_node::find_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out, ZRV2_stack<ZRV2_h_node>* collected) {
  if (other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> own;
  if (collected == nullptr) {
    collect_constraints_of_kind(kConstraintCoincident, own);
    collected = &own;
  }
  for (std::size_t i = 0; i < collected->count(); ++i) {
    ZRV2_h_node* const link = collected->at(i);
    if (!in_one_identity_class(partner_of(link), other)) continue;
    if (out != nullptr) *out = constraint_of(link);
    return 1;
  }
  return 0;
}

int ZRV2_g_node::find_best_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out,
                                                 ZRV2_stack<ZRV2_h_node>* collected) {
  if (other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> own;
  if (collected == nullptr) {
    zrv2_collect_active_constraints_of_kind(this, kConstraintCoincident, own);
    collected = &own;
  }
  ZRV2_h_node* best = nullptr;
  int best_active = -1;
  for (std::size_t i = 0; i < collected->count(); ++i) {
    ZRV2_h_node* const link = collected->at(i);
    if (!in_one_identity_class(partner_of(link), other)) continue;
    if (out == nullptr) return 1;
    const int active = (link->is_active() ? 1 : 0) + (link->partner != nullptr && link->partner->is_active() ? 1 : 0);
    if (active > best_active) {
      best = link;
      best_active = active;
      if (active == 2) break;
    }
  }
  if (best == nullptr) return 0;
  *out = constraint_of(best);
  return 1;
}

ZRV2_v_node* ZRV2_g_node::find_renormalise_r_node(int size_kind) {
  if (r_links == nullptr || r_links->head == nullptr) return nullptr;
  ZRV2_node* link = r_links->head;
  for (int i = 0; i < r_links->active_count && link != nullptr; ++i, link = link->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && r->kind == size_kind && r->is_renormalise() != 0) return r;
  }
  return nullptr;
}

// ---- Counts and predicates ----

int ZRV2_g_node::open_r_node_count() const { return r_links != nullptr ? r_links->active_count : 0; }

bool ZRV2_g_node::has_no_open_r_nodes() const { return r_links == nullptr || r_links->head == nullptr; }

bool ZRV2_g_node::all_open_constraints_flagged() const {
  return first_link(this, true, [](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d == nullptr || (d->d_flags & ZRV2_d_node::kHeld) == 0;
         }) == nullptr;
}

bool ZRV2_g_node::all_open_links_flagged() const { return all_open_constraints_flagged() && open_r_node_count() == 0; }

// ---- Iterator ----

ZRV2_g_node* ZRV2_g_node_list_iterator::start() {
  current_set = nullptr;
  current = list != nullptr && list->head != nullptr ? static_cast<ZRV2_g_node*>(list->head) : nullptr;
  return current;
}

ZRV2_g_node* ZRV2_g_node_list_iterator::next() {
  if (current == nullptr) return nullptr;
  if (current_set == nullptr) {
    ZRV2_node_list* members = current->member_list();
    if (members != nullptr && members->head != nullptr) {
      current_set = current;
      current = static_cast<ZRV2_g_node*>(members->head);
      return current;
    }
  } else {
    ZRV2_node_list* members = current_set->member_list();
    if (current->next != members->head) {
      current = static_cast<ZRV2_g_node*>(current->next);
      return current;
    }
    current = current_set;  // the set's members are done: go on after the set
    current_set = nullptr;
  }
  ZRV2_node* following = current->next;
  current = following != nullptr && following != list->head ? static_cast<ZRV2_g_node*>(following) : nullptr;
  return current;
}
