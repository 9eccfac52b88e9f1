#pragma once
// The numerical subdiagram on whose behalf geometry nodes are being placed on this thread. A
// subdiagram that has nodes placed again by their own closed-form routines (the final recomputation
// of a last-chance run) opens a scope around those calls, so that a placement routine deep inside a
// node can ask what that subdiagram permits. Scopes nest; each restores the subdiagram it found when
// it ends, on every path out. The scope does not own the subdiagram.

class ZRV2_g_node;
class ZRV2_subdiagram;

class ZRV2_placing_subdiagram_scope {
 public:
  explicit ZRV2_placing_subdiagram_scope(ZRV2_subdiagram* subdiagram);
  ~ZRV2_placing_subdiagram_scope();
  ZRV2_placing_subdiagram_scope(const ZRV2_placing_subdiagram_scope&) = delete;
  ZRV2_placing_subdiagram_scope& operator=(const ZRV2_placing_subdiagram_scope&) = delete;

  // The subdiagram placing geometry now on this thread; null when none is.
  static ZRV2_subdiagram* current();

 private:
  ZRV2_subdiagram* previous_;  // the subdiagram placing when the scope began; null when none was
};

// The option query of the placing subdiagram: 1 when a placement of `node` may make its last
// unconditional try (the concentric radius's retry with the constraint's own sense once every
// alternative alignment failed). Only a last-chance run allows it, as it re-places the nodes its
// solution moved and a node left unplaced there ends the run. 0 for a null node and when no
// subdiagram is placing geometry.
int zrv2_subdiagram_allows_last_try(ZRV2_g_node* node);
