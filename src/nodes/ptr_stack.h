#pragma once
// zrv2_ptr_stack: the scoped work stack that the levels of a recursive graph search share. It is the
// 128-slot work stack (entries fill the storage from its end downwards, doubling onto the heap) with
// a scope mark: a level opens a scope, pushes what it collects, reads and pops only its own entries
// (the topmost ones, count - scope mark of them) and drops them again when the scope ends, so levels
// below never see the entries of the levels above. Entries are not owned; the heap block is.
// The plain operations store and answer untyped pointers; the node variants store ZRV2_node pointers
// (a link pushed through a node variant reads back as the same ZRV2_node*).

#include <cstdint>

class ZRV2_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_flag;
class ZRV2_d_node;

struct zrv2_ptr_stack {
  static constexpr std::uint64_t inline_capacity = 128;

  zrv2_ptr_stack();
  // Frees the heap block (as zrv2_ptr_stack_free).
  ~zrv2_ptr_stack();
  zrv2_ptr_stack(const zrv2_ptr_stack&) = delete;
  zrv2_ptr_stack& operator=(const zrv2_ptr_stack&) = delete;

  void* slots[inline_capacity];  // inline storage
  void** storage;                // slots until the first growth, then an owned heap block
  void** top;                    // newest entry; one past the end of storage when empty
  std::uint64_t count;           // number of entries
  std::uint64_t capacity;        // size of storage in pointers (128 at initialisation)
  std::int32_t scope_mark;       // the count at which the current scope began
};

// An open scope, made on the stack of the routine that opens it; ends in reverse order of opening.
struct zrv2_stack_scope {
  zrv2_ptr_stack* stack = nullptr;  // not owned
  std::int32_t saved_mark = 0;      // the scope mark before this scope opened
};

// Storage = the inside slots, empty, capacity 128, scope mark 0; returns the stack.
zrv2_ptr_stack* zrv2_ptr_stack_init(zrv2_ptr_stack* stack);
// Frees the storage block unless it is the inside slots (the stack is then back on its inside slots,
// empty).
void zrv2_ptr_stack_free(zrv2_ptr_stack* stack);
// Pushes one pointer, doubling the storage first when it is full (entries keep their order).
void zrv2_g_node_stack_push(zrv2_ptr_stack* stack, void* pointer);
void zrv2_node_stack_push(zrv2_ptr_stack* stack, ZRV2_node* node);
// Opens a scope: the record keeps the stack and its scope mark; the scope mark becomes the count.
void zrv2_ptr_stack_scope_begin(zrv2_stack_scope* scope, zrv2_ptr_stack* stack);
// Pops the entries of the current scope (each pop only while the count is not 0), then restores the
// saved scope mark.
void zrv2_ptr_stack_scope_end(zrv2_stack_scope* scope);
// Pops the entries of the current scope; the scope mark stays.
void zrv2_ptr_stack_scope_clear(zrv2_ptr_stack* stack);
// Count minus scope mark (low 32 bits of the count).
std::int32_t zrv2_ptr_stack_scope_size(const zrv2_ptr_stack* stack);
// False when index >= scope size, index < 0 or index >= count; else stores the entry at that distance
// from the top (0 = newest) through `out` when given and answers true.
bool zrv2_ptr_stack_scope_item(const zrv2_ptr_stack* stack, void** out, std::int64_t index);
bool zrv2_node_stack_scope_item(const zrv2_ptr_stack* stack, ZRV2_node** out, std::int64_t index);
// False when the count equals the scope mark or is 0; else stores the top entry through `out` when
// given, pops it and answers true.
bool zrv2_ptr_stack_scope_pop(zrv2_ptr_stack* stack, void** out);
bool zrv2_node_stack_scope_pop(zrv2_ptr_stack* stack, ZRV2_node** out);
std::int32_t zrv2_ptr_stack_scope_mark(const zrv2_ptr_stack* stack);
void zrv2_ptr_stack_set_scope_mark(zrv2_ptr_stack* stack, std::int32_t mark);

// RAII form of a scope: begins on construction, ends on destruction (also on an early return).
class zrv2_scope_guard {
 public:
  explicit zrv2_scope_guard(zrv2_ptr_stack& stack) { zrv2_ptr_stack_scope_begin(&scope_, &stack); }
  ~zrv2_scope_guard() { zrv2_ptr_stack_scope_end(&scope_); }
  zrv2_scope_guard(const zrv2_scope_guard&) = delete;
  zrv2_scope_guard& operator=(const zrv2_scope_guard&) = delete;

 private:
  zrv2_stack_scope scope_;
};

// Collecting wrappers: each pushes, as node entries, the end links that the named collector of the
// geometry node pushes (no constraint excluded), in the collector's order (the last one pushed is on
// top). Nothing for a null stack or node.
// ZRV2_g_node::collect_constraints_of_kind.
void zrv2_collect_constraints_of_kind(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind);
// ZRV2_g_node::collect_constraints_of_kinds with PATTERN 34 and EQUAL_RELATIVE_TRANSFORM_END 55.
void zrv2_stack_collect_pattern_links(zrv2_ptr_stack* stack, ZRV2_g_node* node);
// zrv2_collect_active_constraints_of_kind.
void zrv2_stack_collect_active_of_kind(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind);
// ZRV2_g_node::collect_active_constraints_of_kinds.
void zrv2_stack_collect_active_of_kinds(zrv2_ptr_stack* stack, ZRV2_g_node* node, int kind1, int kind2);
// ZRV2_g_node::collect_relation_boundary.
void zrv2_stack_collect_relation_boundary(zrv2_ptr_stack* stack, ZRV2_g_node* node, int relation);
// ZRV2_g_node::collect_relation_boundary_if.
void zrv2_stack_collect_relation_boundary_if(zrv2_ptr_stack* stack, ZRV2_g_node* node, int relation,
                                             int (*predicate)(ZRV2_d_node* constraint, ZRV2_flag& mark));
