// Scoped pointer stacks of the recursive graph searches.

#include "nodes/ptr_stack.h"

#include <cstddef>
#include <new>

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"

namespace {

constexpr int kPattern = 34;
constexpr int kEqualRelativeTransformEnd = 55;

// Entries sit at the end of the block, so they are copied to the end of the new one and index 0
// from top stays the newest. Growing a full 128 to 256 puts new_top at block + 128: the entries
// fill slots 128 to 255 and the lower 128 are free for pushes.
void grow(zrv2_ptr_stack* stack, std::uint64_t n) {
  if (n > SIZE_MAX / sizeof(void*)) throw std::bad_alloc();
  void** block = new void*[n];
  void** new_top = block + (n - stack->count);
  for (std::uint64_t i = 0; i < stack->count; ++i) new_top[i] = stack->top[i];
  // The inside slots are part of the struct and must not be deleted. The old block goes only after
  // the copy, because top still points into it until then.
  if (stack->storage != stack->slots) delete[] stack->storage;
  stack->storage = block;
  stack->capacity = n;
  stack->top = new_top;
}

void push(zrv2_ptr_stack* stack, void* entry) {
  // Growth comes before the decrement: on a full stack top equals storage, and one step down would
  // leave the block.
  if (stack->count == stack->capacity) grow(stack, stack->capacity * 2);
  --stack->top;
  *stack->top = entry;
  ++stack->count;
}

void pop_scope(zrv2_ptr_stack* stack) {
  // The size is taken once, since it shrinks with every pop. A mark above the count gives a
  // negative size and nothing is popped.
  std::int32_t n = zrv2_ptr_stack_scope_size(stack);
  for (; n > 0 && stack->count > 0; --n) {
    ++stack->top;
    --stack->count;
  }
}

// Moves the links of a collector's stack onto the scoped stack, oldest first, so the order is the
// one a direct push would give.
void transfer(zrv2_ptr_stack* stack, const ZRV2_stack<ZRV2_h_node>& links) {
  // The cast to ZRV2_node* comes before the pointer loses its type, because a base pointer may
  // differ in address from the derived one and the node variants read entries back as ZRV2_node*.
  for (std::size_t i = links.count(); i-- > 0;) push(stack, static_cast<ZRV2_node*>(links.at(i)));
}

}  // namespace

zrv2_ptr_stack::zrv2_ptr_stack() { zrv2_ptr_stack_init(this); }

zrv2_ptr_stack::~zrv2_ptr_stack() { zrv2_ptr_stack_free(this); }

// Does not free anything: a stack that has grown must go through zrv2_ptr_stack_free, or its heap
// block is lost.
zrv2_ptr_stack* zrv2_ptr_stack_init(zrv2_ptr_stack* stack) {
  if (stack == nullptr) return nullptr;
  stack->storage = stack->slots;
  stack->top = stack->slots + zrv2_ptr_stack::inline_capacity;
  stack->count = 0;
  stack->capacity = zrv2_ptr_stack::inline_capacity;
  stack->scope_mark = 0;
  return stack;
}

void zrv2_ptr_stack_free(zrv2_ptr_stack* stack) {
  // A stack still on its inside slots returns here unchanged, count and scope mark included.
  if (stack == nullptr || stack->storage == stack->slots) return;
  delete[] stack->storage;
  // Back on the inside slots, so a second free (the destructor's) does nothing.
  zrv2_ptr_stack_init(stack);
}

void zrv2_g_node_stack_push(zrv2_ptr_stack* stack, void* pointer) {
  if (stack != nullptr) push(stack, pointer);
}

void zrv2_node_stack_push(zrv2_ptr_stack* stack, ZRV2_node* node) {
  if (stack != nullptr) push(stack, node);
}

// With count 5 and mark 0, the scope saves 0 and sets the mark to 5; three pushes give a scope
// size of 3, and the end of the scope pops back to 5 and restores mark 0.
void zrv2_ptr_stack_scope_begin(zrv2_stack_scope* scope, zrv2_ptr_stack* stack) {
  if (scope == nullptr) return;
  scope->stack = stack;
  if (stack == nullptr) return;
  scope->saved_mark = stack->scope_mark;
  stack->scope_mark = static_cast<std::int32_t>(stack->count);
}

void zrv2_ptr_stack_scope_end(zrv2_stack_scope* scope) {
  if (scope == nullptr || scope->stack == nullptr) return;
  // The pops need the mark of the closing scope, so the saved one is restored after them.
  pop_scope(scope->stack);
  scope->stack->scope_mark = scope->saved_mark;
}

void zrv2_ptr_stack_scope_clear(zrv2_ptr_stack* stack) {
  if (stack != nullptr) pop_scope(stack);
}

std::int32_t zrv2_ptr_stack_scope_size(const zrv2_ptr_stack* stack) {
  if (stack == nullptr) return 0;
  // Unsigned subtraction cannot overflow; a count of 2 with a mark of 5 reads as -3, which item
  // access treats as an empty scope.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(stack->count) -
                                   static_cast<std::uint32_t>(stack->scope_mark));
}

bool zrv2_ptr_stack_scope_item(const zrv2_ptr_stack* stack, void** out, std::int64_t index) {
  // The test against count matters when the mark was set below zero: count 2 with mark -3 gives
  // size 5, yet index 3 has no entry.
  if (stack == nullptr || index < 0 || index >= zrv2_ptr_stack_scope_size(stack) ||
      static_cast<std::uint64_t>(index) >= stack->count)
    return false;
  if (out != nullptr) *out = stack->top[index];
  return true;
}

bool zrv2_node_stack_scope_item(const zrv2_ptr_stack* stack, ZRV2_node** out, std::int64_t index) {
  // Goes through an untyped local because a ZRV2_node** cannot stand for a void**; on failure
  // `out` keeps its value.
  void* entry = nullptr;
  if (!zrv2_ptr_stack_scope_item(stack, &entry, index)) return false;
  if (out != nullptr) *out = static_cast<ZRV2_node*>(entry);
  return true;
}

bool zrv2_ptr_stack_scope_pop(zrv2_ptr_stack* stack, void** out) {
  if (stack == nullptr || stack->count == 0 || stack->count == static_cast<std::uint64_t>(stack->scope_mark))
    return false;
  if (out != nullptr) *out = *stack->top;
  ++stack->top;
  --stack->count;
  return true;
}

bool zrv2_node_stack_scope_pop(zrv2_ptr_stack* stack, ZRV2_node** out) {
  void* entry = nullptr;
  if (!zrv2_ptr_stack_scope_pop(stack, &entry)) return false;
  if (out != nullptr) *out = static_cast<ZRV2_node*>(entry);
  return true;
}

std::int32_t zrv2_ptr_stack_scope_mark(const zrv2_ptr_stack* stack) { return stack != nullptr ? stack->scope_mark : 0; }

// Moves no entries; it only changes how many of the topmost ones belong to the current scope.
void zrv2_ptr_stack_set_scope_mark(zrv2_ptr_stack* stack, std::int32_t mark) {
  if (stack != nullptr) stack->scope_mark = mark;
}

void zrv2_collect_constraints_of_kind(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind) {
  if (stack == nullptr || node == nullptr) return;
  // The collector fills a local stack first, so the scoped stack gets nothing until the collection
  // is complete.
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kind(kind, links);
  transfer(stack, links);
}

void zrv2_stack_collect_pattern_links(zrv2_ptr_stack* stack, ZRV2_g_node* node) {
  if (stack == nullptr || node == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kinds(kPattern, kEqualRelativeTransformEnd, links);
  transfer(stack, links);
}

void zrv2_stack_collect_active_of_kind(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind) {
  if (stack == nullptr || node == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(node, kind, links);
  transfer(stack, links);
}

void zrv2_stack_collect_active_of_kinds(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind1, int kind2) {
  if (stack == nullptr || node == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_active_constraints_of_kinds(kind1, kind2, links);
  transfer(stack, links);
}

void zrv2_stack_collect_relation_boundary(zrv2_ptr_stack* stack, ZRV2_g_node* node, int relation) {
  if (stack == nullptr || node == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_relation_boundary(relation, links);
  transfer(stack, links);
}

void zrv2_stack_collect_relation_boundary_if(zrv2_ptr_stack* stack, ZRV2_g_node* node, int relation,
                                             int (*predicate)(ZRV2_d_node* constraint, ZRV2_flag& mark)) {
  if (stack == nullptr || node == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_relation_boundary_if(relation, predicate, links);
  transfer(stack, links);
}
