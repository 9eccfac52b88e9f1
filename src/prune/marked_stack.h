#pragma once
// A work stack of graph nodes that holds each node at most once: pushing a node sets a visit-mark bit
// in its mark word and a node that already carries the bit is refused. Releasing the stack clears the
// bit from every node it holds and gives its own bit back to the pool. The entries are a ZRV2_stack
// (128 inline slots, doubling onto the heap, index 0 the newest). A stack whose mark holds no bit
// (the pool was exhausted) is not usable: it refuses every node and marks nothing, so a walk that
// relies on it ends instead of looping.

#include <cstddef>
#include <optional>

#include "foundation/containers/flag.h"
#include "manager/stack.h"

class ZRV2_manager_globals;
class ZRV2_node;

struct zrv2_marked_stack {
  zrv2_marked_stack() = default;
  // Releases what is still held.
  ~zrv2_marked_stack();
  zrv2_marked_stack(const zrv2_marked_stack&) = delete;
  zrv2_marked_stack& operator=(const zrv2_marked_stack&) = delete;

  std::size_t count() const { return entries.count(); }
  // Entry i, newest first; null past the end.
  ZRV2_node* at(std::size_t i) const { return entries.at(i); }
  // The mark in use holds a bit: pushes can mark.
  bool usable() const { return in_use != nullptr && in_use->bit() != 0; }

  ZRV2_stack<ZRV2_node> entries;  // the nodes pushed, each once
  ZRV2_flag* in_use = nullptr;    // the caller's flag, or &*own; not owned when the caller's
  std::optional<ZRV2_flag> own;   // the stack's own bit, taken from the kit context's pool
};

// Sets the stack up empty, takes the own bit from the context's pool (also when `flag` is given) and
// marks with `flag` when given, else with the own bit. Answers false, and leaves the stack refusing
// every push, when the mark in use holds no bit or the context is null.
bool zrv2_marked_stack_init(zrv2_marked_stack& stack, ZRV2_manager_globals* context, ZRV2_flag* flag);
// 0 when the node is null, already carries the mark, or the stack is not usable; otherwise pushes
// the node, marks it (the mark's note_marked runs) and answers 1.
int zrv2_marked_stack_push(zrv2_marked_stack& stack, ZRV2_node* node);
// Pops every entry clearing the mark from it, gives the own bit back and frees heap storage. Safe to
// call twice.
void zrv2_marked_stack_release(zrv2_marked_stack& stack);
