#pragma once
// Set-up of the two-dimensional patterns of a system, run after the analysis set-up.

class ZRV2_idimension_system;

// Prepares the PATT2D nodes of the system for resolution; nothing when the counts record has none.
void zrv2_patt2d_setup(ZRV2_idimension_system* system);
