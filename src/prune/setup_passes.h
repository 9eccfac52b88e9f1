#pragma once
// Passes of the over-definition rule library that the analysis set-up runs before the pass itself.

class ZRV2_idimension_system;

enum zrv2_direction_pass : int {
  kDirectionPairPass = 0,       // over the application and candidate constraint lists
  kDirectionConditionPass = 1,  // over the application and kit-made constraint lists
};

// The direction-pair or direction-condition pass. Nothing for a null system.
void zrv2_direction_pair_passes(ZRV2_idimension_system* system, int pass);
// Prepares the MIDPOINT constraints of the system for the pass.
void zrv2_midpoint_setup(ZRV2_idimension_system* system);
