#pragma once
// Set-up of the conics of a system before the over-definition pass.

class ZRV2_idimension_system;

// Prepares the conic nodes of the system; nothing when the counts record has no conic.
void zrv2_conic_setup(ZRV2_idimension_system* system);
