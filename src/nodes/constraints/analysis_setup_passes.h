#pragma once
// Set-up passes of the constraint node kinds that the analysis set-up of a dimension system runs, and
// the orientation of equal-distance groups that the over-definition pass runs before its tail.

class ZRV2_idimension_system;
class ZRV2_g_node_list;

enum zrv2_analysis_setup_pass : int {
  kSetupHelpParameterNumbering = 0,  // help parameters of the equal-value constraints of both lists
  kSetupEqualParameters = 1,         // only when the model has equal-parameter constraints
  kSetupEqualDerivatives = 2,        // only when counted
  kSetupCurveLengths = 3,
  kSetupProfileLevelDimensions = 4,
  kSetupEqualSizes = 5,
  kSetupArcLengths = 6,
  kSetupEqualParameterRecords = 7,  // unknown nodes with an equal-parameter record refresh it
};

// Runs one pass over the system's constraint lists. Nothing for a null system.
void zrv2_analysis_setup_passes(ZRV2_idimension_system* system, int pass);
// Every equal-distance group of the list whose constraints' current values are mostly below minus
// the linear resolution gets its unflagged constraints flagged 0x4000 in their dimension data and
// their alignment refreshed. 1 when any changed.
int zrv2_orient_equal_distance_groups(ZRV2_g_node_list* unknown);
