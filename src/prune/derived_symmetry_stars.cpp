// Origins of deduced symmetry stars, kept on the star itself in a few fixed slots: nothing is
// allocated, and a star's record is read only while the pass that made it runs.

#include "prune/derived_symmetry_stars.h"

#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node.h"
#include "prune/pattern_rule_helpers.h"

namespace {

ZRV2_symmetry_star* symmetry_star(ZRV2_star_node* s) {
  ZRV2_star_node* const view = s != nullptr ? s->as_symmetry_star_node() : nullptr;
  return view != nullptr ? static_cast<ZRV2_symmetry_star*>(view) : nullptr;
}

// Adds one star to the slots; false when none is free.
bool add_slot(ZRV2_symmetry_star* s, ZRV2_star_node* origin) {
  for (ZRV2_star_node*& slot : s->origins_) {
    if (slot == origin) return true;
    if (slot == nullptr) {
      slot = origin;
      return true;
    }
  }
  return false;
}

}  // namespace

void zrv2_record_star_origin(ZRV2_star_node* derived, ZRV2_star_node* origin) {
  ZRV2_symmetry_star* const s = symmetry_star(derived);
  if (s == nullptr || origin == nullptr || origin == derived) return;
  bool fits = add_slot(s, origin);
  // A deduced origin passes on what it rests on, so a chain of deductions never leads back to a
  // star it started from. The origin is alive here (it was just used), so reading it is safe.
  if (ZRV2_symmetry_star* const o = symmetry_star(origin)) {
    if (o->origins_overflow_) fits = false;
    for (ZRV2_star_node* inherited : o->origins_)
      if (inherited != nullptr && inherited != derived && !add_slot(s, inherited)) fits = false;
  }
  if (!fits) s->origins_overflow_ = true;
}

bool zrv2_star_rests_on(ZRV2_star_node* star, ZRV2_star_node* origin) {
  ZRV2_symmetry_star* const s = symmetry_star(star);
  if (s == nullptr || origin == nullptr || star == origin) return false;
  if (s->origins_overflow_) return true;
  for (ZRV2_star_node* slot : s->origins_)
    if (slot == origin) return true;
  return false;
}

bool zrv2_star_rests_on(ZRV2_d_node* evidence, ZRV2_d_node* target) {
  return zrv2_star_rests_on(zrv2_pattern_rules::star_of(evidence), zrv2_pattern_rules::star_of(target));
}
