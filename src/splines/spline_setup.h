#pragma once
// Set-up of the splines of a system before the over-definition pass.

class ZRV2_idimension_system;

// Prepares the spline nodes of the system; nothing when the counts record has no spline.
void zrv2_spline_setup(ZRV2_idimension_system* system);
