#pragma once
// Profile-component support used by the set-up before resolution: dependences of shapes that follow
// other geometry, and the duplicate copy sets of nodes with a dependent shape.

class ZRV2_idimension_system;
class ZRV2_g_node;

// Every SIMPLE_DEPENDENCE of the system's application constraint list whose first end lies on the
// unknown list is replaced by an internal DEPENDENCE between the same two ends on internal_d_list
// (flag 0x400) and released with PRUNED. Answers the number replaced; 0 for a null system.
int zrv2_replace_simple_dependences(ZRV2_idimension_system* system);
// A loop hub or a curve of dependent shape gets its duplicate copy set made anew
// (zrv2_make_ds_builder), kept when the build succeeds; any other node is left alone.
void zrv2_maintain_dependee_constraints(ZRV2_g_node* node);
