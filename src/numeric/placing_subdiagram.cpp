// The scope of the subdiagram placing geometry on this thread, and its option query.

#include "numeric/placing_subdiagram.h"

#include "numeric/subdiagram.h"

namespace {

// Each thread evaluates its own systems; the scope is per thread.
thread_local ZRV2_subdiagram* placing_subdiagram = nullptr;

}  // namespace

ZRV2_placing_subdiagram_scope::ZRV2_placing_subdiagram_scope(ZRV2_subdiagram* subdiagram)
    : previous_(placing_subdiagram) {
  placing_subdiagram = subdiagram;
}

ZRV2_placing_subdiagram_scope::~ZRV2_placing_subdiagram_scope() { placing_subdiagram = previous_; }

ZRV2_subdiagram* ZRV2_placing_subdiagram_scope::current() { return placing_subdiagram; }

int zrv2_subdiagram_allows_last_try(ZRV2_g_node* node) {
  ZRV2_subdiagram* const subdiagram = placing_subdiagram;
  return node != nullptr && subdiagram != nullptr && subdiagram->is_last_chance() != 0 ? 1 : 0;
}
