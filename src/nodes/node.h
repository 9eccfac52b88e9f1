#pragma once
// ZRV2_node: member of at most one intrusive circular doubly linked list, headed by a ZRV2_node_list.
// Every object of the constraint graph is one. Linking without a position makes the node the new
// head; linking in front of the head appends at the tail. Lists never own their members: unlinking
// never deletes, and deleting a node never unlinks it (erase does both, in that order).

#include <cassert>
#include <cstdint>

class ZRV2_node_list;
class ZRV2_flag;
class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_s_node;
class ZRV2_v_node_list;
class ZRV2_manager_globals;

class ZRV2_node {
 public:
  // A node in no list.
  explicit ZRV2_node(std::uint32_t* mark_pool = nullptr);
  // A node linked at once: in front of `before` in before's list when given (the list's head is kept,
  // so a position equal to the head appends at the tail), else as the new head of `list`.
  ZRV2_node(ZRV2_node_list* list, std::uint32_t* mark_pool, ZRV2_node* before = nullptr);
  // Ends the node without unlinking it; callers unlink first (normally through erase).
  virtual ~ZRV2_node();
  ZRV2_node(const ZRV2_node&) = delete;
  ZRV2_node& operator=(const ZRV2_node&) = delete;

  // The node as a constraint node, or as a geometry node (null for every other node): the cheap
  // forms of the casts, read from the class marks that the node class's constructor sets and its
  // base part's destructor clears, so they answer as the virtual calls did while bases are built or
  // ended. Templates only so that the casts compile where the class is complete; call them as
  // as_d_node() and as_g_node().
  template <class D = ZRV2_d_node>
  D* as_d_node() {
    return (node_class & kConstraintNodeClass) != 0 ? static_cast<D*>(this) : nullptr;
  }
  template <class G = ZRV2_g_node>
  G* as_g_node() {
    return (node_class & kGeometryNodeClass) != 0 ? static_cast<G*>(this) : nullptr;
  }
  // The node as a status node (null for bare nodes); the cheap form of a cast to ZRV2_s_node.
  virtual ZRV2_s_node* as_s_node() { return nullptr; }
  // Nodes with a status store it; nothing in the base.
  virtual void set_status(int status, int flag);
  // Moves the node into `list` (in front of `before` when given, else as its new head), or out of
  // every list when `list` is null (owner_list is then kept). Moving a linked node to its own list
  // without a position does nothing.
  virtual void move_to_list(ZRV2_node_list* list, ZRV2_node* before);
  // Unlinks the node and deletes it.
  virtual void erase();
  // Serial number; 0 for nodes without one.
  virtual int get_id() const { return 0; }
  // Stores a serial number: 1 when accepted, 0 (refused) in the base.
  virtual int set_id(int id);
  // 1 when this node sorts before `other`, -1 after, 0 equal; 0 in the base.
  virtual int compare(ZRV2_node* other);
  // Re-sorts the lists that hang on the node; nothing in the base.
  virtual void sort_attached_lists() {}

  // Takes the node out of its ring. A sole member empties the list; a head hands the head role to
  // its successor. next, prev and owner_list keep their values, so a walk may go on from `next`.
  // Nothing for a node that is in no ring.
  void unlink();
  // Links an unlinked node as the linking constructor does: in front of `before` in its list when
  // given, else as the new head of owner_list.
  void link_before(ZRV2_node* before);
  // Within the node's own list: to the head, or to the tail.
  void move_to_front();
  void move_to_back();
  bool is_linked() const { return next != nullptr; }

  ZRV2_node_list* owner_list = nullptr;  // the list the node is in, or was last in
  ZRV2_node* next = nullptr;             // next member (the tail's next is the head); null when unlinked
  ZRV2_node* prev = nullptr;             // previous member (the head's prev is the tail)
  std::uint32_t mark_word = 0;           // one bit per live visit mark that reached this node
  std::uint32_t* mark_pool = nullptr;    // the context's pool word the node's marks come from; not owned
  std::int32_t order_number = 0;         // scratch number of list reordering; 0 at rest

 protected:
  static constexpr std::uint8_t kConstraintNodeClass = 1;  // a ZRV2_d_node (or a class made from one)
  static constexpr std::uint8_t kGeometryNodeClass = 2;    // a ZRV2_g_node (or a class made from one)
  std::uint8_t node_class = 0;  // class marks of the cheap casts; set by the node classes' constructors
};

// The next member after a node (null for null or an unlinked node).
inline ZRV2_node* zrv2_next_member(const ZRV2_node* node) { return node != nullptr ? node->next : nullptr; }
// Exchanges two pointer cells.
inline void zrv2_swap_pointers(void** a, void** b) {
  void* t = *a;
  *a = *b;
  *b = t;
}

class ZRV2_node_list {
 public:
  ZRV2_node_list() = default;
  // Leaves the members alone (whoever owns them erases them first).
  virtual ~ZRV2_node_list() = default;
  ZRV2_node_list(const ZRV2_node_list&) = delete;
  ZRV2_node_list& operator=(const ZRV2_node_list&) = delete;

  // 1 for a list of geometry nodes (ZRV2_g_node_list and the lists made from it).
  int is_g_node_list() const { return list_kind & kGeometryList; }
  // The list as a value-node list (null for other lists); the cheap form of a cast to it.
  virtual ZRV2_v_node_list* as_v_node_list() { return nullptr; }
  virtual const ZRV2_v_node_list* as_v_node_list() const { return nullptr; }
  // Appends every member to `target` in the present order, each through its own move_to_list.
  // Nothing when the target is this list or this list is empty.
  virtual void transfer_all(ZRV2_node_list* target);
  // Clears the flag's bit in every member's mark word.
  virtual void clear_flag(const ZRV2_flag* flag);

  // Moves every member to `target` through move_to_list without a position: each becomes the target's
  // new head, so the members arrive at the target's front in reverse order. Nothing when the target
  // is this list.
  void move_all_to(ZRV2_node_list* target);
  // The members, as every link and unlink keeps them (builds with checks walk the ring as well).
  int count() const {
#ifndef NDEBUG
    assert(kept_count == walk_count());
#endif
    return kept_count;
  }
  // The members by a walk of the ring.
  int walk_count() const;
  ZRV2_node* tail() const { return head != nullptr ? head->prev : nullptr; }
  void reset_order_numbers();
  // Numbers the members start + 1, start + 2, ... in list order; returns the last number given.
  int number_members(int start);
  // set_status(status, flag) on every member.
  void set_status_all(int status, int flag);
  // Members with a positive order number first, ascending (the first holder of a number wins);
  // the rest follow in their previous relative order. Every order number is 0 afterwards.
  void sort_by_order_number();
  // Debug reordering: a random permutation drawn on the context's generator; with `swap_serials`
  // the members' serial numbers are also exchanged at random.
  void shuffle(int swap_serials, ZRV2_manager_globals* context);
  // Sorts the members by a node heap: in compare order, equal nodes (and all nodes when `mode` is
  // non-zero) by descending serial number from the head. New heap storage takes `mark_pool`.
  void sort(std::uint32_t* mark_pool, int mode);
  // ---- post-solve tidy-up (post; nodes/geometry_node_post_solve.cpp) ----
  // Every d_node member runs its step of the transform-based evaluation.
  void apply_transform_step_all();
  // ---- end post-solve tidy-up ----

  // ---- status keeping (graph; nodes/geometry_node_graph_status.cpp) ----
  // Each walks the members in list order and answers 0 when a step answered 0 (the walk goes on).
  // The cache's store operation for each member's member list, help-point list, then the member.
  int store_info_all(class ZRV2_node_info_snapshot* cache, int* data);
  // save_status of each member after its member and help-point lists.
  int save_status_all();
  // commit_status (flag) of each member, then its member list (help points commit with their owner).
  void commit_status_all(int flag);
  // ---- end status keeping ----

  ZRV2_node* head = nullptr;    // first member, null when empty
  std::int32_t kept_count = 0;  // the members of the ring from head (ZRV2_node::unlink, link_before)
  // Counts the members linked in (by any path: a new node, a move, a relink); leaving does not count.
  // Equal counts mean nothing has joined since: a scan that found no member of some sort still holds.
  std::uint64_t join_count = 0;

  // What kind of typed list this is, set once by the typed geometry lists' constructors so that the
  // tests of the kind are plain reads.
  static constexpr std::uint8_t kGeometryList = 1;
  static constexpr std::uint8_t kSystemList = 2;
  static constexpr std::uint8_t kSetMemberList = 4;
  std::uint8_t list_kind = 0;
};

// Random draws on the context's generator: a uniform double in [0, 1); a uniform integer in [0, n)
// (0 for n <= 0); reseeding.
double zrv2_random_double(ZRV2_manager_globals* context);
int zrv2_random_int(ZRV2_manager_globals* context, int n);
void zrv2_random_reseed(ZRV2_manager_globals* context, std::uint32_t seed);
