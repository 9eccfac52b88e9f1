// Offset-family operations of every geometry node: the reference list of the offset nodes built on
// it, the family enquiries and the collection of derived nodes.

#include <vector>

#include "nodes/geometry/offset_family.h"

#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/node_reads.h"
#include "resolve/offset_family_requeue.h"

namespace {

using zrv2_node_reads::is_public_kind;

// Calls f on each offset node of the node's reference list, in list order. The next reference is
// read before f runs, so f may erase the current one.
template <class F>
void for_each_offset(const ZRV2_g_node* node, F&& f) {
  ZRV2_offset_ref_list* const list = node->offset_refs;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* ref = list->head;
  const int total = list->count;
  for (int i = 0; i < total && ref != nullptr; ++i) {
    ZRV2_node* const next = ref->next != list->head ? ref->next : nullptr;
    f(static_cast<ZRV2_offset_ref_node*>(ref)->offset_node);
    ref = next;
  }
}

// True when `test` holds for an offset built on the node, or on one of those, and so on down: a
// search over the offsets of offsets on a work stack (a host may stack offsets as deep as it likes).
template <class Test>
bool any_offset_below(const ZRV2_g_node* node, Test&& test) {
  // Most geometry carries no offset: answer without making the work stack.
  if (node->offset_refs == nullptr || node->offset_refs->head == nullptr) return false;
  std::vector<const ZRV2_g_node*> pending{node};
  while (!pending.empty()) {
    const ZRV2_g_node* const n = pending.back();
    pending.pop_back();
    bool found = false;
    for_each_offset(n, [&](ZRV2_g_node* offset) {
      if (found || offset == nullptr) return;
      if (test(offset)) found = true;
      else pending.push_back(offset);
    });
    if (found) return true;
  }
  return false;
}

}  // namespace

int zrv2_offset_count(ZRV2_g_node* node) {
  return node != nullptr && node->offset_refs != nullptr ? node->offset_refs->count : 0;
}

int zrv2_has_fixed_offset(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  return any_offset_below(
             node, [](ZRV2_g_node* offset) { return is_public_kind(offset->kind()) && offset->fixity != kFixityFree; })
             ? 1
             : 0;
}

void ZRV2_g_node::add_offset_reference(ZRV2_g_node* offset_node) {
  if (offset_node == nullptr) return;
  if (offset_refs == nullptr) offset_refs = new ZRV2_offset_ref_list(this);
  new ZRV2_offset_ref_node(offset_refs, offset_node);
  zrv2_note_offset_family_shape_change();
}

void ZRV2_g_node::remove_offset_reference(ZRV2_g_node* offset_node) {
  ZRV2_offset_ref_list* const list = offset_refs;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* ref = list->head;
  do {
    if (static_cast<ZRV2_offset_ref_node*>(ref)->offset_node == offset_node) {
      ref->erase();
      zrv2_note_offset_family_shape_change();
      return;
    }
    ref = ref->next;
  } while (ref != list->head);
}

int ZRV2_g_node::has_unresolved_offset(ZRV2_g_node* set) {
  return any_offset_below(this,
                          [set](ZRV2_g_node* offset) {
                            const bool in_given_set = set != nullptr && offset->containing_set(0) == set;
                            return offset->status != RESOLVED && !in_given_set;
                          })
             ? 1
             : 0;
}

bool ZRV2_g_node::same_offset_root(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a == b) return false;
  if (a->is_offset_g_node() == 0 && b->is_offset_g_node() == 0) return false;
  return a->get_offset_root() == b->get_offset_root();
}

bool ZRV2_g_node::root_has_distance_to_family(ZRV2_g_node* other) {
  ZRV2_g_node* const root = get_offset_root();
  bool found = false;
  zrv2_walk::for_active_links(root->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || far == nullptr || d->measured_kind() != DISTANCE) return;
    if (far == other || same_offset_root(far, other)) found = true;
  });
  return found;
}

int ZRV2_g_node::offset_half_space(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  const double da = ga != nullptr ? ga->offset_distance(1) : 0.0;
  const double db = gb != nullptr ? gb->offset_distance(1) : 0.0;
  return da < db ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
}

void ZRV2_g_node::collect_derived_nodes(ZRV2_stack<ZRV2_g_node>& stack, int include_resolved, int include_copies) {
  // Depth first, each node after everything derived from it (its offsets, then its copies), on work
  // stacks with their slots inside them: offsets of offsets and copies of copies go as deep as the
  // host makes them, and a common family allocates nothing. A node is opened by pushing it back under
  // a null mark and its derived nodes above the mark; when the mark comes up again the node is done.
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_g_node> children;
  work.push(this);
  while (!work.empty()) {
    ZRV2_g_node* const node = work.pop();
    if (node == nullptr) {
      ZRV2_g_node* const done = work.pop();
      if (done->is_offset_g_node() != 0 && done->status == RESOLVED && include_resolved == 0) continue;
      stack.push(done);
      continue;
    }
    work.push(node);
    work.push(nullptr);
    children.clear();
    for_each_offset(node, [&](ZRV2_g_node* offset) {
      if (offset != nullptr) children.push(offset);
    });
    if (include_copies != 0 && node->copy_refs != nullptr && node->copy_refs->head != nullptr) {
      ZRV2_node* ref = node->copy_refs->head;
      do {
        if (ZRV2_g_node* const copy = static_cast<ZRV2_copy_ref_node*>(ref)->copy_node) children.push(copy);
        ref = ref->next;
      } while (ref != node->copy_refs->head);
    }
    // Reversed onto the work stack, so the first derived node is opened first.
    while (!children.empty()) work.push(children.pop());
  }
}

void ZRV2_g_node::collect_derived_nodes(ZRV2_stack<ZRV2_g_node>& stack) { collect_derived_nodes(stack, 1, 0); }
