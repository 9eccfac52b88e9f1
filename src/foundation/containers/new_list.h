#pragma once
// Intrusive doubly linked list of the utility layer. An element embeds an R8K_new_listnode (as a
// base or member) at a fixed byte offset, the list's link offset: node = element + offset,
// element = node - offset. A list is linear (null ends) or circular (last.next is first and
// first.prev is last). The list never owns its elements: unlinking never deletes; deleting is
// the separate R8K_new_listnode::unlink_and_delete or a clear with a deleter.

class R8K_new_list;

class R8K_new_listnode {
 public:
  R8K_new_listnode() = default;
  // Ends the node; it does not unlink itself.
  virtual ~R8K_new_listnode() = default;
  // Unlinks the node from its list (when it has one), then deletes its element through the
  // virtual destructor.
  virtual void unlink_and_delete();

  R8K_new_listnode(const R8K_new_listnode&) = delete;
  R8K_new_listnode& operator=(const R8K_new_listnode&) = delete;

  // Unlinks from the current list, then inserts into the given list before the given element
  // (appends without one; nothing more without a list).
  void move_to_list(R8K_new_list* list, void* before = nullptr);
  // Unlinks and appends to the same list.
  void move_to_back();
  // As move_to_back, then the list's first moves on to its successor (the list turns by one
  // place); returns the former first element.
  void* move_to_back_and_advance();

  R8K_new_list* list = nullptr;  // the head this node belongs to, or null
  R8K_new_listnode* next = nullptr;
  R8K_new_listnode* prev = nullptr;
};

class R8K_new_list {
 public:
  using clear_fn = void (*)(void* element, R8K_new_list* list);
  using visit_fn = void (*)(void* element);

  explicit R8K_new_list(int link_offset = 0, bool linear = true) : link_offset(link_offset), linear(linear) {}
  R8K_new_list(const R8K_new_list&) = delete;
  R8K_new_list& operator=(const R8K_new_list&) = delete;

  R8K_new_listnode* node_of(const void* element) const {
    return element == nullptr ? nullptr
                              : reinterpret_cast<R8K_new_listnode*>(
                                    const_cast<char*>(static_cast<const char*>(element)) + link_offset);
  }
  void* element_of(const R8K_new_listnode* node) const {
    return node == nullptr ? nullptr : const_cast<char*>(reinterpret_cast<const char*>(node)) - link_offset;
  }

  bool empty() const { return first == nullptr; }
  void* first_element() const { return element_of(first); }
  void* last_element() const { return element_of(last); }

  // Links the element after the last node.
  void append(void* element);
  // Links the element in front of the other element (appends when there is none).
  void insert_before(void* element, void* before);
  // Takes the node out, joining its neighbours; the node's own links are left as they were.
  void unlink(void* element);
  void unlink_node(R8K_new_listnode* node);
  // As unlink, then the node's next, prev and list are cleared.
  void remove_node(R8K_new_listnode* node);
  void remove_element(void* element) { remove_node(node_of(element)); }
  // Takes this list's nodes from the front one by one and inserts each before the other's first
  // node, so they arrive in reverse order. Nothing when both are the same list.
  void move_all_to_front_of(R8K_new_list* other);
  // Circular lists only: the element becomes first and its predecessor last.
  void rotate_to(void* element);
  // Opens (linear) or closes (circular) the ring.
  void set_linear(bool flag);
  // Empties the head, clearing every node's links and list; elements are not destroyed.
  void detach_all();
  // Each node in turn is unlinked and detached, then the function is called with the element and
  // this list (usually a deleter). Nothing when empty or without a function.
  void clear(clear_fn function);
  // Like detach_all, calling the function (when given) with each element once its links are cleared.
  void clear_with(visit_fn function);
  // Nodes from first until null (linear) or back at first (circular).
  int count() const;
  // Every node belongs to this list, its neighbours point back at it, and the ends of a linear
  // list are null (of a circular list: joined).
  bool is_consistent() const;
  bool node_is_consistent(const R8K_new_listnode* node) const;

  R8K_new_listnode* first = nullptr;
  R8K_new_listnode* last = nullptr;
  int link_offset;  // bytes from the element's address to its link node
  bool linear;      // null ends when set; a ring otherwise
};

// Iterator over a range of a list (by default first .. last).
class R8K_new_list_iter {
 public:
  explicit R8K_new_list_iter(const R8K_new_list* list);
  R8K_new_list_iter(const R8K_new_list* list, void* begin, void* end);
  R8K_new_list_iter(const R8K_new_list_iter& other) = default;
  R8K_new_list_iter& operator=(const R8K_new_list_iter& other) = default;
  virtual ~R8K_new_list_iter() = default;

  // Go to the begin node and answer it.
  virtual R8K_new_listnode* to_begin();
  // Go to the end node and answer it.
  virtual R8K_new_listnode* to_end();
  // The current node becomes its next node, or none after the end node; nothing without one.
  virtual R8K_new_listnode* step_forward();
  // The current node becomes its previous node, or none after the begin node.
  virtual R8K_new_listnode* step_backward();

  // Begin and end from the elements, or the list's first and last; none without a list.
  void set_range(void* begin, void* end);
  R8K_new_listnode* current() const { return current_; }
  void* current_element() const { return list_ != nullptr ? list_->element_of(current_) : nullptr; }

 private:
  const R8K_new_list* list_;
  R8K_new_listnode* current_ = nullptr;
  R8K_new_listnode* begin_ = nullptr;
  R8K_new_listnode* end_ = nullptr;
};
