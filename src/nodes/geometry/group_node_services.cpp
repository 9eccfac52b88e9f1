// Services of the geometry node that the group and chain nodes ask: the pair region marking, the
// chain list and the chain-end tests of the chain node's resolution.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// The resolution method that names a node resolvable now.
constexpr int kMethodNow = 4;

// Number of active constraint links of the node.
int constraint_count(const ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->active_count : 0; }

// Resolution method asked without side effects, and the node's own fixity free.
bool resolvable_and_free(ZRV2_g_node* g) {
  return g->find_resolution_method(nullptr, nullptr, 0) == kMethodNow && g->effective_fixity() == kFixityFree;
}

// Taking the head as an active link relies on the list keeping its active links ahead of the
// inactive ones.
ZRV2_h_node* first_active_link(const ZRV2_g_node* g) {
  if (g->end_links == nullptr || g->end_links->active_count <= 0) return nullptr;
  return static_cast<ZRV2_h_node*>(g->end_links->head);
}

// A chain in `g`'s chain list other than `chain`, not resolved, of a higher level than `chain`.
bool holds_higher_pending_chain(const ZRV2_g_node* g, const ZRV2_g_node* chain) {
  if (g->chain_list == nullptr) return false;
  // The array ends at a null entry. With a null `chain` the level test drops out and one
  // unresolved entry is enough; otherwise, against a chain at level 2, an unresolved entry at
  // level 3 counts and one at level 2 does not.
  for (ZRV2_g_node** c = g->chain_list; *c != nullptr; ++c)
    if (*c != chain && (*c)->status != RESOLVED && (chain == nullptr || (*c)->level > chain->level)) return true;
  return false;
}

}  // namespace

void ZRV2_g_node::mark_pair_not_consistent(ZRV2_g_node* second, int code) { mark_not_consistent_from(second, code); }

// ---- Chain list ----

int ZRV2_g_node::chain_count() const {
  int n = 0;
  if (chain_list != nullptr)
    while (chain_list[n] != nullptr) ++n;
  return n;
}

// Null and already listed chains are ignored, so an entry occurs once and remove_chain can stop at
// its first match.
void ZRV2_g_node::add_chain(ZRV2_g_node* chain) {
  if (chain == nullptr) return;
  const int n = chain_count();
  for (int i = 0; i < n; ++i)
    if (chain_list[i] == chain) return;
  // Two slots beyond the old entries: with 2 chains listed, 4 are allocated, slot 2 takes the new
  // chain and slot 3 the null that chain_count stops at.
  auto** grown = new ZRV2_g_node*[n + 2];
  for (int i = 0; i < n; ++i) grown[i] = chain_list[i];
  grown[n] = chain;
  grown[n + 1] = nullptr;
  // Only the pointer array is released, after its entries were copied; the chain nodes themselves
  // are not owned here.
  delete[] chain_list;
  chain_list = grown;
}

void ZRV2_g_node::remove_chain(ZRV2_g_node* chain) {
  const int n = chain_count();
  int at = -1;
  for (int i = 0; i < n && at < 0; ++i)
    if (chain_list[i] == chain) at = i;
  if (at < 0) return;
  // The shift also moves the null terminator down: with 3 entries and `at` 1, slot 1 takes entry 2
  // and slot 2 takes the null.
  for (int i = at; i < n; ++i) chain_list[i] = chain_list[i + 1];
  // `n` is the count before the removal, so 1 means the list has just become empty.
  if (n == 1) free_chain_list();
}

void ZRV2_g_node::free_chain_list() {
  delete[] chain_list;
  chain_list = nullptr;
}

// ---- Chain-end tests ----

int ZRV2_g_node::is_free_chain_end(ZRV2_g_node* other) {
  // 1.
  if (!resolvable_and_free(this)) return 0;
  // 2.
  const int own = constraint_count(this);
  if (own == 0) return 1;
  // 3.
  const int others = other != nullptr ? constraint_count(other) : 0;
  const bool other_free = other != nullptr && resolvable_and_free(other);
  // An unconstrained, free `other` is preferred as the end: asked the other way round, it would
  // answer 1 at step 2.
  if (others == 0 && other_free) return 0;
  // 4.
  if (own != 1) return 0;
  ZRV2_d_node* const k = constraint_of(first_active_link(this));
  if (k == nullptr) return 0;
  // 5.
  if (others <= 1 && other_free) {
    // `others` is 1 here, since 0 with a free `other` has already returned. A minimum distance
    // qualifies at once, without the partner test or the equation count below.
    if (k->kind == DISTANCE && k->is_minimum_d_node() != 0) return 1;
    ZRV2_g_node* const partner = far_node(first_active_link(other));
    if (partner == nullptr || partner->support_mode() == 0) return 0;
  }
  // 6.
  return k->equation_count() == 1 ? 1 : 0;
}

// Answers 1 when this node lies ahead of `other` along the direction of the one line both are
// coincident with, 2 when it does not, and 0 when that line or a geometry is missing. With this at
// (5, 0), `other` at (2, 0) and direction (1, 0), the quotient is 3 / 3 = 1, so 1; swapped, it is
// -1, so 2.
int ZRV2_g_node::chain_end_side(ZRV2_g_node* other) {
  if (other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  ZRV2_g_node* kept = nullptr;
  int kept_count = 0;
  for (std::size_t i = coincident.count(); i-- > 0;) {
    ZRV2_g_node* const p = far_node(coincident.at(i));
    if (p == nullptr || other->find_coincident_constraint(p, nullptr, nullptr) == 0) continue;
    kept = p;
    ++kept_count;
  }
  // Two or more shared partners leave no single direction to measure along, so they answer 0 just
  // as none does.
  if (kept_count != 1) return 0;
  ZRV2_geometry* const here = geometry_object();
  ZRV2_geometry* const there = other->geometry_object();
  ZRV2_geometry* const line = kept->geometry_object();
  if (here == nullptr || there == nullptr || line == nullptr) return 0;
  ZRV2_vector_2d a;
  ZRV2_vector_2d b;
  ZRV2_vector_2d w;
  here->reference_point(a, 1);
  there->reference_point(b, 1);
  line->line_direction(w, 1);
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Written as a negation so that a NaN length also ends here, before the division.
  if (!(length > 0.0)) return 2;
  return (dx * w.x + dy * w.y) / length > 0.0 ? 1 : 2;
}

int ZRV2_g_node::count_equations_except(ZRV2_g_node* except) {
  int total = 0;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && far_node(link) != except) total += d->equation_count();
  });
  return total;
}

ZRV2_g_node* ZRV2_g_node::first_line_partner() {
  ZRV2_g_node* found = nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    // The walk visits every active link, so the null test on `found` is what keeps the first
    // match.
    if (found == nullptr && d != nullptr && d->kind == COINCIDENT && far != nullptr && far->kind() == kGKindLine)
      found = far;
  });
  return found;
}

// Reads the method already stored in each partner, whereas the chain-end tests ask
// find_resolution_method afresh.
int ZRV2_g_node::has_method4_partner(ZRV2_g_node* except) {
  int found = 0;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far != except && constraint_of(link) != nullptr && far->resolution_method == kMethodNow)
      found = 1;
  });
  return found;
}

int ZRV2_g_node::in_pending_higher_chain(ZRV2_g_node* chain) {
  if (holds_higher_pending_chain(this, chain)) return 1;
  int found = 0;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    // Only a DISTANCE without a variable link carries the search on to a partner point, and it
    // goes one link deep: the partner's own neighbours are not looked at.
    if (found != 0 || d == nullptr || far == nullptr || d->kind != DISTANCE || d->has_variable_link() != 0) return;
    if (far->kind() == kGKindPoint && holds_higher_pending_chain(far, chain)) found = 1;
  });
  return found;
}

void ZRV2_g_node::mark_modified_downstream() {
  mark_modified();
  for_active_links(end_links, [](ZRV2_h_node* link) {
    ZRV2_g_node* const far = far_node(link);
    // A link active on this side but inactive on the partner's side marks the partner as
    // downstream; where both sides are active, the partner is left alone.
    if (far != nullptr && link->partner != nullptr && !link->partner->is_active()) far->mark_modified();
  });
}
