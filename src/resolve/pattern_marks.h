#pragma once
// The marking flag of a dimension system during its compute passes: the circular patterns that have
// turned geometry into place in this compute (a geometry placed through one of their stars). Lines of
// such a pattern are kept in step with its centre after their own placement. The marks live from the
// start of a compute to its end (ZRV2_pattern_marks_scope), so they never outlive the nodes they name.

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_idimension_system;

// Clears the system's marks when a compute starts and again when it ends, however it ends.
class ZRV2_pattern_marks_scope {
 public:
  explicit ZRV2_pattern_marks_scope(ZRV2_idimension_system* system);
  ~ZRV2_pattern_marks_scope();
  ZRV2_pattern_marks_scope(const ZRV2_pattern_marks_scope&) = delete;
  ZRV2_pattern_marks_scope& operator=(const ZRV2_pattern_marks_scope&) = delete;

 private:
  ZRV2_idimension_system* system_;
};

// Removes every mark of the system (nothing for a null system).
void zrv2_clear_pattern_marks(ZRV2_idimension_system* system);
// Marks the pattern node for the system; a node marked already stays marked once. Nothing for null
// arguments or outside a compute of the system.
void zrv2_mark_pattern(ZRV2_idimension_system* system, ZRV2_g_node* pattern);
// Whether the system has any marked pattern.
bool zrv2_has_pattern_marks(ZRV2_idimension_system* system);
// Sets the flag on every pattern the system has marked (the caller's flag clears them again).
void zrv2_apply_pattern_marks(ZRV2_idimension_system* system, ZRV2_flag& flag);
// After `node` was placed by its governing links: each CIRCULAR_PATTERN whose PATTERN spoke was one
// of them has turned the node into place and is marked for the node's system.
void zrv2_note_pattern_placement(ZRV2_g_node* node, ZRV2_h_node* const* governing, int count);
