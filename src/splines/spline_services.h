#pragma once
// Spline services that other subsystems use without knowing a spline's inner structure: the text of a
// spline data mask for the debug model dump.

#include <string>

// text := the ZRV_BS_* names of the mask's 25 field bits in rising bit order, joined by "|"; before a
// name that would reach column 80, "\n " starts a new line (column 1). Bits beyond the 25 are ignored.
void zrv2_write_bs_mask(std::string& text, int mask);
