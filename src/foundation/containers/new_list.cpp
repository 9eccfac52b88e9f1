/*
 * Links, unlinks and walks nodes that sit inside their elements, converting between the two with
 * the link offset of the list at hand. Moves are built from unlink_node followed by append or
 * insert_before. Since unlink_node leaves the node's own fields stale, the node has to be
 * relinked, cleared or deleted next. Linear lists and rings share the code: the null tests on
 * neighbours serve the ends of a linear list. The iterator remembers nodes and stops by comparing
 * with the ends of its range.
 */
#include "foundation/containers/new_list.h"

void R8K_new_listnode::unlink_and_delete() {
  if (list != nullptr) list->unlink_node(this);
  delete this;
}

void R8K_new_listnode::move_to_list(R8K_new_list* target, void* before) {
  if (list != nullptr) list->unlink_node(this);
  list = nullptr;
  // Clears what unlink_node left behind, so that with a null target the node ends up fully
  // detached.
  next = prev = nullptr;
  if (target != nullptr) target->insert_before(target->element_of(this), before);
}

void R8K_new_listnode::move_to_back() {
  R8K_new_list* own = list;
  if (own == nullptr) return;
  own->unlink_node(this);
  own->append(own->element_of(this));
}

void* R8K_new_listnode::move_to_back_and_advance() {
  R8K_new_list* own = list;
  if (own == nullptr) return nullptr;
  move_to_back();
  // Read after the move, so this is the front as it stands now. Called on B in A B C, the list
  // becomes A C B, then C B A, and A is returned.
  R8K_new_listnode* former = own->first;
  if (former != own->last) {
    // Turn the list by one place: the former first goes behind the last.
    own->unlink_node(former);
    own->append(own->element_of(former));
  }
  return own->element_of(former);
}

// The node must already be out of its former list, because its old neighbours are not mended here.
void R8K_new_list::append(void* element) {
  R8K_new_listnode* node = node_of(element);
  if (node == nullptr) return;
  node->list = this;
  if (first == nullptr) {
    first = last = node;
    // A lone node in a ring is its own neighbour on both sides, which unlink_node uses to
    // recognise it.
    node->next = node->prev = linear ? nullptr : node;
    return;
  }
  node->prev = last;
  node->next = linear ? nullptr : first;
  last->next = node;
  if (!linear) first->prev = node;
  last = node;
}

void R8K_new_list::insert_before(void* element, void* before) {
  if (before == nullptr || first == nullptr) {
    append(element);
    return;
  }
  R8K_new_listnode* node = node_of(element);
  R8K_new_listnode* at = node_of(before);
  if (node == nullptr) return;
  node->list = this;
  node->next = at;
  node->prev = at->prev;
  // In a ring the node before first is last, so inserting at the front also makes last->next lead
  // to the new first. In a linear list the front has no predecessor to update.
  if (at->prev != nullptr) at->prev->next = node;
  at->prev = node;
  if (first == at) first = node;
}

void R8K_new_list::unlink(void* element) { unlink_node(node_of(element)); }

void R8K_new_list::unlink_node(R8K_new_listnode* node) {
  if (node == nullptr) return;
  if (node->next == node || (first == node && last == node)) {
    first = last = nullptr;
    return;
  }
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  if (first == node) first = node->next;
  if (last == node) last = node->prev;
}

void R8K_new_list::remove_node(R8K_new_listnode* node) {
  if (node == nullptr) return;
  // Unlinking has to come first, because it reads the links that are cleared below.
  unlink_node(node);
  node->next = node->prev = nullptr;
  node->list = nullptr;
}

void R8K_new_list::move_all_to_front_of(R8K_new_list* other) {
  if (other == nullptr || other == this) return;
  while (first != nullptr) {
    R8K_new_listnode* node = first;
    unlink_node(node);
    // Moving 1 2 3 in front of 9 gives 3 2 1 9. If the other list is empty, first_element is null
    // and insert_before appends.
    other->insert_before(other->element_of(node), other->first_element());
  }
}

void R8K_new_list::rotate_to(void* element) {
  R8K_new_listnode* node = node_of(element);
  if (linear || node == nullptr || node->list != this) return;
  // No link changes; in a ring it is enough to move the two head pointers.
  first = node;
  last = node->prev;
}

void R8K_new_list::set_linear(bool flag) {
  if (flag == linear) return;
  linear = flag;
  if (first == nullptr) return;
  if (flag) {
    last = first->prev;
    first->prev = nullptr;
    last->next = nullptr;
  } else {
    last->next = first;
    first->prev = last;
  }
}

void R8K_new_list::detach_all() { clear_with(nullptr); }

void R8K_new_list::clear(clear_fn function) {
  if (first == nullptr || function == nullptr) return;
  while (first != nullptr) {
    R8K_new_listnode* node = first;
    // The node leaves the list before the call, so the function may delete the element; first is
    // read afresh on the next pass.
    remove_node(node);
    function(element_of(node), this);
  }
}

void R8K_new_list::clear_with(visit_fn function) {
  if (first == nullptr) return;
  if (!linear) last->next = first->prev = nullptr;  // open the ring
  R8K_new_listnode* node = first;
  // The head is emptied before the first call, so the function already finds an empty list, unlike
  // in clear, where the remaining nodes are still linked.
  first = last = nullptr;
  while (node != nullptr) {
    // Saved because the function may free this element. It must not free the following one, which
    // the walk still needs.
    R8K_new_listnode* following = node->next;
    node->next = node->prev = nullptr;
    node->list = nullptr;
    // Links are cleared before the call, so a deleting function never sees its node touched again.
    if (function != nullptr) function(element_of(node));
    node = following;
  }
}

int R8K_new_list::count() const {
  int n = 0;
  for (R8K_new_listnode* node = first; node != nullptr;) {
    ++n;
    node = node->next;
    if (node == first) break;
  }
  return n;
}

bool R8K_new_list::node_is_consistent(const R8K_new_listnode* node) const {
  if (node == nullptr || node->list != this) return false;
  if (node->next != nullptr && node->next->prev != node) return false;
  if (node->prev != nullptr && node->prev->next != node) return false;
  if (linear) {
    if ((node->next == nullptr) != (node == last)) return false;
    if ((node->prev == nullptr) != (node == first)) return false;
  } else if (node->next == nullptr || node->prev == nullptr) {
    return false;
  }
  return true;
}

bool R8K_new_list::is_consistent() const {
  if (first == nullptr || last == nullptr) return first == last;
  if (!linear && (last->next != first || first->prev != last)) return false;
  for (R8K_new_listnode* node = first; node != nullptr;) {
    // This check also bounds the walk: as each next node points back at the one before it, the
    // chain cannot run into a loop that bypasses first.
    if (!node_is_consistent(node)) return false;
    if (node == last) return linear ? node->next == nullptr : node->next == first;
    node = node->next;
    if (node == first) return false;  // ring closed before reaching last
  }
  return false;  // the chain ended before reaching last
}

// No node is current until to_begin or to_end is called; stepping before that answers null.
R8K_new_list_iter::R8K_new_list_iter(const R8K_new_list* list) : list_(list) { set_range(nullptr, nullptr); }

R8K_new_list_iter::R8K_new_list_iter(const R8K_new_list* list, void* begin, void* end) : list_(list) {
  set_range(begin, end);
}

void R8K_new_list_iter::set_range(void* begin, void* end) {
  if (list_ == nullptr) {
    begin_ = end_ = nullptr;
    return;
  }
  begin_ = begin != nullptr ? list_->node_of(begin) : list_->first;
  end_ = end != nullptr ? list_->node_of(end) : list_->last;
}

R8K_new_listnode* R8K_new_list_iter::to_begin() { return current_ = begin_; }

R8K_new_listnode* R8K_new_list_iter::to_end() { return current_ = end_; }

R8K_new_listnode* R8K_new_list_iter::step_forward() {
  if (current_ == nullptr) return nullptr;
  // Comparing with end_ before following next is what stops the walk in a ring, where next is not
  // null.
  current_ = current_ == end_ ? nullptr : current_->next;
  return current_;
}

R8K_new_listnode* R8K_new_list_iter::step_backward() {
  if (current_ == nullptr) return nullptr;
  current_ = current_ == begin_ ? nullptr : current_->prev;
  return current_;
}
